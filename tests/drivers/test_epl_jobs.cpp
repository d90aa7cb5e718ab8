// Whole EPL jobs of small labels through the print job, byte for byte
// against the files of tests/data/epl; the lines the jobs stand on; every
// PCX download decoded by netpbm and compared with the object's bitmap; the
// settings of each private DEVMODE layout; data that holds EPL syntax; the
// counters of a job against the printer's ten.
//
// MX_UPDATE_GOLDEN=1 rewrites the files from what the driver writes now.
#include "drivers/epl/epl.h"
#include "drivers/epl/eplfields.h"

#include "label_jobs_support.h"
#include "model/fontcatalog.h"
#include "print/settingblock.h"
#include "support/qt_text_renderer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace Sym = barcode::SymbologyId;
namespace S = EplSetting;
using namespace jobtest;

constexpr const char* kPrinter = "epl";
constexpr int kDpi = 203;

void EplLabel(LabelBuilder& b, int width, int height, int columns, int copies, int quantity)
{
    b.Format(kPrinter, LanguageEpl, kDpi, width, height, columns, copies, quantity);
}

// Layout 1 of the system driver: darkness 20, speed 4, gap media with an
// offset of -3, cutter (after-print 5 gives action 4) with a cut value.
DevModeBlock Layout1()
{
    DevModeBlock dm = DevModeBlock::Create("EPL2 printer", 1320);
    dm.SetByte(0x564, 0x31);  // option "S", speed and darkness given
    dm.SetShort(0x56C, 0);    // direct thermal
    dm.SetShort(0x56E, 1);    // gap
    dm.SetShort(0x578, 2);
    dm.SetDword(0x584, uint32_t(-3));
    dm.SetDword(0x5A0, 4);
    dm.SetDword(0x5A4, 20);
    dm.SetShort(0x5A8, 5);
    return dm;
}

using LabelCase = drivertest::BuiltLabel<LabelBuilder>;

