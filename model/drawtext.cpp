/*
 * Lays out, draws and prints a text object as a single line, a block of wrapped lines or
 * characters on a circle. Refresh serves editing: it measures the text and rewrites m_position and
 * m_lines, which Draw then reads, so a changed font, text or layout gets its proper frame only
 * after Refresh. Print and RenderBitmap leave that state alone: they fetch the text for one print
 * position, take its rectangle from GetDeviceRect and wrap the lines anew. Text extents from
 * objtext come in printer dots and have to be brought to the units of the rectangle they are
 * combined with.
 */
#include "model/drawtext.h"

#include "model/document.h"
#include "model/fontcatalog.h"
#include "model/mxapp.h"
#include "model/objtext.h"
#include "platform/codepage.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

MX_IMPLEMENT_SERIAL(CDrawText, 0)

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The single line's rectangle: along the text by the alignment (Full keeps
// the extent), across it the line's height from the edge the text's top faces.
void FitSingleLine(CRect& r, int rotation, int alignment, CSize size)
{
    // The sums run in 64 bits and are saturated on the way back, so a long text near the
    // coordinate limit cannot wrap round to the other side.
    const int64_t w = size.cx, h = size.cy;
    const int64_t l = r.left, t = r.top, rt = r.right, b = r.bottom;
    switch (rotation & 3) {
    case 1: {  // the start is the bottom edge
        const int64_t mid = (t + b) / 2;
        // The text runs upwards here, so its right end is the top edge: right alignment keeps the
        // top and moves the bottom.
        if (alignment == TextAlignRight)
            r.bottom = SaturateToInt(t + w);
        else if (alignment == TextAlignCenter) {
            // The start edge is set first and the other edge follows from it, so an odd width
            // loses nothing. With mid 50 and w 31 the bottom becomes 65 and the top 34, a height
            // of exactly 31.
            r.bottom = SaturateToInt(mid + w / 2);
            r.top = SaturateToInt(int64_t(r.bottom) - w);
        } else if (alignment != TextAlignFull)
            r.top = SaturateToInt(b - w);
        r.right = SaturateToInt(l + h);
        break;
    }
    case 2: {  // the start is the right edge
        const int64_t mid = (l + rt) / 2;
        if (alignment == TextAlignRight)
            r.right = SaturateToInt(l + w);
        else if (alignment == TextAlignCenter) {
            r.right = SaturateToInt(mid + w / 2);
            r.left = SaturateToInt(int64_t(r.right) - w);
        } else if (alignment != TextAlignFull)
            r.left = SaturateToInt(rt - w);
        r.top = SaturateToInt(b - h);
        break;
    }
    case 3: {  // the start is the top edge
        const int64_t mid = (t + b) / 2;
        if (alignment == TextAlignRight)
            r.top = SaturateToInt(b - w);
        else if (alignment == TextAlignCenter) {
            r.top = SaturateToInt(mid - w / 2);
            r.bottom = SaturateToInt(int64_t(r.top) + w);
        } else if (alignment != TextAlignFull)
            r.bottom = SaturateToInt(t + w);
        r.left = SaturateToInt(rt - h);
        break;
    }
    default: {
        const int64_t mid = (l + rt) / 2;
        if (alignment == TextAlignRight)
            r.left = SaturateToInt(rt - w);
        else if (alignment == TextAlignCenter) {
            // With l 0, rt 100 and w 31 the left edge becomes 50 - 15 = 35 and the right 66. The
            // spare unit falls at the end of the text, as it does in the turned cases.
            r.left = SaturateToInt(mid - w / 2);
            r.right = SaturateToInt(int64_t(r.left) + w);
        } else if (alignment != TextAlignFull)
            r.right = SaturateToInt(l + w);
        r.bottom = SaturateToInt(t + h);
        break;
    }
    }
}

// Widens the extent along the text to at least w, from the start edge.
void GrowAlong(CRect& r, int rotation, int w)
{
    // An extent that is already wide enough stays as it is, so this never shrinks the rectangle.
    if (textlayout::ExtentAlong(r, rotation) >= w)
        return;
    switch (rotation & 3) {
    case 1:
        r.top = SaturateToInt(int64_t(r.bottom) - w);
        break;
    case 2:
        r.left = SaturateToInt(int64_t(r.right) - w);
        break;
    case 3:
        r.bottom = SaturateToInt(int64_t(r.top) + w);
        break;
    default:
        r.right = SaturateToInt(int64_t(r.left) + w);
        break;
    }
}

// Gives the block of lines its extent across, keeping the edge the text's
// top faces, the middle or the opposite edge.
void FitBlock(CRect& r, int rotation, int64_t across, int alignment)
{
    const bool odd = (rotation & 1) != 0;
    // References into r let one switch serve both directions: lines stack from left to right or
    // back when the text is turned by an odd step, otherwise vertically.
    int& lo = odd ? r.left : r.top;
    int& hi = odd ? r.right : r.bottom;
    const bool topIsLow = (rotation & 3) < 2;  // rotations 0 and 1: the top faces the top or left edge
    switch (alignment) {
    case TextBlockMiddle: {
        // Half the difference goes to each side. From 100..200 with across 140, diff is 40 and the
        // result is 80..220; with across 60, diff is -40 and the result is 120..180.
        const int64_t diff = across - (int64_t(hi) - lo);
        lo = SaturateToInt(lo - diff / 2);
        hi = SaturateToInt(int64_t(lo) + across);
        break;
    }
    case TextBlockBottom:
        if (topIsLow)
            lo = SaturateToInt(int64_t(hi) - across);
        else
            hi = SaturateToInt(int64_t(lo) + across);
        break;
    // A value other than middle or bottom counts as top, so an unknown property value still gives
    // a defined block.
    default:
        if (topIsLow)
            hi = SaturateToInt(int64_t(lo) + across);
        else
            lo = SaturateToInt(int64_t(hi) - across);
        break;
    }
}

