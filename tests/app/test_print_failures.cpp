// Prints that fail say why: the designer program printing from the command
// line to queues of a private cupsd that do not print (stopped, rejecting, a
// device nobody listens on), a queue removed since the catalogue was read,
// and the Printing dialog while the spooler cannot reach the device.
#include "app/cmdline.h"
#include "app/mxview_print.h"
#include "drivers/driverfamily.h"
#include "app/printstatus.h"
#include "app_support.h"
#include "model/document.h"
#include "model/drawtext.h"
#include "model/labelformat.h"
#include "model/variable.h"
#include "platform/msgbox.h"
#include "res/strings.h"
#include "platform/cups/job_status.h"
#include "print/channel.h"
#include "support/cupsd_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace mxapptest;

namespace {

std::string ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// A ZPL label with one text of a serial that starts at 000123.
bool WriteSerialLabel(const std::string& path, const std::string& queue)
{
    CMXDoc doc;
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nLabelWidth = 6000;
    f.m_nLabelHeight = 3000;
    f.m_nPrinterLanguage = 1;
    f.m_nResolutionX = f.m_nResolutionY = 203;
    f.m_strPrinterName = queue;
    f.m_nQuantity = 1;
    auto* serial = new CVariable(int(SourceSerial));
    serial->m_strValue = "000123";
    serial->m_nSerialBasis = SerialByRunningIndex;
    doc.AddVariable(serial);
    auto* text = new CDrawText(CRect(300, 300, 4000, 1000));
    text->m_strFace = "Zebra Font F";
    doc.AddObject(text);
    text->LinkVariable(serial);
    return doc.OnSaveDocument(path);
}

int FreePort()
{
    ByteSink gone;  // nobody listens on it once it is closed
    return gone.Port();
}

class PrintFailures : public CupsdTest {
protected:
    void SetUp() override
    {
        CupsdTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(Server()->DeleteAllQueues());
    }
};

TEST_F(PrintFailures, DirectPrintSaysWhyTheQueueDidNotPrint)
{
    const char* binary = std::getenv("MX_BINARY_DIR");
    const QString exe = QString::fromLocal8Bit(binary ? binary : "") + QStringLiteral("/app/mervantix");
    if (!binary || !QFile::exists(exe))
        GTEST_SKIP() << "the designer is not built in this build folder";
    Sandbox box;
    ByteSink sink;
    const int port = FreePort();
    ASSERT_GT(port, 0);
    const std::string deadUri = "socket://127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(Server()->AddRawQueue("zstopped", sink.Uri()));
    ASSERT_TRUE(Server()->Disable("zstopped"));
    ASSERT_TRUE(Server()->AddRawQueue("zrejecting", sink.Uri()));
    ASSERT_TRUE(Server()->Reject("zrejecting"));
    ASSERT_TRUE(Server()->AddRawQueue("znolistener", deadUri));
    // The settings file as a user writes it: the raw queues are ZPL printers,
    // and a job is given six seconds to reach its device.
    const std::string ini = box.Path("mervantix.ini");
    {
        std::ofstream f(ini, std::ios::binary);
        f << "[Settings]\nJobConfirmSeconds=6\n\n[Printers]\n"
             "zstopped=\"1,Zebra,203\"\nzrejecting=\"1,Zebra,203\"\n"
             "znolistener=\"1,Zebra,203\"\n";
    }

    const struct Case {
        const char* queue;
        const char* reason;  // in the error output, after the failure text
        bool unreachable;    // the wait for the device is reported while it lasts
    } cases[] = {
        {"zstopped", "The printer queue zstopped is stopped.", false},
        {"zrejecting", "The printer queue zrejecting refuses jobs.", false},
        {"znolistener", "The job did not print: the printer did not take the job in time: the printer cannot be "
                        "reached",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        const std::string file = box.Path(std::string(c.queue) + ".mxd");
        ASSERT_TRUE(WriteSerialLabel(file, c.queue));
        const std::string before = ReadBytes(file);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MX_SETTINGS_FILE"), QString::fromStdString(ini));
        p.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        p.start(exe, {QStringLiteral("-p"), QString::fromStdString(file), QStringLiteral("-q3")});
        ASSERT_TRUE(p.waitForStarted());
        std::string err;
        qint64 problemAt = -1;
        while (p.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
            p.waitForReadyRead(50);
            err += p.readAllStandardError().toStdString();
            if (problemAt < 0 && err.find("(job ") != std::string::npos &&
                err.find("the printer cannot be reached") != std::string::npos)
                problemAt = clock.elapsed();
        }
        if (p.state() != QProcess::NotRunning)
            ASSERT_TRUE(p.waitForFinished(1000));
        const qint64 ended = clock.elapsed();
        err += p.readAllStandardError().toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 2) << err;
        EXPECT_NE(err.find("Printer Failed. Please check the printer and printer driver!\n" + std::string(c.reason)),
                  std::string::npos)
            << err;
        // The label file, its serial with it, stays as it was.
        EXPECT_EQ(ReadBytes(file), before);
        if (c.unreachable) {
            // Said while waiting, long before the wait gives up.
            ASSERT_GE(problemAt, 0) << err;
            EXPECT_LT(problemAt, 4000) << err;
            EXPECT_GE(ended - problemAt, 2500) << err;
        }
    }

    // Every queue prints again: nothing of the failed runs comes out.
    ASSERT_TRUE(Server()->Enable("zstopped"));
    ASSERT_TRUE(Server()->Enable("zrejecting"));
    ASSERT_EQ(PrivateCupsd::Run({"lpadmin", "-p", "znolistener", "-v", sink.Uri()}), 0);
    ASSERT_TRUE(Server()->Enable("znolistener"));
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    EXPECT_EQ(sink.Bytes(), "");
}

// The catalogue's entry of the label's printer, but no such queue (removed
// since the catalogue was read): the failure says so and the serial stays.
class StaleCatalogue : public DocumentPrinting {
public:
    std::optional<DocPrinterEntry> FindPrinter(const std::string& name) override
    {
        DocPrinterEntry e;
        e.name = name;
        e.language = 1;
        e.xDpi = e.yDpi = 203;
        e.makerWord = "Zebra";
        return e;
    }
    std::optional<DocPrinterEntry> DefaultPrinter() override { return FindPrinter("zgone"); }
    void EnsureCustomForm(const std::string&) override {}
    CPrnDriver* CreateDriver(CMXDoc& doc, int languageId) override { return CreateLanguageDriver(doc, languageId); }
};

std::string SerialOf(CMXDoc& doc)
{
    for (CVariable* v : doc.GetVariables())
        if (v->m_nKind == SourceSerial)
            return v->m_strValue;
    return {};
}

TEST_F(PrintFailures, AQueueThatIsGoneIsNamed)
{
    Sandbox box;
    ByteSink sink;
    ASSERT_TRUE(Server()->AddRawQueue("zgone", sink.Uri()));
    ASSERT_TRUE(Server()->DeleteQueue("zgone"));
    StaleCatalogue printers;
    DocumentPrinting* old = SetDocumentPrinting(&printers);
    std::vector<std::string> messages;
    const MessageBoxHandler oldBox = SetMessageBoxHandler([&](const std::string& text, unsigned, const std::string&) {
        messages.push_back(text);
        return IDOK;
    });
    const std::string file = box.Path("gone.mxd");
    ASSERT_TRUE(WriteSerialLabel(file, "zgone"));
    CMXDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(file));
    doc.CreatePrinterDriver();
    ASSERT_NE(doc.GetDriver(), nullptr);
    CMXCommandLineInfo info;
    info.Parse({"-p", file, "-q3"});
    EXPECT_FALSE(DirectPrintDocument(doc, info));
    EXPECT_EQ(SerialOf(doc), "000123");
    EXPECT_EQ(messages, std::vector<std::string>{LoadResString(11006) + "\nThe printer queue zgone does not exist."});
    // The queue comes back: nothing of the failed run prints.
    ASSERT_TRUE(Server()->AddRawQueue("zgone", sink.Uri()));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(sink.Bytes(), "");
    SetMessageBoxHandler(oldBox);
    SetDocumentPrinting(old);
}

