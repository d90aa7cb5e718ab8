/*
 * Supplies the ids and a fixed speed list to CPrnSetPage, and brings darkness and low speeds into
 * range before the base class shows them.
 */
#include "dialogs/prnsetpageintermec.h"

#include <algorithm>

namespace {
constexpr int kSlowest = 20, kFastest = 80, kStep = 10;
const CPrnSetPage::Layout kLayout = {
    .dialogId = CPrnSetPageIntermec::kDialogId,
    .speed = 2850, .darkness = 2851, .darknessNumber = 2857, .sensor = 2853, .afterPrint = 2854,
    .topOffset = 2855, .tearOffset = 2856, .media = 2852, .topUnit = 2858, .tearUnit = 2859,
    .darknessMin = -10, .darknessMax = 10,
    .tracking = true,
};
}  // namespace

CPrnSetPageIntermec::CPrnSetPageIntermec(QWidget* parent) : CPrnSetPage(kLayout, parent) {}

void CPrnSetPageIntermec::ClampOnOpen(CLabelFormat& format)
{
    format.m_nDarkness = std::clamp(format.m_nDarkness, -10, 10);
    // Only the lower end is corrected. A speed above 80 stays, selects nothing in SpeedIndex, and
    // so survives Save.
    if (format.m_nSpeed < kSlowest)
        format.m_nSpeed = kSlowest;
}

void CPrnSetPageIntermec::Load(const CLabelFormat& working)
{
    // The caller's format is const here, so the limits are applied to a copy.
    CLabelFormat shown;
    shown.CopyFrom(working);
    ClampOnOpen(shown);
    CPrnSetPage::Load(shown);
}

std::vector<int> CPrnSetPageIntermec::SpeedList() const
{
    std::vector<int> speeds;
    for (int s = kSlowest; s <= kFastest; s += kStep)
        speeds.push_back(s);
    return speeds;
}

int CPrnSetPageIntermec::SpeedIndex(int speed) const
{
    if (speed < kSlowest || speed > kFastest)
        return -1;
    // Positions match SpeedList: 20 gives 0, and 45 gives 25 / 10 = 2, the entry for 40.
    return (speed - kSlowest) / kStep;
}
