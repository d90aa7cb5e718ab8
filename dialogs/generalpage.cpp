/*
 * Carries an object's position, turn, background, mirroring, flags and comment between the object
 * and the page's controls by way of GeneralPageData. LoadPage calls FillFrom and shows the result.
 * The lock and not-print boxes change m_data.flags at the click, while the other values are read
 * in ApplyPage, which ends in ApplyTo. Rotation is kept relative to the view, so both conversions
 * go through ViewRotation. Several list indexes are stored as they are, which ties the order of
 * their strings to the object's values.
 */
#include "dialogs/generalpage.h"

#include "dialogs/pagehelpers.h"
#include "platform/numbers.h"
#include "model/document.h"
#include "model/drawshapes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {
using K = ControlKind;
const ControlSpec kControls[] = {
    {.id = LabelOf(1804), .kind = K::Label, .row = 0, .buddy = 1804},
    {.id = 1804, .kind = K::Edit, .row = 0, .column = 1},
    {.id = 1811, .kind = K::Text, .row = 0, .column = 2},
    {.id = LabelOf(1803), .kind = K::Label, .row = 0, .column = 3, .buddy = 1803},
    {.id = 1803, .kind = K::Edit, .row = 0, .column = 4},
    {.id = 1812, .kind = K::Text, .row = 0, .column = 5},
    {.id = LabelOf(1813), .kind = K::Label, .row = 1, .buddy = 1813},
    {.id = 1813, .kind = K::Combo, .row = 1, .column = 1, .columnSpan = 2},
    {.id = LabelOf(1814), .kind = K::Label, .row = 1, .column = 3, .buddy = 1814},
    {.id = 1814, .kind = K::Combo, .row = 1, .column = 4, .columnSpan = 2},
    {.id = LabelOf(1817), .kind = K::Label, .row = 2, .buddy = 1817},
    {.id = 1817, .kind = K::Combo, .row = 2, .column = 1, .columnSpan = 2},
    {.id = LabelOf(1818), .kind = K::Label, .row = 2, .column = 3, .buddy = 1818},
    {.id = 1818, .kind = K::Combo, .row = 2, .column = 4, .columnSpan = 2},
    {.id = LabelOf(1819), .kind = K::Label, .row = 3, .buddy = 1819},
    {.id = 1819, .kind = K::Combo, .row = 3, .column = 1, .columnSpan = 2},
    {.id = 1809, .kind = K::Check, .row = 3, .column = 3, .columnSpan = 2},
    {.id = 1810, .kind = K::Check, .row = 4, .column = 3, .columnSpan = 2},
    {.id = 1820, .kind = K::Check, .row = 4, .column = 0, .columnSpan = 2},
    {.id = LabelOf(1800), .kind = K::Label, .row = 5, .columnSpan = 6, .buddy = 1800},
    {.id = 1800, .kind = K::MultiEdit, .row = 6, .columnSpan = 6},
};

int ViewRotation(const CDrawObj& obj)
{
    CMXDoc* doc = obj.GetDocument();
    return doc ? doc->GetLabelFormat().GetViewRotation() : 0;
}

// A rising line is placed by its right edge instead of its left. FillFrom and ApplyTo must both
// use this test, or applying an unchanged page would move the line.
bool IsRisingLine(const CDrawObj& obj)
{
    return obj.GetType() == DrawObjLine && static_cast<const CDrawLine&>(obj).m_nDirection == LineRising;
}

bool HasMirror(int type)
{
    return type == DrawObjBarcode || type == DrawObjText || type == DrawObjPicture;
}
}  // namespace

void GeneralPageData::FillFrom(const CDrawObj& obj)
{
    const CRect& r = obj.m_position;
    x = IsRisingLine(obj) ? r.right : r.left;
    y = r.top;
    // Adding 4 keeps the remainder from going negative: an object at 0 in a view turned by 1 gives
    // -1, stored as 3.
    rotation = ((obj.m_nRotation - ViewRotation(obj)) % 4 + 4) % 4;
    transparent = obj.m_bTransparent;
    flags = obj.m_nFlags;
    comment = obj.m_strComment;
    horizontalAlignment = MxAtoi(obj.GetObjectProperty(PropBarcodeHAlign));
    verticalAlignment = MxAtoi(obj.GetObjectProperty(PropBarcodeVAlign));
}

void GeneralPageData::ApplyTo(CDrawObj& obj) const
{
    obj.m_strComment = comment;
    obj.m_nFlags = flags;
    CRect r = obj.GetNormalizedPosition();
    // Shifts the box without resizing it: with x at 500 and a left edge at 300 it moves by 200.
    r.OffsetRect(x - (IsRisingLine(obj) ? r.right : r.left), y - r.top);
    obj.MoveTo(r, nullptr);
    const int absolute = ((ViewRotation(obj) + rotation) % 4 + 4) % 4;
    // Rotate receives the difference in quarter turns, so going from 3 to 0 passes 1. The centre
    // is read after MoveTo, so the object turns about its new place.
    if (absolute != obj.m_nRotation) {
        const CPoint c = obj.GetNormalizedPosition().CenterPoint();
        obj.Rotate(((absolute - obj.m_nRotation) % 4 + 4) % 4, c.x, c.y, nullptr);
    }
    obj.m_bTransparent = transparent;
    obj.SetObjectPropertyInt(PropBarcodeHAlign, horizontalAlignment);
    obj.SetObjectPropertyInt(PropBarcodeVAlign, verticalAlignment);
}

