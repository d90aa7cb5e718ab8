// Connections, catalog calls and snapshots over unixODBC's wide-character API.
#include "platform/odbc/odbc.h"

#include "platform/codepage.h"

#include <QString>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace odbc {

namespace {

// The casts between SQLWCHAR and char16_t in Wide, W and Narrow depend on this. With a four-byte
// SQLWCHAR they would misread each text, so the build stops instead.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide characters are UTF-16");

// Code page text to the driver manager's wide text (null-terminated).
std::u16string Wide(const std::string& text)
{
    // The size counts UTF-16 units, so a character outside the basic plane counts as two and is
    // copied whole.
    const QString q = CodePageToQString(text);
    return std::u16string(reinterpret_cast<const char16_t*>(q.utf16()), size_t(q.size()));
}

// The pointer aims into s, so s must stay alive and unchanged until the ODBC call returns. The
// string's own terminator is what lets callers pass SQL_NTS.
SQLWCHAR* W(std::u16string& s) { return reinterpret_cast<SQLWCHAR*>(s.data()); }

std::string Narrow(const SQLWCHAR* text, size_t length)
{
    // The length is in UTF-16 units, not bytes; callers holding a byte count divide it first.
    return QStringToCodePage(QString::fromUtf16(reinterpret_cast<const char16_t*>(text), qsizetype(length)));
}

std::string Narrow(const SQLWCHAR* text)
{
    // Needs a terminated buffer. Callers zero-fill theirs, so a buffer the driver left untouched
    // reads as an empty text.
    size_t n = 0;
    while (text[n])
        ++n;
    return Narrow(text, n);
}

// SQL_NO_DATA and SQL_STILL_EXECUTING are not Ok, so code that expects them tests for them by
// name. SQL_SUCCESS_WITH_INFO passes here although it can mean a cut-off value, which is why
// GetText looks at the exact code again.
bool Ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// The diagnostics of a handle: "[state] message" lines; *state the first state.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle, std::string* firstState = nullptr)
{
    std::string out;
    // Diagnostic records are numbered from 1. The loop ends at the first number without a record,
    // and after 19 at the latest.
    for (SQLSMALLINT i = 1; i < 20; ++i) {
        // An SQLSTATE has five characters; the sixth place holds the terminator.
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        if (!Ok(SQLGetDiagRecW(type, handle, i, state, &native, message, SQLSMALLINT(std::size(message)), &length)))
            break;
        const std::string s = Narrow(state);
        if (i == 1 && firstState)
            *firstState = s;
        if (!out.empty())
            out += "\n";
        // The driver reports the full message length even when it had to cut the text, so the
        // length is held between 0 and 1023. A message of 3000 characters gives its first 1023.
        out += "[" + s + "] " + Narrow(message, std::min<size_t>(size_t(std::max<SQLSMALLINT>(length, 0)),
                                                                 std::size(message) - 1));
    }
    return out.empty() ? std::string("The driver reported an error without a message.") : out;
}

// One environment serves both list functions and every connection. It is made at first use and
// kept from then on.
SQLHENV g_env = SQL_NULL_HENV;

SQLHENV Environment()
{
    if (g_env == SQL_NULL_HENV) {
        SQLHENV env = SQL_NULL_HENV;
        if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
            return SQL_NULL_HENV;
        // The ODBC version has to be declared before a connection handle can be allocated from the
        // environment. g_env is set only after that, and a failed allocation leaves it null, so
        // the next call tries again.
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        g_env = env;
    }
    return g_env;
}

// Reads column `c` of the current row as text; false at an error. NULL is empty.
bool GetText(SQLHSTMT stmt, SQLUSMALLINT c, std::string& out)
{
    // Long values arrive in pieces: each SQLGetData call on the same column continues where the
    // last one stopped. A text of 5000 characters comes as 2047, 2047 and 906. On NULL or an
    // error, out stays empty, and only the return value tells the two apart.
    out.clear();
    SQLWCHAR buffer[2048];
    std::u16string collected;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN r = SQLGetData(stmt, c, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
        // The driver answers so when the whole value has already been handed over; what was
        // collected is the result.
        if (r == SQL_NO_DATA)
            break;
        if (!Ok(r))
            return false;
        if (indicator == SQL_NULL_DATA)
            return true;
        // One place of the buffer goes to the terminator the driver writes after each piece, so
        // 2047 characters are usable.
        const size_t capacity = std::size(buffer) - 1;
        size_t got = capacity;
        // The indicator gives the bytes left before this call, or SQL_NO_TOTAL when the driver
        // cannot tell. Less than a full buffer means this is the last piece: 1812 bytes are 906
        // characters. Otherwise the buffer is full.
        if (indicator != SQL_NO_TOTAL && size_t(indicator) / sizeof(SQLWCHAR) < capacity)
            got = size_t(indicator) / sizeof(SQLWCHAR);
        collected.append(reinterpret_cast<const char16_t*>(buffer), got);
        // Plain success means nothing was cut off. With SQL_SUCCESS_WITH_INFO the loop asks again.
        if (r == SQL_SUCCESS)
            break;
    }
    // Converted once at the end, because a surrogate pair may be split between two pieces and
    // neither half converts by itself.
    out = QStringToCodePage(QString::fromUtf16(collected.data(), qsizetype(collected.size())));
    return true;
}

int GetInt(SQLHSTMT stmt, SQLUSMALLINT c)
{
    SQLINTEGER v = 0;
    SQLLEN indicator = 0;
    // NULL and a failed read both give 0, so a 0 in a catalog row can also mean that the driver
    // gave no value.
    if (!Ok(SQLGetData(stmt, c, SQL_C_SLONG, &v, sizeof v, &indicator)) || indicator == SQL_NULL_DATA)
        return 0;
    return int(v);
}

std::string Lower(std::string s)
{
    // The cast is needed because code page bytes above 127 are negative where char is signed, and
    // std::tolower is undefined for those.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A statement handle freed with its scope.
struct Statement {
    // Stays null when the allocation fails, so each user tests it before the first call. The
    // driver's reason is then on the connection handle, as there is no statement to ask.
    SQLHSTMT h = SQL_NULL_HSTMT;
    explicit Statement(SQLHDBC dbc)
    {
        if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h)))
            h = SQL_NULL_HSTMT;
    }
    ~Statement()
    {
        if (h != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
    // A copy would free the same handle a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
};

// An argument of a catalog call: null for an empty text.
struct CatalogArg {
    // Held as a member because Ptr points into it: the object has to outlive the catalog call,
    // including its repeats.
    std::u16string text;
    bool empty;
    explicit CatalogArg(const std::string& s) : text(Wide(s)), empty(s.empty()) {}
    // A null pointer leaves the argument out of the search. An empty string would be a condition
    // of its own, such as only tables without a schema.
    SQLWCHAR* Ptr() { return empty ? nullptr : W(text); }
    SQLSMALLINT Len() const { return empty ? 0 : SQLSMALLINT(SQL_NTS); }
};

}  // namespace

