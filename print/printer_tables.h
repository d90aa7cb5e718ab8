// The printer knowledge built into the program: driver signatures, the exact
// driver names of known label printers, and the fonts resident in each printer
// family. Order matters in every table: the first match wins.
#pragma once

#include "model/language_facts.h"
#include "print/printer_language.h"

#include <cstdint>
#include <span>
#include <string>

// A Windows label-printer driver recognised by the start of its name (compared
// in small letters) and the shape of its default DEVMODE.
struct DriverSignatureRow {
    const char* signature;
    uint16_t specVersion;
    uint16_t driverVersion;
    uint16_t size;  // dmSize of the driver's DEVMODE (156); not compared
    uint16_t driverExtra;
    int language;  // PrinterLanguageId
    const char* makerWord;
};

// A known driver name with its model group, model index and language.
struct PrinterModelRow {
    const char* name;
    int group;  // 1 TEC, 2 Datamax, 3 Zebra, 4 TSC, 5 SATO, 9 Intermec, 10 Citizen, 11 C.ITOH, 12 Eltron
    int index;
    int language;  // PrinterLanguageId
};

std::span<const DriverSignatureRow> DriverSignatureTable();
std::span<const PrinterModelRow> PrinterModelTable();
std::span<const DeviceFontRow> DeviceFontTable();

// The first model row whose name equals the whole driver name exactly, or null.
const PrinterModelRow* LookupPrinterModel(const std::string& driverName);

// The run of DeviceFontTable rows resident in a printer of this language at
// this horizontal resolution; empty for printers without resident fonts.
std::span<const DeviceFontRow> DeviceFontsFor(int language, int xDpi);
// The same run as row numbers counted from 1 (first, last); (0, 0) when empty.
DeviceFontRun DeviceFontRunFor(int language, int xDpi);
