// The document's data source: text files, spreadsheets written by independent
// writers, and ODBC tables of SQLite (libsqliteodbc) and of a private
// PostgreSQL server (psqlODBC), in a private unixODBC configuration.
#include "model/datasource_text.h"
#include "model/document.h"
#include "model/variable.h"
#include "platform/codepage.h"
#include "platform/odbc/odbc.h"
#include "support/datasource_fixture.h"
#include "test_document_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

using namespace doc_test;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string and no error, so a search that must find nothing needs a second one that must find
// something.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The dialogs a data source opens: the password prompt and the repair.
struct SourceDialogs : FakeDialogs {
    // Holds the connect string of each prompt in order, so a test can count the prompts and look
    // for a password in what was shown.
    std::vector<std::string> passwordPrompts;
    std::string password;
    // False acts like a cancelled prompt. It is the default, so a test that expects a login has to
    // switch it on.
    bool answerPassword = false;
    int repairs = 0;
    // What the user would do in the setup dialog. Left empty, the repair counts as refused.
    std::function<bool(CMXDoc&)> repair;
    bool AskDatabasePassword(const std::string& connect, std::string& out) override
    {
        passwordPrompts.push_back(connect);
        // The password is handed over even when the answer is false, so the return value alone
        // tells whether it was accepted.
        out = password;
        return answerPassword;
    }
    bool RepairDataSource(CMXDoc& doc) override
    {
        ++repairs;
        // The first test keeps an empty function from being called, which would throw.
        return repair && repair(doc);
    }
};

// Puts its own dialogs in place for the length of a test, so that a password prompt or a repair is
// answered by the test's settings.
class DataSourceTest : public DocumentTest {
public:
    void SetUp() override
    {
        // The base class sets up first and these dialogs replace the ones in place by then.
        // TearDown goes the other way round, so the base class finds the same state again that it
        // left.
        DocumentTest::SetUp();
        previous = SetDocumentDialogs(&sourceDialogs);
    }
    void TearDown() override
    {
        SetDocumentDialogs(previous);
        DocumentTest::TearDown();
    }
    // A database variable reading `field` (column `column`) with one text object using it.
    CVariable* AddField(CMXDoc& doc, const std::string& field, int column)
    {
        // The variable has to belong to the document before the box links to it. The box gives the
        // field a user, as on a real label.
        auto* var = new CVariable(int(SourceDatabase));
        // Name and column are stored in one string, for example "qty", a line feed and "1". Text
        // files and spreadsheets go by the column and ODBC tables by the name.
        var->m_strDatabaseField = field + "\n" + std::to_string(column);
        doc.AddVariable(var);
        auto* box = new CDrawRect(CRect(0, 0, 1000, 1000));
        doc.AddObject(box);
        box->LinkVariable(var);
        return var;
    }
    // The options are four values, each ended by a line feed: 1 for a fixed-length layout, 1 when
    // the first line is already a record, the kind of delimiter and the custom delimiter. Kind 0
    // is comma, 1 tab, 2 comma with quotation marks and 3 the custom character.
    void BindText(CMXDoc& doc, const std::string& path, const std::string& options)
    {
        DataSourceBinding& b = doc.GetLabelFormat().m_dataSource;
        // Starts from an empty binding so that a field list or search setting from an earlier
        // source does not stay behind.
        b = DataSourceBinding();
        b.kind = 1;
        b.textFilePath = path;
        b.textOptions = options;
    }
    SourceDialogs sourceDialogs;
    DocumentDialogs* previous = nullptr;
};

// ---- Text files ----

