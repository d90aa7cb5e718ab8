// The design view's context menu: the first popup of menu 130, trimmed to
// the items that make sense for the document and the selection.
#pragma once

#include "res/menus.h"

#include <vector>

struct ContextMenuState {
    bool isTemplate = false;     // a template document
    int selected = 0;            // objects selected
    bool singleBarcode = false;  // exactly one object selected, and it is a barcode
};

// The items of the context popup (as menu 130 holds them) that stay.
std::vector<ResMenuItem> TrimContextMenu(const std::vector<ResMenuItem>& items, const ContextMenuState& state);
