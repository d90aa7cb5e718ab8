// The EZPL driver: whole jobs byte for byte (tests/data/ezpl) with set-up
// commands from both private DEVMODE layouts, worked values of the language, the
// PCX graphics read back by Pillow, the counter limit of a format, field data
// that would end a command, and serial labels with copies as the printer
// counts them.
//
// MX_UPDATE_GOLDEN=1 rewrites the golden files from what the driver writes now.
#include "drivers/ezpl/ezpl.h"

#include "native_support.h"
#include "print/prndriver.h"
#include "support/zxing_decode.h"

#include <QImage>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

namespace Sym = barcode::SymbologyId;
using namespace nativetest;

constexpr const char* kScalable = "EZ CG Triumvirate";
constexpr const char* kFontI = "EZ Font I";

// The private DEVMODE of the printer's system driver in one layout: cutter,
// darkness 10, speed 4, "^E" 18, "^M" 2, no "^B", feed value 5.
DevModeBlock MakeDevMode(uint16_t version, int media, int blackMark)
{
    DevModeBlock b = DevModeBlock::Create("Godex", 1400);
    b.SetSpecVersion(version);
    const bool old = version == 0x400;
    b.SetByte(old ? 566 : 442, 5);  // feed value given, cutter
    b.SetShort(old ? 578 : 458, 11);
    b.SetShort(old ? 580 : 460, 4);
    b.SetShort(old ? 584 : 464, 5);
    b.SetShort(old ? 636 : 512, int16_t(media));
    b.SetShort(old ? 640 : 516, int16_t(blackMark));
    b.SetShort(old ? 652 : 626, 18);
    b.SetShort(old ? 1504 : 1460, 2);
    b.SetShort(old ? 1506 : 1462, 0);
    return b;
}

// The PCX files of a job's "~Ip" downloads.
std::vector<std::string> PcxFiles(const std::string& job)
{
    std::vector<std::string> out;
    for (size_t at = job.find("~Ip,"); at != std::string::npos; at = job.find("~Ip,", at + 4)) {
        const size_t comma = job.find(',', at + 4);
        const size_t eol = job.find("\r\n", comma);
        const size_t count = size_t(std::atoi(job.c_str() + comma + 1));
        out.push_back(job.substr(eol + 2, count));
    }
    return out;
}

// A PCX file read by Pillow, as a picture.
QImage ReadWithPillow(const std::string& pcx)
{
    char dir[] = "/tmp/mx_ezplpcx_XXXXXX";
    if (!mkdtemp(dir))
        return QImage();
    const std::string base = dir;
    WriteFile(base + "/g.pcx", pcx);
    const std::string cmd = "/usr/bin/python3 -c \"from PIL import Image; Image.open('" + base +
                            "/g.pcx').convert('L').save('" + base + "/g.png')\" 2>/dev/null";
    QImage image;
    if (std::system(cmd.c_str()) == 0)
        image.load(QString::fromStdString(base + "/g.png"));
    std::system(("rm -rf '" + base + "'").c_str());
    return image;
}

bool SamePicture(const QImage& image, const MonoBitmap& bitmap)
{
    if (image.width() != bitmap.width() || image.height() != bitmap.height())
        return false;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if ((grey.pixelColor(x, y).value() < 128) != bitmap.isDark(x, y))
                return false;
    return true;
}

// The labels a job prints, as the values of its first counter: every format
// "^P<sets>" "^C<copies>" with "C0,<start>,<sign><step>" prints set k as
// start + k x step, each set <copies> times.
std::vector<std::string> PrintedValues(const std::string& job)
{
    std::vector<std::string> labels;
    for (size_t p = job.find("^P"); p != std::string::npos; p = job.find("^P", p + 2)) {
        int sets = 0, copies = 0;
        std::sscanf(job.c_str() + p, "^P%d\r\n^C%d", &sets, &copies);
        const size_t c = job.find("\r\nC0,", p);
        const size_t end = job.find("\r\nE\r\n", p);
        const bool counted = c != std::string::npos && c < end;
        long long start = 0, step = 0;
        char sign = '+';
        if (counted)
            std::sscanf(job.c_str() + c + 5, "%lld,%c%lld", &start, &sign, &step);
        for (int k = 0; k < sets; ++k)
            for (int n = 0; n < copies; ++n)
                labels.push_back(counted ? std::to_string(start + (sign == '-' ? -1 : 1) * step * k) : "-");
    }
    return labels;
}