const LabelCase kLabels[] = {
    {"text",
     [](LabelBuilder& b) {
         EplLabel(b, 5000, 3000, 1, 1, 2);
         b.Text(CRect(300, 200, 3000, 600), "Intermec Font 3", 1000, "Shelf 12");
         b.Text(CRect(300, 800, 3500, 1400), "Intermec Font 4", 1000, "Big \"5\" \\ A");
         b.Text(CRect(4000, 300, 4600, 2500), "Intermec Font 2", 1000, "Side", TextSingleLine, 1);
         b.Text(CRect(300, 1600, 3000, 2000), "Intermec Font 1", 800, "Upside", TextSingleLine, 2);
         CDrawText* mirrored = b.Text(CRect(300, 2200, 3000, 2700), "Intermec Font 4", 1000, "Mirror");
         mirrored->m_nFlags |= 1 << DrawObjMirrorShift;  // the printer mirrors nothing: a graphic
     }},
    {"barcodes",
     [](LabelBuilder& b) {
         EplLabel(b, 10000, 7000, 1, 1, 1);
         b.Barcode(CPoint(500, 300), Sym::Code39, "mx-39");
         b.Barcode(CPoint(5500, 300), Sym::Code128, "Ab^12");
         b.Barcode(CPoint(500, 1700), Sym::Interleaved2of5, "12345670");
         b.Barcode(CPoint(5500, 1700), Sym::Code93, "CODE93");
         b.Barcode(CPoint(500, 3100), Sym::Codabar, "A40156B");
         b.Barcode(CPoint(5500, 3100), Sym::Ean13, "400638133393", PlacementNone);
         b.Barcode(CPoint(500, 4500), Sym::UpcA, "03600029145");
         b.Barcode(CPoint(5500, 4500), Sym::Ean8, "9638507");
         CDrawBarcode* upce = b.Barcode(CPoint(500, 5800), Sym::UpcE, "01234565");
         upce->m_nRotation = 3;
         CDrawBarcode* ean = b.Barcode(CPoint(5500, 5800), Sym::Code128, "0112345678901231");
         ean->m_bEan128 = 1;
         ean->Refresh();
     }},
    {"shapes_graphics",
     [](LabelBuilder& b) {
         EplLabel(b, 6000, 4000, 1, 1, 3);
         b.Box(CRect(300, 300, 5700, 3700), 50);
         b.Line(CRect(500, 2000, 5500, 2030), LineHorizontal, 30);
         b.Line(CRect(3000, 400, 3040, 1800), LineVertical, 40);
         b.Line(CRect(500, 500, 1500, 1500), LineFalling, 40);  // the printer draws no slants
         b.Barcode(CPoint(3500, 2300), Sym::QrCode, "https://example.com/mx/42", PlacementNone);
     }},
    {"serial",
     [](LabelBuilder& b) {
         EplLabel(b, 5000, 3000, 1, 1, 5);
         CVariable* serial = b.Serial("1000");
         b.Linked(b.Text(CRect(300, 200, 3000, 600), "Intermec Font 3", 1000, "SN"), serial);
         b.Linked(b.Barcode(CPoint(300, 1000), Sym::Code128, ""), serial);
     }},
    {"columns_layout1",
     [](LabelBuilder& b) {
         // Two columns filled from the right, five labels: two rows and one label.
         EplLabel(b, 5000, 3000, 2, 1, 5);
         b.Doc().GetLabelFormat().m_nFillOrder = 1;
         b.Text(CRect(300, 200, 3000, 600), "Intermec Font 3", 1000, "Bin 7");
         b.Barcode(CPoint(300, 1000), Sym::Code39, "B7");
         b.Doc().GetLabelFormat().SetDevMode(Layout1());
     }},
    {"layout2",
     [](LabelBuilder& b) {
         EplLabel(b, 5000, 3000, 1, 1, 1);
         b.Box(CRect(200, 200, 4800, 2800), 40);
         DevModeBlock dm = DevModeBlock::Create("Tavro 4x", 788);
         dm.SetShort(0xD8, 3);
         dm.SetShort(0xD6, 9);
         dm.SetDword(0xCC, 2);  // black mark
         b.Doc().GetLabelFormat().SetDevMode(dm);
     }},
    {"layout0",
     [](LabelBuilder& b) {
         EplLabel(b, 5000, 3000, 1, 1, 1);
         b.Box(CRect(200, 200, 4800, 2800), 40);
         DevModeBlock dm = DevModeBlock::Create("LP 2844", 1184);
         dm.SetSpecVersion(0x400);
         const size_t at = 0x4F8;
         dm.SetDword(at + 0x00, 2);
         dm.SetDword(at + 0x08, 8);
         dm.SetDword(at + 0x0C, 0);     // continuous
         dm.SetDword(at + 0x24, 0x0A);  // peel-off, direct thermal
         b.Doc().GetLabelFormat().SetDevMode(dm);
     }},
    {"no_devmode_offsets",
     [](LabelBuilder& b) {
         // No settings of the system driver: the printer's own throughout.
         // A print offset of +2 mm across and -1 mm down.
         EplLabel(b, 5000, 3000, 1, 1, 1);
         b.Doc().GetLabelFormat().m_nOffsetX = 200;
         b.Doc().GetLabelFormat().m_nOffsetY = -100;
         b.Text(CRect(300, 200, 3000, 600), "Intermec Font 3", 1000, "Offset");
     }},
};

class EplJobs : public LabelJobsTest {
protected:
    static std::string Job(const LabelCase& c) { return LabelJob(kPrinter, LanguageEpl, kDpi, c.build); }
    static std::string Job(const char* name)
    {
        for (const LabelCase& c : kLabels)
            if (std::string(c.name) == name)
                return Job(c);
        return std::string();
    }
};

TEST_F(EplJobs, GoldenLabels)
{
    auto run = [](const LabelCase& c) { return Job(c); };
    ExpectGoldenJobs(kLabels, GoldenFiles{"epl", ".epl"}, run, [](const LabelCase&, const std::string& job) {
        EXPECT_EQ(job.rfind("I8,1,001\r\nq", 0) == 0 || job.rfind("I8,1,001\r\nS", 0) == 0, true);
    });
}

