// The Data Source page in the object sheet: each source kind set up through
// the page's controls, the label then printed through the ZPL driver into
// memory, and the job's field data compared with the expected value.
#include "app/action_dialogs.h"
#include "app_support.h"
#include "dialogs/dataadvanced.h"
#include "dialogs/datasourcepage.h"
#include "dialogs/objectsheet.h"
#include "dialogs/picturepage.h"
#include "dialogs/promptdlg.h"
#include "dialogs/varcontrols.h"
#include "drivers/zpl_support.h"
#include "model/datetime_format.h"
#include "model/drawpicture.h"
#include "model/mxapp.h"
#include "print/docprinting.h"
#include "support/datasource_fixture.h"
#include "test_action_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <regex>

using namespace actiontest;
namespace C = UndoActionCodes;

namespace {

// Drives the real object sheet from code and checks what a print of the result contains. Label
// builds a document with a ZPL driver and one text object, and installs PageDialogs, which routes
// the property action to the real sheet. Edit starts that action; its modal dialog runner receives
// the sheet, runs the test's callback on the Data Source page and clicks OK. Fields then prints a
// job into memory and cuts the field data out of it. Dialogs, runner and clock are global hooks,
// so Label's destructor puts back what it replaced.
class PageDialogs : public ActionDialogs {
public:
    bool RunObjectSheet(CDrawObj& o, DocumentView*) override { return ::RunObjectSheet(o); }
    bool RunPromptInput(CMXDoc&, std::vector<PromptInputEntry>& e) override { return RunPromptInputDialog(e); }
};

struct Label {
    Label()
    {
        mxapptest::EnsureApplication();
        // The comma expression makes a static initialiser out of a call: printing is installed
        // with the first Label of the process and not again for later ones.
        static bool installed = (InstallDocumentPrinting(), true);
        (void)installed;
        CLabelFormat& f = doc.GetLabelFormat();
        f.m_nPrinterLanguage = 1;
        f.m_strPrinterName = "zpl";
        f.m_nResolutionX = f.m_nResolutionY = 203;
        // Sizes are in hundredths of a millimetre, so this label is 100 mm wide and 30 mm high.
        f.m_nLabelWidth = 10000;
        f.m_nLabelHeight = 3000;
        f.m_nColumns = f.m_nRows = 1;
        f.m_nCopies = 1;
        f.m_nQuantity = 1;
        doc.OnPrinterChanged();
        doc.CreatePrinterDriver();
        doc.GetFontCatalog().EnumerateFonts();
        // The device fonts go into the catalogue before the text object is made, because that
        // object names a printer font.
        doc.GetFontCatalog().AddDeviceFonts(1, 203, "");
        text = zpltest::AddTextObject(doc, "x", CRect(500, 500, 5000, 900), "Zebra Font B", 1000);
        text->m_nLayoutMode = 1;  // a single line
        previous = SetActionDialogs(&dialogs);
        // The clock stands still at 2024-03-07 14:05:09, so the date test can compare against
        // literal text.
        clock = SetLabelClock([] { return MakeLocalSeconds(2024, 3, 7, 14, 5, 9); });
    }
    ~Label()
    {
        // The hooks must go back before the members die: the installed dialogs pointer refers to a
        // member of this object.
        SetLabelClock(clock);
        SetActionDialogs(previous);
        SetModalDialogRunner(oldRunner);
    }
    // Opens the sheet through its action, works the Data Source page, presses OK.
    bool Edit(const std::function<void(CDataSourcePage&)>& work)
    {
        // Index 0 is the text object the constructor added; the action works on what this view has
        // selected.
        view.Select({0});
        // The runner stands in for a dialog's own modal loop. It is entered again when the page
        // opens a further dialog while the callback is still running: the cast fails for that one,
        // so it goes to `inner`, or is rejected when no `inner` is set.
        ModalDialogRunner old = SetModalDialogRunner([&](QDialog& d) {
            auto* sheet = qobject_cast<CObjectSheet*>(&d);
            if (!sheet)
                return inner ? inner(d) : int(QDialog::Rejected);
            sheet->show();
            CDataSourcePage* page = sheet->DataSourcePage();
            sheet->SetCurrentPage(sheet->Tabs()->indexOf(page));
            work(*page);
            QTest::mouseClick(sheet->Control(DialogIds::OK), Qt::LeftButton);
            // The click has already closed the sheet here, so this is the accepted result that the
            // action acts on.
            return sheet->result();
        });
        // Once a runner is saved it is not overwritten. A second Edit gets the first Edit's lambda
        // back as the old runner, and that must not be what the destructor restores.
        if (!oldRunner)
            oldRunner = old;
        // True when the action was carried out; the tests that cancel the sheet expect false from
        // the same call.
        return doc.GetUndoManager().Do(new CModifyPropertyAction(20316, C::ModifyProperty, &view));
    }
    // A whole job of the document's own driver (whose script host the
    // script variables use) into memory.
    std::string Job()
    {
        // A missing driver or one of another class gives null and ends in the marker text, which
        // holds no field, so Fields returns an empty list.
        auto* driver = dynamic_cast<CPrnDriverZpl*>(doc.GetDriver());
        if (!driver || !driver->BeginPrint(1))
            return "(not begun)";
        auto channel = CPrnChannel::MakeMemory();
        channel->Open();
        // The order is that of a job: settings, header, labels, end. The channel is open before
        // the first write and closed before its bytes are read.
        driver->LoadPrinterSettings(0);
        driver->WriteJobHeader(channel.get());
        driver->PrintByMode(channel.get());
        driver->EndJob(channel.get());
        channel->Close();
        driver->EndPrint(1);
        return channel->GetBytes();
    }
    // The data of every text field of the job.
    std::vector<std::string> Fields()
    {
        // The job needs a named string, because the regex iterators and their matches point into
        // it; a temporary would be gone before the loop ran.
        const std::string job = Job();
        std::vector<std::string> out;
        // The group takes everything up to the next caret, so "^FDLOT-42^FS" gives "LOT-42".
        static const std::regex fd(R"(\^FD([^^]*)\^FS)");
        for (auto it = std::sregex_iterator(job.begin(), job.end(), fd); it != std::sregex_iterator(); ++it)
            out.push_back((*it)[1]);
        return out;
    }

