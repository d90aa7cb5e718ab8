#include "platform/cups/job_status.h"

#include "platform/cups/spooler.h"

#include "platform/cups/cups_library.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::string JobUri(int jobId)
{
    char uri[HTTP_MAX_URI];
    Cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", jobId);
    return uri;
}

std::string Joined(ipp_attribute_t* a)
{
    std::string out;
    for (int i = 0; a && i < Cups().ippGetCount(a); ++i) {
        if (const char* s = Cups().ippGetString(a, i, nullptr)) {
            if (!out.empty())
                out += ',';
            out += s;
        }
    }
    return out;
}

// The queue name at the end of a job-printer-uri.
std::string QueueOfUri(const std::string& uri)
{
    const size_t slash = uri.rfind('/');
    return slash == std::string::npos ? uri : uri.substr(slash + 1);
}

}  // namespace

std::optional<SpoolerQueueState> GetCupsQueueState(const std::string& queue)
{
    if (queue.empty())
        return std::nullopt;
    static const char* const kAttributes[] = {"printer-state", "printer-state-reasons", "printer-state-message"};
    const std::string uri = PrinterUri(queue);
    ipp_t* req = Cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    Cups().ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    Cups().ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                         int(sizeof kAttributes / sizeof kAttributes[0]), nullptr, kAttributes);
    ipp_t* resp = Cups().cupsDoRequest(CUPS_HTTP_DEFAULT, req, "/");
    if (!resp || Cups().cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        Cups().ippDelete(resp);
        return std::nullopt;
    }
    SpoolerQueueState q;
    if (ipp_attribute_t* a = Cups().ippFindAttribute(resp, "printer-state", IPP_TAG_ENUM))
        q.state = Cups().ippGetInteger(a, 0);
    q.reasons = Joined(Cups().ippFindAttribute(resp, "printer-state-reasons", IPP_TAG_KEYWORD));
    if (ipp_attribute_t* a = Cups().ippFindAttribute(resp, "printer-state-message", IPP_TAG_TEXT))
        q.message = Joined(a);
    Cups().ippDelete(resp);
    return q;
}

std::string QueueProblem(const std::string& reasons, const std::string& message, int heldMs)
{
    // Reasons that say the device is not being reached or reports a fault.
    bool fault = false;
    size_t at = 0;
    while (at <= reasons.size()) {
        const size_t comma = std::min(reasons.find(',', at), reasons.size());
        const std::string r = reasons.substr(at, comma - at);
        auto endsWith = [&](const char* tail) {
            const std::string t(tail);
            return r.size() > t.size() && r.compare(r.size() - t.size(), t.size(), t) == 0;
        };
        if (r == "connecting-to-device" || r == "offline-report" || r == "timed-out" || endsWith("-error") ||
            endsWith("-warning") || r == "shutdown")
            fault = true;
        at = comma + 1;
    }
    // The backends' progress texts (the scheduler's own language).
    static const char* const kProgress[] = {
        "Connecting to printer.", "Connected to printer.", "Sending data to printer.", "Print file sent.",
        "Waiting for printer to finish.", "Waiting for job to complete.", "Ready to print.", "Spooling job, ",
        "Printing page ", "Preparing to print.", "Sending print file.",
    };
    // Their texts for a device they cannot reach.
    static const char* const kUnreachable[] = {
        "The printer may not exist or is unavailable at this time.", "The printer is unreachable at this time.",
        "The printer is in use.", "The printer is not responding.", "The printer is busy.",
        "Unable to connect to printer", "Network host", "Unable to locate printer",
    };
    bool progress = message.empty();
    for (const char* p : kProgress)
        progress = progress || message.rfind(p, 0) == 0;
    for (const char* p : kUnreachable)
        fault = fault || message.rfind(p, 0) == 0;
    if (fault || (!progress && heldMs >= 1000)) {
        std::string text = "the printer cannot be reached";
        if (!message.empty() && !progress)
            text += ": " + message;
        else if (fault)
            text += " (" + reasons + ")";
        return text;
    }
    return {};
}

bool CupsSpoolerAnswers()
{
    http_t* http = ConnectToSpooler(1000);
    if (!http)
        return false;
    Cups().httpClose(http);
    return true;
}

