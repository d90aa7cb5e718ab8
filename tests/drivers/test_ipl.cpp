// The IPL driver: whole jobs byte for byte (tests/data/ipl), worked values
// of the language, user graphics read back by a decoder of IPL's column
// characters, field data that holds command characters, the field limit of a
// format, and serial labels with copies as the printer counts them.
//
// MX_UPDATE_GOLDEN=1 rewrites the golden files from what the driver writes now.
#include "drivers/ipl/ipl.h"

#include "native_support.h"
#include "support/zxing_decode.h"

#include <gtest/gtest.h>

namespace {

namespace Sym = barcode::SymbologyId;
using namespace nativetest;

constexpr const char* kFont = "Intermec Font 2";

// ---- A reader of IPL jobs, from the programmer's reference ----

// The user graphics of a job: "G<n>;x<w>;y<h>" then one "u<column>,<chars>"
// per column, each character 0x40 plus six rows from the top in bits 0-5.
std::vector<MonoBitmap> DecodeIplGraphics(const std::string& job)
{
    std::vector<MonoBitmap> out;
    for (size_t at = job.find("\x02G"); at != std::string::npos; at = job.find("\x02G", at + 2)) {
        int number = 0, width = 0, height = 0;
        if (std::sscanf(job.c_str() + at + 2, "%d;x%d;y%d", &number, &width, &height) != 3)
            continue;
        MonoBitmap b(width, height);
        size_t col = job.find("\x02u", at);
        for (int x = 0; x < width && col != std::string::npos; ++x, col = job.find("\x02u", col + 2)) {
            const size_t comma = job.find(',', col);
            const size_t end = job.find('\x03', comma);
            EXPECT_EQ(std::atoi(job.c_str() + col + 2), x);
            const std::string chars = job.substr(comma + 1, end - comma - 1);
            for (size_t g = 0; g < chars.size(); ++g)
                for (int k = 0; k < 6; ++k)
                    if ((static_cast<unsigned char>(chars[g]) - 0x40) & (1 << k))
                        b.setDark(x, int(g) * 6 + k);
        }
        out.push_back(b);
    }
    return out;
}

// The labels a job prints, as the values of its first counter field: each
// print block prints RS batches of US labels; with counter data, batch k
// holds start + k x increment.
std::vector<std::string> PrintedValues(const std::string& job)
{
    std::vector<std::string> labels;
    size_t at = 0;
    for (size_t blk = job.find("\x02\x1e"); blk != std::string::npos; blk = job.find("\x02\x1e", blk + 2)) {
        int batches = 0, each = 0;
        std::sscanf(job.c_str() + blk + 2, "%d\x1f%d", &batches, &each);
        const size_t rec = job.find("\x1b" "F", at);
        long long start = 0, step = 0;
        char dir = 'I';
        bool counted = rec != std::string::npos && rec < blk;
        if (counted) {
            const size_t fs = job.find('\x1c', rec);
            start = std::atoll(job.c_str() + fs + 1);
            const size_t inc = job.find('\x1c', fs + 1);
            dir = job[inc + 2];
            step = std::atoll(job.c_str() + inc + 3);
        }
        for (int k = 0; k < batches; ++k)
            for (int c = 0; c < each; ++c)
                labels.push_back(counted ? std::to_string(start + (dir == 'D' ? -1 : 1) * step * k) : "-");
        at = blk + 2;
    }
    return labels;
}

class Ipl : public drivertest::OnePrinterTest<> {
protected:
    Ipl() : OnePrinterTest("ipl", LanguageIpl, 203) {}
};

using LabelCase = drivertest::BuiltLabel<LabelBuilder>;

const LabelCase kLabels[] = {
    {"text_lines",
     [](LabelBuilder& b) {
         b.Format(5000, 3000, 1, 1, 2);
         b.Text(CRect(300, 200, 3000, 600), kFont, 1000, "Shelf 12");
         b.Text(CRect(300, 800, 3000, 1600), "Intermec Font 20", 2000, "Big");
         b.Text(CRect(4000, 300, 4600, 2500), kFont, 1000, "Side", 1);
         b.Text(CRect(3000, 2000, 4000, 2600), kFont, 1000, "Down", 2);
         b.Text(CRect(3500, 300, 3900, 1800), kFont, 1000, "Up", 3);
         b.Line(CRect(300, 2700, 4500, 2740), LineHorizontal);
         b.Line(CRect(200, 200, 240, 2800), LineVertical);
         b.Box(CRect(2000, 1800, 2900, 2600), 50);
     }},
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
     }},
    {"graphics",
     [](LabelBuilder& b) {
         // Kinds the printer does not draw go as user graphics.
         b.Format(6000, 4000, 1, 1, 2);
         b.Barcode(CPoint(300, 300), Sym::QrCode, "https://example.com/mx/42", PlacementNone, kFont);
         b.Barcode(CPoint(2500, 300), Sym::Ean13, "4006381333931", PlacementNone, kFont);
     }},
    {"serial_columns",
     [](LabelBuilder& b) {
         // Two columns, seven labels, a serial the printer counts.
         b.Format(5000, 3000, 2, 1, 7);
         CVariable* serial = b.Serial("1000");
         b.Linked(b.Text(CRect(300, 200, 3000, 600), kFont, 1000, "SN"), serial);
         b.Linked(b.Barcode(CPoint(300, 1000), Sym::Code39, "", PlacementDefault, kFont), serial);
     }},
};

