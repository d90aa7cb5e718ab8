/*
 * Shows a CDataSourceModel in widgets and turns the user's input into calls on it. LoadPage builds
 * the model; after that a handler changes the current sub-string, refills or repaints what depends
 * on it and redraws the sample. Filling a widget can raise the same signals as the user does, so
 * m_bFilling is set around such fills and the handlers they would reach are held back.
 * ShowCurrentSubString brings the controls in line with the model after the selection or the list
 * changes, and ApplyPage commits a typed share name before the model is written back.
 */
#include "dialogs/datasourcepage.h"

#include "dialogs/dataadvanced.h"
#include "dialogs/pagehelpers.h"
#include "dialogs/varcontrols.h"
#include "model/datetime_format.h"
#include "model/document.h"
#include "model/drawtext.h"
#include "model/fontcatalog.h"
#include "model/labelsettings.h"
#include "model/variable.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "res/strings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCursor>

#include <algorithm>

namespace {
using K = ControlKind;
constexpr int kDisplay = 1500, kList = 1501, kSample = 1503, kFieldList = 1504, kFieldLabel = 1505,
              kDisplayLabel = 1506, kShare = 1507, kSourceList = 1516, kAdvanced = 1517, kDaysEdit = 1524,
              kMinutesEdit = 1518, kOffsetLabel = 1521, kUnit1 = 1522, kUnit2 = 1523, kPrompt = 1525;
constexpr int kNew = 32820, kCopy = 32821, kPaste = 32822, kDel = 32823, kUp = 32824, kDown = 32825;

// Rows 1 and 7, and column 0 down to row 8, stay free here for the list, source combo and data
// edit that the constructor places itself.
const ControlSpec kControls[] = {
    {.id = LabelOf(kList), .kind = K::Label, .row = 0},
    {.id = LabelOf(kSourceList), .kind = K::Label, .row = 0, .column = 1},
    {.id = kFieldLabel, .kind = K::Label, .row = 2, .column = 1, .buddy = kFieldList},
    {.id = kFieldList, .kind = K::Combo, .row = 2, .column = 2, .columnSpan = 2},
    {.id = kPrompt, .kind = K::Edit, .row = 3, .column = 2, .columnSpan = 2},
    {.id = kOffsetLabel, .kind = K::Label, .row = 4, .column = 1},
    {.id = kDaysEdit, .kind = K::Number, .row = 4, .column = 2, .minimum = -9999, .maximum = 9999, .alias = 1519},
    {.id = kUnit1, .kind = K::Label, .row = 4, .column = 3},
    {.id = kMinutesEdit, .kind = K::Number, .row = 5, .column = 2, .minimum = -59, .maximum = 59, .alias = 1520},
    {.id = kUnit2, .kind = K::Label, .row = 5, .column = 3},
    {.id = kDisplayLabel, .kind = K::Label, .row = 6, .column = 1},
    {.id = LabelOf(kShare), .kind = K::Label, .row = 8, .column = 1, .buddy = kShare},
    {.id = kShare, .kind = K::EditCombo, .row = 8, .column = 2},
    {.id = kAdvanced, .kind = K::Button, .row = 8, .column = 3},
    {.id = LabelOf(kSample), .kind = K::Label, .row = 9, .columnSpan = 4},
    {.id = kSample, .kind = K::MultiEdit, .row = 10, .columnSpan = 4},
    {.id = kNew, .kind = K::Button, .row = 11},
    {.id = kCopy, .kind = K::Button, .row = 12},
    {.id = kPaste, .kind = K::Button, .row = 13},
    {.id = kDel, .kind = K::Button, .row = 14},
    {.id = kUp, .kind = K::Button, .row = 15},
    {.id = kDown, .kind = K::Button, .row = 16},
};

int Number(QWidget* w)
{
    if (auto* s = qobject_cast<QSpinBox*>(w))
        return s->value();
    // A null pointer or a widget that is no spin box counts as 0.
    return 0;
}
}  // namespace

