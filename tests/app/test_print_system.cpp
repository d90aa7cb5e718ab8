// A label for an office printer printed through the system driver into a PDF
// file: rasterised with pdftoppm, the page shows the QR code with its data
// where the label's slot puts it. On a queue of a private cupsd the sheet job
// goes through the driver's checked hand-over: a stopped queue says so and
// the job fails without counting or moving the serial on.
#include "app/mxview_print.h"
#include "app_support.h"
#include "barcode/engine.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/drawtext.h"
#include "model/labelformat.h"
#include "model/labelsettings.h"
#include "model/variable.h"
#include "platform/msgbox.h"
#include "print/channel.h"
#include "print/printerlist.h"
#include "print/prndriver.h"
#include "print/prndriverwin.h"
#include "res/strings.h"
#include "support/cupsd_fixture.h"
#include "support/zxing_decode.h"

#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test builds a label in a `CMXDoc` and hands it with a `QPrinter` to the sheet printing
// code, then judges the outcome from outside that code. One test rasterises the PDF and measures
// its ink, one reads the page layout back from the `QPrinter`, and one watches what arrives behind
// two print queues. Where a driver is needed, a `DocumentPrinting` object has to be installed with
// `SetDocumentPrinting` before `CreatePrinterDriver` is called, since it decides which driver
// class the document gets. That hook, the job timeout and the message box handler are shared by
// the whole process, so the old ones are put back afterwards.
class SystemPrinters : public DocumentPrinting {
public:
    std::optional<DocPrinterEntry> FindPrinter(const std::string&) override { return std::nullopt; }
    std::optional<DocPrinterEntry> DefaultPrinter() override { return std::nullopt; }
    void EnsureCustomForm(const std::string&) override {}
    CPrnDriver* CreateDriver(CMXDoc& doc, int) override { return new CPrnDriver(&doc); }
};

struct Rendered {
    std::vector<QImage> pages;
    std::string error;
};

// Blocks until pdftoppm has written one grey PNG for each page into `dir`. A failed run is told by
// a non-empty `error`: the fixed prefix is there even when the program could not start and left no
// error output, so callers test the text before they look at `pages`.
Rendered Rasterise(const QString& pdf, const QString& dir, int dpi)
{
    Rendered out;
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                         QStringLiteral("-png"), pdf, dir + QStringLiteral("/page")});
    // The wait has to come first in the condition, because the exit code means something only once
    // the process has finished.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        out.error = "pdftoppm failed: " + p.readAllStandardError().toStdString();
        return out;
    }
    // The filter passes over the PDF, which lies in the same directory. Sorting by name gives page
    // order because pdftoppm pads its page numbers with zeros to equal length.
    const QStringList files = QDir(dir).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    for (const QString& f : files)
        out.pages.push_back(QImage(dir + QLatin1Char('/') + f));
    return out;
}