    CMXDoc doc;
    // Declared after the document, so the pointer it takes refers to a member that is already
    // built and outlives it.
    FakeActionView view{&doc};
    PageDialogs dialogs;
    ActionDialogs* previous = nullptr;
    ModalDialogRunner oldRunner;
    std::function<int(QDialog&)> inner;  // dialogs opened from the page
    LabelClock clock;
    CDrawText* text = nullptr;
};

// Replaces the whole text instead of appending. After OnNew it fills the new variable: typing
// "LOT-", then OnNew, then "42" leaves two variables that join to "LOT-42".
void Type(CDataSourcePage& p, const QString& text)
{
    p.DisplayEdit()->setFocus();
    p.DisplayEdit()->setPlainText(text);
}

// The source constant serves directly as the row number, so the rows of the list must stay in the
// order of the constants.
void Kind(CDataSourcePage& p, int kind)
{
    p.SourceList()->setCurrentIndex(kind);
}

// Switches scripting on for the whole application and restores the earlier value. A test declares
// it before its Label, so that the label is destroyed while scripts are still enabled.
struct ScopedScripting {
    ScopedScripting() : previous(MxApp().m_bEnableScript) { MxApp().m_bEnableScript = 1; }
    ~ScopedScripting() { MxApp().m_bEnableScript = previous; }
    int previous;
};

TEST(DataSourcePage, FixedTextAndShareNameReachTheJob)
{
    Label l;
    ASSERT_TRUE(l.Edit([](CDataSourcePage& p) {
        Type(p, "LOT-");
        p.OnNew();
        Type(p, "42");
        auto* share = p.FindControl<QComboBox>(1507);
        share->setEditText("Lot");
        // Setting the text by code does not raise editingFinished, which a user causes with Return
        // or by leaving the field, so it is raised by hand.
        emit share->lineEdit()->editingFinished();
        EXPECT_EQ(p.FindControl<QPlainTextEdit>(1503)->toPlainText(), "LOT-42");
    }));
    EXPECT_EQ(l.Fields(), std::vector<std::string>{"LOT-42"});
    ASSERT_NE(l.doc.FindVariable("Lot"), nullptr);
    // The share name belongs to the variable that was current, the second one, so its value is
    // "42" and not the joined text.
    EXPECT_EQ(l.doc.FindVariable("Lot")->m_strValue, "42");
    // Undo gives the single fixed variable back.
    ASSERT_TRUE(l.doc.GetUndoManager().Undo());
    // One undo takes back the typing, the added variable and the share name together, down to the
    // constructor's "x".
    EXPECT_EQ(l.Fields(), std::vector<std::string>{"x"});
}

TEST(DataSourcePage, SerialCountsThroughLettersAndDigits)
{
    Label l;
    l.doc.GetLabelFormat().m_nQuantity = 2;
    // Has to be set before Edit, because the button click inside the callback opens this dialog at
    // once.
    l.inner = [](QDialog& d) {
        auto& sheet = static_cast<CDataAdvancedSheet&>(d);
        sheet.show();
        auto* page = static_cast<CPageBase*>(sheet.Page(0));
        page->FindControl<QComboBox>(1547)->setCurrentIndex(SerialDigitsAndLetters);
        QTest::mouseClick(sheet.Control(DialogIds::OK), Qt::LeftButton);
        return sheet.result();
    };
    ASSERT_TRUE(l.Edit([](CDataSourcePage& p) {
        Kind(p, SourceSerial);
        Type(p, "A9");
        QTest::mouseClick(p.FindControl<QPushButton>(1517), Qt::LeftButton);
    }));
    CVariable* v = l.text->GetVariables()[0];
    EXPECT_EQ(v->m_nKind, SourceSerial);
    EXPECT_EQ(v->m_nSerialCharset, SerialDigitsAndLetters);
    const auto fields = l.Fields();
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields.front(), "A9");
    EXPECT_EQ(v->NextSerialText(PrintPosition{}), "A9");
    PrintPosition second;
    second.m_nIndex = second.m_nLabel = 1;
    // With digits and letters, 9 is followed by A in the same place, so one step from "A9" gives
    // "AA" without a carry.
    EXPECT_EQ(v->NextSerialText(second), "AA");
}

