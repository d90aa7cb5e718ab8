// Printing through the printer's system driver: the driver's answers, the
// sheet job (pages, slots, rows and columns), one slot's label painted on a
// page, and whole jobs that reach a queue of a private cupsd as a PDF
// document, or say why they did not.
#include "print/prndriverwin.h"

#include "catalogue_support.h"
#include "model/document.h"
#include "model/drawshapes.h"
#include "model/mxapp.h"
#include "model/scripthost.h"
#include "model/variable.h"
#include "platform/dc.h"
#include "platform/numbers.h"
#include "print/channel.h"
#include "print/printerlist.h"
#include "support/cupsd_fixture.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void EnsureGuiApp()
{
    if (!QGuiApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_mx_print";
        static char* argv[] = {name, nullptr};
        static QGuiApplication* app = new QGuiApplication(argc, argv);
        (void)app;
    }
}

// A sheet of rows x columns labels of 40 x 20 mm on A4 at 300 dpi.
void SheetLabel(CMXDoc& doc, int rows, int columns, int copies, int quantity, int startLabel)
{
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nPrinterLanguage = 0;
    f.m_strPrinterName = "office";
    f.m_nResolutionX = f.m_nResolutionY = 300;
    f.m_nPaperCode = 9;
    f.m_nPageWidth = 21000;
    f.m_nPageHeight = 29700;
    f.m_nOrientation = 1;
    f.m_nLeftMargin = 1000;
    f.m_nTopMargin = 1000;
    f.m_nLabelWidth = 4000;
    f.m_nLabelHeight = 2000;
    f.m_nHGap = 500;
    f.m_nVGap = 500;
    f.m_nOffsetX = f.m_nOffsetY = 0;
    f.m_nRows = rows;
    f.m_nColumns = columns;
    f.m_nCopies = copies;
    f.m_nQuantity = quantity;
    f.m_nStartLabel = startLabel;
    doc.SetTitle("Sheet");
}

CDrawRect* AddBox(CMXDoc& doc, const CRect& r)
{
    auto* box = new CDrawRect(r);
    box->m_nThickness = 50;
    doc.AddObject(box);
    return box;
}

int CountPages(const std::string& pdf)
{
    int pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0)
            ++pages;
    return pages;
}

TEST(SystemDriver, Capabilities)
{
    struct Case {
        int dpi, capability, answer;
    };
    const Case cases[] = {
        {600, CapMaxNativeModule, 60}, {203, CapMaxNativeModule, 20}, {300, CapMaxNativeModule, 30},
        {203, CapReverseText, 1},      {203, CapColours, 1},          {203, CapShapes, 1},
        {203, 6, 1},                   {203, 7, 1},
        // The view paints these labels; the driver runs no job of its own.
        {203, CapPrintsOwnLabels, 0},
        {203, CapKeepsGraphics, 1},    {203, CapGraphicNameLength, 8}, {600, CapMaxModuleWidth, 60},
        {203, CapStoredForms, 0},      {203, CapPrinterClock, 0},
    };
    for (const Case& c : cases) {
        CMXDoc doc;
        doc.GetLabelFormat().m_nResolutionX = c.dpi;
        CPrnDriverWin driver(&doc);
        EXPECT_EQ(driver.GetCapability(c.capability, 0), c.answer) << c.dpi << " dpi, question " << c.capability;
    }
}

