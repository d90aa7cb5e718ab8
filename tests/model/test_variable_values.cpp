#include "model/variable.h"

#include "model/datetime_format.h"
#include "model/document.h"
#include "model/drawshapes.h"
#include "model/drawtext.h"
#include "model/scripthost.h"
#include "model/variable_values.h"
#include "print/prndriver.h"
#include "print/printer_tables.h"
#include "res/strings.h"
#include "test_drawobj_util.h"
#include "test_scripthost_util.h"

#include <gtest/gtest.h>

using namespace values_test;

namespace {

// A rectangle that counts its refreshes.
class CountingRect : public CDrawRect {
public:
    CountingRect() : CDrawRect(CRect(0, 0, 10, 10)) {}
    void Refresh() override { ++refreshes; }
    int refreshes = 0;
};

std::string Hex(const std::string& s)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            out += "\\x";
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

}  // namespace

// ---- Serial numbers ----

TEST(VariableSerial, CountingThroughCharsets)
{
    struct Case {
        int charset;
        const char* value;
        int step, repeat, basis;
        PrintPosition pos;  // index, label, copy
        const char* byCopy;  // property 269
        const char* expected;
    };
    const PrintPosition label1(0, 1, 0);
    const Case cases[] = {
        {SerialDigits, "A009", 1, 1, 0, label1, "", "A010"},
        {SerialDigits, "999", 1, 1, 0, label1, "", "1000"},
        {SerialDigits, "A99", 1, 1, 0, label1, "", "A00"},  // wraps within its width behind a prefix
        {SerialDigits, "A00", -1, 1, 0, label1, "", "A99"},  // borrow dropped
        {SerialDigits, "05", -7, 1, 0, label1, "", "98"},
        {SerialDigits, "A05", 1, 1, 0, PrintPosition(0, 123, 0), "", "A28"},
        {SerialDigits, "7", 1, 1, 0, PrintPosition(0, 1234, 0), "", "1241"},
        {SerialUpperLetters, "AZ", 1, 1, 0, label1, "", "BA"},
        {SerialUpperLetters, "ZZ", 1, 1, 0, label1, "", "BAA"},
        {SerialUpperLetters, "12AZ", 1, 1, 0, label1, "", "12BA"},
        {SerialUpperLetters, "BA", -1, 1, 0, label1, "", "AZ"},
        {SerialDigitsAndLetters, "Z9", 1, 1, 0, label1, "", "ZA"},
        {SerialDigitsAndLetters, "ZZ", 1, 1, 0, label1, "", "100"},
        {SerialHexadecimal, "0FF", 1, 1, 0, label1, "", "100"},
        {SerialHexadecimal, "x-FF", 2, 1, 0, label1, "", "x-01"},
        {SerialOwnSequence, "XZ", 1, 1, 0, label1, "", "YX"},
        // Step 2 with repeat 3: three labels share each value.
        {SerialDigits, "10", 2, 3, 0, PrintPosition(0, 0, 0), "", "10"},
        {SerialDigits, "10", 2, 3, 0, PrintPosition(0, 2, 0), "", "10"},
        {SerialDigits, "10", 2, 3, 0, PrintPosition(0, 3, 0), "", "12"},
        {SerialDigits, "10", 2, 3, 0, PrintPosition(0, 5, 0), "", "12"},
        {SerialDigits, "10", 2, 3, 0, PrintPosition(0, 6, 0), "", "14"},
        {SerialDigits, "10", -2, 3, 0, PrintPosition(0, 7, 0), "", "06"},
        // Basis 1 counts the running index, or the copy number with property 269.
        {SerialDigits, "100", 1, 1, 1, PrintPosition(5, 1, 2), "", "105"},
        {SerialDigits, "100", 1, 1, 1, PrintPosition(5, 1, 2), "1", "102"},
        {SerialDigits, "100", 1, 1, 0, PrintPosition(5, 1, 2), "1", "101"},
        // Nothing to count.
        {SerialDigits, "", 1, 1, 0, label1, "", ""},
        {SerialDigits, "AB", 1, 1, 0, label1, "", "AB"},
        {9, "123", 1, 1, 0, label1, "", "123"},
        {SerialDigits, "123", 0, 1, 0, label1, "", "123"},
        // A repeat of 0 or below from a damaged file counts as 1.
        {SerialDigits, "10", 1, 0, 0, PrintPosition(0, 4, 0), "", "14"},
        {SerialDigits, "10", 1, -3, 0, PrintPosition(0, 4, 0), "", "14"},
    };
    for (const Case& c : cases) {
        CVariable v(static_cast<int>(SourceSerial));
        v.m_nSerialCharset = c.charset;
        v.m_strSequence = "XYZ";
        v.m_strValue = c.value;
        v.m_nStep = c.step;
        v.m_nRepeat = c.repeat;
        v.m_nSerialBasis = c.basis;
        v.SetVariableProperty(VarPropCountByCopy, c.byCopy);
        EXPECT_EQ(v.NextSerialText(c.pos), c.expected)
            << "charset " << c.charset << ", " << c.value << ", step " << c.step << ", label " << c.pos.m_nLabel;
        EXPECT_EQ(v.m_strValue, c.value);  // counting does not store
    }
}

