// The ODBC layer against real drivers: SQLite through libsqliteodbc and a
// private PostgreSQL server through psqlODBC, both registered in a private
// unixODBC configuration.
#include "platform/odbc/odbc.h"

#include "support/datasource_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using namespace mxtest;

// ---- Connect strings (no driver needed) ----

TEST(OdbcConnectString, ParseFormatAndPasswords)
{
    const auto items = odbc::ParseConnectString("ODBC;DSN=shop;UID=ann;PWD={se;c}}ret};Database= x ;junk;");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].key, "DSN");
    EXPECT_EQ(items[2].value, "se;c}ret");
    EXPECT_EQ(items[3].value, "x");
    EXPECT_EQ(odbc::FormatConnectString(items), "DSN=shop;UID=ann;PWD={se;c}}ret};Database=x;");

    struct Case {
        const char* in;
        const char* stripped;
    };
    const Case cases[] = {
        {"DSN=shop;UID=ann;PWD=secret;", "DSN=shop;UID=ann;"},
        {"DSN=shop;password=secret;Passwd=x;uid=ann", "DSN=shop;uid=ann;"},
        {"DRIVER={PostgreSQL Unicode};Pwd={a;b};Database=d", "DRIVER=PostgreSQL Unicode;Database=d;"},
        {"DSN=shop;UID=ann;", "DSN=shop;UID=ann;"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(odbc::StripConnectPassword(c.in), c.stripped) << c.in;
        EXPECT_EQ(odbc::StripConnectPassword(c.in).find("secret"), std::string::npos);
    }
    EXPECT_EQ(odbc::ConnectPassword("DSN=a;PASSWORD={x;y}"), "x;y");
    EXPECT_EQ(odbc::WithConnectPassword("DSN=a;PWD=old;UID=u", "n;w"), "DSN=a;UID=u;PWD={n;w};");
}

// ---- Real drivers ----

// The fixture tables of tests/tools/datasource/make_fixtures.py.
const std::set<std::string> kTables = {"items", "two words", "it\"s", "a_b", "axb", "empty_t", "y", "v_items"};

void CheckCatalog(odbc::Connection& db)
{
    odbc::CTables tables(&db);
    tables.m_strTypeParam = "TABLE,VIEW";
    ASSERT_TRUE(tables.Open());
    std::set<std::string> names;
    for (; !tables.IsEOF(); tables.MoveNext()) {
        names.insert(tables.m_strName);
        if (tables.m_strName == "v_items")
            EXPECT_EQ(tables.m_strType, "VIEW");
        else if (kTables.count(tables.m_strName))
            EXPECT_EQ(tables.m_strType, "TABLE") << tables.m_strName;
    }
    for (const std::string& t : kTables)
        EXPECT_TRUE(names.count(t)) << t;

    // The columns of exactly the table named: '_' is no wildcard.
    auto columns = [&](const std::string& table) {
        odbc::CColumns c(&db);
        c.m_strTableNameParam = table;
        EXPECT_TRUE(c.Open()) << table;
        std::vector<std::string> out;
        for (; !c.IsEOF(); c.MoveNext()) {
            EXPECT_EQ(c.m_strTableName, table);
            out.push_back(c.m_strColumnName);
        }
        return out;
    };
    EXPECT_EQ(columns("a_b"), std::vector<std::string>{"ab_col"});
    EXPECT_EQ(columns("axb"), (std::vector<std::string>{"axb_col", "other"}));
    EXPECT_EQ(columns("it\"s"), std::vector<std::string>{"quoted"});
    EXPECT_TRUE(columns("no_such_table").empty());
    EXPECT_TRUE(columns("a%").empty());

    // Quoted names reach the right tables.
    EXPECT_EQ(db.QuoteIdentifier("it\"s"), "\"it\"\"s\"");
    for (const char* name : {"two words", "it\"s", "v_items", "empty_t"}) {
        odbc::TableRow row;
        ASSERT_TRUE(db.FindTable(name, &row, nullptr)) << name;
        odbc::Snapshot snap;
        std::string error;
        EXPECT_TRUE(snap.Open(db, "SELECT * FROM " + db.QualifiedName(row), &error)) << name << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(db.FindTable("x]; DROP TABLE y; --", nullptr, &error));
    EXPECT_NE(error.find("not in the data source's catalog"), std::string::npos);
    EXPECT_FALSE(db.FindTable("ITEMS", nullptr, nullptr));  // exact names only

    odbc::TableRow items;
    ASSERT_TRUE(db.FindTable("items", &items, nullptr));
    odbc::Snapshot snap;
    ASSERT_TRUE(snap.Open(db, "SELECT * FROM " + db.QualifiedName(items), &error)) << error;
    EXPECT_EQ(snap.RowCount(), 12);
    EXPECT_EQ(snap.ColumnNames(), (std::vector<std::string>{"code", "name", "qty"}));
    EXPECT_EQ(snap.Cell(0, 0), "A01");
    EXPECT_EQ(snap.Cell(11, 2), "120");
    EXPECT_EQ(snap.Cell(2, 1), "M\xFCller \xC6r\xF8");  // in the system code page (1252)
    EXPECT_EQ(snap.FindColumn("QTY"), 2);
    EXPECT_EQ(snap.Cell(12, 0), "");
}

class OdbcSqlite : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        s_folder = new TempFolder("mxsqlite");
        s_odbc = new PrivateOdbc();
        s_db = s_folder->File("shop.db");
        s_ok = MakeFixture({"sqlite", s_db}) && !PrivateOdbc::DriverFile("libsqlite3odbc.so").empty();
        s_odbc->AddDataSource("mx_sqlite", "SQLite3", {{"Database", s_db}});
        s_odbc->Install();
    }
    static void TearDownTestSuite()
    {
        delete s_odbc;
        delete s_folder;
    }
    void SetUp() override { ASSERT_TRUE(s_ok) << "the SQLite fixture or driver is missing"; }
    static TempFolder* s_folder;
    static PrivateOdbc* s_odbc;
    static std::string s_db;
    static bool s_ok;
};
TempFolder* OdbcSqlite::s_folder = nullptr;
PrivateOdbc* OdbcSqlite::s_odbc = nullptr;
std::string OdbcSqlite::s_db;
bool OdbcSqlite::s_ok = false;

