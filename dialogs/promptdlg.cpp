/*
 * Shows a list of prompts and values in a fixed grid of rows, one page at a time. ShowPage copies
 * the entries of page m_nPage from the working copy into the edits, and SavePage copies the typed
 * text back. Until then the text exists only in the edits, so SavePage has to run before m_nPage
 * changes and before the dialog is saved. Enter walks the same rows and turns the page after the
 * last one.
 */
#include "dialogs/promptdlg.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <array>

namespace {

using K = ControlKind;
using D = CPromptInputDlg;

// Dialog 217: the frame, then prompt and edit of each row.
constexpr auto kControls = [] {
    // The frame takes element 0 and row i takes 1 + 2i and 2 + 2i, so row 0 fills 1 and 2, row 9
    // fills 19 and 20, and no element stays empty.
    std::array<ControlSpec, 1 + 2 * D::kRowsPerPage> t{};
    t[0] = {.id = D::kFrame, .kind = K::Group};
    for (int i = 0; i < D::kRowsPerPage; ++i) {
        t[size_t(1 + 2 * i)] = {.id = D::kFirstPrompt + i, .kind = K::Text, .row = i, .parent = D::kFrame};
        t[size_t(2 + 2 * i)] = {.id = D::kFirstEdit + i, .kind = K::Edit, .row = i, .column = 1, .parent = D::kFrame};
    }
    return t;
}();

const ButtonSpec kButtons[] = {
    {.id = D::kPrevious, .role = ButtonRole::Action, .leading = true},
    {.id = D::kNext, .role = ButtonRole::Action, .leading = true},
    {.id = DialogIds::OK, .role = ButtonRole::Accept},
    {.id = DialogIds::Cancel, .role = ButtonRole::Reject},
};

}  // namespace

CPromptInputDlg::CPromptInputDlg(std::vector<PromptInputEntry>& entries, QWidget* parent)
    : CRecordDialog<PromptInputEntries>(kDialogId, parent)
{
    BuildLayout(kControls, kButtons, ButtonPlacement::Bottom);
    for (int i = 0; i < kRowsPerPage; ++i) {
        auto* prompt = FindControl<QLabel>(kFirstPrompt + i);
        auto* edit = FindControl<QLineEdit>(kFirstEdit + i);
        // Lets eventFilter see an edit gain the focus.
        edit->installEventFilter(this);
        prompt->setBuddy(edit);
        m_prompts.push_back(prompt);
        m_edits.push_back(edit);
    }
    m_pPrevious = FindControl<QPushButton>(kPrevious);
    m_pNext = FindControl<QPushButton>(kNext);
    m_pOk = FindControl<QPushButton>(DialogIds::OK);
    m_pCancel = FindControl<QPushButton>(DialogIds::Cancel);
    // Tab order: the edits, then OK.
    for (int i = 0; i + 1 < kRowsPerPage; ++i)
        setTabOrder(m_edits[size_t(i)], m_edits[size_t(i + 1)]);
    setTabOrder(m_edits.back(), m_pOk);

    connect(m_pPrevious, &QPushButton::clicked, this, &CPromptInputDlg::OnPrevious);
    connect(m_pNext, &QPushButton::clicked, this, &CPromptInputDlg::OnNext);

    // Bound last, since Load works on the edits and buttons collected above.
    Bind(entries);
}

void CPromptInputDlg::Load(PromptInputEntries& working)
{
    m_nCount = int(working.size());
    m_nPage = 0;
    // Ten entries fit without the page buttons; the eleventh brings them up.
    const bool paged = m_nCount > kRowsPerPage;
    m_pPrevious->setVisible(paged);
    m_pNext->setVisible(paged);
    ShowPage();
    // With no entries row 0 is hidden and can't take the focus.
    if (RowsShown() > 0)
        m_edits[0]->setFocus();
}

bool CPromptInputDlg::Save(PromptInputEntries& working)
{
    SavePage();
    return true;
}

