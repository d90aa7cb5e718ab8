/*
 * Edits the alignment mark settings: a print switch, a mark type and, for the last type, a set of
 * custom marks with distances. Load keeps a copy of the record in m_record and passes control to
 * OnPrintMarks, which goes on to OnMarkType when printing is on. These two decide which controls
 * are enabled, and OnMarkType also fills the custom values from m_record. Save works in the same
 * layers and stops at the first one that makes the rest irrelevant, leaving those stored values
 * untouched.
 */
#include "dialogs/prnpagemarks.h"

#include "model/mxapp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {
using K = ControlKind;
// Both the combo position and the stored markType of the custom type, so the strings in FillTypes
// must keep it fourth.
constexpr int kCustom = 3;
constexpr int kNote = 30001;
const ControlSpec kControls[] = {
    {.id = 2720, .kind = K::Check, .row = 0, .columnSpan = 2},
    {.id = 2722, .kind = K::Label, .row = 1, .buddy = 2721},
    {.id = 2721, .kind = K::Combo, .row = 1, .column = 1},
    {.id = 2723, .kind = K::Group, .row = 2, .columnSpan = 2},
    {.id = 2724, .kind = K::Check, .row = 0, .parent = 2723},
    {.id = 2734, .kind = K::Edit, .row = 0, .column = 1, .parent = 2723},
    {.id = 2735, .kind = K::Text, .row = 0, .column = 2, .parent = 2723},
    {.id = 2725, .kind = K::Check, .row = 1, .parent = 2723},
    {.id = 2726, .kind = K::Check, .row = 2, .parent = 2723},
    {.id = 2727, .kind = K::Edit, .row = 2, .column = 1, .parent = 2723},
    {.id = 2736, .kind = K::Text, .row = 2, .column = 2, .parent = 2723},
    {.id = 2728, .kind = K::Check, .row = 3, .parent = 2723},
    {.id = 2729, .kind = K::Edit, .row = 3, .column = 1, .parent = 2723},
    {.id = 2737, .kind = K::Text, .row = 3, .column = 2, .parent = 2723},
    {.id = 2730, .kind = K::Check, .row = 4, .parent = 2723},
    {.id = 2731, .kind = K::Edit, .row = 4, .column = 1, .parent = 2723},
    {.id = 2738, .kind = K::Text, .row = 4, .column = 2, .parent = 2723},
    {.id = 2732, .kind = K::Check, .row = 5, .parent = 2723},
    {.id = 2733, .kind = K::Edit, .row = 5, .column = 1, .parent = 2723},
    {.id = 2739, .kind = K::Text, .row = 5, .column = 2, .parent = 2723},
    {.id = kNote, .kind = K::Label, .row = 3, .columnSpan = 2},
};

// A custom mark with a distance: its box, its edit, and the record's fields.
struct DistanceMark {
    // Pointers to members let one loop load or save any mark; a new mark with a distance needs a
    // row in the table and its ids in kCustomControls.
    int box, edit;
    int PageMarksRecord::*flag;
    int PageMarksRecord::*distance;
};
const DistanceMark kDistanceMarks[] = {
    {2724, 2734, &PageMarksRecord::labelOutline, &PageMarksRecord::outlineDistance},
    {2726, 2727, &PageMarksRecord::labelHCenter, &PageMarksRecord::labelHCenterDistance},
    {2728, 2729, &PageMarksRecord::labelVCenter, &PageMarksRecord::labelVCenterDistance},
    {2730, 2731, &PageMarksRecord::blockHCenter, &PageMarksRecord::blockHCenterDistance},
    {2732, 2733, &PageMarksRecord::blockVCenter, &PageMarksRecord::blockVCenterDistance},
};
// Every control of the custom marks (what a type other than Custom disables).
const int kCustomControls[] = {2724, 2734, 2735, 2725, 2726, 2727, 2736, 2728, 2729,
                               2737, 2730, 2731, 2738, 2732, 2733, 2739, kNote};
}  // namespace

