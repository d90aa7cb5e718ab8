/*
 * Lets the user pick the label's printer and writes the choice straight into the sheet's label
 * format: name, language, resolution and device settings. Each combo entry carries its index in
 * the printer list, or -1 for a printer not installed here, and OnPrinterChanged turns that number
 * back into a printer. OnInitDialog has to fill the combo and keep the first printer's settings
 * before OnSetActive selects an entry and applies it. Changes that affect the label end by
 * updating the sheet's preview.
 */
#include "dialogs/printerpage.h"

#include "dialogs/printdlg.h"
#include "model/labelsettings.h"
#include "print/printer_info.h"
#include "print/printerlist.h"

#include <QComboBox>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

namespace {
constexpr unsigned kIdsLabelPrinter = 14019;
constexpr unsigned kIdsLabelPrinterThroughDriver = 14153;
constexpr unsigned kIdsPrinterMissing = 14190;
// Bit 28 of the format flags, which the print dialog's Save sets from its download form box.
constexpr int kFormModeBit = 0x10000000;

using K = ControlKind;
// Dialog 202. Labels without an id of their own in the resource have ids from 6001.
const ControlSpec kControls[] = {
    {.id = 6001, .kind = K::Label, .row = 0, .buddy = 1026},
    {.id = 1026, .kind = K::Combo, .row = 0, .column = 1, .columnSpan = 3},
    {.id = 1059, .kind = K::Label, .row = 1},
    {.id = 1028, .kind = K::Radio, .row = 1, .column = 1},
    {.id = 1029, .kind = K::Radio, .row = 1, .column = 2},
    {.id = 1030, .kind = K::Text, .row = 2, .columnSpan = 4},
    {.id = 1027, .kind = K::Button, .row = 3, .column = 3},
    {.id = 1038, .kind = K::Button, .row = 4, .column = 3},
    {.id = 1037, .kind = K::Combo, .row = 4, .column = 1},
};
}  // namespace

CSelectPrinterPage::CSelectPrinterPage(CLabelFormatSheet* sheet) : CLabelSetupPage(kDialogId, sheet)
{
    BuildLayout(kControls);
    m_pPrinters = FindControl<QComboBox>(1026);
    // QComboBox emits activated for a user's pick but not for setCurrentIndex, so OnSetActive has
    // to call OnPrinterChanged itself.
    connect(m_pPrinters, &QComboBox::activated, this, [this] { OnPrinterChanged(); });
    // The clicked signal doesn't fire on setChecked, so ShowOutput can set the radio buttons
    // without running the handlers that change the label.
    connect(FindControl<QRadioButton>(1028), &QRadioButton::clicked, this, [this] { OnStandard(); });
    connect(FindControl<QRadioButton>(1029), &QRadioButton::clicked, this, [this] { OnControlCode(); });
    connect(FindControl<QPushButton>(1027), &QPushButton::clicked, this, [this] { OnSetup(); });
}

void CSelectPrinterPage::OnInitDialog()
{
    CLabelFormat& f = Format();
    m_pPrinters->clear();
    CPrinterList& printers = MxPrinters();
    // The item data is the index into the printer list, so it holds only as long as that list
    // keeps its order.
    for (int i = 0; i < printers.GetCount(); ++i)
        m_pPrinters->addItem(CatalogueTextToUi(printers.GetAt(i)->GetName()), i);
    // A printer that is not installed here (a label from another machine)
    // stays the label's printer until the user picks another.
    if (!f.m_strPrinterName.empty() && !printers.FindByName(f.m_strPrinterName))
        m_pPrinters->addItem(CatalogueTextToUi(f.m_strPrinterName), -1);
    // Must be set before any printer is applied, because OnPrinterChanged overwrites the label's
    // printer name.
    m_strInitialPrinter = f.m_strPrinterName;
    m_savedDevMode = DevModeBlock();
    SaveDevMode();
    PrinterOptionRecord options;
    options.Parse(f.GetSetting(kSettingPrinterOptions));
    // Kept in a member because OnPrinterChanged decides anew about the Setup button for each
    // printer.
    m_bSetupAllowed = !(options.driverDefaultSetup == 1 || options.deviceDefaultSetup == 1);
    Control(1027)->setEnabled(m_bSetupAllowed);
    Control(1038)->hide();
    Control(1037)->hide();
}

// Keeps the label's present device settings. If it has none the kept block is emptied, which
// OnPrinterChanged reads as nothing to restore.
void CSelectPrinterPage::SaveDevMode()
{
    const CLabelFormat& f = Format();
    if (!f.HasDevMode()) {
        m_savedDevMode = DevModeBlock();
        return;
    }
    m_savedDevMode = f.GetDevMode();
}

void CSelectPrinterPage::OnSetActive()
{
    const CLabelFormat& f = Format();
    for (int i = 0; i < m_pPrinters->count(); ++i) {
        const int data = m_pPrinters->itemData(i).toInt();
        const CPrinterInfo* p = data >= 0 ? MxPrinters().GetAt(data) : nullptr;
        // The entry with -1 matches without a look at its name. That works because it was added
        // last, so an installed printer of the label's name is found first.
        if ((p && p->GetName() == f.m_strPrinterName) || (!p && data < 0)) {
            m_pPrinters->setCurrentIndex(i);
            break;
        }
    }
    // If nothing matched, the combo keeps its current entry, and this call writes that printer
    // into the label.
    OnPrinterChanged();
}

