// The Prompt Input Data dialog: pages of ten, Previous and Next, Enter from
// field to field and on to OK; and the prompt step of printing through it.
#include "app/action_base.h"
#include "app/action_dialogs.h"
#include "app/platformui.h"
#include "dialogs/promptdlg.h"
#include "app_support.h"
#include "model/document.h"
#include "model/variable.h"
#include "test_action_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

std::vector<PromptInputEntry> Entries(int n)
{
    std::vector<PromptInputEntry> out;
    for (int i = 0; i < n; ++i)
        out.push_back({i, "Prompt " + std::to_string(i + 1), "v" + std::to_string(i + 1)});
    return out;
}

// Shows the dialog (so focus moves) and presses Enter on the focused control.
struct Shown {
    explicit Shown(std::vector<PromptInputEntry>& e) : dlg(e)
    {
        dlg.show();
        dlg.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }
    void Enter() { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dlg, Qt::Key_Return); }
    QWidget* Focus() const { return dlg.focusWidget(); }
    CPromptInputDlg dlg;
};

TEST(PromptInputDialog, PagesAndButtons)
{
    mxapptest::EnsureApplication();
    struct Case {
        int count;
        int lastPage;
        int rowsOnLast;
        bool buttons;
    } cases[] = {{1, 0, 1, false}, {10, 0, 10, false}, {11, 1, 1, true}, {20, 1, 10, true}, {25, 2, 5, true}};
    for (const Case& c : cases) {
        auto e = Entries(c.count);
        CPromptInputDlg dlg(e);
        EXPECT_EQ(dlg.LastPage(), c.lastPage) << c.count;
        EXPECT_EQ(dlg.PreviousButton()->isHidden(), !c.buttons) << c.count;
        EXPECT_EQ(dlg.NextButton()->isHidden(), !c.buttons) << c.count;
        EXPECT_FALSE(dlg.PreviousButton()->isEnabled());
        EXPECT_EQ(dlg.NextButton()->isEnabled(), c.lastPage > 0);
        EXPECT_EQ(dlg.Prompt(0)->text(), QStringLiteral("Prompt 1"));
        while (dlg.CurrentPage() < dlg.LastPage())
            dlg.OnNext();
        EXPECT_EQ(dlg.RowsShown(), c.rowsOnLast) << c.count;
        EXPECT_FALSE(dlg.NextButton()->isEnabled()) << c.count;
        for (int i = 0; i < CPromptInputDlg::kRowsPerPage; ++i)
            EXPECT_EQ(dlg.Edit(i)->isHidden(), i >= c.rowsOnLast) << c.count << " row " << i;
    }
}

TEST(PromptInputDialog, TypedValuesSurvivePagingAndCancelKeepsTheOldOnes)
{
    mxapptest::EnsureApplication();
    auto e = Entries(12);
    {
        CPromptInputDlg dlg(e);
        dlg.Edit(0)->setText(QStringLiteral("first"));
        dlg.OnNext();
        EXPECT_EQ(dlg.Edit(0)->text(), QStringLiteral("v11"));
        dlg.Edit(1)->setText(QStringLiteral("twelfth"));
        dlg.OnPrevious();
        EXPECT_EQ(dlg.Edit(0)->text(), QStringLiteral("first"));
        dlg.OnNext();
        EXPECT_EQ(dlg.Edit(1)->text(), QStringLiteral("twelfth"));
    }
    // Through the runner: Cancel gives nothing back, OK the typed values.
    for (bool ok : {false, true}) {
        ModalDialogRunner old = SetModalDialogRunner([ok](QDialog& d) {
            auto* dlg = qobject_cast<CPromptInputDlg*>(&d);
            dlg->Edit(0)->setText(QStringLiteral("typed"));
            QTest::mouseClick(ok ? dlg->OkButton() : dlg->CancelButton(), Qt::LeftButton);
            return d.result();
        });
        auto entries = Entries(3);
        EXPECT_EQ(RunPromptInputDialog(entries), ok);
        EXPECT_EQ(entries[0].value, ok ? "typed" : "v1");
        EXPECT_EQ(entries[1].value, "v2");
        SetModalDialogRunner(old);
    }
}

