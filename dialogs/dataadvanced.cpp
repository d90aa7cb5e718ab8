/*
 * Edits the advanced options of one variable on a sheet of pages: serial counting or script,
 * length limits and truncation. RunDataAdvancedSheet hands the sheet a working copy. Each page
 * fills its controls from that copy on Load, and on Save writes them back, but only if the page
 * was shown. The Apply functions hold the rules apart from the widgets, and those that can refuse
 * return a message id for the page to show. The limit and truncation pages also keep a second
 * variable with the values of switched-off groups, so that clearing a box and checking it again
 * brings them back.
 */
#include "dialogs/dataadvanced.h"

#include "dialogs/pagehelpers.h"
#include "model/document.h"
#include "model/mxapp.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "res/strings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include <set>

namespace {
using K = ControlKind;
// LoadPage and ApplyPage of the script page must use the same setting number, or the global script
// would be read from one setting and written to another.
constexpr unsigned kSettingGlobalScript = 260;
constexpr unsigned kPredefinedScript = 137;

int Number(const std::string& text)
{
    return MxAtoi(text.c_str());
}

std::string Text(QWidget* w)
{
    // qobject_cast gives null both for a null pointer and for a widget of another class, so a
    // missing control and one that is no text control read as empty text alike.
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return FromUi(e->text());
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        return FromUi(p->toPlainText());
    return {};
}

void SetText(QWidget* w, const std::string& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(ToUi(text));
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(ToUi(text));
}

bool Checked(QWidget* w)
{
    // A null widget, or one that is no button, counts as unchecked.
    auto* b = qobject_cast<QAbstractButton*>(w);
    return b && b->isChecked();
}

void Enable(CPageBase& page, std::initializer_list<int> ids, bool on)
{
    // An id without a control on the page is passed over.
    for (int id : ids)
        if (QWidget* w = page.Control(id))
            w->setEnabled(on);
}

// The pages store list positions as field values, so the order of the ids is part of the data
// format. An id without text adds no entry.
void FillList(QComboBox* list, std::initializer_list<unsigned> ids)
{
    list->clear();
    for (unsigned id : ids)
        if (HasResString(id))
            list->addItem(ResText(id));
}
}  // namespace

// ---- Rules of the pages ----

bool IsValidSerialSequence(const std::string& s)
{
    if (s.empty())
        return false;
    // The set gathers the characters met so far, and insert reports false for one already in it.
    // "0120" is refused at its second 0, while "012" passes. The unsigned type makes a byte above
    // 0x7F compare as a large number, so the upper bound catches it.
    std::set<unsigned char> seen;
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7E || !seen.insert(c).second)
            return false;
    return true;
}

std::string SerialTypeSequence(int type, const CVariable& v)
{
    // The cases match the positions in the type list of the serial page. Type 4 and any number
    // outside the list fall to the variable's own sequence.
    switch (type) {
    case 0: return "0123456789";
    case 1: return "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    case 2: return "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    case 3: return "0123456789ABCDEF";
    default: return v.m_strSequence;
    }
}

unsigned ApplySerialPage(const SerialPageInput& in, CVariable& v)
{
    // Tested ahead of the first assignment, which is what keeps a refused page from changing half
    // the variable.
    if (!IsValidSerialSequence(in.sequence))
        return 11025;
    v.m_nSerialBasis = in.basis;
    v.m_nSerialCharset = in.charset;
    // A repeat that parses to 0 is stored as 1. Other numbers pass unchanged.
    int repeat = Number(in.repeat);
    v.m_nRepeat = repeat == 0 ? 1 : repeat;
    // The sign of the stored step carries the direction: "5" with decrement becomes -5, without it
    // 5. LoadPage takes the two apart again.
    const int step = Number(in.step);
    v.m_nStep = in.decrement ? -step : step;
    // The property is touched only for basis 1, the one basis for which the page shows the reset
    // box. For the other basis it keeps its earlier value.
    if (in.basis == 1)
        v.SetVariableProperty(VarPropCountByCopy, in.reset ? "1" : "");
    v.m_strSequence = in.sequence;
    // The prompt text is replaced only while asking is on. With asking off just the flag goes, and
    // the old prompt stays in the variable.
    if (in.askInitial) {
        v.m_nFormatFlags |= FormatPromptSerialStart;
        v.m_strPrompt = in.prompt;
    } else {
        v.m_nFormatFlags &= ~int(FormatPromptSerialStart);
    }
    return 0;
}

