/*
 * Carries the properties of a line or rectangle to the controls and back through one RectPageData.
 * LoadPage fills m_data from the object and then the controls from m_data; ApplyPage parses the
 * edits into m_data and writes it to the object. The shape list and colour buttons work on m_data
 * straight away, so the object itself changes only in ApplyPage. LoadPage has to come first,
 * because ApplyPage also writes back values it doesn't read from a control, such as line type and
 * colours. An object that isn't a line is treated as a rectangle.
 */
#include "dialogs/rectpage.h"

#include "dialogs/pagehelpers.h"
#include "platform/numbers.h"
#include "model/document.h"
#include "model/drawshapes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {
using K = ControlKind;
constexpr int kRectGroup = 1622;
const ControlSpec kControls[] = {
    {.id = LabelOf(1600), .kind = K::Label, .row = 0, .buddy = 1600},
    {.id = 1600, .kind = K::Edit, .row = 0, .column = 1},
    {.id = 1611, .kind = K::Text, .row = 0, .column = 2},
    {.id = LabelOf(1614), .kind = K::Label, .row = 1, .buddy = 1614},
    {.id = 1614, .kind = K::Edit, .row = 1, .column = 1},
    {.id = 1621, .kind = K::Text, .row = 1, .column = 2},
    {.id = LabelOf(1601), .kind = K::Label, .row = 2, .buddy = 1601},
    {.id = 1601, .kind = K::Combo, .row = 2, .column = 1, .columnSpan = 2},
    {.id = 1616, .kind = K::Button, .row = 3, .column = 1, .columnSpan = 2},
    {.id = kRectGroup, .kind = K::Group, .row = 4, .columnSpan = 3},
    {.id = LabelOf(1602), .kind = K::Label, .row = 0, .parent = kRectGroup, .buddy = 1602},
    {.id = 1602, .kind = K::Combo, .row = 0, .column = 1, .columnSpan = 2, .parent = kRectGroup},
    {.id = 1619, .kind = K::Label, .row = 1, .parent = kRectGroup, .buddy = 1618},
    {.id = 1618, .kind = K::Edit, .row = 1, .column = 1, .parent = kRectGroup},
    {.id = 1620, .kind = K::Text, .row = 1, .column = 2, .parent = kRectGroup},
    {.id = LabelOf(1612), .kind = K::Label, .row = 2, .parent = kRectGroup, .buddy = 1612},
    {.id = 1612, .kind = K::Edit, .row = 2, .column = 1, .parent = kRectGroup},
    {.id = 1606, .kind = K::Text, .row = 2, .column = 2, .parent = kRectGroup},
    {.id = LabelOf(1613), .kind = K::Label, .row = 3, .parent = kRectGroup, .buddy = 1613},
    {.id = 1613, .kind = K::Edit, .row = 3, .column = 1, .parent = kRectGroup},
    {.id = 1608, .kind = K::Text, .row = 3, .column = 2, .parent = kRectGroup},
    {.id = 1615, .kind = K::Check, .row = 4, .columnSpan = 2, .parent = kRectGroup},
    {.id = 1617, .kind = K::Button, .row = 4, .column = 2, .parent = kRectGroup},
};

// The length of a slanting line from its box, cut to a whole number: 30 by 40 gives 50. Squaring
// as double avoids integer overflow, and the sign of an extent doesn't matter.
int Diagonal(const CRect& r)
{
    const double dx = double(r.right) - r.left;
    const double dy = double(r.bottom) - r.top;
    return int(std::sqrt(dx * dx + dy * dy));
}

// An object without a document counts as having no capability, which switches colours and shapes
// off.
int Capability(const CDrawObj& obj, int cap)
{
    CMXDoc* doc = obj.GetDocument();
    return doc ? doc->GetDriverCapability(cap) : 0;
}
}  // namespace

// A line stores no length of its own, so it is read from the box: the height if vertical, the
// width if horizontal, otherwise the diagonal.
void RectPageData::FillFromLine(const CDrawLine& line)
{
    const CRect& r = line.m_position;
    switch (line.m_nDirection) {
    case LineVertical: length = r.bottom - r.top; break;
    case LineHorizontal: length = r.right - r.left; break;
    default: length = Diagonal(r); break;
    }
    thickness = line.m_nThickness;
    lineType = line.m_nLineType;
    kind = 1;
    lineColour = line.m_crColor;
}

