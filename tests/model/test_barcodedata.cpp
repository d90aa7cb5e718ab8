// Barcode data as each symbology needs it and the human-readable text made
// from it: cutting, zero padding, start and stop characters, check
// characters, code set C pairs and caret escapes.
#include "model/barcodedata.h"

#include "barcode/engine.h"
#include "model/drawbarcode.h"
#include "model/variable.h"
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace Sym = barcode::SymbologyId;

// One row of the table. The data goes through Normalize and must give prepared, and that result
// then goes through HumanReadable. An empty humanReadable really expects empty text, as for a
// Codabar symbol that holds just the letter B, so "=" stands for the common case where both texts
// agree.
struct DataCase {
    const char* name;
    BarcodeDataOptions options;
    std::string data;
    std::string prepared;
    std::string humanReadable;  // "=" : the same as the prepared data
};

// Fields that are not set here keep the defaults of BarcodeDataOptions, so a change of those
// defaults changes what many rows below test.
BarcodeDataOptions Opt(int symbology)
{
    BarcodeDataOptions o;
    o.symbology = symbology;
    return o;
}

// In the rows below kind 1 is a two-digit add-on and kind 2 a five-digit one. The add-on is padded
// by itself: for EAN-13 with kind 1, "12" is taken as the add-on behind twelve zeros, which gives
// 14 digits.
BarcodeDataOptions AddOn(int symbology, int kind)
{
    BarcodeDataOptions o = Opt(symbology);
    o.addOnKind = kind;
    return o;
}

// Option 1 appends a modulo-10 digit, 2 a modulo-43 character and 3 a Luhn digit, but not for each
// symbology: Interleaved 2 of 5 ignores 3 and Codabar ignores 2. For "12345" modulo 10 weighs from
// the right 5*3+4+3*3+2+1*3 = 33, so the digit is 7. For "1234" Luhn sums 8+3+4+1 = 16, so the
// digit is 4.
BarcodeDataOptions Check(int symbology, int option)
{
    BarcodeDataOptions o = Opt(symbology);
    o.checkOption = option;
    return o;
}

// Code set 0 is automatic, 1 is set A, 3 is set C and 4 is a string with its own control escapes.
// With ean128 the carets stay in the prepared data and vanish from the human-readable text. Set C
// then also fills up odd runs of digits between the escapes.
BarcodeDataOptions Code128(int codeSet, bool ean128)
{
    BarcodeDataOptions o = Opt(Sym::Code128);
    o.codeSet = codeSet;
    o.ean128 = ean128;
    return o;
}

// Zero for start or stop keeps a letter the data already has and otherwise adds A. The values 1 to
// 4 force A to D, even over the data's own letter: with 3 and 1, "D12-3B" becomes "C12-3A".
BarcodeDataOptions Codabar(int start, int stop, int check, bool shown)
{
    BarcodeDataOptions o = Opt(Sym::Codabar);
    o.codabarStart = start;
    o.codabarStop = stop;
    o.checkOption = check;
    o.startStopShown = shown;
    return o;
}

// With the check digit the data is brought to 13 digits and the digit is computed behind them.
// Without it the data itself fills all 14 places, so a last digit that is wrong as a check digit
// stays.
BarcodeDataOptions Itf14(bool check)
{
    BarcodeDataOptions o = Opt(Sym::Itf14);
    o.itf14CheckDigit = check;
    return o;
}

// Types 0 to 4 hold an item number whose last digit is computed again, so "0112345678901239" ends
// in 1 afterwards. Types 5 and 6 are the expanded forms and pass their data through unchanged.
BarcodeDataOptions DataBar(int type)
{
    BarcodeDataOptions o = Opt(Sym::DataBar);
    o.dataBarType = type;
    return o;
}

// The flag acts on the human-readable text alone for Code 39: the prepared data stays "ABC" while
// the text becomes "*ABC*".
BarcodeDataOptions Shown(int symbology)
{
    BarcodeDataOptions o = Opt(symbology);
    o.startStopShown = true;
    return o;
}

// Counts upwards from the first digit and goes from 9 back to 0, so Digits(12) is "123456789012".
// A changing pattern shows where a cut was made, which a run of equal digits would hide.
std::string Digits(int n, char first = '1')
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s.push_back(char('0' + (first - '0' + i) % 10));
    return s;
}

