// The barcode object: stored form, copies, printer change, default text
// font, handle resizing, design layout, device layout, drawing, printing,
// bitmaps and export.
#include "test_drawbarcode_util.h"

#include "barcode/engine.h"
#include "model/objtext.h"
#include "platform/archive.h"

#include <QImage>

#include <climits>
#include <cstring>
#include <memory>

using namespace barcode_test;
using shapes_test::FakeView;
using shapes_test::Load;
using shapes_test::Store;

namespace {

namespace Sym = barcode::SymbologyId;

// The bytes after the base part: 14 words, two empty texts, 25 words.
constexpr size_t kTailSize = 14 * 4 + 2 + 25 * 4;

// Each byte is widened to uint32_t before it is shifted, because moving a byte of 0x80 or more up
// by 24 would overflow a signed int. The bytes E8 03 00 00 give 0xE8 + 0x300 = 1000. The caller
// must leave at least four bytes from the offset on, since nothing is checked here.
int32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return int32_t(uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
                   (uint32_t(b[at + 3]) << 24));
}

// The counterpart of Le32: overwrites four bytes in place, lowest byte first, so the record keeps
// its length and the fields after it stay where they were. The value is shifted as unsigned, which
// lets negative numbers such as INT_MIN go in as their bit pattern.
void Put32(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}

// Counts back from the end of the record, so the length of the base part does not matter. It holds
// only while template and face are both empty and take one byte each: 56 + 2 + 100 = 158 bytes.
// With a longer text the slice would begin too late and each word would be read from the wrong
// place.
std::vector<uint8_t> Tail(const std::vector<uint8_t>& record)
{
    return std::vector<uint8_t>(record.end() - long(kTailSize), record.end());
}

// Builds a catalogue row for a printer font that the tests can look up by name. The braces clear
// the members not set below, so two rows from here differ in their face name only.
DeviceFontRow ResidentRow(const char* name)
{
    DeviceFontRow r{};
    r.faceName = name;
    r.screenFace = "DejaVu Sans Mono";
    r.fontCode = "A";
    r.pitchAndFamily = 0x31;
    r.cellHeight = 9;
    r.cellWidth = 5;
    r.gap = 1;
    r.stretchFlag = 1;
    r.weight = 400;
    r.sizeKind = 1;
    r.xLimit = 10;
    r.yLimit = 10;
    return r;
}

// ---- Stored form ----

TEST_F(BarcodeTest, NewBarcodeStoresItsDefaults)
{
    // The expected words follow the order of the stored fields. Among the first 14, word 1 is the
    // module width, 5 the ratio, 7 the bar height and 11 the vertical text offset; among the 25
    // font words, 2 is the size, 3 the width stretch, 13 the code set and 19 the PDF417 level.
    // DamagedRecordsAreRefused writes to these same places, so a change of order has to be made in
    // both tests.
    CDrawBarcode code(CRect(0, 0, 100, 100));
    const std::vector<uint8_t> bytes = Store(code);
    const std::vector<uint8_t> tail = Tail(bytes);
    const int32_t words[] = {1, 1000, 0, 0, 300, 300, 0, 1000, 3, 2, 0, 0, 0, 0};
    for (size_t i = 0; i < 14; ++i)
        EXPECT_EQ(Le32(tail, 4 * i), words[i]) << "word " << i;
    EXPECT_EQ(tail[56], 0);  // template
    EXPECT_EQ(tail[57], 0);  // face
    const int32_t fontWords[] = {0, 1, 900, 0, 0, 0, 0, 0, 0, 0xFFFFFF, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,        0};
    for (size_t i = 0; i < 25; ++i)
        EXPECT_EQ(Le32(tail, 58 + 4 * i), fontWords[i]) << "font word " << i;

    // The later options are not in the tail but in the object's property list, as text under a
    // number. They are written even when they are 0.
    const std::pair<unsigned, const char*> props[] = {{279, "0"}, {280, "0"}, {281, "0"}, {282, "0"}, {283, "0"},
                                                      {288, "0"}, {303, "1"}, {304, "5"}, {305, "10"}, {306, "1"},
                                                      {308, "0"}, {309, "1"}, {310, "11"}, {311, "0"}};
    for (const auto& [key, text] : props)
        EXPECT_EQ(code.GetObjectProperty(key), text) << "property " << key;
    // Unlike the number options above, this key must be absent from a new object, not present with
    // an empty text.
    EXPECT_FALSE(code.GetProperties().Has(284));
    EXPECT_EQ(code.GetType(), DrawObjBarcode);
}

TEST_F(BarcodeTest, MissingOptionKeysLoadTheirReplacements)
{
    // A plain base object with a single option key stands in front of the barcode tail, giving a
    // record whose base part is well formed but lacks nearly all option keys. The type has to be
    // set by hand, because the barcode refuses a record of another kind.
    CDrawObj base;
    base.m_nType = DrawObjBarcode;
    base.SetObjectProperty(303, "2");
    std::vector<uint8_t> bytes = Store(base);
    const std::vector<uint8_t> tail = Tail(Store(CDrawBarcode(CRect(0, 0, 10, 10))));
    bytes.insert(bytes.end(), tail.begin(), tail.end());

    // The key that is present (303) must win with its value 2, and the others take fixed
    // replacements. Those are not simply the values of a new barcode: the thickness comes back as
    // 4, a number that a new barcode stores under none of its option keys. Keep the two sets of
    // values apart when you change either.
    auto code = Load<CDrawBarcode>(bytes, &doc);
    EXPECT_EQ(code->m_nItf14BearerType, 2);
    EXPECT_EQ(code->m_nItf14BearerThickness, 4);
    EXPECT_EQ(code->m_nItf14QuietZone, 10);
    EXPECT_EQ(code->m_nItf14CheckDigit, 0);
    EXPECT_EQ(code->m_nDataBarType, 0);
    EXPECT_EQ(code->m_nDataBarSeparator, 1);
    EXPECT_EQ(code->m_nDataBarSegments, 11);
    EXPECT_EQ(code->m_nDataBarStrict, 0);
    EXPECT_EQ(code->m_strOptionText, "");
    // Loading with a document must also attach the object to it.
    EXPECT_EQ(code->GetDocument(), &doc);
}

TEST_F(BarcodeTest, EveryFieldRoundTrips)
{
    // Each integer field gets a number of its own, counting up from 2, so two fields swapped
    // between writing and reading show up as a difference. The flags get such numbers as well:
    // m_bTemplate is the 14th in the list and holds 15, so loading must keep the raw number and
    // not reduce it to 0 or 1. A new stored field belongs in this list.
    CDrawBarcode code(CRect(10, 20, 3000, 4000));
    code.m_nRotation = 3;
    code.m_strComment = "batch";
    int32_t value = 2;
    for (int32_t* f :
         {&code.m_nSymbology, &code.m_nModuleWidth, &code.m_nTextCharGap, &code.m_nReserved1, &code.m_nReservedRatio,
          &code.m_nRatio, &code.m_nReserved2, &code.m_nBarHeight, &code.m_nPlacement, &code.m_nAlignment,
          &code.m_nReserved3, &code.m_nVerticalOffset, &code.m_nHorizontalOffset, &code.m_bTemplate, &code.m_nStyle,
          &code.m_nCharset, &code.m_nSize, &code.m_nWidthStretch, &code.m_nFontReserved, &code.m_bStrikeOut,
          &code.m_bUnderline, &code.m_nPitchAndFamily, &code.m_nCheckOption, &code.m_bStartStopShown,
          &code.m_bFullAscii, &code.m_nCodeSet, &code.m_bEan128, &code.m_nCodabarStart, &code.m_nCodabarStop,
          &code.m_nPdfColumns, &code.m_nPdfRows, &code.m_nPdfLevel, &code.m_bPdfTruncated, &code.m_nQrLevel,
          &code.m_nReserved5, &code.m_nReserved6, &code.m_nAddOnKind, &code.m_nOption279, &code.m_nOption280,
          &code.m_nOption281, &code.m_nHanXinLevel, &code.m_nOption283, &code.m_nHanXinVersion,
          &code.m_nItf14BearerType, &code.m_nItf14BearerThickness, &code.m_nItf14QuietZone,
          &code.m_nItf14CheckDigit, &code.m_nDataBarType, &code.m_nDataBarSeparator, &code.m_nDataBarSegments,
          &code.m_nDataBarStrict})
        *f = value++;
    code.m_crColor = RGB(1, 2, 3);
    code.m_crSecondColor = RGB(4, 5, 6);
    code.m_strTemplate = "?\?-?\?";
    code.m_strFace = "DejaVu Sans";
    code.m_strOptionText = "option text";

    const std::vector<uint8_t> first = Store(code);
    auto loaded = Load<CDrawBarcode>(first);
    EXPECT_TRUE(loaded->IsEqual(code));
    // The strict flag is the last in the list, so it holds the last number given out: 51 fields
    // counted from 2 end at 52, and value has moved on to 53.
    EXPECT_EQ(loaded->m_nDataBarStrict, value - 1);
    EXPECT_EQ(loaded->m_strOptionText, "option text");
    EXPECT_EQ(loaded->m_crSecondColor, RGB(4, 5, 6));
    // IsEqual leaves some members out, the object id for one, so the second stored form is also
    // compared byte by byte with the first.
    EXPECT_TRUE(Store(*loaded) == first);
}

