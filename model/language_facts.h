// What the model needs to know of a printer language: the fonts resident in
// its printers and the default font of a barcode's human-readable text. The
// print engine's language table answers (it installs itself with the
// document printing services); without it no language has either.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// The PrinterLanguageId of printing through the system printer driver, and
// the preset language of a catalogue entry that has none.
constexpr int kSystemPrinterLanguage = 0;
constexpr int kNoPresetLanguage = 255;

// One printer-resident font, as the font catalogue takes it.
struct DeviceFontRow {
    const char* faceName;    // first word = maker
    const char* screenFace;  // TrueType face used on screen
    const char* fontCode;    // the font's name in the printer language
    uint8_t charset;         // 0 Western, 2 symbol
    uint8_t pitchAndFamily;  // 0x22 scalable faces, 0x32 the others
    uint8_t reserved1;
    uint8_t reserved2;
    int cellHeight;  // printer dots
    int cellWidth;   // printer dots
    int gap;         // dots between characters
    int stretchFlag;  // 1: the width stretch may be changed
    int weight;
    int sizeKind;  // DeviceFontSizeKind: 1, 2 multiples of the cell; 3 ranged scalable; 4, 5 scalable
    int xLimit;    // largest magnification across
    int yLimit;    // largest magnification down
    int minWidth, maxWidth;    // size kind 3
    int minHeight, maxHeight;  // size kind 3
};

// The face name a row is offered under: with a maker word and a blank at
// position 1 or later, the maker word followed by the name from that blank on.
std::string DeviceFontFaceName(const DeviceFontRow& row, const char* makerWord);

// How the size of a default human-readable font follows from the barcode.
enum class HumanReadableSizeRule : uint8_t {
    ModuleWidth = 0,   // 8/10 of the module width (0.01 mil) as 1/100 pt
    NineModules = 1,   // the height of nine modules in dots
    Dots = 2,          // `size` dots high at the label's y resolution
    Points = 3,        // `size` in 1/100 pt
};

// The font a barcode's human-readable text takes by default on a language's printers.
struct HumanReadableDefault {
    const char* face = nullptr;  // null: none; the barcode keeps its own font
    HumanReadableSizeRule sizeRule = HumanReadableSizeRule::ModuleWidth;
    int size = 0;             // dots or 1/100 pt, by the rule
    int alignment = 0;        // HumanReadableAlignment
    int verticalOffset = 0;
    int startStopShown = 0;
};

class PrinterLanguageFacts {
public:
    virtual ~PrinterLanguageFacts() = default;
    // The resident fonts of the language's printers at an x resolution, in table order.
    virtual std::span<const DeviceFontRow> ResidentFonts(int language, int xDpi) const = 0;
    // The default human-readable font of the language (face null: none).
    virtual HumanReadableDefault DefaultHumanReadableFont(int language) const = 0;
};

// Installs the process-wide answers; returns the previous ones (null: none).
const PrinterLanguageFacts* SetPrinterLanguageFacts(const PrinterLanguageFacts* facts);
// The answers in use; null when none are installed.
const PrinterLanguageFacts* GetPrinterLanguageFacts();
