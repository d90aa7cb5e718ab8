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
        // Label setup: the Page page.
        {{200, 0}, "Page"},
        {{200, 1007}, "&Port."},
        {{200, 1008}, "&Land."},
        {{200, 1031}, "M&anual Compute"},
        {{200, 1032}, "Auto Com&pute"},
        {{200, 1033}, "&Height:"},
        {{200, 1034}, "&Top:"},
        {{200, 6001}, "Paper &Name:"},
        {{200, 6002}, "&Width:"},
        {{200, 6003}, "&Left:"},
        {{200, 6004}, "Orientation"},
        // Label setup: the Label page.
        {{201, 0}, "Label"},
        {{201, 1036}, "&Rows:"},
        {{201, 6001}, "&Width:"},
        {{201, 6002}, "&Height:"},
        {{201, 6003}, "H&ori.:"},
        {{201, 6004}, "&Vert.:"},
        {{201, 6005}, "&Columns:"},
        {{201, 6006}, "&Shape:"},
        {{201, 6007}, "Ho&le:"},
        {{201, 6008}, "Hole Si&ze:"},
        // Label setup: the Printer page.
        {{202, 0}, "Printer"},
        {{202, 1027}, "&Setup"},
        {{202, 1028}, "&Standard"},
        {{202, 1029}, "&Control Code"},
        {{202, 1038}, "&Advanced"},
        {{202, 1059}, "Output:"},
        {{202, 6001}, "&Name:"},
        // Label setup: the Other page.
        {{203, 0}, "Other"},
        {{203, 1024}, "&Save As"},
        {{203, 1025}, "&Import"},
        {{203, 1035}, "&Starting:"},
        {{203, 6001}, "&Direction:"},
        {{203, 6002}, "&Left:"},
        {{203, 6003}, "&Top:"},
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
        // Database Setup (labels without an id of their own are 20000 above
        // the control they name).
        {{216, 0}, "Database Setup"},
        {{216, 1902}, "ODBC &Data Source"},
        {{216, 1903}, "&Text File"},
        {{216, 1911}, "&Char Divide"},
        {{216, 1912}, "&Fix Length"},
        {{216, 1913}, "Include Field Name in Firs&t Line"},
        {{216, 1915}, "&View File"},
        {{216, 1917}, "Field &Length:"},
        {{216, 21901}, "T&able:"},
        {{216, 21908}, "Fi&elds:"},
        // Export Barcode Bitmap File.
        {{234, 0}, "Export Barcode Bitmap File"},
        {{234, 2}, "Cancel"},
        {{234, 22750}, "Export To File:"},
        {{234, 2751}, "Browse..."},
        {{234, 22752}, "Resolution:"},
        {{234, 22762}, "DPI"},
        {{234, 22757}, "X &Dimension:"},
        {{234, 22753}, "Code Width:"},
        {{234, 22754}, "Code High:"},
        {{234, 2758}, "Export"},
        // Select Data Source (the ODBC source of Database Setup).
        {{291, 0}, "Select Data Source"},
        {{291, 2910}, "&Data source:"},
        {{291, 2912}, "D&river:"},
        {{291, 22914}, "Database &file:"},
        {{291, 2915}, "&Browse..."},
        {{291, 22916}, "&User name:"},
        {{291, 22917}, "&Password:"},
        // Prompt Input Data (2030: the frame around the rows).
        {{217, 0}, "Prompt Input Data"},
        {{217, 1}, "OK"},
        {{217, 2}, "Cancel"},
        {{217, 2020}, "&Previous"},
        {{217, 2021}, "&Next"},
        {{217, 2030}, "Input Data"},
        // Select Label.
        {{219, 0}, "Select Label"},
        {{219, 1}, "OK"},
        {{219, 2}, "Cancel"},
        {{219, 9}, "&Help"},
        {{219, 2125}, "&New"},
        {{219, 6001}, "&Printer:"},
        {{219, 6002}, "Label &Type:"},
        {{219, 6003}, "&Label Name:"},
        // Input Label Name.
        {{222, 0}, "Input Label Name"},
        {{222, 1}, "OK"},
        {{222, 2}, "Cancel"},
        {{222, 2201}, "Label &Name:"},
        // Option (System Config, general page; 30001 and 30002 label the lists).
        {{218, 0}, "Option"},
        {{218, 2301}, "Select &Template on Create New File"},
        {{218, 2302}, "&Print out non-print object"},
        {{218, 2303}, "&Non-print object can't be selected"},
        {{218, 2304}, "Enable Running &Script"},
        {{218, 30001}, "&Language:"},
        {{218, 30002}, "&Unit:"},
        // DataMax Printer Setup (30001-30007: the statics before the controls).
        {{221, 0}, "DataMax Printer Setup"},
        {{221, 30001}, "Print &Speed:"},
        {{221, 30002}, "&Darkness:"},
        {{221, 30003}, "Se&nsor Type:"},
        {{221, 30004}, "&After Print:"},
        {{221, 30005}, "&Top Offset:"},
        {{221, 30006}, "T&ear Offset:"},
        {{221, 30007}, "&Media Method:"},
        // Label remark.
        {{227, 0}, "Label Remark"},
        {{227, 1}, "OK"},
        {{227, 2}, "Cancel"},
        {{227, 9}, "Help"},
        {{227, 2549}, "&Remark of this label:"},
        {{227, 2551}, "&Show Remark when next open label file"},
        // New.
        {{228, 0}, "New"},
        {{228, 1}, "OK"},
        {{228, 2}, "Cancel"},
        {{228, 6001}, "Label Format Template:"},
        // Label setup: the Block page.
        {{233, 0}, "Block"},
        {{233, 2700}, "Enable &Block"},
        {{233, 2701}, "Block &First"},
        {{233, 6001}, "&Rows per Block:"},
        {{233, 6002}, "&Cols per Block:"},
        {{233, 6003}, "Block &Vert. Gap:"},
        {{233, 6004}, "Block &Horz. Gap:"},
        // Page Number (Advanced Option; 30001-30004: the statics before the edits).
        {{229, 0}, "Page Number"},
        {{229, 2620}, "Print &Page Number"},
        {{229, 2626}, "0"},
        {{229, 2627}, "90"},
        {{229, 2628}, "180"},
        {{229, 2629}, "270"},
        {{229, 2630}, "&Font..."},
        {{229, 2634}, "&Auto Update"},
        {{229, 30001}, "&Start Number:"},
        {{229, 30002}, "&Horz.:"},
        {{229, 30003}, "&Vert.:"},
        {{229, 30004}, "&Template:"},
        {{229, 30005}, "Rotation"},
        // Database (Advanced Option).
        {{230, 0}, "Database"},
        {{230, 2650}, "Copy Number import from field in &database"},
        {{230, 2652}, "Auto Set Database Record &Quantity"},
        {{230, 2653}, "Input first label &copy number on printing"},
        {{230, 30001}, "&Field Name:"},
        // Align Mark (Advanced Option; 30001: the note).
        {{232, 0}, "Align Mark"},
        {{232, 2720}, "Print Align &Mark"},
        {{232, 2722}, "Mark &Type:"},
        {{232, 2723}, "Custom Mark"},
        {{232, 2724}, "&Label Outline Mark"},
        {{232, 2725}, "&Block Split Mark"},
        {{232, 2726}, "Label &Horz. Center"},
        {{232, 2728}, "Label &Vert. Center"},
        {{232, 2730}, "Block Horz. &Center"},
        {{232, 2732}, "Block V&ert. Center"},
        {{232, 30001}, "If the gap between Labels or blocks is too short, label and block center mark may be printed out."},
        // Intermec Setup (30001-30007 as in 221).
        {{236, 0}, "Intermec Setup"},
        {{236, 30001}, "Print &Speed:"},
        {{236, 30002}, "&Darkness:"},
        {{236, 30003}, "Se&nsor Type:"},
        {{236, 30004}, "&After Print:"},
        {{236, 30005}, "&Top Offset:"},
        {{236, 30006}, "T&ear Offset:"},
        {{236, 30007}, "&Media Method:"},
        // Print (System Config, print page).
        {{237, 0}, "Print"},
        {{237, 2320}, "Print Mode &Only"},
        {{237, 2321}, "&Simple Print Dialog"},
        {{237, 2322}, "Input &File Name While Printing"},
        {{237, 2324}, "..."},
        {{237, 2325}, "Output File Name:"},
        // Simple Print (30001: the static before the printer name).
        {{238, 0}, "Simple Print"},
        {{238, 1}, "&Print"},
        {{238, 2}, "&Cancel"},
        {{238, 9}, "&Help"},
        {{238, 2901}, "&Setup"},
        {{238, 2906}, "P&revious"},
        {{238, 2907}, "&Next"},
        {{238, 2908}, "&Enqery"},
        {{238, 2909}, "&Quantity:"},
        {{238, 2910}, "&Copy:"},
        {{238, 2913}, "&Update"},
        {{238, 2914}, "&Advanced"},
        {{238, 2948}, "<"},
        {{238, 2949}, "|<"},
        {{238, 2950}, ">"},
        {{238, 2951}, ">|"},
        {{238, 30001}, "Printer:"},
        // Print Setup (Advanced Option; 30001 and 30002: the two groups).
        {{239, 0}, "Print Setup"},
        {{239, 3000}, "Display &Search Field"},
        {{239, 3001}, "Hide Label &Quantity"},
        {{239, 3002}, "Hide Label &Copy"},
        {{239, 3003}, "&Enable Edit Label in Print Only Mode"},
        {{239, 3004}, "Printer Drive&r Default Setup"},
        {{239, 3005}, "Printer &Device Default Setup"},
        {{239, 30001}, "Simple Print Mode"},
        {{239, 30002}, "Printer Setup"},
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