TEST_F(Ipl, GoldenJobs)
{
    auto run = [&](const LabelCase& c) { return LabelJob(m_printing, c.build); };
    ExpectGoldenJobs(kLabels, GoldenFilesOf("ipl"), run, [](const LabelCase&, const std::string& job) {
        // Every format is erased after it printed, and the job starts with the set-up block.
        EXPECT_EQ(job.rfind("\x02R\x03\x02\x1b" "C\x0fW", 0), 0u);
        EXPECT_EQ(Count(job, "\x02" "E3;F3\x03"), Count(job, "\x02" "E3;\x03"));
    });
}

TEST_F(Ipl, WorkedValuesOfTheLanguage)
{
    // Ratio codes of 10 mil Code 39 at 203 dpi: n = 2.
    EXPECT_EQ(CPrnDriverIpl::RatioCode(2, 6), 1);
    EXPECT_EQ(CPrnDriverIpl::RatioCode(2, 5), 0);
    EXPECT_EQ(CPrnDriverIpl::RatioCode(2, 4), 2);
    EXPECT_EQ(CPrnDriverIpl::RatioCode(0, 0), 2);
    EXPECT_EQ(CPrnDriverIpl::MapRotation(0), 3);
    EXPECT_EQ(CPrnDriverIpl::MapRotation(1), 0);

    CMXDoc doc;
    LabelBuilder b(doc, m_printing);
    // Four across, two texts each: fields 1 to 8 in one format.
    b.Format(2000, 3000, 4, 1, 4);
    b.Text(CRect(100, 100, 1500, 500), kFont, 1000, "A");
    b.Text(CRect(100, 900, 1500, 1300), kFont, 1000, "B");
    const std::string job = RunDocumentJob(doc);
    EXPECT_TRUE(Contains(job, "\x02H8;"));
    EXPECT_FALSE(Contains(job, "\x02H9;"));
    // Label height 30 mm = 240 dots: a text 1 mm from the top and 1 mm in
    // stands at (240 - 8, 8), orientation 3, Intermec font 2.
    EXPECT_TRUE(Contains(job, "\x02H1;f3;o232,8;c2;b0;w2;h2;d3,A\x03")) << EncodeCommandNotation(job);
    // The set-up block: 4 labels and 3 gaps of 2 mm = 86 mm = 687 dots.
    EXPECT_TRUE(Contains(job, "\x0fW687\x0f" "c0\x0f" "d12\x0fT0\x0fg0\x0fS40\x0f" "F-10\x0fh\x0fI2\x03"));
    // Identical labels: one batch of one row.
    EXPECT_TRUE(Contains(job, "\x02\x1e" "1\x1f" "1\x17\x03"));

    // A graphic 10 dots high: two characters a column, the second of rows 7-10.
    MonoBitmap tall(1, 10);
    for (int y = 0; y < 10; ++y)
        tall.setDark(0, y);
    EXPECT_EQ(EncodeIplGraphicColumns(tall), std::string("\x7f\x4f"));
}

TEST_F(Ipl, Code128KeepsItsFunctionCodes)
{
    CMXDoc doc;
    LabelBuilder b(doc, m_printing);
    b.Format(10000, 3000, 1, 1, 1);
    CDrawBarcode* code = b.Barcode(CPoint(500, 300), Sym::Code128, "0109501101530003", PlacementNone, kFont);
    code->m_bEan128 = true;
    code->Refresh();
    const std::string job = RunDocumentJob(doc);
    // EAN-128: the start code and FNC1 before the data, in the printer's notation.
    const size_t data = job.find("c6;w2;h64;d3,!10");
    ASSERT_NE(data, std::string::npos) << EncodeCommandNotation(job);
    // The start code's last digit (3, 4 or 5), then FNC1.
    EXPECT_EQ(job.substr(data + 17, 4), "!102") << EncodeCommandNotation(job);
}

