/*
 * Runs the modal print dialog on a working copy of a label format and moves paper settings between
 * a label and a QPrinter. OnInitDialog fills the controls from the copy and hides those that don't
 * suit the way the label prints, Save writes them back, and DoModal turns the outcome into the
 * caller's code. Setup and Advanced edit the same copy while the dialog is open, so what they
 * change must agree with what Save later reads from the controls. SeedPrinterFromDevMode goes
 * before Qt's page set-up dialog and WritePrinterToDevMode after it is accepted.
 */
#include "dialogs/printdlg.h"

#include "dialogs/layoutpreview.h"
#include "dialogs/prnadvancedsheet.h"
#include "dialogs/prnsetup.h"

#include "model/document.h"
#include "model/labelformat.h"
#include "model/labelsettings.h"
#include "model/mxapp.h"
#include "platform/devmode.h"
#include "platform/numbers.h"
#include "print/printer_queries.h"
#include "print/printerlist.h"
#include "print/prndriver.h"
#include "res/strings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {
// The Windows paper code for a user-defined size, where width and length give the measures instead
// of the code.
constexpr int kCustomPaper = 256;

using K = ControlKind;
// Dialog 211. The up-down of each number edit is the edit's second id.
const ControlSpec kControls[] = {
    {.id = 1725, .kind = K::Label, .row = 0, .buddy = 1701},
    {.id = 1701, .kind = K::Number, .row = 0, .column = 1, .minimum = 1, .maximum = 32767, .alias = 1702},
    {.id = 1724, .kind = K::Label, .row = 1, .buddy = 1705},
    {.id = 1705, .kind = K::Number, .row = 1, .column = 1, .minimum = 1, .maximum = 256, .alias = 1706},
    {.id = 1716, .kind = K::Label, .row = 2, .buddy = 1714},
    {.id = 1714, .kind = K::Number, .row = 2, .column = 1, .minimum = 1, .maximum = 256, .alias = 1715},
    {.id = 1713, .kind = K::Label, .row = 3, .buddy = 1708},
    {.id = 1708, .kind = K::Number, .row = 3, .column = 1, .minimum = 1, .maximum = 1, .alias = 1709},
    {.id = 1712, .kind = K::Text, .row = 4, .columnSpan = 2},
    {.id = 1719, .kind = K::Label, .row = 5, .buddy = 1720},
    {.id = 1720, .kind = K::Number, .row = 5, .column = 1, .minimum = 1, .maximum = 32767, .alias = 1721},
    {.id = 1703, .kind = K::Text, .row = 6, .columnSpan = 2},
    {.id = 1710, .kind = K::Text, .row = 7, .columnSpan = 2},
    {.id = 1704, .kind = K::Check, .row = 8, .columnSpan = 2},
    {.id = 1707, .kind = K::Check, .row = 9, .columnSpan = 2},
    {.id = 1711, .kind = K::Check, .row = 10, .columnSpan = 2},
    {.id = 1717, .kind = K::Check, .row = 11, .columnSpan = 2},
    {.id = 1722, .kind = K::Check, .row = 12, .columnSpan = 2},
};
// The Preview id equals kResultPreview, the value OnPreview ends the dialog with.
const ButtonSpec kButtons[] = {
    {DialogIds::OK, ButtonRole::Accept, true},  // "&Print"
    {DialogIds::Cancel, ButtonRole::Reject},
    {1727, ButtonRole::Action},  // Setup
    {1728, ButtonRole::Action},  // Advanced
    {1729, ButtonRole::Action},  // Preview
    {DialogIds::Help, ButtonRole::Help},
};
}  // namespace

