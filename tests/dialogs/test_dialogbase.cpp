// The dialog bases: controls by id with their texts from the dialog table, the
// working copy (OK and Apply save it, Cancel and a refused save do not), the
// property sheet, and the two dialogs built on them.
#include "dialogs/dialogbase.h"
#include "dialogs/printdlg.h"
#include "dialogs/promptdlg.h"
#include "model/document.h"
#include "res/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_mx_dialogs";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);  // lives to the end of the process
    (void)app;
}

// Answers every dialog run through RunModalDialog while it lives.
struct Answer {
    explicit Answer(std::function<void(QDialog&)> answer)
    {
        m_old = SetModalDialogRunner([answer](QDialog& d) {
            answer(d);
            return d.result();
        });
    }
    ~Answer() { SetModalDialogRunner(m_old); }
    ModalDialogRunner m_old;
};

void Click(QWidget* button)
{
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

// A test dialog (resource number 64001) on a small record.
struct Record {
    std::string name;
    int count = 0;
    bool on = false;
    bool operator==(const Record&) const = default;
};

constexpr unsigned kTestDialog = 64001;
using K = ControlKind;
const ControlSpec kTestControls[] = {
    {.id = 10, .kind = K::Label, .row = 0, .buddy = 11},
    {.id = 11, .kind = K::Edit, .row = 0, .column = 1},
    {.id = 12, .kind = K::Number, .row = 1, .column = 1, .minimum = 0, .maximum = 99, .alias = 13},
    {.id = 20, .kind = K::Group, .row = 2, .columnSpan = 2},
    {.id = 21, .kind = K::Check, .row = 0, .parent = 20},
    {.id = 22, .kind = K::Radio, .row = 1, .parent = 20},
    {.id = 23, .kind = K::Radio, .row = 2, .parent = 20},
    {.id = 30, .kind = K::Text, .row = 3},
};
const ButtonSpec kTestButtons[] = {
    {DialogIds::OK, ButtonRole::Accept, true},
    {DialogIds::Cancel, ButtonRole::Reject},
    {DialogIds::Apply, ButtonRole::Apply},
};

class CTestDlg : public CRecordDialog<Record> {
public:
    CTestDlg() : CRecordDialog<Record>(kTestDialog) { BuildLayout(kTestControls, kTestButtons); }
    bool refuse = false;

protected:
    void Load(Record& r) override
    {
        FindControl<QLineEdit>(11)->setText(ToUi(r.name));
        FindControl<QSpinBox>(12)->setValue(r.count);
        FindControl<QCheckBox>(21)->setChecked(r.on);
    }
    bool Save(Record& r) override
    {
        r.name = FromUi(FindControl<QLineEdit>(11)->text());
        r.count = FindControl<QSpinBox>(12)->value();
        r.on = FindControl<QCheckBox>(21)->isChecked();
        return !refuse;
    }
};

struct TextsFixture : ::testing::Test {
    void SetUp() override
    {
        EnsureApplication();
        SetDialogTextOverride(kTestDialog, 0, "Test &caption");
        SetDialogTextOverride(kTestDialog, 10, "&Name:");
        SetDialogTextOverride(kTestDialog, 20, "&Options");
        SetDialogTextOverride(kTestDialog, 21, "&Switched on");
        SetDialogTextOverride(kTestDialog, 22, "&First");
        SetDialogTextOverride(kTestDialog, 23, "Se&cond");
    }
    void TearDown() override { ClearDialogTextOverrides(); }
};

TEST_F(TextsFixture, ControlsByIdWithTheirTableTexts)
{
    CTestDlg d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Test &caption"));
    EXPECT_EQ(d.FindControl<QLabel>(10)->text(), QStringLiteral("&Name:"));
    EXPECT_EQ(d.FindControl<QLabel>(10)->buddy(), d.Control(11));
    EXPECT_EQ(d.FindControl<QGroupBox>(20)->title(), QStringLiteral("&Options"));
    EXPECT_EQ(d.FindControl<QCheckBox>(21)->text(), QStringLiteral("&Switched on"));
    EXPECT_EQ(d.FindControl<QCheckBox>(21)->parentWidget(), d.Control(20));
    EXPECT_EQ(d.Control(13), d.Control(12));  // the up-down is the number edit
    EXPECT_EQ(d.FindControl<QSpinBox>(12)->maximum(), 99);
    EXPECT_EQ(d.FindControl<QLabel>(30)->textFormat(), Qt::PlainText);
    EXPECT_EQ(d.FindControl<QLabel>(30)->text(), QString());
    // The wrong type or an unknown id gives null, not a crash.
    EXPECT_EQ(d.FindControl<QSpinBox>(11), nullptr);
    EXPECT_EQ(d.Control(999), nullptr);
    // Buttons without a text of their own take the shared ones.
    EXPECT_EQ(d.FindControl<QPushButton>(DialogIds::OK)->text(), QStringLiteral("OK"));
    EXPECT_EQ(d.FindControl<QPushButton>(DialogIds::Apply)->text(), QStringLiteral("&Apply"));
    EXPECT_TRUE(d.FindControl<QPushButton>(DialogIds::OK)->isDefault());
    // Radios of one group exclude each other.
    d.FindControl<QRadioButton>(22)->setChecked(true);
    d.FindControl<QRadioButton>(23)->setChecked(true);
    EXPECT_FALSE(d.FindControl<QRadioButton>(22)->isChecked());

    // A language pack arrives: the texts follow, mnemonics and all.
    SetDialogTextOverride(kTestDialog, 10, "Na&me:");
    SetDialogTextOverride(kCommonDialogTexts, DialogIds::OK, "&Bien");
    d.RetranslateTexts();
    EXPECT_EQ(d.FindControl<QLabel>(10)->text(), QStringLiteral("Na&me:"));
    EXPECT_EQ(d.FindControl<QPushButton>(DialogIds::OK)->text(), QStringLiteral("&Bien"));
}

TEST_F(TextsFixture, ABrokenTableIsRefused)
{
    struct Bad : CDialogBase {
        explicit Bad(std::span<const ControlSpec> t) : CDialogBase(kTestDialog) { BuildLayout(t, {}); }
    };
    const ControlSpec twice[] = {{.id = 5, .kind = K::Edit}, {.id = 5, .kind = K::Check, .row = 1}};
    const ControlSpec aliasTwice[] = {{.id = 5, .kind = K::Number, .alias = 6}, {.id = 6, .kind = K::Edit}};
    const ControlSpec noGroup[] = {{.id = 5, .kind = K::Check, .parent = 7}};
    const ControlSpec noBuddy[] = {{.id = 5, .kind = K::Label, .buddy = 8}};
    for (std::span<const ControlSpec> t : {std::span<const ControlSpec>(twice), std::span<const ControlSpec>(aliasTwice),
                                           std::span<const ControlSpec>(noGroup), std::span<const ControlSpec>(noBuddy)})
        EXPECT_THROW(Bad{t}, std::logic_error);
}

TEST_F(TextsFixture, WorkingCopySavedByOkAndApplyOnly)
{
    struct Case {
        const char* what;
        int button;
        bool refuse;
        int result;
        bool saved;
    } cases[] = {
        {"OK", DialogIds::OK, false, QDialog::Accepted, true},
        {"Cancel", DialogIds::Cancel, false, QDialog::Rejected, false},
        {"refused OK", DialogIds::OK, true, QDialog::Rejected, false},
        {"Apply", DialogIds::Apply, false, QDialog::Rejected, true},
    };
    for (const Case& c : cases) {
        Record r{"old", 3, false};
        CTestDlg d;
        d.refuse = c.refuse;
        bool stillOpen = false;
        Answer answer([&](QDialog& dlg) {
            auto& t = static_cast<CTestDlg&>(dlg);
            EXPECT_EQ(t.FindControl<QLineEdit>(11)->text(), QStringLiteral("old")) << c.what;
            t.FindControl<QLineEdit>(11)->setText(QStringLiteral("new"));
            t.FindControl<QSpinBox>(12)->setValue(7);
            Click(t.FindControl<QCheckBox>(21));
            // The caller's record changes only when the dialog saves.
            EXPECT_EQ(r.name, "old") << c.what;
            Click(t.Control(c.button));
            stillOpen = t.result() == 0 && c.button != DialogIds::Cancel;
        });
        EXPECT_EQ(d.RunOn(r), c.result) << c.what;
        EXPECT_EQ(r == (Record{"new", 7, true}), c.saved) << c.what;
        EXPECT_EQ(r == (Record{"old", 3, false}), !c.saved) << c.what;
        EXPECT_EQ(stillOpen, c.refuse || c.button == DialogIds::Apply) << c.what;
        EXPECT_EQ(d.WorkingCopy().count, c.button == DialogIds::Cancel ? 3 : 7) << c.what;
    }
}

// A sheet of two pages on one record; the second page refuses a count over 50.
class CNamePage : public CPropertyPage<Record> {
public:
    CNamePage() : CPropertyPage<Record>(64002)
    {
        static const ControlSpec t[] = {{.id = 11, .kind = K::Edit}};
        BuildLayout(t);
    }
    void Load(const Record& r) override { FindControl<QLineEdit>(11)->setText(ToUi(r.name)); }
    bool Save(Record& r) override
    {
        r.name = FromUi(FindControl<QLineEdit>(11)->text());
        return true;
    }
};
class CCountPage : public CPropertyPage<Record> {
public:
    CCountPage() : CPropertyPage<Record>(64003)
    {
        static const ControlSpec t[] = {{.id = 12, .kind = K::Number, .maximum = 99}};
        BuildLayout(t);
    }
    void Load(const Record& r) override { FindControl<QSpinBox>(12)->setValue(r.count); }
    bool Save(Record& r) override
    {
        r.count = FindControl<QSpinBox>(12)->value();
        return r.count <= 50;
    }
};

TEST_F(TextsFixture, PropertySheetPagesShareTheWorkingCopy)
{
    SetDialogTextOverride(64002, 0, "&General");
    SetDialogTextOverride(64003, 0, "C&ount");
    Record r{"old", 3, false};
    CPropertySheet<Record> sheet(kTestDialog);
    auto* name = new CNamePage;
    auto* count = new CCountPage;
    sheet.AddPage(name);
    sheet.AddPage(count);
    EXPECT_EQ(sheet.Tabs()->tabText(0), QStringLiteral("&General"));
    EXPECT_EQ(sheet.Page(1), count);
    sheet.SetCurrentPage(0);
    Answer answer([&](QDialog&) {
        name->FindControl<QLineEdit>(11)->setText(QStringLiteral("new"));
        count->FindControl<QSpinBox>(12)->setValue(70);
        Click(sheet.Control(DialogIds::OK));
        // The count page refuses: it comes to the front and nothing is saved.
        EXPECT_EQ(sheet.CurrentPage(), 1);
        EXPECT_EQ(r.name, "old");
        count->FindControl<QSpinBox>(12)->setValue(40);
        Click(sheet.Control(DialogIds::OK));
    });
    EXPECT_EQ(sheet.RunOn(r), QDialog::Accepted);
    EXPECT_EQ(r, (Record{"new", 40, false}));
    EXPECT_EQ(sheet.CurrentPage(), 1);  // for the caller to open it there next time
}

// The Print and Prompt Input Data dialogs: table texts with their mnemonics,
// and the Print dialog's working copy of the label format.
TEST(MovedDialogs, TextsComeFromTheDialogTable)
{
    EnsureApplication();
    CPrnPrintDlg print;
    EXPECT_EQ(print.windowTitle(), QStringLiteral("Print"));
    EXPECT_EQ(print.FindControl<QLabel>(1725)->text(), QStringLiteral("&Quantity:"));
    EXPECT_EQ(print.FindControl<QLabel>(1725)->buddy(), print.Control(1701));
    EXPECT_EQ(print.FindControl<QCheckBox>(1704)->text(), QStringLiteral("Change &S/N After Printing"));
    EXPECT_EQ(print.FindControl<QPushButton>(1729)->text(), QStringLiteral("Pre&view"));
    EXPECT_EQ(print.FindControl<QPushButton>(DialogIds::OK)->text(), QStringLiteral("&Print"));

    std::vector<PromptInputEntry> entries(12);
    CPromptInputDlg prompt(entries);
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Prompt Input Data"));
    EXPECT_EQ(prompt.PreviousButton()->text(), QStringLiteral("&Previous"));
    EXPECT_EQ(prompt.NextButton(), prompt.Control(2021));
    EXPECT_EQ(prompt.Edit(3), prompt.Control(2003));
    EXPECT_EQ(prompt.FindControl<QGroupBox>(CPromptInputDlg::kFrame)->title(), QStringLiteral("Input Data"));

    SetDialogTextOverride(211, 1725, "&Menge:");
    CPrnPrintDlg translated;
    EXPECT_EQ(translated.FindControl<QLabel>(1725)->text(), QStringLiteral("&Menge:"));
    ClearDialogTextOverrides();
}

TEST(MovedDialogs, CancelAfterPageSetupLeavesTheLabelFormat)
{
    EnsureApplication();
    CMXDoc doc;
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nPrinterLanguage = 0;
    f.m_nOrientation = 1;
    f.m_nQuantity = 5;
    for (int button : {DialogIds::Cancel, DialogIds::OK}) {
        bool setupShown = false;
        Answer answer([&](QDialog& d) {
            if (auto* setup = qobject_cast<QPageSetupDialog*>(&d)) {
                setupShown = true;
                setup->printer()->setPageOrientation(QPageLayout::Landscape);
                setup->accept();
                return;
            }
            auto& dlg = static_cast<CPrnPrintDlg&>(d);
            Click(dlg.Control(1727));
            Click(dlg.Control(button));
        });
        CPrnPrintDlg dlg;
        dlg.m_pDoc = &doc;
        dlg.m_pLabelFormat = &f;
        EXPECT_EQ(dlg.DoModal(), button == DialogIds::OK ? 1 : 2);
        EXPECT_TRUE(setupShown);
        EXPECT_EQ(f.m_nOrientation, button == DialogIds::OK ? 2 : 1) << button;
        EXPECT_EQ(f.m_nQuantity, 5);
    }
}

}  // namespace
