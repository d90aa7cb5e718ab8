#include "model/drawshapes.h"

#include "model/document.h"
#include "platform/numbers.h"

#include <QPainterPath>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

MX_IMPLEMENT_SERIAL(CDrawLine, 0)
MX_IMPLEMENT_SERIAL(CDrawRect, 0)
MX_IMPLEMENT_SERIAL(CDrawGroup, 0)

namespace {

// The object's rectangle on a screen context: through the view at its zoom,
// or without a view at the context's own resolution.
CRect ToView(DrawView* view, DeviceContext* dc, const CRect& rect, const CDrawObj& obj, CMXDoc* doc)
{
    if (view)
        return view->DocRectToView(rect);
    CRect r = rect;
    r.NormalizeRect();
    if (doc)
        doc->RectToDevice(r, dc);
    return r;
}

// A length in view pixels: the width of a length x length square.
int LengthToView(DrawView* view, DeviceContext* dc, int length, CMXDoc* doc)
{
    if (view)
        return view->DocRectToView(CRect(0, 0, length, length)).Width();
    CSize s(length, length);
    if (doc)
        doc->LengthToDevice(s, dc);
    return s.cx;
}

CSize SizeToView(DrawView* view, DeviceContext* dc, CSize size, CMXDoc* doc)
{
    if (view) {
        const CRect r = view->DocRectToView(CRect(0, 0, size.cx, size.cy));
        return CSize(r.Width(), r.Height());
    }
    if (doc)
        doc->LengthToDevice(size, dc);
    return size;
}

void ReadInts(CArchive& ar, std::initializer_list<int32_t*> fields)
{
    for (int32_t* f : fields)
        *f = ar.ReadInt();
}

void WriteInts(CArchive& ar, std::initializer_list<int32_t> fields)
{
    for (int32_t f : fields)
        ar.WriteInt(f);
}

// A new object of the same kind at the source's position with its fields
// copied, handed to the document when one is given.
template <class Shape>
CDrawObj* CloneShape(const Shape& source, CMXDoc* doc)
{
    auto* o = new Shape(source.m_position);
    o->CopyFrom(source);
    if (doc)
        doc->AddObject(o);
    return o;
}

// With Shift held, a corner handle makes the width equal to the height: the
// left corners move the left side, the right corners the right side.
void SquareFromCorner(CRect& r, int handle)
{
    if (handle == 1 || handle == 7)
        r.left = r.right - (r.bottom - r.top);
    else if (handle == 3 || handle == 5)
        r.right = r.left + (r.bottom - r.top);
}

// A monochrome context of w x h pixels at the label's resolution (600 dpi
// without a document).
std::unique_ptr<DeviceContext> MonochromeForLabel(CMXDoc* doc, int w, int h)
{
    const int dpiX = doc ? doc->GetLabelFormat().m_nResolutionX : 600;
    const int dpiY = doc ? doc->GetLabelFormat().m_nResolutionY : 600;
    return DeviceContext::CreateMonochrome(w, h, dpiX, dpiY);
}

int Field(const std::string& text, int n)
{
    return MxAtoi(ExtractSubString(text, n, ','));
}

QPainterPath RectShapePath(const CRect& r, int shape, CSize corner)
{
    QPainterPath path;
    const QRectF q(r.left, r.top, r.Width(), r.Height());
    if (shape == RectEllipse)
        path.addEllipse(q);
    else if (shape == RectRounded && corner.cx > 0 && corner.cy > 0)
        path.addRoundedRect(q, std::min<double>(corner.cx / 2.0, q.width() / 2),
                            std::min<double>(corner.cy / 2.0, q.height() / 2));
    else
        path.addRect(q);
    return path;
}

}  // namespace

// =====================================================================
// Line
// =====================================================================

CDrawLine::CDrawLine()
{
    m_nType = DrawObjLine;
}

CDrawLine::CDrawLine(const CRect& position) : CDrawObj(position)
{
    m_nType = DrawObjLine;
}

