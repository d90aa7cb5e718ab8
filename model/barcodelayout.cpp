// Layout and rendering of the barcode object: the design layout in LabelUnit
// (Refresh), the device layout of one label (CalcLayout), drawing on the
// design view and on printers, bitmaps for the printer drivers and the
// barcode export.
//
// Symbol and text are placed in the symbol's own frame: "along" is the
// direction the symbol is read, "across" the other; the text side of
// placement Above is the frame's top. Each quarter turn of the object turns
// the whole arrangement a quarter turn counter-clockwise.
#include "model/drawbarcode.h"

#include "model/document.h"
#include "model/objtext.h"
#include "platform/numbers.h"
#include "model/document_driver.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

namespace Sym = barcode::SymbologyId;

// A box seen in the symbol's frame at a rotation.
struct Frame {
    CRect box;  // normalised
    int rotation = 0;

    bool AlongIsWidth() const { return (rotation & 1) == 0; }
    int AlongLength() const { return AlongIsWidth() ? box.Width() : box.Height(); }
    int AcrossLength() const { return AlongIsWidth() ? box.Height() : box.Width(); }

    // The part [a0, a1) along and [c0, c1) across, in the box's coordinates.
    CRect ToRect(int a0, int a1, int c0, int c1) const
    {
        const CRect& b = box;
        switch (rotation & 3) {
        case 1:  // along runs bottom to top, the top side of the frame is the left
            return CRect(b.left + c0, b.bottom - a1, b.left + c1, b.bottom - a0);
        case 2:  // right to left, the frame's top is the bottom
            return CRect(b.right - a1, b.bottom - c1, b.right - a0, b.bottom - c0);
        case 3:  // top to bottom, the frame's top is the right
            return CRect(b.right - c1, b.top + a0, b.right - c0, b.top + a1);
        default:
            return CRect(b.left + a0, b.top + c0, b.left + a1, b.top + c1);
        }
    }
};

// The rectangle reflected within the box across the symbol's length axis
// (top to bottom for rotations 0 and 2, left to right for 1 and 3).
CRect ReflectAcross(const CRect& r, const CRect& box, int rotation)
{
    if (r.IsRectEmpty())
        return r;
    if ((rotation & 1) == 0)
        return CRect(r.left, box.top + box.bottom - r.bottom, r.right, box.top + box.bottom - r.top);
    return CRect(box.left + box.right - r.right, r.top, box.left + box.right - r.left, r.bottom);
}

// Pixels to LabelUnit at a resolution.
int ToLabelUnit(int pixels, int dpi)
{
    return MulDivWide(pixels, 25402, int64_t(dpi) * 10);
}

// The raster operations of the composed object bitmap.
enum class MonoOp { copy, andWith, invertedCopy };

// Eight source pixels from a bit position of a row (positions outside the
// row read as light).
inline uint8_t SourceByte(const uint8_t* row, int rowBytes, int bit)
{
    const int index = bit >= 0 ? bit >> 3 : -((7 - bit) >> 3);
    const int shift = bit - index * 8;  // 0-7
    const unsigned hi = index >= 0 && index < rowBytes ? row[index] : 0xFFu;
    const unsigned lo = index + 1 >= 0 && index + 1 < rowBytes ? row[index + 1] : 0xFFu;
    return static_cast<uint8_t>((((hi << 8) | lo) << shift) >> 8);
}

template <MonoOp op>
inline uint8_t Combine(uint8_t d, uint8_t v, uint8_t mask)
{
    if constexpr (op == MonoOp::copy)
        return static_cast<uint8_t>((d & ~mask) | (v & mask));
    else if constexpr (op == MonoOp::andWith)
        return static_cast<uint8_t>(d & (v | ~mask));
    else
        return static_cast<uint8_t>((d & ~mask) | (~v & mask));
}