TEST_F(BarcodeTest, DamagedRecordsAreRefused)
{
    const std::vector<uint8_t> good = Store(CDrawBarcode(CRect(0, 0, 10, 10)));
    // Both texts of this record are empty, which makes the tail exactly kTailSize long and the
    // fixed offsets below valid.
    const size_t tailAt = good.size() - kTailSize;
    struct Damage {
        const char* what;
        size_t at;
        int32_t value;
    };
    // Offsets up to tailAt + 55 lie in the first 14 words, then come the two text bytes, and
    // tailAt + 58 is the first font word. So 58 + 76 is font word 76 / 4 = 19. The numbers lie far
    // outside what a label can use, and loading must throw for each instead of passing them on to
    // later size arithmetic.
    const Damage damages[] = {
        {"module width", tailAt + 4, 2000000000},
        {"bar height", tailAt + 28, -2000000000},
        {"text offset", tailAt + 44, 1500000000},
        {"text size", tailAt + 58 + 8, 5000000},
        {"width stretch", tailAt + 58 + 12, 1140850688},
        {"PDF417 level", tailAt + 58 + 76, INT_MIN},
        {"ratio", tailAt + 20, INT_MAX},
        {"code set", tailAt + 58 + 52, INT_MAX},
    };
    for (const Damage& d : damages) {
        // Starting from the intact record each time leaves exactly one bad field, so the name
        // printed on failure points at the check that did not fire.
        std::vector<uint8_t> bytes = good;
        Put32(bytes, d.at, d.value);
        CArchive ar(bytes);
        CDrawBarcode code;
        EXPECT_THROW(code.Serialize(ar), ArchiveError) << d.what;
    }
    // The three cuts end the record one byte early, after the tenth of the 25 font words (100 - 60
    // = 40 bytes), and in the middle of the very first tail word. A short read must throw in each
    // case, whether it falls on a word boundary or not.
    for (size_t cut : {good.size() - 1, good.size() - 60, tailAt + 2}) {
        CArchive ar(std::vector<uint8_t>(good.begin(), good.begin() + long(cut)));
        CDrawBarcode code;
        EXPECT_THROW(code.Serialize(ar), ArchiveError) << "cut at " << cut;
    }
    // A record of another kind is not a barcode.
    CDrawObj other;
    other.m_nType = DrawObjText;
    // Base part and tail are both complete here, so the type is the only reason left for refusing
    // the record.
    std::vector<uint8_t> bytes = Store(other);
    bytes.insert(bytes.end(), good.end() - long(kTailSize), good.end());
    CArchive ar(bytes);
    CDrawBarcode code;
    EXPECT_THROW(code.Serialize(ar), ArchiveError);
}

// Data with a NUL byte: symbologies whose engine takes text draw nothing
// rather than the part before the NUL; those that take the length encode it.
TEST_F(BarcodeTest, DataWithANulIsNeverEncodedCut)
{
    // The length has to be given, because a string built from the literal alone would end at the
    // NUL and hold just "AB". The test would then pass good data and prove nothing.
    const std::string withNul("AB\0CD", 5);
    for (int symbology : {Sym::Code128, Sym::Code39, Sym::Code93}) {
        // The same object first encodes plain "AB" with the same arguments, which shows that the
        // empty result after it comes from the NUL and not from the set-up.
        CDrawBarcode* code = Add(symbology, "AB");
        EXPECT_FALSE(code->MakeBarcodeSymbol("AB", 0, 0, -1, -1, -1).isNull()) << symbology;
        EXPECT_TRUE(code->MakeBarcodeSymbol(withNul, 0, 0, -1, -1, -1).isNull()) << symbology;
        // Measuring must agree with making: when no symbol can be made, the width is 0 and not
        // that of the part before the NUL.
        EXPECT_EQ(code->MeasureBarcodeSymbol(withNul, 0, 0, -1, -1, -1).cx, 0) << symbology;
    }
    CDrawBarcode* qr = Add(Sym::QrCode, "AB");
    EXPECT_FALSE(qr->MakeBarcodeSymbol(withNul, 0, 0, -1, -1, -1).isNull());
}

// Option values that no page offers still make no trouble.
TEST_F(BarcodeTest, StrangeOptionsNeverBreakTheObject)
{
    // The range goes past both ends of the numbers 1 to 24 used elsewhere, so unknown symbologies
    // go through the same calls with the same odd options.
    for (int symbology = -1; symbology <= 26; ++symbology) {
        CDrawBarcode* code = Add(symbology, "12345");
        code->m_nCodeSet = 77;
        code->m_nPdfRows = -5;
        code->m_nPdfColumns = 1000;
        code->m_nPdfLevel = 42;
        code->m_nQrLevel = 9;
        code->m_nHanXinLevel = 7;
        code->m_nHanXinVersion = 500;
        code->m_nDataBarType = 12;
        code->m_nDataBarSeparator = 300;
        code->m_nAddOnKind = 9;
        code->m_nAlignment = 17;
        code->m_nPlacement = -4;
        code->m_nRatio = -100;
        code->m_nItf14BearerType = 9;
        // With OutputBitmap the render call below has to compose symbol and text. Under
        // OutputNative it would return an empty bitmap at once and test little.
        code->m_nOutputMethod = OutputBitmap;
        // Nothing is expected of the results. The test passes when layout, rendering, export and
        // text building all return without throwing or crashing, whatever they make of these
        // options.
        code->Refresh();
        CRect r, s, t;
        code->CalcLayout(nullptr, PrintPosition(), r, s, t, 0);
        (void)code->RenderBitmap(PrintPosition(), 0);
        (void)code->MakeExportBitmap(300, 1000, 1000, 0);
        (void)code->GetHumanReadableText();
    }
}

// ---- Copies ----

TEST_F(BarcodeTest, CopiesHoldTheirOwnSymbol)
{
    CDrawBarcode* code = Add(Sym::Code128, "ABC123");
    // A symbol must exist before the copy is taken, or the pixel comparisons below would compare
    // two empty bitmaps.
    ASSERT_FALSE(code->GetSymbol().isNull());
    std::unique_ptr<CDrawObj> copy(code->Clone(nullptr));
    auto* clone = dynamic_cast<CDrawBarcode*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->IsEqual(*code));
    EXPECT_TRUE(clone->GetSymbol().samePixels(code->GetSymbol()));
    // Equal pixels at different addresses: the clone owns its bitmap, so remaking or dropping the
    // symbol of one object cannot disturb the other.
    EXPECT_NE(clone->GetSymbol().bits(), code->GetSymbol().bits());
    EXPECT_TRUE(clone->GetVariables().empty());

    // The id tells objects apart but is no part of their content, so changing it must not make
    // them unequal.
    clone->m_nId = code->m_nId + 7;
    EXPECT_TRUE(clone->IsEqual(*code));
    clone->m_nWidthStretch = 5000;
    EXPECT_FALSE(clone->IsEqual(*code));
    // Each field is put back before the next one is changed, so every inequality has a single
    // cause. The Codabar and DataBar fields count although the symbology is Code 128: IsEqual
    // compares stored settings, not just those in use.
    clone->m_nWidthStretch = code->m_nWidthStretch;
    clone->m_nCodabarStart = 3;
    EXPECT_FALSE(clone->IsEqual(*code));
    clone->m_nCodabarStart = code->m_nCodabarStart;
    clone->m_nDataBarSegments = 3;
    EXPECT_FALSE(clone->IsEqual(*code));

    // Copying from an object without a symbol drops the own one.
    CDrawBarcode empty(CRect(0, 0, 10, 10));
    clone->CopyFrom(empty);
    EXPECT_TRUE(clone->GetSymbol().isNull());

    // Cloning into a document appends the copy there and gives it an id of its own, whereas
    // Clone(nullptr) leaves it loose. The unique_ptr still owns the object.
    std::unique_ptr<CDrawObj> added(code->Clone(&doc));
    EXPECT_EQ(doc.GetObjects().back(), added.get());
    EXPECT_NE(added->m_nId, code->m_nId);
    // Must come before the unique_ptr goes out of scope, or the document would keep a pointer to a
    // deleted object.
    doc.RemoveObject(added.get());
}

