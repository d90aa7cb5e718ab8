/*
 * Prints labels as painted pages instead of printer commands. The driver turns the job's label
 * total, labels per page and start slot into page and slot numbers, and paints each label through
 * a DeviceContext. RunJob opens a CSystemPrintJob, paints page by page (with an installed page
 * painter if there is one) and closes the job. The job collects the pages as a PDF in memory; only
 * Close writes them to a file or sends them to a CUPS queue, so a job stopped earlier leaves
 * nothing behind.
 */
#include "print/prndriverwin.h"

#include "model/document.h"
#include "model/labelformat.h"
#include "model/labelsettings.h"
#include "model/mxapp.h"
#include "model/scripthost.h"
#include "platform/codepage.h"
#include "platform/dc.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "print/channel.h"
#include "print/printerlist.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include "platform/cups/cups_library.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Holds the replaceable painter, built on first use. It is returned by reference so that
// SetSystemPagePainter can swap it in place.
SystemPagePainter& PagePainter()
{
    static SystemPagePainter painter;
    return painter;
}

// The resolutions a page device is made at; others fall back to the default.
constexpr int kMinDpi = 72;
constexpr int kMaxDpi = 2400;
constexpr int kDefaultDpi = 300;

// Only the horizontal resolution is read, and it serves both axes of the page. 203 stays 203,
// while 0 or 4800 gives 300.
int PageDeviceDpi(const CLabelFormat& format)
{
    const int dpi = format.m_nResolutionX;
    return dpi >= kMinDpi && dpi <= kMaxDpi ? dpi : kDefaultDpi;
}

// The queue's answer to a finished job, as every spooler channel waits for it.
bool ConfirmJob(const std::string& queue, int jobId, std::string* why)
{
    // The setter hands back the confirmer it replaces, so the current one is read by taking it out
    // and putting it straight back. With none installed the job counts as printed.
    SpoolerJobConfirmer confirmer = SetSpoolerJobConfirmer(nullptr);
    SetSpoolerJobConfirmer(confirmer);
    return confirmer ? confirmer(queue, jobId, why) : true;
}

// The media keyword of a standard paper of this portrait size (0.01 mm);
// empty for a size of its own, which the document's page size then gives.
std::string MediaKeyword(int width, int height)
{
    if (width <= 0 || height <= 0)
        return std::string();
    const pwg_media_t* media = Cups().pwgMediaForSize(width, height);
    // CUPS makes up a "custom_" name for a size that matches no standard paper, and such a name is
    // turned into an empty keyword. 21000 x 29700 gives the A4 keyword.
    if (!media || !media->pwg || std::string(media->pwg).rfind("custom_", 0) == 0)
        return std::string();
    return media->pwg;
}