int64_t BlockExtent(int64_t lines, int64_t lineHeight, int64_t gap)
{
    // Gaps lie only between lines: 3 lines of 40 with a gap of 10 take 140. Zero lines would give
    // minus one gap, so callers leave before this when there are none.
    return lines * lineHeight + (lines - 1) * gap;
}

bool IsCorner(int handle)
{
    // Handles run clockwise from 1 at the top left corner, so the odd numbers are corners and the
    // even ones edge middles.
    return handle == 1 || handle == 3 || handle == 5 || handle == 7;
}

// A dragged edge that reaches or passes the opposite edge.
bool CollapsesRect(const CRect& r, int handle)
{
    // Only the edges that the handle moves are compared. A rectangle that is flat in the other
    // direction therefore does not count as collapsed, and MoveHandleTo has to cope with that zero
    // extent itself.
    switch (handle) {
    case 2: return r.top >= r.bottom;
    case 3: return r.right <= r.left || r.top >= r.bottom;
    case 4: return r.right <= r.left;
    case 5: return r.right <= r.left || r.bottom <= r.top;
    case 6: return r.bottom <= r.top;
    case 7: return r.left >= r.right || r.bottom <= r.top;
    case 8: return r.left >= r.right;
    default: return r.left >= r.right || r.top >= r.bottom;
    }
}

}  // namespace

// ---- Construction ----

CDrawText::CDrawText()
{
    m_nType = DrawObjText;
}

CDrawText::CDrawText(const CRect& position) : CDrawObj(position)
{
    m_nType = DrawObjText;
    // Face and size start from the application's language defaults; the constructor without a
    // position does not set them.
    m_strFace = MxApp().GetLanguageDefault(1, true);
    m_nSize = MxApp().GetLanguageDefaultInt(2, true);
}

CDrawText::~CDrawText() = default;

// ---- Stored form ----

void CDrawText::Serialize(CArchive& ar)
{
    // The base part comes first, then the fields in one fixed order. The reading half below must
    // list them in the same order and number, or every later value is taken from the wrong place.
    CDrawObj::Serialize(ar);
    if (ar.IsStoring()) {
        for (int32_t v : {m_nLayoutMode, m_nLayoutReserved, m_nAlignment, m_nCutMode, m_nLineGapKind, m_nLineGap,
                          m_nCharGap, m_bTemplate})
            ar.WriteInt(v);
        ar << m_strTemplate;
        StoreFontFields(ar);
        ar.WriteInt(static_cast<int32_t>(m_crBackColor));
        return;
    }
    // Layout mode and alignment are accepted as read; GetLayout and GetAlignment map unknown
    // values to a default when they are used.
    for (int32_t* v : {&m_nLayoutMode, &m_nLayoutReserved, &m_nAlignment, &m_nCutMode, &m_nLineGapKind, &m_nLineGap,
                       &m_nCharGap, &m_bTemplate})
        *v = ar.ReadInt();
    ar >> m_strTemplate;
    LoadFontFields(ar);
    m_crBackColor = static_cast<COLORREF>(ar.ReadInt());
    CheckStoredLength(m_nLineGap, "text line gap");
    CheckStoredLength(m_nCharGap, "text character gap");
    // A size or stretch outside its limits ends the load with badData, so neither reaches the font
    // built by GetObjectFont.
    if (m_nSize < 0 || m_nSize > kMaxFontSize)
        throw ArchiveError(ArchiveError::badData, MxFormat("text font size %d out of range", int(m_nSize)));
    if (m_nWidthStretch < 0 || m_nWidthStretch > kMaxWidthStretch)
        throw ArchiveError(ArchiveError::badData,
                           MxFormat("text width stretch %d out of range", int(m_nWidthStretch)));
    // The wrapped lines are derived data and are not stored. Refresh has to run before Draw can
    // show a multi-line text again.
    m_lines.clear();
}

// ---- Simple overrides ----

int CDrawText::GetStatusIcon() const
{
    // m_pDocument is tested before the label format is asked for, so an object outside a document
    // falls through to the base icon.
    if (GetLayout() == TextSingleLine && GetAlignment() == TextAlignFull && m_pDocument &&
        !m_pDocument->GetLabelFormat().PrintsThroughGdi() && HasDeviceFace())
        return 2;
    return CDrawObj::GetStatusIcon();
}

CDrawObj* CDrawText::Clone(CMXDoc* doc) const
{
    auto* o = new CDrawText(m_position);
    // CopyFrom overwrites the language defaults that the constructor has just set. Without a
    // document nothing here takes the new object over, so the caller has to.
    o->CopyFrom(*this);
    if (doc)
        doc->AddObject(o);
    return o;
}

void CDrawText::OnPrinterChanged(CMXDoc* doc)
{
    // The document passed in wins over the object's own. With neither, entry stays null and the
    // face is treated as unknown.
    CMXDoc* d = doc ? doc : m_pDocument;
    const FontEntry* entry = d ? d->GetFontCatalog().FindFont(m_strFace) : nullptr;
    // A printer font exists only in certain sizes, so the size moves to the nearest one. A face
    // missing from the catalog loses its stretch; 0 means unstretched, which MoveHandleTo later
    // reads as 10000.
    if (entry && entry->IsDeviceFont())
        m_nSize = entry->NearestSize(m_nSize, d);
    else if (!entry)
        m_nWidthStretch = 0;
    // The new size or printer changes the measured text, so frame and lines are built again.
    Refresh();
}

