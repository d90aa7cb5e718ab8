// The Advanced Option sheet: the serial, limit and truncation rules as case
// tables, the script check under the interpreter's budget, and the sheet
// driven through its controls.
#include "dialogs/dataadvanced.h"
#include "model/document.h"
#include "model/mxapp.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

void EnsureApp()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
}

TEST(DataAdvanced, SerialPageCases)
{
    struct Case {
        const char* what;
        SerialPageInput in;
        unsigned refused;
        int step, repeat;
    };
    auto in = [](std::string seq, std::string step, bool dec, std::string repeat) {
        SerialPageInput s;
        s.charset = 4;
        s.sequence = std::move(seq);
        s.step = std::move(step);
        s.decrement = dec;
        s.repeat = std::move(repeat);
        return s;
    };
    const std::vector<Case> cases = {
        {"dec gives a negative step", in("0123456789", "5", true, "2"), 0, -5, 2},
        {"repeat 0 is 1", in("0123456789", "1", false, "0"), 0, 1, 1},
        {"blank allowed", in(" AB", "1", false, "1"), 0, 1, 1},
        {"repeated character", in("ABA", "1", false, "1"), 11025, 7, 7},
        {"control character", in("AB\t", "1", false, "1"), 11025, 7, 7},
        {"above 0x7E", in("AB\x7F", "1", false, "1"), 11025, 7, 7},
        {"high byte", in("AB\xC4", "1", false, "1"), 11025, 7, 7},
        {"empty", in("", "1", false, "1"), 11025, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVariable v;
        v.m_nStep = 7;
        v.m_nRepeat = 7;
        EXPECT_EQ(ApplySerialPage(c.in, v), c.refused);
        EXPECT_EQ(v.m_nStep, c.step);
        EXPECT_EQ(v.m_nRepeat, c.repeat);
        if (!c.refused)
            EXPECT_EQ(v.m_strSequence, c.in.sequence);
    }
    // Reset is stored only for basis 1.
    CVariable v;
    v.SetVariableProperty(VarPropCountByCopy, "1");
    SerialPageInput s = in("01", "1", false, "1");
    s.basis = 0;
    ApplySerialPage(s, v);
    EXPECT_EQ(v.GetVariableProperty(VarPropCountByCopy), "1");
    s.basis = 1;
    ApplySerialPage(s, v);
    EXPECT_EQ(v.GetVariableProperty(VarPropCountByCopy), "");
}

TEST(DataAdvanced, LimitPageCases)
{
    struct Case {
        bool minOn;
        const char* minLen;
        bool maxOn;
        const char* maxLen;
        unsigned refused;
        int flags;
    };
    const Case cases[] = {
        {true, "5", true, "5", 0, 0x43},   {true, "6", true, "5", 11014, 0x40},
        {true, "6", false, "5", 0, 0x41},  {false, "9", true, "5", 0, 0x42},
        {false, "9", false, "1", 0, 0x40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minLen + std::string("/") + c.maxLen);
        CVariable v;
        LimitPageInput in{c.minOn, 1, c.minLen, "", c.maxOn, 1, c.maxLen};
        v.m_nFormatFlags = 0x40;
        EXPECT_EQ(ApplyLimitPage(in, v), c.refused);
        EXPECT_EQ(v.m_nFormatFlags, c.flags);
        if (c.minOn && !c.refused)
            EXPECT_EQ(v.m_nPadChar, ' ');  // an empty pad edit pads with blanks
    }
}

struct ScopedScripting {
    ScopedScripting() : previous(MxApp().m_bEnableScript) { MxApp().m_bEnableScript = 1; }
    ~ScopedScripting() { MxApp().m_bEnableScript = previous; }
    int previous;
};

TEST(DataAdvanced, CheckSyntaxEndsARunawayScript)
{
    ScopedScripting on;
    CScriptHost host;
    ASSERT_TRUE(host.StartScriptEngine());
    std::string errors;
    EXPECT_TRUE(CheckScriptSyntax(host, "", errors));
    EXPECT_TRUE(CheckScriptSyntax(host, "Function F()\nF = 1\nEnd Function\n", errors));
    EXPECT_FALSE(CheckScriptSyntax(host, "Function F(\n", errors));
    EXPECT_NE(errors.find("\r\n"), std::string::npos);
    ASSERT_TRUE(host.StartScriptEngine());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(CheckScriptSyntax(host, "Do\nLoop\n", errors));
    EXPECT_FALSE(errors.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

// The sheet through its controls: step 5 with Dec. stored as -5 and shown as
// 5 again; a refused sequence keeps the sheet open; the predefined script is
// read-only and never stored.
TEST(DataAdvanced, SheetThroughControls)
{
    EnsureApp();
    std::vector<std::string> messages;
    MessageBoxHandler oldBox = SetMessageBoxHandler([&](const std::string& t, unsigned, const std::string&) {
        messages.push_back(t);
        return 1;
    });
    CVariable v;
    v.m_nKind = SourceSerial;
    int pass = 0;
    ModalDialogRunner old = SetModalDialogRunner([&](QDialog& d) {
        auto& sheet = static_cast<CDataAdvancedSheet&>(d);
        sheet.show();
        auto* page = static_cast<CPageBase*>(sheet.Page(0));
        if (pass == 0) {
            page->FindControl<QComboBox>(1547)->setCurrentIndex(4);
            page->FindControl<QLineEdit>(1542)->setText("AA");
            QTest::mouseClick(sheet.Control(DialogIds::OK), Qt::LeftButton);
            EXPECT_TRUE(sheet.isVisible());  // refused
            page->FindControl<QLineEdit>(1542)->setText("AB");
            page->FindControl<QLineEdit>(1545)->setText("5");
            page->FindControl<QRadioButton>(1515)->setChecked(true);
            page->FindControl<QLineEdit>(1543)->setText("0");
        } else {
            EXPECT_EQ(page->FindControl<QLineEdit>(1545)->text(), "5");
            EXPECT_TRUE(page->FindControl<QRadioButton>(1515)->isChecked());
        }
        QTest::mouseClick(sheet.Control(DialogIds::OK), Qt::LeftButton);
        return sheet.result();
    });
    ASSERT_TRUE(RunDataAdvancedSheet(v));
    EXPECT_EQ(messages, std::vector<std::string>{"Invalid Serial Order."});
    EXPECT_EQ(v.m_nStep, -5);
    EXPECT_EQ(v.m_nRepeat, 1);
    EXPECT_EQ(v.m_strSequence, "AB");
    pass = 1;
    EXPECT_TRUE(RunDataAdvancedSheet(v));

    ScopedScripting on;
    CMXDoc doc;
    CVariable s;
    s.m_nKind = SourceScript;
    s.SetDocument(&doc);
    SetModalDialogRunner([&](QDialog& d) {
        auto& sheet = static_cast<CDataAdvancedSheet&>(d);
        sheet.show();
        auto* page = static_cast<CPageBase*>(sheet.Page(0));
        auto* edit = page->FindControl<QPlainTextEdit>(2671);
        edit->setPlainText("Function OnGetData()\nOnGetData = \"P\"\nEnd Function\n");
        page->FindControl<QComboBox>(2673)->setCurrentIndex(1);
        edit->setPlainText("Dim g\n");
        page->FindControl<QComboBox>(2673)->setCurrentIndex(2);
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_FALSE(page->Control(2672)->isEnabled());
        edit->setPlainText("changed");
        QTest::mouseClick(sheet.Control(DialogIds::OK), Qt::LeftButton);
        return sheet.result();
    });
    ASSERT_TRUE(RunDataAdvancedSheet(s));
    EXPECT_EQ(s.GetVariableProperty(VarPropScript), "Function OnGetData()\nOnGetData = \"P\"\nEnd Function\n");
    EXPECT_EQ(doc.GetLabelFormat().GetSetting(260), "Dim g\n");
    SetModalDialogRunner(old);
    SetMessageBoxHandler(oldBox);
}

}  // namespace
