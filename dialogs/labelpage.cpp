/*
 * Edits the size, gaps, counts, shape and hole of one label in the sheet's working format.
 * OnInitDialog fills the combos and unit texts, and OnSetActive copies the format into the
 * controls, so it needs the filled combos. From then on each handler checks what the user entered,
 * stores it in the format and asks the sheet for a new preview. m_bFilling is shared by all of
 * them and stops the handlers while the page itself sets its controls.
 */
#include "dialogs/labelpage.h"

#include "model/mxapp.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {
using K = ControlKind;
// Dialog 201. The labels without an id of their own in the resource have ids from 6001.
const ControlSpec kControls[] = {
    {.id = 6001, .kind = K::Label, .row = 0, .buddy = 1009},
    {.id = 1009, .kind = K::Edit, .row = 0, .column = 1},
    {.id = 1052, .kind = K::Text, .row = 0, .column = 2},
    {.id = 6002, .kind = K::Label, .row = 0, .column = 3, .buddy = 1010},
    {.id = 1010, .kind = K::Edit, .row = 0, .column = 4},
    {.id = 1053, .kind = K::Text, .row = 0, .column = 5},
    {.id = 6003, .kind = K::Label, .row = 1, .buddy = 1011},
    {.id = 1011, .kind = K::Edit, .row = 1, .column = 1},
    {.id = 1054, .kind = K::Text, .row = 1, .column = 2},
    {.id = 6004, .kind = K::Label, .row = 1, .column = 3, .buddy = 1012},
    {.id = 1012, .kind = K::Edit, .row = 1, .column = 4},
    {.id = 1055, .kind = K::Text, .row = 1, .column = 5},
    {.id = 6005, .kind = K::Label, .row = 2, .buddy = 1016},
    {.id = 1016, .kind = K::Edit, .row = 2, .column = 1, .alias = 1019},
    {.id = 1036, .kind = K::Label, .row = 2, .column = 3, .buddy = 1015},
    {.id = 1015, .kind = K::Edit, .row = 2, .column = 4, .alias = 1018},
    {.id = 6006, .kind = K::Label, .row = 3, .buddy = 1013},
    {.id = 1013, .kind = K::Combo, .row = 3, .column = 1, .columnSpan = 2},
    {.id = 6007, .kind = K::Label, .row = 3, .column = 3, .buddy = 1014},
    {.id = 1014, .kind = K::Combo, .row = 3, .column = 4, .columnSpan = 2},
    {.id = 6008, .kind = K::Label, .row = 4, .column = 3, .buddy = 1017},
    {.id = 1017, .kind = K::Edit, .row = 4, .column = 4},
    {.id = 1056, .kind = K::Text, .row = 4, .column = 5},
};
constexpr int kMaxCount = 256;
}  // namespace

CLabelFormatPage::CLabelFormatPage(CLabelFormatSheet* sheet) : CLabelSetupPage(kDialogId, sheet)
{
    BuildLayout(kControls);
    // textEdited fires for typing but not for setText, so showing a value does not send it back
    // through these handlers.
    for (int id : {1009, 1010, 1011, 1012, 1017})
        connect(Edit(id), &QLineEdit::textEdited, this, [this, id] { OnLengthEdited(id); });
    for (int id : {1015, 1016})
        connect(Edit(id), &QLineEdit::textEdited, this, [this, id] { OnCountEdited(id); });
    connect(FindControl<QComboBox>(1013), &QComboBox::currentIndexChanged, this, [this] { OnShape(); });
    connect(FindControl<QComboBox>(1014), &QComboBox::currentIndexChanged, this, [this] { OnHole(); });
}

QLineEdit* CLabelFormatPage::Edit(int id) const
{
    return FindControl<QLineEdit>(id);
}

void CLabelFormatPage::OnInitDialog()
{
    // Filling an empty combo moves its index from -1 to 0 and fires currentIndexChanged. Without
    // the flag OnShape and OnHole would store 0 in the format before OnSetActive has shown its
    // values.
    m_bFilling = true;
    FillCombo(FindControl<QComboBox>(1013), {14157, 14158, 14159});
    FillCombo(FindControl<QComboBox>(1014), {14160, 14161, 14162});
    for (int id = 1052; id <= 1056; ++id)
        FindControl<QLabel>(id)->setText(ToUi(CMXApp::GetUnitName()));
    m_bFilling = false;
}