TEST(SystemDriver, SheetSlotsOfAJob)
{
    CMXDoc doc;
    SheetLabel(doc, 3, 4, 2, 5, 7);  // 10 labels from slot 7 of 12
    CPrnDriverWin driver(&doc);
    EXPECT_EQ(driver.GetLabelsPerPage(), 12);
    EXPECT_EQ(driver.GetStartSlot(), 7);
    EXPECT_EQ(driver.GetPageCount(), 2);
    std::vector<int> page1, page2, page3;
    for (int k = 0; k < 12; ++k) {
        page1.push_back(driver.GetSlotLabelIndex(1, k));
        page2.push_back(driver.GetSlotLabelIndex(2, k));
        page3.push_back(driver.GetSlotLabelIndex(3, k));
    }
    EXPECT_EQ(page1, (std::vector<int>{-1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 3, 4}));
    EXPECT_EQ(page2, (std::vector<int>{5, 6, 7, 8, 9, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(page3, std::vector<int>(12, -1));
    for (auto [page, slot] : {std::pair{0, 8}, std::pair{-1, 8}, std::pair{1, 12}, std::pair{1, -1}})
        EXPECT_EQ(driver.GetSlotLabelIndex(page, slot), -1) << page << " " << slot;

    // A start beyond the sheet stays on its last slot; a negative one is the first.
    struct Start {
        int start, slot, pages;
    };
    for (const Start& s : {Start{20, 11, 1}, Start{-3, 0, 1}, Start{11, 11, 1}}) {
        doc.GetLabelFormat().m_nStartLabel = s.start;
        doc.GetLabelFormat().m_nQuantity = 1;
        doc.GetLabelFormat().m_nCopies = 1;
        EXPECT_EQ(driver.GetStartSlot(), s.slot) << s.start;
        EXPECT_EQ(driver.GetPageCount(), s.pages) << s.start;
    }
    doc.GetLabelFormat().m_nQuantity = 0;
    EXPECT_EQ(driver.GetPageCount(), 0);
    // No rows or columns: one slot a page.
    doc.GetLabelFormat().m_nRows = 0;
    doc.GetLabelFormat().m_nQuantity = 3;
    doc.GetLabelFormat().m_nStartLabel = 0;
    EXPECT_EQ(driver.GetLabelsPerPage(), 1);
    EXPECT_EQ(driver.GetPageCount(), 3);
}

TEST(SystemDriver, SlotCellsFollowTheFillOrder)
{
    struct Case {
        int fillOrder, slot, row, column;
    };
    const Case cases[] = {
        {0, 0, 1, 1}, {0, 2, 2, 1}, {0, 3, 2, 2}, {0, 5, 3, 2},  // across: 2 columns
        {1, 0, 1, 1}, {1, 5, 3, 2}, {1, 2, 3, 1}, {1, 3, 1, 2},  // down: 3 rows
    };
    for (const Case& c : cases) {
        CMXDoc doc;
        SheetLabel(doc, 3, 2, 1, 6, 0);
        doc.GetLabelFormat().m_nFillOrder = c.fillOrder;
        CPrnDriverWin driver(&doc);
        int row = 0, column = 0;
        driver.GetSlotCell(c.slot, row, column);
        EXPECT_EQ(row, c.row) << c.fillOrder << " " << c.slot;
        EXPECT_EQ(column, c.column) << c.fillOrder << " " << c.slot;
    }
}

class SystemDriverSlots : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGuiApp();
        SheetLabel(m_doc, 2, 2, 1, 3, 1);  // labels 0-2 in slots 1-3 of page 1
        m_doc.GetLabelFormat().m_nResolutionX = m_doc.GetLabelFormat().m_nResolutionY = 100;
        AddBox(m_doc, CRect(500, 500, 3500, 1500));
    }
    // Dark pixels of the page at 100 dpi inside a rectangle of 0.01 mm.
    static bool DarkIn(const QImage& page, const CRect& r)
    {
        const int x0 = LengthDots(r.left), y0 = LengthDots(r.top);
        const int x1 = LengthDots(r.right), y1 = LengthDots(r.bottom);
        for (int y = std::max(0, y0); y < std::min(page.height(), y1); ++y)
            for (int x = std::max(0, x0); x < std::min(page.width(), x1); ++x)
                if (qGray(page.pixel(x, y)) < 128)
                    return true;
        return false;
    }
    static int LengthDots(int v) { return MulDiv(v, 1000, 25402); }
    // The top-left of a slot on the page (0.01 mm).
    static CPoint Slot(int column, int row) { return CPoint(1000 + column * 4500, 1000 + row * 2500); }
    static CRect SlotRect(int column, int row)
    {
        const CPoint p = Slot(column, row);
        return CRect(p.x, p.y, p.x + 4000, p.y + 2000);
    }

    CMXDoc m_doc;
};

TEST_F(SystemDriverSlots, LabelsAtTheirSlotsOnly)
{
    CPrnDriverWin driver(&m_doc);
    ASSERT_EQ(driver.BeginPrint(1), 1);
    auto dc = DeviceContext::CreateImage(LengthDots(21000), LengthDots(29700), 100, 100);
    ASSERT_TRUE(dc && dc->IsValid());
    EXPECT_FALSE(driver.PrintSlot(*dc, 1, 0, false));  // skipped by the start label
    EXPECT_TRUE(driver.PrintSlot(*dc, 1, 3, false));
    const QImage* page = dc->GetImage();
    ASSERT_TRUE(page);
    EXPECT_FALSE(DarkIn(*page, SlotRect(0, 0)));
    EXPECT_TRUE(DarkIn(*page, SlotRect(1, 1)));
    EXPECT_FALSE(DarkIn(*page, SlotRect(1, 0)));

    driver.PrintPage(*dc, 1, false);
    EXPECT_TRUE(DarkIn(*page, SlotRect(1, 0)));
    EXPECT_TRUE(DarkIn(*page, SlotRect(0, 1)));
    EXPECT_FALSE(DarkIn(*page, SlotRect(0, 0)));
    driver.EndPrint(1);
}

TEST_F(SystemDriverSlots, ObjectsLeftOut)
{
    // Marked not to print (unless the application prints them too), and
    // wholly outside the label.
    m_doc.m_objects.front()->m_nFlags |= DrawObjNoPrint;
    AddBox(m_doc, CRect(5000, 500, 6000, 1500));
    struct Case {
        int printNoPrint;
        bool dark;
    };
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        MxApp().m_bPrintNoprintObjects = c.printNoPrint;
        CPrnDriverWin driver(&m_doc);
        ASSERT_EQ(driver.BeginPrint(1), 1);
        driver.m_objects.assign(m_doc.m_objects.begin(), m_doc.m_objects.end());
        auto dc = DeviceContext::CreateImage(LengthDots(21000), LengthDots(29700), 100, 100);
        EXPECT_TRUE(driver.PrintSlot(*dc, 1, 1, false));
        EXPECT_EQ(DarkIn(*dc->GetImage(), SlotRect(1, 0)), c.dark) << c.printNoPrint;
        // The slot to the right would hold the outside box.
        EXPECT_FALSE(DarkIn(*dc->GetImage(), CRect(Slot(1, 0).x + 4000, 0, 21000, 29700)));
        driver.EndPrint(1);
    }
    MxApp().m_bPrintNoprintObjects = 0;
}

