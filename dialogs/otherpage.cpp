/*
 * Edits the offsets, start corner and fill order of the label format, and exchanges whole papers
 * with the paper library. Changes go straight into Format(): the combos write when the user picks
 * a row, the offsets when their edit loses focus. OnSetActive shows the format again and adapts
 * the controls to whether it prints through GDI. OnSaveAs stores the format as a named paper in
 * the user group, and OnImport takes over the paper chosen in another dialog.
 */
#include "dialogs/otherpage.h"

#include "dialogs/labelnamedlg.h"
#include "dialogs/labelpapers.h"
#include "dialogs/selectlabeldlg.h"
#include "model/labelpaper.h"
#include "model/mxapp.h"
#include "platform/msgbox.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr unsigned kIdsOverwritePaper = 12006;

using K = ControlKind;
// Dialog 203. Labels without an id of their own in the resource have ids from 6001.
const ControlSpec kControls[] = {
    {.id = 1035, .kind = K::Label, .row = 0, .buddy = 1021},
    {.id = 1021, .kind = K::Combo, .row = 0, .column = 1, .columnSpan = 2},
    {.id = 6001, .kind = K::Label, .row = 1, .buddy = 1022},
    {.id = 1022, .kind = K::Combo, .row = 1, .column = 1, .columnSpan = 2},
    {.id = 6002, .kind = K::Label, .row = 2, .buddy = 1023},
    {.id = 1023, .kind = K::Edit, .row = 2, .column = 1},
    {.id = 1058, .kind = K::Text, .row = 2, .column = 2},
    {.id = 6003, .kind = K::Label, .row = 3, .buddy = 1020},
    {.id = 1020, .kind = K::Edit, .row = 3, .column = 1},
    {.id = 1057, .kind = K::Text, .row = 3, .column = 2},
    {.id = 1024, .kind = K::Button, .row = 4, .column = 0},
    {.id = 1025, .kind = K::Button, .row = 4, .column = 1},
};
}  // namespace

CLabelOtherPage::CLabelOtherPage(CLabelFormatSheet* sheet) : CLabelSetupPage(kDialogId, sheet)
{
    BuildLayout(kControls);
    m_pCorner = FindControl<QComboBox>(1021);
    m_pOrder = FindControl<QComboBox>(1022);
    // The activated signal comes only from a choice by the user, so setting the index in
    // OnSetActive does not write back into the format.
    connect(m_pCorner, &QComboBox::activated, this, [this] { OnCombo(); });
    connect(m_pOrder, &QComboBox::activated, this, [this] { OnCombo(); });
    for (int id : {1023, 1020})
        FindControl<QLineEdit>(id)->installEventFilter(this);
    connect(FindControl<QPushButton>(1024), &QPushButton::clicked, this, [this] { OnSaveAs(); });
    connect(FindControl<QPushButton>(1025), &QPushButton::clicked, this, [this] { OnImport(); });
}

// Commits an offset when the focus leaves its edit. The event is still passed on, because the edit
// needs it for its own focus handling.
bool CLabelOtherPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        for (int id : {1023, 1020})
            if (watched == Control(id))
                OnOffsetDone(id);
    }
    return CLabelSetupPage::eventFilter(watched, event);
}

void CLabelOtherPage::OnInitDialog()
{
    // The corner rows never change and are filled once. The order rows depend on the way of
    // printing, so OnSetActive fills them.
    FillCombo(m_pCorner, {14104, 14105, 14106, 14107});
    for (int id : {1058, 1057})
        FindControl<QLabel>(id)->setText(ToUi(CMXApp::GetUnitName()));
}

void CLabelOtherPage::OnSetActive()
{
    const CLabelFormat& f = Format();
    ShowLength(FindControl<QLineEdit>(1023), f.m_nOffsetX);
    ShowLength(FindControl<QLineEdit>(1020), f.m_nOffsetY);
    if (f.PrintsThroughGdi()) {
        m_pCorner->setEnabled(true);
        Control(1035)->setEnabled(true);
        FillCombo(m_pOrder, {14108, 14109});
        // The clamp affects only the row shown: a stored corner of 7 selects row 3, and the format
        // keeps 7 until the user picks a row.
        m_pCorner->setCurrentIndex(std::clamp(f.m_nStartCorner, 0, 3));
    } else {
        m_pCorner->setEnabled(false);
        Control(1035)->setEnabled(false);
        // Without GDI printing the corner is shown as row 0 and locked, but the stored corner is
        // not touched. OnCombo leaves it alone too, so it is still there if the format goes back
        // to GDI.
        m_pCorner->setCurrentIndex(0);
        FillCombo(m_pOrder, {14174, 14175});
    }
    m_pOrder->setCurrentIndex(std::clamp(f.m_nFillOrder, 0, 1));
}

