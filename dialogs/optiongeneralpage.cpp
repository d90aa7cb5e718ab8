/*
 * Shows the language, the unit and four flags of a SystemOptions record and writes them back. Load
 * fills both combos and the check boxes from the record, and Save reads them into it. The unit
 * rows are built by FillUnits, which Load and RetranslateTexts share.
 */
#include "dialogs/optiongeneralpage.h"

#include <QCheckBox>
#include <QComboBox>

namespace {
using K = ControlKind;
constexpr int kLanguageLabel = 30001, kUnitLabel = 30002;
const ControlSpec kControls[] = {
    {.id = kLanguageLabel, .kind = K::Label, .row = 0, .buddy = 2300},
    {.id = 2300, .kind = K::Combo, .row = 0, .column = 1},
    {.id = 2301, .kind = K::Check, .row = 1, .columnSpan = 2},
    {.id = 2302, .kind = K::Check, .row = 2, .columnSpan = 2},
    {.id = 2303, .kind = K::Check, .row = 3, .columnSpan = 2},
    {.id = 2304, .kind = K::Check, .row = 4, .columnSpan = 2},
    {.id = kUnitLabel, .kind = K::Label, .row = 5, .buddy = 2305},
    {.id = 2305, .kind = K::Combo, .row = 5, .column = 1},
};
}  // namespace

COptionGeneralPage::COptionGeneralPage(QWidget* parent) : CPropertyPage<SystemOptions>(kDialogId, parent)
{
    BuildLayout(kControls);
    m_pLanguage = FindControl<QComboBox>(2300);
    m_pUnit = FindControl<QComboBox>(2305);
}

void COptionGeneralPage::FillUnits()
{
    // Clearing the combo loses the selection, so the row is remembered and set again. The order of
    // the rows matters: Load and Save take row 0 as millimeters and row 1 as inches.
    const int at = m_pUnit->currentIndex();
    m_pUnit->clear();
    m_pUnit->addItem(ResText(14179));  // "Millimeter"
    m_pUnit->addItem(ResText(14178));  // "Inch"
    m_pUnit->setCurrentIndex(at);
}

void COptionGeneralPage::RetranslateTexts()
{
    CPropertyPage<SystemOptions>::RetranslateTexts();
    FillUnits();
}

void COptionGeneralPage::Load(const SystemOptions& working)
{
    m_pLanguage->clear();
    for (const LanguageChoice& c : working.languages)
        m_pLanguage->addItem(c.name, c.row);
    // findData gives -1 for a language that is not in the list, which leaves the combo without a
    // selection.
    m_pLanguage->setCurrentIndex(m_pLanguage->findData(working.language));
    FillUnits();
    // Any unit other than 1 is shown as millimeters. This must follow FillUnits, which restores
    // the earlier row.
    m_pUnit->setCurrentIndex(working.unit == 1 ? 1 : 0);
    FindControl<QCheckBox>(2301)->setChecked(working.showTemplates != 0);
    FindControl<QCheckBox>(2302)->setChecked(working.printNoprintObjects != 0);
    FindControl<QCheckBox>(2303)->setChecked(working.dontSelectNoprintObjects != 0);
    FindControl<QCheckBox>(2304)->setChecked(working.enableScript != 0);
}

bool COptionGeneralPage::Save(SystemOptions& working)
{
    // Without a selection the stored language is kept.
    if (m_pLanguage->currentIndex() >= 0)
        working.language = m_pLanguage->currentData().toInt();
    working.unit = m_pUnit->currentIndex() == 1 ? 1 : 0;
    working.showTemplates = FindControl<QCheckBox>(2301)->isChecked() ? 1 : 0;
    working.printNoprintObjects = FindControl<QCheckBox>(2302)->isChecked() ? 1 : 0;
    working.dontSelectNoprintObjects = FindControl<QCheckBox>(2303)->isChecked() ? 1 : 0;
    working.enableScript = FindControl<QCheckBox>(2304)->isChecked() ? 1 : 0;
    return true;
}
