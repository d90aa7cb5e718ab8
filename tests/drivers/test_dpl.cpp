// The DPL drivers' records and settings, one behaviour at a time: where a
// field lands, the barcode, text, counter, line, box and graphic records, the
// Code 128 escapes, the scalable-font size choice, the private DEVMODE block,
// the job headers and row frames of the three drivers, and field data that
// holds bytes the printer would read as commands.
#include "drivers/dpl/dpl.h"

#include "dpl_support.h"
#include "model/drawshapes.h"

#include <gtest/gtest.h>

#include <array>

namespace {

namespace Sym = barcode::SymbologyId;
using namespace dpltest;

std::string Notation(const std::string& bytes) { return EncodeCommandNotation(bytes); }

class DplFields : public ::testing::Test {
protected:
    void SetUp() override { DplLabel(m_doc, LanguageDplDevice4); }
    std::string Barcode(CDrawBarcode* b, int x, int y, int rowMode = RowIdentical)
    {
        auto d = MakeDplDriver(m_doc);
        d->m_nCounterStep = 1;
        auto ch = OpenMemory();
        PrintPosition pos;
        EXPECT_EQ(d->EmitBarcode(ch.get(), nullptr, x, y, b, &pos, rowMode), 1);
        return ch->GetBytes();
    }
    std::string Text(CDrawObj* t, const std::string& data, int x, int y, int rowMode = RowIdentical)
    {
        auto d = MakeDplDriver(m_doc);
        d->m_nCounterStep = 1;
        auto ch = OpenMemory();
        EXPECT_EQ(d->EmitText(ch.get(), x, y, t, data, rowMode), 1);
        return ch->GetBytes();
    }
    CMXDoc m_doc;
};

// ---- Placing a field ----

TEST_F(DplFields, AnchorCornerRowFromTheBottomAndColumnPitch)
{
    // A 600-dot label at 203 dpi: MulDiv(7508, 2030, 25402) = 600.
    m_doc.GetLabelFormat().m_nLabelHeight = 7508;
    auto d = MakeDplDriver(m_doc);
    CPoint p;
    d->GetAnchorPoint(p, 100, 200, 300, 400, 0);
    EXPECT_EQ(p, CPoint(100, 400));
    d->ToPrinterPoint(p, 0);
    EXPECT_EQ(p, CPoint(49, 99));  // column MulDiv(100, 100, 203), row MulDiv(600 - 400, 100, 203)

    const std::array<CPoint, 5> corners = {CPoint(100, 400), CPoint(300, 400), CPoint(300, 200), CPoint(100, 200),
                                           CPoint(100, 200)};
    const int rotations[] = {0, 1, 2, 3, 7};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d->GetAnchorPoint(p, 100, 200, 300, 400, rotations[i]), corners[size_t(i)]) << rotations[i];

    // The second column moves by label width + gap (52 mm = 416 dots); print
    // offsets are not added here.
    m_doc.GetLabelFormat().m_nOffsetX = 500;
    p = CPoint(100, 400);
    d->ToPrinterPoint(p, 1);
    EXPECT_EQ(p, CPoint(MulDiv(100 + LengthToDots(5200, 203), 100, 203), 99));
    CPoint lengths(2540, -50);
    d->LengthToCommandUnits(lengths);
    EXPECT_EQ(lengths, CPoint(100, -2));  // half away from zero: -1.97 is -2
}

// ---- Barcodes ----

