/*
 * Edits the page size, paper code and margins of the sheet's label format in place. Each
 * activation refills the paper list from the label's printer and shows the stored values. A paper
 * choice, a margin edit and a computed size go on through OnPaperSelected to ShowPaper, which
 * stores size and code, rewrites the size edits and refreshes the preview. The orientation must be
 * shown before that path runs, because ShowPaper reads it back from the radio button.
 */
#include "dialogs/pagepage.h"

#include "model/mxapp.h"
#include "print/printer_info.h"
#include "print/printerlist.h"
#include "res/strings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

namespace {
// The paper code of a freely sized page: ShowPaper keeps the format's own width and height for it,
// and OnCompute sets it with a computed size.
constexpr int kUserPaper = 256;
constexpr unsigned kIdsCustomPaper = 14007;
constexpr unsigned kIdsPrinterMissing = 14190;

using K = ControlKind;
// Dialog 200. Labels without an id of their own in the resource have ids from 6001.
const ControlSpec kControls[] = {
    {.id = 6001, .kind = K::Label, .row = 0, .buddy = 1000},
    {.id = 1000, .kind = K::Combo, .row = 0, .column = 1, .columnSpan = 4},
    {.id = 6002, .kind = K::Label, .row = 1, .buddy = 1001},
    {.id = 1001, .kind = K::Edit, .row = 1, .column = 1},
    {.id = 1080, .kind = K::Text, .row = 1, .column = 2},
    {.id = 1033, .kind = K::Label, .row = 1, .column = 3, .buddy = 1002},
    {.id = 1002, .kind = K::Edit, .row = 1, .column = 4},
    {.id = 1081, .kind = K::Text, .row = 1, .column = 5},
    {.id = 6003, .kind = K::Label, .row = 2, .buddy = 1005},
    {.id = 1005, .kind = K::Edit, .row = 2, .column = 1},
    {.id = 1082, .kind = K::Text, .row = 2, .column = 2},
    {.id = 1034, .kind = K::Label, .row = 2, .column = 3, .buddy = 1006},
    {.id = 1006, .kind = K::Edit, .row = 2, .column = 4},
    {.id = 1083, .kind = K::Text, .row = 2, .column = 5},
    {.id = 6004, .kind = K::Group, .row = 3, .columnSpan = 3},
    {.id = 1007, .kind = K::Radio, .row = 0, .column = 1, .parent = 6004},
    {.id = 1008, .kind = K::Radio, .row = 1, .column = 1, .parent = 6004},
    {.id = 1003, .kind = K::Text, .row = 0, .rowSpan = 2, .parent = 6004},
    {.id = 1004, .kind = K::Text, .row = 0, .rowSpan = 2, .parent = 6004},
    {.id = 1032, .kind = K::Check, .row = 3, .column = 3, .columnSpan = 3},
    {.id = 1031, .kind = K::Button, .row = 4, .column = 3, .columnSpan = 3},
    {.id = 6005, .kind = K::Text, .row = 5, .columnSpan = 6},
};

QPixmap SheetPicture(bool landscape)
{
    QPixmap pm(landscape ? QSize(36, 26) : QSize(26, 36));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    // The one-pixel outline is drawn one pixel beyond the rectangle's right and bottom, so the
    // rectangle is shrunk to keep those edges inside the pixmap.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("A"));
    return pm;
}
}  // namespace

CPageFormatPage::CPageFormatPage(CLabelFormatSheet* sheet) : CLabelSetupPage(kDialogId, sheet)
{
    BuildLayout(kControls);
    m_pPapers = FindControl<QComboBox>(1000);
    FindControl<QLabel>(1003)->setPixmap(SheetPicture(true));
    FindControl<QLabel>(1004)->setPixmap(SheetPicture(false));
    // The activated signal comes from the user's choice only. Refilling the list or setting its
    // index in code does not reach OnPaperSelected, so the methods that do this call it
    // themselves.
    connect(m_pPapers, &QComboBox::activated, this, [this] { OnPaperSelected(); });
    for (int id : {1001, 1002})
        connect(Edit(id), &QLineEdit::textEdited, this, [this, id] { OnSizeEdited(id); });
    for (int id : {1005, 1006})
        connect(Edit(id), &QLineEdit::textEdited, this, [this, id] { OnMarginEdited(id); });
    connect(FindControl<QCheckBox>(1032), &QCheckBox::clicked, this, [this] { OnAutoCompute(); });
    connect(FindControl<QPushButton>(1031), &QPushButton::clicked, this, [this] { OnCompute(); });
}