std::string CDrawText::GetDataText(int passThrough)
{
    std::string text = CDrawObj::GetDataText(passThrough);
    // The template applies to a single line only. In the other layouts flag and template stay
    // stored without effect, and work again when the layout goes back.
    if (m_bTemplate && GetLayout() == TextSingleLine)
        text = ApplyTemplate(m_strTemplate, text);
    return text;
}

std::string CDrawText::GetDataTextAt(const PrintPosition& pos, int passThrough)
{
    std::string text = CDrawObj::GetDataTextAt(pos, passThrough);
    // The same rule as in GetDataText, so editing and printing format the text alike.
    if (m_bTemplate && GetLayout() == TextSingleLine)
        text = ApplyTemplate(m_strTemplate, text);
    return text;
}

void CDrawText::CopyFrom(const CDrawObj& other)
{
    CDrawObj::CopyFrom(other);
    const auto* o = dynamic_cast<const CDrawText*>(&other);
    // A source of another class gives only its base part. The self test saves copying the object
    // onto itself.
    if (!o || o == this)
        return;
    m_nLayoutMode = o->m_nLayoutMode;
    m_nLayoutReserved = o->m_nLayoutReserved;
    m_nAlignment = o->m_nAlignment;
    m_nCutMode = o->m_nCutMode;
    m_nLineGapKind = o->m_nLineGapKind;
    m_nLineGap = o->m_nLineGap;
    m_nCharGap = o->m_nCharGap;
    m_bTemplate = o->m_bTemplate;
    m_strTemplate = o->m_strTemplate;
    // Assigns just the font base class, with all its fields at once. m_lines is left out because
    // Refresh derives it from the fields copied here.
    static_cast<ObjectFont&>(*this) = *o;
    m_crBackColor = o->m_crBackColor;
}

bool CDrawText::IsEqual(const CDrawObj& other) const
{
    if (&other == this)
        return true;
    const auto* o = dynamic_cast<const CDrawText*>(&other);
    // Compares the same fields that CopyFrom copies, without the derived m_lines. A new stored
    // field belongs in Serialize, CopyFrom and here.
    return o && CDrawObj::IsEqual(other) && m_nLayoutMode == o->m_nLayoutMode &&
           m_nLayoutReserved == o->m_nLayoutReserved && m_nAlignment == o->m_nAlignment &&
           m_nCutMode == o->m_nCutMode && m_nLineGapKind == o->m_nLineGapKind && m_nLineGap == o->m_nLineGap &&
           m_nCharGap == o->m_nCharGap && m_bTemplate == o->m_bTemplate && m_strTemplate == o->m_strTemplate &&
           static_cast<const ObjectFont&>(*this) == *o && m_crBackColor == o->m_crBackColor;
}

// ---- Font and layout helpers ----

