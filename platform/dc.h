// A GDI-shaped device context over QPainter.
//
// The drawing code of the label model is written against device units,
// selected pens, brushes and fonts, and the raster operations of bitmap
// transfers. DeviceContext gives it that model over the targets this program
// paints on:
//   - an RGB image owned by the caller (previews, exports),
//   - a monochrome bitmap it owns (graphics rendered at printer resolution);
//     painting happens on an RGB buffer that is reduced to one bit per pixel
//     when the bitmap is taken,
//   - any paint device (a printer, a widget) or a painter already active on one.
//
// Geometry follows GDI: a rectangle (l, t, r, b) covers the pixels l..r-1 and
// t..b-1; filled shapes are not antialiased; an inside-frame pen stays inside
// the figure's rectangle. Colours are COLORREF values 0x00BBGGRR.
//
// Monochrome bitmaps travel between objects, drivers and the barcode engine in
// the engine's layout (MonoBitmap: rows top first, each padded to 16-bit words,
// most significant bit leftmost, 0 dark, 1 light).
#pragma once

#include "barcode/engine.h"
#include "platform/geometry.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPaintDevice;
class QFont;

// The engine's monochrome bitmap, the one bitmap type between objects and drivers.
using MonoBitmap = barcode::MonoBitmap;

// ---- Colours ----
using COLORREF = uint32_t;
constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

// ---- Logical font ----
// The Win32 LOGFONT. In a device context the height is in device units
// (negative: character height, positive: cell height, 0: a default size), the
// width the average character width (0: the face's own proportions), the
// escapement the angle of the baseline in tenths of a degree counter-clockwise.
// The face name is text in the system code page. The label model uses the same
// record as its font description with its own units (see FontCatalog).
struct LOGFONT {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 400;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};

    std::string FaceName() const;
    void SetFaceName(const std::string& face);  // cut to 31 bytes
    bool operator==(const LOGFONT& o) const;
};

enum : int { FW_NORMAL = 400, FW_BOLD = 700 };

// A number that changes whenever the faces Qt can draw may have changed
// (faces enumerated again, application faces or substitutions registered):
// what is kept of measured fonts is valid while it stays the same.
int FontSetupGeneration();
void NoteFontSetupChanged();

// ---- Pens and brushes ----
enum : int {
    PS_SOLID = 0,
    PS_DASH = 1,
    PS_DOT = 2,
    PS_DASHDOT = 3,
    PS_DASHDOTDOT = 4,
    PS_NULL = 5,
    PS_INSIDEFRAME = 6,
};

struct DcPen {
    int style = PS_SOLID;
    int width = 0;  // device units; 0 and 1 are a one-pixel pen
    COLORREF color = 0;
    constexpr DcPen() = default;
    constexpr DcPen(int s, int w, COLORREF c) : style(s), width(w), color(c) {}
    bool operator==(const DcPen&) const = default;
};

enum : int { BS_SOLID = 0, BS_NULL = 1 };

struct DcBrush {
    int style = BS_SOLID;
    COLORREF color = RGB(255, 255, 255);
    constexpr DcBrush() = default;
    constexpr DcBrush(int s, COLORREF c) : style(s), color(c) {}
    explicit constexpr DcBrush(COLORREF c) : style(BS_SOLID), color(c) {}
    bool operator==(const DcBrush&) const = default;
};

// Stock objects for SelectStockObject.
enum StockObject : int {
    WHITE_BRUSH = 0,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
    DEFAULT_GUI_FONT = 17,
};

// ---- Modes and flags ----
enum : int { TRANSPARENT = 1, OPAQUE = 2 };   // background mode of text and dotted pens
enum : int { ALTERNATE = 1, WINDING = 2 };    // polygon fill mode
enum : unsigned {                              // text alignment
    TA_LEFT = 0,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_TOP = 0,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
};
enum : unsigned {  // DrawText formats
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_END_ELLIPSIS = 0x8000,
};

// Raster operations of PatBlt and BitBlt (the ones the program uses).
enum : uint32_t {
    SRCCOPY = 0x00CC0020,
    SRCPAINT = 0x00EE0086,    // source OR destination
    SRCAND = 0x008800C6,      // source AND destination
    SRCINVERT = 0x00660046,   // source XOR destination
    NOTSRCCOPY = 0x00330008,
    MERGEPAINT = 0x00BB0226,  // NOT source OR destination
    DSTINVERT = 0x00550009,
    PATCOPY = 0x00F00021,
    PATINVERT = 0x005A0049,   // brush XOR destination
    BLACKNESS = 0x00000042,
    WHITENESS = 0x00FF0062,
};

// Device capabilities of GetDeviceCaps.
enum : int {
    HORZRES = 8,
    VERTRES = 10,
    BITSPIXEL = 12,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90,
    PHYSICALWIDTH = 110,
    PHYSICALHEIGHT = 111,
    PHYSICALOFFSETX = 112,
    PHYSICALOFFSETY = 113,
};