TEST(VariableSerial, SequencesThatCannotCountAndLargeCounts)
{
    CVariable v(static_cast<int>(SourceSerial));
    v.m_nSerialCharset = SerialOwnSequence;
    for (const char* sequence : {"", "A"}) {  // no base, or a base of one
        v.m_strSequence = sequence;
        v.m_strValue = "AAA";
        EXPECT_EQ(v.NextSerialText(PrintPosition(0, 5, 0)), "AAA") << sequence;
    }

    // The largest count there is grows a value that is all counter.
    v.m_nSerialCharset = SerialDigits;
    v.m_strValue = "0";
    v.m_nStep = INT32_MAX;
    EXPECT_EQ(v.NextSerialText(PrintPosition(0, INT32_MAX, 0)), std::to_string(int64_t(INT32_MAX) * INT32_MAX));
    v.m_nStep = INT32_MIN;
    v.m_strValue = "X00";
    EXPECT_EQ(v.NextSerialText(PrintPosition(0, INT32_MAX, 0)).size(), 3u);

    // Binary counting through an own sequence.
    v.m_nSerialCharset = SerialOwnSequence;
    v.m_strSequence = "01";
    v.m_nStep = 1;
    v.m_strValue = "1";
    EXPECT_EQ(v.NextSerialText(PrintPosition(0, 1023, 0)), "10000000000");
}

TEST(VariableSerial, CounterNeverStartsInsideADoubleByteCharacter)
{
    CVariable v(static_cast<int>(SourceSerial));
    v.m_nSerialCharset = SerialUpperLetters;
    v.m_strValue = "\xB0\x41Z";  // a GBK character whose trail byte is 'A', then Z
    {
        ScopedCodePage gbk(936);
        EXPECT_EQ(Hex(v.NextSerialText(PrintPosition(0, 1, 0))), Hex("\xB0\x41" "A"));
    }
    ScopedCodePage western(1252);
    EXPECT_EQ(Hex(v.NextSerialText(PrintPosition(0, 1, 0))), Hex("\xB0\x42" "A"));
}

TEST(VariableSerial, AdvanceStoresAndPrintTextsAreFormatted)
{
    CVariable v(static_cast<int>(SourceSerial));
    v.m_strValue = "98";
    v.m_nFormatFlags = FormatPadToMinimum;
    v.m_nMinLength = 5;
    EXPECT_EQ(v.GetVariableText(PrintPosition(3, 3, 0), nullptr, 0), "00101");
    EXPECT_EQ(v.GetDisplayText(nullptr, 0), "00098");
    v.AdvanceSerial(PrintPosition(0, 2, 0));
    EXPECT_EQ(v.m_strValue, "100");
}

TEST(VariableSerial, PrinterFiguresOfDamagedCounts)
{
    CMXDoc doc;
    doc.GetLabelFormat().m_nCopies = -2;
    doc.GetLabelFormat().m_nColumns = 2;
    doc.GetLabelFormat().m_nQuantity = 5;
    auto* v = new CVariable(static_cast<int>(SourceSerial));
    doc.AddVariable(v);
    EXPECT_EQ(v->GetRowsPerValue(), 0);
    EXPECT_EQ(v->GetPrinterIncrement(1), 0);
    doc.GetLabelFormat().m_nCopies = INT32_MAX;
    v->m_nRepeat = INT32_MAX;
    doc.GetLabelFormat().m_nColumns = 1;
    EXPECT_EQ(v->GetRowsPerValue(), INT32_MAX);
    v->m_nRepeat = 0;
    EXPECT_EQ(v->GetRowsPerValue(), 0);
    EXPECT_EQ(v->GetPrinterIncrement(3), 0);
}

