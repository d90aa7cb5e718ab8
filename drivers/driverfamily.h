// What the command-language printer drivers share: the list of drivers that
// fills in the language table, CLanguageDriver (the driver base as the
// language rows and the common field steps complete it), the notation in
// which their command formats are written, lengths in printer dots, placing a
// point on the printer and the anchor rules, the walk over a Code 128 control
// string, a bounded reader of a printer driver's private DEVMODE bytes, and
// the font of a text field.
#pragma once

#include "platform/devmode.h"
#include "platform/geometry.h"
#include "print/printer_language.h"
#include "print/prndriver.h"

#include <cstdint>
#include <optional>
#include <string>

class CMXDoc;
class CDrawObj;
class CDrawBarcode;
class CLabelFormat;
class CPrnChannel;
class FontEntry;

// ---- Driver factory ----

// One driver of this library: its language and its factory. Each folder
// drivers/<language>/ defines one; the list in driverfamily.cpp names them.
struct LanguageDriverEntry {
    int language;  // PrinterLanguageId
    DriverFactory make;
};

// Fills in the factory of every language row this library drives (the
// language table, PrinterLanguageTable). Call once at start, before the first
// document makes its driver; later calls change nothing.
void RegisterLanguageDrivers();

// The driver object of a printer language for the document (constructed with
// the document; the caller owns it). Null for a language whose class is not
// in this library: the caller then makes the system-printing driver, which is
// also the driver of every language not in the table.
CPrnDriver* CreateLanguageDriver(CMXDoc& doc, int languageId);
// Whether CreateLanguageDriver makes a driver of this library for the id.
bool HasLanguageDriver(int languageId);

// ---- Notation of command formats ----

// The bytes of a command format written in the drivers' quoted notation: a
// backslash starts a one-byte escape ("\r" 13, "\n" 10, "\"" a double quote,
// "\\" a backslash, "\x" and exactly two hexadecimal digits that byte); every
// other byte stands for itself. No value for a backslash that starts no such
// escape. printf placeholders stay as they are (filled with MxFormat).
std::optional<std::string> DecodeCommandNotation(const std::string& quoted);
// The notation of bytes (the inverse: printable ASCII stands for itself, CR,
// LF, quote and backslash by their escapes, every other byte as "\xHH").
std::string EncodeCommandNotation(const std::string& bytes);

// ---- Lengths and points ----

// A length in 0.01 mm as dots at a resolution: MulDiv(v, dpi * 10, 25402).
int LengthToDots(int length, int dpi);
// A pair of lengths (x, y) in 0.01 mm to dots in place, x with the label
// format's x resolution and y with its y resolution.
void LengthPairToDots(CPoint& lengths, const CLabelFormat& format);

// The point moved by the print offset (and for PlaceByOffsetAndMargin the left
// margin), plus column x (label width + horizontal gap) for column > 0, all
// converted to dots with the label format's resolutions.
void PlacePrinterPoint(CPoint& point, int column, const CLabelFormat& format, PlacementRule rule);

// Any rotation outside 0-3 anchors at (left, top).
CPoint AnchorPoint(AnchorRule rule, int left, int top, int right, int bottom, int rotation);

// ---- Code 128 ----

// A printer's notation of the parts of a Code 128 control string. Empty texts
// send nothing.
struct Code128Notation {
    const char* startA = "";
    const char* startB = "";
    const char* startC = "";
    const char* fnc1 = "";
    const char* fnc2 = "";
    const char* fnc3 = "";
    const char* codeA = "";  // change to code set A
    const char* codeB = "";
    const char* codeC = "";
    const char* shift = "";
    const char* caret = "";  // a literal '^'
    // A data byte in the printer's notation: appends it to `out` and returns
    // true, or returns false to have the byte sent as it is.
    bool (*literal)(char c, std::string& out) = nullptr;
};
// A control string ("^" and the start set letter, then the data with caret
// escapes) in a printer's notation. A start letter other than A, B or C sends
// no start code; "^" with an unknown letter sends nothing; a caret at the end
// of the data is dropped.
std::string WalkCode128Control(const std::string& control, const Code128Notation& notation);
// The data converted for a Code128Charset by the barcode engine, then walked;
// empty when the engine rejects the data.
std::string TranslateCode128Data(const std::string& data, int charset, const Code128Notation& notation);

// ---- Private DEVMODE data ----

// Reads fields of a printer driver's private settings at byte offsets from the
// start of the DEVMODE. A field counts as given only when it lies wholly
// inside the driver-private area that the block holds: at or after dmSize and
// before dmSize + dmDriverExtra and the end of the bytes. A missing block
// gives nothing.
class DevModeFieldReader {
public:
    explicit DevModeFieldReader(const DevModeBlock* block);
    bool HasBlock() const { return m_pBlock && !m_pBlock->empty(); }
    uint16_t SpecVersion() const;
    uint16_t DriverVersion() const;
    uint16_t DriverExtra() const;
    std::optional<uint8_t> Byte(size_t offset) const;
    std::optional<int16_t> Short(size_t offset) const;  // W: signed 16 bits
    std::optional<int32_t> Long(size_t offset) const;   // D: signed 32 bits
    bool Holds(size_t offset, size_t width) const;

private:
    const DevModeBlock* m_pBlock = nullptr;
    size_t m_nBegin = 0;  // start of the private area
    size_t m_nEnd = 0;    // end of the private bytes held
};

