// Change Data and the keyboard order through their real dialogs and actions:
// the controls by id, and Undo giving the document's bytes back.
#include "app/action_dialogs.h"
#include "app_support.h"
#include "dialogs/datadialogs.h"
#include "dialogs/varcontrols.h"
#include "model/datetime_format.h"
#include "model/drawtext.h"
#include "test_action_support.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace actiontest;
namespace C = UndoActionCodes;

namespace {

class RealDialogs : public ActionDialogs {
public:
    bool RunChangeData(CDrawObj& o, std::vector<VarOrderEntry>& e) override { return RunChangeDataDialog(o, e); }
    bool RunVarOrder(std::vector<VarOrderEntry>& e) override { return RunVarOrderDialog(e); }
};

struct Doc {
    Doc() { mxapptest::EnsureApplication(); }
    ~Doc()
    {
        SetActionDialogs(previous);
        SetModalDialogRunner(oldRunner);
    }
    CMXDoc doc;
    FakeActionView view{&doc};
    RealDialogs dialogs;
    ActionDialogs* previous = SetActionDialogs(&dialogs);
    ModalDialogRunner oldRunner;
    CUndoManager& undo() { return doc.GetUndoManager(); }
    void Answer(std::function<bool(QDialog&)> answer)
    {
        ModalDialogRunner old = SetModalDialogRunner([answer](QDialog& d) {
            d.show();
            const bool ok = answer(d);
            QTest::mouseClick(static_cast<CDialogBase&>(d).Control(ok ? DialogIds::OK : DialogIds::Cancel),
                              Qt::LeftButton);
            return d.result();
        });
        if (!oldRunner)
            oldRunner = old;
    }
};

CVariable* AddVariable(CMXDoc& doc, int kind, const std::string& value, const std::string& name = {})
{
    auto* v = new CVariable(value);
    v->m_nKind = kind;
    v->m_strName = name;
    doc.AddVariable(v);
    return v;
}

QString LabelText(QDialog& d, int id)
{
    return static_cast<CDialogBase&>(d).FindControl<QLabel>(id)->text();
}

TEST(DataDialogs, ChangeDataEditsTypedSubStringsAndUndoRestoresBytes)
{
    Doc d;
    struct Clock {
        LabelClock old = SetLabelClock([] { return MakeLocalSeconds(2024, 1, 1, 9, 0, 0); });
        ~Clock() { SetLabelClock(old); }
    } clock;
    auto* text = new CDrawText(CRect(0, 0, 2000, 500));
    d.doc.AddObject(text);
    CVariable* a = AddVariable(d.doc, SourceFixed, "AB", "Lot");
    CVariable* date = AddVariable(d.doc, SourceDate, "2024-01-01");
    CVariable* e = AddVariable(d.doc, SourceKeyboard, "");
    for (CVariable* v : {a, date, e})
        text->LinkVariable(v);
    d.view.Select({0});
    text->UpdateBounds();  // the box as the data sizes it
    const auto before = DocBytes(d.doc);
    CChangeDataDlg::RememberedIndex() = -1;

    // First opening: the last sub-string is chosen; it is empty and shows as <NULL>.
    d.Answer([&](QDialog& dlg) {
        auto& c = static_cast<CChangeDataDlg&>(dlg);
        EXPECT_EQ(LabelText(dlg, 2503), "Substring: 3/3");
        EXPECT_EQ(c.List()->item(2)->text(), "<NULL>");
        c.List()->setCurrentRow(1);  // a date: read-only, still in the sample
        EXPECT_FALSE(c.DataEdit()->isEnabled());
        c.List()->setCurrentRow(0);
        EXPECT_EQ(LabelText(dlg, 2504), "Shared Name: Lot");
        c.DataEdit()->setPlainText("XY");
        EXPECT_EQ(c.FindControl<QPlainTextEdit>(2502)->toPlainText(), "XY2024-01-01");
        EXPECT_EQ(c.FindControl<QPlainTextEdit>(2502)->textCursor().selectedText(), "XY");
        return true;
    });
    ASSERT_TRUE(d.undo().Do(new CChangeDataAction(20349, C::ChangeData, &d.view)));
    EXPECT_EQ(a->m_strValue, "XY");
    EXPECT_EQ(date->m_strValue, "2024-01-01");
    ASSERT_TRUE(d.undo().Undo());
    EXPECT_EQ(DocBytes(d.doc), before);

    // The index chosen last is kept; Cancel changes nothing and leaves no step.
    d.Answer([&](QDialog& dlg) {
        EXPECT_EQ(LabelText(dlg, 2503), "Substring: 1/3");
        static_cast<CChangeDataDlg&>(dlg).DataEdit()->setPlainText("no");
        return false;
    });
    EXPECT_FALSE(d.undo().Do(new CChangeDataAction(20349, C::ChangeData, &d.view)));
    EXPECT_EQ(DocBytes(d.doc), before);
}

TEST(DataDialogs, EnterInTheDataEditPressesOkUnlessTheTextIsMultiLine)
{
    Doc d;
    auto* text = new CDrawText(CRect(0, 0, 2000, 500));
    d.doc.AddObject(text);
    CVariable* a = AddVariable(d.doc, SourceFixed, "AB");
    text->LinkVariable(a);
    d.view.Select({0});
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        text->m_nLayoutMode = mode;
        bool closedByEnter = false;
        ModalDialogRunner old = SetModalDialogRunner([&](QDialog& dlg) {
            auto& c = static_cast<CChangeDataDlg&>(dlg);
            dlg.show();
            c.DataEdit()->setFocus();
            c.DataEdit()->moveCursor(QTextCursor::End);
            QTest::keyClick(c.DataEdit(), Qt::Key_Return);
            closedByEnter = !dlg.isVisible();
            if (!closedByEnter)
                QTest::mouseClick(c.Control(DialogIds::OK), Qt::LeftButton);
            return dlg.result();
        });
        d.undo().Do(new CChangeDataAction(20349, C::ChangeData, &d.view));
        SetModalDialogRunner(old);
        EXPECT_EQ(closedByEnter, mode == 1);
        EXPECT_EQ(a->m_strValue, mode == 1 ? "AB" : "AB\n");
    }
}

