// The label printers' set-up pages: the speed lists from the catalogue entry,
// the darkness ranges, the Intermec clamps written on opening, and what OK
// and Cancel leave in the label format.
#include "dialogs/prnsetpagedmx.h"
#include "dialogs/prnsetpageintermec.h"
#include "dialogs/prnsetup.h"
#include "model/labelformat.h"
#include "model/mxapp.h"
#include "print/printer_info.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// These tests open the set-up pages of label printers with a printer entry and a label format made
// up for each case, check what the controls show, change some and compare the format after OK or
// Cancel. RunPage puts one page into a sheet and answers it through the modal dialog runner; the
// Intermec clamp test goes through RunLabelPrinterSetup instead, to cover the sheet's titles and
// result. A page gets its printer, if any, before the sheet runs, because the lists are filled
// when it opens. List positions are checked against stored numbers throughout, so reordering a
// list changes the meaning of saved labels.
void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    // Static storage keeps the arguments valid for the application object, which refers to them
    // until the process ends.
    static int argc = 1;
    static char name[] = "test_mx_dialogs";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

CPrinterInfo Printer(int minSpeed, int maxSpeed, int lock = 0)
{
    CPrinterInfo p;
    p.m_strPrinterName = "label";
    // Speeds are in tenths of an inch per second: 10 is listed as 1.0 inch/s.
    p.m_nSpeedMin = minSpeed;
    p.m_nSpeedMax = maxSpeed;
    p.m_nMediaMethodLock = lock;
    return p;
}

std::vector<std::string> Items(QComboBox* box)
{
    std::vector<std::string> out;
    for (int i = 0; i < box->count(); ++i)
        out.push_back(box->itemText(i).toStdString());
    return out;
}

// Runs one page in a sheet, answering it with `answer`; the sheet's result.
int RunPage(CPrnSetPage* page, CLabelFormat& format, const std::function<void(CPrnSetPage&, QDialog&)>& answer)
{
    // The runner uses the page and the answer by reference, so it is valid only during this call
    // and the previous runner is restored before returning. Callers create the page with new for a
    // single run and do not touch it afterwards.
    ModalDialogRunner old = SetModalDialogRunner([&](QDialog& d) {
        answer(*page, d);
        return d.result();
    });
    CPropertySheet<CLabelFormat> sheet(page->DialogId());
    sheet.AddPage(page);
    const int r = sheet.RunOn(format);
    SetModalDialogRunner(old);
    return r;
}

void Press(QDialog& d, int id)
{
    // The cast holds because the dialogs answered here are property sheets, which find their
    // buttons by id.
    QTest::mouseClick(static_cast<CDialogBase&>(d).Control(id), Qt::LeftButton);
}

TEST(PrinterSetupPages, WhichSetupALanguageOpens)
{
    // Only 7 leads to the Intermec page. No widget is involved, so this test needs no application
    // object.
    for (int lang : {0, 1, 2, 3, 4, 6, 9, 10, 11, 14, 15, 16, 17, 19, 100})
        EXPECT_EQ(PrinterSetupKindOf(lang), PrinterSetupKind::SystemDialog) << lang;
    EXPECT_EQ(PrinterSetupKindOf(7), PrinterSetupKind::IntermecPage);
    for (int lang : {5, 8, 12, 13, 18, 101})
        EXPECT_EQ(PrinterSetupKindOf(lang), PrinterSetupKind::DplPage) << lang;
}

