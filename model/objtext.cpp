#include "model/objtext.h"

#include "model/document.h"
#include "model/drawobj.h"
#include "model/drawview.h"
#include "platform/codepage.h"
#include "platform/dc_text.h"
#include "platform/fonts.h"
#include "platform/numbers.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <vector>

namespace objtext {

namespace {

// The catalogue that builds the fonts: the context's, or an empty one of the
// document (every face then counts as a system face).
class CatalogRef {
public:
    explicit CatalogRef(const TextContext& ctx)
    {
        if (ctx.catalog) {
            m_catalog = ctx.catalog;
        } else {
            m_own.SetDocument(ctx.doc);
            m_catalog = &m_own;
        }
    }
    const FontCatalog& operator*() const { return *m_catalog; }
    const FontCatalog* operator->() const { return m_catalog; }

private:
    FontCatalog m_own;
    const FontCatalog* m_catalog = nullptr;
};

// A screen context for measuring: fonts in device units measure the same on
// any context.
struct ScreenContext {
    QImage image{1, 1, QImage::Format_RGB32};
    DeviceContext dc{&image, 96, 96};
};

// Moves a point along the reading direction of a rotation.
CPoint Along(CPoint p, int rotation, int d)
{
    switch (rotation & 3) {
    case 1:
        return CPoint(p.x, p.y - d);
    case 2:
        return CPoint(p.x - d, p.y);
    case 3:
        return CPoint(p.x, p.y + d);
    default:
        return CPoint(p.x + d, p.y);
    }
}

}  // namespace

TextContext ContextOf(const CDrawObj& obj, const FontCatalog* catalog)
{
    TextContext ctx;
    ctx.catalog = catalog;
    ctx.doc = obj.GetDocument();
    ctx.rotation = obj.m_nRotation & 3;
    ctx.mirrorMode = obj.GetMirrorMode();
    ctx.transparent = obj.m_bTransparent != 0;
    return ctx;
}

TextContext ContextOf(const CDrawObj& obj)
{
    const CMXDoc* doc = obj.GetDocument();
    return ContextOf(obj, doc ? &doc->GetFontCatalog() : nullptr);
}

int ViewZoomPercent(const DrawView* view, const DeviceContext* dc)
{
    if (!view)
        return 100;
    // The view scales LabelUnit by screen dpi x zoom / 254020.
    const int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSX) : 96;
    const int width = view->DocRectToView(CRect(0, 0, 25402, 0)).Width();
    if (dpi <= 0 || width <= 0)
        return 100;
    return std::max(1, MulDiv(width, 10, dpi));
}

CSize GetTextExtent(const TextContext& ctx, const std::string& text, const LOGFONT& font, int charGap)
{
    if (!QGuiApplication::instance())
        return CSize();  // no font database without the application
    const CatalogRef catalog(ctx);
    const FontResolution res = catalog->GetResolution();
    const FontEntry* entry = catalog->FindFont(font.FaceName());
    if (entry && !entry->IsTrueType()) {
        const CSize ext = entry->GetDeviceTextExtent(font.lfWidth, font.lfHeight, text, res);
        if (ext.cx > 0)
            return ext;
    }
    LOGFONT lf;
    if (!catalog->CreateObjectFont(lf, font, nullptr, 100))
        return CSize();
    ScreenContext measure;
    DeviceContext& screen = measure.dc;
    screen.SelectFont(lf);
    int extra = 0;
    if (entry && entry->IsTrueType())
        extra = MulDivWide(charGap, int64_t(res.dpiX) * 10, 25402);
    return GetTextExtentExtra(screen, text, extra);
}

CSize MeasureText(const TextContext& ctx, const std::string& text, const LOGFONT& font, int charGap)
{
    const FontResolution res = CatalogRef(ctx)->GetResolution();
    const CSize ext = GetTextExtent(ctx, text, font, charGap);
    return CSize(MulDivWide(ext.cx, 25402, int64_t(res.dpiX) * 10), MulDivWide(ext.cy, 25402, int64_t(res.dpiY) * 10));
}

void DrawDeviceText(const TextContext& ctx, DrawView* view, DeviceContext* dc, const std::string& text,
                    const LOGFONT& font, int x, int y)
{
    if (!dc || !dc->IsValid() || !QGuiApplication::instance())
        return;
    const CatalogRef catalog(ctx);
    LOGFONT lf;
    if (!catalog->CreateObjectFont(lf, font, dc, ViewZoomPercent(view, dc)))
        return;
    const LOGFONT old = dc->SelectFont(lf);
    TextOutPlain(*dc, x, y, text);
    dc->SelectFont(old);
}