// Both strings start at 1, so k80 is exactly the first 80 characters of k100 and serves as the
// expected result of a cut. They must stand before the table, because objects in one source file
// are initialized in the order of their definitions.
const std::string k80 = Digits(80);
const std::string k100 = Digits(100);

// A check character has to fit inside the 80 characters, so data that is too long is cut to 79
// first, and Codabar with both letters keeps 77 digits. The check digit also comes before the even
// length: Interleaved 2 of 5 turns "1234" into "12348", which is odd, and then into "012348". In
// set C with ean128, "123^145" fills the first run at its end to "1230" and leaves "45" alone,
// whereas a plain odd number gets its zero in front.
const DataCase kCases[] = {
    // EAN and UPC: main digits without the check digit, then the add-on.
    {"Ean13Padded", Opt(Sym::Ean13), "123", "000000000123", "="},
    {"Ean13CheckDigitDropped", Opt(Sym::Ean13), "5901234123457", "590123412345", "="},
    {"Ean13TwoDigitAddOn", AddOn(Sym::Ean13, 1), "590123412345712", "59012341234512", "="},
    {"Ean13TwoDigitAddOnPadded", AddOn(Sym::Ean13, 1), "12", "00000000000012", "="},
    {"Ean13FiveDigitAddOn", AddOn(Sym::Ean13, 2), "590123412345754321", "59012341234554321", "="},
    {"Ean13FiveDigitAddOnPadded", AddOn(Sym::Ean13, 2), "1", "00000000000000001", "="},
    {"Ean13LettersBecomeZeros", Opt(Sym::Ean13), "12A4", "000000001204", "="},
    {"Ean13Blank", Opt(Sym::Ean13), " ", "000000000000", "="},
    {"UpcACut", Opt(Sym::UpcA), "036000291452", "03600029145", "="},
    {"UpcATwoDigitAddOn", AddOn(Sym::UpcA, 1), "03600029145212", "0360002914512", "="},
    {"UpcAFiveDigitAddOn", AddOn(Sym::UpcA, 2), "03600029145212345", "0360002914512345", "="},
    {"UpcAFiveDigitAddOnPadded", AddOn(Sym::UpcA, 2), "9", "0000000000000009", "="},
    {"UpcEFirstDigitZero", Opt(Sym::UpcE), "1234567", "0234567", "="},
    {"UpcETwoDigitAddOn", AddOn(Sym::UpcE, 1), "1234567012", "023456712", "="},
    {"Ean8Cut", Opt(Sym::Ean8), "12345678", "1234567", "="},
    {"Ean8Padded", Opt(Sym::Ean8), "42", "0000042", "="},
    {"Ean8FiveDigitAddOn", AddOn(Sym::Ean8, 2), "1234567012345", "123456712345", "="},
    // 2 of 5: even lengths, modulo-10 check digit.
    {"Interleaved2of5ZeroInFront", Opt(Sym::Interleaved2of5), "12345", "012345", "="},
    {"Interleaved2of5Check", Check(Sym::Interleaved2of5, 1), "12345", "123457", "="},
    {"Interleaved2of5CheckOddAgain", Check(Sym::Interleaved2of5, 1), "1234", "012348", "="},
    {"Interleaved2of5CutTo80", Opt(Sym::Interleaved2of5), k100, k80, "="},
    {"Interleaved2of5CheckKeeps80", Check(Sym::Interleaved2of5, 1), k80,
     Digits(79) + barcode::EanUpcCheckDigit(Digits(79).c_str()), "="},
    {"Interleaved2of5Luhn", Check(Sym::Interleaved2of5, 3), "1234", "1234", "="},
    {"Industrial2of5Check", Check(Sym::Industrial2of5, 1), "12345", "123457", "="},
    {"Industrial2of5Odd", Opt(Sym::Industrial2of5), "12345", "12345", "="},
    {"Matrix2of5Check", Check(Sym::Matrix2of5, 1), "12345", "123457", "="},
    {"ChinaPostCheckCut", Check(Sym::ChinaPost, 1), k80, Digits(79) + barcode::EanUpcCheckDigit(Digits(79).c_str()),
     "="},
    {"ChinaPostLetters", Opt(Sym::ChinaPost), "12AB", "1200", "="},
    // Codabar: start and stop letters.
    {"CodabarStartStopAdded", Codabar(0, 0, 0, false), "1234", "A1234A", "1234"},
    {"CodabarForcedLetters", Codabar(2, 4, 0, false), "1234", "B1234D", "1234"},
    {"CodabarForcedOverOwn", Codabar(3, 1, 0, true), "D12-3B", "C12-3A", "C12-3A"},
    {"CodabarInvalidInside", Codabar(0, 0, 0, true), "A1x4B", "A104B", "A104B"},
    {"CodabarLowerCaseLetters", Codabar(0, 0, 0, false), "a12b", "a12b", "12"},
    {"CodabarCheckModulo10", Codabar(0, 0, 1, false), "1234", "A12348A", "12348"},
    {"CodabarCheckLuhn", Codabar(0, 0, 3, false), "1234", "A12344A", "12344"},
    {"CodabarCheckModulo43None", Codabar(0, 0, 2, false), "1234", "A1234A", "1234"},
    {"CodabarCutKeepsStop", Codabar(0, 0, 0, true), "A" + Digits(98) + "B", "A" + Digits(78) + "B", "="},
    {"CodabarCheckAt80", Codabar(0, 0, 1, true), "A" + Digits(78) + "B",
     "A" + Digits(77) + barcode::EanUpcCheckDigit(Digits(77).c_str()) + "B", "="},
    {"CodabarOneLetter", Codabar(0, 0, 1, false), "B", "B", ""},
    // Code 39.
    {"Code39StartStopShown", Shown(Sym::Code39), "ABC", "ABC", "*ABC*"},
    {"Code39Cut", Opt(Sym::Code39), k100, k80, "="},
    {"Code39Modulo43Cut", Check(Sym::Code39, 2), k100, Digits(79) + barcode::Code39CheckChar(Digits(79).c_str()), "="},
    {"Code39Modulo43", Check(Sym::Code39, 2), "ABC", "ABCX", "="},
    {"Code39Modulo10", Check(Sym::Code39, 1), "12345", "123457", "="},
    {"Code39Modulo10OfLetters", Check(Sym::Code39, 1), "AB1", "AB1", "="},
    {"Code39Luhn", Check(Sym::Code39, 3), "1234", "12344", "="},
    {"Code39InvalidCharacter", Opt(Sym::Code39), "A#B", "A0B", "="},
    {"Code39Blank", Opt(Sym::Code39), " ", " ", "="},
    {"Code93Cut", Opt(Sym::Code93), k100, k80, "="},
    // Code 128.
    {"Code128Auto", Code128(0, false), "Ab^1", "Ab^1", "="},
    {"Code128Cut", Code128(0, false), k100, k80, "="},
    {"Code128SetALowerCase", Code128(1, false), "Ab", "A0", "="},
    {"Code128SetCOdd", Code128(3, false), "12345", "012345", "="},
    {"Code128SetCLetters", Code128(3, false), "12a4", "1204", "="},
    {"Ean128SetCOdd", Code128(3, true), "12345", "012345", "="},
    {"Ean128SetCPieces", Code128(3, true), "^11234^1567", "^11234^15670", "12345670"},
    {"Ean128SetCOddAfterFnc1", Code128(3, true), "^1123", "^11230", "1230"},
    {"Ean128SetCOddBeforeFnc1", Code128(3, true), "123^145", "1230^145", "123045"},
    {"Ean128Escapes", Code128(0, true), "^110ABC^^D", "^110ABC^^D", "10ABC^D"},
    {"Ean128CaretAtEnd", Code128(0, true), "AB^", "AB^", "AB^"},
    {"Code128ControlString", Code128(4, false), "^B12^^3", "^B12^^3", "12^3"},
    {"Code128CaretsShownWithoutEan", Code128(0, false), "^1AB", "^1AB", "^1AB"},
    // ITF-14.
    {"Itf14CheckPadded", Itf14(true), "123", "00000000001236", "="},
    {"Itf14WithoutCheck", Itf14(false), "1234567890123", "01234567890123", "="},
    {"Itf14CutThenCheck", Itf14(true), "123456789012345", "12345678901231", "="},
    // The engine's character table lets ITF-14 data through unchanged.
    {"Itf14Letters", Itf14(false), "12X", "0000000000012X", "="},
    // GS1 DataBar.
    {"DataBarPadded", DataBar(0), "123", "00000000001236", "="},
    {"DataBarGtin", DataBar(0), "0112345678901231", "0112345678901231", "="},
    {"DataBarGtinWrongCheck", DataBar(1), "0112345678901239", "0112345678901231", "="},
    {"DataBarFourteen", DataBar(2), "12345678901239", "12345678901231", "="},
    {"DataBarFifteen", DataBar(3), "991234567890123", "0112345678901231", "="},
    {"DataBarCutTo16", DataBar(4), "01123456789012319", "0112345678901231", "="},
    {"DataBarExpandedUnchanged", DataBar(5), "(01)123ABC", "(01)123ABC", "="},
    {"DataBarExpandedStackedUnchanged", DataBar(6), "0112345678901231 10ABC", "0112345678901231 10ABC", "="},
    // Two-dimensional symbols carry anything.
    {"QrCodeUnchanged", Opt(Sym::QrCode), k100 + "\x01\xff", k100 + "\x01\xff", "="},
    {"Pdf417Unchanged", Opt(Sym::Pdf417), "a^b", "a^b", "="},
    // Empty data stays empty everywhere.
    {"EmptyEan13", Opt(Sym::Ean13), "", "", ""},
    {"EmptyCodabar", Codabar(1, 1, 1, true), "", "", ""},
    {"EmptyDataBar", DataBar(0), "", "", ""},
    {"EmptyItf14", Itf14(true), "", "", ""},
};

