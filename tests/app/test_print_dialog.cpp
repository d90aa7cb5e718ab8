// The Print dialog under the offscreen platform: what it shows for label and
// office printers, data sources, and what Print, Preview and Cancel leave in
// the label format.
#include "app/platformui.h"
#include "dialogs/printdlg.h"
#include "app_support.h"
#include "model/document.h"
#include "model/labelformat.h"
#include "platform/devmode.h"

#include <QCheckBox>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Runner {
    explicit Runner(std::function<void(CPrnPrintDlg&)> answer)
    {
        m_old = SetModalDialogRunner([answer](QDialog& d) {
            auto* dlg = qobject_cast<CPrnPrintDlg*>(&d);
            if (!dlg)
                return int(QDialog::Rejected);
            answer(*dlg);
            return d.result();
        });
    }
    ~Runner() { SetModalDialogRunner(m_old); }
    ModalDialogRunner m_old;
};

QSpinBox* Spin(CPrnPrintDlg& d, int id) { return qobject_cast<QSpinBox*>(d.Control(id)); }
QCheckBox* Check(CPrnPrintDlg& d, int id) { return qobject_cast<QCheckBox*>(d.Control(id)); }
QPushButton* Button(CPrnPrintDlg& d, int id) { return qobject_cast<QPushButton*>(d.Control(id)); }

void Type(QSpinBox* box, const char* text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::fromLatin1(text));
}

int RunDialog(CMXDoc& doc, const std::function<void(CPrnPrintDlg&)>& answer, int* toFile = nullptr)
{
    Runner runner(answer);
    CPrnPrintDlg dlg;
    dlg.m_pDoc = &doc;
    dlg.m_pLabelFormat = &doc.GetLabelFormat();
    const int r = dlg.DoModal();
    if (toFile)
        *toFile = dlg.m_bPrintToFile;
    return r;
}

TEST(PrintDialog, LabelPrinterQuantitiesReachTheLabelFormat)
{
    mxapptest::EnsureApplication();
    CMXDoc doc;
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nPrinterLanguage = 1;
    f.m_strPrinterName = "zebra";
    f.m_nQuantity = 0;
    f.m_nCopies = 2;
    f.m_nStartRecord = 1;
    f.m_nFormatFlags = 1;
    int toFile = -1;
    const int r = RunDialog(doc, [](CPrnPrintDlg& d) {
        // A command-language printer: no preview, label box, repeat or page number.
        EXPECT_TRUE(d.Control(1729)->isHidden());
        EXPECT_TRUE(d.Control(1707)->isHidden());
        EXPECT_TRUE(d.Control(1714)->isHidden());
        EXPECT_TRUE(d.Control(1720)->isHidden());
        EXPECT_TRUE(d.Control(1722)->isHidden());
        EXPECT_FALSE(d.Control(1711)->isHidden());
        // Without a data source the record line and start record are hidden.
        EXPECT_TRUE(d.Control(1712)->isHidden());
        EXPECT_TRUE(d.Control(1708)->isHidden());
        EXPECT_EQ(qobject_cast<QLabel*>(d.Control(1703))->text(), QStringLiteral("zebra"));
        EXPECT_EQ(Spin(d, 1701)->value(), 1);  // quantity 0 shows 1
        EXPECT_EQ(Spin(d, 1705)->value(), 2);
        EXPECT_TRUE(Check(d, 1704)->isChecked());
        Type(Spin(d, 1701), "25");
        Type(Spin(d, 1705), "3");
        QTest::mouseClick(Check(d, 1704), Qt::LeftButton);
        QTest::mouseClick(Check(d, 1711), Qt::LeftButton);
        QTest::mouseClick(Check(d, 1717), Qt::LeftButton);
        QTest::mouseClick(Button(d, 1), Qt::LeftButton);
    }, &toFile);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(f.m_nQuantity, 25);
    EXPECT_EQ(f.m_nCopies, 3);
    EXPECT_EQ(f.m_nStartRecord, 1);  // no data source: it stays 1
    EXPECT_EQ(f.m_nFormatFlags & 1, 0);
    EXPECT_EQ(f.GetSetting(264), "Y");
    EXPECT_EQ(toFile, 1);
}

TEST(PrintDialog, StartRecordWithinTheRecords)
{
    mxapptest::EnsureApplication();
    struct Case {
        int records;
        int stored;
        const char* typed;
        int expected;
        const char* line;
    } cases[] = {
        {10, 4, "7", 7, "Total 10 record(s)"},
        {10, 4, "25", 2, "Total 10 record(s)"},   // 25 is beyond the range: the box keeps "2"
        {10, 15, nullptr, 10, "Total 10 record(s)"},
        {0, 3, nullptr, 1, "Database open error."},
        {-1, 0, nullptr, 1, "Not Use Database"},
    };
    for (const Case& c : cases) {
        CMXDoc doc;
        doc.m_nRecordCount = c.records;
        CLabelFormat& f = doc.GetLabelFormat();
        f.m_nPrinterLanguage = 1;
        f.m_nStartRecord = c.stored;
        f.m_nQuantity = 1;
        const int r = RunDialog(doc, [&c](CPrnPrintDlg& d) {
            EXPECT_EQ(qobject_cast<QLabel*>(d.Control(1712))->text(), QString::fromLatin1(c.line)) << c.records;
            EXPECT_EQ(d.Control(1708)->isHidden(), c.records <= 0) << c.records;
            if (c.typed)
                Type(Spin(d, 1708), c.typed);
            QTest::mouseClick(Button(d, 1), Qt::LeftButton);
        });
        EXPECT_EQ(r, 1);
        EXPECT_EQ(f.m_nStartRecord, c.expected) << c.records << " " << (c.typed ? c.typed : "");
    }
}

