/*
 * Edits the page-number stamp: its position, rotation, template, start number and font. Most
 * values live in the controls between Load and Save, but the font has no input control of its own,
 * so m_face, m_size and m_style hold it. OnFont changes these three through the font dialog and
 * ShowFont turns them into three lines of text. Save writes the font in any case, and the other
 * values only when the stamp is enabled.
 */
#include "dialogs/prnpagenumpage.h"

#include "model/mxapp.h"
#include "platform/numbers.h"
#include "res/strings.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <cmath>

namespace {
using K = ControlKind;
constexpr int kStartLabel = 30001, kHorzLabel = 30002, kVertLabel = 30003, kTemplateLabel = 30004,
              kRotationGroup = 30005;
const ControlSpec kControls[] = {
    {.id = 2620, .kind = K::Check, .row = 0, .columnSpan = 3},
    {.id = kStartLabel, .kind = K::Label, .row = 1, .buddy = 2632},
    {.id = 2632, .kind = K::Number, .row = 1, .column = 1, .minimum = 1, .maximum = 32767, .alias = 2633},
    {.id = kHorzLabel, .kind = K::Label, .row = 2, .buddy = 2624},
    {.id = 2624, .kind = K::Edit, .row = 2, .column = 1},
    {.id = 2638, .kind = K::Text, .row = 2, .column = 2},
    {.id = kVertLabel, .kind = K::Label, .row = 3, .buddy = 2625},
    {.id = 2625, .kind = K::Edit, .row = 3, .column = 1},
    {.id = 2639, .kind = K::Text, .row = 3, .column = 2},
    {.id = kRotationGroup, .kind = K::Group, .row = 4, .columnSpan = 3},
    {.id = 2626, .kind = K::Radio, .row = 0, .column = 0, .parent = kRotationGroup},
    {.id = 2627, .kind = K::Radio, .row = 0, .column = 1, .parent = kRotationGroup},
    {.id = 2628, .kind = K::Radio, .row = 0, .column = 2, .parent = kRotationGroup},
    {.id = 2629, .kind = K::Radio, .row = 0, .column = 3, .parent = kRotationGroup},
    {.id = kTemplateLabel, .kind = K::Label, .row = 5, .buddy = 2631},
    {.id = 2631, .kind = K::Edit, .row = 5, .column = 1, .columnSpan = 2},
    {.id = 2634, .kind = K::Check, .row = 6, .columnSpan = 3},
    {.id = 2630, .kind = K::Button, .row = 7},
    {.id = 2635, .kind = K::Text, .row = 8, .columnSpan = 3},
    {.id = 2636, .kind = K::Text, .row = 9, .columnSpan = 3},
    {.id = 2637, .kind = K::Text, .row = 10, .columnSpan = 3},
};
// Every control except the check box 2620 itself; a control added to the page must be listed here
// too if it is to follow that box.
const int kDependent[] = {kStartLabel, 2632, kHorzLabel, 2624, 2638, kVertLabel, 2625, 2639, kRotationGroup,
                          2626, 2627, 2628, 2629, kTemplateLabel, 2631, 2634, 2630, 2635, 2636, 2637};
constexpr int kBold = 700;
}  // namespace

CPrnPageNumPage::CPrnPageNumPage(QWidget* parent) : CAdvancedPage(kDialogId, parent)
{
    BuildLayout(kControls);
    m_pEnabled = FindControl<QCheckBox>(2620);
    connect(m_pEnabled, &QCheckBox::toggled, this, &CPrnPageNumPage::UpdateEnabled);
    connect(FindControl<QPushButton>(2630), &QPushButton::clicked, this, &CPrnPageNumPage::OnFont);
}

void CPrnPageNumPage::Load(const AdvancedOptions& working)
{
    const PageNumberStyle& s = working.pageNumber;
    m_pEnabled->setChecked(s.enabled != 0);
    FindControl<QSpinBox>(2632)->setValue(s.startNumber);
    FindControl<QLineEdit>(2624)->setText(ToUi(CMXApp::FormatLength(s.x)));
    FindControl<QLineEdit>(2625)->setText(ToUi(CMXApp::FormatLength(s.y)));
    const QString unit = ToUi(CMXApp::GetUnitName());
    FindControl<QLabel>(2638)->setText(unit);
    FindControl<QLabel>(2639)->setText(unit);
    // The radio ids run in rotation order: rotation 2 checks 2628, while a value outside 0 to 3,
    // such as 5, falls back to 2626.
    if (auto* radio = FindControl<QRadioButton>(2626 + (s.rotation >= 0 && s.rotation <= 3 ? s.rotation : 0)))
        radio->setChecked(true);
    FindControl<QLineEdit>(2631)->setText(ToUi(s.templ));
    FindControl<QCheckBox>(2634)->setChecked(s.autoUpdate != 0);
    m_face = s.face;
    m_size = s.size;
    m_style = s.style;
    ShowFont();
    // Needed even after setChecked above, which emits toggled only if the state changed.
    UpdateEnabled();
}