TEST_F(Ipl, GraphicsReadBackAsTheirPictures)
{
    CMXDoc doc;
    LabelBuilder b(doc, m_printing);
    b.Format(6000, 4000, 1, 1, 1);
    b.Barcode(CPoint(300, 300), Sym::QrCode, "https://example.com/mx/42", PlacementNone, kFont);
    // A QR code is a user graphic of the job, recalled by its number.
    const std::string job = RunDocumentJob(doc);
    std::vector<MonoBitmap> decoded = DecodeIplGraphics(job);
    ASSERT_EQ(decoded.size(), 1u);
    mxtest::DecodeOptions o;
    o.format = "QRCode";
    const mxtest::DecodeResult read = mxtest::DecodeBitmap(decoded[0], o);
    EXPECT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.text, "https://example.com/mx/42");
    EXPECT_TRUE(Contains(job, ";c0\x03"));

    CPrnDriverIpl driver(&doc);
    auto channel = CPrnChannel::MakeMemory();
    channel->Open();
    driver.WriteJobHeader(channel.get());
    for (const auto& [w, h] : {std::pair{37, 23}, std::pair{8, 6}, std::pair{1, 1}, std::pair{130, 61}}) {
        const MonoBitmap picture = TestPicture(w, h);
        driver.DownloadGraphic(channel.get(), MxFormat("PIC%dX%d", w, h).c_str(), picture);
        decoded = DecodeIplGraphics(channel->GetBytes());
        ASSERT_FALSE(decoded.empty());
        EXPECT_TRUE(decoded.back().samePixels(picture)) << w << "x" << h;
    }
    EXPECT_EQ(driver.FindGraphicNumber("PIC8X6"), 1);
    // A name never downloaded writes nothing.
    EXPECT_EQ(driver.EmitGraphic(channel.get(), nullptr, 0, 0, "GRAPHIC9"), 0);
}

TEST_F(Ipl, FieldDataNeverBecomesCommands)
{
    struct Case {
        std::string data;
        std::string sent;
    } cases[] = {
        {"A\x03" "B", "A\x10\x03" "B"},       // ETX ends a message: DLE before it
        {"\x02", "\x10\x02"},                  // STX
        {"\x11\x13", "\x10\x11\x10\x13"},      // DC1, DC3
        {"\x10", "\x1a\x10\x10"},              // DLE itself
        {"\r\n\x1b\x18\x17\x1e\x1f\x1c", "\x1a\r\x1a\n\x1a\x1b\x1a\x18\x1a\x17\x1a\x1e\x1a\x1f\x1a\x1c"},
        {std::string("\0", 1), std::string("\x1a\0", 2)},
        {"\x80\xe9\xff", "\x80\xe9\xff"},      // the upper half is data as it is
        {"a;b,c", "a;b,c"},
    };
    for (const Case& c : cases) {
        std::string out;
        ASSERT_TRUE(IplFieldData(c.data, out)) << EncodeCommandNotation(c.data);
        EXPECT_EQ(EncodeCommandNotation(out), EncodeCommandNotation(c.sent));
    }
    std::string out;
    EXPECT_FALSE(IplFieldData("a\x7f", out));

    // In a job: the escaped data, and DEL refuses the job with a reason.
    EXPECT_TRUE(Contains(OneTextJob(m_printing, {.face = kFont, .data = "A\x03\x02R\x03" "B"}),
                         "d3,A\x10\x03\x10\x02R\x10\x03" "B\x03"));
    std::string error;
    const std::string job = OneTextJob(m_printing, {.face = kFont, .data = "A\x7f"}, &error);
    EXPECT_NE(error.find("DEL"), std::string::npos);
    EXPECT_FALSE(Contains(job, "\x17"));  // nothing printed
}

TEST_F(Ipl, AFormatHoldsAtMost199Fields)
{
    auto job = [&](int fields, std::string* error) {
        CMXDoc doc;
        LabelBuilder b(doc, m_printing);
        b.Format(10000, 6000, 1, 1, 1);
        for (int i = 0; i < fields; ++i)
            b.Text(CRect(100 + (i % 20) * 400, 100 + (i / 20) * 500, 400 + (i % 20) * 400, 500 + (i / 20) * 500),
                   kFont, 800, MxFormat("%d", i));
        return RunDocumentJob(doc, nullptr, {}, error);
    };
    std::string error;
    const std::string full = job(199, &error);
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(Contains(full, "\x02H199;"));
    EXPECT_TRUE(Contains(full, "\x17"));
    const std::string over = job(200, &error);
    EXPECT_NE(error.find("199"), std::string::npos);
    EXPECT_FALSE(Contains(over, "\x02H1;"));  // no part of the format went out
    EXPECT_FALSE(Contains(over, "\x17"));
}

TEST_F(Ipl, SerialWithCopiesPrintsEachValueAsOftenAsItsCopies)
{
    const std::string job = OneTextJob(m_printing, {.face = kFont, .copies = 2, .quantity = 3});
    EXPECT_EQ(PrintedValues(job), (std::vector<std::string>{"1", "1", "2", "2", "3", "3"}))
        << EncodeCommandNotation(job);
}

TEST_F(Ipl, CountsAbovePrintCommandsLimitGoInParts)
{
    // 10,000 identical labels: 9,999 and 1.
    const std::string same = OneTextJob(m_printing, {.face = kFont, .quantity = 10000, .data = "Same"});
    EXPECT_TRUE(Contains(same, "\x02\x1e" "1\x1f" "9999\x17"));
    EXPECT_TRUE(Contains(same, "\x02\x1e" "1\x1f" "1\x17"));
    // 10,001 counted labels: every value once, the second part from where the first stopped.
    ExpectCountedFromOne(PrintedValues(OneTextJob(m_printing, {.face = kFont, .quantity = 10001})), 10001);
}

}  // namespace
