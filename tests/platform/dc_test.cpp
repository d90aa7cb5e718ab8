#include "platform/dc.h"

#include "platform/codepage.h"
#include "platform/dc_text.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <string>
#include <vector>

namespace {

void EnsureGuiApp()
{
    if (!QGuiApplication::instance()) {
        static int argc = 1;
        static char name[] = "dc_test";
        static char* argv[] = {name, nullptr};
        static QGuiApplication* app = new QGuiApplication(argc, argv);
        (void)app;
    }
}

bool Dark(const DeviceContext& dc, int x, int y)
{
    const COLORREF c = dc.GetPixel(x, y);
    return c != 0xFFFFFFFF && GetRValue(c) + GetGValue(c) + GetBValue(c) < 384;
}

// The dark pixels of a row as a string of '#' and '.'.
std::string Row(const DeviceContext& dc, int y, int from, int to)
{
    std::string s;
    for (int x = from; x < to; ++x)
        s += Dark(dc, x, y) ? '#' : '.';
    return s;
}

std::unique_ptr<DeviceContext> Mono(int w, int h)
{
    auto dc = DeviceContext::CreateMonochrome(w, h, 300, 300);
    EXPECT_TRUE(dc->IsValid());
    return dc;
}

}  // namespace

TEST(DeviceContextBits, MonoBitsAndImagesKeepTheEngineLayout)
{
    // 10 x 2: row 0 dark at x = 0 and 9; row 1 all light. Rows of 2 bytes.
    const uint8_t bits[] = {0x7F, 0xBF, 0xFF, 0xFF};
    const QImage img = MonoBitsToImage(10, 2, bits, 2);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(qGray(img.pixel(0, 0)), 0);
    EXPECT_EQ(qGray(img.pixel(1, 0)), 255);
    EXPECT_EQ(qGray(img.pixel(9, 0)), 0);
    EXPECT_EQ(qGray(img.pixel(9, 1)), 255);

    int rowBytes = 0;
    const std::vector<uint8_t> back = ImageToMonoBits(img, &rowBytes);
    EXPECT_EQ(rowBytes, 2);
    EXPECT_EQ(back, std::vector<uint8_t>(bits, bits + 4));

    // 17 pixels need two words a row; grey levels split at 128.
    QImage grey(17, 1, QImage::Format_RGB32);
    grey.fill(qRgb(127, 127, 127));
    grey.setPixel(16, 0, qRgb(128, 128, 128));
    const std::vector<uint8_t> g = ImageToMonoBits(grey, &rowBytes);
    EXPECT_EQ(rowBytes, 4);
    EXPECT_EQ(g, (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0xFF}));

    EXPECT_TRUE(MonoBitsToImage(0, 1, bits, 2).isNull());
    EXPECT_TRUE(MonoBitsToImage(20, 1, bits, 2).isNull());  // rows shorter than the width
}