// ---- Lists of the driver manager ----

std::vector<std::pair<std::string, std::string>> ListDataSources()
{
    std::vector<std::pair<std::string, std::string>> out;
    SQLHENV env = Environment();
    if (env == SQL_NULL_HENV)
        return out;
    // The driver manager remembers the position in the list. Starting with SQL_FETCH_FIRST gives
    // each call the full list, wherever an earlier one stopped.
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLWCHAR name[SQL_MAX_DSN_LENGTH + 1] = {};
        SQLWCHAR description[512] = {};
        SQLSMALLINT nameLength = 0, descriptionLength = 0;
        const SQLRETURN r = SQLDataSourcesW(env, direction, name, SQLSMALLINT(std::size(name)), &nameLength,
                                            description, SQLSMALLINT(std::size(description)), &descriptionLength);
        // The end of the list and an error both stop here, and the caller gets the entries read so
        // far.
        if (!Ok(r))
            break;
        out.emplace_back(Narrow(name), Narrow(description));
        direction = SQL_FETCH_NEXT;
    }
    return out;
}

std::vector<std::string> ListDrivers()
{
    std::vector<std::string> out;
    SQLHENV env = Environment();
    if (env == SQL_NULL_HENV)
        return out;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        // Declared inside the loop so that each round starts from zeroed buffers and no text of
        // the previous driver remains.
        SQLWCHAR name[512] = {};
        SQLWCHAR attributes[2048] = {};
        SQLSMALLINT nameLength = 0, attributesLength = 0;
        const SQLRETURN r = SQLDriversW(env, direction, name, SQLSMALLINT(std::size(name)), &nameLength, attributes,
                                        SQLSMALLINT(std::size(attributes)), &attributesLength);
        if (!Ok(r))
            break;
        out.push_back(Narrow(name));
        direction = SQL_FETCH_NEXT;
    }
    return out;
}