void CPrnPageNumPage::RetranslateTexts()
{
    CAdvancedPage::RetranslateTexts();
    // The font lines are composed from resource formats and a style name, so they are built again
    // once the base class has done its part.
    ShowFont();
}

void CPrnPageNumPage::ShowFont()
{
    // An empty face stands for the language's default. Only the display replaces it: m_face stays
    // empty, and is saved so, until a font is chosen.
    const std::string face = m_face.empty() ? MxApp().GetLanguageDefault(1, false) : m_face;
    static const unsigned kStyles[] = {14084, 14085, 14086, 14087};
    // Bit 0 is bold and bit 1 italic, so style 3 takes the fourth string. The mask keeps the index
    // inside the table whatever other bits are set.
    const std::string style = LoadResString(kStyles[m_style & 3]);
    FindControl<QLabel>(2635)->setText(ToUi(MxFormat(LoadResFormat(13017, "s").c_str(), face.c_str())));
    // The size is in hundredths of a point: 900 is shown as 9.
    FindControl<QLabel>(2636)->setText(ToUi(MxFormat(LoadResFormat(13018, "f").c_str(), m_size * 0.01)));
    FindControl<QLabel>(2637)->setText(ToUi(MxFormat(LoadResFormat(13019, "s").c_str(), style.c_str())));
}

void CPrnPageNumPage::UpdateEnabled()
{
    const bool on = m_pEnabled->isChecked();
    for (int id : kDependent)
        Control(id)->setEnabled(on);
}

void CPrnPageNumPage::OnFont()
{
    QFont font(ToUi(m_face.empty() ? MxApp().GetLanguageDefault(1, false) : m_face));
    // Qt accepts only point sizes above zero; otherwise the font keeps its default size.
    if (m_size > 0)
        font.setPointSizeF(m_size / 100.0);
    font.setWeight((m_style & 1) ? QFont::Bold : QFont::Normal);
    font.setItalic((m_style & 2) != 0);
    QFontDialog dlg(font, this);
    // A cancelled dialog leaves the three font members and their display as they were.
    if (RunModalDialog(dlg) != QDialog::Accepted)
        return;
    TakeChosenFont(dlg.selectedFont(), m_face, m_size, m_style);
    ShowFont();
}

void CPrnPageNumPage::TakeChosenFont(const QFont& chosen, std::string& face, int& size, int& style)
{
    // A chosen size of 10.54 pt becomes 105.4 tenths, rounds to 105 and is stored as 1050.
    face = FromUi(chosen.family());
    // The size in tenths of a point, kept in hundredths.
    size = int(std::lround(chosen.pointSizeF() * 10)) * 10;
    // Bold only at exactly the bold weight: a semi-bold face prints as normal.
    style = (chosen.weight() == kBold ? 1 : 0) | (chosen.italic() ? 2 : 0);
}

bool CPrnPageNumPage::Save(AdvancedOptions& working)
{
    PageNumberStyle& s = working.pageNumber;
    s.enabled = m_pEnabled->isChecked() ? 1 : 0;
    // Written ahead of the enabled test, so a font loaded or chosen is stored even when the stamp
    // is switched off.
    s.face = m_face;
    s.size = m_size;
    s.style = m_style;
    if (!s.enabled)
        return true;
    s.x = CMXApp::ParseLength(FromUi(FindControl<QLineEdit>(2624)->text()));
    s.y = CMXApp::ParseLength(FromUi(FindControl<QLineEdit>(2625)->text()));
    // If no radio button is checked, the loop ends without a match and the stored rotation stays.
    for (int i = 0; i < 4; ++i) {
        if (FindControl<QRadioButton>(2626 + i)->isChecked()) {
            s.rotation = i;
            break;
        }
    }
    s.templ = FromUi(FindControl<QLineEdit>(2631)->text());
    s.startNumber = FindControl<QSpinBox>(2632)->value();
    s.autoUpdate = FindControl<QCheckBox>(2634)->isChecked() ? 1 : 0;
    return true;
}
