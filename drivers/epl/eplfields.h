// The field commands of EPL2 that the EPL driver, its Argox variant and the
// Postek dialect write alike: quoted data, the "A" text and "B" barcode
// commands with their multipliers, rotations and EAN/UPC corrections, lines,
// boxes, graphic recall and the PCX download, printer-side counters, and the
// Code 128 data in the printer's notation.
#pragma once

#include "print/prndriver.h"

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

// ---- Printer-side counters ----

// "C<n>,<digits>,N,<+|-><step>,\"\"\r\n": a counter of the data's length.
std::string EplCounterDefinition(int counter, int digits, int increment);
// The EPL2 counters C0-C9.
constexpr int kEplCounters = 10;

// The object classification of the EPL dialects on top of the driver's: a
// Code 128 symbol whose data EPL cannot carry (by its first label, or any
// label when the data varies and may hold function codes) is a bitmap.
void AdjustEplClassification(CDrawObj* obj);
// Whether a job of print mode 1 would define more printer-side counters
// than the printer has: counters per label times the labels that the
// counter loop sends, as that loop splits the job into rows.
bool EplCountersExceedLimit(CPrnDriver& driver);
