/*
 * Two dialogs work on the same list of variable entries: one edits their texts, the other changes
 * their order. The text dialog writes each keystroke straight into the working entries and
 * rebuilds a sample that joins all texts, with the current one selected. The order dialog moves
 * entries in its own copy, kept in step with the list rows, and writes that copy back in Save. In
 * the text dialog, a filling flag keeps updates made by the code from being handled as user input.
 */
#include "dialogs/datadialogs.h"

#include "dialogs/pagehelpers.h"
#include "dialogs/varcontrols.h"
#include "model/drawbarcode.h"
#include "model/drawtext.h"
#include "model/variable.h"
#include "platform/numbers.h"
#include "res/strings.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>

namespace {
using K = ControlKind;

// Gives null when the control is missing, has no parent or sits in a layout that is not a grid;
// callers then skip placing their extra widgets.
QGridLayout* GridOf(QWidget* control)
{
    return control && control->parentWidget() ? qobject_cast<QGridLayout*>(control->parentWidget()->layout())
                                              : nullptr;
}

// Selects [start, end) of the sample and scrolls it into view.
void SelectSample(QPlainTextEdit* sample, const QString& text, int start, int end)
{
    // The text has to be replaced before the cursor is taken, because setPlainText resets the
    // cursor. The first setPosition drops the anchor at the start, and the second drags the
    // selection to the end; equal positions select nothing.
    sample->setPlainText(text);
    QTextCursor c = sample->textCursor();
    c.setPosition(std::clamp(start, 0, int(text.size())));
    c.setPosition(std::clamp(end, 0, int(text.size())), QTextCursor::KeepAnchor);
    sample->setTextCursor(c);
    sample->ensureCursorVisible();
}

const ButtonSpec kOkCancelHelp[] = {
    {DialogIds::OK, ButtonRole::Accept, true},
    {DialogIds::Cancel, ButtonRole::Reject},
    {DialogIds::Help, ButtonRole::Help},
};

// ---- Change Data ----
const ControlSpec kChangeControls[] = {
    {.id = LabelOf(2500), .kind = K::Label, .row = 0, .columnSpan = 2},
    {.id = 2503, .kind = K::Text, .row = 2},
    {.id = 2504, .kind = K::Text, .row = 2, .column = 1},
    {.id = 2505, .kind = K::Group, .row = 3, .columnSpan = 2},
    {.id = 2502, .kind = K::MultiEdit, .row = 0, .parent = 2505},
};
}  // namespace

// One index for the whole process, so a reopened dialog returns to the row last selected. It is -1
// until a row has been chosen, and callers write through the returned reference.
int& CChangeDataDlg::RememberedIndex()
{
    static int index = -1;
    return index;
}

CChangeDataDlg::CChangeDataDlg(QWidget* parent) : CRecordDialog(kDialogId, parent)
{
    BuildLayout(kChangeControls, kOkCancelHelp, ButtonPlacement::Right);
    m_pEdit = new CEnterEdit;
    m_pEdit->SetDialogMode(true);
    m_pList = new CVarListBox;
    m_controls.Add(2500, m_pEdit);
    m_controls.Add(2501, m_pList);
    // The control table leaves grid row 1 free, between the label in row 0 and the texts in row 2,
    // for these two hand-made widgets.
    if (QGridLayout* grid = GridOf(Control(2503))) {
        grid->addWidget(m_pEdit, 1, 0);
        grid->addWidget(m_pList, 1, 1);
    }
    auto* sample = FindControl<QPlainTextEdit>(2502);
    sample->setReadOnly(true);
    connect(m_pList, &QListWidget::currentRowChanged, this, [this] { OnSelect(); });
    connect(m_pEdit, &QPlainTextEdit::textChanged, this, [this] { OnEdit(); });
}

void CChangeDataDlg::SetEnterBreaksLine(bool on)
{
    m_pEdit->SetPass(on);
}

void CChangeDataDlg::SetObjectFont(const std::string& face, int charset)
{
    QFont f = font();
    // The object's own face for the default and symbol charsets; otherwise
    // the system's face, which shows the charset's characters.
    if (charset == 1 || charset == 2)
        f.setFamily(ToUi(face));
    else
        f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    m_pEdit->setFont(f);
    m_pList->setFont(f);
    FindControl<QPlainTextEdit>(2502)->setFont(f);
}

