// The spooler over libcups: IPP requests to the server CUPS is set to use.
#include "platform/cups/cups_library.h"
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cups/job_status.h"
#include "platform/cups/ppd_papers.h"
#include "platform/cups/spooler.h"

namespace {

const char* const kPrinterAttributes[] = {
    "printer-name",
    "printer-make-and-model",
    "device-uri",
    "printer-uri-supported",
    "printer-info",
    "printer-location",
    "printer-type",
    "printer-state",
    "printer-is-accepting-jobs",
    "printer-resolution-default",
    "printer-resolution-supported",
    "copies-default",
    "orientation-requested-default",
    "media-default",
    "media-supported",
};

// Percent-encodes a queue name for a resource path.
std::string EncodePathSegment(const std::string& name)
{
    std::string out;
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string Text(ipp_attribute_t* a)
{
    const char* s = Cups().ippGetString(a, 0, nullptr);
    return s ? s : "";
}

bool ResolutionOf(ipp_attribute_t* a, int index, int& x, int& y)
{
    const ipp_tag_t tag = Cups().ippGetValueTag(a);
    if (tag == IPP_TAG_RESOLUTION) {
        ipp_res_t units = IPP_RES_PER_INCH;
        int yres = 0;
        int xres = Cups().ippGetResolution(a, index, &yres, &units);
        if (units == IPP_RES_PER_CM) {
            xres = int(std::lround(xres * 2.54));
            yres = int(std::lround(yres * 2.54));
        }
        if (xres <= 0 || xres > 100000 || yres <= 0 || yres > 100000)
            return false;
        x = xres;
        y = yres;
        return true;
    }
    if (tag == IPP_TAG_NAME || tag == IPP_TAG_TEXT || tag == IPP_TAG_KEYWORD) {
        // A default set with lpadmin -o is kept as text: "203dpi", "300x600dpi".
        const char* s = Cups().ippGetString(a, index, nullptr);
        if (!s)
            return false;
        char* end = nullptr;
        const long a1 = std::strtol(s, &end, 10);
        long b1 = a1;
        if (end && *end == 'x')
            b1 = std::strtol(end + 1, &end, 10);
        if (!end || (std::strcmp(end, "dpi") != 0 && std::strcmp(end, "dpcm") != 0))
            return false;
        double k = std::strcmp(end, "dpcm") == 0 ? 2.54 : 1.0;
        if (a1 <= 0 || a1 > 100000 || b1 <= 0 || b1 > 100000)
            return false;
        x = int(std::lround(a1 * k));
        y = int(std::lround(b1 * k));
        return true;
    }
    return false;
}

// One printer group of a response, from `a` up to the next separator.
ipp_attribute_t* ReadPrinterGroup(ipp_t* resp, ipp_attribute_t* a, SpoolerPrinter& p)
{
    std::string deviceUri, printerUri;
    int type = 0;
    for (; a && Cups().ippGetName(a); a = Cups().ippNextAttribute(resp)) {
        const std::string name = Cups().ippGetName(a);
        if (name == "printer-name")
            p.name = Text(a);
        else if (name == "printer-make-and-model")
            p.driverName = Text(a);
        else if (name == "device-uri")
            deviceUri = Text(a);
        else if (name == "printer-uri-supported")
            printerUri = Text(a);
        else if (name == "printer-info")
            p.info = Text(a);
        else if (name == "printer-location")
            p.location = Text(a);
        else if (name == "printer-type")
            type = Cups().ippGetInteger(a, 0);
        else if (name == "printer-state")
            p.state = Cups().ippGetInteger(a, 0);
        else if (name == "printer-is-accepting-jobs")
            p.acceptingJobs = Cups().ippGetBoolean(a, 0) != 0;
        else if (name == "printer-resolution-default")
            ResolutionOf(a, 0, p.xDpi, p.yDpi);
        else if (name == "printer-resolution-supported")
            ResolutionOf(a, 0, p.bestXDpi, p.bestYDpi);
        else if (name == "copies-default" && Cups().ippGetValueTag(a) == IPP_TAG_INTEGER)
            p.copiesDefault = Cups().ippGetInteger(a, 0);
        else if (name == "orientation-requested-default" && Cups().ippGetValueTag(a) == IPP_TAG_ENUM) {
            const int o = Cups().ippGetInteger(a, 0);
            p.orientationDefault = (o == IPP_ORIENT_LANDSCAPE || o == IPP_ORIENT_REVERSE_LANDSCAPE)
                                       ? DMORIENT_LANDSCAPE
                                       : DMORIENT_PORTRAIT;
        } else if (name == "media-default")
            p.mediaDefault = Text(a);
    }
    p.remote = (type & CUPS_PRINTER_REMOTE) != 0;
    p.port = CleanDeviceUri(!deviceUri.empty() ? deviceUri : printerUri);
    return a;
}

// The kind of the last failed request of this thread.
SpoolerError LastCupsErrorKind()
{
    switch (Cups().cupsLastError()) {
    case IPP_STATUS_ERROR_NOT_FOUND:
        return SpoolerError::NoSuchQueue;
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return SpoolerError::NotAccepting;
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        return SpoolerError::FormatRefused;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return SpoolerError::NotAnswering;
    default:
        return CupsSpoolerAnswers() ? SpoolerError::Other : SpoolerError::NotAnswering;
    }
}

std::vector<std::string> Keywords(ipp_attribute_t* a)
{
    std::vector<std::string> out;
    const int n = a ? Cups().ippGetCount(a) : 0;
    for (int i = 0; i < n; ++i) {
        if (const char* kw = Cups().ippGetString(a, i, nullptr))
            out.push_back(kw);
    }
    return out;
}

class CupsRawJob final : public SpoolerJob {
public:
    CupsRawJob(http_t* http, std::string printer, int id) : m_http(http), m_printer(std::move(printer)), m_id(id) {}
    ~CupsRawJob() override
    {
        if (!m_done)
            Cancel();
        if (m_http)
            Cups().httpClose(m_http);
    }

    bool Write(const void* data, size_t size) override
    {
        if (m_done || !m_http)
            return false;
        if (size == 0)
            return true;
        if (Cups().cupsWriteRequestData(m_http, static_cast<const char*>(data), size) != HTTP_STATUS_CONTINUE) {
            m_error = Cups().cupsLastErrorString();
            m_lost = !CupsSpoolerAnswers();
            return false;
        }
        return true;
    }

    bool Finish() override
    {
        if (m_done || !m_http)
            return false;
        m_done = true;
        const ipp_status_t st = Cups().cupsFinishDocument(m_http, m_printer.c_str());
        Cups().httpClose(m_http);
        m_http = nullptr;
        if (st > IPP_STATUS_OK_EVENTS_COMPLETE) {
            m_error = Cups().cupsLastErrorString();
            if (!CupsSpoolerAnswers()) {
                m_lost = true;
                RememberJobToCancel(m_id);
            }
            return false;
        }
        return true;
    }

    void Cancel() override
    {
        if (m_done)
            return;
        m_done = true;
        if (m_http) {
            Cups().httpClose(m_http);  // ends the document stream unfinished
            m_http = nullptr;
        }
        if (Cups().cupsCancelJob2(CUPS_HTTP_DEFAULT, m_printer.c_str(), m_id, 0) != IPP_STATUS_OK &&
            Cups().cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND && !CupsSpoolerAnswers()) {
            m_lost = true;
            RememberJobToCancel(m_id);
        }
    }

    int JobId() const override { return m_id; }
    std::string LastError() const override { return m_error; }
    bool SpoolerLost() const override { return m_lost; }

private:
    http_t* m_http;
    std::string m_printer;
    int m_id;
    bool m_done = false;
    bool m_lost = false;
    std::string m_error;
};

class CupsSpoolerImpl final : public Spooler {
public:
    bool EnumPrinters(SpoolerScope scope, std::vector<SpoolerPrinter>& out) override
    {
        ipp_t* req = Cups().ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
        AddRequested(req);
        Cups().ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_ENUM, "printer-type-mask", CUPS_PRINTER_REMOTE);
        Cups().ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_ENUM, "printer-type",
                             scope == SpoolerScope::Connections ? CUPS_PRINTER_REMOTE : 0);
        ipp_t* resp = Cups().cupsDoRequest(CUPS_HTTP_DEFAULT, req, "/");
        const ipp_status_t st = Cups().cupsLastError();
        std::vector<SpoolerPrinter> found;
        if (!resp || st > IPP_STATUS_OK_EVENTS_COMPLETE) {
            Cups().ippDelete(resp);
            if (st == IPP_STATUS_ERROR_NOT_FOUND)
                return true;  // a server without printers
            m_error = Cups().cupsLastErrorString();
            return false;
        }
        for (ipp_attribute_t* a = Cups().ippFirstAttribute(resp); a;) {
            if (Cups().ippGetGroupTag(a) != IPP_TAG_PRINTER || !Cups().ippGetName(a)) {
                a = Cups().ippNextAttribute(resp);
                continue;
            }
            SpoolerPrinter p;
            a = ReadPrinterGroup(resp, a, p);
            if (!p.name.empty())
                found.push_back(std::move(p));
        }
        Cups().ippDelete(resp);
        for (SpoolerPrinter& p : found) {
            const std::string ppd = FetchPpd(p.name);
            if (!ppd.empty())
                ApplyPpd(p, ParsePpd(ppd));
            else
                p.rawQueue = !p.remote;
            out.push_back(std::move(p));
        }
        return true;
    }

