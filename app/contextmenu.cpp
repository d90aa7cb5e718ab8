#include "app/contextmenu.h"

#include <iterator>

namespace {

// One rule per item of the popup, in its order.
struct ItemRule {
    bool inTemplate;       // stays in a template document
    bool needsSelection;   // removed when nothing is selected (the items before Cut)
    bool goneOnSelection;  // removed when something is selected (Layer: Rotate And Layer holds it)
    bool needsOneBarcode;  // Export...
};

constexpr ItemRule kRules[] = {
    {false, true, false, false},   // Property
    {false, true, false, false},   // Group
    {false, true, false, false},   // Ungroup
    {false, true, false, false},   // Lock
    {false, true, false, false},   // separator
    {false, true, false, false},   // Align
    {false, true, false, false},   // Vert And Space
    {false, true, false, false},   // Rotate And Layer
    {true, true, true, false},     // Layer
    {false, true, false, false},   // separator
    {false, false, false, false},  // Cut
    {false, false, false, false},  // Copy
    {false, false, false, false},  // Paste
    {false, false, false, false},  // Delete
    {true, false, false, false},   // Select All
    {false, false, false, true},   // Export...
    {true, false, false, false},   // separator
    {true, false, false, false},   // Label Setup...
    {true, false, false, false},   // Zoom In
    {true, false, false, false},   // Zoom Out
    {true, false, false, false},   // Fit in Window
    {true, false, false, false},   // Rotate Label
    {true, false, false, false},   // separator
    {true, false, false, false},   // the OLE verb placeholder
};

}  // namespace

std::vector<ResMenuItem> TrimContextMenu(const std::vector<ResMenuItem>& items, const ContextMenuState& state)
{
    std::vector<ResMenuItem> out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i >= std::size(kRules)) {
            out.push_back(items[i]);
            continue;
        }
        const ItemRule& r = kRules[i];
        bool keep;
        if (state.isTemplate)
            keep = r.inTemplate;
        else
            keep = !(r.needsOneBarcode && !state.singleBarcode) && !(r.goneOnSelection && state.selected > 0) &&
                   !(r.needsSelection && state.selected == 0);
        if (keep)
            out.push_back(items[i]);
    }
    return out;
}
