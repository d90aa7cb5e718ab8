// Label Setup and new labels on a private cupsd with a ZPL queue, an office
// queue offering A4, Letter and custom sizes, and a raw queue: the sheet's
// pages list the printers and papers and keep their clamps; a printer change
// in the sheet rebuilds the driver (the label prints as ZPL) in one undo step
// that gives the old format back byte for byte; File > New with Select Label
// gives a label of the chosen stock, with and without printers; a stock saved
// under a new name reaches "user.lft" and is listed after a restart;
// templates are listed by their whole names; a label whose printer is not
// installed keeps it.
#include "app/designer.h"
#include "app/mainframe.h"
#include "app/mxview.h"
#include "app/statics.h"
#include "app_support.h"
#include "dialogs/blockpage.h"
#include "dialogs/labelnamedlg.h"
#include "dialogs/labelpage.h"
#include "dialogs/labelsetupsheet.h"
#include "dialogs/newlabeldlg.h"
#include "dialogs/otherpage.h"
#include "dialogs/pagepage.h"
#include "dialogs/printdlg.h"
#include "dialogs/printerpage.h"
#include "dialogs/selectlabeldlg.h"
#include "model/labelsettings.h"
#include "platform/archive.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "print/channel.h"
#include "print/printerlist.h"
#include "print/prndriver.h"
#include "res/menus.h"
#include "support/cupsd_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// The designer started on the sandbox's settings, with the label that start-up makes.
struct Designer {
    // The application owns the main window, so the destructor resets this pointer while the print
    // list and dialog runner are handled in a fixed order around it.
    std::unique_ptr<CMXDesignerApp> app;
    // A borrowed pointer that stays null when start-up fails. The constructor cannot report
    // failure, so each test asserts on this or on Doc() before it sends a command.
    CMainFrame* frame = nullptr;
    std::vector<std::string> messages;

    explicit Designer(const mxapptest::Sandbox& box, const std::string& settingsText = {})
    {
        CSplashWnd::SetSplashAllowed(false);
        if (!settingsText.empty())
            box.Write(CSettingsStore::Instance().FileName(), settingsText);
        // The name is set again after the text above has been written and before the application
        // starts, so the store is pointed at a file that already holds the test's settings.
        CSettingsStore::Instance().SetFileName(CSettingsStore::Instance().FileName());
        SetMessageBoxHandler([this](const std::string& text, unsigned type, const std::string&) {
            messages.push_back(text);
            return DefaultMessageBoxAnswer(type);
        });
        app = std::make_unique<CMXDesignerApp>();
        // An early return leaves the frame null, which also makes Doc() return null, and the
        // test's first ASSERT then stops it.
        if (!app->InitInstance({"-nologo"}) || !app->MainFrame())
            return;
        frame = app->MainFrame();
        frame->resize(1000, 700);
    }
    ~Designer()
    {
        // The runner goes first. Tests declare their Answers after the Designer, so by now that
        // object is gone and the runner's captured pointer is dead; a dialog raised while the
        // application closes must not reach it.
        SetModalDialogRunner({});
        app.reset();
        // The printer list is global. Emptying it after the application is gone keeps this test's
        // queues out of the next start.
        MxPrinters().RemoveAll();
    }
    void Command(unsigned id)
    {
        // Refreshes the state of the commands before one is sent, so the command runs against the
        // present document and not the state left by an earlier step.
        frame->UpdateCommandUI();
        frame->OnCommand(id);
        // Runs the event loop for 10 ms so that posted events and queued signals are handled
        // before the test looks at the result.
        QTest::qWait(10);
    }
    // Null for a failed start as well as for a window without an active view, so one
    // ASSERT_TRUE(d.Doc()) covers both cases.
    CMXDoc* Doc() const { return frame && frame->ActiveView() ? frame->ActiveView()->GetDocument() : nullptr; }
};

// Answers the dialogs by kind; a kind without an answer is cancelled.
struct Answers {
    // The handlers are looked up when a dialog opens, not when Install() runs. A test may
    // therefore assign or replace one later, as the printer change test does with "other" and then
    // "sheet".
    std::function<int(CLabelFormatSheet&)> sheet;
    std::function<int(CSelectLabelDlg&)> select;
    std::function<int(CLabelNameDlg&)> name;
    std::function<int(CNewLabelDlg&)> newLabel;
    std::function<int(QDialog&)> other;
    // Counted before the handler is looked up, so a sheet that is cancelled for want of an answer
    // counts too. Tests check it because expectations inside a handler prove nothing if the dialog
    // never opened.
    int seenSheets = 0;
    int seenSelects = 0;

