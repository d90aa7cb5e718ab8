// The Print dialog: quantity, copies, repeat and start record of the label,
// the print flags, the printer and its port, printer set-up, and the choice
// of Print, Preview or Cancel. It prints nothing itself.
//
// It works on a working copy of the label format: Print and Preview copy
// the copy back, Cancel leaves the label format as it was.
#pragma once

#include "dialogs/dialogbase.h"
#include "model/labelformat.h"

class CLayoutPreview;
class CMXDoc;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

class CPrnPrintDlg : public CRecordDialog<CLabelFormat> {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 211;
    // The result of the Preview button.
    static constexpr int kResultPreview = 1729;
    // The layout picture of a sheet, where a click picks the start label.
    static constexpr int kPreviewId = 4096;

    explicit CPrnPrintDlg(QWidget* parent = nullptr);

    // Set before DoModal.
    CMXDoc* m_pDoc = nullptr;
    CLabelFormat* m_pLabelFormat = nullptr;
    // The Print to File box, read by the caller after DoModal.
    int m_bPrintToFile = 0;

    // 1 (print), 2 (cancel) or kResultPreview, through the modal runner.
    int DoModal();

    // Fills the controls from the working copy of the label format.
    void OnInitDialog();
    void OnPreview();
    void OnSetup();
    void OnAdvanced();

protected:
    void Load(CLabelFormat& working) override;
    // The label format's copy, with the repeat count and page-number style it leaves out.
    void CopyWorking(CLabelFormat& to, const CLabelFormat& from) override;
    // The dialog's fields into the working copy (flag bit 28 too, except for Preview).
    bool Save(CLabelFormat& working) override;

private:
    void ShowStartPageNumber(bool show);

    QSpinBox* m_pQuantity;
    QSpinBox* m_pCopies;
    QSpinBox* m_pRepeat;
    QSpinBox* m_pStartRecord;
    QSpinBox* m_pStartPage;
    QLabel* m_pDataLine;
    QLabel* m_pPrinter;
    QLabel* m_pPort;
    QCheckBox* m_pChangeSerial;
    QCheckBox* m_pLabelBox;
    QCheckBox* m_pToFile;
    QCheckBox* m_pAutoTrack;
    QCheckBox* m_pDownloadForm;
    QPushButton* m_pSetup;
    QPushButton* m_pAdvanced;
    QPushButton* m_pPreview;
    CLayoutPreview* m_pLayout;
    QPushButton* m_pPrint;
    int m_nRecordCount = -1;
    bool m_bSavingForPreview = false;
};

// Writes what a page set-up chose on a printer into the public fields of a
// label's printer settings: orientation, paper (custom sizes in 0.1 mm) and copies.
class QPrinter;
class DevModeBlock;
void SeedPrinterFromDevMode(QPrinter& printer, const DevModeBlock& devMode, const CLabelFormat& format);
void WritePrinterToDevMode(const QPrinter& printer, DevModeBlock& devMode, CLabelFormat& format);

// The Setup button of the print dialogs: the label printer's set-up page, or
// the page set-up of a printer driven through the system driver. Writes into
// the label format; true when something was accepted.
bool RunPrinterSetup(CLabelFormat& format, QWidget* parent = nullptr);
