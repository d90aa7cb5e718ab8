// What the command-language drivers share: the driver table, the notation of
// command formats, lengths and points in dots, anchors, the Code 128 walk and
// the bounded reader of private DEVMODE fields.
#include "drivers/driverfamily.h"

#include "drivers/zpl/zpl.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/drawtext.h"
#include "model/fontcatalog.h"
#include "model/labelformat.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(DriverFactory, MakesTheDriversOfThisLibraryOnly)
{
    CMXDoc doc;
    // The factory returns a raw pointer that the caller owns, so a unique_ptr takes it at once.
    // The document is declared first and so outlives the driver, which points back to it.
    std::unique_ptr<CPrnDriver> zpl(CreateLanguageDriver(doc, LanguageZpl));
    ASSERT_NE(zpl, nullptr);
    EXPECT_NE(dynamic_cast<CPrnDriverZpl*>(zpl.get()), nullptr);
    EXPECT_EQ(zpl->GetDocument(), &doc);
    EXPECT_TRUE(HasLanguageDriver(LanguageZpl));
    // The system-printing driver is the caller's: every other id gets nothing here.
    for (int id : {0, 12, 13, 18, 255, -1, 1000}) {
        // The factory and HasLanguageDriver must agree for each id: a null driver goes with a
        // false answer, including for negative ids and ids beyond a byte.
        EXPECT_EQ(CreateLanguageDriver(doc, id), nullptr) << id;
        EXPECT_FALSE(HasLanguageDriver(id)) << id;
    }
}

TEST(CommandNotation, EscapesAreOneByteEach)
{
    struct Case {
        const char* quoted;
        const char* bytes;  // null: refused
        // The length is kept apart from the text because a decoded \x00 would end a C string
        // early.
        size_t length;
    };
    const Case cases[] = {
        {"^XA\\r\\n", "^XA\r\n", 5},
        {"\\x0F^FO%d,%d", "\x0F^FO%d,%d", 9},
        {"\\x1b\\x02", "\x1B\x02", 2},
        {"\\\"q\\\" \\\\", "\"q\" \\", 5},
        {"\\x00", "\0", 1},
        {"\\x4", nullptr, 0},
        {"\\xZZ", nullptr, 0},
        {"\\t", nullptr, 0},
        {"end\\", nullptr, 0},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> got = DecodeCommandNotation(c.quoted);
        if (!c.bytes) {
            EXPECT_FALSE(got) << c.quoted;
            continue;
        }
        ASSERT_TRUE(got) << c.quoted;
        EXPECT_EQ(*got, std::string(c.bytes, c.length)) << c.quoted;
        // The round trip compares bytes, not notations, since one byte has several spellings: the
        // table has \x1b in lower case, while the encoder writes upper-case digits, as in \xFF
        // below.
        EXPECT_EQ(DecodeCommandNotation(EncodeCommandNotation(*got)), got) << c.quoted;
    }
    EXPECT_EQ(EncodeCommandNotation(std::string("\x0F^FO1\n\xFF", 7)), "\\x0F^FO1\\n\\xFF");
}

TEST(DriverLengths, DivideByTheDriversInch)
{
    // The drivers' inch is 25.402 mm: 254.02 mm are exactly ten of them.
    for (int dpi : {152, 203, 300, 600})
        EXPECT_EQ(LengthToDots(25402, dpi), 10 * dpi) << dpi;
    EXPECT_EQ(LengthToDots(25400, 203), 2030);   // 2029.84 rounds up
    EXPECT_EQ(LengthToDots(2540, 203), 203);     // 202.98
    EXPECT_EQ(LengthToDots(125, 203), 10);       // 9.99
    EXPECT_EQ(LengthToDots(-25402, 300), -3000);
    CLabelFormat f;
    f.m_nResolutionX = 203;
    f.m_nResolutionY = 300;
    CPoint p(25402, 25402);
    // The pair is converted in place, x by the horizontal and y by the vertical resolution. The
    // two resolutions differ, so a swap would show as 3000, 2030.
    LengthPairToDots(p, f);
    EXPECT_EQ(p, CPoint(2030, 3000));
}

