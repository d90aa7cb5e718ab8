#include <cups/cups.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "support/cupsd_fixture.h"
#include "platform/cups/job_status.h"
#include "platform/cups/spooler.h"

namespace {

class CupsSpoolerTest : public CupsdTest {
protected:
    void SetUp() override
    {
        CupsdTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(Server()->DeleteAllQueues());
    }

    static std::vector<std::string> Names(const std::vector<SpoolerPrinter>& list)
    {
        std::vector<std::string> names;
        for (const SpoolerPrinter& p : list)
            names.push_back(p.name);
        return names;
    }
};

TEST_F(CupsSpoolerTest, ListsQueuesWithDriverNamePortAndResolution)
{
    ByteSink sink;
    ASSERT_TRUE(Server()->AddQueue("tsc", "socket://user:secret@127.0.0.1:9100", PpdPath("tsc_ttp243.ppd")));
    ASSERT_TRUE(Server()->AddQueue("office", "ipp://alice:hunter2@printhost.invalid/printers/o",
                                   PpdPath("office_laser.ppd")));
    ASSERT_TRUE(Server()->AddQueue("label", sink.Uri(), PpdPath("label_203dpi.ppd")));
    ASSERT_TRUE(Server()->AddRawQueue("zpl", sink.Uri(), {"printer-resolution-default=203dpi"}));

    std::vector<SpoolerPrinter> local;
    ASSERT_TRUE(CupsSpooler().EnumPrinters(SpoolerScope::Local, local));
    EXPECT_EQ(Names(local), (std::vector<std::string>{"label", "office", "tsc", "zpl"}));
    std::vector<SpoolerPrinter> remote;
    ASSERT_TRUE(CupsSpooler().EnumPrinters(SpoolerScope::Connections, remote));
    EXPECT_TRUE(remote.empty());

    const SpoolerPrinter& label = local[0];
    EXPECT_EQ(label.driverName, "Label 203 DPI");
    EXPECT_EQ(label.xDpi, 0) << "a PPD without resolution gives none";
    EXPECT_EQ(label.bestXDpi, 0);
    const SpoolerPrinter& office = local[1];
    EXPECT_EQ(office.driverName, "Kestel Office Laser 600");
    EXPECT_EQ(office.port, "ipp://printhost.invalid/printers/o");
    EXPECT_EQ(office.xDpi, 600);
    EXPECT_FALSE(office.remote);
    const SpoolerPrinter& tsc = local[2];
    EXPECT_EQ(tsc.port, "socket://127.0.0.1:9100");
    EXPECT_EQ(tsc.xDpi, 203);
    EXPECT_EQ(tsc.yDpi, 203);
    EXPECT_EQ(tsc.state, kSpoolerStateIdle);
    EXPECT_TRUE(tsc.acceptingJobs);
    const SpoolerPrinter& zpl = local[3];
    EXPECT_EQ(zpl.driverName, "Local Raw Printer");
    EXPECT_EQ(zpl.xDpi, 203);
    for (const SpoolerPrinter& p : local)
        EXPECT_EQ(p.port.find("secret"), std::string::npos);
}

TEST_F(CupsSpoolerTest, PapersAndDefaultsOfOneQueue)
{
    ASSERT_TRUE(Server()->AddQueue("tsc", "socket://127.0.0.1:9100", PpdPath("tsc_ttp243.ppd")));
    ASSERT_TRUE(Server()->AddRawQueue("zpl", "socket://127.0.0.1:9101"));

    std::optional<SpoolerPaperList> papers = CupsSpooler().GetPapers("tsc");
    ASSERT_TRUE(papers);
    ASSERT_EQ(papers->papers.size(), 4u);
    EXPECT_EQ(papers->papers[0].name, "4 x 6 in");
    EXPECT_EQ(papers->papers[3].id, DMPAPER_USER);

    const DevModeBlock dm = CupsSpooler().GetDefaultDevMode("tsc");
    ASSERT_FALSE(dm.empty());
    EXPECT_EQ(dm.DeviceName(), "tsc");
    EXPECT_EQ(dm.PaperSize(), 257);
    EXPECT_EQ(dm.PaperWidth(), 1016);
    EXPECT_EQ(dm.PrintQuality(), 203);
    EXPECT_EQ(dm.Copies(), 1);
    EXPECT_EQ(dm.Orientation(), DMORIENT_PORTRAIT);

    // A raw queue has no papers, but it can be asked.
    papers = CupsSpooler().GetPapers("zpl");
    ASSERT_TRUE(papers);
    EXPECT_TRUE(papers->papers.empty());
    EXPECT_FALSE(CupsSpooler().GetDefaultDevMode("zpl").empty());

    // A queue that does not exist.
    EXPECT_FALSE(CupsSpooler().GetPrinter("nosuchqueue"));
    EXPECT_FALSE(CupsSpooler().GetPapers("nosuchqueue"));
    EXPECT_TRUE(CupsSpooler().GetDefaultDevMode("nosuchqueue").empty());
    EXPECT_FALSE(CupsSpooler().GetPrinter(""));
}

TEST_F(CupsSpoolerTest, DefaultPrinterAndStates)
{
    ASSERT_TRUE(Server()->AddRawQueue("a", "socket://127.0.0.1:9101"));
    ASSERT_TRUE(Server()->AddRawQueue("b", "socket://127.0.0.1:9102"));
    EXPECT_EQ(CupsSpooler().GetDefaultPrinterName(), "");
    ASSERT_TRUE(Server()->SetDefault("b"));
    EXPECT_EQ(CupsSpooler().GetDefaultPrinterName(), "b");

    ASSERT_TRUE(Server()->Disable("a"));
    ASSERT_TRUE(Server()->Reject("a"));
    std::optional<SpoolerPrinter> a = CupsSpooler().GetPrinter("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->state, kSpoolerStateStopped);
    EXPECT_FALSE(a->acceptingJobs);
    ASSERT_TRUE(Server()->Enable("a"));
    a = CupsSpooler().GetPrinter("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->state, kSpoolerStateIdle);
    EXPECT_TRUE(a->acceptingJobs);
}

TEST_F(CupsSpoolerTest, RawJobsReachTheDeviceUnchanged)
{
    ByteSink sink;
    ASSERT_NE(sink.Port(), 0);
    ASSERT_TRUE(Server()->AddRawQueue("zpl", sink.Uri()));
    ASSERT_TRUE(Server()->AddQueue("tsc", sink.Uri(), PpdPath("tsc_ttp243.ppd")));

    const std::string label = "^XA^FO50,50^A0N,40,40^FDMervantix^FS^XZ\r\n";
    std::string binary(3000, '\0');
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7);

    std::string error;
    auto job = CupsSpooler().StartRawJob("zpl", "label one", &error);
    ASSERT_TRUE(job) << error;
    EXPECT_GT(job->JobId(), 0);
    EXPECT_TRUE(job->Write(label));
    EXPECT_TRUE(job->Write(binary));
    EXPECT_TRUE(job->Finish()) << job->LastError();
    EXPECT_FALSE(job->Write(label)) << "a finished job takes nothing more";

    // A queue with a driver passes raw jobs through as well.
    job = CupsSpooler().StartRawJob("tsc", "label two", &error);
    ASSERT_TRUE(job) << error;
    EXPECT_TRUE(job->Write("SIZE 100 mm, 50 mm\r\nPRINT 1\r\n"));
    EXPECT_TRUE(job->Finish());

    ASSERT_TRUE(sink.WaitForDocuments(2)) << Server()->ErrorLog();
    // The two queues print side by side: their documents may arrive in either order.
    std::vector<std::string> docs = sink.Documents();
    std::vector<std::string> expected = {label + binary, "SIZE 100 mm, 50 mm\r\nPRINT 1\r\n"};
    std::sort(docs.begin(), docs.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(docs, expected);
}

// A job that ends quickly is seen to end quickly: the wait asks again after a
// few milliseconds, not only once the longest interval has passed.
TEST_F(CupsSpoolerTest, WaitingForAShortJobAsksSoon)
{
    ByteSink sink;
    ASSERT_NE(sink.Port(), 0);
    std::string output;
    ASSERT_TRUE(Server()->AddRawQueue("fast", sink.Uri() + "/?snmp=false", {}, &output)) << output;
    std::string error;
    auto job = CupsSpooler().StartRawJob("fast", "one label", &error);
    ASSERT_TRUE(job) << error;
    ASSERT_TRUE(job->Write("^XA^FDone^FS^XZ"));
    ASSERT_TRUE(job->Finish()) << job->LastError();
    int polls = 0;
    const auto start = std::chrono::steady_clock::now();
    const SpoolerJobOutcome outcome = WaitForCupsJob("fast", job->JobId(), 20000, &error, 3000,
                                                     [&](const SpoolerWaitReport&) { return ++polls, true; });
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(outcome, SpoolerJobOutcome::Completed) << error;
    EXPECT_LT(ms.count(), 2500) << polls << " polls";
    EXPECT_TRUE(sink.WaitForDocuments(1)) << Server()->ErrorLog();
}

TEST_F(CupsSpoolerTest, RefusedAndCancelledJobs)
{
    ByteSink sink;
    ASSERT_TRUE(Server()->AddRawQueue("zpl", sink.Uri()));

    std::string error;
    EXPECT_FALSE(CupsSpooler().StartRawJob("nosuchqueue", "x", &error));
    EXPECT_FALSE(error.empty());

    ASSERT_TRUE(Server()->Reject("zpl"));
    error.clear();
    EXPECT_FALSE(CupsSpooler().StartRawJob("zpl", "x", &error));
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(Server()->Enable("zpl"));

    {
        auto job = CupsSpooler().StartRawJob("zpl", "dropped", &error);
        ASSERT_TRUE(job) << error;
        EXPECT_TRUE(job->Write("never printed"));
        job->Cancel();
        EXPECT_FALSE(job->Finish());
    }
    {
        auto job = CupsSpooler().StartRawJob("zpl", "dropped by going away", &error);
        ASSERT_TRUE(job) << error;
        EXPECT_TRUE(job->Write("never printed either"));
    }
    auto job = CupsSpooler().StartRawJob("zpl", "kept", &error);
    ASSERT_TRUE(job) << error;
    EXPECT_TRUE(job->Write("printed"));
    EXPECT_TRUE(job->Finish());
    ASSERT_TRUE(sink.WaitForDocuments(1)) << Server()->ErrorLog();
    EXPECT_EQ(sink.Bytes(), "printed");
}

TEST_F(CupsSpoolerTest, AServerWithoutQueues)
{
    std::vector<SpoolerPrinter> list;
    EXPECT_TRUE(CupsSpooler().EnumPrinters(SpoolerScope::Local, list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(CupsSpooler().GetDefaultPrinterName(), "");
}

TEST(CupsSpoolerUnreachable, AnswersWithoutQueues)
{
    const char* env = getenv("CUPS_SERVER");
    const std::string previous = env ? env : "";
    cupsSetServer("/nonexistent/mervantix/cups.sock");
    std::vector<SpoolerPrinter> list;
    EXPECT_FALSE(CupsSpooler().EnumPrinters(SpoolerScope::Local, list));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(CupsSpooler().LastError().empty());
    EXPECT_FALSE(CupsSpooler().GetPrinter("any"));
    EXPECT_TRUE(CupsSpooler().GetDefaultDevMode("any").empty());
    EXPECT_FALSE(CupsSpooler().StartRawJob("any", "x"));
    cupsSetServer(previous.empty() ? nullptr : previous.c_str());
}

}  // namespace

// A spooler on its way out still takes connections and drops them at once:
// a job it cannot tell about is lost, not merely failed. The wait says it may
// still print and keeps it for cancelling once a spooler answers again.
TEST_F(CupsSpoolerTest, AJobOfASpoolerThatDropsEveryRequestIsKeptForCancelling)
{
    const std::string path = Server()->SocketPath() + ".dropping";
    ::unlink(path.c_str());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 16), 0);
    std::atomic<bool> stop{false};
    std::thread dropper([&] {
        while (!stop) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0)
                if (const int c = ::accept(listener, nullptr, nullptr); c >= 0)
                    ::close(c);
        }
    });
    cupsSetServer(path.c_str());
    std::string why;
    const SpoolerJobOutcome outcome = WaitForCupsJob("gone", 4242, 400, &why, 50);
    const int waiting = CancelForgottenCupsJobs();
    cupsSetServer(Server()->SocketPath().c_str());
    stop = true;
    dropper.join();
    ::close(listener);
    ::unlink(path.c_str());
    EXPECT_EQ(outcome, SpoolerJobOutcome::NotAnswering);
    EXPECT_EQ(why, "the spooler stopped answering; job 4242 may still print");
    EXPECT_EQ(waiting, 1);
    // The spooler that answers again does not know the job: nothing is left.
    EXPECT_EQ(CancelForgottenCupsJobs(), 0);
}

