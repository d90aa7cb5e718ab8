// "New": the blank label or one of the label templates. The caller gives the
// templates (name shown and file) and reads the choice after OK.
#pragma once

#include "dialogs/dialogbase.h"

#include <string>
#include <vector>

class QListWidget;

struct LabelTemplateEntry {
    std::string name;  // shown: the file name without its final ".mxt"
    std::string path;  // the file itself
};

class CNewLabelDlg : public CDialogBase {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 228;
    static constexpr int kListId = 2600;
    explicit CNewLabelDlg(QWidget* parent = nullptr);

    // Set before DoModal.
    std::vector<LabelTemplateEntry> m_templates;
    // After OK: the template chosen, or empty for the blank label.
    std::string m_strChosenPath;

    // 1 (OK) or 2 (Cancel).
    int DoModal();
    void OnInitDialog();

private:
    bool SaveWorkingCopy() override;
    QListWidget* m_pList;
};

// The templates of a folder: its regular files ending in ".mxt" (any case),
// sorted by name, each shown as its file name without that ending.
std::vector<LabelTemplateEntry> ListLabelTemplates(const std::string& folder);
