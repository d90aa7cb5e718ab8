// Direct print from the command line through a ZPL queue of a private cupsd:
// the job reaches the printer's socket with the label's serials as field data
// in a resident printer font, a stopped queue fails and leaves the serial
// where it was.
#include "app/cmdline.h"
#include "app/mxview_print.h"
#include "app_support.h"
#include "drivers/zpl_support.h"
#include "drivers/driverfamily.h"
#include "model/document.h"
#include "model/drawtext.h"
#include "model/labelformat.h"
#include "model/variable.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "print/channel.h"
#include "print/printerlist.h"
#include "support/cupsd_fixture.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>


using namespace mxapptest;

namespace {

// The catalogue of the test: every printer is a 203 dpi ZPL printer with the
// maker word of the Zebra printers, so that its resident fonts are offered
// under the Zebra names ("Zebra Font F"), as the settings entry "1,Zebra,203"
// offers them to the designer program. (Another maker word renames them: with
// "ZB" the font would be "ZB Font F" and a text in "Zebra Font F" would print
// as a graphic.)
class ZplPrinters : public DocumentPrinting {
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
    std::optional<DocPrinterEntry> DefaultPrinter() override { return FindPrinter("labels"); }
    void EnsureCustomForm(const std::string&) override {}
    CPrnDriver* CreateDriver(CMXDoc& doc, int languageId) override { return CreateLanguageDriver(doc, languageId); }
};

// A 60 x 30 mm ZPL label with one text of a serial that starts at 000123, in
// the printer's resident font F.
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
    f.m_strLabelName = "Serial";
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

std::string SerialOf(CMXDoc& doc)
{
    for (CVariable* v : doc.GetVariables())
        if (v->m_nKind == SourceSerial)
            return v->m_strValue;
    return {};
}

// Three labels, each with its own serial as field data in the printer font:
// no label graphic stands in for the text.
void ExpectThreeSerialLabels(const std::string& job)
{
    ASSERT_NE(job.find("^XA"), std::string::npos) << job;
    EXPECT_EQ(job.find("~DG"), std::string::npos) << job;
    EXPECT_EQ(job.find("^XG"), std::string::npos) << job;
    for (const char* serial : {"000123", "000124", "000125"})
        EXPECT_NE(job.find(std::string("^FD") + serial), std::string::npos) << serial << "\n" << job;
    EXPECT_EQ(job.find("000126"), std::string::npos) << job;
    size_t labels = 0;
    for (size_t at = job.find("^XA"); at != std::string::npos; at = job.find("^XA", at + 1))
        ++labels;
    EXPECT_EQ(labels, 3u) << job;
}

// Keeps the catalogue's messages instead of showing them.
class PrinterCatalogueCheck {
public:
    PrinterCatalogueCheck()
    {
        m_old = SetMessageBoxHandler([this](const std::string& text, unsigned, const std::string&) {
            m_text += text + "\n";
            return IDOK;
        });
    }
    ~PrinterCatalogueCheck() { SetMessageBoxHandler(m_old); }
    const std::string& Text() const { return m_text; }

private:
    MessageBoxHandler m_old;
    std::string m_text;
};

class DirectPrintQueue : public CupsdTest {
protected:
    void SetUp() override
    {
        CupsdTest::SetUp();
        ASSERT_TRUE(Server()->DeleteAllQueues());
        m_oldTimeout = SetJobConfirmTimeout(20000);
        m_oldBox = SetMessageBoxHandler([this](const std::string& text, unsigned, const std::string&) {
            messages.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(m_oldBox);
        SetJobConfirmTimeout(m_oldTimeout);
    }
    std::vector<std::string> messages;

private:
    int m_oldTimeout = 0;
    MessageBoxHandler m_oldBox;
};

TEST_F(DirectPrintQueue, CommandLineQuantityPrintsTheSerials)
{
    Sandbox box;
    ByteSink sink;
    ASSERT_TRUE(Server()->AddRawQueue("labels", sink.Uri()));
    ASSERT_TRUE(Server()->AddRawQueue("stopped", sink.Uri()));
    ASSERT_TRUE(Server()->Disable("stopped"));
    ZplPrinters printers;
    DocumentPrinting* old = SetDocumentPrinting(&printers);

    struct Case {
        const char* queue;
        bool printed;
        const char* serialAfter;
    } cases[] = {{"labels", true, "000126"}, {"stopped", false, "000123"}};
    for (const Case& c : cases) {
        messages.clear();
        const std::string file = box.Path(std::string(c.queue) + ".mxd");
        ASSERT_TRUE(WriteSerialLabel(file, c.queue));
        CMXDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(file));
        doc.CreatePrinterDriver();
        ASSERT_NE(doc.GetDriver(), nullptr);
        CMXCommandLineInfo info;
        info.Parse({"-p", file, "-q3"});
        EXPECT_EQ(DirectPrintDocument(doc, info), c.printed) << c.queue;
        EXPECT_EQ(doc.GetLabelFormat().m_nQuantity, 3);
        EXPECT_EQ(SerialOf(doc), c.serialAfter) << c.queue;
        EXPECT_EQ(doc.GetUndoManager().GetCount(), c.printed ? 1 : 0) << c.queue;
        if (c.printed)
            EXPECT_TRUE(messages.empty()) << messages.front();
    }
    ASSERT_TRUE(sink.WaitForDocuments(1));
    const std::vector<std::string> docs = sink.Documents();
    ASSERT_EQ(docs.size(), 1u);
    ExpectThreeSerialLabels(docs[0]);
    SetDocumentPrinting(old);
}

// The designer program itself, as a shell print runs it.
TEST_F(DirectPrintQueue, DesignerProgramExitCodes)
{
    const char* binary = std::getenv("MX_BINARY_DIR");
    const QString exe = QString::fromLocal8Bit(binary ? binary : "") + QStringLiteral("/app/mervantix");
    if (!binary || !QFile::exists(exe))
        GTEST_SKIP() << "the designer is not built in this build folder";
    Sandbox box;
    ByteSink sink;
    ASSERT_TRUE(Server()->AddRawQueue("zlabels", sink.Uri()));
    ASSERT_TRUE(Server()->AddRawQueue("zstopped", sink.Uri()));
    ASSERT_TRUE(Server()->Disable("zstopped"));
    // The raw queues are ZPL printers by the settings file the designer reads.
    ASSERT_TRUE(WriteProfileString("Printers", "zlabels", "1,Zebra,203"));
    ASSERT_TRUE(WriteProfileString("Printers", "zstopped", "1,Zebra,203"));
    CSettingsStore::Instance().Flush();
    const std::string ini = CSettingsStore::Instance().FileName();
    {
        PrinterCatalogueCheck check;
        CPrinterList list;
        CPrinterInfo* current = nullptr;
        CheckPrinters(list, &current);
        ASSERT_NE(list.FindByName("zlabels"), nullptr) << check.Text();
    }
    struct Case {
        const char* queue;
        bool printed;
    } cases[] = {{"zlabels", true}, {"zstopped", false}};
    for (const Case& c : cases) {
        const std::string file = box.Path(std::string(c.queue) + ".mxd");
        ASSERT_TRUE(WriteSerialLabel(file, c.queue));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MX_SETTINGS_FILE"), QString::fromStdString(ini));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        p.setProcessEnvironment(env);
        p.start(exe, {QStringLiteral("-p"), QString::fromStdString(file), QStringLiteral("-q3")});
        ASSERT_TRUE(p.waitForFinished(60000)) << c.queue;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        if (c.printed)
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        else
            EXPECT_NE(p.exitCode(), 0);
    }
    ASSERT_TRUE(sink.WaitForDocuments(1));
    const std::vector<std::string> docs = sink.Documents();
    ASSERT_EQ(docs.size(), 1u);
    ExpectThreeSerialLabels(docs[0]);
}

// The README's entry for a raw queue, typed into the settings file by hand in
// the forms a user writes it: the designer program's direct print of a label
// made to print through the system driver sends ZPL, not a PDF, and leaves
// the settings file as the user wrote it.
TEST_F(DirectPrintQueue, TheReadmeEntryTypedByHandPrintsZplAndIsLeftAsTyped)
{
    const char* binary = std::getenv("MX_BINARY_DIR");
    const QString exe = QString::fromLocal8Bit(binary ? binary : "") + QStringLiteral("/app/mervantix");
    if (!binary || !QFile::exists(exe))
        GTEST_SKIP() << "the designer is not built in this build folder";
    Sandbox box;
    ByteSink sink;
    ASSERT_TRUE(Server()->AddRawQueue("LabelZPL", sink.Uri(), {"printer-resolution-default=203dpi"}));
    const std::string file = box.Path("shelf.mxd");
    {
        CMXDoc doc;
        CLabelFormat& f = doc.GetLabelFormat();
        f.m_nLabelWidth = 6000;
        f.m_nLabelHeight = 3000;
        f.m_nPrinterLanguage = 1;
        f.m_nResolutionX = f.m_nResolutionY = 203;
        f.m_strPrinterName = "LabelZPL";
        f.m_nQuantity = 1;
        f.SetSetting(259, "Y");  // as File > New makes it
        zpltest::AddBarcodeObject(doc, barcode::SymbologyId::Code128, "SHELF42", CRect(500, 500, 4000, 2000));
        ASSERT_TRUE(doc.OnSaveDocument(file));
    }
    const std::string ini = box.Path("typed.ini");
    for (const char* entry : {"LabelZPL=1,Zebra,203", "LabelZPL=\"1,Zebra,203\"", "LabelZPL = 1, Zebra, 203"}) {
        SCOPED_TRACE(entry);
        sink.Clear();
        const std::string typed = std::string("[Printers]\n") + entry + "\n";
        box.Write(ini, typed);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MX_SETTINGS_FILE"), QString::fromStdString(ini));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        p.setProcessEnvironment(env);
        p.start(exe, {QStringLiteral("-p"), QString::fromStdString(file)});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        ASSERT_TRUE(sink.WaitForDocuments(1));
        const std::string job = sink.Documents().front();
        EXPECT_EQ(job.find("%PDF"), std::string::npos) << job.substr(0, 40);
        EXPECT_EQ(job.find("^XA"), 0u) << job.substr(0, 40);
        EXPECT_NE(job.find("SHELF42"), std::string::npos) << job;
        EXPECT_EQ(zpltest::ReadFile(ini), typed);
    }
}

}  // namespace