void CDrawLine::Serialize(CArchive& ar)
{
    CDrawObj::Serialize(ar);
    if (ar.IsStoring()) {
        WriteInts(ar, {m_nDirection, m_nThickness, m_nLineType, static_cast<int32_t>(m_crColor)});
        return;
    }
    int32_t colour = 0;
    ReadInts(ar, {&m_nDirection, &m_nThickness, &m_nLineType, &colour});
    m_crColor = static_cast<COLORREF>(colour);
    CheckStoredLength(m_nThickness, "line thickness");
    if (m_nThickness <= 0)
        m_nThickness = 1;
    if (m_nDirection == LineVertical)
        m_position.right = m_position.left + m_nThickness;
    else if (m_nDirection == LineHorizontal)
        m_position.bottom = m_position.top + m_nThickness;
    // A line at the edge of the stored lengths ends there, so that it saves.
    m_position = WithinStoredLengths(m_position);
}

bool CDrawLine::SetFromText(const std::string& text)
{
    CDrawObj::SetFromText(text);
    m_nDirection = Field(text, 5);
    m_nThickness = Field(text, 6);
    m_crColor = static_cast<COLORREF>(Field(text, 7));
    return true;
}

CDrawObj* CDrawLine::Clone(CMXDoc* doc) const
{
    return CloneShape(*this, doc);
}

void CDrawLine::CopyFrom(const CDrawObj& other)
{
    CDrawObj::CopyFrom(other);
    if (const auto* o = dynamic_cast<const CDrawLine*>(&other)) {
        m_nDirection = o->m_nDirection;
        m_nThickness = o->m_nThickness;
        m_nLineType = o->m_nLineType;
        m_crColor = o->m_crColor;
    }
}

bool CDrawLine::IsEqual(const CDrawObj& other) const
{
    if (&other == this)
        return true;
    const auto* o = dynamic_cast<const CDrawLine*>(&other);
    return o && CDrawObj::IsEqual(other) && m_nDirection == o->m_nDirection && m_nThickness == o->m_nThickness &&
           m_nLineType == o->m_nLineType && m_crColor == o->m_crColor;
}

bool CDrawLine::IsRising() const
{
    const int64_t w = int64_t(m_position.right) - m_position.left;
    const int64_t h = int64_t(m_position.bottom) - m_position.top;
    return (w > 0 && h < 0) || (w < 0 && h > 0);
}

int CDrawLine::MapHandle(int handle) const
{
    const bool second = handle == 2;
    switch (m_nDirection) {
    case LineVertical:
        return second ? 6 : 2;
    case LineHorizontal:
        return second ? 4 : 8;
    case LineRising:
        return second ? 7 : 3;
    default:
        return second ? 5 : 1;
    }
}

CPoint CDrawLine::GetThicknessOffset(const CRect& rect, int thickness)
{
    const int64_t dx = int64_t(rect.right) - rect.left;
    const int64_t dy = int64_t(rect.bottom) - rect.top;
    const int64_t len =
        static_cast<int64_t>(std::sqrt(static_cast<double>(dx) * double(dx) + static_cast<double>(dy) * double(dy)));
    // A rectangle without extent has no direction: no offset.
    if (len <= 0 || 2 * len > INT32_MAX)
        return CPoint(0, 0);
    const int l2 = static_cast<int>(2 * len);
    return CPoint(MulDiv(static_cast<int>(dy), thickness, l2), MulDiv(static_cast<int>(dx), thickness, l2));
}

CRect CDrawLine::GetWidenedRect() const
{
    CRect r = GetNormalizedPosition();
    const CPoint off = GetThicknessOffset(r, m_nThickness);
    r.InflateRect(off.x, off.y);
    return r;
}

void CDrawLine::GetOutlinePolygon(const CRect& stored, const CRect& n, CPoint off, CPoint pts[5]) const
{
    const bool invX = stored.left > stored.right;
    const bool invY = stored.top > stored.bottom;
    const bool oneAxis = invX != invY;
    const bool rising = (m_nDirection == LineRising && !oneAxis) || (m_nDirection == LineFalling && oneAxis);
    const int ox = off.x, oy = off.y;
    if (rising) {
        pts[0] = CPoint(n.left - ox, n.bottom - oy);
        pts[1] = CPoint(n.right - ox, n.top - oy);
        pts[2] = CPoint(n.right + ox, n.top + oy);
        pts[3] = CPoint(n.left + ox, n.bottom + oy);
    } else {
        pts[0] = CPoint(n.left + ox, n.top - oy);
        pts[1] = CPoint(n.right + ox, n.bottom - oy);
        pts[2] = CPoint(n.right - ox, n.bottom + oy);
        pts[3] = CPoint(n.left - ox, n.top + oy);
    }
    pts[4] = pts[0];
}

