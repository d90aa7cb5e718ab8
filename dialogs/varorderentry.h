// One variable of the Change Data and keyboard-order dialogs.
#pragma once

#include <string>

class CVariable;

struct VarOrderEntry {
    int index = 0;          // the entry's place in the list given to the dialog
    int kind = 0;           // SourceKind
    std::string name;       // share name
    std::string text;       // in: the current value; out: the edited one
    CVariable* variable = nullptr;
};