namespace {

std::mutex g_forgottenMutex;
std::vector<int> g_forgotten;

// Cancels a job; true when it is gone (cancelled now, or unknown to the server).
bool CancelOrForget(int jobId)
{
    if (Cups().cupsCancelJob2(CUPS_HTTP_DEFAULT, nullptr, jobId, 1) == IPP_STATUS_OK)
        return true;
    const ipp_status_t st = Cups().cupsLastError();
    return st == IPP_STATUS_ERROR_NOT_FOUND || st == IPP_STATUS_ERROR_NOT_POSSIBLE;
}

}  // namespace

void RememberJobToCancel(int jobId)
{
    if (jobId <= 0)
        return;
    {
        std::lock_guard<std::mutex> lock(g_forgottenMutex);
        if (std::find(g_forgotten.begin(), g_forgotten.end(), jobId) == g_forgotten.end())
            g_forgotten.push_back(jobId);
    }
    CancelForgottenCupsJobs();
}

int CancelForgottenCupsJobs()
{
    std::vector<int> jobs;
    {
        std::lock_guard<std::mutex> lock(g_forgottenMutex);
        jobs = g_forgotten;
    }
    if (jobs.empty() || !CupsSpoolerAnswers())
        return int(jobs.size());
    std::vector<int> left;
    for (int id : jobs)
        if (!CancelOrForget(id))
            left.push_back(id);
    std::lock_guard<std::mutex> lock(g_forgottenMutex);
    // Keep jobs remembered meanwhile by another caller.
    std::vector<int> kept;
    for (int id : g_forgotten)
        if (std::find(jobs.begin(), jobs.end(), id) == jobs.end() ||
            std::find(left.begin(), left.end(), id) != left.end())
            kept.push_back(id);
    g_forgotten.swap(kept);
    return int(g_forgotten.size());
}

std::optional<SpoolerJobStatus> GetCupsJobStatus(int jobId, bool* notFound)
{
    if (notFound)
        *notFound = false;
    if (jobId <= 0) {
        if (notFound)
            *notFound = true;
        return std::nullopt;
    }
    static const char* const kAttributes[] = {"job-state", "job-name", "job-state-reasons", "job-printer-uri",
                                              "job-printer-state-message"};
    ipp_t* req = Cups().ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = JobUri(jobId);
    Cups().ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    Cups().ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, Cups().cupsUser());
    Cups().ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                         int(sizeof kAttributes / sizeof kAttributes[0]), nullptr, kAttributes);
    ipp_t* resp = Cups().cupsDoRequest(CUPS_HTTP_DEFAULT, req, "/");
    if (!resp || Cups().cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        if (notFound)
            *notFound = Cups().cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
        Cups().ippDelete(resp);
        return std::nullopt;
    }
    SpoolerJobStatus s;
    if (ipp_attribute_t* a = Cups().ippFindAttribute(resp, "job-state", IPP_TAG_ENUM))
        s.state = Cups().ippGetInteger(a, 0);
    if (ipp_attribute_t* a = Cups().ippFindAttribute(resp, "job-name", IPP_TAG_ZERO))
        s.name = Joined(a);
    s.stateReasons = Joined(Cups().ippFindAttribute(resp, "job-state-reasons", IPP_TAG_KEYWORD));
    if (ipp_attribute_t* a = Cups().ippFindAttribute(resp, "job-printer-uri", IPP_TAG_URI))
        s.printer = QueueOfUri(Joined(a));
    if (ipp_attribute_t* a = Cups().ippFindAttribute(resp, "job-printer-state-message", IPP_TAG_TEXT))
        s.printerStateMessage = Joined(a);
    Cups().ippDelete(resp);
    return s;
}

bool CancelCupsJob(int jobId)
{
    if (jobId <= 0)
        return false;
    return Cups().cupsCancelJob2(CUPS_HTTP_DEFAULT, nullptr, jobId, 1) == IPP_STATUS_OK;
}

