#include "platform/dc.h"

#include "platform/codepage.h"
#include "platform/numbers.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF FromQRgb(QRgb c)
{
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

QRect ToQRect(const CRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

CRect Normalized(CRect r)
{
    r.NormalizeRect();
    return r;
}

// Largest monochrome context: the engine's limits.
bool SizeAllowed(int width, int height)
{
    if (width <= 0 || height <= 0 || width > MonoBitmap::kMaxSide || height > MonoBitmap::kMaxSide)
        return false;
    // The RGB buffer takes four bytes a pixel.
    return int64_t(width) * height * 4 <= MonoBitmap::kMaxBytes;
}

// The composition mode of a source raster operation; false for one the painter cannot do.
bool SourceMode(uint32_t rop, QPainter::CompositionMode* mode)
{
    switch (rop) {
    case SRCCOPY:
        *mode = QPainter::CompositionMode_Source;
        return true;
    case SRCPAINT:
        *mode = QPainter::RasterOp_SourceOrDestination;
        return true;
    case SRCAND:
        *mode = QPainter::RasterOp_SourceAndDestination;
        return true;
    case SRCINVERT:
        *mode = QPainter::RasterOp_SourceXorDestination;
        return true;
    case NOTSRCCOPY:
        *mode = QPainter::RasterOp_NotSource;
        return true;
    case MERGEPAINT:
        *mode = QPainter::RasterOp_NotSourceOrDestination;
        return true;
    default:
        return false;
    }
}

// The on/off runs of the styled one-pixel pens.
const std::vector<int>& DashPattern(int style)
{
    static const std::vector<int> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3},
        solid{};
    switch (style) {
    case PS_DASH:
        return dash;
    case PS_DOT:
        return dot;
    case PS_DASHDOT:
        return dashDot;
    case PS_DASHDOTDOT:
        return dashDotDot;
    default:
        return solid;
    }
}

// Whether the n-th pixel of a styled path is drawn.
bool DashOn(const std::vector<int>& pattern, int n)
{
    if (pattern.empty())
        return true;
    int cycle = 0;
    for (int run : pattern)
        cycle += run;
    int at = n % cycle;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (at < pattern[i])
            return i % 2 == 0;
        at -= pattern[i];
    }
    return true;
}

}  // namespace

// ---- LOGFONT ----

std::string LOGFONT::FaceName() const
{
    return std::string(lfFaceName, strnlen(lfFaceName, sizeof lfFaceName));
}

void LOGFONT::SetFaceName(const std::string& face)
{
    std::memset(lfFaceName, 0, sizeof lfFaceName);
    std::memcpy(lfFaceName, face.data(), std::min(face.size(), sizeof lfFaceName - 1));
}

bool LOGFONT::operator==(const LOGFONT& o) const
{
    return lfHeight == o.lfHeight && lfWidth == o.lfWidth && lfEscapement == o.lfEscapement &&
           lfOrientation == o.lfOrientation && lfWeight == o.lfWeight && lfItalic == o.lfItalic &&
           lfUnderline == o.lfUnderline && lfStrikeOut == o.lfStrikeOut && lfCharSet == o.lfCharSet &&
           lfOutPrecision == o.lfOutPrecision && lfClipPrecision == o.lfClipPrecision &&
           lfQuality == o.lfQuality && lfPitchAndFamily == o.lfPitchAndFamily && FaceName() == o.FaceName();
}

// ---- Construction ----

DeviceContext::DeviceContext(Kind kind, int dpiX, int dpiY)
    : m_kind(kind), m_dpiX(dpiX > 0 ? dpiX : 96), m_dpiY(dpiY > 0 ? dpiY : 96)
{
}

DeviceContext::DeviceContext(QImage* image, int dpiX, int dpiY) : DeviceContext(Kind::image, dpiX, dpiY)
{
    if (!image || image->isNull())
        return;
    switch (image->format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        *image = image->convertToFormat(QImage::Format_ARGB32_Premultiplied);
        break;
    }
    m_image = image;
    m_size = CSize(image->width(), image->height());
    Begin(image);
}

