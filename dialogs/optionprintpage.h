// "Print" (dialog 237): print-only mode, the simple print dialog, and the
// output file of printing to a file (asked for each time, or the one named here).
#pragma once

#include "dialogs/systemconfigsheet.h"

class QCheckBox;
class QLineEdit;

class COptionPrintPage : public CPropertyPage<SystemOptions> {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 237;
    explicit COptionPrintPage(QWidget* parent = nullptr);
    void Load(const SystemOptions& working) override;
    // Writes "OutFileName" at once when the file is not asked for.
    bool Save(SystemOptions& working) override;

    void OnSetOutFileOnPrint();
    void OnBrowse();

private:
    QCheckBox* m_pAsk;
    QLineEdit* m_pFile;
};
