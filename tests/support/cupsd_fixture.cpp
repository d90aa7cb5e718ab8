#include "cupsd_fixture.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const char* const kCupsd = "/usr/sbin/cupsd";

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    return bool(f);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool CanConnect(const std::string& socketPath)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

}  // namespace

int PrivateCupsd::Run(const std::vector<std::string>& argv, std::string* output)
{
    if (argv.empty())
        return -1;
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipefd[0]);
        close(pipefd[1]);
        return -1;
    }
    if (pid == 0) {
        dup2(pipefd[1], 1);
        dup2(pipefd[1], 2);
        close(pipefd[0]);
        close(pipefd[1]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(pipefd[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    close(pipefd[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::unique_ptr<PrivateCupsd> PrivateCupsd::Start(std::string* error)
{
    std::unique_ptr<PrivateCupsd> server(new PrivateCupsd);
    std::string why;
    if (!server->Launch(&why)) {
        if (error)
            *error = why;
        return nullptr;
    }
    return server;
}

bool PrivateCupsd::Launch(std::string* error)
{
    if (access(kCupsd, X_OK) != 0) {
        *error = "cupsd is not installed";
        return false;
    }
    const passwd* lp = getpwnam("lp");
    if (!lp) {
        *error = "no user lp";
        return false;
    }
    char tmpl[] = "/tmp/mx-cupsd-XXXXXX";
    if (!mkdtemp(tmpl)) {
        *error = "cannot make a temporary folder";
        return false;
    }
    m_root = tmpl;
    // The scheduler drops to lp for its filters and backends: they must reach the folders.
    chmod(m_root.c_str(), 0755);
    for (const char* sub : {"etc", "cache", "state", "spool", "tmp", "log"}) {
        const std::string dir = m_root + "/" + sub;
        mkdir(dir.c_str(), 0755);
    }
    const std::string tmpDir = m_root + "/tmp";
    if (chown(tmpDir.c_str(), 0, lp->pw_gid) != 0 || chmod(tmpDir.c_str(), 01770) != 0) {
        // Not root: cupsd could not switch to lp anyway.
    }
    m_socket = m_root + "/cups.sock";

    const std::string filesConf = m_root + "/etc/cups-files.conf";
    const std::string conf = m_root + "/etc/cupsd.conf";
    WriteFile(filesConf, "User lp\n"
                         "Group lp\n"
                         "SystemGroup root\n"
                         "ServerRoot " + m_root + "/etc\n"
                         "CacheDir " + m_root + "/cache\n"
                         "StateDir " + m_root + "/state\n"
                         "RequestRoot " + m_root + "/spool\n"
                         "TempDir " + m_root + "/tmp\n"
                         "ErrorLog " + m_root + "/log/error_log\n"
                         "AccessLog " + m_root + "/log/access_log\n"
                         "PageLog " + m_root + "/log/page_log\n"
                         "FileDevice No\n");
    WriteFile(conf, "LogLevel warn\n"
                    "Listen " + m_socket + "\n"
                    "Browsing No\n"
                    "BrowseLocalProtocols none\n"
                    "DefaultAuthType None\n"
                    "WebInterface No\n"
                    "JobRetryLimit 0\n"
                    "PreserveJobHistory No\n"
                    // Job files on disk at once, as after a crash the scheduler finds them.
                    "DirtyCleanInterval 0\n"
                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                    "<Policy default>\n"
                    "  JobPrivateAccess all\n  JobPrivateValues none\n"
                    "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                    "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                    "</Policy>\n");

    if (!Exec(error))
        return false;

    if (const char* old = getenv("CUPS_SERVER")) {
        m_hadServerEnv = true;
        m_oldServerEnv = old;
    }
    if (const char* old = getenv("CUPS_SERVERROOT")) {
        m_hadServerRootEnv = true;
        m_oldServerRootEnv = old;
    }
    setenv("CUPS_SERVER", m_socket.c_str(), 1);
    // The client reads lpoptions and client.conf from here, not from the system's folder.
    setenv("CUPS_SERVERROOT", (m_root + "/etc").c_str(), 1);
    unsetenv("LPDEST");
    unsetenv("PRINTER");
    cupsSetServer(m_socket.c_str());
    return true;
}

bool PrivateCupsd::Exec(std::string* error)
{
    const std::string filesConf = m_root + "/etc/cups-files.conf";
    const std::string conf = m_root + "/etc/cupsd.conf";
    const std::string logOut = m_root + "/log/cupsd.out";
    const pid_t pid = fork();
    if (pid < 0) {
        *error = "fork failed";
        return false;
    }
    if (pid == 0) {
        const int fd = open(logOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", filesConf.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    m_pid = pid;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!CanConnect(m_socket)) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            *error = "cupsd ended at start: " + ReadFile(logOut) + ReadFile(m_root + "/log/error_log");
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            *error = "cupsd did not listen in time: " + ReadFile(m_root + "/log/error_log");
            return false;
        }
        usleep(20000);
    }
    return true;
}

// The processes whose parent is `parent` (from /proc).
static std::vector<int> ChildrenOf(int parent)
{
    std::vector<int> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = ReadFile(entry.path().string() + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        int ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent)
            out.push_back(std::atoi(name.c_str()));
    }
    return out;
}

void PrivateCupsd::Kill()
{
    if (m_pid <= 0)
        return;
    // Its backends outlive it, as they would after a crash; they are ended
    // when the server is stopped.
    for (int child : ChildrenOf(m_pid))
        m_orphans.push_back(child);
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

bool PrivateCupsd::Restart(std::string* error)
{
    if (m_pid > 0 || m_root.empty())
        return false;
    std::string why;
    const bool ok = Exec(&why);
    if (!ok && error)
        *error = why;
    return ok;
}

void PrivateCupsd::Stop()
{
    for (int pid : m_orphans)
        kill(pid, SIGKILL);
    m_orphans.clear();
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(m_pid, &status, WNOHANG) != m_pid) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            usleep(10000);
        }
        m_pid = -1;
    }
    if (m_hadServerEnv)
        setenv("CUPS_SERVER", m_oldServerEnv.c_str(), 1);
    else
        unsetenv("CUPS_SERVER");
    if (m_hadServerRootEnv)
        setenv("CUPS_SERVERROOT", m_oldServerRootEnv.c_str(), 1);
    else
        unsetenv("CUPS_SERVERROOT");
    cupsSetServer(nullptr);
    if (!m_root.empty()) {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
}

PrivateCupsd::~PrivateCupsd()
{
    Stop();
}

bool PrivateCupsd::AddQueue(const std::string& name, const std::string& uri, const std::string& ppdPath,
                            const std::vector<std::string>& options, std::string* output)
{
    std::vector<std::string> argv = {"lpadmin", "-p", name, "-E", "-v", uri, "-P", ppdPath};
    for (const std::string& o : options) {
        argv.push_back("-o");
        argv.push_back(o);
    }
    return Run(argv, output) == 0;
}

bool PrivateCupsd::AddRawQueue(const std::string& name, const std::string& uri,
                               const std::vector<std::string>& options, std::string* output)
{
    std::vector<std::string> argv = {"lpadmin", "-p", name, "-E", "-v", uri, "-m", "raw"};
    for (const std::string& o : options) {
        argv.push_back("-o");
        argv.push_back(o);
    }
    return Run(argv, output) == 0;
}

bool PrivateCupsd::DeleteQueue(const std::string& name)
{
    return Run({"lpadmin", "-x", name}) == 0;
}

bool PrivateCupsd::DeleteAllQueues()
{
    std::string out;
    Run({"lpstat", "-e"}, &out);
    std::istringstream lines(out);
    std::string name;
    bool ok = true;
    while (std::getline(lines, name)) {
        if (!name.empty())
            ok = DeleteQueue(name) && ok;
    }
    return ok;
}

bool PrivateCupsd::SetDefault(const std::string& name)
{
    return Run({"lpadmin", "-d", name}) == 0;
}

bool PrivateCupsd::Enable(const std::string& name)
{
    return Run({"cupsenable", name}) == 0 && Run({"cupsaccept", name}) == 0;
}

bool PrivateCupsd::Disable(const std::string& name)
{
    return Run({"cupsdisable", name}) == 0;
}

bool PrivateCupsd::Reject(const std::string& name)
{
    return Run({"cupsreject", name}) == 0;
}

std::string PrivateCupsd::ErrorLog() const
{
    return ReadFile(m_root + "/log/error_log");
}

// --- ByteSink ---

ByteSink::ByteSink()
{
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    if (m_listen < 0)
        return;
    const int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(m_listen, 8) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || pipe(m_wake) != 0) {
        close(m_listen);
        m_listen = -1;
        return;
    }
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Loop(); });
}

ByteSink::~ByteSink()
{
    if (m_thread.joinable()) {
        const char c = 'q';
        (void)!write(m_wake[1], &c, 1);
        m_thread.join();
    }
    for (int fd : {m_listen, m_wake[0], m_wake[1]}) {
        if (fd >= 0)
            close(fd);
    }
}

std::string ByteSink::Uri() const
{
    return "socket://127.0.0.1:" + std::to_string(m_port);
}

void ByteSink::Loop()
{
    std::map<int, std::string> open;
    for (;;) {
        std::vector<pollfd> fds = {{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (auto& [fd, bytes] : open)
            fds.push_back({fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            const int c = accept(m_listen, nullptr, nullptr);
            if (c >= 0)
                open[c];
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            char buf[8192];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            std::lock_guard<std::mutex> lock(m_mutex);
            if (n > 0) {
                open[fds[i].fd].append(buf, size_t(n));
                m_current.append(buf, size_t(n));
            } else {
                m_documents.push_back(open[fds[i].fd]);
                m_current.clear();
                for (auto& [fd, bytes] : open) {
                    if (fd != fds[i].fd)
                        m_current += bytes;
                }
                close(fds[i].fd);
                open.erase(fds[i].fd);
                m_cv.notify_all();
            }
        }
    }
    for (auto& [fd, bytes] : open)
        close(fd);
}

std::string ByteSink::Bytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string all;
    for (const std::string& d : m_documents)
        all += d;
    return all + m_current;
}

std::vector<std::string> ByteSink::Documents() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_documents;
}

void ByteSink::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_documents.clear();
}

bool ByteSink::WaitForDocuments(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_documents.size() >= count; });
}

// --- CupsdTest ---

std::unique_ptr<PrivateCupsd> CupsdTest::s_server;
std::string CupsdTest::s_error;

void CupsdTest::SetUpTestSuite()
{
    s_error.clear();
    s_server = PrivateCupsd::Start(&s_error);
}

void CupsdTest::TearDownTestSuite()
{
    s_server.reset();
}

void CupsdTest::SetUp()
{
    if (!s_server)
        GTEST_SKIP() << "no private cupsd: " << s_error;
}

std::string CupsdTest::PpdPath(const std::string& file)
{
    return std::string(MX_TEST_DATA_DIR) + "/ppd/" + file;
}
