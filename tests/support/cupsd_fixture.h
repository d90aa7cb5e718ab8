// A private CUPS scheduler for tests: its own configuration, cache, spool and
// log folders in a temporary folder, listening on a Unix socket only, with the
// client library pointed at it (CUPS_SERVER and cupsSetServer). Queues are made
// with lpadmin; a ByteSink on 127.0.0.1 keeps what socket:// queues send.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PrivateCupsd {
public:
    // Starts cupsd; null (with the reason in *error) when it cannot run here.
    static std::unique_ptr<PrivateCupsd> Start(std::string* error = nullptr);
    ~PrivateCupsd();  // stops the server, restores the client setting and removes the folder

    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    const std::string& Root() const { return m_root; }
    const std::string& SocketPath() const { return m_socket; }

    // lpadmin -p NAME -E -v URI -P PPD, with extra "-o name=value" options. True on
    // success; the tool's output goes to *output. PPD files should say
    // *cupsSNMPSupplies: False, or the socket backend waits seconds for SNMP answers.
    bool AddQueue(const std::string& name, const std::string& uri, const std::string& ppdPath,
                  const std::vector<std::string>& options = {}, std::string* output = nullptr);
    // lpadmin -p NAME -E -v URI -m raw, with extra "-o name=value" options.
    bool AddRawQueue(const std::string& name, const std::string& uri, const std::vector<std::string>& options = {},
                     std::string* output = nullptr);
    bool DeleteQueue(const std::string& name);
    // Deletes every queue of the server.
    bool DeleteAllQueues();
    bool SetDefault(const std::string& name);
    bool Enable(const std::string& name);   // cupsenable + cupsaccept
    bool Disable(const std::string& name);  // cupsdisable
    bool Reject(const std::string& name);   // cupsreject

    // Ends the scheduler at once (SIGKILL), as a crash would; its queues, jobs
    // and folders stay for Restart, its running backends until the server stops.
    void Kill();
    // Starts the scheduler again on the same folders and socket.
    bool Restart(std::string* error = nullptr);

    // The scheduler's error log (for failure messages).
    std::string ErrorLog() const;

    // Runs a program with the client environment; its exit code (-1 when it did not run).
    static int Run(const std::vector<std::string>& argv, std::string* output = nullptr);

private:
    PrivateCupsd() = default;
    bool Launch(std::string* error);
    bool Exec(std::string* error);  // starts cupsd on the prepared folders and waits for its socket
    void Stop();

    std::string m_root;
    std::string m_socket;
    int m_pid = -1;
    std::vector<int> m_orphans;  // backends left by Kill
    bool m_hadServerEnv = false;
    std::string m_oldServerEnv;
    bool m_hadServerRootEnv = false;
    std::string m_oldServerRootEnv;
};

// A TCP listener on 127.0.0.1 that keeps every byte it receives, for the
// device URI socket://127.0.0.1:PORT.
class ByteSink {
public:
    ByteSink();  // binds to a free port; Port() is 0 when that failed
    ~ByteSink();
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

    int Port() const { return m_port; }
    std::string Uri() const;  // socket://127.0.0.1:PORT

    // All bytes received so far (over every connection).
    std::string Bytes() const;
    // The connections that have ended, with their bytes.
    std::vector<std::string> Documents() const;
    void Clear();
    // Waits until `count` connections have ended (true) or the timeout passed.
    bool WaitForDocuments(size_t count, int timeoutMs = 10000) const;

private:
    void Loop();

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    std::string m_current;  // bytes of open connections
    std::vector<std::string> m_documents;
};

// Test base with one private cupsd per suite.
class CupsdTest : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    static PrivateCupsd* Server() { return s_server.get(); }
    // A PPD file of tests/data/ppd.
    static std::string PpdPath(const std::string& file);

private:
    static std::unique_ptr<PrivateCupsd> s_server;
    static std::string s_error;
};
