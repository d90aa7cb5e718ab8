// One prompted variable of the Prompt Input Data dialog.
#pragma once

#include <string>
#include <vector>

struct PromptInputEntry {
    int position = 0;  // in the document's variable list
    std::string prompt;
    std::string value;  // in: the current value; out: the entered one
};

using PromptInputEntries = std::vector<PromptInputEntry>;