QLineEdit* CPageFormatPage::Edit(int id) const
{
    return FindControl<QLineEdit>(id);
}

void CPageFormatPage::OnInitDialog()
{
    FindControl<QCheckBox>(1032)->setChecked(AutoSetPageOn());
    Control(1031)->hide();
    for (int id = 1080; id <= 1083; ++id)
        FindControl<QLabel>(id)->setText(ToUi(CMXApp::GetUnitName()));
    // The orientation is only displayed here: ShowOrientation sets the radio buttons from the
    // format, and the user can't change them.
    Control(1007)->setEnabled(false);
    Control(1008)->setEnabled(false);
    Control(6005)->hide();
}

void CPageFormatPage::ShowOrientation(bool landscape)
{
    FindControl<QRadioButton>(landscape ? 1008 : 1007)->setChecked(true);
    Control(1003)->setVisible(landscape);
    Control(1004)->setVisible(!landscape);
}

void CPageFormatPage::OnSetActive()
{
    CLabelFormat& f = Format();
    m_bFilling = true;
    m_pPapers->clear();
    CPrinterInfo* printer = MxPrinters().FindByName(f.m_strPrinterName);
    auto* missing = FindControl<QLabel>(6005);
    if (printer) {
        // This must come before the loop, so that a form added to an empty printer is listed too.
        if (printer->GetPaperCount() == 0)
            printer->EnsureCustomForm();
        for (int i = 0; i < printer->GetPaperCount(); ++i)
            m_pPapers->addItem(ToUi(printer->GetPaper(i)->GetDisplayName()));
        missing->hide();
    } else {
        // A label from another machine: its printer is not here. The page
        // keeps the label's own page size and says why the list is empty.
        missing->setText(FormatUi(kIdsPrinterMissing, "s", {CatalogueTextToUi(f.m_strPrinterName)}));
        missing->show();
    }
    // The stored code is turned into a name and the name into a list entry. A code without a name
    // falls back to the custom paper text. If the list lacks the name, findText gives -1, nothing
    // is selected and OnPaperSelected leaves the format alone.
    std::string name = printer ? printer->GetPaperNameById(f.m_nPaperCode) : std::string();
    if (name.empty())
        name = LoadResString(kIdsCustomPaper);
    m_pPapers->setCurrentIndex(m_pPapers->findText(ToUi(name)));
    const bool gdi = f.PrintsThroughGdi();
    // Has to precede OnPaperSelected, since ShowPaper swaps width and height by the state of radio
    // button 1008.
    ShowOrientation(gdi && f.m_nOrientation == 2);
    m_bFilling = false;
    if (printer) {
        OnPaperSelected();
    } else {
        // Without a printer there is no paper to look up, so the stored size is shown unchanged.
        // The width can be typed, the height only for a label that prints through GDI.
        ShowPageSize();
        Edit(1001)->setEnabled(true);
        Edit(1002)->setEnabled(gdi);
    }
    m_bFilling = true;
    for (int id : {1006, 1033, 1034, 1081, 1083})
        Control(id)->setEnabled(gdi);
    ShowLength(Edit(1005), f.m_nLeftMargin);
    if (gdi)
        ShowLength(Edit(1006), f.m_nTopMargin);
    else
        Edit(1006)->clear();
    m_bFilling = false;
    // Brings the paper list and the size edits in line with the check box. With the box ticked,
    // activating the page can therefore already change the page size in the format.
    OnAutoCompute();
}

void CPageFormatPage::OnPaperSelected()
{
    if (m_pPapers->currentIndex() < 0)
        return;
    // The paper is found by its text, not by its list index. No printer or an unknown name leaves
    // the format as it is.
    CPrinterInfo* printer = Sheet()->CurrentPrinter();
    const CPaperInfo* paper = printer ? printer->FindPaperByName(FromUi(m_pPapers->currentText())) : nullptr;
    if (!paper)
        return;
    ShowPaper(*paper);
}