// ---- Formatting ----

TEST(VariableFormat, StepsTable)
{
    struct Case {
        const char* what;
        int flags;
        const char* text;
        const char* expected;
        int n = 0;       // drop count, keep count or length, by the flags
        int mode = 0;    // keep mode, pad side or cut side
        int pad = '0';
    };
    const Case cases[] = {
        {"round 2", FormatKeep, "3.14159", "3.14", 2, KeepRoundDecimals},
        {"round 2 up", FormatKeep, "2.995", "3.00", 2, KeepRoundDecimals},
        {"round 2 carry out", FormatKeep, "9.999", "10.00", 2, KeepRoundDecimals},
        {"round 2 integer", FormatKeep, "5", "5.00", 2, KeepRoundDecimals},
        {"round 2 fewer decimals", FormatKeep, "1.5", "1.50", 2, KeepRoundDecimals},
        {"round 2 not a number", FormatKeep, "12a", "12a", 2, KeepRoundDecimals},
        {"round 2 signed", FormatKeep, "-1.5", "-1.5", 2, KeepRoundDecimals},
        {"round 2 empty", FormatKeep, "", "0.00", 2, KeepRoundDecimals},
        {"round 0", FormatKeep, "2.5", "3", 0, KeepRoundDecimals},
        {"round 0 down", FormatKeep, "2.4", "2", 0, KeepRoundDecimals},
        {"round 0 integer", FormatKeep, "7", "7", 0, KeepRoundDecimals},
        {"round 0 point only", FormatKeep, ".5", "1", 0, KeepRoundDecimals},
        {"round 1 keeps going over 9", FormatKeep, "19.96", "20.0", 1, KeepRoundDecimals},
        {"round negative count", FormatKeep, "3.7", "4", -4, KeepRoundDecimals},
        {"integer part", FormatKeep, ".75", "0", 1, KeepIntegerPart},
        {"integer part 12.9", FormatKeep, "12.9", "12", 1, KeepIntegerPart},
        {"integer part empty", FormatKeep, "", "0", 1, KeepIntegerPart},
        {"integer part not a number", FormatKeep, "1,5", "1,5", 1, KeepIntegerPart},
        {"keep left", FormatKeep, "ABCDE", "ABC", 3, KeepLeft},
        {"keep left short", FormatKeep, "AB", "AB", 3, KeepLeft},
        {"keep left none", FormatKeep, "AB", "", 0, KeepLeft},
        {"keep right", FormatKeep, "ABCDE", "CDE", 3, KeepRight},
        {"keep right short", FormatKeep, "AB", "AB", 3, KeepRight},
        {"keep unknown mode", FormatKeep, "ABCDE", "ABCDE", 3, 7},
        {"pad left", FormatPadToMinimum, "42", "000042", 6, 0},
        {"pad right", FormatPadToMinimum, "42", "42****", 6, 1, '*'},
        {"pad char low byte", FormatPadToMinimum, "42", "***42", 5, 0, 0x122A},
        {"pad other side", FormatPadToMinimum, "42", "42", 6, 2},
        {"pad long enough", FormatPadToMinimum, "1234567", "1234567", 6, 0},
        {"pad NUL", FormatPadToMinimum, "42", "42", 6, 0, 0},
        {"cut keep tail", FormatCutToMaximum, "123456", "3456", 4, 1},
        {"cut keep head", FormatCutToMaximum, "123456", "1234", 4, 0},
        {"cut other side", FormatCutToMaximum, "123456", "123456", 4, 2},
        {"cut to nothing", FormatCutToMaximum, "123456", "", -5, 0},
        {"drop left", FormatDropLeft, "ABCDE", "CDE", 2},
        {"drop left all", FormatDropLeft, "ABCDE", "", 9},
        {"drop left negative", FormatDropLeft, "ABCDE", "ABCDE", -3},
        {"drop right", FormatDropRight, "ABCDE", "ABC", 2},
        {"drop right all", FormatDropRight, "ABCDE", "", 5},
        {"trim leading", FormatTrimLeading, " \t ab  ", "ab  "},
        {"trim trailing", FormatTrimTrailing, "  ab \r\n", "  ab"},
        {"trim both", FormatTrimLeading | FormatTrimTrailing, "  ab  ", "ab"},
        {"blanks only", FormatTrimLeading | FormatTrimTrailing, "    ", ""},
        {"blanks only then padded", FormatTrimLeading | FormatTrimTrailing | FormatPadToMinimum, "   ", "000", 3},
        {"trim before keep", FormatTrimLeading | FormatKeep, "  12.5", "12", 1, KeepIntegerPart},
        {"trim after keep", FormatTrimTrailing | FormatKeep, "ab cd", "ab", 3, KeepLeft},
        {"pad then cut", FormatPadToMinimum | FormatCutToMaximum, "42", "0042", 6, 1},  // pad side 0, cut side 1
        {"no flags", 0, "  x  ", "  x  ", 1},
    };
    for (const Case& c : cases) {
        CVariable v;
        v.m_nFormatFlags = c.flags;
        v.m_nDropLeft = v.m_nDropRight = v.m_nKeepCount = v.m_nMinLength = v.m_nMaxLength = c.n;
        v.m_nKeepMode = v.m_nPadSide = v.m_nCutSide = c.mode;
        if ((c.flags & FormatCutToMaximum) && (c.flags & FormatPadToMinimum)) {
            v.m_nMaxLength = 4;
            v.m_nPadSide = 0;
        }
        v.m_nPadChar = c.pad;
        EXPECT_EQ(v.FormatValue(c.text), c.expected) << c.what;
    }
}

