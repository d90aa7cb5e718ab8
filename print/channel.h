// The byte sink of one print job on a printer driven in its own command
// language: a file, or a raw job of a spooler queue. Drivers write command
// bytes into it; the job opens it before the driver runs and closes it after.
// The channel moves bytes and knows nothing of printer languages.
//
// File and spooler channels gather small writes and hand them on in blocks
// (a driver writes a command at a time); a block that the sink refuses is the
// channel's error from then on.
//
// A channel keeps its first error. After it, every write fails without
// touching the sink, and Close drops what was written: a file channel never
// replaces the target file (it writes a temporary file in the same folder and
// renames it over the target only at a clean Close), a spooler channel
// cancels its job. Close also reports whether the spooler's device took the
// job, so that a job that did not print says so.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class SpoolerJob;

enum PrnChannelKind : int {
    PrnChannelFile = 0,
    PrnChannelSpooler = 1,
    // 2 (a network socket) and 3 (a port) are not made: every port is a spooler queue.
    PrnChannelMemory = 100,  // bytes kept in memory (tests, benchmarks)
};

// Answers of Open.
enum PrnChannelOpen : int {
    PrnOpenOk = 0,
    PrnOpenFailed = 1,
    PrnOpenCancelled = 2,  // the user cancelled the file dialog
};

// The save-as dialog of printing to a file. `path` holds the initial name and
// receives the chosen one (code-page text); false when the user cancelled.
struct OutputFileRequest {
    std::string filter;      // string 14017
    std::string defaultExt;  // "txt"
    std::string title;       // string 14186
    bool overwritePrompt = true;
    bool pathMustExist = true;
};
using OutputFileDialog = std::function<bool(const OutputFileRequest& request, std::string& path)>;
// Installs the dialog (the designer installs its own); returns the previous
// one. Without a dialog the question counts as cancelled.
OutputFileDialog SetOutputFileDialog(OutputFileDialog dialog);

// Confirms that a finished spooler job reached its device: true when it did,
// else false with a reason. The default waits on the CUPS job (see
// SetJobConfirmTimeout); a test with its own spooler installs its own.
using SpoolerJobConfirmer = std::function<bool(const std::string& queue, int jobId, std::string* why)>;
SpoolerJobConfirmer SetSpoolerJobConfirmer(SpoolerJobConfirmer confirmer);
// How long the default confirmation waits, in milliseconds: by default the
// settings value Settings/JobConfirmSeconds (120 when not set). A job not
// confirmed in that time is cancelled and counts as failed. A negative value
// returns to the default. Returns the previous value.
int SetJobConfirmTimeout(int ms);

// Hears the wait for a finished spooler job's outcome: on every poll, what
// the spooler reports (`problem` is empty while nothing stands in the way),
// and once more with `ended` set when the wait is over. Answering false ends
// the wait: the job is cancelled and the channel counts as cancelled.
struct SpoolerWaitNotice {
    std::string queue;    // UTF-8
    int jobId = 0;
    std::string problem;  // e.g. "the printer cannot be reached: ..."
    std::string message;  // the queue's own status text
    bool ended = false;
};
using SpoolerWaitObserver = std::function<bool(const SpoolerWaitNotice& notice)>;
// Installs the observer of the default confirmation (none by default);
// returns the previous one.
SpoolerWaitObserver SetSpoolerWaitObserver(SpoolerWaitObserver observer);

// The text of a failed print: message 11006, then the reason on a line of
// its own (the reason's first letter raised, a full stop added).
std::string PrinterFailedText(const std::string& reason);
// Shows that text in a message box and keeps the reason for
// LastPrinterFailure (an empty reason shows message 11006 alone).
void ReportPrinterFailure(const std::string& reason);
// The reason of the last failed print (empty when none was reported).
const std::string& LastPrinterFailure();
void ForgetPrinterFailure();

class CPrnChannel {
public:
    // A file channel.
    CPrnChannel();
    // A spooler channel on a printer (code-page name) for a document title;
    // a file channel when the printer name is null.
    CPrnChannel(const char* printerName, const char* documentName);
    // A memory channel.
    static std::unique_ptr<CPrnChannel> MakeMemory();
    // Closes the channel first when it is open.
    virtual ~CPrnChannel();
    CPrnChannel(const CPrnChannel&) = delete;
    CPrnChannel& operator=(const CPrnChannel&) = delete;

