// A print job of the driver base on a document: preparation (objects turned
// upright, collected, job sized against records and copies), the run through
// a file or a spooler queue, and the end that turns everything back.
#include "print/prndriver.h"

#include "model/document.h"
#include "model/drawshapes.h"
#include "model/mxapp.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/settings.h"
#include "print/channel.h"
#include "res/strings.h"
#include "support/cupsd_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes one line per call so that a job's bytes show what the loops did.
class LineDriver : public CPrnDriver {
public:
    explicit LineDriver(CMXDoc* doc) : CPrnDriver(doc) {}
    int WriteJobHeader(CPrnChannel* ch) override
    {
        ch->WriteString("HEAD\n");
        return 0;
    }
    int PrintRows(CPrnChannel* ch, PrintPosition* first, int labels, int values, int rows, int mode) override
    {
        // The five numbers are first index, labels, values, rows and mode. "ROW 0 3 3 1 0" is a
        // row of three labels from index 0, made three times, in mode 0.
        ch->WriteText(MxFormat("ROW %d %d %d %d %d\n", first->m_nIndex, labels, values, rows, mode));
        // The abort is raised after the row has been written, so the row that triggers it is still
        // in the output. With cancelAfter at -1 the test is not met, as calls counts up from 1.
        if (++calls == cancelAfter)
            SetUserAbort(true);
        return 1;
    }
    int EndJob(CPrnChannel* ch) override
    {
        ch->WriteString("END\n");
        return 1;
    }
    int calls = 0;
    int cancelAfter = -1;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test its own directory, settings file and output file, and a message box that records
// its text. Handlers, settings and the abort flag are shared by the process, so TearDown has to
// put them back.
class PrintJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into its argument, which is why this is a local array and
        // not a pointer to a literal.
        char dir[] = "/tmp/mx_prnjob_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        // The settings file must be redirected before the output file name is written, so that the
        // name lands in the temporary directory.
        CSettingsStore::Instance().SetFileName(m_dir + "/settings.ini");
        m_out = m_dir + "/job.prn";
        WriteProfileString("Settings", "OutFileName", m_out);
        MxApp().m_bSetOutFileOnPrint = 0;
        m_oldBox = SetMessageBoxHandler([this](const std::string& text, unsigned, const std::string&) {
            m_messages.push_back(text);
            return m_answer;
        });
        // An abort left set by an earlier test could otherwise cancel this one's job.
        SetUserAbort(false);

        CLabelFormat& f = m_doc.GetLabelFormat();
        f.m_nPrinterLanguage = 1;
        f.m_nLabelWidth = 10000;
        f.m_nLabelHeight = 7000;
        f.m_nCopies = 2;
        f.m_nQuantity = 5;
        f.m_nColumns = 3;
        f.m_strPrinterName = "zpl";
        m_doc.SetTitle("Bin labels");
        // Lies wholly inside the 10000 x 7000 label, so BeginPrint has no question to ask about
        // it.
        m_box = new CDrawRect(CRect(1000, 500, 4000, 2500));
        m_doc.AddObject(m_box);
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it must be replaced before the fixture is
        // destroyed.
        SetMessageBoxHandler(m_oldBox);
        SetOutputFileDialog(nullptr);
        SetUserAbort(false);
        MxApp().m_bSetOutFileOnPrint = 0;
        CSettingsStore::Instance().ResetFileName();
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }

    std::string m_dir, m_out;
    std::vector<std::string> m_messages;
    // Read by the handler when a box is shown, so a test can change the reply between two jobs.
    int m_answer = IDYES;
    MessageBoxHandler m_oldBox;
    CMXDoc m_doc;
    CDrawRect* m_box = nullptr;
};