unsigned ApplyLimitPage(const LimitPageInput& in, CVariable& v)
{
    // Both numbers are parsed up front so that the comparison can refuse before a field is
    // written. Minimum 5 with maximum 3 is refused, 5 with 5 is accepted. With only one limit on,
    // the other number isn't looked at.
    const int minLength = Number(in.minLength), maxLength = Number(in.maxLength);
    if (in.minimum && in.maximum && maxLength < minLength)
        return 11014;
    // Side and length are written only for a limit that is on. For one that is off just the flag
    // is cleared, since the length field may be empty then; the page puts the remembered values
    // into the variable itself.
    if (in.maximum) {
        v.m_nCutSide = in.cutSide;
        v.m_nMaxLength = maxLength;
        v.m_nFormatFlags |= FormatCutToMaximum;
    } else {
        v.m_nFormatFlags &= ~int(FormatCutToMaximum);
    }
    if (in.minimum) {
        v.m_nPadSide = in.padSide;
        v.m_nMinLength = minLength;
        v.m_nFormatFlags |= FormatPadToMinimum;
        // Only the first byte of the typed text counts, and an empty field means a space. The cast
        // to unsigned keeps a byte above 0x7F from turning negative.
        v.m_nPadChar = in.padChar.empty() ? ' ' : static_cast<unsigned char>(in.padChar[0]);
    } else {
        v.m_nFormatFlags &= ~int(FormatPadToMinimum);
    }
    return 0;
}

void ApplyCutPage(const CutPageInput& in, CVariable& v)
{
    // Sets or clears exactly one bit, so the flags owned by the other pages survive in the same
    // field.
    auto flag = [&](bool on, int bit) {
        if (on)
            v.m_nFormatFlags |= bit;
        else
            v.m_nFormatFlags &= ~bit;
    };
    flag(in.trimLeft, FormatTrimLeading);
    flag(in.trimRight, FormatTrimTrailing);
    flag(in.dropLeft, FormatDropLeft);
    // A count is read only when its box is on. The edit of an unchecked box is blank, and parsing
    // it would overwrite the count that ApplyPage has just put back.
    if (in.dropLeft)
        v.m_nDropLeft = Number(in.dropLeftCount);
    flag(in.dropRight, FormatDropRight);
    if (in.dropRight)
        v.m_nDropRight = Number(in.dropRightCount);
    flag(in.keep, FormatKeep);
    if (in.keep) {
        v.m_nKeepMode = in.keepMode;
        v.m_nKeepCount = Number(in.keepCount);
    }
}

bool CheckScriptSyntax(CScriptHost& host, const std::string& text, std::string& errors)
{
    // Cleared first so that lines from an earlier check can't show up in this result, whichever
    // way the function returns.
    errors.clear();
    if (text.empty())
        return true;
    // The text is really run, not just parsed, so a script that fails while running is reported as
    // well.
    if (host.RunScript(text))
        return true;
    // Two host lines "a" and "b" give "a\r\nb\r\n".
    for (const std::string& line : host.GetErrors())
        errors += line + "\r\n";
    return false;
}

// ---- Pages ----

void CDataAdvancedPage::Load(const CVariable& working)
{
    LoadPage(working);
}

bool CDataAdvancedPage::Save(CVariable& working)
{
    // A page that was never opened reports success without reading its controls, so looking at one
    // page can't alter what the others hold.
    return !m_bShown || ApplyPage(working);
}

void CDataAdvancedPage::showEvent(QShowEvent* e)
{
    // Set once and never cleared: leaving the page again still counts as having seen it, and its
    // edits are saved.
    m_bShown = true;
    CPropertyPage::showEvent(e);
}