// ---- Printer change ----

struct PrinterChangeCase {
    int dpi;
    // In 1/100000 inch, so module * dpi / 100000 is the width in dots: 1000 at 203 dpi is 2.03,
    // rounded to 2.
    int module;
    // Wide to narrow bar in hundredths; 300 means a wide bar of three modules.
    int ratio;
    int placement;
    int expectedModule;
    int expectedRatio;
};

TEST_F(BarcodeTest, PrinterChangeRoundsTheModuleToDots)
{
    // The module is rounded to whole dots and turned back: 1000 at 203 dpi becomes 2 dots, and 2 *
    // 100000 / 203 = 985. The wide bar is rounded to dots as well and the ratio derived from it: 3
    // dots * 2.50 = 7.5, so 8 dots, and 8 / 3 gives 267. In the last row 3 * 2.25 = 6.75 becomes 7
    // dots and 7 / 3 gives 233.
    const PrinterChangeCase cases[] = {
        {203, 1000, 300, PlacementNone, 985, 300},
        {203, 1478, 300, PlacementNone, 1478, 300},  // 3 dots, 9 wide
        {203, 1478, 250, PlacementNone, 1478, 267},  // 8 dots wide
        {203, 30, 300, PlacementNone, 493, 300},     // at least one dot
        {203, 50000, 300, PlacementNone, 9852, 300}, // the driver's 20 dots
        {300, 1000, 300, PlacementNone, 1000, 300},
        {300, 1100, 225, PlacementNone, 1000, 233},
    };
    for (const PrinterChangeCase& c : cases) {
        SetDpi(c.dpi);
        CDrawBarcode* code = Add(Sym::Code39, "ABC");
        code->m_nModuleWidth = c.module;
        code->m_nRatio = c.ratio;
        code->m_nPlacement = c.placement;
        code->OnPrinterChanged(&doc);
        EXPECT_EQ(code->m_nModuleWidth, c.expectedModule) << c.dpi << " dpi, module " << c.module;
        EXPECT_EQ(code->m_nRatio, c.expectedRatio) << c.dpi << " dpi, ratio " << c.ratio;
        EXPECT_FALSE(code->GetSymbol().isNull());
    }
    // Without a driver there is no upper limit.
    CMXDoc bare;
    // This document has a resolution but no driver, so the wide module is only rounded to whole
    // dots: 50000 is 101.5 dots, rounded to 102 and turned back to 50246, far beyond the 9852 that
    // the driver's limit allows above.
    bare.GetLabelFormat().m_nResolutionX = 203;
    CDrawBarcode code(CRect(0, 0, 10, 10));
    code.m_nModuleWidth = 50000;
    code.OnPrinterChanged(&bare);
    EXPECT_EQ(code.m_nModuleWidth, MulDiv(MulDiv(50000, 203, 100000), 100000, 203));
}

TEST_F(BarcodeTest, PrinterChangeFitsTheTextFont)
{
    // The face must be in the catalogue before the printer change, since the size is fitted
    // through its entry and the stretch is kept only for a face that is found there.
    doc.GetFontCatalog().AddDeviceFont(ResidentRow("Zebra Font A"), nullptr);
    CDrawBarcode* code = Add(Sym::Code39, "ABC");
    code->m_nPlacement = PlacementBelow;
    code->m_strFace = "Zebra Font A";
    code->m_nSize = 1234;
    code->m_nWidthStretch = 15000;
    code->OnPrinterChanged(&doc);
    const FontEntry* entry = doc.GetFontCatalog().FindFont("Zebra Font A");
    ASSERT_NE(entry, nullptr);
    // The expected size comes from the catalogue entry itself, so this checks that the barcode
    // asks the entry for the nearest size, not which size the entry picks.
    EXPECT_EQ(code->m_nSize, entry->NearestSize(1234, &doc));
    EXPECT_EQ(code->m_nWidthStretch, 15000);

    // A face the catalogue lacks loses its stretch.
    code->m_strFace = "No Such Face";
    // The first call has already replaced the size, so it is set again to show that an unknown
    // face leaves it alone.
    code->m_nSize = 1234;
    code->OnPrinterChanged(&doc);
    EXPECT_EQ(code->m_nWidthStretch, 0);
    EXPECT_EQ(code->m_nSize, 1234);

    // Default placement takes the printer's default font.
    code->m_nPlacement = PlacementDefault;
    code->OnPrinterChanged(&doc);
    EXPECT_EQ(code->m_strFace, "Arial");
}

// ---- Default human-readable font ----

struct DefaultFontCase {
    int language;
    // Written as setting 259 of the label format. It matters for language 1, where the printer's
    // own font gives way to Arial.
    bool throughSystemDriver;
    const char* face;
    int size;
    int alignment;
    int offset;
    int startStop;
};

TEST_F(BarcodeTest, DefaultTextFontByPrinterLanguage)
{
    // 203 dpi: 10 mil is 2 dots (985); 9 modules are 18 dots.
    const DefaultFontCase cases[] = {
        {0, false, "Arial", 788, AlignCenter, 100, 1},
        {1, false, "Zebra Font A", 638, AlignCenter, 100, 1},
        {1, true, "Arial", 788, AlignCenter, 100, 1},
        {2, false, "Datamax Font 1", 461, AlignCenter, 70, 0},
        {4, false, "Datamax Font 1", 461, AlignCenter, 0, 0},
        {3, false, "Tsc Font 3", 851, AlignLeft, 100, 0},
        {5, false, "Argox Font 1", 461, AlignCenter, 0, 0},
        {6, false, "EZ CG Triumvirate", 800, AlignLeft, 100, 1},
        {7, false, "Intermec Font 2", 709, AlignLeft, 100, 0},
        {8, false, "BY Font 1", 461, AlignCenter, 0, 0},
        {9, false, "SATO Font U", 638, AlignCenter, 100, 1},
        {10, false, "TEC Font A", 638, AlignCenter, 100, 1},
        {11, false, "Intermec Font 3", 709, AlignLeft, 100, 0},
        {14, false, "Tsc Font 3", 851, AlignLeft, 100, 0},
        {15, false, "Arial", 788, AlignCenter, 100, 0},
        {16, false, "Datamax Font 1", 461, AlignCenter, 0, 0},
        {17, false, "FARSUN Font U", 638, AlignCenter, 100, 1},
        {19, false, "Argox Font 3", 709, AlignLeft, 100, 0},
        {12, false, "Kept", 1500, AlignRight, 33, 0},  // no row: nothing changes
    };
    for (const DefaultFontCase& c : cases) {
        doc.GetLabelFormat().m_nPrinterLanguage = c.language;
        doc.GetLabelFormat().SetSetting(259, c.throughSystemDriver ? "Y" : "");
        // A new object for each row, preset to values that no changed row expects for face, size,
        // alignment and offset, so a setting that was skipped cannot pass by accident or be
        // carried over from the row before.
        CDrawBarcode code(CRect(0, 0, 10, 10));
        code.m_strFace = "Kept";
        code.m_nSize = 1500;
        code.m_nAlignment = AlignRight;
        code.m_nVerticalOffset = 33;
        code.m_nWidthStretch = 12000;
        code.SetDefaultHumanReadableFont(&doc);
        EXPECT_EQ(code.GetDocument(), &doc);
        // Expected for every row, including the language without a font: the module width is set
        // whether or not a font is found.
        EXPECT_EQ(code.m_nModuleWidth, 985);
        EXPECT_EQ(code.m_strFace, c.face) << "language " << c.language;
        EXPECT_EQ(code.m_nSize, c.size) << "language " << c.language;
        EXPECT_EQ(code.m_nAlignment, c.alignment) << "language " << c.language;
        EXPECT_EQ(code.m_nVerticalOffset, c.offset) << "language " << c.language;
        EXPECT_EQ(code.m_bStartStopShown, c.startStop) << "language " << c.language;
        const bool changed = c.language != 12;
        // A new barcode starts with charset 1. A font row resets it to 0 and clears the stretch,
        // so a change of the constructor's default also changes the second value here.
        EXPECT_EQ(code.m_nCharset, changed ? 0 : 1);
        EXPECT_EQ(code.m_nWidthStretch, changed ? 0 : 12000);
    }
}

