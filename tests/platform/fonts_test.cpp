#include "platform/fonts.h"

#include "platform/codepage.h"
#include "platform/dc.h"
#include "platform/dc_text.h"
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

void EnsureGuiApp()
{
    if (!QGuiApplication::instance()) {
        static int argc = 1;
        static char name[] = "fonts_test";
        static char* argv[] = {name, nullptr};
        static QGuiApplication* app = new QGuiApplication(argc, argv);
        (void)app;
    }
}

const char* const kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char* const kOcrB = "/usr/share/fonts/opentype/ocr-b/OCRB.otf";

std::vector<int> Charsets(uint32_t r1, uint32_t r2, bool symbol)
{
    std::vector<int> out;
    for (const CharsetReport& r : CharsetsFromCodePages(r1, r2, symbol))
        out.push_back(r.charset);
    return out;
}

}  // namespace

TEST(FontCodePages, RangesGiveCharsetsInBitOrder)
{
    struct Case {
        uint32_t r1;
        bool symbol;
        std::vector<int> charsets;
    };
    const Case cases[] = {
        // Liberation Sans: Latin 1, Latin 2, Cyrillic, Greek, Turkish, Hebrew,
        // Baltic, Vietnamese, Mac and OEM (not a charset of its own).
        {0x600001BF, false, {0, 238, 204, 161, 162, 177, 186, 163, 77}},
        {0x00000001, false, {0}},
        {0x00000040, false, {178}},
        {0x003F0000, false, {222, 128, 134, 129, 136, 130}},
        {0x80000000, false, {2}},
        // No Windows code page: the cmap decides.
        {0, false, {0}},
        {0, true, {2}},
        {0x20000000, false, {0, 77}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Charsets(c.r1, 0, c.symbol), c.charsets) << std::hex << c.r1;
    EXPECT_STREQ(CharsetScriptName(0), "Western");
    EXPECT_STREQ(CharsetScriptName(238), "Central European");
    EXPECT_STREQ(CharsetScriptName(134), "CHINESE_GB2312");
    EXPECT_STREQ(CharsetScriptName(2), "Symbol");
    EXPECT_STREQ(CharsetScriptName(99), "");
}

TEST(FontFiles, Os2MetricsOfTheInstalledFaces)
{
    FontFileInfo sans;
    ASSERT_TRUE(ReadFontFile(kLiberationSans, 0, sans));
    EXPECT_EQ(sans.faceName, "Liberation Sans");
    EXPECT_TRUE(sans.sfnt);
    EXPECT_FALSE(sans.cff);
    EXPECT_EQ(sans.unitsPerEm, 2048);
    EXPECT_EQ(sans.avgCharWidth, 1187);
    EXPECT_EQ(sans.codePageRange1, 0x600001BFu);
    EXPECT_FALSE(sans.bold);

    FontFileInfo ocrb;
    ASSERT_TRUE(ReadFontFile(kOcrB, 0, ocrb));
    EXPECT_TRUE(ocrb.cff);
    EXPECT_EQ(ocrb.avgCharWidth, 723);
    const std::vector<FontFaceReport> reports = FaceReportsFor(ocrb, kOcrBFaceName);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].logFont.FaceName(), kOcrBFaceName);
    EXPECT_EQ(reports[0].script, "Western");
    EXPECT_TRUE(reports[0].metrics.ntmFlags & NTM_PS_OPENTYPE);
    EXPECT_EQ(reports[0].metrics.tmAveCharWidth, 723);
    EXPECT_EQ(reports[0].metrics.ntmSizeEM, 1000u);

    // Sans serif, variable pitch; the monospaced face is modern and fixed.
    const std::vector<FontFaceReport> sansReports = FaceReportsFor(sans, "Liberation Sans");
    ASSERT_FALSE(sansReports.empty());
    EXPECT_EQ(sansReports[0].logFont.lfPitchAndFamily, 0x22);
    EXPECT_EQ(sansReports[0].metrics.tmPitchAndFamily, 0x27);
    FontFileInfo mono;
    ASSERT_TRUE(ReadFontFile("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", 0, mono));
    EXPECT_TRUE(IsFixedPitch(mono));
    EXPECT_EQ(FaceReportsFor(mono, "Liberation Mono")[0].logFont.lfPitchAndFamily, 0x31);
    EXPECT_EQ(FaceReportsFor(mono, "Liberation Mono")[0].metrics.tmPitchAndFamily, 0x36);

    FontFileInfo missing;
    EXPECT_FALSE(ReadFontFile("/nonexistent/font.ttf", 0, missing));
}