CDataSourcePage::CDataSourcePage(QWidget* parent) : CObjectPage(kDialogId, parent)
{
    // Comes first: the grid and the controls looked up below exist only after it.
    BuildLayout(kControls);
    m_pList = new CVarListBox;
    m_pSource = new CSourceComboBox;
    m_pDisplay = new CEnterEdit;
    m_controls.Add(kList, m_pList);
    m_controls.Add(kSourceList, m_pSource);
    m_controls.Add(kDisplay, m_pDisplay);
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        grid->addWidget(m_pList, 1, 0, 8, 1);
        grid->addWidget(m_pSource, 1, 1, 1, 3);
        grid->addWidget(m_pDisplay, 7, 1, 1, 3);
    }
    // Set by hand because the list did not exist when the table was laid out.
    FindControl<QLabel>(LabelOf(kList))->setBuddy(m_pList);
    FindControl<QPlainTextEdit>(kSample)->setReadOnly(true);
    // One resource string holds the seven captions separated by line feeds. They are added in kind
    // order, so a combo index is used directly as the kind.
    const std::string kinds = LoadResString(14101);
    for (int i = 0; i < 7; ++i)
        m_pSource->AddKind(ToUi(ExtractSubString(kinds, i, '\n')), i);

    connect(m_pList, &QListWidget::currentRowChanged, this, [this](int row) {
        // The list reports row -1 when it is emptied, which is no selection by the user.
        if (m_bFilling || !m_pModel || row < 0)
            return;
        m_pModel->Select(row);
        ShowCurrentSubString();
    });
    connect(m_pList, &CVarListBox::ContextCommand, this, [this](int pos) {
        // The positions follow the order of the buttons: new, copy, paste, delete, up, down.
        switch (pos) {
        case 0: OnNew(); break;
        case 1: OnCopy(); break;
        case 2: OnPaste(); break;
        case 3: OnDel(); break;
        case 4: OnUp(); break;
        default: OnDown(); break;
        }
    });
    connect(m_pSource, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_bFilling)
            OnKindChange();
    });
    // This signal also fires on setPlainText, so the handler checks m_bFilling itself.
    connect(m_pDisplay, &QPlainTextEdit::textChanged, this, [this] { OnChangeDisplayData(); });
    connect(FindControl<QComboBox>(kFieldList), &QComboBox::currentIndexChanged, this, [this] {
        if (!m_bFilling)
            OnSelchangeField();
    });
    for (int id : {kDaysEdit, kMinutesEdit})
        connect(FindControl<QSpinBox>(id), &QSpinBox::valueChanged, this, [this] {
            if (!m_bFilling)
                OnChangeOffset();
        });
    // textEdited is raised by typing only, not by setText, so this one needs no guard.
    connect(FindControl<QLineEdit>(kPrompt), &QLineEdit::textEdited, this, [this] { OnChangePrompt(); });
    auto* share = FindControl<QComboBox>(kShare);
    // activated comes only from the user, even when the same entry is picked again, while
    // refilling the combo does not raise it.
    connect(share, &QComboBox::activated, this, [this](int index) { OnShareChosen(index); });
    // Raised on Enter and on loss of focus, also when nothing was changed; OnShareEdited sorts
    // that out.
    connect(share->lineEdit(), &QLineEdit::editingFinished, this, [this] { OnShareEdited(); });
    connect(FindControl<QPushButton>(kAdvanced), &QPushButton::clicked, this, [this] { OnAdvanced(); });
    connect(FindControl<QPushButton>(kNew), &QPushButton::clicked, this, [this] { OnNew(); });
    connect(FindControl<QPushButton>(kCopy), &QPushButton::clicked, this, [this] { OnCopy(); });
    connect(FindControl<QPushButton>(kPaste), &QPushButton::clicked, this, [this] { OnPaste(); });
    connect(FindControl<QPushButton>(kDel), &QPushButton::clicked, this, [this] { OnDel(); });
    connect(FindControl<QPushButton>(kUp), &QPushButton::clicked, this, [this] { OnUp(); });
    connect(FindControl<QPushButton>(kDown), &QPushButton::clicked, this, [this] { OnDown(); });
}

CDataSourcePage::~CDataSourcePage() = default;

