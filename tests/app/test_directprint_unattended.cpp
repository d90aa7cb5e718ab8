// Direct prints nobody attends: the designer run with -p under the offscreen
// platform through a ZPL raw queue of a private cupsd. Each case checks the
// job, the exit code, that the error output holds only the program's own
// lines, and that the settings file is byte-identical afterwards.
#include "app/action_dialogs.h"
#include "app/cmdline.h"
#include "app/mxview_print.h"
#include "app_support.h"
#include "drivers/driverfamily.h"
#include "model/document.h"
#include "model/drawtext.h"
#include "model/labelformat.h"
#include "model/labelsettings.h"
#include "model/mxapp.h"
#include "model/variable.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "print/channel.h"
#include "support/cupsd_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <functional>

using namespace mxapptest;

namespace {

// Writes small label files, prints them by starting the designer as a child process, and judges
// the run by the bytes that reach a socket sink, the exit code and the error output. WriteLabel
// saves a document that a test's callback has filled; Print starts the program on it and returns a
// PrintRun. The last test instead calls DirectPrintDocument in this process. ZplCatalogue answers
// for printers in the test process, while the child learns about the queue from the settings file,
// so SetUp prepares both.
class ZplCatalogue : public DocumentPrinting {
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
    std::optional<DocPrinterEntry> DefaultPrinter() override { return FindPrinter("zdirect"); }
    void EnsureCustomForm(const std::string&) override {}
    CPrnDriver* CreateDriver(CMXDoc& doc, int languageId) override { return CreateLanguageDriver(doc, languageId); }
};

// A 60 x 30 mm ZPL label of the queue; `edit` adds its objects.
bool WriteLabel(const std::string& path, const std::string& queue, const std::function<void(CMXDoc&)>& edit)
{
    CMXDoc doc;
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nLabelWidth = 6000;
    f.m_nLabelHeight = 3000;
    f.m_nPrinterLanguage = 1;
    f.m_nResolutionX = f.m_nResolutionY = 203;
    f.m_strPrinterName = queue;
    f.m_nQuantity = 1;
    // Runs after the defaults are set, so a test can override them, as those with a quantity of 3
    // or 99999 copies do.
    edit(doc);
    return doc.OnSaveDocument(path);
}

// A text in the printer's font F showing the variable.
void AddText(CMXDoc& doc, CVariable* var, int top = 300)
{
    doc.AddVariable(var);
    // Each box is 7 mm high. The default top of 300 ends at 1000, so a second text at 1200 lies
    // clear of it.
    auto* text = new CDrawText(CRect(300, top, 5000, top + 700));
    text->m_strFace = "Zebra Font F";
    doc.AddObject(text);
    text->LinkVariable(var);
}

// "^XA" opens a label format in ZPL, so the number of its occurrences is the number of formats
// sent.
size_t Formats(const std::string& job)
{
    size_t n = 0;
    for (size_t at = job.find("^XA"); at != std::string::npos; at = job.find("^XA", at + 1))
        ++n;
    return n;
}

std::string ReadBytes(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    // An unreadable file gives a marker instead of an empty string, so a settings file that
    // appears or vanishes during a print shows up as a change.
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

// The job stays empty when the program reports failure or when nothing reaches the sink.
struct PrintRun {
    int exitCode = -1;
    std::string err;
    std::string job;
    qint64 ms = 0;
};

class UnattendedPrint : public CupsdTest {
protected:
    void SetUp() override
    {
        CupsdTest::SetUp();
        m_exe = QString::fromLocal8Bit(std::getenv("MX_BINARY_DIR") ? std::getenv("MX_BINARY_DIR") : "") +
                QStringLiteral("/app/mervantix");
        // The skip leaves SetUp at once, so no queue or settings entry is made when there is no
        // program to run.
        if (!std::getenv("MX_BINARY_DIR") || !QFile::exists(m_exe))
            GTEST_SKIP() << "the designer is not built in this build folder";
        ASSERT_TRUE(Server()->DeleteAllQueues());
        ASSERT_TRUE(Server()->AddRawQueue("zdirect", m_sink.Uri()));
        m_oldPrinting = SetDocumentPrinting(&m_catalogue);
        ASSERT_TRUE(WriteProfileString("Printers", "zdirect", "1,Zebra,203"));
        // The child process reads this too; without it the label scripts of the tests would depend
        // on the program's default.
        ASSERT_TRUE(WriteProfileInt("Settings", "EnableScript", 1));
    }
    void TearDown() override
    {
        // TearDown also runs after a skip or a failed assertion in SetUp; the pointer is then
        // still null and there is nothing to put back.
        if (m_oldPrinting)
            SetDocumentPrinting(m_oldPrinting);
    }

    // Prints the label with -p (and the extra arguments) and checks what
    // every unattended print must keep to.
    PrintRun Print(const std::string& label, const QStringList& extra = {})
    {
        // The entries written in SetUp must be on disk before the file is read and the child
        // started; a later write would look like a change made by the child.
        CSettingsStore::Instance().Flush();
        const std::string ini = CSettingsStore::Instance().FileName();
        const std::string before = ReadBytes(ini);
        // Drops earlier documents, so that front() below is the job of this run.
        m_sink.Clear();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MX_SETTINGS_FILE"), QString::fromStdString(ini));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));  // Qt would note its absence
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(m_exe, QStringList{QStringLiteral("-p"), QString::fromStdString(label)} + extra);
        PrintRun r;
        EXPECT_TRUE(p.waitForFinished(60000)) << label;
        r.ms = t.elapsed();
        r.exitCode = p.exitCode();
        r.err = p.readAllStandardError().toStdString();
        // The sink is asked only after a successful exit, since a refused print need not send
        // anything.
        if (r.exitCode == 0 && m_sink.WaitForDocuments(1))
            r.job = m_sink.Documents().front();
        // Only the program's own lines on the error output (a message of
        // several lines goes out as one "mervantix: " entry).
        if (!r.err.empty())
            EXPECT_EQ(r.err.rfind("mervantix: ", 0), 0u) << r.err;
        // The prefix check above looks at the very start of the output, so these searches cover
        // noise further down.
        for (const char* noise : {"QStandardPaths", "This plugin", "qt.", "QFont", "Fontconfig"})
            EXPECT_EQ(r.err.find(noise), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("XDG_RUNTIME_DIR"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("propagateSizeHints"), std::string::npos) << r.err;
        EXPECT_EQ(ReadBytes(ini), before) << "the settings file changed";
        return r;
    }

    Sandbox m_box;
    ByteSink m_sink;
    ZplCatalogue m_catalogue;
    DocumentPrinting* m_oldPrinting = nullptr;
    QString m_exe;
};

TEST_F(UnattendedPrint, ScriptInputBoxTakesItsDefault)
{
    const std::string label = m_box.Path("inputbox.mxd");
    ASSERT_TRUE(WriteLabel(label, "zdirect", [](CMXDoc& doc) {
        // The label script stores the answer in `lot`, and the variable's own script reads it
        // later, so the test also needs both scripts to share one set of globals.
        doc.GetLabelFormat().SetSetting(kSettingScript, "Dim lot\r\n"
                                                        "Function OnBeginPrint(State)\r\n"
                                                        "  lot = InputBox(\"Lot number?\", \"Lot\", \"L77\")\r\n"
                                                        "End Function\r\n");
        auto* script = new CVariable(int(SourceScript));
        script->SetVariableProperty(VarPropScript, "Function OnGetData()\r\n  OnGetData = lot\r\nEnd Function\r\n");
        AddText(doc, script);
    }));
    const PrintRun r = Print(label);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // With nobody to answer, the question goes to the error output and InputBox returns its third
    // argument, "L77".
    EXPECT_NE(r.err.find("mervantix: Lot number?"), std::string::npos) << r.err;
    EXPECT_NE(r.job.find("^FDL77"), std::string::npos) << r.job;
}

TEST_F(UnattendedPrint, EndlessScriptEndsAndIsReportedOnce)
{
    const std::string label = m_box.Path("endless.mxd");
    ASSERT_TRUE(WriteLabel(label, "zdirect", [](CMXDoc& doc) {
        // Three labels give the endless function more than one chance to run, which is what makes
        // a single report worth checking.
        doc.GetLabelFormat().m_nQuantity = 3;
        doc.GetLabelFormat().SetSetting(kSettingScript, "Function OnBeginLabel()\r\n"
                                                        "  Do\r\n"
                                                        "  Loop\r\n"
                                                        "End Function\r\n");
        AddText(doc, new CVariable(std::string("FIXED")));
        // Scripts run for a label that has a script variable.
        auto* script = new CVariable(int(SourceScript));
        script->SetVariableProperty(VarPropScript, "Function OnGetData()\r\n  OnGetData = \"S\"\r\nEnd Function\r\n");
        // Placed below the fixed text, whose box ends at 1000.
        AddText(doc, script, 1200);
    }));
    const PrintRun r = Print(label);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    size_t reports = 0;
    for (size_t at = r.err.find("A label script failed"); at != std::string::npos;
         at = r.err.find("A label script failed", at + 1))
        ++reports;
    // The search resumes one character after each hit, so repeated reports would all be counted.
    EXPECT_EQ(reports, 1u) << r.err;
    EXPECT_EQ(Formats(r.job), 3u) << r.job;  // the job goes on
}

TEST_F(UnattendedPrint, CountsAreHeldToTheDialogBounds)
{
    const std::string label = m_box.Path("copies.mxd");
    ASSERT_TRUE(WriteLabel(label, "zdirect", [](CMXDoc& doc) {
        // Stored in the file itself, so the bound has to be applied when the document is printed
        // and not when a dialog is filled in.
        doc.GetLabelFormat().m_nCopies = 99999;
        doc.GetLabelFormat().m_nColumns = 2;
        AddText(doc, new CVariable(std::string("COPY")));
    }));
    const PrintRun r = Print(label, {QStringLiteral("-q1")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("mervantix: the copies 99999 is outside 1 to 256; 256 is used"), std::string::npos) << r.err;
    EXPECT_GE(Formats(r.job), 1u);
    // The range leaves open how copies are sent: one format carrying a count passes, and so does
    // one format for each of the 256 copies with one to spare.
    EXPECT_LE(Formats(r.job), 257u);
    // Half the time that Print allows the process, in milliseconds; working through all 99999
    // copies should not fit in it.
    EXPECT_LT(r.ms, 30000);
}

TEST_F(UnattendedPrint, LabelDataWithANulIsNotCut)
{
    const std::string label = m_box.Path("nul.mxd");
    // The length is given because a string built from the literal alone would end at the NUL and
    // hold just "AB".
    ASSERT_TRUE(WriteLabel(label, "zdirect",
                           [](CMXDoc& doc) { AddText(doc, new CVariable(std::string("AB\0CD", 5))); }));
    const PrintRun r = Print(label);
    const size_t field = r.job.find("^FDAB");
    if (r.exitCode == 0) {
        // Sent whole: "CD" and the end of the field follow.
        ASSERT_NE(field, std::string::npos) << r.job;
        const size_t cd = r.job.find("CD", field);
        ASSERT_NE(cd, std::string::npos) << r.job;
        // The search starts after the five characters of "^FDAB", or it would find the field's own
        // caret. In "^FDAB", NUL, "CD^FS" counted from 0, "CD" is at 6 and the closing caret at 8,
        // so the test passes; a field cut at the NUL would close before any "CD".
        const size_t end = r.job.find_first_of(std::string("\x0F") + "^", field + 5);
        EXPECT_LT(cd, end == std::string::npos ? r.job.size() : end + 1) << r.job;
    } else {
        // Or refused with a message; never printed cut.
        EXPECT_EQ(field, std::string::npos);
        EXPECT_NE(r.err.find("mervantix: "), std::string::npos);
    }
}

TEST_F(UnattendedPrint, PromptedVariableKeepsItsStoredValue)
{
    const std::string label = m_box.Path("prompt.mxd");
    ASSERT_TRUE(WriteLabel(label, "zdirect", [](CMXDoc& doc) {
        auto* key = new CVariable(int(SourceKeyboard));
        key->m_strValue = "K100";
        // The stored value and the prompt differ, so the job shows which of them was printed.
        key->m_strPrompt = "Batch?";
        AddText(doc, key);
    }));
    const PrintRun r = Print(label);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.job.find("^FDK100"), std::string::npos) << r.job;
}

// The prompt step in process, answered by an installed Prompt Input dialog:
// its answer is in the job and the step is in the document's history.
class PromptAnswer : public ActionDialogs {
public:
    // Counts the calls, so the test can tell one prompt step from none or from a repeated one.
    int runs = 0;
    bool RunPromptInput(CMXDoc&, std::vector<PromptInputEntry>& entries) override
    {
        ++runs;
        // Every entry gets the same answer, and returning true stands for a confirmed dialog.
        for (PromptInputEntry& e : entries)
            e.value = "K200";
        return true;
    }
};

TEST_F(UnattendedPrint, DirectPrintRunsThePromptStep)
{
    const std::string label = m_box.Path("prompt-inprocess.mxd");
    ASSERT_TRUE(WriteLabel(label, "zdirect", [](CMXDoc& doc) {
        auto* key = new CVariable(int(SourceKeyboard));
        key->m_strValue = "K100";
        key->m_strPrompt = "Batch?";
        AddText(doc, key);
    }));
    PromptAnswer answer;
    ActionDialogs* old = SetActionDialogs(&answer);
    // Answers a message box with the default for its flags, so that none can hold up the test.
    MessageBoxHandler oldBox = SetMessageBoxHandler([](const std::string&, unsigned t, const std::string&) {
        return DefaultMessageBoxAnswer(t);
    });
    {
        // The inner block destroys the document before the dialogs and the message handler are put
        // back.
        CMXDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(label));
        CMXCommandLineInfo info;
        info.Parse({"-p", label});
        m_sink.Clear();
        EXPECT_TRUE(DirectPrintDocument(doc, info));
        EXPECT_EQ(answer.runs, 1);
        ASSERT_TRUE(m_sink.WaitForDocuments(1));
        EXPECT_NE(m_sink.Documents().front().find("^FDK200"), std::string::npos) << m_sink.Documents().front();
        // A lower bound, since the print may add a step of its own to the history.
        ASSERT_GE(doc.GetUndoManager().GetCount(), 1);
        // The answer replaces "K100" in the open document as well as in the job.
        EXPECT_EQ(doc.GetVariables().front()->m_strValue, "K200");
    }
    SetMessageBoxHandler(oldBox);
    SetActionDialogs(old);
}

}  // namespace
