// The Simple Print dialog from the view's print command: the Enter key walks
// the inputs, quantity and copies and prints, twice while the dialog stays
// open, each job reaching the printer's socket through a private cupsd with
// the values typed; record browsing and search over a real SQLite ODBC source.
#include "app/mxview.h"
#include "app_support.h"
#include "dialogs/simpleprintdlg.h"
#include "drivers/driverfamily.h"
#include "model/document.h"
#include "model/drawshapes.h"
#include "model/drawtext.h"
#include "model/labelformat.h"
#include "model/mxapp.h"
#include "model/variable.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "print/channel.h"
#include "support/cupsd_fixture.h"
#include "support/datasource_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace mxapptest;

namespace {

// Every printer is a 203 dpi ZPL printer with the Zebra resident fonts.
class ZplPrinters : public DocumentPrinting {
public:
    // The requested name is handed back in the entry, so the queue name stored in a label is kept.
    // Language 1 and 203 dpi are the values that WriteInputLabel stores in its label, so the label
    // and its printer agree.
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

// A 60 x 40 mm ZPL label with three keyboard inputs, each the data of a text
// in the printer's resident font F.
bool WriteInputLabel(const std::string& path)
{
    CMXDoc doc;
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nLabelWidth = 6000;
    f.m_nLabelHeight = 4000;
    f.m_nPrinterLanguage = 1;
    f.m_nResolutionX = f.m_nResolutionY = 203;
    f.m_strPrinterName = "labels";
    f.m_nQuantity = 1;
    f.m_nCopies = 1;
    const char* prompts[] = {"Lot:", "Batch:", "Line:"};
    // The texts stand at 300, 1300 and 2300 and are 700 high, so the last one ends at 3000, within
    // the label height of 4000. Each variable starts as "old", which differs from every value the
    // test types and so shows an input that was not taken over.
    for (int i = 0; i < 3; ++i) {
        auto* v = new CVariable(int(SourceKeyboard));
        v->m_strPrompt = prompts[i];
        v->m_strValue = "old";
        doc.AddVariable(v);
        auto* text = new CDrawText(CRect(300, 300 + i * 1000, 4000, 1000 + i * 1000));
        text->m_strFace = "Zebra Font F";
        doc.AddObject(text);
        text->LinkVariable(v);
    }
    return doc.OnSaveDocument(path);
}

// The "Settings" section as a user writes it, read by the application object.
void WriteSettings(const Sandbox& box, const std::string& text)
{
    // The text has to be in the file before the application object loads its settings. The store
    // is given its own file name again between these two steps.
    box.Write(CSettingsStore::Instance().FileName(), text);
    CSettingsStore::Instance().SetFileName(CSettingsStore::Instance().FileName());
    MxApp().LoadSettings();
}

// Answers the Simple Print dialog (shown, so that it has a focus) and no other.
struct SimplePrintAnswer {
    // The constructor installs the runner and the destructor puts the previous one back, so the
    // object has to live until the dialog has run. A failed ASSERT in the answer returns from the
    // answer alone, and the steps after it still close the dialog.
    explicit SimplePrintAnswer(std::function<void(CPrnSimplePrintDlg&)> answer)
    {
        m_old = SetModalDialogRunner([answer](QDialog& d) {
            auto* dlg = qobject_cast<CPrnSimplePrintDlg*>(&d);
            if (!dlg)
                return int(QDialog::Rejected);
            dlg->show();
            QApplication::setActiveWindow(dlg);
            answer(*dlg);
            // Printing leaves the dialog open, so an answer that ends after a print has not closed
            // it. The Cancel click ends it here, and d.result() then carries the result of Cancel.
            if (dlg->isVisible())
                QTest::mouseClick(dlg->Control(DialogIds::Cancel), Qt::LeftButton);
            return d.result();
        });
    }
    ~SimplePrintAnswer() { SetModalDialogRunner(m_old); }
    ModalDialogRunner m_old;
};

// The controls carry their numeric id as object name. A null widget or a name that is not a number
// gives 0, so a lost focus fails a comparison with the expected id instead of crashing the test.
int IdOf(QWidget* w)
{
    return w ? w->objectName().toInt() : 0;
}

// Types a text into the control with the focus (replacing what is selected) and presses Enter there.
void TypeAndEnter(CPrnSimplePrintDlg& d, const char* text)
{
    // The keys go to whatever control has the focus, not to one named by the caller. A wrong focus
    // move by the dialog therefore sends the next value to the wrong field and shows up in the
    // checks.
    QWidget* at = d.focusWidget();
    ASSERT_NE(at, nullptr);
    // This check applies to line edits alone; the quantity and copies controls are spin boxes and
    // skip it. Without the selection the keys would be added to the old text, giving for example
    // "oldLOT7".
    if (auto* e = qobject_cast<QLineEdit*>(at))
        EXPECT_EQ(e->selectedText(), e->text()) << "the whole value is selected";
    // A null text presses Enter on the value as it stands, which is how the tests pass through
    // quantity and copies unchanged.
    if (text)
        QTest::keyClicks(at, QString::fromLatin1(text));
    QTest::keyClick(at, Qt::Key_Return);
}

class SimplePrintQueue : public CupsdTest {
protected:
    void SetUp() override
    {
        CupsdTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be tested again
        // here before the server is used.
        if (IsSkipped())
            return;
        ASSERT_TRUE(Server()->DeleteAllQueues());
        m_oldTimeout = SetJobConfirmTimeout(20000);
        // Each message is recorded and answered with its default, so a message box does not wait
        // for a user and a test can check afterwards that none appeared.
        m_oldBox = SetMessageBoxHandler([this](const std::string& text, unsigned type, const std::string&) {
            messages.push_back(text);
            return DefaultMessageBoxAnswer(type);
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(m_oldBox);
        // TearDown also runs after a skipped SetUp. The timeout is then still 0 here, meaning that
        // it was not replaced, and 0 must not be set as a real timeout.
        if (m_oldTimeout)
            SetJobConfirmTimeout(m_oldTimeout);
    }
    std::vector<std::string> messages;

private:
    int m_oldTimeout = 0;
    MessageBoxHandler m_oldBox;
};

TEST_F(SimplePrintQueue, EnterWalksTheInputsAndEachPrintIsAJobWhileTheDialogStaysOpen)
{
    EnsureApplication();
    Sandbox box;
    // The setting is checked right after loading, because the test relies on the view's print
    // command opening the Simple Print dialog and the runner rejects other dialogs.
    WriteSettings(box, "[Settings]\nSPrintDlg=1\n");
    ASSERT_EQ(MxApp().m_bSPrintDlg, 1);
    ByteSink sink;
    ASSERT_TRUE(Server()->AddRawQueue("labels", sink.Uri()));
    ZplPrinters printers;
    // The block below ends the life of the view and the document while the test's printer object
    // is still installed; the previous one comes back after that.
    DocumentPrinting* old = SetDocumentPrinting(&printers);
    {
        const std::string file = box.Path("inputs.mxd");
        ASSERT_TRUE(WriteInputLabel(file));
        CMXDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(file));
        CMXView view(&doc);
        std::vector<CVariable*> vars(doc.GetVariables().begin(), doc.GetVariables().end());
        ASSERT_EQ(vars.size(), 3u);
        ASSERT_TRUE(doc.CreatePrinterDriver());

        int printsSeen = 0;
        SimplePrintAnswer answer([&](CPrnSimplePrintDlg& d) {
            ASSERT_EQ(d.Inputs().size(), 3u);
            // Entries start at id 2930 and their prompts at 2940, so 2941 is the prompt of the
            // second input. With three inputs the entries 2930 to 2932 are in use and 2933, the
            // fourth, is hidden.
            EXPECT_EQ(d.FindControl<QLabel>(2941)->text().toStdString(), "Batch:");
            EXPECT_TRUE(d.Control(2933)->isHidden());
            EXPECT_TRUE(d.Control(2906)->isHidden()) << "one page: no page buttons";
            EXPECT_TRUE(d.Control(2949)->isHidden()) << "no data source: no record buttons";
            auto* first = d.FindControl<QLineEdit>(2930);
            first->setFocus();
            first->selectAll();
            // Three inputs, quantity, copies: the fifth Enter prints.
            TypeAndEnter(d, "LOT7");
            EXPECT_EQ(IdOf(d.focusWidget()), 2931);
            TypeAndEnter(d, "B22");
            EXPECT_EQ(IdOf(d.focusWidget()), 2932);
            TypeAndEnter(d, "L3");
            EXPECT_EQ(IdOf(d.focusWidget()), 2902);
            TypeAndEnter(d, nullptr);
            EXPECT_EQ(IdOf(d.focusWidget()), 2904);
            // Four Enters have been pressed by now: three in the inputs and one in the quantity.
            // The fourth only moved the focus to the copies, so no job may have arrived yet.
            EXPECT_EQ(sink.Documents().size(), 0u);
            TypeAndEnter(d, nullptr);
            printsSeen = sink.WaitForDocuments(1) ? 1 : 0;
            // Still open, back on the first input with its value selected.
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(IdOf(d.focusWidget()), 2930);
            // Only the first input is typed again, and OK prints without walking the rest. The
            // second job must therefore take "B22" and "L3" from the values kept since the first
            // print.
            TypeAndEnter(d, "LOT8");
            QTest::mouseClick(d.Control(DialogIds::OK), Qt::LeftButton);
            // The number waited for is the total since the sink was created, so 2 means one more
            // job than before.
            printsSeen += sink.WaitForDocuments(2) ? 1 : 0;
            EXPECT_TRUE(d.isVisible());
        });
        view.OnFilePrint(false);
        EXPECT_EQ(printsSeen, 2);
        EXPECT_EQ(vars[0]->m_strValue, "LOT8");
        EXPECT_EQ(vars[1]->m_strValue, "B22");
        // Clearing the history does not undo the typed values: the variables keep them and the
        // document still counts as modified.
        EXPECT_EQ(doc.GetUndoManager().GetCount(), 0) << "the history is cleared when the dialog closes";
        EXPECT_TRUE(doc.IsModified());
    }
    const std::vector<std::string> jobs = sink.Documents();
    ASSERT_EQ(jobs.size(), 2u);
    for (const char* value : {"^FDLOT7", "^FDB22", "^FDL3"})
        EXPECT_NE(jobs[0].find(value), std::string::npos) << value << "\n" << jobs[0];
    for (const char* value : {"^FDLOT8", "^FDB22", "^FDL3"})
        EXPECT_NE(jobs[1].find(value), std::string::npos) << value << "\n" << jobs[1];
    EXPECT_EQ(jobs[1].find("LOT7"), std::string::npos);
    EXPECT_TRUE(messages.empty()) << messages.front();
    SetDocumentPrinting(old);
}

// ---- Records of a real SQLite database through ODBC ----

class SimplePrintRecords : public ::testing::Test {
protected:
    // The suite shares one database and one ODBC set-up. The flag s_ok is set last, so an early
    // return at a missing driver or a failed fixture leaves it false and SetUp skips each test.
    static void SetUpTestSuite()
    {
        if (mxtest::PrivateOdbc::DriverFile("libsqlite3odbc.so").empty())
            return;
        s_folder = new mxtest::TempFolder("mxsp");
        s_db = s_folder->File("items.db");
        if (!mxtest::MakeFixture({"sqlite", s_db}))
            return;
        s_odbc = new mxtest::PrivateOdbc();
        s_odbc->AddDataSource("mx_items", "SQLite3", {{"Database", s_db}});
        s_odbc->Install();
        s_ok = true;
    }
    static void TearDownTestSuite()
    {
        // The ODBC set-up goes before the folder that holds its database. After an early return
        // the pointers may be null, which delete accepts.
        delete s_odbc;
        delete s_folder;
    }
    void SetUp() override
    {
        if (!s_ok)
            GTEST_SKIP() << "the SQLite ODBC driver or the fixture writer is missing";
        m_oldBox = SetMessageBoxHandler([this](const std::string& text, unsigned type, const std::string&) {
            messages.push_back(text);
            return DefaultMessageBoxAnswer(type);
        });
    }
    void TearDown() override { SetMessageBoxHandler(m_oldBox); }
    std::vector<std::string> messages;
    static mxtest::TempFolder* s_folder;
    static mxtest::PrivateOdbc* s_odbc;
    static std::string s_db;
    static bool s_ok;

private:
    MessageBoxHandler m_oldBox;
};
mxtest::TempFolder* SimplePrintRecords::s_folder = nullptr;
mxtest::PrivateOdbc* SimplePrintRecords::s_odbc = nullptr;
std::string SimplePrintRecords::s_db;
bool SimplePrintRecords::s_ok = false;

// The dialog is run directly with a counter as its print function, so no queue is needed and a
// search that printed by mistake would raise the count.
TEST_F(SimplePrintRecords, BrowsingAndSearchingTheRecords)
{
    EnsureApplication();
    CMXDoc doc;
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nPrinterLanguage = 1;
    f.m_strPrinterName = "labels";
    DataSourceBinding& b = f.m_dataSource;
    b.kind = 0;
    b.connectString = "DSN=mx_items;";
    b.tableName = "items";
    b.searchSetting = "1\r0\rcode";  // by the value of "code", forwards
    PrinterOptionRecord options;
    options.showSearchField = 1;
    options.hideQuantity = 1;
    // The print options travel inside the label format as setting 267, so they have to be stored
    // before the dialog opens. Hiding the quantity also shortens the Enter walk, which then goes
    // from the search entry straight to the copies.
    f.SetSetting(267, options.Format());
    auto* name = new CVariable(int(SourceDatabase));
    name->m_strDatabaseField = "name\n1";
    doc.AddVariable(name);
    auto* box = new CDrawRect(CRect(0, 0, 1000, 1000));
    doc.AddObject(box);
    box->LinkVariable(name);
    doc.OpenDataSource(false);
    ASSERT_EQ(doc.GetRecordCount(), 12) << doc.GetDataSourceError();

    int prints = 0;
    CPrnSimplePrintDlg dlg;
    dlg.m_pDoc = &doc;
    dlg.m_pLabelFormat = &f;
    dlg.m_print = [&prints] { ++prints; };
    SimplePrintAnswer answer([&](CPrnSimplePrintDlg& d) {
        auto text = [&d](int id) { return d.FindControl<QLabel>(id)->text().toStdString(); };
        auto entry = [&d] { return d.FindControl<QLineEdit>(2930)->text().toStdString(); };
        auto click = [&d](int id) { QTest::mouseClick(d.Control(id), Qt::LeftButton); };
        // The variable filled from the database asks for no input. The one input is the search
        // entry, which takes the first entry and prompt, 2930 and 2940.
        ASSERT_EQ(d.Inputs().size(), 1u);
        EXPECT_EQ(text(2940), "Search Record[code]:");
        EXPECT_EQ(entry(), "A01");
        EXPECT_EQ(text(2911), "DB Record:[1/12]");
        EXPECT_TRUE(d.Control(2913)->isHidden()) << "the search entry alone: no Update";
        EXPECT_FALSE(d.Control(2908)->isHidden());
        EXPECT_TRUE(d.Control(2902)->isHidden()) << "quantity hidden by the print options";
        EXPECT_FALSE(d.Control(2949)->isEnabled());
        EXPECT_FALSE(d.Control(2948)->isEnabled());
        click(2948);  // previous on record 1: nothing
        EXPECT_EQ(f.m_nStartRecord, 1);

        // The start record counts from 1 and is the position being browsed. Next goes from 1 to 2,
        // last to 12 and first back to 1, and the search entry, the record label and the
        // variable's value follow the move.
        click(2950);
        EXPECT_EQ(f.m_nStartRecord, 2);
        EXPECT_EQ(entry(), "A02");
        EXPECT_EQ(text(2911), "DB Record:[2/12]");
        EXPECT_EQ(name->m_strValue, "Item 2");
        click(2951);
        EXPECT_EQ(text(2911), "DB Record:[12/12]");
        EXPECT_EQ(entry(), "A12");
        EXPECT_FALSE(d.Control(2950)->isEnabled());
        click(2950);  // next on the last record: nothing
        EXPECT_EQ(f.m_nStartRecord, 12);
        click(2949);
        EXPECT_EQ(f.m_nStartRecord, 1);

        // A search by Enter in the entry: found, then the focus moves on (copies, quantity being hidden).
        auto* e = d.FindControl<QLineEdit>(2930);
        // The browsing clicks may have left the focus elsewhere, and TypeAndEnter expects the
        // whole value to be selected, so both are set by hand before typing.
        e->setFocus();
        e->selectAll();
        TypeAndEnter(d, "A05");
        EXPECT_EQ(f.m_nStartRecord, 5);
        EXPECT_EQ(text(2911), "DB Record:[5/12]");
        EXPECT_EQ(name->m_strValue, "Item 5");
        EXPECT_EQ(IdOf(d.focusWidget()), 2904);
        EXPECT_EQ(prints, 0);

        // Not found: the message, the entry back to its value and selected, nothing else.
        e->setFocus();
        e->selectAll();
        // The failed search starts from record 5, so both the position and the restored entry
        // "A05" show that the earlier hit survives.
        TypeAndEnter(d, "ZZZ");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Record Not Found!");
        EXPECT_EQ(entry(), "A05");
        EXPECT_EQ(e->selectedText().toStdString(), "A05");
        EXPECT_EQ(f.m_nStartRecord, 5);

        // Enquiry does the same search.
        e->setText("A09");
        // Setting the text starts no search by itself; the button does. The search runs forwards
        // from record 5, so "A09" lies ahead and is found at record 9.
        click(2908);
        EXPECT_EQ(f.m_nStartRecord, 9);
        EXPECT_EQ(prints, 0);
    });
    // The answer leaves the dialog open, so the helper's Cancel click closes it, and 2 is the
    // result that DoModal gives for that.
    EXPECT_EQ(dlg.DoModal(), 2);
}

// A page holds eight inputs, so the ninth needs a second page. Eight keyboard variables and the
// one flagged serial make nine inputs, and the plain serial added last must not make a tenth:
// Enter after "v9" has to print instead of moving on.
TEST(SimplePrint, NineInputsGiveTwoPagesAndHiddenCountsPrintFromTheLastInput)
{
    EnsureApplication();
    CMXDoc doc;
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nPrinterLanguage = 1;
    f.m_nQuantity = 0;
    PrinterOptionRecord options;
    options.hideQuantity = 1;
    options.hideCopies = 1;
    f.SetSetting(267, options.Format());
    std::vector<CVariable*> vars;
    for (int i = 0; i < 9; ++i) {
        auto* v = new CVariable(i == 4 ? int(SourceSerial) : int(SourceKeyboard));
        v->m_strPrompt = "Field " + std::to_string(i + 1) + ":";
        if (i == 4)
            v->m_nFormatFlags |= 0x1000000;  // a serial that asks for its start
        doc.AddVariable(v);
        vars.push_back(v);
    }
    doc.AddVariable(new CVariable(int(SourceSerial)));  // not prompted: no input
    int prints = 0;
    CPrnSimplePrintDlg dlg;
    dlg.m_pDoc = &doc;
    dlg.m_pLabelFormat = &f;
    dlg.m_print = [&] { ++prints; };
    SimplePrintAnswer answer([&](CPrnSimplePrintDlg& d) {
        EXPECT_EQ(d.PageCount(), 2);
        EXPECT_EQ(d.FindControl<QLabel>(2912)->text().toStdString(), "[1/2]");
        EXPECT_FALSE(d.Control(2906)->isEnabled());
        EXPECT_TRUE(d.Control(2907)->isEnabled());
        auto* first = d.FindControl<QLineEdit>(2930);
        first->setFocus();
        first->selectAll();
        // The texts "v1" to "v8" go in one after the other, each Enter moving the focus to the
        // next entry. The last one turns the page, where entry 2930 is used again, now for the
        // ninth variable.
        for (int i = 0; i < 8; ++i)
            TypeAndEnter(d, ("v" + std::to_string(i + 1)).c_str());
        // Enter in the eighth field: the first field of page 2.
        EXPECT_EQ(d.CurrentPage(), 1);
        EXPECT_EQ(d.FindControl<QLabel>(2912)->text().toStdString(), "[2/2]");
        EXPECT_TRUE(d.Control(2931)->isHidden());
        EXPECT_EQ(IdOf(d.focusWidget()), 2930);
        EXPECT_EQ(prints, 0);
        // Quantity and copies hidden: Enter in the last input prints.
        TypeAndEnter(d, "v9");
        EXPECT_EQ(prints, 1);
        // After the print the dialog returns to its first page, ready for the next label.
        EXPECT_EQ(d.CurrentPage(), 0);
    });
    dlg.DoModal();
    EXPECT_EQ(f.m_nQuantity, 1) << "a quantity below 1 becomes 1 for a label printer";
    // The same entry served the first and the ninth variable, so "v1" and "v9" both being kept
    // shows that turning the page stored the values. The serial at index 4 takes its typed text
    // "v5" in the same way.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(vars[size_t(i)]->m_strValue, "v" + std::to_string(i + 1)) << i;
}

// A fixed variable asks for nothing, so the dialog has no inputs and only quantity and copies are
// left to set.
TEST(SimplePrint, NoInputsShowNoFieldsAndPrintAtOnce)
{
    EnsureApplication();
    CMXDoc doc;
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nPrinterLanguage = 1;
    f.m_nQuantity = 4;
    f.m_nCopies = 2;
    doc.AddVariable(new CVariable(int(SourceFixed)));
    // The pair is read from the label format at the moment of printing, which shows that the
    // dialog writes its counts there before it calls the print function.
    std::vector<std::pair<int, int>> printed;
    CPrnSimplePrintDlg dlg;
    dlg.m_pDoc = &doc;
    dlg.m_pLabelFormat = &f;
    dlg.m_print = [&] { printed.emplace_back(f.m_nQuantity, f.m_nCopies); };
    SimplePrintAnswer answer([&](CPrnSimplePrintDlg& d) {
        EXPECT_TRUE(d.Inputs().empty());
        for (int id : {2930, 2940, 2906, 2907, 2908, 2913})
            EXPECT_TRUE(d.Control(id)->isHidden()) << id;
        EXPECT_TRUE(d.FindControl<QLabel>(2912)->text().isEmpty());
        EXPECT_EQ(d.FindControl<QSpinBox>(2902)->value(), 4);
        d.FindControl<QSpinBox>(2904)->setValue(3);
        QTest::mouseClick(d.Control(DialogIds::OK), Qt::LeftButton);
        EXPECT_EQ(IdOf(d.focusWidget()), 2902) << "after a print without inputs: the quantity";
    });
    dlg.DoModal();
    // Only the copies were changed, from 2 to 3, so the pair is 4 and 3. A single pair also shows
    // that the closing Cancel click prints nothing.
    EXPECT_EQ(printed, (std::vector<std::pair<int, int>>{{4, 3}}));
}

}  // namespace
