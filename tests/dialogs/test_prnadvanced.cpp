// The Advanced Option sheet: which pages a label gets, the records written
// into settings 257, 258, 262 and 267 on OK (and nothing on Cancel), the
// database field chosen by its exact name, and the page-number font.
#include "dialogs/prnadvancedsheet.h"
#include "dialogs/prnpagedatabase.h"
#include "dialogs/prnpagenumpage.h"
#include "dialogs/printdlg.h"
#include "model/document.h"
#include "model/labelformat.h"
#include "model/mxapp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// These tests answer the option sheet in place of a user and then read the record strings that OK
// left in the label format's settings. RunSheet installs a modal dialog runner, lets the test's
// answer function work the controls, presses OK or Cancel and puts the previous runner back.
// Controls are reached through On by page id and control id, and are clicked through Click. Two
// tests write their own runner because one dialog opens another: the runner is then entered again
// while its first call is still waiting, and it tells the dialogs apart by type.
void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    // The arguments must outlive the application, which holds references to them and is never
    // deleted.
    static int argc = 1;
    static char name[] = "test_mx_dialogs";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

// The page of a dialog id in the sheet, or null.
CPageBase* PageOf(CSheetBase& sheet, unsigned dialogId)
{
    for (int i = 0; i < sheet.PageCount(); ++i)
        if (sheet.Page(i)->DialogId() == dialogId)
            return sheet.Page(i);
    return nullptr;
}

// The result is null when the sheet lacks the page or the page lacks the control. Callers use it
// unchecked, so they must ask only for pages the label gets: 230, for one, needs a record count of
// 0 or more.
template <class T>
T* On(CSheetBase& sheet, unsigned dialogId, int id)
{
    CPageBase* page = PageOf(sheet, dialogId);
    return page ? page->FindControl<T>(id) : nullptr;
}

// A click as the user's (the sheet is answered before it is ever shown).
void Click(QWidget* w)
{
    // Check boxes, radio buttons and push buttons all pass here. click() toggles and emits
    // clicked(), which setChecked() would not, and it does nothing on a disabled button.
    auto* b = qobject_cast<QAbstractButton*>(w);
    ASSERT_NE(b, nullptr);
    b->click();
}

// Returns what RunAdvancedOptions returns: true after OK, false after Cancel. The answer function
// runs before the button is pressed, so it sees the sheet as it opened and its changes are part of
// what OK stores.
bool RunSheet(CLabelFormat& f, int records, const std::function<void(CSheetBase&)>& answer, bool ok = true)
{
    ModalDialogRunner old = SetModalDialogRunner([&](QDialog& d) {
        // A font dialog that opens during the run is turned down at once, so it cannot be mistaken
        // for the sheet by the cast below.
        if (auto* font = qobject_cast<QFontDialog*>(&d))
            return int(QDialog::Rejected);
        auto& sheet = static_cast<CSheetBase&>(d);
        answer(sheet);
        Click(sheet.Control(ok ? DialogIds::OK : DialogIds::Cancel));
        return d.result();
    });
    const bool r = RunAdvancedOptions(f, records);
    SetModalDialogRunner(old);
    return r;
}

void SystemLabel(CLabelFormat& f)
{
    f.m_nPrinterLanguage = 0;
    // Each entry is an index, a carriage return and a name, and entries are parted by line feeds.
    // Qty2 stands before Qty on purpose of the lookup: a match on the beginning of the name would
    // stop at the wrong field.
    f.m_dataSource.fieldList = "0\rQty2\n1\rQty\n2\rName";
}

TEST(AdvancedOptions, PagesByPrinterAndDataSource)
{
    EnsureApplication();
    struct Case {
        int language;
        int records;
        std::vector<unsigned> pages;
    };
    // Language 1 drops pages 229 and 232, a record count of -1 drops page 230, and page 239 is
    // there in all four cases. The order of the ids is the order of the tabs.
    const Case cases[] = {
        {0, 5, {229, 232, 230, 239}},
        {0, -1, {229, 232, 239}},
        {1, 0, {230, 239}},
        {1, -1, {239}},  // a command-language label without a data source
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << " " << c.records);
        CLabelFormat f;
        f.m_nPrinterLanguage = c.language;
        std::vector<unsigned> shown;
        std::string title;
        RunSheet(f, c.records, [&](CSheetBase& s) {
            title = s.windowTitle().toStdString();
            EXPECT_TRUE(s.Control(DialogIds::Apply)->isHidden());
            for (int i = 0; i < s.PageCount(); ++i)
                shown.push_back(s.Page(i)->DialogId());
        }, false);
        // The title is set only inside the runner, so an empty one here would mean that no sheet
        // was opened.
        EXPECT_EQ(title, "Advanced Option");
        EXPECT_EQ(shown, c.pages);
    }
}

