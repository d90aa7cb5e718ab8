// Labels bound to each kind of data source, printed through the ZPL driver to
// a raw queue of a private cupsd: the job carries every record's value in
// record order, also with copies and a start record.
#include "drivers/zpl/zpl.h"

#include "model/document.h"
#include "model/drawtext.h"
#include "model/variable.h"
#include "platform/odbc/odbc.h"
#include "support/cupsd_fixture.h"
#include "support/datasource_fixture.h"
#include "zpl_support.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace zpltest;

// Prints labels whose one text is bound to a database field and compares the bytes that reach a
// raw queue with the records of the source. The suite first makes the database, the spreadsheet
// and an ODBC data source in a shared temporary folder; the test adds the text file there itself.
// For each source a document is built, bound, opened and printed, and the received job is parsed
// back into field values and a label count.
class DataSourcePrint : public CupsdTest {
public:
    // This hides the base class's function of the same name, so the base has to be called by hand.
    // The folder comes first because the fixtures and the ODBC entry take their paths from it.
    static void SetUpTestSuite()
    {
        CupsdTest::SetUpTestSuite();
        // The suite's objects are static pointers because gtest creates a new fixture object for
        // each test.
        s_folder = new mxtest::TempFolder("mxdsprint");
        // The result is kept for the test to assert; the spreadsheet is not attempted when the
        // database failed.
        s_ok = mxtest::MakeFixture({"sqlite", s_folder->File("shop.db")}) &&
               mxtest::MakeFixture({"xlsx", s_folder->File("book.xlsx")});
        s_odbc = new mxtest::PrivateOdbc();
        s_odbc->AddDataSource("mx_sqlite", "SQLite3", {{"Database", s_folder->File("shop.db")}});
        s_odbc->Install();
    }
    static void TearDownTestSuite()
    {
        // Reverse order of creation: the ODBC entry names a file inside the folder.
        delete s_odbc;
        delete s_folder;
        CupsdTest::TearDownTestSuite();
    }
    static mxtest::TempFolder* s_folder;
    static mxtest::PrivateOdbc* s_odbc;
    static bool s_ok;
};
mxtest::TempFolder* DataSourcePrint::s_folder = nullptr;
mxtest::PrivateOdbc* DataSourcePrint::s_odbc = nullptr;
bool DataSourcePrint::s_ok = false;

// A 50 x 30 mm label on a 203 dpi ZPL printer with one text in a resident
// font whose data is the field.
void BuildLabel(CMXDoc& doc, const std::string& field, int column, int copies, int start)
{
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nPrinterLanguage = 1;
    f.m_strPrinterName = "zpl";
    f.m_nResolutionX = f.m_nResolutionY = 203;
    f.m_nLabelWidth = 5000;
    f.m_nLabelHeight = 3000;
    f.m_nColumns = f.m_nRows = 1;
    f.m_nCopies = copies;
    f.m_nQuantity = 1000;  // the records left bound it
    f.m_nStartRecord = start;
    doc.SetTitle("Records");
    // Language and resolution repeat the values set in the format above; change them together.
    doc.GetFontCatalog().AddDeviceFonts(1, 203, "");
    auto* text = new CDrawText(CRect(300, 300, 4000, 900));
    doc.AddObject(text);
    text->m_strFace = "Zebra Font F";
    text->m_nSize = 1000;
    auto* var = new CVariable(int(SourceDatabase));
    // Field name and column number share one string, split by a line feed: "code" and 0 give
    // "code\n0".
    var->m_strDatabaseField = field + "\n" + std::to_string(column);
    doc.AddVariable(var);
    text->LinkVariable(var);
}

struct Printed {
    std::vector<std::string> values;  // the field data of each format, in order
    int labels = 0;                   // labels the formats ask for (^PQ)
};