TEST(PrintDialog, OfficePrinterPreviewAndCancel)
{
    mxapptest::EnsureApplication();
    CMXDoc doc;
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nPrinterLanguage = 0;
    f.m_nRows = 3;
    f.m_nColumns = 4;
    f.m_nQuantity = 0;
    f.m_nRepeat = 1;
    f.m_nFormatFlags = 1;
    f.m_pageNumberStyle.enabled = 1;
    f.m_pageNumberStyle.startNumber = 4;
    int r = RunDialog(doc, [](CPrnPrintDlg& d) {
        EXPECT_FALSE(d.Control(1729)->isHidden());
        EXPECT_TRUE(d.Control(1711)->isHidden());
        EXPECT_FALSE(d.Control(1714)->isHidden());
        EXPECT_FALSE(d.Control(1720)->isHidden());
        EXPECT_EQ(Spin(d, 1701)->value(), 12);  // quantity 0: a full page
        EXPECT_EQ(Spin(d, 1720)->value(), 4);
        Type(Spin(d, 1714), "2");
        Type(Spin(d, 1720), "9");
        QTest::mouseClick(Check(d, 1707), Qt::LeftButton);
        QTest::mouseClick(Button(d, 1729), Qt::LeftButton);
    });
    EXPECT_EQ(r, CPrnPrintDlg::kResultPreview);
    EXPECT_EQ(f.m_nQuantity, 12);
    EXPECT_EQ(f.m_nRepeat, 2);
    EXPECT_EQ(f.m_nFormatFlags & 2, 2);
    EXPECT_EQ(f.m_pageNumberStyle.startNumber, 9);

    // Cancel leaves the label format alone.
    r = RunDialog(doc, [](CPrnPrintDlg& d) {
        Type(Spin(d, 1701), "99");
        Type(Spin(d, 1714), "7");
        QTest::mouseClick(Button(d, 2), Qt::LeftButton);
    });
    EXPECT_EQ(r, 2);
    EXPECT_EQ(f.m_nQuantity, 12);
    EXPECT_EQ(f.m_nRepeat, 2);
}

TEST(PrintDialog, SetupUnavailableByTheLabelsOption)
{
    mxapptest::EnsureApplication();
    CMXDoc doc;
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nPrinterLanguage = 0;
    PrinterOptionRecord options;
    options.driverDefaultSetup = 1;
    f.SetSetting(267, options.Format());
    RunDialog(doc, [](CPrnPrintDlg& d) {
        EXPECT_FALSE(d.Control(1727)->isEnabled());
        QTest::mouseClick(Button(d, 2), Qt::LeftButton);
    });
}

TEST(PrintDialog, PageSetupWritesTheDevModesPublicFields)
{
    mxapptest::EnsureApplication();
    CLabelFormat f;
    f.m_nPrinterLanguage = 0;
    DevModeBlock dm = DevModeBlock::Create("office", 0);
    dm.SetOrientation(1);
    dm.SetPaperSize(9);
    dm.SetCopies(1);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    SeedPrinterFromDevMode(printer, dm, f);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    // What a page set-up would choose: a custom 100 x 150 mm page, landscape, 2 copies.
    printer.setPageSize(QPageSize(QSizeF(100, 150), QPageSize::Millimeter, QStringLiteral("Custom"),
                                  QPageSize::ExactMatch));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setCopyCount(2);
    WritePrinterToDevMode(printer, dm, f);
    EXPECT_EQ(dm.Orientation(), 2);
    EXPECT_EQ(dm.PaperSize(), 256);
    EXPECT_EQ(dm.PaperWidth(), 1000);
    EXPECT_EQ(dm.PaperLength(), 1500);
    EXPECT_EQ(dm.Copies(), 2);
    EXPECT_EQ(dm.Fields() & (DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_COPIES),
              DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_COPIES);
    EXPECT_EQ(f.m_nPaperCode, 256);
    EXPECT_EQ(f.m_nOrientation, 2);
    EXPECT_EQ(f.m_nPageWidth, 10000);
    EXPECT_EQ(f.m_nPageHeight, 15000);
    // Back to Letter: the custom length and width are no longer marked.
    printer.setPageSize(QPageSize(QPageSize::Letter));
    WritePrinterToDevMode(printer, dm, f);
    EXPECT_EQ(dm.PaperSize(), 1);
    EXPECT_EQ(dm.Fields() & (DM_PAPERWIDTH | DM_PAPERLENGTH), 0u);
    // Seeded back from the DEVMODE.
    QPrinter again(QPrinter::HighResolution);
    again.setOutputFormat(QPrinter::PdfFormat);
    SeedPrinterFromDevMode(again, dm, f);
    EXPECT_EQ(again.pageLayout().pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(again.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(again.copyCount(), 2);
}

}  // namespace