void CDataAdvancedPage::Refuse(unsigned messageId)
{
    AfxMessageBox(messageId, MB_OK | MB_ICONEXCLAMATION);
}

// Serial Number.

namespace {
// Each row places one control on the layout grid. The buddy is the control that a label belongs
// to.
const ControlSpec kSerialControls[] = {
    {.id = LabelOf(1547), .kind = K::Label, .row = 0, .buddy = 1547},
    {.id = 1547, .kind = K::Combo, .row = 0, .column = 1, .columnSpan = 2},
    {.id = LabelOf(1542), .kind = K::Label, .row = 1, .buddy = 1542},
    {.id = 1542, .kind = K::Edit, .row = 1, .column = 1, .columnSpan = 2},
    {.id = LabelOf(1545), .kind = K::Label, .row = 2, .buddy = 1545},
    {.id = 1545, .kind = K::Edit, .row = 2, .column = 1},
    {.id = 1514, .kind = K::Radio, .row = 3, .column = 1},
    {.id = 1515, .kind = K::Radio, .row = 3, .column = 2},
    {.id = LabelOf(1543), .kind = K::Label, .row = 4, .buddy = 1543},
    {.id = 1543, .kind = K::Edit, .row = 4, .column = 1},
    {.id = LabelOf(1546), .kind = K::Label, .row = 5, .buddy = 1546},
    {.id = 1546, .kind = K::Combo, .row = 5, .column = 1},
    {.id = 1551, .kind = K::Check, .row = 5, .column = 2},
    {.id = 1549, .kind = K::Check, .row = 6, .columnSpan = 3},
    {.id = 1550, .kind = K::Label, .row = 7, .buddy = 1548},
    {.id = 1548, .kind = K::Edit, .row = 7, .column = 1, .columnSpan = 2},
};
}  // namespace

CDataSerialPage::CDataSerialPage(QWidget* parent) : CDataAdvancedPage(kDialogId, parent)
{
    BuildLayout(kSerialControls);
    // Five entries for types 0 to 4, in the order SerialTypeSequence expects. The last one is the
    // custom sequence.
    FillList(FindControl<QComboBox>(1547), {14046, 14047, 14048, 14049, 14050});
    FillList(FindControl<QComboBox>(1546), {14016, 14015});
    // These signals also fire when LoadPage changes a control, but not when it sets the value the
    // control already has. That is why LoadPage calls the handlers itself as well.
    connect(FindControl<QComboBox>(1547), &QComboBox::currentIndexChanged, this, [this] { OnTypeChange(); });
    connect(FindControl<QComboBox>(1546), &QComboBox::currentIndexChanged, this, [this] { OnBasisChange(); });
    connect(FindControl<QCheckBox>(1549), &QCheckBox::toggled, this, [this] { OnAskInitial(); });
}

void CDataSerialPage::LoadPage(const CVariable& v)
{
    // Must come before the type is set, because OnTypeChange takes the custom sequence from here.
    m_strOwnSequence = v.m_strSequence;
    FindControl<QComboBox>(1546)->setCurrentIndex(v.m_nSerialBasis == 1 ? 1 : 0);
    FindControl<QCheckBox>(1551)->setChecked(MxAtoi(v.GetVariableProperty(VarPropCountByCopy).c_str()) != 0);
    // Called directly because setting the index the list already had sends no signal, and the
    // visibility of the reset box would stay unset.
    OnBasisChange();
    auto* type = FindControl<QComboBox>(1547);
    // A stored type outside 0 to 4 is moved to the nearest end, so some entry is selected.
    type->setCurrentIndex(std::clamp(int(v.m_nSerialCharset), 0, 4));
    OnTypeChange();
    // Only the size is shown, the direction goes to the radio buttons. Widening to 64 bits first
    // matters for the lowest 32-bit value: -2147483648 becomes 2147483648, which doesn't fit in 32
    // bits.
    SetText(Control(1545), std::to_string(std::abs(int64_t(v.m_nStep))));
    SetText(Control(1543), std::to_string(std::abs(int64_t(v.m_nRepeat))));
    // A step of 0 counts as upward.
    FindControl<QRadioButton>(v.m_nStep >= 0 ? 1514 : 1515)->setChecked(true);
    SetText(Control(1548), v.m_strPrompt);
    FindControl<QCheckBox>(1549)->setChecked((v.m_nFormatFlags & FormatPromptSerialStart) != 0);
    OnAskInitial();
}

