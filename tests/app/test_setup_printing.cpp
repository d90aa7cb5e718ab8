// What the label's own print settings do to a job: the speed and darkness
// set on the label printer's set-up page do not reach a ZPL job through a
// private cupsd (its driver takes them from the system driver's settings),
// they do reach the jobs of the languages whose drivers read them from the
// label format (DPL, the Argox DPL dialect, IPL), and copies taken from a
// database field print each record that many times.
#include "app/mxview.h"
#include "app_support.h"
#include "dialogs/printdlg.h"
#include "dialogs/prnadvancedsheet.h"
#include "dialogs/prnsetup.h"
#include "drivers/driverfamily.h"
#include "model/document.h"
#include "model/drawtext.h"
#include "model/labelformat.h"
#include "model/variable.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "print/channel.h"
#include "print/printerlist.h"
#include "print/prndriver.h"
#include "support/cupsd_fixture.h"
#include "support/datasource_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

using namespace mxapptest;

namespace {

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

// A ZPL label with one text in the resident font F whose data is `var`.
bool WriteLabel(const std::string& path, CVariable* var, const std::function<void(CLabelFormat&)>& more = {})
{
    CMXDoc doc;
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nLabelWidth = 6000;
    f.m_nLabelHeight = 3000;
    f.m_nPrinterLanguage = 1;
    f.m_nResolutionX = f.m_nResolutionY = 203;
    f.m_strPrinterName = "labels";
    f.m_nQuantity = 1;
    f.m_nCopies = 1;
    if (more)
        more(f);
    doc.AddVariable(var);
    auto* text = new CDrawText(CRect(300, 300, 4000, 1000));
    text->m_strFace = "Zebra Font F";
    doc.AddObject(text);
    text->LinkVariable(var);
    return doc.OnSaveDocument(path);
}

// Labels printed per field value: each field of the value in a ^XA..^XZ
// format (a row of labels) counts the format's ^PQ quantity (1 without one).
std::map<std::string, int> PrintedPerValue(const std::string& job, const std::vector<std::string>& values)
{
    std::map<std::string, int> out;
    for (size_t at = job.find("^XA"); at != std::string::npos; at = job.find("^XA", at + 1)) {
        const size_t end = job.find("^XZ", at);
        const std::string format = job.substr(at, end == std::string::npos ? std::string::npos : end - at);
        int quantity = 1;
        if (const size_t pq = format.find("^PQ"); pq != std::string::npos)
            quantity = std::atoi(format.c_str() + pq + 3);
        for (const std::string& v : values)
            for (size_t f = format.find("^FD" + v + "^FS"); f != std::string::npos; f = format.find("^FD" + v + "^FS", f + 1))
                out[v] += quantity;
    }
    return out;
}

class LabelSettingsToZpl : public CupsdTest {
protected:
    void SetUp() override
    {
        CupsdTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(Server()->DeleteAllQueues());
        ASSERT_TRUE(Server()->AddRawQueue("labels", sink.Uri()));
        m_oldTimeout = SetJobConfirmTimeout(20000);
        m_oldPrinting = SetDocumentPrinting(&printers);
        m_oldBox = SetMessageBoxHandler([this](const std::string& text, unsigned type, const std::string&) {
            messages.push_back(text);
            return DefaultMessageBoxAnswer(type);
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(m_oldBox);
        SetDocumentPrinting(m_oldPrinting);
        if (m_oldTimeout)
            SetJobConfirmTimeout(m_oldTimeout);
    }
    ByteSink sink;
    ZplPrinters printers;
    Sandbox box;
    std::vector<std::string> messages;

private:
    int m_oldTimeout = 0;
    DocumentPrinting* m_oldPrinting = nullptr;
    MessageBoxHandler m_oldBox;
};

TEST_F(LabelSettingsToZpl, SpeedAndDarknessOfTheSetupPageStayOutOfAZplJob)
{
    EnsureApplication();
    auto* fixed = new CVariable(int(SourceFixed));
    fixed->m_strValue = "SPEED";
    const std::string file = box.Path("speed.mxd");
    ASSERT_TRUE(WriteLabel(file, fixed));
    CMXDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(file));
    CMXView view(&doc);
    CLabelFormat& f = doc.GetLabelFormat();
    ASSERT_TRUE(doc.CreatePrinterDriver());
    view.PrintWithStoredQuantity();
    ASSERT_TRUE(sink.WaitForDocuments(1));

    // The set-up page of a label printer, as a label printer's Setup opens it.
    const ModalDialogRunner old = SetModalDialogRunner([](QDialog& d) {
        auto& sheet = static_cast<CSheetBase&>(d);
        CPageBase* page = sheet.Page(0);
        page->FindControl<QScrollBar>(2151)->setValue(25);
        auto* speeds = page->FindControl<QComboBox>(2150);
        EXPECT_EQ(speeds->count(), 0) << "the printer is not in the catalogue";
        qobject_cast<QAbstractButton*>(sheet.Control(DialogIds::OK))->click();
        return d.result();
    });
    f.m_nSpeed = 45;
    ASSERT_TRUE(RunLabelPrinterSetup(f, PrinterSetupKind::DplPage));
    SetModalDialogRunner(old);
    ASSERT_EQ(f.m_nDarkness, 25);
    ASSERT_EQ(f.m_nSpeed, 45);
    view.PrintWithStoredQuantity();
    ASSERT_TRUE(sink.WaitForDocuments(2));

    const std::vector<std::string> jobs = sink.Documents();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_NE(jobs[1].find("^FDSPEED^FS"), std::string::npos) << jobs[1];
    // The ZPL driver sends speed (^PR) and darkness (^MD, ~SD) from the system
    // driver's settings only: the label's values appear nowhere.
    EXPECT_EQ(jobs[0], jobs[1]);
    for (const char* command : {"^PR", "^MD", "~SD"})
        EXPECT_EQ(jobs[1].find(command), std::string::npos) << command << "\n" << jobs[1];
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(LabelSettingsToZpl, CopiesFromAFieldPrintEachRecordThatManyTimes)
{
    EnsureApplication();
    const std::string data =
        mxtest::WriteTextFile(box.Path("copies.txt"), "name,copies\nALPHA,2\nBRAVO,3\nCHARLIE,1\n");
    auto* name = new CVariable(int(SourceDatabase));
    name->m_strDatabaseField = "name\n0";
    const std::string file = box.Path("copies.mxd");
    ASSERT_TRUE(WriteLabel(file, name, [&data](CLabelFormat& f) {
        DataSourceBinding& b = f.m_dataSource;
        b.kind = 1;
        b.textFilePath = data;
        b.textOptions = "0\n0\n2\n,\n";
        b.fieldList = "0\rname\n1\rcopies\n";
        f.m_nQuantity = 3;
    }));
    CMXDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(file));
    CMXView view(&doc);
    ASSERT_EQ(doc.GetRecordCount(), 3) << doc.GetDataSourceError();
    CLabelFormat& f = doc.GetLabelFormat();

    // Copy numbers from the field "copies", chosen on the Database page.
    const ModalDialogRunner old = SetModalDialogRunner([](QDialog& d) {
        auto& sheet = static_cast<CSheetBase&>(d);
        CPageBase* page = nullptr;
        for (int i = 0; i < sheet.PageCount(); ++i)
            if (sheet.Page(i)->DialogId() == 230)
                page = sheet.Page(i);
        EXPECT_NE(page, nullptr);
        if (!page)
            return int(QDialog::Rejected);
        qobject_cast<QAbstractButton*>(page->Control(2650))->click();
        auto* fields = page->FindControl<QComboBox>(2651);
        fields->setCurrentIndex(fields->findText(QStringLiteral("copies")));
        qobject_cast<QAbstractButton*>(sheet.Control(DialogIds::OK))->click();
        return d.result();
    });
    ASSERT_TRUE(RunAdvancedOptions(f, doc.GetRecordCount()));
    SetModalDialogRunner(old);
    EXPECT_EQ(f.GetSetting(258), "1,copies,1,0,0");

    ASSERT_TRUE(doc.CreatePrinterDriver());
    view.PrintWithStoredQuantity();
    ASSERT_TRUE(sink.WaitForDocuments(1));
    const std::string job = sink.Documents().at(0);
    const std::map<std::string, int> printed = PrintedPerValue(job, {"ALPHA", "BRAVO", "CHARLIE"});
    EXPECT_EQ(printed, (std::map<std::string, int>{{"ALPHA", 2}, {"BRAVO", 3}, {"CHARLIE", 1}})) << job;
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// Printers of the catalogue whose drivers take speed and darkness from the
// label format: raw queues named as command-language printers in the
// settings file, so that their entries carry the language's speed range.
class LabelSettingsToLabelFormatLanguages : public CupsdTest {
protected:
    void SetUp() override
    {
        CupsdTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(Server()->DeleteAllQueues());
        for (const char* name : {"argox", "intermec", "btp"})
            ASSERT_TRUE(Server()->AddRawQueue(name, sink.Uri())) << name;
        WriteProfileString("Printers", "argox", "5,Argox,203");
        WriteProfileString("Printers", "intermec", "7,Intermec,203");
        WriteProfileString("Printers", "btp", "8,BY,203");
        MxPrinters().RemoveAll();
        MxPrinters().RefreshPrinters();
    }
    void TearDown() override
    {
        SetModalDialogRunner({});
        MxPrinters().RemoveAll();
    }
    Sandbox box;
    ByteSink sink;
};

// A whole job of the label's own driver into a memory channel, in the order
// the print job runs it.
std::string RunJobToMemory(CMXDoc& doc)
{
    std::unique_ptr<CPrnDriver> driver(CreateLanguageDriver(doc, doc.GetLabelFormat().m_nPrinterLanguage));
    if (!driver || !driver->BeginPrint(1))
        return "(no driver)";
    auto channel = CPrnChannel::MakeMemory();
    channel->Open();
    driver->LoadPrinterSettings(0);
    driver->WriteJobHeader(channel.get());
    driver->PrintByMode(channel.get());
    driver->EndJob(channel.get());
    channel->Close();
    driver->EndPrint(1);
    return channel->GetBytes();
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(LabelSettingsToLabelFormatLanguages, SpeedAndDarknessOfTheSetupPageReachTheJob)
{
    EnsureApplication();
    struct Case {
        const char* printer;
        int language;
        unsigned page;  // the set-up page the Print dialog's Setup opens
        int speedList, darknessBar;
        const char* speedText;           // the entry chosen in the speed list
        int darkness;                    // the darkness set on the scroll bar
        int storedSpeed;                 // what OK stores, tenths of an inch per second
        std::string command;             // where the job carries both
        std::vector<std::string> stale;  // commands of the values before the change
    };
    const std::string si = "\x0f";  // SI, before each IPL set-up command
    const std::string iplCommands = si + "d-4" + si + "T2" + si + "g0" + si + "S50" + si;
    const std::vector<std::string> iplStale = {si + "S30", si + "d5"};
    const Case cases[] = {
        // DPL label format: print speed letter "P" (A = 1.0 inch/s, in half
        // steps: H = 4.5 inch/s) and the heat setting "H" 00-30.
        {"btp", 8, 221, 2150, 2151, "4.5 inch/s", 22, 45, "\rPH\rpG\rSG\rA2\rH22\r", {"PF\r", "H10\r"}},
        // The Argox dialect: the same letters in lines of its own.
        {"argox", 5, 221, 2150, 2151, "3.0 inch/s", 7, 30, "\nPE\npI\nSG\nA2\r\nH07\n", {"PF\n", "H10\n"}},
        // IPL: the darkness after "d" and the speed after "S" (20 to 80)
        // among the set-up commands of the job header.
        {"intermec", 7, 236, 2850, 2851, "5.0 inch/s", -4, 50, iplCommands, iplStale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        const CPrinterInfo* entry = MxPrinters().FindByName(c.printer);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->m_nLanguage, c.language);
        CMXDoc doc;
        CLabelFormat& f = doc.GetLabelFormat();
        f.m_strPrinterName = c.printer;
        f.m_nPrinterLanguage = c.language;
        f.m_nResolutionX = f.m_nResolutionY = 203;
        f.m_nLabelWidth = 5000;
        f.m_nLabelHeight = 3000;
        f.m_nVGap = 300;
        f.m_nRows = f.m_nColumns = 1;
        f.m_nQuantity = 1;
        f.m_nCopies = 1;
        f.m_nLabelSensor = 2;  // label gap on both pages' lists
        f.m_nSpeed = 35;
        f.m_nDarkness = c.language == 7 ? 5 : 10;
        doc.AddObject(new CDrawText(CRect(300, 300, 3000, 800)));

        bool answered = false;
        SetModalDialogRunner([&](QDialog& d) {
            auto& sheet = static_cast<CSheetBase&>(d);
            EXPECT_EQ(sheet.PageCount(), 1);
            CPageBase* page = sheet.Page(0);
            EXPECT_EQ(page->DialogId(), c.page);
            auto* speeds = page->FindControl<QComboBox>(c.speedList);
            auto* darkness = page->FindControl<QScrollBar>(c.darknessBar);
            if (!speeds || !darkness)
                return int(QDialog::Rejected);
            const int at = speeds->findText(QString::fromUtf8(c.speedText));
            EXPECT_GE(at, 0) << speeds->count() << " speeds";
            speeds->setCurrentIndex(at);
            darkness->setValue(c.darkness);
            answered = true;
            qobject_cast<QAbstractButton*>(sheet.Control(DialogIds::OK))->click();
            return d.result();
        });
        ASSERT_TRUE(RunPrinterSetup(f));
        SetModalDialogRunner({});
        ASSERT_TRUE(answered);
        ASSERT_EQ(f.m_nSpeed, c.storedSpeed);
        ASSERT_EQ(f.m_nDarkness, c.darkness);

        const std::string job = RunJobToMemory(doc);
        EXPECT_EQ(Occurrences(job, c.command), 1u) << EncodeCommandNotation(job);
        for (const std::string& old : c.stale)
            EXPECT_EQ(job.find(old), std::string::npos) << EncodeCommandNotation(old) << "\n"
                                                        << EncodeCommandNotation(job);
    }
}

}  // namespace
