#include "res/dialogs.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

using Key = std::pair<unsigned, unsigned>;

const std::map<Key, std::string>& BuiltIn()
{
    static const std::map<Key, std::string> t = {
        // Texts every dialog shares: a dialog without its own text for one of
        // these controls shows this one.
        {{0, 1}, "OK"},
        {{0, 2}, "Cancel"},
        {{0, 9}, "&Help"},
        {{0, 12321}, "&Apply"},
        // About box.
        {{100, 0}, "About"},
        {{100, 1}, "OK"},
        // Object property sheet, its pages (labels without an id of their
        // own are 20000 above the control they name).
        {{204, 0}, "Font"},
        {{204, 21114}, "&Filter:"},
        {{204, 21100}, "&Typeface:"},
        {{204, 21101}, "Font St&yle:"},
        {{204, 21103}, "Cha&r Set:"},
        {{204, 21102}, "&Point:"},
        {{204, 1104}, "&Strikout"},
        {{204, 1105}, "&Underline"},
        {{204, 1106}, "&White on Black"},
        {{204, 21107}, "&Horiz. Stretch:"},
        {{204, 1108}, "&Color..."},
        {{204, 21112}, "Char Gap:"},
        {{205, 0}, "Barcode"},
        {{205, 21215}, "Barcode &Type:"},
        {{205, 21216}, "&X Dimension:"},
        {{205, 1217}, "R&atio:"},
        {{205, 21203}, "&Height:"},
        {{205, 21207}, "&Placement:"},
        {{205, 21208}, "Ali&gnment:"},
        {{205, 21209}, "Vert. O&ffset:"},
        {{205, 21210}, "Hori. Offset:"},
        {{205, 1200}, "Te&mplate:"},
        {{205, 1204}, "&Color..."},
        {{205, 1230}, "Re&duction:"},
        {{205, 1231}, "Key"},
        {{206, 0}, "General"},
        {{206, 21804}, "&Hori.:"},
        {{206, 21803}, "&Vert.:"},
        {{206, 21813}, "Horizo&n"},
        {{206, 21814}, "Ver&tical:"},
        {{206, 21817}, "&Rotate"},
        {{206, 21818}, "&Mirror"},
        {{206, 21819}, "&Background"},
        {{206, 1809}, "&Lock Position"},
        {{206, 1810}, "&Not Print"},
        {{206, 21800}, "&Comments"},
        {{206, 1820}, "Negativ&e"},
        {{207, 0}, "Display"},
        {{207, 1408}, "&Multi Line"},
        {{207, 1407}, "&Single Line"},
        {{207, 1417}, "&Circle"},
        {{207, 1412}, "&Line Gap:"},
        {{207, 1423}, "&Radian:"},
        {{207, 1418}, "Angl&e:"},
        {{207, 1403}, "&Template:"},
        {{207, 1411}, "Cut &Mode:"},
        {{208, 0}, "Graphics"},
        {{208, 21600}, "&Length:"},
        {{208, 21614}, "&Thickness:"},
        {{208, 21601}, "Line &Type:"},
        {{208, 1616}, "Line &Color..."},
        {{208, 1622}, "Rectangle"},
        {{208, 21602}, "&Shape:"},
        {{208, 1619}, "&Roundness:"},
        {{208, 21612}, "&Height:"},
        {{208, 21613}, "&Width:"},
        {{208, 1615}, "&Fill Rectangle"},
        {{208, 1617}, "Fill C&olor..."},
        {{210, 0}, "Picture"},
        {{210, 21312}, "&Type:"},
        {{210, 1310}, "Br&owse..."},
        {{210, 1311}, "Keep &Proportion"},
        {{210, 21304}, "&Weight:"},
        {{210, 21305}, "&Height:"},
        {{210, 21300}, "%"},
        {{210, 21301}, "%"},
        {{210, 21314}, "&Scale:"},
        {{210, 21315}, "Align:"},
        {{210, 21316}, "&Ignore:"},
        // Picture file dialog's preview panel.
        {{101, 2210}, "Browse &Picture"},
        // Print.
        {{211, 0}, "Print"},
        {{211, 1}, "&Print"},
        {{211, 2}, "&Cancel"},
        {{211, 9}, "&Help"},
        {{211, 1704}, "Change &S/N After Printing"},
        {{211, 1707}, "Print Label &Box"},
        {{211, 1711}, "Print to &File"},
        {{211, 1713}, "Star&t Record:"},
        {{211, 1716}, "&Repeat:"},
        {{211, 1717}, "&Auto track start label"},
        {{211, 1719}, "Start Page &Number"},
        {{211, 1722}, "D&ownload Form"},
        {{211, 1724}, "&Copy:"},
        {{211, 1725}, "&Quantity:"},
        {{211, 1727}, "&Setup"},
        {{211, 1728}, "&Advanced"},
        {{211, 1729}, "Pre&view"},
        // Prompt Input Data (2030: the frame around the rows).
        {{217, 0}, "Prompt Input Data"},
        {{217, 1}, "OK"},
        {{217, 2}, "Cancel"},
        {{217, 2020}, "&Previous"},
        {{217, 2021}, "&Next"},
        {{217, 2030}, "Input Data"},
        // Data Source page, its Advanced Option sheet, keyboard order,
        // Search Record and Change Data (labels without an id of their own
        // are 20000 above the control they name).
        {{209, 0}, "Data Source"},
        {{209, 1505}, "&Field Name:"},
        {{209, 1506}, "Display &Data:"},
        {{209, 1517}, "&Advanced..."},
        {{209, 1521}, "&Offset:"},
        {{209, 1522}, "Day"},
        {{209, 1523}, "Minute"},
        {{209, 1525}, ""},
        {{209, 21501}, "Sub-&String:"},
        {{209, 31505}, "&Format:"},
        {{209, 31506}, "&Prompt:"},
        {{209, 31522}, "Hour"},
        {{209, 21503}, "Sample:"},
        {{209, 21507}, "S&hare Name:"},
        {{209, 21516}, "Sou&rce:"},
        {{209, 32820}, "New"},
        {{209, 32821}, "Copy"},
        {{209, 32822}, "Paste"},
        {{209, 32823}, "Del"},
        {{209, 32824}, "Up"},
        {{209, 32825}, "Down"},
        {{212, 0}, "Adjust Var Order by Keyboard"},
        {{212, 3152}, "Move &Forward"},
        {{212, 3153}, "Move &Previous"},
        {{212, 3154}, "Move &Next"},
        {{212, 3155}, "Move &Last"},
        {{212, 23151}, "Var List:"},
        {{212, 23156}, "Var Name:"},
        {{212, 23157}, "Prompt:"},
        {{213, 0}, "Truncation"},
        {{213, 1566}, "Trim Spaces on &Left"},
        {{213, 1567}, "Trim Spaces on &Right"},
        {{213, 1568}, "Discard on L&eft"},
        {{213, 1569}, "Discard on Ri&ght"},
        {{213, 1570}, "&Keep"},
        {{213, 1574}, "Allowable:"},
        {{213, 1575}, "Invalid Character:"},
        {{213, 1576}, "Replace:"},
        {{214, 0}, "Limit Characters"},
        {{214, 1580}, "Ma&ximum"},
        {{214, 1583}, "&Minimum"},
        {{214, 1588}, "Length:"},
        {{214, 1589}, "Cut off:"},
        {{214, 1591}, "Length:"},
        {{214, 1592}, "Pad on:"},
        {{214, 1593}, "Pad character:"},
        {{215, 0}, "Serial Number"},
        {{215, 1514}, "&Inc."},
        {{215, 1515}, "&Dec."},
        {{215, 1549}, "&Input Initial Value On Print Label:"},
        {{215, 1550}, "Prompt:"},
        {{215, 1551}, "Reset"},
        {{215, 21542}, "&Sequence:"},
        {{215, 21543}, "&Repeat:"},
        {{215, 21545}, "S&tep:"},
        {{215, 21546}, "&Basis:"},
        {{215, 21547}, "T&ype:"},
        {{224, 0}, "Search Record"},
        {{224, 2224}, "Locate &Record"},
        {{224, 2225}, "&Search Match Record"},
        {{224, 2227}, "Record &Number:"},
        {{224, 2228}, "&Direction:"},
        {{224, 2229}, "&Index Field:"},
        {{224, 2230}, "Con&tent:"},
        {{224, 2231}, "Record"},
        {{224, 2232}, "By Field Content"},
        {{226, 0}, "Change Data"},
        {{226, 2505}, "Sample"},
        {{226, 22500}, "Display &Data:"},
        {{231, 0}, "Script"},
        {{231, 2672}, "&Check Syntax"},
        {{231, 22670}, "&Language:"},
        {{14003, 0}, "Advanced Option"},
        // Label remark.
        {{227, 0}, "Label Remark"},
        {{227, 1}, "OK"},
        {{227, 2}, "Cancel"},
        {{227, 9}, "Help"},
        {{227, 2549}, "&Remark of this label:"},
        {{227, 2551}, "&Show Remark when next open label file"},
    };
    return t;
}

std::mutex g_mutex;
std::map<Key, std::string>& Overrides()
{
    static std::map<Key, std::string> m;
    return m;
}

}  // namespace

std::string LoadResDialogText(unsigned dialogId, unsigned controlId)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = Overrides().find({dialogId, controlId});
        if (it != Overrides().end())
            return it->second;
    }
    auto it = BuiltIn().find({dialogId, controlId});
    return it == BuiltIn().end() ? std::string() : it->second;
}

void SetDialogTextOverride(unsigned dialogId, unsigned controlId, const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Overrides()[{dialogId, controlId}] = text;
}

void ClearDialogTextOverrides()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Overrides().clear();
}