TEST(PrinterSetupPages, DplSpeedListFromTheCatalogueRange)
{
    EnsureApplication();
    struct Case {
        const char* what;
        bool inCatalogue;
        int min, max, stored;
        std::vector<std::string> items;
        int selected;
        int afterOk;
    };
    // The list runs from the lowest to the highest speed in steps of 5 tenths, both ends included:
    // (60 - 10) / 5 + 1 = 11 entries.
    const std::vector<std::string> tenToSixty = {"1.0 inch/s", "1.5 inch/s", "2.0 inch/s", "2.5 inch/s",
                                                 "3.0 inch/s", "3.5 inch/s", "4.0 inch/s", "4.5 inch/s",
                                                 "5.0 inch/s", "5.5 inch/s", "6.0 inch/s"};
    const Case cases[] = {
        {"between two steps", true, 10, 60, 27, tenToSixty, 3, 25},
        {"first", true, 10, 60, 10, tenToSixty, 0, 10},
        {"last", true, 10, 60, 60, tenToSixty, 10, 60},
        // OK with nothing selected keeps the stored speed.
        {"below the range", true, 10, 60, 7, tenToSixty, -1, 7},
        {"above the range", true, 10, 60, 70, tenToSixty, -1, 70},
        {"range 0, 0", true, 0, 0, 0, {"0.0 inch/s"}, 0, 0},
        {"not in the catalogue", false, 10, 60, 30, {}, -1, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPrinterInfo printer = Printer(c.min, c.max);
        CLabelFormat f;
        f.m_nSpeed = c.stored;
        auto* page = new CPrnSetPageDmx;
        // Without a printer entry the speed list stays empty, and OK must then keep the stored
        // speed.
        if (c.inCatalogue)
            page->SetPrinter(&printer);
        const int r = RunPage(page, f, [&](CPrnSetPage& p, QDialog& d) {
            auto* speed = p.FindControl<QComboBox>(2150);
            EXPECT_EQ(Items(speed), c.items);
            // A stored 27 selects (27 - 10) / 5 = 3, and OK writes back 10 + 3 * 5 = 25. For 7 the
            // bare division would also give a valid position, (7 - 10) / 5 = 0, so the range has
            // to be checked before dividing.
            EXPECT_EQ(speed->currentIndex(), c.selected);
            Press(d, DialogIds::OK);
        });
        EXPECT_EQ(r, QDialog::Accepted);
        EXPECT_EQ(f.m_nSpeed, c.afterOk);
    }
}

TEST(PrinterSetupPages, BtpPrinterLocksTheMediaMethodAndStoresTheChosenSpeed)
{
    EnsureApplication();
    CPrinterInfo printer;
    printer.m_strPrinterName = "btp";
    printer.m_strDriverName = "BY BTP-2200E";
    // The driver name alone supplies the language, the speed range and the media lock here; the
    // test sets none of them.
    printer.DetectPrinterLanguage();
    ASSERT_EQ(printer.m_nLanguage, 8);
    EXPECT_EQ(PrinterSetupKindOf(printer.m_nLanguage), PrinterSetupKind::DplPage);
    CLabelFormat f;
    f.m_nSpeed = 40;
    // Bit 0 is the serial flag and the media method starts at bit 2, so the stored value is 1 + 8
    // = 9.
    f.m_nFormatFlags = 1 | (2 << 2);  // transfer, and the serial flag
    auto* page = new CPrnSetPageDmx;
    page->SetPrinter(&printer);
    RunPage(page, f, [](CPrnSetPage& p, QDialog& d) {
        auto* speed = p.FindControl<QComboBox>(2150);
        EXPECT_EQ(Items(speed), (std::vector<std::string>{"3.5 inch/s", "4.0 inch/s", "4.5 inch/s", "5.0 inch/s",
                                                          "5.5 inch/s"}));
        auto* media = p.FindControl<QComboBox>(2157);
        // The lock disables the list and shows Printer Default, although the label had stored
        // method 2.
        EXPECT_FALSE(media->isEnabled());
        EXPECT_EQ(media->currentText().toStdString(), "Printer Default");
        speed->setCurrentIndex(2);
        Press(d, DialogIds::OK);
    });
    // The range starts at 35, so position 2 stands for 35 + 2 * 5 = 45.
    EXPECT_EQ(f.m_nSpeed, 45);
    // OK writes the locked method 0 into its bits and keeps the serial flag: 9 becomes 1.
    EXPECT_EQ(f.m_nFormatFlags, 1);  // media method: Printer Default
}

TEST(PrinterSetupPages, DarknessRangesAndScrollSteps)
{
    EnsureApplication();
    struct Case {
        bool intermec;
        int stored, shown;
        QAbstractSlider::SliderAction action;
        int afterAction;
    };
    // A page step moves by 1 just as a single step does, and neither passes the ends. A stored
    // value outside the Intermec range is shown at the nearest end first: 15 appears as 10, and
    // one step down gives 9.
    const Case cases[] = {
        {false, 0, 0, QAbstractSlider::SliderSingleStepSub, 0},
        {false, 0, 0, QAbstractSlider::SliderPageStepAdd, 1},
        {false, 30, 30, QAbstractSlider::SliderSingleStepAdd, 30},
        {false, 29, 29, QAbstractSlider::SliderPageStepAdd, 30},
        {false, 15, 15, QAbstractSlider::SliderPageStepSub, 14},
        {true, -10, -10, QAbstractSlider::SliderSingleStepSub, -10},
        {true, 10, 10, QAbstractSlider::SliderPageStepAdd, 10},
        {true, 15, 10, QAbstractSlider::SliderSingleStepSub, 9},
        {true, -25, -10, QAbstractSlider::SliderPageStepAdd, -9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.intermec ? "intermec " : "dpl ") << c.stored << " " << int(c.action));
        CPrinterInfo printer = Printer(20, 40);
        CLabelFormat f;
        f.m_nDarkness = c.stored;
        // Speed 20 is in the lists of both kinds of page, so the cases differ in darkness only.
        f.m_nSpeed = 20;
        CPrnSetPage* page = c.intermec ? static_cast<CPrnSetPage*>(new CPrnSetPageIntermec)
                                       : static_cast<CPrnSetPage*>(new CPrnSetPageDmx);
        page->SetPrinter(&printer);
        const int numberId = c.intermec ? 2857 : 2152;
        RunPage(page, f, [&](CPrnSetPage& p, QDialog& d) {
            QScrollBar* bar = p.FindControl<QScrollBar>(c.intermec ? 2851 : 2151);
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->minimum(), c.intermec ? -10 : 0);
            EXPECT_EQ(bar->maximum(), c.intermec ? 10 : 30);
            EXPECT_EQ(bar->value(), c.shown);
            EXPECT_EQ(p.FindControl<QLabel>(numberId)->text().toInt(), c.shown);
            // triggerAction() takes the path of a user's click on the arrows or the trough, so the
            // limits and the step sizes of the bar itself are tested.
            bar->triggerAction(c.action);
            // The number beside the bar has to follow at once, before OK is pressed.
            EXPECT_EQ(p.FindControl<QLabel>(numberId)->text().toInt(), c.afterAction);
            Press(d, DialogIds::OK);
        });
        EXPECT_EQ(f.m_nDarkness, c.afterAction);
    }
}

