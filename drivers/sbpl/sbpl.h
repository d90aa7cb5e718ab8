// The drivers of printers that speak SBPL: ESC commands grouped into formats
// that start with STX ESC "A" and end with ESC "Z" ETX. The job header sets
// speed, darkness and the base point on the print head in short formats of
// their own; every row of labels is one format with a position and a field
// command per object, a rotation command where the rotation changes, and
// the quantity. x runs from the right end of the row and y from the label's
// bottom edge. Graphics are kept by the driver and sent inline at each use.
// The FARS dialect writes the whole job as one format and always sends PCX.
#pragma once

#include "drivers/driverfamily.h"

#include <optional>
#include <string>
#include <vector>

// The entries of the printer settings block that the FARS dialect reads.
namespace SbplSetting {
constexpr int Speed = 1;
constexpr int Darkness = 5;
constexpr int Method = 9;          // 0 direct thermal, 1 thermal transfer
constexpr int Media = 11;          // 0 continuous, 1 gap, 2 black mark
constexpr int AfterPrint = 13;     // 1 tear
constexpr int PrintOffset = 17;    // 0.001 mm
constexpr int TearOff = 27;        // 0: tear-off position
constexpr int CdFirst = 34;
constexpr int CdSecond = 35;
constexpr int Copied = 36;
}  // namespace SbplSetting

// Field data with the bytes SBPL reads as syntax left out: ESC (which starts
// a command), STX and ETX (which open and close a format), and NUL.
std::string SbplData(const std::string& data);

// The raw (format 1) and hexadecimal (format 2) graphic bytes of a bitmap:
// set bits black, rows of ceil(width / 8) bytes, the height rounded up to a
// multiple of 8 with blank rows. Empty for an empty bitmap.
std::vector<uint8_t> SbplRawGraphic(const MonoBitmap& bitmap);
std::vector<uint8_t> SbplHexGraphic(const MonoBitmap& bitmap);

// The driver library's entries (LanguageSbpl, LanguageSbplFars).
extern const LanguageDriverEntry kSbplDriver;
extern const LanguageDriverEntry kSbplFarsDriver;

class CPrnDriverSbpl : public CLanguageDriver {
public:
    explicit CPrnDriverSbpl(CMXDoc* doc);
    ~CPrnDriverSbpl() override;

    int GetCapability(int capability, int kind) override;
    int PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                  int rowMode) override;
    int DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap) override;
    void ToPrinterPoint(CPoint& point, int column) override;
    int WriteJobHeader(CPrnChannel* channel) override;
    std::string& TranslateCode128(std::string& out, const char* data, int charset) override;
    int EmitLine(CPrnChannel* channel, int x, int y, int width, int height, int direction) override;
    int EmitBox(CPrnChannel* channel, int x, int y, int width, int height, int thickness) override;
    int EmitGraphic(CPrnChannel* channel, CDrawObj* obj, int x, int y, std::string name) override;

    // Object rotation 0-3 as SBPL 2, 3, 0, 1 (others unchanged).
    static int MapRotation(int rotation);
    // The barcode command of a kind with its data; empty for a kind SBPL has no command for.
    static std::string FormatBarcodeCommand(int rotation, int x, int y, int kind, int narrow, int wide, int height,
                                            const std::string& data);
    // The print head width in dots of the document's printer model.
    int HeadWidth() const;
    int GetRowWidth() const { return m_nRowWidth; }

protected:
    CPrnDriverSbpl(CMXDoc* doc, int languageId);

    void BeginRow(CPrnChannel* channel) override;
    void EndRow(CPrnChannel* channel, int formats, int repeat) override;
    int WriteBarcode(CPrnChannel* channel, BarcodeField& field, int x, int y) override;
    int WriteText(CPrnChannel* channel, TextField& field, int x, int y) override;

    // A field of the DEVMODE's SBPL settings record; nothing when not given.
    std::optional<int32_t> RecordField(size_t offset) const;
    // The graphic format of the job: 0 PCX, 1 raw, 2 hexadecimal.
    virtual int GraphicFormat() const;
    // ESC "%" and the rotation when the printer is in another one.
    void SetRotation(CPrnChannel* channel, int sbplRotation);
    // "\x1bH%04d\x1bV%04d" (a position before the origin is the origin).
    static std::string Position(int x, int y);
    // The counter command of a field: "\x1bF", the repeat, the sign and the step.
    std::string CounterCommand(int increment) const;
    // The row width in dots (stored for the job) and the base point command
    // for a head `head` dots wide.
    std::string BasePoint(int head);
    // The print quantity of a row: `formats` labels.
    void WriteQuantity(CPrnChannel* channel, int formats, const char* end);

    int m_nRotation = 0;   // the SBPL rotation the printer is in
    int m_nRowWidth = 0;   // dots: the origin of x
    int m_nRowRepeat = 1;  // formats printed with each counter value in the current row
};

// The FARS dialect: settings from the printer settings block, one format for
// the whole job, graphics always as PCX.
class CPrnDriverSbplFars : public CPrnDriverSbpl {
public:
    explicit CPrnDriverSbplFars(CMXDoc* doc);

    int LoadPrinterSettings(int portFlag) override;
    int AdjustPrinterSettings(int portFlag) override;
    int EndJob(CPrnChannel* channel) override;
    int WriteJobHeader(CPrnChannel* channel) override;

protected:
    void BeginRow(CPrnChannel* channel) override;
    void EndRow(CPrnChannel* channel, int formats, int repeat) override;
    int GraphicFormat() const override { return 0; }
};
