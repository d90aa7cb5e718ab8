// The SBPL drivers: the job header with its base point on the print head,
// whole jobs byte for byte against tests/data/sbpl, inline graphics read
// back (PCX by Pillow, raw and hexadecimal by a decoder of the reference's
// ESC GB / ESC GH layout), field data that must not become commands,
// printer counters with copies, and the FARS dialect's one-format job.
//
// MX_UPDATE_GOLDEN=1 rewrites the files from what the driver writes now.
#include "drivers/sbpl/sbpl.h"

#include "native_jobs_support.h"
#include "print/settingblock.h"

#include "support/qt_text_renderer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <map>

namespace {

namespace Sym = barcode::SymbologyId;
using namespace tsplsbpltest;

constexpr size_t kRecord = 1392;  // the SBPL record of a 0x401 DEVMODE

// The system driver's DEVMODE with darkness, speed (micrometres a second)
// and graphic format.
DevModeBlock SatoDevMode(int darkness, int speed, int graphicFormat, int perRow = 0)
{
    DevModeBlock b = DevModeBlock::Create("SATO CL412e", 1300);
    b.SetDword(kRecord + 0, uint32_t(darkness));
    b.SetDword(kRecord + 8, uint32_t(perRow));
    b.SetDword(kRecord + 12, uint32_t(speed));
    b.SetDword(kRecord + 32, uint32_t(graphicFormat));
    return b;
}

template <class Driver = CPrnDriverSbpl>
std::string Job(CMXDoc& doc, const DevModeBlock& dm, int model = 0)
{
    doc.m_nPrinterGroup = model ? 5 : 0;
    doc.m_nPrinterModel = model;
    return RunJob<Driver>(doc, &dm);
}

// The formats of a job, each without its STX and ETX.
std::vector<std::string> Formats(const std::string& job)
{
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = job.find('\x02', at)) != std::string::npos) {
        const size_t end = job.find('\x03', at);
        out.push_back(job.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return out;
}

// ---- The job header ----

TEST(SbplHeader, SpeedDarknessAndTheBasePointOfTheHead)
{
    struct Case {
        const char* name;
        int model;           // SATO model index (group 5), 0 none
        int dpi, width;      // label width in 0.01 mm, one column
        int offsetX, offsetY;
        int speed;
        const char* speedCommand;  // "" when none
        const char* basePoint;
    } cases[] = {
        // CL412: a 1248-dot head; 100 mm at 305 dpi is 1201 dots.
        {"cl412", 3, 305, 10000, 0, 0, 101600, "\x1b" "CS3", "\x1b" "A3H0047V0000"},
        {"cl608", 5, 305, 10000, 0, 0, 101600, "\x1b" "CS4", "\x1b" "A3H0015V0000"},
        {"cl612", 7, 305, 10000, 0, 0, 0, "", "\x1b" "A3H0783V0000"},
        {"default", 0, 203, 5000, 0, 0, 152400, "\x1b" "CS5", "\x1b" "A3H0432V0000"},
        // Past the head's end the base point keeps its sign; a vertical
        // offset below 0 is held at 0.
        {"negative", 0, 203, 10400, 200, -300, 0, "", "\x1b" "A3H-0015V0000"},
        {"offset", 0, 203, 5000, 200, 300, 0, "", "\x1b" "A3H0416V0024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMXDoc doc;
        LabelBuilder b(doc);
        b.Format(LanguageSbpl, c.dpi, c.width, 3000, 1, 1, 1);
        doc.GetLabelFormat().m_nOffsetX = c.offsetX;
        doc.GetLabelFormat().m_nOffsetY = c.offsetY;
        const std::string job = Job(doc, SatoDevMode(3, c.speed, 0), c.model);
        const std::vector<std::string> f = Formats(job);
        ASSERT_GE(f.size(), 4u);
        EXPECT_EQ(f[0], "\x1b" "A\x1b" "AR\x1bZ");
        EXPECT_EQ(f[1], std::string("\x1b" "A") + c.speedCommand + "\x1bZ");
        EXPECT_EQ(f[2], "\x1b" "A\x1b#E3\x1bZ");
        EXPECT_EQ(f[3], std::string("\x1b" "A") + c.basePoint + "\x1bZ");
    }
}

// ---- Whole labels ----

struct LabelCase {
    const char* name;
    int graphicFormat;
    std::function<void(LabelBuilder&)> build;
};

const LabelCase kLabels[] = {
    {"label_text_rotations", 0,
     [](LabelBuilder& b) {
         b.Format(LanguageSbpl, 203, 10000, 8000, 1, 1, 2);
         // Rotation 2 first: SBPL 0, the row's own, needs no command.
         for (int r : {2, 0, 1, 3})
             b.Text(CRect(500 + 1200 * r, 3000, 1500 + 1200 * r, 3500), "SATO Font M", 1200 * (r % 2 + 1),
                    "Rot " + std::to_string(r), r);
         b.Barcode(CPoint(500, 4500), Sym::Code128, "MX12", PlacementNone, 1);
         b.Barcode(CPoint(6500, 4500), Sym::Ean13, "4006381333931", PlacementDefault, 3);
     }},
    {"label_barcodes", 0,
     [](LabelBuilder& b) {
         b.Format(LanguageSbpl, 203, 10000, 6000, 1, 1, 1);
         b.Barcode(CPoint(300, 300), Sym::Code39, "mx-39", PlacementNone);
         b.Barcode(CPoint(5300, 300), Sym::Code128, "AB12", PlacementNone);
         b.Barcode(CPoint(300, 1500), Sym::Ean13, "4006381333931", PlacementNone);  // its full height
         b.Barcode(CPoint(5300, 1500), Sym::UpcA, "036000291452", PlacementNone);
         b.Barcode(CPoint(300, 2700), Sym::Ean8, "96385074", PlacementNone);
         b.Barcode(CPoint(5300, 2700), Sym::UpcE, "01234565", PlacementNone);
         b.Barcode(CPoint(300, 3900), Sym::Interleaved2of5, "12345670", PlacementNone);
         b.Barcode(CPoint(5300, 3900), Sym::Code93, "CODE93", PlacementNone);
         b.Barcode(CPoint(300, 5000), Sym::Codabar, "A40156B", PlacementNone);
     }},
    {"label_shapes_pcx", 0,
     [](LabelBuilder& b) {
         b.Format(LanguageSbpl, 203, 6000, 4000, 1, 1, 2);
         b.Box(CRect(300, 300, 5700, 3700), 50);
         b.Box(CRect(600, 600, 2000, 1500), 30);  // the rotation command once
         b.Line(CRect(500, 2000, 5500, 2030), LineHorizontal, 30);
         b.Line(CRect(3000, 400, 3040, 1900), LineVertical, 40);
         b.Line(CRect(500, 500, 1500, 1500), LineFalling, 40);  // a bitmap
     }},
    {"label_graphic_raw", 1,
     [](LabelBuilder& b) {
         b.Format(LanguageSbpl, 203, 6000, 4000, 1, 1, 1);
         b.Line(CRect(500, 500, 1500, 1500), LineRising, 40);
     }},
    {"label_graphic_hex", 2,
     [](LabelBuilder& b) {
         b.Format(LanguageSbpl, 203, 6000, 4000, 1, 1, 1);
         b.Line(CRect(500, 500, 1500, 1500), LineRising, 40);
     }},
    {"label_columns", 0,
     [](LabelBuilder& b) {
         b.Format(LanguageSbpl, 203, 5000, 3000, 2, 1, 5);
         b.Text(CRect(300, 300, 3000, 700), "SATO Font M", 1200, "Bin 7");
     }},
    {"label_counters", 0,
     [](LabelBuilder& b) {
         b.Format(LanguageSbpl, 203, 5000, 3000, 2, 1, 6);
         CVariable* serial = b.Serial("1000");
         b.Linked(b.Text(CRect(300, 300, 3000, 700), "SATO Font M", 1200, ""), serial);
         b.Linked(b.Barcode(CPoint(300, 1000), Sym::Code128, "", PlacementNone), serial);
     }},
};

// A label of the table with the system driver's settings: darkness 4, 4
// inches a second and the label's graphic format.
std::string LabelJob(const LabelCase& c)
{
    CMXDoc doc;
    LabelBuilder b(doc);
    c.build(b);
    return Job(doc, SatoDevMode(4, 101600, c.graphicFormat));
}

TEST(SbplLabels, WholeJobsByteForByte)
{
    // Texts measured as in the designer, whatever ran before in this process.
    mxtest::InstallQtTextRenderer();
    const std::map<std::string, std::string> jobs = ExpectGoldenJobs(kLabels, GoldenFiles{"sbpl", ".sbpl"}, LabelJob);
    const std::string& rotations = jobs.at("label_text_rotations");
    // The row starts in SBPL rotation 0: the first text (object rotation 2)
    // writes no rotation command, the next one (rotation 0) ESC "%2".
    const std::vector<std::string> rows = Formats(rotations);
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows[4].rfind("\x1b" "A\x1bH", 0), 0u);
    EXPECT_NE(rows[4].find("\x1b%2\x1bH"), std::string::npos);
    const std::string& shapes = jobs.at("label_shapes_pcx");
    EXPECT_EQ(Formats(shapes)[4].find("\x1b%0"), std::string::npos);  // boxes need 0: the row's own
    EXPECT_NE(shapes.find("\x1b%2\x1bH"), std::string::npos);          // the graphic
    EXPECT_NE(shapes.find("\x1bGP"), std::string::npos);
    const std::string& barcodes = jobs.at("label_barcodes");
    EXPECT_NE(barcodes.find("\x1b" "BT102060206\x1b" "BW01064*MX-39*"), std::string::npos);
    EXPECT_NE(barcodes.find("\x1b" "BG02064>HAB12"), std::string::npos);
    EXPECT_NE(barcodes.find("\x1b" "BD302064400638133393"), std::string::npos);  // placement 1: full height
    EXPECT_NE(barcodes.find("\x1b" "BDE02064123456"), std::string::npos);
    EXPECT_NE(barcodes.find("\x1b" "BC0206406CODE93"), std::string::npos);
    const std::string& counters = jobs.at("label_counters");
    EXPECT_NE(counters.find("\x1b" "F0001+0002\x1bPS"), std::string::npos);
    EXPECT_NE(counters.find("\x1bQ3\x1bZ\x03"), std::string::npos);
}

TEST(SbplLabels, GermanLocaleGivesTheSameBytes)
{
    auto all = [] {
        std::string out;
        for (const LabelCase& c : kLabels)
            out += LabelJob(c);
        return out;
    };
    const std::string plain = all();
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    EXPECT_EQ(all(), plain);
    std::setlocale(LC_ALL, saved.c_str());
}

// ---- Graphics read back ----

// The picture an ESC GB (raw) or ESC GH (hexadecimal) command draws, from
// the reference: "aaa" bytes across and "bbb" units of 8 dots down, each
// byte 8 dots with the first dot in its highest bit, 1 black, rows top first.
std::vector<std::string> DecodeSbplGraphic(const std::string& command)
{
    const bool hex = command.compare(0, 3, "\x1bGH") == 0;
    if (!hex && command.compare(0, 3, "\x1bGB") != 0)
        return {};
    const int across = MxAtoi(command.substr(3, 3));
    const int down = MxAtoi(command.substr(6, 3)) * 8;
    const std::string data = command.substr(9);
    auto byteAt = [&](size_t i) -> int {
        if (!hex)
            return i < data.size() ? static_cast<unsigned char>(data[i]) : -1;
        if (2 * i + 1 >= data.size())
            return -1;
        return std::stoi(data.substr(2 * i, 2), nullptr, 16);
    };
    std::vector<std::string> rows;
    for (int y = 0; y < down; ++y) {
        std::string row;
        for (int i = 0; i < across; ++i) {
            const int v = byteAt(size_t(y) * across + i);
            if (v < 0)
                return {};
            for (int bit = 7; bit >= 0; --bit)
                row += (v >> bit) & 1 ? '1' : '0';
        }
        rows.push_back(row);
    }
    return rows;
}

// The bitmap's rows padded with white to whole bytes and 8-row units.
std::vector<std::string> PaddedRows(const MonoBitmap& bitmap)
{
    std::vector<std::string> rows = BitmapRows(bitmap);
    const size_t width = size_t((bitmap.width() + 7) / 8 * 8);
    for (std::string& r : rows)
        r.resize(width, '0');
    rows.resize(size_t((bitmap.height() + 7) / 8 * 8), std::string(width, '0'));
    return rows;
}

TEST(SbplGraphics, InlineGraphicsReadBackAsTheBitmap)
{
    for (const auto& [w, h] : {std::pair{37, 21}, std::pair{16, 8}, std::pair{3, 11}}) {
        const MonoBitmap picture = TestPicture(w, h);
        for (int format : {0, 1, 2}) {
            SCOPED_TRACE(MxFormat("%dx%d format %d", w, h, format));
            CMXDoc doc;
            LabelBuilder b(doc);
            b.Format(LanguageSbpl, 203, 5000, 3000, 1, 1, 1);
            CPrnDriverSbpl d(&doc);
            const DevModeBlock dm = SatoDevMode(3, 0, format);
            d.m_pJobDevMode = &dm;
            auto ch = CPrnChannel::MakeMemory();
            ch->Open();
            d.DownloadGraphic(ch.get(), "GRAPHIC1", picture);
            EXPECT_EQ(ch->GetBytes(), "");  // nothing goes ahead
            EXPECT_EQ(d.EmitGraphic(ch.get(), nullptr, 100, 200, "GRAPHIC1"), 1);
            EXPECT_EQ(d.EmitGraphic(ch.get(), nullptr, 100, 200, "NOSUCH"), 0);
            ch->Close();
            d.m_pJobDevMode = nullptr;
            const std::string bytes = ch->GetBytes();
            const std::string head = "\x1b%2\x1bH0100\x1bV0200";
            ASSERT_EQ(bytes.rfind(head, 0), 0u);
            const std::string command = bytes.substr(head.size());
            if (format == 0) {
                ASSERT_EQ(command.rfind("\x1bGP", 0), 0u);
                const int count = MxAtoi(command.substr(3, 5));
                ASSERT_EQ(command[8], ',');
                const std::string pcx = command.substr(9);
                EXPECT_EQ(int(pcx.size()), count);
                EXPECT_EQ(DecodePcxWithPillow(pcx), BitmapRows(picture));
            } else {
                EXPECT_EQ(DecodeSbplGraphic(command), PaddedRows(picture));
                EXPECT_EQ(command.size(), 9 + size_t((w + 7) / 8) * size_t((h + 7) / 8 * 8) * (format == 2 ? 2 : 1));
            }
        }
    }
}

// ---- Field data never becomes commands ----

TEST(SbplInjection, ControlBytesAreLeftOut)
{
    struct Case {
        std::string data;
        std::string sent;
    } cases[] = {
        {"plain", "plain"},
        {"a\x1bQ9\x1bZ", "aQ9Z"},               // ESC starts a command: left out
        {"\x02\x1b" "A\x03", "A"},              // STX and ETX frame a format
        {std::string("nul\0cut", 7), "nulcut"},
        {"caf\xE9 \x80\xFF", "caf\xE9 \x80\xFF"},  // bytes of the code page pass as they are
        {"5\" \r\n%", "5\" \r\n%"},            // no meaning in SBPL data
    };
    CMXDoc doc;
    LabelBuilder b(doc);
    b.Format(LanguageSbpl, 203, 5000, 3000, 1, 1, 1);
    CDrawText* text = b.Text(CRect(0, 0, 2000, 500), "SATO Font M", 1200, "x", 2);
    CPrnDriverSbpl d(&doc);
    for (const Case& c : cases) {
        SCOPED_TRACE(EncodeCommandNotation(c.data));
        EXPECT_EQ(SbplData(c.data), c.sent);
        auto ch = CPrnChannel::MakeMemory();
        ch->Open();
        d.EmitText(ch.get(), 10, 20, text, c.data, RowIdentical);
        ch->Close();
        EXPECT_EQ(ch->GetBytes(), "\x1bH0010\x1bV0020\x1bPS\x1bL0202\x1bM" + c.sent);
    }
    // A ">" in Code 128 data would start a code: the field is not written.
    CDrawBarcode* code = b.Barcode(CPoint(0, 600), Sym::Code128, "A>GB", PlacementNone, 2);
    auto ch = CPrnChannel::MakeMemory();
    ch->Open();
    PrintPosition pos;
    EXPECT_EQ(d.EmitBarcode(ch.get(), code, 10, 20, code, &pos, RowIdentical), 0);
    ch->Close();
    EXPECT_EQ(ch->GetBytes(), "");
}

// ---- Counters and copies ----

// The values an SBPL job prints with one counter: "ESC F aaaa b cccc" (each
// value aaaa times, then b cccc) before the start value, and ESC "Q" the
// labels of the format.
std::vector<int> CountedLabels(const std::string& job)
{
    std::vector<int> labels;
    for (const std::string& format : Formats(job)) {
        const size_t f = format.find("\x1b" "F");
        const size_t q = format.find("\x1bQ");
        if (f == std::string::npos || q == std::string::npos)
            continue;
        const int repeat = MxAtoi(format.substr(f + 2, 4));
        const int step = (format[f + 6] == '-' ? -1 : 1) * MxAtoi(format.substr(f + 7, 4));
        const size_t data = format.find("\x1bM", f) + 2;
        int value = MxAtoi(format.substr(data));
        const int count = MxAtoi(format.substr(q + 2));
        for (int i = 0; i < count; ++i) {
            labels.push_back(value);
            if ((i + 1) % repeat == 0)
                value += step;
        }
    }
    return labels;
}

TEST(SbplCounters, TwoCopiesOfThreeSerialsGiveSixLabels)
{
    CMXDoc doc;
    LabelBuilder b(doc);
    b.Format(LanguageSbpl, 203, 5000, 3000, 1, 2, 3);
    CVariable* serial = b.Serial("1");
    b.Linked(b.Text(CRect(300, 300, 3000, 700), "SATO Font M", 1200, ""), serial);
    const std::string job = Job(doc, SatoDevMode(3, 0, 0));
    EXPECT_NE(job.find("\x1b" "F0002+0001"), std::string::npos);
    EXPECT_NE(job.find("\x1bQ6\x1bZ\x03"), std::string::npos);
    EXPECT_EQ(CountedLabels(job), (std::vector<int>{1, 1, 2, 2, 3, 3}));
    ExpectGolden("sbpl", "copies.sbpl", job);
}

TEST(SbplCounters, DecreasingSerialSendsItsSign)
{
    CMXDoc doc;
    LabelBuilder b(doc);
    b.Format(LanguageSbpl, 203, 5000, 3000, 1, 1, 3);
    CVariable* serial = b.Serial("100", -5);
    b.Linked(b.Text(CRect(300, 300, 3000, 700), "SATO Font M", 1200, ""), serial);
    const std::string job = Job(doc, SatoDevMode(3, 0, 0));
    EXPECT_NE(job.find("\x1b" "F0001-0005"), std::string::npos);
    EXPECT_EQ(CountedLabels(job), (std::vector<int>{100, 95, 90}));
}

// ---- FARS ----

TEST(SbplFars, DirectPortDefaultsAndOneFormatForTheJob)
{
    CMXDoc doc;
    LabelBuilder b(doc);
    b.Format(LanguageSbplFars, 203, 5000, 3000, 1, 1, 2);
    b.Text(CRect(300, 300, 3000, 700), "FARSUN Font M", 1200, "Lot 5");
    b.Line(CRect(500, 500, 1500, 1500), LineFalling, 40);  // always PCX
    // The FARS driver's DEVMODE: gap media, tear-off, a print offset of -0.25 mm.
    DevModeBlock dm = DevModeBlock::Create("FARS T4", 1049);
    dm.SetDword(852, 7);
    dm.SetDword(856, 3);
    dm.SetDword(860, 2);
    dm.SetDword(868, uint32_t(-250));
    dm.SetDword(872, 150);
    dm.SetDword(892, 1);
    dm.SetDword(956, 2800);
    dm.SetDword(964, 1);
    const std::string job = Job<CPrnDriverSbplFars>(doc, dm);
    ExpectGolden("sbpl", "fars.sbpl", job);
    EXPECT_EQ(job.rfind("\x02\x1b" "A\x1b" "AR\x1b" "CP1\x1b" "CI1\x1b" "CS3\x1b#E7\x1b" "CD150,2800\x1b" "E1\x1b" "CB-25"
                        "\x1b" "A3H0432V0000\x1b" "A104000240",
                        0),
              0u);
    EXPECT_EQ(std::count(job.begin(), job.end(), '\x02'), 1);
    EXPECT_EQ(std::count(job.begin(), job.end(), '\x03'), 1);
    EXPECT_EQ(job.back(), '\x03');
    EXPECT_NE(job.find("\x1bQ2\x1bZ\x03"), std::string::npos);
    EXPECT_NE(job.find("\x1bGP"), std::string::npos);

    // Direct-port defaults after the port's settings: tear gives E1 and an
    // offset line, any other action E0 and none.
    for (int action : {1, 4}) {
        CPrnDriverSbplFars d(&doc);
        d.GetPrinterSettings().Set(SbplSetting::AfterPrint, action);
        d.AdjustPrinterSettings(1);
        auto ch = CPrnChannel::MakeMemory();
        ch->Open();
        d.WriteJobHeader(ch.get());
        ch->Close();
        const std::string head = ch->GetBytes();
        EXPECT_NE(head.find("\x1b" "CD200,3300"), std::string::npos);
        EXPECT_EQ(head.find(action == 1 ? "\x1b" "E1\x1b" "CB+0" : "\x1b" "E0\x1b" "A3") != std::string::npos, true)
            << action;
    }
}

TEST(SbplFars, TwoRowsOneHeaderOneEnd)
{
    CMXDoc doc;
    LabelBuilder b(doc);
    b.Format(LanguageSbplFars, 203, 5000, 3000, 2, 1, 3);  // a row of two, then one
    b.Text(CRect(300, 300, 3000, 700), "FARSUN Font M", 1200, "Lot 5");
    const std::string job = Job<CPrnDriverSbplFars>(doc, DevModeBlock::Create("FARS T4", 1049));
    EXPECT_EQ(std::count(job.begin(), job.end(), '\x02'), 1);
    const size_t first = job.find("\x1bQ1\x1bZ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(job.find("\x1bQ1\x1bZ", first + 1), std::string::npos);
    EXPECT_EQ(job.substr(job.size() - 6), "\x1bQ1\x1bZ\x03");
}

TEST(SbplFactory, BothLanguagesHaveTheirDriver)
{
    RegisterLanguageDrivers();
    CMXDoc doc;
    std::unique_ptr<CPrnDriver> sbpl(CreateLanguageDriver(doc, LanguageSbpl));
    std::unique_ptr<CPrnDriver> fars(CreateLanguageDriver(doc, LanguageSbplFars));
    EXPECT_NE(dynamic_cast<CPrnDriverSbpl*>(sbpl.get()), nullptr);
    EXPECT_NE(dynamic_cast<CPrnDriverSbplFars*>(fars.get()), nullptr);
    EXPECT_EQ(sbpl->GetCapability(CapMaxNativeModule, Sym::UpcA), 4);
    EXPECT_EQ(sbpl->GetCapability(CapMaxNativeModule, Sym::Code93), 8);
    EXPECT_EQ(sbpl->GetCapability(CapSeparateHumanReadable, 0), 1);
    EXPECT_EQ(fars->GetCapability(CapSeparateHumanReadable, 0), 1);
    EXPECT_EQ(sbpl->GetCapability(CapNativeBarcode, Sym::Pdf417), 0);
    EXPECT_EQ(CPrnDriverSbpl::MapRotation(0), 2);
    EXPECT_EQ(CPrnDriverSbpl::MapRotation(3), 1);
}

}  // namespace
