// Output channels: memory, file (written beside the target and renamed at a
// clean close) and raw spooler jobs through a private cupsd.
#include "print/channel.h"

#include "support/cupsd_fixture.h"
#include "model/mxapp.h"
#include "platform/cups/job_status.h"
#include "platform/settings.h"
#include "res/strings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drives CPrnChannel through its three kinds of sink and checks what each call returns, which
// error is kept and which bytes arrive. A test opens a channel, writes, may move on to a next
// document, then closes; a failure on the way must still show in the answer of the close. The file
// tests pass the target through process-wide settings, so their fixture points the settings store
// into a temporary folder and puts it back afterwards. The spooler tests add queues to a private
// server and read the delivered jobs from a listening sink.
std::string ReadAll(const std::string& path)
{
    // Binary mode keeps the CR LF pairs and NUL bytes the tests compare. A file that cannot be
    // opened gives an empty string, the same answer as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes it,
    // so the next statement in a test already finds the bytes on disk. Existing contents are
    // truncated.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Lists all names in a folder except the two dot entries, so that a temporary file left behind
// shows up. A folder that cannot be opened gives an empty list, just like an empty one.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    // readdir promises no order; sorting makes the result comparable with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(MemoryChannel, KeepsDocumentsAndTheFirstError)
{
    // A write before Open counts as a failure of the channel itself, so the test goes on with a
    // new one. An instance opens once, hence the fresh channel for each scenario.
    auto ch = CPrnChannel::MakeMemory();
    EXPECT_FALSE(ch->IsOpen());
    EXPECT_EQ(ch->Write("x", 1), 0);  // not open yet
    EXPECT_TRUE(ch->HasFailed());

    ch = CPrnChannel::MakeMemory();
    ASSERT_EQ(ch->Open(), PrnOpenOk);
    EXPECT_EQ(ch->Open(), PrnOpenFailed);  // once per channel
    ch = CPrnChannel::MakeMemory();
    ASSERT_EQ(ch->Open(), PrnOpenOk);
    // The starting value 99 shows that the write really stores a count: 3 after "^XA" here, and 0
    // after the refused write further down.
    uint32_t written = 99;
    EXPECT_EQ(ch->WriteString("^XA", &written), 1);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(ch->WriteText(std::string("^FD\0x", 5)), 1);  // a text goes whole, NUL and all
    EXPECT_EQ(ch->Write("", 0), 1);
    EXPECT_EQ(ch->NextDocument(), 1);
    // The length 4 takes in the NUL written in the literal. The two documents then have 3 + 5 = 8
    // bytes and 4 bytes.
    EXPECT_EQ(ch->Write("^XZ\0", 4), 1);
    EXPECT_EQ(ch->GetDocuments(), (std::vector<std::string>{std::string("^XA^FD\0x", 8), std::string("^XZ\0", 4)}));
    EXPECT_EQ(ch->Close(), 1);
    EXPECT_FALSE(ch->IsOpen());

    // The first error stays; later writes fail and the sink is not touched.
    ch = CPrnChannel::MakeMemory();
    // With a limit of 5 the first four bytes fit, and four more would make 8. The second write is
    // refused whole instead of being cut to the one byte that still fits, so the count is 0 and
    // the sink keeps "abcd".
    ch->SetFailAfter(5);
    ASSERT_EQ(ch->Open(), PrnOpenOk);
    EXPECT_EQ(ch->WriteString("abcd"), 1);
    EXPECT_EQ(ch->WriteString("efgh", &written), 0);
    EXPECT_EQ(written, 0u);
    const std::string first = ch->GetError();
    EXPECT_FALSE(first.empty());
    // Changing the limit does not revive the channel: the earlier failure alone makes the next
    // calls answer 0, and the error text stays the first one.
    ch->SetFailAfter(-1);
    EXPECT_EQ(ch->WriteString("ij"), 0);
    EXPECT_EQ(ch->NextDocument(), 0);
    EXPECT_EQ(ch->GetError(), first);
    EXPECT_EQ(ch->GetBytes(), "abcd");
    EXPECT_EQ(ch->Close(), 0);

    // Both refusals leave the channel closed, but a cancelled open is the user's choice and must
    // not be reported as a failure.
    for (int answer : {PrnOpenFailed, PrnOpenCancelled}) {
        auto refused = CPrnChannel::MakeMemory();
        refused->SetOpenResult(answer);
        EXPECT_EQ(refused->Open(), answer);
        EXPECT_FALSE(refused->IsOpen());
        EXPECT_EQ(refused->HasFailed(), answer == PrnOpenFailed);
    }
}

// ---- File channel ----

class FileChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so the name has to be a writable array and
        // not a pointer to a literal.
        char dir[] = "/tmp/mx_channel_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        // The store must point at the temporary file before WriteProfileString below, or the entry
        // would land in whatever settings file was in use.
        CSettingsStore::Instance().SetFileName(m_dir + "/settings.ini");
        // The target gets a folder of its own, apart from settings.ini, so that a listing of it
        // shows just what the channel creates.
        m_target = m_dir + "/out/labels.prn";
        ASSERT_EQ(mkdir((m_dir + "/out").c_str(), 0755), 0);
        WriteProfileString("Settings", "OutFileName", m_target);
        // With this flag at 0 Open takes the target from the OutFileName setting; at 1 it asks
        // through the output file dialog.
        MxApp().m_bSetOutFileOnPrint = 0;
        MxApp().m_strOutFileName.clear();
    }
    // The dialog, the application fields and the settings store outlive the fixture, so each is
    // put back here for the tests that follow.
    void TearDown() override
    {
        SetOutputFileDialog(nullptr);
        MxApp().m_bSetOutFileOnPrint = 0;
        MxApp().m_strOutFileName.clear();
        CSettingsStore::Instance().ResetFileName();
        // Write permission comes first because a test makes a folder with mode 0555, and rm could
        // not remove entries from such a folder.
        std::system(("chmod -R u+w '" + m_dir + "'; rm -rf '" + m_dir + "'").c_str());
    }
    std::string m_dir;
    std::string m_target;
};

