// The driver of printers programmed in TPCL. Every command is framed by "{"
// and "|}" and ends with CR LF. A job sets the label size and the printer's
// adjustments once, then writes each row of labels as numbered fields ("PC"
// texts, "XB" barcodes, "LC" strokes, "SG" graphics sent inline) and issues
// it with "XS". Positions travel in 0.1 mm.
#pragma once

#include "drivers/driverfamily.h"

#include <cstdint>
#include <string>
#include <vector>

class CPrnSettingBlock;

// The entries of the printer settings block that the TPCL driver reads.
namespace TpclSetting {
constexpr int IssueSpeed = 1;       // "0" + value in the issue command
constexpr int NoDensity = 4;        // 0: "AY" is sent
constexpr int DensityRibbon = 5;
constexpr int DensityNoRibbon = 7;
constexpr int Ribbon = 9;           // a character; "0" prints without ribbon
constexpr int Sensor = 11;          // a character
constexpr int CutOn = 20;
constexpr int CutInterval = 23;
constexpr int GraphicEncoding = 39; // 0, 64 nibble; 16, 80 hexadecimal; other TOPIX
constexpr int FeedAdjustOn = 44;
constexpr int FeedAdjust = 45;      // micrometres
constexpr int BackFeedAdjust = 46;
constexpr int CutAdjust = 47;
constexpr int FeedAfterIssue = 48;
constexpr int FeedAmount = 49;      // 0.1 mm, its sign the direction
constexpr int IssueMode = 50;       // a character
}  // namespace TpclSetting

// The block for a printer whose system driver gives no settings: direct
// thermal printing, the transmissive sensor, batch issue at speed 3, no
// adjustments, TOPIX graphics.
void SetTpclPrinterDefaults(CPrnSettingBlock& block);
// Fills the block from the private DEVMODE bytes of the TEC system driver
// (layouts A and B of dmSpecVersion 0x401, the generic layouts of 0x400 and
// 0x401); false (and the defaults) for a DEVMODE of no known layout or none.
bool ReadTpclDevMode(const DevModeBlock* devMode, CPrnSettingBlock& block);

// The graphic encodings of "SG" and their type digits.
enum TpclGraphicType : int { TpclNibble = 0, TpclHex = 1, TpclTopix = 3, TpclNibble4 = 4, TpclHex5 = 5 };
int TpclGraphicTypeFor(int encodingSetting);
// A bitmap's rows (dark dots as set bits, the bits past the width cleared)
// in an encoding: nibble characters, the bytes themselves, or TOPIX (a
// two-byte count, then one record per row coded against the row before).
std::vector<uint8_t> EncodeTpclGraphic(const MonoBitmap& bitmap, int type);
// One TOPIX row record of `row` against `previous` (both n bytes).
void AppendTopixRow(std::vector<uint8_t>& out, const uint8_t* row, const uint8_t* previous, size_t n);

// The driver library's entry for TPCL (LanguageTpcl).
extern const LanguageDriverEntry kTpclDriver;

class CPrnDriverTpcl : public CLanguageDriver {
public:
    // Fields the printer counts in one issue.
    static constexpr int kMaxCounters = 32;

    explicit CPrnDriverTpcl(CMXDoc* doc);
    ~CPrnDriverTpcl() override;

    int LoadPrinterSettings(int portFlag) override;
    int GetCapability(int capability, int kind) override;
    int ChoosePrintMode() override;
    int PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                  int rowMode) override;
    int DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap) override;
    // Dots to 0.01 mm.
    void DotsToCommandUnits(CPoint& point) override;
    int WriteJobHeader(CPrnChannel* channel) override;
    std::string& TranslateCode128(std::string& out, const char* data, int charset) override;
    int EmitLine(CPrnChannel* channel, int x, int y, int width, int height, int direction) override;
    int EmitBox(CPrnChannel* channel, int x, int y, int width, int height, int thickness) override;
    int EmitGraphic(CPrnChannel* channel, CDrawObj* obj, int x, int y, std::string name) override;

    // Object rotation 0-3 as TPCL's: 0, 3, 2, 1 (others unchanged).
    static int MapRotation(int rotation);
    // The issue command of a row printed `count` times.
    std::string FormatIssue(int count) const;

protected:
    int WriteBarcode(CPrnChannel* channel, BarcodeField& field, int x, int y) override;
    int WriteText(CPrnChannel* channel, TextField& field, int x, int y) override;

private:
    // False (the channel refused) for data holding "|}" or control bytes.
    bool CheckData(CPrnChannel* channel, const std::string& data);
    // The row's labels, fields numbered from 0.
    void EmitRow(CPrnChannel* channel, const PrintPosition& first, int labels, int rowMode, int rowsPerValue);
    void EndIssue(CPrnChannel* channel, int count);

    int m_nTextField = 0;
    int m_nBarcodeField = 0;
};