struct TEXTMETRIC {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
};

class DeviceContext {
public:
    enum class Kind {
        image,       // an RGB image of the caller
        monochrome,  // a monochrome bitmap of the context's own
        device,      // a paint device (printer, widget) or an active painter on one
    };

    // Over an image the caller keeps alive (any 32-bit or 24-bit RGB format;
    // other formats are converted in place to ARGB32 premultiplied).
    DeviceContext(QImage* image, int dpiX, int dpiY);
    // A new monochrome bitmap of width x height, all white. Sizes that are not
    // positive or too large give a context whose IsValid() is false.
    static std::unique_ptr<DeviceContext> CreateMonochrome(int width, int height, int dpiX, int dpiY);
    // A new RGB image of width x height, all white, owned by the context.
    static std::unique_ptr<DeviceContext> CreateImage(int width, int height, int dpiX, int dpiY);
    // A memory context for drawing that is copied to this one afterwards: a
    // monochrome bitmap for a monochrome context, an RGB image otherwise; the
    // same resolution. Check IsValid().
    std::unique_ptr<DeviceContext> CreateCompatible(int width, int height) const;
    // Over a paint device: the context begins its own painter on it. The
    // resolution is the device's logical dpi unless given (above 0).
    DeviceContext(QPaintDevice* device, bool printing, int dpiX = 0, int dpiY = 0);
    // Over a painter already active (a widget's paint event). The painter's
    // state is saved and restored by the context.
    DeviceContext(QPainter* painter, int dpiX, int dpiY, bool printing);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    bool IsValid() const;
    Kind GetKind() const { return m_kind; }
    bool IsPrinting() const { return m_printing; }
    bool IsMonochrome() const { return m_kind == Kind::monochrome; }
    int GetDeviceCaps(int index) const;
    // The size of the target in device units (0 x 0 when unknown).
    CSize GetSize() const { return m_size; }
    // Printer margins: the physical offset of the printable area (0 for images).
    void SetPhysicalOffset(CPoint offset) { m_physicalOffset = offset; }

    // ---- Selection of drawing objects (each returns the one selected before) ----
    DcPen SelectPen(const DcPen& pen);
    DcBrush SelectBrush(const DcBrush& brush);
    LOGFONT SelectFont(const LOGFONT& font);
    void SelectStockObject(int object);
    const DcPen& GetPen() const { return m_pen; }
    const DcBrush& GetBrush() const { return m_brush; }
    const LOGFONT& GetFont() const { return m_font; }

    COLORREF SetTextColor(COLORREF color);
    COLORREF SetBkColor(COLORREF color);
    int SetBkMode(int mode);
    unsigned SetTextAlign(unsigned align);
    int SetPolyFillMode(int mode);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF GetBkColor() const { return m_bkColor; }
    int GetBkMode() const { return m_bkMode; }
    unsigned GetTextAlign() const { return m_textAlign; }
    int GetPolyFillMode() const { return m_polyFillMode; }
    CPoint GetCurrentPosition() const { return m_current; }

    // ---- Figures ----
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(CPoint p) { return MoveTo(p.x, p.y); }
    // A line from the current position to (x, y), which becomes the current
    // position. A one-pixel pen leaves out the last pixel; a wider pen has
    // round ends. Styled one-pixel pens draw the system's patterns (dot 3 on,
    // 3 off; dash 18, 6; ...) continued from one LineTo to the next.
    bool LineTo(int x, int y);
    bool LineTo(CPoint p) { return LineTo(p.x, p.y); }
    // Outline with the pen, inside filled with the brush.
    bool Rectangle(const CRect& rect);
    bool RoundRect(const CRect& rect, CPoint corner);  // corner: width and height of the corner ellipse
    bool Ellipse(const CRect& rect);
    bool Polygon(const CPoint* points, int count);
    bool Polygon(const std::vector<CPoint>& points) { return Polygon(points.data(), static_cast<int>(points.size())); }
    // Fill without the pen.
    void FillSolidRect(const CRect& rect, COLORREF color);
    void FillRect(const CRect& rect, const DcBrush& brush);
    void FillPolygon(const CPoint* points, int count, const DcBrush& brush);
    // A one-pixel frame in the brush's colour along the rectangle's inside.
    void FrameRect(const CRect& rect, const DcBrush& brush);
    void InvertRect(const CRect& rect);
    void SetPixel(int x, int y, COLORREF color);
    // The colour of a pixel; 0xFFFFFFFF outside the target or on a device without pixels.
    COLORREF GetPixel(int x, int y) const;

    // Clipping to a rectangle (device units); an empty rectangle removes the clip.
    void SetClipRect(const CRect& rect);

