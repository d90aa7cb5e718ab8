// The view's print command: the Print dialog's outcome, the prompt step, and
// what a done, failed or cancelled job leaves in the label and its history;
// the Printing status dialog.
#include "app/mxview.h"
#include "app/mxview_print.h"
#include "app/platformui.h"
#include "dialogs/printdlg.h"
#include "app/printstatus.h"
#include "dialogs/promptdlg.h"
#include "app/action_dialogs.h"
#include "app_support.h"
#include "model/document.h"
#include "model/labelformat.h"
#include "model/variable.h"
#include "platform/msgbox.h"
#include "print/prndriver.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs the view's print commands without a printer: the driver here records each job and returns a
// result chosen by the test. `OnePrinter` hands that driver to the document in
// `CreatePrinterDriver`, and a modal dialog runner clicks the real buttons in place of a user.
// After `OnFilePrint` or `PrintWithStoredQuantity` the tests compare the driver's record with the
// serial, the printed counter in setting 313 and the undo history. The status dialog tests run no
// job and call `CQtPrintStatusUi` directly. Dialog runner, message box handler, printer catalogue
// and abort flag are global, so each test puts back or clears those it changed.
class AnsweringDriver : public CPrnDriver {
public:
    AnsweringDriver(CMXDoc* doc, int result) : CPrnDriver(doc), m_result(result) {}
    // Reports a successful start without opening a port, so that the command goes on to `RunJob`.
    int BeginPrint(int) override { return 1; }
    // Drops the job data; the tests look at how often and with which target a job was sent, not at
    // its content.
    int RunJob(std::string, int toFile) override
    {
        ++jobs;
        lastToFile = toFile;
        return m_result;
    }
    int jobs = 0;
    // Starts at -1 so that a job never sent differs from one sent to the printer (0) or to a file
    // (1).
    int lastToFile = -1;

private:
    int m_result;
};

class OnePrinter : public DocumentPrinting {
public:
    // Copied into the driver when it is created, so it has to be set before `CreatePrinterDriver`;
    // a later change does not reach an existing driver.
    int result = RunJobDone;
    std::optional<DocPrinterEntry> FindPrinter(const std::string& name) override
    {
        DocPrinterEntry e;
        e.name = name;
        // Language 1, in the label as well as here, has the command send its job through the
        // driver's `RunJob`, where it can be counted.
        e.language = 1;
        return e;
    }
    std::optional<DocPrinterEntry> DefaultPrinter() override { return FindPrinter("zebra"); }
    void EnsureCustomForm(const std::string&) override {}
    CPrnDriver* CreateDriver(CMXDoc& doc, int) override { return new AnsweringDriver(&doc, result); }
};

TEST(PrintCommand, DialogOutcomeAndJobResult)
{
    mxapptest::EnsureApplication();
    // Gives each message box its default answer, so a failed job cannot leave the test waiting.
    MessageBoxHandler oldBox = SetMessageBoxHandler(
        [](const std::string&, unsigned type, const std::string&) { return DefaultMessageBoxAnswer(type); });
    // The dialog's quantity of 3 turns 0001 into 0004 in the one row where the job is done. In the
    // failed and cancelled rows the job was sent, yet serial and history stay untouched. In the
    // last row the dialog is left with button 2 and no job is sent.
    struct Case {
        int button;  // the dialog button clicked
        int result;  // the job's answer
        int jobs;
        const char* serial;
        int steps;
    } cases[] = {
        {1, RunJobDone, 1, "0004", 1},
        {1, RunJobFailed, 1, "0001", 0},
        {1, RunJobCancelled, 1, "0001", 0},
        {2, RunJobDone, 0, "0001", 0},
    };
    for (const Case& c : cases) {
        OnePrinter printing;
        printing.result = c.result;
        DocumentPrinting* old = SetDocumentPrinting(&printing);
        {
            CMXDoc doc;
            CMXView view(&doc);
            CLabelFormat& f = doc.GetLabelFormat();
            f.m_nPrinterLanguage = 1;
            f.m_strPrinterName = "zebra";
            f.m_nQuantity = 1;
            auto* serial = new CVariable(int(SourceSerial));
            serial->m_strValue = "0001";
            serial->m_nSerialBasis = SerialByRunningIndex;
            doc.AddVariable(serial);
            ASSERT_TRUE(doc.CreatePrinterDriver());
            ModalDialogRunner oldRunner = SetModalDialogRunner([&c](QDialog& d) {
                auto* dlg = qobject_cast<CPrnPrintDlg*>(&d);
                // Turns down any other dialog, so an unexpected one cannot be taken for a
                // confirmed print.
                if (!dlg)
                    return int(QDialog::Rejected);
                // Differs from the label's own quantity of 1, so the serial and the counter show
                // which of the two numbers was printed.
                qobject_cast<QSpinBox*>(dlg->Control(1701))->setValue(3);
                QTest::mouseClick(qobject_cast<QPushButton*>(dlg->Control(c.button)), Qt::LeftButton);
                // The runner stands in for the modal loop: the click has already closed the
                // dialog, and its stored result is what the command gets to see.
                return d.result();
            });
            view.OnFilePrint(false);
            SetModalDialogRunner(oldRunner);
            // The cast holds because `OnePrinter` creates no other driver class. The driver is
            // read inside the block, while the document still exists.
            auto* driver = static_cast<AnsweringDriver*>(doc.GetDriver());
            EXPECT_EQ(driver->jobs, c.jobs);
            EXPECT_EQ(serial->m_strValue, c.serial) << c.button << " " << c.result;
            // No prompted variable: no prompt step either.
            EXPECT_EQ(doc.GetUndoManager().GetCount(), c.steps);
            EXPECT_EQ(f.GetSetting(313), c.steps ? "3" : "");
        }
        SetDocumentPrinting(old);
    }
    SetMessageBoxHandler(oldBox);
}