TEST(VariableFormat, LengthsFromAFileAreBounded)
{
    CVariable v;
    v.m_nFormatFlags = FormatPadToMinimum;
    v.m_nMinLength = INT32_MAX;
    EXPECT_EQ(v.FormatValue("1").size(), size_t(kMaxGeneratedTextLength));
    v.m_nFormatFlags = FormatKeep;
    v.m_nKeepMode = KeepRoundDecimals;
    v.m_nKeepCount = INT32_MAX;
    EXPECT_EQ(v.FormatValue("1.5").size(), size_t(kMaxGeneratedTextLength) + 2);
    v.m_nKeepMode = KeepRight;
    EXPECT_EQ(v.FormatValue("abc"), "abc");
    v.m_nFormatFlags = FormatDropLeft | FormatDropRight | FormatCutToMaximum;
    v.m_nDropLeft = v.m_nDropRight = INT32_MAX;
    v.m_nMaxLength = INT32_MAX;
    EXPECT_EQ(v.FormatValue("abc"), "");
}

TEST(VariableFormat, DoubleByteCharactersStayWhole)
{
    // Two GBK characters, then AB: six bytes.
    const std::string text = "\xD6\xD0\xCE\xC4" "AB";
    struct Case {
        const char* what;
        int flags;
        int n, mode;
        const char* gbk;
        const char* western;
    };
    const Case cases[] = {
        {"drop left 1", FormatDropLeft, 1, 0, "\xCE\xC4" "AB", "\xD0\xCE\xC4" "AB"},
        {"drop left 2", FormatDropLeft, 2, 0, "\xCE\xC4" "AB", "\xCE\xC4" "AB"},
        {"drop right 3", FormatDropRight, 3, 0, "\xD6\xD0", "\xD6\xD0\xCE"},
        {"keep right 3", FormatKeep, 3, KeepRight, "\xCE\xC4" "AB", "\xC4" "AB"},
        {"keep left 3", FormatKeep, 3, KeepLeft, "\xD6\xD0", "\xD6\xD0\xCE"},
        {"cut tail 3", FormatCutToMaximum, 3, 1, "AB", "\xC4" "AB"},
        {"cut head 3", FormatCutToMaximum, 3, 0, "\xD6\xD0", "\xD6\xD0\xCE"},
        {"cut head 4", FormatCutToMaximum, 4, 0, "\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4"},
    };
    for (const Case& c : cases) {
        CVariable v;
        v.m_nFormatFlags = c.flags;
        v.m_nDropLeft = v.m_nDropRight = v.m_nKeepCount = v.m_nMaxLength = c.n;
        v.m_nKeepMode = v.m_nCutSide = c.mode;
        {
            ScopedCodePage gbk(936);
            EXPECT_EQ(Hex(v.FormatValue(text)), Hex(c.gbk)) << c.what << " (936)";
        }
        ScopedCodePage western(1252);
        EXPECT_EQ(Hex(v.FormatValue(text)), Hex(c.western)) << c.what << " (1252)";
    }
}

// ---- Dates and times ----