TEST_F(DplFields, BarcodeLettersRecordsAndEanUpcShortening)
{
    auto d = MakeDplDriver(m_doc);
    const struct {
        int symbology;
        char letter;
    } letters[] = {{Sym::Code39, 'A'}, {Sym::Code128, 'E'}, {Sym::Ean13, 'F'}, {Sym::Interleaved2of5, 'D'},
                   {Sym::Code93, 'O'}, {Sym::UpcA, 'B'},    {Sym::Ean8, 'G'},  {Sym::UpcE, 'C'},
                   {Sym::Codabar, 'I'}};
    for (const auto& l : letters) {
        EXPECT_EQ(d->GetBarcodeLetter(l.symbology, PlacementDefault), l.letter);
        for (int placement : {PlacementNone, PlacementAbove, PlacementBelow})
            EXPECT_EQ(d->GetBarcodeLetter(l.symbology, placement), char(l.letter + 32));
    }
    EXPECT_EQ(d->DigitToChar(9), '9');
    EXPECT_EQ(d->DigitToChar(10), 'A');
    EXPECT_EQ(d->DigitToChar(35), 'Z');
    EXPECT_EQ(d->DigitToChar(36), '[');
    // Out of any real range (a negative ratio from a damaged file): still no control byte.
    EXPECT_EQ(d->DigitToChar(-35), '0');
    EXPECT_EQ(d->DigitToChar(5000), '~');

    // Code 39 upper-cased; 10 mil at 203 dpi: narrow 2, wide MulDiv(300, 2, 100) = 6; 10 mm bars = 39.
    CDrawBarcode* c39 = AddBarcodeObject(m_doc, Sym::Code39, "mx-39", CRect(0, 0, 3000, 1000));
    EXPECT_EQ(Notation(Barcode(c39, 40, 30)), Notation("1A6203900300040MX-39\r\n"));

    // EAN-13, 25.4 mm bars, 13 mil modules at 203 dpi (narrow 3): with the
    // printer's digits (F) the height is 100 - MulDiv(1300, 609, 100000) = 92,
    // or 100 - MulDiv(1300, 812, 100000) = 89 with four modules on id 4.
    CDrawBarcode* ean = AddBarcodeObject(m_doc, Sym::Ean13, "4006381333931", CRect(0, 0, 3000, 1000));
    ean->m_nModuleWidth = 1300;
    ean->m_nBarHeight = 2540;
    EXPECT_EQ(Barcode(ean, 40, 30), "1F9308900300040400638133393\r\n");
    m_doc.GetLabelFormat().m_nPrinterLanguage = LanguageDplFormat;
    EXPECT_EQ(Barcode(ean, 40, 30), "1F9309200300040400638133393\r\n");
    // Without the printer's digits (f) the bars start seven modules on:
    // MulDiv(21, 100, 203) = 10, by rotation digit.
    ean->m_nPlacement = PlacementNone;
    EXPECT_EQ(Barcode(ean, 40, 30), "1f9310000300050400638133393\r\n");
    ean->m_nRotation = 1;  // digit 4: the row moves up
    EXPECT_EQ(Barcode(ean, 40, 30), "4f9310000400040400638133393\r\n");
    ean->m_nRotation = 2;  // digit 3: the column moves back
    EXPECT_EQ(Barcode(ean, 40, 30), "3f9310000300030400638133393\r\n");
    ean->m_nRotation = 3;  // digit 2: the row moves down
    EXPECT_EQ(Barcode(ean, 40, 30), "2f9310000200040400638133393\r\n");

    // UPC-E loses its number system digit, then keeps six.
    CDrawBarcode* upce = AddBarcodeObject(m_doc, Sym::UpcE, "01234565", CRect(0, 0, 3000, 1000));
    upce->m_nBarHeight = 2540;
    EXPECT_EQ(Barcode(upce, 40, 30), "1C6209400300040123456\r\n");

    // An opaque barcode between "A3" and "A2".
    c39->m_bTransparent = 0;
    EXPECT_EQ(Barcode(c39, 40, 30), "A3\r\n1A6203900300040MX-39\r\nA2\r\n");
}

TEST_F(DplFields, Code128EscapesAndCounters)
{
    EXPECT_EQ(DplCode128("^B12&3"), "B12&&3");
    EXPECT_EQ(DplCode128("^C^112"), "C&G12");
    EXPECT_EQ(DplCode128("^A^2^3^A^B^C^S^^x^Q"), "A&B&A&F&E&D&C^x");
    // Control bytes in code set A as the printer's control codes; none outside it.
    EXPECT_EQ(DplCode128(std::string("^AAB\r\x1B\x1F", 7) + "^BC\r"), "AABm{\x7F&EC");
    EXPECT_EQ(DplCode128(std::string("^A\0", 3)), "A`");

    auto d = MakeDplDriver(m_doc);
    std::string out;
    EXPECT_EQ(d->TranslateCode128(out, "", 100), "");  // rejected data: an empty field, no crash
    // A literal '&' survives the escape whatever set the converter picks.
    d->TranslateCode128(out, "R&D", 100);
    EXPECT_NE(out.find("&&"), std::string::npos) << out;
    EXPECT_EQ(out.substr(1), "R&&D");

    EXPECT_EQ(CPrnDriverDpl::FormatCounterRecord(-1), "-01\r\n");
    EXPECT_EQ(CPrnDriverDpl::FormatCounterRecord(12), "+012\r\n");

    // A serial the printer counts follows its field.
    auto* serial = new CVariable(int(SourceSerial));
    serial->m_strValue = "1000";
    m_doc.AddVariable(serial);
    CDrawBarcode* code = AddBarcodeObject(m_doc, Sym::Code128, "", CRect(0, 0, 3000, 1000));
    code->LinkVariable(serial);
    code->m_nDataVariation = DataPrinterSerial;
    EXPECT_EQ(Barcode(code, 40, 30, RowCounters), "1E6203900300040C1000\r\n+01\r\n");
    EXPECT_EQ(Barcode(code, 40, 30, RowComputed), "1E6203900300040C1000\r\n");
}