// The Printing dialog comes back while the spooler cannot reach the device,
// says so, and its Cancel ends the wait and the job.
TEST_F(PrintFailures, TheWaitForAnUnreachablePrinterShowsAndCancels)
{
    EnsureApplication();
    const int port = FreePort();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(Server()->AddRawQueue("unreachable", "socket://127.0.0.1:" + std::to_string(port)));
    const int oldTimeout = SetJobConfirmTimeout(30000);
    InstallDesignerPrinting(nullptr);
    auto* ui = dynamic_cast<CQtPrintStatusUi*>(GetPrintStatusUi());
    ASSERT_NE(ui, nullptr);

    QElapsedTimer clock;
    std::string shown;
    qint64 shownAt = -1;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        CPrintStatusDlg* dlg = ui->Dialog();
        if (!dlg || !dlg->isVisible() || !dlg->PageLabel()->text().contains(QStringLiteral("cannot be reached")))
            return;
        shown = dlg->PageLabel()->text().toStdString();
        shownAt = clock.elapsed();
        watch.stop();
        dlg->CancelButton()->click();
    });
    clock.start();
    watch.start();
    CPrnChannel ch("unreachable", "Waiting");
    ASSERT_EQ(ch.Open(), PrnOpenOk) << ch.GetError();
    EXPECT_EQ(ch.WriteString("^XA^FDwait^FS^XZ"), 1);
    EXPECT_EQ(ch.Close(), 0);
    const qint64 ended = clock.elapsed();
    EXPECT_TRUE(ch.WasCancelled());
    EXPECT_TRUE(ch.HasFailed());
    ASSERT_GE(shownAt, 0);
    EXPECT_LT(shownAt, 4000);
    EXPECT_EQ(shown.rfind("The printer cannot be reached", 0), 0u) << shown;
    EXPECT_LT(ended - shownAt, 2000);  // Cancel ends the wait, not the time-out
    EXPECT_EQ(ui->Dialog(), nullptr);  // closed with the wait
    ASSERT_EQ(ch.GetJobIds().size(), 1u);
    if (const auto status = GetCupsJobStatus(ch.GetJobIds()[0]))
        EXPECT_EQ(status->state, kJobStateCanceled);
    RemoveDesignerPrinting();
    SetJobConfirmTimeout(oldTimeout);
}

}  // namespace
