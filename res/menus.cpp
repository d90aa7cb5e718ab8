#include "res/menus.h"

#include <map>
#include <mutex>

namespace {

using K = ResMenuItem::Kind;

ResMenuItem C(unsigned id, const char* text)
{
    return ResMenuItem{K::Command, id, text, {}};
}
ResMenuItem S()
{
    return ResMenuItem{K::Separator, 0, {}, {}};
}
ResMenuItem R()
{
    return ResMenuItem{K::RecentFiles, ID_FILE_MRU_FILE1, "Recent File", {}};
}
ResMenuItem P(const char* text, std::vector<ResMenuItem> items)
{
    return ResMenuItem{K::Popup, 0, text, std::move(items)};
}

// The Help popup of both menus; the online and about texts are set by the
// application from strings 13028 and 13029.
ResMenuItem HelpPopup()
{
    return P("&Help", {C(ID_HELP_INDEX, "&Help Content"), S(), C(ID_HELP_ONLINE, "&Online"), S(),
                       C(ID_APP_ABOUT, "&About")});
}

ResMenu BuildDocumentMenu()
{
    ResMenu m;
    m.id = 129;
    m.popups = {
        P("&File", {C(57600, "&New"), C(57601, "&Open..."), C(57602, "&Close"), C(32772, "Close All &Files"),
                    C(57603, "&Save"), C(57604, "Save &As..."), C(32773, "Save As &Template..."), S(),
                    C(57607, "&Print..."), C(57609, "Print Pre&view"), S(), C(32770, "&Label Setup..."),
                    C(32774, "Label &Memo"), S(), R(), S(), C(57665, "E&xit")}),
        P("&Edit", {C(57643, "&Undo"), C(57644, "&Redo"), S(), C(57635, "Cu&t"), C(57634, "&Copy"),
                    C(57637, "&Paste"), C(57642, "Select &All"), C(57632, "&Delete"), S(),
                    C(32938, "Input Var &Order by Keyboard"), C(32769, "&Property...")}),
        P("&View", {C(59392, "&Toolbar"), C(32815, "&Format Bar"), C(32814, "&Align Bar"),
                    C(59393, "&Status Bar"), C(32816, "&Database Bar"), S(), C(32817, "Show Object &Remark"), S(),
                    C(32812, "Fit in &window"), C(32813, "Zoom &In"), C(32811, "Zoom &Out"), S(),
                    P("Rotate Label", {C(32924, "Normal"), C(32925, "90 Degrees Counter Clockwise"),
                                       C(32926, "90 Degrees Clockwise"), C(32927, "180 Degrees")})}),
        P("&Tools", {C(32800, "&Select"), C(32801, "&Barcode"), C(32803, "&Line"), C(32805, "&Picture"),
                     C(32804, "&Rectangle"), C(32802, "&Text"), C(32806, "&Data"), S(), C(32810, "Zoom &In")}),
        P("&Align",
          {C(32830, "&Group"), C(32831, "&Ungroup"), S(),
           P("Align", {C(32836, "Align Left"), C(32837, "Align Right"), C(32838, "Align Top"),
                       C(32839, "Align Bottom"), C(32846, "Align Vert. Center"), C(32845, "Align Horiz. Center"),
                       S(), C(32852, "Label Horiz. Center"), C(32853, "Label Vert. Center"),
                       C(32930, "Label Vert. Top"), C(32931, "Label Horiz. Left"), C(32932, "Label Horiz. Right"),
                       C(32933, "Label Vert. Bottom")}),
           P("Size", {C(32842, "Same Width"), C(32843, "Same Height"), C(32844, "Both Same")}),
           P("Space Evenly", {C(32840, "Horizontal"), C(32841, "Vertical")}),
           P("&Rotate", {C(32847, "90 Degrees Counter Clockwise"), C(32848, "180 Degrees"),
                         C(32849, "90 Degrees Clockwise")}),
           C(32850, "&Lock"), S(), C(32834, "Move To Front"), C(32833, "Move Forward"), C(32832, "Move Back"),
           C(32835, "Move To Back")}),
        P("&Database", {C(32861, "Setup &Database..."), S(), C(32900, "&Search Record..."), C(32906, "Refresh"), S(),
                        C(32901, "Move First"), C(32902, "Move Prev"), C(32903, "Move Next"),
                        C(32904, "Move Last"), S(), C(32907, "D&elete Database")}),
        P("&Option", {C(32860, "System &Config...")}),
        P("&Window", {C(57648, "&New Window"), C(57650, "&Cascade"), C(57651, "&Hor Tile"), C(57652, "&Ver Tile"),
                      C(57649, "&Arrange Icons")}),
        HelpPopup(),
    };
    return m;
}

ResMenu BuildFrameMenu()
{
    ResMenu m;
    m.id = 128;
    m.popups = {
        P("&File", {C(57600, "&New"), C(57601, "&Open..."), S(), R(), S(), C(57665, "E&xit")}),
        P("&View", {C(59392, "&Toolbar"), C(32815, "&Format Bar"), C(32814, "&Align Bar"),
                    C(59393, "&Status Bar"), C(32816, "&Database Bar")}),
        P("&Options", {C(32860, "System &Config...")}),
        HelpPopup(),
    };
    return m;
}

// The design view's context menu: its first popup, trimmed by the view.
ResMenu BuildContextMenu()
{
    ResMenu m;
    m.id = 130;
    m.popups = {
        P("Context",
          {C(32769, "&Property..."), C(32830, "&Group"), C(32831, "&Ungroup"), C(32850, "&Lock"), S(),
           P("&Align", {C(32836, "Align Left"), C(32837, "Align Right"), C(32838, "Align Top"),
                        C(32839, "Align Bottom"), C(32846, "Align Vert. Center"), C(32845, "Align Horiz. Center"),
                        S(), C(32852, "Label Horiz. Center"), C(32853, "Label Vert. Center"),
                        C(32930, "Label Vert. Top"), C(32931, "Label Horiz. Left"), C(32932, "Label Horiz. Right"),
                        C(32933, "Label Vert. Bottom")}),
           P("&Vert And Space", {C(32842, "Same Width"), C(32843, "Same Height"), C(32844, "Both Same"), S(),
                                 C(32840, "Horizontal"), C(32841, "Vertical")}),
           P("&Rotate And Layer", {C(32847, "90 Degrees Counter Clockwise"), C(32848, "180 Degrees"),
                                   C(32849, "90 Degrees Clockwise"), S(), C(32834, "Move To Front"),
                                   C(32833, "Move Forward"), C(32832, "Move Back"), C(32835, "Move To Back")}),
           P("La&yer", {C(32834, "Move To Front"), C(32833, "Move Forward"), C(32832, "Move Back"),
                        C(32835, "Move To Back")}),
           S(), C(57635, "Cu&t"), C(57634, "&Copy"), C(57637, "&Paste"), C(57632, "&Delete"),
           C(57642, "Select &All"), C(32910, "&Export..."), S(), C(32770, "&Label Setup..."),
           C(32813, "Zoom &In"), C(32811, "Zoom &Out"), C(32812, "Fit in &Window"),
           P("Rotate La&bel", {C(32924, "Normal"), C(32925, "90 Degrees Counter Clockwise"),
                               C(32926, "90 Degrees Clockwise"), C(32927, "180 Degrees")}),
           S(), C(57872, "<<OLE VERBS GO HERE>>")}),
    };
    return m;
}

std::mutex g_mutex;
std::map<unsigned, std::map<std::string, std::string>>& Overrides()
{
    static std::map<unsigned, std::map<std::string, std::string>> m;
    return m;
}

void Apply(std::vector<ResMenuItem>& items, const std::map<std::string, std::string>& o, const std::string& path)
{
    for (size_t i = 0; i < items.size(); ++i) {
        ResMenuItem& it = items[i];
        if (it.kind == K::Popup) {
            const std::string key = path + std::to_string(i);
            if (auto f = o.find("P" + key); f != o.end())
                it.text = f->second;
            Apply(it.items, o, key + ".");
        } else if (it.kind == K::Command) {
            if (auto f = o.find(MenuCommandKey(it.id)); f != o.end())
                it.text = f->second;
        }
    }
}

}  // namespace