// ---- Connection ----

struct Connection::Impl {
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    // Kept apart from the text because an empty quote is a valid answer that should not be asked
    // for again.
    bool quoteKnown = false;
    std::string quote;
};

Connection::Connection() : m_p(std::make_unique<Impl>()) {}

// Disconnects while Impl still exists; the unique_ptr would release only the memory, not the ODBC
// handle.
Connection::~Connection() { Close(); }

// Tells the outcome of the last Open or Close; the server is not asked whether the link is still
// up.
bool Connection::IsOpen() const { return m_p->connected; }

bool Connection::Open(const std::string& connect, std::string* error, bool* authFailed)
{
    // The old connection is given up first, so after a failed Open nothing is connected, even if
    // something was before.
    Close();
    if (authFailed)
        *authFailed = false;
    SQLHENV env = Environment();
    if (env == SQL_NULL_HENV) {
        if (error)
            *error = "The ODBC driver manager cannot be started.";
        return false;
    }
    if (!Ok(SQLAllocHandle(SQL_HANDLE_DBC, env, &m_p->dbc))) {
        // Back to null so that Close does not try to free it. Without a connection handle, the
        // diagnostics come from the environment.
        m_p->dbc = SQL_NULL_HDBC;
        if (error)
            *error = Diagnostics(SQL_HANDLE_ENV, env);
        return false;
    }
    // Both attributes are set ahead of SQLDriverConnectW, since the login timeout of 15 seconds
    // counts only for a login still to come.
    SQLSetConnectAttr(m_p->dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
    SQLSetConnectAttr(m_p->dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
    std::u16string text = Wide(connect);
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    // SQL_DRIVER_NOPROMPT turns missing details into an error rather than a dialog. The completed
    // string the driver writes to out is not used.
    const SQLRETURN r = SQLDriverConnectW(m_p->dbc, nullptr, W(text), SQL_NTS, out, SQLSMALLINT(std::size(out)),
                                          &outLength, SQL_DRIVER_NOPROMPT);
    if (!Ok(r)) {
        std::string state;
        // Read before the handle is freed below, because the diagnostics belong to it.
        const std::string message = Diagnostics(SQL_HANDLE_DBC, m_p->dbc, &state);
        // Only the first two characters, the class of the SQLSTATE, are compared, so 28000 matches
        // and 08001 does not.
        if (authFailed && state.rfind("28", 0) == 0)
            *authFailed = true;
        // psqlODBC reports a refused password under a general state.
        if (authFailed && Lower(message).find("password") != std::string::npos)
            *authFailed = true;
        if (error)
            *error = message;
        // Freed without SQLDisconnect, as no connection was made.
        SQLFreeHandle(SQL_HANDLE_DBC, m_p->dbc);
        m_p->dbc = SQL_NULL_HDBC;
        return false;
    }
    m_p->connected = true;
    return true;
}

void Connection::Close()
{
    if (m_p->dbc != SQL_NULL_HDBC) {
        // ODBC refuses to free a handle that is still connected, so the disconnect comes first.
        if (m_p->connected)
            SQLDisconnect(m_p->dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_p->dbc);
    }
    m_p->dbc = SQL_NULL_HDBC;
    m_p->connected = false;
    // The next connection may use another driver with another quote character, so the remembered
    // one is dropped.
    m_p->quoteKnown = false;
    m_p->quote.clear();
}

namespace {

std::string InfoText(SQLHDBC dbc, SQLUSMALLINT what)
{
    // SQLGetInfoW counts bytes both ways, unlike SQLGetDiagRecW, which counts characters. A quote
    // character reported as 2 bytes is therefore 1 character, and a longer answer is held to 255.
    // A failed call gives an empty text.
    SQLWCHAR buffer[256] = {};
    SQLSMALLINT length = 0;
    if (!Ok(SQLGetInfoW(dbc, what, buffer, sizeof buffer, &length)))
        return {};
    return Narrow(buffer, std::min<size_t>(size_t(std::max<SQLSMALLINT>(length, 0)) / sizeof(SQLWCHAR),
                                           std::size(buffer) - 1));
}

}  // namespace

std::string Connection::QuoteChar()
{
    if (!m_p->connected)
        return {};
    if (!m_p->quoteKnown) {
        // A failed query also gives an empty text and is remembered as no quoting until Close.
        std::string q = InfoText(m_p->dbc, SQL_IDENTIFIER_QUOTE_CHAR);
        // A blank means the driver does not quote identifiers.
        if (q == " ")
            q.clear();
        m_p->quote = q;
        m_p->quoteKnown = true;
    }
    return m_p->quote;
}

// Asked anew at each call; empty when closed or when the driver gives no answer.
std::string Connection::DbmsName() { return m_p->connected ? InfoText(m_p->dbc, SQL_DBMS_NAME) : std::string(); }

std::string Connection::ServerName() { return m_p->connected ? InfoText(m_p->dbc, SQL_SERVER_NAME) : std::string(); }

std::string Connection::QuoteIdentifier(const std::string& name)
{
    // Quotes inside the name are doubled so that they cannot end the identifier: with the quote
    // character ", the name a"b becomes "a""b". The whole quote text is compared and skipped, so a
    // quote of several characters works too. Without a quote the name is returned as it is, which
    // is why QualifiedName checks such names itself.
    const std::string q = QuoteChar();
    if (q.empty())
        return name;
    std::string out = q;
    for (size_t i = 0; i < name.size();) {
        if (name.compare(i, q.size(), q) == 0) {
            out += q + q;
            i += q.size();
        } else {
            out += name[i++];
        }
    }
    return out + q;
}

std::string Connection::QualifiedName(const TableRow& row)
{
    // Without quotes the name enters the SQL text as it stands, so it must be letters, digits and
    // underscores and not start with a digit: sales_2024 passes, 2024_sales and "my table" do not.
    // Callers have to treat an empty result as a refusal.
    if (QuoteChar().empty()) {
        // A driver that quotes nothing gets plain identifiers only.
        auto plain = [](const std::string& s) {
            if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0])))
                return false;
            return std::all_of(s.begin(), s.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
            });
        };
        // An empty owner is accepted because it is left out of the result.
        if (!plain(row.name) || (!row.owner.empty() && !plain(row.owner)))
            return {};
    }
    // Each part is quoted by itself; the dot has to stay outside the quotes to separate schema and
    // table. The row's qualifier is not used.
    return row.owner.empty() ? QuoteIdentifier(row.name) : QuoteIdentifier(row.owner) + "." + QuoteIdentifier(row.name);
}

