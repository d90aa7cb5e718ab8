// The database driver manager (unixODBC). Every ODBC call of the program is
// made in this folder; nothing else includes the ODBC headers. Texts cross
// this interface in the system code page; inside, the wide-character API is
// used and texts are converted at the call.
//
// Safety rules kept here:
// - a connect string is checked before it reaches the driver manager: a DSN
//   only when the driver manager lists it, a driver only by a registered name
//   (never a path); FILEDSN and SAVEFILE are dropped, a leading "ODBC;" too;
// - only a table that the catalog lists for the connection is queried, and its
//   name is quoted with the driver's identifier quote character;
// - passwords are kept out of what is stored (StripConnectPassword).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace odbc {

// ---- Connect strings ----

// One "key=value" item; the value is unbraced ("{a;b}" reads as a;b).
struct ConnectItem {
    std::string key;
    std::string value;
};

// The items of a connect string in order (empty items skipped, a leading
// "ODBC;" ignored).
std::vector<ConnectItem> ParseConnectString(const std::string& text);
// Back to text: "key=value;" per item, values with ';', braces or outer
// blanks braced.
std::string FormatConnectString(const std::vector<ConnectItem>& items);
// Keys that carry a password (PWD, PASSWORD, PASSWD; any case).
bool IsPasswordKey(const std::string& key);
// The connect string without its password items; "" stays "".
std::string StripConnectPassword(const std::string& text);
// The password item's value (empty without one).
std::string ConnectPassword(const std::string& text);
// The connect string with its password set to `password` (added or replaced).
std::string WithConnectPassword(const std::string& text, const std::string& password);

// The data sources (name, driver description) and drivers the driver manager lists.
std::vector<std::pair<std::string, std::string>> ListDataSources();
std::vector<std::string> ListDrivers();

// Checks a stored connect string before connecting. True with the string to
// use in *safe; false with the reason in *error.
bool ValidateConnectString(const std::string& text, std::string* safe, std::string* error);

// ---- Catalog rows ----

struct TableRow {
    std::string qualifier;  // table_qualifier (catalog)
    std::string owner;      // table_owner (schema)
    std::string name;       // table_name
    std::string type;       // table_type
    std::string remarks;
};

struct ColumnRow {
    std::string qualifier, owner, table, name;
    int dataType = 0;
    std::string typeName;
    long precision = 0;
    long length = 0;
    int scale = 0;
    int radix = 0;
    int nullable = 0;
};

// ---- Connection ----

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Read-only, without the driver's dialog. The string must have passed
    // ValidateConnectString. False with the driver's message in *error;
    // *authFailed is set when the server refused the login (SQLSTATE 28xxx).
    bool Open(const std::string& connect, std::string* error, bool* authFailed = nullptr);
    void Close();
    bool IsOpen() const;

    // The catalog's tables (SQLTables with the filters; an empty filter is
    // not passed). False with the reason in *error.
    bool Tables(std::vector<TableRow>& out, const std::string& qualifier, const std::string& owner,
                const std::string& name, const std::string& type, std::string* error);
    // The columns of one table, named exactly (the metadata-id attribute on,
    // and rows of other tables left out).
    bool Columns(std::vector<ColumnRow>& out, const std::string& qualifier, const std::string& owner,
                 const std::string& table, const std::string& column, std::string* error);

    // The driver's identifier quote character (SQL_IDENTIFIER_QUOTE_CHAR);
    // empty when the driver quotes nothing.
    std::string QuoteChar();
    // The DBMS and server names (SQL_DBMS_NAME, SQL_SERVER_NAME).
    std::string DbmsName();
    std::string ServerName();
    // The name quoted with the quote character, every quote inside doubled.
    std::string QuoteIdentifier(const std::string& name);
    // The listed table whose name equals `name` exactly (a table before a
    // view before other kinds); false when the catalog lists none.
    bool FindTable(const std::string& name, TableRow* row, std::string* error);
    // "schema"."table" (the schema when the catalog gives one). Empty when
    // the driver quotes nothing and a name is not a plain identifier.
    std::string QualifiedName(const TableRow& row);

    struct Impl;
    Impl* GetImpl() const { return m_p.get(); }

private:
    std::unique_ptr<Impl> m_p;
};

// ---- A snapshot of a query's rows ----

// All rows of a statement fetched at open as texts (NULL reads as empty).
class Snapshot {
public:
    // False with the driver's message in *error.
    bool Open(Connection& connection, const std::string& sql, std::string* error);
    void Close();
    int RowCount() const { return m_columns ? int(m_cells.size() / size_t(m_columns)) : 0; }
    int ColumnCount() const { return m_columns; }
    const std::vector<std::string>& ColumnNames() const { return m_names; }
    // Index of the column named `name` (exact, then without case); -1 when none.
    int FindColumn(const std::string& name) const;
    // Cell text of row 0.. and column 0..; empty outside.
    const std::string& Cell(int row, int column) const;

private:
    int m_columns = 0;
    std::vector<std::string> m_names;
    std::vector<std::string> m_cells;  // row-major
};

// ---- The catalog recordsets of the database setup dialog ----

// The tables and views of a data source, walked as rows.
class CTables {
public:
    explicit CTables(Connection* db = nullptr) : m_pDatabase(db) {}
    // Filters; empty ones are not passed.
    std::string m_strQualifierParam, m_strOwnerParam, m_strNameParam, m_strTypeParam;
    // The current row.
    std::string m_strQualifier, m_strOwner, m_strName, m_strType, m_strRemarks;

    bool Open(std::string* error = nullptr);
    bool IsEOF() const { return m_nRow >= m_rows.size(); }
    void MoveNext();
    void Close();
    Connection* m_pDatabase;

private:
    void Load();
    std::vector<TableRow> m_rows;
    size_t m_nRow = 0;
};

// The columns of one table, walked as rows.
class CColumns {
public:
    explicit CColumns(Connection* db = nullptr) : m_pDatabase(db) {}
    std::string m_strQualifierParam, m_strOwnerParam, m_strTableNameParam, m_strColumnNameParam;
    std::string m_strQualifier, m_strOwner, m_strTableName, m_strColumnName;
    int m_nDataType = 0;
    std::string m_strTypeName;
    long m_nPrecision = 0, m_nLength = 0;
    int m_nScale = 0, m_nRadix = 0, m_nNullable = 0;

    bool Open(std::string* error = nullptr);
    bool IsEOF() const { return m_nRow >= m_rows.size(); }
    void MoveNext();
    void Close();
    Connection* m_pDatabase;

private:
    void Load();
    std::vector<ColumnRow> m_rows;
    size_t m_nRow = 0;
};

}  // namespace odbc
