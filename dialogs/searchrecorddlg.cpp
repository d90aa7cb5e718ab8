/*
 * Sets the label's start record, either by number or by searching one field for a text. The
 * constructor fills the controls from the document's label format and its stored search setting;
 * OnOK writes the setting back, then sets the record and closes, or stays open if nothing matches.
 * There is no working copy: OnOK changes the document's format directly. The setting is built by
 * FormatSearchSetting and split again in the constructor, so both must agree on the order mode,
 * direction, field name. FindMatchingRecord reads records only through a callback and doesn't
 * depend on the dialog.
 */
#include "dialogs/searchrecorddlg.h"

#include "model/document.h"
#include "model/labelsettings.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "res/strings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <strings.h>
#include <vector>

namespace {
using K = ControlKind;
constexpr int kLocate = 2224, kSearch = 2225, kNumber = 2220, kDirection = 2226, kField = 2222, kContent = 2223;
const ControlSpec kControls[] = {
    {.id = kLocate, .kind = K::Radio, .row = 0},
    {.id = 2231, .kind = K::Group, .row = 1},
    {.id = 2227, .kind = K::Label, .row = 0, .parent = 2231, .buddy = kNumber},
    {.id = kNumber, .kind = K::Number, .row = 0, .column = 1, .parent = 2231, .minimum = 1, .maximum = 1, .alias = 2221},
    {.id = kSearch, .kind = K::Radio, .row = 2},
    {.id = 2232, .kind = K::Group, .row = 3},
    {.id = 2228, .kind = K::Label, .row = 0, .parent = 2232, .buddy = kDirection},
    {.id = kDirection, .kind = K::Combo, .row = 0, .column = 1, .parent = 2232},
    {.id = 2229, .kind = K::Label, .row = 1, .parent = 2232, .buddy = kField},
    {.id = kField, .kind = K::Combo, .row = 1, .column = 1, .parent = 2232},
    {.id = 2230, .kind = K::Label, .row = 2, .parent = 2232, .buddy = kContent},
    {.id = kContent, .kind = K::Edit, .row = 2, .column = 1, .parent = 2232},
};
const ButtonSpec kButtons[] = {
    {DialogIds::OK, ButtonRole::Accept, true},
    {DialogIds::Cancel, ButtonRole::Reject},
    {DialogIds::Help, ButtonRole::Help},
};

// Strips white space at the end only; leading blanks stay and count in the comparison.
std::string TrimRightWhite(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n' ||
                          s.back() == '\v' || s.back() == '\f'))
        s.pop_back();
    return s;
}
}  // namespace

// A carriage return separates the three parts, so one inside the field name would split it; breaks
// in the name become blanks.
std::string FormatSearchSetting(int mode, int direction, const std::string& field)
{
    std::string name = field;
    std::replace(name.begin(), name.end(), '\r', ' ');
    std::replace(name.begin(), name.end(), '\n', ' ');
    return std::to_string(mode) + "\r" + std::to_string(direction) + "\r" + name;
}

// Compares the whole text, with case. Trailing white space is forgiven in the record but not in
// the search text: "ABC" finds "ABC  ", while "ABC " doesn't. An empty search text finds a blank
// field.
bool SearchRecordMatches(const std::string& text, const std::string& content)
{
    return text == content || TrimRightWhite(text) == content;
}

// Records count from 1, and 0 means no match. The current record is tested first and wins in every
// direction if it matches.
int FindMatchingRecord(const std::function<std::string(int)>& fieldAt, int current, int count, int direction,
                       const std::string& content)
{
    auto matches = [&](int r) { return SearchRecordMatches(fieldAt(r), content); };
    if (current >= 1 && current <= count && matches(current))
        return current;
    switch (direction) {
    case SearchNext:
        // From a current record of 0 this starts at record 1.
        for (int r = current + 1; r <= count; ++r)
            if (matches(r))
                return r;
        break;
    case SearchPrevious:
        // A current record past the end starts at the last one: 12 with 8 records begins at 8.
        for (int r = std::min(current - 1, count); r >= 1; --r)
            if (matches(r))
                return r;
        break;
    case SearchNextRound:
        // Takes count - 1 steps, leaving out the current record already tested: from 4 of 5 it
        // tries 5, 1, 2, 3. With no records the loop doesn't run.
        for (int step = 1, r = current; step < count; ++step) {
            r = r >= count ? 1 : r + 1;
            if (matches(r))
                return r;
        }
        break;
    case SearchPreviousRound:
        // The same walk backwards: from 2 of 5 it tries 1, 5, 4, 3.
        for (int step = 1, r = current; step < count; ++step) {
            r = r <= 1 ? count : r - 1;
            if (matches(r))
                return r;
        }
        break;
    default: break;
    }
    return 0;
}

