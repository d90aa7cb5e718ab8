// The drivers of printers that speak DPL. A DPL label format is a list of
// records in hundredths of an inch, rows counted upwards from the bottom edge
// of the label; system commands start with STX. CPrnDriverDpl writes the
// field records; its three variants write the job header and the frame of
// each row's label format from the system driver's settings (CPrnDriverDplDev),
// from the label format (CPrnDriverDplFmt) or for Argox printers
// (CPrnDriverDplArgox).
#pragma once

#include "drivers/driverfamily.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The driver library's entries: the device family (2, 4 and 16), the label
// format's settings (8) and the Argox dialect (5).
extern const LanguageDriverEntry kDplDevice2Driver;
extern const LanguageDriverEntry kDplDevice4Driver;
extern const LanguageDriverEntry kDplDevice16Driver;
extern const LanguageDriverEntry kDplFormatDriver;
extern const LanguageDriverEntry kDplArgoxDriver;

// ---- Helpers of the records ----

// The rotation digit of a quarter-turn count: 0 "1", 1 "4", 2 "3", 3 "2" (others "1").
int DplRotationDigit(int rotation);
// A length in 0.01 mm as hundredths of an inch: MulDiv(v, 1000, 25402).
int DplHundredths(int length);

// Field data as a record can carry it: a record ends at its carriage return
// and the printer reads STX and SOH as the start of a command wherever they
// come, and DPL has no escape for them outside Code 128, so every control byte
// (0x00-0x1F) is left out. Other bytes (0x7F-0xFF included) are kept.
std::string DplFieldData(const std::string& data);

// A Code 128 control string ("^" and the start set letter, then the data with
// caret escapes) in DPL's notation: the start set letter, the two-character
// function codes ("&G" FNC1, "&B" FNC2, "&A" FNC3, "&F"/"&E"/"&D" code A/B/C,
// "&C" shift), "&&" for a literal "&". A control byte of code set A is sent as
// its code set A control code (` for NUL, "a".."z" for 1-26, "{", "|", "}",
// "~" and DEL for 27-31); outside code set A it is left out.
std::string DplCode128(const std::string& control);

// The scalable-font size choice: the point size p = size / 100 and the
// width stretch (1/100 %, 0 natural) over a list of sizes (points, tried
// from the last entry down to the first). `index` is the place of the chosen
// size in the list, -1 when no size divides p (then h = w = p).
struct DplScalableSize {
    int index = -1;
    int height = 0;  // height multiplier
    int width = 0;   // width multiplier
};
DplScalableSize ChooseDplScalableSize(int size, int stretch, std::span<const int> sizes);

// The private settings block of the DPL printers' system driver, as far as
// the driver reads it. A field the DEVMODE does not hold is not given.
struct DplDeviceSettings {
    bool present = false;  // the DEVMODE has a block of a known layout
    std::optional<uint8_t> printSpeed, feedSpeed, reverseSpeed, slewSpeed;  // letters
    int32_t startOffset = 0;  // micrometres
    int32_t stopMode1 = 0, stopMode2 = 0, stopMode4 = 0;  // micrometres
    int32_t labelsPerCut = 0;
    int32_t heat = 0;
    int32_t flags = 0;

    bool DoubleBuffer() const { return (flags & 1) != 0; }
    int Sensing() const { return (flags >> 5) & 3; }  // 1 gap, 2 mark, 3 continuous, 0 none
    bool CutOff() const { return ((flags >> 7) & 3) == 2; }
    bool HeatGiven() const { return (flags & 0x400) != 0; }
    bool Pause() const { return (flags & 0x8000) != 0; }
    int MediaMode() const { return (flags >> 16) & 7; }
};
// The block at byte 1272 (dmSpecVersion 0x400) or 1380 (0x401) of the DEVMODE.
DplDeviceSettings ReadDplDeviceSettings(const DevModeBlock* devMode);

// ---- The drivers ----

class CPrnDriverDpl : public CLanguageDriver {
public:
    CPrnDriverDpl(CMXDoc* doc, int languageId);
    ~CPrnDriverDpl() override;