// Draws an axis-parallel or diagonal line into a device rectangle.
void CDrawLine::DrawLine(DeviceContext* dc, const CRect& r, int thicknessPixels, COLORREF colour, bool penIfThin) const
{
    const DcPen oldPen = dc->SelectPen(DcPen(PS_NULL, 0, 0));
    if (m_nDirection == LineFalling || m_nDirection == LineRising) {
        CPoint pts[5];
        GetOutlinePolygon(m_position, r, GetThicknessOffset(r, thicknessPixels), pts);
        const int oldMode = dc->SetPolyFillMode(WINDING);
        dc->FillPolygon(pts, 5, DcBrush(BS_SOLID, colour));
        dc->SetPolyFillMode(oldMode);
    } else if (m_nDirection == LineVertical || m_nDirection == LineHorizontal) {
        const int across = m_nDirection == LineVertical ? r.Width() : r.Height();
        if (penIfThin) {
            dc->SelectPen(DcPen(PS_SOLID, across, colour));
            if (m_nDirection == LineVertical) {
                const int cx = (r.left + r.right) / 2;
                dc->MoveTo(cx, r.top);
                dc->LineTo(cx, r.bottom);
            } else {
                const int cy = (r.top + r.bottom) / 2;
                dc->MoveTo(r.left, cy);
                dc->LineTo(r.right, cy);
            }
        } else {
            dc->FillSolidRect(r, colour);
        }
    }
    dc->SelectPen(oldPen);
}

void CDrawLine::Draw(DrawView* view, DeviceContext* dc)
{
    if (!dc)
        return;
    const CRect r = ToView(view, dc, m_position, *this, m_pDocument);
    const COLORREF colour = (IsBackground() || DriverAllows(kCapPrintsColours)) ? m_crColor : 0;
    const int across = m_nDirection == LineVertical ? r.Width() : r.Height();
    const int thickness = LengthToView(view, dc, m_nThickness, m_pDocument);
    DrawLine(dc, r, thickness, colour, across < 4);
}

void CDrawLine::Print(DeviceContext* dc, const PrintPosition& pos, CPoint labelOffset, bool preview)
{
    if (!dc)
        return;
    CRect r = DocRectToDevice(GetNormalizedPosition(), dc);
    r.OffsetRect(labelOffset.x, labelOffset.y);
    const COLORREF colour = DriverAllows(kCapPrintsColours) ? m_crColor : 0;
    DrawLine(dc, r, DocLengthToDeviceX(m_nThickness, dc), colour, preview && m_nThickness < 100);
}

void CDrawLine::GetDeviceRect(DeviceContext* dc, const PrintPosition& pos, CRect& out) const
{
    const CRect n = GetNormalizedPosition();
    out = DocRectToDevice(n, dc);
    // The size converted as a size, so that it does not depend on where the line lies.
    CSize size(n.Width(), n.Height());
    if (m_pDocument) {
        m_pDocument->LengthToDevice(size, dc);
    } else {
        size.cx = DocLengthToDeviceX(size.cx, dc);
        size.cy = DocLengthToDeviceY(size.cy, dc);
    }
    out.right = out.left + size.cx;
    out.bottom = out.top + size.cy;
    if (m_nDirection == LineFalling || m_nDirection == LineRising) {
        const CPoint off = GetThicknessOffset(out, DocLengthToDeviceX(m_nThickness, dc));
        out.InflateRect(off.x, off.y);
    }
}

bool CDrawLine::Intersects(const CRect& rect) const
{
    const CRect n = GetNormalizedPosition();
    CPoint pts[5];
    GetOutlinePolygon(m_position, n, GetThicknessOffset(n, m_nThickness), pts);
    QPolygonF poly;
    for (const CPoint& p : pts)
        poly << QPointF(p.x, p.y);
    QPainterPath path;
    path.addPolygon(poly);
    path.setFillRule(Qt::WindingFill);
    CRect r = rect;
    r.NormalizeRect();
    return path.intersects(QRectF(r.left, r.top, r.Width(), r.Height()));
}