CSearchRecordDlg::CSearchRecordDlg(CMXDoc& doc, QWidget* parent) : CDialogBase(kDialogId, parent), m_doc(doc)
{
    BuildLayout(kControls, kButtons, ButtonPlacement::Right);
    const CLabelFormat& f = doc.GetLabelFormat();
    // At least 1, so the number box has a valid range even without records.
    const int count = std::max(1, doc.GetRecordCount());
    auto* number = FindControl<QSpinBox>(kNumber);
    number->setRange(1, count);
    number->setValue(std::clamp(int(f.m_nStartRecord), 1, count));

    auto* direction = FindControl<QComboBox>(kDirection);
    // OnOK passes the position in this list on as the direction, so the order must follow the
    // values FindMatchingRecord switches on.
    for (unsigned id : {14170u, 14169u, 14173u, 14172u})
        direction->addItem(ResText(id));

    // The field list, sorted by name as the list keeps it.
    struct Field {
        std::string name;
        int column;
    };
    std::vector<Field> fields;
    const std::string& list = f.m_dataSource.fieldList;
    // One field per line, as column number, carriage return, name. The last line may lack its line
    // feed, and a line without a name is left out.
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find('\n', at);
        if (end == std::string::npos)
            end = list.size();
        const std::string line = list.substr(at, end - at);
        const std::string name = ExtractSubString(line, 1, '\r');
        if (!name.empty())
            fields.push_back({name, MxAtoi(ExtractSubString(line, 0, '\r').c_str())});
        at = end + 1;
    }
    // Ignores case, and stable sorting leaves equal names in their listed order. After sorting,
    // the position no longer tells the column, so the column goes along as item data.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const Field& a, const Field& b) { return strcasecmp(a.name.c_str(), b.name.c_str()) < 0; });
    auto* field = FindControl<QComboBox>(kField);
    for (const Field& fl : fields)
        field->addItem(ToUi(fl.name), fl.column);

    const std::string& search = f.m_dataSource.searchSetting;
    const int mode = MxAtoi(ExtractSubString(search, 0, '\r').c_str());
    // Held to the four list entries, so a stored 7 selects the last one.
    direction->setCurrentIndex(std::clamp(MxAtoi(ExtractSubString(search, 1, '\r').c_str()), 0, 3));
    const std::string stored = ExtractSubString(search, 2, '\r');
    // Falls back to the first field, or to no selection if there are none.
    int pick = fields.empty() ? -1 : 0;
    // Only as many characters as the stored name has are compared, without case: "art" picks the
    // first field starting with "Art", and an empty name picks the first field.
    for (size_t i = 0; i < fields.size(); ++i)
        if (strncasecmp(fields[i].name.c_str(), stored.c_str(), stored.size()) == 0) {
            pick = int(i);
            break;
        }
    field->setCurrentIndex(pick);
    ShowFieldText();
    FindControl<QRadioButton>(mode == 1 ? kSearch : kLocate)->setChecked(true);
    OnMode();
    Control(mode == 1 ? kContent : kNumber)->setFocus();
    // Connected after the controls are filled, since these signals also fire on changes from code
    // and OnFieldChange would move the focus. The toggled signal of one radio button reports both
    // directions, so the other needs no connection.
    connect(FindControl<QRadioButton>(kLocate), &QRadioButton::toggled, this, [this] { OnMode(); });
    connect(field, &QComboBox::currentIndexChanged, this, [this] { OnFieldChange(); });
}

// Enables the controls of the chosen mode and disables the other's, labels included.
void CSearchRecordDlg::OnMode()
{
    const bool locate = FindControl<QRadioButton>(kLocate)->isChecked();
    for (int id : {2227, kNumber})
        Control(id)->setEnabled(locate);
    for (int id : {2228, 2229, 2230, kDirection, kField, kContent})
        Control(id)->setEnabled(!locate);
}

// Offers the start record's text in the chosen field as the search text, or an empty one if no
// field is selected.
void CSearchRecordDlg::ShowFieldText()
{
    auto* field = FindControl<QComboBox>(kField);
    std::string text;
    if (field->currentIndex() >= 0)
        text = m_doc.GetRecordFieldText(m_doc.GetLabelFormat().m_nStartRecord, FromUi(field->currentText()),
                                        field->currentData().toInt());
    FindControl<QLineEdit>(kContent)->setText(ToUi(text));
}

void CSearchRecordDlg::OnFieldChange()
{
    ShowFieldText();
    auto* content = FindControl<QLineEdit>(kContent);
    content->setFocus();
    // Selected so that typing replaces the suggested text.
    content->selectAll();
}

void CSearchRecordDlg::OnOK()
{
    CLabelFormat& f = m_doc.GetLabelFormat();
    const bool locate = FindControl<QRadioButton>(kLocate)->isChecked();
    auto* field = FindControl<QComboBox>(kField);
    const std::string name = field->currentIndex() >= 0 ? FromUi(field->currentText()) : std::string();
    // Stored before the search, so mode, direction and field are remembered even if no record
    // matches. An empty direction list, at -1, is stored as 0.
    f.m_dataSource.searchSetting =
        FormatSearchSetting(locate ? 0 : 1, std::max(0, FindControl<QComboBox>(kDirection)->currentIndex()), name);
    const int count = m_doc.GetRecordCount();
    if (locate) {
        // The record count is read again here and the number held within it, with 1 as the least.
        f.m_nStartRecord = std::clamp(FindControl<QSpinBox>(kNumber)->value(), 1, std::max(1, count));
        accept();
        return;
    }
    const std::string content = FromUi(FindControl<QLineEdit>(kContent)->text());
    const int column = field->currentData().toInt();
    // Without a selected field there is nothing to compare, so this counts as no match and no
    // record is read.
    const int hit = field->currentIndex() < 0
                        ? 0
                        : FindMatchingRecord([&](int r) { return m_doc.GetRecordFieldText(r, name, column); },
                                             f.m_nStartRecord, count, FindControl<QComboBox>(kDirection)->currentIndex(),
                                             content);
    if (hit > 0) {
        f.m_nStartRecord = hit;
        accept();
        return;
    }
    // The start record is unchanged and the dialog stays open, with the text selected for another
    // try.
    AfxMessageBox(14171, MB_OK | MB_ICONEXCLAMATION);
    auto* edit = FindControl<QLineEdit>(kContent);
    edit->setFocus();
    edit->selectAll();
}

// True means OnOK set a start record; Cancel leaves the label format as it was.
bool RunSearchRecordDialog(CMXDoc& doc, QWidget* parent)
{
    CSearchRecordDlg dlg(doc, parent);
    return RunModalDialog(dlg) == QDialog::Accepted;
}
