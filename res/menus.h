// Menus, accelerators and toolbars of the designer, by resource number, as
// data. Texts are code-page bytes; a language pack replaces item texts
// through SetMenuTextOverride (keyed by menu, then by command id for command
// items and by popup path for popups).
#pragma once

#include <string>
#include <vector>

// Command ids the menus, bars and accelerators use.
enum MxCommand : unsigned {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_MRU_FILE1 = 57616,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_INDEX = 57667,
    ID_CONTEXT_HELP = 57669,
    ID_HELP = 57670,
    ID_DEFAULT_HELP = 57671,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_EDIT_CLEAR = 57632,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_WINDOW_NEW = 57648,
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_WINDOW_TILE_VERT = 57652,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_CANCEL_MODE = 32768,
    ID_EDIT_PROPERTY = 32769,
    ID_LABEL_SETUP = 32770,
    ID_FILE_CLOSE_ALL = 32772,
    ID_FILE_SAVE_AS_TEMPLATE = 32773,
    ID_LABEL_MEMO = 32774,
    ID_TOOL_SELECT = 32800,
    ID_TOOL_BARCODE = 32801,
    ID_TOOL_TEXT = 32802,
    ID_TOOL_LINE = 32803,
    ID_TOOL_RECT = 32804,
    ID_TOOL_PICTURE = 32805,
    ID_TOOL_DATA = 32806,
    ID_TOOL_OBLIQUE_LINE = 32807,
    ID_TOOL_ZOOM_IN = 32810,
    ID_VIEW_ZOOM_OUT = 32811,
    ID_VIEW_FIT = 32812,
    ID_VIEW_ZOOM_IN = 32813,
    ID_VIEW_ALIGN_BAR = 32814,
    ID_VIEW_FORMAT_BAR = 32815,
    ID_VIEW_DATABASE_BAR = 32816,
    ID_VIEW_SHOW_REMARK = 32817,
    ID_SYSTEM_CONFIG = 32860,
    ID_SETUP_DATABASE = 32861,
    ID_HELP_ONLINE = 32921,
    ID_ZOOM_EDIT = 32890,
};

struct ResMenuItem {
    enum Kind { Command, Separator, Popup, RecentFiles };
    Kind kind = Command;
    unsigned id = 0;          // command id (Command, RecentFiles)
    std::string text;         // with '&' mnemonics; accelerator text after '\t'
    std::vector<ResMenuItem> items;  // Popup
};

struct ResMenu {
    unsigned id = 0;
    std::vector<ResMenuItem> popups;  // the menu bar's popups
};

// The menu of a resource number (128 the frame's no-document menu, 129 the
// document menu, 130 the design view's context menu) with the current
// overrides applied; empty for other numbers.
ResMenu LoadResMenu(unsigned id);

// Overrides: key "#<command>" for a command item, "P<i>[.<j>...]" for the
// popup at that path (indexes from 0). An empty text is ignored.
void SetMenuTextOverride(unsigned menuId, const std::string& key, const std::string& text);
void ClearMenuTextOverrides();
// The key a command item or a popup is overridden under.
std::string MenuCommandKey(unsigned command);

// Accelerators of a table (128 the frame's, 127 the in-place table).
struct ResAccelerator {
    unsigned command;
    std::string key;  // in the form "Ctrl+Shift+X" that QKeySequence reads
};
std::vector<ResAccelerator> LoadResAccelerators(unsigned id);

// Toolbar button lists (0 is a separator): 128 main, 133 align, 135 database,
// 131 the menu image strip, 154 the format bar's slots.
std::vector<unsigned> LoadResToolbar(unsigned id);