TEST(DataSourcePage, DateInThreeFormatsWithAFixedClock)
{
    Label l;
    ASSERT_TRUE(l.Edit([](CDataSourcePage& p) {
        const int formats[] = {0, 2, 11};
        // The first pass reuses the text's existing variable and later passes add one. With a
        // blank after the first two dates this makes five variables: date, blank, date, blank,
        // date.
        for (size_t i = 0; i < 3; ++i) {
            if (i > 0)
                p.OnNew();
            Kind(p, SourceDate);
            p.FindControl<QComboBox>(1504)->setCurrentIndex(formats[i]);
            if (i < 2) {
                p.OnNew();
                Kind(p, SourceFixed);
                Type(p, " ");
            }
        }
        // The list shows every date format; the sample joins the values.
        EXPECT_EQ(p.FindControl<QComboBox>(1504)->count(), 36);
        EXPECT_EQ(p.FindControl<QComboBox>(1504)->itemText(2), "03-07-24 (Month-Day-Year)");
        EXPECT_EQ(p.FindControl<QPlainTextEdit>(1503)->toPlainText(), "2024-03-07 03-07-24 240307");
        // An offset of two days.
        p.FindControl<QSpinBox>(1524)->setValue(2);
    }));
    EXPECT_EQ(l.Fields(), std::vector<std::string>{"2024-03-07 03-07-24 240309"});
}