CPrnPrintDlg::CPrnPrintDlg(QWidget* parent) : CRecordDialog<CLabelFormat>(kDialogId, parent)
{
    // Has to come before the FindControl calls, which look up the controls built here.
    BuildLayout(kControls, kButtons, ButtonPlacement::Right);
    m_pQuantity = FindControl<QSpinBox>(1701);
    m_pCopies = FindControl<QSpinBox>(1705);
    m_pRepeat = FindControl<QSpinBox>(1714);
    m_pStartRecord = FindControl<QSpinBox>(1708);
    m_pStartPage = FindControl<QSpinBox>(1720);
    m_pDataLine = FindControl<QLabel>(1712);
    m_pPrinter = FindControl<QLabel>(1703);
    m_pPort = FindControl<QLabel>(1710);
    m_pChangeSerial = FindControl<QCheckBox>(1704);
    m_pLabelBox = FindControl<QCheckBox>(1707);
    m_pToFile = FindControl<QCheckBox>(1711);
    m_pAutoTrack = FindControl<QCheckBox>(1717);
    m_pDownloadForm = FindControl<QCheckBox>(1722);
    m_pPrint = FindControl<QPushButton>(DialogIds::OK);
    m_pSetup = FindControl<QPushButton>(1727);
    m_pAdvanced = FindControl<QPushButton>(1728);
    m_pPreview = FindControl<QPushButton>(1729);
    // The start-label picture of a sheet, at the right of the fields.
    m_pLayout = new CLayoutPreview(m_pQuantity->parentWidget());
    m_controls.Add(kPreviewId, m_pLayout);
    // Column 2 lies beside the label and field columns; the span of 13 covers rows 0 to 12 of
    // kControls, so a row added to the table needs a larger span.
    if (auto* grid = qobject_cast<QGridLayout*>(m_pQuantity->parentWidget()->layout()))
        grid->addWidget(m_pLayout, 0, 2, 13, 1, Qt::AlignCenter);
    // Stays hidden until OnInitDialog finds that the label prints through GDI.
    m_pLayout->hide();

    connect(m_pPreview, &QPushButton::clicked, this, &CPrnPrintDlg::OnPreview);
    connect(m_pSetup, &QPushButton::clicked, this, &CPrnPrintDlg::OnSetup);
    connect(m_pAdvanced, &QPushButton::clicked, this, &CPrnPrintDlg::OnAdvanced);
}

int CPrnPrintDlg::DoModal()
{
    // A missing document or label gives the same 2 as Cancel, so a caller can't tell the two
    // apart.
    if (!m_pDoc || !m_pLabelFormat)
        return 2;
    const int r = RunOn(*m_pLabelFormat);
    // Tested before the mapping below, which would turn every result but Accepted, this one
    // included, into 2.
    if (r == kResultPreview)
        return kResultPreview;
    return r == QDialog::Accepted ? 1 : 2;
}

void CPrnPrintDlg::Load(CLabelFormat& working)
{
    OnInitDialog();
}

void CPrnPrintDlg::CopyWorking(CLabelFormat& to, const CLabelFormat& from)
{
    to.CopyFrom(from);
    // Save changes both of these members, so without the two assignments a new repeat count or
    // start page would be lost on the way back to the label.
    to.m_nRepeat = from.m_nRepeat;
    to.m_pageNumberStyle = from.m_pageNumberStyle;
}

void CPrnPrintDlg::ShowStartPageNumber(bool show)
{
    for (int id : {1719, 1720})
        Control(id)->setVisible(show);
}