int CPromptInputDlg::LastPage() const
{
    // One is taken off first so that a full page doesn't open an empty one: 10 entries give page
    // 0, 11 give page 1.
    return m_nCount > 0 ? (m_nCount - 1) / kRowsPerPage : 0;
}

int CPromptInputDlg::RowsShown() const
{
    const int left = m_nCount - m_nPage * kRowsPerPage;
    // With 23 entries page 0 has 23 left, cut to 10, and page 2 has 23 - 20 = 3.
    return std::clamp(left, 0, int(kRowsPerPage));
}

void CPromptInputDlg::ShowPage()
{
    const PromptInputEntries& entries = Working();
    const int shown = RowsShown();
    for (int i = 0; i < kRowsPerPage; ++i) {
        // Rows past the last entry are hidden but keep their old text, which SavePage doesn't
        // read.
        const bool on = i < shown;
        m_prompts[size_t(i)]->setVisible(on);
        m_edits[size_t(i)]->setVisible(on);
        if (on) {
            const PromptInputEntry& e = entries[size_t(m_nPage * kRowsPerPage + i)];
            m_prompts[size_t(i)]->setText(ToUi(e.prompt));
            m_edits[size_t(i)]->setText(ToUi(e.value));
        }
    }
    m_pPrevious->setEnabled(m_nPage > 0);
    m_pNext->setEnabled(m_nPage < LastPage());
}

void CPromptInputDlg::SavePage()
{
    PromptInputEntries& entries = Working();
    // Stopping at the shown rows keeps the index inside the entries on a short last page.
    const int shown = RowsShown();
    for (int i = 0; i < shown; ++i)
        entries[size_t(m_nPage * kRowsPerPage + i)].value = FromUi(m_edits[size_t(i)]->text());
}

void CPromptInputDlg::OnPrevious()
{
    // Must come before the page number changes, or the text would land in another page's entries.
    SavePage();
    m_nPage = std::max(0, m_nPage - 1);
    ShowPage();
}

void CPromptInputDlg::OnNext()
{
    SavePage();
    m_nPage = std::min(LastPage(), m_nPage + 1);
    ShowPage();
}

void CPromptInputDlg::OnEnter()
{
    QWidget* focus = focusWidget();
    if (focus == m_pOk) {
        OnOK();
        return;
    }
    const auto it = std::find(m_edits.begin(), m_edits.end(), focus);
    // Focus on some other control, such as Previous: Enter does nothing.
    if (it == m_edits.end())
        return;
    const int i = int(it - m_edits.begin());
    if (i < kRowsPerPage - 1) {
        // On a short page the last visible row leads to OK, not to a hidden edit.
        if (i < RowsShown() - 1)
            m_edits[size_t(i + 1)]->setFocus(Qt::TabFocusReason);
        else
            m_pOk->setFocus(Qt::TabFocusReason);
        return;
    }
    // Only the tenth row gets here; it goes on to the next page's first row, or to OK on the last
    // page.
    if (m_nPage < LastPage()) {
        OnNext();
        m_edits[0]->setFocus(Qt::TabFocusReason);
    } else {
        m_pOk->setFocus(Qt::TabFocusReason);
    }
}

void CPromptInputDlg::keyPressEvent(QKeyEvent* e)
{
    // Kept from QDialog, which would press the default button and could close the dialog in
    // mid-entry.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        OnEnter();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool CPromptInputDlg::eventFilter(QObject* watched, QEvent* e)
{
    // The selection waits for the event loop, because the mouse press that gave the focus would
    // otherwise clear it. With the edit as context, the call is dropped if the edit is destroyed
    // first.
    if (e->type() == QEvent::FocusIn) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    }
    return QDialog::eventFilter(watched, e);
}

bool RunPromptInputDialog(std::vector<PromptInputEntry>& entries, QWidget* parent)
{
    CPromptInputDlg dlg(entries, parent);
    return RunModalDialog(dlg) == QDialog::Accepted;
}
