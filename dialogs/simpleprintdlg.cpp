/*
 * Keeps the values to type in m_inputs and shows them one page at a time in a fixed set of edits.
 * SavePageInputs copies the visible edits back before a page is left, and ApplyInputs carries the
 * saved values into the document's variables; printing, updating, searching and record moves all
 * go through it. The current record is m_nStartRecord of the label format, which the record
 * buttons change directly before RecordMoved brings the variables, indicators and views into line.
 * ApplyPrintOptions rebuilds inputs and controls from the label's stored options, at the start and
 * after the advanced options are accepted. The document and the label format have to be set before
 * DoModal.
 */
#include "dialogs/simpleprintdlg.h"

#include "dialogs/printdlg.h"
#include "dialogs/prnadvancedsheet.h"
#include "model/document.h"
#include "model/labelformat.h"
#include "model/mxapp.h"
#include "model/variable.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "print/printerlist.h"
#include "res/strings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {
using K = ControlKind;
constexpr int kPrinterLabel = 30001;
constexpr int kPrevious = 2906, kNext = 2907, kEnquiry = 2908, kUpdate = 2913;
constexpr int kFirstRecord = 2949, kPreviousRecord = 2948, kNextRecord = 2950, kLastRecord = 2951;
// Bit of a serial variable's format flags that makes it one of the dialog's inputs.
constexpr unsigned kPromptSerial = 0x1000000;

// One input row: the ids are a base plus i, so code can reach a row by its index. Row 3 has
// caption 2943 and edit 2933 on grid row 4. The captions end at 2947 and the record buttons start
// at 2948, so a ninth row would collide with them.
#define MX_INPUT_ROW(i)                                                                    \
    {.id = CPrnSimplePrintDlg::kFirstCaption + (i), .kind = K::Text, .row = 1 + (i)},     \
    {.id = CPrnSimplePrintDlg::kFirstEdit + (i), .kind = K::Edit, .row = 1 + (i), .column = 1, .columnSpan = 4}

const ControlSpec kControls[] = {
    {.id = kPrinterLabel, .kind = K::Label, .row = 0},
    {.id = 2900, .kind = K::Text, .row = 0, .column = 1, .columnSpan = 4},
    MX_INPUT_ROW(0), MX_INPUT_ROW(1), MX_INPUT_ROW(2), MX_INPUT_ROW(3),
    MX_INPUT_ROW(4), MX_INPUT_ROW(5), MX_INPUT_ROW(6), MX_INPUT_ROW(7),
    {.id = kPrevious, .kind = K::Button, .row = 9},
    {.id = 2912, .kind = K::Text, .row = 9, .column = 1},
    {.id = kNext, .kind = K::Button, .row = 9, .column = 2},
    {.id = kEnquiry, .kind = K::Button, .row = 9, .column = 3},
    {.id = kUpdate, .kind = K::Button, .row = 9, .column = 4},
    {.id = 2911, .kind = K::Text, .row = 10, .columnSpan = 5},
    {.id = kFirstRecord, .kind = K::Button, .row = 11},
    {.id = kPreviousRecord, .kind = K::Button, .row = 11, .column = 1},
    {.id = kNextRecord, .kind = K::Button, .row = 11, .column = 2},
    {.id = kLastRecord, .kind = K::Button, .row = 11, .column = 3},
    {.id = 2909, .kind = K::Label, .row = 12, .buddy = 2902},
    {.id = 2902, .kind = K::Number, .row = 12, .column = 1, .minimum = 1, .maximum = 32767, .alias = 2903},
    {.id = 2910, .kind = K::Label, .row = 12, .column = 2, .buddy = 2904},
    {.id = 2904, .kind = K::Number, .row = 12, .column = 3, .minimum = 1, .maximum = 256, .alias = 2905},
};
#undef MX_INPUT_ROW

const ButtonSpec kButtons[] = {
    {DialogIds::OK, ButtonRole::Accept, true},  // "&Print": prints, stays open
    {DialogIds::Cancel, ButtonRole::Reject},
    {2901, ButtonRole::Action},  // Setup
    {2914, ButtonRole::Action},  // Advanced
    {DialogIds::Help, ButtonRole::Help},
};
}  // namespace

