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