TEST(FontEnumeration, OneReportPerFaceAndCharset)
{
    const std::vector<FontFaceReport>& all = EnumerateFontFaces();
    ASSERT_FALSE(all.empty());
    std::set<std::string> seen;
    std::string previous;
    std::vector<int> sansCharsets;
    bool ocrb = false;
    bool ocra = false;
    for (const FontFaceReport& r : all) {
        const std::string face = r.logFont.FaceName();
        // Faces come in name order, each face's reports together.
        if (face != previous) {
            EXPECT_TRUE(seen.insert(face).second) << face;
            EXPECT_LT(previous, face);
            previous = face;
        }
        EXPECT_TRUE((r.fontType & TRUETYPE_FONTTYPE) || (r.metrics.ntmFlags & NTM_PS_OPENTYPE));
        EXPECT_FALSE(r.script.empty());
        if (face == "Liberation Sans")
            sansCharsets.push_back(r.logFont.lfCharSet);
        ocrb |= face == kOcrBFaceName;
        ocra |= face == kOcrAFaceName;
    }
    EXPECT_EQ(sansCharsets, (std::vector<int>{0, 238, 204, 161, 162, 177, 186, 163, 77}));
    EXPECT_TRUE(ocrb);
    EXPECT_TRUE(ocra);
    // Built once.
    EXPECT_EQ(&EnumerateFontFaces(), &all);
}

TEST(FontRegistration, LabelFacesResolveToInstalledFamilies)
{
    EnsureGuiApp();
    ASSERT_TRUE(RegisterApplicationFonts());
    EXPECT_EQ(OcrBFamily(), "OCR B");
    EXPECT_EQ(ResolveFontFamily("Arial"), "Liberation Sans");
    EXPECT_EQ(ResolveFontFamily("Courier New"), "Liberation Mono");
    EXPECT_EQ(ResolveFontFamily("Times New Roman"), "Liberation Serif");
    EXPECT_EQ(ResolveFontFamily(kOcrBFaceName), "OCR B");
    EXPECT_EQ(ApplicationFontFamily(kOcrAFaceName), "OCRA");
    EXPECT_EQ(ResolveFontFamily(kOcrAFaceName), "OCRA");
    EXPECT_EQ(ApplicationFontFamily("Arial"), "");
    // Qt draws the label faces with the installed OCR faces.
    for (const auto& [label, family] : {std::pair{kOcrBFaceName, "OCR B"}, std::pair{kOcrAFaceName, "OCRA"}}) {
        QFont font(QString::fromLatin1(label));
        font.setPixelSize(40);
        EXPECT_EQ(QFontInfo(font).family().toStdString(), family) << label;
    }
}

TEST(FontRegistration, AverageWidthAsGdiReportsIt)
{
    EnsureGuiApp();
    struct Case {
        const char* face;
        int avg;  // OS/2 xAvgCharWidth
        int em;
    };
    const Case cases[] = {{"Liberation Sans", 1187, 2048}, {"Arial", 1187, 2048}, {kOcrBFaceName, 723, 1000}};
    for (int pixels : {12, 28, 100}) {
        for (const Case& c : cases) {
            LOGFONT lf;
            lf.SetFaceName(c.face);
            lf.lfHeight = -pixels;
            const TEXTMETRIC tm = ScreenFontMetrics(lf);
            EXPECT_NEAR(tm.tmAveCharWidth, MulDiv(c.avg, pixels, c.em), 1) << c.face << " " << pixels;
            EXPECT_GE(tm.tmHeight, pixels);
        }
    }
}