TEST(VariableDateTime, FormatTablesAtOneMoment)
{
    const LocalSeconds friday = MakeLocalSeconds(2027, 3, 5, 8, 4, 9);  // day 64 of the year
    const char* const dates[] = {
        "2027-03-05", "2027-03-05(Year-Month-Day)", "03-05-27", "05-03-27", "March 05, 2027",
        "Friday, 05 March, 2027", "05 March, 2027", "05-Mar-27", "March, 27", "Mar, 27",
        "064", "270305", "270300", "03", "3", "March", "Mar", "05", "5", "2027", "27", "27", "2027", "2027",
        "5", "10", "10", "Friday", "05.03.27", "27-03-05", "27/03/05", "05.03.2027", "03/05/27", "05/03/27",
        "10", "5",
    };
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(CutAtFirstLineFeed(FormatDateIndex(i, friday)), dates[i]) << "date format " << i;
    const char* const times[] = {
        "08:04:09", "8:04", "8:04:09", "8:04:09 AM", "8:04 AM", "8:04", "8:04 AM", "8:04:09 AM", "08", "8",
        "08", "8", "04", "4", "09", "9", "AM",
    };
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(CutAtFirstLineFeed(FormatTimeIndex(i, friday)), times[i]) << "time format " << i;

    // Afternoon, midnight and noon on the 12-hour clock.
    const LocalSeconds evening = DefaultMoment();
    EXPECT_EQ(CutAtFirstLineFeed(FormatTimeIndex(3, evening)), "7:05:03 PM");
    EXPECT_EQ(CutAtFirstLineFeed(FormatTimeIndex(4, evening)), "19:05 PM");
    EXPECT_EQ(CutAtFirstLineFeed(FormatTimeIndex(8, MakeLocalSeconds(2027, 1, 1, 0, 30))), "12");
    EXPECT_EQ(CutAtFirstLineFeed(FormatTimeIndex(16, MakeLocalSeconds(2027, 1, 1, 12, 0))), "PM");

    // Weeks on a Sunday that opens the year: "%U" week 1, "%W" week 0.
    const LocalSeconds sunday = MakeLocalSeconds(2023, 1, 1);
    EXPECT_EQ(CutAtFirstLineFeed(FormatDateIndex(25, sunday)), "02");
    EXPECT_EQ(CutAtFirstLineFeed(FormatDateIndex(34, sunday)), "1");
    EXPECT_EQ(CutAtFirstLineFeed(FormatDateIndex(35, sunday)), "7");
    EXPECT_EQ(CutAtFirstLineFeed(FormatDateIndex(21, MakeLocalSeconds(2005, 6, 1))), "5");

    // Indexes outside the tables give no text (not the entries of a neighbouring table).
    for (int index : {-1, -100, 36, 99, 100, 1000})
        EXPECT_EQ(FormatDateIndex(index, friday), "") << index;
    for (int index : {-1, 17, 100})
        EXPECT_EQ(FormatTimeIndex(index, friday), "") << index;
}