TEST_F(EplJobs, LinesTheJobsStandOn)
{
    const std::string text = Job("text");
    // A quarter turn counter-clockwise is EPL rotation 3; upside down stays 2.
    EXPECT_NE(text.find(",3,2,"), std::string::npos);
    EXPECT_NE(text.find(",2,1,"), std::string::npos);
    // A quote and a backslash in the data are escaped.
    EXPECT_NE(text.find(",N,\"Big \\\"5\\\" \\\\ A\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("GK\"GRAPHIC1\"\r\nGM\"GRAPHIC1\""), std::string::npos);
    EXPECT_NE(text.find("\r\nP2,1\r\n"), std::string::npos);

    const std::string codes = Job("barcodes");
    EXPECT_NE(codes.find(",3,2,6,64,B,\"MX-39\"\r\n"), std::string::npos);  // upper case
    EXPECT_NE(codes.find(",1,2,6,64,B,\"Ab^12\"\r\n"), std::string::npos);  // a caret is kept
    EXPECT_NE(codes.find(",1E,2,6,64,B,\"0112345678901231\"\r\n"), std::string::npos);
    EXPECT_NE(codes.find(",1,UE0,2,6,52,B,\"123456\"\r\n"), std::string::npos);  // first digit dropped
    EXPECT_NE(codes.find(",E30,2,6,64,N,\"400638133393\"\r\n"), std::string::npos);

    const std::string serial = Job("serial");
    // The row stored as a form with its counters, recalled, the start values after "?".
    const std::string form = "FK\"MX0000\"\r\nFS\"MX0000\"\r\nC0,6,N,+1,\"\"\r\nA";
    EXPECT_NE(serial.find(form), std::string::npos);
    EXPECT_NE(serial.find(",N,C0\r\nC1,4,N,+1,\"\"\r\nB"), std::string::npos);
    EXPECT_NE(serial.find(",B,C1\r\nFE\r\nN\r\nFR\"MX0000\"\r\n?\r\nSN1000\r\n1000\r\nP5,1\r\n"), std::string::npos);

    const std::string layout1 = Job("columns_layout1");
    EXPECT_NE(layout1.find("I8,1,001\r\nS4\r\nq"), std::string::npos);
    EXPECT_NE(layout1.find("\r\nD15\r\n"), std::string::npos);  // darkness 20 is sent as 15
    EXPECT_NE(layout1.find("\r\nOS,D,N,C\r\nf2\r\n"), std::string::npos);
    EXPECT_NE(layout1.find(MxFormat("\r\nQ%d,%d-3\r\n", LengthToDots(3000, kDpi), LengthToDots(300, kDpi))),
              std::string::npos);
    EXPECT_NE(layout1.find("P2,1\r\nN\r\n"), std::string::npos);
    EXPECT_EQ(layout1.substr(layout1.size() - 6), "P1,1\r\n");

    const std::string layout2 = Job("layout2");
    EXPECT_NE(layout2.find("I8,1,001\r\nS3\r\nq400\r\nWN\r\nZB\r\nD9\r\nQ"), std::string::npos);
    EXPECT_EQ(layout2.find("\r\nO"), std::string::npos);  // after-print at the printer's default
    EXPECT_NE(layout2.find(MxFormat("\r\nQ%d,B%d+0\r\n", LengthToDots(3000, kDpi), LengthToDots(300, kDpi))),
              std::string::npos);

    const std::string layout0 = Job("layout0");
    EXPECT_NE(layout0.find("I8,1,001\r\nS2\r\nq400\r\nWN\r\nZB\r\nD8\r\nOD\r\nJF\r\nj0\r\nQ1,0\r\n"),
              std::string::npos);  // a continuous length of 0 is sent as 1

    const std::string none = Job("no_devmode_offsets");
    EXPECT_EQ(none.rfind("I8,1,001\r\nq400\r\nWN\r\nZB\r\nR16,0\r\nN\r\n", 0), 0u);
    // The offset across moves the reference point only; the one down moves the fields.
    const CPoint at(LengthToDots(300, kDpi), LengthToDots(200, kDpi) - LengthToDots(100, kDpi));
    EXPECT_NE(none.find(MxFormat("\r\nA%d,%d,0,3,", at.x, at.y)), std::string::npos);
}