MonoBitmap CDrawLine::RenderBitmap(const PrintPosition& pos, int passThrough)
{
    CRect dev;
    GetDeviceRect(nullptr, pos, dev);
    const int w = dev.Width(), h = dev.Height();
    if (w <= 0 || h <= 0)
        return MonoBitmap();
    if (m_nDirection != LineFalling && m_nDirection != LineRising)
        return MonoBitmap(w, h, false);  // all black
    auto dc = MonochromeForLabel(m_pDocument, w, h);
    if (!dc->IsValid())
        return MonoBitmap();
    // The unwidened device rectangle, placed at the offset inside the bitmap.
    const CRect n = GetNormalizedPosition();
    CSize size(n.Width(), n.Height());
    size.cx = DocLengthToDeviceX(size.cx, nullptr);
    size.cy = DocLengthToDeviceY(size.cy, nullptr);
    const int thickness = DocLengthToDeviceX(m_nThickness, nullptr);
    const CPoint off = GetThicknessOffset(CRect(0, 0, size.cx, size.cy), thickness);
    const CRect inner(off.x, off.y, off.x + size.cx, off.y + size.cy);
    CPoint pts[5];
    GetOutlinePolygon(m_position, inner, off, pts);
    dc->SetPolyFillMode(WINDING);
    dc->FillPolygon(pts, 5, DcBrush(BS_SOLID, 0));
    return dc->GetMonoBitmap();
}

void CDrawLine::Rotate(int turns, int cx, int cy, const CRect* bounds)
{
    if (turns == 1 || turns == 3) {
        switch (m_nDirection) {
        case LineVertical:
            m_nDirection = LineHorizontal;
            break;
        case LineHorizontal:
            m_nDirection = LineVertical;
            break;
        case LineFalling:
            m_nDirection = LineRising;
            break;
        case LineRising:
            m_nDirection = LineFalling;
            break;
        default:
            break;
        }
    }
    CDrawObj::Rotate(turns, cx, cy, bounds);
}

CPoint CDrawLine::GetHandle(int handle, int dx, int dy) const
{
    return CDrawObj::GetHandle(MapHandle(handle), dx, dy);
}

HandleCursor CDrawLine::GetHandleCursor(int handle) const
{
    return CDrawObj::GetHandleCursor(MapHandle(handle));
}

void CDrawLine::MoveHandleTo(int handle, int x, int y, unsigned keyFlags, DrawView* view)
{
    const int mapped = MapHandle(handle);
    CRect r = m_position;
    CDrawObj::ApplyHandleToRect(r, mapped, x, y);
    if (GetCurrentToolId() == ToolLine && (m_nDirection == LineVertical || m_nDirection == LineHorizontal)) {
        // While the line tool draws, the drag decides the direction; the free
        // end follows the point.
        if (std::abs(int64_t(x) - m_position.left) < std::abs(int64_t(y) - m_position.top)) {
            m_nDirection = LineVertical;
            r.right = r.left + m_nThickness;
            r.bottom = y;
        } else {
            m_nDirection = LineHorizontal;
            r.bottom = r.top + m_nThickness;
            r.right = x;
        }
    } else if ((m_nDirection == LineFalling || m_nDirection == LineRising) && (keyFlags & MK_SHIFT) &&
               std::abs(r.Width()) != std::abs(r.Height())) {
        SquareFromCorner(r, mapped);
    }
    MoveTo(r, view);
}

// =====================================================================
// Rectangle
// =====================================================================

CDrawRect::CDrawRect()
{
    m_nType = DrawObjRect;
}

CDrawRect::CDrawRect(const CRect& position) : CDrawObj(position)
{
    m_nType = DrawObjRect;
}

void CDrawRect::Serialize(CArchive& ar)
{
    CDrawObj::Serialize(ar);
    if (ar.IsStoring()) {
        WriteInts(ar, {m_nShape, m_nThickness, m_nLineType, m_nReserved1, static_cast<int32_t>(m_crOutline), m_bFill,
                       m_nReserved2, m_nReserved3, static_cast<int32_t>(m_crFill), m_sizeCorner.cx,
                       m_sizeCorner.cy});
        return;
    }
    int32_t outline = 0, fill = 0, cw = 0, ch = 0;
    ReadInts(ar, {&m_nShape, &m_nThickness, &m_nLineType, &m_nReserved1, &outline, &m_bFill, &m_nReserved2,
                  &m_nReserved3, &fill, &cw, &ch});
    m_crOutline = static_cast<COLORREF>(outline);
    m_crFill = static_cast<COLORREF>(fill);
    m_sizeCorner = CSize(cw, ch);
    CheckStoredLength(m_nThickness, "rectangle thickness");
    CheckStoredLength(cw, "corner width");
    CheckStoredLength(ch, "corner height");
}