// Sets up the controls in dependent steps: the output route first, then values, then the record
// range, and last the conditions that disable buttons. It also writes to the working copy, where a
// quantity below 1 gets a default.
void CPrnPrintDlg::OnInitDialog()
{
    if (!m_pDoc)
        return;
    CLabelFormat& f = Working();
    // -1 means no data source, 0 a source without records. Save and OnAdvanced use this stored
    // count too.
    m_nRecordCount = m_pDoc->GetRecordCount();
    const bool gdi = f.PrintsThroughGdi();
    if (gdi) {
        m_pLayout->SetLabelFormat(&f);
        m_pLayout->EnableStartLabelPick(true);
        m_pLayout->SetMarkBeforeStart(true);
        m_pLayout->show();
        m_pToFile->hide();
        m_pDownloadForm->hide();
        ShowStartPageNumber(true);
        // A quantity below 1 counts as not set. The default here is one full sheet: 24 labels per
        // page give 24, and a page count of 0 still gives 1.
        if (f.m_nQuantity < 1)
            f.m_nQuantity = std::max(1, f.GetLabelsPerPage());
    } else {
        m_pPreview->hide();
        m_pLayout->hide();
        m_pLabelBox->hide();
        // Repeat is only hidden: it is still filled below, and Save still writes it back.
        for (int id : {1716, 1714})
            Control(id)->hide();
        ShowStartPageNumber(false);
        CPrnDriver* driver = GetPrnDriver(*m_pDoc);
        if (driver && driver->GetCapability(CapStoredForms, 0) == 1) {
            m_pDownloadForm->show();
            m_pDownloadForm->setEnabled(false);
        } else {
            m_pDownloadForm->hide();
        }
        if (f.m_nQuantity < 1)
            f.m_nQuantity = 1;
    }
    // Keeps a stored count within the spin box: 0 becomes 1 and 300 becomes 256.
    m_pCopies->setValue(std::clamp(f.m_nCopies, 1, 256));
    DatabaseCopyRecord copyRecord;
    if (m_nRecordCount != -1) {
        copyRecord.Parse(f.GetSetting(258));
        if (copyRecord.copiesFromField) {
            // Reads the field in the label's stored start record, not in the start record box,
            // which is filled further down. A field value of 0 then gives 1 copy, and 500 gives
            // 256.
            const std::string text =
                m_pDoc->GetRecordFieldText(f.m_nStartRecord, copyRecord.fieldName, copyRecord.fieldIndex);
            m_pCopies->setValue(std::clamp(MxAtoi(text.c_str()), 1, 256));
            // With inputFirstCopy the field only proposes a number and the user can type over it;
            // otherwise the count from the data is locked.
            if (copyRecord.inputFirstCopy) {
                m_pCopies->setFocus();
            } else {
                m_pCopies->setEnabled(false);
            }
        }
    }
    m_pDownloadForm->setChecked(false);
    // Mask 2 is bit 1 of the flags, the bit Save sets from this box; mask 1 further down is bit 0
    // in the same way.
    m_pLabelBox->setChecked((f.m_nFormatFlags & 2) != 0);
    m_pAutoTrack->setChecked(f.GetSetting(264) == "Y");
    m_pPrinter->setText(CatalogueTextToUi(f.m_strPrinterName));
    m_pPort->setText(ToUi(GetPrinterPortText(f.m_strPrinterName, &f)));
    m_pQuantity->setValue(std::clamp(f.m_nQuantity, 1, 32767));
    m_pRepeat->setValue(std::clamp(f.m_nRepeat, 1, 256));

    const bool showRecords = m_nRecordCount > 0;
    for (int id : {1713, 1708})
        Control(id)->setVisible(showRecords);
    if (m_nRecordCount == -1) {
        m_pDataLine->setText(ResText(12002));
        m_pDataLine->hide();
        m_pStartRecord->setRange(1, 1);
    } else if (m_nRecordCount <= 0) {
        m_pDataLine->setText(ResText(11012));
        m_pStartRecord->setRange(1, 1);
    } else {
        // The control table limits this box to 1, so the range must grow before the setValue
        // below. QSpinBox then cuts off a start beyond the data: record 50 of 20 shows as 20.
        m_pStartRecord->setRange(1, m_nRecordCount);
        m_pDataLine->setText(ToUi(MxFormat(LoadResFormat(13004, "d").c_str(), m_nRecordCount)));
        // Replaces the label's own quantity set above with one per record, so 40 records give 40.
        if (copyRecord.autoRecordQuantity)
            m_pQuantity->setValue(std::clamp(m_nRecordCount, 1, 32767));
    }
    m_pStartRecord->setValue(std::max(1, f.m_nStartRecord));

    // Without an installed printer only Advanced, Help and Cancel remain usable among the buttons.
    // The steps after this one only ever disable Setup, so they can't undo it.
    if (MxPrinters().m_bNoPrinterInstalled) {
        m_pSetup->setEnabled(false);
        m_pPreview->setEnabled(false);
        m_pPrint->setEnabled(false);
    }
    PrinterOptionRecord options;
    options.Parse(f.GetSetting(267));
    // Either default option set to 1 rules out a set-up of the label's own. OnAdvanced repeats
    // this test because its sheet can change both options.
    if (options.driverDefaultSetup == 1 || options.deviceDefaultSetup == 1)
        m_pSetup->setEnabled(false);
    if (f.m_pageNumberStyle.enabled) {
        m_pStartPage->setValue(std::clamp(f.m_pageNumberStyle.startNumber, 1, 32767));
    } else {
        // Takes back the fields the GDI branch showed when the label has no page-number stamp. For
        // other labels they are hidden already.
        ShowStartPageNumber(false);
    }
    m_pChangeSerial->setChecked((f.m_nFormatFlags & 1) != 0);
}