class Ezpl : public drivertest::OnePrinterTest<> {
protected:
    Ezpl() : OnePrinterTest("ezpl", LanguageEzpl, 203) {}
};

struct LabelCase {
    const char* name;
    std::function<void(LabelBuilder&)> build;
    int layout = 0;  // the DEVMODE layout (its dmSpecVersion), 0 none
    int media = 0, blackMark = 0;
};

const LabelCase kLabels[] = {
    {"text_lines",
     [](LabelBuilder& b) {
         b.Format(6000, 6000, 1, 1, 2);
         b.Text(CRect(300, 200, 3000, 700), kScalable, 1200, "Twelve");
         b.Text(CRect(300, 900, 4000, 2000), kScalable, 3600, "Big", 0, 5000);
         b.Text(CRect(300, 2200, 3000, 2600), kFontI, 1000, "Font I");
         b.Text(CRect(5000, 300, 5600, 2500), kScalable, 1000, "Side", 1);
         b.Text(CRect(3000, 4000, 4000, 4600), kScalable, 1000, "Down", 2);
         b.Text(CRect(4500, 3000, 4900, 5000), kScalable, 1000, "Up", 3);
         b.Line(CRect(300, 5700, 4500, 5740), LineHorizontal);
         b.Line(CRect(200, 200, 240, 5800), LineVertical);
         b.Box(CRect(2000, 2800, 2900, 3600), 50);
     },
     0x401},
    {"barcodes",
     [](LabelBuilder& b) {
         b.Format(10000, 10000, 1, 1, 1);
         b.Barcode(CPoint(500, 300), Sym::Code39, "mx-39", PlacementDefault, kScalable);
         CDrawBarcode* ean = b.Barcode(CPoint(500, 1500), Sym::Code128, "0109501101530003", PlacementNone, kScalable);
         ean->m_bEan128 = true;
         ean->Refresh();
         b.Barcode(CPoint(500, 2700), Sym::Interleaved2of5, "12345670", PlacementBelow, kScalable);
         b.Barcode(CPoint(5500, 300), Sym::Code93, "CODE93", PlacementDefault, kScalable, 1);
         b.Barcode(CPoint(5500, 4000), Sym::Codabar, "A40156B", PlacementDefault, kScalable, 2);
         b.Barcode(CPoint(500, 4000), Sym::Ean13, "4006381333931", PlacementDefault, kScalable);
         b.Barcode(CPoint(500, 5500), Sym::UpcA, "036000291452", PlacementDefault, kScalable);
         b.Barcode(CPoint(3000, 5500), Sym::Ean8, "96385074", PlacementDefault, kScalable);
         b.Barcode(CPoint(7000, 5500), Sym::UpcE, "01234565", PlacementDefault, kScalable, 3);
     },
     0x400, 0, 1},
    {"graphics",
     [](LabelBuilder& b) {
         // A QR code goes as a PCX graphic, downloaded for each label.
         b.Format(6000, 4000, 1, 1, 2);
         b.Barcode(CPoint(300, 300), Sym::QrCode, "https://example.com/mx/42", PlacementNone, kScalable);
     },
     0x401, 1, 0},
    {"serial_columns",
     [](LabelBuilder& b) {
         // Two columns, seven labels, a serial the printer counts.
         b.Format(5000, 3000, 2, 1, 7);
         CVariable* serial = b.Serial("BOX0042");
         b.Linked(b.Text(CRect(300, 200, 3000, 600), kScalable, 1000, ""), serial);
         b.Linked(b.Barcode(CPoint(300, 1000), Sym::Code128, "", PlacementDefault, kScalable), serial);
     }},
};

TEST_F(Ezpl, GoldenJobs)
{
    auto run = [&](const LabelCase& c) {
        const DevModeBlock dm = c.layout ? MakeDevMode(uint16_t(c.layout), c.media, c.blackMark) : DevModeBlock();
        return LabelJob(m_printing, c.build, c.layout ? &dm : nullptr);
    };
    ExpectGoldenJobs(kLabels, GoldenFilesOf("ezpl"), run, [](const LabelCase&, const std::string& job) {
        EXPECT_EQ(Count(job, "^L\r\n"), Count(job, "\r\nE\r\n~AI\r\n"));
    });
}