void CDataSourcePage::LoadPage(const ObjectSheetRecord& working)
{
    // The source object wins over the record's own object when both are there, as the model needs
    // the one whose document holds the variables.
    CDrawObj* edited = working.source ? working.source : working.object.get();
    m_pModel.reset();
    if (!edited)
        return;
    m_pModel = std::make_unique<CDataSourceModel>(*edited);
    m_pModel->Init(ReadFieldConversionLines(FindFieldConversionFile()));
    FillList();
    FillShareCombo();
    ShowCurrentSubString();
}

void CDataSourcePage::FillList()
{
    // Emptying the list and setting its row both raise currentRowChanged. Without the flag the
    // model's selection would be changed in the middle of the refill.
    m_bFilling = true;
    m_pList->clear();
    m_pList->SetClockFlag(GetClockFlag());
    for (CVariable* v : m_pModel->Items())
        m_pList->AddVariableItem(v);
    m_pList->setCurrentRow(m_pModel->CurrentIndex());
    m_bFilling = false;
}

void CDataSourcePage::RepaintList()
{
    m_pList->Repaint();
}

void CDataSourcePage::FillShareCombo()
{
    auto* share = FindControl<QComboBox>(kShare);
    QSignalBlocker block(share);
    share->clear();
    for (const ShareNameEntry& e : m_pModel->ShareEntries())
        share->addItem(ToUi(e.text));
    share->setCurrentIndex(m_pModel->CurrentShareEntry());
    // An unnamed sub-string has index -1. The edit is emptied so that OnShareEdited does not take
    // leftover text for a typed name.
    if (share->currentIndex() < 0)
        share->setEditText(QString());
}

int CDataSourcePage::GetClockFlag() const
{
    // The flag is 1 only for a text object with exactly one sub-string, on a sheet with a font
    // page, whose font is in the catalog and not TrueType, and whose label does not print through
    // GDI.
    if (!m_pSource || !m_pModel || m_pModel->Items().size() != 1)
        return 0;
    CDrawObj& obj = m_pModel->Edited();
    CMXDoc* doc = obj.GetDocument();
    if (obj.GetType() != DrawObjText || !doc || !Sheet() || !Sheet()->HasFontPage())
        return 0;
    // The cast to CDrawText relies on the type check just above.
    const FontEntry* font = doc->GetFontCatalog().FindFont(static_cast<CDrawText&>(obj).m_strFace);
    if (!font || font->IsTrueType() || doc->GetLabelFormat().PrintsThroughGdi())
        return 0;
    return 1;
}

void CDataSourcePage::ShowCurrentSubString()
{
    CVariable* v = m_pModel ? m_pModel->Current() : nullptr;
    if (!v)
        return;
    // The source combo must show this variable's kind before ArrangeKindControls runs, because
    // that method writes the combo's index back into the model. In the other order the previous
    // sub-string's kind would be stored in this one.
    m_bFilling = true;
    FillShareCombo();
    m_pSource->setCurrentIndex(std::clamp(int(v->m_nKind), 0, 6));
    m_pDisplay->setPlainText(ToUi(v->m_strValue));
    m_bFilling = false;
    ArrangeKindControls();
    UpdateSample();
    UpdateToolbarButtons();
}

