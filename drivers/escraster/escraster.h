// The driver of printers that take whole labels as raster lines: each row of
// labels is drawn into a one-bit band and sent line by line ("ESC G" or
// "ESC L"), after a few ESC set-up commands and before a form feed.
#pragma once

#include "drivers/driverfamily.h"

#include <cstdint>
#include <string>

// The entries of the printer settings block that the raster driver reads.
namespace EscRasterSetting {
constexpr int Darkness = 5;
constexpr int Method = 9;       // 0 direct thermal, 1 thermal transfer
constexpr int Media = 11;       // 1 gap, 2 black mark
constexpr int AfterPrint = 13;  // 1: "ESC R" before and "ESC f" after each row
constexpr int AfterPrintValue = 17;
}  // namespace EscRasterSetting

// Every object a bitmap that varies per label (the raster drivers and the
// driver that prints nothing classify so).
int ClassifyAsRasterBitmap(CDrawObj* obj);

// The widest line the printer takes at a resolution, in bytes: 104 at
// 203 dpi, 255 elsewhere.
int EscRasterMaxLineBytes(int xDpi);
// One band row (set bits printed) as its raster line: "ESC G" and the count
// (decimal at 203 dpi, hexadecimal elsewhere) with the bytes up to the last
// one with a dot; at 203 dpi a line longer than 98 bytes as "ESC L" and 104
// bytes, centred by the band's width (`bytes`). Lines longer than the printer
// takes are cut to its width.
std::string EncodeEscRasterRow(const uint8_t* row, int bytes, int xDpi);
// The centring value of a row width (0.01 mm): 54 less half the width in mm.
int EscRasterCentring(int rowWidth);

void ReadEscRasterDevMode(const DevModeBlock* devMode, CPrnSettingBlock& block);

// The driver library's entry for ESC raster (LanguageEscRaster).
extern const LanguageDriverEntry kEscRasterDriver;

// Its placement (the print offsets) and top-left anchor are its language row's.
class CPrnDriverEscRaster : public CLanguageDriver {
public:
    explicit CPrnDriverEscRaster(CMXDoc* doc);
    ~CPrnDriverEscRaster() override;

    int LoadPrinterSettings(int portFlag) override;
    int ClassifyObject(CDrawObj* obj) override;
    // Prepares the band; writes nothing.
    int WriteJobHeader(CPrnChannel* channel) override;
    int DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap) override;
    // 0 when no graphic of the name is kept.
    int EmitGraphic(CPrnChannel* channel, CDrawObj* obj, int x, int y, std::string name) override;
    // The row drawn once and sent row count x repeat times.
    int PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                  int rowMode) override;
    int EndJob(CPrnChannel* channel) override;

    // The set-up commands sent before every row of labels.
    std::string RowCommands() const;

    int m_nCentring = 0;   // mm
    CPoint m_printOffset;  // dots
};
