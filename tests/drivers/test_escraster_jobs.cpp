// Whole jobs of the ESC raster driver: byte for byte against the files of
// tests/data/escraster, turned back into pictures by a decoder of the raster
// lines with the barcodes read by zxing-cpp, and the line forms, the
// set-up commands and the graphics the driver keeps.
//
// MX_UPDATE_GOLDEN=1 rewrites the files from what the driver writes now.
#include "drivers/escraster/escraster.h"

#include "label_jobs_support.h"
#include "print/settingblock.h"
#include "support/qt_text_renderer.h"
#include "support/zxing_decode.h"

#include <gtest/gtest.h>
#include <QImage>

#include <functional>

namespace {

namespace Sym = barcode::SymbologyId;
namespace S = EscRasterSetting;
using namespace jobtest;

constexpr const char* kPrinter = "raster";

// The pictures of a raster job, one per form feed: rows of bytes, set bits
// printed. `ok` is false when the stream holds anything but the commands the
// driver writes.
struct RasterPictures {
    bool ok = true;
    std::vector<std::vector<std::string>> pages;
    std::vector<std::string> commands;  // the set-up commands, in order
};

// `bandBytes`: the band's width in bytes, by which full-width lines are centred.
RasterPictures DecodeRaster(const std::string& job, int xDpi, int bandBytes)
{
    const size_t pad = size_t((104 - std::min(bandBytes, 104)) / 2);
    RasterPictures out;
    std::vector<std::string> rows;
    size_t i = 0;
    auto digits = [&](size_t count) {
        std::string d = job.substr(i, count);
        i += count;
        return d;
    };
    while (i < job.size()) {
        const char c = job[i++];
        if (c == '\x0C') {
            out.pages.push_back(std::move(rows));
            rows.clear();
            continue;
        }
        if (c != '\x1B' || i >= job.size()) {
            out.ok = false;
            return out;
        }
        const char cmd = job[i++];
        switch (cmd) {
        case 'G': {
            const std::string count = digits(2);
            const int n = int(std::strtol(count.c_str(), nullptr, xDpi == 203 ? 10 : 16));
            rows.push_back(job.substr(i, size_t(n)));
            i += size_t(n);
            break;
        }
        case 'L':
            rows.push_back(job.substr(i + pad, 104 - pad));
            i += 104;
            break;
        case 'M': {
            size_t end = i;
            while (end < job.size() && (job[end] == '-' || (job[end] >= '0' && job[end] <= '9')))
                ++end;
            out.commands.push_back("M" + job.substr(i, end - i));
            i = end;
            break;
        }
        case 'R':
        case 'H':
        case 'f':
            out.commands.push_back(std::string(1, cmd) + digits(2));
            break;
        case 'T':
            out.commands.push_back(std::string(1, cmd) + digits(1));
            break;
        case 'q': {
            std::string q = "q" + digits(3);
            if (job.compare(i, 5, ",000-") == 0)
                q += digits(5);
            out.commands.push_back(q);
            break;
        }
        default:
            out.ok = false;
            return out;
        }
    }
    if (!rows.empty())
        out.ok = false;  // lines without their form feed
    return out;
}

QImage PagePicture(const std::vector<std::string>& rows, int widthDots)
{
    QImage img(widthDots, int(rows.size()), QImage::Format_Grayscale8);
    img.fill(255);
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; x < widthDots && size_t(x / 8) < rows[size_t(y)].size(); ++x)
            if (static_cast<unsigned char>(rows[size_t(y)][size_t(x / 8)]) & (0x80 >> (x % 8)))
                img.setPixel(x, y, qRgb(0, 0, 0));
    return img;
}

void RasterLabel(LabelBuilder& b, int dpi, int width, int height, int columns, int copies, int quantity)
{
    b.Format(kPrinter, LanguageEscRaster, dpi, width, height, columns, copies, quantity);
}