// Only a label printer may choose control codes; for other printers Standard is checked whatever
// gdi says.
void CSelectPrinterPage::ShowOutput(bool gdi, bool labelPrinter)
{
    auto* standard = FindControl<QRadioButton>(1028);
    auto* control = FindControl<QRadioButton>(1029);
    // OnPrinterChanged hides these three for a direct label printer, so they must be shown again
    // here.
    for (int id : {1059, 1028, 1029})
        Control(id)->show();
    control->setEnabled(labelPrinter);
    if (!labelPrinter || gdi)
        standard->setChecked(true);
    else
        control->setChecked(true);
    FindControl<QLabel>(1030)->setText(ResText(labelPrinter && gdi ? kIdsLabelPrinterThroughDriver : kIdsLabelPrinter));
}

void CSelectPrinterPage::OnPrinterChanged()
{
    CLabelFormat& f = Format();
    const int index = m_pPrinters->currentIndex();
    // An empty combo has index -1 and is treated like a printer that isn't installed.
    const int data = index >= 0 ? m_pPrinters->itemData(index).toInt() : -1;
    CPrinterInfo* entry = data >= 0 ? MxPrinters().GetAt(data) : nullptr;
    CLabelFormatSheet* sheet = Sheet();
    // Has to run before the sheet gets its new printer. Leaving the first printer keeps its latest
    // settings: set A to landscape, pick B, go back to A, and landscape returns.
    if (sheet->CurrentPrinter() && sheet->CurrentPrinter()->GetName() == m_strInitialPrinter)
        SaveDevMode();
    if (!entry) {
        // Not installed: name, language and device settings stay the label's.
        sheet->SetCurrentPrinter(nullptr);
        if (!m_savedDevMode.empty() && f.m_strPrinterName == m_strInitialPrinter)
            f.SetDevMode(m_savedDevMode);
        ShowOutput(f.PrintsThroughGdi(), f.m_nPrinterLanguage != 0);
        FindControl<QLabel>(1030)->setText(FormatUi(kIdsPrinterMissing, "s", {CatalogueTextToUi(f.m_strPrinterName)}));
        // There is no printer here for a set-up to work on, and OnSetup returns early for the same
        // reason.
        Control(1027)->setEnabled(false);
        sheet->UpdatePreview();
        return;
    }
    sheet->SetCurrentPrinter(entry);
    // The first printer gets back the settings kept for it; any other printer brings its own,
    // replacing those in the label.
    if (entry->GetName() == m_strInitialPrinter && !m_savedDevMode.empty())
        f.SetDevMode(m_savedDevMode);
    else
        f.SetDevMode(entry->GetDevMode());
    f.m_strPrinterName = entry->GetName();
    f.m_nPrinterLanguage = entry->m_nLanguage;
    f.m_nResolutionX = entry->m_nXDpi;
    f.m_nResolutionY = entry->m_nYDpi;
    const bool labelPrinter = entry->m_nLanguage != 0;
    // A direct label printer gets no choice between driver and control codes, so the radio buttons
    // go away.
    if (labelPrinter && entry->IsDirectPrinter()) {
        for (int id : {1059, 1028, 1029})
            Control(id)->hide();
        FindControl<QLabel>(1030)->setText(ResText(kIdsLabelPrinter));
    } else {
        // Asked after the new name and language are in the label, so the answer is for the printer
        // just picked.
        ShowOutput(f.PrintsThroughGdi(), labelPrinter);
    }
    Control(1027)->setEnabled(m_bSetupAllowed && !entry->IsStandby());
    // A printer without any paper gets its custom form before the preview is updated.
    if (entry->GetPaperCount() == 0)
        entry->EnsureCustomForm();
    sheet->UpdatePreview();
}

void CSelectPrinterPage::OnStandard()
{
    CLabelFormat& f = Format();
    // A printer with language 0 has no control codes, so there is no choice to store.
    if (f.m_nPrinterLanguage == 0)
        return;
    f.SetSetting(kSettingPrintThroughDriver, "Y");
    // Changing the way of output drops the form mode, whichever button was clicked.
    f.m_nFormatFlags &= ~kFormModeBit;
    FindControl<QLabel>(1030)->setText(ResText(kIdsLabelPrinterThroughDriver));
    Sheet()->UpdatePreview();
}

void CSelectPrinterPage::OnControlCode()
{
    CLabelFormat& f = Format();
    if (f.m_nPrinterLanguage == 0)
        return;
    // An empty text switches the setting off; OnStandard stores Y for on.
    f.SetSetting(kSettingPrintThroughDriver, "");
    f.m_nFormatFlags &= ~kFormModeBit;
    FindControl<QLabel>(1030)->setText(ResText(kIdsLabelPrinter));
    Sheet()->UpdatePreview();
}

void CSelectPrinterPage::OnSetup()
{
    // The spooler's page set-up on the label's device settings: paper,
    // orientation and copies are written into the block in place, so the
    // rest of it (a maker's private area included) keeps its bytes.
    CLabelFormat& f = Format();
    if (!Sheet()->CurrentPrinter())
        return;
    QPrinter printer(QPrinter::HighResolution);
    DevModeBlock devMode = f.GetDevMode();
    SeedPrinterFromDevMode(printer, devMode, f);
    QPageSetupDialog dlg(&printer, this);
    // Cancel ends here, before anything is written to the label.
    if (RunModalDialog(dlg) != QDialog::Accepted)
        return;
    WritePrinterToDevMode(printer, devMode, f);
    if (!devMode.empty())
        f.SetDevMode(devMode);
    Sheet()->UpdatePreview();
}