TEST(PrinterSetupPages, IntermecClampsOnOpeningEvenWhenCancelled)
{
    EnsureApplication();
    struct Case {
        int darkness, speed;
        int keptDarkness, keptSpeed, selected;
    };
    // The list holds 2.0 to 8.0 in whole steps, so 50 selects (50 - 20) / 10 = 3. A speed below 20
    // is raised to 20, but one above 80 is not lowered: 95 selects nothing and stays.
    const Case cases[] = {
        {15, 5, 10, 20, 0},    // both clamped
        {-12, 50, -10, 50, 3}, // 5.0 inch/s
        {3, 80, 3, 80, 6},     // the last entry
        {0, 95, 0, 95, -1},    // beyond the list: nothing selected, kept on OK too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.darkness << " " << c.speed);
        CLabelFormat f;
        // With no catalogue entry behind the name, the tab still shows it and the Intermec speed
        // list is still filled.
        f.m_strPrinterName = "not in the catalogue";
        f.m_nDarkness = c.darkness;
        f.m_nSpeed = c.speed;
        ModalDialogRunner old = SetModalDialogRunner([&](QDialog& d) {
            auto& sheet = static_cast<CSheetBase&>(d);
            EXPECT_EQ(sheet.windowTitle().toStdString(), "Setup printer");
            EXPECT_EQ(sheet.Tabs()->tabText(0).toStdString(), "not in the catalogue Printer Setup");
            EXPECT_TRUE(sheet.Control(DialogIds::Apply)->isHidden());
            auto* speed = sheet.Page(0)->FindControl<QComboBox>(2850);
            EXPECT_EQ(speed->count(), 7);
            EXPECT_EQ(speed->itemText(0).toStdString(), "2.0 inch/s");
            EXPECT_EQ(speed->itemText(6).toStdString(), "8.0 inch/s");
            EXPECT_EQ(speed->currentIndex(), c.selected);
            QTest::mouseClick(sheet.Control(DialogIds::Cancel), Qt::LeftButton);
            return d.result();
        });
        // The result is false for Cancel, yet the clamped values stay in the format, because they
        // are written when the page opens and not by OK.
        EXPECT_FALSE(RunLabelPrinterSetup(f, PrinterSetupKind::IntermecPage));
        SetModalDialogRunner(old);
        EXPECT_EQ(f.m_nDarkness, c.keptDarkness);
        EXPECT_EQ(f.m_nSpeed, c.keptSpeed);
    }
}