// A queue without a PPD file, or with one whose only filter takes raw jobs,
// hands every document to the device unchanged.
TEST_F(CupsSpoolerTest, TellsTheRawQueues)
{
    ByteSink sink;
    ASSERT_TRUE(Server()->AddQueue("label", sink.Uri(), PpdPath("label_203dpi.ppd")));
    ASSERT_TRUE(Server()->AddQueue("pages", sink.Uri(), PpdPath("pdf_pages.ppd")));
    ASSERT_TRUE(Server()->AddQueue("rawppd", sink.Uri(), PpdPath("raw_only.ppd")));
    ASSERT_TRUE(Server()->AddRawQueue("zpl", sink.Uri(), {"printer-resolution-default=203dpi"}));
    std::vector<SpoolerPrinter> local;
    ASSERT_TRUE(CupsSpooler().EnumPrinters(SpoolerScope::Local, local));
    ASSERT_EQ(Names(local), (std::vector<std::string>{"label", "pages", "rawppd", "zpl"}));
    const bool raw[] = {false, false, true, true};
    for (size_t i = 0; i < local.size(); ++i) {
        SCOPED_TRACE(local[i].name);
        EXPECT_EQ(local[i].rawQueue, raw[i]);
        const std::optional<SpoolerPrinter> one = CupsSpooler().GetPrinter(local[i].name);
        ASSERT_TRUE(one);
        EXPECT_EQ(one->rawQueue, raw[i]);
    }
}