void CPageFormatPage::ShowPageSize()
{
    // The flag is saved and put back rather than cleared, so a caller that is itself filling the
    // page keeps its guard.
    const bool filling = m_bFilling;
    m_bFilling = true;
    ShowLength(Edit(1001), Format().m_nPageWidth, true);
    ShowLength(Edit(1002), Format().m_nPageHeight, true);
    m_bFilling = filling;
}

void CPageFormatPage::ShowPaper(const CPaperInfo& paperInfo)
{
    const CPaperInfo* paper = &paperInfo;
    CLabelFormat& f = Format();
    const bool autoCompute = FindControl<QCheckBox>(1032)->isChecked();
    if (paper->GetId() != kUserPaper) {
        int w = 0, h = 0;
        paper->GetSize(w, h);
        // Paper sizes are ten times coarser than the format's lengths: 2100 by 2970 becomes 21000
        // by 29700, and in landscape the swap below makes it 29700 by 21000.
        w *= 10;
        h *= 10;
        if (FindControl<QRadioButton>(1008)->isChecked())
            std::swap(w, h);
        f.m_nPageWidth = w;
        f.m_nPageHeight = h;
        // A paper of fixed size leaves nothing to type.
        Edit(1001)->setEnabled(false);
        Edit(1002)->setEnabled(false);
    } else if (!autoCompute) {
        // Only the user paper opens the edits, and only while Auto Compute is off. With it on they
        // stay as they are.
        Edit(1001)->setEnabled(true);
        Edit(1002)->setEnabled(f.PrintsThroughGdi());
    }
    ShowPageSize();
    f.m_nPaperCode = paper->GetId();
    Sheet()->UpdatePreview();
}

void CPageFormatPage::OnSizeEdited(int id)
{
    if (m_bFilling)
        return;
    const int v = ReadLength(Edit(id));
    // A half-typed or empty edit that reads as zero is ignored, and the format keeps its last
    // positive size.
    if (v <= 0)
        return;
    (id == 1001 ? Format().m_nPageWidth : Format().m_nPageHeight) = v;
    Sheet()->UpdatePreview();
}

void CPageFormatPage::OnMarginEdited(int id)
{
    if (m_bFilling)
        return;
    (id == 1005 ? Format().m_nLeftMargin : Format().m_nTopMargin) = ReadLength(Edit(id));
    Sheet()->UpdatePreview();
    // Runs the chosen paper through ShowPaper again, which stores its size and code once more.
    OnPaperSelected();
}

void CPageFormatPage::OnCompute()
{
    CLabelFormat& f = Format();
    const CSize size = f.CalcAutoPageSize();
    // An unchanged size returns early and so keeps the paper code: a listed paper that already
    // fits is not turned into the user paper.
    if (size.cx == f.m_nPageWidth && size.cy == f.m_nPageHeight)
        return;
    f.m_nPageWidth = size.cx;
    f.m_nPageHeight = size.cy;
    f.m_nPaperCode = kUserPaper;
    if (CPrinterInfo* printer = Sheet()->CurrentPrinter())
        m_pPapers->setCurrentIndex(m_pPapers->findText(ToUi(printer->GetPaperNameById(kUserPaper))));
    // ShowPaper takes the user paper without touching the size stored above, and writes that size
    // into the edits.
    OnPaperSelected();
}

void CPageFormatPage::OnAutoCompute()
{
    const bool on = FindControl<QCheckBox>(1032)->isChecked();
    if (on) {
        OnCompute();
        m_pPapers->setEnabled(false);
        Edit(1001)->setEnabled(false);
        Edit(1002)->setEnabled(false);
    } else {
        m_pPapers->setEnabled(true);
        // Opens the size edits again if the user paper is selected; a fixed paper gets its own
        // size back.
        OnPaperSelected();
    }
    SetAutoSetPage(on);
    Sheet()->UpdatePreview();
}