CPrnSimplePrintDlg::CPrnSimplePrintDlg(QWidget* parent) : CDialogBase(kDialogId, parent)
{
    BuildLayout(kControls, kButtons, ButtonPlacement::Right);
    m_pPrinter = FindControl<QLabel>(2900);
    m_pPageIndicator = FindControl<QLabel>(2912);
    m_pRecordIndicator = FindControl<QLabel>(2911);
    m_pQuantity = FindControl<QSpinBox>(2902);
    m_pCopies = FindControl<QSpinBox>(2904);
    m_pPrint = FindControl<QPushButton>(DialogIds::OK);
    m_pSetup = FindControl<QPushButton>(2901);
    auto on = [this](int id, void (CPrnSimplePrintDlg::*handler)()) {
        connect(FindControl<QPushButton>(id), &QPushButton::clicked, this, handler);
    };
    on(kPrevious, &CPrnSimplePrintDlg::OnPrevious);
    on(kNext, &CPrnSimplePrintDlg::OnNext);
    on(kEnquiry, &CPrnSimplePrintDlg::OnEnquiry);
    on(kUpdate, &CPrnSimplePrintDlg::OnUpdate);
    on(kFirstRecord, &CPrnSimplePrintDlg::OnFirstRecord);
    on(kPreviousRecord, &CPrnSimplePrintDlg::OnPreviousRecord);
    on(kNextRecord, &CPrnSimplePrintDlg::OnNextRecord);
    on(kLastRecord, &CPrnSimplePrintDlg::OnLastRecord);
    on(2901, &CPrnSimplePrintDlg::OnSetup);
    on(2914, &CPrnSimplePrintDlg::OnAdvanced);
}

int CPrnSimplePrintDlg::DoModal()
{
    // Everything after this uses both pointers unchecked.
    if (!m_pDoc || !m_pLabelFormat)
        return 2;
    OnInitDialog();
    RunModalDialog(*this);
    return 2;  // only Cancel ends it
}

QLineEdit* CPrnSimplePrintDlg::Edit(int index) const
{
    return FindControl<QLineEdit>(kFirstEdit + index);
}

void CPrnSimplePrintDlg::OnInitDialog()
{
    CLabelFormat& f = *m_pLabelFormat;
    m_pPrinter->setText(CatalogueTextToUi(f.m_strPrinterName));
    // A quantity not yet set starts as one page of labels when printing through GDI, and as 1
    // otherwise. With 24 labels on a page it becomes 24; a page count of 0 still gives 1.
    if (f.m_nQuantity < 1)
        f.m_nQuantity = f.PrintsThroughGdi() ? std::max(1, f.GetLabelsPerPage()) : 1;
    ApplyPrintOptions();
    if (MxPrinters().m_bNoPrinterInstalled) {
        m_pSetup->setEnabled(false);
        m_pPrint->setEnabled(false);
    }
}

// The three option flags have to be read before BuildInputs, which decides by m_bShowSearch
// whether the search entry comes first.
void CPrnSimplePrintDlg::ApplyPrintOptions()
{
    CLabelFormat& f = *m_pLabelFormat;
    PrinterOptionRecord options;
    options.Parse(f.GetSetting(kSettingPrinterOptions));
    m_bShowSearch = options.showSearchField;
    m_bHideQuantity = options.hideQuantity;
    m_bHideCopies = options.hideCopies;
    BuildInputs();
    m_pSetup->setEnabled(!MxPrinters().m_bNoPrinterInstalled && options.driverDefaultSetup != 1 &&
                         options.deviceDefaultSetup != 1);
    if (!m_inputs.empty()) {
        // With the search entry as the only input there is no variable to update, so the Update
        // button is hidden.
        Control(kUpdate)->setVisible(!(m_inputs.size() == 1 && HasDatabaseEntry()));
        ShowInputPage(0);
    } else {
        for (int i = 0; i < kInputsPerPage; ++i) {
            Control(kFirstCaption + i)->hide();
            Control(kFirstEdit + i)->hide();
        }
        // ShowInputPage, which otherwise manages the paging and search buttons, is not called
        // without inputs.
        for (int id : {kPrevious, kNext, kEnquiry, kUpdate})
            Control(id)->hide();
        m_pPageIndicator->clear();
    }
    for (int id : {2909, 2902})
        Control(id)->setVisible(!m_bHideQuantity);
    for (int id : {2910, 2904})
        Control(id)->setVisible(!m_bHideCopies);
    // A hidden field is neither loaded here nor read by Print, so the label keeps its own value.
    if (!m_bHideQuantity)
        m_pQuantity->setValue(std::clamp(f.m_nQuantity, 1, 32767));
    if (!m_bHideCopies)
        m_pCopies->setValue(std::clamp(f.m_nCopies, 1, 256));
}

void CPrnSimplePrintDlg::ShowRecordIndicator()
{
    m_pRecordIndicator->setText(ToUi(MxFormat(LoadResFormat(13026, "dd").c_str(), m_pLabelFormat->m_nStartRecord,
                                              m_pDoc->GetRecordCount())));
}

