/*
 * Edits how a text object is laid out in one of three modes: 0 multi-line, 1 single line, 2
 * circle. The modes share controls, so each Show function hides what its mode does not use,
 * changes the labels and refills the lists and edits from the layout record behind m_pLayout.
 * ApplyPage reads the controls back by mode and writes the record to the object. LoadPage sets
 * m_pLayout and has to run before the handlers or ApplyPage. OnSetActive keeps the circle mode in
 * step with the font.
 */
#include "dialogs/textpage.h"

#include "dialogs/fontpage.h"
#include "dialogs/pagehelpers.h"
#include "model/document.h"
#include "model/drawtext.h"
#include "model/fontcatalog.h"
#include "platform/numbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>

namespace {
using K = ControlKind;
constexpr int kFirstList = 1400, kCutList = 1401, kTemplateEdit = 1402, kTemplateCheck = 1403, kWidthEdit = 1404,
              kGapList = 1405, kGapEdit = 1406, kSingle = 1407, kMulti = 1408, kGapUnit = 1409, kFirstLabel = 1410,
              kCutLabel = 1411, kGapLabel = 1412, kWidthLabel = 1415, kWidthUnit = 1416, kCircle = 1417,
              kAngleLabel = 1418, kAngleEdit = 1419, kSecondLabel = 1421, kSecondList = 1422, kArcLabel = 1423;

// Some controls hold a different value in each mode: kWidthEdit is the width in modes 0 and 1 and
// the radius in mode 2, kGapEdit the gap in mode 0 and the radian in mode 2. The first and second
// lists change their entries in the same way.
const ControlSpec kControls[] = {
    {.id = kMulti, .kind = K::Radio, .row = 0},
    {.id = kSingle, .kind = K::Radio, .row = 0, .column = 1},
    {.id = kCircle, .kind = K::Radio, .row = 0, .column = 2},
    {.id = kFirstLabel, .kind = K::Label, .row = 1, .buddy = kFirstList},
    {.id = kFirstList, .kind = K::Combo, .row = 1, .column = 1, .columnSpan = 2},
    {.id = kWidthLabel, .kind = K::Label, .row = 2, .buddy = kWidthEdit},
    {.id = kWidthEdit, .kind = K::Edit, .row = 2, .column = 1},
    {.id = kWidthUnit, .kind = K::Text, .row = 2, .column = 2},
    {.id = kSecondLabel, .kind = K::Label, .row = 3, .buddy = kSecondList},
    {.id = kSecondList, .kind = K::Combo, .row = 3, .column = 1, .columnSpan = 2},
    {.id = kGapLabel, .kind = K::Label, .row = 4, .buddy = kGapList},
    {.id = kGapList, .kind = K::Combo, .row = 4, .column = 1, .columnSpan = 2},
    {.id = kArcLabel, .kind = K::Label, .row = 5, .buddy = kGapEdit},
    {.id = kGapEdit, .kind = K::Edit, .row = 5, .column = 1},
    {.id = kGapUnit, .kind = K::Text, .row = 5, .column = 2},
    {.id = kAngleLabel, .kind = K::Label, .row = 6, .buddy = kAngleEdit},
    {.id = kAngleEdit, .kind = K::Edit, .row = 6, .column = 1},
    {.id = kTemplateCheck, .kind = K::Check, .row = 7},
    {.id = kTemplateEdit, .kind = K::Edit, .row = 7, .column = 1, .columnSpan = 2},
    {.id = kCutLabel, .kind = K::Label, .row = 8, .buddy = kCutList},
    {.id = kCutList, .kind = K::Combo, .row = 8, .column = 1, .columnSpan = 2},
};
}  // namespace