bool CDrawRect::SetFromText(const std::string& text)
{
    CDrawObj::SetFromText(text);
    m_nShape = Field(text, 5);
    m_nThickness = Field(text, 6);
    m_crOutline = static_cast<COLORREF>(Field(text, 7));
    m_bFill = Field(text, 8);
    m_crFill = static_cast<COLORREF>(Field(text, 9));
    m_sizeCorner = CSize(Field(text, 10), Field(text, 11));
    return true;
}

CDrawObj* CDrawRect::Clone(CMXDoc* doc) const
{
    return CloneShape(*this, doc);
}

void CDrawRect::CopyFrom(const CDrawObj& other)
{
    CDrawObj::CopyFrom(other);
    if (const auto* o = dynamic_cast<const CDrawRect*>(&other)) {
        m_nShape = o->m_nShape;
        m_nThickness = o->m_nThickness;
        m_nLineType = o->m_nLineType;
        m_nReserved1 = o->m_nReserved1;
        m_crOutline = o->m_crOutline;
        m_bFill = o->m_bFill;
        m_nReserved2 = o->m_nReserved2;
        m_nReserved3 = o->m_nReserved3;
        m_crFill = o->m_crFill;
        m_sizeCorner = o->m_sizeCorner;
    }
}

bool CDrawRect::IsEqual(const CDrawObj& other) const
{
    if (&other == this)
        return true;
    const auto* o = dynamic_cast<const CDrawRect*>(&other);
    return o && CDrawObj::IsEqual(other) && m_nShape == o->m_nShape && m_nThickness == o->m_nThickness &&
           m_nLineType == o->m_nLineType && m_nReserved1 == o->m_nReserved1 && m_crOutline == o->m_crOutline &&
           m_bFill == o->m_bFill && m_nReserved2 == o->m_nReserved2 && m_nReserved3 == o->m_nReserved3 &&
           m_crFill == o->m_crFill && m_sizeCorner == o->m_sizeCorner;
}

void CDrawRect::DrawShape(DeviceContext* dc, const CRect& rect, int penWidth, COLORREF outline, bool fill,
                          COLORREF fillColour, bool shapesAllowed, CSize corner) const
{
    const DcPen oldPen = dc->SelectPen(DcPen(PS_INSIDEFRAME, penWidth, outline));
    const DcBrush oldBrush = dc->SelectBrush(fill ? DcBrush(BS_SOLID, fillColour) : DcBrush(BS_NULL, 0));
    const int shape = shapesAllowed ? m_nShape : RectSquare;
    if (shape == RectRounded)
        dc->RoundRect(rect, CPoint(corner.cx, corner.cy));
    else if (shape == RectEllipse)
        dc->Ellipse(rect);
    else
        dc->Rectangle(rect);
    dc->SelectBrush(oldBrush);
    dc->SelectPen(oldPen);
}

void CDrawRect::Draw(DrawView* view, DeviceContext* dc)
{
    if (!dc)
        return;
    const CRect r = ToView(view, dc, m_position, *this, m_pDocument);
    const bool colours = IsBackground() || DriverAllows(kCapPrintsColours);
    const bool shapes = IsBackground() || DriverAllows(kCapPrintsShapes);
    DrawShape(dc, r, LengthToView(view, dc, m_nThickness, m_pDocument), colours ? m_crOutline : 0,
              m_bFill != 0 && colours, m_crFill, shapes, SizeToView(view, dc, m_sizeCorner, m_pDocument));
}