void CDataSerialPage::OnTypeChange()
{
    const int type = FindControl<QComboBox>(1547)->currentIndex();
    // SerialTypeSequence wants a variable for the custom type, so a temporary one carries the
    // sequence as it was loaded. Choosing type 4 again therefore brings back the loaded sequence.
    CVariable own;
    own.m_strSequence = m_strOwnSequence;
    SetText(Control(1542), SerialTypeSequence(type, own));
    // Only the custom sequence can be typed over; for the fixed types the field just shows the
    // characters.
    Control(1542)->setEnabled(type == 4);
}

void CDataSerialPage::OnBasisChange()
{
    // Index 1 is the basis for which ApplySerialPage writes the property of this box. The two
    // tests have to agree.
    Control(1551)->setVisible(FindControl<QComboBox>(1546)->currentIndex() == 1);
}

void CDataSerialPage::OnAskInitial()
{
    Enable(*this, {1550, 1548}, Checked(Control(1549)));
}

bool CDataSerialPage::ApplyPage(CVariable& v)
{
    SerialPageInput in;
    in.basis = FindControl<QComboBox>(1546)->currentIndex();
    in.charset = FindControl<QComboBox>(1547)->currentIndex();
    in.repeat = Text(Control(1543));
    in.step = Text(Control(1545));
    in.decrement = Checked(Control(1515));
    in.reset = Checked(Control(1551));
    // Read from the edit for the fixed types too, as OnTypeChange has put their characters there.
    // The variable thus stores the characters in full next to the type.
    in.sequence = Text(Control(1542));
    in.askInitial = Checked(Control(1549));
    in.prompt = Text(Control(1548));
    // Zero means accepted. Any other value is the id of the message to show, and false reports the
    // refusal to the sheet.
    if (unsigned refused = ApplySerialPage(in, v)) {
        Refuse(refused);
        return false;
    }
    return true;
}

// Limit Characters.

namespace {
const ControlSpec kLimitControls[] = {
    {.id = 1583, .kind = K::Check, .row = 0, .columnSpan = 2},
    {.id = 1591, .kind = K::Label, .row = 1, .buddy = 1586},
    {.id = 1586, .kind = K::Edit, .row = 1, .column = 1},
    {.id = 1592, .kind = K::Label, .row = 2, .buddy = 1584},
    {.id = 1584, .kind = K::Combo, .row = 2, .column = 1},
    {.id = 1593, .kind = K::Label, .row = 3, .buddy = 1585},
    {.id = 1585, .kind = K::Edit, .row = 3, .column = 1},
    {.id = 1580, .kind = K::Check, .row = 4, .columnSpan = 2},
    {.id = 1588, .kind = K::Label, .row = 5, .buddy = 1581},
    {.id = 1581, .kind = K::Edit, .row = 5, .column = 1},
    {.id = 1589, .kind = K::Label, .row = 6, .buddy = 1513},
    {.id = 1513, .kind = K::Combo, .row = 6, .column = 1},
};
}  // namespace

CDataLimitPage::CDataLimitPage(QWidget* parent) : CDataAdvancedPage(kDialogId, parent)
{
    BuildLayout(kLimitControls);
    // The two lists hold the same texts in opposite order, so index 0 for padding is a different
    // side than index 0 for cutting. The indexes can't be exchanged between them.
    FillList(FindControl<QComboBox>(1584), {14094, 14095});
    FillList(FindControl<QComboBox>(1513), {14095, 14094});
    connect(FindControl<QCheckBox>(1583), &QCheckBox::toggled, this, [this] { OnMinimumCheck(); });
    connect(FindControl<QCheckBox>(1580), &QCheckBox::toggled, this, [this] { OnMaximumCheck(); });
}

