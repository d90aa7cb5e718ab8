#include "print/printer_fonts.h"

int AddDeviceFonts(int language, int xDpi, const std::string& makerWord, const DeviceFontSink& add)
{
    int count = 0;
    for (const DeviceFontRow& row : DeviceFontsFor(language, xDpi)) {
        if (add)
            add(row, makerWord.empty() ? nullptr : makerWord.c_str());
        ++count;
    }
    return count;
}
