/*
 * Leads the user from a printer to a paper group to one paper, and fills m_labelFormat from that
 * paper while the preview draws it. The handlers form a chain: OnPrinterChanged rebuilds the group
 * list and calls OnTypeChanged, which rebuilds the paper list and calls OnPaperChanged, which
 * writes the format. The lists are refilled with their signals blocked, so that each handler runs
 * by one direct call and not on a half-filled list. m_groups ties the rows of the group list to
 * the library and has to be rebuilt together with that list.
 */
#include "dialogs/selectlabeldlg.h"

#include "dialogs/labelpapers.h"
#include "dialogs/labelsetupsheet.h"
#include "dialogs/layoutpreview.h"
#include "model/labelpaper.h"
#include "model/labelsettings.h"
#include "model/mxapp.h"
#include "print/printer_info.h"
#include "print/printerlist.h"
#include "res/strings.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <cmath>

namespace {
constexpr unsigned kIdsPreferredGroup = 20400;

using K = ControlKind;
// Dialog 219.
const ControlSpec kControls[] = {
    {.id = 6001, .kind = K::Label, .row = 0, .buddy = 2120},
    {.id = 2120, .kind = K::Combo, .row = 1, .columnSpan = 2},
    {.id = 6002, .kind = K::Label, .row = 2, .buddy = 2121},
    {.id = 6003, .kind = K::Label, .row = 2, .column = 1, .buddy = 2122},
    {.id = 2121, .kind = K::List, .row = 3},
    {.id = 2122, .kind = K::List, .row = 3, .column = 1},
    {.id = 2123, .kind = K::Text, .row = 4, .columnSpan = 2},
    {.id = 2124, .kind = K::Text, .row = 5, .columnSpan = 2},
};
const ButtonSpec kButtons[] = {
    {DialogIds::OK, ButtonRole::Accept, true},
    {DialogIds::Cancel, ButtonRole::Reject},
    {CSelectLabelDlg::kResultNew, ButtonRole::Action},
    {DialogIds::Help, ButtonRole::Help},
};

// The result points into the group's own vector, so it is good only as long as the library keeps
// that group.
const std::vector<CLabelPaper>* PapersOf(const LabelPaperGroup& g, bool sheets)
{
    return sheets ? &g.m_sheets : &g.m_rolls;
}

// Millimetres of a paper as a whole LabelUnit (cut), in the user's unit.
std::string PaperLength(float mm, bool trimmed)
{
    // The fraction is dropped, not rounded: 10.129 mm gives 1012 units, not 1013.
    const int units = int(std::trunc(double(mm) * 100.0));
    return CMXApp::FormatLength(units, trimmed ? -1 : 0);
}
}  // namespace

CSelectLabelDlg::CSelectLabelDlg(QWidget* parent) : CDialogBase(kDialogId, parent)
{
    BuildLayout(kControls, kButtons, ButtonPlacement::Right);
    m_pPrinters = FindControl<QComboBox>(2120);
    m_pTypes = FindControl<QListWidget>(2121);
    m_pNames = FindControl<QListWidget>(2122);
    m_pPreview = new CLayoutPreview(this);
    m_controls.Add(kPreviewId, m_pPreview);
    // The cast relies on BuildLayout having installed a box layout; index 0 puts the preview ahead
    // of what that layout already holds.
    static_cast<QBoxLayout*>(layout())->insertWidget(0, m_pPreview, 0, Qt::AlignTop);
    // QComboBox::activated comes only from the user, while currentRowChanged also follows changes
    // made in code; this is why the list refills block signals and the printer box does not need
    // to.
    connect(m_pPrinters, &QComboBox::activated, this, [this] { OnPrinterChanged(); });
    connect(m_pTypes, &QListWidget::currentRowChanged, this, [this] { OnTypeChanged(); });
    connect(m_pNames, &QListWidget::currentRowChanged, this, [this] { OnPaperChanged(); });
    connect(FindControl<QPushButton>(kResultNew), &QPushButton::clicked, this, [this] { done(kResultNew); });
}

int CSelectLabelDlg::DoModal()
{
    OnInitDialog();
    const int r = RunModalDialog(*this);
    // The result for a new stock passes through unchanged; other results are reduced to 1 for
    // accepted and 2 for the rest.
    if (r == kResultNew)
        return kResultNew;
    return r == QDialog::Accepted ? 1 : 2;
}

void CSelectLabelDlg::OnInitDialog()
{
    CPrinterList& printers = MxPrinters();
    m_pPrinters->clear();
    // The item data is the index in the printer list, which OnPrinterChanged uses to find the
    // entry again.
    for (int i = 0; i < printers.GetCount(); ++i)
        m_pPrinters->addItem(CatalogueTextToUi(printers.GetAt(i)->GetName()), i);
    const std::string& fixed = m_labelFormat.m_strPrinterName;
    if (!fixed.empty()) {
        int at = -1;
        for (int i = 0; i < printers.GetCount(); ++i)
            if (printers.GetAt(i)->GetName() == fixed)
                at = i;
        if (at < 0) {
            // Not installed here: the label keeps its printer and language.
            m_pPrinters->addItem(CatalogueTextToUi(fixed), -1);
            at = m_pPrinters->count() - 1;
        }
        m_pPrinters->setCurrentIndex(at);
        m_pPrinters->setEnabled(false);
    } else if (CPrinterInfo* def = printers.GetDefaultPrinter()) {
        for (int i = 0; i < printers.GetCount(); ++i)
            if (printers.GetAt(i) == def)
                m_pPrinters->setCurrentIndex(i);
    }
    m_pPreview->SetLabelFormat(&m_labelFormat);
    m_pPreview->EnableStartLabelPick(false);
    if (printers.HoldsOnlyStandby())
        m_pPrinters->setEnabled(false);
    // Selecting a printer in code raises no activated signal, so the first fill of the groups and
    // papers is started by hand.
    OnPrinterChanged();
}