void CDataLimitPage::LoadPage(const CVariable& v)
{
    m_shown.CopyFrom(v);
    FindControl<QCheckBox>(1583)->setChecked((v.m_nFormatFlags & FormatPadToMinimum) != 0);
    FindControl<QCheckBox>(1580)->setChecked((v.m_nFormatFlags & FormatCutToMaximum) != 0);
    // Needed for a box whose state didn't change above: without a signal its group would keep the
    // enabling it was built with.
    OnMinimumCheck();
    OnMaximumCheck();
}

void CDataLimitPage::OnMinimumCheck()
{
    const bool on = Checked(Control(1583));
    auto* side = FindControl<QComboBox>(1584);
    if (on) {
        // Checking the box brings back the remembered values. The clamp keeps a stored side
        // outside 0 and 1 from leaving the list without a selection.
        side->setCurrentIndex(std::clamp(int(m_shown.m_nPadSide), 0, 1));
        SetText(Control(1586), std::to_string(m_shown.m_nMinLength));
        SetText(Control(1585), std::string(1, char(m_shown.m_nPadChar & 0xFF)));
    } else {
        // The values the user leaves stay for the next time the box is checked.
        if (side->currentIndex() >= 0)
            m_shown.m_nPadSide = side->currentIndex();
        if (!Text(Control(1586)).empty())
            m_shown.m_nMinLength = Number(Text(Control(1586)));
        const std::string pad = Text(Control(1585));
        // The enabled state tells a group being switched off from one already off. In the second
        // case the field is blank by our own doing, and reading it would replace the remembered
        // character.
        if (Control(1586)->isEnabled())
            m_shown.m_nPadChar = pad.empty() ? '0' : static_cast<unsigned char>(pad[0]);
        // A blank group shows that its values don't apply. It must follow the reads above, which
        // take them from these same controls.
        side->setCurrentIndex(-1);
        SetText(Control(1586), {});
        SetText(Control(1585), {});
    }
    Enable(*this, {1591, 1592, 1593, 1586, 1584, 1585}, on);
}

void CDataLimitPage::OnMaximumCheck()
{
    const bool on = Checked(Control(1580));
    auto* side = FindControl<QComboBox>(1513);
    if (on) {
        side->setCurrentIndex(std::clamp(int(m_shown.m_nCutSide), 0, 1));
        SetText(Control(1581), std::to_string(m_shown.m_nMaxLength));
    } else {
        // After an earlier switch-off the index is -1 and the text is empty, so running this
        // branch twice leaves the remembered values alone.
        if (side->currentIndex() >= 0)
            m_shown.m_nCutSide = side->currentIndex();
        if (!Text(Control(1581)).empty())
            m_shown.m_nMaxLength = Number(Text(Control(1581)));
        side->setCurrentIndex(-1);
        SetText(Control(1581), {});
    }
    Enable(*this, {1588, 1589, 1581, 1513}, on);
}

bool CDataLimitPage::ApplyPage(CVariable& v)
{
    LimitPageInput in;
    in.minimum = Checked(Control(1583));
    in.padSide = FindControl<QComboBox>(1584)->currentIndex();
    in.minLength = Text(Control(1586));
    in.padChar = Text(Control(1585));
    in.maximum = Checked(Control(1580));
    in.cutSide = FindControl<QComboBox>(1513)->currentIndex();
    in.maxLength = Text(Control(1581));
    // Values typed before a box was unchecked stay in the variable.
    if (!in.minimum) {
        // ApplyLimitPage doesn't write the values of a limit that is off, so this is where they
        // reach the variable.
        v.m_nPadSide = m_shown.m_nPadSide;
        v.m_nMinLength = m_shown.m_nMinLength;
        v.m_nPadChar = m_shown.m_nPadChar;
    }
    if (!in.maximum) {
        v.m_nCutSide = m_shown.m_nCutSide;
        v.m_nMaxLength = m_shown.m_nMaxLength;
    }
    // A refusal needs both boxes checked, and then neither block above has run, so the variable is
    // still unchanged at that point.
    if (unsigned refused = ApplyLimitPage(in, v)) {
        Refuse(refused);
        return false;
    }
    return true;
}