// At record 5 of 5 only the two backward buttons are enabled; at record 1 of 1, or of 0, none is.
void CPrnSimplePrintDlg::EnableRecordButtons()
{
    const int start = m_pLabelFormat->m_nStartRecord, count = m_pDoc->GetRecordCount();
    Control(kFirstRecord)->setEnabled(start > 1);
    Control(kPreviousRecord)->setEnabled(start > 1);
    Control(kNextRecord)->setEnabled(start < count);
    Control(kLastRecord)->setEnabled(start < count);
}

// The search entry, when there is one, has to be element 0: HasDatabaseEntry, SearchTyped and
// RecordMoved look for it only there. The prompted variables follow in document order.
void CPrnSimplePrintDlg::BuildInputs()
{
    CLabelFormat& f = *m_pLabelFormat;
    m_inputs.clear();
    const int count = m_pDoc->GetRecordCount();
    const int recordButtons[] = {kFirstRecord, kPreviousRecord, kNextRecord, kLastRecord};
    // A count of -1 takes away the indicator, the record buttons and the search entry; a count of
    // 0 still shows the buttons.
    if (count == -1) {
        m_pRecordIndicator->clear();
        for (int id : recordButtons)
            Control(id)->hide();
    } else {
        ShowRecordIndicator();
        for (int id : recordButtons)
            Control(id)->show();
        EnableRecordButtons();
    }
    if (m_bShowSearch && count != -1) {
        const std::string& search = f.m_dataSource.searchSetting;
        SimplePrintInput entry;
        entry.kind = 1;
        // The setting's parts are separated by CR: part 0 is the mode and part 2 the field name.
        // "1\r0\rCity" searches by the field City; part 1, the direction, is not read here.
        entry.position = MxAtoi(ExtractSubString(search, 0, '\r'));
        if (entry.position == 1) {
            m_strSearchField = ExtractSubString(search, 2, '\r');
            // Stays -1 when no line of the field list carries the name.
            m_nSearchColumn = -1;
            std::vector<std::string> lines;
            CMXApp::SplitString(f.m_dataSource.fieldList, lines, '\n');
            for (const std::string& line : lines) {
                // A line of the field list holds the column number, then the name: "3\rCity" gives
                // column 3. The first line with the name wins.
                if (ExtractSubString(line, 1, '\r') == m_strSearchField) {
                    m_nSearchColumn = MxAtoi(ExtractSubString(line, 0, '\r'));
                    break;
                }
            }
            entry.caption = MxFormat(LoadResFormat(13027, "s").c_str(), m_strSearchField.c_str());
            entry.value = m_pDoc->GetRecordFieldText(f.m_nStartRecord, m_strSearchField, m_nSearchColumn);
        } else {
            // Modes other than 1 are stored as 0, so that later tests only have to tell field text
            // from record number.
            entry.position = 0;
            entry.caption = LoadResString(14182);
            entry.value = MxFormat("%d", f.m_nStartRecord);
        }
        m_inputs.push_back(entry);
    }
    for (CVariable* v : m_pDoc->GetVariables()) {
        const bool prompted = v->m_nKind == SourceKeyboard ||
                              (v->m_nKind == SourceSerial && (unsigned(v->m_nFormatFlags) & kPromptSerial));
        if (!prompted)
            continue;
        SimplePrintInput in;
        // The index is kept rather than the pointer; ApplyInputs looks the variable up again and
        // skips it if none is found.
        in.position = m_pDoc->GetVariableIndex(v);
        in.kind = 0;
        in.caption = v->m_strPrompt;
        // A copy: typing changes the variable only once ApplyInputs has run.
        in.value = v->m_strValue;
        m_inputs.push_back(in);
    }
    // Rounds up: 8 inputs give 15 / 8 = 1 page, 9 give 16 / 8 = 2, and none gives 0.
    m_nPages = (int(m_inputs.size()) + kInputsPerPage - 1) / kInputsPerPage;
    m_nPage = 0;
}