    // Nothing: the concrete drivers write their own frame, header and end.
    int EndJob(CPrnChannel* channel) override;
    int PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                  int rowMode) override;
    int WriteJobHeader(CPrnChannel* channel) override;
    // A PCX image stored in memory module A.
    int DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap) override;
    // Column pitch, the row from the bottom edge, then hundredths of an inch.
    void ToPrinterPoint(CPoint& point, int column) override;
    void DotsToCommandUnits(CPoint& point) override;
    void LengthToCommandUnits(CPoint& lengths) override;
    // 0 (left, bottom), 1 (right, bottom), 2 (right, top), 3 (left, top); others (left, top).
    CPoint& GetAnchorPoint(CPoint& out, int left, int top, int right, int bottom, int rotation) override;
    // `data` is the barcode's data text, `charset` its Code128Charset.
    std::string& TranslateCode128(std::string& out, const char* data, int charset) override;
    int EmitLine(CPrnChannel* channel, int x, int y, int width, int height, int direction) override;
    int EmitBox(CPrnChannel* channel, int x, int y, int width, int height, int thickness) override;
    int EmitGraphic(CPrnChannel* channel, CDrawObj* obj, int x, int y, std::string name) override;

    // ---- The DPL record operations ----
    // "0".."9" for 0-9, "A" on for 10 and more.
    virtual char DigitToChar(int value);
    // The barcode letter of a SymbologyId (0 for a kind without one), lower
    // case for every placement but Default.
    virtual char GetBarcodeLetter(int symbology, int placement);
    virtual std::string& FormatBarcodeRecord(std::string& out, int rotation, char letter, char narrow, char wide,
                                             int height, int x, int y, const std::string& data);
    virtual std::string& FormatEanUpcRecord(std::string& out, int rotation, char letter, int addOn, char narrow,
                                            char wide, int height, int x, int y, const std::string& data);
    virtual std::string& FormatScalableTextRecord(std::string& out, int rotation, const std::string& fontCode,
                                                  int size, int stretch, int y, int x, const std::string& text);
    virtual std::string& FormatFontTextRecord(std::string& out, int rotation, const std::string& fontCode,
                                              char widthMultiplier, char heightMultiplier, int y, int x,
                                              const std::string& text);

    // The counter record of an increment: "+0<n>" or "-0<n>".
    static std::string FormatCounterRecord(int increment);

protected:
    int WriteBarcode(CPrnChannel* channel, BarcodeField& field, int x, int y) override;
    int WriteText(CPrnChannel* channel, TextField& field, int x, int y) override;

    // The labels of a row: for label i a copy of the first position with i
    // added to its running index, resolved, then its objects at column i.
    void WriteRowLabels(CPrnChannel* channel, PrintPosition* first, int labels, int rowMode, int rowsPerValue);
    // The speed letter of a label-format speed (tenths of an inch per
    // second): "A" + (speed - 10) / 5, kept within A-Z.
    static char SpeedLetter(int speed);
    // The label format's darkness within 0-30.
    int Darkness() const;
    // (label height + vertical gap) in hundredths of an inch.
    int LabelPitch() const;
};

// PrinterLanguageIds 2, 4 and 16: settings from the system driver's DEVMODE.
class CPrnDriverDplDev : public CPrnDriverDpl {
public:
    CPrnDriverDplDev(CMXDoc* doc, int languageId);

    // Reads the private block of the job's DEVMODE.
    int LoadPrinterSettings(int portFlag) override;
    int EndJob(CPrnChannel* channel) override;
    // One label format; every eighth call of a job starts a new spooler document first.
    int PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                  int rowMode) override;
    // Module C for PrinterLanguageId 2, module A otherwise.
    int DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap) override;
    int WriteJobHeader(CPrnChannel* channel) override;

    const DplDeviceSettings& Settings() const { return m_settings; }

private:
    // The stop position command of a media mode's value (micrometres).
    std::string StopPosition(int32_t micrometres) const;

    DplDeviceSettings m_settings;
};

// PrinterLanguageId 8: settings from the label format, lines ended by CR.
class CPrnDriverDplFmt : public CPrnDriverDpl {
public:
    explicit CPrnDriverDplFmt(CMXDoc* doc);

    int EndJob(CPrnChannel* channel) override;
    int PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                  int rowMode) override;
    // A BMP image stored in memory module A.
    int DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap) override;
    int WriteJobHeader(CPrnChannel* channel) override;
    // Sizes 6-18, the record "...P<size>...\r".
    std::string& FormatScalableTextRecord(std::string& out, int rotation, const std::string& fontCode, int size,
                                          int stretch, int y, int x, const std::string& text) override;
};

// PrinterLanguageId 5: the Argox dialect, settings from the label format.
class CPrnDriverDplArgox : public CPrnDriverDpl {
public:
    explicit CPrnDriverDplArgox(CMXDoc* doc);

    int EndJob(CPrnChannel* channel) override;
    int PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                  int rowMode) override;
    int WriteJobHeader(CPrnChannel* channel) override;
    // Sizes 6-18 named by their number 1-6.
    std::string& FormatScalableTextRecord(std::string& out, int rotation, const std::string& fontCode, int size,
                                          int stretch, int y, int x, const std::string& text) override;
};