// Truncation.

namespace {
const ControlSpec kCutControls[] = {
    {.id = 1566, .kind = K::Check, .row = 0, .columnSpan = 2},
    {.id = 1567, .kind = K::Check, .row = 1, .columnSpan = 2},
    {.id = 1568, .kind = K::Check, .row = 2},
    {.id = 1562, .kind = K::Edit, .row = 2, .column = 1},
    {.id = 1569, .kind = K::Check, .row = 3},
    {.id = 1560, .kind = K::Edit, .row = 3, .column = 1},
    {.id = 1570, .kind = K::Check, .row = 4},
    {.id = 1508, .kind = K::Combo, .row = 4, .column = 1},
    {.id = 1564, .kind = K::Edit, .row = 4, .column = 2},
    {.id = 1574, .kind = K::Label, .row = 5, .buddy = 1509},
    {.id = 1509, .kind = K::Combo, .row = 5, .column = 1},
    {.id = 1510, .kind = K::Edit, .row = 5, .column = 2},
    {.id = 1575, .kind = K::Label, .row = 6, .buddy = 1511},
    {.id = 1511, .kind = K::Combo, .row = 6, .column = 1},
    {.id = 1576, .kind = K::Label, .row = 7, .buddy = 1512},
    {.id = 1512, .kind = K::Edit, .row = 7, .column = 1},
};
}  // namespace

CDataCutPage::CDataCutPage(QWidget* parent) : CDataAdvancedPage(kDialogId, parent)
{
    BuildLayout(kCutControls);
    FillList(FindControl<QComboBox>(1508), {14021, 14022, 14338, 14339});
    FillList(FindControl<QComboBox>(1509), {14023, 14024, 14025, 14026, 14027});
    FillList(FindControl<QComboBox>(1511), {14028, 14029});
    // The three boxes that own a count share one handler. The box is captured by value because the
    // loop variable is gone when the signal arrives.
    for (int box : {1568, 1569, 1570})
        connect(FindControl<QCheckBox>(box), &QCheckBox::toggled, this, [this, box] { OnCheck(box); });
    connect(FindControl<QComboBox>(1508), &QComboBox::currentIndexChanged, this, [this] { OnKeepMode(); });
    // The validation group is shown, never edited.
    Enable(*this, {1574, 1509, 1510}, false);
}

void CDataCutPage::LoadPage(const CVariable& v)
{
    m_shown.CopyFrom(v);
    FindControl<QCheckBox>(1566)->setChecked((v.m_nFormatFlags & FormatTrimLeading) != 0);
    FindControl<QCheckBox>(1567)->setChecked((v.m_nFormatFlags & FormatTrimTrailing) != 0);
    FindControl<QCheckBox>(1568)->setChecked((v.m_nFormatFlags & FormatDropLeft) != 0);
    FindControl<QCheckBox>(1569)->setChecked((v.m_nFormatFlags & FormatDropRight) != 0);
    FindControl<QCheckBox>(1570)->setChecked((v.m_nFormatFlags & FormatKeep) != 0);
    // Run for every box, as those that didn't change state sent no signal.
    for (int box : {1568, 1569, 1570})
        OnCheck(box);
    auto* allowed = FindControl<QComboBox>(1509);
    // The upper bound comes from the filled list rather than from a fixed number.
    allowed->setCurrentIndex(std::clamp(int(v.m_nAllowedKind), 0, allowed->count() - 1));
    // Entry 0 stands for no restriction here: the action is then blank and disabled. The
    // replacement field shows only with a restriction and action 0.
    const bool invalid = allowed->currentIndex() > 0;
    Enable(*this, {1575, 1511}, invalid);
    auto* action = FindControl<QComboBox>(1511);
    action->setCurrentIndex(invalid ? std::clamp(int(v.m_nInvalidAction), 0, 1) : -1);
    const bool replace = invalid && action->currentIndex() == 0;
    Control(1576)->setVisible(replace);
    Control(1512)->setVisible(replace);
}