void CLabelOtherPage::OnCombo()
{
    CLabelFormat& f = Format();
    if (f.PrintsThroughGdi())
        f.m_nStartCorner = std::max(0, m_pCorner->currentIndex());
    // An index of -1, meaning no selection, is stored as 0.
    f.m_nFillOrder = std::max(0, m_pOrder->currentIndex());
    Sheet()->UpdatePreview();
}

void CLabelOtherPage::OnOffsetDone(int id)
{
    CLabelFormat& f = Format();
    auto* edit = FindControl<QLineEdit>(id);
    int v = ReadLength(edit);
    // Negative offsets are accepted only when printing through GDI. Otherwise -5 becomes 0, and
    // the edit is changed as well so that it shows the value really stored.
    if (!f.PrintsThroughGdi() && v < 0) {
        v = 0;
        edit->setText(QStringLiteral("0"));
    }
    (id == 1023 ? f.m_nOffsetX : f.m_nOffsetY) = v;
}

void CLabelOtherPage::OnSaveAs()
{
    CLabelFormat& f = Format();
    CLabelNameDlg dlg(this);
    dlg.m_strName = f.m_strLabelName;
    if (dlg.DoModal() != 1)
        return;
    LabelPaperLibrary* library = GetLabelPaperLibrary();
    if (!library)
        return;
    CLabelPaper paper;
    paper.AssignFrom(f);
    paper.m_strName = dlg.m_strName;
    paper.m_nKind = f.PrintsThroughGdi() ? 0 : 1;
    LabelPaperGroup& group = library->UserGroup();
    // Sheets and rolls are kept in separate lists, so the same name may exist once in each without
    // a question.
    std::vector<CLabelPaper>& list = paper.IsSheet() ? group.m_sheets : group.m_rolls;
    auto same = list.end();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->m_strName == paper.m_strName) {
            // The search runs backwards and so finds the last paper of that name. base() of a
            // reverse iterator points one element further on: for a match at index 2 it gives
            // index 3, and prev leads back to 2. If nothing matches, same stays at end().
            same = std::prev(it.base());
            break;
        }
    if (same != list.end()) {
        // Answering No leaves both the library and the label name of the format as they were.
        if (AfxMessageBox(kIdsOverwritePaper, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        *same = paper;
    } else {
        list.push_back(paper);
    }
    f.m_strLabelName = paper.m_strName;
    Sheet()->SetStatusText(FormatUi(13005, "ss", {CatalogueTextToUi(f.m_strPrinterName), ToUi(f.m_strLabelName)}),
                           Sheet()->StatusColour());
    // The change so far is only in memory; this call comes last so that the new or replaced paper
    // is included.
    library->SaveUserGroup();
}

void CLabelOtherPage::OnImport()
{
    CLabelFormat& f = Format();
    CSelectLabelDlg dlg(this);
    // The dialog works on a copy, so Cancel leaves the format unchanged.
    dlg.m_labelFormat.CopyFrom(f);
    dlg.m_bWindowsPrinting = f.PrintsThroughGdi();
    if (dlg.DoModal() != 1)
        return;
    const CLabelFormat& s = dlg.m_labelFormat;
    // The fields are taken one by one instead of by CopyFrom, because the settings of this page
    // (offsets, start corner and fill order) must survive an import.
    f.m_strPrinterName = s.m_strPrinterName;
    f.m_nPrinterLanguage = s.m_nPrinterLanguage;
    f.m_strLabelName = s.m_strLabelName;
    f.m_nPaperCode = s.m_nPaperCode;
    f.m_nPageWidth = s.m_nPageWidth;
    f.m_nPageHeight = s.m_nPageHeight;
    f.m_nLabelWidth = s.m_nLabelWidth;
    f.m_nLabelHeight = s.m_nLabelHeight;
    f.m_nLeftMargin = s.m_nLeftMargin;
    f.m_nTopMargin = s.m_nTopMargin;
    f.m_nRows = s.m_nRows;
    f.m_nColumns = s.m_nColumns;
    f.m_nVGap = s.m_nVGap;
    f.m_nHGap = s.m_nHGap;
    f.m_nLabelShape = s.m_nLabelShape;
    f.m_nHoleShape = s.m_nHoleShape;
    f.m_nHoleSize = s.m_nHoleSize;
    f.m_nOrientation = s.m_nOrientation;
    f.m_blockLayout = s.m_blockLayout;
    // An empty setting in the chosen paper does not erase the one the format already has. The
    // background shapes follow the same rule.
    if (const std::string& marks = s.GetSetting(kSettingPageMarks); !marks.empty())
        f.SetSetting(kSettingPageMarks, marks);
    if (const std::string& shapes = s.GetSetting(kSettingBackgroundShapes); !shapes.empty())
        f.SetSetting(kSettingBackgroundShapes, shapes);
    // Unlike the two settings above, the exclude list is parsed even when its text is empty.
    f.m_excludeList.Parse(s.GetSetting(kSettingExcludeList));
    Sheet()->UpdatePreview();
}