    // ---- Bitmap transfers ----
    // Pattern (brush) operations: PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS.
    bool PatBlt(int x, int y, int width, int height, uint32_t rop);
    // Source operations from another context's pixels or from an image.
    bool BitBlt(int x, int y, int width, int height, const DeviceContext& source, int sx, int sy, uint32_t rop);
    bool BitBlt(int x, int y, int width, int height, const QImage& source, int sx, int sy, uint32_t rop);
    // Stretched copy of an image into a rectangle (SRCCOPY, SRCAND, SRCPAINT, SRCINVERT).
    bool StretchBlt(const CRect& dest, const QImage& source, const CRect& sourceRect, uint32_t rop);
    // A monochrome bitmap at (x, y): its dark bits take the text colour, its
    // light bits the background colour, then the raster operation applies.
    bool DrawMonoBitmap(int x, int y, const MonoBitmap& bitmap, uint32_t rop = SRCCOPY);

    // ---- Text (bytes in the system code page) ----
    // Draws at (x, y) by the text alignment, turned by the font's escapement
    // about that point; the background is filled in OPAQUE mode.
    bool TextOut(int x, int y, const std::string& text);
    CSize GetTextExtent(const std::string& text) const;
    TEXTMETRIC GetTextMetrics() const;
    // Text in a rectangle (single line, DT_* alignment, DT_END_ELLIPSIS,
    // DT_CALCRECT). Returns the text height.
    int DrawText(const std::string& text, CRect& rect, unsigned format);

    // ---- Results ----
    // The pixels painted so far (for an image context, the caller's image; for
    // a monochrome context its RGB buffer). Null for a device context.
    const QImage* GetImage() const;
    // The monochrome context's pixels reduced to one bit (a pixel is light when
    // its grey level is 128 or more); a null bitmap for other kinds.
    MonoBitmap GetMonoBitmap() const;

    // The painter (null when the context is not valid). Selection state is
    // applied by each figure; callers that use the painter directly save and
    // restore its state.
    QPainter* GetPainter() const;

    // The Qt font that a logical font becomes on this context.
    QFont MakeQFont(const LOGFONT& font) const;

private:
    DeviceContext(Kind kind, int dpiX, int dpiY);
    void Begin(QPaintDevice* device);
    void ApplyPen(bool forOutline) const;
    void ApplyBrush(bool fill) const;
    bool HasPixels() const;
    QImage* PixelImage() const;
    void BlitImage(int x, int y, const QImage& src, uint32_t rop);
    template <typename Shape>
    bool DrawFigure(const CRect& rect, Shape&& shape);

    Kind m_kind;
    bool m_printing = false;
    int m_dpiX = 96;
    int m_dpiY = 96;
    CSize m_size;
    CPoint m_physicalOffset;
    QImage* m_image = nullptr;            // the target image (image and monochrome kinds)
    std::unique_ptr<QImage> m_ownImage;   // the buffer of a context that owns its pixels
    std::unique_ptr<QPainter> m_ownPainter;
    QPainter* m_painter = nullptr;
    bool m_restorePainter = false;

    DcPen m_pen{PS_SOLID, 0, 0};
    DcBrush m_brush{BS_SOLID, RGB(255, 255, 255)};
    LOGFONT m_font;
    COLORREF m_textColor = 0;
    COLORREF m_bkColor = RGB(255, 255, 255);
    int m_bkMode = OPAQUE;
    unsigned m_textAlign = TA_LEFT | TA_TOP;
    int m_polyFillMode = ALTERNATE;
    CPoint m_current;
    int m_dashPos = 0;  // pixels along the current styled path (from MoveTo)
};

// ---- Monochrome bitmaps in the engine's layout and QImage ----
// A Format_Mono image (colour 0 black, 1 white) from rows of `rowBytes` bytes.
QImage MonoBitsToImage(int width, int height, const uint8_t* bits, int rowBytes);
// The bits of an image in the engine's layout (WORD-aligned rows, 0 dark): a
// pixel is light when its grey level is 128 or more (transparent pixels are
// light). *rowBytes receives the padded row length.
std::vector<uint8_t> ImageToMonoBits(const QImage& image, int* rowBytes);

inline QImage MonoBitmapToImage(const MonoBitmap& bitmap)
{
    if (bitmap.isNull())
        return QImage();
    return MonoBitsToImage(bitmap.width(), bitmap.height(), bitmap.bits(), bitmap.rowBytes());
}
// Needs the barcode engine library at link time.
inline MonoBitmap ImageToMonoBitmap(const QImage& image)
{
    if (image.isNull())
        return MonoBitmap();
    int rowBytes = 0;
    std::vector<uint8_t> bits = ImageToMonoBits(image, &rowBytes);
    return MonoBitmap::FromBits(image.width(), image.height(), std::move(bits));
}
