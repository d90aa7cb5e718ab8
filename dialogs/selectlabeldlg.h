// "Select Label": the printer and a label stock of the label-paper catalogue,
// drawn in the layout preview. OK gives the working format filled from the
// chosen stock, "&New" asks the caller to set up a new stock.
#pragma once

#include "dialogs/dialogbase.h"
#include "model/labelformat.h"

class CLayoutPreview;
class QComboBox;
class QListWidget;
class QLabel;

class CSelectLabelDlg : public CDialogBase {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 219;
    static constexpr int kResultNew = 2125;
    static constexpr int kPreviewId = 4096;

    explicit CSelectLabelDlg(QWidget* parent = nullptr);

    // Filled by the caller before DoModal and read after; a printer name, when
    // set, fixes the printer.
    CLabelFormat m_labelFormat;
    int m_nPrinterLanguage = 0;
    // The label is to print through the system driver (the groups with sheets are listed).
    bool m_bWindowsPrinting = false;

    // 1 (OK), 2 (Cancel) or kResultNew.
    int DoModal();
    // Fills the lists (DoModal's first step).
    void OnInitDialog();

    void OnPrinterChanged();
    void OnTypeChanged();
    void OnPaperChanged();
    CLayoutPreview* Preview() const { return m_pPreview; }

private:
    bool SaveWorkingCopy() override { return true; }
    QComboBox* m_pPrinters;
    QListWidget* m_pTypes;
    QListWidget* m_pNames;
    CLayoutPreview* m_pPreview;
    // The groups listed, by row of the type list, and whether each lists its sheets.
    std::vector<std::pair<int, bool>> m_groups;
};