void CDataSourcePage::ArrangeKindControls()
{
    CVariable* v = m_pModel ? m_pModel->Current() : nullptr;
    if (!v)
        return;
    const int kind = m_pSource->currentIndex();
    m_pModel->SetKind(kind);
    // Only these three kinds take typed text; the value of the others is computed. The read-only
    // state also makes OnChangeDisplayData ignore changes.
    m_pDisplay->setReadOnly(!(kind == SourceFixed || kind == SourceSerial || kind == SourceKeyboard));
    auto show = [this](std::initializer_list<int> ids, bool on) {
        for (int id : ids)
            if (QWidget* w = Control(id))
                w->setVisible(on);
    };
    const bool clock = kind == SourceDate || kind == SourceTime;
    show({kFieldLabel, kFieldList}, kind == SourceDatabase || clock);
    // Sets the label a second time on purpose: the keyboard kind uses it as the caption of the
    // prompt while the field list stays hidden.
    show({kFieldLabel}, kind == SourceDatabase || clock || kind == SourceKeyboard);
    show({kPrompt}, kind == SourceKeyboard);
    // The first offset box is shared: it holds days for a date and hours for a time, and the unit
    // caption is switched to match.
    show({kOffsetLabel, kDaysEdit, 1519, kUnit1}, clock);
    show({kMinutesEdit, 1520, kUnit2}, kind == SourceTime);
    auto* label = FindControl<QLabel>(kFieldLabel);
    // The other captions of the shared labels sit 30000 above their ids.
    if (kind == SourceDatabase)
        label->setText(DialogText(kDialogId, kFieldLabel));
    else if (clock)
        label->setText(DialogText(kDialogId, 30000 + kFieldLabel));
    else if (kind == SourceKeyboard)
        label->setText(DialogText(kDialogId, 30000 + kDisplayLabel));
    FindControl<QLabel>(kUnit1)->setText(DialogText(kDialogId, kind == SourceTime ? 30000 + kUnit1 : kUnit1));

    m_bFilling = true;
    auto* list = FindControl<QComboBox>(kFieldList);
    CMXDoc* doc = m_pModel->Document();
    if (kind == SourceDatabase) {
        list->clear();
        if (doc && doc->GetRecordCount() != -1) {
            const std::string& fields = doc->GetLabelFormat().m_dataSource.fieldList;
            // Each line holds the column, a carriage return and the name: "3\rPrice" adds "Price"
            // with 3 as item data. Lines without a name are skipped, and a last line without a
            // line feed ends at the string's size.
            for (size_t at = 0; at < fields.size();) {
                size_t end = fields.find('\n', at);
                if (end == std::string::npos)
                    end = fields.size();
                const std::string line = fields.substr(at, end - at);
                const std::string name = ExtractSubString(line, 1, '\r');
                if (!name.empty())
                    list->addItem(ToUi(name), MxAtoi(ExtractSubString(line, 0, '\r').c_str()));
                at = end + 1;
            }
            // The stored reference is the name, a line feed and the column; only the name is
            // compared with the list.
            const std::string ref = v->m_strDatabaseField.substr(0, v->m_strDatabaseField.find('\n'));
            // Picks the first item that starts with the stored name, ignoring case. Without a
            // match it is the first field, and -1 if there are none.
            int pick = list->count() ? 0 : -1;
            if (!ref.empty())
                for (int i = 0; i < list->count(); ++i)
                    if (list->itemText(i).startsWith(ToUi(ref), Qt::CaseInsensitive)) {
                        pick = i;
                        break;
                    }
            list->setCurrentIndex(pick);
        }
        // The fill suppressed the combo's signal, so the handler is called directly. Showing a
        // database sub-string thus also refreshes its reference and value; with nothing picked
        // both are left alone.
        m_bFilling = false;
        OnSelchangeField();
    } else if (clock) {
        list->clear();
        const auto samples = kind == SourceDate ? DateFormatSamples(LabelClockNow()) : TimeFormatSamples(LabelClockNow());
        for (const std::string& s : samples)
            list->addItem(ToUi(s));
        list->setCurrentIndex(v->m_nFormatIndex < list->count() ? v->m_nFormatIndex : -1);
        if (kind == SourceDate) {
            // The range is set before the value, because a spin box clamps: with the hour range
            // still in force, 40 days would become 23.
            FindControl<QSpinBox>(kDaysEdit)->setRange(-9999, 9999);
            FindControl<QSpinBox>(kDaysEdit)->setValue(v->m_nOffset / 86400);
        } else {
            FindControl<QSpinBox>(kDaysEdit)->setRange(-23, 23);
            // Drops whole days and splits the rest, each part keeping the sign: -5400 seconds give
            // -1 hour and -30 minutes, and 93600 seconds give 2 hours.
            FindControl<QSpinBox>(kDaysEdit)->setValue(v->m_nOffset / 3600 - v->m_nOffset / 86400 * 24);
            FindControl<QSpinBox>(kMinutesEdit)->setValue(v->m_nOffset / 60 - v->m_nOffset / 3600 * 60);
        }
        m_bFilling = false;
        OnSelchangeField();
    } else if (kind == SourceKeyboard) {
        FindControl<QLineEdit>(kPrompt)->setText(ToUi(v->m_strPrompt));
    }
    m_bFilling = false;
}