TEST(DeviceContextBasics, ResolutionSizeAndInvalidTargets)
{
    auto dc = Mono(40, 30);
    EXPECT_EQ(dc->GetDeviceCaps(LOGPIXELSX), 300);
    EXPECT_EQ(dc->GetDeviceCaps(LOGPIXELSY), 300);
    EXPECT_EQ(dc->GetDeviceCaps(HORZRES), 40);
    EXPECT_EQ(dc->GetDeviceCaps(VERTRES), 30);
    EXPECT_TRUE(dc->IsMonochrome());
    EXPECT_FALSE(dc->IsPrinting());
    EXPECT_EQ(dc->GetMonoBitmap().width(), 40);

    for (auto [w, h] : {std::pair{0, 5}, {5, -1}, {1 << 21, 1}}) {
        auto bad = DeviceContext::CreateMonochrome(w, h, 300, 300);
        EXPECT_FALSE(bad->IsValid());
        EXPECT_FALSE(bad->Rectangle(CRect(0, 0, 2, 2)));
        EXPECT_TRUE(bad->GetMonoBitmap().isNull());
    }

    // Memory contexts of the target's kind.
    auto mem = dc->CreateCompatible(10, 5);
    ASSERT_TRUE(mem->IsValid());
    EXPECT_TRUE(mem->IsMonochrome());
    EXPECT_EQ(mem->GetDeviceCaps(LOGPIXELSX), 300);
    auto rgbMem = DeviceContext::CreateImage(6, 4, 72, 72);
    ASSERT_TRUE(rgbMem->IsValid());
    EXPECT_EQ(rgbMem->GetPixel(5, 3), RGB(255, 255, 255));
    auto rgbMem2 = rgbMem->CreateCompatible(3, 3);
    EXPECT_FALSE(rgbMem2->IsMonochrome());
    rgbMem2->FillSolidRect(CRect(0, 0, 3, 3), RGB(1, 2, 3));
    rgbMem->BitBlt(1, 1, 3, 3, *rgbMem2, 0, 0, SRCCOPY);
    EXPECT_EQ(rgbMem->GetPixel(3, 3), RGB(1, 2, 3));
    EXPECT_FALSE(DeviceContext::CreateImage(0, 4, 72, 72)->IsValid());

    QImage rgb(8, 8, QImage::Format_RGB888);  // converted to a painter format
    rgb.fill(Qt::white);
    DeviceContext idc(&rgb, 96, 120);
    EXPECT_TRUE(idc.IsValid());
    EXPECT_EQ(idc.GetDeviceCaps(LOGPIXELSY), 120);
    idc.FillSolidRect(CRect(1, 1, 3, 3), RGB(255, 0, 0));
    EXPECT_EQ(idc.GetPixel(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(idc.GetPixel(3, 3), RGB(255, 255, 255));
    EXPECT_EQ(idc.GetPixel(8, 0), 0xFFFFFFFFu);
}

// Rectangle outlines: an inside-frame pen of width w paints exactly w pixels
// inside each edge; the right and bottom edges are exclusive.
TEST(DeviceContextFigures, RectangleEdgesFollowThePen)
{
    struct Case {
        DcPen pen;
        DcBrush brush;
        const char* row5;  // row through the rectangle's middle, x 0..13
        const char* row1;  // the top edge row
        const char* row2;  // the row under it
    };
    const Case cases[] = {
        // Rectangle (1, 1, 12, 10).
        {DcPen(PS_INSIDEFRAME, 3, 0), DcBrush(BS_NULL, 0), ".###.....###..", ".###########..", ".###########.."},
        {DcPen(PS_SOLID, 1, 0), DcBrush(BS_NULL, 0), ".#.........#..", ".###########..", ".#.........#.."},
        {DcPen(PS_INSIDEFRAME, 2, 0), DcBrush(BS_SOLID, 0), ".###########..", ".###########..", ".###########.."},
        // The null pen leaves out the last column and row.
        {DcPen(PS_NULL, 0, 0), DcBrush(BS_SOLID, 0), ".##########...", ".##########...", ".##########..."},
    };
    for (const Case& c : cases) {
        auto dc = Mono(14, 12);
        dc->SelectPen(c.pen);
        dc->SelectBrush(c.brush);
        EXPECT_TRUE(dc->Rectangle(CRect(1, 1, 12, 10)));
        EXPECT_EQ(Row(*dc, 5, 0, 14), c.row5) << "pen style " << c.pen.style << " width " << c.pen.width;
        EXPECT_EQ(Row(*dc, 1, 0, 14), c.row1);
        EXPECT_EQ(Row(*dc, 2, 0, 14), c.row2) << "pen style " << c.pen.style;
        EXPECT_EQ(Row(*dc, 0, 0, 14), "..............");
        EXPECT_EQ(Row(*dc, 10, 0, 14), "..............");
        EXPECT_EQ(Row(*dc, 9, 0, 14), c.pen.style == PS_NULL ? ".............." : ".###########..");
    }
}

TEST(DeviceContextFigures, EllipseAndRoundRectStayInTheirRectangle)
{
    auto dc = Mono(60, 40);
    dc->SelectPen(DcPen(PS_INSIDEFRAME, 4, 0));
    dc->SelectBrush(DcBrush(BS_NULL, 0));
    dc->Ellipse(CRect(0, 0, 60, 40));
    EXPECT_TRUE(Dark(*dc, 30, 0));   // top middle
    EXPECT_TRUE(Dark(*dc, 30, 3));
    EXPECT_FALSE(Dark(*dc, 30, 5));  // inside the band
    EXPECT_TRUE(Dark(*dc, 0, 20));   // left middle
    EXPECT_TRUE(Dark(*dc, 59, 20));  // right middle, last column
    EXPECT_FALSE(Dark(*dc, 0, 0));   // corners are outside the ellipse
    EXPECT_FALSE(Dark(*dc, 59, 39));
    EXPECT_FALSE(Dark(*dc, 30, 20));

    auto rr = Mono(60, 40);
    rr->SelectPen(DcPen(PS_INSIDEFRAME, 2, 0));
    rr->SelectBrush(DcBrush(BS_SOLID, 0));
    rr->RoundRect(CRect(0, 0, 60, 40), CPoint(20, 20));
    EXPECT_FALSE(Dark(*rr, 0, 0));  // the corner is rounded off
    EXPECT_TRUE(Dark(*rr, 30, 0));
    EXPECT_TRUE(Dark(*rr, 30, 20));  // filled
    EXPECT_TRUE(Dark(*rr, 0, 20));
    EXPECT_FALSE(Dark(*rr, 60, 20));
}

TEST(DeviceContextFigures, LinesAndPolygons)
{
    auto dc = Mono(20, 20);
    dc->SelectPen(DcPen(PS_SOLID, 1, 0));
    dc->MoveTo(2, 5);
    dc->LineTo(10, 5);  // the last pixel is left out
    EXPECT_EQ(Row(*dc, 5, 0, 12), "..########..");
    EXPECT_EQ(dc->MoveTo(0, 0), CPoint(10, 5));

    auto wide = Mono(20, 20);
    wide->SelectPen(DcPen(PS_SOLID, 4, 0));
    wide->MoveTo(10, 4);
    wide->LineTo(10, 16);
    EXPECT_EQ(Row(*wide, 10, 5, 15), "...####...");

    auto poly = Mono(20, 20);
    poly->SelectPen(DcPen(PS_NULL, 0, 0));
    poly->SelectBrush(DcBrush(BS_SOLID, 0));
    poly->SetPolyFillMode(WINDING);
    const CPoint tri[] = {{0, 0}, {20, 0}, {0, 20}, {0, 0}};
    poly->Polygon(tri, 4);
    EXPECT_TRUE(Dark(*poly, 1, 1));
    EXPECT_TRUE(Dark(*poly, 8, 8));
    EXPECT_FALSE(Dark(*poly, 12, 12));
    EXPECT_FALSE(Dark(*poly, 19, 19));
    EXPECT_FALSE(poly->Polygon(tri, 1));
}

// The status-icon trick: XOR the picture, AND the mask, XOR the picture again
// leaves the target unchanged where the mask is white.
// One-pixel lines in every direction, with every dash style and both
// background modes, against the pixels of the standard line algorithm (the
// last point left out, the dash pattern carried on from one line to the next).
TEST(DeviceContextFigures, OnePixelLinesMatchThePixelByPixelLine)
{
    struct Dash {
        int style;
        std::vector<int> runs;  // on, off, on, off ...; empty: solid
    };
    const Dash dashes[] = {{PS_SOLID, {}},
                           {PS_DASH, {18, 6}},
                           {PS_DOT, {3, 3}},
                           {PS_DASHDOT, {9, 6, 3, 6}},
                           {PS_DASHDOTDOT, {9, 3, 3, 3, 3, 3}}};
    // A path through every octant, with short, long and axis-parallel steps.
    const CPoint path[] = {{40, 40}, {75, 40}, {75, 78}, {40, 41}, {5, 78}, {6, 2},  {40, 39},
                           {78, 2},  {41, 40}, {40, 40}, {9, 30}, {70, 52}, {52, 9}, {30, 70}};
    const COLORREF pen = RGB(200, 30, 40), bk = RGB(20, 160, 60), paper = RGB(255, 255, 255);
    for (const Dash& dash : dashes) {
        for (const int mode : {TRANSPARENT, OPAQUE}) {
            SCOPED_TRACE(testing::Message() << "style " << dash.style << " mode " << mode);
            auto dc = DeviceContext::CreateImage(80, 80, 96, 96);
            ASSERT_TRUE(dc->IsValid());
            dc->FillSolidRect(CRect(0, 0, 80, 80), paper);
            dc->SelectPen(DcPen(dash.style, 1, pen));
            dc->SetBkMode(mode);
            dc->SetBkColor(bk);
            std::vector<COLORREF> want(80 * 80, paper);
            int cycle = 0;
            for (int run : dash.runs)
                cycle += run;
            int n = 0;  // the dash position runs on across the lines
            dc->MoveTo(path[0].x, path[0].y);
            for (size_t i = 1; i < std::size(path); ++i) {
                dc->LineTo(path[i].x, path[i].y);
                int x0 = path[i - 1].x, y0 = path[i - 1].y;
                const int x1 = path[i].x, y1 = path[i].y;
                const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
                const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
                int err = dx + dy;
                while (x0 != x1 || y0 != y1) {
                    bool on = true;
                    if (cycle) {
                        int at = n % cycle;
                        size_t k = 0;
                        while (at >= dash.runs[k])
                            at -= dash.runs[k++];
                        on = k % 2 == 0;
                    }
                    if (on)
                        want[size_t(y0) * 80 + size_t(x0)] = pen;
                    else if (mode == OPAQUE)
                        want[size_t(y0) * 80 + size_t(x0)] = bk;
                    ++n;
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
            }
            int wrong = 0;
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 80; ++x)
                    if (dc->GetPixel(x, y) != want[size_t(y) * 80 + size_t(x)] && ++wrong <= 3)
                        ADD_FAILURE() << "pixel " << x << "," << y;
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(DeviceContextBlits, RasterOperations)
{
    QImage target(4, 1, QImage::Format_RGB32);
    target.setPixel(0, 0, qRgb(10, 200, 30));
    target.setPixel(1, 0, qRgb(10, 200, 30));
    target.setPixel(2, 0, qRgb(255, 255, 255));
    target.setPixel(3, 0, qRgb(0, 0, 0));
    QImage picture(4, 1, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 255));             // the icon's own colour
    picture.setPixel(0, 0, qRgb(192, 192, 192));  // background colour of the strip
    QImage mask(4, 1, QImage::Format_RGB32);
    mask.fill(qRgb(0, 0, 0));
    mask.setPixel(0, 0, qRgb(255, 255, 255));  // transparent where the strip has its background

    DeviceContext dc(&target, 96, 96);
    dc.BitBlt(0, 0, 4, 1, picture, 0, 0, SRCINVERT);
    dc.BitBlt(0, 0, 4, 1, mask, 0, 0, SRCAND);
    dc.BitBlt(0, 0, 4, 1, picture, 0, 0, SRCINVERT);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(10, 200, 30));
    EXPECT_EQ(dc.GetPixel(1, 0), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(2, 0), RGB(0, 0, 255));

    dc.PatBlt(0, 0, 4, 1, DSTINVERT);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(245, 55, 225));
    dc.InvertRect(CRect(0, 0, 4, 1));
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(10, 200, 30));

    dc.SelectBrush(DcBrush(BS_SOLID, RGB(255, 0, 0)));
    EXPECT_TRUE(dc.PatBlt(3, 0, 1, 1, PATCOPY));
    EXPECT_EQ(dc.GetPixel(3, 0), RGB(255, 0, 0));
    EXPECT_FALSE(dc.PatBlt(0, 0, 1, 1, 0x12345678));

    // A monochrome bitmap: dark bits in the text colour, light in the background colour.
    MonoBitmap bm = MonoBitmap::FromBits(2, 1, {0x7F, 0xFF});
    ASSERT_FALSE(bm.isNull());
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkColor(RGB(255, 255, 255));
    dc.DrawMonoBitmap(2, 0, bm, SRCCOPY);
    EXPECT_EQ(dc.GetPixel(2, 0), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(3, 0), RGB(255, 255, 255));
}

TEST(DeviceContextText, TextOutExtentsAndEscapement)
{
    EnsureGuiApp();
    LOGFONT lf;
    lf.lfHeight = -40;
    lf.SetFaceName("DejaVu Sans");
    EXPECT_EQ(lf.FaceName(), "DejaVu Sans");

    auto dc = Mono(400, 400);
    dc->SelectFont(lf);
    dc->SetBkMode(TRANSPARENT);
    const CSize ext = dc->GetTextExtent("HHHH");
    EXPECT_GT(ext.cx, 60);
    EXPECT_GE(ext.cy, 40);
    EXPECT_GT(dc->GetTextExtent("HHHHHHHH").cx, ext.cx);
    dc->TextOut(10, 10, "HHHH");

    // The painted pixels lie in the extent from the reference point.
    auto box = [](const DeviceContext& d) {
        CRect r(1 << 20, 1 << 20, -1, -1);
        for (int y = 0; y < d.GetSize().cy; ++y)
            for (int x = 0; x < d.GetSize().cx; ++x)
                if (Dark(d, x, y)) {
                    r.left = std::min(r.left, x);
                    r.top = std::min(r.top, y);
                    r.right = std::max(r.right, x + 1);
                    r.bottom = std::max(r.bottom, y + 1);
                }
        return r;
    };
    const CRect flat = box(*dc);
    ASSERT_GT(flat.right, 0);
    EXPECT_GE(flat.left, 10);
    EXPECT_LE(flat.right, 10 + ext.cx);
    EXPECT_GE(flat.top, 10);
    EXPECT_LE(flat.bottom, 10 + ext.cy);
    EXPECT_GT(flat.Width(), flat.Height());

    // Escapement 900: the line runs upwards from the reference point.
    auto up = Mono(400, 400);
    lf.lfEscapement = 900;
    up->SelectFont(lf);
    up->SetBkMode(TRANSPARENT);
    up->TextOut(100, 300, "HHHH");
    const CRect turned = box(*up);
    EXPECT_GT(turned.Height(), turned.Width());
    EXPECT_LE(turned.bottom, 300);
    EXPECT_GE(turned.left, 100);

    // Centre and baseline alignment: the glyphs stand on y, centred on x.
    auto centred = Mono(400, 200);
    lf.lfEscapement = 0;
    centred->SelectFont(lf);
    centred->SetBkMode(TRANSPARENT);
    EXPECT_EQ(centred->SetTextAlign(TA_CENTER | TA_BASELINE), TA_LEFT | TA_TOP);
    centred->TextOut(200, 100, "HHHH");
    const CRect c = box(*centred);
    EXPECT_LE(std::abs((c.left + c.right) / 2 - 200), 3);
    EXPECT_LE(c.bottom, 101);
    EXPECT_GE(c.bottom, 98);
    EXPECT_LT(c.top, 80);

    // A positive height is the cell height: ascent and descent together.
    LOGFONT cell = lf;
    cell.lfHeight = 50;
    centred->SelectFont(cell);
    const TEXTMETRIC tm = centred->GetTextMetrics();
    EXPECT_NEAR(tm.tmAscent + tm.tmDescent, 50, 2);
    cell.lfHeight = -50;
    centred->SelectFont(cell);
    EXPECT_GT(centred->GetTextMetrics().tmAscent + centred->GetTextMetrics().tmDescent, 50);

    // An ellipsis keeps a long line inside its box.
    auto clip = Mono(400, 100);
    clip->SelectFont(lf = LOGFONT{});
    clip->SetBkMode(TRANSPARENT);
    CRect r(0, 0, 60, 50);
    clip->DrawText("a very long comment line", r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    EXPECT_LE(box(*clip).right, 60);
}

// A printer-like paint device (a PDF page) and a painter that someone else
// began (a widget's paint event).
TEST(DeviceContextDevices, PaintDevicesAndActivePainters)
{
    EnsureGuiApp();
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        DeviceContext dc(&writer, true);
        ASSERT_TRUE(dc.IsValid());
        EXPECT_TRUE(dc.IsPrinting());
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 300);
        EXPECT_GT(dc.GetDeviceCaps(HORZRES), 1000);
        EXPECT_EQ(dc.GetImage(), nullptr);
        EXPECT_EQ(dc.GetPixel(0, 0), 0xFFFFFFFFu);
        dc.SelectPen(DcPen(PS_INSIDEFRAME, 6, 0));
        EXPECT_TRUE(dc.Ellipse(CRect(100, 100, 400, 300)));
        EXPECT_TRUE(dc.PatBlt(10, 10, 7, 7, DSTINVERT));
        QImage mask(4, 4, QImage::Format_RGB32);
        mask.fill(Qt::black);
        EXPECT_TRUE(dc.BitBlt(0, 0, 4, 4, mask, 0, 0, SRCAND));
    }
    EXPECT_TRUE(pdf.startsWith("%PDF"));

    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    painter.setPen(QPen(Qt::red, 5));
    {
        DeviceContext dc(&painter, 96, 96, false);
        ASSERT_TRUE(dc.IsValid());
        dc.FillSolidRect(CRect(0, 0, 5, 5), RGB(0, 0, 0));
        EXPECT_EQ(dc.GetSize(), CSize(20, 20));
    }
    EXPECT_EQ(painter.pen().width(), 5);  // the painter's state is back
    painter.end();
    EXPECT_EQ(img.pixel(4, 4), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(5, 5), qRgb(255, 255, 255));

    DeviceContext none(static_cast<QPainter*>(nullptr), 96, 96, false);
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.TextOut(0, 0, "x"));
}