// ---- Text fields ----

// The font of a text field: a text object's own, or a barcode's human-readable font.
struct TextFieldFont {
    std::string face;  // a face of the document's font catalogue
    int size = 0;      // 1/100 pt
    int stretch = 0;   // 1/100 %, 0 natural width
};
// The font in which a driver writes a text field of the object: the face,
// size and width stretch of a text object (CDrawText) or of a barcode's
// human-readable text (CDrawBarcode); nothing for any other object.
std::optional<TextFieldFont> GetTextFieldFont(const CDrawObj& object);

// The increment a printer-side counter adds per label for an object: from its
// last variable (CVariable::GetPrinterIncrement with the counter step); 0 for
// an object without variables.
int ObjectPrinterIncrement(const CDrawObj& object, int counterStep);

// ---- The driver base of a command language ----

// A barcode field as every language opens it: the objects, the sizes in
// dots, the data text and whether it goes out as a printer-side counter.
struct BarcodeField {
    CDrawBarcode* code = nullptr;  // the barcode (its sizes and kind)
    CDrawObj* data = nullptr;      // the object whose data is printed (the barcode itself, or its owner)
    int module = 0;                // module width in dots (x resolution)
    int height = 0;                // bar height in dots (y resolution)
    bool defaultPlacement = false; // the printer's own human-readable text under the bars (PrintedTextPlacement)
    int ratioTenths = 0;           // wide-to-narrow ratio in tenths
    int rotation = 0;              // 0-3
    int symbology = 0;             // the effective SymbologyId
    std::string text;              // the data at the print position
    bool serial = false;           // a printer-side counter (SerialData) rather than plain data
    int increment = 0;             // the counter's step per label when serial
};

// A text field in a resident font: the entry, its cell and the text.
struct TextField {
    CDrawObj* object = nullptr;
    const FontEntry* font = nullptr;  // a device font of the document's catalogue
    CSize cell;                       // cell width and height in dots
    int rotation = 0;
    std::string text;
    bool serial = false;
    int increment = 0;
};

// The base of the command-language drivers. It answers from the language's
// row (PrinterLanguageTable): the fixed capability answers, the placement of
// points, the anchor rule; it runs the rows of a job (PrintRows) and opens the
// barcode and text fields, so that a driver writes only its language's
// commands: BeginRow / EndRow, WriteBarcode / WriteText and the Emit and job
// operations of CPrnDriver that its language needs.
class CLanguageDriver : public CPrnDriver {
public:
    CLanguageDriver(CMXDoc* doc, int languageId);

    // The row of the driver's language (never null: an unknown id gets an empty row).
    const PrinterLanguageRow& GetLanguageRow() const { return *m_pRow; }

    // The row's capability answers, then the driver base.
    int GetCapability(int capability, int kind) override;
    // PlacePrinterPoint by the row's placement rule, then DotsToCommandUnits.
    void ToPrinterPoint(CPoint& point, int column) override;
    // Lengths in 0.01 mm to dots at the label's resolutions.
    void LengthToCommandUnits(CPoint& lengths) override;
    // AnchorPoint by the row's anchor rule.
    CPoint& GetAnchorPoint(CPoint& out, int left, int top, int right, int bottom, int rotation) override;
    // BeginRow; for each label i of the row a copy of the first position, i
    // added to its running index, ResolvePrintPosition and EmitLabelObjects
    // at column i; then EndRow for values x rowsPerValue formats.
    int PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                  int rowMode) override;
    // OpenBarcodeField, then WriteBarcode; 0 when the field cannot be opened.
    int EmitBarcode(CPrnChannel* channel, CDrawBarcode* barcode, int x, int y, CDrawObj* data, PrintPosition* pos,
                    int rowMode) override;
    // OpenTextField, then WriteText; 0 for a text not in a resident font.
    int EmitText(CPrnChannel* channel, int x, int y, CDrawObj* obj, std::string text, int rowMode) override;

    // The field of a barcode (`barcode`, or `data` when that is one) at a
    // print position; nothing without a barcode or a label format.
    std::optional<BarcodeField> OpenBarcodeField(CDrawBarcode* barcode, CDrawObj* data, const PrintPosition* pos,
                                                 int rowMode);
    // The field of a text in one of the document's resident fonts; nothing otherwise.
    std::optional<TextField> OpenTextField(CDrawObj* obj, std::string text, int rowMode);

protected:
    // The commands that start a row's format (nothing by default).
    virtual void BeginRow(CPrnChannel* channel);
    // The print command that ends a row's format: `formats` formats, the
    // printer's counters advancing every `repeat` (nothing by default).
    virtual void EndRow(CPrnChannel* channel, int formats, int repeat);
    // The language's barcode and text commands at the printer point (x, y);
    // 0 when the printer does not draw the field (the default).
    virtual int WriteBarcode(CPrnChannel* channel, BarcodeField& field, int x, int y);
    virtual int WriteText(CPrnChannel* channel, TextField& field, int x, int y);

private:
    // Whether an object's data goes out as a printer-side counter in this row mode.
    bool IsSerialField(const CDrawObj& obj, int rowMode) const;

    const PrinterLanguageRow* m_pRow;
};
