// What became of a job after it was handed to the spooler: its state and
// name, and a wait for its outcome. Over CUPS (the server that CUPS_SERVER /
// client.conf name), like CupsSpooler().
#pragma once

#include <functional>
#include <optional>
#include <string>

// IPP job-state values.
constexpr int kJobStatePending = 3;
constexpr int kJobStateHeld = 4;
constexpr int kJobStateProcessing = 5;
constexpr int kJobStateStopped = 6;
constexpr int kJobStateCanceled = 7;
constexpr int kJobStateAborted = 8;
constexpr int kJobStateCompleted = 9;

struct SpoolerJobStatus {
    int state = 0;             // kJobState*
    std::string name;          // job-name (UTF-8)
    std::string printer;       // the queue it was sent to
    std::string stateReasons;  // job-state-reasons joined by ','
    std::string printerStateMessage;
};

// printer-state, printer-state-reasons (joined by ',') and
// printer-state-message of a queue.
struct SpoolerQueueState {
    int state = 0;
    std::string reasons;
    std::string message;
};
std::optional<SpoolerQueueState> GetCupsQueueState(const std::string& queue);

// The job's status; no value when the server does not know the job or cannot
// be asked (`notFound` tells the first from the second).
std::optional<SpoolerJobStatus> GetCupsJobStatus(int jobId, bool* notFound = nullptr);

// Cancels a job that has not ended (purge: its document is dropped).
bool CancelCupsJob(int jobId);

enum class SpoolerJobOutcome {
    Completed,    // the device took the whole document
    Failed,       // cancelled, aborted, or its queue stopped (the device could not be reached)
    TimedOut,     // still waiting or printing when the time ran out
    Cancelled,    // the caller ended the wait
    NotAnswering, // the spooler stopped answering; the job may still print
};

// What stands between a waiting job and its device, as the spooler reports
// it: empty while nothing does.
struct SpoolerWaitReport {
    std::string problem;  // e.g. "the printer cannot be reached: <printer-state-message>"
    std::string message;  // the queue's printer-state-message as it is
};
// Called on every poll of a wait; answering false ends the wait.
using SpoolerWaitPoll = std::function<bool(const SpoolerWaitReport& report)>;

// The problem a queue reports while a job waits on it: printer-state-reasons
// that name a fault (connecting-to-device, offline-report, timed-out, any
// "-error" or "-warning"), or a printer-state-message that is not one of the
// backends' progress texts. `heldMs` is how long the same message has stood;
// a message the program does not know counts once it has stood a second.
std::string QueueProblem(const std::string& reasons, const std::string& message, int heldMs);

// True when the spooler answers requests at all.
bool CupsSpoolerAnswers();

// Waits until the job on `queue` has completed or failed, or `timeoutMs`
// passed, asking after 2 ms at first and then at intervals that double up to
// `pollMs`. A job whose queue stops while it waits, or
// that the spooler holds (as it does when the backend cannot reach the
// device), has failed. A server that keeps no job history forgets a job as soon as it ends:
// a job that is gone counts as completed unless its queue has stopped. `why`
// receives a short reason for any outcome but Completed. `poll` (optional)
// hears what the spooler reports on every poll and may end the wait.
// A spooler that stops answering is waited for a few seconds more (while time
// is left): when it answers again the job is cancelled and the outcome is
// Failed, else NotAnswering ("the spooler stopped answering; job N may still
// print").
SpoolerJobOutcome WaitForCupsJob(const std::string& queue, int jobId, int timeoutMs, std::string* why = nullptr,
                                 int pollMs = 100, const SpoolerWaitPoll& poll = {});

// Jobs the program gave up on while the spooler did not answer: each is
// cancelled as soon as the spooler answers again. Remembering a job tries at
// once; CancelForgottenCupsJobs tries again (every channel does before it
// starts a job). Answers how many are still waiting to be cancelled.
void RememberJobToCancel(int jobId);
int CancelForgottenCupsJobs();
