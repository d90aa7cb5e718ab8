// Code 128 and EAN-128: code-set choice, control strings and symbol values.
#include "barcode/linear.h"
#include "linear_test_util.h"

#include <gtest/gtest.h>

using namespace barcode;
using lineartest::BarWidths;
using lineartest::MessageRecorder;

namespace {

struct TextCase {
    const char* data;
    int charset;
    const char* expected;  // nullptr: no control string
};

class Code128Conversion : public ::testing::TestWithParam<TextCase> {};

TEST_P(Code128Conversion, BuildsTheControlString) {
    const TextCase& c = GetParam();
    const std::optional<std::string> text = ConvertCode128Text(c.data, c.charset);
    if (!c.expected) {
        EXPECT_FALSE(text.has_value()) << *text;
        return;
    }
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Automatic, Code128Conversion,
    ::testing::Values(TextCase{"1234", 100, "^C1234"}, TextCase{"12345", 100, "^B1^C2345"},
                      TextCase{"123", 100, "^B123"},
                      TextCase{"AB12345678", 100, "^BAB^C12345678"},
                      TextCase{"A^B", 100, "^BA^^B"},
                      TextCase{"12345X", 100, "^C1234^B5X"},
                      TextCase{"12\x01", 100, "^A12\x01"},
                      TextCase{"\x01\x02" "ab", 100, "^A\x01\x02^Bab"},
                      TextCase{"a\x01" "b", 100, "^Ba^S\x01" "b"},
                      TextCase{"\x01" "a\x02", 100, "^A\x01^Sa\x02"},
                      TextCase{"AB\x01", 100, "^AAB\x01"},
                      TextCase{"123456\x01", 100, "^C123456^A\x01"},
                      TextCase{"1234ab", 100, "^C1234^Bab"},
                      TextCase{"ab1234567", 100, "^Bab1^C234567"},
                      TextCase{"", 100, nullptr}, TextCase{nullptr, 100, nullptr}));

INSTANTIATE_TEST_SUITE_P(
    ByCharset, Code128Conversion,
    ::testing::Values(TextCase{"12", 103, "^C12"}, TextCase{"ABC", 102, "^BABC"},
                      TextCase{"ABC", 101, "^AABC"}, TextCase{"^BAB", 104, "^BAB"},
                      TextCase{"^C12", 114, "^C12"},
                      TextCase{"^1011234", 111, "^A^1011234"},
                      TextCase{"011234", 113, "^C^1011234"},
                      TextCase{"10ABC", 112, "^B^110ABC"},
                      TextCase{"", 102, nullptr}));

INSTANTIATE_TEST_SUITE_P(
    Ean128, Code128Conversion,
    ::testing::Values(
        TextCase{"0112345678901231^110ABC", 110, "^C^10112345678901231^1^B10ABC"},
        TextCase{"ABC^1", 110, "^B^1ABC^1"},
        TextCase{"^1^11234", 110, "^C^11234"},
        TextCase{"1234^1^15678", 110, "^C^11234^15678"},
        TextCase{"AB^1CD", 110, "^B^1AB^1CD"},
        TextCase{"12^134", 110, "^B^112^134"},
        TextCase{"A^^1B", 110, "^B^1A^^^1B"},
        TextCase{"^1", 110, nullptr}, TextCase{"^1^1", 110, nullptr},
        TextCase{"1234", 199, "^C^11234"}));

TEST(Code128Conversion, ControlStringIsACopyOfItsOwn) {
    const char data[] = "^BAB";
    const std::optional<std::string> text = ConvertCode128Text(data, Code128Charset::ControlString);
    ASSERT_TRUE(text);
    EXPECT_NE(static_cast<const void*>(text->c_str()), static_cast<const void*>(data));
}

TEST(Code128Conversion, DataOfAKnownLengthIsNeverCutAtANul) {
    // Without a NUL the length form converts as the text form does; data
    // holding one is not converted at all (never as the part before it).
    for (const int charset : {int(Code128Charset::Auto), int(Code128Charset::SetB), int(Code128Charset::Ean128Auto)}) {
        SCOPED_TRACE(charset);
        EXPECT_EQ(ConvertCode128Text(std::string("AB12345"), charset), ConvertCode128Text("AB12345", charset));
        EXPECT_FALSE(ConvertCode128Text(std::string("AB\0CD", 5), charset).has_value());
    }
}

TEST(Code128Classes, ClassesAndRuns) {
    const std::pair<int, int> classes[] = {{0, 1},   {31, 1},  {200, 1}, {96, 2}, {'a', 2},
                                           {127, 2}, {'0', 3}, {'9', 3}, {' ', 4}, {'/', 4},
                                           {':', 4}, {'_', 4}, {'^', 4}};
    for (const auto& [c, cls] : classes)
        EXPECT_EQ(Code128CharClass(static_cast<unsigned char>(c)), cls) << c;
    EXPECT_EQ(Code128RunLength("12345a", 3, 10), 5);
    EXPECT_EQ(Code128RunLength("12345a", 3, 2), 2);
    EXPECT_EQ(Code128RunLength("AB1C1234", 4, 10), 4);  // stops where four digits start
    EXPECT_EQ(Code128RunLength("AB123a", 4, 10), 5);
    EXPECT_EQ(Code128RunLength("AB\x01", 4, 10), 2);
}

// Element widths of Code 128 symbol values, from the standard's table.
std::vector<int> elements(std::initializer_list<const char*> patterns) {
    std::vector<int> out;
    for (const char* p : patterns)
        for (; *p; ++p)
            out.push_back(*p - '0');
    return out;
}

TEST(Code128Bars, ValuesCheckCharacterAndWidth) {
    // ^BAB: Start B 104, "A" 33, "B" 34, check (104 + 33 + 68) mod 103 = 102.
    const BarRows rows = EncodeCode128("^BAB", 1);
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(rows.width, 57);
    EXPECT_EQ(BarWidths(rows), elements({"211214", "111323", "131123", "411131", "2331112"}));
    EXPECT_EQ(EncodeCode128("^BAB", 3).width, 171);

    // Set C pairs, FNC1 and a code-set change: ^C^112^BA -> 105, 102, 12, 100, 33.
    const BarRows c = EncodeCode128("^C^112^BA", 1);
    ASSERT_TRUE(c.ok());
    const int check = (105 + 1 * 102 + 2 * 12 + 3 * 100 + 4 * 33) % 103;
    EXPECT_EQ(check, 45);
    EXPECT_EQ(BarWidths(c), elements({"211232", "411131", "112232", "114131", "111323", "113123",
                                      "2331112"}));
}

TEST(Code128Bars, EscapesAndSets) {
    // In set A a control character is code + 64 and "a" (shifted) code - 32.
    const BarRows a = EncodeCode128("^A\x01^Sa^2^3^^^x", 1);
    ASSERT_TRUE(a.ok());
    // 103, 65, 98, 65, 97, 96, 62 and the check; an unknown escape gives nothing.
    const int check = (103 + 1 * 65 + 2 * 98 + 3 * 65 + 4 * 97 + 5 * 96 + 6 * 62) % 103;
    EXPECT_EQ(check, 48);
    EXPECT_EQ(BarWidths(a), elements({"211412", "121124", "411311", "121124", "411113", "114311",
                                      "431111", "313121", "2331112"}));
}

struct RefusedCase {
    const char* name;
    const char* control;
};

class Code128Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Code128Refused, IllegalCharacterInsteadOfGarbage) {
    const BarRows rows = EncodeCode128(GetParam().control, 2);
    EXPECT_FALSE(rows.ok());
    EXPECT_EQ(rows.error, EngineError::IllegalCharacter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Code128Refused,
    ::testing::Values(RefusedCase{"LetterInSetC", "^C12A4"}, RefusedCase{"OddDigitsInSetC", "^C123"},
                      RefusedCase{"SpaceInSetC", "^B1^C2 34"},
                      RefusedCase{"ShiftInSetC", "^C^S12"},
                      RefusedCase{"CaretInSetC", "^C^^12"},
                      RefusedCase{"HighByte", "^BA\xE9"},
                      RefusedCase{"NoStart", "AB"}, RefusedCase{"BadStart", "^X12"},
                      RefusedCase{"TooShort", "^"}, RefusedCase{"Null", nullptr}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(Code128Refused, ThroughTheEntryWithMessage) {
    MessageRecorder messages;
    int status = 1;
    EXPECT_TRUE(MakeCode128Bitmap(Code128Charset::SetC, "12AB", 2, 0, 50, 0, 0, 0, &status)
                    .isNull());
    EXPECT_EQ(status, EngineError::IllegalCharacter);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Strivel.dll__CODE 128");
    EXPECT_EQ(messages.shown[0].text, "条码中有非法字符！");
}

}  // namespace