LOGFONT CDrawText::GetObjectFont() const
{
    // Builds the font without rotation; Refresh measures with it, while drawing and printing use
    // GetTurnedFont.
    LOGFONT lf;
    lf.lfHeight = m_nSize;
    lf.lfWidth = m_nWidthStretch;
    lf.lfWeight = (m_nStyle & TextStyleBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (m_nStyle & TextStyleItalic) ? 1 : 0;
    lf.lfUnderline = m_bUnderline ? 1 : 0;
    lf.lfStrikeOut = m_bStrikeOut ? 1 : 0;
    lf.lfCharSet = static_cast<uint8_t>(m_nCharset);
    lf.lfPitchAndFamily = static_cast<uint8_t>(m_nPitchAndFamily);
    lf.SetFaceName(m_strFace);
    return lf;
}

LOGFONT CDrawText::GetTurnedFont() const
{
    LOGFONT lf = GetObjectFont();
    // The angles are in tenths of a degree, so one quarter turn is 900 and rotation 3 gives 2700.
    // The mask keeps out-of-range values within four steps: 5 acts as 1 and -1 as 3.
    lf.lfEscapement = lf.lfOrientation = (m_nRotation & 3) * 900;
    return lf;
}

const FontEntry* CDrawText::FindFaceEntry() const
{
    // Null means either no document or a face the catalog does not know, so callers test the
    // result before using it.
    return m_pDocument ? m_pDocument->GetFontCatalog().FindFont(m_strFace) : nullptr;
}

bool CDrawText::HasDeviceFace() const
{
    const FontEntry* entry = FindFaceEntry();
    return entry && entry->IsDeviceFont();
}

int CDrawText::GetLayout() const
{
    // An unknown stored mode behaves as a single line. m_nLayoutMode itself keeps its value, which
    // is why layout decisions should ask this method.
    return m_nLayoutMode == TextMultiLine || m_nLayoutMode == TextCircle ? m_nLayoutMode : TextSingleLine;
}

int CDrawText::GetAlignment() const
{
    // The range test relies on TextAlignLeft being the lowest and TextAlignFull the highest of the
    // alignment values.
    return m_nAlignment >= TextAlignLeft && m_nAlignment <= TextAlignFull ? m_nAlignment : TextAlignLeft;
}

textlayout::CircleLayout CDrawText::GetCircleLayout() const
{
    // The settings live in the object's properties as text and are parsed on each call, so a
    // changed property takes effect without a refresh of cached values.
    textlayout::CircleLayout c;
    c.wrap = MxAtoi(GetObjectProperty(PropCircleWrap));
    c.direction = MxAtoi(GetObjectProperty(PropCircleDirection));
    c.startAngle = MxAtoi(GetObjectProperty(PropCircleStartAngle));
    c.arc = MxAtoi(GetObjectProperty(PropCircleArc));
    c.rotation = m_nRotation & 3;
    return c;
}

int CDrawText::GetRadius() const
{
    // The clamp keeps a negative or huge property value from turning the circle's square inside
    // out or out of range.
    return std::clamp(MxAtoi(GetObjectProperty(PropCircleRadius)), 0, kMaxStoredLength);
}

// ---- Layout ----

void CDrawText::LayoutLines(const std::string& text, const LOGFONT& font, TextLineList& out)
{
    const objtext::TextContext ctx = objtext::ContextOf(*this);
    const FontResolution res = FontResolutionOf(m_pDocument);
    const int extent = textlayout::ExtentAlong(GetNormalizedPosition(), m_nRotation & 3);
    // Turns the extent along the text into printer dots, the unit in which the lambda below
    // measures. At 300 dpi an extent of 2540 gives 2540 * 3000 / 25402, rounded to 300 dots.
    const int available = MulDiv(extent, res.dpiX * 10, 25402);
    const int gap = m_nCharGap;
    // The character gap goes into every measurement, so the breaks agree with the spaced text. The
    // width comes from the current position, which therefore has to be final before this call.
    textlayout::BreakLines(
        text, available, [&](const std::string& s) { return objtext::GetTextExtent(ctx, s, font, gap); }, out);
}

void CDrawText::LayoutLinesAt(TextLineList& out, const PrintPosition& pos, int passThrough)
{
    LayoutLines(GetDataTextAt(pos, passThrough), GetTurnedFont(), out);
}

void CDrawText::Refresh()
{
    // The layout steps below treat left and top as the lower edges, so a rectangle turned inside
    // out by a drag is put right first.
    m_position.NormalizeRect();
    // Printer fonts cannot be set on a circle.
    if (m_nLayoutMode == TextCircle && HasDeviceFace())
        m_nLayoutMode = TextSingleLine;
    const LOGFONT font = GetObjectFont();
    const int rotation = m_nRotation & 3;
    CRect r = m_position;
    const int layout = GetLayout();
    // Lines left from an earlier multi-line layout would no longer match the text.
    if (layout != TextMultiLine)
        m_lines.clear();
    switch (layout) {
    case TextCircle: {
        const int64_t h = MeasureText("ABC", font, m_nCharGap).cy;
        const int64_t cx = (int64_t(r.left) + r.right) / 2;
        const int64_t cy = (int64_t(r.top) + r.bottom) / 2;
        // The old rectangle supplies only the centre; the size follows from radius and text
        // height. Radius 1000 and height 200 give a half side of 1200, so a square of 2400.
        const int64_t half = GetRadius() + h;
        r = CRect(SaturateToInt(cx - half), SaturateToInt(cy - half), SaturateToInt(cx + half), SaturateToInt(cy + half));
        break;
    }
    case TextMultiLine: {
        // The sample text gives a line height and a minimum width that do not depend on the data,
        // so an empty text still keeps a usable frame.
        const CSize abc = MeasureText("ABC", font, m_nCharGap);
        GrowAlong(r, rotation, abc.cx);
        m_position = r;  // the lines are as wide as the widened rectangle
        LayoutLines(GetDataText(0), font, m_lines);
        const int64_t n = static_cast<int64_t>(m_lines.size());
        // Without lines the frame keeps its old extent across, as there is no block to fit it to.
        if (n == 0)
            break;
        const int gap = textlayout::LineGap(m_nLineGapKind, abc.cy, m_nLineGap);
        FitBlock(r, rotation, BlockExtent(n, abc.cy, gap), MxAtoi(GetObjectProperty(PropTextVAlign)));
        break;
    }
    default:
        FitSingleLine(r, rotation, GetAlignment(), MeasureText(GetDataText(0), font, m_nCharGap));
        break;
    }
    m_position = r;
}

void CDrawText::GetDeviceRect(DeviceContext* dc, const PrintPosition& pos, CRect& out) const
{
    // GetDataTextAt and LayoutLines compute from the data; they change nothing of the object.
    auto* self = const_cast<CDrawText*>(this);
    // Follows the same steps as Refresh, but for the text at one print position, in device units
    // and without touching m_position or m_lines.
    out = DocRectToDevice(GetNormalizedPosition(), dc);
    out.NormalizeRect();
    const std::string text = self->GetDataTextAt(pos, 0);
    const objtext::TextContext ctx = objtext::ContextOf(*this);
    const LOGFONT font = GetTurnedFont();
    const int rotation = m_nRotation & 3;
    const FontResolution res = FontResolutionOf(m_pDocument);
    // Text sizes come in printer dots; a context of another resolution gets them in its own units.
    auto extent = [&](const std::string& s) {
        CSize size = objtext::GetTextExtent(ctx, s, font, m_nCharGap);
        // Without a context the sizes stay in printer dots, which RenderBitmap relies on. With one
        // they are scaled: 300 dots of a 300 dpi printer become 96 in a 96 dpi context.
        if (dc) {
            size.cx = MulDiv(size.cx, dc->GetDeviceCaps(LOGPIXELSX), res.dpiX);
            size.cy = MulDiv(size.cy, dc->GetDeviceCaps(LOGPIXELSY), res.dpiY);
        }
        return size;
    };
    switch (GetLayout()) {
    case TextCircle: {
        const int64_t half = int64_t(DocLengthToDeviceX(GetRadius(), dc)) + extent(text).cy;
        const int64_t cx = (int64_t(out.left) + out.right) / 2;
        const int64_t cy = (int64_t(out.top) + out.bottom) / 2;
        out = CRect(SaturateToInt(cx - half), SaturateToInt(cy - half), SaturateToInt(cx + half), SaturateToInt(cy + half));
        break;
    }
    case TextMultiLine: {
        TextLineList lines;
        self->LayoutLines(text, font, lines);
        const int64_t n = static_cast<int64_t>(lines.size());
        if (n == 0)
            break;
        const int lineHeight = extent("ABC").cy;
        // Lines of text turned by an odd step follow each other horizontally, so their gap scales
        // with the x resolution.
        const int custom = (rotation & 1) ? DocLengthToDeviceX(m_nLineGap, dc) : DocLengthToDeviceY(m_nLineGap, dc);
        const int gap = textlayout::LineGap(m_nLineGapKind, lineHeight, custom);
        FitBlock(out, rotation, BlockExtent(n, lineHeight, gap), MxAtoi(GetObjectProperty(PropTextVAlign)));
        break;
    }
    default:
        FitSingleLine(out, rotation, GetAlignment(), extent(text));
        break;
    }
}

// ---- Handles ----

void CDrawText::MoveHandleTo(int handle, int x, int y, unsigned keyFlags, DrawView* view)
{
    if (handle < 1 || handle > 8)
        handle = 1;
    // Handle numbers refer to real edges, so the rectangle is put in order before one of them is
    // moved.
    m_position.NormalizeRect();
    if (IsLocked())
        return;
    const CRect old = m_position;
    const int rotation = m_nRotation & 3;
    const bool odd = (rotation & 1) != 0;

    // While the text tool draws the object, the corners span it.
    if (GetCurrentToolId() == ToolText) {
        CRect r = old;
        // Handles on the edge middles do nothing here: the rectangle goes to MoveTo unchanged.
        if (IsCorner(handle))
            CDrawObj::ApplyHandleToRect(r, handle, x, y);
        MoveTo(r, view);
        return;
    }

    const int layout = GetLayout();
    // The extent along the text is the user's; Refresh gives the extent across.
    if (layout == TextMultiLine || (layout == TextSingleLine && GetAlignment() == TextAlignFull)) {
        // Only the two edges at the start and end of the text may be dragged: left and right
        // normally, top and bottom when the text runs vertically.
        const bool alongEdge = odd ? (handle == 2 || handle == 6) : (handle == 4 || handle == 8);
        if (!alongEdge)
            return;
        CRect r = old;
        CDrawObj::ApplyHandleToRect(r, handle, x, y);
        if (r == old)
            return;
        // Invalidating before and after the change repaints both the area the text leaves and the
        // one it takes.
        InvalidateThrough(view);
        m_position = r;
        Refresh();
        InvalidateThrough(view);
        return;
    }

    if (layout == TextCircle) {
        if (!IsCorner(handle))
            return;
        CRect r = old;
        CDrawObj::ApplyHandleToRect(r, handle, x, y);
        if (CollapsesRect(r, handle))
            return;
        // Square, by the edge on the handle's side.
        if (handle == 1 || handle == 7)
            r.left = r.right - r.Height();
        else
            r.right = r.left + r.Height();
        if (r == old)
            return;
        // The square spans two radii plus a constant margin, so the radius takes half of the
        // change in width: from 2400 to 2600 it grows by 100. It is stored before Refresh, which
        // computes the square from it.
        const int64_t radius = int64_t(GetRadius()) + (int64_t(r.Width()) - old.Width()) / 2;
        SetObjectPropertyInt(PropCircleRadius, static_cast<int>(std::clamp<int64_t>(radius, 0, kMaxStoredLength)));
        InvalidateThrough(view);
        m_position = r;
        Refresh();
        InvalidateThrough(view);
        return;
    }

    // A single line: the drag scales the font.
    CRect r = old;
    CDrawObj::ApplyHandleToRect(r, handle, x, y);
    // An edge dragged onto or past the opposite edge asks for no size at all.
    if (CollapsesRect(r, handle))
        return;
    // CollapsesRect looks only at the moved edges, so the other direction may still be flat; it
    // gets at least one unit here.
    if (r.Width() == 0)
        r.right = r.left + 1;
    if (r.Height() == 0)
        r.bottom = r.top + 1;
    // MulDiv answers -1 for an old extent of 0, which no new size survives.
    const int pa = MulDiv(100, textlayout::ExtentAlong(r, rotation), textlayout::ExtentAlong(old, rotation));
    // Both are new extents in percent of the old: from 400 to 600 gives 150. pa is measured along
    // the text, pc across it.
    const int pc = MulDiv(100, textlayout::ExtentAcross(r, rotation), textlayout::ExtentAcross(old, rotation));
    // 0 means unstretched and cannot be scaled, so the calculation starts from 10000, the value
    // for natural width.
    if (m_nWidthStretch == 0)
        m_nWidthStretch = 10000;
    int size = m_nSize;
    int stretch = m_nWidthStretch;
    auto takeSize = [&](int v) {
        // A value outside the limits is dropped, not clamped, so the old size stays. Size and
        // stretch are judged separately, and one may change while the other is refused.
        if (v >= kMinDragSize && v <= kMaxFontSize)
            size = v;
    };
    auto takeStretch = [&](int v) {
        if (v >= kMinDragStretch && v <= kMaxWidthStretch)
            stretch = v;
    };
    const bool acrossEdge = odd ? (handle == 4 || handle == 8) : (handle == 2 || handle == 6);
    if (IsCorner(handle)) {
        // The smaller change wins, so the text fits the dragged frame in both directions: 150
        // along and 120 across scale the size by 1.2.
        takeSize(MulDiv(size, std::min(std::abs(pa), std::abs(pc)), 100));
    } else if (acrossEdge) {
        // The height follows the drag; the stretch keeps the length.
        takeSize(MulDiv(size, pc, 100));
        // The inverse factor cancels the growth in length: with pc 150 the size grows by half and
        // a stretch of 10000 drops to 6667.
        takeStretch(MulDiv(stretch, 100, pc));
    } else {
        takeStretch(MulDiv(stretch, pa, 100));
    }
    const FontEntry* entry = FindFaceEntry();
    if (entry && entry->IsDeviceFont()) {
        // The size is settled first because the possible stretch steps depend on it.
        size = entry->NearestSizeTenths(MulDiv(size, 1, 10), m_pDocument);
        stretch = entry->StepWidthStretch(size, stretch, m_pDocument, 0);
    }
    m_nSize = size;
    m_nWidthStretch = stretch;

    InvalidateThrough(view);
    m_position = r;
    // Refresh replaces the dragged rectangle with the measured one, placed by alignment and
    // rotation, so an edge that should stand still may have moved.
    Refresh();
    // The corner opposite the handle stays where it was.
    const CRect n = m_position;
    int dx = 0, dy = 0;
    switch (handle) {
    case 1:
        dx = old.right - n.right;
        dy = old.bottom - n.bottom;
        break;
    case 2:
    case 3:
    case 4:
        dx = old.left - n.left;
        dy = old.bottom - n.bottom;
        break;
    case 5:
    case 6:
        dx = old.left - n.left;
        dy = old.top - n.top;
        break;
    default:
        dx = old.right - n.right;
        dy = old.top - n.top;
        break;
    }
    // If the left edge was at 100 and Refresh put it at 120, dx is -20 and brings it back. The
    // size stays the same, so no further Refresh is needed.
    m_position.OffsetRect(dx, dy);
    InvalidateThrough(view);
}

// ---- Drawing ----

CDrawText::SavedColours CDrawText::ApplyColours(DeviceContext* dc, const CRect& rect, bool reverseAllowed) const
{
    // The old values are read before anything is set. Each caller hands them to RestoreColours on
    // the same context when it has finished drawing.
    SavedColours saved{dc->GetBkMode(), dc->GetTextColor(), dc->GetBkColor()};
    int mode = m_bTransparent ? TRANSPARENT : OPAQUE;
    const COLORREF colour = DriverAllows(kCapPrintsColours) ? m_crColor : kBlack;
    COLORREF text = colour;
    if (WhiteOnBlack() && reverseAllowed) {
        // The filled rectangle is the background, so the text itself is drawn transparent on top.
        // If reversing is not allowed, the text falls back to its normal colour below.
        dc->FillSolidRect(rect, colour);
        dc->SetBkColor(colour);
        mode = TRANSPARENT;
        text = kWhite;
    } else if (!m_bTransparent && GetLayout() == TextCircle) {
        // The square is painted once as a whole. In opaque mode each turned character would paint
        // its own cell and could cover parts of its neighbours.
        dc->FillSolidRect(rect, kWhite);
        mode = TRANSPARENT;
    } else {
        dc->SetBkColor(kWhite);
    }
    dc->SetBkMode(mode);
    dc->SetTextColor(text);
    return saved;
}

void CDrawText::RestoreColours(DeviceContext* dc, const SavedColours& saved)
{
    dc->SetBkMode(saved.bkMode);
    dc->SetTextColor(saved.text);
    dc->SetBkColor(saved.back);
}

CRect CDrawText::RectToTarget(DrawView* view, DeviceContext* dc, const CRect& rect) const
{
    // With a view the result is in view coordinates, without one in units of the context;
    // PointToTarget makes the same choice.
    if (view)
        return view->DocRectToView(rect);
    CRect r = rect;
    r.NormalizeRect();
    return DocRectToDevice(r, dc);
}

CPoint CDrawText::PointToTarget(DrawView* view, DeviceContext* dc, const CPoint& p) const
{
    if (view)
        return view->DocPointToView(p);
    return CPoint(DocLengthToDeviceX(p.x, dc), DocLengthToDeviceY(p.y, dc));
}

void CDrawText::DrawLines(DrawView* view, DeviceContext* dc, const TextLineList& lines, const CRect& rect,
                          int gap, const LOGFONT& font, bool labelUnits) const
{
    const objtext::TextContext ctx = objtext::ContextOf(*this);
    const int rotation = m_nRotation & 3;
    const int alignment = GetAlignment();
    const int justification = alignment == TextAlignFull ? objtext::TextFit : objtext::TextSpread;
    // rect, line sizes and gap must share one unit. With labelUnits they are document units and
    // each line is converted after it is placed; otherwise they already fit the context.
    const CRect target = labelUnits ? RectToTarget(view, dc, rect) : rect;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TextLineEntry& e = lines[i];
        // A blank line draws nothing, but i still counts it, so the lines below keep their places.
        if (e.m_strText.empty())
            continue;
        const int index = static_cast<int>(std::min<size_t>(i, INT32_MAX));
        const int g = textlayout::LineGap(m_nLineGapKind, e.m_nHeight, gap);
        CRect line = textlayout::LineRect(rect, rotation, alignment, index, e.m_nWidth, e.m_nHeight, g);
        if (labelUnits)
            line = RectToTarget(view, dc, line);
        // Mirroring comes after the conversion, because line and target have to be in the same
        // units.
        line = textlayout::MirrorLineRect(line, target, rotation, GetMirrorMode());
        objtext::RenderRotatedText(ctx, view, dc, e.m_strText, font, line, justification, 0);
    }
}

