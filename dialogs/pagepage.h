// The "Page" page of the label setup sheet: the paper of the label's printer,
// the page size, the left and top margin, the orientation shown, and Auto
// Compute (the page size from the label layout).
#pragma once

#include "dialogs/labelsetupsheet.h"

class QComboBox;
class QLineEdit;

class CPageFormatPage : public CLabelSetupPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 200;
    explicit CPageFormatPage(CLabelFormatSheet* sheet);

    void OnInitDialog() override;
    void OnSetActive() override;

    // The paper chosen in the combo.
    void OnPaperSelected();
    // The page size from the layout (the hidden Manual Compute).
    void OnCompute();
    void OnAutoCompute();

private:
    void ShowPaper(const class CPaperInfo& paper);
    void ShowPageSize();
    void OnSizeEdited(int id);
    void OnMarginEdited(int id);
    void ShowOrientation(bool landscape);
    QLineEdit* Edit(int id) const;
    QComboBox* m_pPapers;
};