Printed Parse(const std::string& job)
{
    Printed p;
    // A value runs up to the next caret, so test data must not contain one.
    const std::regex field("\\^FD([^^]*)\\^FS");
    for (auto it = std::sregex_iterator(job.begin(), job.end(), field); it != std::sregex_iterator(); ++it)
        p.values.push_back((*it)[1]);
    const std::regex quantity("\\^PQ([0-9]+),");
    // Summed over all formats, so the total is the same whether copies are asked for in one format
    // or spread over several.
    for (auto it = std::sregex_iterator(job.begin(), job.end(), quantity); it != std::sregex_iterator(); ++it)
        p.labels += std::stoi((*it)[1]);
    return p;
}

TEST_F(DataSourcePrint, EveryRecordInOrderWithCopiesAndAStartRecord)
{
    ASSERT_TRUE(s_ok) << "fixtures";
    ASSERT_TRUE(Server()->DeleteAllQueues());
    const int oldTimeout = SetJobConfirmTimeout(20000);
    ByteSink sink;
    ASSERT_TRUE(Server()->AddRawQueue("zpl", sink.Uri()));

    std::vector<std::string> codes;  // A01 .. A12, as in the database fixture
    std::string text = "code;qty\r\n";
    for (int i = 1; i <= 12; ++i) {
        char c[8];
        std::snprintf(c, sizeof c, "A%02d", i);
        codes.push_back(c);
        text += std::string(c) + ";" + std::to_string(i) + "\r\n";
    }
    mxtest::WriteTextFile(s_folder->File("codes.txt"), text);
    std::vector<std::string> rows;  // R01 .. R11, the spreadsheet's first column
    for (int i = 1; i <= 11; ++i) {
        char c[8];
        std::snprintf(c, sizeof c, "R%02d", i);
        rows.push_back(c);
    }

    struct Source {
        const char* name;
        std::function<void(DataSourceBinding&)> bind;
        const char* field;
        // Points at the vectors above, which outlive the table.
        const std::vector<std::string>* values;
    };
    const Source sources[] = {
        {"odbc",
         [](DataSourceBinding& b) {
             b.kind = 0;
             b.connectString = "DSN=mx_sqlite;";
             b.tableName = "items";
         },
         "code", &codes},
        {"text",
         [](DataSourceBinding& b) {
             b.kind = 1;
             b.textFilePath = s_folder->File("codes.txt");
             b.textOptions = "0\n0\n3\n;\n";
         },
         "code", &codes},
        {"spreadsheet",
         [](DataSourceBinding& b) {
             b.kind = 2;
             b.excelPath = s_folder->File("book.xlsx");
             b.tableName = "Data";
             b.excelOptions = "0";
         },
         "Code", &rows},
    };
    // Runs on across all sources and cases, because the sink keeps the documents of earlier jobs.
    size_t jobs = 0;
    for (const Source& s : sources) {
        for (const auto& [copies, start] : {std::pair{1, 1}, std::pair{2, 3}}) {
            SCOPED_TRACE(std::string(s.name) + " copies " + std::to_string(copies) + " from " + std::to_string(start));
            CMXDoc doc;
            BuildLabel(doc, s.field, 0, copies, start);
            s.bind(doc.GetLabelFormat().m_dataSource);
            doc.OpenDataSource(false);
            // Checked before printing, so a source that did not open fails here with its own error
            // text.
            ASSERT_EQ(doc.GetRecordCount(), int(s.values->size())) << doc.GetDataSourceError();
            CPrnDriverZpl d(&doc);
            ASSERT_EQ(d.BeginPrint(1), 1);
            EXPECT_EQ(d.RunJob("zpl", 0), RunJobDone);
            d.EndPrint(1);
            // Waits for one more document than before; the newest is then the last in the list.
            ASSERT_TRUE(sink.WaitForDocuments(++jobs));
            const Printed p = Parse(sink.Documents().back());
            // Start records count from 1: start 3 skips two, leaving A03 to A12, ten values.
            const std::vector<std::string> expected(s.values->begin() + (start - 1), s.values->end());
            EXPECT_EQ(p.values, expected);
            // Copies raise the label count but not the number of values: ten records with 2 copies
            // give 20 labels.
            EXPECT_EQ(p.labels, int(expected.size()) * copies);
        }
    }
    SetJobConfirmTimeout(oldTimeout);
}

}  // namespace