std::unique_ptr<DeviceContext> DeviceContext::CreateMonochrome(int width, int height, int dpiX, int dpiY)
{
    std::unique_ptr<DeviceContext> dc(new DeviceContext(Kind::monochrome, dpiX, dpiY));
    if (!SizeAllowed(width, height))
        return dc;
    dc->m_ownImage = std::make_unique<QImage>(width, height, QImage::Format_RGB32);
    if (dc->m_ownImage->isNull()) {
        dc->m_ownImage.reset();
        return dc;
    }
    dc->m_ownImage->fill(Qt::white);
    dc->m_image = dc->m_ownImage.get();
    dc->m_size = CSize(width, height);
    dc->Begin(dc->m_image);
    return dc;
}

std::unique_ptr<DeviceContext> DeviceContext::CreateImage(int width, int height, int dpiX, int dpiY)
{
    std::unique_ptr<DeviceContext> dc(new DeviceContext(Kind::image, dpiX, dpiY));
    if (!SizeAllowed(width, height))
        return dc;
    dc->m_ownImage = std::make_unique<QImage>(width, height, QImage::Format_RGB32);
    if (dc->m_ownImage->isNull()) {
        dc->m_ownImage.reset();
        return dc;
    }
    dc->m_ownImage->fill(Qt::white);
    dc->m_image = dc->m_ownImage.get();
    dc->m_size = CSize(width, height);
    dc->Begin(dc->m_image);
    return dc;
}

std::unique_ptr<DeviceContext> DeviceContext::CreateCompatible(int width, int height) const
{
    if (m_kind == Kind::monochrome)
        return CreateMonochrome(width, height, m_dpiX, m_dpiY);
    return CreateImage(width, height, m_dpiX, m_dpiY);
}

DeviceContext::DeviceContext(QPaintDevice* device, bool printing, int dpiX, int dpiY)
    : DeviceContext(Kind::device, dpiX > 0 ? dpiX : (device ? device->logicalDpiX() : 96),
                    dpiY > 0 ? dpiY : (device ? device->logicalDpiY() : 96))
{
    m_printing = printing;
    if (!device)
        return;
    m_size = CSize(device->width(), device->height());
    Begin(device);
}

DeviceContext::DeviceContext(QPainter* painter, int dpiX, int dpiY, bool printing)
    : DeviceContext(Kind::device, dpiX, dpiY)
{
    m_printing = printing;
    if (!painter || !painter->isActive())
        return;
    m_painter = painter;
    m_painter->save();
    m_restorePainter = true;
    if (QPaintDevice* d = painter->device())
        m_size = CSize(d->width(), d->height());
    m_painter->setRenderHint(QPainter::Antialiasing, false);
}

void DeviceContext::Begin(QPaintDevice* device)
{
    m_ownPainter = std::make_unique<QPainter>();
    if (!m_ownPainter->begin(device)) {
        m_ownPainter.reset();
        return;
    }
    m_painter = m_ownPainter.get();
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::TextAntialiasing, m_kind != Kind::monochrome);
}

DeviceContext::~DeviceContext()
{
    if (m_restorePainter && m_painter)
        m_painter->restore();
    if (m_ownPainter)
        m_ownPainter->end();
}

bool DeviceContext::IsValid() const
{
    return m_painter != nullptr;
}

int DeviceContext::GetDeviceCaps(int index) const
{
    switch (index) {
    case LOGPIXELSX:
        return m_dpiX;
    case LOGPIXELSY:
        return m_dpiY;
    case HORZRES:
    case PHYSICALWIDTH:
        return m_size.cx + (index == PHYSICALWIDTH ? 2 * m_physicalOffset.x : 0);
    case VERTRES:
    case PHYSICALHEIGHT:
        return m_size.cy + (index == PHYSICALHEIGHT ? 2 * m_physicalOffset.y : 0);
    case PHYSICALOFFSETX:
        return m_physicalOffset.x;
    case PHYSICALOFFSETY:
        return m_physicalOffset.y;
    case BITSPIXEL:
        return m_kind == Kind::monochrome ? 1 : 32;
    default:
        return 0;
    }
}

