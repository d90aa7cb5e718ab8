// The printer driver as the document and its objects use it: what the label's
// printer can draw, the printer-clock texts of date and time variables, and
// the script host of a running job. The print engine's driver base
// implements it; the document owns one, made by the factory of its printing
// services (DocumentPrinting::CreateDriver).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

class CScriptHost;

// Questions of GetCapability (the second argument is a SymbologyId, 99 for an
// EAN/UPC symbol with an add-on, or 0).
enum DriverCapability : int {
    CapMaxNativeModule = 1,         // largest module width (dots) drawn natively for the kind
    CapNativeBarcode = 2,           // the printer draws the kind itself
    CapReverseText = 3,             // white-on-black text
    CapColours = 4,
    CapShapes = 5,                  // round rectangles and ellipses
    CapKeepsGraphics = 8,           // downloaded graphics stay for the whole job
    CapSeparateHumanReadable = 9,   // a Default-placement text is sent as its own text command
    CapMaxModuleWidth = 10,         // largest module width in dots
    CapStoredForms = 11,
    CapNoCounters = 12,             // the printer has no counters of its own
    CapGraphicNameLength = 13,
    CapGraphicNameLengthAlt = 14,   // answered 8; asked by nothing
    CapObliqueLines = 15,
    CapPrintsOwnLabels = 16,        // prints natively even when the label is set to print through the system
    CapPrinterClock = 17,
    CapStoredProgram = 18,
    CapDeleteStoredFiles = 19,
};

// How an object is sent (the object's output-method field, set by ClassifyObject).
enum OutputMethod : int32_t {
    OutputNative = 0,               // the printer's own barcode, text, line or box command
    OutputBitmap = 1,               // a downloaded bitmap printed by name
    OutputNativeBarcodeBitmapText = 2,
    OutputBitmapBarcodeNativeText = 3,
};

// The kind number of an EAN/UPC symbol with an add-on.
constexpr int kKindEanWithAddOn = 99;

class DocumentDriver {
public:
    virtual ~DocumentDriver() = default;
    // The answer to a DriverCapability for a kind (0: no).
    virtual int GetCapability(int capability, int kind) = 0;
    // The command text that makes the printer insert its own clock time or
    // date in the format of the index; empty when it has none.
    virtual std::string& FormatClockTime(std::string& out, std::time_t time, int formatIndex) = 0;
    virtual std::string& FormatClockDate(std::string& out, std::time_t date, int formatIndex) = 0;
    // The script host of the running job (label variables, OnGetData); null when none.
    virtual CScriptHost* GetScriptHost() const = 0;
};