TEST_F(EplJobs, PcxDownloadsDecodeToTheGraphicsBitmaps)
{
    if (!HavePcxToPpm())
        GTEST_SKIP() << "netpbm is not installed";
    ScopedPrinter printer(kPrinter, LanguageEpl, kDpi);
    int checked = 0;
    for (const char* name : {"text", "shapes_graphics"}) {
        CMXDoc doc;
        LabelBuilder b(doc);
        for (const LabelCase& c : kLabels)
            if (std::string(c.name) == name)
                c.build(b);
        const std::string job = RunDocumentJob(doc);
        const std::vector<PcxDownload> downloads = PcxDownloads(job);
        ASSERT_FALSE(downloads.empty()) << name;
        // The graphics in the order the job names them: the objects sent as bitmaps.
        std::vector<CDrawObj*> bitmaps;
        CPrnDriver* d = GetPrnDriver(doc);
        ASSERT_EQ(d->BeginPrint(1), 1);
        for (CDrawObj* obj : d->GetObjectList())
            if (obj->m_nOutputMethod == OutputBitmap)
                bitmaps.push_back(obj);
        ASSERT_EQ(bitmaps.size(), downloads.size()) << name;
        for (size_t i = 0; i < downloads.size(); ++i) {
            const MonoBitmap expected = bitmaps[i]->RenderBitmap(PrintPosition(0, 0, 0), 0);
            const DarkRows decoded = DecodePcx(downloads[i].bytes);
            ASSERT_FALSE(decoded.empty()) << downloads[i].name;
            EXPECT_EQ(decoded, BitmapRows(expected)) << downloads[i].name;
            ++checked;
        }
        d->EndPrint(1);
    }
    EXPECT_GE(checked, 3);
}

// ---- Settings from the system driver ----

TEST(EplSettings, DevModeLayoutsFillTheBlock)
{
    CPrnSettingBlock b;
    const DevModeBlock one = Layout1();
    EXPECT_EQ(ChooseEplDevModeLayout(&one), EplDevModeLayout::Layout1);
    ReadEplDevMode(&one, b);
    EXPECT_EQ(b.Get(S::Darkness), 15);
    EXPECT_EQ(b.Get(S::AfterPrint), 4);
    EXPECT_EQ(b.Get(S::GapOffset), -3);

    DevModeBlock two = DevModeBlock::Create("other", 808);
    EXPECT_EQ(ChooseEplDevModeLayout(&two), EplDevModeLayout::Layout2);
    DevModeBlock tavro = DevModeBlock::Create("TAVRO 2", 64);
    tavro.SetSpecVersion(0x300);
    EXPECT_EQ(ChooseEplDevModeLayout(&tavro), EplDevModeLayout::Layout2);
    DevModeBlock old = DevModeBlock::Create("other", 64);
    old.SetSpecVersion(0x300);
    EXPECT_EQ(ChooseEplDevModeLayout(&old), EplDevModeLayout::None);
    ReadEplDevMode(&old, b);
    for (int i : {S::SpeedDefault, S::DarknessDefault, S::MediaDefault, S::AfterPrintDefault})
        EXPECT_EQ(b.Get(i), 1) << i;

    // A block too short for the fields read leaves the printer's settings.
    DevModeBlock truncated = DevModeBlock::Create("EPL2 printer", 16);
    truncated.SetWord(DevModeOffset::dmDriverExtra, 1320);
    ReadEplDevMode(&truncated, b);
    EXPECT_EQ(b.Get(S::SpeedDefault), 1);
    EXPECT_EQ(b.Get(S::DarknessDefault), 1);
}

// ---- Data that holds EPL syntax ----

