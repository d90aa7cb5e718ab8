// Real data sources for tests: fixture files written by independent writers
// (Python's sqlite3, openpyxl, xlwt), a private unixODBC configuration
// (ODBCSYSINI and ODBCINI pointing at files of a temporary folder), and a
// private PostgreSQL server (initdb and pg_ctl in a temporary folder, reached
// on a Unix socket, run as an unprivileged user when the tests run as root).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mxtest {

// A temporary folder removed with its contents.
class TempFolder {
public:
    explicit TempFolder(const char* prefix = "mxds");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs tests/tools/datasource/make_fixtures.py with the arguments; true on success.
bool MakeFixture(const std::vector<std::string>& args, std::string* output = nullptr);
std::string WriteTextFile(const std::string& path, const std::string& bytes);

// A private ODBC configuration: the SQLite and PostgreSQL drivers registered
// under "SQLite3" and "PostgreSQL Unicode", and the data sources added before
// Install. Install sets ODBCSYSINI and ODBCINI for the process (once, before
// the first ODBC call).
class PrivateOdbc {
public:
    PrivateOdbc();
    // The driver file of a driver name; empty when it is not installed.
    static std::string DriverFile(const std::string& file);
    void AddDataSource(const std::string& name, const std::string& driver,
                       const std::map<std::string, std::string>& attributes);
    void Install();
    const std::string& Folder() const { return m_folder.Path(); }

private:
    TempFolder m_folder;
    std::string m_dataSources;
};

// A PostgreSQL server of its own.
class PrivatePostgres {
public:
    // Null (with the reason) when the server cannot run here.
    static std::unique_ptr<PrivatePostgres> Start(std::string* error);
    ~PrivatePostgres();
    const std::string& SocketFolder() const { return m_root; }
    int Port() const { return 5432; }
    // Runs SQL through psql as the superuser "mx" on database "postgres".
    bool Sql(const std::string& sql, std::string* output = nullptr);

private:
    PrivatePostgres() = default;
    std::string m_root;
    std::string m_bin;
    bool m_asNobody = false;
    bool m_started = false;
};

}  // namespace mxtest