TEST_F(SystemDriverSlots, LabelScriptSeesTheSlotsRowAndColumn)
{
    MxApp().m_bEnableScript = 1;
    m_doc.AddVariable(new CVariable(SourceScript));
    m_doc.GetLabelFormat().m_nFillOrder = 1;
    SheetLabel(m_doc, 3, 2, 1, 6, 0);
    m_doc.GetLabelFormat().SetSetting(260,
                                      "Dim trace\r\n"
                                      "Function OnBeginLabel()\r\n"
                                      "  trace = trace & \" L\" & V_PAGE & \"/\" & V_ROW & \"/\" & V_COL & \"/\" & V_LABELNO\r\n"
                                      "End Function\r\n"
                                      "Function OnEndLabel()\r\n"
                                      "  trace = trace & \" E\"\r\n"
                                      "End Function\r\n"
                                      "Function GetTrace()\r\n"
                                      "  GetTrace = trace\r\n"
                                      "End Function\r\n");
    CPrnDriverWin driver(&m_doc);
    ASSERT_EQ(driver.BeginPrint(1), 1);
    ASSERT_EQ(driver.IsScriptActive(), 1);
    auto dc = DeviceContext::CreateImage(100, 100, 100, 100);
    EXPECT_TRUE(driver.PrintSlot(*dc, 1, 5, false));
    std::string trace;
    ASSERT_TRUE(driver.GetScriptHost()->CallScriptFunction("GetTrace", trace));
    EXPECT_EQ(trace, " L1/3/2/6 E");
    driver.EndPrint(1);
    MxApp().m_bEnableScript = 0;
}

