// The layout picture: its scale and scaled geometry for sheets, rolls, blocks
// and tiny stock; the picture itself checked pixel by pixel (labels where the
// format puts them, the grey before the start label, the numbers, a roll
// strip), and a click that picks the start label, also in the Print dialog.
#include "dialogs/layoutpreview.h"
#include "dialogs/printdlg.h"
#include "model/document.h"
#include "model/labelformat.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// These tests check the layout picture in two ways: they compare the geometry the preview computes
// with numbers worked out by hand, and they grab the widget into an image and read single pixels.
// A label format is filled by MakeSheet or MakeRoll and handed to the preview by pointer; the
// geometry and the picture are read only after that. The last two tests send mouse clicks and read
// the start label back from the same format. Every test makes sure of the application object
// first, because Qt widgets cannot be created without one.
void EnsureApplication()
{
    // Qt allows one application object per process, so whichever test runs first creates it and
    // the others reuse it.
    if (QCoreApplication::instance())
        return;
    // QApplication keeps references to argc and argv, so they are static and stay valid as long as
    // the application does.
    static int argc = 1;
    static char name[] = "test_mx_dialogs";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

// A sheet printed through the system driver.
void MakeSheet(CLabelFormat& f, int columns, int rows)
{
    f.m_nPrinterLanguage = 0;
    // Lengths are in hundredths of a millimetre. Three columns reach 400 + 3 * 6000 + 2 * 500 =
    // 19400 of 21000, and four rows reach 550 + 4 * 6500 + 3 * 600 = 28350 of 29700, so a 3 by 4
    // sheet fits.
    f.m_nPageWidth = 21000;
    f.m_nPageHeight = 29700;
    f.m_nColumns = columns;
    f.m_nRows = rows;
    f.m_nLabelWidth = 6000;
    f.m_nLabelHeight = 6500;
    f.m_nHGap = 500;
    f.m_nVGap = 600;
    f.m_nLeftMargin = 400;
    f.m_nTopMargin = 550;
    f.m_nLabelShape = 0;
    f.m_nHoleShape = 0;
}

// A roll on a label printer printing in its own language.
void MakeRoll(CLabelFormat& f, int width, int height, int gap, int pageWidth)
{
    f.m_nPrinterLanguage = 1;
    f.SetSetting(259, "");
    f.m_nLabelWidth = width;
    f.m_nLabelHeight = height;
    f.m_nVGap = gap;
    f.m_nHGap = 0;
    f.m_nPageWidth = pageWidth;
    // One row without margins leaves the repeat of the strip to the label height and the gap
    // alone: 7000 + 300 gives a period of 7300.
    f.m_nColumns = 1;
    f.m_nRows = 1;
    f.m_nLeftMargin = 0;
    f.m_nTopMargin = 0;
}

QImage Picture(CLayoutPreview& preview)
{
    // grab() renders the widget without showing it. RGB32 makes every pixel opaque, so it can be
    // compared directly with QColor::rgb().
    return preview.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool IsDark(QRgb c)
{
    // Both label fills, white and before-start grey, must stay at 100 or above, or the counts of
    // dark pixels would take them for digits.
    return qGray(c) < 100;
}

int DarkPixels(const QImage& img, const QRect& r)
{
    int n = 0;
    // QRect's bottom() and right() are the last pixels inside the rectangle, hence the inclusive
    // loops.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += IsDark(img.pixel(x, y)) ? 1 : 0;
    return n;
}

TEST(LayoutPreview, ScaleAndDrawingOfSheetsRollsAndTinyStock)
{
    EnsureApplication();
    struct Case {
        const char* what;
        std::function<void(CLabelFormat&)> make;
        // A rollRows of -1 skips the exact row checks and asks only for a usable period; 0 is a
        // real expectation, used for sheets.
        int scale, drawnHeight, rollRows, firstAbove;
    };
    const Case cases[] = {
        // A4: max(21000 / 200, 29700 / 200) = max(105, 148).
        {"A4 sheet", [](CLabelFormat& f) { MakeSheet(f, 3, 4); }, 148, 200, 0, 0},
        // 100 x 70 mm roll, 3 mm gap, 104 mm page: max(52, 2 * 7000 / 200 = 70);
        // height' 100, gap' 4, period 104, one fits, 4 < 50: three rows, 54 above.
        {"roll", [](CLabelFormat& f) { MakeRoll(f, 10000, 7000, 300, 10400); }, 70, 200, 3, 54},
        // Stock below 200 LabelUnit: at least one LabelUnit per pixel.
        {"tiny sheet",
         [](CLabelFormat& f) {
             // MakeSheet fills in A4 first and the lines below shrink it. In whole numbers max(150
             // / 200, 120 / 200) is 0, so the expected scale of 1 proves the lower limit, and 120
             // units are drawn as 120 pixels.
             MakeSheet(f, 1, 1);
             f.m_nPageWidth = 150;
             f.m_nPageHeight = 120;
             f.m_nLabelWidth = 100;
             f.m_nLabelHeight = 80;
             f.m_nHGap = 0;
             f.m_nVGap = 0;
             f.m_nLeftMargin = 10;
             f.m_nTopMargin = 10;
         },
         1, 120, 0, 0},
        // A one-unit roll label without gap: a period of at least one pixel.
        {"tiny roll", [](CLabelFormat& f) { MakeRoll(f, 1, 1, 0, 1); }, 1, 200, -1, -1},
        {"zero roll", [](CLabelFormat& f) { MakeRoll(f, 0, 0, 0, 0); }, 1, 200, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLabelFormat f;
        c.make(f);
        CLayoutPreview preview;
        preview.SetLabelFormat(&f);
        const CLayoutPreview::Geometry& g = preview.GetGeometry();
        EXPECT_EQ(g.scale, c.scale);
        EXPECT_EQ(g.drawnHeight, c.drawnHeight);
        // The page is centred in a picture 200 pixels wide, the half rounded down: a drawn width
        // of 142 would start at 29.
        EXPECT_EQ(g.xOffset, (200 - g.drawnWidth) / 2);
        if (c.rollRows >= 0) {
            EXPECT_EQ(g.rollRows, c.rollRows);
            EXPECT_EQ(g.rollFirstAbove, c.firstAbove);
        } else {
            // With a period of 0 all rows of the strip would lie on one spot and stepping by it
            // would never reach the bottom.
            EXPECT_GE(g.rollPeriod, 1);
        }
        EXPECT_FALSE(Picture(preview).isNull());  // painting a tiny strip ends
    }
}

TEST(LayoutPreview, SheetLabelsLieWhereTheFormatPutsThem)
{
    EnsureApplication();
    CLabelFormat f;
    MakeSheet(f, 3, 4);
    // The start label counts from 0, so 4 is the second label of the second row, and labels 0 to 3
    // come before it.
    f.m_nStartLabel = 4;
    CLayoutPreview preview;
    preview.SetLabelFormat(&f);
    preview.SetMarkBeforeStart(true);
    const CLayoutPreview::Geometry& g = preview.GetGeometry();
    // The pixel lengths below hold only at this scale, so the test stops here if it differs.
    ASSERT_EQ(g.scale, 148);
    // Scaled lengths, rounded: 6000 -> 41, 6500 -> 44, 500 -> 3, 600 -> 4, 400 -> 3, 550 -> 4.
    const int w = 41, h = 44, hg = 3, vg = 4, left = 3, top = 4;
    ASSERT_EQ(g.labelWidth, w);
    ASSERT_EQ(g.labelHeight, h);
    const QImage img = Picture(preview);
    const QColor face = preview.palette().color(QPalette::Button);
    EXPECT_EQ(img.pixel(1, 100), face.rgb()) << "outside the page";
    EXPECT_EQ(img.pixel(g.xOffset + 1, g.yOffset + 1), CLayoutPreview::kPageColour.rgb()) << "the page margin";
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // Labels run along the rows. Label 4 is column 1, row 1, and lies 3 + 44 = 47 pixels right
        // of and 4 + 48 = 52 pixels below the page corner.
        const int c = i % 3, r = i / 3;
        const int x = g.xOffset + left + c * (w + hg), y = g.yOffset + top + r * (h + vg);
        const CPoint at = preview.GetLabelPoint(i);
        EXPECT_EQ(at.x, x);
        EXPECT_EQ(at.y, y);
        EXPECT_TRUE(IsDark(img.pixel(x, y))) << "the outline";
        const QColor fill = i < 4 ? CLayoutPreview::kBeforeStartColour : CLayoutPreview::kLabelColour;
        // Two pixels in from the corner is past the outline; the second probe, near the bottom
        // edge, must also stay clear of the number.
        EXPECT_EQ(img.pixel(x + 2, y + 2), fill.rgb());
        EXPECT_EQ(img.pixel(x + w / 2, y + h - 3), fill.rgb());
        // Numbers from 1 at the start label; none on the grey labels.
        const QRect inside(x + 2, y + 2, w - 4, h - 4);
        // The rectangle leaves out the outline, so dark pixels inside it can only come from a
        // number.
        EXPECT_EQ(DarkPixels(img, inside) > 0, i >= 4);
        EXPECT_EQ(preview.LabelNumber(i), i >= 4 ? i - 3 : 0);
    }
    // Without marking every label is white and numbered from 1.
    preview.SetMarkBeforeStart(false);
    const QImage plain = Picture(preview);
    const CPoint first = preview.GetLabelPoint(0);
    // The format still starts at label 4; only the marking was switched off, so the flag alone
    // turns label 0 from grey to white.
    EXPECT_EQ(plain.pixel(first.x + 2, first.y + 2), CLayoutPreview::kLabelColour.rgb());
    EXPECT_GT(DarkPixels(plain, QRect(first.x + 2, first.y + 2, w - 4, h - 4)), 0);
}

TEST(LayoutPreview, BlocksTakeTheBlockGapAtTheirBoundary)
{
    EnsureApplication();
    CLabelFormat f;
    MakeSheet(f, 4, 4);
    f.m_nLabelWidth = 4000;
    f.m_nLabelHeight = 4000;
    f.m_nHGap = 200;
    f.m_nVGap = 200;
    f.m_blockLayout.enabled = 1;
    f.m_blockLayout.blockFirst = 0;  // positions across the sheet, as the cells lie
    f.m_blockLayout.rowsPerBlock = 2;
    f.m_blockLayout.columnsPerBlock = 2;
    f.m_blockLayout.blockHGap = 3000;
    f.m_blockLayout.blockVGap = 3000;
    CLayoutPreview preview;
    preview.SetLabelFormat(&f);
    const CLayoutPreview::Geometry& g = preview.GetGeometry();
    const int w = g.labelWidth, gap = g.hGap, block = g.blockHGap;
    // If the two gaps were equal after scaling, the distances below could not tell a block
    // boundary from a label gap.
    ASSERT_GT(block, gap);
    // Across the top row: label gap, block gap after the second column, label gap.
    const int x0 = preview.GetLabelPoint(0).x;
    // At scale 148 a label is 27 pixels, the label gap 1 and the block gap 20, which puts the
    // columns at 28, 75 and 103.
    EXPECT_EQ(preview.GetLabelPoint(1).x - x0, w + gap);
    EXPECT_EQ(preview.GetLabelPoint(2).x - x0, 2 * w + gap + block);
    EXPECT_EQ(preview.GetLabelPoint(3).x - x0, 3 * w + 2 * gap + block);
    // With four columns label 8 opens the third row, the first one below the block boundary.
    const CPoint second = preview.GetLabelPoint(8);  // third row
    EXPECT_EQ(second.y - preview.GetLabelPoint(0).y, 2 * g.labelHeight + g.vGap + g.blockVGap);
}

TEST(LayoutPreview, ARollStripRepeatsAndNumbersItsMiddleRows)
{
    EnsureApplication();
    CLabelFormat f;
    MakeRoll(f, 10000, 7000, 300, 10400);
    f.m_nColumns = 1;
    CLayoutPreview preview;
    preview.SetLabelFormat(&f);
    const CLayoutPreview::Geometry& g = preview.GetGeometry();
    const QImage img = Picture(preview);
    const int x = g.xOffset + g.leftMargin;
    // Rows at -54, 50 and 154: the middle one whole and numbered, the strip
    // page-coloured in the 4-pixel gaps.
    EXPECT_TRUE(IsDark(img.pixel(x + 5, 50)));
    EXPECT_EQ(img.pixel(x + 5, 52), CLayoutPreview::kLabelColour.rgb());
    // The first row covers -54 to 45 and the middle one starts at 50, so 47 lies in the gap
    // between them.
    EXPECT_EQ(img.pixel(x + 5, 47), CLayoutPreview::kPageColour.rgb()) << "gap above the middle row";
    EXPECT_EQ(img.pixel(x + 5, 20), CLayoutPreview::kLabelColour.rgb()) << "the first row, cut by the top";
    EXPECT_EQ(img.pixel(x + 5, 180), CLayoutPreview::kLabelColour.rgb()) << "the third row";
    EXPECT_GT(DarkPixels(img, QRect(x + 3, 53, g.labelWidth - 6, g.labelHeight - 6)), 0) << "number 1";
    EXPECT_EQ(DarkPixels(img, QRect(x + 3, 2, g.labelWidth - 6, 40)), 0) << "the first row is not numbered";
    EXPECT_EQ(DarkPixels(img, QRect(x + 3, 157, g.labelWidth - 6, 40)), 0) << "the last row is not numbered";
}

TEST(LayoutPreview, AClickPicksTheStartLabelOnlyWhenPickingIsOn)
{
    EnsureApplication();
    CLabelFormat f;
    MakeSheet(f, 3, 4);
    CLayoutPreview preview;
    preview.SetLabelFormat(&f);
    preview.SetMarkBeforeStart(true);
    QSignalSpy picked(&preview, &CLayoutPreview::StartLabelPicked);
    const CPoint fifth = preview.GetLabelPoint(4);
    preview.EnableStartLabelPick(false);
    QTest::mouseClick(&preview, Qt::LeftButton, {}, QPoint(fifth.x + 5, fifth.y + 5));
    // The same click is sent with picking off and then on, so only the switch can explain the
    // different outcome.
    EXPECT_EQ(f.m_nStartLabel, 0);
    preview.EnableStartLabelPick(true);
    QTest::mouseClick(&preview, Qt::LeftButton, {}, QPoint(fifth.x + 5, fifth.y + 5));
    EXPECT_EQ(f.m_nStartLabel, 4);
    ASSERT_EQ(picked.count(), 1);
    // A click on the page between labels changes nothing.
    QTest::mouseClick(&preview, Qt::LeftButton, {}, QPoint(preview.GetGeometry().xOffset + 1, 100));
    EXPECT_EQ(f.m_nStartLabel, 4);
}

TEST(LayoutPreview, ThePrintDialogPicksTheStartLabelIntoTheLabelFormat)
{
    EnsureApplication();
    CMXDoc doc;
    CLabelFormat& f = doc.GetLabelFormat();
    MakeSheet(f, 3, 4);
    f.m_nStartLabel = 0;
    // The value stays -1 if the runner never reaches the colour check, which fails the expectation
    // at the end.
    int shownGrey = -1;
    const ModalDialogRunner old = SetModalDialogRunner([&](QDialog& d) {
        auto& dlg = static_cast<CPrnPrintDlg&>(d);
        auto* preview = dlg.FindControl<CLayoutPreview>(CPrnPrintDlg::kPreviewId);
        // The dialog is not shown on screen here, so the question is whether the preview would be
        // visible once its dialog is.
        if (!preview || !preview->isVisibleTo(&dlg))
            return int(QDialog::Rejected);
        const CPoint fifth = preview->GetLabelPoint(4);
        QTest::mouseClick(preview, Qt::LeftButton, {}, QPoint(fifth.x + 5, fifth.y + 5));
        const QImage img = Picture(*preview);
        const CPoint first = preview->GetLabelPoint(0);
        // The label before the new start must turn grey at once, while the dialog is still open.
        shownGrey = img.pixel(first.x + 2, first.y + 2) == CLayoutPreview::kBeforeStartColour.rgb() ? 1 : 0;
        QTest::mouseClick(dlg.FindControl<QPushButton>(DialogIds::OK), Qt::LeftButton);
        return d.result();
    });
    CPrnPrintDlg dlg;
    dlg.m_pDoc = &doc;
    dlg.m_pLabelFormat = &f;
    EXPECT_EQ(dlg.DoModal(), 1);
    // The runner captures locals of this test by reference, so the previous one must be back
    // before they go out of scope.
    SetModalDialogRunner(old);
    EXPECT_EQ(shownGrey, 1);
    EXPECT_EQ(f.m_nStartLabel, 4);
}

}  // namespace