TEST_F(PrintJob, BeginSizesTheJobAgainstTheRecords)
{
    struct Case {
        const char* what;
        int quantity, records, start;
        int answer, quantityAfter;
    };
    // A record count of -1 means no data source and leaves the quantity alone. Otherwise it is cut
    // to the records left: 10 - 8 + 1 = 3 for start 8, and 10 - 11 + 1 = 0 for start 11, which
    // refuses the job.
    const Case cases[] = {
        {"no data source", 5, -1, 1, 1, 5},
        {"10 records from record 8, quantity 5: 3 labels", 5, 10, 8, 1, 3},
        {"enough records", 5, 10, 1, 1, 5},
        {"past the last record", 5, 10, 11, 0, 0},
        {"quantity 0", 0, -1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        LineDriver d(&m_doc);
        // BeginPrint writes the reduced quantity back into the document, so every case has to set
        // its inputs afresh.
        m_doc.GetLabelFormat().m_nQuantity = c.quantity;
        m_doc.GetLabelFormat().m_nStartRecord = c.start;
        m_doc.m_nRecordCount = c.records;
        EXPECT_EQ(d.BeginPrint(1), c.answer) << c.what;
        EXPECT_EQ(m_doc.GetLabelFormat().m_nQuantity, c.quantityAfter) << c.what;
        // EndPrint belongs to a job that has begun. A refused BeginPrint must leave the object
        // list empty by itself.
        if (c.answer) {
            EXPECT_EQ(d.GetObjectList(), std::vector<CDrawObj*>{m_box}) << c.what;
            EXPECT_EQ(d.GetPrintMode(), PrintModeIdentical) << c.what;
            d.EndPrint(1);
        }
        EXPECT_TRUE(d.GetObjectList().empty()) << c.what;
    }
    // Back to no data source, so that the copies check below is not limited by records.
    m_doc.m_nRecordCount = -1;

    // Copies below 1 become 1.
    LineDriver d(&m_doc);
    m_doc.GetLabelFormat().m_nQuantity = 2;
    m_doc.GetLabelFormat().m_nCopies = 0;
    EXPECT_EQ(d.BeginPrint(1), 1);
    EXPECT_EQ(m_doc.GetLabelFormat().m_nCopies, 1);
    EXPECT_EQ(d.GetTotalLabels(), 2);
    d.EndPrint(1);
}

TEST_F(PrintJob, ObjectsStandUprightBetweenBeginAndEnd)
{
    m_doc.GetLabelFormat().SetViewRotation(1);
    // Taken after the view is turned, since this is the position EndPrint has to bring back.
    const CRect turned = m_box->m_position;
    LineDriver d(&m_doc);
    ASSERT_EQ(d.BeginPrint(1), 1);
    const CRect upright = m_box->m_position;
    EXPECT_NE(upright, turned);
    d.EndPrint(1);
    EXPECT_EQ(m_box->m_position, turned);

    // Stopped at the question on an object outside the label: turned back too.
    CDrawRect* outside = new CDrawRect(CRect(-500, 0, 100, 100));
    m_doc.AddObject(outside);
    const CRect outsideTurned = outside->m_position;
    // Answering no makes BeginPrint give up after it has turned the objects. As no EndPrint
    // follows, BeginPrint must undo the turn itself.
    m_answer = IDNO;
    LineDriver stopped(&m_doc);
    EXPECT_EQ(stopped.BeginPrint(1), 0);
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_box->m_position, turned);
    EXPECT_EQ(outside->m_position.Width(), outsideTurned.Width());
    EXPECT_TRUE(stopped.GetObjectList().empty());
}

TEST_F(PrintJob, EmptyLabelAndCopiesFromAField)
{
    CMXDoc empty;
    empty.GetLabelFormat().m_nPrinterLanguage = 1;
    empty.GetLabelFormat().m_nQuantity = 3;
    LineDriver d(&empty);
    d.m_nPrintMode = PrintModeRecordCopies;
    EXPECT_EQ(d.BeginPrint(1), 1);
    EXPECT_TRUE(d.GetObjectList().empty());
    EXPECT_EQ(d.GetPrintMode(), PrintModeRecordCopies);  // kept from before
    d.EndPrint(1);

    // The first record takes the label's copies when asked to.
    m_doc.GetLabelFormat().SetSetting(258, "1,Qty,0,0,1");
    m_doc.GetLabelFormat().m_nCopies = 4;
    m_doc.GetLabelFormat().m_nQuantity = 3;
    LineDriver r(&m_doc);
    ASSERT_EQ(r.BeginPrint(1), 1);
    EXPECT_EQ(r.GetPrintMode(), PrintModeRecordCopies);
    // Quantity 3 gives three entries. Only the first carries copies, and the second number equals
    // the copies of the entries before it: 0, 4, 4. The total is therefore 4 labels and not 3 x 4
    // = 12.
    EXPECT_EQ(r.GetCopiesTable(), (std::vector<RecordCopies>{{4, 0}, {0, 4}, {0, 4}}));
    EXPECT_EQ(r.GetTotalLabels(), 4);
    r.EndPrint(1);
}

