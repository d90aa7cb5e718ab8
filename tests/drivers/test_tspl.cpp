// The TSPL drivers: job headers from every settings source against the
// lines the language's reference and the label's numbers give, whole jobs
// byte for byte against tests/data/tspl, downloaded PCX graphics read back
// by Pillow, field data that must not become commands, printer counters
// with copies, and the same bytes whatever the user's locale.
//
// MX_UPDATE_GOLDEN=1 rewrites the files from what the driver writes now.
#include "drivers/tspl/tspl.h"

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

// ---- Numbers ----

TEST(TsplNumbers, MillimetresAreSinglePrecisionProductsWithTwoDecimals)
{
    // The factor states the unit of the value: 0.001f for thousandths of a millimetre, 0.01f for
    // hundredths, 0.1f for tenths. Settings sources differ in their unit, so the same 2.50 mm can
    // come from 25 tenths or 250 hundredths.
    struct Case {
        int value;
        float factor;
        const char* text;
    } cases[] = {
        {3005, 0.001f, "3.01"},  // 3.005 in single precision lies above the half
        {1500, 0.001f, "1.50"},
        {10000, 0.01f, "100.00"},
        {7000, 0.01f, "70.00"},
        {10300, 0.01f, "103.00"},
        {25, 0.1f, "2.50"},
        {-250, 0.001f, "-0.25"},
        {0, 0.001f, "0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TsplMillimetres(c.value, c.factor), c.text) << c.value;
}

// ---- Job headers from every settings source ----

struct HeaderCase {
    const char* name;
    // Picks the driver class in HeaderJob: LanguageTsplDevice runs CPrnDriverTsplDev, any other
    // value CPrnDriverTspl.
    int language;
    // Labels across. HeaderJob makes a single label 100 mm wide and a label in several columns 50
    // mm wide, and prints as many labels as there are columns, which fills one row.
    int columns;
    // A builder instead of a finished block, so each run gets a fresh one. HeaderJob runs more
    // than once per case, because the locale test repeats the whole table.
    std::function<DevModeBlock()> devMode;
    // Compared as a whole vector, so order counts and an extra line fails just as a missing one
    // does.
    std::vector<std::string> lines;  // the header, up to "CLS"
};

// Shared by the header and the label tables, whose entries are kept apart by the prefixes header_
// and label_.
const GoldenFiles kGolden{"tspl", ".tspl"};

// The block whose fields the header_block cases fill. Offsets such as 1436 are larger than the
// 1292 given here, because they count from the start of the whole block and not from its private
// bytes. A field that a case leaves out goes out as zero, as SPEED 0 and DENSITY 0 in
// header_block_batch show.
DevModeBlock TscLayout()
{
    DevModeBlock b = DevModeBlock::Create("TSC TTP-244", 1292);
    b.SetDriverVersion(0x701);
    return b;
}

// Most cases cover one shape of the block with its own offsets and units. When adding one, take
// the unit from a case of the same shape: the same distance is stored in thousandths, hundredths
// or tenths of a millimetre depending on the record.
const HeaderCase kHeaders[] = {
    {"header_block_cut", LanguageTspl, 1,
     [] {
         DevModeBlock b = TscLayout();
         b.SetDword(1380, 1);       // thermal transfer
         b.SetDword(1384, 8);
         b.SetDword(1392, 0);       // gap
         b.SetDword(1396, 5);       // cut every 5 labels
         b.SetDword(1404, 3005);    // print offset 3.005 mm
         b.SetDword(1412, 1500);    // gap offset 1.5 mm
         // The values at 1428 and 1430 work as a pair. With 4 and 3 the count at 1396 is used,
         // giving SET CUTTER 5; with 3 and 0, as in header_block_batch, the line becomes SET
         // CUTTER BATCH.
         b.SetShort(1428, 4);
         b.SetShort(1430, 3);
         // Speed is stored in thousandths of a millimetre a second: 101600 / 25400 = 4 inches,
         // hence SPEED 4.
         b.SetDword(1436, 101600);  // 4 inches a second
         return b;
     },
     {"SPEED 4", "DENSITY 8", "SET PEEL OFF", "SET TEAR OFF", "SET CUTTER 5", "SET RIBBON ON", "DIRECTION 1",
      "SIZE 100.00 mm,70.00 mm", "GAP 2.00 mm,1.50 mm", "OFFSET 3.01 mm", "REFERENCE 0,0"}},
    {"header_block_mark", LanguageTspl, 1,
     [] {
         DevModeBlock b = TscLayout();
         b.SetDword(1380, 2);       // the printer's own method: no ribbon line
         b.SetDword(1384, 12);
         b.SetDword(1392, 1);       // black mark
         // With a black mark both numbers of BLINE come from the block, 3000 and 1250 thousandths
         // giving 3.00 and 1.25. The gap cases differ: their 2.00 mm is not stored in the block,
         // which supplies just the offset.
         b.SetDword(1416, 3000);
         b.SetDword(1420, 1250);
         b.SetShort(1428, 1);       // tear
         b.SetDword(1436, 50800);
         return b;
     },
     {"SPEED 2", "DENSITY 12", "SET PEEL OFF", "SET CUTTER OFF", "SET TEAR ON", "DIRECTION 1",
      "SIZE 100.00 mm,70.00 mm", "BLINE 3.00 mm,1.25 mm", "OFFSET 0.00 mm", "REFERENCE 0,0"}},
    {"header_block_batch", LanguageTspl, 1,
     [] {
         DevModeBlock b = TscLayout();
         b.SetDword(1380, 0);       // direct thermal
         b.SetDword(1392, 2);       // continuous
         b.SetShort(1428, 3);       // cut, mode 0: in batch
         b.SetShort(1430, 0);
         return b;
     },
     {"SPEED 0", "DENSITY 0", "SET PEEL OFF", "SET TEAR OFF", "SET CUTTER BATCH", "SET RIBBON OFF", "DIRECTION 1",
      "SIZE 100.00 mm,70.00 mm", "GAP 0,0", "OFFSET 0.00 mm", "REFERENCE 0,0"}},
    {"header_record401", LanguageTspl, 2,
     [] {
         DevModeBlock b = DevModeBlock::Create("TSC TDP-225", 1300);
         // The same start as the first field of TscLayout, but a different record: distances are
         // hundredths of a millimetre, so 250 becomes the gap offset 2.50 and 25 the OFFSET 0.25,
         // and the speed is sent with one decimal. The two columns make SIZE 103.00, from 50 + 3 +
         // 50 mm.
         const size_t r = 1380;
         b.SetDword(r + 0, 1);
         b.SetDword(r + 4, 10);
         b.SetDword(r + 8, 1);   // peel
         b.SetDword(r + 12, 0);  // gap
         b.SetDword(r + 20, 3);
         b.SetDword(r + 24, 250);
         b.SetDword(r + 32, 25);
         return b;
     },
     {"SPEED 3.0", "DENSITY 10", "SET STRIPER OFF", "SET PEEL ON", "SET CUTTER OFF", "SET RIBBON ON", "DIRECTION 1",
      "SIZE 103.00 mm,70.00 mm", "GAP 2.00 mm,2.50 mm", "OFFSET 0.25 mm", "REFERENCE 0,0"}},
    {"header_record400", LanguageTspl, 1,
     [] {
         DevModeBlock b = DevModeBlock::Create("TSC TDP-225", 1300);
         b.SetSpecVersion(0x400);
         // Spec version 0x400 puts the record 108 bytes earlier than the 1380 of header_record401.
         // Here the mark fields are thousandths of a millimetre, 2000 and 1250 giving BLINE 2.00
         // and 1.25.
         const size_t r = 1272;
         b.SetDword(r + 4, 6);
         b.SetDword(r + 8, 4);   // cut, count 0: in batch
         b.SetDword(r + 12, 1);  // black mark
         b.SetDword(r + 20, 2);
         b.SetDword(r + 36, 2000);
         b.SetDword(r + 40, 1250);
         return b;
     },
     {"SPEED 2.0", "DENSITY 6", "SET PEEL OFF", "SET CUTTER BATCH", "SET RIBBON OFF", "DIRECTION 1",
      "SIZE 100.00 mm,70.00 mm", "BLINE 2.00 mm,1.25 mm", "OFFSET 0.00 mm", "REFERENCE 0,0"}},
    {"header_none", LanguageTspl, 1, [] { return DevModeBlock(); },
     {"DIRECTION 1", "SIZE 100.00 mm,70.00 mm", "REFERENCE 0,0"}},
    {"header_device844", LanguageTsplDevice, 1,
     [] {
         DevModeBlock b = DevModeBlock::Create("TSC TTP-247", 1049);
         // In the device records distances are tenths of a millimetre: 30 gives the mark offset
         // 3.00 and 15 the OFFSET 1.50. The field at r + 0 is the cut count, used when r + 116
         // asks for a cut.
         const size_t r = 844;
         b.SetDword(r + 0, 0);
         b.SetDword(r + 8, 12);
         // Speed is rounded to whole half inches of 12.7 mm: 102 / 12.7 is 8.03, so 8 half inches
         // and SPEED 4.0.
         b.SetDword(r + 12, 102);  // mm a second: 8 half inches
         b.SetDword(r + 16, 1);    // black mark
         b.SetDword(r + 24, 30);
         b.SetDword(r + 40, 15);
         // REFERENCE is sent in dots: 2 mm at 203 dpi is 15.98 dots and goes out as 16, 1 mm as 8.
         b.SetDword(r + 64, 20);   // reference 2 mm, 1 mm
         b.SetDword(r + 68, 10);
         b.SetDword(r + 116, 2);   // cut, count 0: in batch
         return b;
     },
     {"SPEED 4.0", "DENSITY 12", "SET PEEL OFF", "SET CUTTER BATCH", "DIRECTION 1", "SIZE 100.00 mm,70.00 mm",
      "BLINE 2.00 mm,3.00 mm", "OFFSET 1.50 mm", "REFERENCE 16,8"}},
    {"header_device516", LanguageTsplDevice, 1,
     [] {
         DevModeBlock b = DevModeBlock::Create("TSC TTP-247", 600);
         const size_t r = 516;
         // A count other than zero with the cut at r + 116 gives SET CUTTER 3; header_device844
         // has count 0 and gets BATCH.
         b.SetDword(r + 0, 3);
         b.SetDword(r + 8, 7);
         b.SetDword(r + 12, 127);  // 10 half inches
         b.SetDword(r + 16, 0);
         b.SetDword(r + 24, 20);
         b.SetDword(r + 116, 2);
         return b;
     },
     {"SPEED 5.0", "DENSITY 7", "SET PEEL OFF", "SET CUTTER 3", "DIRECTION 1", "SIZE 100.00 mm,70.00 mm",
      "GAP 2.00 mm,2.00 mm", "OFFSET 0.00 mm", "REFERENCE 0,0"}},
    {"header_device588", LanguageTsplDevice, 1,
     [] {
         DevModeBlock b = DevModeBlock::Create("TSC TTP-247", 600);
         b.SetSpecVersion(0x400);
         // Name and size equal those of header_device516, so the spec version 0x400 alone tells
         // the two apart and moves the record from 516 to 588.
         const size_t r = 588;
         b.SetDword(r + 8, 9);
         b.SetDword(r + 12, 76);   // 6 half inches
         b.SetDword(r + 116, 1);
         return b;
     },
     {"SPEED 3.0", "DENSITY 9", "SET PEEL ON", "SET CUTTER OFF", "DIRECTION 1", "SIZE 100.00 mm,70.00 mm",
      "GAP 2.00 mm,0.00 mm", "OFFSET 0.00 mm", "REFERENCE 0,0"}},
    // The short shape of the system driver: its record lies past the end of
    // the private bytes, so nothing of it is given.
    {"header_device_short", LanguageTsplDevice, 1, [] { return DevModeBlock::Create("TSC TTP-247", 300); },
     {"DIRECTION 1", "SIZE 100.00 mm,70.00 mm"}},
};

// Runs one header case as a complete job, so the result holds the header, the label and its PRINT.
// Both the golden comparison and the locale test go through here.
std::string HeaderJob(const HeaderCase& c)
{
    CMXDoc doc;
    LabelBuilder b(doc);
    b.Format(c.language, 203, c.columns == 1 ? 10000 : 5000, 7000, c.columns, 1, c.columns);
    // The box ends at 45 mm, so it fits the narrow 50 mm column as well as the 100 mm label.
    b.Box(CRect(500, 500, 4500, 4500), 30);
    // Kept in a local because the job gets a pointer to it; the block has to live until RunJob
    // returns.
    const DevModeBlock dm = c.devMode();
    return c.language == LanguageTsplDevice ? RunJob<CPrnDriverTsplDev>(doc, &dm) : RunJob<CPrnDriverTspl>(doc, &dm);
}

TEST(TsplHeader, EverySourceGivesItsLinesAndTheWholeJobItsBytes)
{
    ExpectGoldenJobs(kHeaders, kGolden, HeaderJob, [](const HeaderCase& c, const std::string& job) {
        std::vector<std::string> lines = Lines(job);
        // The header is whatever stands before the first CLS. The search compares whole lines, and
        // the assertion after it leaves just this callback, so the remaining cases still run.
        const auto cls = std::find(lines.begin(), lines.end(), "CLS");
        ASSERT_NE(cls, lines.end());
        EXPECT_EQ(std::vector<std::string>(lines.begin(), cls), c.lines);
    });
}

TEST(TsplHeader, AfterPrintThreeInTheBlockWritesNoFinishingLine)
{
    CMXDoc doc;
    LabelBuilder b(doc);
    b.Format(LanguageTspl, 203, 10000, 7000, 1, 1, 1);
    const DevModeBlock dm = TscLayout();
    CPrnDriverTspl d(&doc);
    // The block has to be in place before LoadPrinterSettings, which reads it. The assertion on
    // SettingsFromDevMode then proves that the settings came from the block and not from defaults.
    d.m_pJobDevMode = &dm;
    d.LoadPrinterSettings(0);
    ASSERT_TRUE(d.SettingsFromDevMode());
    // Set after loading, so that it replaces the value the block gave. The expected lines then
    // have no PEEL, TEAR or CUTTER line, while the other settings still appear.
    d.GetPrinterSettings().Set(TsplSetting::AfterPrint, 3);
    auto ch = CPrnChannel::MakeMemory();
    ch->Open();
    // Called on its own, the header ends before CLS, so the whole output can be compared without
    // cutting it.
    d.WriteJobHeader(ch.get());
    ch->Close();
    d.m_pJobDevMode = nullptr;
    EXPECT_EQ(Lines(ch->GetBytes()),
              (std::vector<std::string>{"SPEED 0", "DENSITY 0", "SET RIBBON OFF", "DIRECTION 1",
                                        "SIZE 100.00 mm,70.00 mm", "GAP 2.00 mm,0.00 mm", "OFFSET 0.00 mm", "REFERENCE 0,0"}));
}

TEST(TsplHeader, GermanLocaleGivesTheSameBytes)
{
    // Filled before the locale changes and in table order, since the loop below pairs the jobs by
    // index.
    std::vector<std::string> plain;
    for (const HeaderCase& c : kHeaders)
        plain.push_back(HeaderJob(c));
    // Copied into a string because the pointer setlocale returns may be overwritten by the next
    // call, and the name is needed to restore the locale at the end.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the set-up installs de_DE.UTF-8";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2f", 3.5);
    // An expectation and not an assertion: a failure must not leave the test before the locale is
    // restored, or later tests in the process would run with a decimal comma.
    EXPECT_STREQ(buf, "3,50");  // the locale is really in force
    for (size_t i = 0; i < std::size(kHeaders); ++i)
        EXPECT_EQ(HeaderJob(kHeaders[i]), plain[i]) << kHeaders[i].name;
    std::setlocale(LC_ALL, saved.c_str());
}

// ---- Whole labels ----

using LabelCase = drivertest::BuiltLabel<LabelBuilder>;

const LabelCase kLabels[] = {
    {"label_text_rotations",
     [](LabelBuilder& b) {
         b.Format(LanguageTspl, 203, 10000, 8000, 1, 1, 2);
         // The four rotations stand 12 mm apart. The height alternates between 851 and 1702, so
         // rotations 1 and 3 are also tested at double height.
         for (int r = 0; r < 4; ++r)
             b.Text(CRect(500 + 1200 * r, 3000, 1500 + 1200 * r, 3500), "Tsc Font 3", 851 * (r % 2 + 1),
                    "Rot " + std::to_string(r), r);
         b.Barcode(CPoint(500, 4500), Sym::Code128, "MX12", PlacementDefault, 1);
         b.Barcode(CPoint(3000, 4500), Sym::Code39, "ROT2", PlacementDefault, 2);
         b.Barcode(CPoint(6500, 4500), Sym::Ean13, "4006381333931", PlacementDefault, 3);
     }},
    {"label_barcodes",
     [](LabelBuilder& b) {
         b.Format(LanguageTspl, 203, 10000, 6000, 1, 1, 1);
         b.Barcode(CPoint(300, 300), Sym::Code39, "mx-39");  // upper-cased
         b.Barcode(CPoint(5300, 300), Sym::Code128, "AB12");
         b.Barcode(CPoint(300, 1500), Sym::Ean13, "4006381333931");
         b.Barcode(CPoint(5300, 1500), Sym::UpcA, "036000291452", PlacementNone);
         b.Barcode(CPoint(300, 2700), Sym::Ean8, "96385074");
         b.Barcode(CPoint(5300, 2700), Sym::UpcE, "01234565");  // without its first digit
         b.Barcode(CPoint(300, 3900), Sym::Interleaved2of5, "12345670");
         b.Barcode(CPoint(5300, 3900), Sym::Code93, "CODE93");
         b.Barcode(CPoint(300, 5000), Sym::Codabar, "A40156B");
     }},
    {"label_shapes_graphic",
     [](LabelBuilder& b) {
         b.Format(LanguageTspl, 203, 6000, 4000, 1, 1, 2);
         b.Box(CRect(300, 300, 5700, 3700), 50);
         b.Line(CRect(500, 2000, 5500, 2030), LineHorizontal, 30);
         b.Line(CRect(3000, 400, 3040, 1900), LineVertical, 40);
         b.Line(CRect(500, 500, 1500, 1500), LineFalling, 40);  // a bitmap: PCX
     }},
    {"label_columns",
     [](LabelBuilder& b) {
         // Two columns of 50 mm with a 3 mm gap, five labels: two rows and one.
         b.Format(LanguageTspl, 203, 5000, 3000, 2, 1, 5);
         b.Text(CRect(300, 300, 3000, 700), "Tsc Font 3", 851, "Bin 7");
         b.Box(CRect(200, 200, 4800, 2800), 30);
     }},
    {"label_counters",
     [](LabelBuilder& b) {
         // A serial the printer counts, on two columns: @0 and @1.
         b.Format(LanguageTspl, 203, 5000, 3000, 2, 1, 6);
         // One serial feeds both the text and the barcode. Each use in each column gets a printer
         // counter of its own, which is why the job needs more counters than there are variables.
         CVariable* serial = b.Serial("1000");
         b.Linked(b.Text(CRect(300, 300, 3000, 700), "Tsc Font 3", 851, ""), serial);
         b.Linked(b.Barcode(CPoint(300, 1000), Sym::Code128, ""), serial);
     }},
};

TEST(TsplLabels, WholeJobsByteForByte)
{
    // Texts measured as in the designer, whatever ran before in this process.
    mxtest::InstallQtTextRenderer();
    // These jobs run without a DEVMODE block, so their headers hold just the lines the label
    // itself gives. The jobs come back keyed by case name for the checks below.
    const std::map<std::string, std::string> jobs = ExpectGoldenJobs(kLabels, kGolden, [](const LabelCase& c) {
        CMXDoc doc;
        LabelBuilder b(doc);
        c.build(b);
        return RunJob<CPrnDriverTspl>(doc);
    });
    // What the jobs stand on, from the reference and the label's numbers.
    const std::string& barcodes = jobs.at("label_barcodes");
    // After the type come the height in dots, the readable text flag, the rotation and the narrow
    // and wide bar widths: 64 dots high, text on, unrotated, bars of 2 and 6 dots.
    EXPECT_NE(barcodes.find("\"39\",64,1,0,2,6,\"MX-39\"\r\n"), std::string::npos);
    // The prefix !104 starts Code 128 in code set B, which the letters of AB12 need.
    EXPECT_NE(barcodes.find(",\"128M\",64,1,0,2,6,\"!104AB12\"\r\n"), std::string::npos);
    EXPECT_NE(barcodes.find(",\"UPCE\","), std::string::npos);
    // UPC-E goes out as its six middle digits: 01234565 loses both the leading 0 and the check
    // digit 5.
    EXPECT_NE(barcodes.find(",\"123456\"\r\n"), std::string::npos);
    // EAN-13 with its text: 3 narrow bars right, 6 shorter (64 - 12).
    EXPECT_NE(barcodes.find(",\"EAN13\",52,1,0,2,6,"), std::string::npos);
    const std::string& columns = jobs.at("label_columns");
    EXPECT_NE(columns.find("SIZE 103.00 mm,30.00 mm\r\n"), std::string::npos);
    // The second column is 53 mm (423 dots) right of the first.
    const int first = LengthToDots(300, 203), second = first + LengthToDots(5300, 203);
    EXPECT_NE(columns.find(MxFormat("TEXT %d,", first)), std::string::npos);
    EXPECT_NE(columns.find(MxFormat("TEXT %d,", second)), std::string::npos);
    // Five labels in two columns make two full rows, printed together, and a last row with one
    // label. That row has a different picture, so the buffer is cleared and it gets its own PRINT
    // 1,1, the last 11 bytes of the job.
    EXPECT_NE(columns.find("PRINT 2,1\r\nCLS\r\n"), std::string::npos);
    EXPECT_EQ(columns.substr(columns.size() - 11), "PRINT 1,1\r\n");
    const std::string& counters = jobs.at("label_counters");
    // Both columns are printed by one PRINT, so each counter steps by 2: the first column counts
    // 1000, 1002, 1004 and the second 1001, 1003, 1005. @0 and @1 are the text and the barcode of
    // the first column, @2 the text of the second.
    EXPECT_NE(counters.find("SET COUNTER @0 2\r\n@0= \"1000\"\r\n"), std::string::npos);
    // The barcode's start value carries the prefix !105, code set C, which packs the digits in
    // pairs.
    EXPECT_NE(counters.find("SET COUNTER @1 2\r\n@1= \"!1051000\"\r\n"), std::string::npos);
    EXPECT_NE(counters.find("SET COUNTER @2 2\r\n@2= \"1001\"\r\n"), std::string::npos);
    EXPECT_NE(counters.find(",@0\r\n"), std::string::npos);
    const std::string& shapes = jobs.at("label_shapes_graphic");
    // A graphic has to be in the printer's memory before the label calls it. If DOWNLOAD were
    // missing, find would return npos, the largest value, and this comparison would fail too.
    EXPECT_LT(shapes.find("DOWNLOAD \"GRAPHIC1.PCX\","), shapes.find("CLS\r\n"));
    EXPECT_NE(shapes.find("PUTPCX "), std::string::npos);
    EXPECT_NE(shapes.find("BOX "), std::string::npos);
    EXPECT_NE(shapes.find("BAR "), std::string::npos);
}

// ---- Graphics ----

TEST(TsplGraphics, DownloadedPcxReadsBackAsTheBitmap)
{
    CMXDoc doc;
    LabelBuilder b(doc);
    b.Format(LanguageTspl, 203, 5000, 3000, 1, 1, 1);
    CPrnDriverTspl d(&doc);
    // 37 and 100 dots end inside a byte and 8 fills one exactly, so both padded and unpadded rows
    // are read back.
    for (const auto& [w, h] : {std::pair{37, 21}, std::pair{8, 8}, std::pair{100, 3}}) {
        const MonoBitmap picture = TestPicture(w, h);
        auto ch = CPrnChannel::MakeMemory();
        ch->Open();
        d.DownloadGraphic(ch.get(), "GRAPHIC1", picture);
        ch->Close();
        const std::string bytes = ch->GetBytes();
        const std::string head = "DOWNLOAD \"GRAPHIC1.PCX\",";
        ASSERT_EQ(bytes.rfind(head, 0), 0u);
        const size_t comma = bytes.find(',', head.size());
        ASSERT_NE(comma, std::string::npos);
        // The byte count stands between the file name and the binary data. It must match exactly:
        // with too small a count the printer would take the rest of the picture for commands, with
        // too large a one it would swallow the commands that follow.
        const int count = MxAtoi(bytes.substr(head.size(), comma - head.size()));
        const std::string pcx = bytes.substr(comma + 1);
        EXPECT_EQ(int(pcx.size()), count);
        // Pillow decodes the file independently of the driver, so an error in the encoder cannot
        // cancel itself out.
        EXPECT_EQ(DecodePcxWithPillow(pcx), BitmapRows(picture)) << w << "x" << h;
    }
}

// ---- Field data never becomes commands ----

TEST(TsplInjection, QuotesAndLineEndsStayData)
{
    struct Case {
        // A std::string, so that a case can hold a NUL byte; that case gives its length
        // explicitly.
        std::string data;
        std::string sent;  // between the quotes of the command
    } cases[] = {
        {"plain", "plain"},
        {"5\" pipe", "5\\[\"] pipe"},                         // the language's escape of a quote
        {"\"\"", "\\[\"]\\[\"]"},
        {"one\r\nPRINT 9,9\r\nCLS", "onePRINT 9,9CLS"},       // no line of its own
        {"a\nb\rc", "abc"},
        {std::string("nul\0cut", 7), "nulcut"},
        {"caf\xE9 \x80\xFF", "caf\xE9 \x80\xFF"},            // bytes of the code page pass as they are
        {"\x1b\x02\x03", "\x1b\x02\x03"},                     // no meaning in TSPL
    };
    CMXDoc doc;
    LabelBuilder b(doc);
    b.Format(LanguageTspl, 203, 5000, 3000, 1, 1, 1);
    CDrawText* text = b.Text(CRect(0, 0, 2000, 500), "Tsc Font 3", 851, "x");
    CDrawBarcode* code = b.Barcode(CPoint(0, 600), Sym::Code128, "X");
    CPrnDriverTspl d(&doc);
    for (const Case& c : cases) {
        SCOPED_TRACE(EncodeCommandNotation(c.data));
        // The quoting is checked by itself first and then inside a whole command, which shows that
        // EmitText really uses it.
        EXPECT_EQ(TsplQuoted(c.data), c.sent);
        auto ch = CPrnChannel::MakeMemory();
        ch->Open();
        d.EmitText(ch.get(), 10, 20, text, c.data, RowIdentical);
        ch->Close();
        EXPECT_EQ(ch->GetBytes(), "TEXT 10,20,\"3\",0,1,1,\"" + c.sent + "\"\r\n");
        // Counts lines separately from the byte comparison: whatever the data holds, the command
        // stays on one line.
        EXPECT_EQ(Lines(ch->GetBytes()).size(), 1u);
    }
    // A barcode's data and a counter's start value go the same way.
    code->GetVariables().back()->m_strValue = "A\"B";
    auto ch = CPrnChannel::MakeMemory();
    ch->Open();
    PrintPosition pos;
    d.EmitBarcode(ch.get(), code, 10, 20, code, &pos, RowIdentical);
    ch->Close();
    EXPECT_EQ(ch->GetBytes(), "BARCODE 10,20,\"128M\",64,1,0,2,6,\"!104A\\[\"]B\"\r\n");
}

TEST(TsplInjection, Code128ExclamationMarkIsNotAControlCode)
{
    CMXDoc doc;
    LabelBuilder b(doc);
    b.Format(LanguageTspl, 203, 5000, 3000, 1, 1, 1);
    // In type 128M an exclamation mark with three digits is a control code, so !102 inside the
    // data would be lost as text. For such data the driver changes to type 128 and sends no
    // prefix.
    CDrawBarcode* code = b.Barcode(CPoint(0, 0), Sym::Code128, "AB!102");
    CPrnDriverTspl d(&doc);
    auto ch = CPrnChannel::MakeMemory();
    ch->Open();
    PrintPosition pos;
    d.EmitBarcode(ch.get(), code, 10, 20, code, &pos, RowIdentical);
    ch->Close();
    // The printer's automatic Code 128 reads the data as it is.
    EXPECT_EQ(ch->GetBytes(), "BARCODE 10,20,\"128\",64,1,0,2,6,\"AB!102\"\r\n");
    // The control codes themselves, from the reference's table.
    std::string out;
    // Lower-case letters exist in code set B alone, so the translation has to begin with !104.
    d.TranslateCode128(out, "ab", 100);
    EXPECT_EQ(out, "!104ab");
}

// ---- Counters and copies ----

// The labels a TSPL job prints with one counter: "SET COUNTER @0 <step>",
// "@0= "<start>"", then for "PRINT m,n" m sets of n copies, the counter
// stepping once a set.
std::vector<int> CountedLabels(const std::string& job)
{
    std::vector<int> labels;
    // Both values outlive a PRINT line, so a second PRINT goes on counting where the first
    // stopped, until a new start value is read.
    int step = 0, value = 0;
    for (const std::string& line : Lines(job)) {
        // The offsets 15, 5 and 6 in these branches are the lengths of the matched beginnings, so
        // each number is read right after its prefix. Other counters are ignored, which limits
        // this reader to jobs whose first counter tells the whole story.
        if (line.rfind("SET COUNTER @0 ", 0) == 0)
            step = MxAtoi(line.substr(15));
        else if (line.rfind("@0= \"", 0) == 0)
            value = MxAtoi(line.substr(5));
        else if (line.rfind("PRINT ", 0) == 0) {
            const int sets = MxAtoi(line.substr(6));
            const int copies = MxAtoi(line.substr(line.find(',') + 1));
            // With step 1, start 1 and PRINT 3,2 the outer loop runs for 1, 2 and 3 and the inner
            // one adds each twice: 1, 1, 2, 2, 3, 3.
            for (int s = 0; s < sets; ++s, value += step)
                for (int c = 0; c < copies; ++c)
                    labels.push_back(value);
        }
    }
    return labels;
}

TEST(TsplCounters, TwoCopiesOfThreeSerialsGiveSixLabels)
{
    CMXDoc doc;
    LabelBuilder b(doc);
    // The last three numbers are one column, two copies and a quantity of three serial values,
    // which gives six labels in all.
    b.Format(LanguageTspl, 203, 5000, 3000, 1, 2, 3);
    CVariable* serial = b.Serial("1");
    b.Linked(b.Text(CRect(300, 300, 3000, 700), "Tsc Font 3", 851, ""), serial);
    const std::string job = RunJob<CPrnDriverTspl>(doc);
    // Sets come first and copies second. Swapped, the six labels would be 1, 1, 1, 2, 2, 2.
    EXPECT_NE(job.find("PRINT 3,2\r\n"), std::string::npos);
    EXPECT_EQ(CountedLabels(job), (std::vector<int>{1, 1, 2, 2, 3, 3}));
    ExpectGolden("tspl", "copies.tspl", job);
}

// ---- The driver factory ----

TEST(TsplFactory, BothLanguagesHaveTheirDriver)
{
    // Needed first: CreateLanguageDriver is asked for drivers by language number right after it.
    RegisterLanguageDrivers();
    CMXDoc doc;
    // The factory returns a raw pointer that the caller owns.
    std::unique_ptr<CPrnDriver> tspl(CreateLanguageDriver(doc, LanguageTspl));
    std::unique_ptr<CPrnDriver> device(CreateLanguageDriver(doc, LanguageTsplDevice));
    EXPECT_NE(dynamic_cast<CPrnDriverTspl*>(tspl.get()), nullptr);
    EXPECT_NE(dynamic_cast<CPrnDriverTsplDev*>(device.get()), nullptr);
    EXPECT_EQ(tspl->GetCapability(CapMaxNativeModule, Sym::Ean13), 8);
    EXPECT_EQ(tspl->GetCapability(CapMaxNativeModule, Sym::Code39), 10);
    // 0 means that the driver has no printer command for the symbology, 1 that it has one.
    EXPECT_EQ(tspl->GetCapability(CapNativeBarcode, Sym::QrCode), 0);
    EXPECT_EQ(tspl->GetCapability(CapNativeBarcode, Sym::Code93), 1);
    CPoint a;
    // For rotation 2, upside down, the anchor is the corner opposite the origin: the rectangle 1,
    // 2, 3, 4 gives 3, 4.
    tspl->GetAnchorPoint(a, 1, 2, 3, 4, 2);
    EXPECT_EQ(a, CPoint(3, 4));
    // The program's quarter turns run against the degrees of the language, so 1 becomes 270 and 3
    // becomes 90.
    EXPECT_EQ(CPrnDriverTspl::MapRotation(1), 270);
    EXPECT_EQ(CPrnDriverTspl::MapRotation(3), 90);
}

}  // namespace
