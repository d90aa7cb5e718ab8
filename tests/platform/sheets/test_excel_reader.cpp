// The spreadsheet reader on workbooks written by independent writers
// (openpyxl for .xlsx, xlwt for .xls; tests/tools/datasource/make_fixtures.py).
#include "platform/sheets/excel_reader.h"

#include "platform/codepage.h"
#include "support/datasource_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using namespace mxtest;
using Row = std::vector<std::string>;

class ExcelReader : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        s_folder = new TempFolder("mxsheets");
        s_ok = MakeFixture({"xlsx", s_folder->File("book.xlsx")}) && MakeFixture({"xls", s_folder->File("book.xls")});
    }
    static void TearDownTestSuite() { delete s_folder; }
    void SetUp() override { ASSERT_TRUE(s_ok) << "the workbook writers (python3-openpyxl, python3-xlwt) are missing"; }
    static std::string File(const char* name) { return s_folder->File(name); }
    static TempFolder* s_folder;
    static bool s_ok;
};
TempFolder* ExcelReader::s_folder = nullptr;
bool ExcelReader::s_ok = false;

// Both formats hold the same sheet: used range C3:F14, the header row with an
// empty cell in sheet column 5 and a line break, numbers 12.5 / 3 / 0, dates.
TEST_F(ExcelReader, UsedRangeHeaderNumbersAndDatesInBothFormats)
{
    for (const char* file : {"book.xlsx", "book.xls"}) {
        SCOPED_TRACE(file);
        const bool xlsx = std::string(file).find("xlsx") != std::string::npos;
        CExcelReader r;
        EXPECT_EQ(r.SetFileName(File(file)), 1);
        ASSERT_TRUE(r.Open()) << r.GetLastError();
        Row sheets;
        ASSERT_TRUE(r.GetSheetNames(sheets));
        EXPECT_EQ(sheets, (Row{"Data", "Second"}));  // the chart sheet is left out

        Row names;
        ASSERT_TRUE(r.GetColumnNames("Data", names));
        EXPECT_EQ(names, (Row{"Code", "Name Long", Utf8ToCodePage("\u5b57\u6bb5") + "5", "Amount"}));
        EXPECT_EQ(r.GetColumnCount("Data"), 4);
        EXPECT_EQ(r.GetColumnCount("data"), 0);  // exact sheet names

        Row row;
        EXPECT_FALSE(r.ReadRow("Data", 0, row));
        EXPECT_TRUE(row.empty());
        ASSERT_TRUE(r.ReadRow("Data", 1, row));  // sheet row 3
        EXPECT_EQ(row, (Row{"Code", "Name\nLong", "", "Amount"}));
        ASSERT_TRUE(r.ReadRow("Data", 2, row));
        EXPECT_EQ(row, (Row{"R01", "Row 1", "2024-02-29", "3"}));
        ASSERT_TRUE(r.ReadRow("Data", 3, row));
        EXPECT_EQ(row, (Row{"R02", "Row 2", "2024-03-01 13:45:30", "0"}));
        ASSERT_TRUE(r.ReadRow("Data", 4, row));
        // A formula reads as its cached value.
        EXPECT_EQ(row, (Row{"R03", "Row 3", xlsx ? "2" : "", "12.5"}));
        ASSERT_TRUE(r.ReadRow("Data", 12, row));  // sheet row 14
        EXPECT_EQ(row, (Row{"R11", "Row 11", "x11", "13.75"}));
        EXPECT_FALSE(r.ReadRow("Data", 13, row));
        EXPECT_FALSE(r.ReadRow("Chart", 1, row));

        // The other sheet (shared strings with a phonetic run in the .xlsx).
        ASSERT_TRUE(r.GetColumnNames("Second", names));
        EXPECT_EQ(names, Row{"Only"});
        ASSERT_TRUE(r.ReadRow("Second", 2, row));
        EXPECT_EQ(row, Row{"one"});
        ASSERT_TRUE(r.ReadRow("Data", 5, row));  // back to the first sheet
        EXPECT_EQ(row[0], "R04");

        // The same path keeps the sheets, another path forgets them.
        r.SetFileName(File(file));
        EXPECT_TRUE(r.GetSheetNames(sheets));
        r.SetFileName(File("other.xlsx"));
        EXPECT_FALSE(r.GetSheetNames(sheets));
        EXPECT_FALSE(r.Open());
    }
}

TEST_F(ExcelReader, DamagedAndHostileFilesFailWithAReason)
{
    ASSERT_TRUE(MakeFixture({"zip-bomb", File("bomb.xlsx")}));
    auto truncated = [&](const char* from, const char* to) {
        std::ifstream in(File(from), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return WriteTextFile(File(to), bytes.substr(0, bytes.size() / 2));
    };
    struct Case {
        std::string path;
        const char* why;
    };
    const Case cases[] = {
        {File("bomb.xlsx"), "larger than the reader accepts"},
        {truncated("book.xlsx", "cut.xlsx"), "damaged or truncated"},
        {truncated("book.xls", "cut.xls"), "damaged, truncated"},
        {WriteTextFile(File("plain.xlsx"), "just text, no workbook"), "not a spreadsheet"},
        {File("missing.xlsx"), "cannot be opened"},
    };
    for (const Case& c : cases) {
        CExcelReader r;
        r.SetFileName(c.path);
        EXPECT_FALSE(r.Open()) << c.path;
        EXPECT_NE(r.GetLastError().find(c.why), std::string::npos) << c.path << ": " << r.GetLastError();
        Row sheets;
        EXPECT_FALSE(r.GetSheetNames(sheets));
    }
}

TEST(ExcelNumbers, FixedLocaleFreeForms)
{
    using sheets::DateKind;
    EXPECT_EQ(sheets::FormatNumber(12.5), "12.5");
    EXPECT_EQ(sheets::FormatNumber(3), "3");
    EXPECT_EQ(sheets::FormatNumber(0), "0");
    EXPECT_EQ(sheets::FormatNumber(-0.0), "0");
    EXPECT_EQ(sheets::FormatNumber(-1.25), "-1.25");
    EXPECT_EQ(sheets::FormatNumber(1.0 / 3), "0.333333");
    EXPECT_EQ(sheets::FormatNumber(1e-9), "0");
    // Serial dates of the 1900 system (with its phantom 29 February) and the 1904 system.
    EXPECT_EQ(sheets::FormatSerialDate(1, false, DateKind::Date), "1900-01-01");
    EXPECT_EQ(sheets::FormatSerialDate(59, false, DateKind::Date), "1900-02-28");
    EXPECT_EQ(sheets::FormatSerialDate(60, false, DateKind::Date), "1900-02-29");
    EXPECT_EQ(sheets::FormatSerialDate(61, false, DateKind::Date), "1900-03-01");
    EXPECT_EQ(sheets::FormatSerialDate(45351, false, DateKind::Date), "2024-02-29");
    EXPECT_EQ(sheets::FormatSerialDate(0, true, DateKind::Date), "1904-01-01");
    EXPECT_EQ(sheets::FormatSerialDate(45352.5, false, DateKind::DateTime), "2024-03-01 12:00:00");
    EXPECT_EQ(sheets::FormatSerialDate(0.999999999, false, DateKind::Time), "00:00:00");
}

}  // namespace