TEST_F(DataSourceTest, TextFileCases)
{
    // A row opens a file once and reads one field from it. Records count from 1 and columns from
    // 0, so record 2 and column 1 of "a,1" and "b,2" give "2".
    struct Case {
        const char* name;
        std::string bytes;
        const char* options;  // TextSourceOptions
        int start;            // current record before the open
        int count;
        int startAfter;
        int record, column;
        std::string field;
    };
    // A custom kind without a character falls back to the comma. A start record beyond the count
    // goes back to 1, also when there is just a header, but an entirely empty file leaves it
    // alone. UTF-8 text arrives in the code page, so the two bytes C3 BC become the one byte FC.
    // The second byte-order mark is split from "first" because the f would otherwise be read as
    // part of the hexadecimal escape.
    const Case cases[] = {
        {"header and two records", "name,qty\na,1\nb,2\n", "0\n0\n0\n,\n", 1, 2, 1, 2, 1, "2"},
        {"comma kind cuts inside quotes", "h\n\"x,y\",3\n", "0\n0\n0\n,\n", 1, 1, 1, 1, 0, "\"x"},
        {"comma kind keeps the other quote", "h\n\"x,y\",3\n", "0\n0\n0\n,\n", 1, 1, 1, 1, 1, "y\""},
        {"quotation mask: comma inside quotes", "h\n\"x,y\",3\n", "0\n0\n2\n,\n", 1, 1, 1, 1, 0, "x,y"},
        {"quotation mask: the field after", "h\n\"x,y\",3\n", "0\n0\n2\n,\n", 1, 1, 1, 1, 1, "3"},
        {"quotation mask: doubled quote", "h\n\"say \"\"hi\"\"\", 2\n", "0\n0\n2\n,\n", 1, 1, 1, 1, 0, "say \"hi\""},
        {"quotation mask: whole quoted word", "h\n a , \"word\" \n", "0\n0\n2\n,\n", 1, 1, 1, 1, 1, "word"},
        {"quotation mask: line break inside quotes", "h\n\"one\r\ntwo\",5\r\nnext,6\r\n", "0\n0\n2\n,\n", 1, 2, 1, 1, 0,
         "one\ntwo"},
        {"quotation mask: record after the break", "h\n\"one\ntwo\",5\nnext,6\n", "0\n0\n2\n,\n", 1, 2, 1, 2, 1, "6"},
        {"tab kind", "h\na\t 1 \nb\t2", "0\n0\n1\n,\n", 1, 2, 1, 1, 1, "1"},
        {"custom delimiter", "h\na;b;c\n", "0\n0\n3\n;\n", 1, 1, 1, 1, 2, "c"},
        {"custom kind without a character", "h\na,b\n", "0\n0\n3\n\n", 1, 1, 1, 1, 1, "b"},
        {"beyond the last field", "h\na,b\n", "0\n0\n0\n,\n", 1, 1, 1, 1, 5, ""},
        {"first line is a record", "a,1\nb,2\n", "0\n1\n0\n,\n", 1, 2, 1, 1, 0, "a"},
        {"fixed-length layout reads nothing", "h\nabc\n", "1\n0\n0\n,\n", 1, 1, 1, 1, 0, ""},
        {"CR LF line ends lose the CR", "h\r\na,1\r\nb,2\r\n", "0\n0\n0\n,\n", 1, 2, 1, 2, 1, "2"},
        {"a lone last field keeps no CR", "h\r\nonly\r\n", "0\n0\n1\n,\n", 1, 1, 1, 1, 0, "only"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBFname\nM\xC3\xBCller,1\n", "0\n0\n0\n,\n", 1, 1, 1, 1, 0, "M\xFCller"},
        {"byte-order mark on a record line", "\xEF\xBB\xBF" "first,1\n", "0\n1\n0\n,\n", 1, 1, 1, 1, 0, "first"},
        {"header only: no records, record 1", "name,qty\n", "0\n0\n0\n,\n", 3, 0, 1, 1, 0, ""},
        {"empty file: the record stays", "", "0\n0\n0\n,\n", 3, 0, 3, 1, 0, ""},
        {"record beyond the count becomes 1", "h\n1\n2\n3\n4\n5\n", "0\n0\n0\n,\n", 7, 5, 1, 5, 0, "5"},
        {"record outside the records", "h\na\n", "0\n0\n0\n,\n", 1, 1, 1, 2, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each row, since an open source or a moved record would carry over
        // into the next one.
        CMXDoc doc;
        BindText(doc, mxtest::WriteTextFile(Path("data.txt"), c.bytes), c.options);
        // The record is set before the open, because opening is the step that checks it against
        // the count.
        doc.GetLabelFormat().m_nStartRecord = c.start;
        doc.OpenDataSource(false);
        EXPECT_EQ(doc.GetRecordCount(), c.count);
        EXPECT_EQ(doc.GetLabelFormat().m_nStartRecord, c.startAfter);
        // The name given here matches no column, which shows that a text file is read by column
        // number.
        EXPECT_EQ(doc.GetRecordFieldText(c.record, "ignored", c.column), c.field);
        // A source without records is still open: moving does nothing, but Refresh stays enabled
        // because the file may have gained records since.
        if (c.count == 0) {
            // Move First does nothing without records.
            doc.OnDatabaseCommand(32901);
            EXPECT_EQ(doc.GetLabelFormat().m_nStartRecord, c.startAfter);
            EXPECT_FALSE(doc.IsDatabaseCommandEnabled(32900));
            EXPECT_TRUE(doc.IsDatabaseCommandEnabled(32906));
        }
    }
    // None of these files may raise a message box, not even the empty one. Odd content is read as
    // far as it goes.
    EXPECT_TRUE(messages.empty());
}

TEST_F(DataSourceTest, MovingSearchingAndTheDatabaseMenu)
{
    CMXDoc doc;
    // Quoted, the blanks stay in the field values.
    BindText(doc, mxtest::WriteTextFile(Path("five.txt"), "name,qty\nx,1\n\"x  \",2\ny,3\nz,4\n\" w\",5\n"),
             "0\n0\n2\n,\n");
    DataSourceBinding& b = doc.GetLabelFormat().m_dataSource;
    // Each entry is the column number, a carriage return, the name and a line feed. The search by
    // field value finds its column through this list, which BindText has just cleared.
    b.fieldList = "0\rname\n1\rqty\n";
    CVariable* qty = AddField(doc, "qty", 1);
    FakeDocView view(&doc);
    doc.OpenDataSource(false);
    ASSERT_EQ(doc.GetRecordCount(), 5);
    // A reference to the document's own record number. Assigning to it places the record without a
    // move, so the variables keep their old texts until a command or a search runs.
    int& current = doc.GetLabelFormat().m_nStartRecord;
    EXPECT_EQ(qty->m_strValue, "1");
    // Opening fills in the variables but does not count as a change to the label. Moving to
    // another record does, because the current record is part of the label format.
    EXPECT_FALSE(doc.IsModified());

    // The menu at record 1 of 5, then moves.
    EXPECT_TRUE(doc.IsDatabaseCommandEnabled(32900));
    // At the first record the commands for First and Previous are disabled, and at the last one
    // the command for Next.
    EXPECT_FALSE(doc.IsDatabaseCommandEnabled(32901));
    EXPECT_FALSE(doc.IsDatabaseCommandEnabled(32902));
    EXPECT_TRUE(doc.IsDatabaseCommandEnabled(32903));
    EXPECT_TRUE(doc.IsDatabaseCommandEnabled(32904));
    doc.OnDatabaseCommand(32903);
    EXPECT_EQ(current, 2);
    EXPECT_EQ(qty->m_strValue, "2");
    EXPECT_TRUE(doc.IsModified());
    doc.OnDatabaseCommand(32904);
    EXPECT_EQ(current, 5);
    EXPECT_FALSE(doc.IsDatabaseCommandEnabled(32903));
    // A command sent although it is disabled leaves the record where it is and does not run past
    // the end.
    doc.OnDatabaseCommand(32903);
    EXPECT_EQ(current, 5);
    doc.OnDatabaseCommand(32902);
    EXPECT_EQ(current, 4);
    doc.OnDatabaseCommand(32901);
    EXPECT_EQ(current, 1);

    // By number, clamped.
    b.searchSetting = "0\r0\rname";
    // The search setting holds three parts: 0 for a record number or 1 for a field value, the
    // direction, and the field name. With a number the other two do not matter, and a number
    // outside 1 to 5 goes to the nearer end instead of failing.
    EXPECT_TRUE(doc.GotoRecord("0"));
    EXPECT_EQ(current, 1);
    EXPECT_TRUE(doc.GotoRecord("99"));
    EXPECT_EQ(current, 5);
    EXPECT_EQ(qty->m_strValue, "5");

    // By field value in each direction, from record 4.
    struct Search {
        // Next and Previous stop at the ends of the file, while the two round directions go on
        // from the other end.
        int direction;
        const char* text;
        bool found;
        int record;
    };
    // All rows start at record 4, and the names in the file are "x", "x" with two blanks, "y", "z"
    // and a "w" after a blank. A search that fails must leave the record at 4.
    const Search searches[] = {
        {0, "x", false, 4},  // Next: only record 5
        {1, "x", true, 2},   // Previous: 3, 2 (trailing blanks do not count)
        {2, "x", true, 1},   // Next Round: 5, 1
        {3, "y", true, 3},   // Previous Round: 3
        {2, "z", true, 4},   // the current record matches
        {2, "w", false, 4},  // leading blanks do count
        {3, "q", false, 4},
        {7, "x", false, 4},  // no such direction
    };
    for (const Search& s : searches) {
        // A hit moves the record, so it is put back before each search. Otherwise the result of a
        // row would depend on the row before it.
        current = 4;
        b.searchSetting = "1\r" + std::to_string(s.direction) + "\rname";
        EXPECT_EQ(doc.GotoRecord(s.text), s.found) << s.direction << " " << s.text;
        EXPECT_EQ(current, s.record) << s.direction << " " << s.text;
    }
    // A name missing from the field list has no column to search, so the search fails although "x"
    // is in the file.
    b.searchSetting = "1\r0\rnot listed";
    EXPECT_FALSE(doc.GotoRecord("x"));

    // Refresh reopens: a shorter file moves the record back to 1.
    current = 5;
    // The same path now holds one record. Refresh has to read the file again, find record 5 beyond
    // the new count and load the variable from record 1.
    mxtest::WriteTextFile(Path("five.txt"), "name,qty\nonly,9\n");
    doc.OnDatabaseCommand(32906);
    EXPECT_EQ(doc.GetRecordCount(), 1);
    EXPECT_EQ(current, 1);
    EXPECT_EQ(qty->m_strValue, "9");
}

TEST_F(DataSourceTest, AFileThatCannotBeFoundFailsAndDisablesTheMenu)
{
    CMXDoc doc;
    // The document needs a path of its own, because the search for a missing file looks in the
    // document's folder.
    doc.SetPathName(Path("label.mxd"), false);
    // A stored path that is gone: the file of that name beside the document serves.
    mxtest::WriteTextFile(Path("moved.txt"), "h\na\nb\n");
    BindText(doc, "/no/such/folder/moved.txt", "0\n0\n0\n,\n");
    doc.OpenDataSource(false);
    EXPECT_EQ(doc.GetRecordCount(), 2);
    // The path that was found replaces the stored one, so the binding now names a file that
    // exists.
    EXPECT_EQ(doc.GetLabelFormat().m_dataSource.textFilePath, Path("moved.txt"));
    EXPECT_TRUE(messages.empty());

    // Nowhere at all: the count is -2, the box offers Retry, and without a
    // view there is nothing to repair.
    FakeDocView view(&doc);
    // No file of this name lies beside the document either, so the second place to look fails too.
    BindText(doc, "/no/such/folder/gone.txt", "0\n0\n0\n,\n");
    sourceDialogs.repair = [&](CMXDoc& d) {
        // The setup points the label at a file that exists.
        BindText(d, Path("moved.txt"), "0\n0\n0\n,\n");
        // True tells the document that the setup has changed, and it opens the source once more
        // with the new binding.
        return true;
    };
    // Retry is answered just once. If the repair did not help, the second box gets Cancel, so the
    // test ends with a failure and does not loop.
    SetMessageBoxHandler([this](const std::string& text, unsigned type, const std::string&) {
        messages.push_back(text);
        return messages.size() == 1 ? IDRETRY : IDCANCEL;
    });
    doc.OpenDataSource(false);
    ASSERT_EQ(messages.size(), 1u);
    // A search limited to position 0 tests how the message begins, since the reason for the
    // failure follows after this text.
    EXPECT_EQ(messages[0].rfind("Open database failed. Please Check Database setup!", 0), 0u);
    EXPECT_EQ(sourceDialogs.repairs, 1);
    EXPECT_EQ(doc.GetRecordCount(), 2);  // repaired and opened again

    // The count of messages starts again, so the next check sees just the boxes of the second
    // failure.
    messages.clear();
    BindText(doc, "/no/such/folder/gone.txt", "0\n0\n0\n,\n");
    SetMessageBoxHandler([this](const std::string& text, unsigned, const std::string&) {
        messages.push_back(text);
        return IDCANCEL;
    });
    doc.OpenDataSource(true);
    EXPECT_EQ(messages.size(), 1u);
    // After Cancel the count stays at -2, which marks a source that failed to open, as opposed to
    // 0 for an open source without records.
    EXPECT_EQ(doc.GetRecordCount(), -2);
    for (unsigned command : {32900u, 32901u, 32902u, 32903u, 32904u, 32906u})
        EXPECT_FALSE(doc.IsDatabaseCommandEnabled(command)) << command;
    // After a failure, reading a field gives an empty text and a search reports no hit, so callers
    // need not test the count first.
    EXPECT_EQ(doc.GetRecordFieldText(1, "", 0), "");
    EXPECT_FALSE(doc.GotoRecord("1"));
    doc.CloseDataSource();
    // Closing clears the failure: -1 means that no source is open, -2 that the last open failed.
    EXPECT_EQ(doc.GetRecordCount(), -1);
}

// ---- Spreadsheets ----

TEST_F(DataSourceTest, SpreadsheetSheetsAsRecords)
{
    // The checks below mean nothing without the files, so a fixture that cannot be made ends the
    // test here.
    ASSERT_TRUE(mxtest::MakeFixture({"xlsx", Path("book.xlsx")}));
    ASSERT_TRUE(mxtest::MakeFixture({"zip-bomb", Path("bomb.xlsx")}));
    CMXDoc doc;
    DataSourceBinding& b = doc.GetLabelFormat().m_dataSource;
    b.kind = 2;
    b.excelPath = Path("book.xlsx");
    b.tableName = "Data";
    // With "0" the first row holds the column names and is no record, with "1" it is record 1.
    // That is why the same sheet gives 11 records here and 12 further down.
    b.excelOptions = "0";
    CVariable* amount = AddField(doc, "Amount", 3);
    // Record 3 is current when the source opens, so the variable must take its text from there and
    // not from the first record.
    doc.GetLabelFormat().m_nStartRecord = 3;
    doc.OpenDataSource(false);
    ASSERT_EQ(doc.GetRecordCount(), 11);  // the header row holds the names
    EXPECT_EQ(amount->m_strValue, "12.5");
    EXPECT_EQ(doc.GetRecordFieldText(1, "", 2), "2024-02-29");
    EXPECT_EQ(doc.GetRecordFieldText(11, "", 0), "R11");
    EXPECT_EQ(doc.GetRecordFieldText(1, "", 4), "");
    // A column below 0 gives an empty text, just like a cell without a value.
    EXPECT_EQ(doc.GetRecordFieldText(1, "", -1), "");

    b.excelOptions = "1";
    doc.OpenDataSource(false);
    EXPECT_EQ(doc.GetRecordCount(), 12);
    // The former header is now record 1, and the line break inside its cell is kept.
    EXPECT_EQ(doc.GetRecordFieldText(1, "", 1), "Name\nLong");

    b.tableName = "Chart";  // no rows: an open source without records
    doc.OpenDataSource(false);
    EXPECT_EQ(doc.GetRecordCount(), 0);
    EXPECT_TRUE(messages.empty());

    b.excelPath = Path("bomb.xlsx");
    doc.OpenDataSource(false);
    // The source has to be refused with a reason, and the one message in the list comes from this
    // open, because the list was still empty just before.
    EXPECT_EQ(doc.GetRecordCount(), -2);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("larger than the reader accepts"), std::string::npos) << messages[0];
}

// ---- ODBC ----

class OdbcSourceTest : public DataSourceTest {
public:
    // Runs once before the cases of this class. The database and the server come first, since the
    // data sources need the file path and the socket folder, and the configuration is installed
    // after its entries have been added.
    static void SetUpTestSuite()
    {
        s_folder = new mxtest::TempFolder("mxodbcdoc");
        s_db = s_folder->File("shop.db");
        // The result is kept in s_ok and checked in SetUp, where a fatal failure keeps the test
        // body from running.
        s_ok = mxtest::MakeFixture({"sqlite", s_db});
        if (PostgresWanted()) {
            // Start returns an owning pointer, and release hands it to the static member, which
            // TearDownTestSuite deletes. It is null if the server did not start, and s_error then
            // holds the reason.
            s_pg = mxtest::PrivatePostgres::Start(&s_error).release();
            std::string sql;
            // The steps run in order and stop at the first failure. The grant has to follow the
            // script that creates the tables, because it covers just the tables that exist at that
            // moment.
            if (s_pg && !(mxtest::MakeFixture({"sql"}, &sql) && s_pg->Sql(sql, &s_error) &&
                          s_pg->Sql("CREATE ROLE pwuser LOGIN PASSWORD 'pw1';"
                                    "GRANT SELECT ON ALL TABLES IN SCHEMA public TO pwuser;",
                                    &s_error)))
                s_ok = false;
        }
        s_odbc = new mxtest::PrivateOdbc();
        s_odbc->AddDataSource("mx_sqlite", "SQLite3", {{"Database", s_db}});
        // Without a running server there is no socket folder to enter, so the data source is left
        // out.
        if (s_pg)
            s_odbc->AddDataSource("mx_pg", "PostgreSQL Unicode",
                                  {{"Servername", s_pg->SocketFolder()}, {"Port", "5432"}, {"Database", "postgres"},
                                   {"Username", "mx"}});
        s_odbc->Install();
    }
    static void TearDownTestSuite()
    {
        // Taken down in the opposite order, with the folder last because the database file lies in
        // it. Deleting s_pg does nothing if no server was started.
        delete s_odbc;
        delete s_pg;
        delete s_folder;
    }
    // Only the PostgreSQL cases start the server (each case runs in a process of its own).
    static bool PostgresWanted()
    {
        // The decision has to come from the filter, as this runs before the test itself is known.
        // A plain "*" means that everything runs, the PostgreSQL case included.
        const std::string filter = ::testing::GTEST_FLAG(filter);
        return filter.find("Postgres") != std::string::npos || filter == "*";
    }
    void SetUp() override
    {
        DataSourceTest::SetUp();
        // Fails each test with the stored reason if the shared fixtures could not be made.
        ASSERT_TRUE(s_ok) << s_error;
    }
public:
    void BindTable(CMXDoc& doc, const std::string& connect, const std::string& table)
    {
        DataSourceBinding& b = doc.GetLabelFormat().m_dataSource;
        // Clearing the binding also empties the field list, so a list found after the open was
        // made by that open.
        b = DataSourceBinding();
        b.kind = 0;
        b.connectString = connect;
        b.tableName = table;
    }
    // Shared by the whole suite, because a database and a server are too costly to make for each
    // test. The tests read from them and leave the tables as they are.
    static mxtest::TempFolder* s_folder;
    static mxtest::PrivateOdbc* s_odbc;
    static mxtest::PrivatePostgres* s_pg;
    static std::string s_db, s_error;
    static bool s_ok;
};
mxtest::TempFolder* OdbcSourceTest::s_folder = nullptr;
mxtest::PrivateOdbc* OdbcSourceTest::s_odbc = nullptr;
mxtest::PrivatePostgres* OdbcSourceTest::s_pg = nullptr;
std::string OdbcSourceTest::s_db, OdbcSourceTest::s_error;
bool OdbcSourceTest::s_ok = false;

// The same table checks for both servers.
void CheckTables(OdbcSourceTest& t, CMXDoc& doc, const std::string& connect, std::vector<std::string>& messages)
{
    CVariable* name = t.AddField(doc, "name", 0);
    // The variable belongs to the document and not to the binding, so it stays when the source is
    // bound again further down.
    t.BindTable(doc, connect, "items");
    doc.GetLabelFormat().m_nStartRecord = 3;
    doc.OpenDataSource(false);
    // A fatal failure here leaves just this function. The test that called it goes on with its own
    // checks.
    ASSERT_EQ(doc.GetRecordCount(), 12) << doc.GetDataSourceError();
    // Record 3 comes back in single bytes of the code page, whatever encoding the driver delivers.
    EXPECT_EQ(name->m_strValue, "M\xFCller \xC6r\xF8");
    EXPECT_EQ(doc.GetLabelFormat().m_dataSource.fieldList, "0\rcode\n1\rname\n2\rqty\n");
    // Column 0 is "code", yet the quantity comes back, so for a table the name decides and the
    // number is not used.
    EXPECT_EQ(doc.GetRecordFieldText(12, "qty", 0), "120");
    EXPECT_EQ(doc.GetRecordFieldText(13, "qty", 0), "");
    // An unknown name gives an empty text and does not fall back to the column number.
    EXPECT_EQ(doc.GetRecordFieldText(1, "no such field", 0), "");
    doc.OnDatabaseCommand(32904);
    EXPECT_EQ(name->m_strValue, "Item 12");

    struct Table {
        const char* name;
        int count;
        const char* fields;
    };
    // These names need care in a query or in the catalog: a blank, a quotation mark, and an
    // underscore, which is a wildcard in ODBC catalog patterns. One entry reads from a view. The
    // two blanks in the last field list keep line ends out of a list that uses the same characters
    // as separators.
    const Table tables[] = {
        {"two words", 1, "0\rword\n"},
        {"it\"s", 1, "0\rquoted\n"},
        {"a_b", 1, "0\rab_col\n"},
        {"v_items", 2, "0\rcode\n1\rqty\n"},
        {"empty_t", 0, "0\re_one\n1\re_two\n"},  // no records, the field list still filled
        {"crlf", 1, "0\rtwo  lines\n1\rplain\n"},
    };
    for (const Table& table : tables) {
        t.BindTable(doc, connect, table.name);
        doc.OpenDataSource(false);
        EXPECT_EQ(doc.GetRecordCount(), table.count) << table.name << ": " << doc.GetDataSourceError();
        EXPECT_EQ(doc.GetLabelFormat().m_dataSource.fieldList, table.fields) << table.name;
    }
    // The last table is still open, and its field is found under the name with two blanks, just as
    // the field list shows it.
    EXPECT_EQ(doc.GetRecordFieldText(1, "two  lines", 0), "broken");
    EXPECT_TRUE(messages.empty());
}

TEST_F(OdbcSourceTest, SqliteTablesAsRecords)
{
    CMXDoc doc;
    CheckTables(*this, doc, "DSN=mx_sqlite;", messages);
    CMXDoc byDriver;
    // Names the driver and the file directly, without a data source, and with the "ODBC;" prefix,
    // which must be accepted as well.
    BindTable(byDriver, "ODBC;DRIVER={SQLite3};Database=" + s_db, "items");
    byDriver.OpenDataSource(false);
    EXPECT_EQ(byDriver.GetRecordCount(), 12) << byDriver.GetDataSourceError();
}

TEST_F(OdbcSourceTest, PostgresTablesAsRecordsAndThePasswordIsNeverStored)
{
    // The server may be missing although the other fixtures are fine, so this case checks for it
    // by itself.
    ASSERT_TRUE(s_pg) << s_error;
    CMXDoc doc;
    CheckTables(*this, doc, "DSN=mx_pg;", messages);

    // A login with a password: it opens, the label keeps no password.
    CMXDoc secured;
    AddField(secured, "code", 0);
    BindTable(secured, "DSN=mx_pg;UID=pwuser;PWD=pw1;", "items");
    secured.OpenDataSource(false);
    ASSERT_EQ(secured.GetRecordCount(), 12) << secured.GetDataSourceError();
    // The password served for the login and was then taken out of the binding, together with its
    // keyword.
    EXPECT_EQ(secured.GetLabelFormat().m_dataSource.connectString, "DSN=mx_pg;UID=pwuser;");
    // Puts a password back by hand, this time under the long keyword and without a closing
    // semicolon. Saving has to remove it by itself, as no open has cleaned the string in between.
    secured.GetLabelFormat().m_dataSource.connectString = "DSN=mx_pg;UID=pwuser;Password=pw1";
    ASSERT_TRUE(secured.OnSaveDocument(Path("secured.mxd")));
    const std::string stored = ReadAll(Path("secured.mxd"));
    // The file holds its strings encoded, so the search must use the encoded form. The second
    // search expects the string without the password, which also proves that the file was read at
    // all.
    EXPECT_EQ(stored.find(CMXApp::EncodeText("DSN=mx_pg;UID=pwuser;Password=pw1")), std::string::npos);
    EXPECT_NE(stored.find(CMXApp::EncodeText("DSN=mx_pg;UID=pwuser;")), std::string::npos);

    // Reopened, the program asks; a wrong answer fails, the right one opens.
    sourceDialogs.answerPassword = true;
    sourceDialogs.password = "wrong";
    CMXDoc reopened;
    // The label itself opens although its source does not. Just the record count tells of the
    // failure.
    ASSERT_TRUE(reopened.OnOpenDocument(Path("secured.mxd")));
    EXPECT_EQ(reopened.GetRecordCount(), -2);
    EXPECT_GE(sourceDialogs.passwordPrompts.size(), 1u);
    // The prompt shows the connect string, so the password must be missing there too.
    EXPECT_EQ(sourceDialogs.passwordPrompts[0].find("pw1"), std::string::npos);
    ASSERT_FALSE(messages.empty());
    messages.clear();
    sourceDialogs.password = "pw1";
    reopened.OnDatabaseCommand(32906);  // disabled after a failure: nothing happens
    EXPECT_EQ(reopened.GetRecordCount(), -2);
    // A direct open does not depend on the state of the menu, so it asks again and gets in with
    // the right password.
    reopened.OpenDataSource(false);
    EXPECT_EQ(reopened.GetRecordCount(), 12) << reopened.GetDataSourceError();
    EXPECT_TRUE(messages.empty());
}

// A label file whose binding names a driver by path, a table that is not in
// the catalog, and a saved file: refused with a reason, nothing loaded,
// nothing written.
TEST_F(OdbcSourceTest, HostileLabelFileIsRefused)
{
    const std::string saveFile = s_folder->File("written.dsn");
    // The path of a driver that really exists. A refusal can then not come from a missing file, it
    // must come from the path itself.
    const std::string realDriver = mxtest::PrivateOdbc::DriverFile("libsqlite3odbc.so");
    struct Case {
        std::string connect;
        std::string table;
        // A part of the expected message. It makes sure that the case fails for its own reason and
        // not for some other one.
        const char* why;
    };
    const Case cases[] = {
        {"DRIVER=/tmp/x.so;SAVEFILE=" + saveFile, "items", "file path"},
        {"DRIVER=" + realDriver + ";Database=" + s_db + ";SAVEFILE=" + saveFile, "items", "file path"},
        {"DSN=mx_sqlite;SAVEFILE=" + saveFile, "x]; DROP TABLE y; --", "not in the data source's catalog"},
        {"FILEDSN=" + saveFile + ";SAVEFILE=" + saveFile, "items", "no data source and no driver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connect);
        {
            // The file is written by the program's own save, so the binding takes the same way
            // through loading as that of any other label.
            CMXDoc hostile;
            BindTable(hostile, c.connect, c.table);
            ASSERT_TRUE(hostile.OnSaveDocument(Path("hostile.mxd")));
        }
        // Each case must show exactly one message, so those of the case before are removed.
        messages.clear();
        CMXDoc doc;
        AddField(doc, "keep", 0);
        ASSERT_TRUE(doc.OnOpenDocument(Path("hostile.mxd")));
        EXPECT_EQ(doc.GetRecordCount(), -2);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("Open database failed"), std::string::npos);
        EXPECT_NE(messages[0].find(c.why), std::string::npos) << messages[0];
        // The refused source must not deliver a record, so the field stays empty.
        EXPECT_EQ(doc.GetRecordFieldText(1, "keep", 0), "");
        struct stat st;
        // A result other than 0 means that the file does not exist. All cases share this path, and
        // it is tested after each one so that the trace shows which case wrote it.
        EXPECT_NE(stat(saveFile.c_str(), &st), 0) << "a file was written";
    }
    // The table the name tried to drop is still there.
    CMXDoc check;
    CVariable* keep = AddField(check, "keep", 0);
    BindTable(check, "DSN=mx_sqlite;", "y");
    check.OpenDataSource(false);
    // Reads the table through a normal binding: its one record and the text in it must have
    // survived.
    EXPECT_EQ(check.GetRecordCount(), 1);
    EXPECT_EQ(keep->m_strValue, "still here");
}

}  // namespace