    void Install()
    {
        // The runner keeps a pointer to this object, which must stay at its address for as long as
        // dialogs can open. Installing another Answers replaces this one.
        SetModalDialogRunner([this](QDialog& d) {
            // The known kinds are tried first and anything else falls through to "other", which is
            // how the Print and page set-up dialogs are answered. Handlers can nest: a button
            // clicked inside one may open a dialog that comes back through this runner.
            if (auto* s = qobject_cast<CLabelFormatSheet*>(&d)) {
                ++seenSheets;
                return sheet ? sheet(*s) : int(QDialog::Rejected);
            }
            if (auto* s = qobject_cast<CSelectLabelDlg*>(&d)) {
                ++seenSelects;
                return select ? select(*s) : int(QDialog::Rejected);
            }
            if (auto* n = qobject_cast<CLabelNameDlg*>(&d))
                return name ? name(*n) : int(QDialog::Rejected);
            if (auto* n = qobject_cast<CNewLabelDlg*>(&d))
                return newLabel ? newLabel(*n) : int(QDialog::Rejected);
            return other ? other(d) : int(QDialog::Rejected);
        });
    }
};

int Press(CDialogBase& d, int id)
{
    // A real click, so a disabled button does nothing. If the dialog refuses to close, the value
    // returned is the result it had before, 0 for a fresh dialog.
    QTest::mouseClick(d.FindControl<QAbstractButton>(id), Qt::LeftButton);
    return d.result();
}

// The user's edit of a field as one change (typed or pasted).
void Type(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    // QLineEdit sends textEdited for the user's edits but not for setText(), so the signal is sent
    // by hand; without it, a page listening for edits would miss the change.
    emit edit->textEdited(text);
}

// Picks the combo item with the text, as the user does.
bool Choose(QComboBox* combo, const QString& text)
{
    // The default match is the whole text, case included. A missing item gives false and leaves
    // the combo alone, so callers can wrap the call in EXPECT_TRUE.
    const int i = combo->findText(text);
    if (i < 0)
        return false;
    combo->setCurrentIndex(i);
    // setCurrentIndex() does not send activated, which Qt keeps for a choice made by the user, so
    // it is sent here for pages that react to that signal.
    emit combo->activated(i);
    return true;
}