// Holds no state of its own, so the rows do not depend on each other or on their order.
class BarcodeDataTable : public ::testing::TestWithParam<DataCase> {};

// The second step takes the actual result of the first, as the program would, and not the expected
// one. When Normalize goes wrong both checks may therefore fail, and the first failure is the one
// to look at.
TEST_P(BarcodeDataTable, PreparedDataAndHumanReadableText)
{
    const DataCase& c = GetParam();
    const std::string prepared = barcodedata::Normalize(c.options, c.data);
    EXPECT_EQ(prepared, c.prepared);
    // The sign stands for the expected prepared text, so the second check still compares with a
    // fixed value when Normalize returned something else.
    const std::string expected = c.humanReadable == "=" ? c.prepared : c.humanReadable;
    EXPECT_EQ(barcodedata::HumanReadable(c.options, prepared), expected);
}

// The row's name becomes part of the test name. GoogleTest accepts only letters, digits and
// underscores there and needs each name once, so a new row must follow that.
INSTANTIATE_TEST_SUITE_P(Symbologies, BarcodeDataTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A caret disappears together with the character after it, while a doubled caret leaves one. A
// caret at the very end has nothing to escape and stays, so "^A^" loses its first two characters
// and keeps the last.
TEST(BarcodeData, CaretEscapes)
{
    EXPECT_EQ(barcodedata::RemoveCaretEscapes("^^^^"), "^^");
    EXPECT_EQ(barcodedata::RemoveCaretEscapes("^A^"), "^");
    EXPECT_EQ(barcodedata::RemoveCaretEscapes("x^"), "x^");
    EXPECT_EQ(barcodedata::RemoveCaretEscapes(""), "");
}

// Positions count characters of the code page: a double-byte character is
// one character, never cut in two and replaced as a whole.
TEST(BarcodeData, DoubleByteCharacters)
{
    // The code page is not tied to this test, so the old value is put back at the end. The checks
    // between are EXPECT and not ASSERT, because a fatal failure would return before the restore.
    const int saved = GetSystemCodePage();
    SetSystemCodePage(936);
    const std::string wide = "\xB0\xA1";  // one GBK character
    // Code 39 cannot carry it: one '0' for the character.
    EXPECT_EQ(barcodedata::Normalize(Opt(Sym::Code39), "A" + wide + "B"), "A0B");
    // A lead byte that ends the text is a character of its own.
    EXPECT_EQ(barcodedata::Normalize(Opt(Sym::Code39), "AB\xB0"), "AB0");
    // The lone lead byte is character 81 and falls to the cut, so no half character is left at the
    // end.
    EXPECT_EQ(barcodedata::Normalize(Code128(0, false), Digits(80) + "\xB0"), Digits(80));
    // Automatic Code 128 keeps it; the cut counts it once.
    const std::string longText = Digits(79) + wide + "9";
    // The expected text has 80 characters but 81 bytes. A cut by bytes would end after the first
    // byte of the pair.
    EXPECT_EQ(barcodedata::Normalize(Code128(0, false), longText), Digits(79) + wide);
    // An escape takes the whole character after it.
    EXPECT_EQ(barcodedata::HumanReadable(Code128(0, true), "^" + wide + "X"), "X");
    // A Codabar stop letter is a character of its own, not a trail byte.
    EXPECT_EQ(barcodedata::Normalize(Codabar(0, 0, 0, true), "1\x81" "A"), "A10A");
    SetSystemCodePage(saved);
}

// The object works with its own fields and its variables' texts.
TEST(BarcodeObjectData, FromTheObjectsFields)
{
    CDrawBarcode code(CRect(0, 0, 1000, 1000));
    code.m_nSymbology = Sym::Codabar;
    code.m_nCodabarStart = 2;
    code.m_nCodabarStop = 4;
    EXPECT_EQ(code.NormalizeBarcodeData("1234"), "B1234D");
    // The letters are in the prepared data either way. They are taken off only for the text, as
    // long as the start and stop characters are not shown.
    EXPECT_EQ(code.MakeHumanReadableText("B1234D"), "1234");
    code.m_bStartStopShown = 1;
    EXPECT_EQ(code.MakeHumanReadableText("B1234D"), "B1234D");

    code.m_nSymbology = Sym::Itf14;
    code.m_nItf14CheckDigit = 0;
    // Without a check digit the 1 takes the last of the 14 places. With one it would move one
    // place to the left to make room.
    EXPECT_EQ(code.NormalizeBarcodeData("1"), "00000000000001");

    code.m_nSymbology = Sym::DataBar;
    code.m_nDataBarType = DataBarExpanded;
    EXPECT_EQ(code.NormalizeBarcodeData("123"), "123");
}

TEST(BarcodeObjectData, TemplateOfTheHumanReadableText)
{
    CDrawBarcode code(CRect(0, 0, 1000, 1000));
    code.m_nSymbology = Sym::Code39;
    // The backslashes keep the compiler from reading two question marks and a dash as a trigraph.
    // The template itself is two places, a dash and two places.
    code.m_strTemplate = "?\?-?\?";
    // A template that is set but not switched on has no effect.
    EXPECT_EQ(code.MakeHumanReadableText("1234"), "1234");
    code.m_bTemplate = 1;
    EXPECT_EQ(code.MakeHumanReadableText("1234"), "12-34");
    code.m_bStartStopShown = 1;  // the frame goes through the template too
    EXPECT_EQ(code.MakeHumanReadableText("12"), "*1-2*");
    // The two stars fill the first two places and nothing is left for the rest, so the dash after
    // them is not written either.
    EXPECT_EQ(code.MakeHumanReadableText(""), "**");
}

TEST(BarcodeObjectData, DesignAndLabelData)
{
    CDrawBarcode code(CRect(0, 0, 1000, 1000));
    code.m_nSymbology = Sym::Ean13;
    // Without variables: a single blank at design time, nothing at a position.
    EXPECT_EQ(code.GetDataText(0), "000000000000");
    // An empty text stays empty, whereas the design-time blank is data and gets padded to twelve
    // zeros.
    EXPECT_EQ(code.GetDataTextAt(PrintPosition(), 0), "");
    code.m_nSymbology = Sym::Code39;
    // Code 39 can encode a blank, so here the design-time blank comes through as it is.
    EXPECT_EQ(code.GetDataText(0), " ");

    auto* part = new CVariable(std::string("59012"));
    auto* rest = new CVariable(std::string("34123457"));
    // The texts are joined in the order of linking and prepared afterwards as one: "59012" and
    // "34123457" make 13 digits, of which the last, the check digit, is dropped. Preparing each
    // part by itself would pad both.
    code.LinkVariable(part);
    code.LinkVariable(rest);
    code.m_nSymbology = Sym::Ean13;
    EXPECT_EQ(code.GetDataText(0), "590123412345");
    EXPECT_EQ(code.GetDataTextAt(PrintPosition(3, 3, 0), 0), "590123412345");
    EXPECT_EQ(code.GetHumanReadableText(), "590123412345");
    code.UnlinkVariable(part);
    code.UnlinkVariable(rest);
}

}  // namespace