SpoolerJobOutcome WaitForCupsJob(const std::string& queue, int jobId, int timeoutMs, std::string* why, int pollMs,
                                 const SpoolerWaitPoll& poll)
{
    auto fail = [&](SpoolerJobOutcome outcome, std::string text) {
        if (why)
            *why = std::move(text);
        return outcome;
    };
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (pollMs < 10)
        pollMs = 10;
    // Most jobs end within a few milliseconds of being handed over, so the
    // first asks come quickly and the interval doubles up to `pollMs`.
    int intervalMs = std::min(2, pollMs);
    auto withMessage = [](std::string text, const std::string& message) {
        return message.empty() ? text : text + ": " + message;
    };
    std::string lastMessage;
    auto messageSince = Clock::now();
    std::string seenProblem;  // the last problem the queue reported
    for (;;) {
        bool gone = false;
        const std::optional<SpoolerJobStatus> s = GetCupsJobStatus(jobId, &gone);
        if (!s && !gone) {
            // The spooler could not say where the job is: it went away with
            // it (or is going, when a connection it still takes is reset).
            // Once it answers again the job is cancelled, so that it does not
            // print later; it is given a few seconds to come back, else the
            // job is remembered for cancelling and what is known is said.
            const std::string lost =
                "the spooler stopped answering; job " + std::to_string(jobId) + " may still print";
            const auto cancelled = [jobId] { return CupsSpoolerAnswers() && CancelOrForget(jobId); };
            bool done = cancelled();
            const auto grace = std::min(deadline, Clock::now() + std::chrono::seconds(5));
            while (!done && Clock::now() < grace) {
                if (poll && !poll(SpoolerWaitReport{lost, {}}))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
                done = cancelled();
            }
            if (done)
                return fail(SpoolerJobOutcome::Failed, "the spooler stopped answering; job " + std::to_string(jobId) +
                                                           " was cancelled when it answered again");
            RememberJobToCancel(jobId);
            return fail(SpoolerJobOutcome::NotAnswering, lost);
        }
        const std::optional<SpoolerQueueState> p = GetCupsQueueState(s && !s->printer.empty() ? s->printer : queue);
        const bool stopped = p && p->state == kSpoolerStateStopped;
        if (!s) {
            if (stopped)
                return fail(SpoolerJobOutcome::Failed, withMessage("the printer stopped", p->message));
            return SpoolerJobOutcome::Completed;
        }
        const std::string message = p && !p->message.empty() ? p->message : s->printerStateMessage;
        switch (s->state) {
        case kJobStateCompleted:
            return SpoolerJobOutcome::Completed;
        case kJobStateCanceled:
            return fail(SpoolerJobOutcome::Failed, "the job was cancelled");
        case kJobStateAborted:
            return fail(SpoolerJobOutcome::Failed, withMessage("the job was aborted", s->printerStateMessage));
        case kJobStateStopped:
            return fail(SpoolerJobOutcome::Failed, "the job was stopped");
        case kJobStateHeld:
            // A job the backend could not deliver is held; one still receiving its
            // document is held as "job-incoming" for a moment.
            if (s->stateReasons.find("job-incoming") == std::string::npos)
                return fail(SpoolerJobOutcome::Failed,
                            withMessage("the job is held (" + s->stateReasons + ")", s->printerStateMessage));
            break;
        default:
            break;
        }
        if (stopped)
            return fail(SpoolerJobOutcome::Failed, withMessage("the printer stopped", message));
        if (message != lastMessage) {
            lastMessage = message;
            messageSince = Clock::now();
        }
        const int heldMs =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - messageSince).count());
        std::string reasons = p ? p->reasons : std::string();
        if (!s->stateReasons.empty())
            reasons += (reasons.empty() ? "" : ",") + s->stateReasons;
        SpoolerWaitReport report{QueueProblem(reasons, message, heldMs), message};
        if (!report.problem.empty())
            seenProblem = report.problem;
        if (poll && !poll(report))
            return fail(SpoolerJobOutcome::Cancelled, "the wait for the printer was cancelled");
        if (Clock::now() >= deadline)
            return fail(SpoolerJobOutcome::TimedOut,
                        seenProblem.empty() ? withMessage("the printer did not take the job in time", message)
                                            : "the printer did not take the job in time: " + seenProblem);
        std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
        intervalMs = std::min(intervalMs * 2, pollMs);
    }
}
