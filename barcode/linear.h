// Linear encoders and their dispatcher.
#pragma once

#include "barcode/engine.h"
#include "barcode/frame.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace barcode {

// Bare bars of a linear symbol: `rowCount` rows of `rowWords` 16-bit words,
// most significant bit first, a 1 bit for every bar pixel. `error` is 0 or
// the EngineError that stopped the encoder (an allocation failure is
// OutOfMemory).
struct BarRows {
    int width = 0;
    int rowWords = 0;
    int rowCount = 0;
    int error = 0;
    std::vector<std::uint8_t> bits;

    bool ok() const { return error == 0 && width > 0; }
    int rowBytes() const { return rowWords * 2; }
    std::uint8_t* row(int i) { return bits.data() + std::size_t(i) * rowBytes(); }
    const std::uint8_t* row(int i) const { return bits.data() + std::size_t(i) * rowBytes(); }
};

// Allocates zeroed rows for a symbol of `width` pixels; a failure sets
// `error` to OutOfMemory.
BarRows AllocateBarRows(std::int64_t width, int rowCount);
// Same with an error code already decided.
BarRows FailedBarRows(int error);

// Writes a run of bar or space pixels left to right.
class BarWriter {
public:
    explicit BarWriter(BarRows& rows, int x = 0) : rows_(rows), x_(x) {}
    void bar(int pixels, bool alsoSecondRow = false)
    {
        const int from = x_ > 0 ? x_ : 0;
        const int to = x_ + pixels < rows_.width ? x_ + pixels : rows_.width;
        if (to > from) {
            SetRowBits(rows_.row(0), from, to - from);
            if (alsoSecondRow && rows_.rowCount > 1)
                SetRowBits(rows_.row(1), from, to - from);
        }
        x_ += pixels;
    }
    void space(int pixels) { x_ += pixels; }
    // Modules of a pattern, most significant of `count` bits first: 1 bar,
    // 0 space, each `module` pixels.
    void modules(unsigned pattern, int count, int module, bool alsoSecondRow = false);
    int x() const { return x_; }

private:
    BarRows& rows_;
    int x_;
};

// The linear dispatcher: checks, encoder, reduction, bar area, text,
// rotation and mirror. `data` may be changed in place by the encoder.
// `flags`: kCheckDigitPlaceholder when the EAN/UPC check position holds a
// place holder rather than a digit the user gave (no correction warning).
constexpr int kCheckDigitPlaceholder = 1;
MonoBitmap EncodeLinear(int flags, int type, char* data, int module, int reduction, int wide,
                        int height, int rotation, int mirror, int textMode, int* status);

// Bar-width reduction of the linear symbols: the first `reduction` pixels
// of every bar of a row are cleared.
void ReduceBarsFromLeft(std::uint8_t* row, int width, int reduction);

// General-layout human-readable text, shared with ITF-14.
void DrawGeneralText(MonoBitmap& bitmap, const std::string& text, int module, int textMode);

// Code 128 and EAN-128.
int Code128CharClass(unsigned char c);
int Code128RunLength(const char* data, int kind, int count);
std::optional<std::string> AutoCode128Text(const char* data);
BarRows EncodeCode128(const char* control, int module);
BarRows EncodeCode128Auto(const char* data, int module);

// EAN and UPC (two rows: all bars, long bars). The buffer is corrected in
// place; `call` shows the correction warnings (the check-digit warning only
// when the check digit was given).
BarRows EncodeEan13(char* data, int module, const EngineCall& call, bool checkGiven = true);
BarRows EncodeUpcA(char* data, int module, const EngineCall& call, bool checkGiven = true);
BarRows EncodeEan8(char* data, int module, const EngineCall& call, bool checkGiven = true);
BarRows EncodeUpcE(char* data, int module, const EngineCall& call, bool checkGiven = true);
BarRows EncodeAddOn2(const char* data, int module);
BarRows EncodeAddOn5(const char* data, int module);
// The UPC-A digits that an 8-character UPC-E number stands for (11 digits,
// no check digit).
std::string ExpandUpcE(const char* data);

// Code 39, Code 93, Codabar.
BarRows EncodeCode39(char* data, int module, int wide);
BarRows EncodeCode39FullAscii(const char* data, int module, int wide);
BarRows EncodeCode93(const char* data, int module);
BarRows EncodeCodabar(const char* data, int module, int wide);
// Code 39 characters (without the "*" delimiters) of full ASCII data.
std::string Code39FullAsciiText(const char* data);
// Code 93 values of data (before the check characters) and the two check
// values.
std::vector<int> Code93Values(const char* data);
void Code93CheckValues(const std::vector<int>& values, int& c, int& k);

// The 2 of 5 family.
BarRows EncodeIndustrial2of5(const char* data, int module, int wide);
BarRows EncodeInterleaved2of5(const char* data, int module, int wide);
BarRows EncodeMatrix2of5(const char* data, int module, int wide);
BarRows EncodeChinaPost(const char* data, int module, int wide);
BarRows EncodeItfWithBearers(const char* data, int module, int wide, int bearerKind,
                             int bearerWidth, int quietZone);
MonoBitmap MakeItf14Symbol(int reserved, const char* data, int module, int reduction, int wide,
                           int height, int bearerKind, int bearerWidth, int quietZone,
                           int rotation, int mirror, int textMode, int* status);

}  // namespace barcode