    std::optional<SpoolerPrinter> GetPrinter(const std::string& name) override
    {
        SpoolerPaperList papers;
        return Describe(name, papers);
    }

    std::optional<SpoolerPaperList> GetPapers(const std::string& name) override
    {
        SpoolerPaperList papers;
        if (!Describe(name, papers))
            return std::nullopt;
        return papers;
    }

    DevModeBlock GetDefaultDevMode(const std::string& name) override
    {
        SpoolerPaperList papers;
        std::optional<SpoolerPrinter> p = Describe(name, papers);
        if (!p)
            return {};
        return BuildQueueDevMode(*p, papers);
    }


    // The queue's attributes and papers. A queue with a PPD file takes its
    // papers and resolutions from it (the server reports a resolution of its
    // own for a PPD that names none).
    std::optional<SpoolerPrinter> Describe(const std::string& name, SpoolerPaperList& papers)
    {
        ipp_t* resp = GetAttributes(name);
        if (!resp)
            return std::nullopt;
        SpoolerPrinter p;
        for (ipp_attribute_t* a = Cups().ippFirstAttribute(resp); a; a = Cups().ippNextAttribute(resp)) {
            if (Cups().ippGetGroupTag(a) == IPP_TAG_PRINTER && Cups().ippGetName(a)) {
                ReadPrinterGroup(resp, a, p);
                break;
            }
        }
        if (p.name.empty())
            p.name = name;
        const std::string ppd = FetchPpd(p.name);
        if (!ppd.empty()) {
            const PpdSummary summary = ParsePpd(ppd);
            ApplyPpd(p, summary);
            papers = summary.papers;
        } else {
            p.rawQueue = !p.remote;
            papers = PapersFromMedia(Keywords(Cups().ippFindAttribute(resp, "media-supported", IPP_TAG_ZERO)),
                                     p.mediaDefault);
        }
        Cups().ippDelete(resp);
        return p;
    }