TEST_F(PrintJob, RunToAFile)
{
    LineDriver d(&m_doc);
    ASSERT_EQ(d.BeginPrint(1), 1);
    EXPECT_EQ(d.RunJob("zpl", 1), RunJobDone);
    d.EndPrint(1);
    // Quantity 5 with 2 copies is 10 identical labels. Over 3 columns that is a full row made
    // three times, 9 labels, then a row with the one left over.
    EXPECT_EQ(ReadAll(m_out), "HEAD\nROW 0 3 3 1 0\nROW 0 1 1 1 0\nEND\n");
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(PrintJob, CancelledAndFailedRuns)
{
    // The file dialog cancelled: nothing written, no message.
    MxApp().m_bSetOutFileOnPrint = 1;
    // Returning false is how the dialog reports a cancel. The output file must then not even be
    // created.
    SetOutputFileDialog([](const OutputFileRequest&, std::string&) { return false; });
    {
        LineDriver d(&m_doc);
        ASSERT_EQ(d.BeginPrint(1), 1);
        EXPECT_EQ(d.RunJob("zpl", 1), RunJobCancelled);
        d.EndPrint(1);
    }
    EXPECT_TRUE(m_messages.empty());
    EXPECT_NE(access(m_out.c_str(), F_OK), 0);
    MxApp().m_bSetOutFileOnPrint = 0;

    // Cancel in the loop: the job still ends and the file is closed.
    {
        LineDriver d(&m_doc);
        ASSERT_EQ(d.BeginPrint(1), 1);
        // Set after BeginPrint, which picks the identical mode for this document. Computed rows
        // are made one at a time, so 10 labels in 3 columns leave rows unprinted when the first
        // one cancels.
        d.m_nPrintMode = PrintModeComputed;
        d.cancelAfter = 1;
        EXPECT_EQ(d.RunJob("zpl", 1), RunJobCancelled);
        d.EndPrint(1);
    }
    EXPECT_EQ(ReadAll(m_out), "HEAD\nROW 0 3 1 1 2\nEND\n");
    EXPECT_TRUE(m_messages.empty());
    // The abort flag does not belong to a driver, so a new LineDriver does not start with a
    // cleared one.
    SetUserAbort(false);

    // A file that cannot be written: message 11006 and why.
    WriteProfileString("Settings", "OutFileName", m_dir + "/missing/job.prn");
    LineDriver d(&m_doc);
    ASSERT_EQ(d.BeginPrint(1), 1);
    EXPECT_EQ(d.RunJob("zpl", 1), RunJobFailed);
    d.EndPrint(1);
    ASSERT_EQ(m_messages.size(), 1u);
    // rfind with start 0 yields 0 exactly when the message begins with the given text; the reason
    // after it is only searched for the path.
    EXPECT_EQ(m_messages[0].rfind(LoadResString(11006) + "\n", 0), 0u) << m_messages[0];
    EXPECT_NE(m_messages[0].find("/missing"), std::string::npos) << m_messages[0];
}

class SpoolerJobRun : public CupsdTest {};

TEST_F(SpoolerJobRun, ReachesTheQueueOrSaysItFailed)
{
    ASSERT_TRUE(Server()->DeleteAllQueues());
    // The old timeout is kept and restored at the end, because the setting outlives this test.
    const int oldTimeout = SetJobConfirmTimeout(20000);
    std::vector<std::string> messages;
    MessageBoxHandler oldBox = SetMessageBoxHandler([&](const std::string& text, unsigned, const std::string&) {
        messages.push_back(text);
        return IDOK;
    });
    CMXDoc doc;
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nPrinterLanguage = 1;
    f.m_nLabelWidth = 10000;
    f.m_nLabelHeight = 7000;
    f.m_nQuantity = 4;
    f.m_nColumns = 2;
    doc.SetTitle("Pallet");
    doc.AddObject(new CDrawRect(CRect(100, 100, 900, 900)));

    ByteSink sink;
    ASSERT_TRUE(Server()->AddRawQueue("labels", sink.Uri()));
    {
        LineDriver d(&doc);
        ASSERT_EQ(d.BeginPrint(1), 1);
        // The second argument selects the target: 0 sends to the named queue, where the file tests
        // above pass 1.
        EXPECT_EQ(d.RunJob("labels", 0), RunJobDone);
        d.EndPrint(1);
    }
    // The spooler delivers in its own process, so the sink may receive the job after RunJob has
    // returned. Comparing without waiting would be a race.
    ASSERT_TRUE(sink.WaitForDocuments(1));
    EXPECT_EQ(sink.Documents(), std::vector<std::string>{"HEAD\nROW 0 2 2 1 0\nEND\n"});
    EXPECT_TRUE(messages.empty());

    // A queue whose device does not answer, and a stopped queue.
    int port = 0;
    {
        ByteSink gone;
        port = gone.Port();
    }
    ASSERT_TRUE(Server()->AddRawQueue("offline", "socket://127.0.0.1:" + std::to_string(port) + "/?contimeout=1"));
    ASSERT_TRUE(Server()->AddRawQueue("stopped", sink.Uri()));
    ASSERT_TRUE(Server()->Disable("stopped"));
    const struct {
        const char* queue;
        const char* reason;
    } failures[] = {{"offline", "The job did not print"}, {"stopped", "The printer queue stopped is stopped."}};
    for (const auto& f : failures) {
        // Cleared for each queue, so that exactly one message can be demanded per failed job.
        messages.clear();
        LineDriver d(&doc);
        ASSERT_EQ(d.BeginPrint(1), 1);
        EXPECT_EQ(d.RunJob(f.queue, 0), RunJobFailed) << f.queue;
        d.EndPrint(1);
        ASSERT_EQ(messages.size(), 1u) << f.queue;
        EXPECT_EQ(messages[0].rfind(LoadResString(11006) + "\n" + f.reason, 0), 0u) << messages[0];
    }
    // The stopped queue points to the same sink as the working one, so a count still at 1 shows
    // that its job was not delivered.
    EXPECT_EQ(sink.Documents().size(), 1u);
    SetMessageBoxHandler(oldBox);
    SetJobConfirmTimeout(oldTimeout);
}

}  // namespace