TEST(DataSourcePage, KeyboardValueFromThePromptInputDialog)
{
    Label l;
    ASSERT_TRUE(l.Edit([](CDataSourcePage& p) {
        Kind(p, SourceKeyboard);
        auto* prompt = p.FindControl<QLineEdit>(1525);
        EXPECT_TRUE(prompt->isVisibleTo(&p));
        // Selecting first makes the typed keys replace any prompt already in the field.
        prompt->selectAll();
        QTest::keyClicks(prompt, "Batch?");
        Type(p, "B1");
    }));
    CVariable* v = l.text->GetVariables()[0];
    EXPECT_EQ(v->m_strPrompt, "Batch?");
    // This dialog is opened by the prompt action and not by the sheet, so Edit's runner, which
    // would reject it, is replaced for the duration.
    ModalDialogRunner old = SetModalDialogRunner([](QDialog& d) {
        d.show();
        auto& dlg = static_cast<CDialogBase&>(d);
        EXPECT_EQ(dlg.FindControl<QLabel>(2010)->text(), "Batch?");
        dlg.FindControl<QLineEdit>(2000)->setText("K-77");
        QTest::mouseClick(dlg.Control(DialogIds::OK), Qt::LeftButton);
        return d.result();
    });
    ASSERT_TRUE(l.doc.GetUndoManager().Do(new CPromptInputAction(20317, C::InputPromptVariable, &l.view)));
    SetModalDialogRunner(old);
    // The answer replaces "B1", the value typed on the page.
    EXPECT_EQ(l.Fields(), std::vector<std::string>{"K-77"});
}

TEST(DataSourcePage, DatabaseFieldOfRecordTwo)
{
    mxtest::TempFolder folder("mxdspage");
    mxtest::WriteTextFile(folder.File("rows.txt"), "code;name\r\nC1;first\r\nC2;second\r\nC3;third\r\n");
    Label l;
    DataSourceBinding& b = l.doc.GetLabelFormat().m_dataSource;
    b.kind = 1;
    b.textFilePath = folder.File("rows.txt");
    b.textOptions = "0\n0\n3\n;\n";
    b.fieldList = "0\rcode\n1\rname\n";
    // Record 2 is the row "C2;second"; the heading row is not counted, which is why the file has
    // three records.
    l.doc.GetLabelFormat().m_nStartRecord = 2;
    l.doc.OpenDataSource(false);
    ASSERT_EQ(l.doc.GetRecordCount(), 3) << l.doc.GetDataSourceError();
    ASSERT_TRUE(l.Edit([](CDataSourcePage& p) {
        Kind(p, SourceDatabase);
        auto* fields = p.FindControl<QComboBox>(1504);
        // A failed assertion leaves just this lambda; the sheet is still confirmed and the test
        // runs on.
        ASSERT_EQ(fields->count(), 2);
        fields->setCurrentIndex(1);
        EXPECT_EQ(p.DisplayEdit()->toPlainText(), "second");
        EXPECT_TRUE(p.DisplayEdit()->isReadOnly());
    }));
    // The field is stored as its name, a line break and its index counted from zero.
    EXPECT_EQ(l.text->GetVariables()[0]->m_strDatabaseField, "name\n1");
    EXPECT_EQ(l.Fields(), std::vector<std::string>{"second"});
}

