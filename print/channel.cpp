#include "print/channel.h"

#include "model/mxapp.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"
#include "platform/cups/job_status.h"
#include "platform/cups/spooler.h"
#include "platform/numbers.h"
#include "platform/settings.h"
#include "print/printerlist.h"
#include "res/strings.h"

#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

OutputFileDialog& FileDialog()
{
    static OutputFileDialog dialog;
    return dialog;
}

int g_confirmTimeoutMs = -1;  // -1: from the settings

int ConfirmTimeoutMs()
{
    if (g_confirmTimeoutMs >= 0)
        return g_confirmTimeoutMs;
    const int seconds = GetProfileInt("Settings", "JobConfirmSeconds", 120);
    return seconds > 0 && seconds < 24 * 3600 ? seconds * 1000 : 120000;
}

SpoolerWaitObserver& WaitObserver()
{
    static SpoolerWaitObserver observer;
    return observer;
}

// Set when the observer ended the last wait of the default confirmation.
bool g_waitCancelled = false;

bool ConfirmCupsJob(const std::string& queue, int jobId, std::string* why)
{
    g_waitCancelled = false;
    const SpoolerWaitObserver observer = WaitObserver();
    SpoolerWaitPoll poll;
    if (observer)
        poll = [&](const SpoolerWaitReport& r) {
            return observer(SpoolerWaitNotice{queue, jobId, r.problem, r.message, false});
        };
    const SpoolerJobOutcome outcome = WaitForCupsJob(queue, jobId, ConfirmTimeoutMs(), why, 100, poll);
    if (observer)
        observer(SpoolerWaitNotice{queue, jobId, {}, {}, true});
    switch (outcome) {
    case SpoolerJobOutcome::Completed:
        return true;
    case SpoolerJobOutcome::Cancelled:
        g_waitCancelled = true;
        break;
    case SpoolerJobOutcome::NotAnswering:
        return false;  // remembered: cancelled once the spooler answers again
    case SpoolerJobOutcome::Failed:
    case SpoolerJobOutcome::TimedOut:
        break;
    }
    // A job reported as failed must not print later (for instance once a
    // stopped queue is started again).
    CancelCupsJob(jobId);
    return false;
}

SpoolerJobConfirmer& JobConfirmer()
{
    static SpoolerJobConfirmer confirmer = ConfirmCupsJob;
    return confirmer;
}

const char* const kDefaultDocumentName = "Mervantix";

std::string g_lastFailure;

// Writes are handed to the sink in blocks of about this size.
constexpr size_t kBlockSize = 64 * 1024;

std::string ErrnoText(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

std::string DesktopFolder()
{
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty())
        desktop = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return QStringToCodePage(desktop);
}

// Why a queue did not take a job, from the kind of the spooler's refusal.
std::string RefusalText(const std::string& queue, SpoolerError kind, const std::string& error)
{
    switch (kind) {
    case SpoolerError::NoSuchQueue:
        return "the printer queue " + queue + " does not exist";
    case SpoolerError::NotAnswering:
        return "the spooler does not answer" + (error.empty() ? std::string() : " (" + error + ")");
    case SpoolerError::NotAccepting:
        return "the printer queue " + queue + " refuses jobs";
    case SpoolerError::FormatRefused:
        return "the printer queue " + queue + " refuses the document format (raw printer data)";
    case SpoolerError::Other:
        break;
    }
    return "cannot open the printer " + queue + (error.empty() ? std::string() : ": " + error);
}

std::string LostJobText(int jobId)
{
    return "the spooler stopped answering; job " + std::to_string(jobId) + " may still print";
}

}  // namespace

OutputFileDialog SetOutputFileDialog(OutputFileDialog dialog)
{
    OutputFileDialog old = std::move(FileDialog());
    FileDialog() = std::move(dialog);
    return old;
}

SpoolerJobConfirmer SetSpoolerJobConfirmer(SpoolerJobConfirmer confirmer)
{
    SpoolerJobConfirmer old = std::move(JobConfirmer());
    JobConfirmer() = confirmer ? std::move(confirmer) : SpoolerJobConfirmer(ConfirmCupsJob);
    return old;
}

SpoolerWaitObserver SetSpoolerWaitObserver(SpoolerWaitObserver observer)
{
    SpoolerWaitObserver old = std::move(WaitObserver());
    WaitObserver() = std::move(observer);
    return old;
}

