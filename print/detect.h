// Recognising a printer's command language from its driver name and the shape
// of its default DEVMODE (a pure function: no spooler is asked).
#pragma once

#include <cstdint>
#include <string>

class DevModeBlock;

// The three DEVMODE values detection compares; `present` is false when the
// printer gave no default device settings.
struct DevModeShape {
    bool present = false;
    uint16_t specVersion = 0;
    uint16_t driverVersion = 0;
    uint16_t driverExtra = 0;
    // Built from a CUPS queue's defaults rather than by a Windows driver: it has
    // no driver-private area, so no rule can read the driver from its shape,
    // and every shape test of the rules counts as met.
    bool synthesised = false;

    static DevModeShape None() { return {}; }
    static DevModeShape Of(uint16_t spec, uint16_t driverVersion, uint16_t extra)
    {
        return {true, spec, driverVersion, extra};
    }
    // The shape of a block; not present when the block is empty.
    static DevModeShape Of(const DevModeBlock& block);
    // The shape of a queue's block: synthesised when it has no private area.
    static DevModeShape OfQueue(const DevModeBlock& block);
};

// What detection decides for a catalogue entry. Fields a rule does not set keep
// the values of a fresh entry (0, empty).
struct LanguageDetection {
    int language = 0;        // PrinterLanguageId
    std::string makerWord;   // from the signature table
    int mediaMethodLock = 0; // 2: the printer fixes the media method
    int speedMin = 0;        // tenths of an inch per second; 0, 0 = no range
    int speedMax = 0;
    int modelIndex = 0;      // from the model table
    int modelGroup = 0;
};

LanguageDetection DetectPrinterLanguage(const std::string& driverName, const DevModeShape& devMode);

// The resolution written in a driver name before "dpi" (any case), e.g. 203 for
// "Label 203 DPI"; 0 when the name gives none.
int ResolutionFromDriverName(const std::string& driverName);

// The ids DetectPrinterLanguage can give (0 to 17, 19, 101, and 102 before the
// catalogue turns it into 19).
bool IsKnownPrinterLanguage(int language);