void CDataSourcePage::OnKindChange()
{
    // Stores the new kind in the model first; recomputing the scripts depends on it.
    ArrangeKindControls();
    m_pModel->RecomputeScripts();
    RepaintList();
    UpdateSample();
}

void CDataSourcePage::OnSelchangeField()
{
    CVariable* v = m_pModel ? m_pModel->Current() : nullptr;
    if (!v)
        return;
    auto* list = FindControl<QComboBox>(kFieldList);
    if (v->m_nKind == SourceDatabase) {
        if (list->currentIndex() >= 0)
            m_pModel->SetDatabaseField(FromUi(list->currentText()), list->currentData().toInt());
    } else if (v->m_nKind == SourceDate || v->m_nKind == SourceTime) {
        m_pModel->SetFormatIndex(list->currentIndex());
    }
    // The value now comes from the model, so putting it in the edit must not count as typing.
    m_bFilling = true;
    m_pDisplay->setPlainText(ToUi(v->m_strValue));
    m_bFilling = false;
    m_pModel->RecomputeScripts();
    RepaintList();
    UpdateSample();
}

void CDataSourcePage::OnChangeOffset()
{
    CVariable* v = m_pModel ? m_pModel->Current() : nullptr;
    if (!v)
        return;
    if (v->m_nKind == SourceDate) {
        if (!m_pModel->SetDateOffset(Number(Control(kDaysEdit)))) {
            AfxMessageBox(11004, MB_OK | MB_ICONEXCLAMATION);
            // The change to 0 raises valueChanged, which comes back to this handler and stores a
            // zero offset.
            FindControl<QSpinBox>(kDaysEdit)->setValue(0);
            return;
        }
    } else if (v->m_nKind == SourceTime) {
        if (!m_pModel->SetTimeOffset(Number(Control(kDaysEdit)), Number(Control(kMinutesEdit)))) {
            AfxMessageBox(11005, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    m_bFilling = true;
    m_pDisplay->setPlainText(ToUi(v->m_strValue));
    m_bFilling = false;
    m_pModel->RecomputeScripts();
    RepaintList();
    UpdateSample();
}

void CDataSourcePage::OnChangeDisplayData()
{
    // Only what the user types counts, not what the page puts in.
    if (m_bFilling || !m_pModel || m_pDisplay->isReadOnly())
        return;
    m_pModel->SetValue(FromUi(m_pDisplay->toPlainText()));
    m_pModel->RecomputeScripts();
    // Repainting is enough, as the list still shows the same variables in the same order.
    RepaintList();
    UpdateSample();
}

void CDataSourcePage::OnChangePrompt()
{
    if (m_pModel)
        m_pModel->SetPrompt(FromUi(FindControl<QLineEdit>(kPrompt)->text()));
}

void CDataSourcePage::OnShareChosen(int index)
{
    if (!m_pModel || index < 0)
        return;
    // The choice can replace the current clone and release the old one, so the list is refilled
    // from the model instead of repainted.
    m_pModel->ChooseShareEntry(index);
    FillList();
    ShowCurrentSubString();
}

void CDataSourcePage::OnShareEdited()
{
    if (!m_pModel)
        return;
    auto* share = FindControl<QComboBox>(kShare);
    const int entry = m_pModel->CurrentShareEntry();
    const QString text = share->currentText();
    // Without this test every loss of focus would commit again. Both index and text must match:
    // typing over a chosen entry can leave the index as it was.
    if (entry >= 0 && share->currentIndex() == entry && text == share->itemText(entry))
        return;  // the chosen entry stands
    m_pModel->CommitTypedShareName(FromUi(text));
    FillList();
    ShowCurrentSubString();
}

void CDataSourcePage::OnAdvanced()
{
    CVariable* v = m_pModel ? m_pModel->Current() : nullptr;
    // The sheet works on the clone itself, so even the advanced settings stay off the document
    // until the page is applied.
    if (!v || !RunDataAdvancedSheet(*v, this))
        return;
    // RecomputeScripts does nothing while the current item is a script, so it is evaluated here
    // directly.
    if (v->m_nKind == SourceScript) {
        std::vector<CVariable*> list;
        for (const ShareNameEntry& e : m_pModel->ShareEntries())
            if (e.data)
                list.push_back(e.data);
        v->EvaluateScript(&list);
    } else {
        m_pModel->RecomputeScripts();
    }
    RepaintList();
    m_bFilling = true;
    m_pDisplay->setPlainText(ToUi(v->m_strValue));
    m_bFilling = false;
    UpdateSample();
}

void CDataSourcePage::UpdateSample()
{
    if (!m_pModel)
        return;
    int start = 0, end = 0;
    const std::string sample = m_pModel->Sample(&start, &end);
    auto* edit = FindControl<QPlainTextEdit>(kSample);
    // The model counts bytes but the text cursor counts QChars. Converting the two parts
    // separately gives the right lengths; otherwise a two-byte character ahead of the selection
    // would shift it by one.
    const QString before = ToUi(sample.substr(0, size_t(start)));
    const QString mid = ToUi(sample.substr(size_t(start), size_t(end - start)));
    edit->setPlainText(ToUi(sample));
    // Taken after setPlainText, which resets the cursor and would lose the selection.
    QTextCursor c = edit->textCursor();
    c.setPosition(int(before.size()));
    c.setPosition(int(before.size() + mid.size()), QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
    edit->ensureCursorVisible();
}

void CDataSourcePage::UpdateToolbarButtons()
{
    if (!m_pModel)
        return;
    Control(kDel)->setEnabled(m_pModel->CanDelete());
    Control(kUp)->setEnabled(m_pModel->CanMoveUp());
    Control(kDown)->setEnabled(m_pModel->CanMoveDown());
    Control(kPaste)->setEnabled(m_pModel->CanPaste());
    // The list carries the same four flags because its context commands lead to the same handlers
    // as the buttons.
    m_pList->canDelete = m_pModel->CanDelete();
    m_pList->canUp = m_pModel->CanMoveUp();
    m_pList->canDown = m_pModel->CanMoveDown();
    m_pList->canPaste = m_pModel->CanPaste();
}

void CDataSourcePage::OnNew()
{
    m_pModel->New();
    FillList();
    ShowCurrentSubString();
}

void CDataSourcePage::OnCopy()
{
    m_pModel->Copy();
    // Copying changes neither list nor selection; only pasting may have become possible.
    UpdateToolbarButtons();
}

void CDataSourcePage::OnPaste()
{
    m_pModel->Paste();
    FillList();
    ShowCurrentSubString();
}

void CDataSourcePage::OnDel()
{
    m_pModel->Delete();
    // Must follow at once, since the deleted clone may be gone. The model refuses to delete the
    // only item, and the refill then just shows the same list.
    FillList();
    ShowCurrentSubString();
}

void CDataSourcePage::OnUp()
{
    m_pModel->MoveUp();
    // The model's index moves with the item, so the refill selects it in its new row and repeated
    // clicks carry it further up.
    FillList();
    ShowCurrentSubString();
}

void CDataSourcePage::OnDown()
{
    m_pModel->MoveDown();
    FillList();
    ShowCurrentSubString();
}

void CDataSourcePage::OnSetActive()
{
    if (!m_pModel)
        return;
    CDrawObj& obj = m_pModel->Edited();
    // Read from the sheet on each activation, not stored, so that a layout mode or font changed
    // since then counts. Only a text object in layout mode 0 gets the multi-line setting.
    const bool multiLine = obj.GetType() == DrawObjText && Sheet() && Sheet()->Layout().mode == 0;
    m_pDisplay->SetPass(multiLine);
    m_pList->SetClockFlag(GetClockFlag());
}

bool CDataSourcePage::ApplyPage(ObjectSheetRecord&)
{
    if (!m_pModel)
        return true;
    // A name still being typed may not have raised editingFinished yet. Apply copies the items as
    // they are, so a name committed after it would not reach the document.
    OnShareEdited();
    m_pModel->Apply();
    return true;
}