void CChangeDataDlg::Load(VarOrderEntries& working)
{
    // Without the flag, a row change during the refill could reach OnSelect and overwrite the
    // remembered index before it is read below.
    m_bFilling = true;
    m_pList->clear();
    for (const VarOrderEntry& e : working)
        m_pList->AddEntryItem(e.kind, e.text);
    m_bFilling = false;
    int& remembered = RememberedIndex();
    const int n = int(working.size());
    // A remembered row that still exists is kept; otherwise the last entry is taken. With 4
    // remembered and 3 entries, row 2 is selected and remembered; with no entries the result is
    // -1.
    int select = remembered != -1 && remembered < n ? remembered : n - 1;
    if (remembered == -1 || remembered >= n)
        remembered = select;
    m_pList->setCurrentRow(select);
    // setCurrentRow signals only when the row really changes, so the direct call makes sure the
    // texts are filled in. Running it twice just repeats the same values.
    OnSelect();
}

void CChangeDataDlg::OnSelect()
{
    if (m_bFilling)
        return;
    VarOrderEntries& w = Working();
    const int row = m_pList->currentRow();
    if (row < 0 || row >= int(w.size()))
        return;
    // OnEdit and UpdateSample use this index rather than asking the list, so it must be set before
    // either of them runs.
    m_nCurrent = row;
    RememberedIndex() = row;
    const VarOrderEntry& e = w[size_t(row)];
    FindControl<QLabel>(2503)->setText(
        ToUi(MxFormat(LoadResFormat(13014, "dd").c_str(), row + 1, int(w.size()))));
    FindControl<QLabel>(2504)->setText(ToUi(MxFormat(LoadResFormat(13015, "s").c_str(), e.name.c_str())));
    // setPlainText fires textChanged; the flag stops OnEdit from writing the entry's own text back
    // to it.
    m_bFilling = true;
    m_pEdit->setPlainText(ToUi(e.text));
    m_bFilling = false;
    // Entries of other kinds show their text but cannot be edited here.
    const bool typed = e.kind == SourceFixed || e.kind == SourceSerial || e.kind == SourceKeyboard;
    m_pEdit->setEnabled(typed);
    UpdateSample();
}

void CChangeDataDlg::OnEdit()
{
    VarOrderEntries& w = Working();
    if (m_bFilling || m_nCurrent < 0 || m_nCurrent >= int(w.size()))
        return;
    VarOrderEntry& e = w[size_t(m_nCurrent)];
    e.text = FromUi(m_pEdit->toPlainText());
    m_pList->SetItemText(m_nCurrent, e.kind, e.text);
    UpdateSample();
}

// Offsets are counted in the converted QString, not in the bytes of the stored text, so they fit
// the cursor positions. For texts "AB", "123" and "C" with the second current, the sample is
// "AB123C" and the selection runs from 2 to 5.
void CChangeDataDlg::UpdateSample()
{
    const VarOrderEntries& w = Working();
    QString all;
    int start = 0, end = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const QString t = ToUi(w[i].text);
        if (int(i) == m_nCurrent) {
            start = int(all.size());
            end = start + int(t.size());
        }
        all += t;
    }
    SelectSample(FindControl<QPlainTextEdit>(2502), all, start, end);
}

bool RunChangeDataDialog(CDrawObj& object, VarOrderEntries& entries, QWidget* parent)
{
    CChangeDataDlg dlg(parent);
    // The object's type decides the cast. Only text objects set the Enter behaviour; types other
    // than text and barcode keep the dialog's defaults.
    if (object.GetType() == DrawObjText) {
        auto& t = static_cast<CDrawText&>(object);
        dlg.SetEnterBreaksLine(t.m_nLayoutMode == 0);
        dlg.SetObjectFont(t.m_strFace, t.m_nCharset);
    } else if (object.GetType() == DrawObjBarcode) {
        auto& b = static_cast<CDrawBarcode&>(object);
        dlg.SetObjectFont(b.m_strFace, b.m_nCharset);
    }
    return dlg.RunOn(entries) == QDialog::Accepted;
}