TEST(SystemPrintJob, PageDeviceOfTheLabelsPaper)
{
    EnsureGuiApp();
    struct Case {
        const char* what;
        int width, height, orientation, dpi;
        int opened;
        int deviceDpi, dotsAcross, dotsDown;
    };
    const Case cases[] = {
        {"A4 portrait", 21000, 29700, 1, 100, PrnOpenOk, 100, 827, 1169},
        // The label's page is the sheet as it lies: landscape keeps width and height.
        {"A4 landscape", 29700, 21000, 2, 100, PrnOpenOk, 100, 1169, 827},
        {"a label at 203 dpi", 5000, 3000, 1, 203, PrnOpenOk, 203, 400, 240},
        {"no resolution", 5000, 3000, 1, 0, PrnOpenOk, 300, 591, 354},
        {"a resolution out of reach", 5000, 3000, 1, 100000, PrnOpenOk, 300, 591, 354},
        {"no page size", 0, 3000, 1, 203, PrnOpenFailed, 0, 0, 0},
        {"a negative page size", 5000, -1, 1, 203, PrnOpenFailed, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CLabelFormat f;
        f.m_nPageWidth = c.width;
        f.m_nPageHeight = c.height;
        f.m_nOrientation = c.orientation;
        f.m_nResolutionX = f.m_nResolutionY = c.dpi;
        CSystemPrintJob job;
        ASSERT_EQ(job.Open(f, "", "Sheet", true), c.opened) << c.what;
        if (c.opened != PrnOpenOk) {
            EXPECT_FALSE(job.IsOpen()) << c.what;
            EXPECT_FALSE(job.GetError().empty()) << c.what;
            EXPECT_EQ(job.Close(), 0) << c.what;
            continue;
        }
        ASSERT_NE(job.GetDC(), nullptr);
        EXPECT_EQ(job.GetResolution(), c.deviceDpi) << c.what;
        EXPECT_EQ(job.GetDC()->GetDeviceCaps(LOGPIXELSX), c.deviceDpi) << c.what;
        EXPECT_NEAR(job.GetDC()->GetSize().cx, c.dotsAcross, 2) << c.what;
        EXPECT_NEAR(job.GetDC()->GetSize().cy, c.dotsDown, 2) << c.what;
        EXPECT_TRUE(job.NewPage());
        EXPECT_EQ(job.GetPageCount(), 2);
        job.Cancel();
        EXPECT_FALSE(job.IsOpen());
        EXPECT_FALSE(job.NewPage());
    }
}

// ---- Whole jobs ----

class SystemDriverJobs : public CupsdTest {
protected:
    void SetUp() override
    {
        CupsdTest::SetUp();
        if (IsSkipped())
            return;
        EnsureGuiApp();
        ASSERT_TRUE(Server()->DeleteAllQueues());
        m_oldTimeout = SetJobConfirmTimeout(20000);
        SetUserAbort(false);
        // A queue that passes the document on as it is, and the office printer
        // whose driver turns it into the printer's data.
        ASSERT_TRUE(Server()->AddQueue("pages", m_sink.Uri(), PpdPath("pdf_pages.ppd")));
        ASSERT_TRUE(Server()->AddQueue("office", m_sink.Uri(), PpdPath("office_laser.ppd")));
        MxPrinters().RemoveAll();
        MxPrinters().RefreshPrinters();
        ASSERT_NE(MxPrinters().FindByName("pages"), nullptr);
        ASSERT_NE(MxPrinters().FindByName("office"), nullptr);
        SheetLabel(m_doc, 2, 2, 1, 6, 1);
        m_doc.GetLabelFormat().m_strPrinterName = "pages";
        AddBox(m_doc, CRect(200, 200, 3800, 1800));
    }
    void TearDown() override
    {
        SetJobConfirmTimeout(m_oldTimeout);
        SetUserAbort(false);
        MxPrinters().RemoveAll();
    }

    ScopedSettingsFile m_settings;
    MessageRecorder m_messages;
    ByteSink m_sink;
    CMXDoc m_doc;
    int m_oldTimeout = 0;
};

TEST_F(SystemDriverJobs, PagesArriveAsADocumentOfTheQueue)
{
    CPrnDriverWin driver(&m_doc);
    ASSERT_EQ(driver.BeginPrint(1), 1);
    EXPECT_EQ(driver.GetPageCount(), 2);  // 6 labels from slot 1 of 4
    std::vector<int> painted;
    SystemPagePainter old = SetSystemPagePainter([&](CPrnDriverWin& d, DeviceContext& dc, int page) {
        painted.push_back(page);
        d.PrintPage(dc, page, false);
    });
    EXPECT_EQ(driver.RunJob("pages", 0), RunJobDone);
    SetSystemPagePainter(old);
    driver.EndPrint(1);
    EXPECT_TRUE(m_messages.messages.empty());
    EXPECT_EQ(painted, (std::vector<int>{1, 2}));
    ASSERT_TRUE(m_sink.WaitForDocuments(1));
    const std::string pdf = m_sink.Documents().back();
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u) << pdf.substr(0, 40);
    EXPECT_EQ(CountPages(pdf), 2);
}

TEST_F(SystemDriverJobs, RepeatCountUnlessThePrintersDefaultsAreAskedFor)
{
    struct Case {
        const char* what;
        bool devMode;
        const char* options;  // setting 267
        int documents;
    };
    const Case cases[] = {
        {"the label's settings", true, "", 3},
        {"the printer's defaults", true, "0,0,0,0,1,0", 1},
        {"a label without device settings", false, "", 1},
    };
    for (const Case& c : cases) {
        m_sink.Clear();
        CLabelFormat& f = m_doc.GetLabelFormat();
        f.m_nRepeat = 3;
        f.SetDevMode(c.devMode ? DevModeBlock::Create("pages", 0) : DevModeBlock());
        f.SetSetting(267, c.options);
        CPrnDriverWin driver(&m_doc);
        ASSERT_EQ(driver.BeginPrint(1), 1);
        EXPECT_EQ(driver.RunJob("pages", 0), RunJobDone) << c.what;
        driver.EndPrint(1);
        ASSERT_TRUE(m_sink.WaitForDocuments(1)) << c.what;
        // The queue sends a raw document once per copy.
        const std::string bytes = m_sink.Bytes();
        int copies = 0;
        for (size_t at = bytes.find("%PDF-"); at != std::string::npos; at = bytes.find("%PDF-", at + 1))
            ++copies;
        EXPECT_EQ(copies, c.documents) << c.what;
    }
}