    static void ApplyPpd(SpoolerPrinter& p, const PpdSummary& ppd)
    {
        p.xDpi = ppd.xDpi;
        p.yDpi = ppd.yDpi;
        p.bestXDpi = ppd.firstXDpi;
        p.bestYDpi = ppd.firstYDpi;
        p.rawQueue = ppd.rawOnly;
    }

    std::string GetDefaultPrinterName() override
    {
        cups_dest_t* dest = Cups().cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
        if (!dest)
            return {};
        std::string name = dest->name ? dest->name : "";
        Cups().cupsFreeDests(1, dest);
        return name;
    }

    std::unique_ptr<SpoolerJob> StartRawJob(const std::string& printer, const std::string& title,
                                            std::string* error) override
    {
        auto fail = [&](const std::string& text) -> std::unique_ptr<SpoolerJob> {
            m_error = text;
            if (error)
                *error = text;
            return nullptr;
        };
        m_errorKind = SpoolerError::Other;
        http_t* http = ConnectToSpooler(30000);
        if (!http) {
            m_errorKind = SpoolerError::NotAnswering;
            return fail(Cups().cupsLastErrorString());
        }
        const int id = Cups().cupsCreateJob(http, printer.c_str(), title.c_str(), 0, nullptr);
        if (id <= 0) {
            std::string text = Cups().cupsLastErrorString();
            m_errorKind = LastCupsErrorKind();
            Cups().httpClose(http);
            return fail(text);
        }
        if (Cups().cupsStartDocument(http, printer.c_str(), id, title.c_str(), CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE) {
            std::string text = Cups().cupsLastErrorString();
            m_errorKind = LastCupsErrorKind();
            Cups().httpClose(http);
            Cups().cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), id, 0);
            return fail(text);
        }
        return std::make_unique<CupsRawJob>(http, printer, id);
    }

    std::string LastError() const override { return m_error; }
    SpoolerError LastErrorKind() const override { return m_errorKind; }