// Hands a PDF document to a queue of the spooler. True with the job id when
// the spooler took all of it; else false with the reason.
bool SendPdfDocument(const std::string& queue, const std::string& title, const QByteArray& pdf, int copies,
                     const std::string& media, int& jobId, std::string& why)
{
    http_t* http = ConnectToSpooler(30000);
    if (!http) {
        why = Cups().cupsLastErrorString();
        return false;
    }
    // cupsAddOption allocates and grows this array, so it must start as null; its return value is
    // the new count, which the next call and the free need.
    cups_option_t* options = nullptr;
    int count = Cups().cupsAddOption("copies", std::to_string(copies).c_str(), 0, &options);
    if (!media.empty())
        count = Cups().cupsAddOption("media", media.c_str(), count, &options);
    const int id = Cups().cupsCreateJob(http, queue.c_str(), title.c_str(), count, options);
    // The options are needed only for creating the job, so they are freed here before either
    // outcome returns.
    Cups().cupsFreeOptions(count, options);
    if (id <= 0) {
        why = Cups().cupsLastErrorString();
        Cups().httpClose(http);
        return false;
    }
    // The final 1 marks this as the job's last document, so the queue waits for no more.
    // HTTP_STATUS_CONTINUE means the server is ready for the data.
    bool ok =
        Cups().cupsStartDocument(http, queue.c_str(), id, title.c_str(), CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
    constexpr qsizetype kBlock = 64 * 1024;
    // Sends blocks of 64 KiB and stops at the first refusal: 150000 bytes go as 65536, 65536 and
    // 18928.
    for (qsizetype at = 0; ok && at < pdf.size(); at += kBlock) {
        const size_t length = size_t(std::min(kBlock, pdf.size() - at));
        ok = Cups().cupsWriteRequestData(http, pdf.constData() + at, length) == HTTP_STATUS_CONTINUE;
    }
    // The successful IPP statuses run up to OK_CONFLICTING, so a job accepted with ignored or
    // conflicting options still counts as taken.
    if (ok)
        ok = Cups().cupsFinishDocument(http, queue.c_str()) <= IPP_STATUS_OK_CONFLICTING;
    if (!ok) {
        // The reason is copied first because later CUPS calls replace the last error. The job
        // already exists in the queue at this point, so it has to be cancelled; that goes over the
        // default connection, as this one may be stuck in a half-sent document.
        why = Cups().cupsLastErrorString();
        Cups().httpClose(http);
        Cups().cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), id, 1);
        return false;
    }
    Cups().httpClose(http);
    jobId = id;
    return true;
}

}  // namespace

// Returns the painter replaced, so the caller can restore it. An empty painter brings back the
// driver's own PrintPage.
SystemPagePainter SetSystemPagePainter(SystemPagePainter painter)
{
    SystemPagePainter old = std::move(PagePainter());
    PagePainter() = std::move(painter);
    return old;
}

// ---------------------------------------------------------------------------
// One job on the system driver

CSystemPrintJob::CSystemPrintJob() = default;

CSystemPrintJob::~CSystemPrintJob()
{
    Release();
}

// Each layer writes into the one below it, so they go from the top down. The error text, page
// count and job id are kept, which lets Open set a reason and then release.
void CSystemPrintJob::Release()
{
    m_dc.reset();  // ends the painter before its device goes
    m_writer.reset();
    m_buffer.reset();
}

