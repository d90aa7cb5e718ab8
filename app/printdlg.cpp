#include "app/printdlg.h"

#include "app/platformui.h"
#include "model/document.h"
#include "model/labelformat.h"
#include "model/labelsettings.h"
#include "model/mxapp.h"
#include "platform/devmode.h"
#include "platform/numbers.h"
#include "print/printerlist.h"
#include "print/prndriver.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kCustomPaper = 256;
}

template <class T>
T* CPrnPrintDlg::Add(int id, T* widget)
{
    widget->setObjectName(QString::number(id));
    m_controls[id] = widget;
    return widget;
}

CPrnPrintDlg::CPrnPrintDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Print"));
    auto* grid = new QGridLayout;
    auto spin = [&](int id, int labelId, const char* text, int row, int max) {
        auto* label = Add(labelId, new QLabel(QString::fromUtf8(text).replace('&', QString()), this));
        auto* box = Add(id, new QSpinBox(this));
        box->setRange(1, max);
        m_controls[id + 1] = box;  // the up-down is part of the spin box
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        return box;
    };
    m_pQuantity = spin(1701, 1725, "&Quantity:", 0, 32767);
    m_pCopies = spin(1705, 1724, "&Copy:", 1, 256);
    m_pRepeat = spin(1714, 1716, "&Repeat:", 2, 256);
    m_pStartRecord = spin(1708, 1713, "Star&t Record:", 3, 1);
    m_pDataLine = Add(1712, new QLabel(this));
    grid->addWidget(m_pDataLine, 4, 0, 1, 2);
    m_pStartPage = spin(1720, 1719, "Start Page &Number", 5, 32767);

    m_pPrinter = Add(1703, new QLabel(this));
    m_pPort = Add(1710, new QLabel(this));
    for (QLabel* l : {m_pDataLine, m_pPrinter, m_pPort})
        l->setTextFormat(Qt::PlainText);
    grid->addWidget(m_pPrinter, 6, 0, 1, 2);
    grid->addWidget(m_pPort, 7, 0, 1, 2);

    m_pChangeSerial = Add(1704, new QCheckBox(QStringLiteral("Change S/N After Printing"), this));
    m_pLabelBox = Add(1707, new QCheckBox(QStringLiteral("Print Label Box"), this));
    m_pToFile = Add(1711, new QCheckBox(QStringLiteral("Print to File"), this));
    m_pAutoTrack = Add(1717, new QCheckBox(QStringLiteral("Auto track start label"), this));
    m_pDownloadForm = Add(1722, new QCheckBox(QStringLiteral("Download Form"), this));
    int row = 8;
    for (QCheckBox* c : {m_pChangeSerial, m_pLabelBox, m_pToFile, m_pAutoTrack, m_pDownloadForm})
        grid->addWidget(c, row++, 0, 1, 2);

    auto* buttons = new QVBoxLayout;
    auto button = [&](int id, const char* text) {
        auto* b = Add(id, new QPushButton(QString::fromUtf8(text).replace('&', QString()), this));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_pPrint = button(1, "&Print");
    m_pCancel = button(2, "&Cancel");
    m_pSetup = button(1727, "&Setup");
    m_pAdvanced = button(1728, "&Advanced");
    m_pPreview = button(1729, "Pre&view");
    m_pHelp = button(9, "&Help");
    buttons->addStretch();
    m_pPrint->setDefault(true);
    // The option pages of Advanced are not part of this build.
    m_pAdvanced->setEnabled(false);
    m_pHelp->setEnabled(false);

    auto* top = new QHBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);

    connect(m_pPrint, &QPushButton::clicked, this, &CPrnPrintDlg::OnOK);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pPreview, &QPushButton::clicked, this, &CPrnPrintDlg::OnPreview);
    connect(m_pSetup, &QPushButton::clicked, this, &CPrnPrintDlg::OnSetup);
    connect(m_pAdvanced, &QPushButton::clicked, this, &CPrnPrintDlg::OnAdvanced);
}