CTextPage::CTextPage(QWidget* parent) : CObjectPage(kDialogId, parent)
{
    BuildLayout(kControls);
    // The clicked signal comes only from the user, so code that checks a radio button has to call
    // the matching Show function itself. The mode is stored first because OnGapKindChange, called
    // from ShowMultiLine, tests it.
    connect(FindControl<QRadioButton>(kMulti), &QRadioButton::clicked, this, [this] {
        m_pLayout->mode = 0;
        ShowMultiLine();
    });
    connect(FindControl<QRadioButton>(kSingle), &QRadioButton::clicked, this, [this] {
        m_pLayout->mode = 1;
        ShowSingleLine();
    });
    connect(FindControl<QRadioButton>(kCircle), &QRadioButton::clicked, this, [this] {
        m_pLayout->mode = 2;
        ShowCircle();
    });
    connect(FindControl<QComboBox>(kFirstList), &QComboBox::activated, this, [this] { OnAlignmentChange(); });
    connect(FindControl<QComboBox>(kGapList), &QComboBox::activated, this, [this] { OnGapKindChange(); });
    connect(FindControl<QCheckBox>(kTemplateCheck), &QCheckBox::clicked, this, [this] { UpdateTemplateEdit(); });
}

void CTextPage::LoadPage(const ObjectSheetRecord& working)
{
    // In a sheet the page works on the sheet's layout record directly; alone, it fills a record of
    // its own from the object, which has to be a CDrawText.
    if (Sheet()) {
        m_pLayout = &Sheet()->Layout();
    } else {
        m_own.FillFrom(static_cast<const CDrawText&>(*working.object));
        m_pLayout = &m_own;
    }
    TextLayoutData& r = *m_pLayout;
    FindControl<QLineEdit>(kWidthEdit)->setText(Length(r.width));
    auto* first = FindControl<QComboBox>(kFirstList);
    FillStringList(first, {14042, 14043, 14044, 14045});
    SelectEntry(first, r.alignment);
    auto* cut = FindControl<QComboBox>(kCutList);
    FillStringList(cut, {14601, 14602, 14603});
    SelectEntry(cut, r.cutMode);
    auto* gap = FindControl<QComboBox>(kGapList);
    FillStringList(gap, {14145, 14146, 14147, 14148});
    SelectEntry(gap, r.gapKind);
    // Needs the gap list filled and selected, since it copies the list's index back into the
    // record.
    OnGapKindChange();
    FindControl<QLineEdit>(kGapEdit)->setText(Length(r.gap));
    FindControl<QCheckBox>(kTemplateCheck)->setChecked(r.templateFlag != 0);
    FindControl<QLineEdit>(kTemplateEdit)->setText(ToUi(r.templateText));
    SetUnitText(Control(kWidthUnit));
    SetUnitText(Control(kGapUnit));
    // The cut list is filled but kept hidden, and ApplyPage does not read it, so cutMode stays as
    // loaded.
    Control(kCutLabel)->hide();
    cut->hide();
    if (r.mode == 0) {
        FindControl<QRadioButton>(kMulti)->setChecked(true);
        ShowMultiLine();
    } else if (r.mode == 2) {
        FindControl<QRadioButton>(kCircle)->setChecked(true);
        ShowCircle();
    } else {
        // Any mode other than 0 and 2 is shown as a single line.
        FindControl<QRadioButton>(kSingle)->setChecked(true);
        ShowSingleLine();
    }
}

void CTextPage::ShowWidthControls(bool enabled)
{
    for (int id : {kWidthLabel, kWidthEdit, kWidthUnit}) {
        Control(id)->setEnabled(enabled);
        Control(id)->show();
    }
}

void CTextPage::ShowMultiLine()
{
    for (int id : {kAngleLabel, kAngleEdit, kArcLabel})
        Control(id)->hide();
    Control(kGapLabel)->show();
    Control(kGapList)->show();
    // Decides whether the gap edit and its unit are seen, which may have been left visible or
    // hidden by another mode.
    OnGapKindChange();
    Control(kSecondLabel)->show();
    Control(kSecondList)->show();
    ShowWidthControls(true);
    Control(kCutLabel)->setEnabled(false);
    Control(kCutList)->setEnabled(false);
    Control(kTemplateCheck)->hide();
    Control(kTemplateEdit)->hide();
    FindControl<QLabel>(kFirstLabel)->setText(ResText(14660));
    FindControl<QLabel>(kWidthLabel)->setText(ResText(14662));
    FindControl<QLabel>(kSecondLabel)->setText(ResText(14664));
    // Refilled on each switch, because the circle mode puts other entries into the same list. The
    // selection comes from the record, not from what the list showed before.
    auto* first = FindControl<QComboBox>(kFirstList);
    FillStringList(first, {14042, 14043, 14044, 14045});
    SelectEntry(first, m_pLayout->alignment);
    auto* second = FindControl<QComboBox>(kSecondList);
    FillStringList(second, {14183, 14184, 14185});
    SelectEntry(second, m_pLayout->verticalAlignment);
    FindControl<QLineEdit>(kWidthEdit)->setText(Length(m_pLayout->width));
    FindControl<QLineEdit>(kGapEdit)->setText(Length(m_pLayout->gap));
}

