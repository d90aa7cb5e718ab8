// A spooler that dies while the channel waits for its job: the failure says
// what is known, and the job is cancelled once the spooler answers again, so
// that it does not print later.
#include "print/channel.h"

#include "platform/cups/job_status.h"
#include "support/cupsd_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class SpoolerLoss : public CupsdTest {
protected:
    void SetUp() override
    {
        CupsdTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(Server()->DeleteAllQueues());
        m_oldTimeout = SetJobConfirmTimeout(30000);
        m_set = true;
    }
    void TearDown() override
    {
        if (m_set)
            SetJobConfirmTimeout(m_oldTimeout);
    }

private:
    int m_oldTimeout = 0;
    bool m_set = false;
};

int FreePort()
{
    ByteSink gone;  // nobody listens on it once it is closed
    return gone.Port();
}

TEST_F(SpoolerLoss, AJobLostWithTheSpoolerIsCancelledWhenItAnswersAgain)
{
    const int port = FreePort();
    ASSERT_GT(port, 0);
    // The backend keeps trying the device (a short connection time-out ends
    // the backend the killed scheduler leaves behind).
    const std::string deadUri = "socket://127.0.0.1:" + std::to_string(port) + "/?contimeout=15";
    ASSERT_TRUE(Server()->AddRawQueue("gone", deadUri));
    ASSERT_TRUE(Server()->AddRawQueue("halted", deadUri));
    ASSERT_TRUE(Server()->Disable("halted"));
    ByteSink sink;

    const struct Case {
        int downMs;        // how long the spooler is away
        const char* says;  // after "the spooler stopped answering; job N"
        bool nextJobCancels;
    } cases[] = {
        {1500, " was cancelled when it answered again", false},  // back within the wait
        {6500, " may still print", true},                      // back only after the wait gave up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.downMs);
        CPrnChannel ch("gone", "Lost");
        ASSERT_EQ(ch.Open(), PrnOpenOk) << ch.GetError();
        EXPECT_EQ(ch.WriteString("^XA^FDlost^FS^XZ"), 1);
        std::string restartError;
        bool restarted = false;
        std::thread crash([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            Server()->Kill();
            std::this_thread::sleep_for(std::chrono::milliseconds(c.downMs));
            restarted = Server()->Restart(&restartError);
        });
        EXPECT_EQ(ch.Close(), 0);
        crash.join();
        ASSERT_TRUE(restarted) << restartError;
        ASSERT_EQ(ch.GetJobIds().size(), 1u);
        const int id = ch.GetJobIds()[0];
        EXPECT_NE(ch.GetError().find("the spooler stopped answering; job " + std::to_string(id) + c.says),
                  std::string::npos)
            << ch.GetError();
        EXPECT_FALSE(ch.WasCancelled());
        if (c.nextJobCancels) {
            // The next job of the run cancels it first, even one that then
            // does not start.
            CPrnChannel next("halted", "Next");
            EXPECT_EQ(next.Open(), PrnOpenFailed);
            EXPECT_EQ(CancelForgottenCupsJobs(), 0);
        }
        if (const auto status = GetCupsJobStatus(id))
            EXPECT_EQ(status->state, kJobStateCanceled);

        // The device comes back: nothing of the lost job prints.
        ASSERT_EQ(PrivateCupsd::Run({"lpadmin", "-p", "gone", "-v", sink.Uri()}), 0);
        ASSERT_TRUE(Server()->Enable("gone"));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_EQ(sink.Bytes(), "");
        ASSERT_EQ(PrivateCupsd::Run({"lpadmin", "-p", "gone", "-v", deadUri}), 0);
    }
}

}  // namespace