void RectPageData::FillFromRect(const CDrawRect& rect)
{
    thickness = rect.m_nThickness;
    lineType = rect.m_nLineType;
    shape = rect.m_nShape;
    // Not shown on the page; held only so that ApplyToRect writes the same value back.
    carried = rect.m_nReserved1;
    width = rect.m_position.right - rect.m_position.left;
    height = rect.m_position.bottom - rect.m_position.top;
    fill = rect.m_bFill;
    kind = 2;
    lineColour = rect.m_crOutline;
    fillColour = rect.m_crFill;
    cornerWidth = rect.m_sizeCorner.cx;
    cornerHeight = rect.m_sizeCorner.cy;
}

// Rebuilds the box from length and thickness, both at least 1. Vertical, horizontal and falling
// lines keep their left top corner; the remaining direction keeps its right top corner.
void RectPageData::ApplyToLine(CDrawLine& line) const
{
    const int len = length > 0 ? length : 1;
    const int thick = thickness > 0 ? thickness : 1;
    CRect& r = line.m_position;
    // Measured before the box changes, as it is the base for scaling a slanting line.
    const int old = Diagonal(r);
    switch (line.m_nDirection) {
    case LineVertical:
        r.right = r.left + thick;
        r.bottom = r.top + len;
        break;
    case LineHorizontal:
        r.right = r.left + len;
        r.bottom = r.top + thick;
        break;
    case LineFalling:
        if (old == 0) {  // no extent to keep the angle of: the length goes along x
            r.right = r.left + len;
            r.bottom = r.top;
        } else if (len != old) {
            // Both extents grow by the same ratio, which keeps the angle: a 30 by 40 box has
            // length 50, so a new length of 100 makes it 60 by 80. An unchanged length skips this,
            // so repeated saves add no rounding.
            r.right = r.left + MulDiv(len, r.right - r.left, old);
            r.bottom = r.top + MulDiv(len, r.bottom - r.top, old);
        }
        break;
    default:
        if (old == 0) {
            // The mirror of the falling case: with no angle to keep, the line runs left from its
            // right end.
            r.left = r.right - len;
            r.bottom = r.top;
        } else if (len != old) {
            // The right edge stays and the left one moves: a box from 100 to 130 in x and 40 high,
            // lengthened from 50 to 100, starts at 130 - 60 = 70.
            r.left = r.right - MulDiv(len, r.right - r.left, old);
            r.bottom = r.top + MulDiv(len, r.bottom - r.top, old);
        }
        break;
    }
    line.m_nThickness = thick;
    line.m_nLineType = lineType;
    line.m_crColor = lineColour;
}

// Writes the values with the left top corner fixed. Thickness, width and height below 1 become 1,
// so a rectangle at left 20 with width 0 ends at 21.
void RectPageData::ApplyToRect(CDrawRect& rect) const
{
    rect.m_nThickness = thickness > 0 ? thickness : 1;
    rect.m_nLineType = lineType;
    rect.m_nShape = shape;
    rect.m_nReserved1 = carried;
    rect.m_position.right = rect.m_position.left + (width > 0 ? width : 1);
    rect.m_position.bottom = rect.m_position.top + (height > 0 ? height : 1);
    rect.m_bFill = fill;
    rect.m_crOutline = lineColour;
    // Corner sizes are written only for a rounded shape and the fill colour only with fill on;
    // otherwise the rectangle keeps its stored ones.
    if (shape == RectRounded)
        rect.m_sizeCorner = CSize(cornerWidth, cornerHeight);
    if (fill)
        rect.m_crFill = fillColour;
}

CRectPage::CRectPage(QWidget* parent) : CObjectPage(kDialogId, parent)
{
    BuildLayout(kControls);
    auto* shape = FindControl<QComboBox>(1602);
    // QComboBox::activated and QCheckBox::clicked report only what the user does. Setting the
    // controls from code doesn't raise them, so LoadPage calls the handlers itself.
    connect(shape, &QComboBox::activated, this, [this] { OnShapeChange(); });
    connect(FindControl<QCheckBox>(1615), &QCheckBox::clicked, this, [this] { OnFillClick(); });
    // Works on the colour in m_data, so leaving the page without applying it doesn't touch the
    // object.
    connect(FindControl<QPushButton>(1616), &QPushButton::clicked, this,
            [this] { RunColourDialog(m_data.lineColour, this); });
    connect(FindControl<QPushButton>(1617), &QPushButton::clicked, this,
            [this] { RunColourDialog(m_data.fillColour, this); });
}