void CTextPage::ShowSingleLine()
{
    for (int id : {kGapLabel, kGapList, kSecondLabel, kSecondList, kGapEdit, kGapUnit, kAngleLabel, kAngleEdit, kArcLabel})
        Control(id)->hide();
    // Only alignment 3, the fourth entry, uses the width and the second list; the other alignments
    // show the width disabled and hide the list, which the loop above has already done.
    const bool full = m_pLayout->alignment == 3;
    ShowWidthControls(full);
    Control(kSecondLabel)->setVisible(full);
    Control(kSecondList)->setVisible(full);
    Control(kTemplateCheck)->show();
    Control(kTemplateEdit)->show();
    UpdateTemplateEdit();
    FindControl<QLabel>(kFirstLabel)->setText(ResText(14660));
    FindControl<QLabel>(kWidthLabel)->setText(ResText(14662));
    FindControl<QLabel>(kSecondLabel)->setText(ResText(14665));
    auto* first = FindControl<QComboBox>(kFirstList);
    FillStringList(first, {14042, 14043, 14044, 14045});
    SelectEntry(first, m_pLayout->alignment);
    auto* second = FindControl<QComboBox>(kSecondList);
    FillStringList(second, {14204, 14205, 14206, 14207});
    SelectEntry(second, m_pLayout->textDock);
    FindControl<QLineEdit>(kWidthEdit)->setText(Length(m_pLayout->width));
}

void CTextPage::ShowCircle()
{
    for (int id : {kGapLabel, kGapList, kGapUnit, kTemplateCheck, kTemplateEdit})
        Control(id)->hide();
    for (int id : {kGapEdit, kArcLabel, kAngleLabel, kAngleEdit, kSecondLabel, kSecondList})
        Control(id)->show();
    ShowWidthControls(true);
    FindControl<QLabel>(kFirstLabel)->setText(ResText(14661));
    FindControl<QLabel>(kWidthLabel)->setText(ResText(14663));
    FindControl<QLabel>(kSecondLabel)->setText(ResText(14666));
    auto* first = FindControl<QComboBox>(kFirstList);
    // The position in the list is the stored value, so the order of the strings matters: 14194
    // stands for wrap direction 0 and 14193 for 1.
    FillStringList(first, {14194, 14193});
    SelectEntry(first, m_pLayout->wrapDirection);
    auto* second = FindControl<QComboBox>(kSecondList);
    FillStringList(second, {14604, 14605});
    SelectEntry(second, m_pLayout->textDirection);
    // The radius is shown as a length in the user's unit, the angle and the radian as plain
    // numbers.
    FindControl<QLineEdit>(kWidthEdit)->setText(Length(m_pLayout->radius));
    FindControl<QLineEdit>(kAngleEdit)->setText(QString::number(m_pLayout->angle));
    FindControl<QLineEdit>(kGapEdit)->setText(QString::number(m_pLayout->radian));
}

void CTextPage::OnAlignmentChange()
{
    // In mode 0 the width is enabled for every alignment, and in mode 2 this list holds the wrap
    // direction, so index 3 has its special sense only in mode 1.
    if (m_pLayout->mode != 1)
        return;
    // Reads the list rather than the record, whose alignment changes only in ApplyPage.
    const bool full = FindControl<QComboBox>(kFirstList)->currentIndex() == 3;
    for (int id : {kWidthLabel, kWidthEdit, kWidthUnit})
        Control(id)->setEnabled(full);
    Control(kSecondLabel)->setVisible(full);
    Control(kSecondList)->setVisible(full);
}

