// The driver of printers that speak EPL2. A job is the set-up lines, the
// graphics that fields recall, then per row of labels either a plain label
// image ("N" ... "P") or, when the labels differ only by printer-side
// counters, a stored form with its counters ("FK", "FS" ... "FE", "FR", "?").
#pragma once

#include "drivers/driverfamily.h"
#include "drivers/epl/eplfields.h"

#include <string>

class CPrnSettingBlock;

// The entries of the printer settings block that the EPL driver reads.
namespace EplSetting {
constexpr int SpeedDefault = 0;  // 1: no "S"
constexpr int Speed = 1;
constexpr int DarknessDefault = 4;  // 1: no "D"
constexpr int Darkness = 5;
constexpr int Method = 9;              // 0 direct thermal (option "D")
constexpr int MediaDefault = 10;       // 1: no "Q"
constexpr int Media = 11;              // 0 continuous, 1 gap, 2 black mark
constexpr int AfterPrintDefault = 12;  // 1: no options line
constexpr int AfterPrint = 13;         // 0-5
constexpr int BackfeedA = 17;          // "j" of actions 1 and 5
constexpr int BackfeedB = 19;          // "j" of action 2
constexpr int CutValue = 21;           // "f" of action 4
constexpr int ContinuousLength = 26;
constexpr int OptionS = 29;
constexpr int GapOffset = 31;
constexpr int MarkOffset = 33;
}  // namespace EplSetting

// The private DEVMODE layouts of the printers' system drivers.
enum class EplDevModeLayout { None, Layout0, Layout1, Layout2 };
EplDevModeLayout ChooseEplDevModeLayout(const DevModeBlock* devMode);
// Fills the block from the DEVMODE (cleared first). A field the block does
// not hold leaves the printer's own setting; no known layout (or none) gives
// the printer's own settings throughout.
void ReadEplDevMode(const DevModeBlock* devMode, CPrnSettingBlock& block);

// The driver library's entry for EPL (LanguageEpl).
extern const LanguageDriverEntry kEplDriver;

// Its placement (the print offsets) and anchor rule (by rotation) are its
// language row's.
class CPrnDriverEpl : public CLanguageDriver {
public:
    explicit CPrnDriverEpl(CMXDoc* doc);
    ~CPrnDriverEpl() override;

    int LoadPrinterSettings(int portFlag) override;
    int GetCapability(int capability, int kind) override;
    int ClassifyObject(CDrawObj* obj) override;
    int ChoosePrintMode() override;
    // A row of counters is stored as a form; any other row is a label image.
    int PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                  int rowMode) override;
    int DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap) override;
    // The row's placement, less the part of the print offset that the
    // printer's reference point carries.
    void ToPrinterPoint(CPoint& point, int column) override;
    int WriteJobHeader(CPrnChannel* channel) override;
    // `data` is the barcode's data text, `charset` its Code128Charset; empty
    // when EPL cannot carry the data.
    std::string& TranslateCode128(std::string& out, const char* data, int charset) override;
    int EmitLine(CPrnChannel* channel, int x, int y, int width, int height, int direction) override;
    int EmitBox(CPrnChannel* channel, int x, int y, int width, int height, int thickness) override;
    int EmitGraphic(CPrnChannel* channel, CDrawObj* obj, int x, int y, std::string name) override;

    // The "B" command without its data.
    virtual std::string BuildBarcodeCommand(int rotation, int x, int y, int kind, bool ean128, int narrow, int wide,
                                            int height, bool humanReadable);

protected:
    // For the variants of the language.
    CPrnDriverEpl(CMXDoc* doc, int languageId);
    // "FK", "FS" for a row of counters, else "N".
    void BeginRow(CPrnChannel* channel) override;
    // "FE", "N", "FR", "?" and the start values after a form; "P<rows>,<repeat>".
    void EndRow(CPrnChannel* channel, int formats, int repeat) override;
    // "B..." and the quoted data, or the counter that stands for it.
    int WriteBarcode(CPrnChannel* channel, BarcodeField& field, int x, int y) override;
    // "A..." and the quoted text, or the counter that stands for it.
    int WriteText(CPrnChannel* channel, TextField& field, int x, int y) override;

    // The row being printed: its mode and its row count.
    int m_nRowMode = 0;
    int m_nRowValues = 0;
    // The row stored as a form "MX0000" (row mode 1).
    EplForm m_form{"MX0000"};
};