void CSelectLabelDlg::OnPrinterChanged()
{
    m_pTypes->blockSignals(true);
    m_pTypes->clear();
    m_pTypes->blockSignals(false);
    m_groups.clear();
    const int index = m_pPrinters->currentIndex();
    // No selection, or a label printer that is not in the list, gives -1 and so a null entry; the
    // language is then taken from the label format, whose printer name stays as it is.
    const int data = index >= 0 ? m_pPrinters->itemData(index).toInt() : -1;
    if (const CPrinterInfo* entry = data >= 0 ? MxPrinters().GetAt(data) : nullptr) {
        m_nPrinterLanguage = entry->m_nLanguage;
        m_labelFormat.m_nPrinterLanguage = entry->m_nLanguage;
        m_labelFormat.m_strPrinterName = entry->GetName();
    } else {
        m_nPrinterLanguage = m_labelFormat.m_nPrinterLanguage;
    }
    // This one flag picks rolls or sheets for the whole list: language 0 or printing through the
    // driver lists sheets, otherwise rolls.
    const bool sheets = m_nPrinterLanguage == 0 || m_bWindowsPrinting;
    int preferred = -1;
    if (const LabelPaperLibrary* library = GetLabelPaperLibrary()) {
        const std::vector<LabelPaperGroup>& groups = library->Groups();
        for (size_t g = 0; g < groups.size(); ++g) {
            if (PapersOf(groups[g], sheets)->empty())
                continue;
            // The size is read before the group is appended, so it is the group's row in the
            // filtered list, not its library index. If library groups 0 and 2 have no papers of
            // this form and group 3 is the preferred one, its row is 1. The first match wins.
            if (preferred < 0 && groups[g].m_strName == LoadResString(kIdsPreferredGroup))
                preferred = int(m_groups.size());
            m_groups.emplace_back(int(g), sheets);
            m_pTypes->addItem(ToUi(groups[g].m_strName));
        }
    }
    if (m_groups.empty()) {
        // No stock for this printer: the working format stays as it was.
        m_pNames->blockSignals(true);
        m_pNames->clear();
        m_pNames->blockSignals(false);
        FindControl<QLabel>(2123)->clear();
        FindControl<QLabel>(2124)->clear();
        m_pPreview->RecalcLayout();
        m_pPreview->update();
        return;
    }
    // With the signal blocked, the direct call below is the only run of OnTypeChanged, even if the
    // row was already current.
    m_pTypes->blockSignals(true);
    m_pTypes->setCurrentRow(preferred >= 0 ? preferred : 0);
    m_pTypes->blockSignals(false);
    OnTypeChanged();
}

void CSelectLabelDlg::OnTypeChanged()
{
    m_pNames->blockSignals(true);
    m_pNames->clear();
    m_pNames->blockSignals(false);
    const int row = m_pTypes->currentRow();
    const LabelPaperLibrary* library = GetLabelPaperLibrary();
    if (!library || row < 0 || row >= int(m_groups.size()))
        return;
    const auto [group, sheets] = m_groups[size_t(row)];
    for (const CLabelPaper& p : *PapersOf(library->Groups()[size_t(group)], sheets))
        m_pNames->addItem(ToUi(p.m_strName));
    m_pNames->blockSignals(true);
    // The first paper is selected at once, so picking a group already changes the working format.
    m_pNames->setCurrentRow(0);
    m_pNames->blockSignals(false);
    OnPaperChanged();
}

void CSelectLabelDlg::OnPaperChanged()
{
    const int row = m_pTypes->currentRow();
    const int name = m_pNames->currentRow();
    const LabelPaperLibrary* library = GetLabelPaperLibrary();
    if (!library || row < 0 || row >= int(m_groups.size()) || name < 0)
        return;
    const auto [group, sheets] = m_groups[size_t(row)];
    const std::vector<CLabelPaper>& papers = *PapersOf(library->Groups()[size_t(group)], sheets);
    if (name >= int(papers.size()))
        return;
    const CLabelPaper& paper = papers[size_t(name)];
    // The format is written on selection, not on OK, so after Cancel it still holds the last paper
    // shown.
    paper.ApplyTo(m_labelFormat);
    // Written after ApplyTo, so that the setting holds whatever ApplyTo stores.
    if (m_bWindowsPrinting)
        m_labelFormat.SetSetting(kSettingPrintThroughDriver, "Y");
    m_pPreview->RecalcLayout();
    m_pPreview->update();
    const QString unit = ToUi(CMXApp::GetUnitName());
    // A roll shows only its page width; a sheet shows width and height.
    if (!paper.IsSheet())
        FindControl<QLabel>(2123)->setText(FormatUi(14097, "ss", {ToUi(PaperLength(paper.m_fPageWidth, true)), unit}));
    else
        FindControl<QLabel>(2123)->setText(FormatUi(
            14096, "ssss",
            {ToUi(PaperLength(paper.m_fPageWidth, true)), unit, ToUi(PaperLength(paper.m_fPageHeight, true)), unit}));
    FindControl<QLabel>(2124)->setText(FormatUi(
        14098, "ssss",
        {ToUi(PaperLength(paper.m_fLabelWidth, false)), unit, ToUi(PaperLength(paper.m_fLabelHeight, false)), unit}));
}