TEST(VariableDateTime, StrftimeOfTheOldRuntime)
{
    const LocalTimeFields f = BreakDownLocalSeconds(DefaultMoment());
    struct Case {
        const char* format;
        const char* text;
    };
    const Case cases[] = {
        {"%c", "12/18/26 19:05:03"},
        {"%#c", "Friday, December 18, 2026, 19:05:03"},
        {"%x", "12/18/26"},
        {"%#x", "Friday, December 18, 2026"},
        {"%X", "19:05:03"},
        {"%a %A %b %B", "Fri Friday Dec December"},
        {"%j %#j %U %W %w", "352 352 50 50 5"},
        {"%#M:%#S %#I%p", "5:3 7PM"},
        {"100%%", "100%"},
        {"%#a|%#B|%#p", "Fri|December|PM"},
        {"[%Q][%z%Z]", "[][]"},
        {"end%", "end"},
        {"end%#", "end"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatLabelTime(c.format, f), c.text) << c.format;
}

TEST(VariableDateTime, CalendarArithmetic)
{
    struct Case {
        LocalSeconds t;
        int64_t year;
        int month, day, hour, minute, second, weekday, yearDay;
    };
    const Case cases[] = {
        {0, 1970, 1, 1, 0, 0, 0, 4, 0},
        {-1, 1969, 12, 31, 23, 59, 59, 3, 364},
        {MakeLocalSeconds(2024, 2, 29, 12, 0, 0), 2024, 2, 29, 12, 0, 0, 4, 59},
        {MakeLocalSeconds(2000, 12, 31), 2000, 12, 31, 0, 0, 0, 0, 365},
        {MakeLocalSeconds(1900, 3, 1), 1900, 3, 1, 0, 0, 0, 4, 59},
        {MakeLocalSeconds(2100, 1, 1), 2100, 1, 1, 0, 0, 0, 5, 0},
    };
    for (const Case& c : cases) {
        const LocalTimeFields f = BreakDownLocalSeconds(c.t);
        EXPECT_EQ(f.year, c.year) << c.t;
        EXPECT_EQ(f.month, c.month) << c.t;
        EXPECT_EQ(f.day, c.day) << c.t;
        EXPECT_EQ(f.hour, c.hour) << c.t;
        EXPECT_EQ(f.minute, c.minute) << c.t;
        EXPECT_EQ(f.second, c.second) << c.t;
        EXPECT_EQ(f.weekday, c.weekday) << c.t;
        EXPECT_EQ(f.yearDay, c.yearDay) << c.t;
    }
    EXPECT_DOUBLE_EQ(LocalSecondsToDateSerial(MakeLocalSeconds(1899, 12, 30)), 0.0);
    EXPECT_DOUBLE_EQ(LocalSecondsToDateSerial(MakeLocalSeconds(2026, 12, 18, 18)), 46374.75);
    // Far moments from a damaged clock still break down.
    EXPECT_GT(BreakDownLocalSeconds(INT64_MAX / 2).year, 1000000);
}

TEST(VariableDateTime, OffsetsFromTheLabelClock)
{
    ScopedClock clock(MakeLocalSeconds(2026, 12, 18, 0, 30, 0));
    struct Case {
        int kind;
        int offset;
        const char* text;
    };
    const Case cases[] = {
        {SourceDate, 0, "2026-12-18"},
        {SourceDate, -3600, "2026-12-18"},  // less than a day: today
        {SourceDate, -90000, "2026-12-17"},  // yesterday
        {SourceDate, 86399, "2026-12-18"},
        {SourceDate, 86400 * 14, "2027-01-01"},
        {SourceDate, INT32_MIN, "1958-11-30"},
        {SourceTime, 0, "00:30:00"},
        {SourceTime, -3600, "23:30:00"},
        {SourceTime, 59, "00:30:59"},
    };
    for (const Case& c : cases) {
        CVariable v(c.kind);
        v.m_nOffset = c.offset;
        EXPECT_EQ(v.GetDisplayText(nullptr, 0), c.text) << c.kind << " offset " << c.offset;
        EXPECT_EQ(v.m_strValue, c.text);
        EXPECT_EQ(v.GetVariableText(PrintPosition(3, 3, 0), nullptr, 0), c.text);
    }

    // A new time variable holds the time in its first format, without the name part.
    EXPECT_EQ(CVariable(static_cast<int>(SourceTime)).m_strValue, "00:30:00");
    EXPECT_EQ(CVariable(static_cast<int>(SourceDate)).m_strValue, "2026-12-18");
    EXPECT_EQ(CVariable::FormatNow("%#d.%#m.\n(x)", 86400), "19.12.");
}

TEST(VariableDateTime, ChangedTextRefreshesTheUsersOnce)
{
    ScopedClock clock;
    CMXDoc doc;
    auto* v = new CVariable(static_cast<int>(SourceTime));
    doc.AddVariable(v);
    v->m_nFormatIndex = 2;
    auto* a = new CountingRect;
    auto* b = new CountingRect;
    doc.AddObject(a);
    doc.AddObject(b);
    a->LinkVariable(v);
    b->LinkVariable(v);
    EXPECT_EQ(v->GetDisplayText(a, 0), "7:05:03");  // the first format stored "19:05:03"
    EXPECT_EQ(a->refreshes, 1);
    EXPECT_EQ(b->refreshes, 1);
    EXPECT_EQ(v->GetDisplayText(a, 0), "7:05:03");
    EXPECT_EQ(a->refreshes, 1);
    clock.Advance(1);
    EXPECT_EQ(v->GetVariableText(PrintPosition(), nullptr, 0), "7:05:04");
    EXPECT_EQ(a->refreshes, 2);
    EXPECT_EQ(b->refreshes, 2);
}

namespace {
// A driver with the printer clock.
class ClockDriver : public CPrnDriver {
public:
    using CPrnDriver::CPrnDriver;
    int GetCapability(int capability, int kind) override
    {
        return capability == CDrawObj::kCapPrinterClock ? 1 : CPrnDriver::GetCapability(capability, kind);
    }
    std::string& FormatClockTime(std::string& out, std::time_t t, int index) override
    {
        return out = "^TIME" + std::to_string(index) + "@" + std::to_string(t % 86400);
    }
    std::string& FormatClockDate(std::string& out, std::time_t t, int index) override
    {
        return out = "^DATE" + std::to_string(index) + "@" + std::to_string(t % 86400);
    }
};
}  // namespace

TEST(VariableDateTime, PrinterClockByFlagAndProperty)
{
    ScopedClock clock(MakeLocalSeconds(2026, 12, 18, 1, 0, 0));
    CMXDoc doc;
    auto* date = new CVariable(static_cast<int>(SourceDate));
    doc.AddVariable(date);
    date->m_nOffset = -90000;
    date->SetVariableProperty(VarPropClockFormat, "4");
    auto* time = new CVariable(static_cast<int>(SourceTime));
    doc.AddVariable(time);
    time->m_nOffset = 60;
    time->SetVariableProperty(VarPropClockFormat, "2");

    // No driver: the variable's own formats whatever the flag.
    EXPECT_EQ(date->GetDisplayText(nullptr, 1), "2026-12-17");
    doc.m_pDriver.reset(new ClockDriver(&doc));
    EXPECT_EQ(date->GetDisplayText(nullptr, 1), "2026-12-17");  // property 315 not set
    date->SetVariableProperty(VarPropPrinterClock, "1");
    time->SetVariableProperty(VarPropPrinterClock, "7");
    EXPECT_EQ(date->GetDisplayText(nullptr, 1), "^DATE4@3600");
    EXPECT_EQ(time->GetVariableText(PrintPosition(), nullptr, 2), "^TIME2@3660");
    // Flag 0 asks the object, which is not a text object here.
    auto* rect = new CDrawRect(CRect(0, 0, 10, 10));
    doc.AddObject(rect);
    rect->LinkVariable(date);
    EXPECT_EQ(date->GetDisplayText(rect, 0), "2026-12-17");
    EXPECT_EQ(date->GetDisplayText(nullptr, -1), "2026-12-17");
}

TEST(VariableDateTime, PrinterClockOfATextInAPrinterFont)
{
    shapes_test::EnsureGuiApp();
    ScopedClock clock(MakeLocalSeconds(2026, 12, 18, 1, 0, 0));
    CMXDoc doc;
    doc.m_pDriver.reset(new ClockDriver(&doc));
    DeviceFontRow row{};
    row.faceName = "Printer Font A";
    row.screenFace = "DejaVu Sans Mono";
    row.fontCode = "A";
    row.cellHeight = 9;
    row.cellWidth = 5;
    row.weight = 400;
    row.sizeKind = 1;
    doc.GetFontCatalog().AddDeviceFont(row, nullptr);
    auto* time = new CVariable(static_cast<int>(SourceTime));
    doc.AddVariable(time);
    time->SetVariableProperty(VarPropClockFormat, "3");
    auto* text = new CDrawText(CRect(0, 0, 2000, 500));
    doc.AddObject(text);
    text->LinkVariable(time);

    struct Case {
        const char* face;
        const char* property315;
        const char* expected;
    };
    const Case cases[] = {
        {"Printer Font A", "1", "^TIME3@3600"},
        {"Printer Font A", "2", "01:00:00"},  // the object asks for exactly 1
        {"Printer Font A", "", "01:00:00"},
        {"DejaVu Sans", "1", "01:00:00"},     // not a printer font of the catalogue
    };
    for (const Case& c : cases) {
        text->m_strFace = c.face;
        time->SetVariableProperty(VarPropPrinterClock, c.property315);
        EXPECT_EQ(time->GetDisplayText(text, 0), c.expected) << c.face << " " << c.property315;
    }
}

// ---- Other kinds ----

TEST(VariableKinds, TextsByKind)
{
    struct Case {
        int kind;
        const char* display;
        const char* print;
    };
    const Case cases[] = {
        {SourceFixed, "   stored", "   stored"},
        {SourceKeyboard, "   stored", "   stored"},
        {SourceDatabase, "   stored", ""},  // no data source: the empty text
        {SourceScript, "   stored", ""},    // no print driver: the empty text
        {9, "   stored", ""},
    };
    for (const Case& c : cases) {
        CVariable v(std::string("stored"));
        v.m_nKind = c.kind;
        v.m_nFormatFlags = FormatPadToMinimum;
        v.m_nMinLength = 9;
        v.m_nPadChar = ' ';
        EXPECT_EQ(v.GetDisplayText(nullptr, 0), c.display) << c.kind;
        std::string print = c.print;
        if (print.empty())
            print = "         ";
        EXPECT_EQ(v.GetVariableText(PrintPosition(1, 1, 0), nullptr, 0), print) << c.kind;
    }
}

TEST(VariableKinds, DatabaseFieldsBeyondTheSourceAreEmpty)
{
    CMXDoc doc;
    auto* v = new CVariable(static_cast<int>(SourceDatabase));
    doc.AddVariable(v);
    v->m_strDatabaseField = "Name\n3";
    for (int count : {-1, -2, 0}) {
        doc.m_nRecordCount = count;
        v->m_strValue = "old";
        EXPECT_TRUE(v->RefreshDatabaseValue());
        EXPECT_EQ(v->m_strValue, "") << count;
    }
    doc.m_nRecordCount = 2;
    doc.GetLabelFormat().m_nStartRecord = INT32_MAX;
    const PrintPosition far(0, INT32_MAX, 0);
    EXPECT_EQ(v->GetDatabaseFieldText(&far), "");
    CVariable loose(static_cast<int>(SourceDatabase));
    loose.m_strValue = "x";
    EXPECT_EQ(loose.GetDatabaseFieldText(nullptr), "");
}

TEST(VariableKinds, ScriptValuesOnTheDriversHost)
{
    ScopedScripting on;
    CMXDoc doc;
    auto* driver = new CPrnDriver(&doc);
    doc.m_pDriver.reset(driver);
    auto* a = new CVariable(static_cast<int>(SourceScript));
    auto* b = new CVariable(static_cast<int>(SourceScript));
    auto* c = new CVariable(static_cast<int>(SourceScript));
    doc.AddVariable(a);
    doc.AddVariable(b);
    doc.AddVariable(c);
    a->SetVariableProperty(VarPropScript,
                           "Function OnGetData()\r\n  OnGetData = \"A\" & V_LABELNO & UccMode10(\"1234567\")\r\nEnd Function");
    b->SetVariableProperty(VarPropScript, "Function Helper()\r\nEnd Function");  // no OnGetData
    c->SetVariableProperty(VarPropScript, "Function OnGetData()\r\n  OnGetData = 1 / 0\r\nEnd Function");

    // No host, or a host that is not started: the empty text.
    EXPECT_EQ(a->GetVariableText(PrintPosition(), nullptr, 0), "");
    driver->m_scriptHost = {new CScriptHost, [](CScriptHost* h) { delete h; }};
    EXPECT_EQ(a->GetVariableText(PrintPosition(), nullptr, 0), "");

    CScriptHost& host = *driver->GetScriptHost();
    ASSERT_TRUE(host.StartScriptEngine());
    ASSERT_TRUE(host.SetScriptPrintVariables());
    ASSERT_TRUE(host.RunScript(CMXApp::LoadScriptResource(137)));
    for (int label = 1; label <= 3; ++label) {
        host.V_LABELNO = label;
        host.SetScriptLabelVariables();
        EXPECT_EQ(a->GetVariableText(PrintPosition(label - 1, label - 1, 0), nullptr, 0), "A" + std::to_string(label) + "0");
        EXPECT_EQ(b->GetVariableText(PrintPosition(label - 1, label - 1, 0), nullptr, 0), "");
        EXPECT_EQ(c->GetVariableText(PrintPosition(label - 1, label - 1, 0), nullptr, 0), "");
    }
    EXPECT_TRUE(host.IsRunning());
    EXPECT_EQ(a->m_strValue, "12345678");  // printing does not store

    // A private script that does not parse ends the job's scripting.
    b->SetVariableProperty(VarPropScript, "Function OnGetData(\r\n");
    EXPECT_EQ(b->GetVariableText(PrintPosition(), nullptr, 0), "");
    EXPECT_FALSE(host.IsStarted());
    EXPECT_EQ(a->GetVariableText(PrintPosition(), nullptr, 0), "");
}