TEST(DataSourcePage, ScriptResult)
{
    ScopedScripting on;
    Label l;
    l.inner = [](QDialog& d) {
        auto& sheet = static_cast<CDataAdvancedSheet&>(d);
        sheet.show();
        auto* page = static_cast<CPageBase*>(sheet.Page(0));
        page->FindControl<QPlainTextEdit>(2671)->setPlainText(
            "Function OnGetData()\nOnGetData = \"S\" & (1 + 2)\nEnd Function\n");
        QTest::mouseClick(sheet.Control(DialogIds::OK), Qt::LeftButton);
        return sheet.result();
    };
    ASSERT_TRUE(l.Edit([](CDataSourcePage& p) {
        Kind(p, SourceScript);
        QTest::mouseClick(p.FindControl<QPushButton>(1517), Qt::LeftButton);
        // The click returns after the script dialog has closed, so the page can already show the
        // result: "S" joined with 1 + 2.
        EXPECT_EQ(p.DisplayEdit()->toPlainText(), "S3");
    }));
    EXPECT_EQ(l.Fields(), std::vector<std::string>{"S3"}) << l.Job();
}

TEST(DataSourcePage, CancelLeavesTheDocumentAsItWas)
{
    Label l;
    const auto before = DocBytes(l.doc);
    l.view.Select({0});
    // Edit is not used here, since it confirms the sheet.
    ModalDialogRunner old = SetModalDialogRunner([](QDialog& d) {
        auto* sheet = qobject_cast<CObjectSheet*>(&d);
        sheet->show();
        CDataSourcePage* p = sheet->DataSourcePage();
        sheet->SetCurrentPage(sheet->Tabs()->indexOf(p));
        Type(*p, "changed");
        // New, copy and paste alter the list of variables, so Cancel has more to drop than the
        // typed text.
        p->OnNew();
        p->OnCopy();
        p->OnPaste();
        QTest::mouseClick(sheet->Control(DialogIds::Cancel), Qt::LeftButton);
        return sheet->result();
    });
    EXPECT_FALSE(l.doc.GetUndoManager().Do(new CModifyPropertyAction(20316, C::ModifyProperty, &l.view)));
    SetModalDialogRunner(old);
    EXPECT_EQ(DocBytes(l.doc), before);
}

}  // namespace

namespace {
// A picture taken from the data gets the Data Source page after General; a
// linked picture loses it again, and keeps its variables.
TEST(DataSourcePage, PictureTypeAddsAndRemovesThePage)
{
    Label l;
    auto* picture = new CDrawPicture(CRect(500, 1000, 1500, 2000));
    picture->m_nSource = PictureLinked;
    l.doc.AddObject(picture);
    zpltest::LinkFixedData(l.doc, picture, "logo.bmp");
    // Index 1 is the picture, added after the constructor's text object.
    l.view.Select({1});
    const auto before = DocBytes(l.doc);
    ModalDialogRunner old = SetModalDialogRunner([](QDialog& d) {
        auto* sheet = qobject_cast<CObjectSheet*>(&d);
        sheet->show();
        EXPECT_EQ(sheet->PageCount(), 2);
        EXPECT_EQ(sheet->DataSourceObject(), nullptr);
        auto* page = sheet->PicturePage();
        sheet->SetCurrentPage(sheet->Tabs()->indexOf(page));
        auto* type = page->FindControl<QComboBox>(1312);
        type->setCurrentIndex(PictureFromData);
        // A change of index by code does not raise activated, which Qt sends for a user's choice,
        // so the test sends it.
        emit type->activated(PictureFromData);
        EXPECT_EQ(sheet->PageCount(), 3);
        EXPECT_EQ(sheet->Page(2), sheet->DataSourcePage());
        // The variable linked before the sheet was opened is offered again, so the file name
        // survives the change of type.
        EXPECT_EQ(sheet->DataSourceObject()->GetDataText(0), "logo.bmp");
        type->setCurrentIndex(PictureLinked);
        emit type->activated(PictureLinked);
        EXPECT_EQ(sheet->PageCount(), 2);
        QTest::mouseClick(sheet->Control(DialogIds::Cancel), Qt::LeftButton);
        return sheet->result();
    });
    EXPECT_FALSE(l.doc.GetUndoManager().Do(new CModifyPropertyAction(20316, C::ModifyProperty, &l.view)));
    SetModalDialogRunner(old);
    EXPECT_EQ(DocBytes(l.doc), before);
}
}  // namespace