TEST(DriverPlacement, OffsetsMarginAndColumns)
{
    CLabelFormat f;
    f.m_nResolutionX = f.m_nResolutionY = 254;  // one dot a tenth of a millimetre
    f.m_nOffsetX = 100;
    f.m_nOffsetY = 200;
    f.m_nLeftMargin = 300;
    f.m_nLabelWidth = 5000;
    f.m_nHGap = 200;
    struct Case {
        PlacementRule rule;
        int column;
        CPoint expected;
    };
    // From the start (5, 7) the offsets of 100 and 200 add 10 and 20 dots, giving (15, 27). The
    // margin of 300 adds 30 dots to x, under the margin rule only. Each column adds the label
    // width plus the gap, 5000 + 200 = 5200 or 520 dots, so column 2 adds 1040. Column -1 is
    // placed like column 0.
    const Case cases[] = {
        {PlaceByOffset, 0, CPoint(15, 27)},
        {PlaceByOffset, 1, CPoint(15 + 520, 27)},
        {PlaceByOffset, -1, CPoint(15, 27)},
        {PlaceByOffsetAndMargin, 0, CPoint(45, 27)},
        {PlaceByOffsetAndMargin, 2, CPoint(45 + 1040, 27)},
    };
    for (const Case& c : cases) {
        CPoint p(5, 7);
        PlacePrinterPoint(p, c.column, f, c.rule);
        EXPECT_EQ(p, c.expected) << c.rule << " column " << c.column;
    }
    // Far columns do not overflow.
    CPoint far(0, 0);
    // 2^30 columns of 520 dots are far beyond a 32-bit int. Only the sign is checked, because a
    // wrapped result could come out negative or zero.
    PlacePrinterPoint(far, 1 << 30, f, PlaceByOffset);
    EXPECT_GT(far.x, 0);
}

TEST(DriverAnchors, TopLeftOrTheRotatedCorner)
{
    const int l = 10, t = 20, r = 110, b = 70;
    // Rotations 0 to 3 take the anchor from top left through bottom left and bottom right to top
    // right. The four edges have different values, so a mixed-up edge cannot match by chance.
    const CPoint byRotation[] = {CPoint(l, t), CPoint(l, b), CPoint(r, b), CPoint(r, t)};
    for (int rot = 0; rot < 4; ++rot) {
        EXPECT_EQ(AnchorPoint(AnchorTopLeftAlways, l, t, r, b, rot), CPoint(l, t)) << rot;
        EXPECT_EQ(AnchorPoint(AnchorByRotation, l, t, r, b, rot), byRotation[rot]) << rot;
    }
    // A rotation outside 0 to 3 falls back to the top left corner under both rules, so a bad value
    // never picks another corner.
    for (int rot : {-1, 4, 99}) {
        EXPECT_EQ(AnchorPoint(AnchorTopLeftAlways, l, t, r, b, rot), CPoint(l, t)) << rot;
        EXPECT_EQ(AnchorPoint(AnchorByRotation, l, t, r, b, rot), CPoint(l, t)) << rot;
    }
}