std::string PrinterFailedText(const std::string& reason)
{
    std::string text = LoadResString(11006);
    if (reason.empty())
        return text;
    std::string line = reason;
    if (line[0] >= 'a' && line[0] <= 'z')
        line[0] = char(line[0] - 'a' + 'A');
    const char last = line.back();
    if (last != '.' && last != '!' && last != '?')
        line += '.';
    return text + "\n" + line;
}

void ReportPrinterFailure(const std::string& reason)
{
    g_lastFailure = reason;
    AfxMessageBox(PrinterFailedText(reason), MB_OK | MB_ICONEXCLAMATION);
}

const std::string& LastPrinterFailure()
{
    return g_lastFailure;
}

void ForgetPrinterFailure()
{
    g_lastFailure.clear();
}

int SetJobConfirmTimeout(int ms)
{
    const int old = g_confirmTimeoutMs;
    g_confirmTimeoutMs = ms < 0 ? -1 : ms;
    return old;
}

// ---------------------------------------------------------------------------

CPrnChannel::CPrnChannel() : m_kind(PrnChannelFile) {}

CPrnChannel::CPrnChannel(const char* printerName, const char* documentName)
    : m_strPrinterName(printerName ? printerName : ""),
      m_strDocumentName(documentName ? documentName : ""),
      m_kind(printerName ? PrnChannelSpooler : PrnChannelFile)
{
}

CPrnChannel::CPrnChannel(PrnChannelKind kind) : m_kind(kind) {}

std::unique_ptr<CPrnChannel> CPrnChannel::MakeMemory()
{
    return std::unique_ptr<CPrnChannel>(new CPrnChannel(PrnChannelMemory));
}

CPrnChannel::~CPrnChannel()
{
    if (IsOpen())
        Close();
    // A job that never got to Close (a failed next document) is not left waiting.
    DropSpoolerJob();
}

void CPrnChannel::Fail(const std::string& text)
{
    if (m_strError.empty())
        m_strError = text.empty() ? std::string("output error") : text;
}

bool CPrnChannel::IsOpen() const
{
    switch (m_kind) {
    case PrnChannelFile:
        return m_fd >= 0;
    case PrnChannelSpooler:
        return m_job != nullptr;
    case PrnChannelMemory:
        return m_bMemoryOpen;
    }
    return false;
}

int CPrnChannel::Open()
{
    if (m_bOpened) {
        Fail("the channel was opened before");
        return PrnOpenFailed;
    }
    m_bOpened = true;
    switch (m_kind) {
    case PrnChannelFile:
        return OpenFile();
    case PrnChannelSpooler:
        return OpenSpooler();
    case PrnChannelMemory:
        if (m_nOpenResult != PrnOpenOk) {
            if (m_nOpenResult == PrnOpenFailed)
                Fail("the memory channel was set to fail");
            return m_nOpenResult;
        }
        m_documents.assign(1, std::string());
        m_bMemoryOpen = true;
        return PrnOpenOk;
    }
    return PrnOpenFailed;
}

int CPrnChannel::Write(const void* data, unsigned length, uint32_t* written)
{
    if (written)
        *written = 0;
    if (!m_strError.empty())
        return 0;
    if (!IsOpen()) {
        Fail("write to a channel that is not open");
        return 0;
    }
    if (length == 0)
        return 1;
    if (!data) {
        Fail("write without data");
        return 0;
    }
    bool ok = false;
    switch (m_kind) {
    case PrnChannelFile:
    case PrnChannelSpooler:
        if (m_buffer.size() + length <= kBlockSize) {
            m_buffer.append(static_cast<const char*>(data), length);
            ok = m_buffer.size() < kBlockSize || Flush();
        } else {
            ok = Flush() && SinkWrite(data, length);
        }
        break;
    case PrnChannelMemory:
        if (m_nFailAfter >= 0 && m_nMemoryBytes + int64_t(length) > m_nFailAfter) {
            Fail("the memory channel's limit was reached");
        } else {
            m_documents.back().append(static_cast<const char*>(data), length);
            m_nMemoryBytes += length;
            ok = true;
        }
        break;
    }
    if (ok && written)
        *written = length;
    return ok ? 1 : 0;
}

int CPrnChannel::WriteString(const char* text, uint32_t* written)
{
    const size_t n = text ? std::strlen(text) : 0;
    if (n > UINT_MAX) {
        Fail("text too long");
        return 0;
    }
    return Write(text ? text : "", unsigned(n), written);
}