void CDataCutPage::OnCheck(int box)
{
    const bool on = Checked(Control(box));
    // Picks the edit and the remembered count that belong to the box: 1568 goes with 1562, 1569
    // with 1560, and 1570 with 1564. The count is a reference, so the assignment further down
    // writes into m_shown.
    const int edit = box == 1568 ? 1562 : box == 1569 ? 1560 : 1564;
    int32_t& count = box == 1568 ? m_shown.m_nDropLeft : box == 1569 ? m_shown.m_nDropRight : m_shown.m_nKeepCount;
    if (on) {
        SetText(Control(edit), std::to_string(count));
        if (box == 1570) {
            FindControl<QComboBox>(1508)->setCurrentIndex(std::clamp(int(m_shown.m_nKeepMode), 0, 3));
            // The index may already have been the right one, in which case no signal has updated
            // the visibility of the count.
            OnKeepMode();
        }
    } else {
        // An empty edit leaves the remembered count as it is.
        if (!Text(Control(edit)).empty())
            count = Number(Text(Control(edit)));
        if (box == 1570) {
            if (FindControl<QComboBox>(1508)->currentIndex() >= 0)
                m_shown.m_nKeepMode = FindControl<QComboBox>(1508)->currentIndex();
            FindControl<QComboBox>(1508)->setCurrentIndex(-1);
        }
        SetText(Control(edit), {});
    }
    Control(edit)->setEnabled(on);
    if (box == 1570)
        Control(1508)->setEnabled(on);
}

void CDataCutPage::OnKeepMode()
{
    // The count means nothing for the integer part.
    Control(1564)->setVisible(FindControl<QComboBox>(1508)->currentIndex() != KeepIntegerPart);
}

bool CDataCutPage::ApplyPage(CVariable& v)
{
    CutPageInput in;
    in.trimLeft = Checked(Control(1566));
    in.trimRight = Checked(Control(1567));
    in.dropLeft = Checked(Control(1568));
    in.dropRight = Checked(Control(1569));
    in.keep = Checked(Control(1570));
    in.dropLeftCount = Text(Control(1562));
    in.dropRightCount = Text(Control(1560));
    in.keepCount = Text(Control(1564));
    in.keepMode = FindControl<QComboBox>(1508)->currentIndex();
    // For boxes that are off the remembered values go into the variable. For boxes that are on,
    // ApplyCutPage parses what was typed.
    if (!in.dropLeft)
        v.m_nDropLeft = m_shown.m_nDropLeft;
    if (!in.dropRight)
        v.m_nDropRight = m_shown.m_nDropRight;
    if (!in.keep) {
        v.m_nKeepCount = m_shown.m_nKeepCount;
        v.m_nKeepMode = m_shown.m_nKeepMode;
    }
    ApplyCutPage(in, v);
    return true;
}

// Script.

namespace {
const ControlSpec kScriptControls[] = {
    {.id = LabelOf(2670), .kind = K::Label, .row = 0, .buddy = 2670},
    {.id = 2670, .kind = K::Combo, .row = 0, .column = 1},
    {.id = 2673, .kind = K::Combo, .row = 1, .columnSpan = 2},
    {.id = 2671, .kind = K::MultiEdit, .row = 2, .columnSpan = 2},
    {.id = 2672, .kind = K::Button, .row = 3, .column = 1},
};
}  // namespace

CDataScriptPage::CDataScriptPage(QWidget* parent) : CDataAdvancedPage(kDialogId, parent)
{
    BuildLayout(kScriptControls);
    FindControl<QComboBox>(2670)->addItem(QStringLiteral("VBScript"));
    FillList(FindControl<QComboBox>(2673), {14154, 14155, 14156});
    connect(FindControl<QComboBox>(2673), &QComboBox::currentIndexChanged, this, [this] { OnScriptChange(); });
    connect(FindControl<QPushButton>(2672), &QPushButton::clicked, this, [this] { OnCheckSyntax(); });
}