// ---- Adjust Var Order by Keyboard ----

namespace {
const ControlSpec kOrderControls[] = {
    {.id = LabelOf(3151), .kind = K::Label, .row = 0},
    {.id = 3152, .kind = K::Button, .row = 1, .column = 1},
    {.id = 3153, .kind = K::Button, .row = 2, .column = 1},
    {.id = 3154, .kind = K::Button, .row = 3, .column = 1},
    {.id = 3155, .kind = K::Button, .row = 4, .column = 1},
    {.id = LabelOf(3156), .kind = K::Label, .row = 6},
    {.id = 3156, .kind = K::Text, .row = 6, .column = 1},
    {.id = LabelOf(3157), .kind = K::Label, .row = 7},
    {.id = 3157, .kind = K::Text, .row = 7, .column = 1},
};
}  // namespace

CVarOrderDlg::CVarOrderDlg(QWidget* parent) : CRecordDialog(kDialogId, parent)
{
    BuildLayout(kOrderControls, kOkCancelHelp, ButtonPlacement::Bottom);
    m_pList = new CVarListBox;
    m_controls.Add(3151, m_pList);
    // The list spans rows 1 to 5 in column 0, beside the four buttons in rows 1 to 4.
    if (QGridLayout* grid = GridOf(Control(3152)))
        grid->addWidget(m_pList, 1, 0, 5, 1);
    connect(m_pList, &QListWidget::currentRowChanged, this, [this] { OnSelect(); });
    // The handlers pass target rows without checking them, since Move clamps: moving up from row 0
    // asks for -1, becomes 0 and does nothing.
    connect(FindControl<QPushButton>(3152), &QPushButton::clicked, this, [this] { Move(0); });
    connect(FindControl<QPushButton>(3153), &QPushButton::clicked, this, [this] { Move(m_pList->currentRow() - 1); });
    connect(FindControl<QPushButton>(3154), &QPushButton::clicked, this, [this] { Move(m_pList->currentRow() + 1); });
    connect(FindControl<QPushButton>(3155), &QPushButton::clicked, this, [this] { Move(m_pList->count() - 1); });
}

void CVarOrderDlg::Load(VarOrderEntries& working)
{
    m_order = working;
    m_pList->clear();
    for (const VarOrderEntry& e : m_order)
        m_pList->AddVariableItem(e.variable);
    if (!m_order.empty())
        m_pList->setCurrentRow(0);
    OnSelect();
}

void CVarOrderDlg::OnSelect()
{
    const int row = m_pList->currentRow();
    if (row < 0 || row >= int(m_order.size()))
        return;
    // An entry may have no variable; its name and prompt are then shown empty.
    const CVariable* v = m_order[size_t(row)].variable;
    FindControl<QLabel>(3156)->setText(v ? ToUi(v->m_strName) : QString());
    FindControl<QLabel>(3157)->setText(v ? ToUi(v->m_strPrompt) : QString());
}

// The target is the entry's final index, counted after its removal. Moving A from 0 to 2 in A, B,
// C, D first leaves B, C, D, then gives B, C, A, D. After clamping, the target is at most the
// shortened size, so the insert position is valid even at the end.
void CVarOrderDlg::Move(int to)
{
    const int from = m_pList->currentRow();
    const int n = int(m_order.size());
    if (from < 0 || from >= n)
        return;
    to = std::clamp(to, 0, n - 1);
    if (to == from)
        return;
    VarOrderEntry moved = m_order[size_t(from)];
    m_order.erase(m_order.begin() + from);
    m_order.insert(m_order.begin() + to, moved);
    // takeItem hands over ownership of the row, so it must be deleted here. It can also shift the
    // current row, which is why the moved entry is selected again below; repeated clicks then keep
    // moving the same entry.
    delete m_pList->takeItem(from);
    m_pList->AddVariableItem(moved.variable, to);
    m_pList->setCurrentRow(to);
    OnSelect();
}

bool CVarOrderDlg::Save(VarOrderEntries& working)
{
    working = m_order;
    return true;
}

bool RunVarOrderDialog(VarOrderEntries& entries, QWidget* parent)
{
    CVarOrderDlg dlg(parent);
    return dlg.RunOn(entries) == QDialog::Accepted;
}