TEST(Code128Walk, StartsEscapesAndLiterals)
{
    // Each token has its own spelling, so the output shows which one the walk chose; <B> as a
    // start and <b> as a later switch must not be confused.
    Code128Notation n;
    n.startA = "<A>";
    n.startB = "<B>";
    n.startC = "<C>";
    n.fnc1 = "<1>";
    n.fnc2 = "<2>";
    n.fnc3 = "<3>";
    n.codeA = "<a>";
    n.codeB = "<b>";
    n.codeC = "<c>";
    n.shift = "<s>";
    n.caret = "<^>";
    // The callback returns true when it has written the character itself. On false the walk copies
    // the character unchanged, as it does with A and B in the first case.
    n.literal = [](char c, std::string& out) {
        if (c != '#')
            return false;
        out += "<#>";
        return true;
    };
    struct Case {
        const char* control;
        const char* expected;
    };
    // The first two characters are taken as the start: ^C there gives <C>, while the later ^B in
    // the same text gives the switch <b>. A text too short to hold a start, such as "x", gives
    // nothing.
    const Case cases[] = {
        {"^BAB#1", "<B>AB<#>1"},
        {"^C^11234^BX", "<C><1>1234<b>X"},
        {"^A^2^3^S^A^C^^", "<A><2><3><s><a><c><^>"},
        {"^Dxyz", "xyz"},       // no start code for another letter
        {"^B^Qa", "<B>a"},      // an unknown escape sends nothing
        {"^Bab^", "<B>ab"},     // a caret at the end is dropped
        {"^B", "<B>"},
        {"", ""},
        {"x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WalkCode128Control(c.control, n), c.expected) << c.control;
}

TEST(Code128Walk, EngineRejectionGivesAnEmptyText)
{
    Code128Notation n;
    n.startC = "[C]";
    EXPECT_EQ(TranslateCode128Data("", 100, n), "");
    // Digits in even number fit set C from start to end, so one start token and the digits are
    // expected, with no switch. The literal callback is left unset here, so plain characters must
    // pass without it.
    EXPECT_EQ(TranslateCode128Data("123456", 103, n), "[C]123456");
}

// The extra bytes are the private area behind the public part: with 16 of them, the readable
// offsets run from kPublicSize to kPublicSize + 15.
DevModeBlock Block(uint16_t extra)
{
    DevModeBlock b = DevModeBlock::Create("printer", extra);
    return b;
}

TEST(DevModeFields, OnlyInsideThePrivateArea)
{
    DevModeBlock b = Block(16);
    const size_t start = DevModeBlock::kPublicSize;
    b.SetDword(start, 0xFFFFFFFEu);
    b.SetWord(start + 4, 0x8001);
    b.SetByte(start + 15, 0x7F);
    DevModeFieldReader r(&b);
    EXPECT_EQ(r.Long(start), -2);
    EXPECT_EQ(r.Short(start + 4), int16_t(0x8001));
    EXPECT_EQ(r.Byte(start + 15), 0x7F);
    // A Long at offset 13 needs bytes 13 to 16, but the last private byte is 15.
    EXPECT_FALSE(r.Long(start + 13));  // runs past the end
    EXPECT_FALSE(r.Byte(start + 16));
    EXPECT_FALSE(r.Short(start - 2));  // the public part is not the driver's
    // Adding the field size to this offset wraps round to 2, so a bounds check made on that sum
    // would let it pass.
    EXPECT_FALSE(r.Long(size_t(-2)));

    // A header that claims more private bytes than the block holds, or a
    // public part beyond the bytes.
    DevModeBlock raw = DevModeBlock::Create("printer", 16);
    // Offset 38 is dmDriverExtra. It now claims 65535 private bytes where 16 exist, so the reader
    // must limit it by the real size of the block.
    raw.SetWord(38, 0xFFFF);
    DevModeFieldReader big(&raw);
    // This byte was not set on the block, so a true result means that it can be read, not that it
    // holds a non-zero value.
    EXPECT_TRUE(big.Byte(start + 15));
    EXPECT_FALSE(big.Byte(start + 16));
    raw.SetWord(36, 0xFFFF);  // dmSize beyond the bytes
    DevModeFieldReader gone(&raw);
    // With the public part claimed to reach past the block there is no private area left, so even
    // its former first byte is refused.
    EXPECT_FALSE(gone.Byte(start));

    DevModeFieldReader none(nullptr);
    EXPECT_FALSE(none.HasBlock());
    EXPECT_FALSE(none.Long(0x564));
    const DevModeBlock empty;
    DevModeFieldReader emptyReader(&empty);
    EXPECT_FALSE(emptyReader.Byte(0));
    EXPECT_EQ(emptyReader.SpecVersion(), 0);
}

}  // namespace

// ---- The driver base of a command language ----

namespace {

// A language driver that records the steps of its rows.
class RowRecorder : public CLanguageDriver {
public:
    RowRecorder(CMXDoc* doc, int language) : CLanguageDriver(doc, language) {}
    // Takes the place of writing a label and logs the arguments instead. The label number comes
    // from the position, so the log shows whether PrintRows moves it on for each column. The
    // channel is not touched, which lets the tests pass null.
    int EmitLabelObjects(CPrnChannel*, PrintPosition* pos, int column, int rowMode, int) override
    {
        steps.push_back("label " + std::to_string(pos->m_nIndex) + " at " + std::to_string(column) + " mode " +
                        std::to_string(rowMode));
        return 1;
    }
    std::vector<std::string> steps;

protected:
    void BeginRow(CPrnChannel*) override { steps.push_back("begin"); }
    void EndRow(CPrnChannel*, int formats, int repeat) override
    {
        steps.push_back("end " + std::to_string(formats) + " x" + std::to_string(repeat));
    }
};

}  // namespace

TEST(LanguageDriver, PrintRowsRunsEachLabelBetweenTheRowCommands)
{
    CMXDoc doc;
    RowRecorder d(&doc, LanguageZpl);
    PrintPosition first(5, 5, 0);
    EXPECT_EQ(d.PrintRows(nullptr, &first, 3, 4, 2, RowCounters), 1);
    // Three labels count up from index 5 in columns 0 to 2, and mode 1 is the RowCounters passed
    // in. EndRow gets 4 * 2 = 8 formats together with the repeat of 2.
    const std::vector<std::string> expected = {"begin", "label 5 at 0 mode 1", "label 6 at 1 mode 1",
                                               "label 7 at 2 mode 1", "end 8 x2"};
    EXPECT_EQ(d.steps, expected);

    // The format count saturates instead of wrapping.
    d.steps.clear();
    // A row without labels still gets its begin and end commands.
    d.PrintRows(nullptr, &first, 0, INT_MAX, 3, RowComputed);
    EXPECT_EQ(d.steps, (std::vector<std::string>{"begin", "end 2147483647 x3"}));
}

TEST(LanguageDriver, AnswersFromItsLanguageRow)
{
    CMXDoc doc;
    doc.GetLabelFormat().m_nResolutionX = 300;
    RowRecorder zpl(&doc, LanguageZpl);
    RowRecorder none(&doc, LanguageNone);
    RowRecorder unknown(&doc, 150);
    // ZPL answers 10 at the same 300 dpi where LanguageNone answers 30.
    EXPECT_EQ(zpl.GetCapability(CapMaxNativeModule, 0), 10);
    EXPECT_EQ(none.GetCapability(CapMaxNativeModule, 0), 30);  // 100 mil at 300 dpi
    EXPECT_EQ(none.GetCapability(CapShapes, 0), 1);
    EXPECT_EQ(zpl.GetCapability(CapShapes, 0), 0);
    // Without a row the driver base answers.
    EXPECT_EQ(unknown.GetCapability(CapMaxNativeModule, 0), 0);
    EXPECT_EQ(unknown.GetCapability(CapKeepsGraphics, 0), 1);
    // An unknown id still gives a row that can be read; its id is 0 and not the 150 asked for.
    EXPECT_EQ(unknown.GetLanguageRow().id, 0);

    CPoint anchor;
    // Rotation 2 would give (30, 40) if the anchor followed the rotation; ZPL keeps the top left
    // corner.
    EXPECT_EQ(zpl.GetAnchorPoint(anchor, 1, 2, 30, 40, 2), CPoint(1, 2));
}

TEST(LanguageDriver, FieldsGoOutAsCountersOnlyInCounterRows)
{
    CMXDoc doc;
    doc.GetLabelFormat().m_nResolutionX = 203;
    doc.GetLabelFormat().m_nResolutionY = 203;
    RowRecorder d(&doc, LanguageZpl);
    CDrawBarcode code(CRect(0, 0, 1000, 1000));
    code.m_nModuleWidth = 1000;  // 10 mil: 2 dots at 203 dpi
    code.m_nDataVariation = DataPrinterSerial;
    const std::optional<BarcodeField> counter = d.OpenBarcodeField(&code, nullptr, nullptr, RowCounters);
    ASSERT_TRUE(counter);
    EXPECT_TRUE(counter->serial);
    EXPECT_EQ(counter->data, &code);
    EXPECT_EQ(counter->module, 2);
    // The same barcode in a computed row still opens as a field, but not as a counter: the serial
    // flag needs both a printer serial and a counter row.
    const std::optional<BarcodeField> computed = d.OpenBarcodeField(&code, nullptr, nullptr, RowComputed);
    ASSERT_TRUE(computed);
    EXPECT_FALSE(computed->serial);
    // No barcode: no field.
    EXPECT_FALSE(d.OpenBarcodeField(nullptr, nullptr, nullptr, RowCounters));

    // Texts go out as text only in a resident font.
    CDrawText text(CRect(0, 0, 1000, 1000));
    text.m_strFace = "Arial";
    EXPECT_FALSE(d.OpenTextField(&text, "A", RowComputed));
    // The face is looked up in the document's own catalogue, so the device fonts must be added
    // before the text is opened.
    doc.GetFontCatalog().AddDeviceFonts(LanguageZpl, 203, "");
    text.m_strFace = "Zebra Font A";
    text.m_nDataVariation = DataPrinterSerial;
    const std::optional<TextField> field = d.OpenTextField(&text, "A", RowCounters);
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->serial);
    EXPECT_EQ(field->text, "A");
    // This "A" is the printer's code for the font and only happens to equal the text above.
    EXPECT_EQ(field->font->m_strPrinterFontCode, "A");
}
