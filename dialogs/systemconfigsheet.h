// "System Config" (string 14008): the program-wide options of section
// "Settings" on two pages, Option (dialog 218) and Print (dialog 237). The
// sheet edits a copy of the options; the caller applies them after OK. The
// print page writes "OutFileName" itself when it accepts.
#pragma once

#include "dialogs/dialogbase.h"

#include <QString>

#include <vector>

// One entry of the language list: the language's row and its name.
struct LanguageChoice {
    int row = 0;
    QString name;
    bool operator==(const LanguageChoice&) const = default;
};

struct SystemOptions {
    int language = 2;  // a row of the language table
    int showTemplates = 0;
    int printNoprintObjects = 0;
    int dontSelectNoprintObjects = 0;
    int enableScript = 0;
    int unit = 0;  // 0 millimetres, 1 inches
    int printOnly = 0;
    int simplePrint = 0;
    int askOutputFile = 0;
    // The languages offered (in table order), set by the caller.
    std::vector<LanguageChoice> languages;
    bool operator==(const SystemOptions&) const = default;
};

class CSystemConfigSheet : public CPropertySheet<SystemOptions> {
    Q_OBJECT
public:
    explicit CSystemConfigSheet(QWidget* parent = nullptr);
    void RetranslateTexts() override;
};

// Runs the sheet on the options; true for OK (the options hold the choices).
bool RunSystemConfig(SystemOptions& options, QWidget* parent = nullptr);
