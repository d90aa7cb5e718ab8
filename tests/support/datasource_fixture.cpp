#include "support/datasource_fixture.h"

#include "support/cupsd_fixture.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mxtest {

namespace fs = std::filesystem;

TempFolder::TempFolder(const char* prefix)
{
    std::string templ = std::string("/tmp/") + prefix + "-XXXXXX";
    if (mkdtemp(templ.data()))
        m_path = templ;
}

TempFolder::~TempFolder()
{
    if (!m_path.empty()) {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
}

namespace {

std::string Python()
{
    // The system interpreter has the Debian modules (openpyxl, xlwt).
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

}  // namespace

bool MakeFixture(const std::vector<std::string>& args, std::string* output)
{
    std::vector<std::string> argv = {Python(), std::string(MX_SOURCE_DIR) + "/tests/tools/datasource/make_fixtures.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    return PrivateCupsd::Run(argv, output) == 0;
}

std::string WriteTextFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return path;
}

// ---- ODBC ----

PrivateOdbc::PrivateOdbc() : m_folder("mxodbc") {}

std::string PrivateOdbc::DriverFile(const std::string& file)
{
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/odbc/", "/usr/lib/aarch64-linux-gnu/odbc/", "/usr/lib/odbc/",
                            "/usr/local/lib/odbc/"}) {
        const std::string path = std::string(dir) + file;
        if (access(path.c_str(), R_OK) == 0)
            return path;
    }
    return {};
}

void PrivateOdbc::AddDataSource(const std::string& name, const std::string& driver,
                                const std::map<std::string, std::string>& attributes)
{
    m_dataSources += "[" + name + "]\nDriver=" + driver + "\n";
    for (const auto& [k, v] : attributes)
        m_dataSources += k + "=" + v + "\n";
    m_dataSources += "\n";
}

void PrivateOdbc::Install()
{
    std::string drivers;
    const std::string sqlite = DriverFile("libsqlite3odbc.so");
    if (!sqlite.empty())
        drivers += "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=" + sqlite + "\nDontDLClose=1\n\n";
    const std::string pg = DriverFile("psqlodbcw.so");
    if (!pg.empty())
        drivers += "[PostgreSQL Unicode]\nDescription=PostgreSQL ODBC driver (Unicode)\nDriver=" + pg + "\nDontDLClose=1\n\n";
    // Kept loaded, so that the leak checker can name what a driver leaves behind.
    for (const std::string& file : {sqlite, pg})
        if (!file.empty())
            dlopen(file.c_str(), RTLD_NOW | RTLD_NODELETE);
    WriteTextFile(m_folder.File("odbcinst.ini"), drivers);
    WriteTextFile(m_folder.File("odbc.ini"), "");
    WriteTextFile(m_folder.File("user-odbc.ini"), m_dataSources);
    setenv("ODBCSYSINI", m_folder.Path().c_str(), 1);
    setenv("ODBCINSTINI", "odbcinst.ini", 1);
    setenv("ODBCINI", m_folder.File("user-odbc.ini").c_str(), 1);
}

// ---- PostgreSQL ----

std::unique_ptr<PrivatePostgres> PrivatePostgres::Start(std::string* error)
{
    std::unique_ptr<PrivatePostgres> pg(new PrivatePostgres());
    for (const char* v : {"17", "16", "15", "14", "13"}) {
        const std::string bin = std::string("/usr/lib/postgresql/") + v + "/bin/";
        if (access((bin + "initdb").c_str(), X_OK) == 0) {
            pg->m_bin = bin;
            break;
        }
    }
    if (pg->m_bin.empty()) {
        if (error)
            *error = "PostgreSQL is not installed";
        return nullptr;
    }
    std::string templ = "/tmp/mxpg-XXXXXX";
    if (!mkdtemp(templ.data())) {
        if (error)
            *error = "no temporary folder";
        return nullptr;
    }
    pg->m_root = templ;
    // The server refuses to run as root.
    pg->m_asNobody = geteuid() == 0;
    if (pg->m_asNobody) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody || chown(templ.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            if (error)
                *error = "cannot hand the folder to the user nobody";
            return nullptr;
        }
    }
    auto as = [&](std::vector<std::string> argv) {
        if (pg->m_asNobody)
            argv.insert(argv.begin(), {"runuser", "-u", "nobody", "--"});
        return argv;
    };
    const std::string data = templ + "/data";
    std::string out;
    if (PrivateCupsd::Run(as({pg->m_bin + "initdb", "-D", data, "-U", "mx", "--auth=trust", "-E", "UTF8",
                              "--locale=C", "--no-sync", "--no-instructions"}),
                          &out) != 0) {
        if (error)
            *error = "initdb failed: " + out;
        return nullptr;
    }
    // One role logs in with a password; every other local login is trusted.
    WriteTextFile(data + "/pg_hba.conf", "local all pwuser scram-sha-256\nlocal all all trust\n");
    if (PrivateCupsd::Run(as({pg->m_bin + "pg_ctl", "-D", data, "-w", "-l", templ + "/log", "-o",
                              "-k " + templ + " -c listen_addresses= -p 5432 -F", "start"}),
                          &out) != 0) {
        if (error)
            *error = "pg_ctl start failed: " + out;
        return nullptr;
    }
    pg->m_started = true;
    // A test that dies does not leave its server behind: a watchdog stops it
    // once this process is gone.
    if (const pid_t watchdog = fork(); watchdog == 0) {
        setsid();
        const int null = open("/dev/null", O_RDWR);
        for (int fd : {0, 1, 2})
            dup2(null, fd);
        const std::string stop = pg->m_asNobody ? "runuser -u nobody -- " : "";
        const std::string script = "while kill -0 " + std::to_string(getppid()) + " 2>/dev/null; do sleep 1; done; " +
                                   stop + "'" + pg->m_bin + "pg_ctl' -D '" + data + "' -m immediate stop; rm -rf '" +
                                   templ + "'";
        execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pg;
}

PrivatePostgres::~PrivatePostgres()
{
    if (m_started) {
        std::vector<std::string> argv = {m_bin + "pg_ctl", "-D", m_root + "/data", "-m", "immediate", "-w", "stop"};
        if (m_asNobody)
            argv.insert(argv.begin(), {"runuser", "-u", "nobody", "--"});
        PrivateCupsd::Run(argv);
    }
    if (!m_root.empty()) {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
}

bool PrivatePostgres::Sql(const std::string& sql, std::string* output)
{
    return PrivateCupsd::Run({"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", m_root, "-p", "5432", "-U", "mx",
                              "-d", "postgres", "-c", sql},
                             output) == 0;
}

}  // namespace mxtest