template <typename Measure, typename ToTarget>
void CDrawText::DrawCircle(DrawView* view, DeviceContext* dc, const std::string& text, const CRect& rect, int radius,
                           const LOGFONT& font, Measure&& measure, ToTarget&& toTarget) const
{
    const objtext::TextContext ctx = objtext::ContextOf(*this);
    const textlayout::CircleLayout layout = GetCircleLayout();
    std::vector<std::string> chars;
    for (size_t i = 0; i < text.size();) {
        // Splits by whole characters, since one may take several bytes in the code page. The loop
        // needs a length of at least 1 to advance.
        const size_t n = CharLengthAt(text, i);
        chars.push_back(text.substr(i, n));
        i += n;
    }
    const int n = static_cast<int>(std::min<size_t>(chars.size(), INT32_MAX));
    const int cx = SaturateToInt((int64_t(rect.left) + rect.right) / 2);
    const int cy = SaturateToInt((int64_t(rect.top) + rect.bottom) / 2);
    for (int k = 0; k < n; ++k) {
        // The angle depends on the index and on the number of characters, so the count has to be
        // complete before the first one is drawn.
        const double angle = textlayout::CharacterAngle(layout, k, n);
        LOGFONT charFont = font;
        charFont.lfEscapement = charFont.lfOrientation = textlayout::CharacterEscapement(layout, angle);
        const CSize size = measure(chars[size_t(k)], charFont);
        // The point is worked out in the units of rect, radius and measure; toTarget then brings
        // it to the drawing surface.
        const CPoint p = toTarget(textlayout::CharacterPoint(layout, angle, radius, cx, cy, size.cx, size.cy));
        objtext::DrawDeviceText(ctx, view, dc, chars[size_t(k)], charFont, p.x, p.y);
    }
}