    // PrnOpenOk, PrnOpenFailed or PrnOpenCancelled (file kind only). Called
    // once per channel.
    int Open();
    // Nonzero when the bytes went to the sink; `written` (optional) receives the
    // count written.
    int Write(const void* data, unsigned length, uint32_t* written = nullptr);
    // A NUL-terminated string without its terminator.
    int WriteString(const char* text, uint32_t* written = nullptr);
    // The whole text by its length (NUL bytes included).
    int WriteText(std::string text, uint32_t* written = nullptr);
    // Ends the current spooler document and starts the next, named
    // "<title>_<n>" ("Mervantix_<n>" without a title). 1 on success; 0 for a
    // channel of another kind or one without a job (a failure closes the channel).
    int NextDocument();
    // Ends the job: 1 when everything written reached the sink, 0 otherwise
    // (also for a spooler channel that holds no job).
    int Close();
    bool IsOpen() const;

    // The first error (empty while there is none).
    bool HasFailed() const { return !m_strError.empty(); }
    const std::string& GetError() const { return m_strError; }
    // Stops the job with a reason of the driver's own (bad field data, a
    // label the printer cannot hold): it becomes the first error when none was
    // recorded, and nothing more is written.
    void Refuse(const std::string& reason) { Fail(reason); }
    // True when the user ended the wait for the spooler's answer (the job was
    // cancelled; HasFailed is then true as well).
    bool WasCancelled() const { return m_bCancelled; }

    PrnChannelKind GetKind() const { return m_kind; }
    const std::string& GetPrinterName() const { return m_strPrinterName; }
    const std::string& GetDocumentName() const { return m_strDocumentName; }
    // The name of the document now being written (spooler kind).
    const std::string& GetCurrentDocumentName() const { return m_strCurrentDocument; }
    // The queue's device (the document's output port), known once open.
    const std::string& GetPortName() const { return m_strPort; }
    int GetDocumentCounter() const { return m_nDocumentCounter; }
    // The spooler jobs of this channel in order (one per document).
    const std::vector<int>& GetJobIds() const { return m_jobIds; }
    // The file chosen by Open (file kind; code-page text).
    const std::string& GetFileName() const { return m_strFileName; }

    // Memory kind: the documents written so far (NextDocument starts another),
    // all of them joined, and a limit after which writes fail (-1: none).
    const std::vector<std::string>& GetDocuments() const { return m_documents; }
    std::string GetBytes() const;
    void SetFailAfter(int64_t bytes) { m_nFailAfter = bytes; }
    // Memory kind: the answer Open gives (PrnOpenOk by default).
    void SetOpenResult(int result) { m_nOpenResult = result; }

private:
    explicit CPrnChannel(PrnChannelKind kind);
    void Fail(const std::string& text);
    int OpenFile();
    int OpenSpooler();
    bool WriteFileBytes(const void* data, size_t length);
    bool SinkWrite(const void* data, size_t length);
    bool Flush();
    bool StartSpoolerDocument(const std::string& name);
    bool FinishSpoolerDocument();
    void DropSpoolerJob();
    int CloseFile();
    int CloseSpooler();

    std::string m_strPrinterName;   // code-page text
    std::string m_strDocumentName;  // code-page text; empty allowed
    std::string m_strQueue;         // the spooler's name of the queue (UTF-8)
    std::string m_strPort;
    std::string m_strCurrentDocument;
    PrnChannelKind m_kind = PrnChannelFile;
    int m_nDocumentCounter = 0;
    std::string m_strNextDocument;
    std::string m_strError;
    bool m_bOpened = false;  // Open was called
    bool m_bCancelled = false;
    std::string m_buffer;    // bytes not yet handed to the sink (file and spooler kinds)

    // Spooler kind.
    std::unique_ptr<SpoolerJob> m_job;
    std::vector<int> m_jobIds;
    std::vector<int> m_finishedJobs;  // handed over, outcome not yet confirmed

    // File kind.
    std::string m_strFileName;  // the target (code page)
    std::string m_strTarget;    // the target on disk (UTF-8, symbolic links resolved)
    std::string m_strTemp;      // the temporary file written
    int m_fd = -1;
    int m_nTargetMode = -1;  // permissions the target had, -1 for a new file

    // Memory kind.
    std::vector<std::string> m_documents;
    int64_t m_nFailAfter = -1;
    int64_t m_nMemoryBytes = 0;
    int m_nOpenResult = PrnOpenOk;
    bool m_bMemoryOpen = false;
};