// What a label's job decodes to.
struct Decoded {
    size_t pages;
    int widthDots;
    const char* format;
    const char* text;
    std::vector<std::string> commands;  // of the first row
};

struct LabelCase {
    const char* name;
    int dpi;
    std::function<void(LabelBuilder&)> build;
    Decoded expect;
};

const LabelCase kLabels[] = {
    {"copies", 203,
     [](LabelBuilder& b) {
         // One column and three copies: three labels.
         RasterLabel(b, 203, 6000, 3000, 1, 3, 1);
         b.Box(CRect(100, 100, 5900, 2900), 40);
         b.Barcode(CPoint(500, 500), Sym::Code128, "MX-RASTER-1", PlacementNone);
     },
     {3, LengthToDots(6000, 203), "Code128", "MX-RASTER-1", {"M24", "T0", "H00"}}},
    {"columns_300", 300,
     [](LabelBuilder& b) {
         // Two columns at 300 dpi, three labels: a row of two, then one.
         RasterLabel(b, 300, 4000, 3000, 2, 1, 3);
         b.Barcode(CPoint(400, 400), Sym::QrCode, "https://example.com/r/7", PlacementNone);
         DevModeBlock dm = DevModeBlock::Create("raster", 0x47C);
         dm.SetDriverVersion(0x500);
         dm.SetByte(0x514, 12);
         dm.SetByte(0x515, 1);
         dm.SetDword(0xA0, 1);
         b.Doc().GetLabelFormat().SetDevMode(dm);
     },
     {2, LengthToDots(8200, 300), "QRCode", "https://example.com/r/7", {"M13", "T1", "q033", "H12"}}},
    {"wide_203", 203,
     [](LabelBuilder& b) {
         // 100 mm at 203 dpi: rows of 100 bytes, those inside the frame sent
         // as full-width lines.
         RasterLabel(b, 203, 10000, 3000, 1, 1, 1);
         b.Box(CRect(100, 100, 9900, 2900), 40);
         b.Barcode(CPoint(4000, 800), Sym::Code128, "WIDE-100", PlacementNone);
     },
     {1, LengthToDots(10000, 203), "Code128", "WIDE-100", {"M04", "T0", "H00"}}},
};

class EscRasterJobs : public LabelJobsTest {
protected:
    static std::string Job(const LabelCase& c) { return LabelJob(kPrinter, LanguageEscRaster, c.dpi, c.build); }
};

TEST_F(EscRasterJobs, GoldenJobsDecodeToTheirLabels)
{
    ExpectGoldenJobs(kLabels, GoldenFiles{"escraster", ".esc"}, Job, [](const LabelCase& c, const std::string& job) {
        const Decoded& expect = c.expect;
        EXPECT_EQ(job.back(), '\x0C') << "the job ends with its form feed, no lone ESC";
        const RasterPictures pictures = DecodeRaster(job, c.dpi, (expect.widthDots + 7) / 8);
        ASSERT_TRUE(pictures.ok);
        ASSERT_EQ(pictures.pages.size(), expect.pages);
        EXPECT_EQ(std::vector<std::string>(pictures.commands.begin(),
                                           pictures.commands.begin() + long(expect.commands.size())),
                  expect.commands);
        if (std::string(c.name) == "wide_203")
            EXPECT_NE(job.find("\x1BL"), std::string::npos);
        for (const auto& page : pictures.pages) {
            EXPECT_EQ(int(page.size()), LengthToDots(3000, c.dpi));
            const QImage picture = PagePicture(page, expect.widthDots);
            mxtest::DecodeOptions o;
            o.format = expect.format;
            const mxtest::DecodeResult read = mxtest::DecodeImage(picture, o);
            EXPECT_TRUE(read.ok) << read.error;
            EXPECT_EQ(read.text, expect.text);
        }
    });
}

