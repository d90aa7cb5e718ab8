#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <string>

TEST(MulDiv, RoundsHalfAwayFromZero)
{
    EXPECT_EQ(MulDiv(10, 1, 4), 3);     // 2.5 -> 3
    EXPECT_EQ(MulDiv(-10, 1, 4), -3);   // -2.5 -> -3
    EXPECT_EQ(MulDiv(10, 1, -4), -3);
    EXPECT_EQ(MulDiv(-10, -1, 4), 3);
    EXPECT_EQ(MulDiv(9, 1, 4), 2);      // 2.25
    EXPECT_EQ(MulDiv(11, 1, 4), 3);     // 2.75
    EXPECT_EQ(MulDiv(123450, 1, 100), 1235);
    EXPECT_EQ(MulDiv(7000, 600, 25402), 165);  // 165.34
    EXPECT_EQ(MulDiv(0, 5, 3), 0);
}

TEST(MulDiv, UsesA64BitProduct)
{
    EXPECT_EQ(MulDiv(100000, 100000, 100000), 100000);
    EXPECT_EQ(MulDiv(INT_MAX, 2, 2), INT_MAX);
    EXPECT_EQ(MulDiv(INT_MIN, 1, 1), INT_MIN);
    // Operands beyond 32 bits, as the font catalogue passes them.
    EXPECT_EQ(MulDiv(int64_t(3000000000), 2, 3), 2000000000);
    EXPECT_EQ(MulDiv(int64_t(1) << 40, int64_t(1) << 20, int64_t(1) << 40), 1 << 20);
    EXPECT_EQ(MulDiv(5, int64_t(1) << 40, (int64_t(1) << 40) * 2), 3);  // 2.5 -> 3
    EXPECT_EQ(MulDiv(int64_t(1) << 40, 1, 1), -1);
    // The largest 32-bit factors: products up to 2^62, halves rounded away from zero.
    EXPECT_EQ(MulDiv(INT_MIN, INT_MIN, int64_t(1) << 32), 1 << 30);
    EXPECT_EQ(MulDiv(INT_MIN, INT_MAX, -(int64_t(1) << 32)), 1 << 30);  // 2^30 - 0.5
    EXPECT_EQ(MulDiv(INT_MAX, INT_MAX, INT64_MIN), 0);
    EXPECT_EQ(MulDiv(INT_MIN, INT_MIN, INT64_MIN), -1);  // -0.5 -> -1
}

TEST(MulDiv, ZeroDivisorOrOverflowGivesMinusOne)
{
    EXPECT_EQ(MulDiv(5, 5, 0), -1);
    EXPECT_EQ(MulDiv(INT_MAX, 4, 1), -1);
    EXPECT_EQ(MulDiv(INT_MIN, -1, 1), -1);
}

TEST(Atoi, ParsesLikeTheCLibraryIn32Bits)
{
    EXPECT_EQ(MxAtoi("  42abc"), 42);
    EXPECT_EQ(MxAtoi("-17"), -17);
    EXPECT_EQ(MxAtoi("+8"), 8);
    EXPECT_EQ(MxAtoi(""), 0);
    EXPECT_EQ(MxAtoi("x1"), 0);
    EXPECT_EQ(MxAtoi(nullptr), 0);
    EXPECT_EQ(MxAtoi("2147483647"), INT_MAX);
    EXPECT_EQ(MxAtoi("-2147483648"), INT_MIN);
    EXPECT_EQ(MxAtoi("99999999999999999999"), INT_MAX);
    EXPECT_EQ(MxAtoi("-99999999999999999999"), INT_MIN);
}

TEST(Atof, DecimalFormOnly)
{
    EXPECT_DOUBLE_EQ(MxAtof("12.345"), 12.345);
    EXPECT_DOUBLE_EQ(MxAtof(" -1.5mm"), -1.5);
    EXPECT_DOUBLE_EQ(MxAtof(".5"), 0.5);
    EXPECT_DOUBLE_EQ(MxAtof("1e2"), 100.0);
    EXPECT_DOUBLE_EQ(MxAtof("1e"), 1.0);
    EXPECT_DOUBLE_EQ(MxAtof("0x10"), 0.0);
    EXPECT_DOUBLE_EQ(MxAtof("inf"), 0.0);
    EXPECT_DOUBLE_EQ(MxAtof("nan"), 0.0);
    EXPECT_DOUBLE_EQ(MxAtof("abc"), 0.0);
}

TEST(TruncToInt, SaturatesAndDropsNaN)
{
    EXPECT_EQ(MxTruncToInt(1.9), 1);
    EXPECT_EQ(MxTruncToInt(-1.9), -1);
    EXPECT_EQ(MxTruncToInt(1e30), INT_MAX);
    EXPECT_EQ(MxTruncToInt(-1e30), INT_MIN);
    EXPECT_EQ(MxTruncToInt(0.0 / 0.0), 0);
}

TEST(Format, LongOutput)
{
    const std::string big(1000, 'a');
    EXPECT_EQ(MxFormat("%s|%d", big.c_str(), 5), big + "|5");
}

// The formatters use '.' whatever the user's locale says.
TEST(Format, IndependentOfGermanLocale)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_FAIL() << "the de_DE.UTF-8 locale is not installed (tools/install-deps.sh makes it)";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", 12.5);
    EXPECT_STREQ(buf, "12,50");  // the locale is really in force
    EXPECT_EQ(MxFormat("%.2f", 12.5), "12.50");
    EXPECT_EQ(MxFormat("%g|%.3f", 0.25, -3.125), "0.25|-3.125");
    EXPECT_DOUBLE_EQ(MxAtof("12.345"), 12.345);
    EXPECT_DOUBLE_EQ(MxAtof("12,345"), 12.0);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(SaturateToInt, HoldsSixtyFourBitValuesToTheIntRange)
{
    const struct {
        int64_t in;
        int out;
    } cases[] = {
        {0, 0},
        {-1, -1},
        {INT_MAX, INT_MAX},
        {int64_t(INT_MAX) + 1, INT_MAX},
        {INT_MIN, INT_MIN},
        {int64_t(INT_MIN) - 1, INT_MIN},
        {INT64_MAX, INT_MAX},
        {INT64_MIN, INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaturateToInt(c.in), c.out) << c.in;
    static_assert(SaturateToInt(int64_t(1) << 40) == INT_MAX);
}

TEST(AppendDecimal, WritesPlainDigitsWhateverTheLocale)
{
    std::string out = "^FO";
    AppendDecimal(out, 0);
    out += ',';
    AppendDecimal(out, -42);
    out += ',';
    AppendDecimal(out, INT_MIN);
    out += ',';
    AppendDecimal(out, INT64_MAX);
    EXPECT_EQ(out, "^FO0,-42,-2147483648,9223372036854775807");
}