// ---- Text ----

TEST_F(DplFields, ScalableSizeChoice)
{
    const int sizes[] = {6, 8, 10, 12, 14, 18, 24, 30, 36, 48};
    const struct {
        int size, stretch, chosen, h, w;
    } cases[] = {
        {1200, 0, 12, 1, 1},     // A12, both 1
        {2000, 0, 10, 2, 2},     // 20 pt: 10 twice
        {700, 0, 0, 7, 7},       // no size divides 7
        {2400, 15000, 12, 2, 3}, // 24 (w 2 -> 20000) rejected, 12 taken
        {4800, 0, 48, 1, 1},
        {2100, 10000, 0, 21, 21},
    };
    for (const auto& c : cases) {
        const DplScalableSize s = ChooseDplScalableSize(c.size, c.stretch, sizes);
        EXPECT_EQ(s.index < 0 ? 0 : sizes[s.index], c.chosen) << c.size;
        EXPECT_EQ(s.height, c.h) << c.size;
        EXPECT_EQ(s.width, c.w) << c.size;
    }

    std::string out;
    CPrnDriverDplDev base(&m_doc, LanguageDplDevice4);
    EXPECT_EQ(base.FormatScalableTextRecord(out, 0, "9", 1200, 0, 50, 40, "Hi"), "1911A1200500040Hi\r\n");
    EXPECT_EQ(base.FormatScalableTextRecord(out, 0, "9", 700, 0, 50, 40, "Hi"), "1977A0000500040Hi\r\n");
    CPrnDriverDplFmt fmt(&m_doc);
    EXPECT_EQ(fmt.FormatScalableTextRecord(out, 0, "9", 2000, 0, 50, 40, "Hi"), "1922P1000500040Hi\r");
    EXPECT_EQ(fmt.FormatScalableTextRecord(out, 1, "9", 2400, 0, 50, 40, "Hi"), "4922P1200500040Hi\r");
    CPrnDriverDplArgox argox(&m_doc);
    EXPECT_EQ(argox.FormatScalableTextRecord(out, 0, "9", 1200, 0, 50, 40, "Hi"), "191100400500040Hi\r\n");
    EXPECT_EQ(argox.FormatScalableTextRecord(out, 3, "9", 3600, 0, 50, 40, "Hi"), "292200600500040Hi\r\n");
    EXPECT_EQ(argox.FormatScalableTextRecord(out, 0, "9", 700, 0, 50, 40, "Hi"), "197700000500040Hi\r\n");
}

TEST_F(DplFields, TextRecordsAndAttributes)
{
    // A resident font: the multipliers are the cell over the font's base cell.
    CDrawText* t = AddTextObject(m_doc, "Bin 7", CRect(0, 0, 3000, 500), "Datamax Font 2", 2400);
    const FontEntry* font = m_doc.GetFontCatalog().FindFont("Datamax Font 2");
    ASSERT_NE(font, nullptr);
    const CSize cell = font->GetDeviceCellSize(0, 2400, &m_doc);
    const char w = char('0' + cell.cx / font->m_nCellWidth), h = char('0' + cell.cy / font->m_nCellHeight);
    EXPECT_EQ(Text(t, "Bin 7", 40, 50), std::string("12") + w + h + "00000500040Bin 7\r\n");

    CDrawText* s = AddTextObject(m_doc, "Fresh", CRect(0, 0, 3000, 500), "Datamax Scalable", 2000);
    s->m_nRotation = 1;
    EXPECT_EQ(Text(s, "Fresh", 40, 50), "4922A1000500040Fresh\r\n");

    // Opaque: "A3"; white on black: "A5" only, whatever the transparent flag.
    s->m_bTransparent = 0;
    EXPECT_EQ(Text(s, "Fresh", 40, 50), "A3\r\n4922A1000500040Fresh\r\nA2\r\n");
    s->m_nStyle |= TextStyleWhiteOnBlack;
    EXPECT_EQ(Text(s, "Fresh", 40, 50), "A5\r\n4922A1000500040Fresh\r\nA2\r\n");
    s->m_bTransparent = 1;
    EXPECT_EQ(Text(s, "Fresh", 40, 50), "A5\r\n4922A1000500040Fresh\r\nA2\r\n");
}