TEST_F(FileChannel, WritesBesideTheTargetAndReplacesItAtClose)
{
    WriteAll(m_target, "old contents");
    // 0640 differs from the 0644 a new file gets under the common umask 022, so the check after
    // the close can tell kept permissions from default ones.
    chmod(m_target.c_str(), 0640);
    {
        CPrnChannel ch;
        EXPECT_EQ(ch.GetKind(), PrnChannelFile);
        EXPECT_FALSE(ch.IsOpen());
        ASSERT_EQ(ch.Open(), PrnOpenOk) << ch.GetError();
        EXPECT_EQ(ch.GetFileName(), m_target);
        EXPECT_TRUE(ch.IsOpen());
        EXPECT_EQ(ch.WriteString("N\r\n"), 1);
        EXPECT_EQ(ch.Write("P1\r\n", 4), 1);
        EXPECT_EQ(ch.NextDocument(), 0);  // spooler only
        // Until the channel closes the target is as it was.
        EXPECT_EQ(ReadAll(m_target), "old contents");
        // Two entries: the untouched target and the file being written beside it. After the close
        // one is left.
        EXPECT_EQ(FolderEntries(m_dir + "/out").size(), 2u);
        EXPECT_EQ(ch.Close(), 1);
        EXPECT_FALSE(ch.IsOpen());
    }
    EXPECT_EQ(ReadAll(m_target), "N\r\nP1\r\n");
    EXPECT_EQ(FolderEntries(m_dir + "/out"), std::vector<std::string>{"labels.prn"});
    struct stat st {};
    ASSERT_EQ(stat(m_target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file keeps its permissions

    // Destroying an open channel closes it; an unopened one closes nothing.
    {
        // No Close call here: leaving the scope has to finish the file, which the next read
        // proves.
        CPrnChannel ch;
        ASSERT_EQ(ch.Open(), PrnOpenOk);
        ch.WriteString("second");
    }
    EXPECT_EQ(ReadAll(m_target), "second");
    { CPrnChannel unopened; }
    EXPECT_EQ(FolderEntries(m_dir + "/out"), std::vector<std::string>{"labels.prn"});
}

TEST_F(FileChannel, AFailedWriteLeavesTheOldFile)
{
    WriteAll(m_target, "old contents");
    CPrnChannel ch;
    ASSERT_EQ(ch.Open(), PrnOpenOk);
    EXPECT_EQ(ch.WriteString("first"), 1);
    // Files may not grow beyond 4096 bytes for a moment: the next block fails (EFBIG).
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write return EFBIG, the error the channel has to handle.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Just the soft limit is lowered; the hard limit stays, so the process may raise the soft one
    // again without privileges.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const std::string big(100000, 'x');  // more than one block: written at once
    const int answer = ch.WriteText(big);
    // The limit covers every file the process writes, test output included, so it is lifted before
    // the first expectation can print anything.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(ch.HasFailed());
    EXPECT_EQ(ch.WriteString("more"), 0);
    EXPECT_EQ(ch.Close(), 0);
    EXPECT_EQ(ReadAll(m_target), "old contents");

    // A failure that shows only when the last block is written at Close.
    CPrnChannel late;
    ASSERT_EQ(late.Open(), PrnOpenOk);
    // 5000 bytes are accepted while the old limit holds and stay buffered. The close then has to
    // write them past the 4096 limit, so the error can appear nowhere but in its answer.
    EXPECT_EQ(late.WriteText(std::string(5000, 'y')), 1);
    setrlimit(RLIMIT_FSIZE, &small);
    oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const int closed = late.Close();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(late.HasFailed());
    EXPECT_EQ(ReadAll(m_target), "old contents");
    // Both failed channels have removed their unfinished files; the old target is the one entry
    // left.
    EXPECT_EQ(FolderEntries(m_dir + "/out"), std::vector<std::string>{"labels.prn"});
}

TEST_F(FileChannel, OpenFailures)
{
    struct Case {
        const char* what;
        std::string name;
    };
    ASSERT_EQ(mkdir((m_dir + "/locked").c_str(), 0555), 0);
    WriteAll(m_dir + "/readonly.prn", "keep");
    chmod((m_dir + "/readonly.prn").c_str(), 0444);
    // Root passes permission checks, so the two cases that rest on file modes would open without
    // trouble.
    const bool root = geteuid() == 0;
    const Case cases[] = {
        {"missing folder", m_dir + "/nowhere/labels.prn"},
        {"a folder", m_dir + "/out"},
        {"folder without write access", m_dir + "/locked/labels.prn"},
        {"read-only file", m_dir + "/readonly.prn"},
    };
    for (const Case& c : cases) {
        // Cases are picked by words in their description: "access" and "read-only" must stay in
        // those texts, or the skip stops working under root.
        if (root && std::string(c.what).find("access") != std::string::npos)
            continue;
        if (root && std::string(c.what).find("read-only") != std::string::npos)
            continue;
        WriteProfileString("Settings", "OutFileName", c.name);
        CPrnChannel ch;
        EXPECT_EQ(ch.Open(), PrnOpenFailed) << c.what;
        EXPECT_FALSE(ch.IsOpen()) << c.what;
        EXPECT_FALSE(ch.GetError().empty()) << c.what;
        EXPECT_EQ(ch.Write("x", 1), 0) << c.what;
    }
    // The folder of this file is writable, so a rename could replace it despite mode 0444. Open
    // therefore has to refuse by the mode of the file itself.
    EXPECT_EQ(ReadAll(m_dir + "/readonly.prn"), "keep");
    EXPECT_TRUE(FolderEntries(m_dir + "/locked").empty());
}

TEST_F(FileChannel, AsksForTheFileWhenSetTo)
{
    MxApp().m_bSetOutFileOnPrint = 1;
    MxApp().m_strOutFileName = m_dir + "/last.txt";
    OutputFileRequest seen;
    std::string initial;
    std::string answer;  // empty: cancel
    // The variables are captured by reference: the same dialog cancels while answer is empty and
    // accepts once the test fills it. The proposed path is saved before it is overwritten.
    SetOutputFileDialog([&](const OutputFileRequest& r, std::string& path) {
        seen = r;
        initial = path;
        if (answer.empty())
            return false;
        path = answer;
        return true;
    });
    {
        CPrnChannel ch;
        EXPECT_EQ(ch.Open(), PrnOpenCancelled);
        EXPECT_FALSE(ch.HasFailed());
        EXPECT_FALSE(ch.IsOpen());
    }
    EXPECT_EQ(initial, m_dir + "/last.txt");
    EXPECT_EQ(seen.filter, LoadResString(14017));
    EXPECT_EQ(seen.title, LoadResString(14186));
    EXPECT_EQ(seen.defaultExt, "txt");
    EXPECT_EQ(MxApp().m_strOutFileName, m_dir + "/last.txt");  // kept on cancel
    EXPECT_EQ(FolderEntries(m_dir + "/out"), std::vector<std::string>{});

    answer = m_dir + "/out/chosen.txt";
    {
        CPrnChannel ch;
        ASSERT_EQ(ch.Open(), PrnOpenOk);
        ch.WriteString("^XA^XZ");
        EXPECT_EQ(ch.Close(), 1);
    }
    // An accepted choice is stored as the last file name, which is what the dialog is offered as
    // its initial path.
    EXPECT_EQ(MxApp().m_strOutFileName, answer);
    EXPECT_EQ(ReadAll(answer), "^XA^XZ");

    // Without a dialog the question counts as cancelled.
    SetOutputFileDialog(nullptr);
    // The ask flag is still 1 here, so Open wants an answer and does not fall back to the
    // OutFileName setting.
    CPrnChannel ch;
    EXPECT_EQ(ch.Open(), PrnOpenCancelled);
}

// ---- Spooler channel ----

class SpoolerChannel : public CupsdTest {
protected:
    void SetUp() override
    {
        CupsdTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be checked before the server is used.
        if (IsSkipped())
            return;
        ASSERT_TRUE(Server()->DeleteAllQueues());
        m_oldTimeout = SetJobConfirmTimeout(20000);
        // TearDown also runs after a skipped or aborted SetUp; the flag tells it whether there is
        // an old time-out to restore.
        m_setTimeout = true;
    }
    void TearDown() override
    {
        if (m_setTimeout)
            SetJobConfirmTimeout(m_oldTimeout);
    }
    int m_oldTimeout = -1;
    bool m_setTimeout = false;
};

TEST_F(SpoolerChannel, JobsArriveWholeUnderTheJobTitle)
{
    ByteSink sink;
    ASSERT_GT(sink.Port(), 0);
    ASSERT_TRUE(Server()->AddRawQueue("zpl", sink.Uri()));

    std::string first(3000, '\0');
    // Because 7 and 256 share no factor, the pattern passes through all 256 byte values before it
    // repeats: i = 37 gives 259, stored as 3. Any translation of NUL, line ends or high bytes on
    // the way would show.
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = char(i * 7);
    {
        CPrnChannel ch("zpl", "Shelf labels");
        EXPECT_EQ(ch.GetKind(), PrnChannelSpooler);
        ASSERT_EQ(ch.Open(), PrnOpenOk) << ch.GetError();
        EXPECT_TRUE(ch.IsOpen());
        EXPECT_EQ(ch.GetPortName(), sink.Uri());
        // The job exists as soon as Open returns, before any byte is written, so its title can
        // already be asked for.
        ASSERT_EQ(ch.GetJobIds().size(), 1u);
        const auto status = GetCupsJobStatus(ch.GetJobIds()[0]);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->name, "Shelf labels");
        EXPECT_EQ(ch.Write(first.data(), unsigned(first.size())), 1);
        // A next document on the spooler is a job of its own. The counter starts at 0 and reads 1
        // now, while the name carries the number of the document, 2.
        ASSERT_EQ(ch.NextDocument(), 1) << ch.GetError();
        EXPECT_EQ(ch.GetDocumentCounter(), 1);
        EXPECT_EQ(ch.GetCurrentDocumentName(), "Shelf labels_2");
        ASSERT_EQ(ch.GetJobIds().size(), 2u);
        const auto second = GetCupsJobStatus(ch.GetJobIds()[1]);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->name, "Shelf labels_2");
        EXPECT_EQ(ch.WriteString("^XA^FDtwo^FS^XZ"), 1);
        EXPECT_EQ(ch.Close(), 1) << ch.GetError();
        EXPECT_FALSE(ch.IsOpen());
    }
    ASSERT_TRUE(sink.WaitForDocuments(2));
    EXPECT_EQ(sink.Documents(), (std::vector<std::string>{first, "^XA^FDtwo^FS^XZ"}));

    // Without a title the documents are "Mervantix", "Mervantix_2".
    sink.Clear();
    // The sink was cleared first; otherwise the two earlier documents would already satisfy the
    // wait below.
    CPrnChannel ch("zpl", "");
    ASSERT_EQ(ch.Open(), PrnOpenOk) << ch.GetError();
    EXPECT_EQ(GetCupsJobStatus(ch.GetJobIds()[0])->name, "Mervantix");
    ch.WriteString("A");
    ASSERT_EQ(ch.NextDocument(), 1);
    EXPECT_EQ(GetCupsJobStatus(ch.GetJobIds()[1])->name, "Mervantix_2");
    ch.WriteString("B");
    EXPECT_EQ(ch.Close(), 1) << ch.GetError();
    ASSERT_TRUE(sink.WaitForDocuments(2));
    EXPECT_EQ(sink.Documents(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(SpoolerChannel, QueuesThatDoNotPrintFailToOpen)
{
    ASSERT_TRUE(Server()->AddRawQueue("stopped", "socket://127.0.0.1:9"));
    ASSERT_TRUE(Server()->Disable("stopped"));
    ASSERT_TRUE(Server()->AddRawQueue("rejecting", "socket://127.0.0.1:9"));
    ASSERT_TRUE(Server()->Reject("rejecting"));
    // Four ways to fail: a queue that accepts jobs but does not print, one that takes no jobs, a
    // name the server does not know and an empty name.
    for (const char* queue : {"stopped", "rejecting", "missing", ""}) {
        CPrnChannel ch(queue, "Job");
        EXPECT_EQ(ch.Open(), PrnOpenFailed) << queue;
        EXPECT_FALSE(ch.IsOpen()) << queue;
        EXPECT_FALSE(ch.GetError().empty()) << queue;
        EXPECT_EQ(ch.WriteString("x"), 0) << queue;
        EXPECT_EQ(ch.NextDocument(), 0) << queue;
        EXPECT_EQ(ch.Close(), 0) << queue;  // no job held
    }
}

TEST_F(SpoolerChannel, AJobTheDeviceNeverTakesFails)
{
    int port = 0;
    {
        ByteSink gone;  // a port nobody listens on once it is closed
        port = gone.Port();
    }
    ASSERT_GT(port, 0);
    std::string output;
    ASSERT_TRUE(Server()->AddRawQueue("offline", "socket://127.0.0.1:" + std::to_string(port) + "/?contimeout=1", {},
                                      &output))
        << output;
    // Not waiting for the backend to give up: while it cannot connect, the
    // job is not confirmed when the wait ends.
    SetJobConfirmTimeout(1500);
    CPrnChannel ch("offline", "Lost labels");
    // Open succeeds although the device is unreachable, because the spooler takes the job first.
    // The loss comes out when Close waits for confirmation.
    ASSERT_EQ(ch.Open(), PrnOpenOk) << ch.GetError();
    EXPECT_EQ(ch.WriteString("^XA^XZ"), 1);
    EXPECT_EQ(ch.Close(), 0);
    EXPECT_TRUE(ch.HasFailed());
    // The job does not stay behind to print later.
    const auto status = GetCupsJobStatus(ch.GetJobIds()[0]);
    // Without a status there is nothing to compare. In the IPP order of job states, pending, held
    // and processing come before canceled, so this comparison rejects a job that could still
    // print.
    if (status)
        EXPECT_GE(status->state, kJobStateCanceled);
}

}  // namespace