TEST_F(BarcodeTest, DefaultTextFontSpecialCases)
{
    // The printer's maker word replaces the font's first word.
    printing.printers.push_back(doc_test::Printer("zebra", 1, 203));
    // The document's printer name has to match the entry just added to the printer list. Language
    // 1 gives "Zebra Font A", and the expected "ZB Font A" differs from it in the first word only.
    doc.GetLabelFormat().m_strPrinterName = "zebra";
    doc.GetLabelFormat().m_nPrinterLanguage = 1;
    CDrawBarcode code(CRect(0, 0, 10, 10));
    code.SetDefaultHumanReadableFont(&doc);
    EXPECT_EQ(code.m_strFace, "ZB Font A");

    // Symbols without object text (or with the engine's digits) lose the face.
    for (int symbology : {Sym::Ean13, Sym::UpcA, Sym::Ean8, Sym::UpcE, Sym::Pdf417, Sym::QrCode, Sym::DataMatrix,
                          Sym::MaxiCode, Sym::HanXin}) {
        CDrawBarcode other(CRect(0, 0, 10, 10));
        // The face is filled in first so that clearing it can be seen. An empty face is how the
        // object says that it sets no text of its own, and the size is left untouched.
        other.m_nSymbology = symbology;
        other.m_strFace = "Arial";
        other.m_nSize = 1500;
        other.SetDefaultHumanReadableFont(&doc);
        EXPECT_EQ(other.m_strFace, "") << symbology;
        EXPECT_EQ(other.m_nSize, 1500);
    }

    // Without a document the module width and the document stay.
    CDrawBarcode loose(CRect(0, 0, 10, 10));
    // The text size still follows the module width when there is no document: 1234 * 0.8 = 987.2,
    // so 987.
    loose.m_nModuleWidth = 1234;
    loose.SetDefaultHumanReadableFont(nullptr);
    EXPECT_EQ(loose.m_nModuleWidth, 1234);
    EXPECT_EQ(loose.GetDocument(), nullptr);
    EXPECT_EQ(loose.m_strFace, "Arial");
    EXPECT_EQ(loose.m_nSize, 987);

    // A resolution too coarse for 10 mil still gets one dot.
    doc.GetLabelFormat().m_nResolutionX = 40;
    loose.SetDefaultHumanReadableFont(&doc);
    // At 40 dpi a module of 1000 is 0.4 dots and would round to none. The width is turned back
    // into dots here because the rule is about dots, not about the stored number.
    EXPECT_EQ(MulDiv(loose.m_nModuleWidth, 40, 100000), 1);
}

// ---- Simple answers ----

TEST_F(BarcodeTest, EffectiveSymbologyAndMinimumBarHeight)
{
    CDrawBarcode code(CRect(0, 0, 10, 10));
    code.m_nSymbology = Sym::Ean8;
    code.m_nAddOnKind = 2;
    // A number outside the ordinary symbologies stands for EAN-8 with an add-on. Code 128 keeps
    // its own number below even with an add-on kind set, so a leftover setting does no harm there.
    EXPECT_EQ(code.GetEffectiveSymbology(), 99);
    code.m_nAddOnKind = 0;
    EXPECT_EQ(code.GetEffectiveSymbology(), Sym::Ean8);
    code.m_nSymbology = Sym::Code128;
    code.m_nAddOnKind = 1;
    EXPECT_EQ(code.GetEffectiveSymbology(), Sym::Code128);

    // The floor is 100 label units, which is 1 mm. DataBar keeps to this floor as well until the
    // strict flag is set.
    EXPECT_EQ(code.GetMinimumBarHeight(1000), 100);
    code.m_nSymbology = Sym::DataBar;
    EXPECT_EQ(code.GetMinimumBarHeight(1000), 100);
    code.m_nDataBarStrict = 1;
    // The module of 1000 is 0.254 mm, rounded to 25 label units before it is multiplied: 33
    // modules give 825, 13 give 325 and 71 give 1775. Rounding only the product would give 838 for
    // the first, so the order matters. A type outside the table falls back to the floor of 100.
    const std::pair<int, int> minimums[] = {{0, 825}, {1, 325}, {2, 325}, {3, 1725},
                                            {4, 250}, {5, 850}, {6, 1775}, {7, 100}};
    for (const auto& [type, height] : minimums) {
        code.m_nDataBarType = type;
        EXPECT_EQ(code.GetMinimumBarHeight(1000), height) << "type " << type;
    }

    CDrawBarcode two(CRect(0, 0, 10, 10));
    for (int s = 1; s <= 24; ++s) {
        two.m_nSymbology = s;
        // For these symbologies the two answers are opposites: no text under the symbol, and a
        // height that comes from the symbol and not from the bar height. DataBar, checked below,
        // breaks this pairing, as it has text but its height may still come from the symbol.
        const bool twoD = s == 10 || s == 11 || s == 20 || s == 21 || s == 22;
        EXPECT_EQ(two.HasHumanReadableText(), !twoD) << s;
        EXPECT_EQ(two.HeightFromSymbol(), twoD) << s;
    }
    two.m_nSymbology = Sym::DataBar;
    two.m_nDataBarType = DataBarStacked;
    EXPECT_TRUE(two.HeightFromSymbol());
    // The limited type is free in its height until the strict flag is set; the stacked type is not
    // free in either case.
    two.m_nDataBarType = DataBarLimited;
    EXPECT_FALSE(two.HeightFromSymbol());
    two.m_nDataBarStrict = 1;
    EXPECT_TRUE(two.HeightFromSymbol());
}

TEST_F(BarcodeTest, StatusIconForSpreadPrinterFontText)
{
    doc.GetFontCatalog().AddDeviceFont(ResidentRow("Zebra Font A"), nullptr);
    doc.GetLabelFormat().m_nPrinterLanguage = 1;
    // Icon 2 needs four things together: a printer font, a printer language that has it, text
    // spread over the full width, and an explicit placement above or below. Each later step takes
    // away one of them, puts it back and goes on, so each -1 has one cause.
    CDrawBarcode* code = Add(Sym::Code39, "ABC");
    code->m_strFace = "Zebra Font A";
    code->m_nAlignment = AlignFull;
    code->m_nPlacement = PlacementBelow;
    EXPECT_EQ(code->GetStatusIcon(), 2);
    code->m_nPlacement = PlacementAbove;
    EXPECT_EQ(code->GetStatusIcon(), 2);
    code->m_nPlacement = PlacementDefault;
    EXPECT_EQ(code->GetStatusIcon(), -1);
    code->m_nPlacement = PlacementBelow;
    code->m_nAlignment = AlignCenter;
    EXPECT_EQ(code->GetStatusIcon(), -1);
    code->m_nAlignment = AlignFull;
    code->m_strFace = "DejaVu Sans";
    EXPECT_EQ(code->GetStatusIcon(), -1);
    code->m_strFace = "Zebra Font A";
    // The face is still in the catalogue; only the printer language has changed, and that alone
    // takes the icon away.
    doc.GetLabelFormat().m_nPrinterLanguage = 0;
    EXPECT_EQ(code->GetStatusIcon(), -1);
}

// ---- Resizing by the handles ----

class BarcodeHandles : public BarcodeTest {
protected:
    // Without text the rectangle is just the bars, so its sides can be compared directly with
    // symbol length and bar height. Module 985 is 2 dots at 203 dpi, which keeps the scaling
    // results whole. Refresh must come last, because setting the fields does not move the
    // rectangle.
    CDrawBarcode* Linear(int rotation)
    {
        CDrawBarcode* code = Add(Sym::Code39, "ABC");
        code->m_nPlacement = PlacementNone;
        code->m_nModuleWidth = 985;
        code->m_nRotation = rotation;
        code->Refresh();
        return code;
    }
};

