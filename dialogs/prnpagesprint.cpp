/*
 * Shows six integer flags of the print options as check boxes and writes them back as 0 or 1. Load
 * and Save both go through Flag, which ties box 3000 + i to the record's field i.
 */
#include "dialogs/prnpagesprint.h"

#include <QCheckBox>

namespace {
using K = ControlKind;
constexpr int kSimplePrintGroup = 30001, kSetupGroup = 30002;
const ControlSpec kControls[] = {
    {.id = kSimplePrintGroup, .kind = K::Group, .row = 0},
    {.id = 3000, .kind = K::Check, .row = 0, .parent = kSimplePrintGroup},
    {.id = 3001, .kind = K::Check, .row = 1, .parent = kSimplePrintGroup},
    {.id = 3002, .kind = K::Check, .row = 2, .parent = kSimplePrintGroup},
    {.id = 3003, .kind = K::Check, .row = 3, .parent = kSimplePrintGroup},
    {.id = kSetupGroup, .kind = K::Group, .row = 1},
    {.id = 3004, .kind = K::Check, .row = 0, .parent = kSetupGroup},
    {.id = 3005, .kind = K::Check, .row = 1, .parent = kSetupGroup},
};

// The flags in record order, with their boxes 3000-3005.
int* Flag(PrinterOptionRecord& r, int i)
{
    // The order is the mapping: index 3 is box 3003 and editInPrintOnly. There is no range check,
    // so callers must stay within 0 to 5.
    int* flags[] = {&r.showSearchField, &r.hideQuantity, &r.hideCopies,
                    &r.editInPrintOnly, &r.driverDefaultSetup, &r.deviceDefaultSetup};
    return flags[i];
}
}  // namespace

CPrnPageSprint::CPrnPageSprint(QWidget* parent) : CAdvancedPage(kDialogId, parent)
{
    BuildLayout(kControls);
}

void CPrnPageSprint::Load(const AdvancedOptions& working)
{
    // Flag needs a record it may modify, and working is const, so a copy is read.
    PrinterOptionRecord r = working.options;
    for (int i = 0; i < 6; ++i)
        FindControl<QCheckBox>(3000 + i)->setChecked(*Flag(r, i) != 0);
}

bool CPrnPageSprint::Save(AdvancedOptions& working)
{
    for (int i = 0; i < 6; ++i)
        *Flag(working.options, i) = FindControl<QCheckBox>(3000 + i)->isChecked() ? 1 : 0;
    return true;
}
