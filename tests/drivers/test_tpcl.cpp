// The TPCL driver: whole jobs byte for byte (tests/data/tpcl) with the
// settings of each private DEVMODE layout, worked values of the language, "SG"
// graphics in nibble, hexadecimal and TOPIX form turned back into pictures by
// decoders written from the programming reference, field data that would end
// a command, and serial labels with copies.
//
// MX_UPDATE_GOLDEN=1 rewrites the golden files from what the driver writes now.
#include "drivers/tpcl/tpcl.h"

#include "native_support.h"
#include "print/prndriver.h"
#include "print/settingblock.h"
#include "support/zxing_decode.h"

#include <gtest/gtest.h>

namespace {

namespace Sym = barcode::SymbologyId;
namespace S = TpclSetting;
using namespace nativetest;

constexpr const char* kFont = "TEC Font B";

// ---- Readers of TPCL jobs ----

// One "SG" field: its place and size and its picture.
struct SgGraphic {
    int x = 0, y = 0, width = 0, fourth = 0, type = -1;
    MonoBitmap picture;
};

// TOPIX: a two-byte count, then per row either 0 (the row repeats the one
// before) or the level-1 byte of each 512-byte section, a level-2 byte per
// marked 64-byte block, a level-3 byte per marked 8-byte group and the marked
// bytes, which are XORed into the row before.
std::vector<std::vector<uint8_t>> DecodeTopix(const std::string& bytes, size_t n, size_t* used)
{
    std::vector<std::vector<uint8_t>> rows;
    if (bytes.size() < 2)
        return rows;
    const size_t count = (size_t(uint8_t(bytes[0])) << 8) | uint8_t(bytes[1]);
    size_t at = 2;
    const size_t end = 2 + count;
    std::vector<uint8_t> previous(n, 0);
    auto next = [&]() -> uint8_t { return at < end && at < bytes.size() ? uint8_t(bytes[at++]) : 0; };
    while (at < end) {
        std::vector<uint8_t> row = previous;
        for (size_t section = 0; section < n; section += 512) {
            const uint8_t level1 = next();
            for (int k = 0; k < 8; ++k) {
                if (!(level1 & (0x80 >> k)))
                    continue;
                const uint8_t level2 = next();
                for (int g = 0; g < 8; ++g) {
                    if (!(level2 & (0x80 >> g)))
                        continue;
                    const uint8_t level3 = next();
                    for (int i = 0; i < 8; ++i)
                        if (level3 & (0x80 >> i))
                            row[section + size_t(k) * 64 + size_t(g) * 8 + size_t(i)] ^= next();
                }
            }
        }
        rows.push_back(row);
        previous = row;
    }
    *used = end;
    return rows;
}

std::vector<SgGraphic> DecodeSg(const std::string& job)
{
    std::vector<SgGraphic> out;
    for (size_t at = job.find("{SG;"); at != std::string::npos; at = job.find("{SG;", at + 4)) {
        SgGraphic g;
        if (std::sscanf(job.c_str() + at + 4, "%4d,%4d,%4d,%4d,%1d,", &g.x, &g.y, &g.width, &g.fourth, &g.type) != 5)
            continue;
        const size_t data = at + 4 + 5 * 4 + 2;  // four numbers with their commas, the type and its comma
        const size_t n = size_t(g.width) / 8;
        std::vector<std::vector<uint8_t>> rows;
        size_t used = 0;
        if (g.type == 3) {
            rows = DecodeTopix(job.substr(data), n, &used);
        } else {
            const bool nibble = g.type == 0 || g.type == 4;
            for (int y = 0; y < g.fourth; ++y) {
                std::vector<uint8_t> row(n);
                for (size_t i = 0; i < n; ++i) {
                    if (nibble) {
                        const size_t c = data + (size_t(y) * n + i) * 2;
                        row[i] = uint8_t(((job[c] - '0') << 4) | (job[c + 1] - '0'));
                    } else {
                        row[i] = uint8_t(job[data + size_t(y) * n + i]);
                    }
                }
                rows.push_back(row);
            }
            used = n * size_t(g.fourth) * (nibble ? 2 : 1);
        }
        EXPECT_EQ(job.compare(data + used, 4, "|}\r\n"), 0) << "SG at " << at;
        g.picture = MonoBitmap(g.width, int(rows.size()));
        for (size_t y = 0; y < rows.size(); ++y)
            for (int x = 0; x < g.width; ++x)
                if (rows[y][size_t(x) / 8] & (0x80 >> (x % 8)))
                    g.picture.setDark(x, int(y));
        out.push_back(g);
    }
    return out;
}

// The decoded picture (whole bytes wide) holds the bitmap and nothing beside it.
bool HoldsPicture(const MonoBitmap& decoded, const MonoBitmap& bitmap)
{
    if (decoded.height() != bitmap.height() || decoded.width() != (bitmap.width() + 7) / 8 * 8)
        return false;
    for (int y = 0; y < decoded.height(); ++y)
        for (int x = 0; x < decoded.width(); ++x)
            if (decoded.isDark(x, y) != (x < bitmap.width() && bitmap.isDark(x, y)))
                return false;
    return true;
}

// The labels a job prints, as the values of its first text field: each issue
// "XS;I,<count>" prints <count> labels, label k with the field's data plus k
// times its increment.
std::vector<std::string> PrintedValues(const std::string& job)
{
    std::vector<std::string> labels;
    size_t from = 0;
    for (size_t xs = job.find("{XS;I,"); xs != std::string::npos; xs = job.find("{XS;I,", xs + 6)) {
        const int count = std::atoi(job.c_str() + xs + 6);
        const size_t pc = job.find("{PC000;", from);
        std::string data = "-";
        long long step = 0;
        if (pc != std::string::npos && pc < xs) {
            const size_t eq = job.find('=', pc);
            const size_t end = job.find("|}", eq);
            data = job.substr(eq + 1, end - eq - 1);
            const size_t inc = job.find_first_of("+-", pc);
            if (inc < eq && job.compare(inc - 1, 1, ",") == 0 && eq - inc == 11)
                step = (job[inc] == '-' ? -1 : 1) * std::atoll(job.c_str() + inc + 1);
        }
        for (int k = 0; k < count; ++k)
            labels.push_back(data == "-" ? data : std::to_string(std::atoll(data.c_str()) + step * k));
        from = xs + 6;
    }
    return labels;
}

// DEVMODE blocks of the TEC system driver.
enum class Layout { A, B, Generic400, Generic401 };
DevModeBlock MakeDevMode(Layout layout)
{
    const bool a = layout == Layout::A, bl = layout == Layout::B;
    DevModeBlock d = DevModeBlock::Create("TEC", a ? 1476 : (bl ? 1332 : 1400));
    if (a)
        d.SetDriverVersion(0x701);
    if (bl)
        d.SetDriverVersion(0x702);
    if (layout == Layout::Generic400)
        d.SetSpecVersion(0x400);
    const size_t at = layout == Layout::Generic400 ? 1272 : 1380;
    d.SetByte(at + 0, '1');  // with ribbon
    d.SetByte(at + 1, '0');  // sensor
    d.SetByte(at + 2, 'C');  // batch issue
    d.SetByte(at + 3, 4);    // speed
    d.SetDword(at + 4, uint32_t(-1500));
    d.SetDword(at + 8, 2500);
    d.SetDword(at + 20, 12000);
    d.SetDword(at + 28, uint32_t(-3));
    d.SetDword(at + 32, 4);
    d.SetByte(at + 44, 4);  // adjustments on, density sent
    if (bl) {
        d.SetDword(at + 48, 1);
        d.SetDword(at + 56, uint32_t(-150));
        d.SetDword(at + 80, 1);
        d.SetDword(at + 88, 0xFFFFFFFF);  // -1: one cut after the rows
    } else {
        d.SetByte(at + 46, 1);
        d.SetDword(at + 52, 10);
        d.SetDword(a ? at + 76 : at + 12, a ? 1 : 6000);
        d.SetDword(a ? at + 84 : at + 16, 3);
    }
    return d;
}

class Tpcl : public drivertest::OnePrinterTest<> {
protected:
    Tpcl() : OnePrinterTest("tpcl", LanguageTpcl, 203) {}
};

std::function<void(CPrnDriver&)> Encoding(int value)
{
    return [value](CPrnDriver& d) { d.GetPrinterSettings().Set(S::GraphicEncoding, value); };
}

struct LabelCase {
    const char* name;
    std::function<void(LabelBuilder&)> build;
    std::optional<Layout> layout;
    int encoding = -1;  // the graphic encoding entry, -1 as loaded
};

const LabelCase kLabels[] = {
    {"text_lines",
     [](LabelBuilder& b) {
         b.Format(5000, 3000, 1, 1, 2);
         b.Text(CRect(300, 200, 3000, 600), kFont, 1000, "Shelf 12");
         b.Text(CRect(300, 800, 3000, 1600), "TEC Font M", 2000, "Big");
         b.Text(CRect(4000, 300, 4600, 2500), kFont, 1000, "Side", 1);
         b.Text(CRect(3000, 2000, 4000, 2600), kFont, 1000, "Down", 2);
         b.Text(CRect(3500, 300, 3900, 1800), kFont, 1000, "Up", 3);
         b.Line(CRect(300, 2700, 4500, 2850), LineHorizontal);
         b.Line(CRect(200, 200, 240, 2800), LineVertical);
         b.Box(CRect(1000, 1000, 3000, 2000), 200);
     },
     Layout::A},
    {"barcodes",
     [](LabelBuilder& b) {
         b.Format(10000, 6000, 1, 1, 1);
         b.Barcode(CPoint(500, 300), Sym::Code39, "mx-39", PlacementDefault, kFont);
         CDrawBarcode* ean = b.Barcode(CPoint(500, 1500), Sym::Code128, "0109501101530003", PlacementNone, kFont);
         ean->m_bEan128 = true;
         ean->Refresh();
         b.Barcode(CPoint(500, 2700), Sym::Interleaved2of5, "12345670", PlacementBelow, kFont);
         b.Barcode(CPoint(5500, 300), Sym::Code93, "CODE93", PlacementDefault, kFont, 1);
         b.Barcode(CPoint(5500, 3000), Sym::Codabar, "A40156B", PlacementDefault, kFont, 2);
     },
     Layout::B},
    {"graphics_topix",
     [](LabelBuilder& b) {
         b.Format(6000, 4000, 1, 1, 2);
         b.Barcode(CPoint(300, 300), Sym::QrCode, "https://example.com/mx/42", PlacementNone, kFont);
         b.Barcode(CPoint(2500, 300), Sym::Ean13, "4006381333931", PlacementNone, kFont);
     },
     Layout::Generic401},
    {"graphics_nibble",
     [](LabelBuilder& b) {
         b.Format(6000, 4000, 1, 1, 1);
         b.Barcode(CPoint(300, 300), Sym::QrCode, "MX", PlacementNone, kFont);
     },
     std::nullopt, 0},
    {"graphics_hex",
     [](LabelBuilder& b) {
         b.Format(6000, 4000, 1, 1, 1);
         b.Barcode(CPoint(300, 300), Sym::QrCode, "MX", PlacementNone, kFont);
     },
     std::nullopt, 80},
    {"serial_columns",
     [](LabelBuilder& b) {
         b.Format(5000, 3000, 2, 1, 7);
         CVariable* serial = b.Serial("1000");
         b.Linked(b.Text(CRect(300, 200, 3000, 600), kFont, 1000, ""), serial);
         b.Linked(b.Barcode(CPoint(300, 1000), Sym::Code39, "", PlacementDefault, kFont), serial);
     },
     Layout::Generic400},
};

TEST_F(Tpcl, GoldenJobs)
{
    auto run = [&](const LabelCase& c) {
        const DevModeBlock dm = c.layout ? MakeDevMode(*c.layout) : DevModeBlock();
        return LabelJob(m_printing, c.build, c.layout ? &dm : nullptr,
                        c.encoding >= 0 ? Encoding(c.encoding) : nullptr);
    };
    ExpectGoldenJobs(kLabels, GoldenFilesOf("tpcl"), run, [](const LabelCase&, const std::string& job) {
        // Every command is framed (graphic bytes aside), each issue clears the image buffer.
        if (!Contains(job, "{SG;"))
            EXPECT_EQ(Count(job, "{"), Count(job, "|}\r\n"));
        EXPECT_EQ(Count(job, "{XS;I,"), Count(job, "|}\r\n{C|}\r\n") - 1);
    });
}

TEST_F(Tpcl, WorkedValuesOfTheLanguage)
{
    // A label 50 mm by 30 mm, one across, a 3 mm gap.
    CMXDoc doc;
    LabelBuilder b(doc, m_printing);
    b.Format(5000, 3000, 1, 1, 4);
    b.Box(CRect(300, 300, 2300, 1300), 200);   // 20 x 10 mm, a 2 mm frame
    b.Line(CRect(300, 1500, 2300, 1650), LineHorizontal);  // 1.5 mm thick
    CDrawText* text = b.Text(CRect(300, 2000, 3000, 2400), "TEC Font G", 900, "X");
    std::string job = RunDocumentJob(doc);
    EXPECT_EQ(job.rfind("{D0330,0500,0300|}\r\n{C|}\r\n", 0), 0u) << EncodeCommandNotation(job);
    // Two nested frames of width 9 inset by 0.8 and 1.6 mm, then one of width 4 inset by 1.8 mm.
    EXPECT_TRUE(Contains(job, "{LC;0038,0038,0222,0122,1,9|}\r\n{LC;0046,0046,0214,0114,1,9|}\r\n"
                              "{LC;0048,0048,0212,0112,1,4|}\r\n"));
    // One 0.9 mm stroke at y and one of width 6 at y + 0.9 mm.
    EXPECT_TRUE(Contains(job, "{LC;0030,0150,0230,0150,0,9|}\r\n{LC;0030,0159,0230,0159,0,6|}\r\n"));
    // A text in rotation 0 starts four fifths of its cell below the anchor.
    const PrintPosition pos;
    CRect r;
    text->GetDeviceRect(nullptr, pos, r);
    const FontEntry* font = doc.GetFontCatalog().FindFont("TEC Font G");
    ASSERT_NE(font, nullptr);
    const int cell = MulDiv(font->GetDeviceCellSize(0, 900, &doc).cy, 25402, 2030);
    const int top = MulDiv(r.top, 25402, 2030);
    EXPECT_TRUE(Contains(job, MxFormat("{PC000;0030,%04d,1,1,G,00,B=X|}", (top + cell - cell / 5) / 10)))
        << EncodeCommandNotation(job);
    // Issued four times, no cut: the defaults of a printer without settings.
    EXPECT_TRUE(Contains(job, "{XS;I,0004,000" "2C300" "1|}\r\n{C|}\r\n"));

    // A feed amount of -150 with its flag: the header sends U1;0150, every
    // issue U2;0150; cut with interval -1 and 4 rows cuts after 004.
    DevModeBlock dm = MakeDevMode(Layout::B);
    job = RunDocumentJob(doc, &dm);
    EXPECT_TRUE(Contains(job, "{AX;-015,+025,+99|}\r\n{AY;+04,0|}\r\n{U1;0150|}\r\n{C|}\r\n"))
        << EncodeCommandNotation(job);
    EXPECT_TRUE(Contains(job, "{XS;I,0004,004" "0C41" "01|}\r\n{U2;0150|}\r\n{C|}\r\n"));
    // An amount of 10 is sent as 30; interval 3 cuts every 3 labels.
    dm = MakeDevMode(Layout::A);
    job = RunDocumentJob(doc, &dm);
    EXPECT_TRUE(Contains(job, "{U2;0030|}\r\n"));
    EXPECT_TRUE(Contains(job, "{XS;I,0004,003"));
    EXPECT_EQ(CPrnDriverTpcl::MapRotation(1), 3);

    // A TOPIX graphic of h blank rows: the count h, then h bytes 0.
    const std::vector<uint8_t> blank = EncodeTpclGraphic(MonoBitmap(20, 5), TpclTopix);
    EXPECT_EQ(blank, (std::vector<uint8_t>{0, 5, 0, 0, 0, 0, 0}));
}

TEST_F(Tpcl, GraphicsReadBackInEveryEncoding)
{
    for (const int encoding : {0, 16, 64, 80, 48}) {
        SCOPED_TRACE(encoding);
        CMXDoc doc;
        LabelBuilder b(doc, m_printing);
        b.Format(6000, 4000, 1, 1, 1);
        b.Barcode(CPoint(300, 300), Sym::QrCode, "https://example.com/mx/42", PlacementNone, kFont);
        const std::string job = RunDocumentJob(doc, nullptr, Encoding(encoding));
        const std::vector<SgGraphic> graphics = DecodeSg(job);
        ASSERT_EQ(graphics.size(), 1u);
        EXPECT_EQ(graphics[0].type, TpclGraphicTypeFor(encoding));
        EXPECT_EQ(graphics[0].x, 30);
        mxtest::DecodeOptions o;
        o.format = "QRCode";
        const mxtest::DecodeResult read = mxtest::DecodeBitmap(graphics[0].picture, o);
        EXPECT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.text, "https://example.com/mx/42");

        CPrnDriverTpcl driver(&doc);
        driver.LoadPrinterSettings(0);
        driver.GetPrinterSettings().Set(S::GraphicEncoding, encoding);
        for (const auto& [w, h] : {std::pair{37, 23}, std::pair{8, 6}, std::pair{1, 1}, std::pair{700, 9}}) {
            const MonoBitmap picture = TestPicture(w, h);
            driver.DownloadGraphic(nullptr, "PIC", picture);
            auto channel = CPrnChannel::MakeMemory();
            channel->Open();
            EXPECT_EQ(driver.EmitGraphic(channel.get(), nullptr, 100, 200, "PIC"), 1);
            const std::vector<SgGraphic> one = DecodeSg(channel->GetBytes());
            ASSERT_EQ(one.size(), 1u);
            EXPECT_TRUE(HoldsPicture(one[0].picture, picture)) << w << "x" << h;
        }
        auto channel = CPrnChannel::MakeMemory();
        channel->Open();
        EXPECT_EQ(driver.EmitGraphic(channel.get(), nullptr, 0, 0, "NEVER"), 0);
        EXPECT_TRUE(channel->GetBytes().empty());
    }
}