bool Connection::Tables(std::vector<TableRow>& out, const std::string& qualifier, const std::string& owner,
                        const std::string& name, const std::string& type, std::string* error)
{
    // Emptied before the first check, so an early failure never leaves rows of a previous call. A
    // failure while reading a row leaves the rows before it.
    out.clear();
    if (!m_p->connected) {
        if (error)
            *error = "The database is not connected.";
        return false;
    }
    Statement st(m_p->dbc);
    if (st.h == SQL_NULL_HSTMT) {
        if (error)
            *error = Diagnostics(SQL_HANDLE_DBC, m_p->dbc);
        return false;
    }
    // These live outside the loop because a call that is still executing must be repeated with the
    // same arguments.
    CatalogArg q(qualifier), o(owner), n(name), t(type);
    SQLRETURN r;
    do
        r = SQLTablesW(st.h, q.Ptr(), q.Len(), o.Ptr(), o.Len(), n.Ptr(), n.Len(), t.Ptr(), t.Len());
    while (r == SQL_STILL_EXECUTING);
    if (!Ok(r)) {
        if (error)
            *error = Diagnostics(SQL_HANDLE_STMT, st.h);
        return false;
    }
    while (Ok(SQLFetch(st.h))) {
        TableRow row;
        // The positions are those ODBC fixes for the SQLTables result. They are read in rising
        // order, since many drivers do not let SQLGetData go back to an earlier column.
        if (!GetText(st.h, 1, row.qualifier) || !GetText(st.h, 2, row.owner) || !GetText(st.h, 3, row.name) ||
            !GetText(st.h, 4, row.type) || !GetText(st.h, 5, row.remarks)) {
            if (error)
                *error = Diagnostics(SQL_HANDLE_STMT, st.h);
            return false;
        }
        out.push_back(std::move(row));
    }
    return true;
}

