// The label setup pages on their own (no printer installed: the label keeps
// its printer): lengths in inches, the offsets of a label printer, the block
// page's ranges, the status line's cut, and a label printer's empty pages.
#include "dialogs/blockpage.h"
#include "dialogs/labelpage.h"
#include "dialogs/labelsetupsheet.h"
#include "dialogs/otherpage.h"
#include "model/mxapp.h"
#include "print/printerlist.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_mx_dialogs";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

void Type(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    emit edit->textEdited(text);
}

struct UnitScope {
    int old = MxApp().m_nUnit;
    explicit UnitScope(int unit) { MxApp().m_nUnit = unit; }
    ~UnitScope() { MxApp().m_nUnit = old; }
};

TEST(LabelSetupPages, InchesOffsetsBlocksAndTheStatusLine)
{
    EnsureApplication();
    MxPrinters().RemoveAll();
    UnitScope inches(1);
    CLabelFormat f;
    f.m_strPrinterName = "Shop floor printer of another building, far away";
    f.m_strLabelName = "A label name long enough to pass the cut";
    f.m_nPrinterLanguage = 0;
    f.m_nLabelWidth = 10000;
    CLabelFormatSheet sheet;
    sheet.Open(f);
    sheet.SetCurrentPage(CLabelFormatSheet::PageLabel);
    auto* label = sheet.SetupPage(CLabelFormatSheet::PageLabel);
    EXPECT_EQ(label->FindControl<QLineEdit>(1009)->text(), "3.94");
    EXPECT_TRUE(sheet.StatusText().endsWith("...")) << sheet.StatusText().toStdString();
    EXPECT_EQ(sheet.StatusText().size(), 63);
    Type(label->FindControl<QLineEdit>(1009), "1");
    EXPECT_EQ(sheet.Format().m_nLabelWidth, 2540);  // 25.402 mm to the inch, cut to the LabelUnit

    // Other page: through the system driver a negative offset is stored as typed.
    sheet.SetCurrentPage(CLabelFormatSheet::PageOther);
    auto* other = static_cast<CLabelOtherPage*>(sheet.SetupPage(CLabelFormatSheet::PageOther));
    auto* left = other->FindControl<QLineEdit>(1023);
    left->setText("-0.1");
    other->OnOffsetDone(1023);
    EXPECT_EQ(sheet.Format().m_nOffsetX, -254);

    // Block page: counts above 0, gaps from 0.
    sheet.SetCurrentPage(CLabelFormatSheet::PageBlock);
    auto* block = sheet.SetupPage(CLabelFormatSheet::PageBlock);
    block->FindControl<QCheckBox>(2700)->click();
    EXPECT_EQ(sheet.Format().m_blockLayout.enabled, 1);
    LabelBlockLayout& b = sheet.Format().m_blockLayout;
    struct Case {
        int id;
        const char* text;
        int LabelBlockLayout::*field;
        int expected;
    } cases[] = {{2702, "2", &LabelBlockLayout::rowsPerBlock, 2},
                 {2702, "0", &LabelBlockLayout::rowsPerBlock, 2},
                 {2704, "x", &LabelBlockLayout::columnsPerBlock, 1},
                 {2703, "0", &LabelBlockLayout::blockVGap, 0},
                 {2705, "-1", &LabelBlockLayout::blockHGap, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Type(block->FindControl<QLineEdit>(c.id), c.text);
        EXPECT_EQ(b.*c.field, c.expected);
    }

    // A label printer: no rows, no blocks, offsets of 0 or more.
    sheet.Format().m_nPrinterLanguage = 1;
    sheet.Format().SetSetting(259, "");
    sheet.SetCurrentPage(CLabelFormatSheet::PageLabel);
    EXPECT_TRUE(label->FindControl<QLineEdit>(1015)->text().isEmpty());
    sheet.SetCurrentPage(CLabelFormatSheet::PageBlock);
    EXPECT_FALSE(block->Control(2700)->isEnabled());
    EXPECT_TRUE(block->FindControl<QLineEdit>(2702)->text().isEmpty());
    EXPECT_EQ(sheet.Format().m_blockLayout.rowsPerBlock, 2) << "the layout is kept";
    sheet.SetCurrentPage(CLabelFormatSheet::PageOther);
    left->setText("-0.1");
    other->OnOffsetDone(1023);
    EXPECT_EQ(sheet.Format().m_nOffsetX, 0);
    EXPECT_EQ(left->text(), "0");
    EXPECT_FALSE(other->Control(1021)->isEnabled());
    // Back on a sheet, the rows show again.
    sheet.Format().m_nPrinterLanguage = 0;
    sheet.SetCurrentPage(CLabelFormatSheet::PageLabel);
    EXPECT_EQ(label->FindControl<QLineEdit>(1015)->text(), QString::number(sheet.Format().m_nRows));
}

}  // namespace
