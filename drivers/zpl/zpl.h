// The driver of printers that speak ZPL II. A job is one set-up format, the
// graphics that fields recall, then one format per row of labels with its
// print quantity; printer-side counters (^SN) advance between formats.
#pragma once

#include "drivers/driverfamily.h"

#include <optional>
#include <string>

class CPrnSettingBlock;

// The entries of the printer settings block that the ZPL driver reads.
namespace ZplSetting {
constexpr int SpeedsDefault = 0;     // 1: no "^PR"
constexpr int PrintSpeed = 1;
constexpr int SlewSpeed = 2;
constexpr int BackfeedSpeed = 3;
constexpr int DarknessDefault = 4;   // 1: no darkness command
constexpr int RelativeDarkness = 5;
constexpr int DarknessRelative = 6;  // not 0: "^MD", 0: "^SD"
constexpr int AbsoluteDarkness = 7;
constexpr int MethodDefault = 8;
constexpr int Method = 9;            // 0 direct thermal, 1 thermal transfer
constexpr int MediaDefault = 10;
constexpr int Media = 11;            // 0 continuous, 1 gap, 2 black mark
constexpr int AfterPrint = 13;       // 1 tear off, 2 peel off, 3 rewind, 4 cutter
constexpr int LabelTopDefault = 14;
constexpr int LabelTop = 15;
constexpr int TearOffDefault = 16;
constexpr int TearOff = 17;
constexpr int CutMode = 22;          // 0 every format, 1 each set of copies, 2 end of job, 3 a count
constexpr int CutCount = 23;
constexpr int CountingOn = 24;
constexpr int PauseCount = 25;
constexpr int BackfeedSequence = 27; // 0-4; other values: nothing
constexpr int BackfeedPercent = 28;
constexpr int PauseMode = 37;        // 0, 2 none, 1 every format, 3 a count, 4 each set of copies
constexpr int CompressedGraphics = 39;
constexpr int ReprintAfterError = 40; // 0 "^JZY", 1 "^JZN", other: nothing
constexpr int FeedDefault = 41;
constexpr int PowerUpFeed = 42;      // 0 feed, 1 none, 2 length, 3 calibrate
constexpr int HeadCloseFeed = 43;
}  // namespace ZplSetting

// The block for a printer whose own settings apply: every default flag set,
// no backfeed sequence, no "^JZ", no "^MM".
void SetZplPrinterDefaults(CPrnSettingBlock& block);
// Fills the block from the private DEVMODE bytes of the printer's system
// driver (two known layouts). A field the block does not hold counts as not
// given and leaves the printer's own setting; a block of no known layout, or
// none, gives the printer's own settings throughout.
void ReadZplDevMode(const DevModeBlock* devMode, int xDpi, CPrnSettingBlock& block);

// The hexadecimal graphic text of "~DG": "<total bytes>,<bytes per row>," and
// the rows, set bits printed; compressed rows run-length coded.
std::string EncodeZplGraphic(const MonoBitmap& bitmap, bool compress);
// One row's hexadecimal text in the run-length form.
std::string CompressZplHexRow(const std::string& hex);
// A run count in the run-length letters ("z" 400, "g".."y" 20-380, "G".."Y" 1-19).
std::string ZplRunCount(int count);

// "^FD<data>^FS", or "^FH^FD<data>^FS" when the data holds a byte the
// printer would read as syntax: '^', '~' and '_' and every control byte
// (0x00-0x1F: NUL, the prefixes' stand-ins 0x10, 0x1E, 0x1F, the field
// separator 0x0F) written as '_' and two hexadecimal digits ("_5E", "_00").
// The data is taken by its length: nothing is cut at a NUL.
std::string ZplFieldData(const std::string& data);
// "^SN<data>,<increment>,Y^FS", under "^FH" as ZplFieldData when needed.
std::string ZplSerialData(const std::string& data, int increment);

// The field data of "^B9": the ten digits of the UPC-A number that a UPC-E
// number (number system 0 and six digits; a check digit after them is left
// out) stands for, without its number system and check digit: the
// five-digit manufacturer code and the five-digit product code, from which
// the printer builds the zero-suppressed symbol again. Nothing when the first
// seven characters are not digits, or when the number is not the form that the printer
// would build from those ten digits (a last digit 3 after a third digit 0-2,
// 4 after a fourth digit 0, 5-9 after a fifth digit 0): the printer would
// then print another symbol.
std::optional<std::string> ZplUpcEData(const std::string& upcE);

// The driver library's entry for ZPL (LanguageZpl).
extern const LanguageDriverEntry kZplDriver;

class CPrnDriverZpl : public CLanguageDriver {
public:
    explicit CPrnDriverZpl(CMXDoc* doc);
    ~CPrnDriverZpl() override;

    int LoadPrinterSettings(int portFlag) override;
    // The base's classes; a UPC-E is never a printer-side counter (the
    // printer would count its ten digits, not the UPC-E number).
    int ClassifyObject(CDrawObj* obj) override;
    int EndJob(CPrnChannel* channel) override;
    // 1 when "~DG" was sent, 0 for a bitmap that gives no graphic.
    int DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap) override;
    int WriteJobHeader(CPrnChannel* channel) override;
    // `data` is the barcode's data text, `charset` its Code128Charset.
    std::string& TranslateCode128(std::string& out, const char* data, int charset) override;
    // `compress` not 0: run-length coded rows.
    std::string& EncodeGraphicText(std::string& out, const MonoBitmap& bitmap, int compress) override;
    int EmitLine(CPrnChannel* channel, int x, int y, int width, int height, int direction) override;
    int EmitBox(CPrnChannel* channel, int x, int y, int width, int height, int thickness) override;
    int EmitGraphic(CPrnChannel* channel, CDrawObj* obj, int x, int y, std::string name) override;

    // The orientation letter of a rotation: 0 "N", 1 "B", 2 "I", 3 "R" (others "N").
    static char MapRotation(int rotation);
    // The field command of a linear barcode (Code 39, Code 128, Interleaved 2
    // of 5, Code 93, Codabar); empty for another kind. `ratio` is in tenths.
    static std::string FormatLinearBarcode(int rotation, int x, int y, int kind, int module, int ratioTenths,
                                           int height, char interpretation);
    // The quantity command that ends a row format (q formats, counters
    // stepping after every `repeat`), by the after-print action and its mode.
    std::string FormatQuantity(int formats, int repeat) const;

protected:
    // "^XA" / the quantity command (FormatQuantity).
    void BeginRow(CPrnChannel* channel) override;
    void EndRow(CPrnChannel* channel, int formats, int repeat) override;
    // The linear and EAN/UPC kinds the printer draws, then the field data. A
    // UPC-E whose number has no "^B9" form goes as the symbol's picture in a
    // graphic field ("^GF"); a Code 128 whose data holds a NUL byte is not
    // sent (0).
    int WriteBarcode(CPrnChannel* channel, BarcodeField& field, int x, int y) override;
    // The barcode's own picture as a graphic field ("^GFA") at (x, y); 0
    // when the symbol cannot be drawn.
    int WriteSymbolGraphic(CPrnChannel* channel, const BarcodeField& field, int x, int y);
    // "^A<font code><orientation>,<height>,<width>" and the field data.
    int WriteText(CPrnChannel* channel, TextField& field, int x, int y) override;
};