bool Connection::Columns(std::vector<ColumnRow>& out, const std::string& qualifier, const std::string& owner,
                         const std::string& table, const std::string& column, std::string* error)
{
    out.clear();
    if (!m_p->connected) {
        if (error)
            *error = "The database is not connected.";
        return false;
    }
    // One SQLColumnsW attempt. Each has its own statement, so the identifier setting of the first
    // does not carry over to the second.
    auto run = [&](bool identifiers, const std::string& o, const std::string& t, const std::string& c,
                   std::vector<ColumnRow>& rows) {
        Statement st(m_p->dbc);
        if (st.h == SQL_NULL_HSTMT)
            return false;
        // With this attribute the arguments are names instead of search patterns. A driver that
        // refuses it makes the attempt fail, and the escaped patterns are tried.
        if (identifiers &&
            !Ok(SQLSetStmtAttr(st.h, SQL_ATTR_METADATA_ID, reinterpret_cast<SQLPOINTER>(SQL_TRUE), 0)))
            return false;
        // The qualifier goes in unchanged both times; only the other three are quoted or escaped.
        CatalogArg qa(qualifier), oa(o), ta(t), ca(c);
        SQLRETURN r;
        do
            r = SQLColumnsW(st.h, qa.Ptr(), qa.Len(), oa.Ptr(), oa.Len(), ta.Ptr(), ta.Len(), ca.Ptr(), ca.Len());
        while (r == SQL_STILL_EXECUTING);
        if (!Ok(r)) {
            if (error)
                *error = Diagnostics(SQL_HANDLE_STMT, st.h);
            return false;
        }
        while (Ok(SQLFetch(st.h))) {
            // Columns 1 to 11 of the SQLColumns result, again in rising order. Numbers that do not
            // apply, such as the scale of a text column, come as NULL and read as 0.
            ColumnRow row;
            GetText(st.h, 1, row.qualifier);
            GetText(st.h, 2, row.owner);
            GetText(st.h, 3, row.table);
            GetText(st.h, 4, row.name);
            row.dataType = GetInt(st.h, 5);
            GetText(st.h, 6, row.typeName);
            row.precision = GetInt(st.h, 7);
            row.length = GetInt(st.h, 8);
            row.scale = GetInt(st.h, 9);
            row.radix = GetInt(st.h, 10);
            row.nullable = GetInt(st.h, 11);
            rows.push_back(std::move(row));
        }
        return true;
    };
    auto exact = [&](std::vector<ColumnRow>& rows) {
        // Only the table asked for, whatever the driver read as a pattern.
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const ColumnRow& r) {
                                      // The comparison heeds case, and an empty owner or column
                                      // sets no condition. If the pattern A_B also brought in AXB,
                                      // its rows go here.
                                      return r.table != table || (!owner.empty() && r.owner != owner) ||
                                             (!column.empty() && r.name != column);
                                  }),
                   rows.end());
    };
    // Names as identifiers: quoted, so the driver neither folds their case
    // nor reads '_' and '%' as patterns.
    std::vector<ColumnRow> rows;
    const std::string quote = QuoteChar();
    // An empty name stays empty instead of becoming a pair of quotes, so that CatalogArg still
    // leaves it out.
    auto asIdentifier = [&](const std::string& s) { return s.empty() || quote.empty() ? s : QuoteIdentifier(s); };
    if (run(true, asIdentifier(owner), asIdentifier(table), asIdentifier(column), rows))
        exact(rows);
    // Also reached when the first attempt worked but no row passed the exact check, so a table
    // that does not exist costs two catalog calls.
    if (rows.empty()) {
        // A driver without identifier arguments: the pattern characters escaped.
        const std::string escape = InfoText(m_p->dbc, SQL_SEARCH_PATTERN_ESCAPE);
        // With a backslash as the escape, my_table becomes my\_table. The escape character itself
        // is escaped too, or it would act on the character after it. A driver without one gets the
        // name as it is, and the exact check drops what else matches.
        auto escaped = [&](const std::string& s) {
            if (escape.empty())
                return s;
            std::string e;
            for (char ch : s) {
                if (ch == '_' || ch == '%' || escape.find(ch) == 0)
                    e += escape;
                e += ch;
            }
            return e;
        };
        std::vector<ColumnRow> plain;
        // This attempt decides: if it fails, so does Columns, and out stays empty.
        if (!run(false, escaped(owner), escaped(table), escaped(column), plain))
            return false;
        exact(plain);
        rows = std::move(plain);
    }
    // Success with no rows means that no listed column matched, not that the call failed.
    out = std::move(rows);
    return true;
}