TEST(PrintCommand, DirectPrintKeepsTheQuantityAndPrintsToFileWhenAsked)
{
    mxapptest::EnsureApplication();
    OnePrinter printing;
    DocumentPrinting* old = SetDocumentPrinting(&printing);
    {
        CMXDoc doc;
        CMXView view(&doc);
        CLabelFormat& f = doc.GetLabelFormat();
        f.m_nPrinterLanguage = 1;
        f.m_nQuantity = 4;
        ASSERT_TRUE(doc.CreatePrinterDriver());
        // Direct printing takes the label's quantity of 4. No dialog runner is installed at this
        // point, as no dialog is expected.
        view.OnFilePrint(true);
        auto* driver = static_cast<AnsweringDriver*>(doc.GetDriver());
        EXPECT_EQ(driver->jobs, 1);
        EXPECT_EQ(driver->lastToFile, 0);
        EXPECT_EQ(f.GetSetting(313), "4");
        ModalDialogRunner oldRunner = SetModalDialogRunner([](QDialog& d) {
            auto* dlg = qobject_cast<CPrnPrintDlg*>(&d);
            // Ticks the file option and leaves the quantity alone, so the dialog must come up with
            // the label's 4 for the counter to reach 8.
            QTest::mouseClick(qobject_cast<QCheckBox*>(dlg->Control(1711)), Qt::LeftButton);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg->Control(1)), Qt::LeftButton);
            return d.result();
        });
        view.OnFilePrint(false);
        SetModalDialogRunner(oldRunner);
        // The driver stays the same object across all prints here, so its count runs on: 1, 2,
        // then 3.
        EXPECT_EQ(driver->jobs, 2);
        EXPECT_EQ(driver->lastToFile, 1);
        EXPECT_EQ(f.GetSetting(313), "8");
        // The stored-quantity print counts nothing.
        view.PrintWithStoredQuantity();
        EXPECT_EQ(driver->jobs, 3);
        EXPECT_EQ(f.GetSetting(313), "8");
        // With a quantity of zero no job is sent at all, so the count stays at 3.
        f.m_nQuantity = 0;
        view.PrintWithStoredQuantity();
        EXPECT_EQ(driver->jobs, 3);
    }
    SetDocumentPrinting(old);
}

// Passes the prompt step on to the real dialog, which then reaches the same modal dialog runner as
// the Print dialog.
class PromptOnly : public ActionDialogs {
public:
    bool RunPromptInput(CMXDoc&, std::vector<PromptInputEntry>& entries) override
    {
        return RunPromptInputDialog(entries);
    }
};

TEST(PrintCommand, PromptedValuesBeforeTheJobAndCancelStillPrints)
{
    mxapptest::EnsureApplication();
    PromptOnly dialogs;
    ActionDialogs* oldDialogs = SetActionDialogs(&dialogs);
    for (bool answer : {true, false}) {
        OnePrinter printing;
        DocumentPrinting* old = SetDocumentPrinting(&printing);
        {
            CMXDoc doc;
            CMXView view(&doc);
            CLabelFormat& f = doc.GetLabelFormat();
            f.m_nPrinterLanguage = 1;
            f.m_nQuantity = 1;
            // With this flag cleared the job adds no undo step of its own, so the history count at
            // the end shows the prompt step alone: 1 after OK, 0 after Cancel.
            f.m_nFormatFlags &= ~1;
            auto* keyed = new CVariable(std::string("old"));
            // The text constructor sets the value; the keyboard kind is what makes the print
            // command ask for it.
            keyed->m_nKind = SourceKeyboard;
            keyed->m_strPrompt = "Batch";
            doc.AddVariable(keyed);
            ASSERT_TRUE(doc.CreatePrinterDriver());
            // Called twice for one print, first with the Print dialog and then with the prompt,
            // hence the choice by dialog type. Print is confirmed in both rounds; `answer` decides
            // the prompt alone.
            ModalDialogRunner oldRunner = SetModalDialogRunner([answer](QDialog& d) {
                if (auto* print = qobject_cast<CPrnPrintDlg*>(&d)) {
                    QTest::mouseClick(qobject_cast<QPushButton*>(print->Control(1)), Qt::LeftButton);
                } else if (auto* prompt = qobject_cast<CPromptInputDlg*>(&d)) {
                    prompt->Edit(0)->setText(QStringLiteral("B-17"));
                    QTest::mouseClick(answer ? prompt->OkButton() : prompt->CancelButton(), Qt::LeftButton);
                }
                return d.result();
            });
            view.OnFilePrint(false);
            SetModalDialogRunner(oldRunner);
            EXPECT_EQ(static_cast<AnsweringDriver*>(doc.GetDriver())->jobs, 1) << answer;
            EXPECT_EQ(keyed->m_strValue, answer ? "B-17" : "old");
            EXPECT_EQ(doc.GetUndoManager().GetCount(), answer ? 1 : 0);
        }
        SetDocumentPrinting(old);
    }
    SetActionDialogs(oldDialogs);
}

