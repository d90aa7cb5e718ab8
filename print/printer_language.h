// The printer languages: one row per language with everything that is data
// about it (its driver factory, its resident fonts, the default font of a
// barcode's human-readable text, where its printer places a point and from
// which corner it anchors a field, the capability answers that are fixed
// values, the speed range its printers offer). The print engine, the driver
// family and the model (through PrinterLanguageFacts) read it; a driver of
// drivers/<language>/ fills in its row's factory (RegisterLanguageDriver).
#pragma once

#include "model/language_facts.h"

#include <span>

class CMXDoc;
class CPrnDriver;

// PrinterLanguageId values that the program names.
enum PrinterLanguage : int {
    LanguageSystem = kSystemPrinterLanguage,  // printed through the system printer driver
    LanguageZpl = 1,
    LanguageDplDevice = 2,     // the DPL device family: 2, 4 and 16
    LanguageTspl = 3,
    LanguageDplDevice4 = 4,
    LanguageDplArgox = 5,
    LanguageEzpl = 6,
    LanguageIpl = 7,
    LanguageDplFormat = 8,
    LanguageSbpl = 9,
    LanguageTpcl = 10,
    LanguageEpl = 11,
    LanguageSystemIntermec = 12,  // detected, printed through the system driver
    LanguageSystemDatamax = 13,   // detected, printed through the system driver
    LanguageTsplDevice = 14,
    LanguageEplPostek = 15,
    LanguageDplDevice16 = 16,
    LanguageSbplFars = 17,
    LanguageEplArgox = 19,
    LanguageEscRaster = 100,
    LanguageSystemLeden = 101,    // detected, printed through the system driver
    LanguageFarsunSignature = 102,  // a signature row's language; the catalogue keeps it as 19
    LanguageNone = 200,        // runs the page loop and sends nothing
    LanguageImage = 201,       // label pages written as image files
    LanguageImageAlt = 202,
};

// Where a point (printer dots relative to the label) lies on the printer for
// a label in a column of the row (from 0).
enum PlacementRule : int {
    PlaceByOffset = 0,            // the print offsets, then the columns before
    PlaceByOffsetAndMargin = 1,   // the same with the left margin added to x
};

// The corner of an object's rectangle (printer dots) from which a printer places a field.
enum AnchorRule : int {
    AnchorTopLeftAlways = 0,  // always (left, top)
    AnchorByRotation = 1,     // 0 (left, top), 1 (left, bottom), 2 (right, bottom), 3 (right, top)
};

// A capability (DriverCapability) whose answer is a fixed value for the language.
struct CapabilityAnswer {
    int capability = 0;
    int value = 0;  // kAnswerByResolution: the label's x resolution / 10 (100 mil in dots)
};
constexpr int kAnswerByResolution = -2147483647 - 1;

// The rows of the resident-font table (DeviceFontTable) that printers of the
// language hold at an x resolution.
struct DeviceFontRun {
    int first = 0;  // row numbers counted from 1; (0, 0) when none
    int last = 0;
};
using ResidentFontRule = DeviceFontRun (*)(int xDpi);

// Makes the driver of the language for a document (the caller owns it).
using DriverFactory = CPrnDriver* (*)(CMXDoc& doc);

struct PrinterLanguageRow {
    int id = 0;                       // PrinterLanguageId
    const char* name = "";            // for people reading logs and tests
    DriverFactory makeDriver = nullptr;  // null: printed through the system driver
    ResidentFontRule residentFonts = nullptr;  // null: no resident fonts
    HumanReadableDefault humanReadable;  // face null: none (the barcode keeps its font)
    PlacementRule placement = PlaceByOffset;
    AnchorRule anchor = AnchorTopLeftAlways;
    std::span<const CapabilityAnswer> capabilities;  // answered before the driver base
    // The speed range (tenths of an inch per second) and media lock that the
    // catalogue gives a printer of the language; 0, 0, -1 when none.
    int speedMin = 0;
    int speedMax = 0;
    int mediaMethodLock = -1;
    int storedAs = -1;      // the id the catalogue keeps instead; -1: this id
    bool detected = false;  // a value that detection and the settings file may give
};

// Every row, in id order.
std::span<const PrinterLanguageRow> PrinterLanguageTable();
// The row of an id, or null.
const PrinterLanguageRow* FindPrinterLanguage(int id);
// The id the catalogue keeps for a detected or configured id.
int StoredPrinterLanguage(int id);

// Whether the language's row gives its printers a speed range and media lock.
bool HasLanguageRange(int id);

// Sets the factory of a language's row (the driver library calls this for
// each of its drivers). False for an id without a row.
bool RegisterLanguageDriver(int id, DriverFactory factory);

// The resident fonts and default human-readable fonts of the table, as the
// model asks for them.
const PrinterLanguageFacts& PrinterLanguageTableFacts();