TEST_F(SystemDriverJobs, TheOfficeDriverPrintsThePages)
{
    m_doc.GetLabelFormat().m_strPrinterName = "office";
    CPrnDriverWin driver(&m_doc);
    ASSERT_EQ(driver.BeginPrint(1), 1);
    EXPECT_EQ(driver.RunJob("office", 0), RunJobDone);
    driver.EndPrint(1);
    EXPECT_TRUE(m_messages.messages.empty());
    ASSERT_TRUE(m_sink.WaitForDocuments(1));
    // The queue's filters turned the document into the printer's PostScript.
    const std::string data = m_sink.Documents().back();
    EXPECT_EQ(data.rfind("%!PS", 0), 0u) << data.substr(0, 40);
}

TEST_F(SystemDriverJobs, AJobThatDoesNotPrintSaysSo)
{
    struct Case {
        const char* what;
        const char* printer;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"not in the catalogue", "gone", [] {}},
        {"queue refuses jobs", "pages", [] { ASSERT_TRUE(Server()->Reject("pages")); }},
        {"queue stopped", "pages", [] { ASSERT_TRUE(Server()->Disable("pages")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetJobConfirmTimeout(5000);
        c.prepare();
        m_messages.messages.clear();
        CPrnDriverWin driver(&m_doc);
        ASSERT_EQ(driver.BeginPrint(1), 1);
        EXPECT_EQ(driver.RunJob(c.printer, 0), RunJobFailed);
        driver.EndPrint(1);
        ASSERT_EQ(m_messages.messages.size(), 1u);
        EXPECT_EQ(m_messages.messages[0].type, unsigned(MB_ICONEXCLAMATION));
        ASSERT_TRUE(Server()->Enable("pages"));
    }
    EXPECT_TRUE(m_sink.Documents().empty());
}

TEST_F(SystemDriverJobs, CancelSendsNothing)
{
    CPrnDriverWin driver(&m_doc);
    ASSERT_EQ(driver.BeginPrint(1), 1);
    SystemPagePainter old = SetSystemPagePainter([](CPrnDriverWin&, DeviceContext&, int page) {
        if (page == 1)
            SetUserAbort(true);
    });
    EXPECT_EQ(driver.RunJob("pages", 0), RunJobCancelled);
    SetSystemPagePainter(old);
    driver.EndPrint(1);
    EXPECT_TRUE(m_messages.messages.empty());
    EXPECT_FALSE(m_sink.WaitForDocuments(1, 1500));
}

TEST_F(SystemDriverJobs, ToAFile)
{
    char dir[] = "/tmp/mx_sysjob_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/sheet.pdf";
    MxApp().m_bSetOutFileOnPrint = 1;
    struct Case {
        bool choose;
        int result;
    };
    for (const Case c : {Case{false, RunJobCancelled}, Case{true, RunJobDone}}) {
        OutputFileDialog old = SetOutputFileDialog([&](const OutputFileRequest&, std::string& chosen) {
            chosen = path;
            return c.choose;
        });
        CPrnDriverWin driver(&m_doc);
        ASSERT_EQ(driver.BeginPrint(1), 1);
        EXPECT_EQ(driver.RunJob("pages", 1), c.result);
        driver.EndPrint(1);
        SetOutputFileDialog(old);
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st) == 0, c.choose);
    }
    MxApp().m_bSetOutFileOnPrint = 0;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str().rfind("%PDF-", 0), 0u);
    EXPECT_EQ(CountPages(bytes.str()), 2);
    EXPECT_TRUE(m_messages.messages.empty());
    EXPECT_FALSE(m_sink.WaitForDocuments(1, 500));
    unlink(path.c_str());
    rmdir(dir);
}

TEST_F(SystemDriverJobs, NoLabelsNoJob)
{
    m_doc.GetLabelFormat().m_nQuantity = 0;
    CPrnDriverWin driver(&m_doc);
    EXPECT_EQ(driver.RunJob("pages", 0), RunJobDone);
    EXPECT_TRUE(m_messages.messages.empty());
    EXPECT_FALSE(m_sink.WaitForDocuments(1, 500));
}

}  // namespace