TEST(EplFields, InjectionGivesOneWellFormedCommandPerField)
{
    struct Case {
        std::string data;
        std::string printed;  // what the field holds on the printer
    };
    const Case cases[] = {
        {"a\"b", "a\"b"},
        {"back\\slash", "back\\slash"},
        {"line\r\nP9999\r\nN", "lineP9999N"},
        {std::string("nul\0byte", 8), "nulbyte"},
        {"\"\r\n\"", "\"\""},
        {"\\\"", "\\\""},
        {"caf\xE9 \x80\xFF", "caf\xE9 \x80\xFF"},
        {"end\\", "end\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EncodeCommandNotation(c.data));
        std::string line = EplTextCommand(10, 20, 0, "3", 1, 1);
        AppendEplQuoted(line, c.data);
        line += "\r\n";
        const std::vector<std::string> lines = JobLines(line);
        ASSERT_EQ(lines.size(), 1u);
        const size_t quote = lines[0].find('"');
        size_t end = 0;
        const std::optional<std::string> field = ReadQuotedField(lines[0], quote, &end);
        ASSERT_TRUE(field.has_value());
        EXPECT_EQ(end, lines[0].size());
        EXPECT_EQ(*field, c.printed);
        EXPECT_EQ(EplLineValue(c.data).find_first_of(std::string("\r\n\0", 3)), std::string::npos);
    }
}

// The same data through whole jobs of each EPL dialect: every text and
// barcode line holds one quoted field that ends the line.
TEST(EplFields, InjectedDataThroughTheJobsOfEachDialect)
{
    mxtest::InstallQtTextRenderer();
    const std::string data = std::string("q\"1\\\r\nP99\r\nN\0\xE9\x80\xFF", 17);
    struct Dialect {
        int language;
        const char* printer;
        const char* font;
    };
    const Dialect dialects[] = {
        {LanguageEpl, "epl", "Intermec Font 2"},
        {LanguageEplArgox, "argox", "Argox Font 2"},
        {LanguageEplPostek, "postek", "Postek Font 2"},
    };
    for (const Dialect& d : dialects) {
        SCOPED_TRACE(d.printer);
        ScopedPrinter printer(d.printer, d.language, kDpi);
        CMXDoc doc;
        LabelBuilder b(doc);
        b.Format(d.printer, d.language, kDpi, 8000, 3000, 1, 1, 1);
        b.Text(CRect(300, 200, 7000, 600), d.font, 800, data);
        // The symbol's datum holds the quote, backslash, CR and LF that Code 128
        // can encode (a NUL or bytes above 0x7F make no symbol at all).
        const std::string symbolData = data.substr(0, data.find('\0'));
        b.Barcode(CPoint(300, 1000), Sym::Code128, symbolData, PlacementNone);
        const std::string job = RunDocumentJob(doc);
        int fields = 0;
        for (const std::string& line : JobLines(job)) {
            if (line.empty() || (line[0] != 'A' && line[0] != 'B'))
                continue;
            const size_t quote = line.find('"');
            ASSERT_NE(quote, std::string::npos) << EncodeCommandNotation(line);
            size_t end = 0;
            const std::optional<std::string> field = ReadQuotedField(line, quote, &end);
            ASSERT_TRUE(field.has_value()) << EncodeCommandNotation(line);
            EXPECT_EQ(end, line.size()) << EncodeCommandNotation(line);
            EXPECT_EQ(field->find_first_of(std::string("\r\n\0", 3)), std::string::npos);
            ++fields;
        }
        EXPECT_GE(fields, 1);
        // The symbol with CR and LF in its data is a graphic, not a field without them.
        EXPECT_EQ(job.find("\nB"), std::string::npos);
        EXPECT_NE(job.find("GM\""), std::string::npos) << EncodeCommandNotation(job);
        // Nothing but the commands the driver writes starts a line.
        for (const std::string& line : JobLines(job))
            EXPECT_NE(line.rfind("P99", 0), 0u) << EncodeCommandNotation(line);
    }
}

TEST(EplFields, Code128DataKeepsCaretsAndSendsUnsayableCodesAsBitmaps)
{
    std::string out;
    struct Case {
        const char* control;
        bool ean128;
        bool native;
        const char* data;
    };
    const Case cases[] = {
        {"^BA^^B", false, true, "A^B"},
        {"^B12^^^C1345", false, true, "12^1345"},
        {"^C^10112345678901231", true, true, "0112345678901231"},
        {"^B^112^1345", true, false, ""},  // a separator inside the data
        {"^B12^2", false, false, ""},
        {"^A^1AB", false, false, ""},  // FNC1 without the EAN-128 type
        {"^Bab\"c\\d", false, true, "ab\"c\\d"},
        {"^AAB\r\nC", false, false, ""},  // control characters of code set A
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        EXPECT_EQ(EplCode128Data(c.control, c.ean128, out), c.native);
        if (c.native)
            EXPECT_EQ(out, c.data);
    }
}

// A Code 128 symbol whose data holds a function code EPL data cannot carry
// prints as the designer draws it: as a graphic.
TEST(EplCode128, UnsayableFunctionCodesGoAsAGraphic)
{
    mxtest::InstallQtTextRenderer();
    ScopedPrinter printer(kPrinter, LanguageEpl, kDpi);
    CMXDoc doc;
    LabelBuilder b(doc);
    EplLabel(b, 6000, 3000, 1, 1, 1);
    CDrawBarcode* separated = b.Barcode(CPoint(300, 300), Sym::Code128, "0112345678901231^110AB", PlacementNone);
    separated->m_bEan128 = 1;
    separated->Refresh();
    CDrawBarcode* plain = b.Barcode(CPoint(300, 1600), Sym::Code128, "0112345678901231", PlacementNone);
    plain->m_bEan128 = 1;
    plain->Refresh();
    const std::string job = RunDocumentJob(doc);
    EXPECT_EQ(separated->m_nOutputMethod, OutputBitmap);
    EXPECT_EQ(plain->m_nOutputMethod, OutputNative);
    EXPECT_NE(job.find("GM\"GRAPHIC1\""), std::string::npos);
    EXPECT_NE(job.find("GG"), std::string::npos);
    EXPECT_NE(job.find(",1E,2,6,64,N,\"0112345678901231\"\r\n"), std::string::npos);
}

// Counter numbers run on through the rows of a job and start again with the next job.
TEST(EplCounters, NumberedThroughTheJob)
{
    mxtest::InstallQtTextRenderer();
    ScopedPrinter printer(kPrinter, LanguageEpl, kDpi);
    CMXDoc doc;
    LabelBuilder b(doc);
    EplLabel(b, 5000, 3000, 2, 1, 5);
    CDrawText* t = b.Text(CRect(300, 200, 3000, 600), "Intermec Font 1", 800, "");
    b.Linked(t, b.Serial("10"));
    for (int job = 0; job < 2; ++job) {
        const std::string bytes = RunDocumentJob(doc);
        // Two forms: a row of two labels, then the last label.
        EXPECT_NE(bytes.find("N,C0\r\nC1,"), std::string::npos);
        EXPECT_NE(bytes.find("N,C1\r\nFE\r\n"), std::string::npos);
        EXPECT_NE(bytes.find("FK\"MX0000\"\r\nFS\"MX0000\"\r\nC2,"), std::string::npos);
        EXPECT_EQ(bytes.find("C3,"), std::string::npos);
        EXPECT_EQ(bytes.substr(bytes.size() - 13), "?\r\n14\r\nP1,1\r\n");
    }
}

// A job whose counters would pass C9 prints the labels as values.
TEST(EplCounters, PastTheTenCountersTheLabelsAreComputed)
{
    mxtest::InstallQtTextRenderer();
    ScopedPrinter printer(kPrinter, LanguageEpl, kDpi);
    for (int objects : {5, 6}) {
        SCOPED_TRACE(objects);
        CMXDoc doc;
        LabelBuilder b(doc);
        EplLabel(b, 5000, 3000, 2, 1, 4);
        CVariable* serial = b.Serial("1");
        for (int i = 0; i < objects; ++i)
            b.Linked(b.Text(CRect(300, 200 + 400 * i, 3000, 550 + 400 * i), "Intermec Font 1", 800, ""), serial);
        const std::string job = RunDocumentJob(doc);
        if (objects == 5) {
            // 2 labels x 5 counters: C0 to C9 in one form.
            EXPECT_NE(job.find("FK\"MX0000\""), std::string::npos);
            EXPECT_NE(job.find("C9,1,N,+2"), std::string::npos);
        } else {
            EXPECT_EQ(job.find("FK\""), std::string::npos);
            EXPECT_EQ(job.find("C1"), std::string::npos);
            EXPECT_NE(job.find("\"4\"\r\n"), std::string::npos);  // the fourth label's value
        }
    }
}

}  // namespace

std::vector<jobtest::NamedLabel> jobtest::EplLabels()
{
    return NamedLabels(kLabels, kDpi);
}