bool DeviceContext::HasPixels() const
{
    return m_image != nullptr;
}

QImage* DeviceContext::PixelImage() const
{
    return m_image;
}

const QImage* DeviceContext::GetImage() const
{
    return m_image;
}

QPainter* DeviceContext::GetPainter() const
{
    return m_painter;
}

// ---- State ----

DcPen DeviceContext::SelectPen(const DcPen& pen)
{
    DcPen old = m_pen;
    m_pen = pen;
    return old;
}

DcBrush DeviceContext::SelectBrush(const DcBrush& brush)
{
    DcBrush old = m_brush;
    m_brush = brush;
    return old;
}

LOGFONT DeviceContext::SelectFont(const LOGFONT& font)
{
    LOGFONT old = m_font;
    m_font = font;
    return old;
}

void DeviceContext::SelectStockObject(int object)
{
    switch (object) {
    case WHITE_BRUSH:
        m_brush = DcBrush(BS_SOLID, RGB(255, 255, 255));
        break;
    case BLACK_BRUSH:
        m_brush = DcBrush(BS_SOLID, 0);
        break;
    case NULL_BRUSH:
        m_brush = DcBrush(BS_NULL, 0);
        break;
    case WHITE_PEN:
        m_pen = DcPen(PS_SOLID, 0, RGB(255, 255, 255));
        break;
    case BLACK_PEN:
        m_pen = DcPen(PS_SOLID, 0, 0);
        break;
    case NULL_PEN:
        m_pen = DcPen(PS_NULL, 0, 0);
        break;
    case DEFAULT_GUI_FONT: {
        // The dialog font of the desktop: 8 pt at the context's resolution.
        LOGFONT lf;
        lf.lfHeight = -MulDiv(8, m_dpiY, 72);
        lf.SetFaceName("Sans Serif");
        m_font = lf;
        break;
    }
    default:
        break;
    }
}

COLORREF DeviceContext::SetTextColor(COLORREF color)
{
    std::swap(m_textColor, color);
    return color;
}

COLORREF DeviceContext::SetBkColor(COLORREF color)
{
    std::swap(m_bkColor, color);
    return color;
}

int DeviceContext::SetBkMode(int mode)
{
    std::swap(m_bkMode, mode);
    return mode;
}

unsigned DeviceContext::SetTextAlign(unsigned align)
{
    std::swap(m_textAlign, align);
    return align;
}

int DeviceContext::SetPolyFillMode(int mode)
{
    std::swap(m_polyFillMode, mode);
    return mode;
}

void DeviceContext::SetClipRect(const CRect& rect)
{
    if (!m_painter)
        return;
    if (rect.IsRectEmpty())
        m_painter->setClipping(false);
    else
        m_painter->setClipRect(ToQRect(Normalized(rect)));
}

// ---- Figures ----

CPoint DeviceContext::MoveTo(int x, int y)
{
    CPoint old = m_current;
    m_current = CPoint(x, y);
    m_dashPos = 0;
    return old;
}