TEST_F(OdbcSqlite, ConnectStringsAreCheckedBeforeConnecting)
{
    struct Case {
        std::string in;
        bool ok;
        const char* safeOrWhy;
    };
    const Case cases[] = {
        {"DSN=mx_sqlite;", true, "DSN=mx_sqlite;"},
        {"ODBC;dsn=MX_SQLITE", true, "dsn=MX_SQLITE;"},
        {"DSN=mx_sqlite;FILEDSN=/tmp/evil.dsn;SAVEFILE=/tmp/out.dsn", true, "DSN=mx_sqlite;"},
        {"DRIVER={SQLite3};Database=" + s_db, true, nullptr},
        {"DSN=unknown_source", false, "not defined"},
        {"DRIVER=/tmp/x.so;Database=a", false, "file path"},
        {"DRIVER={No Such Driver}", false, "not registered"},
        {"FILEDSN=/tmp/evil.dsn", false, "no data source and no driver"},
        {"DSN=mx_sqlite;DSN=other", false, "more than one"},
    };
    for (const Case& c : cases) {
        std::string safe, why;
        EXPECT_EQ(odbc::ValidateConnectString(c.in, &safe, &why), c.ok) << c.in;
        if (c.ok && c.safeOrWhy)
            EXPECT_EQ(safe, c.safeOrWhy) << c.in;
        if (!c.ok)
            EXPECT_NE(why.find(c.safeOrWhy), std::string::npos) << c.in << ": " << why;
    }
    const auto sources = odbc::ListDataSources();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].first, "mx_sqlite");
    const auto drivers = odbc::ListDrivers();
    EXPECT_NE(std::find(drivers.begin(), drivers.end(), "SQLite3"), drivers.end());
}

TEST_F(OdbcSqlite, CatalogTablesColumnsAndSnapshots)
{
    odbc::Connection db;
    std::string error;
    ASSERT_TRUE(db.Open("DSN=mx_sqlite;", &error)) << error;
    CheckCatalog(db);
}

class OdbcPostgres : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        s_server = PrivatePostgres::Start(&s_error).release();
        if (!s_server)
            return;
        std::string sql;
        if (!MakeFixture({"sql"}, &sql) || !s_server->Sql(sql, &s_error)) {
            s_error = "fixture tables: " + s_error;
            return;
        }
        s_odbc = new PrivateOdbc();
        s_odbc->AddDataSource("mx_pg", "PostgreSQL Unicode",
                              {{"Servername", s_server->SocketFolder()}, {"Port", "5432"}, {"Database", "postgres"},
                               {"Username", "mx"}});
        s_odbc->Install();
    }
    static void TearDownTestSuite()
    {
        delete s_odbc;
        delete s_server;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_server && s_odbc) << s_error;
        ASSERT_FALSE(PrivateOdbc::DriverFile("psqlodbcw.so").empty()) << "psqlODBC is not installed";
    }
    static PrivatePostgres* s_server;
    static PrivateOdbc* s_odbc;
    static std::string s_error;
};
PrivatePostgres* OdbcPostgres::s_server = nullptr;
PrivateOdbc* OdbcPostgres::s_odbc = nullptr;
std::string OdbcPostgres::s_error;

TEST_F(OdbcPostgres, CatalogTablesColumnsAndSnapshotsThroughPsqlOdbc)
{
    odbc::Connection db;
    std::string error;
    ASSERT_TRUE(db.Open("DSN=mx_pg;", &error)) << error;
    CheckCatalog(db);
    odbc::TableRow items;
    ASSERT_TRUE(db.FindTable("items", &items, nullptr));
    EXPECT_EQ(items.owner, "public");
    EXPECT_EQ(db.QualifiedName(items), "\"public\".\"items\"");
    // Read-only: the server refuses a write on this connection.
    odbc::Snapshot snap;
    EXPECT_FALSE(snap.Open(db, "INSERT INTO y VALUES ('no')", &error));
}

}  // namespace