CPrnPageMarks::CPrnPageMarks(QWidget* parent) : CAdvancedPage(kDialogId, parent)
{
    BuildLayout(kControls);
    m_pPrint = FindControl<QCheckBox>(2720);
    m_pType = FindControl<QComboBox>(2721);
    FindControl<QLabel>(kNote)->setWordWrap(true);
    connect(m_pPrint, &QCheckBox::clicked, this, &CPrnPageMarks::OnPrintMarks);
    connect(m_pType, &QComboBox::activated, this, &CPrnPageMarks::OnMarkType);
    for (const DistanceMark& m : kDistanceMarks) {
        // An edit is open only when its box is on and the type is Custom. The edit's id is
        // captured by value, so the handler does not depend on the loop variable.
        connect(FindControl<QCheckBox>(m.box), &QCheckBox::toggled, this,
                [this, edit = m.edit](bool on) { Control(edit)->setEnabled(on && m_pType->currentIndex() == kCustom); });
    }
}

void CPrnPageMarks::FillTypes()
{
    // clear() drops the selection, so the position is put back after the refill. On an empty combo
    // it is -1, which selects nothing.
    const int at = m_pType->currentIndex();
    m_pType->clear();
    for (unsigned id : {14164u, 14165u, 14166u, 14167u})
        m_pType->addItem(ResText(id));
    m_pType->setCurrentIndex(at);
}

void CPrnPageMarks::RetranslateTexts()
{
    CAdvancedPage::RetranslateTexts();
    FillTypes();
}

void CPrnPageMarks::Load(const AdvancedOptions& working)
{
    m_record = working.marks;
    FillTypes();
    // A type outside 0 to 3 selects nothing: a stored 7 gives -1 here, and Save then keeps the 7.
    m_pType->setCurrentIndex(m_record.markType >= 0 && m_record.markType <= kCustom ? m_record.markType : -1);
    const QString unit = ToUi(CMXApp::GetUnitName());
    for (int id = 2735; id <= 2739; ++id)
        FindControl<QLabel>(id)->setText(unit);
    m_pPrint->setChecked(m_record.printMarks != 0);
    // The page listens to clicked, which setChecked does not emit, so the enabled states and
    // custom values must be set by this call.
    OnPrintMarks();
}

void CPrnPageMarks::OnPrintMarks()
{
    const bool on = m_pPrint->isChecked();
    if (!on) {
        for (int id : {2721, 2722, 2723})
            Control(id)->setEnabled(false);
        // The note stands outside group 2723, so disabling the group alone would not reach it.
        for (int id : kCustomControls)
            Control(id)->setEnabled(false);
        return;
    }
    for (int id : {2721, 2722, 2723})
        Control(id)->setEnabled(true);
    // Turning the marks on must not open the custom controls for the other types, so the type
    // decides about them.
    OnMarkType();
}

void CPrnPageMarks::OnMarkType()
{
    const bool custom = m_pType->currentIndex() == kCustom;
    for (int id : kCustomControls)
        Control(id)->setEnabled(custom);
    if (!custom)
        return;  // the custom values stay as they are
    FindControl<QCheckBox>(2725)->setChecked(m_record.blockSplit != 0);
    for (const DistanceMark& m : kDistanceMarks) {
        auto* box = FindControl<QCheckBox>(m.box);
        box->setChecked(m_record.*m.flag != 0);
        FindControl<QLineEdit>(m.edit)->setText(ToUi(CMXApp::FormatLength(m_record.*m.distance)));
        // The loop above has enabled every edit, and setChecked emits nothing when the box already
        // had that state, so each edit is matched to its box here.
        Control(m.edit)->setEnabled(box->isChecked());
    }
}

bool CPrnPageMarks::Save(AdvancedOptions& working)
{
    PageMarksRecord& r = working.marks;
    r.printMarks = m_pPrint->isChecked() ? 1 : 0;
    if (!r.printMarks)
        return true;
    if (m_pType->currentIndex() >= 0)
        r.markType = m_pType->currentIndex();
    // Tests the record, not the combo: when nothing is selected, the stored type decides whether
    // the custom values are read.
    if (r.markType != kCustom)
        return true;
    r.blockSplit = FindControl<QCheckBox>(2725)->isChecked() ? 1 : 0;
    for (const DistanceMark& m : kDistanceMarks) {
        const bool on = FindControl<QCheckBox>(m.box)->isChecked();
        r.*m.flag = on ? 1 : 0;
        // An unchecked mark keeps its old distance, which shows again the next time the page is
        // loaded.
        if (on)
            r.*m.distance = CMXApp::ParseLength(FromUi(FindControl<QLineEdit>(m.edit)->text()));
    }
    return true;
}