// Overwrites the edits from m_inputs without saving them, so a caller that leaves a page has to
// call SavePageInputs first. Without pages every number is out of range and nothing happens.
void CPrnSimplePrintDlg::ShowInputPage(int page)
{
    if (page < 0 || page >= m_nPages)
        return;
    m_nPage = page;
    if (m_nPages == 1) {
        Control(kPrevious)->hide();
        Control(kNext)->hide();
        m_pPageIndicator->clear();
    } else {
        Control(kPrevious)->show();
        Control(kNext)->show();
        Control(kPrevious)->setEnabled(page >= 1);
        Control(kNext)->setEnabled(page < m_nPages - 1);
        m_pPageIndicator->setText(QStringLiteral("[%1/%2]").arg(page + 1).arg(m_nPages));
    }
    // The search entry sits in the first edit of page 0, so its button is shown only there.
    Control(kEnquiry)->setVisible(page == 0 && HasDatabaseEntry());
    const int total = int(m_inputs.size());
    // The last page takes what is left: of 11 inputs, page 1 shows 11 - 8 = 3.
    m_nOnPage = page < m_nPages - 1 ? kInputsPerPage : total - page * kInputsPerPage;
    for (int i = 0; i < kInputsPerPage; ++i) {
        const bool used = i < m_nOnPage;
        Control(kFirstCaption + i)->setVisible(used);
        Control(kFirstEdit + i)->setVisible(used);
        if (!used)
            continue;
        const SimplePrintInput& in = m_inputs[size_t(page * kInputsPerPage + i)];
        FindControl<QLabel>(kFirstCaption + i)->setText(ToUi(in.caption));
        Edit(i)->setText(ToUi(in.value));
    }
}

// Skips the search entry, whose value changes only after a successful search or a record move.
// Text typed there and not searched for is therefore dropped when the page is shown again.
void CPrnSimplePrintDlg::SavePageInputs()
{
    for (int i = 0; i < m_nOnPage; ++i) {
        SimplePrintInput& in = m_inputs[size_t(m_nPage * kInputsPerPage + i)];
        if (in.kind == 0)
            in.value = FromUi(Edit(i)->text());
    }
}

void CPrnSimplePrintDlg::ApplyInputs()
{
    SavePageInputs();
    for (const SimplePrintInput& in : m_inputs) {
        if (in.kind != 0)
            continue;
        CVariable* v = m_pDoc->GetVariableAt(in.position);
        // Only variables whose text really changed pass the change on to their users.
        if (v && v->m_strValue != in.value) {
            v->m_strValue = in.value;
            v->UpdateUsers();
        }
    }
}

// The typed values go into the variables before the views redraw, so the labels show the new
// record and the typed text together.
void CPrnSimplePrintDlg::RefreshRecordState()
{
    ApplyInputs();
    ShowRecordIndicator();
    EnableRecordButtons();
    m_pDoc->UpdateAllViews(nullptr);
}

void CPrnSimplePrintDlg::FocusEdit(int index)
{
    QLineEdit* e = Edit(index);
    e->setFocus();
    e->selectAll();
}

// Brings back the last value that belonged to a found record. Needs the search entry to exist and
// page 0 to be showing.
void CPrnSimplePrintDlg::RestoreSearchEntry()
{
    QLineEdit* e = Edit(0);
    e->setText(ToUi(m_inputs[0].value));
    e->setFocus();
    e->selectAll();
}

// Reads the first edit, which is the search field only on page 0. On failure it reports, restores
// the old text and returns false, leaving variables and views alone.
bool CPrnSimplePrintDlg::SearchTyped()
{
    const std::string typed = FromUi(Edit(0)->text());
    if (!m_pDoc->GotoRecord(typed)) {
        AfxMessageBox(14171, MB_OK | MB_ICONEXCLAMATION);
        RestoreSearchEntry();
        return false;
    }
    ShowRecordIndicator();
    SimplePrintInput& entry = m_inputs[0];
    // A field search keeps the text as typed; a record search shows the number of the record
    // actually reached.
    if (entry.position == 1) {
        entry.value = typed;
    } else {
        entry.value = MxFormat("%d", m_pLabelFormat->m_nStartRecord);
        Edit(0)->setText(ToUi(entry.value));
    }
    RefreshRecordState();
    return true;
}

// Enter walks through the fields and prints only at the end. With 11 inputs, Enter in the eighth
// edit turns to the second page, and Enter in its third edit goes on to the quantity, or to the
// copies when the quantity is hidden.
void CPrnSimplePrintDlg::OnOK()
{
    QWidget* focus = focusWidget();
    int edit = -1;
    for (int i = 0; i < m_nOnPage; ++i)
        if (focus == Edit(i))
            edit = i;
    // A search that finds nothing stops here, so the focus stays in the search field that
    // RestoreSearchEntry has just selected.
    if (edit == 0 && m_nPage == 0 && HasDatabaseEntry() && !SearchTyped())
        return;
    if (edit >= 0) {
        if (edit + 1 < m_nOnPage) {
            FocusEdit(edit + 1);
        } else if (m_nPage + 1 < m_nPages) {
            OnNext();
            FocusEdit(0);
        } else if (!m_bHideQuantity) {
            m_pQuantity->setFocus();
            m_pQuantity->selectAll();
        } else if (!m_bHideCopies) {
            m_pCopies->setFocus();
            m_pCopies->selectAll();
        } else {
            Print();
        }
        return;
    }
    if (focus == m_pQuantity && !m_bHideQuantity) {
        if (!m_bHideCopies) {
            m_pCopies->setFocus();
            m_pCopies->selectAll();
        } else {
            Print();
        }
        return;
    }
    // Reached from the copies field, the Print button or another control that is not part of the
    // walk.
    Print();
}

