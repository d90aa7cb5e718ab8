// The page sizes, default size and resolution a PPD file declares.
#pragma once

#include <string>

#include "platform/cups/spooler.h"

struct PpdSummary {
    std::string nickName;
    SpoolerPaperList papers;  // ids as SpoolerPaper says
    int xDpi = 0, yDpi = 0;   // *DefaultResolution
    int firstXDpi = 0, firstYDpi = 0;  // the first *Resolution choice
    // Every *cupsFilter / *cupsFilter2 line takes application/vnd.cups-raw
    // (and there is at least one): CUPS passes nothing but raw jobs.
    bool rawOnly = false;
};

// Reads the text of a PPD file. Lines it does not know are skipped; a size
// without dimensions is left out.
PpdSummary ParsePpd(const std::string& text);