TEST_F(BarcodeHandles, AlongEdgeScalesTheModuleAndKeepsTheOppositeSide)
{
    CDrawBarcode* code = Linear(0);
    const CRect before = code->m_position;
    // Handles are numbered clockwise from the top-left corner: 1 is that corner, 2 the top edge, 4
    // the right, 6 the bottom and 8 the left. Twice the width means 2 * 2 = 4 dots, stored as 4 *
    // 100000 / 203 = 1970.
    code->MoveHandleTo(4, before.left + 2 * before.Width(), before.top, 0, nullptr);
    EXPECT_EQ(code->m_nModuleWidth, 1970);  // 4 dots
    EXPECT_EQ(code->m_position.left, before.left);
    EXPECT_EQ(code->m_position.bottom, before.bottom);
    // Two units of play, since the length in dots is rounded when it is turned into label units.
    EXPECT_NEAR(code->m_position.Width(), 2 * before.Width(), 2);
    EXPECT_EQ(code->m_nBarHeight, 1000);

    // The left edge: the right edge stays.
    const CRect wide = code->m_position;
    code->MoveHandleTo(8, wide.left + wide.Width() / 2, wide.top, 0, nullptr);
    EXPECT_EQ(code->m_nModuleWidth, 985);
    EXPECT_EQ(code->m_position.right, wide.right);
    EXPECT_EQ(code->m_position.top, wide.top);
}

TEST_F(BarcodeHandles, AcrossEdgeChangesOnlyTheBarHeight)
{
    CDrawBarcode* code = Linear(0);
    const CRect before = code->m_position;
    code->MoveHandleTo(6, before.left, before.bottom + 500, 0, nullptr);
    // The bar height is in label units like the rectangle, so moving the edge by 500 adds exactly
    // 500, with no rounding to dots.
    EXPECT_EQ(code->m_nBarHeight, 1500);
    EXPECT_EQ(code->m_nModuleWidth, 985);
    EXPECT_EQ(code->m_position, CRect(before.left, before.top, before.right, before.bottom + 500));

    // Below 1 mm is refused.
    const CRect tall = code->m_position;
    code->MoveHandleTo(6, tall.left, tall.top + 99, 0, nullptr);
    // A height of 99 is turned down as a whole and not raised to 100: bar height and rectangle
    // both stay. Exactly 100, asked for through the top edge below, is accepted.
    EXPECT_EQ(code->m_nBarHeight, 1500);
    EXPECT_EQ(code->m_position, tall);
    code->MoveHandleTo(2, tall.left, tall.bottom - 100, 0, nullptr);
    EXPECT_EQ(code->m_nBarHeight, 100);
}

TEST_F(BarcodeHandles, TurnedSymbolSwapsTheEdges)
{
    CDrawBarcode* code = Linear(1);
    const CRect before = code->m_position;
    EXPECT_EQ(before.Width(), 1000);  // the bar height runs across
    // The bottom edge runs along the turned symbol.
    code->MoveHandleTo(6, before.left, before.top + 2 * before.Height(), 0, nullptr);
    // After a quarter turn the symbol's length runs down the object, so the bottom edge now scales
    // the module and the right edge changes the bar height. Choosing by handle number alone,
    // without the rotation, would mix the two up.
    EXPECT_EQ(code->m_nModuleWidth, 1970);
    EXPECT_EQ(code->m_position.top, before.top);
    EXPECT_EQ(code->m_position.left, before.left);
    EXPECT_EQ(code->m_nBarHeight, 1000);
    // The right edge changes the bar height.
    const CRect now = code->m_position;
    code->MoveHandleTo(4, now.right + 300, now.top, 0, nullptr);
    EXPECT_EQ(code->m_nBarHeight, 1300);
    EXPECT_EQ(code->m_nModuleWidth, 1970);
}

TEST_F(BarcodeHandles, CornerOfATwoDimensionalSymbolTakesTheSmallerScale)
{
    CDrawBarcode* code = Add(Sym::QrCode, "HELLO QR");
    code->m_nModuleWidth = 985;
    code->Refresh();
    const CRect before = code->m_position;
    // The scales below are worked out for a square, so the test stops here if the symbol is not
    // one.
    ASSERT_EQ(before.Width(), before.Height());
    // The point asks for 200 % across and 150 % down. The smaller wins, so 2 dots become 3, and
    // the symbol stays square.
    code->MoveHandleTo(5, before.right + before.Width(), before.bottom + before.Height() / 2, 0, nullptr);
    EXPECT_EQ(code->m_nModuleWidth, 1478);  // 150 %: 3 dots
    EXPECT_EQ(code->m_position.TopLeft(), before.TopLeft());
    EXPECT_EQ(code->m_position.Width(), code->m_position.Height());

    // The top-left corner keeps the bottom-right one.
    const CRect grown = code->m_position;
    // Moving the corner in by a third asks for 67 % across and 100 % down. The smaller gives 3 * 2
    // / 3 = 2 dots, module 985 again.
    code->MoveHandleTo(1, grown.left + grown.Width() / 3, grown.top, 0, nullptr);
    EXPECT_EQ(code->m_nModuleWidth, 985);
    EXPECT_EQ(code->m_position.BottomRight(), grown.BottomRight());

    // An edge across asks for a module too: the height's scale is 100 % here.
    const CRect now = code->m_position;
    code->MoveHandleTo(6, now.left, now.bottom + now.Height(), 0, nullptr);
    EXPECT_EQ(code->m_nModuleWidth, 985);
    EXPECT_EQ(code->m_position, now);
}

TEST_F(BarcodeHandles, LimitsOfTheModuleAndTheHeight)
{
    // Beyond the driver's 20 dots nothing changes.
    CDrawBarcode* code = Linear(0);
    code->m_nModuleWidth = MulDiv(20, 100000, 203);
    code->Refresh();
    const CRect before = code->m_position;
    // This would be 40 dots. A handle move beyond the limit is refused and leaves the object as it
    // was, unlike OnPrinterChanged, which brings a module that is too wide down to the 20 dots.
    code->MoveHandleTo(4, before.left + 2 * before.Width(), before.top, 0, nullptr);
    EXPECT_EQ(code->m_nModuleWidth, MulDiv(20, 100000, 203));
    EXPECT_EQ(code->m_position, before);
    // Nor below one dot.
    code->MoveHandleTo(4, before.left + before.Width() / 50, before.top, 0, nullptr);
    // A fiftieth of the length would be 20 / 50 = 0.4 dots, which rounds to none.
    EXPECT_EQ(code->m_position, before);

    // DataBar held to the GS1 heights: not below 33 modules.
    CDrawBarcode* bar = Add(Sym::DataBar, "0061414199999");
    bar->m_nDataBarStrict = 1;
    bar->m_nModuleWidth = 1000;
    bar->m_nBarHeight = 2000;
    // The rectangle is set by hand, with no Refresh, so the handle positions below are plain
    // heights measured from 0.
    bar->m_position = CRect(0, 0, 5000, 2000);
    // 33 modules of 25 label units are 825, so 820 is refused and 830 is accepted.
    bar->MoveHandleTo(6, 0, 820, 0, nullptr);
    EXPECT_EQ(bar->m_nBarHeight, 2000);
    bar->MoveHandleTo(6, 0, 830, 0, nullptr);
    EXPECT_EQ(bar->m_nBarHeight, 830);
    EXPECT_EQ(bar->m_position, CRect(0, 0, 5000, 830));

    // A locked object keeps its size.
    code->m_nFlags |= DrawObjLocked;
    code->MoveHandleTo(6, before.left, before.bottom + 700, 0, nullptr);
    EXPECT_EQ(code->m_position, before);
}

TEST_F(BarcodeHandles, WhileDrawingTheRectangleFollowsThePoint)
{
    CDrawBarcode* code = Linear(0);
    code->m_position = CRect(100, 100, 200, 200);
    // With the barcode tool current, MoveHandleTo takes another path: the handle's corner is put
    // on the point, and module, bar height and their limits play no part. This lets a rectangle be
    // pulled open before the symbol's real size is applied.
    SetCurrentToolId(ToolBarcode);
    code->MoveHandleTo(5, 900, 700, 0, nullptr);
    EXPECT_EQ(code->m_position, CRect(100, 100, 900, 700));
    code->MoveHandleTo(3, 1000, 50, 0, nullptr);
    EXPECT_EQ(code->m_position, CRect(100, 50, 1000, 700));
    code->MoveHandleTo(7, 20, 800, 0, nullptr);
    EXPECT_EQ(code->m_position, CRect(20, 50, 1000, 800));
    code->MoveHandleTo(4, 30, 40, 0, nullptr);  // any other handle: the top-left corner
    EXPECT_EQ(code->m_position, CRect(30, 40, 1000, 800));
    EXPECT_EQ(code->m_nModuleWidth, 985);
}