bool Connection::FindTable(const std::string& name, TableRow* row, std::string* error)
{
    // The whole catalog is fetched and compared here, so the driver cannot read '_' or '%' in the
    // name as a pattern, and case counts.
    std::vector<TableRow> rows;
    if (!Tables(rows, "", "", "", "", error))
        return false;
    const TableRow* best = nullptr;
    // The lower number wins. Types are compared as whole words, so SYSTEM TABLE ranks 2, behind a
    // view.
    auto rank = [](const TableRow& r) {
        const std::string t = Lower(r.type);
        return t == "table" ? 0 : t == "view" ? 1 : 2;
    };
    for (const TableRow& r : rows) {
        if (r.name != name)
            continue;
        // Only a strictly better rank replaces the choice; among equals the first one listed
        // stays.
        if (!best || rank(r) < rank(*best))
            best = &r;
    }
    // Tried only when no table has the full text as its name, so a table really named "a.b" comes
    // before table b in schema a. Joining the listed parts, rather than splitting the name, also
    // copes with dots inside them.
    if (!best) {
        // "schema.table" as the name of a listed table in a listed schema.
        for (const TableRow& r : rows)
            if (!r.owner.empty() && r.owner + "." + r.name == name && (!best || rank(r) < rank(*best)))
                best = &r;
    }
    if (!best) {
        if (error)
            *error = "The table \"" + name + "\" is not in the data source's catalog.";
        return false;
    }
    // The row is optional, so a caller can ask just whether the table exists. It is a copy, as
    // best points into the local list.
    if (row)
        *row = *best;
    return true;
}

// ---- Snapshot ----

bool Snapshot::Open(Connection& connection, const std::string& sql, std::string* error)
{
    // From here until the end, results are collected in locals, so any failure leaves an empty
    // snapshot, not half of one.
    Close();
    Connection::Impl* c = connection.GetImpl();
    if (!c->connected) {
        if (error)
            *error = "The database is not connected.";
        return false;
    }
    // Freed on return. The cells are copies, so the snapshot stays usable after the connection
    // closes.
    Statement st(c->dbc);
    if (st.h == SQL_NULL_HSTMT) {
        if (error)
            *error = Diagnostics(SQL_HANDLE_DBC, c->dbc);
        return false;
    }
    std::u16string text = Wide(sql);
    SQLRETURN r;
    do
        r = SQLExecDirectW(st.h, W(text), SQL_NTS);
    while (r == SQL_STILL_EXECUTING);
    // An UPDATE or DELETE that touches no row answers SQL_NO_DATA. That is let through here, and
    // the column count below decides.
    if (!Ok(r) && r != SQL_NO_DATA) {
        if (error)
            *error = Diagnostics(SQL_HANDLE_STMT, st.h);
        return false;
    }
    SQLSMALLINT columns = 0;
    // Refusing a result without columns also keeps m_columns above zero for an open snapshot;
    // RowCount divides by it.
    if (!Ok(SQLNumResultCols(st.h, &columns)) || columns <= 0) {
        if (error)
            *error = "The statement returned no columns.";
        return false;
    }
    std::vector<std::string> names;
    // ODBC numbers columns from 1, the snapshot from 0: column 1 becomes names[0].
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(columns); ++i) {
        SQLWCHAR name[512] = {};
        SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeColW(st.h, i, name, SQLSMALLINT(std::size(name)), &length, &type, &size, &digits, &nullable);
        names.push_back(Narrow(name));
    }
    std::vector<std::string> cells;
    std::string cell;
    for (;;) {
        r = SQLFetch(st.h);
        if (r == SQL_NO_DATA)
            break;
        if (!Ok(r)) {
            if (error)
                *error = Diagnostics(SQL_HANDLE_STMT, st.h);
            return false;
        }
        // Each row adds exactly one cell per column, NULL included as an empty text; the index
        // calculation in Cell depends on it.
        for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(columns); ++i) {
            if (!GetText(st.h, i, cell)) {
                if (error)
                    *error = Diagnostics(SQL_HANDLE_STMT, st.h);
                return false;
            }
            cells.push_back(cell);
        }
    }
    m_columns = columns;
    m_names = std::move(names);
    m_cells = std::move(cells);
    return true;
}