bool DeviceContext::LineTo(int x, int y)
{
    const CPoint from = m_current;
    m_current = CPoint(x, y);
    if (!m_painter || m_pen.style == PS_NULL)
        return m_painter != nullptr;
    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_pen.width <= 1) {
        // A one-pixel line without its last pixel (Bresenham).
        const QColor colour = ToQColor(m_pen.color);
        int x0 = from.x, y0 = from.y;
        const int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
        const int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
        int err = dx + dy;
        const std::vector<int>& pattern = DashPattern(m_pen.style);
        const QColor background = ToQColor(m_bkColor);
        m_painter->setPen(Qt::NoPen);
        // The pixels of one kind (pen, background, none) that follow each
        // other in a row of a flat line, or a column of a steep one, are
        // filled as one rectangle: the line takes each pixel once and nothing
        // is antialiased, so the pixels are those of filling them one by one.
        const bool across = dx >= -dy;  // runs along rows, else along columns
        enum Ink { None, Pen, Background };
        Ink runInk = None;
        int runX = 0, runY = 0, lastX = 0, lastY = 0;
        bool inRun = false;
        auto flush = [&] {
            if (inRun && runInk != None)
                m_painter->fillRect(QRect(QPoint(std::min(runX, lastX), std::min(runY, lastY)),
                                          QPoint(std::max(runX, lastX), std::max(runY, lastY))),
                                    runInk == Pen ? colour : background);
        };
        while (x0 != x || y0 != y) {
            const Ink ink = DashOn(pattern, m_dashPos) ? Pen : m_bkMode == OPAQUE ? Background : None;
            const bool continues = inRun && ink == runInk && (across ? y0 == lastY : x0 == lastX);
            if (!continues) {
                flush();
                runInk = ink;
                runX = x0;
                runY = y0;
                inRun = true;
            }
            lastX = x0;
            lastY = y0;
            ++m_dashPos;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
        flush();
    } else {
        QPen pen(ToQColor(m_pen.color), m_pen.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        m_painter->setPen(pen);
        m_painter->setBrush(Qt::NoBrush);
        m_painter->drawLine(QPointF(from.x, from.y), QPointF(x, y));
    }
    m_painter->restore();
    return true;
}

// Draws a closed figure the way the system draws Rectangle, RoundRect and
// Ellipse: the inside filled with the brush, then a band of the pen's width
// painted with the pen's colour. An inside-frame pen (and a one-pixel pen)
// lies inside the figure's rectangle; a wider ordinary pen is centred on it.
// `shape` makes the outline path of a rectangle given in floating point and
// the amount its corner sizes shrink by.
template <typename Shape>
bool DeviceContext::DrawFigure(const CRect& rectIn, Shape&& shape)
{
    if (!m_painter)
        return false;
    const CRect rect = Normalized(rectIn);
    const bool pen = m_pen.style != PS_NULL;
    const int w = pen ? std::max(1, m_pen.width) : 0;
    QRectF outer(rect.left, rect.top, rect.Width(), rect.Height());
    if (!pen) {
        // With the null pen the figure ends one pixel before its right and bottom edges.
        outer.adjust(0, 0, -1, -1);
    } else if (m_pen.style != PS_INSIDEFRAME && w > 1) {
        const double half = w / 2;
        outer.adjust(-half, -half, w - half - 1, w - half - 1);
    }
    if (outer.width() <= 0 || outer.height() <= 0)
        return true;
    const QRectF inner = outer.adjusted(w, w, -w, -w);
    const QPainterPath outerPath = shape(outer, 0.0);
    QPainterPath innerPath;
    if (inner.width() > 0 && inner.height() > 0)
        innerPath = shape(inner, double(w));

    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->setPen(Qt::NoPen);
    if (m_brush.style != BS_NULL) {
        const QPainterPath& inside = pen ? innerPath : outerPath;
        if (!inside.isEmpty())
            m_painter->fillPath(inside, ToQColor(m_brush.color));
    }
    if (pen) {
        const bool dotted = m_pen.style >= PS_DASH && m_pen.style <= PS_DASHDOTDOT;
        if (dotted && m_pen.width <= 1) {
            QPen p(ToQColor(m_pen.color), 0, Qt::CustomDashLine);
            QVector<qreal> runs;
            for (int run : DashPattern(m_pen.style))
                runs << run;
            p.setDashPattern(runs);
            m_painter->setPen(p);
            m_painter->setBrush(Qt::NoBrush);
            m_painter->setBackgroundMode(m_bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
            m_painter->setBackground(ToQColor(m_bkColor));
            m_painter->drawPath(shape(outer.adjusted(0, 0, -1, -1), 0.0));
        } else {
            QPainterPath band = outerPath;
            band.setFillRule(Qt::OddEvenFill);
            if (!innerPath.isEmpty())
                band.addPath(innerPath);
            m_painter->fillPath(band, ToQColor(m_pen.color));
        }
    }
    m_painter->restore();
    return true;
}

bool DeviceContext::Rectangle(const CRect& rect)
{
    const bool styled = m_pen.style >= PS_DASH && m_pen.style <= PS_DASHDOTDOT && m_pen.width <= 1;
    if (styled && m_painter) {
        // The inside with the null pen's extent, then the pattern around the edge.
        const CRect r = Normalized(rect);
        const DcPen pen = m_pen;
        if (m_brush.style != BS_NULL)
            FillSolidRect(CRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), m_brush.color);
        const CPoint saved = m_current;
        MoveTo(r.left, r.top);
        LineTo(r.right - 1, r.top);
        LineTo(r.right - 1, r.bottom - 1);
        LineTo(r.left, r.bottom - 1);
        LineTo(r.left, r.top);
        m_current = saved;
        m_pen = pen;
        return true;
    }
    return DrawFigure(rect, [](const QRectF& r, double) {
        QPainterPath p;
        p.addRect(r);
        return p;
    });
}

bool DeviceContext::RoundRect(const CRect& rect, CPoint corner)
{
    const double cw = std::abs(corner.x), ch = std::abs(corner.y);
    return DrawFigure(rect, [cw, ch](const QRectF& r, double shrink) {
        QPainterPath p;
        const double rx = std::min(std::max(cw / 2 - shrink, 0.0), r.width() / 2);
        const double ry = std::min(std::max(ch / 2 - shrink, 0.0), r.height() / 2);
        if (rx <= 0 || ry <= 0)
            p.addRect(r);
        else
            p.addRoundedRect(r, rx, ry);
        return p;
    });
}

bool DeviceContext::Ellipse(const CRect& rect)
{
    return DrawFigure(rect, [](const QRectF& r, double) {
        QPainterPath p;
        p.addEllipse(r);
        return p;
    });
}

bool DeviceContext::Polygon(const CPoint* points, int count)
{
    if (!m_painter || !points || count < 2)
        return false;
    QPolygonF poly;
    for (int i = 0; i < count; ++i)
        poly << QPointF(points[i].x, points[i].y);
    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_brush.style != BS_NULL) {
        QPainterPath path;
        path.addPolygon(poly);
        path.closeSubpath();
        path.setFillRule(m_polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
        m_painter->setPen(Qt::NoPen);
        m_painter->fillPath(path, ToQColor(m_brush.color));
    }
    m_painter->restore();
    if (m_pen.style != PS_NULL) {
        const CPoint saved = m_current;
        m_current = points[0];
        for (int i = 1; i <= count; ++i)
            LineTo(points[i % count].x, points[i % count].y);
        m_current = saved;
    }
    return true;
}

void DeviceContext::FillSolidRect(const CRect& rect, COLORREF color)
{
    if (!m_painter)
        return;
    const CRect r = Normalized(rect);
    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->fillRect(ToQRect(r), ToQColor(color));
    m_painter->restore();
}

void DeviceContext::FillRect(const CRect& rect, const DcBrush& brush)
{
    if (brush.style != BS_NULL)
        FillSolidRect(rect, brush.color);
}

void DeviceContext::FillPolygon(const CPoint* points, int count, const DcBrush& brush)
{
    const DcPen pen = SelectPen(DcPen(PS_NULL, 0, 0));
    const DcBrush old = SelectBrush(brush);
    Polygon(points, count);
    SelectBrush(old);
    SelectPen(pen);
}

void DeviceContext::FrameRect(const CRect& rect, const DcBrush& brush)
{
    if (brush.style == BS_NULL)
        return;
    const CRect r = Normalized(rect);
    if (r.IsRectEmpty())
        return;
    FillSolidRect(CRect(r.left, r.top, r.right, r.top + 1), brush.color);
    FillSolidRect(CRect(r.left, r.bottom - 1, r.right, r.bottom), brush.color);
    FillSolidRect(CRect(r.left, r.top, r.left + 1, r.bottom), brush.color);
    FillSolidRect(CRect(r.right - 1, r.top, r.right, r.bottom), brush.color);
}

void DeviceContext::InvertRect(const CRect& rect)
{
    const CRect r = Normalized(rect);
    PatBlt(r.left, r.top, r.Width(), r.Height(), DSTINVERT);
}

void DeviceContext::SetPixel(int x, int y, COLORREF color)
{
    FillSolidRect(CRect(x, y, x + 1, y + 1), color);
}

COLORREF DeviceContext::GetPixel(int x, int y) const
{
    if (!m_image || x < 0 || y < 0 || x >= m_image->width() || y >= m_image->height())
        return 0xFFFFFFFF;
    // Pending painting is in the image already: the raster engine paints directly.
    return FromQRgb(m_image->pixel(x, y));
}

// ---- Bitmap transfers ----

bool DeviceContext::PatBlt(int x, int y, int width, int height, uint32_t rop)
{
    if (!m_painter)
        return false;
    CRect r(x, y, x + width, y + height);
    r.NormalizeRect();
    if (r.IsRectEmpty())
        return true;
    const QRect q = ToQRect(r);
    m_painter->save();
    switch (rop) {
    case PATCOPY:
        if (m_brush.style != BS_NULL)
            m_painter->fillRect(q, ToQColor(m_brush.color));
        break;
    case BLACKNESS:
        m_painter->setCompositionMode(QPainter::CompositionMode_Source);
        m_painter->fillRect(q, Qt::black);
        break;
    case WHITENESS:
        m_painter->setCompositionMode(QPainter::CompositionMode_Source);
        m_painter->fillRect(q, Qt::white);
        break;
    case DSTINVERT:
        if (HasPixels()) {
            m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            m_painter->fillRect(q, Qt::white);
        } else {
            m_painter->setCompositionMode(QPainter::CompositionMode_Difference);
            m_painter->fillRect(q, Qt::white);
        }
        break;
    case PATINVERT:
        if (m_brush.style != BS_NULL) {
            m_painter->setCompositionMode(HasPixels() ? QPainter::RasterOp_SourceXorDestination
                                                      : QPainter::CompositionMode_Difference);
            m_painter->fillRect(q, ToQColor(m_brush.color));
        }
        break;
    default:
        m_painter->restore();
        return false;
    }
    m_painter->restore();
    return true;
}

void DeviceContext::BlitImage(int x, int y, const QImage& src, uint32_t rop)
{
    QPainter::CompositionMode mode;
    if (!SourceMode(rop, &mode))
        return;
    m_painter->save();
    if (!HasPixels() && mode != QPainter::CompositionMode_Source) {
        // Paint devices without pixels of their own (printers) take plain copies;
        // AND of a mask and a picture still shows the picture's dark parts.
        mode = QPainter::CompositionMode_SourceOver;
        if (rop == SRCAND) {
            mode = QPainter::CompositionMode_Multiply;
        }
    }
    m_painter->setCompositionMode(mode);
    m_painter->drawImage(QPoint(x, y), src);
    m_painter->restore();
}

bool DeviceContext::BitBlt(int x, int y, int width, int height, const DeviceContext& source, int sx, int sy,
                           uint32_t rop)
{
    if (!source.m_image)
        return false;
    return BitBlt(x, y, width, height, *source.m_image, sx, sy, rop);
}

bool DeviceContext::BitBlt(int x, int y, int width, int height, const QImage& source, int sx, int sy,
                           uint32_t rop)
{
    if (!m_painter)
        return false;
    QPainter::CompositionMode mode;
    if (!SourceMode(rop, &mode))
        return PatBlt(x, y, width, height, rop);
    if (width <= 0 || height <= 0 || source.isNull())
        return true;
    QImage part = source.copy(sx, sy, width, height).convertToFormat(QImage::Format_RGB32);
    BlitImage(x, y, part, rop);
    return true;
}

bool DeviceContext::StretchBlt(const CRect& dest, const QImage& source, const CRect& sourceRect, uint32_t rop)
{
    if (!m_painter)
        return false;
    QPainter::CompositionMode mode;
    if (!SourceMode(rop, &mode) || source.isNull())
        return false;
    CRect d = dest;
    const bool flipX = d.left > d.right, flipY = d.top > d.bottom;
    d.NormalizeRect();
    if (d.IsRectEmpty())
        return true;
    CRect s = Normalized(sourceRect);
    QImage part = source.copy(ToQRect(s)).convertToFormat(QImage::Format_RGB32);
    if (flipX || flipY)
        part = part.mirrored(flipX, flipY);
    part = part.scaled(d.Width(), d.Height(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    BlitImage(d.left, d.top, part, rop);
    return true;
}

bool DeviceContext::DrawMonoBitmap(int x, int y, const MonoBitmap& bitmap, uint32_t rop)
{
    if (!m_painter)
        return false;
    if (bitmap.isNull())
        return true;
    QImage img = MonoBitmapToImage(bitmap);
    img.setColor(0, QColor(ToQColor(m_textColor)).rgb());
    img.setColor(1, QColor(ToQColor(m_bkColor)).rgb());
    QPainter::CompositionMode mode;
    if (!SourceMode(rop, &mode))
        return false;
    BlitImage(x, y, img.convertToFormat(QImage::Format_RGB32), rop);
    return true;
}

// ---- Text ----

QFont DeviceContext::MakeQFont(const LOGFONT& lf) const
{
    QFont font(CodePageToQString(lf.FaceName()));
    int height = lf.lfHeight;
    if (height == 0)
        height = -MulDiv(12, m_dpiY, 72);
    if (height < 0) {
        font.setPixelSize(std::max(1, -height));
    } else {
        // A cell height: scale the em so that ascent + descent make the height.
        font.setPixelSize(std::max(1, height));
        const QFontMetricsF fm(font);
        const double cell = fm.ascent() + fm.descent();
        if (cell > 0)
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(height * height / cell))));
    }
    font.setWeight(static_cast<QFont::Weight>(std::clamp(lf.lfWeight == 0 ? 400 : int(lf.lfWeight), 100, 900)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    if (m_kind == Kind::monochrome)
        font.setStyleStrategy(QFont::NoAntialias);
    if (lf.lfWidth > 0) {
        const QFontMetricsF fm(font);
        const double natural = fm.averageCharWidth();
        if (natural > 0)
            font.setStretch(std::clamp(static_cast<int>(std::lround(lf.lfWidth * 100.0 / natural)), 1, 4000));
    }
    return font;
}

CSize DeviceContext::GetTextExtent(const std::string& text) const
{
    const QFont font = MakeQFont(m_font);
    const QFontMetrics fm(font);
    return CSize(fm.horizontalAdvance(CodePageToQString(text)), fm.height());
}

TEXTMETRIC DeviceContext::GetTextMetrics() const
{
    const QFontMetrics fm(MakeQFont(m_font));
    TEXTMETRIC tm;
    tm.tmAscent = fm.ascent();
    tm.tmDescent = fm.descent();
    tm.tmHeight = fm.height();
    tm.tmExternalLeading = std::max(0, fm.leading());
    tm.tmInternalLeading = std::max(0, tm.tmHeight - std::max(1, MakeQFont(m_font).pixelSize()));
    tm.tmAveCharWidth = fm.averageCharWidth();
    tm.tmMaxCharWidth = fm.maxWidth();
    return tm;
}

bool DeviceContext::TextOut(int x, int y, const std::string& text)
{
    if (!m_painter)
        return false;
    const QFont font = MakeQFont(m_font);
    const QFontMetrics fm(font);
    const QString s = CodePageToQString(text);
    const int width = fm.horizontalAdvance(s);
    int left = 0;
    if ((m_textAlign & TA_CENTER) == TA_CENTER)
        left = -width / 2;
    else if (m_textAlign & TA_RIGHT)
        left = -width;
    int top = 0;
    if ((m_textAlign & TA_BASELINE) == TA_BASELINE)
        top = -fm.ascent();
    else if (m_textAlign & TA_BOTTOM)
        top = -fm.height();

    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->translate(x, y);
    if (m_font.lfEscapement != 0)
        m_painter->rotate(-m_font.lfEscapement / 10.0);
    if (m_bkMode == OPAQUE)
        m_painter->fillRect(QRect(left, top, width, fm.height()), ToQColor(m_bkColor));
    m_painter->setFont(font);
    m_painter->setPen(ToQColor(m_textColor));
    m_painter->drawText(QPoint(left, top + fm.ascent()), s);
    m_painter->restore();
    return true;
}

int DeviceContext::DrawText(const std::string& text, CRect& rect, unsigned format)
{
    const QFont font = MakeQFont(m_font);
    const QFontMetrics fm(font);
    QString s = CodePageToQString(text);
    const CRect r = Normalized(rect);
    if (format & DT_END_ELLIPSIS)
        s = fm.elidedText(s, Qt::ElideRight, std::max(0, r.Width()));
    const int width = fm.horizontalAdvance(s);
    const int height = fm.height();
    if (format & DT_CALCRECT) {
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
        return height;
    }
    if (!m_painter)
        return 0;
    int x = r.left;
    if (format & DT_CENTER)
        x = r.left + (r.Width() - width) / 2;
    else if (format & DT_RIGHT)
        x = r.right - width;
    int y = r.top;
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
        y = r.top + (r.Height() - height) / 2;
    else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
        y = r.bottom - height;
    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!(format & DT_NOCLIP))
        m_painter->setClipRect(ToQRect(r), Qt::IntersectClip);
    if (m_bkMode == OPAQUE)
        m_painter->fillRect(QRect(x, y, width, height), ToQColor(m_bkColor));
    m_painter->setFont(font);
    m_painter->setPen(ToQColor(m_textColor));
    m_painter->drawText(QPoint(x, y + fm.ascent()), s);
    m_painter->restore();
    return height;
}

// ---- Results ----

MonoBitmap DeviceContext::GetMonoBitmap() const
{
    if (m_kind != Kind::monochrome || !m_image)
        return MonoBitmap();
    int rowBytes = 0;
    std::vector<uint8_t> bits = ImageToMonoBits(*m_image, &rowBytes);
    return MonoBitmap::FromBits(m_image->width(), m_image->height(), std::move(bits));
}

// ---- Conversions ----

QImage MonoBitsToImage(int width, int height, const uint8_t* bits, int rowBytes)
{
    if (width <= 0 || height <= 0 || !bits || rowBytes < (width + 7) / 8)
        return QImage();
    QImage img(width, height, QImage::Format_Mono);
    if (img.isNull())
        return img;
    img.setColor(0, qRgb(0, 0, 0));
    img.setColor(1, qRgb(255, 255, 255));
    const int copy = (width + 7) / 8;
    for (int y = 0; y < height; ++y) {
        uchar* dst = img.scanLine(y);
        std::memcpy(dst, bits + size_t(y) * rowBytes, copy);
    }
    return img;
}

std::vector<uint8_t> ImageToMonoBits(const QImage& image, int* rowBytes)
{
    const int width = image.width(), height = image.height();
    const int stride = ((width + 15) / 16) * 2;
    if (rowBytes)
        *rowBytes = stride;
    if (image.isNull())
        return {};
    // Padding bits are light, as the engine makes them.
    std::vector<uint8_t> bits(size_t(stride) * height, 0xFF);
    const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uint8_t* row = bits.data() + size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            const QRgb c = line[x];
            const bool light = qAlpha(c) < 128 || qGray(c) >= 128;
            if (!light)
                row[x >> 3] &= static_cast<uint8_t>(~(0x80u >> (x & 7)));
        }
    }
    return bits;
}