// Always accepts, since the spin boxes keep the numbers in range. Hidden controls are read as
// well, so OnInitDialog must give them valid values.
bool CPrnPrintDlg::Save(CLabelFormat& f)
{
    const bool downloadForm = !m_bSavingForPreview;
    f.m_nQuantity = m_pQuantity->value();
    f.m_nCopies = m_pCopies->value();
    f.m_nRepeat = m_pRepeat->value();
    // The start record stays within the data source's records, and is never
    // below 1 (a label without a data source keeps 1).
    int start = std::max(1, m_pStartRecord->value());
    if (m_nRecordCount > 0 && m_nRecordCount < start)
        start = m_nRecordCount;
    f.m_nStartRecord = start;
    // Changes one flag and leaves the others alone: bit 28 is the mask 0x10000000, which the
    // printer page clears when the output way is changed.
    auto setBit = [&f](int bit, bool on) {
        if (on)
            f.m_nFormatFlags |= 1 << bit;
        else
            f.m_nFormatFlags &= ~(1 << bit);
    };
    setBit(0, m_pChangeSerial->isChecked());
    // For Preview the bit keeps the value the label already had.
    if (downloadForm)
        setBit(28, m_pDownloadForm->isChecked());
    setBit(1, m_pLabelBox->isChecked());
    f.SetSetting(264, m_pAutoTrack->isChecked() ? "Y" : "");
    // The start number is kept twice, in the style and as text in setting 257, and both are
    // written so they agree. Without an enabled stamp the box holds no value of the label, so
    // nothing is stored.
    if (f.PrintsThroughGdi() && f.m_pageNumberStyle.enabled) {
        f.m_pageNumberStyle.startNumber = m_pStartPage->value();
        f.SetSetting(257, f.m_pageNumberStyle.Format());
    }
    m_bPrintToFile = m_pToFile->isChecked() ? 1 : 0;
    return true;
}

void CPrnPrintDlg::OnPreview()
{
    // EndWithSave runs Save, so the flag must be up before the call and down again after it, or a
    // later Print would skip bit 28.
    m_bSavingForPreview = true;
    EndWithSave(kResultPreview);
    m_bSavingForPreview = false;
}

void CPrnPrintDlg::OnAdvanced()
{
    if (!m_pDoc || !m_pLabelFormat)
        return;
    // Like Setup, the sheet edits the working copy: Print keeps what it wrote.
    CLabelFormat& f = Working();
    if (!RunAdvancedOptions(f, m_nRecordCount, this))
        return;
    // The sheet may have switched the stamp on or off or changed its start number. The box must
    // take the new number, because Save would otherwise write the old one back over it.
    if (f.PrintsThroughGdi()) {
        if (f.m_pageNumberStyle.enabled) {
            m_pStartPage->setValue(std::clamp(f.m_pageNumberStyle.startNumber, 1, 32767));
            ShowStartPageNumber(true);
        } else {
            ShowStartPageNumber(false);
        }
    }
    PrinterOptionRecord options;
    options.Parse(f.GetSetting(267));
    // Unlike OnInitDialog this can also enable the button again, so it has to test the missing
    // printer along with both options.
    m_pSetup->setEnabled(!MxPrinters().m_bNoPrinterInstalled && options.driverDefaultSetup != 1 &&
                         options.deviceDefaultSetup != 1);
    m_pDoc->SetModifiedFlag();
}