TEST(PrintStatus, DialogShowsTheJobAndCancels)
{
    mxapptest::EnsureApplication();
    QWidget main;
    main.show();
    CQtPrintStatusUi ui(&main);
    // The abort flag is global: one left over from elsewhere would spoil the check after the
    // click, so it is cleared here and again at the end.
    SetUserAbort(false);
    ui.Begin("Pallet", "zebra", "on socket://10.0.0.5:9100");
    ASSERT_NE(ui.Dialog(), nullptr);
    // The main window is locked while the job runs, and `End` has to unlock it.
    EXPECT_FALSE(main.isEnabled());
    EXPECT_EQ(ui.Dialog()->TitleLabel()->text(), QStringLiteral("Pallet"));
    EXPECT_EQ(ui.Dialog()->PrinterLabel()->text(), QStringLiteral("zebra"));
    EXPECT_EQ(ui.Dialog()->PortLabel()->text(), QStringLiteral("on socket://10.0.0.5:9100"));
    ui.SetPageText("Page 2");
    EXPECT_EQ(ui.Dialog()->PageLabel()->text(), QStringLiteral("Page 2"));
    EXPECT_TRUE(ui.PumpMessages());
    QTest::mouseClick(ui.Dialog()->CancelButton(), Qt::LeftButton);
    // Cancel reports through the global flag. Taking the dialog down is the task of `End`, checked
    // next.
    EXPECT_TRUE(IsUserAbort());
    ui.End();
    EXPECT_EQ(ui.Dialog(), nullptr);
    EXPECT_TRUE(main.isEnabled());
    ui.End();  // twice is harmless
    SetUserAbort(false);
}

// Labels going out by the thousand do not repaint the page line for each:
// it changes at most ten times a second, and the dialog leaves with the
// last page on it.
TEST(PrintStatus, PageLineKeepsUpWithoutRepaintingEveryLabel)
{
    mxapptest::EnsureApplication();
    CQtPrintStatusUi ui(nullptr);
    ui.Begin("Serials", "zebra", "on usb");
    ASSERT_NE(ui.Dialog(), nullptr);
    QLabel* page = ui.Dialog()->PageLabel();
    // Catches the label's text at the moment it is hidden, because `End` leaves no dialog to ask
    // afterwards. Returning false lets the label handle its events as usual.
    struct LastText : QObject {
        QString text;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Hide)
                text = static_cast<QLabel*>(o)->text();
            return false;
        }
    } atHide;
    page->installEventFilter(&atHide);

    ui.SetPageText("Page 1");
    EXPECT_EQ(page->text(), QStringLiteral("Page 1")) << "the first line shows at once";
    QElapsedTimer clock;
    clock.start();
    int changes = 0, n = 1;
    QString shown = page->text();
    // Sends page texts as fast as it can for 450 ms. The label is compared after `PumpMessages`,
    // so a line that appears in either call is counted.
    while (clock.elapsed() < 450) {
        ui.SetPageText("Page " + std::to_string(++n));
        EXPECT_TRUE(ui.PumpMessages());
        if (page->text() != shown) {
            shown = page->text();
            ++changes;
        }
    }
    // Read again after the loop, which may overrun the 450 ms on a slow machine; the limit below
    // then grows with the real time.
    const qint64 ms = clock.elapsed();
    // Without many more texts than allowed changes the upper limit would prove nothing.
    EXPECT_GT(n, 100);
    // At an interval of 100 ms, 450 ms allow 4 + 1 = 5 changes; the extra one covers the part
    // interval that the division drops.
    EXPECT_LE(changes, ms / CQtPrintStatusUi::kPageLineIntervalMs + 1);
    EXPECT_GE(changes, 2) << "the line still moves while the job runs";
    // Follows straight on the previous text, so it may still be held back when `End` comes. `End`
    // must show it before the dialog hides.
    ui.SetPageText("Page " + std::to_string(++n));
    ui.End();
    EXPECT_EQ(atHide.text, QString::fromStdString("Page " + std::to_string(n)));
}

}  // namespace
