// The field commands of EPL2 that the EPL driver, its Argox variant and the
// Postek dialect write alike: quoted data, the "A" text and "B" barcode
// commands with their multipliers, rotations and EAN/UPC corrections, lines,
// boxes, graphic recall and the PCX download, printer-side counters, and the
// Code 128 data in the printer's notation.
#pragma once

#include "drivers/driverfamily.h"

#include <string>
#include <vector>

class CDrawBarcode;
class FontEntry;

// ---- Numbers and data ----

// Field data between double quotes: '\' and '"' written as "\\" and "\""
// (the printer reads a backslash as "the next byte is data"); CR, LF and NUL
// are left out, for they would end or cut the command line.
void AppendEplQuoted(std::string& out, const std::string& data);
// A value sent on a line of its own (the counters' start values after "?"):
// without CR, LF and NUL.
std::string EplLineValue(const std::string& data);

// ---- Rotation and placement ----

// EPL rotation of an object rotation: 1 (a quarter turn counter-clockwise)
// is 3, 3 is 1, 0 and 2 stay; anything else 0.
int EplRotation(int rotation);
// Splits a print offset (dots) into the part the printer's reference point
// "R" carries (never negative) and the part the field positions carry (never
// positive), so that each offset moves the label once, with its sign.
struct EplOffsetSplit {
    CPoint reference;  // for "R"
    CPoint fields;     // added to every field position
};
EplOffsetSplit SplitEplOffset(const CPoint& offsetDots);

// ---- Text ----

// The horizontal and vertical multipliers of a resident font's cell (w, h
// in dots) for a rotation; each at least 1.
void EplTextMultipliers(const FontEntry& font, int w, int h, int rotation, int& horizontal, int& vertical);
// "A<x>,<y>,<rot>,<font>,<h>,<v>,N," without the data.
std::string EplTextCommand(int x, int y, int rotation, const std::string& fontCode, int horizontal, int vertical);

// ---- Barcodes ----

// The "B" command without its data: "B<x>,<y>,<rot>,<type>,<narrow>,<wide>,<height>,<B|N>,".
// `rotation` is the object's; EAN/UPC kinds get their position and height
// corrections.
std::string EplBarcodeCommand(int rotation, int x, int y, int kind, const std::string& type, int narrow, int wide,
                              int height, bool humanReadable);
// The type code of a kind (SymbologyId): Code 128 "1", or "1E" with the
// EAN-128 option; empty for a kind EPL does not draw.
std::string EplBarcodeType(int kind, bool ean128);

// Code 128 data in EPL from the engine's control string: the data characters,
// "^^" as a literal caret; the code-set changes and the shift are the
// printer's to choose. A leading FNC1 of an EAN-128 symbol is the printer's
// own (types "1E" and "0"). False when the string holds a function code
// that EPL data cannot carry (FNC1 elsewhere, FNC2, FNC3) or a control
// character: the symbol must go as a bitmap to encode what the design shows.
bool EplCode128Data(const std::string& control, bool leadingFnc1IsPrinters, std::string& out);
// The data translated for a Code128Charset; false as above, or when the
// engine rejects the data.
bool TranslateEplCode128(const std::string& data, int charset, std::string& out);

// ---- Shapes and graphics ----

std::string EplLineCommand(int x, int y, int width, int height);
std::string EplBoxCommand(int x, int y, int thickness, int width, int height);
std::string EplGraphicRecall(int x, int y, const std::string& name);
// "GK", "GM" with the byte count (a line feed only), the PCX bytes and "\r\n";
// empty for no bytes.
std::string EplGraphicDownload(const std::string& name, const std::vector<uint8_t>& pcx);

// ---- The label format ----

// The row of labels in dots: the columns' widths and the gaps between them,
// and the label height.
CPoint EplRowSizeDots(const CLabelFormat& format);
// The print offsets in dots.
CPoint EplOffsetDots(const CLabelFormat& format);
// "R<x>,<y>" with the part of the print offsets the reference point carries,
// when an offset is not 0; else empty.
std::string EplReferenceLine(const CLabelFormat& format);
// A point placed by a placement rule, with only the part of the print offset
// that the reference point ("R") does not carry.
void PlaceEplPoint(CPoint& point, int column, const CLabelFormat& format, PlacementRule rule);

// The data of a barcode kind as the printer takes it: Code 39 in upper case,
// Code 128 in EPL's notation, UPC-E without its number system digit; false
// when EPL cannot carry the Code 128 data.
bool EplBarcodeData(int kind, const std::string& text, int code128Charset, std::string& out);

// ---- Printer-side counters ----

// "C<n>,<digits>,N,<+|-><step>,\"\"\r\n": a counter of the data's length.
std::string EplCounterDefinition(int counter, int digits, int increment);
// The EPL2 counters C0-C9.
constexpr int kEplCounters = 10;

// A row stored as a form ("FK", "FS" ... "FE", "N", "FR", "?") with the
// counters of its fields; the counter numbers run on through the job.
class EplForm {
public:
    explicit EplForm(const char* name) : m_name(name) {}
    // "FK" and "FS" of the form; its counters start.
    std::string Open();
    // "FE", "N", "FR", "?" and the counters' start values.
    std::string Close();
    // Nothing stored (a plain row).
    void Reset();
    bool IsOpen() const { return m_bOpen; }
    // A field command and its data: the quoted `data`, or, for a serial
    // while the form is open and a counter is left, the counter that stands
    // for `startValue` (its definition line first). `counter` is the job's
    // next counter number.
    std::string Field(const std::string& command, const std::string& data, const std::string& startValue, bool serial,
                      int increment, int& counter);

private:
    const char* m_name;
    bool m_bOpen = false;
    std::string m_values;  // one start value a line
};

// The object classification of the EPL dialects on top of the driver's: a
// Code 128 symbol whose data EPL cannot carry (by its first label, or any
// label when the data varies and may hold function codes) is a bitmap.
void AdjustEplClassification(CDrawObj* obj);
// Whether a job of print mode 1 would define more printer-side counters
// than the printer has: counters per label times the labels that the
// counter loop sends, as that loop splits the job into rows.
bool EplCountersExceedLimit(CPrnDriver& driver);
