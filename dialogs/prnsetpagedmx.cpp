/*
 * Supplies the ids, darkness range and speeds that CPrnSetPage needs for this printer type.
 * SpeedList and SpeedIndex both count from the printer's lowest speed, so they must use the same
 * step.
 */
#include "dialogs/prnsetpagedmx.h"

#include "print/printer_info.h"

namespace {
constexpr int kSpeedStep = 5;
const CPrnSetPage::Layout kLayout = {
    .dialogId = CPrnSetPageDmx::kDialogId,
    .speed = 2150, .darkness = 2151, .darknessNumber = 2152, .sensor = 2153, .afterPrint = 2154,
    .topOffset = 2155, .tearOffset = 2156, .media = 2157, .topUnit = 2158, .tearUnit = 2159,
    .darknessMin = 0, .darknessMax = 30,
    .tracking = false,
};
}  // namespace

CPrnSetPageDmx::CPrnSetPageDmx(QWidget* parent) : CPrnSetPage(kLayout, parent) {}

std::vector<int> CPrnSetPageDmx::SpeedList() const
{
    std::vector<int> speeds;
    if (!m_pPrinter)
        return speeds;  // a printer not in the catalogue has no speeds to offer
    for (int s = m_pPrinter->m_nSpeedMin; s <= m_pPrinter->m_nSpeedMax; s += kSpeedStep)
        speeds.push_back(s);
    return speeds;
}

int CPrnSetPageDmx::SpeedIndex(int speed) const
{
    if (!m_pPrinter || speed < m_pPrinter->m_nSpeedMin || speed > m_pPrinter->m_nSpeedMax)
        return -1;
    // Whole division takes a speed between two steps to the lower one: with a minimum of 20, speed
    // 33 gives 13 / 5 = 2, the entry for 30.
    const int index = (speed - m_pPrinter->m_nSpeedMin) / kSpeedStep;
    return index < int(SpeedList().size()) ? index : -1;
}