void CDrawText::DrawTracker(DrawView* view, DeviceContext* dc, int state)
{
    if (view && dc && (state == TrackerSelected || state == TrackerPrimary)) {
        const CRect r = view->DocRectToView(m_position);
        const DcPen oldPen = dc->SelectPen(DcPen(PS_DOT, 1, IsNoPrint() ? RGB(0xA0, 0xA0, 0xA0) : RGB(255, 0, 0)));
        // The empty brush leaves the text inside the frame visible. Pen and brush are put back
        // before the base class draws its part.
        const DcBrush oldBrush = dc->SelectBrush(DcBrush(BS_NULL, 0));
        dc->Rectangle(r);
        dc->SelectBrush(oldBrush);
        dc->SelectPen(oldPen);
    }
    CDrawObj::DrawTracker(view, dc, state);
}

void CDrawText::Draw(DrawView* view, DeviceContext* dc)
{
    if (!dc)
        return;
    m_position.NormalizeRect();
    // The object being drawn with the text tool shows only its frame.
    if (GetCurrentToolId() == ToolText && view && view->IsPrimarySelection(this))
        return;
    const CRect viewRect = RectToTarget(view, dc, m_position);
    const FontEntry* entry = FindFaceEntry();
    // A face the catalog does not know, or a TrueType one, can be shown reversed; a printer font
    // needs the driver's support for it.
    const bool reverse = !entry || entry->IsTrueType() ||
                         (entry->IsDeviceFont() && m_pDocument &&
                          m_pDocument->GetDriverCapability(kCapReverseText) != 0);
    const SavedColours saved = ApplyColours(dc, viewRect, reverse);
    const objtext::TextContext ctx = objtext::ContextOf(*this);
    const LOGFONT font = GetTurnedFont();
    const int justification = GetAlignment() == TextAlignFull ? objtext::TextFit : objtext::TextSpread;
    switch (GetLayout()) {
    case TextCircle:
        DrawCircle(
            view, dc, GetDataText(0), m_position, GetRadius(), font,
            [&](const std::string& s, const LOGFONT& f) { return MeasureText(s, f, 0); },
            [&](const CPoint& p) { return PointToTarget(view, dc, p); });
        break;
    case TextMultiLine: {
        // A copy is converted from printer dots to document units. Changing m_lines itself would
        // convert the same sizes again at the next redraw.
        TextLineList lines = m_lines;
        for (TextLineEntry& e : lines) {
            CSize size(e.m_nWidth, e.m_nHeight);
            DotsToDocSize(size);
            e.m_nWidth = size.cx;
            e.m_nHeight = size.cy;
        }
        DrawLines(view, dc, lines, m_position, m_nLineGap, font, true);
        break;
    }
    default:
        objtext::RenderRotatedText(ctx, view, dc, GetDataText(0), font, viewRect, justification,
                                   MxAtoi(GetObjectProperty(PropTextPlacement)));
        break;
    }
    RestoreColours(dc, saved);
}