TEST(AdvancedOptions, OkWritesTheFourRecordsAndCancelNothing)
{
    EnsureApplication();
    const int oldUnit = MxApp().m_nUnit;
    // The unit is shared by the whole process. With 0 the lengths are typed in millimetres and
    // stored in hundredths: 20.5 becomes 2050. It is put back after the last run.
    MxApp().m_nUnit = 0;
    CLabelFormat f;
    SystemLabel(f);
    f.m_pageNumberStyle.face = "DejaVu Sans";
    // The same answer serves the Cancel and the OK run. Its clicks toggle, so it relies on Cancel
    // leaving the format untouched: boxes left checked by the first run would be switched off by
    // the second.
    const auto answer = [](CSheetBase& s) {
        Click(On<QCheckBox>(s, 229, 2620));
        On<QSpinBox>(s, 229, 2632)->setValue(5);
        On<QLineEdit>(s, 229, 2624)->setText("10");
        On<QLineEdit>(s, 229, 2625)->setText("20.5");
        Click(On<QRadioButton>(s, 229, 2627));
        // The comma in the text is written to the record as typed; the template is the last field,
        // so nothing after it can be displaced.
        On<QLineEdit>(s, 229, 2631)->setText("Page &P, of &T");
        Click(On<QCheckBox>(s, 229, 2634));

        Click(On<QCheckBox>(s, 232, 2720));
        auto* type = On<QComboBox>(s, 232, 2721);
        type->setCurrentIndex(3);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so
        // the test emits it. Type 3 has to come first, since the mark controls below are disabled
        // for other types such as 1.
        emit type->activated(3);
        Click(On<QCheckBox>(s, 232, 2724));
        On<QLineEdit>(s, 232, 2734)->setText("1.5");
        Click(On<QCheckBox>(s, 232, 2730));
        On<QLineEdit>(s, 232, 2731)->setText("3");

        Click(On<QCheckBox>(s, 230, 2650));
        // Position 1 in the list is Qty, which gives the name and the index in the expected record
        // 1,Qty,1,0,1.
        On<QComboBox>(s, 230, 2651)->setCurrentIndex(1);
        Click(On<QCheckBox>(s, 230, 2653));

        // The last digit of the control id is the flag's position in record 267: boxes 3000, 3002
        // and 3005 give 1,0,1,0,0,1.
        Click(On<QCheckBox>(s, 239, 3000));
        Click(On<QCheckBox>(s, 239, 3002));
        Click(On<QCheckBox>(s, 239, 3005));
    };
    EXPECT_FALSE(RunSheet(f, 3, answer, false));
    for (unsigned id : {257u, 258u, 262u, 267u})
        EXPECT_EQ(f.GetSetting(id), "") << id;
    // Cancel must also spare the page number style held in the format itself, not just the setting
    // strings.
    EXPECT_EQ(f.m_pageNumberStyle.enabled, 0);

    EXPECT_TRUE(RunSheet(f, 3, answer));
    MxApp().m_nUnit = oldUnit;
    // enabled, auto update, x, y, rotation, size, style, start number, face, template
    EXPECT_EQ(f.GetSetting(257), "1,1,1000,2050,1,900,0,5,DejaVu Sans,Page &P, of &T");
    EXPECT_EQ(f.m_pageNumberStyle.startNumber, 5);
    // from field, name, index, auto quantity, input first copy
    EXPECT_EQ(f.GetSetting(258), "1,Qty,1,0,1");
    EXPECT_EQ(f.GetSetting(262), "1|3|1|0|0|600|0|600|1|300|0|600|150");
    EXPECT_EQ(f.GetSetting(267), "1,0,1,0,0,1");
}

