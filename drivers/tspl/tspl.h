// The drivers of printers that speak TSPL, a line-oriented language: a job
// header of set-up lines (speed, density, finishing, label size, media), then
// for every row of labels "CLS", one command line per field and "PRINT".
// Graphics are downloaded as PCX files before the rows that use them. The
// variant set up from the printer maker's system driver writes its header
// from that driver's private settings instead.
#pragma once

#include "drivers/driverfamily.h"

#include <string>

// The entries of the printer settings block that the TSPL driver reads.
namespace TsplSetting {
constexpr int Speed = 1;           // micrometres per second
constexpr int Density = 5;
constexpr int MethodDefault = 8;   // 1: the printer's own print method
constexpr int Method = 9;          // 1 thermal transfer
constexpr int Media = 11;          // 0 continuous, 1 gap, 2 black mark
constexpr int AfterPrint = 13;     // 0 none, 1 tear, 2 peel, 4 cut
constexpr int Copied = 15;
constexpr int PrintOffset = 17;    // 0.001 mm
constexpr int CutMode = 22;
constexpr int CutCount = 23;
constexpr int GapValue = 30;
constexpr int GapOffset = 31;      // 0.001 mm
constexpr int MarkHeight = 32;     // 0.001 mm
constexpr int MarkOffset = 33;     // 0.001 mm
}  // namespace TsplSetting

// A field text as it may stand between the double quotes of a TSPL command:
// a double quote as the language's escape "\["]", and CR, LF and NUL left
// out (they would end the command line early).
std::string TsplQuoted(const std::string& data);

// "%.2f" of a value times a single-precision factor, computed in single
// precision as the header's lengths are (3005 x 0.001 gives "3.01").
std::string TsplMillimetres(int value, float factor);

// The driver library's entries (LanguageTspl, LanguageTsplDevice).
extern const LanguageDriverEntry kTsplDriver;
extern const LanguageDriverEntry kTsplDeviceDriver;

class CPrnDriverTspl : public CLanguageDriver {
public:
    explicit CPrnDriverTspl(CMXDoc* doc);
    ~CPrnDriverTspl() override;

    int LoadPrinterSettings(int portFlag) override;
    int GetCapability(int capability, int kind) override;
    int DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap) override;
    int WriteJobHeader(CPrnChannel* channel) override;
    std::string& TranslateCode128(std::string& out, const char* data, int charset) override;
    int EmitLine(CPrnChannel* channel, int x, int y, int width, int height, int direction) override;
    int EmitBox(CPrnChannel* channel, int x, int y, int width, int height, int thickness) override;
    int EmitGraphic(CPrnChannel* channel, CDrawObj* obj, int x, int y, std::string name) override;

    // Object rotation 0-3 as TSPL degrees: 0, 270, 180, 90 (others unchanged).
    static int MapRotation(int rotation);
    // The head of a "BARCODE" command, up to and with the comma before the data.
    static std::string FormatBarcodeCommand(int rotation, int x, int y, int kind, int narrow, int wide, int height,
                                            char humanReadable);
    // Whether the settings block was filled from the system driver's private settings.
    bool SettingsFromDevMode() const { return m_bSettingsFromDevMode; }

protected:
    void BeginRow(CPrnChannel* channel) override;
    void EndRow(CPrnChannel* channel, int formats, int repeat) override;
    int WriteBarcode(CPrnChannel* channel, BarcodeField& field, int x, int y) override;
    int WriteText(CPrnChannel* channel, TextField& field, int x, int y) override;

    // "SIZE <row width> mm,<label height> mm".
    std::string SizeLine() const;
    // The counter pair of a field: "SET COUNTER @n <increment>" and its start
    // value; returns n and counts on (the job's counter numbers start at 0).
    int WriteCounter(CPrnChannel* channel, const std::string& text, int increment);

    // The driver of another TSPL language row (the set-up variants).
    CPrnDriverTspl(CMXDoc* doc, int languageId);

private:
    bool m_bSettingsFromDevMode = false;
};

// TSPL with the job header from the private settings of the printer maker's
// system driver.
class CPrnDriverTsplDev : public CPrnDriverTspl {
public:
    explicit CPrnDriverTsplDev(CMXDoc* doc);
    int WriteJobHeader(CPrnChannel* channel) override;
};