void CDrawText::Print(DeviceContext* dc, const PrintPosition& pos, CPoint labelOffset, bool preview)
{
    if (!dc)
        return;
    const std::string text = GetDataTextAt(pos, preview);
    // Empty text prints nothing at all, not even the filled background of reversed text.
    if (text.empty())
        return;
    CRect rect;
    GetDeviceRect(dc, pos, rect);
    // The offset is added after the conversion, so it counts in units of the context.
    rect.OffsetRect(labelOffset.x, labelOffset.y);
    const SavedColours saved = ApplyColours(dc, rect, true);
    const objtext::TextContext ctx = objtext::ContextOf(*this);
    const LOGFONT font = GetTurnedFont();
    const int justification = GetAlignment() == TextAlignFull ? objtext::TextFit : objtext::TextSpread;
    const FontResolution res = FontResolutionOf(m_pDocument);
    // Sizes measured in printer dots, in the context's units.
    auto toContext = [&](CSize s) {
        return CSize(MulDiv(s.cx, dc->GetDeviceCaps(LOGPIXELSX), res.dpiX),
                     MulDiv(s.cy, dc->GetDeviceCaps(LOGPIXELSY), res.dpiY));
    };
    switch (GetLayout()) {
    case TextCircle:
        DrawCircle(
            nullptr, dc, text, rect, DocLengthToDeviceX(GetRadius(), dc), font,
            [&](const std::string& s, const LOGFONT& f) { return toContext(objtext::GetTextExtent(ctx, s, f, 0)); },
            [](const CPoint& p) { return p; });
        break;
    case TextMultiLine: {
        TextLineList lines;
        // m_lines holds the breaks of the text shown while editing. The data may differ at each
        // print position, so the lines are broken again here.
        LayoutLines(text, font, lines);
        for (TextLineEntry& e : lines) {
            const CSize s = toContext(CSize(e.m_nWidth, e.m_nHeight));
            e.m_nWidth = s.cx;
            e.m_nHeight = s.cy;
        }
        const int gap = (m_nRotation & 1) ? DocLengthToDeviceX(m_nLineGap, dc) : DocLengthToDeviceY(m_nLineGap, dc);
        DrawLines(nullptr, dc, lines, rect, gap, font, false);
        break;
    }
    default:
        objtext::RenderRotatedText(ctx, nullptr, dc, text, font, rect, justification,
                                   MxAtoi(GetObjectProperty(PropTextPlacement)));
        break;
    }
    RestoreColours(dc, saved);
}