TEST(AdvancedOptions, UncheckedPagesKeepTheirValues)
{
    EnsureApplication();
    CLabelFormat f;
    SystemLabel(f);
    f.m_pageNumberStyle.Parse("1,1,700,800,2,1200,1,3,Serif,&P");
    f.SetSetting(262, "1|3|1|1|1|400|0|600|0|600|1|700|250");
    f.SetSetting(258, "0,Name,2,0,1");
    EXPECT_TRUE(RunSheet(f, 3, [](CSheetBase& s) {
        // The first click unchecks the box that the stored record had checked; position, size,
        // face and template must survive although their page is switched off.
        Click(On<QCheckBox>(s, 229, 2620));  // off: only the flag goes
        auto* type = On<QComboBox>(s, 232, 2721);
        type->setCurrentIndex(1);  // block split: the custom marks stay
        emit type->activated(1);
        EXPECT_FALSE(On<QCheckBox>(s, 232, 2724)->isEnabled());
        Click(On<QCheckBox>(s, 230, 2652));  // only the automatic record quantity
    }));
    EXPECT_EQ(f.GetSetting(257), "0,1,700,800,2,1200,1,3,Serif,&P");
    EXPECT_EQ(f.GetSetting(262), "1|1|1|1|1|400|0|600|0|600|1|700|250");
    EXPECT_EQ(f.GetSetting(258), "0,Name,2,1,1");
    // OK writes the flags record even when page 239 was not touched, as six zeros instead of
    // leaving the setting empty.
    EXPECT_EQ(f.GetSetting(267), "0,0,0,0,0,0");
}

TEST(AdvancedOptions, StoredFieldIsChosenByItsExactName)
{
    EnsureApplication();
    struct Case {
        const char* stored;
        int storedIndex;
        int selected;
        const char* afterOk;
    };
    // The stored index 7 lies beyond the three fields, so a selection can only come from the name.
    // After OK a found field brings its name and index from the list: qty,7 turns into Qty,1.
    const Case cases[] = {
        {"Qty", 7, 1, "1,Qty,1,0,0"},      // not the longer "Qty2" before it
        {"qty", 7, 1, "1,Qty,1,0,0"},      // without regard to case when no name is the same
        {"QTY2", 7, 0, "1,Qty2,0,0,0"},
        {"Gone", 7, -1, "1,Gone,7,0,0"},   // not in the list: nothing selected, OK keeps it
        {"", -1, 0, "1,Qty2,0,0,0"},       // none stored: the first field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        CLabelFormat f;
        SystemLabel(f);
        DatabaseCopyRecord r;
        r.copiesFromField = 1;
        r.fieldName = c.stored;
        r.fieldIndex = c.storedIndex;
        f.SetSetting(258, r.Format());
        RunSheet(f, 2, [&](CSheetBase& s) {
            auto* fields = On<QComboBox>(s, 230, 2651);
            EXPECT_EQ(fields->count(), 3);
            EXPECT_EQ(fields->currentIndex(), c.selected);
        });
        EXPECT_EQ(f.GetSetting(258), c.afterOk);
    }
}

TEST(AdvancedOptions, PageNumberFontStyleFromTheWeight)
{
    struct Case {
        int weight;
        bool italic;
        double points;
        int style, size;
    };
    // Only weight 700 gives the bold value 1, and italic adds 2, so bold italic is 3. Sizes are
    // hundredths of a point, rounded to tenths first: 9.25 becomes 9.3 and then 930.
    const Case cases[] = {
        {600, false, 10.5, 0, 1050},  // semi-bold is not bold
        {700, false, 12, 1, 1200},
        {700, true, 8, 3, 800},
        {800, false, 8, 0, 800},
        {400, true, 9.25, 2, 930},    // tenths of a point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPointSizeF(c.points);
        font.setWeight(QFont::Weight(c.weight));
        font.setItalic(c.italic);
        std::string face;
        // Neither start value is an expected result, so an output left unset fails the test.
        int size = 0, style = -1;
        CPrnPageNumPage::TakeChosenFont(font, face, size, style);
        EXPECT_EQ(face, "DejaVu Serif");
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(style, c.style);
    }
}