TEST(PromptInputDialog, EnterMovesThroughTheFieldsToOk)
{
    mxapptest::EnsureApplication();
    {
        // Ten: Enter in the tenth edit moves to OK, a second Enter closes.
        auto e = Entries(10);
        Shown s(e);
        s.dlg.Edit(9)->setFocus();
        QTest::qWait(10);  // the focused edit selects its text: typing replaces it
        QTest::keyClicks(s.dlg.Edit(9), QStringLiteral("X"));
        s.Enter();
        EXPECT_EQ(s.Focus(), s.dlg.OkButton());
        s.Enter();
        EXPECT_EQ(s.dlg.result(), QDialog::Accepted);
        EXPECT_EQ(e[9].value, "X");
    }
    {
        // Eleven: Enter in the tenth edit opens page 1 with the focus in its one row.
        auto e = Entries(11);
        Shown s(e);
        s.dlg.Edit(9)->setFocus();
        s.Enter();
        EXPECT_EQ(s.dlg.CurrentPage(), 1);
        EXPECT_EQ(s.Focus(), s.dlg.Edit(0));
        s.Enter();
        EXPECT_EQ(s.Focus(), s.dlg.OkButton());
    }
    {
        // Five rows on the last page: Enter in the third moves to the fourth.
        auto e = Entries(15);
        Shown s(e);
        s.dlg.OnNext();
        s.dlg.Edit(2)->setFocus();
        s.Enter();
        EXPECT_EQ(s.Focus(), s.dlg.Edit(3));
        // From the first edit the focus goes to the second, and a focused edit has its text selected.
        s.dlg.Edit(0)->setFocus();
        s.Enter();
        EXPECT_EQ(s.Focus(), s.dlg.Edit(1));
        QTest::qWait(10);
        EXPECT_EQ(s.dlg.Edit(1)->selectedText(), s.dlg.Edit(1)->text());
    }
}

// The print command's prompt step with the dialog.
class DialogOnly : public ActionDialogs {
public:
    bool RunPromptInput(CMXDoc&, std::vector<PromptInputEntry>& entries) override
    {
        return RunPromptInputDialog(entries);
    }
};

TEST(PromptInputDialog, PromptStepAsksOnlyPromptedVariables)
{
    mxapptest::EnsureApplication();
    DialogOnly dialogs;
    ActionDialogs* oldDialogs = SetActionDialogs(&dialogs);
    CMXDoc doc;
    actiontest::FakeActionView view(&doc);
    auto add = [&doc](int kind, const char* value, int flags = 0) {
        auto* v = new CVariable(std::string(value));
        v->m_nKind = kind;
        v->m_nFormatFlags = flags;
        v->m_strPrompt = std::string("Ask ") + value;
        doc.AddVariable(v);
        return v;
    };
    CVariable* fixed = add(SourceFixed, "fixed");
    CVariable* keyed = add(SourceKeyboard, "keyed");
    CVariable* serial = add(SourceSerial, "0001", FormatPromptSerialStart);
    CVariable* plainSerial = add(SourceSerial, "0100");
    int shown = 0;
    ModalDialogRunner old = SetModalDialogRunner([&shown](QDialog& d) {
        auto* dlg = qobject_cast<CPromptInputDlg*>(&d);
        ++shown;
        EXPECT_EQ(dlg->RowsShown(), 2);
        EXPECT_EQ(dlg->Prompt(0)->text(), QStringLiteral("Ask keyed"));
        EXPECT_EQ(dlg->Prompt(1)->text(), QStringLiteral("Ask 0001"));
        dlg->Edit(1)->setText(QStringLiteral("0500"));
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
        return d.result();
    });
    namespace C = UndoActionCodes;
    EXPECT_TRUE(doc.GetUndoManager().Do(new CPromptInputAction(20317, C::InputPromptVariable, &view)));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(serial->m_strValue, "0500");
    EXPECT_EQ(keyed->m_strValue, "keyed");
    EXPECT_EQ(fixed->m_strValue, "fixed");
    EXPECT_EQ(plainSerial->m_strValue, "0100");
    ASSERT_TRUE(doc.GetUndoManager().Undo());
    EXPECT_EQ(serial->m_strValue, "0001");
    SetModalDialogRunner(old);
    SetActionDialogs(oldDialogs);
}

}  // namespace