void CDrawRect::Print(DeviceContext* dc, const PrintPosition& pos, CPoint labelOffset, bool preview)
{
    if (!dc)
        return;
    CRect r = DocRectToDevice(GetNormalizedPosition(), dc);
    r.OffsetRect(labelOffset.x, labelOffset.y);
    const bool colours = DriverAllows(kCapPrintsColours);
    const bool shapes = DriverAllows(kCapPrintsShapes);
    // The corner in the context's units, like the rest of the figure.
    const CSize corner(DocLengthToDeviceX(m_sizeCorner.cx, dc), DocLengthToDeviceY(m_sizeCorner.cy, dc));
    DrawShape(dc, r, DocLengthToDeviceX(m_nThickness, dc), colours ? m_crOutline : 0, m_bFill != 0 && colours,
              m_crFill, shapes, corner);
}

MonoBitmap CDrawRect::RenderBitmap(const PrintPosition& pos, int passThrough)
{
    CRect dev;
    GetDeviceRect(nullptr, pos, dev);
    const int w = dev.Width(), h = dev.Height();
    auto dc = MonochromeForLabel(m_pDocument, w, h);
    if (!dc->IsValid())
        return MonoBitmap();
    const bool colours = DriverAllows(kCapPrintsColours);
    const bool shapes = DriverAllows(kCapPrintsShapes);
    const CSize corner(DocLengthToDeviceX(m_sizeCorner.cx, nullptr), DocLengthToDeviceY(m_sizeCorner.cy, nullptr));
    // The inside is white unless a colour fill is printed.
    DrawShape(dc.get(), CRect(0, 0, w, h), DocLengthToDeviceX(m_nThickness, nullptr), colours ? m_crOutline : 0,
              true, (m_bFill != 0 && colours) ? m_crFill : RGB(255, 255, 255), shapes, corner);
    return dc->GetMonoBitmap();
}

bool CDrawRect::Intersects(const CRect& rect) const
{
    CRect probe = rect;
    probe.NormalizeRect();
    const CRect p = GetNormalizedPosition();
    CRect inner = p;
    inner.InflateRect(-m_nThickness, -m_nThickness);
    const bool colours = DriverAllows(kCapPrintsColours);
    const bool plain = (m_bFill == 1 && !colours) || m_nShape == RectSquare;
    auto touches = [&](const CRect& region) {
        if (region.IsRectEmpty())
            return false;
        if (plain) {
            CRect out;
            return out.IntersectRect(region, probe);
        }
        return RectShapePath(region, m_nShape, m_sizeCorner)
            .intersects(QRectF(probe.left, probe.top, probe.Width(), probe.Height()));
    };
    if (!touches(p))
        return false;
    if (m_bFill == 1)
        return true;
    // Unfilled: only the outline band counts.
    return !touches(inner);
}

void CDrawRect::MoveHandleTo(int handle, int x, int y, unsigned keyFlags, DrawView* view)
{
    CRect r = m_position;
    CDrawObj::ApplyHandleToRect(r, handle, x, y);
    if (keyFlags & MK_SHIFT)
        SquareFromCorner(r, handle);
    MoveTo(r, view);
}

// =====================================================================
// Group
// =====================================================================

CDrawGroup::CDrawGroup()
{
    m_nType = DrawObjGroup;
}

CDrawGroup::CDrawGroup(const CRect& position) : CDrawObj(position)
{
    m_nType = DrawObjGroup;
}

CDrawGroup::~CDrawGroup()
{
    std::vector<CDrawObj*> members;
    members.swap(m_members);
    for (CDrawObj* m : members)
        CDrawObj::DeleteDrawObj(m);
}

void CDrawGroup::Serialize(CArchive& ar)
{
    CDrawObj::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteObjectList(m_members);
        return;
    }
    // Members are new objects of the drawing-object classes only; the archive
    // caps how deep groups nest.
    ar.ReadObjectList<CDrawObj>(CDrawObj::LoadableClasses(), [this](std::unique_ptr<CDrawObj> member) {
        member->SetParent(this);
        m_members.push_back(member.release());
    });
}

CDrawObj* CDrawGroup::Clone(CMXDoc* doc) const
{
    return CloneShape(*this, doc);
}

void CDrawGroup::CopyFrom(const CDrawObj& other)
{
    if (&other == this)
        return;
    CDrawObj::CopyFrom(other);
    const auto* o = dynamic_cast<const CDrawGroup*>(&other);
    if (!o)
        return;
    if (!m_members.empty()) {
        // Member by member (the callers copy between a group and its own clone).
        const size_t n = std::min(m_members.size(), o->m_members.size());
        for (size_t i = 0; i < n; ++i)
            m_members[i]->CopyFrom(*o->m_members[i]);
        return;
    }
    for (const CDrawObj* m : o->m_members)
        AddMember(m->Clone(nullptr));
}