TEST(AdvancedOptions, PageNumberFontFromTheFontDialog)
{
    EnsureApplication();
    CLabelFormat f;
    SystemLabel(f);
    f.m_pageNumberStyle.enabled = 1;
    f.m_pageNumberStyle.face = "DejaVu Sans";
    f.m_pageNumberStyle.size = 1200;
    f.m_pageNumberStyle.style = 1;
    std::string faceLine, sizeLine, styleLine;
    QFont offered, chosen;
    // The sheet comes first; its font button opens the font dialog, which enters this runner a
    // second time before the click returns.
    ModalDialogRunner old = SetModalDialogRunner([&](QDialog& d) {
        if (auto* fd = qobject_cast<QFontDialog*>(&d)) {
            offered = fd->currentFont();
            QFont font(QStringLiteral("DejaVu Serif"));
            font.setPointSizeF(14);
            fd->setCurrentFont(font);
            fd->accept();
            // The chosen font is read back after accept() and compared by family, because the
            // system may substitute another one for the font asked for.
            chosen = fd->selectedFont();
            return d.result();
        }
        auto& s = static_cast<CSheetBase&>(d);
        EXPECT_EQ(On<QLabel>(s, 229, 2635)->text().toStdString(), "Name: DejaVu Sans");
        EXPECT_EQ(On<QLabel>(s, 229, 2636)->text().toStdString(), "Size: 12.0");
        EXPECT_EQ(On<QLabel>(s, 229, 2637)->text().toStdString(), "Style: Bold");
        Click(On<QPushButton>(s, 229, 2630));
        sizeLine = On<QLabel>(s, 229, 2636)->text().toStdString();
        Click(s.Control(DialogIds::OK));
        return d.result();
    });
    RunAdvancedOptions(f, -1);
    SetModalDialogRunner(old);
    // The dialog opened on the stored font.
    EXPECT_EQ(offered.family().toStdString(), "DejaVu Sans");
    EXPECT_DOUBLE_EQ(offered.pointSizeF(), 12.0);
    EXPECT_EQ(offered.weight(), QFont::Bold);
    EXPECT_EQ(f.m_pageNumberStyle.face, chosen.family().toStdString());
    EXPECT_EQ(f.m_pageNumberStyle.size, 1400);
    EXPECT_EQ(sizeLine, "Size: 14.0");
}

}  // namespace

namespace {

// The Print dialog's Setup and Advanced buttons: the label printer's page and
// the option sheet edit the dialog's copy; Print keeps what they wrote.
TEST(PrintDialogButtons, SetupAndAdvancedReachTheLabelThroughPrint)
{
    EnsureApplication();
    CMXDoc doc;
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_strPrinterName = "dpl";  // not in the catalogue: the label's own language decides
    f.m_nPrinterLanguage = 8;
    f.m_nDarkness = 3;
    f.m_nQuantity = 1;
    // Cancel goes first because it must leave darkness 3 and no flags record, so the OK round
    // starts from the same label.
    for (int button : {DialogIds::Cancel, DialogIds::OK}) {
        std::vector<std::string> seen;
        ModalDialogRunner old = SetModalDialogRunner([&](QDialog& d) {
            if (auto* print = qobject_cast<CPrnPrintDlg*>(&d)) {
                EXPECT_TRUE(print->Control(1728)->isEnabled());
                // Each click returns only after its sheet has been answered and closed, so both
                // edits are made before the print dialog gets its own button.
                Click(print->Control(1727));
                Click(print->Control(1728));
                Click(print->Control(button));
                return d.result();
            }
            auto& sheet = static_cast<CSheetBase&>(d);
            seen.push_back(sheet.windowTitle().toStdString());
            // The two sheets are told apart by the page they contain. Both are always closed with
            // OK, so the print dialog's button alone decides whether the label changes.
            if (CPageBase* setup = PageOf(sheet, 221))
                setup->FindControl<QScrollBar>(2151)->setValue(12);
            if (CPageBase* options = PageOf(sheet, 239))
                Click(options->FindControl<QCheckBox>(3001));
            Click(sheet.Control(DialogIds::OK));
            return d.result();
        });
        CPrnPrintDlg dlg;
        dlg.m_pDoc = &doc;
        dlg.m_pLabelFormat = &f;
        dlg.DoModal();
        SetModalDialogRunner(old);
        EXPECT_EQ(seen, (std::vector<std::string>{"Setup printer", "Advanced Option"}));
        EXPECT_EQ(f.m_nDarkness, button == DialogIds::OK ? 12 : 3) << button;
        EXPECT_EQ(f.GetSetting(267), button == DialogIds::OK ? "0,1,0,0,0,0" : "") << button;
    }
}

}  // namespace