TEST(DataDialogs, KeyboardOrderMovesAmongThePromptedPlaces)
{
    Doc d;
    CVariable* a = AddVariable(d.doc, SourceKeyboard, "a", "A");
    CVariable* f = AddVariable(d.doc, SourceFixed, "f", "F");
    CVariable* b = AddVariable(d.doc, SourceKeyboard, "b", "B");
    CVariable* c = AddVariable(d.doc, SourceSerial, "1", "C");
    c->m_nFormatFlags |= FormatPromptSerialStart;
    c->m_strPrompt = "Start?";
    const auto before = DocBytes(d.doc);

    // Cancel, and moves that go nowhere, keep the order.
    d.Answer([&](QDialog& dlg) {
        auto& o = static_cast<CVarOrderDlg&>(dlg);
        EXPECT_EQ(o.List()->count(), 3);
        QTest::mouseClick(o.FindControl<QPushButton>(3152), Qt::LeftButton);  // first item already first
        EXPECT_EQ(o.List()->currentRow(), 0);
        QTest::mouseClick(o.FindControl<QPushButton>(3155), Qt::LeftButton);
        EXPECT_EQ(o.List()->currentRow(), 2);
        return false;
    });
    EXPECT_FALSE(d.undo().Do(new CVarOrderAction(20362, C::AdjustVarOrder, &d.view)));
    EXPECT_EQ(DocBytes(d.doc), before);

    // C to the top: C, F, A, B.
    d.Answer([&](QDialog& dlg) {
        auto& o = static_cast<CVarOrderDlg&>(dlg);
        o.List()->setCurrentRow(2);
        EXPECT_EQ(LabelText(dlg, 3156), "C");
        EXPECT_EQ(LabelText(dlg, 3157), "Start?");
        QTest::mouseClick(o.FindControl<QPushButton>(3152), Qt::LeftButton);
        EXPECT_EQ(o.List()->currentRow(), 0);
        return true;
    });
    d.undo().Do(new CVarOrderAction(20362, C::AdjustVarOrder, &d.view));
    EXPECT_EQ(d.doc.GetVariables(), (CMXDoc::VariableList{c, f, a, b}));
    // Moving it back down twice gives the stored bytes back.
    d.Answer([&](QDialog& dlg) {
        auto& o = static_cast<CVarOrderDlg&>(dlg);
        o.List()->setCurrentRow(0);
        QTest::mouseClick(o.FindControl<QPushButton>(3154), Qt::LeftButton);
        QTest::mouseClick(o.FindControl<QPushButton>(3154), Qt::LeftButton);
        QTest::mouseClick(o.FindControl<QPushButton>(3154), Qt::LeftButton);  // already last
        return true;
    });
    d.undo().Do(new CVarOrderAction(20362, C::AdjustVarOrder, &d.view));
    EXPECT_EQ(DocBytes(d.doc), before);
}

}  // namespace