QWidget* CPrnPrintDlg::Control(int id) const
{
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

int CPrnPrintDlg::DoModal()
{
    if (!m_pDoc || !m_pLabelFormat)
        return 2;
    OnInitDialog();
    const int r = RunModalDialog(*this);
    if (r == kResultPreview)
        return kResultPreview;
    return r == QDialog::Accepted ? 1 : 2;
}

void CPrnPrintDlg::ShowStartPageNumber(bool show)
{
    for (int id : {1719, 1720})
        Control(id)->setVisible(show);
}

void CPrnPrintDlg::OnInitDialog()
{
    CLabelFormat& f = *m_pLabelFormat;
    m_nRecordCount = m_pDoc->GetRecordCount();
    const bool gdi = f.PrintsThroughGdi();
    if (gdi) {
        m_pToFile->hide();
        m_pDownloadForm->hide();
        ShowStartPageNumber(true);
        if (f.m_nQuantity < 1)
            f.m_nQuantity = std::max(1, f.GetLabelsPerPage());
    } else {
        m_pPreview->hide();
        m_pLabelBox->hide();
        for (int id : {1716, 1714})
            Control(id)->hide();
        ShowStartPageNumber(false);
        CPrnDriver* driver = m_pDoc->GetDriver();
        if (driver && driver->GetCapability(CapStoredForms, 0) == 1) {
            m_pDownloadForm->show();
            m_pDownloadForm->setEnabled(false);
        } else {
            m_pDownloadForm->hide();
        }
        if (f.m_nQuantity < 1)
            f.m_nQuantity = 1;
    }
    m_pCopies->setValue(std::clamp(f.m_nCopies, 1, 256));
    DatabaseCopyRecord copyRecord;
    if (m_nRecordCount != -1) {
        copyRecord.Parse(f.GetSetting(258));
        if (copyRecord.copiesFromField) {
            const std::string text =
                m_pDoc->GetRecordFieldText(f.m_nStartRecord, copyRecord.fieldName, copyRecord.fieldIndex);
            m_pCopies->setValue(std::clamp(MxAtoi(text.c_str()), 1, 256));
            if (copyRecord.inputFirstCopy) {
                m_pCopies->setFocus();
            } else {
                m_pCopies->setEnabled(false);
            }
        }
    }
    m_pDownloadForm->setChecked(false);
    m_pLabelBox->setChecked((f.m_nFormatFlags & 2) != 0);
    m_pAutoTrack->setChecked(f.GetSetting(264) == "Y");
    m_pPrinter->setText(CatalogueTextToUi(f.m_strPrinterName));
    m_pPort->setText(ToUi(CMXApp::GetPrinterPortText(f.m_strPrinterName, &f)));
    m_pQuantity->setValue(std::clamp(f.m_nQuantity, 1, 32767));
    m_pRepeat->setValue(std::clamp(f.m_nRepeat, 1, 256));

    const bool showRecords = m_nRecordCount > 0;
    for (int id : {1713, 1708})
        Control(id)->setVisible(showRecords);
    if (m_nRecordCount == -1) {
        m_pDataLine->setText(QStringLiteral("Not Use Database"));
        m_pDataLine->hide();
        m_pStartRecord->setRange(1, 1);
    } else if (m_nRecordCount <= 0) {
        m_pDataLine->setText(QStringLiteral("Database open error."));
        m_pStartRecord->setRange(1, 1);
    } else {
        m_pStartRecord->setRange(1, m_nRecordCount);
        char buf[64];
        std::snprintf(buf, sizeof buf, "Total %d record(s)", m_nRecordCount);
        m_pDataLine->setText(QString::fromLatin1(buf));
        if (copyRecord.autoRecordQuantity)
            m_pQuantity->setValue(std::clamp(m_nRecordCount, 1, 32767));
    }
    m_pStartRecord->setValue(std::max(1, f.m_nStartRecord));

    if (MxPrinters().m_bNoPrinterInstalled) {
        m_pSetup->setEnabled(false);
        m_pPreview->setEnabled(false);
        m_pPrint->setEnabled(false);
    }
    PrinterOptionRecord options;
    options.Parse(f.GetSetting(267));
    if (options.driverDefaultSetup == 1 || options.deviceDefaultSetup == 1)
        m_pSetup->setEnabled(false);
    if (f.m_pageNumberStyle.enabled) {
        m_pStartPage->setValue(std::clamp(f.m_pageNumberStyle.startNumber, 1, 32767));
    } else {
        ShowStartPageNumber(false);
    }
    m_pChangeSerial->setChecked((f.m_nFormatFlags & 1) != 0);
}

void CPrnPrintDlg::WriteBack(bool downloadForm)
{
    CLabelFormat& f = *m_pLabelFormat;
    f.m_nQuantity = m_pQuantity->value();
    f.m_nCopies = m_pCopies->value();
    f.m_nRepeat = m_pRepeat->value();
    // The start record stays within the data source's records, and is never
    // below 1 (a label without a data source keeps 1).
    int start = std::max(1, m_pStartRecord->value());
    if (m_nRecordCount > 0 && m_nRecordCount < start)
        start = m_nRecordCount;
    f.m_nStartRecord = start;
    auto setBit = [&f](int bit, bool on) {
        if (on)
            f.m_nFormatFlags |= 1 << bit;
        else
            f.m_nFormatFlags &= ~(1 << bit);
    };
    setBit(0, m_pChangeSerial->isChecked());
    if (downloadForm)
        setBit(28, m_pDownloadForm->isChecked());
    setBit(1, m_pLabelBox->isChecked());
    f.SetSetting(264, m_pAutoTrack->isChecked() ? "Y" : "");
    if (f.PrintsThroughGdi() && f.m_pageNumberStyle.enabled) {
        f.m_pageNumberStyle.startNumber = m_pStartPage->value();
        f.SetSetting(257, f.m_pageNumberStyle.Format());
    }
    m_bPrintToFile = m_pToFile->isChecked() ? 1 : 0;
}

void CPrnPrintDlg::OnOK()
{
    if (!m_pLabelFormat)
        return;
    WriteBack(true);
    accept();
}

void CPrnPrintDlg::OnPreview()
{
    if (!m_pLabelFormat)
        return;
    WriteBack(false);
    done(kResultPreview);
}

void CPrnPrintDlg::OnAdvanced()
{
    // The Advanced Option sheet comes with the option pages.
}

void SeedPrinterFromDevMode(QPrinter& printer, const DevModeBlock& devMode, const CLabelFormat& format)
{
    printer.setPrinterName(ToUi(format.m_strPrinterName));
    const int orientation = devMode.empty() ? format.m_nOrientation : devMode.Orientation();
    printer.setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    const int code = devMode.empty() ? format.m_nPaperCode : devMode.PaperSize();
    const QPageSize::PageSizeId id = QPageSize::id(code);
    if (code == kCustomPaper || code <= 0 || id == QPageSize::Custom) {
        // Custom paper in the label's own page size (portrait measures).
        int w = format.m_nPageWidth, h = format.m_nPageHeight;
        if (!devMode.empty() && devMode.PaperWidth() > 0 && devMode.PaperLength() > 0) {
            w = devMode.PaperWidth() * 10;
            h = devMode.PaperLength() * 10;
        }
        if (w > 0 && h > 0)
            printer.setPageSize(QPageSize(QSizeF(w / 100.0, h / 100.0), QPageSize::Millimeter,
                                          QStringLiteral("Custom"), QPageSize::ExactMatch));
    } else {
        printer.setPageSize(QPageSize(id));
    }
    if (!devMode.empty() && devMode.Copies() > 0)
        printer.setCopyCount(devMode.Copies());
}

void WritePrinterToDevMode(const QPrinter& printer, DevModeBlock& devMode, CLabelFormat& format)
{
    const QPageLayout layout = printer.pageLayout();
    const int orientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
    const QPageSize size = layout.pageSize();
    int code = size.windowsId();
    const QSizeF mm = size.size(QPageSize::Millimeter);  // portrait measures
    if (size.id() == QPageSize::Custom || code <= 0)
        code = kCustomPaper;
    format.m_nOrientation = orientation;
    format.m_nPaperCode = code;
    format.m_nPageWidth = int(mm.width() * 100 + 0.5);
    format.m_nPageHeight = int(mm.height() * 100 + 0.5);
    if (devMode.empty())
        return;
    uint32_t fields = devMode.Fields() | DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    devMode.SetOrientation(int16_t(orientation));
    devMode.SetPaperSize(int16_t(code));
    if (code == kCustomPaper) {
        devMode.SetPaperWidth(int16_t(std::clamp(int(mm.width() * 10 + 0.5), 1, 32767)));
        devMode.SetPaperLength(int16_t(std::clamp(int(mm.height() * 10 + 0.5), 1, 32767)));
        fields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    } else {
        fields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
    }
    devMode.SetCopies(int16_t(std::clamp(printer.copyCount(), 1, 32767)));
    devMode.SetFields(fields);
}

void CPrnPrintDlg::OnSetup()
{
    if (!m_pLabelFormat)
        return;
    CLabelFormat& f = *m_pLabelFormat;
    if (!f.PrintsThroughGdi())
        return;  // the label printers' own set-up pages come with their drivers
    QPrinter printer(QPrinter::HighResolution);
    DevModeBlock devMode = f.GetDevMode();
    SeedPrinterFromDevMode(printer, devMode, f);
    QPageSetupDialog dlg(&printer, this);
    if (RunModalDialog(dlg) != QDialog::Accepted)
        return;
    WritePrinterToDevMode(printer, devMode, f);
    if (!devMode.empty())
        f.SetDevMode(devMode);
}
