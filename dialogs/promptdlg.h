// "Prompt Input Data": before a print, one prompt and one edit per prompted
// variable, ten to a page, Previous and Next through more; Enter moves from
// field to field and on to OK.
//
// The dialog works on a working copy of the entries: OK copies the entered
// values back, Cancel leaves the entries as they were.
#pragma once

#include "dialogs/dialogbase.h"
#include "dialogs/promptentry.h"

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

class CPromptInputDlg : public CRecordDialog<PromptInputEntries> {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 217;
    static constexpr int kRowsPerPage = 10;
    // Row i: edit 2000 + i, prompt 2010 + i; the frame around them.
    static constexpr int kFirstEdit = 2000;
    static constexpr int kFirstPrompt = 2010;
    static constexpr int kPrevious = 2020;
    static constexpr int kNext = 2021;
    static constexpr int kFrame = 2030;

    explicit CPromptInputDlg(std::vector<PromptInputEntry>& entries, QWidget* parent = nullptr);

    // Page p shows entries 10p to 10p + 9.
    int CurrentPage() const { return m_nPage; }
    int LastPage() const;
    int RowsShown() const;
    QLineEdit* Edit(int row) const { return m_edits[size_t(row)]; }
    QLabel* Prompt(int row) const { return m_prompts[size_t(row)]; }
    QPushButton* PreviousButton() const { return m_pPrevious; }
    QPushButton* NextButton() const { return m_pNext; }
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }

    void OnPrevious();
    void OnNext();
    // Enter: by the control that has the focus.
    void OnEnter();

protected:
    void Load(PromptInputEntries& working) override;
    bool Save(PromptInputEntries& working) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ShowPage();
    void SavePage();

    int m_nCount = 0;
    int m_nPage = 0;
    std::vector<QLineEdit*> m_edits;
    std::vector<QLabel*> m_prompts;
    QPushButton* m_pPrevious;
    QPushButton* m_pNext;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
};

// Runs the dialog on the entries; true for OK with the entered values
// (Cancel leaves them as they were).
bool RunPromptInputDialog(std::vector<PromptInputEntry>& entries, QWidget* parent = nullptr);