// ---- Design layout ----

TEST_F(BarcodeTest, RefreshLaysOutALongText)
{
    // One character in a very large font makes the text wider than the bars, the case in which the
    // text sets the object's width and the symbol has to be placed within it.
    CDrawBarcode* code = Add(Sym::Code39, "1");
    code->m_strFace = "DejaVu Sans";
    code->m_nSize = 6000;
    code->m_bStartStopShown = 1;
    code->m_nVerticalOffset = 100;
    const CSize text = objtext::MeasureText(objtext::ContextOf(*code), code->GetHumanReadableText(),
                                            code->GetTextFont(false), 0);
    code->Refresh();
    const int symbolLength = ToLabelUnit(code->GetSymbol().width());
    // Everything below depends on the text being the longer of the two. If a font on the test
    // machine made it shorter, the test should stop here and not fail with puzzling offsets.
    ASSERT_GT(text.cx, symbolLength);

    const std::pair<int, int> alignments[] = {{AlignLeft, 0},
                                              {AlignRight, text.cx - symbolLength},
                                              {AlignCenter, (text.cx - symbolLength) / 2}};
    for (const auto& [alignment, offset] : alignments) {
        code->m_nAlignment = alignment;
        code->Refresh();
        EXPECT_EQ(code->m_nSymbolOffset, offset) << "alignment " << alignment;
        EXPECT_EQ(code->m_position.Width(), text.cx);
        // Bar height 1000, the text's own height, and the gap of 100 between them.
        EXPECT_EQ(code->m_position.Height(), 1000 + text.cy + 100);
        EXPECT_EQ(code->m_position.left, 1000);
    }
    code->m_nAlignment = AlignFull;
    code->Refresh();
    // Spread text is fitted to the symbol instead of widening the object, so the object is just as
    // long as the bars and the symbol needs no offset.
    EXPECT_EQ(code->m_nSymbolOffset, 0);
    EXPECT_EQ(code->m_position.Width(), symbolLength);

    // Turned a quarter, the text runs up the object.
    code->m_nAlignment = AlignCenter;
    code->m_nRotation = 1;
    code->Refresh();
    EXPECT_EQ(code->m_position.Height(), text.cx);
    EXPECT_EQ(code->m_position.Width(), 1000 + text.cy + 100);
}

TEST_F(BarcodeTest, RefreshKeepsTheSideOfTheAlignmentProperties)
{
    CDrawBarcode* qr = Add(Sym::QrCode, "A QR CODE");
    // For a two-dimensional symbol Refresh writes the symbol's height back into the bar height, so
    // the field is a result here and not an input.
    EXPECT_EQ(qr->m_nBarHeight, ToLabelUnit(qr->GetSymbol().height()));
    EXPECT_EQ(qr->m_position.Width(), qr->m_position.Height());

    CDrawBarcode* code = Add(Sym::Code39, "AB");
    code->m_nPlacement = PlacementNone;
    // Horizontal value 1 keeps the right side when the symbol changes its length, and 2 keeps the
    // centre. Changing the variable alone does nothing to the rectangle; Refresh reads the new
    // value and lays the object out again.
    code->SetObjectPropertyInt(PropBarcodeHAlign, 1);
    code->Refresh();
    const CRect before = code->m_position;
    VariableOf(code)->m_strValue = "ABCDEF";
    code->Refresh();
    EXPECT_EQ(code->m_position.right, before.right);
    EXPECT_GT(code->m_position.Width(), before.Width());

    code->SetObjectPropertyInt(PropBarcodeHAlign, 2);
    const CRect centred = code->m_position;
    VariableOf(code)->m_strValue = "AB";
    code->Refresh();
    // Halving an odd difference in width can shift the centre by one unit.
    EXPECT_NEAR(code->m_position.CenterPoint().x, centred.CenterPoint().x, 1);

    // The two properties count differently: 2 is the centre horizontally but the bottom edge
    // vertically. The 500 added to the bar height must therefore all go upwards.
    code->SetObjectPropertyInt(PropBarcodeVAlign, 2);
    const CRect low = code->m_position;
    code->m_nBarHeight += 500;
    code->Refresh();
    EXPECT_EQ(code->m_position.bottom, low.bottom);
    EXPECT_EQ(code->m_position.top, low.top - 500);

    // A symbol that cannot be made leaves the rectangle.
    code->m_nSymbology = 15;
    const CRect kept = code->m_position;
    code->Refresh();
    // The old symbol is dropped while the rectangle stays, so the object can still be seen and
    // picked at its place.
    EXPECT_TRUE(code->GetSymbol().isNull());
    EXPECT_EQ(code->m_position, kept);
}

// ---- Device layout ----

TEST_F(BarcodeTest, TextAboveFollowsTheRotation)
{
    CDrawBarcode* code = Add(Sym::Code128, "12345678");
    code->m_strFace = "DejaVu Sans";
    code->m_nSize = 1000;
    code->m_nPlacement = PlacementAbove;
    code->m_nVerticalOffset = 100;
    for (int rotation = 0; rotation < 4; ++rotation) {
        SCOPED_TRACE(::testing::Message() << "rotation " << rotation);
        code->m_nRotation = rotation;
        code->Refresh();
        CRect r, s, t;
        code->CalcLayout(nullptr, PrintPosition(), r, s, t, 0);
        ASSERT_FALSE(s.IsRectEmpty());
        ASSERT_FALSE(t.IsRectEmpty());
        // The text stands above the bars and turns with them counter-clockwise: above, left,
        // below, right. Touching is allowed, overlapping is not.
        switch (rotation) {
        case 0:
            EXPECT_LE(t.bottom, s.top);
            break;
        case 1:
            EXPECT_LE(t.right, s.left);
            break;
        case 2:
            EXPECT_GE(t.top, s.bottom);
            break;
        default:
            EXPECT_GE(t.left, s.right);
            break;
        }
        CRect u;
        u.UnionRect(s, t);
        // The whole rectangle is exactly the union of symbol and text, with no margin added.
        // RenderBitmap relies on the same rectangle for its size.
        EXPECT_EQ(r, u);
        // The object's rectangle holds them (to the dot: it is sized in LabelUnit).
        CRect device;
        code->GetDeviceRect(nullptr, PrintPosition(), device);
        EXPECT_NEAR(r.Width(), device.Width(), 2);
        EXPECT_NEAR(r.Height(), device.Height(), 2);
    }
    // Below: the text follows the bars after the offset.
    code->m_nRotation = 0;
    code->m_nPlacement = PlacementBelow;
    code->Refresh();
    CRect r, s, t;
    code->CalcLayout(nullptr, PrintPosition(), r, s, t, 0);
    EXPECT_EQ(s.top, r.top);
    // The offset is turned into dots by itself: 100 * 2030 / 25402 is 7.99, rounded to 8.
    EXPECT_EQ(t.top, s.bottom + MulDiv(100, 2030, 25402));
    EXPECT_EQ(s.Size(), CSize(code->GetSymbol().width(), code->GetSymbol().height()));

    // Two-dimensional symbols have no text.
    CDrawBarcode* qr = Add(Sym::QrCode, "QR");
    qr->m_strFace = "DejaVu Sans";
    qr->CalcLayout(nullptr, PrintPosition(), r, s, t, 0);
    // The text rectangle must be emptied by the call: t still holds the values of the barcode
    // before, and with a font face set the QR code might otherwise seem to have text.
    EXPECT_TRUE(t.IsRectEmpty());
    EXPECT_EQ(r, s);
}

// ---- Drawing ----

class BarcodeDrawing : public BarcodeTest {
protected:
    void SetUp() override
    {
        BarcodeTest::SetUp();
        image = QImage(700, 500, QImage::Format_RGB32);
        // A middle grey counts neither as dark nor as white, so the tests can tell untouched
        // background from drawn bars and from filled spaces.
        image.fill(QColor(160, 160, 160));
        dc = std::make_unique<DeviceContext>(&image, 96, 96);
    }
    // Declared before the context that draws on it, so it is destroyed after it; members go in
    // reverse order.
    QImage image;
    std::unique_ptr<DeviceContext> dc;
    FakeView view;
};

