/*
 * Edits the block layout stored in the sheet's label format, with no copy of its own. The
 * constructor builds the controls and connects them, OnInitDialog writes the unit name beside the
 * two gap fields, and OnSetActive loads the format into the controls. User input goes the other
 * way: the handlers write accepted values straight into the format and then have the sheet update
 * its preview.
 */
#include "dialogs/blockpage.h"

#include "model/mxapp.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {
using K = ControlKind;
// Dialog 233.
const ControlSpec kControls[] = {
    {.id = 2700, .kind = K::Check, .row = 0, .columnSpan = 3},
    {.id = 2701, .kind = K::Check, .row = 1, .columnSpan = 3},
    {.id = 6001, .kind = K::Label, .row = 2, .buddy = 2702},
    {.id = 2702, .kind = K::Edit, .row = 2, .column = 1, .alias = 2706},
    {.id = 6002, .kind = K::Label, .row = 3, .buddy = 2704},
    {.id = 2704, .kind = K::Edit, .row = 3, .column = 1, .alias = 2707},
    {.id = 6003, .kind = K::Label, .row = 4, .buddy = 2703},
    {.id = 2703, .kind = K::Edit, .row = 4, .column = 1},
    {.id = 2708, .kind = K::Text, .row = 4, .column = 2},
    {.id = 6004, .kind = K::Label, .row = 5, .buddy = 2705},
    {.id = 2705, .kind = K::Edit, .row = 5, .column = 1},
    {.id = 2709, .kind = K::Text, .row = 5, .column = 2},
};
// Inclusive limit for rows and for columns per block: 256 is stored, 257 is ignored.
constexpr int kMaxPerBlock = 256;
}  // namespace

// The handlers hang on clicked and textEdited, which Qt emits for user actions but not for
// setChecked or setText, so loading the page does not write back into the format.
CLabelBlockPage::CLabelBlockPage(CLabelFormatSheet* sheet) : CLabelSetupPage(kDialogId, sheet)
{
    BuildLayout(kControls);
    connect(FindControl<QCheckBox>(2700), &QCheckBox::clicked, this, [this](bool on) {
        Format().m_blockLayout.enabled = on ? 1 : 0;
        EnableBlockControls(on);
        Sheet()->UpdatePreview();
    });
    connect(FindControl<QCheckBox>(2701), &QCheckBox::clicked, this, [this](bool on) {
        Format().m_blockLayout.blockFirst = on ? 1 : 0;
        Sheet()->UpdatePreview();
    });
    for (int id : {2702, 2703, 2704, 2705})
        connect(Edit(id), &QLineEdit::textEdited, this, [this, id] { OnEdited(id); });
}

QLineEdit* CLabelBlockPage::Edit(int id) const
{
    return FindControl<QLineEdit>(id);
}

void CLabelBlockPage::OnInitDialog()
{
    for (int id : {2708, 2709})
        FindControl<QLabel>(id)->setText(ToUi(CMXApp::GetUnitName()));
}

// Leaves out 2700, the check box that switches blocks on, because it has to stay usable while the
// rest is disabled.
void CLabelBlockPage::EnableBlockControls(bool on)
{
    for (int id : {2701, 6001, 2702, 6002, 2704, 6003, 2703, 2708, 6004, 2705, 2709})
        Control(id)->setEnabled(on);
}

void CLabelBlockPage::OnSetActive()
{
    const CLabelFormat& f = Format();
    const LabelBlockLayout& b = f.m_blockLayout;
    m_bFilling = true;
    auto* enable = FindControl<QCheckBox>(2700);
    auto* first = FindControl<QCheckBox>(2701);
    if (f.PrintsThroughGdi()) {
        enable->setEnabled(true);
        Edit(2702)->setText(QString::number(b.rowsPerBlock));
        Edit(2704)->setText(QString::number(b.columnsPerBlock));
        ShowLength(Edit(2703), b.blockVGap);
        ShowLength(Edit(2705), b.blockHGap);
        enable->setChecked(b.enabled != 0);
        first->setChecked(b.blockFirst != 0);
        EnableBlockControls(b.enabled != 0);
    } else {
        // The format keeps its block layout; a label printer shows none of it.
        for (int id : {2702, 2703, 2704, 2705})
            Edit(id)->clear();
        enable->setChecked(false);
        first->setChecked(false);
        enable->setEnabled(false);
        EnableBlockControls(false);
    }
    m_bFilling = false;
}

// A refused value leaves the last accepted one in the format and skips the preview. Typing 300
// into an empty 2702 stores 3, then 30, and rowsPerBlock stays 30 when the last digit arrives.
void CLabelBlockPage::OnEdited(int id)
{
    if (m_bFilling)
        return;
    LabelBlockLayout& b = Format().m_blockLayout;
    if (id == 2702 || id == 2704) {
        const int v = ReadInteger(Edit(id));
        if (v <= 0 || v > kMaxPerBlock)
            return;
        (id == 2702 ? b.rowsPerBlock : b.columnsPerBlock) = v;
    } else {
        // Zero is a valid gap, unlike a count of zero; only negative results are dropped.
        const int v = ReadLength(Edit(id));
        if (v < 0)
            return;
        (id == 2703 ? b.blockVGap : b.blockHGap) = v;
    }
    Sheet()->UpdatePreview();
}