// Character widths are kept per font once measured: what comes back is what
// measuring each character alone gives, for the code page and the faces in
// force at the time of the call.
TEST(DeviceContextText, KeptWidthsFollowFontCodePageAndFaces)
{
    EnsureGuiApp();
    auto dc = Mono(50, 50);
    auto alone = [&](const std::string& bytes, int cp) {
        QFont font = dc->MakeQFont(dc->GetFont());
        font.setKerning(false);
        const QFontMetrics fm(font);
        int w = 0;
        for (char c : bytes)
            w += fm.horizontalAdvance(CodePageToQString(std::string(1, c), cp));
        return w;
    };
    const std::string text = "Wi\xC0\xE9 1l";
    for (const char* face : {"DejaVu Sans", "Liberation Serif", "DejaVu Sans Mono"})
        for (int height : {-12, -40, 30}) {
            LOGFONT lf;
            lf.lfHeight = height;
            lf.SetFaceName(face);
            dc->SelectFont(lf);
            for (int cp : {1252, 1251}) {
                SetSystemCodePage(cp);
                for (int round = 0; round < 2; ++round) {
                    const std::vector<TextCharacter> chars = MeasureTextCharacters(*dc, text);
                    ASSERT_EQ(chars.size(), text.size());
                    int sum = 0;
                    for (const TextCharacter& c : chars)
                        sum += c.width;
                    EXPECT_EQ(sum, alone(text, cp)) << face << " " << height << " cp " << cp;
                    EXPECT_EQ(GetTextExtentExtra(*dc, text, 3).cx, sum + 3 * int(text.size()));
                }
            }
        }
    SetSystemCodePage(1252);
    // Bold is another font.
    LOGFONT lf;
    lf.lfHeight = -40;
    lf.SetFaceName("DejaVu Sans");
    dc->SelectFont(lf);
    const int regular = GetTextExtentExtra(*dc, "WWWW").cx;
    lf.lfWeight = FW_BOLD;
    dc->SelectFont(lf);
    EXPECT_EQ(GetTextExtentExtra(*dc, "WWWW").cx, alone("WWWW", 1252));
    EXPECT_NE(GetTextExtentExtra(*dc, "WWWW").cx, regular);
}