void CDataScriptPage::LoadPage(const CVariable& v)
{
    // The document isn't owned here and may be null. The global script is then shown empty and
    // isn't written back.
    m_pDoc = v.GetDocument();
    m_strPrivate = v.GetVariableProperty(VarPropScript);
    m_strGlobal = m_pDoc ? m_pDoc->GetLabelFormat().GetSetting(kSettingGlobalScript) : std::string();
    m_strPredefined = CMXApp::LoadScriptResource(kPredefinedScript);
    m_nShown = 0;
    {
        // Without the blocker a changed index would run OnScriptChange, which would store the old
        // text of the edit as the private script just loaded. The braces end the blocking before
        // the edit is filled.
        QSignalBlocker block(Control(2673));
        FindControl<QComboBox>(2673)->setCurrentIndex(0);
    }
    SetText(Control(2671), m_strPrivate);
    FindControl<QPlainTextEdit>(2671)->setReadOnly(false);
    m_pHost = std::make_unique<CScriptHost>();
    // If the engine doesn't start, scripts can still be edited and saved; only the syntax button
    // is off.
    m_bHostStarted = m_pHost->StartScriptEngine();
    Control(2672)->setEnabled(m_bHostStarted);
}

void CDataScriptPage::StoreShown()
{
    // Writes the visible text back to the script it came from. The predefined one, number 2, is
    // read-only and has nothing to store.
    if (m_nShown == 0)
        m_strPrivate = Text(Control(2671));
    else if (m_nShown == 1)
        m_strGlobal = Text(Control(2671));
}

void CDataScriptPage::OnScriptChange()
{
    // Has to run while m_nShown still names the script being left, or its text would end up in the
    // newly chosen one.
    StoreShown();
    m_nShown = std::max(0, FindControl<QComboBox>(2673)->currentIndex());
    auto* edit = FindControl<QPlainTextEdit>(2671);
    SetText(edit, m_nShown == 0 ? m_strPrivate : m_nShown == 1 ? m_strGlobal : m_strPredefined);
    edit->setReadOnly(m_nShown == 2);
    Control(2672)->setEnabled(m_nShown != 2 && m_bHostStarted);
}

void CDataScriptPage::OnCheckSyntax()
{
    if (m_nShown == 2 || !m_pHost)
        return;
    // The visible text is checked as it stands, including edits not stored yet.
    const std::string text = Text(Control(2671));
    if (text.empty())
        return;
    std::string errors;
    if (CheckScriptSyntax(*m_pHost, text, errors)) {
        MxMessageBox(LoadResString(12007), MB_OK, "Script");
        return;
    }
    // The engine is started afresh after a failed run, so the next check doesn't build on what
    // this one left behind. The error lines were already copied by then.
    m_bHostStarted = m_pHost->StartScriptEngine();
    MxMessageBox(errors, MB_OK | MB_ICONEXCLAMATION, "Script Error");
}

bool CDataScriptPage::ApplyPage(CVariable& v)
{
    // Edits to the visible script live only in the control until now. The other editable script
    // was stored when the user switched away from it.
    StoreShown();
    v.SetVariableProperty(VarPropScript, m_strPrivate);
    if (m_pDoc)
        m_pDoc->GetLabelFormat().SetSetting(kSettingGlobalScript, m_strGlobal);
    return true;
}

// ---- The sheet ----

CDataAdvancedSheet::CDataAdvancedSheet(int kind, QWidget* parent) : CPropertySheet(kDialogId, parent)
{
    setWindowTitle(ResText(14003));
    if (QWidget* apply = Control(DialogIds::Apply))
        apply->hide();
    // The page for the kind comes first. Other kinds get just the two general pages.
    if (kind == SourceSerial)
        AddPage(new CDataSerialPage);
    else if (kind == SourceScript)
        AddPage(new CDataScriptPage);
    AddPage(new CDataLimitPage);
    AddPage(new CDataCutPage);
}

bool RunDataAdvancedSheet(CVariable& v, QWidget* parent)
{
    CDataAdvancedSheet sheet(v.m_nKind, parent);
    // All page edits go to this copy, so leaving the sheet without OK needs no undo of the
    // variable's fields.
    CVariable working;
    working.CopyFrom(v);
    if (sheet.RunOn(working) != QDialog::Accepted)
        return false;
    v.CopyFrom(working);
    return true;
}