int CPrnChannel::WriteText(std::string text, uint32_t* written)
{
    return WriteString(text.c_str(), written);
}

int CPrnChannel::NextDocument()
{
    if (m_kind == PrnChannelMemory) {
        if (!m_bMemoryOpen || HasFailed())
            return 0;
        ++m_nDocumentCounter;
        m_documents.emplace_back();
        return 1;
    }
    if (m_kind != PrnChannelSpooler || !m_job || HasFailed())
        return 0;
    if (!Flush() || !FinishSpoolerDocument()) {
        DropSpoolerJob();
        return 0;
    }
    ++m_nDocumentCounter;
    m_strNextDocument = m_strDocumentName.empty()
                            ? MxFormat("%s_%d", kDefaultDocumentName, m_nDocumentCounter + 1)
                            : MxFormat("%s_%d", m_strDocumentName.c_str(), m_nDocumentCounter + 1);
    if (!StartSpoolerDocument(m_strNextDocument))
        return 0;
    return 1;
}

int CPrnChannel::Close()
{
    switch (m_kind) {
    case PrnChannelFile:
        return CloseFile();
    case PrnChannelSpooler:
        return CloseSpooler();
    case PrnChannelMemory:
        if (!m_bMemoryOpen)
            return 0;
        m_bMemoryOpen = false;
        return HasFailed() ? 0 : 1;
    }
    return 0;
}

std::string CPrnChannel::GetBytes() const
{
    std::string all;
    for (const std::string& d : m_documents)
        all += d;
    return all;
}

bool CPrnChannel::SinkWrite(const void* data, size_t length)
{
    if (length == 0)
        return true;
    if (m_kind == PrnChannelFile)
        return WriteFileBytes(data, length);
    if (!m_job) {
        Fail("write to a channel that is not open");
        return false;
    }
    if (!m_job->Write(data, length)) {
        Fail(m_job->SpoolerLost() ? LostJobText(m_job->JobId())
                                  : "the spooler refused the data: " + m_job->LastError());
        return false;
    }
    return true;
}

bool CPrnChannel::Flush()
{
    if (m_buffer.empty())
        return !HasFailed();
    std::string block;
    block.swap(m_buffer);
    return !HasFailed() && SinkWrite(block.data(), block.size());
}

// ---------------------------------------------------------------------------
// File kind

int CPrnChannel::OpenFile()
{
    CMXApp& app = MxApp();
    std::string name;
    if (app.m_bSetOutFileOnPrint == 1) {
        OutputFileRequest request;
        request.filter = LoadResString(14017);
        request.defaultExt = "txt";
        request.title = LoadResString(14186);
        std::string path = app.m_strOutFileName.substr(0, 259);
        if (!FileDialog() || !FileDialog()(request, path))
            return PrnOpenCancelled;
        app.m_strOutFileName = path;
        name = path;
    } else {
        name = GetProfileString("Settings", "OutFileName");
        if (name.empty())
            name = DesktopFolder() + "/OutFile.txt";
    }
    m_strFileName = name;
    if (name.empty()) {
        Fail("no output file name");
        return PrnOpenFailed;
    }

    std::string target = CodePageToUtf8(name);
    struct stat st {};
    m_nTargetMode = -1;
    if (stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            Fail(ErrnoText("cannot write", target));
            return PrnOpenFailed;
        }
        if (access(target.c_str(), W_OK) != 0) {
            Fail(ErrnoText("cannot write", target));
            return PrnOpenFailed;
        }
        // Write where a symbolic link points, so that the link stays.
        if (char* real = realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
        m_nTargetMode = int(st.st_mode & 07777);
    }
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty()) {
        Fail("no output file name");
        return PrnOpenFailed;
    }
    std::string temp = folder + (folder == "/" ? "." : "/.") + base + ".XXXXXX";
    std::vector<char> buf(temp.begin(), temp.end());
    buf.push_back('\0');
    const int fd = mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) {
        Fail(ErrnoText("cannot create a file in", folder));
        return PrnOpenFailed;
    }
    m_fd = fd;
    m_strTemp = buf.data();
    m_strTarget = target;
    return PrnOpenOk;
}

bool CPrnChannel::WriteFileBytes(const void* data, size_t length)
{
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = ::write(m_fd, p, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(ErrnoText("cannot write", m_strTarget));
            return false;
        }
        p += n;
        length -= size_t(n);
    }
    return true;
}