TEST(EscRasterLines, LineFormsAndTheHeadsWidth)
{
    std::vector<uint8_t> row(130, 0);
    EXPECT_EQ(EncodeEscRasterRow(row.data(), 100, 203), std::string("\x1BG00"));
    row[97] = 0x81;  // the 98th byte
    const std::string g98 = EncodeEscRasterRow(row.data(), 100, 203);
    EXPECT_EQ(g98.substr(0, 4), "\x1BG98");
    EXPECT_EQ(g98.size(), 4u + 98u);
    row[98] = 0x01;  // the 99th: two zero bytes before, three after
    const std::string l99 = EncodeEscRasterRow(row.data(), 100, 203);
    ASSERT_EQ(l99.size(), 2u + 104u);
    EXPECT_EQ(l99.substr(0, 2), "\x1BL");
    EXPECT_EQ(l99.substr(2, 2), std::string(2, '\0'));
    EXPECT_EQ(l99[2 + 2 + 98], '\x01');
    EXPECT_EQ(l99.substr(2 + 2 + 99), std::string(3, '\0'));
    // Two full-width lines of one band start at the same dot, whatever their length.
    std::vector<uint8_t> shorter(100, 0);
    shorter[101 - 2] = 0x01;  // the 100th byte
    EXPECT_EQ(EncodeEscRasterRow(shorter.data(), 100, 203).substr(0, 4), l99.substr(0, 4));
    EXPECT_EQ(EncodeEscRasterRow(shorter.data(), 100, 203)[2 + 2 + 99], '\x01');
    // A line wider than the head is cut to its 104 bytes.
    row[120] = 0xFF;
    const std::string cut = EncodeEscRasterRow(row.data(), 130, 203);
    EXPECT_EQ(cut.size(), 2u + 104u);
    // At 300 dpi the count is hexadecimal: 26 bytes are "1A".
    std::vector<uint8_t> r300(40, 0);
    r300[25] = 0x10;
    EXPECT_EQ(EncodeEscRasterRow(r300.data(), 40, 300).substr(0, 4), "\x1BG1A");
    std::vector<uint8_t> wide(300, 0xFF);
    EXPECT_EQ(EncodeEscRasterRow(wide.data(), 300, 300).size(), 4u + 255u);

    EXPECT_EQ(EscRasterCentring(6000), 24);
    EXPECT_EQ(EscRasterCentring(11000), -1);
}

TEST(EscRasterDriver, SetUpCommandsAndKeptGraphics)
{
    ScopedPrinter printer(kPrinter, LanguageEscRaster, 203);
    CMXDoc doc;
    LabelBuilder b(doc);
    RasterLabel(b, 203, 11000, 3000, 1, 1, 1);
    auto* d = dynamic_cast<CPrnDriverEscRaster*>(GetPrnDriver(doc));
    ASSERT_NE(d, nullptr);
    CPrnSettingBlock& s = d->GetPrinterSettings();
    s.Clear();
    s.Set(S::AfterPrint, 1);
    s.Set(S::AfterPrintValue, 7);
    s.Set(S::Method, 3);
    s.Set(S::Media, 2);
    s.Set(S::Darkness, 5);
    d->WriteJobHeader(nullptr);
    EXPECT_EQ(d->RowCommands(), "\x1BR07\x1BM-1\x1Bq030,000-\x1BH05");

    MonoBitmap first(16, 2), second(8, 1);
    d->DownloadGraphic(nullptr, "G1", first);
    d->DownloadGraphic(nullptr, "G1", second);
    ASSERT_EQ(d->m_graphics.size(), 1u);
    EXPECT_EQ(d->m_graphics[0]->m_nWidth, 8);
    EXPECT_EQ(d->m_graphics[0]->m_nHeight, 1);
    EXPECT_EQ(d->EmitGraphic(nullptr, nullptr, 0, 0, "G2"), 0);
    EXPECT_EQ(d->EmitGraphic(nullptr, nullptr, 0, 0, "G1"), 1);
}

}  // namespace

std::vector<jobtest::NamedLabel> jobtest::EscRasterLabels()
{
    return NamedLabels(kLabels);
}