namespace {

// A driver that keeps the PrintRows contract and notes every command it is
// asked for in the channel, one line each.
class TraceDriver : public CPrnDriver {
public:
    explicit TraceDriver(CMXDoc* doc) : CPrnDriver(doc) {}
    int PrintRows(CPrnChannel* ch, PrintPosition* first, int labels, int values, int rows, int mode) override
    {
        // Each label starts from a copy of the first position. The index must be advanced before
        // ResolvePrintPosition, which works out label and copy from it: index 1 with one copy each
        // is traced as "label 1 (1/0)".
        for (int i = 0; i < labels; ++i) {
            PrintPosition pos(*first);
            pos.m_nIndex += i;
            ResolvePrintPosition(&pos);
            ch->WriteText(MxFormat("label %d (%d/%d) col %d\n", pos.m_nIndex, pos.m_nLabel, pos.m_nCopy, i));
            EmitLabelObjects(ch, &pos, i, mode);
        }
        ch->WriteText(MxFormat("print %d x %d\n", values, rows));
        return 1;
    }
    // Downloads are traced in the same channel as the labels, so the output shows that a picture
    // is sent ahead of the row that recalls it.
    int DownloadGraphic(CPrnChannel* ch, const char* name, const MonoBitmap& bitmap) override
    {
        ch->WriteText(MxFormat("download %s %dx%d\n", name, bitmap.width(), bitmap.height()));
        return 1;
    }
    void ToPrinterPoint(CPoint& p, int column) override { p.x += 1000 * column; }
    CPoint& GetAnchorPoint(CPoint& out, int left, int top, int, int, int) override
    {
        out = CPoint(left, top);
        return out;
    }
    // The expected traces contain no such entry: the oblique line goes out as a graphic, and a
    // native attempt would show up here.
    int EmitLine(CPrnChannel* ch, int x, int y, int w, int h, int direction) override
    {
        ch->WriteText(MxFormat("line %d,%d %dx%d dir %d\n", x, y, w, h, direction));
        return 1;
    }
    int EmitBox(CPrnChannel* ch, int x, int y, int w, int h, int thickness) override
    {
        ch->WriteText(MxFormat("box %d,%d %dx%d %d\n", x, y, w, h, thickness));
        return 1;
    }
    int EmitGraphic(CPrnChannel* ch, CDrawObj*, int x, int y, std::string name) override
    {
        ch->WriteText(MxFormat("graphic %s %d,%d\n", name.c_str(), x, y));
        return 1;
    }
};

class CallSequence : public ::testing::Test {
protected:
    void SetUp() override
    {
        CLabelFormat& f = m_doc.GetLabelFormat();
        f.m_nPrinterLanguage = 1;
        f.m_nResolutionX = f.m_nResolutionY = 254;  // 1 dot = 0.1 mm
        f.m_nLabelWidth = 5000;
        f.m_nLabelHeight = 3000;
        f.m_nCopies = 1;
        f.m_nQuantity = 3;
        f.m_nColumns = 2;
        // At 0.1 mm per dot the corner 100,200 becomes 10,20 and the size 1000 x 500 becomes
        // 100x50. The thickness reaches EmitBox unscaled, as 30.
        auto* box = new CDrawRect(CRect(100, 200, 1100, 700));
        box->m_nThickness = 30;
        m_doc.AddObject(box);  // id 1
        // Its 500 x 500 is 50 dots square. One dot more on each side gives the 52x52 picture,
        // placed at -1,-1.
        auto* oblique = new CDrawLine(CRect(0, 0, 500, 500));
        oblique->m_nDirection = LineFalling;
        m_doc.AddObject(oblique);  // id 2
    }
    // Runs one job by calling PrintByMode directly, so the trace holds downloads and rows without
    // a job header or end. A negative mode keeps the one BeginPrint has chosen.
    std::string Run(int mode, bool varying)
    {
        TraceDriver d(&m_doc);
        EXPECT_EQ(d.BeginPrint(1), 1);
        if (mode >= 0)
            d.m_nPrintMode = mode;
        // Entry 1 is the oblique line, added second. The change must follow BeginPrint, which
        // builds the list and classifies the objects.
        if (varying)
            d.GetObjectList()[1]->m_nDataVariation = DataPerLabel;
        auto ch = CPrnChannel::MakeMemory();
        EXPECT_EQ(ch->Open(), PrnOpenOk);
        EXPECT_EQ(d.PrintByMode(ch.get()), 1);
        ch->Close();
        d.EndPrint(1);
        return ch->GetBytes();
    }
    CMXDoc m_doc;
};

// Three labels in two columns make a full row and a row of one. The second row starts at label 0
// again, since all labels are alike, and recalls the graphic without another download. In column 1
// the graphic's x is -1 + 1000 = 999.
TEST_F(CallSequence, IdenticalLabelsDownloadTheirGraphicOnce)
{
    // Classified: the box native, the oblique line a bitmap (its device
    // rectangle is widened by its thickness); all constant: mode 0.
    EXPECT_EQ(Run(-1, false),
              "download GRAPHIC1 52x52\n"
              "label 0 (0/0) col 0\nbox 10,20 100x50 30\ngraphic GRAPHIC1 -1,-1\n"
              "label 1 (1/0) col 1\nbox 1010,20 100x50 30\ngraphic GRAPHIC1 999,-1\n"
              "print 1 x 1\n"
              "label 0 (0/0) col 0\nbox 10,20 100x50 30\ngraphic GRAPHIC1 -1,-1\n"
              "print 1 x 1\n");
}

TEST_F(CallSequence, ComputedLabelsDownloadPerLabelGraphicsByColumn)
{
    // Names follow the column: labels 0 and 1 use GRAPHIC1 and GRAPHIC2, then label 2 is back in
    // column 0 and takes GRAPHIC1. Its picture has to be downloaded again before that row, or the
    // recall would print label 0's. The index runs on to 2 here instead of restarting.
    EXPECT_EQ(Run(PrintModeComputed, true),
              "download GRAPHIC1 52x52\n"
              "download GRAPHIC2 52x52\n"
              "label 0 (0/0) col 0\nbox 10,20 100x50 30\ngraphic GRAPHIC1 -1,-1\n"
              "label 1 (1/0) col 1\nbox 1010,20 100x50 30\ngraphic GRAPHIC2 999,-1\n"
              "print 1 x 1\n"
              "download GRAPHIC1 52x52\n"
              "label 2 (2/0) col 0\nbox 10,20 100x50 30\ngraphic GRAPHIC1 -1,-1\n"
              "print 1 x 1\n");
}

TEST_F(CallSequence, FillingOrderMirrorsThePrinterColumn)
{
    // Only the printer column is mirrored: label 0 is still passed as col 0 but is placed in
    // column 2 - 1 - 0 = 1, at x 10 + 1000 = 1010. Two labels fill the row exactly, so there is a
    // single print line.
    m_doc.GetLabelFormat().m_nFillOrder = 1;
    m_doc.GetLabelFormat().m_nQuantity = 2;
    EXPECT_EQ(Run(-1, false),
              "download GRAPHIC1 52x52\n"
              "label 0 (0/0) col 0\nbox 1010,20 100x50 30\ngraphic GRAPHIC1 999,-1\n"
              "label 1 (1/0) col 1\nbox 10,20 100x50 30\ngraphic GRAPHIC1 -1,-1\n"
              "print 1 x 1\n");
}

}  // namespace