CGeneralPage::CGeneralPage(QWidget* parent) : CObjectPage(kDialogId, parent)
{
    BuildLayout(kControls);
    // clicked is not sent by setChecked, so LoadPage can set both boxes without the handlers
    // flipping the flags.
    connect(FindControl<QCheckBox>(1809), &QCheckBox::clicked, this, [this] { OnLockPosition(); });
    connect(FindControl<QCheckBox>(1810), &QCheckBox::clicked, this, [this] { OnNotPrint(); });
}

void CGeneralPage::LoadPage(const ObjectSheetRecord& working)
{
    const CDrawObj& obj = *working.object;
    m_data.FillFrom(obj);
    FindControl<QLineEdit>(1804)->setText(Length(m_data.x));
    FindControl<QLineEdit>(1803)->setText(Length(m_data.y));
    FindControl<QCheckBox>(1810)->setChecked((m_data.flags & DrawObjNoPrint) != 0);
    const bool locked = (m_data.flags & DrawObjLocked) != 0;
    FindControl<QCheckBox>(1809)->setChecked(locked);
    Control(1804)->setEnabled(!locked);
    Control(1803)->setEnabled(!locked);
    FindControl<QPlainTextEdit>(1800)->setPlainText(ToUi(m_data.comment));
    SetUnitText(Control(1811));
    SetUnitText(Control(1812));

    const bool barcode = obj.GetType() == DrawObjBarcode;
    auto* hor = FindControl<QComboBox>(1813);
    auto* ver = FindControl<QComboBox>(1814);
    // For other objects the two lists are disabled, and ApplyPage keeps the alignment values that
    // were loaded.
    if (barcode) {
        FillStringList(hor, {14042, 14043, 14044});
        FillStringList(ver, {14183, 14184, 14185});
        SelectEntry(hor, m_data.horizontalAlignment);
        SelectEntry(ver, m_data.verticalAlignment);
    }
    for (int id : {1813, 1814, LabelOf(1813), LabelOf(1814)})
        Control(id)->setEnabled(barcode);

    auto* background = FindControl<QComboBox>(1819);
    // ApplyPage stores the index as the value of transparent, so 14314 has to stay first, for 0.
    FillStringList(background, {14314, 14313});
    SelectEntry(background, m_data.transparent);
    auto* rotate = FindControl<QComboBox>(1817);
    FillStringList(rotate, {14309, 14310, 14311, 14312});
    SelectEntry(rotate, m_data.rotation);

    auto* mirror = FindControl<QComboBox>(1818);
    FillStringList(mirror, {14315, 14316, 14317});
    const bool mirrored = HasMirror(obj.GetType());
    // The mirror value is the two bits from DrawObjMirrorShift up; ApplyPage puts the list index
    // back in the same place.
    if (mirrored)
        SelectEntry(mirror, (m_data.flags >> DrawObjMirrorShift) & 3);
    mirror->setVisible(mirrored);
    Control(LabelOf(1818))->setVisible(mirrored);
    Control(1820)->hide();
}

void CGeneralPage::OnLockPosition()
{
    // Toggling stays in step with the box because LoadPage set it from the same bit. The object
    // itself is not changed until ApplyPage.
    m_data.flags ^= DrawObjLocked;
    const bool unlocked = (m_data.flags & DrawObjLocked) == 0;
    Control(1804)->setEnabled(unlocked);
    Control(1803)->setEnabled(unlocked);
}

void CGeneralPage::OnNotPrint()
{
    m_data.flags ^= DrawObjNoPrint;
}

bool CGeneralPage::ApplyPage(ObjectSheetRecord& working)
{
    CDrawObj& obj = *working.object;
    // A locked position is read as well: its disabled fields still hold the text LoadPage put
    // there.
    m_data.x = ParseLength(FindControl<QLineEdit>(1804)->text());
    m_data.y = ParseLength(FindControl<QLineEdit>(1803)->text());
    m_data.comment = FromUi(FindControl<QPlainTextEdit>(1800)->toPlainText());
    // Without a selection the index is -1, and the loaded value is kept.
    if (int r = FindControl<QComboBox>(1817)->currentIndex(); r >= 0)
        m_data.rotation = r;
    if (int t = FindControl<QComboBox>(1819)->currentIndex(); t >= 0)
        m_data.transparent = t;
    if (obj.GetType() == DrawObjBarcode) {
        // Here a missing selection counts as entry 0.
        m_data.horizontalAlignment = std::max(0, FindControl<QComboBox>(1813)->currentIndex());
        m_data.verticalAlignment = std::max(0, FindControl<QComboBox>(1814)->currentIndex());
    }
    if (HasMirror(obj.GetType())) {
        const int m = std::max(0, FindControl<QComboBox>(1818)->currentIndex());
        // Clearing the mask first removes the old mirror value and leaves the flags outside it
        // alone.
        m_data.flags = (m_data.flags & ~DrawObjMirrorMask) | (m << DrawObjMirrorShift);
    }
    m_data.ApplyTo(obj);
    return true;
}