void CLabelFormatPage::OnSetActive()
{
    CLabelFormat& f = Format();
    m_bFilling = true;
    ShowLength(Edit(1009), f.m_nLabelWidth);
    ShowLength(Edit(1010), f.m_nLabelHeight);
    ShowLength(Edit(1011), f.m_nHGap);
    ShowLength(Edit(1012), f.m_nVGap);
    Edit(1016)->setText(QString::number(f.m_nColumns));
    // A label printer prints one row at a time.
    const bool gdi = f.PrintsThroughGdi();
    Edit(1015)->setEnabled(gdi);
    Control(1036)->setEnabled(gdi);
    // Blank when the format does not print through GDI; m_nRows itself is left as it is.
    Edit(1015)->setText(gdi ? QString::number(f.m_nRows) : QString());
    FindControl<QComboBox>(1013)->setCurrentIndex(std::clamp(f.m_nLabelShape, 0, 2));
    FindControl<QComboBox>(1014)->setCurrentIndex(std::clamp(f.m_nHoleShape, 0, 2));
    m_bFilling = false;
    // Must follow the reset of m_bFilling, or OnHole would return at once. It sets the state of
    // the hole size edit, updates the preview and stores the clamped index, so a hole shape of 5
    // becomes 2.
    OnHole();
}

void CLabelFormatPage::OnLengthEdited(int id)
{
    if (m_bFilling)
        return;
    CLabelFormat& f = Format();
    const int v = ReadLength(Edit(id));
    // Width and height must be above 0, while gaps and the hole size may be 0. A refused value
    // leaves the last accepted one in the format, although the edit still shows what was typed.
    switch (id) {
    case 1009:
        if (v <= 0)
            return;
        f.m_nLabelWidth = v;
        break;
    case 1010:
        if (v <= 0)
            return;
        f.m_nLabelHeight = v;
        break;
    case 1011:
        if (v < 0)
            return;
        f.m_nHGap = v;
        break;
    case 1012:
        if (v < 0)
            return;
        f.m_nVGap = v;
        break;
    case 1017:
        if (v < 0)
            return;
        f.m_nHoleSize = v;
        break;
    default:
        return;
    }
    Sheet()->UpdatePreview();
}

void CLabelFormatPage::OnCountEdited(int id)
{
    if (m_bFilling)
        return;
    CLabelFormat& f = Format();
    const int v = ReadInteger(Edit(id));
    // Counts run from 1 to kMaxCount. Typing 300 digit by digit stores 3, then 30, and the third
    // digit changes nothing.
    if (v <= 0 || v > kMaxCount)
        return;
    if (id == 1016)
        f.m_nColumns = v;
    else if (f.PrintsThroughGdi())
        f.m_nRows = v;
    else
        return;
    f.TrimExcludeList();
    Sheet()->UpdatePreview();
}

void CLabelFormatPage::OnShape()
{
    if (m_bFilling)
        return;
    // A combo without a selection has index -1, which is stored as 0.
    Format().m_nLabelShape = std::max(0, FindControl<QComboBox>(1013)->currentIndex());
    Sheet()->UpdatePreview();
}

void CLabelFormatPage::OnHole()
{
    if (m_bFilling)
        return;
    CLabelFormat& f = Format();
    f.m_nHoleShape = std::max(0, FindControl<QComboBox>(1014)->currentIndex());
    const bool hole = f.m_nHoleShape != 0;
    m_bFilling = true;
    Edit(1017)->setEnabled(hole);
    Control(1056)->setEnabled(hole);
    // Without a hole only the edit is emptied; m_nHoleSize stays and is shown again when a hole is
    // chosen.
    if (hole)
        ShowLength(Edit(1017), f.m_nHoleSize);
    else
        Edit(1017)->clear();
    m_bFilling = false;
    Sheet()->UpdatePreview();
}
