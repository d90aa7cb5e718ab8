/*
 * Moves the copy settings of the database between the working options and five controls built from
 * a table. Load fills the combo from the newline-separated field list, keeping each field's number
 * as item data, and then picks the stored field by name. UpdateEnabled follows the first check
 * box, and Save leaves the field settings alone while that box is off.
 */
#include "dialogs/prnpagedatabase.h"

#include "model/mxapp.h"
#include "platform/numbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace {
using K = ControlKind;
constexpr int kFieldLabel = 30001;
const ControlSpec kControls[] = {
    {.id = 2650, .kind = K::Check, .row = 0, .columnSpan = 2},
    {.id = kFieldLabel, .kind = K::Label, .row = 1, .buddy = 2651},
    {.id = 2651, .kind = K::Combo, .row = 1, .column = 1},
    {.id = 2653, .kind = K::Check, .row = 2, .columnSpan = 2},
    {.id = 2652, .kind = K::Check, .row = 3, .columnSpan = 2},
};
}  // namespace

CPrnPageDatabase::CPrnPageDatabase(QWidget* parent) : CAdvancedPage(kDialogId, parent)
{
    BuildLayout(kControls);
    m_pFromField = FindControl<QCheckBox>(2650);
    m_pField = FindControl<QComboBox>(2651);
    m_pInputFirst = FindControl<QCheckBox>(2653);
    m_pAutoQuantity = FindControl<QCheckBox>(2652);
    connect(m_pFromField, &QCheckBox::toggled, this, &CPrnPageDatabase::UpdateEnabled);
}

// Two passes let an exact match late in the list beat an earlier one that differs in case: with
// "QTY" and "qty", a search for "qty" gives 1, not 0.
int CPrnPageDatabase::FindField(const QComboBox& fields, const QString& name)
{
    for (int i = 0; i < fields.count(); ++i)
        if (fields.itemText(i) == name)
            return i;
    for (int i = 0; i < fields.count(); ++i)
        if (fields.itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void CPrnPageDatabase::Load(const AdvancedOptions& working)
{
    m_pField->clear();
    std::vector<std::string> lines;
    CMXApp::SplitString(working.fieldList, lines, '\n');
    for (const std::string& line : lines) {
        // A line holds the number, a carriage return and the name: "3\rPrice" becomes the item
        // "Price" with data 3. Nameless lines are skipped, so a combo position need not equal the
        // field's number.
        const std::string index = ExtractSubString(line, 0, '\r');
        const std::string name = ExtractSubString(line, 1, '\r');
        if (!name.empty())
            m_pField->addItem(ToUi(name), MxAtoi(index));
    }
    const DatabaseCopyRecord& r = working.database;
    // A field no longer in the list selects nothing (OK then keeps it).
    m_pField->setCurrentIndex(r.fieldName.empty() ? (m_pField->count() ? 0 : -1)
                                                  : FindField(*m_pField, ToUi(r.fieldName)));
    m_pFromField->setChecked(r.copiesFromField != 0);
    m_pInputFirst->setChecked(r.inputFirstCopy != 0);
    m_pAutoQuantity->setChecked(r.autoRecordQuantity != 0);
    // toggled is emitted only when the state changes, so the first state has to be applied by
    // hand.
    UpdateEnabled();
}

void CPrnPageDatabase::UpdateEnabled()
{
    const bool on = m_pFromField->isChecked();
    for (int id : {kFieldLabel, 2651, 2653})
        Control(id)->setEnabled(on);
}

bool CPrnPageDatabase::Save(AdvancedOptions& working)
{
    DatabaseCopyRecord& r = working.database;
    r.autoRecordQuantity = m_pAutoQuantity->isChecked() ? 1 : 0;
    r.copiesFromField = m_pFromField->isChecked() ? 1 : 0;
    if (r.copiesFromField && m_pField->currentIndex() >= 0) {
        // Name and number come from the same item, so the stored pair stays consistent.
        r.fieldName = FromUi(m_pField->currentText());
        r.fieldIndex = m_pField->currentData().toInt();
        r.inputFirstCopy = m_pInputFirst->isChecked() ? 1 : 0;
    }
    return true;
}