bool CDrawGroup::IsEqual(const CDrawObj& other) const
{
    if (&other == this)
        return true;
    const auto* o = dynamic_cast<const CDrawGroup*>(&other);
    return o && CDrawObj::IsEqual(other) && m_members == o->m_members;
}

void CDrawGroup::Draw(DrawView* view, DeviceContext* dc)
{
    for (CDrawObj* m : m_members)
        m->Draw(view, dc);
}

void CDrawGroup::Print(DeviceContext* dc, const PrintPosition& pos, CPoint labelOffset, bool preview)
{
    for (CDrawObj* m : m_members)
        m->Print(dc, pos, labelOffset, preview);
}

void CDrawGroup::Rotate(int turns, int cx, int cy, const CRect* bounds)
{
    for (CDrawObj* m : m_members)
        m->Rotate(turns, cx, cy, bounds);
    CDrawObj::Rotate(turns, cx, cy, bounds);
}

void CDrawGroup::MoveTo(const CRect& position, DrawView* view)
{
    if (IsLocked() || position == m_position)
        return;
    const int dx = position.left - m_position.left;
    const int dy = position.top - m_position.top;
    InvalidateThrough(view);
    m_position.OffsetRect(dx, dy);
    for (CDrawObj* m : m_members) {
        CRect r = m->m_position;
        r.OffsetRect(dx, dy);
        m->MoveTo(r, view);
    }
    InvalidateThrough(view);
}

void CDrawGroup::UnionOfMembers()
{
    if (m_members.empty())
        return;
    CRect u = m_members.front()->GetNormalizedPosition();
    for (size_t i = 1; i < m_members.size(); ++i) {
        const CRect r = m_members[i]->GetNormalizedPosition();
        u = CRect(std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right),
                  std::max(u.bottom, r.bottom));
    }
    m_position = u;
}

void CDrawGroup::Refresh()
{
    for (CDrawObj* m : m_members)
        m->Refresh();
    UnionOfMembers();
}

void CDrawGroup::OnPrinterChanged(CMXDoc* doc)
{
    for (CDrawObj* m : m_members)
        m->OnPrinterChanged(doc);
    UnionOfMembers();
}

void CDrawGroup::UpdateBounds()
{
    UnionOfMembers();
    if (m_pParent)
        m_pParent->UpdateBounds();
}

void CDrawGroup::DrawTracker(DrawView* view, DeviceContext* dc, int state)
{
    if (view && dc && (state == TrackerSelected || state == TrackerPrimary)) {
        const CRect r = view->DocRectToView(m_position);
        const DcPen oldPen = dc->SelectPen(DcPen(PS_DOT, 1, IsNoPrint() ? RGB(160, 160, 160) : RGB(255, 0, 0)));
        const DcBrush oldBrush = dc->SelectBrush(DcBrush(BS_NULL, 0));
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        dc->Rectangle(r);
        dc->SetBkMode(oldMode);
        dc->SelectBrush(oldBrush);
        dc->SelectPen(oldPen);
    }
    CDrawObj::DrawTracker(view, dc, state);
}

void CDrawGroup::AddMember(CDrawObj* member)
{
    if (!member)
        return;
    member->SetParent(this);
    m_members.push_back(member);
}

void CDrawGroup::AddMemberHead(CDrawObj* member)
{
    InsertMember(0, member);
}

void CDrawGroup::InsertMember(size_t index, CDrawObj* member)
{
    if (!member)
        return;
    member->SetParent(this);
    m_members.insert(m_members.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_members.size())), member);
}

bool CDrawGroup::RemoveMember(CDrawObj* member)
{
    auto it = std::find(m_members.begin(), m_members.end(), member);
    if (it == m_members.end())
        return false;
    m_members.erase(it);
    member->SetParent(nullptr);
    return true;
}

std::vector<CDrawObj*> CDrawGroup::TakeMembers()
{
    std::vector<CDrawObj*> members;
    members.swap(m_members);
    for (CDrawObj* m : members)
        m->SetParent(nullptr);
    return members;
}