TEST_F(Ezpl, WorkedValuesOfTheLanguage)
{
    // 12 points at 100 %: font D, both multipliers 1; 36 points: font F twice.
    auto font = [](int size, int stretch) {
        const EzplScaledFont f = ChooseEzplScaledFont(size, stretch);
        return MxFormat("%c%d,%d", f.letter, f.wm, f.hm);
    };
    EXPECT_EQ(font(1200, 10000), "D1,1");
    EXPECT_EQ(font(3600, 0), "F2,2");
    EXPECT_EQ(font(2000, 5000), "C1,2");  // 10 points twice as high, as wide as 10 points
    EXPECT_EQ(font(700, 0), "A1,1");      // no size divides 7: the nearest, 6 points
    EXPECT_EQ(CPrnDriverEzpl::MapRotation(1), 3);
    EXPECT_EQ(CPrnDriverEzpl::MapRotation(3), 1);
    // The counter split: trailing digits, at most 13.
    EXPECT_EQ(SplitEzplCounter("BOX0042").prefix, "BOX");
    EXPECT_EQ(SplitEzplCounter("BOX0042").start, "0042");
    EXPECT_EQ(SplitEzplCounter("BOX").start, "");
    EXPECT_EQ(SplitEzplCounter("12345678901234567").start, "5678901234567");

    // 60 mm labels, a 3 mm gap, black marks: ^Q60,3,2- (1.5 mm rounds to 2).
    CMXDoc doc;
    LabelBuilder b(doc, m_printing);
    b.Format(5000, 6000, 1, 1, 1);
    b.Text(CRect(300, 200, 3000, 700), kScalable, 1200, "X");
    const DevModeBlock marks = MakeDevMode(0x401, 0, 1);
    const std::string job = RunDocumentJob(doc, &marks);
    EXPECT_EQ(job.rfind("^Q60,3,2-\r\n^W50\r\n^H10\r\n^S4\r\n^O1\r\n^E18\r\n^M2\r\n^D5\r\n~AI\r\n", 0), 0u)
        << EncodeCommandNotation(job);
    EXPECT_TRUE(Contains(job, "^P1\r\n^C1\r\n^L\r\nAD,24,16,1,1,0,0,X\r\nE\r\n~AI\r\n"));
    // Continuous media and gaps.
    const DevModeBlock roll = MakeDevMode(0x400, 1, 0);
    EXPECT_EQ(RunDocumentJob(doc, &roll).rfind("^Q60,0,63\r\n", 0), 0u);
    DevModeBlock gaps = MakeDevMode(0x400, 0, 0);
    gaps.SetByte(566, 0);
    EXPECT_EQ(RunDocumentJob(doc, &gaps).rfind("^Q60,3\r\n^W50\r\n^H10\r\n^S4\r\n^O0\r\n^E18\r\n^M2\r\n^D0\r\n", 0), 0u);
    // A DEVMODE of another layout leaves the printer's own settings.
    DevModeBlock other = MakeDevMode(0x401, 0, 0);
    other.SetSpecVersion(0x300);
    EXPECT_EQ(RunDocumentJob(doc, &other).rfind("^P1\r\n", 0), 0u);
}

TEST_F(Ezpl, CountersBeginEachFormatAndTakeTheDataTail)
{
    const std::string job = OneTextJob(m_printing, {.face = kScalable, .quantity = 4, .serialStart = "BOX0042"});
    EXPECT_TRUE(Contains(job, "^P4\r\n^C1\r\n^L\r\nC0,0042,+1,AA\r\nAC,24,16,1,1,0,0,BOX^C0\r\nE\r\n"))
        << EncodeCommandNotation(job);
}

TEST_F(Ezpl, MoreCountersThanAFormatHoldsComputesEveryLabel)
{
    auto mode = [&](int texts, int columns, int placement) {
        CMXDoc doc;
        LabelBuilder b(doc, m_printing);
        b.Format(5000, 6000, columns, 1, 4);
        CVariable* serial = b.Serial("100");
        for (int i = 0; i < texts; ++i)
            b.Linked(b.Text(CRect(300, 200 + 400 * i, 3000, 500 + 400 * i), kScalable, 800, ""), serial);
        if (placement >= 0)
            b.Linked(b.Barcode(CPoint(3000, 300), Sym::Code39, "", placement, kScalable), serial);
        CPrnDriver* d = GetPrnDriver(doc);
        d->BeginPrint(1);
        const int m = d->GetPrintMode();
        d->EndPrint(1);
        return m;
    };
    EXPECT_EQ(mode(10, 1, -1), PrintModeCounters);
    EXPECT_EQ(mode(11, 1, -1), PrintModeComputed);
    EXPECT_EQ(mode(9, 1, PlacementNone), PrintModeCounters);
    EXPECT_EQ(mode(9, 1, PlacementAbove), PrintModeComputed);  // the barcode and its text: 11
    EXPECT_EQ(mode(5, 2, -1), PrintModeCounters);              // ten in the format of a row
    EXPECT_EQ(mode(6, 2, -1), PrintModeComputed);
}