// The bounding box of dark pixels.
QRect DarkBounds(const QImage& image)
{
    // One byte a pixel is what lets the loop below index a row by x. Rows are fetched line by line
    // because Qt pads each to a multiple of four bytes.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // The box starts inside out, so the first dark pixel sets all four sides. With no dark pixel
    // `right` stays -1, and that is the sign for the empty result.
    int left = grey.width(), top = grey.height(), right = -1, bottom = -1;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (row[x] < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    // A rectangle made from two corner points includes both, so `right()` and `bottom()` give the
    // last dark column and row themselves, not one past them.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

TEST(PrintThroughSystemDriver, PdfShowsTheBarcodeInItsSlot)
{
    mxapptest::EnsureApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SystemPrinters printers;
    DocumentPrinting* old = SetDocumentPrinting(&printers);
    {
        CMXDoc doc;
        CLabelFormat& f = doc.GetLabelFormat();
        f.m_nPrinterLanguage = 0;
        f.m_strPrinterName.clear();
        f.m_nPaperCode = 9;  // A4
        f.m_nOrientation = 1;
        // Lengths in the label format are hundredths of a millimetre: 21000 is the 210 mm width of
        // A4.
        f.m_nPageWidth = 21000;
        f.m_nPageHeight = 29700;
        f.m_nLeftMargin = 1000;
        f.m_nTopMargin = 2000;
        f.m_nRows = 3;
        f.m_nColumns = 2;
        f.m_nHGap = 500;
        f.m_nVGap = 500;
        f.m_nLabelWidth = 8000;
        f.m_nLabelHeight = 6000;
        f.m_nQuantity = 1;
        f.m_nStartLabel = 3;  // the second slot of the second row
        // Clears both low format flags whatever their defaults are; the check of the start label
        // at the end relies on the tracking being off.
        f.m_nFormatFlags &= ~3;
        auto* code = new CDrawBarcode(CRect(1000, 1000, 4000, 4000));
        code->m_nSymbology = barcode::SymbologyId::QrCode;
        doc.AddObject(code);
        auto* v = new CVariable(std::string("MX-PDF-42"));
        doc.AddVariable(v);
        code->LinkVariable(v);
        code->SetDefaultHumanReadableFont(&doc);
        ASSERT_TRUE(doc.CreatePrinterDriver());

        const QString pdf = dir.path() + QStringLiteral("/label.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(300);
        ASSERT_EQ(PrintSheetJob(doc, nullptr, printer), PrintJobDone);

        const int dpi = 150;
        const Rendered r = Rasterise(pdf, dir.path(), dpi);
        ASSERT_TRUE(r.error.empty()) << r.error;
        // A quantity of one has to give one page, although the label starts in the fourth of six
        // slots.
        ASSERT_EQ(r.pages.size(), 1u);
        const QImage& page = r.pages[0];
        // A4 at 150 dpi.
        EXPECT_NEAR(page.width(), 1240, 3);
        // At 150 dpi 297 mm come to 1753.9 pixels and 210 mm to 1240.2, so the slack of three
        // pixels covers rounding either way.
        EXPECT_NEAR(page.height(), 1754, 3);
        mxtest::DecodeOptions options;
        options.format = "QRCode";
        const mxtest::DecodeResult decoded = mxtest::DecodeImage(page, options);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.text, "MX-PDF-42");
        // Slot 3: column 1, row 1 from 0; the code's corner 10 mm into the label.
        const QRect ink = DarkBounds(page);
        ASSERT_FALSE(ink.isEmpty());
        // There are 2540 units to the inch. Dividing by 2540.0 keeps the fraction, which integer
        // division would drop.
        auto px = [dpi](int units) { return units * dpi / 2540.0; };
        // The sums are 10500 and 9500 units, or about 620 and 561 pixels. The tolerance of 150
        // units is 1.5 mm, about 9 pixels, far less than the 8500 units from one column to the
        // next, so a code in the wrong slot cannot pass.
        const double left = px(1000 + 8000 + 500 + 1000), top = px(2000 + 6000 + 500 + 1000);
        EXPECT_NEAR(ink.left(), left, px(150)) << ink.left();
        EXPECT_NEAR(ink.top(), top, px(150)) << ink.top();
        // The right and lower limits are the label's own edges, 17500 and 14500 units, so this
        // also catches a code drawn too large or a stray mark further out on the page.
        EXPECT_LT(ink.right(), px(1000 + 8000 + 500 + 8000));
        EXPECT_LT(ink.bottom(), px(2000 + 6000 + 500 + 6000));
        // The start moves on only with next-free-label tracking.
        EXPECT_EQ(f.m_nStartLabel, 3);
    }
    // The inner block has ended, so the document is gone before the hook changes and before the
    // local `printers` object dies.
    SetDocumentPrinting(old);
}

// Checks `PrepareSheetPrinter` alone: nothing is printed and no driver is created, since the
// function fills in the `QPrinter` from the label format.
TEST(PrintThroughSystemDriver, PrinterTakesPaperOrientationAndRepeat)
{
    mxapptest::EnsureApplication();
    // `mm` is the upright paper size even in the landscape rows: 10000 by 15000 stays 100 by 150
    // mm and `turned` alone carries the rotation. A repeat of 0 still expects one copy.
    struct Case {
        int paperCode, width, height, orientation, repeat;
        QPageSize::PageSizeId id;
        QSizeF mm;
        QPageLayout::Orientation turned;
        int copies;
    } cases[] = {
        {9, 21000, 29700, 1, 1, QPageSize::A4, {210, 297}, QPageLayout::Portrait, 1},
        {1, 21590, 27940, 2, 3, QPageSize::Letter, {215.9, 279.4}, QPageLayout::Landscape, 3},
        {256, 10000, 15000, 1, 0, QPageSize::Custom, {100, 150}, QPageLayout::Portrait, 1},
        {256, 10000, 15000, 2, 2, QPageSize::Custom, {100, 150}, QPageLayout::Landscape, 2},
    };
    for (const Case& c : cases) {
        CMXDoc doc;
        CLabelFormat& f = doc.GetLabelFormat();
        f.m_nPrinterLanguage = 0;
        f.m_nPaperCode = c.paperCode;
        f.m_nPageWidth = c.width;
        f.m_nPageHeight = c.height;
        f.m_nOrientation = c.orientation;
        f.m_nRepeat = c.repeat;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        ASSERT_TRUE(PrepareSheetPrinter(doc, printer));
        const QPageLayout layout = printer.pageLayout();
        EXPECT_EQ(layout.pageSize().id(), c.id) << c.paperCode;
        const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
        // Half a millimetre leaves room for sizes rounded to whole points, where 100 mm would
        // become 283 points, or 99.8 mm.
        EXPECT_NEAR(mm.width(), c.mm.width(), 0.5) << c.paperCode;
        EXPECT_NEAR(mm.height(), c.mm.height(), 0.5) << c.paperCode;
        EXPECT_EQ(layout.orientation(), c.turned) << c.paperCode;
        EXPECT_EQ(printer.copyCount(), c.copies) << c.paperCode;
        // Full page mode puts the origin at the paper's corner instead of the printable area's,
        // which is what margins measured from the paper edge need.
        EXPECT_TRUE(printer.fullPage());
    }
    // With the printer's own defaults asked for, the label's paper is not applied.
    CMXDoc doc;
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nPrinterLanguage = 0;
    f.m_nPaperCode = 256;
    f.m_nPageWidth = 5000;
    f.m_nPageHeight = 7000;
    f.m_nRepeat = 2;
    PrinterOptionRecord options;
    // The option travels as text in setting 267, so the record has to be formatted and stored
    // before the printer is prepared.
    options.driverDefaultSetup = 1;
    f.SetSetting(267, options.Format());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Taken before the call, as the expected size is whatever this `QPrinter` came with. The 50 by
    // 70 mm of the label would show up as a difference.
    const QPageSize before = printer.pageLayout().pageSize();
    ASSERT_TRUE(PrepareSheetPrinter(doc, printer));
    EXPECT_TRUE(printer.pageLayout().pageSize().isEquivalentTo(before));
    // The repeat count is still taken over: the option holds back the paper, not the copies.
    EXPECT_EQ(printer.copyCount(), 2);
}

// The catalogue of the queue test: every printer is an office printer on its
// system driver.
class SystemQueuePrinters : public DocumentPrinting {
public:
    // Finds a printer for any name and echoes it, so the queue a job goes to is decided by the
    // name in the label. The 300 dpi match the resolution `SerialSheetLabel` sets.
    std::optional<DocPrinterEntry> FindPrinter(const std::string& name) override
    {
        DocPrinterEntry e;
        e.name = name;
        e.language = 0;
        e.presetLanguage = 255;
        e.xDpi = e.yDpi = 300;
        return e;
    }
    std::optional<DocPrinterEntry> DefaultPrinter() override { return FindPrinter("office"); }
    void EnsureCustomForm(const std::string&) override {}
    CPrnDriver* CreateDriver(CMXDoc& doc, int) override { return new CPrnDriverWin(&doc); }
};

// Adds to the cupsd fixture an empty server, the printer catalogue above and a known confirmation
// timeout. The replaced values are kept in members so that `TearDown` can put them back.
class SheetJobQueue : public CupsdTest {
protected:
    void SetUp() override
    {
        CupsdTest::SetUp();
        // A skip in the base class returns from that method alone, so without this check the lines
        // below would go on to use the server.
        if (IsSkipped())
            return;
        mxapptest::EnsureApplication();
        ASSERT_TRUE(Server()->DeleteAllQueues());
        m_oldTimeout = SetJobConfirmTimeout(20000);
        m_oldPrinting = SetDocumentPrinting(&m_printers);
    }
    void TearDown() override
    {
        // GoogleTest runs `TearDown` even after a skipped `SetUp`. Zero then means that the
        // timeout was never replaced and there is nothing to restore.
        if (m_oldTimeout)
            SetJobConfirmTimeout(m_oldTimeout);
        SetDocumentPrinting(m_oldPrinting);
        // The printer list is shared by the process, and its entries name queues of the private
        // server that later tests must not find.
        MxPrinters().RemoveAll();
    }

    // A member rather than a local, because the installed hook points at it until `TearDown`.
    SystemQueuePrinters m_printers;
    DocumentPrinting* m_oldPrinting = nullptr;
    int m_oldTimeout = 0;
};

// A 40 x 20 mm label, two across on A4, with a text of a serial from 000041.
void SerialSheetLabel(CMXDoc& doc, const std::string& queue)
{
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nPrinterLanguage = 0;
    f.m_strPrinterName = queue;
    f.m_nResolutionX = f.m_nResolutionY = 300;
    f.m_nPaperCode = 9;
    f.m_nPageWidth = 21000;
    f.m_nPageHeight = 29700;
    f.m_nOrientation = 1;
    f.m_nLeftMargin = f.m_nTopMargin = 1000;
    f.m_nLabelWidth = 4000;
    f.m_nLabelHeight = 2000;
    f.m_nHGap = f.m_nVGap = 500;
    // One row of two columns makes two slots a page, so the three labels ordered below need a
    // second page.
    f.m_nRows = 1;
    f.m_nColumns = 2;
    f.m_nCopies = 1;
    f.m_nQuantity = 3;
    f.m_nStartLabel = 0;
    // Sets one flag and clears the other explicitly, so that the expected serial and counter do
    // not hang on the format's defaults.
    f.m_nFormatFlags = (f.m_nFormatFlags | 1) & ~2;
    // The printed-label counter starts at 7 instead of unset, which shows that a job adds to it:
    // three labels make 10.
    f.SetSetting(313, "7");
    // The cast picks the constructor that takes a source kind. The kind is what `SerialOf` later
    // searches for, and the value is set separately.
    auto* serial = new CVariable(int(SourceSerial));
    serial->m_strValue = "000041";
    serial->m_nSerialBasis = SerialByRunningIndex;
    doc.AddVariable(serial);
    auto* text = new CDrawText(CRect(200, 200, 3800, 1000));
    doc.AddObject(text);
    text->LinkVariable(serial);
}

// Gives the value of the first serial variable. Without one the result is empty, which matches no
// expected serial and so fails the comparison.
std::string SerialOf(CMXDoc& doc)
{
    for (CVariable* v : doc.GetVariables())
        if (v->m_nKind == SourceSerial)
            return v->m_strValue;
    return {};
}

TEST_F(SheetJobQueue, AStoppedQueueFailsAndKeepsTheSerial)
{
    mxapptest::Sandbox box;
    // Both queues send to this one sink, so the number of documents in it at the end covers both
    // jobs.
    ByteSink sink;
    ASSERT_TRUE(Server()->AddQueue("office", sink.Uri(), PpdPath("pdf_pages.ppd")));
    ASSERT_TRUE(Server()->AddQueue("stopped", sink.Uri(), PpdPath("pdf_pages.ppd")));
    ASSERT_TRUE(Server()->Disable("stopped"));
    // The list is emptied and read anew once the queues exist; entries read earlier would not
    // include them.
    MxPrinters().RemoveAll();
    MxPrinters().RefreshPrinters();
    ASSERT_NE(MxPrinters().FindByName("office"), nullptr);
    ASSERT_NE(MxPrinters().FindByName("stopped"), nullptr);
    std::vector<std::string> messages;
    // Collects the texts and answers OK at once, so a failing job does not wait for a user.
    const MessageBoxHandler oldBox = SetMessageBoxHandler([&](const std::string& text, unsigned, const std::string&) {
        messages.push_back(text);
        return IDOK;
    });

    // The three labels take 000041 to 000043, leaving 000044 as the next serial. The failed job
    // must leave both values as they were set.
    struct Case {
        const char* queue;
        int result;
        const char* serialAfter;
        const char* printedAfter;
    } cases[] = {{"stopped", PrintJobFailed, "000041", "7"}, {"office", PrintJobDone, "000044", "10"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        // The job that is meant to fail gets a shorter confirmation limit, so the test does not
        // sit out the full one.
        SetJobConfirmTimeout(c.result == PrintJobDone ? 20000 : 5000);
        messages.clear();
        CMXDoc doc;
        SerialSheetLabel(doc, c.queue);
        ASSERT_TRUE(doc.CreatePrinterDriver());
        // Makes sure the case really runs on the system driver; with another class the results
        // below would say nothing about the hand-over.
        ASSERT_NE(dynamic_cast<CPrnDriverWin*>(doc.GetDriver()), nullptr);
        // The printer the designer's sheet printing starts from.
        QPrinter printer(QPrinter::HighResolution);
        // A `QPrinter` set to PDF output would write a file and leave the queue untested.
        ASSERT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
        EXPECT_EQ(PrintSheetJob(doc, nullptr, printer), c.result);
        EXPECT_EQ(SerialOf(doc), c.serialAfter);
        EXPECT_EQ(doc.GetLabelFormat().GetSetting(313), c.printedAfter);
        // A finished job leaves one undo step, a failed one leaves the history empty.
        EXPECT_EQ(doc.GetUndoManager().GetCount(), c.result == PrintJobDone ? 1 : 0);
        if (c.result == PrintJobDone) {
            // `front()` on an empty list would be undefined, but GoogleTest evaluates the streamed
            // text only when the check fails, and then there is a message.
            EXPECT_TRUE(messages.empty()) << messages.front();
        } else {
            ASSERT_EQ(messages.size(), 1u);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. What follows the line break is left open.
            EXPECT_EQ(messages[0].rfind(LoadResString(11006) + "\n", 0), 0u) << messages[0];
        }
    }
    // The handler holds a reference to the local `messages` and must be gone before that vector
    // is.
    SetMessageBoxHandler(oldBox);
    // Only the printed job reached a queue: its two pages (three labels, two
    // a page) as the document.
    ASSERT_TRUE(sink.WaitForDocuments(1));
    // Waits a while for a second document that must not come; checking the count at once could
    // miss a late one.
    EXPECT_FALSE(sink.WaitForDocuments(2, 1000));
    const std::vector<std::string> docs = sink.Documents();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].rfind("%PDF-", 0), 0u) << docs[0].substr(0, 40);
}

}  // namespace
