// "Simple Print" (dialog 238): quick printing at a counter. It shows the
// printer, the keyboard-input and prompted serial-number variables in pages
// of eight fields (with a record-search field first when the label asks for
// one), quantity and copies, and the data source's record buttons. Print
// prints at once through the view and the dialog stays open for the next
// label; only Cancel closes it. Enter moves through the inputs, quantity and
// copies, then prints.
//
// It edits the document and its label format directly (values typed are
// applied by Print, Update, a record button or a search).
#pragma once

#include "dialogs/dialogbase.h"

#include <functional>
#include <string>
#include <vector>

class CMXDoc;
class CLabelFormat;
class DocumentView;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// One input of the dialog.
struct SimplePrintInput {
    int32_t position = 0;  // a variable's index in the document; the database entry's search mode
    int32_t kind = 0;      // 0 variable, 1 database entry
    std::string caption;
    std::string value;
};

class CPrnSimplePrintDlg : public CDialogBase {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 238;
    static constexpr int kInputsPerPage = 8;
    static constexpr int kFirstEdit = 2930;
    static constexpr int kFirstCaption = 2940;

    explicit CPrnSimplePrintDlg(QWidget* parent = nullptr);

    // Set before DoModal.
    CMXDoc* m_pDoc = nullptr;
    CLabelFormat* m_pLabelFormat = nullptr;
    DocumentView* m_pView = nullptr;
    // Prints with the quantity stored in the label format (the view's print).
    std::function<void()> m_print;

    // Runs until Cancel; 2 (or 2 at once without a document).
    int DoModal();

    void OnInitDialog();
    // The Print button and the Enter key: by the control that has the focus.
    void OnOK() override;
    void OnPrevious();
    void OnNext();
    void OnUpdate();
    void OnEnquiry();
    void OnFirstRecord();
    void OnPreviousRecord();
    void OnNextRecord();
    void OnLastRecord();
    void OnSetup();
    void OnAdvanced();

    const std::vector<SimplePrintInput>& Inputs() const { return m_inputs; }
    int CurrentPage() const { return m_nPage; }
    int PageCount() const { return m_nPages; }

private:
    void ApplyPrintOptions();
    void BuildInputs();
    void ShowInputPage(int page);
    void SavePageInputs();
    void ApplyInputs();
    void RefreshRecordState();
    void ShowRecordIndicator();
    void EnableRecordButtons();
    void RecordMoved();
    void Print();
    bool SearchTyped();
    void RestoreSearchEntry();
    bool HasDatabaseEntry() const { return !m_inputs.empty() && m_inputs[0].kind == 1; }
    void FocusEdit(int index);
    QLineEdit* Edit(int index) const;

    std::vector<SimplePrintInput> m_inputs;
    int m_nPages = 0;
    int m_nPage = 0;
    int m_nOnPage = 0;
    int m_bShowSearch = 0;
    int m_bHideQuantity = 0;
    int m_bHideCopies = 0;
    std::string m_strSearchField;
    int m_nSearchColumn = -1;

    QLabel* m_pPrinter;
    QLabel* m_pPageIndicator;
    QLabel* m_pRecordIndicator;
    QSpinBox* m_pQuantity;
    QSpinBox* m_pCopies;
    QPushButton* m_pPrint;
    QPushButton* m_pSetup;
};
