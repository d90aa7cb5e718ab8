// What the label's own print settings do to a ZPL job through a private
// cupsd: the speed and darkness set on the label printer's set-up page do not
// reach a ZPL job (its driver takes them from the system driver's settings),
// and copies taken from a database field print each record that many times.
#include "app/mxview.h"
#include "app_support.h"
#include "dialogs/prnadvancedsheet.h"
#include "dialogs/prnsetup.h"
#include "drivers/driverfamily.h"
#include "model/document.h"
#include "model/drawtext.h"
#include "model/labelformat.h"
#include "model/variable.h"
#include "platform/msgbox.h"
#include "print/channel.h"
#include "support/cupsd_fixture.h"
#include "support/datasource_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>
#include <map>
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

}  // namespace