TEST_F(Ezpl, PcxGraphicsReadBackWithPillow)
{
    CMXDoc doc;
    LabelBuilder b(doc, m_printing);
    b.Format(6000, 4000, 1, 1, 1);
    b.Barcode(CPoint(300, 300), Sym::QrCode, "https://example.com/mx/42", PlacementNone, kScalable);
    const std::string job = RunDocumentJob(doc);
    std::vector<std::string> files = PcxFiles(job);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(Contains(job, "Y24,24,GRAPHIC1\r\n"));
    const QImage qr = ReadWithPillow(files[0]);
    ASSERT_FALSE(qr.isNull());
    mxtest::DecodeOptions o;
    o.format = "QRCode";
    const mxtest::DecodeResult read = mxtest::DecodeImage(qr, o);
    EXPECT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.text, "https://example.com/mx/42");

    CPrnDriverEzpl driver(&doc);
    for (const auto& [w, h] : {std::pair{37, 23}, std::pair{8, 6}, std::pair{1, 1}, std::pair{130, 61}}) {
        auto channel = CPrnChannel::MakeMemory();
        channel->Open();
        const MonoBitmap picture = TestPicture(w, h);
        driver.DownloadGraphic(channel.get(), "PIC", picture);
        files = PcxFiles(channel->GetBytes());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(SamePicture(ReadWithPillow(files[0]), picture)) << w << "x" << h;
    }
}

TEST_F(Ezpl, FieldDataNeverBecomesCommands)
{
    struct Case {
        std::string data;
        bool refused;
    } cases[] = {
        {"A\r\n^L", true}, {"A\rB", true}, {"A\nB", true}, {"\x1b", true}, {std::string("\0", 1), true},
        {"\x7f", true},    {"\x80\xe9\xff", false}, {"~AI ^P1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EncodeCommandNotation(c.data));
        std::string error;
        const std::string job = OneTextJob(m_printing, {.face = kScalable, .data = c.data}, &error);
        if (c.refused) {
            EXPECT_NE(error.find("line break"), std::string::npos);
            EXPECT_FALSE(Contains(job, "^L"));  // no part of the format went out
        } else {
            EXPECT_TRUE(error.empty()) << error;
            EXPECT_TRUE(Contains(job, ",0,0," + c.data + "\r\nE\r\n"));
        }
    }
    // Code 128: '&' is the printer's escape and is doubled.
    CDrawBarcode barcode(CRect(0, 0, 1000, 1000));
    CPrnDriverEzpl driver(nullptr);
    std::string out;
    EXPECT_EQ(driver.TranslateCode128(out, "A&B", 102), "BA&&B");
}

TEST_F(Ezpl, SerialWithCopiesPrintsEachValueAsOftenAsItsCopies)
{
    const std::string job = OneTextJob(m_printing, {.face = kScalable, .copies = 2, .quantity = 3});
    EXPECT_EQ(PrintedValues(job), (std::vector<std::string>{"1", "1", "2", "2", "3", "3"}))
        << EncodeCommandNotation(job);
}

TEST_F(Ezpl, CountsAbovePrintCommandsLimitGoInParts)
{
    // 10,000 identical labels: 9,999 and 1.
    const std::string same = OneTextJob(m_printing, {.face = kScalable, .quantity = 10000, .data = "Same"});
    EXPECT_TRUE(Contains(same, "^P9999\r\n^C1\r\n"));
    EXPECT_TRUE(Contains(same, "^P1\r\n^C1\r\n"));
    // 10,001 counted labels: every value once, the second part from where the first stopped.
    ExpectCountedFromOne(PrintedValues(OneTextJob(m_printing, {.face = kScalable, .quantity = 10001})), 10001);
}

}  // namespace