// Takes each value from the device block when there is one, and from the label's own fields when
// the block is empty.
void SeedPrinterFromDevMode(QPrinter& printer, const DevModeBlock& devMode, const CLabelFormat& format)
{
    printer.setPrinterName(ToUi(format.m_strPrinterName));
    const int orientation = devMode.empty() ? format.m_nOrientation : devMode.Orientation();
    printer.setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    const int code = devMode.empty() ? format.m_nPaperCode : devMode.PaperSize();
    const QPageSize::PageSizeId id = QPageSize::id(code);
    // QPageSize::id gives Custom for a code Qt doesn't know, so such paper is also set by its
    // measures rather than by its code.
    if (code == kCustomPaper || code <= 0 || id == QPageSize::Custom) {
        // Custom paper in the label's own page size (portrait measures).
        int w = format.m_nPageWidth, h = format.m_nPageHeight;
        if (!devMode.empty() && devMode.PaperWidth() > 0 && devMode.PaperLength() > 0) {
            // The block counts in 0.1 mm and the label in 0.01 mm: a width of 2100 becomes 21000,
            // which the division below turns into 210 mm.
            w = devMode.PaperWidth() * 10;
            h = devMode.PaperLength() * 10;
        }
        // Without usable measures the printer keeps the page size it already has.
        if (w > 0 && h > 0)
            printer.setPageSize(QPageSize(QSizeF(w / 100.0, h / 100.0), QPageSize::Millimeter,
                                          QStringLiteral("Custom"), QPageSize::ExactMatch));
    } else {
        printer.setPageSize(QPageSize(id));
    }
    if (!devMode.empty() && devMode.Copies() > 0)
        printer.setCopyCount(devMode.Copies());
}

// The reverse of SeedPrinterFromDevMode. The label's fields are written in any case, the block
// only if it holds something; the copy count goes to the block alone.
void WritePrinterToDevMode(const QPrinter& printer, DevModeBlock& devMode, CLabelFormat& format)
{
    const QPageLayout layout = printer.pageLayout();
    const int orientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
    const QPageSize size = layout.pageSize();
    int code = size.windowsId();
    const QSizeF mm = size.size(QPageSize::Millimeter);  // portrait measures
    // Paper without a Windows code is stored as custom, so its measures have to carry the size.
    if (size.id() == QPageSize::Custom || code <= 0)
        code = kCustomPaper;
    format.m_nOrientation = orientation;
    format.m_nPaperCode = code;
    // Rounded to 0.01 mm: a width of 215.9 mm is stored as 21590, in landscape too.
    format.m_nPageWidth = int(mm.width() * 100 + 0.5);
    format.m_nPageHeight = int(mm.height() * 100 + 0.5);
    if (devMode.empty())
        return;
    // The field mask tells the driver which members count, so a value written without its bit
    // could be ignored. Bits for other members stay as they were.
    uint32_t fields = devMode.Fields() | DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    devMode.SetOrientation(int16_t(orientation));
    devMode.SetPaperSize(int16_t(code));
    if (code == kCustomPaper) {
        // The block holds 0.1 mm in 16 bits, so a length of 4 m, 40000, is cut to 32767.
        devMode.SetPaperWidth(int16_t(std::clamp(int(mm.width() * 10 + 0.5), 1, 32767)));
        devMode.SetPaperLength(int16_t(std::clamp(int(mm.height() * 10 + 0.5), 1, 32767)));
        fields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    } else {
        // In a DEVMODE, width and length override the paper code, so measures left from an earlier
        // custom size must lose their bits.
        fields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
    }
    devMode.SetCopies(int16_t(std::clamp(printer.copyCount(), 1, 32767)));
    devMode.SetFields(fields);
}

bool RunPrinterSetup(CLabelFormat& f, QWidget* parent)
{
    // The label's set-up language picks the way: every kind but SystemDialog goes to the label
    // printer's own set-up, whose result is passed on.
    const PrinterSetupKind kind = PrinterSetupKindOf(SetupLanguageOf(f));
    if (kind != PrinterSetupKind::SystemDialog)
        return RunLabelPrinterSetup(f, kind, parent);
    if (!f.PrintsThroughGdi())
        return false;  // the system driver of a label printer has no page set-up of its own here
    QPrinter printer(QPrinter::HighResolution);
    DevModeBlock devMode = f.GetDevMode();
    SeedPrinterFromDevMode(printer, devMode, f);
    QPageSetupDialog dlg(&printer, parent);
    // The label is written only after this point, so Cancel leaves it as it was.
    if (RunModalDialog(dlg) != QDialog::Accepted)
        return false;
    WritePrinterToDevMode(printer, devMode, f);
    // An empty block is not stored, so a label without device settings stays without them.
    if (!devMode.empty())
        f.SetDevMode(devMode);
    return true;
}

void CPrnPrintDlg::OnSetup()
{
    if (!m_pLabelFormat)
        return;
    // The set-up edits the dialog's working copy: Print keeps it, Cancel drops it.
    RunPrinterSetup(Working(), this);
}