TEST(DcText, ExtentsAndAdvances)
{
    EnsureGuiApp();
    auto dc = DeviceContext::CreateMonochrome(300, 60, 203, 203);
    LOGFONT lf;
    lf.SetFaceName("Liberation Mono");
    lf.lfHeight = -30;
    dc->SelectFont(lf);
    const std::vector<TextCharacter> chars = MeasureTextCharacters(*dc, "AVA");
    ASSERT_EQ(chars.size(), 3u);
    const int w = chars[0].width;
    EXPECT_GT(w, 0);
    EXPECT_EQ(GetTextExtentExtra(*dc, "AVA").cx, 3 * w);
    EXPECT_EQ(GetTextExtentExtra(*dc, "AVA", 4).cx, 3 * w + 12);
    EXPECT_EQ(GetTextExtentExtra(*dc, "").cx, 0);

    // Two letters 200 units apart: the second one's ink starts there.
    dc->SetBkMode(TRANSPARENT);
    ASSERT_TRUE(TextOutAdvances(*dc, 10, 10, "II", {200, 0}));
    const QImage* image = dc->GetImage();
    int first = -1, last = -1;
    for (int x = 0; x < image->width(); ++x) {
        for (int y = 0; y < image->height(); ++y) {
            if (qGray(image->pixel(x, y)) < 128) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    ASSERT_GE(first, 10);
    EXPECT_LT(first, 10 + w);
    EXPECT_GE(last, 210);
    EXPECT_LT(last, 210 + w);
    EXPECT_EQ(GetBkModeOf(*dc), TRANSPARENT);
    EXPECT_EQ(GetTextAlignOf(*dc), TA_LEFT | TA_TOP);
}

TEST(DcText, DoubleByteCharactersAreMeasuredWhole)
{
    EnsureGuiApp();
    const int saved = GetSystemCodePage();
    SetSystemCodePage(936);
    QImage image(10, 10, QImage::Format_RGB32);
    DeviceContext dc(&image, 96, 96);
    LOGFONT lf;
    lf.SetFaceName("Liberation Sans");
    lf.lfHeight = -20;
    dc.SelectFont(lf);
    const std::string text = "A\xD6\xD0" "B";  // A, one GBK character, B
    const std::vector<TextCharacter> chars = MeasureTextCharacters(dc, text);
    EXPECT_EQ(CountTextCharacters(text), 3);
    // A lead byte at the end is a character of its own, never read past.
    EXPECT_EQ(CountTextCharacters("A\xD6"), 2);
    SetSystemCodePage(saved);
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[1].pos, 1u);
    EXPECT_EQ(chars[1].len, 2u);
    EXPECT_EQ(chars[2].pos, 3u);
    EXPECT_GT(chars[1].width, 0);
}

namespace {
std::vector<std::string> Describe(const std::vector<FontFaceReport>& reports)
{
    std::vector<std::string> out;
    for (const FontFaceReport& r : reports) {
        const NEWTEXTMETRIC& m = r.metrics;
        out.push_back(r.logFont.FaceName() + "|" + r.script + "|" + std::to_string(r.fontType) + "|" +
                      std::to_string(r.logFont.lfCharSet) + "|" + std::to_string(r.logFont.lfPitchAndFamily) + "|" +
                      std::to_string(r.logFont.lfHeight) + "|" + std::to_string(r.logFont.lfWidth) + "|" +
                      std::to_string(m.tmAscent) + "|" + std::to_string(m.tmDescent) + "|" +
                      std::to_string(m.tmExternalLeading) + "|" + std::to_string(m.tmMaxCharWidth) + "|" +
                      std::to_string(m.tmWeight) + "|" + std::to_string(m.tmPitchAndFamily) + "|" +
                      std::to_string(m.ntmFlags) + "|" + std::to_string(m.ntmSizeEM));
        EXPECT_TRUE(r.metrics == m);
    }
    return out;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

// The faces come from the cache on a start where no font changed: no font
// file is opened, and the reports are the ones reading the fonts gives. A
// font whose size or time changed is read again, alone; a damaged cache is
// rebuilt.
TEST(FontEnumeration, CacheSparesOpeningUnchangedFonts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char* old = std::getenv("XDG_CACHE_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CACHE_HOME", dir.path().toUtf8().constData(), 1);
    const std::string cache = FontFaceCachePath();
    EXPECT_EQ(cache, dir.path().toStdString() + "/mervantix/fontfaces");

    RefreshFontFaces();
    int opened = FontFilesOpened();
    const std::vector<std::string> fresh = Describe(EnumerateFontFaces());
    const int files = FontFilesOpened() - opened;
    ASSERT_GT(files, 2);
    const std::string written = ReadAll(cache);
    ASSERT_FALSE(written.empty());

    RefreshFontFaces();
    opened = FontFilesOpened();
    EXPECT_EQ(Describe(EnumerateFontFaces()), fresh);
    EXPECT_EQ(FontFilesOpened(), opened) << "no font file is opened when nothing changed";
    EXPECT_EQ(ReadAll(cache), written) << "an unchanged cache is not written again";

    // One font's recorded size differs from the file's: that font alone is read.
    std::string edited = written;
    const size_t line = edited.find(kLiberationSans);
    ASSERT_NE(line, std::string::npos);
    const size_t sizeField = edited.find('\t', edited.find('\t', line) + 1) + 1;
    edited.insert(sizeField, "9");
    { std::ofstream(cache, std::ios::binary | std::ios::trunc) << edited; }
    RefreshFontFaces();
    opened = FontFilesOpened();
    EXPECT_EQ(Describe(EnumerateFontFaces()), fresh);
    EXPECT_EQ(FontFilesOpened() - opened, 1);

    // Damaged lines and a foreign file are read again from the fonts.
    for (const std::string& damage : {written.substr(0, written.size() / 2) + "\tx\n", std::string("garbage\n")}) {
        { std::ofstream(cache, std::ios::binary | std::ios::trunc) << damage; }
        RefreshFontFaces();
        EXPECT_EQ(Describe(EnumerateFontFaces()), fresh);
        RefreshFontFaces();
        opened = FontFilesOpened();
        EXPECT_EQ(Describe(EnumerateFontFaces()), fresh);
        EXPECT_EQ(FontFilesOpened(), opened);
    }

    if (old)
        setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
    RefreshFontFaces();
}