TEST(PrinterSetupPages, ListsOffsetsAndCancel)
{
    EnsureApplication();
    const int oldUnit = MxApp().m_nUnit;
    // The unit applies to the whole process and must stay at inches until the second run has
    // stored its offsets; it is put back after that.
    MxApp().m_nUnit = 1;  // inches
    CPrinterInfo printer = Printer(20, 60);
    CLabelFormat f;
    f.m_nSpeed = 30;
    f.m_nDarkness = 12;
    f.m_nLabelSensor = 2;
    f.m_nAfterPrint = 1;
    // 2540 / 2540.2 is 0.9999, which two decimals show as 1.00.
    f.m_nTopOffset = 2540;  // 1 inch is 2540.2 units
    f.m_nTearOffset = 0;
    f.m_nFormatFlags = 1 | (1 << 2);
    CLabelFormat before;
    // The copy is taken before the page opens, so the comparison after Cancel also catches
    // anything written on opening.
    before.CopyFrom(f);

    // Cancel writes nothing.
    auto* page = new CPrnSetPageDmx;
    page->SetPrinter(&printer);
    RunPage(page, f, [](CPrnSetPage& p, QDialog& d) {
        EXPECT_EQ(Items(p.FindControl<QComboBox>(2153)),
                  (std::vector<std::string>{"Printer Default", "Continue paper", "Label Gap", "Label Mark"}));
        EXPECT_EQ(Items(p.FindControl<QComboBox>(2154)),
                  (std::vector<std::string>{"Printer Default", "Tear Off", "Auto Peel Off"}));
        EXPECT_EQ(Items(p.FindControl<QComboBox>(2157)),
                  (std::vector<std::string>{"Printer Default", "Direct Transfer", "Transfer"}));
        // With Printer Default at position 0 the stored number is the list position: sensor 2
        // shows Label Gap.
        EXPECT_EQ(p.FindControl<QComboBox>(2153)->currentIndex(), 2);
        EXPECT_EQ(p.FindControl<QComboBox>(2154)->currentIndex(), 1);
        EXPECT_EQ(p.FindControl<QComboBox>(2157)->currentIndex(), 1);
        EXPECT_EQ(p.FindControl<QLineEdit>(2155)->text().toStdString(), "1.00");
        EXPECT_EQ(p.FindControl<QLabel>(2158)->text().toStdString(), "in");
        EXPECT_EQ(p.FindControl<QLabel>(2159)->text().toStdString(), "in");
        // Two controls are changed before Cancel so that there is something to discard.
        p.FindControl<QComboBox>(2153)->setCurrentIndex(3);
        p.FindControl<QScrollBar>(2151)->setValue(20);
        Press(d, DialogIds::Cancel);
    });
    EXPECT_TRUE(f.IsEqual(before));

    // OK: every field, the offsets typed in inches and stored in hundredths of a millimetre.
    page = new CPrnSetPageDmx;
    page->SetPrinter(&printer);
    RunPage(page, f, [](CPrnSetPage& p, QDialog& d) {
        // The range starts at 20, so position 4 is 20 + 4 * 5 = 40.
        p.FindControl<QComboBox>(2150)->setCurrentIndex(4);  // 4.0 inch/s
        p.FindControl<QComboBox>(2153)->setCurrentIndex(3);
        p.FindControl<QComboBox>(2154)->setCurrentIndex(2);
        p.FindControl<QComboBox>(2157)->setCurrentIndex(2);
        p.FindControl<QScrollBar>(2151)->setValue(20);
        p.FindControl<QLineEdit>(2155)->setText("0.5");
        p.FindControl<QLineEdit>(2156)->setText("2");
        Press(d, DialogIds::OK);
    });
    MxApp().m_nUnit = oldUnit;
    EXPECT_EQ(f.m_nSpeed, 40);
    EXPECT_EQ(f.m_nLabelSensor, 3);
    EXPECT_EQ(f.m_nAfterPrint, 2);
    // Only the media bits change, from 1 to 2; the serial flag in bit 0 is carried over.
    EXPECT_EQ(f.m_nFormatFlags, 1 | (2 << 2));
    EXPECT_EQ(f.m_nDarkness, 20);
    // 0.5 * 2540.2 is 1270.1 and 2 * 2540.2 is 5080.4; both are stored as whole units.
    EXPECT_EQ(f.m_nTopOffset, 1270);   // 0.5 x 25.402 mm
    EXPECT_EQ(f.m_nTearOffset, 5080);  // 2 x 25.402 mm

    // The Intermec lists have no "Printer Default"; a stored position beyond them selects nothing and stays.
    f.m_nLabelSensor = 3;
    f.m_nAfterPrint = 0;
    f.m_nFormatFlags = 1 | (1 << 2);
    auto* ipl = new CPrnSetPageIntermec;
    RunPage(ipl, f, [](CPrnSetPage& p, QDialog& d) {
        EXPECT_EQ(Items(p.FindControl<QComboBox>(2852)), (std::vector<std::string>{"Direct Transfer", "Transfer"}));
        EXPECT_EQ(Items(p.FindControl<QComboBox>(2853)),
                  (std::vector<std::string>{"Continue paper", "Label Gap", "Label Mark"}));
        EXPECT_EQ(Items(p.FindControl<QComboBox>(2854)), (std::vector<std::string>{"Tear Off", "Auto Peel Off"}));
        EXPECT_EQ(p.FindControl<QComboBox>(2853)->currentIndex(), -1);
        EXPECT_EQ(p.FindControl<QComboBox>(2852)->currentIndex(), 1);
        Press(d, DialogIds::OK);
    });
    // OK with nothing selected must not write -1 or a default over the stored number.
    EXPECT_EQ(f.m_nLabelSensor, 3);
    EXPECT_EQ(f.m_nAfterPrint, 0);
    EXPECT_EQ(f.m_nFormatFlags, 1 | (1 << 2));
}

}  // namespace