private:
    static void AddRequested(ipp_t* req)
    {
        Cups().ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                             int(sizeof kPrinterAttributes / sizeof kPrinterAttributes[0]), nullptr,
                             kPrinterAttributes);
    }

    ipp_t* GetAttributes(const std::string& name)
    {
        m_errorKind = SpoolerError::Other;
        if (name.empty()) {
            m_error = "no printer name";
            return nullptr;
        }
        ipp_t* req = Cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        const std::string uri = PrinterUri(name);
        Cups().ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
        AddRequested(req);
        ipp_t* resp = Cups().cupsDoRequest(CUPS_HTTP_DEFAULT, req, "/");
        if (!resp || Cups().cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
            m_error = Cups().cupsLastErrorString();
            m_errorKind = LastCupsErrorKind();
            Cups().ippDelete(resp);
            return nullptr;
        }
        return resp;
    }

    // The queue's PPD file as the server hands it out; empty when it has none.
    std::string FetchPpd(const std::string& name)
    {
        char path[] = "/tmp/mx-ppd-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0)
            return {};
        unlink(path);
        std::string text;
        const std::string resource = "/printers/" + EncodePathSegment(name) + ".ppd";
        if (Cups().cupsGetFd(CUPS_HTTP_DEFAULT, resource.c_str(), fd) == HTTP_STATUS_OK) {
            if (lseek(fd, 0, SEEK_SET) == 0) {
                char buf[8192];
                ssize_t n;
                while ((n = read(fd, buf, sizeof buf)) > 0 && text.size() < (16u << 20))
                    text.append(buf, size_t(n));
            }
        }
        close(fd);
        if (text.compare(0, 4, "*PPD") != 0)
            return {};
        return text;
    }

    std::string m_error;
    SpoolerError m_errorKind = SpoolerError::Other;
};

Spooler* g_installed = nullptr;

}  // namespace

SpoolerJob::~SpoolerJob() = default;
Spooler::~Spooler() = default;

Spooler& CupsSpooler()
{
    static CupsSpoolerImpl instance;
    return instance;
}

Spooler& ActiveSpooler()
{
    return g_installed ? *g_installed : CupsSpooler();
}

Spooler* SetActiveSpooler(Spooler* spooler)
{
    Spooler* old = g_installed;
    g_installed = spooler;
    return old;
}