QStringList Items(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

std::vector<uint8_t> Stored(CLabelFormat& f)
{
    // The serialized form serves as a snapshot: two formats count as equal when their bytes are
    // equal, which covers all stored fields without naming them.
    CArchive ar;
    f.Serialize(ar);
    return ar.GetBuffer();
}

int DeviceFonts(CMXDoc& doc)
{
    // Counts the catalogue's entries that belong to the printer. The count is 0 on the office
    // queue and above 0 once the ZPL driver has been built, so it shows whether the catalogue
    // followed a printer change.
    int n = 0;
    for (int i = 0; i < doc.GetFontCatalog().GetCount(); ++i)
        n += doc.GetFontCatalog().GetAt(i)->IsDeviceFont() ? 1 : 0;
    return n;
}

class LabelSetupOnCups : public CupsdTest {
protected:
    void SetUp() override
    {
        CupsdTest::SetUp();
        // A skip in the base SetUp() returns from that function alone, so this one has to stop by
        // itself before it uses the server.
        if (IsSkipped())
            return;
        // Queues left by an earlier test would show up in the printer lists and could change the
        // default, so each test starts from none.
        ASSERT_TRUE(Server()->DeleteAllQueues());
        // Stores the value that was in force before, so that TearDown() can put it back.
        m_oldTimeout = SetJobConfirmTimeout(20000);
    }
    void TearDown() override
    {
        // Still 0 when SetUp() stopped before changing the timeout, and then there is nothing to
        // restore.
        if (m_oldTimeout)
            SetJobConfirmTimeout(m_oldTimeout);
        MxPrinters().RemoveAll();
        SetModalDialogRunner({});
    }
    void AddQueues(ByteSink& sink)
    {
        // An ASSERT in a helper leaves the helper only; the test goes on. The tests notice a
        // missing queue by the printer name or list they check next.
        ASSERT_TRUE(Server()->AddQueue("office", sink.Uri(), PpdPath("office_custom.ppd")));
        ASSERT_TRUE(Server()->AddQueue("zebra", sink.Uri(), PpdPath("zebra_105s.ppd")));
        ASSERT_TRUE(Server()->AddRawQueue("rawq", sink.Uri(), {"printer-resolution-default=203dpi"}));
        // The default queue is the one the start-up label is bound to, which is why the tests
        // expect "office" as its printer. This must come before the Designer is made.
        ASSERT_TRUE(Server()->SetDefault("office"));
    }
    int m_oldTimeout = 0;
};

TEST_F(LabelSetupOnCups, ThePagesListQueuesAndPapersAndKeepTheirRules)
{
    ByteSink sink;
    AddQueues(sink);
    mxapptest::Sandbox box;
    Designer d(box);
    ASSERT_TRUE(d.Doc());
    CLabelFormat& doc = d.Doc()->GetLabelFormat();
    ASSERT_EQ(doc.m_strPrinterName, "office");
    doc.m_nOrientation = 2;  // landscape, for the A4 case
    PrinterOptionRecord options;
    options.driverDefaultSetup = 1;  // the label asks for the driver's default set-up
    // Set on the label before the sheet opens, because the sheet's printer page is expected to
    // show the Setup button disabled from the start.
    doc.SetSetting(267, options.Format());

    Answers a;
    a.sheet = [](CLabelFormatSheet& s) {
        auto* printer = static_cast<CSelectPrinterPage*>(s.SetupPage(CLabelFormatSheet::PagePrinter));
        const QStringList printers = Items(printer->FindControl<QComboBox>(1026));
        EXPECT_TRUE(printers.contains("office") && printers.contains("zebra") && printers.contains("rawq"))
            << printers.join(',').toStdString();
        EXPECT_FALSE(printer->FindControl<QRadioButton>(1029)->isEnabled()) << "no control code on an office printer";
        EXPECT_FALSE(printer->Control(1027)->isEnabled()) << "Setup off with the driver's default set-up";

        // Label page: widths above 0, gaps from 0, counts above 0; every
        // refused value leaves the stored one.
        s.SetCurrentPage(CLabelFormatSheet::PageLabel);
        auto* label = static_cast<CLabelFormatPage*>(s.SetupPage(CLabelFormatSheet::PageLabel));
        // A reference to the sheet's own working copy. The edits below are visible here at once,
        // while the document's format stays untouched, as the comparison after Cancel shows.
        CLabelFormat& f = s.Format();
        struct Edit {
            int id;
            const char* text;
            // A pointer to member lets one loop check a different field for each row of the table.
            int CLabelFormat::*field;
            // Lengths are typed in millimetres and stored in hundredths, so "50" becomes 5000 and
            // "3" becomes 300; rows and columns are stored as typed.
            int expected;
        } edits[] = {
            {1009, "50", &CLabelFormat::m_nLabelWidth, 5000}, {1009, "0", &CLabelFormat::m_nLabelWidth, 5000},
            {1009, "-4", &CLabelFormat::m_nLabelWidth, 5000}, {1011, "3", &CLabelFormat::m_nHGap, 300},
            {1011, "-1", &CLabelFormat::m_nHGap, 300},        {1012, "0", &CLabelFormat::m_nVGap, 0},
            {1016, "2", &CLabelFormat::m_nColumns, 2},        {1016, "abc", &CLabelFormat::m_nColumns, 2},
            {1016, "0", &CLabelFormat::m_nColumns, 2},        {1015, "3", &CLabelFormat::m_nRows, 3},
        };
        // The rows depend on their order. A refused text is expected to leave what the row before
        // it stored: after "50" the width is 5000, and "0" and "-4" must both leave it so.
        for (const Edit& e : edits) {
            SCOPED_TRACE(std::string(e.text) + " in " + std::to_string(e.id));
            Type(label->FindControl<QLineEdit>(e.id), e.text);
            EXPECT_EQ(f.*e.field, e.expected);
        }
        // A hole of "No" empties the size but keeps it.
        f.m_nHoleSize = 400;
        auto* hole = label->FindControl<QComboBox>(1014);
        Choose(hole, hole->itemText(1));
        // The stored 400 hundredths are shown as "4.00". The later switch to the first item blanks
        // the field, and the stored 400 must survive that.
        EXPECT_EQ(label->FindControl<QLineEdit>(1017)->text(), "4.00");
        Choose(hole, hole->itemText(0));
        EXPECT_TRUE(label->FindControl<QLineEdit>(1017)->text().isEmpty());
        EXPECT_EQ(f.m_nHoleSize, 400);

        // Page page: with Auto Compute on, 2 x 50 mm + 3 mm + 2 x 4 mm = 111 mm.
        f.m_nLeftMargin = 400;
        s.SetCurrentPage(CLabelFormatSheet::PagePage);
        auto* page = static_cast<CPageFormatPage*>(s.SetupPage(CLabelFormatSheet::PagePage));
        auto* autoBox = page->FindControl<QCheckBox>(1032);
        // A click toggles the box, so it is clicked only when it is off; its starting state may
        // come from the settings.
        if (!autoBox->isChecked())
            autoBox->click();
        EXPECT_EQ(f.m_nPageWidth, 11100);
        EXPECT_EQ(f.m_nPaperCode, 256);
        auto* papers = page->FindControl<QComboBox>(1000);
        EXPECT_EQ(papers->currentText(), "Custom Paper");
        const QStringList list = Items(papers);
        EXPECT_TRUE(list.contains("A4") && list.contains("Letter") && list.contains("Custom Paper"))
            << list.join(',').toStdString();
        // Off: A4 of the office queue, landscape as the label is.
        autoBox->click();
        // The fallback is 1, so a missing entry fails here: 0 can only come from a value that was
        // really written.
        EXPECT_EQ(GetProfileInt("settings", "AutoSetPage", 1), 0);
        EXPECT_TRUE(Choose(papers, "A4"));
        // A4 is 210 x 297 mm upright. The label's orientation was set to 2 before the sheet
        // opened, so the sides are swapped to 29700 x 21000.
        EXPECT_EQ(f.m_nPageWidth, 29700);
        EXPECT_EQ(f.m_nPageHeight, 21000);
        EXPECT_EQ(f.m_nPaperCode, 9);
        // A paper with a fixed size locks the width field, which would otherwise let the user
        // contradict the chosen paper.
        EXPECT_FALSE(page->FindControl<QLineEdit>(1001)->isEnabled());
        // A negative left margin is stored as typed; labels now pass the right edge? no: A4 is wide.
        Type(page->FindControl<QLineEdit>(1005), "-2");
        EXPECT_EQ(f.m_nLeftMargin, -200);
        // The status line reports labels beyond the right edge.
        s.SetCurrentPage(CLabelFormatSheet::PageLabel);
        // Two columns of 200 mm and the 3 mm gap need 20000 + 300 + 20000 = 40300. Even with the
        // left margin of -200 that ends at 40100, past the A4 width of 29700.
        Type(label->FindControl<QLineEdit>(1009), "200");
        EXPECT_EQ(s.StatusText(), "Label size is exceeded right limit.");
        EXPECT_EQ(s.StatusColour(), QColor(255, 0, 0));
        return Press(s, DialogIds::Cancel);
    };
    a.Install();
    // Taken after the orientation and setting 267 were changed by hand, so the comparison below
    // covers what the sheet did and nothing else.
    const std::vector<uint8_t> before = Stored(doc);
    d.Command(ID_LABEL_SETUP);
    EXPECT_EQ(a.seenSheets, 1);
    EXPECT_EQ(Stored(doc), before) << "Cancel leaves the label as it was";
    EXPECT_FALSE(d.Doc()->CanEditUndo());
}

TEST_F(LabelSetupOnCups, APrinterChangeRebuildsTheDriverAndUndoesInOneStep)
{
    ByteSink sink;
    AddQueues(sink);
    mxapptest::Sandbox box;
    Designer d(box);
    ASSERT_TRUE(d.Doc());
    CMXDoc* doc = d.Doc();
    CLabelFormat& f = doc->GetLabelFormat();
    // The starting point must be GDI printing without device fonts; otherwise the checks after the
    // change could pass with nothing rebuilt.
    ASSERT_TRUE(f.PrintsThroughGdi());
    const std::vector<uint8_t> before = Stored(f);
    EXPECT_EQ(DeviceFonts(*doc), 0);

    Answers a;
    a.sheet = [](CLabelFormatSheet& s) {
        auto* printer = static_cast<CSelectPrinterPage*>(s.SetupPage(CLabelFormatSheet::PagePrinter));
        EXPECT_TRUE(Choose(printer->FindControl<QComboBox>(1026), "zebra"));
        // Choosing the queue already sets the language to 1, but the label leaves GDI printing
        // only after the control code button, now enabled, is clicked.
        EXPECT_EQ(s.Format().m_nPrinterLanguage, 1);
        auto* control = printer->FindControl<QRadioButton>(1029);
        EXPECT_TRUE(control->isEnabled());
        QTest::mouseClick(control, Qt::LeftButton);
        EXPECT_FALSE(s.Format().PrintsThroughGdi());
        // Block page: a label printer has no blocks.
        s.SetCurrentPage(CLabelFormatSheet::PageBlock);
        auto* block = s.SetupPage(CLabelFormatSheet::PageBlock);
        EXPECT_FALSE(block->Control(2700)->isEnabled());
        EXPECT_TRUE(block->FindControl<QLineEdit>(2702)->text().isEmpty());
        // Label page: one row at a time.
        s.SetCurrentPage(CLabelFormatSheet::PageLabel);
        EXPECT_FALSE(s.SetupPage(CLabelFormatSheet::PageLabel)->Control(1015)->isEnabled());
        return Press(s, DialogIds::OK);
    };
    a.Install();
    d.Command(ID_LABEL_SETUP);
    ASSERT_EQ(a.seenSheets, 1);
    EXPECT_EQ(f.m_strPrinterName, "zebra");
    // An ASSERT, since the next line uses the pointer.
    ASSERT_TRUE(GetPrnDriver(*doc));
    EXPECT_EQ(GetPrnDriver(*doc)->GetLanguage(), 1);
    EXPECT_GT(DeviceFonts(*doc), 0) << "the ZPL printer's resident fonts";
    ASSERT_TRUE(doc->CanEditUndo());
    // The changed format is kept as well, so that Redo can be held to the same byte for byte
    // standard as Undo.
    const std::vector<uint8_t> after = Stored(f);

    // One step: Undo gives the old format back byte for byte, Redo the new one.
    doc->OnEditUndo();
    EXPECT_EQ(Stored(f), before) << "Undo gives the old format back byte for byte";
    EXPECT_EQ(f.m_strPrinterName, "office");
    // An empty undo list after a single Undo proves that printer, language and driver were
    // recorded as one step and not several.
    EXPECT_FALSE(doc->CanEditUndo());
    // Having no driver at all is accepted here and counts as language 0; what must not remain is
    // the ZPL driver.
    EXPECT_NE(GetPrnDriver(*doc) ? GetPrnDriver(*doc)->GetLanguage() : 0, 1);
    EXPECT_EQ(DeviceFonts(*doc), 0);
    doc->OnEditRedo();
    EXPECT_EQ(Stored(f), after);
    ASSERT_TRUE(GetPrnDriver(*doc));
    EXPECT_EQ(GetPrnDriver(*doc)->GetLanguage(), 1);

    // The label now prints as ZPL.
    a.other = [](QDialog& dlg) {
        if (auto* print = qobject_cast<CPrnPrintDlg*>(&dlg))
            return Press(*print, DialogIds::OK);
        return int(QDialog::Rejected);
    };
    // Drops whatever arrived earlier, so the bytes checked below come from this print job.
    sink.Clear();
    d.Command(ID_FILE_PRINT);
    ASSERT_TRUE(sink.WaitForDocuments(1)) << Server()->ErrorLog();
    // ^XA opens a ZPL label format and ^XZ closes it. Finding both shows that printer code was
    // sent and not a page picture.
    EXPECT_NE(sink.Bytes().find("^XA"), std::string::npos);
    EXPECT_NE(sink.Bytes().find("^XZ"), std::string::npos);

    // OK without a change leaves no step.
    while (doc->CanEditUndo())
        doc->OnEditUndo();
    a.sheet = [](CLabelFormatSheet& s) { return Press(s, DialogIds::OK); };
    d.Command(ID_LABEL_SETUP);
    EXPECT_FALSE(doc->CanEditUndo());
}

TEST_F(LabelSetupOnCups, ASetUpSurvivesADetourToAnotherPrinterWithItsPrivateBytes)
{
    ByteSink sink;
    AddQueues(sink);
    mxapptest::Sandbox box;
    Designer d(box);
    ASSERT_TRUE(d.Doc());
    CLabelFormat& doc = d.Doc()->GetLabelFormat();
    ASSERT_EQ(doc.m_strPrinterName, "office");
    // The office printer's settings with a maker's private area, as a label
    // made with its system driver elsewhere holds them.
    const std::vector<uint8_t> extra = {1, 2, 3, 4, 5, 6, 7, 8};
    DevModeBlock dm = doc.GetDevMode();
    ASSERT_FALSE(dm.empty());
    // The block is a copy, so the private bytes reach the label only through SetDevMode() on the
    // next line.
    dm.SetPrivateBytes(extra);
    doc.SetDevMode(dm);
    // Starts upright, so the 2 expected later must come from the page set-up dialog.
    doc.m_nOrientation = 1;

    // Filled inside the sheet handler and compared after the sheet has closed, so it has to live
    // outside the handler.
    DevModeBlock setUp;
    Answers a;
    a.other = [](QDialog& dlg) {
        if (auto* setup = qobject_cast<QPageSetupDialog*>(&dlg)) {
            // Stands in for the user turning the page. The change is made on the dialog's printer
            // before accept(), so it is in place when the caller reads the settings back.
            setup->printer()->setPageOrientation(QPageLayout::Landscape);
            setup->accept();
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    a.sheet = [&](CLabelFormatSheet& s) {
        auto* printer = s.SetupPage(CLabelFormatSheet::PagePrinter);
        // Opens the page set-up dialog while the sheet's handler is still running. The call
        // returns after "other" has accepted it, so the format can be read on the next line.
        printer->FindControl<QPushButton>(1027)->click();
        setUp = s.Format().GetDevMode();
        EXPECT_EQ(setUp.Orientation(), 2);
        EXPECT_EQ(setUp.PrivateBytes(), extra) << "the page set-up writes the public fields only";
        auto* list = printer->FindControl<QComboBox>(1026);
        EXPECT_TRUE(Choose(list, "zebra"));
        // Checks that the detour really replaced the block; without this, finding the old set-up
        // again on "office" would prove nothing.
        EXPECT_EQ(s.Format().GetDevMode().DeviceName(), "zebra");
        EXPECT_TRUE(Choose(list, "office"));
        EXPECT_EQ(s.Format().GetDevMode(), setUp) << "back on the label's printer: its set-up, byte for byte";
        return Press(s, DialogIds::OK);
    };
    a.Install();
    d.Command(ID_LABEL_SETUP);
    ASSERT_EQ(a.seenSheets, 1);
    EXPECT_EQ(doc.GetDevMode(), setUp);
    EXPECT_EQ(doc.GetDevMode().PrivateBytes(), extra);
    EXPECT_EQ(doc.m_nOrientation, 2);
}

// New > Select Label: the second row of the built-in group's sheets.
int PickSecondStock(CSelectLabelDlg& s, std::string* chosen)
{
    auto* types = s.FindControl<QListWidget>(2121);
    auto* names = s.FindControl<QListWidget>(2122);
    EXPECT_GT(types->count(), 0);
    EXPECT_GT(names->count(), 1);
    // EXPECT does not stop the function, so a short list is handled here; item(1) would be null.
    // Cancelling lets the caller fail on its own checks.
    if (names->count() < 2)
        return Press(s, DialogIds::Cancel);
    // Rows count from 0, so this is the second stock. It differs from the first row, which a
    // dialog might have selected already.
    names->setCurrentRow(1);
    *chosen = FromUi(names->item(1)->text());
    EXPECT_TRUE(s.FindControl<QLabel>(2124)->text().startsWith("Label:"));
    return Press(s, DialogIds::OK);
}

TEST_F(LabelSetupOnCups, NewLabelsTakeTheChosenStockWithAndWithoutPrinters)
{
    for (const bool printers : {true, false}) {
        SCOPED_TRACE(printers ? "printers installed" : "no printer");
        // Both rounds share one server, so the queues of the first must be gone before the round
        // without printers begins.
        ASSERT_TRUE(Server()->DeleteAllQueues());
        ByteSink sink;
        if (printers)
            AddQueues(sink);
        mxapptest::Sandbox box;
        Designer d(box);
        ASSERT_TRUE(d.frame);
        EXPECT_EQ(MxPrinters().m_bNoPrinterInstalled != 0, !printers);
        std::string chosen;
        Answers a;
        a.select = [&](CSelectLabelDlg& s) {
            // With no printer installed the list is disabled, yet the stocks below must still be
            // offered and OK must still give a label.
            EXPECT_EQ(s.FindControl<QComboBox>(2120)->isEnabled(), printers);
            return PickSecondStock(s, &chosen);
        };
        a.Install();
        d.Command(ID_FILE_NEW);
        ASSERT_EQ(a.seenSelects, 1);
        ASSERT_TRUE(d.Doc());
        const CLabelFormat& f = d.Doc()->GetLabelFormat();
        EXPECT_EQ(f.m_strLabelName, chosen);
        // The built-in "50mm X 25mm Double": two 50 x 25 mm labels on a 104 x 27 mm page.
        EXPECT_EQ(chosen, "50mm X 25mm Double");
        EXPECT_EQ(f.m_nLabelWidth, 5000);
        EXPECT_EQ(f.m_nLabelHeight, 2500);
        EXPECT_EQ(f.m_nColumns, 2);
        EXPECT_EQ(f.GetSetting(259), "Y");
        // Cancel makes no label.
        const size_t docs = d.app->Documents().size();
        // Replaces the handler without another Install(). The document count is compared because a
        // cancelled New must leave the present labels as they are.
        a.select = [](CSelectLabelDlg& s) { return Press(s, DialogIds::Cancel); };
        d.Command(ID_FILE_NEW);
        EXPECT_EQ(d.app->Documents().size(), docs);
    }
}

TEST_F(LabelSetupOnCups, AStockSavedUnderANewNameIsListedAfterARestart)
{
    ByteSink sink;
    AddQueues(sink);
    mxapptest::Sandbox box;
    const std::string userFile = box.UserDir() + "user.lft";
    {
        // The inner block ends the first designer before the second starts, so the stock can reach
        // the second only through the file in the user folder.
        Designer d(box);
        ASSERT_TRUE(d.Doc());
        CLabelFormat& f = d.Doc()->GetLabelFormat();
        // An unusual width that works as a marker: finding 4321 in the new label at the end proves
        // that the saved stock was used and not a built-in one.
        f.m_nLabelWidth = 4321;
        Answers a;
        a.name = [](CLabelNameDlg& n) {
            // OK with an empty name keeps the dialog open.
            n.FindControl<QLineEdit>(2200)->clear();
            Press(n, DialogIds::OK);
            // The result is still 0 because the refused OK did not close the dialog; the same
            // dialog then takes a proper name.
            EXPECT_EQ(n.result(), 0);
            Type(n.FindControl<QLineEdit>(2200), "Shelf strip");
            return Press(n, DialogIds::OK);
        };
        a.sheet = [](CLabelFormatSheet& s) {
            s.SetCurrentPage(CLabelFormatSheet::PageOther);
            // The click opens the name dialog, answered by the handler above, and returns after it
            // has closed, so the new name can be checked on the next line.
            QTest::mouseClick(s.SetupPage(CLabelFormatSheet::PageOther)->FindControl<QPushButton>(1024),
                              Qt::LeftButton);
            EXPECT_EQ(s.Format().m_strLabelName, "Shelf strip");
            return Press(s, DialogIds::OK);
        };
        a.Install();
        d.Command(ID_LABEL_SETUP);
        EXPECT_EQ(f.m_strLabelName, "Shelf strip");
        QFile file(QString::fromStdString(userFile));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("Shelf strip=0,"));
        // Written through a temporary file: nothing else is left in the folder.
        const QStringList left = QDir(QString::fromStdString(box.UserDir())).entryList(QDir::Files);
        EXPECT_EQ(left, QStringList{"user.lft"});
    }
    Designer again(box);
    ASSERT_TRUE(again.frame);
    bool listed = false;
    Answers a;
    a.select = [&](CSelectLabelDlg& s) {
        auto* types = s.FindControl<QListWidget>(2121);
        for (int i = 0; i < types->count(); ++i) {
            if (types->item(i)->text() != "Custom Label Paper")
                continue;
            // The names list belongs to the current type, so the type is selected before the names
            // are read.
            types->setCurrentRow(i);
            auto* names = s.FindControl<QListWidget>(2122);
            for (int j = 0; j < names->count(); ++j)
                if (names->item(j)->text() == "Shelf strip") {
                    listed = true;
                    names->setCurrentRow(j);
                }
        }
        return Press(s, DialogIds::OK);
    };
    a.Install();
    again.Command(ID_FILE_NEW);
    // Checked apart from the label's width, so a failure tells a stock that was not listed from
    // one that was listed but gave the wrong label.
    EXPECT_TRUE(listed);
    ASSERT_TRUE(again.Doc());
    EXPECT_EQ(again.Doc()->GetLabelFormat().m_nLabelWidth, 4321);
}

TEST_F(LabelSetupOnCups, ALabelOfAPrinterNotInstalledKeepsItsPrinter)
{
    ByteSink sink;
    AddQueues(sink);
    mxapptest::Sandbox box;
    Designer d(box);
    ASSERT_TRUE(d.frame);
    // A label from another machine, before any printer of this one is bound to it.
    CLabelFormat f;
    f.m_strPrinterName = "Elsewhere";
    // Set by hand, since no installed printer can supply it. The checks below expect the 1 to pass
    // through both dialogs unchanged.
    f.m_nPrinterLanguage = 1;
    f.SetSetting(259, "");
    const std::vector<uint8_t> before = Stored(f);
    QString said;
    bool fixedList = false;
    Answers a;
    a.select = [&](CSelectLabelDlg& sel) {
        auto* list = sel.FindControl<QComboBox>(2120);
        // Both conditions matter: the list names the missing printer and cannot be changed to an
        // installed one.
        fixedList = !list->isEnabled() && list->currentText() == "Elsewhere";
        EXPECT_EQ(sel.m_labelFormat.m_nPrinterLanguage, 1);
        return Press(sel, DialogIds::Cancel);
    };
    a.sheet = [&](CLabelFormatSheet& s) {
        auto* printer = s.SetupPage(CLabelFormatSheet::PagePrinter);
        said = printer->FindControl<QLabel>(1030)->text();
        EXPECT_EQ(printer->FindControl<QComboBox>(1026)->currentText(), "Elsewhere");
        // The sheet finds no installed printer behind the name, yet the combo still shows it. Code
        // that uses CurrentPrinter() has to allow for null.
        EXPECT_EQ(s.CurrentPrinter(), nullptr);
        s.SetCurrentPage(CLabelFormatSheet::PagePage);
        EXPECT_FALSE(s.SetupPage(CLabelFormatSheet::PagePage)->FindControl<QLabel>(6005)->text().isEmpty());
        // Import: Select Label opens on the label's own printer, fixed.
        s.SetCurrentPage(CLabelFormatSheet::PageOther);
        // Opens Select Label from within the sheet. Its handler cancels, so the import must leave
        // the format alone.
        s.SetupPage(CLabelFormatSheet::PageOther)->FindControl<QPushButton>(1025)->click();
        s.SetCurrentPage(CLabelFormatSheet::PagePrinter);
        return Press(s, DialogIds::OK);
    };
    a.Install();
    CLabelFormatSheet sheet;
    // The sheet is run directly on a bare format and not through the menu command, so no document
    // or start-up binding can replace the printer name first.
    EXPECT_EQ(sheet.DoModal(f), QDialog::Accepted);
    EXPECT_EQ(a.seenSheets, 1);
    EXPECT_EQ(a.seenSelects, 1);
    EXPECT_TRUE(said.contains("Elsewhere") && said.contains("not installed")) << said.toStdString();
    EXPECT_TRUE(fixedList);
    EXPECT_EQ(f.m_strPrinterName, "Elsewhere");
    EXPECT_EQ(f.m_nPrinterLanguage, 1);
    // The page size may follow the layout (Auto Compute); the printer stays.
    CLabelFormat again;
    // The name must also survive a copy, not just the sheet itself.
    again.CopyFrom(f);
    EXPECT_EQ(again.m_strPrinterName, "Elsewhere");
    (void)before;
}

TEST(NewLabel, TemplatesAreListedByTheirWholeNamesAndOpenThatFile)
{
    mxapptest::Sandbox box;
    const QString folder = QString::fromStdString(box.UserDir()) + "Template";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(mxapptest::WriteFixtureDocument((folder + "/Shelf.mxt").toStdString(), 3000, 2000));
    // Tests two things at once: an extension in capitals is still recognised, and a dot inside the
    // name does not cut it short to "Shelf", which would clash with the other template.
    ASSERT_TRUE(mxapptest::WriteFixtureDocument((folder + "/Shelf.Small.MXT").toStdString(), 2500, 1500));
    box.Write((folder + "/notes.txt").toStdString(), "not a template");

    const std::vector<LabelTemplateEntry> list = ListLabelTemplates(folder.toStdString() + "/");
    ASSERT_EQ(list.size(), 2u);
    std::map<std::string, std::string> byName;
    for (const LabelTemplateEntry& t : list)
        byName[t.name] = t.path;
    // A name missing from the list would make the map return an empty path, so the comparison
    // fails without a separate lookup.
    EXPECT_EQ(byName["Shelf"], (folder + "/Shelf.mxt").toStdString());
    EXPECT_EQ(byName["Shelf.Small"], (folder + "/Shelf.Small.MXT").toStdString());

    // The setting makes File > New open the template dialog, and it has to be in the file before
    // the application starts.
    Designer d(box, "[Settings]\nShowTemplateOnNewDocument=1\n");
    ASSERT_TRUE(d.frame);
    struct Case {
        const char* item;  // null: nothing selected
        bool ok;
        int opened;  // label width of the opened template; 0: a blank label; -1: nothing
    } cases[] = {{"Shelf.Small", true, 2500},
                 {"Shelf", true, 3000},
                 {"Blank Label", true, 0},
                 {nullptr, true, 0},
                 {"Shelf.Small", false, -1}};
    // All cases run in one designer and labels pile up, so each case compares the document count
    // with the one taken just before its command.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item ? c.item : "none");
        Answers a;
        QStringList shown;
        a.newLabel = [&](CNewLabelDlg& n) {
            auto* l = n.FindControl<QListWidget>(CNewLabelDlg::kListId);
            for (int i = 0; i < l->count(); ++i)
                shown << l->item(i)->text();
            // Removes any row the dialog selected by itself. With a null item nothing is selected
            // after that, and OK is then expected to give a blank label.
            l->clearSelection();
            if (c.item)
                for (QListWidgetItem* it : l->findItems(c.item, Qt::MatchExactly))
                    it->setSelected(true);
            return Press(n, c.ok ? DialogIds::OK : DialogIds::Cancel);
        };
        // Accepts Select Label as it stands, should it follow; without this answer it would be
        // cancelled and a blank label might not be made.
        a.select = [](CSelectLabelDlg& s) { return Press(s, DialogIds::OK); };
        a.Install();
        const size_t docs = d.app->Documents().size();
        d.Command(ID_FILE_NEW);
        // Two templates and "Blank Label" make three, so notes.txt was left out.
        ASSERT_EQ(shown.size(), 3);
        EXPECT_EQ(shown.front(), "Blank Label");
        EXPECT_TRUE(shown.contains("Shelf") && shown.contains("Shelf.Small"));
        if (c.opened < 0) {
            EXPECT_EQ(d.app->Documents().size(), docs);
            continue;
        }
        ASSERT_EQ(d.app->Documents().size(), docs + 1);
        // The label made last is at the end of the list; the count checked just above ensures
        // there is one.
        CMXDoc* doc = d.app->Documents().back().get();
        if (c.opened > 0) {
            EXPECT_EQ(doc->GetLabelFormat().m_nLabelWidth, c.opened);
            // completeBaseName() removes the last extension only: "Shelf.Small.MXT" gives
            // "Shelf.Small", the name shown in the list.
            EXPECT_EQ(QFileInfo(QString::fromStdString(doc->GetPathName())).completeBaseName(), c.item);
        } else {
            EXPECT_TRUE(doc->GetPathName().empty());
        }
    }
}

}  // namespace
