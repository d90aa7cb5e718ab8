// The printer-resident fonts a label may use: the font catalogue asks for the
// rows of a printer's language and resolution and turns each into an entry.
#pragma once

#include <functional>
#include <string>

#include "print/printer_tables.h"

// Receives one row and the maker word (null when the printer has none).
using DeviceFontSink = std::function<void(const DeviceFontRow& row, const char* makerWord)>;

// Hands the resident fonts of a printer of this language and x resolution to
// `add`, in table order; returns how many. An empty maker word is passed as null.
int AddDeviceFonts(int language, int xDpi, const std::string& makerWord, const DeviceFontSink& add);