TEST_F(BarcodeDrawing, WithoutASymbolACrossedBox)
{
    CDrawBarcode* code = Add(15, "ABC", CRect(1000, 1000, 5000, 3000));
    ASSERT_TRUE(code->GetSymbol().isNull());
    SetCurrentToolId(ToolBarcode);
    code->Draw(&view, dc.get());
    // While the barcode tool is current, an object without a symbol draws nothing, not even the
    // box.
    EXPECT_EQ(DarkIn(image, CRect(0, 0, 700, 500)), 0);
    SetCurrentToolId(ToolSelect);
    code->Draw(&view, dc.get());
    const CRect v = view.DocRectToView(code->m_position);
    // A corner and the centre are enough: the first lies on the outline, the second where the two
    // diagonals meet.
    EXPECT_TRUE(shapes_test::Dark(*dc, v.left, v.top));
    EXPECT_TRUE(shapes_test::Dark(*dc, v.CenterPoint().x, v.CenterPoint().y));
}

TEST_F(BarcodeDrawing, OpaqueAndTransparentSymbols)
{
    CDrawBarcode* code = Add(Sym::Code39, "ABC");
    code->m_nPlacement = PlacementNone;
    const CRect v = view.DocRectToView(code->m_position);
    code->Draw(&view, dc.get());
    // Transparent: the spaces keep the background, nothing is white.
    int bars = 0, white = 0;
    // Reads one row through the middle of the bars. Below 64 is a bar, above 240 a painted space,
    // and the background at 160 falls into neither count.
    for (int x = v.left; x < v.right; ++x) {
        const QRgb p = image.pixel(x, v.CenterPoint().y);
        bars += qGray(p) < 64;
        white += qGray(p) > 240;
    }
    EXPECT_GT(bars, 5);
    EXPECT_EQ(white, 0);
    EXPECT_EQ(DarkIn(image, CRect(0, 0, 700, v.top)), 0);

    image.fill(QColor(160, 160, 160));
    code->m_bTransparent = 0;
    code->Draw(&view, dc.get());
    white = 0;
    for (int x = v.left; x < v.right; ++x)
        white += qGray(image.pixel(x, v.CenterPoint().y)) > 240;
    EXPECT_GT(white, 5);
    // The context keeps its colours and mode.
    EXPECT_EQ(dc->GetBkMode(), OPAQUE);
    EXPECT_EQ(dc->GetTextColor(), RGB(0, 0, 0));
}

TEST_F(BarcodeDrawing, ColouredBarsWhereTheDriverPrintsColours)
{
    printing.colour = true;
    // The driver has to be made again after the colour flag is set, so that the document's driver
    // is one that prints colours.
    doc.CreatePrinterDriver();
    CDrawBarcode* code = Add(Sym::Code39, "ABC");
    code->m_nPlacement = PlacementNone;
    code->m_crColor = RGB(255, 0, 0);
    code->Draw(&view, dc.get());
    const CRect v = view.DocRectToView(code->m_position);
    int red = 0, grey = 0;
    for (int x = v.left; x < v.right; ++x) {
        const QRgb p = image.pixel(x, v.CenterPoint().y);
        // Compared exactly, not by brightness: the bars must have the object's own colour, and the
        // spaces must still be the untouched background.
        red += p == qRgb(255, 0, 0);
        grey += p == qRgb(160, 160, 160);
    }
    EXPECT_GT(red, 5);
    EXPECT_GT(grey, 5);
}

TEST_F(BarcodeDrawing, TextBelowAndTracker)
{
    CDrawBarcode* code = Add(Sym::Code128, "ABC123");
    code->m_strFace = "DejaVu Sans";
    code->m_nSize = 1200;
    code->Refresh();
    code->Draw(&view, dc.get());
    const CRect v = view.DocRectToView(code->m_position);
    // Turns a single height into view coordinates by way of a flat rectangle. Whatever is dark
    // below this line can only be text.
    const int barsBottom = view.DocRectToView(CRect(0, 0, 0, code->m_position.top + code->m_nBarHeight)).bottom;
    EXPECT_GT(DarkIn(image, CRect(v.left, barsBottom + 1, v.right, v.bottom + 2)), 10);

    image.fill(Qt::white);
    code->DrawTracker(&view, dc.get(), TrackerSelected);
    int red = 0;
    // Leaves out five pixels at each end so that only the line between the corners is counted.
    for (int x = v.left + 5; x < v.right - 5; ++x)
        red += image.pixel(x, v.top) == qRgb(255, 0, 0);
    EXPECT_GT(red, 3);
    image.fill(Qt::white);
    // An object that is not printed gets a grey outline in place of the red one, even as the
    // primary selection.
    code->m_nFlags |= DrawObjNoPrint;
    code->DrawTracker(&view, dc.get(), TrackerPrimary);
    int grey = 0;
    for (int x = v.left + 5; x < v.right - 5; ++x)
        grey += image.pixel(x, v.top) == qRgb(0xA0, 0xA0, 0xA0);
    EXPECT_GT(grey, 3);
    image.fill(Qt::white);
    code->DrawTracker(&view, dc.get(), TrackerNotSelected);
    EXPECT_EQ(DarkIn(image, CRect(0, 0, 700, 500)), 0);
}

TEST_F(BarcodeDrawing, MirroredAcrossTheTextChangesSides)
{
    CDrawBarcode* code = Add(Sym::Code128, "ABC123");
    code->m_strFace = "DejaVu Sans";
    code->m_nSize = 1200;
    code->m_nVerticalOffset = 100;
    // The mirror setting is kept inside the flag word, so its value has to be shifted into place.
    // Value 2 swaps the sides of bars and text.
    code->m_nFlags |= 2 << DrawObjMirrorShift;
    code->Refresh();
    code->Draw(&view, dc.get());
    const CRect v = view.DocRectToView(code->m_position);
    const CRect p = code->m_position;
    // The bars against the bottom edge, the text above them.
    const int barsTop = view.DocRectToView(CRect(0, p.bottom - code->m_nBarHeight, 0, p.bottom)).top;
    const int textBottom = view.DocRectToView(CRect(0, 0, 0, p.bottom - code->m_nBarHeight - 100)).bottom;
    EXPECT_GT(DarkIn(image, CRect(v.left, v.top, v.right, textBottom)), 10);
    // The gap of 100 must lie between text and bars, and stay empty, on the mirrored side as well.
    EXPECT_EQ(DarkIn(image, CRect(v.left, textBottom + 1, v.right, barsTop - 1)), 0);
    EXPECT_GT(DarkIn(image, CRect(v.left, barsTop + 1, v.right, v.bottom)), 100);
}

// ---- Printing ----

