// "Input Label Name": asks for a name (of a label stock, or what the owner's
// prompt says). OK with an empty name keeps the dialog open.
#pragma once

#include "dialogs/dialogbase.h"

#include <string>

class CLabelNameDlg : public CRecordDialog<std::string> {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 222;
    explicit CLabelNameDlg(QWidget* parent = nullptr);

    // Set before DoModal; the name is read after OK.
    std::string m_strName;
    std::string m_strPrompt;  // replaces the text of label 2201 when not empty
    std::string m_strTitle;   // replaces the caption when not empty

    int DoModal();

protected:
    void Load(std::string& name) override;
    bool Save(std::string& name) override;
};