template <MonoOp op>
void BlitRows(MonoBitmap& target, const MonoBitmap& source, int x, int y, int x0, int x1, int y0, int y1)
{
    const int firstByte = x0 >> 3, lastByte = (x1 - 1) >> 3;
    const uint8_t firstMask = static_cast<uint8_t>(0xFFu >> (x0 - firstByte * 8));
    const uint8_t lastMask = static_cast<uint8_t>(0xFFu << (lastByte * 8 + 8 - x1));
    const int rowBytes = source.rowBytes();
    const bool aligned = (x & 7) == 0;
    for (int ty = y0; ty < y1; ++ty) {
        const uint8_t* s = source.row(ty - y);
        uint8_t* d = target.row(ty);
        for (int j = firstByte; j <= lastByte; ++j) {
            uint8_t mask = 0xFF;
            if (j == firstByte)
                mask &= firstMask;
            if (j == lastByte)
                mask &= lastMask;
            const int bit = j * 8 - x;
            const uint8_t v = aligned ? s[bit >> 3] : SourceByte(s, rowBytes, bit);
            d[j] = Combine<op>(d[j], v, mask);
        }
    }
}

// Puts the source at (x, y) of the target with the operation (0 bits are
// dark), eight pixels at a time.
void BlitMono(MonoBitmap& target, const MonoBitmap& source, int x, int y, MonoOp op)
{
    if (target.isNull() || source.isNull())
        return;
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(target.width(), x + source.width());
    const int y1 = std::min(target.height(), y + source.height());
    if (x0 >= x1 || y0 >= y1)
        return;
    switch (op) {
    case MonoOp::copy:
        BlitRows<MonoOp::copy>(target, source, x, y, x0, x1, y0, y1);
        break;
    case MonoOp::andWith:
        BlitRows<MonoOp::andWith>(target, source, x, y, x0, x1, y0, y1);
        break;
    case MonoOp::invertedCopy:
        BlitRows<MonoOp::invertedCopy>(target, source, x, y, x0, x1, y0, y1);
        break;
    }
}

// Makes the bits of every row past the picture's width light.
void LightenRowPadding(MonoBitmap& b)
{
    const int full = b.width() / 8, used = b.width() % 8;
    for (int y = 0; y < b.height(); ++y) {
        uint8_t* row = b.row(y);
        int j = full;
        if (used)
            row[j++] |= static_cast<uint8_t>(0xFFu >> used);
        std::memset(row + j, 0xFF, static_cast<size_t>(b.rowBytes() - j));
    }
}