void CRectPage::LoadPage(const ObjectSheetRecord& working)
{
    const CDrawObj& obj = *working.object;
    const bool colours = Capability(obj, CDrawObj::kCapPrintsColours) != 0;
    Control(1616)->setEnabled(colours);
    const bool line = obj.GetType() == DrawObjLine;
    if (line)
        m_data.FillFromLine(static_cast<const CDrawLine&>(obj));
    else
        m_data.FillFromRect(static_cast<const CDrawRect&>(obj));

    auto* type = FindControl<QComboBox>(1601);
    FillStringList(type, {14600});
    SelectEntry(type, m_data.lineType);
    // The line type is for display only; ApplyPage writes back the value that was loaded.
    type->setEnabled(false);
    Control(LabelOf(1601))->setEnabled(false);
    auto* shape = FindControl<QComboBox>(1602);
    FillStringList(shape, {14133, 14149, 14150});

    // The length controls serve lines and the group serves rectangles, so one of the two sets is
    // always disabled.
    for (int id : {LabelOf(1600), 1600, 1611})
        Control(id)->setEnabled(line);
    Control(kRectGroup)->setEnabled(!line);
    if (line) {
        FindControl<QLineEdit>(1600)->setText(Length(m_data.length));
        // The shape list is disabled along with its group here, so this call leaves the shape
        // alone and only hides the corner controls.
        OnShapeChange();
    } else {
        FindControl<QLineEdit>(1612)->setText(Length(m_data.height));
        FindControl<QLineEdit>(1613)->setText(Length(m_data.width));
        FindControl<QLineEdit>(1618)->setText(Length(m_data.cornerWidth));
        if (Capability(obj, CDrawObj::kCapPrintsShapes) == 1) {
            SelectEntry(shape, m_data.shape);
            OnShapeChange();
        } else {
            shape->setEnabled(false);
            Control(LabelOf(1602))->setEnabled(false);
            shape->setCurrentIndex(0);  // shown as a rectangle; the stored shape stays
            // Goes by the stored shape, not the displayed one: a rounded rectangle still shows its
            // corner size although the list says rectangle.
            for (int id : {1618, 1619, 1620})
                Control(id)->setVisible(m_data.shape == RectRounded);
        }
        auto* fill = FindControl<QCheckBox>(1615);
        fill->setEnabled(colours);
        fill->setChecked(colours && m_data.fill != 0);
        // Brings the fill colour button in line with the box just set.
        OnFillClick();
    }
    FindControl<QLineEdit>(1614)->setText(Length(m_data.thickness));
    for (int id : {1611, 1621, 1620, 1606, 1608})
        SetUnitText(Control(id));
}

void CRectPage::OnShapeChange()
{
    auto* shape = FindControl<QComboBox>(1602);
    // The list position is itself the shape value, so the order of the strings in LoadPage must
    // follow the shape constants. A disabled list may show something other than the stored shape
    // and is ignored.
    if (shape->isEnabled() && shape->currentIndex() >= 0)
        m_data.shape = shape->currentIndex();
    // The corner controls need a rectangle as well as the rounded shape.
    const bool round = m_data.shape == RectRounded && m_data.kind == 2;
    for (int id : {1618, 1619, 1620})
        Control(id)->setVisible(round);
}

void CRectPage::OnFillClick()
{
    Control(1617)->setEnabled(FindControl<QCheckBox>(1615)->isChecked());
}

bool CRectPage::ApplyPage(ObjectSheetRecord& working)
{
    CDrawObj& obj = *working.object;
    // The type is checked before each cast and before the length is read, since that edit is
    // filled only for a line.
    if (obj.GetType() == DrawObjLine)
        m_data.length = ParseLength(FindControl<QLineEdit>(1600)->text());
    m_data.thickness = ParseLength(FindControl<QLineEdit>(1614)->text());
    // Raised here too, so that m_data holds the thickness the object really gets.
    if (m_data.thickness <= 0)
        m_data.thickness = 1;
    if (obj.GetType() == DrawObjLine) {
        m_data.ApplyToLine(static_cast<CDrawLine&>(obj));
        return true;
    }
    m_data.height = ParseLength(FindControl<QLineEdit>(1612)->text());
    m_data.width = ParseLength(FindControl<QLineEdit>(1613)->text());
    m_data.fill = FindControl<QCheckBox>(1615)->isChecked() ? 1 : 0;
    // One edit sets both corner measures, so an entry of 5 gives 5 by 5. For other shapes the
    // loaded values stay in m_data.
    if (m_data.shape == RectRounded) {
        m_data.cornerWidth = m_data.cornerHeight = ParseLength(FindControl<QLineEdit>(1618)->text());
    }
    m_data.ApplyToRect(static_cast<CDrawRect&>(obj));
    return true;
}