int CPrnChannel::CloseFile()
{
    if (m_fd < 0)
        return HasFailed() ? 0 : 1;
    Flush();
    const int fd = m_fd;
    m_fd = -1;
    bool ok = !HasFailed();
    if (ok) {
        mode_t mode;
        if (m_nTargetMode >= 0) {
            mode = mode_t(m_nTargetMode);
        } else {
            const mode_t mask = umask(0);
            umask(mask);
            mode = 0666 & ~mask;
        }
        if (fchmod(fd, mode) != 0 || fsync(fd) != 0) {
            Fail(ErrnoText("cannot write", m_strTarget));
            ok = false;
        }
    }
    if (::close(fd) != 0 && ok) {
        Fail(ErrnoText("cannot write", m_strTarget));
        ok = false;
    }
    if (ok && std::rename(m_strTemp.c_str(), m_strTarget.c_str()) != 0) {
        Fail(ErrnoText("cannot replace", m_strTarget));
        ok = false;
    }
    if (!ok)
        ::unlink(m_strTemp.c_str());
    m_strTemp.clear();
    return ok ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Spooler kind

int CPrnChannel::OpenSpooler()
{
    if (m_strPrinterName.empty()) {
        Fail("no printer name");
        return PrnOpenFailed;
    }
    const CPrinterInfo* entry = MxPrinters().FindByName(m_strPrinterName);
    m_strQueue = entry && !entry->m_strQueueName.empty() ? entry->m_strQueueName : CodePageToUtf8(m_strPrinterName);

    Spooler& spooler = ActiveSpooler();
    // Jobs given up on while the spooler did not answer go first.
    if (&spooler == &CupsSpooler())
        CancelForgottenCupsJobs();
    const std::optional<SpoolerPrinter> printer = spooler.GetPrinter(m_strQueue);
    if (!printer) {
        Fail(RefusalText(m_strQueue, spooler.LastErrorKind(), spooler.LastError()));
        return PrnOpenFailed;
    }
    if (printer->state == kSpoolerStateStopped) {
        Fail("the printer queue " + m_strQueue + " is stopped");
        return PrnOpenFailed;
    }
    if (!printer->acceptingJobs) {
        Fail("the printer queue " + m_strQueue + " refuses jobs");
        return PrnOpenFailed;
    }
    m_strPort = printer->port;
    m_nDocumentCounter = 0;
    if (!StartSpoolerDocument(m_strDocumentName.empty() ? kDefaultDocumentName : m_strDocumentName))
        return PrnOpenFailed;
    return PrnOpenOk;
}

bool CPrnChannel::StartSpoolerDocument(const std::string& name)
{
    m_strCurrentDocument = name;
    std::string error;
    Spooler& spooler = ActiveSpooler();
    m_job = spooler.StartRawJob(m_strQueue, CodePageToUtf8(name), &error);
    if (!m_job) {
        const SpoolerError kind = spooler.LastErrorKind();
        Fail(kind == SpoolerError::Other ? "the printer queue " + m_strQueue + " did not take the job: " + error
                                         : RefusalText(m_strQueue, kind, error));
        return false;
    }
    m_jobIds.push_back(m_job->JobId());
    return true;
}

bool CPrnChannel::FinishSpoolerDocument()
{
    std::unique_ptr<SpoolerJob> job = std::move(m_job);
    if (!job)
        return false;
    if (!job->Finish()) {
        Fail(job->SpoolerLost() ? LostJobText(job->JobId()) : "the spooler did not take the job: " + job->LastError());
        return false;
    }
    m_finishedJobs.push_back(job->JobId());
    return true;
}

void CPrnChannel::DropSpoolerJob()
{
    if (m_job) {
        m_job->Cancel();
        m_job.reset();
    }
}

int CPrnChannel::CloseSpooler()
{
    if (!m_job)
        return 0;
    if (!Flush() || HasFailed()) {
        DropSpoolerJob();
        return 0;
    }
    if (!FinishSpoolerDocument())
        return 0;
    std::vector<int> finished;
    finished.swap(m_finishedJobs);
    for (int id : finished) {
        std::string why;
        if (!JobConfirmer()(m_strQueue, id, &why)) {
            m_bCancelled = g_waitCancelled;
            g_waitCancelled = false;
            Fail(m_bCancelled ? why : "the job did not print: " + why);
            return 0;
        }
    }
    return 1;
}