// Unlike the alignment, the gap kind goes into the record at once. Only kind 3 in mode 0 shows the
// edit for a typed gap; kinds 0 to 2 hide it.
void CTextPage::OnGapKindChange()
{
    const int kind = FindControl<QComboBox>(kGapList)->currentIndex();
    if (kind >= 0)
        m_pLayout->gapKind = kind;
    const bool custom = m_pLayout->gapKind == 3 && m_pLayout->mode == 0;
    Control(kGapEdit)->setVisible(custom);
    Control(kGapUnit)->setVisible(custom);
}

void CTextPage::UpdateTemplateEdit()
{
    Control(kTemplateEdit)->setEnabled(FindControl<QCheckBox>(kTemplateCheck)->isChecked());
}

// Runs the font check each time the page comes up, since the font may have been changed on another
// page meanwhile. Labels printed through GDI skip it, so the circle button stays as it is.
void CTextPage::OnSetActive()
{
    if (!m_pObject || !m_pLayout)
        return;
    CMXDoc* doc = m_pObject->GetDocument();
    if (!doc || doc->GetLabelFormat().PrintsThroughGdi())
        return;
    // The font page's current entry comes first because the object may still hold the old face;
    // without one, the object's face is looked up in the catalogue.
    const FontEntry* entry = Sheet() ? Sheet()->FontPage()->CurrentEntry() : nullptr;
    if (!entry)
        entry = doc->GetFontCatalog().FindFont(static_cast<const CDrawText*>(m_pObject)->m_strFace);
    auto* circle = FindControl<QRadioButton>(kCircle);
    if (entry && entry->IsDeviceFont()) {
        // A device font cannot keep the circle mode here: the record drops to a single line before
        // the button is disabled. A font that is not found counts as no device font.
        if (m_pLayout->mode == 2) {
            m_pLayout->mode = 1;
            FindControl<QRadioButton>(kSingle)->setChecked(true);
            ShowSingleLine();
        }
        circle->setEnabled(false);
    } else {
        // Brings the page into line when the record says circle but another button is checked.
        if (m_pLayout->mode == 2 && !circle->isChecked()) {
            circle->setChecked(true);
            ShowCircle();
        }
        circle->setEnabled(true);
    }
}

// Writes only the values of the chosen mode and leaves those of the others in the record as they
// were. It returns true for all input, so this page does not hold up the sheet.
bool CTextPage::ApplyPage(ObjectSheetRecord& working)
{
    TextLayoutData& r = *m_pLayout;
    if (FindControl<QRadioButton>(kSingle)->isChecked())
        r.mode = 1;
    else if (FindControl<QRadioButton>(kMulti)->isChecked())
        r.mode = 0;
    else if (FindControl<QRadioButton>(kCircle)->isChecked())
        r.mode = 2;
    r.templateFlag = FindControl<QCheckBox>(kTemplateCheck)->isChecked() ? 1 : 0;
    r.templateText = FromUi(FindControl<QLineEdit>(kTemplateEdit)->text());
    const int first = FindControl<QComboBox>(kFirstList)->currentIndex();
    const int second = FindControl<QComboBox>(kSecondList)->currentIndex();
    const QString width = FindControl<QLineEdit>(kWidthEdit)->text();
    const QString gap = FindControl<QLineEdit>(kGapEdit)->text();
    if (r.mode == 0 || r.mode == 1) {
        // An index of -1 means nothing is selected; the old value is then kept.
        if (first >= 0)
            r.alignment = first;
        // The second list's index goes to a different field in each mode: index 2 becomes
        // verticalAlignment 2 in mode 0 but textDock 2 in mode 1.
        if (second >= 0)
            (r.mode == 0 ? r.verticalAlignment : r.textDock) = second;
        r.width = ParseLength(width);
        // The gap edit is hidden for a single line, so its text is ignored there.
        if (r.mode == 0)
            r.gap = ParseLength(gap);
    } else {
        if (first >= 0)
            r.wrapDirection = first;
        if (second >= 0)
            r.textDirection = second;
        r.radius = ParseLength(width);
        r.angle = MxAtoi(FromUi(FindControl<QLineEdit>(kAngleEdit)->text()));
        // The radian is held to 0..360, so 400 becomes 360 and -5 becomes 0; the angle is stored
        // as typed.
        r.radian = std::clamp(MxAtoi(FromUi(gap)), 0, 360);
    }
    r.ApplyTo(static_cast<CDrawText&>(*working.object));
    return true;
}