TEST_F(Tpcl, FieldDataNeverBecomesCommands)
{
    struct Case {
        std::string data;
        bool refused;
    } cases[] = {
        {"A|}{XS;I,9999,0000C30|}", true}, {"|}", true}, {"A\r\nB", true}, {"\x1b", true},
        {std::string("\0", 1), true},      {"A|B}", false}, {"\x80\xe9\xff", false}, {"{C}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EncodeCommandNotation(c.data));
        CMXDoc doc;
        LabelBuilder b(doc, m_printing);
        b.Format(10000, 3000, 1, 1, 1);
        b.Text(CRect(300, 200, 3000, 600), "TEC Font G", 800, c.data);
        std::string error;
        const std::string job = RunDocumentJob(doc, nullptr, {}, &error);
        if (c.refused) {
            EXPECT_NE(error.find("TPCL"), std::string::npos);
            EXPECT_FALSE(Contains(job, "{XS;"));  // nothing of the row went out
        } else {
            EXPECT_TRUE(error.empty()) << error;
            EXPECT_TRUE(Contains(job, ",00,B=" + c.data + "|}\r\n"));
        }
    }
}

TEST_F(Tpcl, SerialWithCopiesPrintsEachValueAsOftenAsItsCopies)
{
    const std::string job = OneTextJob(m_printing, {.face = kFont, .copies = 2, .quantity = 3});
    EXPECT_EQ(PrintedValues(job), (std::vector<std::string>{"1", "1", "2", "2", "3", "3"}))
        << EncodeCommandNotation(job);

    // Without copies the printer counts: one issue of three.
    const std::string counted = OneTextJob(m_printing, {.face = kFont, .quantity = 3});
    EXPECT_EQ(Count(counted, "{XS;I,"), 1u);
    EXPECT_EQ(PrintedValues(counted), (std::vector<std::string>{"1", "2", "3"})) << EncodeCommandNotation(counted);
}

TEST_F(Tpcl, CountsAbovePrintCommandsLimitGoInParts)
{
    // 10,000 identical labels: 9,999 and 1.
    const std::string same = OneTextJob(m_printing, {.face = kFont, .quantity = 10000, .data = "Same"});
    EXPECT_TRUE(Contains(same, "{XS;I,9999,"));
    EXPECT_TRUE(Contains(same, "{XS;I,0001,"));
    // 10,001 counted labels: every value once, the second part from where the first stopped.
    ExpectCountedFromOne(PrintedValues(OneTextJob(m_printing, {.face = kFont, .quantity = 10001})), 10001);
}

}  // namespace