std::string MenuCommandKey(unsigned command)
{
    return "#" + std::to_string(command);
}

ResMenu LoadResMenu(unsigned id)
{
    ResMenu m;
    if (id == 128)
        m = BuildFrameMenu();
    else if (id == 129)
        m = BuildDocumentMenu();
    else if (id == 130)
        m = BuildContextMenu();
    else
        return m;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Overrides().find(id);
    if (it != Overrides().end())
        Apply(m.popups, it->second, {});
    return m;
}

void SetMenuTextOverride(unsigned menuId, const std::string& key, const std::string& text)
{
    if (text.empty())
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    Overrides()[menuId][key] = text;
}

void ClearMenuTextOverrides()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Overrides().clear();
}

std::vector<ResAccelerator> LoadResAccelerators(unsigned id)
{
    if (id == 127)
        return {{57600, "Ctrl+N"}, {57601, "Ctrl+O"}, {57607, "Ctrl+P"}, {57603, "Ctrl+S"},
                {32768, "Esc"},    {57680, "F6"},     {57681, "Shift+F6"}, {32810, "Z"}};
    if (id != 128)
        return {};
    return {{57600, "Ctrl+N"},     {57601, "Ctrl+O"},   {57603, "Ctrl+S"},    {57607, "Ctrl+P"},
            {57602, "Ctrl+W"},     {57643, "Ctrl+Z"},   {57643, "Alt+Backspace"}, {57644, "Ctrl+Y"},
            {57635, "Ctrl+X"},     {57635, "Shift+Del"}, {57634, "Ctrl+C"},   {57634, "Ctrl+Ins"},
            {57637, "Ctrl+V"},     {57637, "Shift+Ins"}, {57632, "Del"},      {57642, "Ctrl+A"},
            {32769, "Alt+Return"}, {32830, "Ctrl+G"},   {32831, "Ctrl+U"},    {32850, "Ctrl+L"},
            {32835, "Ctrl+B"},     {32817, "Ctrl+R"},   {32910, "Ctrl+E"},    {32900, "Ctrl+F"},
            {32813, "Ctrl+="},     {32811, "Ctrl+-"},   {32812, "Ctrl+Alt+0"}, {32800, "A"},
            {32801, "B"},          {32802, "T"},        {32803, "L"},         {32804, "R"},
            {32805, "P"},          {32806, "D"},        {32768, "Esc"},       {57670, "F1"},
            {57669, "Shift+F1"},   {57680, "F6"},       {57681, "Shift+F6"}};
}

std::vector<unsigned> LoadResToolbar(unsigned id)
{
    switch (id) {
    case 128:
        return {57600, 57601, 57603, 0,     57635, 57634, 57637, 57632, 0,     57643, 57644,
                0,     32770, 57609, 57607, 0,     32800, 32801, 32802, 32803, 32807, 32804,
                32805, 32806, 0,     32810, 32811, 32812, 0,     57667};
    case 133:
        return {32836, 32838, 32837, 32839, 0, 32846, 32845, 0, 32847, 32848, 32849, 0, 32843, 32842, 32844, 0,
                32853, 32852, 0, 32840, 32841, 0, 32834, 32833, 32832, 32835, 0, 32930, 32931, 32933, 32932};
    case 135:
        return {32861, 32900, 32906, 0, 32901, 32902, 32903, 32904};
    case 131:
        return {32813, 57650, 57651, 57652, 32850, 32851, 32830, 32831, 32769, 32921, 32930, 32931, 32933, 32932};
    case 154:
        return {0, 0, 0, 32870, 32871, 32872, 32878, 32873, 0, 32874, 32875, 32876, 32877, 0, 32830, 32831, 0, 32769};
    default:
        return {};
    }
}