void RenderRotatedText(const TextContext& ctx, DrawView* view, DeviceContext* target, const std::string& text,
                       const LOGFONT& font, const CRect& rectIn, int justification, int placement)
{
    if (!target || !target->IsValid() || !QGuiApplication::instance())
        return;
    const CatalogRef catalog(ctx);
    const int zoom = ViewZoomPercent(view, target);
    CRect rect = rectIn;
    rect.NormalizeRect();

    // 1. A mirrored line is drawn into a bitmap of the rectangle's size first.
    const bool mirrored = ctx.mirrorMode == 1 || ctx.mirrorMode == 2;
    const CPoint origin = rect.TopLeft();
    std::unique_ptr<DeviceContext> memory;
    std::unique_ptr<QImage> memoryImage;
    DeviceContext* dc = target;
    if (mirrored) {
        const int w = rect.Width();
        const int h = rect.Height();
        if (w <= 0 || h <= 0)
            return;
        rect.OffsetRect(-rect.left, -rect.top);
        const int dpiX = target->GetDeviceCaps(LOGPIXELSX);
        const int dpiY = target->GetDeviceCaps(LOGPIXELSY);
        if (target->IsMonochrome()) {
            memory = DeviceContext::CreateMonochrome(w, h, dpiX, dpiY);
        } else {
            memoryImage = std::make_unique<QImage>(w, h, QImage::Format_RGB32);
            memory = std::make_unique<DeviceContext>(memoryImage.get(), dpiX, dpiY);
        }
        if (!memory || !memory->IsValid())
            return;
        memory->FillSolidRect(CRect(0, 0, w, h), target->GetBkColor());
        memory->SetBkMode(GetBkModeOf(*target));
        memory->SetBkColor(target->GetBkColor());
        memory->SetTextColor(target->GetTextColor());
        dc = memory.get();
    }

    // 2. The font for the target at the zoom.
    LOGFONT lf;
    if (!catalog->CreateObjectFont(lf, font, target, zoom))
        return;
    const LOGFONT oldFont = dc->SelectFont(lf);
    TEXTMETRIC tm = dc->GetTextMetrics();

    // 3. Start point and length by the rotation.
    const int rotation = ctx.rotation & 3;
    CPoint start;
    int length = 0;
    switch (rotation) {
    case 1:
        start = CPoint(rect.left, rect.bottom);
        length = rect.bottom - rect.top;
        break;
    case 2:
        start = CPoint(rect.right, rect.bottom);
        length = rect.right - rect.left;
        break;
    case 3:
        start = CPoint(rect.right, rect.top);
        length = rect.bottom - rect.top;
        break;
    default:
        start = CPoint(rect.left, rect.top);
        length = rect.right - rect.left;
        break;
    }

    // 4. Natural width and character count.
    std::vector<TextCharacter> chars = MeasureTextCharacters(*dc, text);
    int natural = 0;
    for (const TextCharacter& c : chars)
        natural += c.width;
    const int n = static_cast<int>(chars.size());
    const int bytes = static_cast<int>(text.size());

    // 5. Fitting.
    if (justification == TextFit) {
        const FontEntry* entry = catalog->FindFont(font.FaceName());
        const bool systemFace = !entry || entry->IsTrueType();
        if (natural > length && systemFace && bytes > 0) {
            const int overflowPerByte = (natural - length) / bytes;
            const int average = tm.tmAveCharWidth;
            const int stretch = font.lfWidth ? font.lfWidth : 10000;
            int condensed = stretch;
            if (average > 0)
                condensed = MulDiv(stretch, average - overflowPerByte, average);
            // Never to nothing: a stretch of 0 would mean natural width again.
            condensed = std::max(1, condensed);
            LOGFONT narrower = font;
            narrower.lfWidth = condensed;
            LOGFONT lf2;
            if (catalog->CreateObjectFont(lf2, narrower, target, zoom)) {
                dc->SelectFont(lf2);
                chars = MeasureTextCharacters(*dc, text);
                natural = 0;
                for (const TextCharacter& c : chars)
                    natural += c.width;
                tm = dc->GetTextMetrics();
            }
        } else if (natural <= length) {
            switch (placement) {
            case TextPlaceStart:
                length = natural;
                break;
            case TextPlaceCenter:
                start = Along(start, rotation, (length - natural) / 2);
                length = natural;
                break;
            case TextPlaceEnd:
                start = Along(start, rotation, length - natural);
                length = natural;
                break;
            default:
                break;
            }
        }
    }

    // 6. One advance per byte, the spare length shared between the gaps.
    std::vector<int> advances(text.size() + 6, 0);
    for (const TextCharacter& c : chars) {
        if (c.len == 1) {
            advances[c.pos] = c.width;
        } else {
            advances[c.pos] = c.width / 2;
            advances[c.pos + 1] = c.width - c.width / 2;
        }
    }
    if (justification == TextSpread || justification == TextFit) {
        const int spare = length - natural;
        if (n > 1 && spare != 0) {
            for (int i = 0; i < n; ++i) {
                const TextCharacter& c = chars[static_cast<size_t>(i)];
                advances[c.pos + c.len - 1] += MulDiv(spare, i + 1, n - 1) - MulDiv(spare, i, n - 1);
            }
        }
    }
    TextOutAdvances(*dc, start.x, start.y, text, advances);

    // 7. The previous font.
    dc->SelectFont(oldFont);

    // 8. The mirrored bitmap onto the target.
    if (!mirrored)
        return;
    QImage image = memory->GetImage() ? memory->GetImage()->copy() : QImage();
    memory.reset();
    memoryImage.reset();
    if (image.isNull())
        return;
    const bool oddTurn = (rotation & 1) != 0;
    // Mode 1 mirrors along the reading direction, mode 2 across it.
    const bool leftRight = (ctx.mirrorMode == 1) != oddTurn;
    image = image.mirrored(leftRight, !leftRight);
    if (ctx.transparent) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if ((line[x] & 0x00FFFFFF) == 0x00FFFFFF)
                    line[x] = 0;
            }
        }
    }
    QPainter* painter = target->GetPainter();
    if (!painter)
        return;
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(QPoint(origin.x, origin.y), image);
    painter->restore();
}

}  // namespace objtext