// Starts from a clean state, so one object can be opened again. On failure the reason is in
// m_strError. The copies and the paper request are not reset, so they can be set before this call.
int CSystemPrintJob::Open(const CLabelFormat& format, const std::string& printerName, const std::string& title,
                          bool toFile)
{
    Release();
    m_strError.clear();
    m_nPages = 0;
    m_nJobId = 0;
    m_bToFile = toFile;
    // CUPS and QString::fromStdString both take UTF-8, so the document's title is converted from
    // its code page once, here.
    m_strTitle = title.empty() ? std::string("Mervantix") : CodePageToUtf8(title);
    m_strQueue.clear();
    if (!toFile) {
        const CPrinterInfo* printer = MxPrinters().FindByName(printerName);
        if (!printer || printer->IsStandby() || printer->m_strQueueName.empty()) {
            m_strError = "no such printer: " + printerName;
            return PrnOpenFailed;
        }
        m_strQueue = printer->m_strQueueName;
    }
    // Text needs the application's fonts; without them nothing can be painted.
    if (!QGuiApplication::instance()) {
        m_strError = "no application to paint the pages with";
        return PrnOpenFailed;
    }

    // The page in the label's orientation; the paper itself is portrait.
    const bool landscape = format.m_nOrientation == 2;
    int width = format.m_nPageWidth;
    int height = format.m_nPageHeight;
    if (width <= 0 || height <= 0) {
        m_strError = "the label has no page size";
        return PrnOpenFailed;
    }
    // The stored size follows the label's orientation, so a landscape 29700 x 21000 becomes the
    // portrait paper 21000 x 29700. The landscape layout below turns it back for painting.
    if (landscape)
        std::swap(width, height);
    m_strMedia = MediaKeyword(width, height);
    m_nDpi = PageDeviceDpi(format);

    m_buffer = std::make_unique<QBuffer>();
    m_buffer->open(QIODevice::WriteOnly);
    m_writer = std::make_unique<QPdfWriter>(m_buffer.get());
    m_writer->setTitle(QString::fromStdString(m_strTitle));
    m_writer->setCreator(QStringLiteral("Mervantix"));
    m_writer->setResolution(m_nDpi);
    // Sizes are in 0.01 mm, hence the division. ExactMatch keeps Qt from replacing a label's own
    // size with a nearby standard paper, and the empty margins put the page origin at the paper's
    // corner.
    const QPageSize paper(QSizeF(width / 100.0, height / 100.0), QPageSize::Millimeter, QString(),
                          QPageSize::ExactMatch);
    const QPageLayout layout(paper, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    if (!m_writer->setPageLayout(layout)) {
        m_strError = "the page size cannot be set";
        Release();
        return PrnOpenFailed;
    }
    m_dc = std::make_unique<DeviceContext>(m_writer.get(), true, m_nDpi, m_nDpi);
    if (!m_dc->IsValid()) {
        m_strError = "the pages cannot be painted";
        Release();
        return PrnOpenFailed;
    }
    // The first page exists as soon as painting begins, so NewPage is called only from the second
    // page on.
    m_nPages = 1;
    return PrnOpenOk;
}

bool CSystemPrintJob::NewPage()
{
    if (!m_writer || !m_dc)
        return false;
    if (!m_writer->newPage())
        return false;
    ++m_nPages;
    return true;
}

void CSystemPrintJob::Cancel()
{
    Release();
}

// Returns 1 when the job was taken, 0 on failure with the reason in m_strError, and 2 when the
// user chose no file. The pages are released on the way, so a second call fails.
int CSystemPrintJob::Close()
{
    if (!m_dc) {
        // Keeps the reason of a failed Open, if there is one.
        if (m_strError.empty())
            m_strError = "the job is not open";
        return 0;
    }
    // Qt completes the PDF when painting ends, so the painter and then the writer must go before
    // the buffer is read. The byte array keeps the data alive after the buffer is released.
    m_dc.reset();
    m_writer.reset();
    const QByteArray pdf = m_buffer ? m_buffer->data() : QByteArray();
    m_buffer.reset();
    if (pdf.isEmpty()) {
        m_strError = "no page was made";
        return 0;
    }
    if (m_bToFile) {
        CPrnChannel file;
        const int opened = file.Open();
        if (opened == PrnOpenCancelled) {
            m_strError = "no file was chosen";
            return 2;
        }
        if (opened != PrnOpenOk) {
            m_strError = file.GetError();
            return 0;
        }
        file.Write(pdf.constData(), unsigned(pdf.size()));
        if (!file.Close()) {
            m_strError = file.GetError();
            return 0;
        }
        return 1;
    }
    int id = 0;
    std::string why;
    // An empty media name leaves the option out, and the queue then uses its own default paper.
    if (!SendPdfDocument(m_strQueue, m_strTitle, pdf, m_nCopies, m_bAskForPaper ? m_strMedia : std::string(), id,
                         why)) {
        m_strError = "the queue did not take the job: " + why;
        return 0;
    }
    // Stored before the confirmation, so the id is known even when the job then fails to print.
    m_nJobId = id;
    if (!ConfirmJob(m_strQueue, id, &why)) {
        m_strError = "the job did not print: " + why;
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The driver

CPrnDriverWin::CPrnDriverWin(CMXDoc* doc) : CPrnDriver(doc) {}

int CPrnDriverWin::GetCapability(int capability, int kind)
{
    switch (capability) {
    case CapMaxNativeModule:
        // A tenth of the resolution, rounded: 300 gives 30 and 203 gives 20.
        return MulDiv(100, m_pLabelFormat ? m_pLabelFormat->m_nResolutionX : 0, 1000);
    case CapReverseText:
    case CapColours:
    case CapShapes:
    case 6:
    case 7:
        return 1;
    default:
        return CPrnDriver::GetCapability(capability, kind);
    }
}

// Never below 1, because the page and slot calculations divide by it.
int CPrnDriverWin::GetLabelsPerPage() const
{
    if (!m_pLabelFormat)
        return 1;
    return std::max(1, m_pLabelFormat->GetLabelsPerPage());
}

// The slot of page 1 that takes the first label, kept on the page: with 10 labels per page a start
// of 12 becomes 9.
int CPrnDriverWin::GetStartSlot() const
{
    if (!m_pLabelFormat)
        return 0;
    return std::clamp(m_pLabelFormat->m_nStartLabel, 0, GetLabelsPerPage() - 1);
}

int CPrnDriverWin::GetPageCount() const
{
    const int labels = GetTotalLabels();
    if (labels <= 0)
        return 0;
    const int64_t perPage = GetLabelsPerPage();
    // The skipped slots count as used, and the sum rounds up: 25 labels from slot 3 at 10 per page
    // give (25 + 3 + 9) / 10 = 3 pages. The sum is 64-bit so that a huge label count cannot
    // overflow.
    const int64_t pages = (int64_t(labels) + GetStartSlot() + perPage - 1) / perPage;
    return SaturateToInt(pages);
}

int CPrnDriverWin::GetSlotLabelIndex(int page, int slot) const
{
    const int64_t perPage = GetLabelsPerPage();
    if (page < 1 || slot < 0 || slot >= perPage)
        return -1;
    // With 10 per page and start slot 3, page 1 slot 3 holds label 0 and page 2 slot 0 holds label
    // 7. Slots before the start or past the last label answer -1 and stay empty.
    const int64_t index = (int64_t(page) - 1) * perPage - GetStartSlot() + slot;
    if (index < 0 || index >= GetTotalLabels())
        return -1;
    return int(index);
}

// Rows and columns count from 1. On 4 rows by 3 columns, slot 5 is row 2, column 3 when filled
// across, and row 2, column 2 when filled down.
void CPrnDriverWin::GetSlotCell(int slot, int& row, int& column) const
{
    const int rows = m_pLabelFormat ? m_pLabelFormat->SafeRows() : 1;
    const int columns = m_pLabelFormat ? m_pLabelFormat->SafeColumns() : 1;
    slot = std::max(0, slot);
    if (!m_pLabelFormat || m_pLabelFormat->m_nFillOrder == 0) {
        row = slot / columns + 1;
        column = slot % columns + 1;
    } else {
        column = slot / rows + 1;
        row = slot % rows + 1;
    }
}

// An empty slot returns false before any script runs or anything is painted.
bool CPrnDriverWin::PrintSlot(DeviceContext& dc, int page, int slot, bool preview)
{
    const int index = GetSlotLabelIndex(page, slot);
    if (index < 0 || !m_pLabelFormat)
        return false;
    const CPoint origin = m_pLabelFormat->GetLabelOriginOnDevice(
        slot, dc.GetDeviceCaps(LOGPIXELSX), dc.GetDeviceCaps(LOGPIXELSY), dc.GetDeviceCaps(PHYSICALOFFSETX),
        dc.GetDeviceCaps(PHYSICALOFFSETY));
    PrintPosition pos(index, 0, 0);
    // Fills in label number and copy from the running index; the script variables and the objects
    // below both read them.
    ResolvePrintPosition(&pos);
    const bool scripts = IsScriptActive() && GetScriptHost();
    if (scripts) {
        int row = 1, column = 1;
        GetSlotCell(slot, row, column);
        // Must come before OnBeginLabel, so that the handler sees this label's values.
        SetLabelVariables(page, row, column, &pos);
        std::string result;
        GetScriptHost()->CallScriptFunction("OnBeginLabel", result);
    }
    const CRect label = m_pLabelFormat->GetLabelRect();
    const bool noPrintToo = MxApp().m_bPrintNoprintObjects != 0;
    for (CDrawObj* obj : m_objects) {
        if (!obj || obj->GetClippedRect(label).IsRectEmpty())
            continue;
        // Objects marked as not printing are still painted when the application-wide option asks
        // for them.
        if (obj->IsNoPrint() && !noPrintToo)
            continue;
        obj->Print(&dc, pos, origin, preview);
    }
    if (scripts) {
        std::string result;
        GetScriptHost()->CallScriptFunction("OnEndLabel", result);
    }
    return true;
}

void CPrnDriverWin::PrintPage(DeviceContext& dc, int page, bool preview)
{
    const int perPage = GetLabelsPerPage();
    for (int slot = 0; slot < perPage; ++slot)
        PrintSlot(dc, page, slot, preview);
}

// Uses the collected objects and the copies table as they stand, so they must be filled before
// this call.
int CPrnDriverWin::RunJob(std::string printerName, int toFile)
{
    if (!m_pLabelFormat) {
        AfxMessageBox(11006, MB_ICONEXCLAMATION);
        return RunJobFailed;
    }
    if (!toFile) {
        // A raw queue would take the document's bytes for printer commands.
        const CPrinterInfo* printer = MxPrinters().FindByName(printerName);
        // An unknown printer passes this check with an empty refusal; Open then rejects it with
        // its own message.
        if (const std::string refusal = printer ? SystemDriverRefusal(*printer) : std::string(); !refusal.empty()) {
            AfxMessageBox(refusal, MB_ICONEXCLAMATION);
            return RunJobFailed;
        }
    }
    const int pages = GetPageCount();
    if (pages <= 0)
        return RunJobDone;  // no label to print

    // The label's own device settings (paper, repeat count), unless the label
    // asks for the printer's defaults.
    PrinterOptionRecord options;
    options.Parse(m_pLabelFormat->GetSetting(kSettingPrinterOptions));
    const bool labelSettings = !options.driverDefaultSetup && m_pLabelFormat->HasDevMode();
    CSystemPrintJob job;
    // The spooler repeats the pages, so the page loop paints them once. A job to a file does not
    // use this number.
    job.SetCopies(labelSettings ? m_pLabelFormat->m_nRepeat : 1);
    job.SetAskForPaper(!options.driverDefaultSetup);
    const std::string title = m_pDocument ? m_pDocument->GetTitle() : std::string();
    const int opened = job.Open(*m_pLabelFormat, printerName, title, toFile != 0);
    if (opened == PrnOpenCancelled)
        return RunJobCancelled;
    if (opened != PrnOpenOk) {
        ReportPrinterFailure(job.GetError());
        return RunJobFailed;
    }

    // A copy, so the whole job keeps one painter even if another is installed while it runs.
    const SystemPagePainter painter = PagePainter();
    BeginStatus();
    for (int page = 1; page <= pages; ++page) {
        if (page > 1 && !job.NewPage()) {
            EndStatus();
            AfxMessageBox(11006, MB_ICONEXCLAMATION);
            return RunJobFailed;
        }
        ShowPage(page);
        if (painter)
            painter(*this, *job.GetDC(), page);
        else
            PrintPage(*job.GetDC(), page, false);
        // When this answers true it has already closed the status dialog, so EndStatus is not
        // called here. There is no channel to check, hence the null.
        if (StopRequested(nullptr)) {
            job.Cancel();
            return RunJobCancelled;
        }
    }
    // The main window is enabled again before Close, which may ask for a file or wait for the
    // queue's answer.
    EndStatus();
    const int closed = job.Close();
    if (closed == 2)
        return RunJobCancelled;
    if (closed != 1) {
        ReportPrinterFailure(job.GetError());
        return RunJobFailed;
    }
    return RunJobDone;
}