// Inputs, quantity and copies have to be stored before m_print runs, because it takes no arguments
// and the print works from the document and label format. Afterwards the first field is selected,
// ready for the next label.
void CPrnSimplePrintDlg::Print()
{
    ApplyInputs();
    m_pDoc->UpdateAllViews(nullptr);
    if (!m_bHideQuantity)
        m_pLabelFormat->m_nQuantity = m_pQuantity->value();
    if (!m_bHideCopies)
        m_pLabelFormat->m_nCopies = m_pCopies->value();
    // Calling an empty std::function would throw.
    if (m_print)
        m_print();
    raise();
    activateWindow();
    if (!m_inputs.empty()) {
        ShowInputPage(0);
        FocusEdit(0);
    } else if (!m_bHideQuantity) {
        m_pQuantity->setFocus();
        m_pQuantity->selectAll();
    } else if (!m_bHideCopies) {
        m_pCopies->setFocus();
        m_pCopies->selectAll();
    }
}

void CPrnSimplePrintDlg::OnPrevious()
{
    SavePageInputs();
    ShowInputPage(std::max(0, m_nPage - 1));
}

// Without inputs the target page is -1, which ShowInputPage ignores.
void CPrnSimplePrintDlg::OnNext()
{
    SavePageInputs();
    ShowInputPage(std::min(m_nPages - 1, m_nPage + 1));
}

void CPrnSimplePrintDlg::OnUpdate()
{
    ApplyInputs();
    m_pDoc->UpdateAllViews(nullptr);
}

void CPrnSimplePrintDlg::OnEnquiry()
{
    if (HasDatabaseEntry())
        SearchTyped();
}

// Expects m_nStartRecord to be changed already. The variables are refreshed first, then the values
// typed on the page are applied over them by RefreshRecordState.
void CPrnSimplePrintDlg::RecordMoved()
{
    m_pDoc->RefreshVariables(true);
    if (DocumentDialogs* dialogs = GetDocumentDialogs())
        dialogs->UpdateStatusPanes();
    if (HasDatabaseEntry()) {
        SimplePrintInput& entry = m_inputs[0];
        const int start = m_pLabelFormat->m_nStartRecord;
        entry.value = entry.position == 1 ? m_pDoc->GetRecordFieldText(start, m_strSearchField, m_nSearchColumn)
                                          : MxFormat("%d", start);
        // On a later page the first edit belongs to a variable, so only the stored value is
        // updated there.
        if (m_nPage == 0)
            Edit(0)->setText(ToUi(entry.value));
    }
    RefreshRecordState();
}

void CPrnSimplePrintDlg::OnFirstRecord()
{
    m_pLabelFormat->m_nStartRecord = 1;
    RecordMoved();
}

void CPrnSimplePrintDlg::OnPreviousRecord()
{
    if (m_pLabelFormat->m_nStartRecord < 2)
        return;
    --m_pLabelFormat->m_nStartRecord;
    RecordMoved();
}

void CPrnSimplePrintDlg::OnNextRecord()
{
    // Also stops a count of 0 or -1, since the record number is then not below it.
    if (m_pLabelFormat->m_nStartRecord >= m_pDoc->GetRecordCount())
        return;
    ++m_pLabelFormat->m_nStartRecord;
    RecordMoved();
}

void CPrnSimplePrintDlg::OnLastRecord()
{
    const int count = m_pDoc->GetRecordCount();
    if (count < 1)
        return;  // no record to go to
    m_pLabelFormat->m_nStartRecord = count;
    RecordMoved();
}

void CPrnSimplePrintDlg::OnSetup()
{
    RunPrinterSetup(*m_pLabelFormat, this);
}

void CPrnSimplePrintDlg::OnAdvanced()
{
    if (!RunAdvancedOptions(*m_pLabelFormat, m_pDoc->GetRecordCount(), this))
        return;
    // The accepted options can add or remove the search entry and hide fields, so inputs and
    // controls are built again.
    ApplyPrintOptions();
    m_pDoc->SetModifiedFlag();
}