QRgb ToRgb(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The symbol stretched into a rectangle of the context: copied with the text
// and background colours (opaque), or only its bars painted (transparent).
void BlitSymbol(DeviceContext* dc, const CRect& dest, const MonoBitmap& symbol)
{
    if (!dc || symbol.isNull() || dest.IsRectEmpty())
        return;
    QImage image = MonoBitmapToImage(symbol);
    const CRect source(0, 0, symbol.width(), symbol.height());
    if (dc->GetBkMode() != TRANSPARENT) {
        image.setColor(0, ToRgb(dc->GetTextColor()));
        image.setColor(1, ToRgb(dc->GetBkColor()));
        dc->StretchBlt(dest, image, source, SRCCOPY);
        return;
    }
    if (dc->GetTextColor() == 0) {
        dc->StretchBlt(dest, image, source, SRCAND);
        return;
    }
    // Bars in the text colour through a mask; the spaces leave the target.
    image.setColor(0, ToRgb(dc->GetTextColor()));
    image.setColor(1, qRgba(0, 0, 0, 0));
    QImage bars = image.convertToFormat(QImage::Format_ARGB32)
                      .scaled(dest.Width(), dest.Height(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QPainter* painter = dc->GetPainter();
    if (!painter)
        return;
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(QPoint(dest.left, dest.top), bars);
    painter->restore();
}

int JustificationOf(int alignment)
{
    return alignment == AlignFull ? objtext::TextFit : objtext::TextSpread;
}

}  // namespace

// ---- Design layout ----

void CDrawBarcode::Refresh()
{
    // 1. The text's size.
    int textLength = 0, textThickness = 0;
    if (HasText()) {
        const CSize ext = MeasureText(GetHumanReadableText(), GetTextFont(false), m_nTextCharGap);
        textLength = m_nAlignment == AlignFull ? 0 : ext.cx;
        textThickness = ext.cy;
    }
    // 2. The symbol.
    RebuildSymbol();
    m_nSymbolOffset = 0;
    if (m_symbol.isNull())
        return;
    // 3. Symbol length and thickness.
    const int xres = LabelDpiX(), yres = LabelDpiY();
    const bool alongIsWidth = (m_nRotation & 1) == 0;
    const int widthLu = ToLabelUnit(m_symbol.width(), xres);
    const int heightLu = ToLabelUnit(m_symbol.height(), yres);
    const int symbolLength = alongIsWidth ? widthLu : heightLu;
    const int symbolThickness = alongIsWidth ? heightLu : widthLu;
    int length = symbolLength;
    if (symbolLength < textLength) {
        switch (m_nAlignment) {
        case AlignRight:
            m_nSymbolOffset = textLength - symbolLength;
            break;
        case AlignCenter:
            m_nSymbolOffset = (textLength - symbolLength) / 2;
            break;
        default:
            m_nSymbolOffset = 0;
            break;
        }
        length = textLength;
    }
    // 4. The extent across.
    if (HeightFromSymbol())
        m_nBarHeight = symbolThickness;
    int64_t across = m_nBarHeight;
    if (textThickness > 0)
        across += int64_t(textThickness) + m_nVerticalOffset;
    // 5. The new rectangle, the side of properties 270 and 271 kept. Its
    // sides stay within the lengths a label file may hold, so that what is
    // laid out can always be saved and opened again.
    const int64_t w = alongIsWidth ? length : across;
    const int64_t h = alongIsWidth ? across : length;
    CRect& r = m_position;
    r.NormalizeRect();
    int64_t left = r.left, top = r.top, right = r.right, bottom = r.bottom;
    switch (MxAtoi(GetObjectProperty(PropBarcodeHAlign))) {
    case 1:
        left = right - w;
        break;
    case 2:
        left = (left + right) / 2 - w / 2;
        right = left + w;
        break;
    default:
        right = left + w;
        break;
    }
    switch (MxAtoi(GetObjectProperty(PropBarcodeVAlign))) {
    case 1:
        top = (top + bottom) / 2 - h / 2;
        bottom = top + h;
        break;
    case 2:
        top = bottom - h;
        break;
    default:
        bottom = top + h;
        break;
    }
    auto stored = [](int64_t v) { return int(std::clamp<int64_t>(v, -kMaxStoredLength, kMaxStoredLength)); };
    r = CRect(stored(left), stored(top), stored(right), stored(bottom));
}

// ---- Device layout ----

void CDrawBarcode::CalcLayout(DeviceContext* dc, const PrintPosition& pos, CRect& objectRect, CRect& symbolRect,
                              CRect& textRect, int passThrough)
{
    const std::string data = GetDataTextAt(pos, passThrough);
    const CSize size = MeasureBarcodeSymbol(data, 0, 0, -1, -1, -1);
    LayoutFor(dc, data, size, objectRect, symbolRect, textRect);
}

void CDrawBarcode::LayoutFor(DeviceContext* dc, const std::string& data, CSize symbolSize, CRect& objectRect,
                             CRect& symbolRect, CRect& textRect)
{
    const int rotation = m_nRotation & 3;
    const Frame frame{DocRectToDevice(GetNormalizedPosition(), dc), rotation};
    const bool alongIsWidth = frame.AlongIsWidth();
    const int xres = LabelDpiX(), yres = LabelDpiY();
    // The symbol and the text are measured in printer dots; a context of
    // another resolution gets them in its own units.
    const int dcX = dc ? dc->GetDeviceCaps(LOGPIXELSX) : xres;
    const int dcY = dc ? dc->GetDeviceCaps(LOGPIXELSY) : yres;
    auto toDcX = [&](int v) { return dcX == xres ? v : MulDiv(v, dcX, xres); };
    auto toDcY = [&](int v) { return dcY == yres ? v : MulDiv(v, dcY, yres); };
    const int offset = alongIsWidth ? DocLengthToDeviceY(m_nVerticalOffset, dc) : DocLengthToDeviceX(m_nVerticalOffset, dc);

    const int symbolWidth = toDcX(symbolSize.cx), symbolHeight = toDcY(symbolSize.cy);
    const int symbolLength = alongIsWidth ? symbolWidth : symbolHeight;
    const int symbolThickness = alongIsWidth ? symbolHeight : symbolWidth;

    const bool hasText = HasText();
    int textLength = 0, textThickness = 0;
    if (hasText) {
        const CSize ext = objtext::GetTextExtent(objtext::ContextOf(*this), MakeHumanReadableText(data),
                                                 GetTextFont(true), m_nTextCharGap);
        textLength = alongIsWidth ? toDcX(ext.cx) : toDcY(ext.cx);
        textThickness = alongIsWidth ? toDcY(ext.cy) : toDcX(ext.cy);
    }
    const int laidOut = (textLength > symbolLength && m_nAlignment != AlignFull) ? textLength : symbolLength;

    // Along.
    const int alongLength = frame.AlongLength();
    int symbolStart = 0, textStart = 0;
    int textRun = textLength;
    switch (m_nAlignment) {
    case AlignRight:
        symbolStart = alongLength - symbolLength;
        textStart = alongLength - textLength;
        break;
    case AlignCenter:
        symbolStart = (laidOut - symbolLength) / 2;
        textStart = (laidOut - textLength) / 2;
        break;
    case AlignFull:
        textRun = symbolLength;
        break;
    default:
        break;
    }
    // Across.
    const int acrossLength = frame.AcrossLength();
    int symbolAcross = 0, textFrom = 0, textTo = 0;
    if (m_nPlacement == PlacementAbove) {
        textFrom = 0;
        textTo = textThickness;
        symbolAcross = acrossLength - symbolThickness;
    } else {
        symbolAcross = 0;
        textFrom = symbolThickness + offset;
        textTo = std::max(textFrom, acrossLength);
    }
    symbolRect = frame.ToRect(symbolStart, symbolStart + symbolLength, symbolAcross, symbolAcross + symbolThickness);
    symbolRect.NormalizeRect();
    textRect = CRect();
    if (hasText) {
        textRect = frame.ToRect(textStart, textStart + textRun, textFrom, textTo);
        textRect.NormalizeRect();
    }

    // Symbol and text together inside the object's rectangle.
    const CRect& r = frame.box;
    CRect u;
    u.UnionRect(symbolRect, textRect);
    int dx = 0, dy = 0;
    switch (MxAtoi(GetObjectProperty(PropBarcodeHAlign))) {
    case 1:
        dx = r.right - u.right;
        break;
    case 2:
        dx = (r.right + u.left - r.left - u.right) / 2;
        break;
    default:
        break;
    }
    switch (MxAtoi(GetObjectProperty(PropBarcodeVAlign))) {
    case 1:
        dy = (r.bottom + u.top - r.top - u.bottom) / 2;
        break;
    case 2:
        dy = r.bottom - u.bottom;
        break;
    default:
        break;
    }
    if (!symbolRect.IsRectEmpty())
        symbolRect.OffsetRect(dx, dy);
    if (!textRect.IsRectEmpty())
        textRect.OffsetRect(dx, dy);
    objectRect.UnionRect(symbolRect, textRect);
}

// ---- Design view ----

void CDrawBarcode::Draw(DrawView* view, DeviceContext* dc)
{
    if (!dc)
        return;
    const CRect p = GetNormalizedPosition();
    auto toView = [&](const CRect& rect) {
        if (view)
            return view->DocRectToView(rect);
        CRect n = rect;
        n.NormalizeRect();
        return DocRectToDevice(n, dc);
    };
    // 1. No symbol: a crossed box (nothing while the object is being drawn).
    if (m_symbol.isNull()) {
        if (GetCurrentToolId() == ToolBarcode)
            return;
        const CRect v = toView(p);
        dc->Rectangle(v);
        dc->MoveTo(v.left, v.top);
        dc->LineTo(v.right, v.bottom);
        dc->MoveTo(v.left, v.bottom);
        dc->LineTo(v.right, v.top);
        return;
    }
    // 2. The symbol's place.
    const int rotation = m_nRotation & 3;
    const Frame frame{p, rotation};
    const bool alongIsWidth = frame.AlongIsWidth();
    const int widthLu = ToLabelUnit(m_symbol.width(), LabelDpiX());
    const int heightLu = ToLabelUnit(m_symbol.height(), LabelDpiY());
    const int symbolLength = alongIsWidth ? widthLu : heightLu;
    const int acrossLength = frame.AcrossLength();
    const int symbolAcross = m_nPlacement == PlacementAbove ? acrossLength - m_nBarHeight : 0;
    CRect s = frame.ToRect(m_nSymbolOffset, m_nSymbolOffset + symbolLength, symbolAcross, symbolAcross + m_nBarHeight);
    s.NormalizeRect();

    // 3-4. Colours.
    const int oldMode = dc->SetBkMode(m_bTransparent ? TRANSPARENT : OPAQUE);
    const COLORREF oldBk = dc->GetBkColor();
    const COLORREF oldText = dc->GetTextColor();
    const COLORREF fore = DriverAllows(CapColours) ? m_crColor : RGB(0, 0, 0);
    bool reverse = false;
    if (m_nStyle & 4) {
        const FontEntry* entry = m_pDocument ? m_pDocument->GetFontCatalog().FindFont(m_strFace) : nullptr;
        reverse = !entry || entry->IsTrueType() ||
                  (entry->IsDeviceFont() && m_pDocument->GetDriverCapability(CapReverseText) != 0);
    }
    if (reverse) {
        dc->FillSolidRect(toView(p), fore);
        dc->SetBkColor(fore);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
    } else {
        dc->SetBkColor(RGB(255, 255, 255));
        dc->SetTextColor(fore);
    }
    // 5-6. The symbol.
    const bool mirrorAcross = GetMirrorMode() == 2;
    if (mirrorAcross)
        s = ReflectAcross(s, p, rotation);
    BlitSymbol(dc, toView(s), m_symbol);

    // 7. The text.
    if (HasText()) {
        const std::string text = GetHumanReadableText();
        const LOGFONT font = GetTextFont(true);
        const CSize ext = MeasureText(text, font, m_nTextCharGap);
        const int alongLength = frame.AlongLength();
        int a0 = 0, a1 = alongLength;
        switch (m_nAlignment) {
        case AlignLeft:
            a1 = ext.cx;
            break;
        case AlignRight:
            a0 = alongLength - ext.cx;
            break;
        case AlignCenter:
            a0 = (alongLength - ext.cx) / 2;
            a1 = a0 + ext.cx;
            break;
        default:
            break;
        }
        int c0 = 0, c1 = ext.cy;
        if (m_nPlacement != PlacementAbove) {
            c0 = m_nBarHeight + m_nVerticalOffset;
            c1 = std::max(c0, acrossLength);
        }
        CRect t = frame.ToRect(a0, a1, c0, c1);
        t.NormalizeRect();
        if (mirrorAcross)
            t = ReflectAcross(t, p, rotation);
        objtext::RenderRotatedText(objtext::ContextOf(*this), view, dc, text, font, toView(t),
                                   JustificationOf(m_nAlignment), objtext::TextPlaceSpread);
    }
    // 8. The context as it was.
    dc->SetBkMode(oldMode);
    dc->SetBkColor(oldBk);
    dc->SetTextColor(oldText);
}

void CDrawBarcode::DrawTracker(DrawView* view, DeviceContext* dc, int state)
{
    if (view && dc && (state == TrackerSelected || state == TrackerPrimary)) {
        const DcPen oldPen = dc->SelectPen(DcPen(PS_DOT, 1, IsNoPrint() ? RGB(0xA0, 0xA0, 0xA0) : RGB(255, 0, 0)));
        const DcBrush oldBrush = dc->SelectBrush(DcBrush(BS_NULL, 0));
        dc->Rectangle(view->DocRectToView(m_position));
        dc->SelectBrush(oldBrush);
        dc->SelectPen(oldPen);
    }
    CDrawObj::DrawTracker(view, dc, state);
}

// ---- Printing ----

void CDrawBarcode::Print(DeviceContext* dc, const PrintPosition& pos, CPoint labelOffset, bool preview)
{
    if (!dc)
        return;
    const std::string data = GetDataTextAt(pos, preview ? 1 : 0);
    if (data.empty())
        return;
    const int oldMode = dc->SetBkMode(m_bTransparent ? TRANSPARENT : OPAQUE);
    const COLORREF oldBk = dc->GetBkColor();
    const COLORREF fore = DriverAllows(CapColours) ? m_crColor : RGB(0, 0, 0);
    const COLORREF oldText = dc->SetTextColor(fore);

    const MonoBitmap symbol = MakeBarcodeSymbol(data, 0, 0, -1, -1, -1);
    CRect r, s, t;
    LayoutFor(dc, data, CSize(symbol.width(), symbol.height()), r, s, t);
    r.OffsetRect(labelOffset.x, labelOffset.y);
    if (!s.IsRectEmpty())
        s.OffsetRect(labelOffset.x, labelOffset.y);
    if (!t.IsRectEmpty())
        t.OffsetRect(labelOffset.x, labelOffset.y);

    if (m_nStyle & 4) {
        dc->FillSolidRect(r, fore);
        dc->SetBkColor(fore);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
    } else {
        dc->SetBkColor(RGB(255, 255, 255));
    }
    const int rotation = m_nRotation & 3;
    if (GetMirrorMode() == 2) {
        s = ReflectAcross(s, r, rotation);
        t = ReflectAcross(t, r, rotation);
    }
    BlitSymbol(dc, s, symbol);
    if (HasText() && !t.IsRectEmpty())
        objtext::RenderRotatedText(objtext::ContextOf(*this), nullptr, dc, MakeHumanReadableText(data),
                                   GetTextFont(true), t, JustificationOf(m_nAlignment), objtext::TextPlaceSpread);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBk);
}

// ---- Bitmaps for the printer drivers ----

MonoBitmap CDrawBarcode::RenderHumanReadableBitmap(const std::string& text, const LOGFONT& font, const CRect& rect,
                                                   int resolution) const
{
    CRect r = rect;
    r.NormalizeRect();
    const int w = r.Width(), h = r.Height();
    if (w <= 0 || h <= 0 || text.empty())
        return MonoBitmap();
    // A context at the printer's resolution: the font comes out at printer size.
    const int dpiX = resolution > 0 ? resolution : LabelDpiX();
    const int dpiY = resolution > 0 ? resolution : LabelDpiY();
    auto memory = DeviceContext::CreateMonochrome(w, h, dpiX, dpiY);
    if (!memory || !memory->IsValid())
        return MonoBitmap();
    memory->SetBkMode(OPAQUE);
    memory->SelectStockObject(WHITE_BRUSH);
    memory->SelectStockObject(NULL_PEN);
    objtext::RenderRotatedText(objtext::ContextOf(*this), nullptr, memory.get(), text, font, CRect(0, 0, w, h),
                               JustificationOf(m_nAlignment), objtext::TextPlaceSpread);
    return memory->GetMonoBitmap();
}

MonoBitmap CDrawBarcode::MakeSymbolFor(const std::string& data) const
{
    return MakeBarcodeSymbol(data, 0, 0, -1, -1, -1);
}

MonoBitmap CDrawBarcode::RenderBitmap(const PrintPosition& pos, int passThrough)
{
    const std::string data = GetDataTextAt(pos, passThrough);
    if (data.empty())
        return MonoBitmap();
    const int method = m_nOutputMethod;
    if (method != OutputBitmap && method != OutputNativeBarcodeBitmapText && method != OutputBitmapBarcodeNativeText)
        return MonoBitmap();
    // One encoding serves the layout and the picture.
    MonoBitmap symbol = MakeSymbolFor(data);
    if (method == OutputBitmapBarcodeNativeText)
        return symbol;
    CRect r, s, t;
    LayoutFor(nullptr, data, CSize(symbol.width(), symbol.height()), r, s, t);
    const int rotation = m_nRotation & 3;
    if (GetMirrorMode() == 2) {
        s = ReflectAcross(s, r, rotation);
        t = ReflectAcross(t, r, rotation);
    }
    MonoBitmap text;
    if (HasText() && !t.IsRectEmpty())
        text = RenderHumanReadableBitmap(MakeHumanReadableText(data), GetTextFont(true), t, 0);
    if (method == OutputNativeBarcodeBitmapText)
        return text;

    const bool reverse = (m_nStyle & 4) != 0;
    const MonoOp op = reverse ? MonoOp::invertedCopy : (m_bTransparent ? MonoOp::andWith : MonoOp::copy);
    // A symbol that fills the whole picture alone is the picture: only its
    // row padding is made light, as the copy into a light bitmap would.
    if (op == MonoOp::copy && text.isNull() && s.left == r.left && s.top == r.top && symbol.width() == r.Width() &&
        symbol.height() == r.Height()) {
        LightenRowPadding(symbol);
        return symbol;
    }
    MonoBitmap out(r.Width(), r.Height(), !reverse);
    if (out.isNull())
        return out;
    BlitMono(out, symbol, s.left - r.left, s.top - r.top, op);
    BlitMono(out, text, t.left - r.left, t.top - r.top, op);
    return out;
}

// ---- Export ----

MonoBitmap CDrawBarcode::MakeExportSymbol(const std::string& text, int resolution, int ignored, int moduleWidth,
                                          int barHeight) const
{
    return MakeBarcodeSymbol(text, resolution, ignored, 0, barHeight, moduleWidth);
}

MonoBitmap CDrawBarcode::MakeExportBitmap(int resolution, int moduleWidth, int barHeight, int ignored)
{
    const PrintPosition pos;
    const std::string data = GetDataTextAt(pos, 0);
    if (data.empty())
        return MonoBitmap();
    MonoBitmap symbol = MakeExportSymbol(data, resolution, ignored, moduleWidth, barHeight);
    if (symbol.isNull())
        return symbol;
    switch (m_nSymbology) {
    case Sym::Ean13:
    case Sym::UpcA:
    case Sym::Ean8:
    case Sym::UpcE:
    case Sym::Pdf417:
    case Sym::QrCode:
    case Sym::DataMatrix:
    case Sym::HanXin:
        return symbol;
    default:
        break;
    }
    const int dpi = resolution > 0 ? resolution : LabelDpiX();
    const int modulePixels = MulDiv(moduleWidth, dpi, 100000);
    const MonoBitmap text = barcode::RenderTextBitmap(MakeHumanReadableText(data).c_str(), m_strFace.c_str(),
                                                      -12 * modulePixels, 0, FW_NORMAL, 0);
    if (text.isNull())
        return symbol;
    const int w = std::max(symbol.width(), text.width());
    MonoBitmap out(w, symbol.height() + text.height(), true);
    if (out.isNull())
        return symbol;
    BlitMono(out, symbol, (w - symbol.width()) / 2, 0, MonoOp::copy);
    BlitMono(out, text, (w - text.width()) / 2, symbol.height(), MonoOp::copy);
    return out;
}

CSize CDrawBarcode::MeasureExportBitmap(int resolution, int moduleWidth, int barHeight, int ignored)
{
    const PrintPosition pos;
    const std::string data = GetDataTextAt(pos, 0);
    if (data.empty())
        return CSize();
    return MeasureBarcodeSymbol(data, resolution, ignored, 0, barHeight, moduleWidth);
}