void Snapshot::Close()
{
    m_columns = 0;
    m_names.clear();
    m_cells.clear();
    // clear alone keeps the capacity, which could be large after a big result.
    m_cells.shrink_to_fit();
}

int Snapshot::FindColumn(const std::string& name) const
{
    // The exact pass goes first so that ID and id in one result can both be reached. In either
    // pass the leftmost match wins.
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name)
            return int(i);
    const std::string lower = Lower(name);
    for (size_t i = 0; i < m_names.size(); ++i)
        if (Lower(m_names[i]) == lower)
            return int(i);
    return -1;
}

const std::string& Snapshot::Cell(int row, int column) const
{
    // Static, because the function returns a reference that must outlive the call.
    static const std::string empty;
    if (row < 0 || column < 0 || column >= m_columns || row >= RowCount())
        return empty;
    // With 3 columns, row 2 and column 1 are at 2 * 3 + 1 = 7. The reference holds until the next
    // Open or Close.
    return m_cells[size_t(row) * size_t(m_columns) + size_t(column)];
}

// ---- Catalog recordsets ----

bool CTables::Open(std::string* error)
{
    // Puts the walk back at the first row and empties the fields, while the filters set by the
    // caller stay.
    Close();
    if (!m_pDatabase)
        return false;
    if (!m_pDatabase->Tables(m_rows, m_strQualifierParam, m_strOwnerParam, m_strNameParam, m_strTypeParam, error))
        return false;
    // The fields already hold the first row when Open returns, so callers read first and then call
    // MoveNext. An empty list is at IsEOF at once.
    Load();
    return true;
}

void CTables::MoveNext()
{
    // The index stops one past the last row, so further calls do no harm and IsEOF stays true.
    if (m_nRow < m_rows.size())
        ++m_nRow;
    Load();
}

void CTables::Close()
{
    m_rows.clear();
    m_nRow = 0;
    Load();
}

void CTables::Load()
{
    // Past the end an empty row is loaded, so the fields do not keep showing the last table.
    const TableRow row = m_nRow < m_rows.size() ? m_rows[m_nRow] : TableRow();
    m_strQualifier = row.qualifier;
    m_strOwner = row.owner;
    m_strName = row.name;
    m_strType = row.type;
    m_strRemarks = row.remarks;
}

bool CColumns::Open(std::string* error)
{
    Close();
    // Without a database the result is false and error is left untouched.
    if (!m_pDatabase)
        return false;
    if (!m_pDatabase->Columns(m_rows, m_strQualifierParam, m_strOwnerParam, m_strTableNameParam,
                              m_strColumnNameParam, error))
        return false;
    Load();
    return true;
}

void CColumns::MoveNext()
{
    // Same walk as in CTables: the index stops at the end, and Load then empties the fields.
    if (m_nRow < m_rows.size())
        ++m_nRow;
    Load();
}

void CColumns::Close()
{
    m_rows.clear();
    m_nRow = 0;
    Load();
}

void CColumns::Load()
{
    // The blank row also sets the numbers to 0, so no type or length of the last column remains.
    const ColumnRow row = m_nRow < m_rows.size() ? m_rows[m_nRow] : ColumnRow();
    m_strQualifier = row.qualifier;
    m_strOwner = row.owner;
    m_strTableName = row.table;
    m_strColumnName = row.name;
    m_nDataType = row.dataType;
    m_strTypeName = row.typeName;
    m_nPrecision = row.precision;
    m_nLength = row.length;
    m_nScale = row.scale;
    m_nRadix = row.radix;
    m_nNullable = row.nullable;
}

}  // namespace odbc
