// The spooler: printers, their defaults and papers, and raw jobs, over CUPS.
//
// Everything the program asks of the print system goes through `Spooler`;
// `ActiveSpooler()` is the CUPS implementation unless a test installs another.
// Texts are UTF-8 as CUPS gives them; lengths are 0.1 mm as the printer
// catalogue keeps them. Device URIs never carry a user name or password here.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/devmode.h"

// Which queues an enumeration lists: those of this server, or those it only
// connects to (remote printers).
enum class SpoolerScope { Local, Connections };

// printer-state.
constexpr int kSpoolerStateIdle = 3;
constexpr int kSpoolerStateProcessing = 4;
constexpr int kSpoolerStateStopped = 5;

// One paper a printer offers.
struct SpoolerPaper {
    std::string name;  // as the driver shows it
    int width = 0;     // 0.1 mm
    int height = 0;    // 0.1 mm
    int id = 0;        // Windows paper code: DMPAPER_* for the standard sizes, 256 the user-defined
                       // size, 257 and up the printer's own sizes in list order
};

struct SpoolerPaperList {
    std::vector<SpoolerPaper> papers;
    int defaultIndex = -1;  // the queue's default paper, -1 when unknown
    bool customSizes = false;
    // Largest and smallest paper the printer takes (0.1 mm).
    int maxExtentX = 0, maxExtentY = 0;
    int minExtentX = 0, minExtentY = 0;
};

// One queue with the attributes the program uses.
struct SpoolerPrinter {
    std::string name;        // the queue name
    std::string driverName;  // printer-make-and-model
    std::string port;        // device URI (printer URI for a remote queue), user info removed
    std::string info;
    std::string location;
    bool remote = false;
    int state = kSpoolerStateIdle;
    bool acceptingJobs = true;
    int xDpi = 0, yDpi = 0;          // printer-resolution-default; 0 when not given
    int bestXDpi = 0, bestYDpi = 0;  // the first supported resolution; 0 when none
    int copiesDefault = 1;
    int orientationDefault = 1;  // DMORIENT_PORTRAIT or DMORIENT_LANDSCAPE
    std::string mediaDefault;    // media keyword of the default paper
    // No PPD file, or one whose only filter takes application/vnd.cups-raw:
    // whatever is sent reaches the device unchanged.
    bool rawQueue = false;
};

// Why the last request of a spooler failed.
enum class SpoolerError {
    Other,
    NoSuchQueue,    // the queue does not exist
    NotAnswering,   // the spooler does not answer
    NotAccepting,   // the queue refuses jobs
    FormatRefused,  // the queue refuses the document format
};

// A raw document on its way to a queue. Destroying an unfinished job cancels it.
class SpoolerJob {
public:
    virtual ~SpoolerJob();
    virtual bool Write(const void* data, size_t size) = 0;
    bool Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }
    // Ends the document; true when the spooler accepted the whole job.
    virtual bool Finish() = 0;
    // Drops the job (nothing is printed).
    virtual void Cancel() = 0;
    virtual int JobId() const = 0;
    virtual std::string LastError() const = 0;
    // True when a write or Finish failed because the spooler stopped
    // answering: the job may then still print. A lost job is cancelled as
    // soon as the spooler answers again.
    virtual bool SpoolerLost() const { return false; }
};

class Spooler {
public:
    virtual ~Spooler();

    // Appends the printers of one scope in the server's order. False when the
    // server cannot be asked (then nothing is appended).
    virtual bool EnumPrinters(SpoolerScope scope, std::vector<SpoolerPrinter>& out) = 0;
    // One queue; no value when it does not exist or the server cannot be asked.
    virtual std::optional<SpoolerPrinter> GetPrinter(const std::string& name) = 0;
    // The papers of a queue; no value when the queue cannot be asked.
    virtual std::optional<SpoolerPaperList> GetPapers(const std::string& name) = 0;
    // A DEVMODE built from the queue's defaults; empty when the queue cannot be asked.
    virtual DevModeBlock GetDefaultDevMode(const std::string& name) = 0;
    // The user's default destination; empty when there is none.
    virtual std::string GetDefaultPrinterName() = 0;
    // Starts a raw job (the bytes reach the device unchanged); null with an
    // error text when the queue does not take it.
    virtual std::unique_ptr<SpoolerJob> StartRawJob(const std::string& printer, const std::string& title,
                                                    std::string* error = nullptr) = 0;
    // The error of the last failed request.
    virtual std::string LastError() const = 0;
    // Its kind.
    virtual SpoolerError LastErrorKind() const { return SpoolerError::Other; }
};

// The spooler in use: the CUPS one unless another was installed.
Spooler& ActiveSpooler();
// Installs a spooler (nullptr: back to CUPS); returns the previous one.
Spooler* SetActiveSpooler(Spooler* spooler);
// The CUPS spooler (talks to the server that CUPS_SERVER / client.conf name).
Spooler& CupsSpooler();

// A device URI without its user name and password: "ipp://user:secret@host/q"
// gives "ipp://host/q". Texts without an authority are returned unchanged.
std::string CleanDeviceUri(const std::string& uri);

// The DEVMODE of a queue's defaults: device name, paper (code, size and form
// name), orientation, copies and resolution.
DevModeBlock BuildQueueDevMode(const SpoolerPrinter& printer, const SpoolerPaperList& papers);

// The papers of a queue without a PPD file, from its media keywords
// (media-supported, media-default): standard sizes, the printer's own sizes
// and, with custom_min_/custom_max_ entries, the user-defined size.
SpoolerPaperList PapersFromMedia(const std::vector<std::string>& supported, const std::string& mediaDefault);

// The Windows paper code of a standard size (0.1 mm, either orientation, 1 mm
// tolerance); 0 when the size is not one of them.
int StandardPaperCode(int width, int height);
// A paper of a standard code takes that size's nominal measures (as the
// system drivers report them: A4 is 2100 x 2970), in the paper's own
// orientation; points in a PPD file round A4 to 2099. Others stay as they
// are. The printer catalogue uses it for the papers it offers labels.
void UseNominalPaperSize(SpoolerPaper& paper);