// Field data that holds bytes DPL reads as syntax.
TEST_F(DplFields, FieldDataNeverBecomesCommands)
{
    CDrawText* t = AddTextObject(m_doc, "", CRect(0, 0, 3000, 500), "Datamax Scalable", 1200);
    const std::string high = "\x80\xE9\xFF";
    const struct {
        const char* what;
        std::string data;
        std::string text;  // the text record's data
        std::string bars;  // the Code 128 record's data (after the start letter)
    } cases[] = {
        {"CR", "A\rB", "AB", "AmB"},  // code set A: CR as its control code "m"
        {"LF", "A\nB", "AB", "AjB"},
        {"CR LF then a command", "1\r\n\x02xAGX\r", "1xAGX", ""},
        {"STX", "\x02" "KcQQQ", "KcQQQ", ""},
        {"SOH", "\x01#", "#", ""},
        {"NUL", std::string("A\0B", 3), "AB", "A"},  // the bar code data ends at NUL
        {"ampersand", "R&D", "R&D", "R&&D"},
        {"high bytes", "x" + high, "x" + high, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = Text(t, c.data, 40, 50);
        EXPECT_EQ(Notation(text), Notation("1911A1200500040" + c.text + "\r\n"));
        CDrawBarcode* code = AddBarcodeObject(m_doc, Sym::Code128, c.data, CRect(0, 0, 3000, 1000));
        const std::string bars = Barcode(code, 40, 30);
        // One record: no byte below 0x20 but its own CR LF end.
        ASSERT_GE(bars.size(), 17u);
        EXPECT_EQ(bars.substr(bars.size() - 2), "\r\n");
        for (size_t i = 0; i + 2 < bars.size(); ++i)
            EXPECT_GE(static_cast<unsigned char>(bars[i]), 0x20u) << Notation(bars);
        if (!c.bars.empty())
            EXPECT_EQ(bars.substr(16, bars.size() - 18), c.bars) << Notation(bars);
        // The other bar codes carry the data without its control bytes.
        for (int kind : {Sym::Code39, Sym::Code93, Sym::Interleaved2of5, Sym::Ean13}) {
            const std::string other = Barcode(AddBarcodeObject(m_doc, kind, c.data, CRect(0, 0, 3000, 1000)), 40, 30);
            ASSERT_GE(other.size(), 2u);
            EXPECT_EQ(other.substr(other.size() - 2), "\r\n");
            for (size_t i = 0; i + 2 < other.size(); ++i)
                EXPECT_GE(static_cast<unsigned char>(other[i]), 0x20u) << kind << ": " << Notation(other);
        }
    }
    EXPECT_EQ(DplFieldData(std::string("a\0\x01\x02\r\n\x1b\x1f" "b\x7f", 11)), "ab\x7F");
}

// ---- Lines, boxes, graphics ----

TEST_F(DplFields, LineBoxAndGraphicRecords)
{
    auto d = MakeDplDriver(m_doc);
    auto ch = OpenMemory();
    d->EmitLine(ch.get(), 20, 30, 150, 2, 0);
    d->EmitBox(ch.get(), 20, 30, 150, 80, 50);  // 0.5 mm frame: MulDiv(50, 1000, 25402) = 2
    d->EmitGraphic(ch.get(), nullptr, 20, 30, "GRAPHIC1");
    EXPECT_EQ(ch->GetBytes(), "1X1100000300020l01500002\r\n"
                              "1X1100000300020b0150008000020002\r\n"
                              "1Y1100000300020GRAPHIC1\r\n");
    auto line = std::make_unique<CDrawLine>(CRect(0, 0, 100, 100));
    line->m_bTransparent = 0;
    auto ch2 = OpenMemory();
    d->EmitGraphic(ch2.get(), line.get(), 20, 30, "G");
    EXPECT_EQ(ch2->GetBytes(), "A3\r\n1Y1100000300020G\r\nA2\r\n");

    // Downloads: PCX to module A (C for id 2), BMP for the label-format driver.
    MonoBitmap bitmap(16, 2);
    bitmap.setDark(3, 1);
    const std::vector<uint8_t> pcx = ::EncodeBitmap(bitmap, BitmapFilePcx);
    const std::vector<uint8_t> bmp = ::EncodeBitmap(bitmap, BitmapFileBmp);
    const std::string pcxBytes(pcx.begin(), pcx.end()), bmpBytes(bmp.begin(), bmp.end());
    auto download = [&](int language) {
        m_doc.GetLabelFormat().m_nPrinterLanguage = language;
        auto drv = MakeDplDriver(m_doc);
        auto c = OpenMemory();
        EXPECT_EQ(drv->DownloadGraphic(c.get(), "LOGO", bitmap), 1);
        EXPECT_EQ(drv->DownloadGraphic(c.get(), "NONE", MonoBitmap()), 1);  // nothing to encode: nothing sent
        return c->GetBytes();
    };
    EXPECT_EQ(download(LanguageDplDevice4), "\x02xAGLOGO\r\x02IAPLOGO\r" + pcxBytes + "\r");
    EXPECT_EQ(download(LanguageDplDevice16), "\x02xAGLOGO\r\x02IAPLOGO\r" + pcxBytes + "\r");
    EXPECT_EQ(download(LanguageDplArgox), "\x02xAGLOGO\r\x02IAPLOGO\r" + pcxBytes + "\r");
    EXPECT_EQ(download(LanguageDplDevice), "\x02xCGLOGO\r\x02zC\x02ICPLOGO\r" + pcxBytes + "\r");
    EXPECT_EQ(download(LanguageDplFormat), "\x02xAGLOGO\r\x02IABLOGO\r" + bmpBytes);
}

TEST(DplDriverTable, LanguagesGetTheirDriversAndAnswers)
{
    CMXDoc doc;
    const struct {
        int language;
        const char* kind;
    } drivers[] = {{2, "dev"}, {4, "dev"}, {16, "dev"}, {8, "fmt"}, {5, "argox"}};
    for (const auto& k : drivers) {
        DplLabel(doc, k.language);
        std::unique_ptr<CPrnDriverDpl> d = MakeDplDriver(doc);
        ASSERT_NE(d, nullptr) << k.language;
        EXPECT_EQ(dynamic_cast<CPrnDriverDplDev*>(d.get()) != nullptr, std::string(k.kind) == "dev");
        EXPECT_EQ(dynamic_cast<CPrnDriverDplFmt*>(d.get()) != nullptr, std::string(k.kind) == "fmt");
        EXPECT_EQ(dynamic_cast<CPrnDriverDplArgox*>(d.get()) != nullptr, std::string(k.kind) == "argox");
        EXPECT_EQ(d->GetCapability(CapMaxNativeModule, Sym::Code39), 8);
        EXPECT_EQ(d->GetCapability(CapReverseText, 0), 1);
        EXPECT_EQ(d->GetCapability(7, 0), 1);
        EXPECT_EQ(d->GetCapability(CapColours, 0), 0);
        EXPECT_EQ(d->GetCapability(2, Sym::Pdf417), 0);
        EXPECT_EQ(d->GetCapability(2, Sym::Codabar), 1);
    }
}

// ---- Settings from the system driver ----

struct DevJob {
    std::string header, rows, end;
    int documents = 0;
};

DevJob RunDev(CMXDoc& doc, const DevModeBlock* dm, int calls = 1, int columns = 1)
{
    CPrnDriverDplDev d(&doc, doc.GetLabelFormat().m_nPrinterLanguage);
    auto ch = OpenMemory();
    d.m_pJobDevMode = dm;
    d.LoadPrinterSettings(0);
    DevJob job;
    d.WriteJobHeader(ch.get());
    job.header = ch->GetBytes();
    PrintPosition pos;
    for (int i = 0; i < calls; ++i)
        d.PrintRows(ch.get(), &pos, columns, 2, 1, RowIdentical);
    const std::string afterRows = ch->GetBytes();
    job.rows = afterRows.substr(job.header.size());
    d.EndJob(ch.get());
    job.end = ch->GetBytes().substr(afterRows.size());
    job.documents = int(ch->GetDocuments().size());
    return job;
}

TEST(DplDevice, HeaderRowsAndEndFromThePrivateBlock)
{
    CMXDoc doc;
    DplLabel(doc, LanguageDplDevice4, 2);
    for (uint16_t spec : {uint16_t(0x400), uint16_t(0x401)}) {
        SCOPED_TRACE(spec);
        DevModeBlock dm = DplDevMode(spec);
        const size_t at = BlockAt(spec);
        dm.SetByte(at + 0, 'D');
        dm.SetByte(at + 1, 'G');
        dm.SetByte(at + 2, '1');  // not a letter: no "p" line
        dm.SetByte(at + 3, 'E');
        dm.SetDword(at + 12, 2540);       // start offset 2.54 mm
        dm.SetDword(at + 20, 5080);       // mode 2 stop position: 20
        dm.SetDword(at + 24, 5);          // labels per cut
        dm.SetDword(at + 28, 12);         // heat
        dm.SetDword(at + 32, (2 << 16) | (1 << 5) | 0x400 | 0x8000 | 1);
        doc.GetLabelFormat().m_nPrinterLanguage = LanguageDplDevice4;
        DevJob job = RunDev(doc, &dm, 1, 2);
        EXPECT_EQ(Notation(job.header),
                  Notation("\x02ySW1\x02n\x02O0120\x02V1\x02J\x02" "f130\x02" "c0000\x02" "e\x02SG\x02" "d\x01" "D\x02qA"));
        EXPECT_EQ(Notation(job.rows), Notation("\x02L\r\nD11\nPD\nSE\nA2\r\nH12\n:0002\nQ0002\rE\r"));
        EXPECT_EQ(job.end, "");

        doc.GetLabelFormat().m_nPrinterLanguage = LanguageDplDevice16;
        job = RunDev(doc, &dm, 1, 2);
        EXPECT_EQ(job.header.substr(0, 16), "\x02ySW1\x02n\x02O0222\x02V1");
        EXPECT_NE(job.header.find("\x02" "f232"), std::string::npos);

        // Id 2: no O command, the start offset moves the rows; module C ends the job.
        doc.GetLabelFormat().m_nPrinterLanguage = LanguageDplDevice;
        job = RunDev(doc, &dm, 1, 2);
        EXPECT_EQ(Notation(job.header), Notation("\x02ySW1\x02n\x02V1\x02J\x02Kf0020\x02" "c0000\x02" "e\x02SG"));
        // The offset is read as 0.01 mm here: MulDiv(2540, 1000, 25402) = 100.
        EXPECT_EQ(job.rows.substr(0, 14), "\x02L\r\nR0100\nD11\n");
        EXPECT_EQ(job.end, "\x02qC\x02zC");

        // Labels per cut 1 on two columns: a cut after every label format.
        dm.SetDword(at + 24, 1);
        doc.GetLabelFormat().m_nPrinterLanguage = LanguageDplDevice4;
        EXPECT_NE(RunDev(doc, &dm, 1, 2).rows.find(":0001\n"), std::string::npos);

        // Bits 7-8 holding 2: "V0", no cut command, and the end switches the cutter back.
        dm.SetDword(at + 32, (2 << 16) | (2 << 7));
        job = RunDev(doc, &dm, 1, 2);
        EXPECT_EQ(Notation(job.header), Notation("\x02ySW1\x02n\x02O0120\x02V0\x02" "f130\x02SG\x02s\x01" "D\x02qA"));
        EXPECT_EQ(job.rows.find(':'), std::string::npos);
        EXPECT_EQ(job.end, "\x02V1\x02o\n");
    }
}

TEST(DplDevice, MediaModesAndSensing)
{
    CMXDoc doc;
    DplLabel(doc, LanguageDplDevice4);
    const struct {
        int flags;
        const char* expected;  // the header after "\x02ySW1\x02n\x02O0110"
    } cases[] = {
        {0, "\x02V0"},
        {3 << 16, "\x02V0"},
        {(1 << 16) | 0x8000, "\x02V0\x02J\x02" "f120"},
        {1 << 16, "\x02V0\x02" "f120"},
        {4 << 16, "\x02V0\x02J\x02" "f140"},
        {5 << 16, ""},
        {(2 << 5), "\x02V0\x02" "c0000\x02r"},
        {(3 << 5), "\x02V0\x02" "c0130"},  // 30 mm + 3 mm gap: MulDiv(3300, 1000, 25402) = 130
    };
    for (const auto& c : cases) {
        DevModeBlock dm = DplDevMode(0x401);
        dm.SetDword(1380 + 16, 2540);  // mode 1: 10
        dm.SetDword(1380 + 36, 7620);  // mode 4: 30
        dm.SetDword(1380 + 32, uint32_t(c.flags));
        const DevJob job = RunDev(doc, &dm);
        EXPECT_EQ(Notation(job.header), Notation(std::string("\x02ySW1\x02n\x02O0110") + c.expected + "\x02s\x01" "D\x02qA"))
            << c.flags;
    }
    // Id 2 in mode 4: "\x02J\x02Kf" and the value as it is.
    doc.GetLabelFormat().m_nPrinterLanguage = LanguageDplDevice;
    DevModeBlock dm = DplDevMode(0x401);
    dm.SetDword(1380 + 36, 7620);
    dm.SetDword(1380 + 32, 4 << 16);
    EXPECT_EQ(Notation(RunDev(doc, &dm).header), Notation("\x02ySW1\x02n\x02V0\x02J\x02Kf0030"));
}

TEST(DplDevice, FieldsOutsideTheBlockAreNotGiven)
{
    // No DEVMODE, a layout of no known version, and blocks cut short: the
    // fields they do not hold count as not given (0, no speed lines).
    EXPECT_FALSE(ReadDplDeviceSettings(nullptr).present);
    DevModeBlock other = DplDevMode(0x300);
    other.SetByte(1272, 'D');
    EXPECT_FALSE(ReadDplDeviceSettings(&other).present);

    // dmDriverExtra ends inside the block: the speeds (1380..1383) are held, the flags (1412) are not.
    DevModeBlock cut = DplDevMode(0x401, uint16_t(1380 + 8 - 156));
    ASSERT_EQ(cut.Size(), 156);
    cut.SetByte(1380, 'D');
    cut.SetByte(1383, 'E');
    const DplDeviceSettings s = ReadDplDeviceSettings(&cut);
    EXPECT_TRUE(s.present);
    EXPECT_EQ(s.printSpeed, uint8_t('D'));
    EXPECT_EQ(s.slewSpeed, uint8_t('E'));
    EXPECT_EQ(s.flags, 0);
    EXPECT_EQ(s.startOffset, 0);

    // A block that declares more private bytes than it holds reads only what it holds.
    DevModeBlock lying = DplDevMode(0x400, 200);
    lying.SetWord(DevModeOffset::dmDriverExtra, 0xFFFF);
    const DplDeviceSettings l = ReadDplDeviceSettings(&lying);
    EXPECT_FALSE(l.printSpeed.has_value());
    EXPECT_EQ(l.flags, 0);

    // A queue's DEVMODE without a private area: the printer's own settings.
    CMXDoc doc;
    DplLabel(doc, LanguageDplDevice4);
    DevModeBlock bare = DevModeBlock::Create("dpl", 0);
    const DevJob job = RunDev(doc, &bare);
    EXPECT_EQ(Notation(job.header), Notation("\x02ySW1\x02n\x02O0110\x02V0\x02s\x01" "D\x02qA"));
    EXPECT_EQ(job.rows, "\x02L\r\nD11\nA2\r\nQ0002\rE\r");

    // A feed speed byte outside A-Z is sent as it is; the row speed lines leave it out.
    DevModeBlock odd = DplDevMode(0x401);
    odd.SetByte(1380 + 0, '5');
    odd.SetByte(1380 + 1, '5');
    const DevJob oddJob = RunDev(doc, &odd);
    EXPECT_NE(oddJob.header.find("\x02S5"), std::string::npos);
    EXPECT_EQ(oddJob.rows.find("P5"), std::string::npos);
    // A control byte there (a crafted label file) is not sent at all.
    for (uint8_t c : {uint8_t(0), uint8_t('\r'), uint8_t(2)}) {
        odd.SetByte(1380 + 1, c);
        EXPECT_EQ(RunDev(doc, &odd).header.find("\x02S"), std::string::npos) << int(c);
    }
}

TEST(DplDevice, EveryEighthRowFormatStartsANewDocument)
{
    CMXDoc doc;
    DplLabel(doc, LanguageDplDevice4);
    EXPECT_EQ(RunDev(doc, nullptr, 7).documents, 1);
    EXPECT_EQ(RunDev(doc, nullptr, 8).documents, 2);
    EXPECT_EQ(RunDev(doc, nullptr, 16).documents, 3);
    EXPECT_EQ(RunDev(doc, nullptr, 20).documents, 3);
}

// ---- Settings from the label format ----

TEST(DplFormat, HeaderAndFrameFromTheLabelFormat)
{
    CMXDoc doc;
    DplLabel(doc, LanguageDplFormat);
    CLabelFormat& f = doc.GetLabelFormat();
    auto run = [&]() {
        auto d = MakeDplDriver(doc);
        auto ch = OpenMemory();
        d->WriteJobHeader(ch.get());
        const std::string header = ch->GetBytes();
        PrintPosition pos;
        d->PrintRows(ch.get(), &pos, 1, 3, 2, RowIdentical);
        EXPECT_EQ(d->EndJob(ch.get()), 1);
        return std::make_pair(header, ch->GetBytes().substr(header.size()));
    };
    f.m_nAfterPrint = 1;
    f.m_nTearOffset = 3000;  // 30 mm: clamped to 99
    f.m_nLabelSensor = 1;
    f.m_nSpeed = 25;
    f.m_nDarkness = 12;
    f.m_nOffsetX = -50;
    f.m_nOffsetY = 100;
    f.m_nTopOffset = 154;
    auto [header, rows] = run();
    EXPECT_EQ(Notation(header), Notation("\x02ySW1\x02n\x02M0500\x02Kf99\x02" "c0130\x02SG\x01" "D\x02qA"));
    EXPECT_EQ(Notation(rows), Notation("\x02L\rD11\rC-002\rR0010\rPD\rpG\rSG\rA2\rH12\r^02\rQ0006\rE\r"));

    f.m_nAfterPrint = 2;
    f.m_nTearOffset = -50;  // -0.5 mm: -2
    f.m_nLabelSensor = 0;   // no "c" command
    f.m_nSpeed = 12;
    std::tie(header, rows) = run();
    EXPECT_EQ(Notation(header), Notation("\x02ySW1\x02n\x02M0500\x02J\x02Kf-2\x02SG\x01" "D\x02qA"));
    EXPECT_NE(rows.find("\rPA\r"), std::string::npos);
    f.m_nSpeed = 9;
    f.m_nLabelSensor = 3;
    std::tie(header, rows) = run();
    EXPECT_NE(header.find("\x02" "c0000\x02r"), std::string::npos);
    EXPECT_NE(rows.find("\rPA\r"), std::string::npos);
}

TEST(DplArgox, HeaderAndFrame)
{
    CMXDoc doc;
    DplLabel(doc, LanguageDplArgox);
    CLabelFormat& f = doc.GetLabelFormat();
    auto run = [&]() {
        auto d = MakeDplDriver(doc);
        auto ch = OpenMemory();
        d->WriteJobHeader(ch.get());
        const std::string header = ch->GetBytes();
        PrintPosition pos;
        d->PrintRows(ch.get(), &pos, 1, 4, 1, RowIdentical);
        return std::make_pair(header, ch->GetBytes().substr(header.size()));
    };
    f.m_nTopOffset = 0;
    f.m_nFormatFlags = 1;  // media method 0
    f.m_nAfterPrint = 0;
    f.m_nLabelSensor = 2;
    f.m_nSpeed = 40;
    f.m_nDarkness = 8;
    auto [header, rows] = run();
    EXPECT_EQ(Notation(header), Notation("\x02n\x02M0500\x02V0\x02" "c0000\x02" "e\x02SG\x01" "D\x02qA"));
    EXPECT_EQ(Notation(rows), Notation("\x02L\r\nC0000\nR0000\nD11\nPG\npI\nSG\nA2\r\nH08\nQ0004\nE\n"));

    f.m_nTopOffset = 200;  // 2 mm: O0118
    f.m_nFormatFlags = 1 | (2 << 2);
    f.m_nAfterPrint = 2;
    f.m_nTearOffset = 3000;  // not clamped: 118
    f.m_nLabelSensor = 1;
    std::tie(header, rows) = run();
    EXPECT_EQ(Notation(header),
              Notation("\x02n\x02M0500\x02O0118\x02KI1\x02V0\x02J\x02" "f118\x02" "c0130\x02SG\x01" "D\x02qA"));
    f.m_nFormatFlags = 1 | (1 << 2);
    f.m_nAfterPrint = 1;
    std::tie(header, rows) = run();
    EXPECT_NE(header.find("\x02KI0\x02V0\x02" "f118"), std::string::npos);
}

}  // namespace