MonoBitmap CDrawText::RenderBitmap(const PrintPosition& pos, int passThrough)
{
    const std::string text = GetDataTextAt(pos, passThrough);
    if (text.empty())
        return MonoBitmap();
    CRect dev;
    // Without a context the rectangle comes in printer dots, so width and height give the bitmap
    // one pixel per dot.
    GetDeviceRect(nullptr, pos, dev);
    const int w = dev.Width(), h = dev.Height();
    if (w <= 0 || h <= 0)
        return MonoBitmap();
    const FontResolution res = FontResolutionOf(m_pDocument);
    auto dc = DeviceContext::CreateMonochrome(w, h, res.dpiX, res.dpiY);
    if (!dc || !dc->IsValid())
        return MonoBitmap();
    dc->SetBkMode(OPAQUE);
    dc->SelectStockObject(NULL_PEN);
    // Drawing starts at the bitmap's own origin; the position on the label is not part of the
    // result.
    const CRect rect(0, 0, w, h);
    // The bitmap has one bit per pixel, so the object's colour plays no part and only black and
    // white are used.
    if (WhiteOnBlack()) {
        dc->SetBkColor(kBlack);
        dc->SetTextColor(kWhite);
        dc->SelectBrush(DcBrush(BS_SOLID, kBlack));
        dc->SetBkMode(TRANSPARENT);
        dc->FillSolidRect(rect, kBlack);
    } else {
        dc->SelectBrush(DcBrush(BS_SOLID, kWhite));
        dc->SetBkColor(kWhite);
        dc->SetTextColor(kBlack);
        dc->FillSolidRect(rect, kWhite);
    }
    const objtext::TextContext ctx = objtext::ContextOf(*this);
    // Measured in printer dots; drawn with the height at the label's x resolution.
    const LOGFONT font = GetTurnedFont();
    LOGFONT drawFont = font;
    // If the printer has 200 dpi across and the context reports 400 down, a height of 100 becomes
    // 50.
    drawFont.lfHeight = MulDiv(font.lfHeight, res.dpiX, dc->GetDeviceCaps(LOGPIXELSY));
    const int justification = GetAlignment() == TextAlignFull ? objtext::TextFit : objtext::TextSpread;
    switch (GetLayout()) {
    case TextCircle:
        DrawCircle(
            nullptr, dc.get(), text, rect, DocLengthToDeviceX(GetRadius(), nullptr), drawFont,
            [&](const std::string& s, const LOGFONT& f) {
                LOGFONT measured = f;
                // Puts back the unscaled height, so the characters are measured with the same size
                // that GetDeviceRect used for the rectangle.
                measured.lfHeight = font.lfHeight;
                return objtext::GetTextExtent(ctx, s, measured, 0);
            },
            [](const CPoint& p) { return p; });
        break;
    case TextMultiLine: {
        TextLineList lines;
        // Broken with the unscaled font, which gives the same lines as in GetDeviceRect. Their
        // sizes are already in dots and need no conversion.
        LayoutLines(text, font, lines);
        const int gap =
            (m_nRotation & 1) ? DocLengthToDeviceX(m_nLineGap, nullptr) : DocLengthToDeviceY(m_nLineGap, nullptr);
        DrawLines(nullptr, dc.get(), lines, rect, gap, drawFont, false);
        break;
    }
    default:
        objtext::RenderRotatedText(ctx, nullptr, dc.get(), text, drawFont, rect, justification,
                                   MxAtoi(GetObjectProperty(PropTextPlacement)));
        break;
    }
    return dc->GetMonoBitmap();
}