TEST_F(BarcodeTest, PrintPlacesTheSymbolAtTheLabelOffset)
{
    CDrawBarcode* code = Add(Sym::Code39, "ABC", CRect(100, 100, 200, 200));
    code->m_nPlacement = PlacementNone;
    code->Refresh();
    QImage page(900, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    DeviceContext dc(&page, 203, 203);
    code->Print(&dc, PrintPosition(), CPoint(40, 30), false);
    CRect r, s, t;
    code->CalcLayout(&dc, PrintPosition(), r, s, t, 0);
    // CalcLayout knows nothing of the label offset, which goes to Print alone and counts in dots,
    // so the expected rectangle is moved by hand.
    s.OffsetRect(40, 30);
    EXPECT_GT(DarkIn(page, s), 100);
    // Equal counts over the page and over the symbol's rectangle mean that nothing was printed
    // outside it.
    EXPECT_EQ(DarkIn(page, CRect(0, 0, 900, 400)), DarkIn(page, s));

    // A context of twice the resolution gets the symbol twice as large.
    QImage fine(1800, 800, QImage::Format_RGB32);
    fine.fill(Qt::white);
    DeviceContext fineDc(&fine, 406, 406);
    code->Print(&fineDc, PrintPosition(), CPoint(0, 0), false);
    CRect r2, s2, t2;
    code->CalcLayout(&fineDc, PrintPosition(), r2, s2, t2, 0);
    EXPECT_EQ(s2.Width(), 2 * s.Width());
    EXPECT_EQ(s2.Height(), 2 * s.Height());
    // Doubling both directions gives four times the dark pixels; the 50 leave room for rounding.
    EXPECT_GT(DarkIn(fine, s2), 4 * DarkIn(page, s) - 50);
}

TEST_F(BarcodeTest, PrintWhiteOnBlackAndEmptyData)
{
    CDrawBarcode* code = Add(Sym::Code128, "ABC", CRect(100, 100, 200, 200));
    code->m_strFace = "DejaVu Sans";
    code->m_nSize = 1200;
    code->m_nStyle = 4;
    code->Refresh();
    QImage page(900, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    DeviceContext dc(&page, 203, 203);
    code->Print(&dc, PrintPosition(), CPoint(0, 0), false);
    CRect r, s, t;
    code->CalcLayout(&dc, PrintPosition(), r, s, t, 0);
    // The text is white on the filled rectangle: fewer dark pixels there
    // than its area.
    EXPECT_LT(DarkIn(page, t), t.Width() * t.Height());
    // More than half dark shows that the rectangle was filled, and less than all of it shows that
    // the text was left light.
    EXPECT_GT(DarkIn(page, t), t.Width() * t.Height() / 2);

    // Empty data prints nothing, not even the fill.
    page.fill(Qt::white);
    // No Refresh follows on purpose: Print reads the variable's present value, so the symbol kept
    // from the last layout must not be printed in its place.
    VariableOf(code)->m_strValue = "";
    code->Print(&dc, PrintPosition(), CPoint(0, 0), false);
    EXPECT_EQ(DarkIn(page, CRect(0, 0, 900, 400)), 0);
}

// ---- Bitmaps for the drivers ----

// A symbol without text is the whole picture a driver is sent: its pixels,
// and light bits past the width of every row (drivers send whole row bytes).
TEST_F(BarcodeTest, RenderBitmapOfASymbolAloneHasLightRowPadding)
{
    for (const int symbology : {int(Sym::Code128), int(Sym::QrCode)})
        for (int rotation = 0; rotation < 4; ++rotation) {
            SCOPED_TRACE(testing::Message() << "symbology " << symbology << " rotation " << rotation);
            CDrawBarcode* code = Add(symbology, "MX-20261219");
            code->m_nPlacement = PlacementNone;
            code->m_nRotation = rotation;
            code->m_nOutputMethod = OutputBitmap;
            code->Refresh();
            const MonoBitmap symbol = code->MakeBarcodeSymbol("MX-20261219", 0, 0, -1, -1, -1);
            const MonoBitmap whole = code->RenderBitmap(PrintPosition(), 0);
            ASSERT_FALSE(whole.isNull());
            EXPECT_TRUE(whole.samePixels(symbol));
            // A set bit is light and the leftmost pixel is the highest bit of its byte: x = 10 is
            // byte 1, shifted by 7 - 2 = 5. For a width of 90 in 12 row bytes, bits 90 to 95 must
            // be 1, or a driver would print a dark strip at the right edge.
            for (int y = 0; y < whole.height(); ++y)
                for (int x = whole.width(); x < whole.rowBytes() * 8; ++x)
                    ASSERT_EQ((whole.row(y)[x / 8] >> (7 - x % 8)) & 1, 1) << "row " << y << " bit " << x;
        }
}

TEST_F(BarcodeTest, RenderBitmapByOutputMethod)
{
    CDrawBarcode* code = Add(Sym::Code128, "ABC123");
    code->m_strFace = "DejaVu Sans";
    code->m_nSize = 1000;
    code->Refresh();
    CRect r, s, t;
    // The three rectangles are the yardstick for the rest of the test: symbol alone, text alone
    // (size of t) and both together (size of r).
    code->CalcLayout(nullptr, PrintPosition(), r, s, t, 0);

    code->m_nOutputMethod = OutputNative;
    // With native output the printer draws both parts itself, so there is no picture to send.
    EXPECT_TRUE(code->RenderBitmap(PrintPosition(), 0).isNull());
    code->m_nOutputMethod = OutputBitmapBarcodeNativeText;
    const MonoBitmap symbol = code->RenderBitmap(PrintPosition(), 0);
    EXPECT_TRUE(symbol.samePixels(code->MakeBarcodeSymbol("ABC123", 0, 0, -1, -1, -1)));
    code->m_nOutputMethod = OutputNativeBarcodeBitmapText;
    const MonoBitmap text = code->RenderBitmap(PrintPosition(), 0);
    EXPECT_EQ(CSize(text.width(), text.height()), t.Size());
    EXPECT_GT(DarkIn(text, CRect(0, 0, text.width(), text.height())), 20);

    code->m_nOutputMethod = OutputBitmap;
    const MonoBitmap whole = code->RenderBitmap(PrintPosition(), 0);
    // The bitmap begins at the corner of r, so a symbol pixel is found at its own position plus s
    // minus r.
    ASSERT_EQ(CSize(whole.width(), whole.height()), r.Size());
    // The symbol at its place.
    for (int y = 0; y < symbol.height(); y += 7)
        for (int x = 0; x < symbol.width(); ++x)
            ASSERT_EQ(whole.isDark(x + s.left - r.left, y + s.top - r.top), symbol.isDark(x, y));

    // White on black: the rectangle dark, the bars of the symbol light.
    code->m_nStyle = 4;
    const MonoBitmap reverse = code->RenderBitmap(PrintPosition(), 0);
    // The size is still that of r, taken before the style changed: white on black swaps dark and
    // light and must not alter the layout.
    ASSERT_EQ(CSize(reverse.width(), reverse.height()), r.Size());
    for (int x = 0; x < symbol.width(); ++x)
        ASSERT_EQ(reverse.isDark(x + s.left - r.left, s.top - r.top), !symbol.isDark(x, 0));

    VariableOf(code)->m_strValue = "";
    EXPECT_TRUE(code->RenderBitmap(PrintPosition(), 0).isNull());
}

// ---- Export ----

TEST_F(BarcodeTest, ExportBitmaps)
{
    CDrawBarcode* ean = Add(Sym::Ean13, "400638133393");
    // The rotation is set to show that export ignores it and gives the symbol upright.
    ean->m_nRotation = 1;
    const MonoBitmap eanSymbol = ean->MakeExportSymbol("400638133393", 300, 0, 1000, 1500);
    ASSERT_FALSE(eanSymbol.isNull());
    EXPECT_GT(eanSymbol.width(), eanSymbol.height());  // unturned
    EXPECT_TRUE(ean->MakeExportBitmap(300, 1000, 1500, 0).samePixels(eanSymbol));
    const CSize measured = ean->MeasureExportBitmap(300, 1000, 1500, 0);
    EXPECT_EQ(measured, CSize(eanSymbol.width(), eanSymbol.height()));

    CDrawBarcode* code = Add(Sym::Code128, "ABC");
    code->m_strFace = "DejaVu Sans";
    const MonoBitmap symbol = code->MakeExportSymbol("ABC", 300, 0, 1000, 1000);
    const MonoBitmap exported = code->MakeExportBitmap(300, 1000, 1000, 0);
    ASSERT_FALSE(exported.isNull());
    EXPECT_GT(exported.height(), symbol.height());
    EXPECT_GE(exported.width(), symbol.width());
    // The picture may be wider than the symbol when the text is, and then the symbol stands in the
    // middle. Its first row is also the first row of the picture, as the text goes below.
    const int left = (exported.width() - symbol.width()) / 2;
    for (int x = 0; x < symbol.width(); ++x)
        ASSERT_EQ(exported.isDark(left + x, 0), symbol.isDark(x, 0));
    const CRect below(0, symbol.height(), exported.width(), exported.height());
    EXPECT_GT(DarkIn(exported, below), 20);
    // The text is about 12 modules (3 dots each) high.
    const CRect ink = shapes_test::DarkBox(exported);
    // 12 modules of 3 dots are 36 pixels. The wide limits allow for the differences between fonts.
    EXPECT_GT(ink.bottom - symbol.height(), 20);
    EXPECT_LT(ink.bottom - symbol.height(), 60);
    // The measured size is that of the symbol without its text, so here it is less than the height
    // of the bitmap that MakeExportBitmap returns. Callers that need room for the text cannot take
    // it from this.
    EXPECT_EQ(code->MeasureExportBitmap(300, 1000, 1000, 0), CSize(symbol.width(), symbol.height()));

    // An empty face switches the text off, and the picture is then the symbol pixel for pixel.
    code->m_strFace = "";
    EXPECT_TRUE(code->MakeExportBitmap(300, 1000, 1000, 0).samePixels(symbol));
    VariableOf(code)->m_strValue = "";
    EXPECT_TRUE(code->MakeExportBitmap(300, 1000, 1000, 0).isNull());
    EXPECT_EQ(code->MeasureExportBitmap(300, 1000, 1000, 0), CSize());
}

}  // namespace
