// Shared frame of the encoder families: the status and message protocol,
// text drawing and the final rotate-and-mirror step.
#pragma once

#include "barcode/engine.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace barcode {

// Status and message state of one engine call. Construct it at the start of
// an encoder family's entry: the caption starts as "Strivel.dll"; with a
// status pointer, its bits 0 and 1 select error and warning boxes and 0 is
// stored through it; without one the call is silent.
class EngineCall {
public:
    explicit EngineCall(int* status);

    // Appends the symbology suffix to the caption ("__CODE 39", "ITF 14", ...).
    void appendCaption(std::string_view suffix);
    const std::string& caption() const { return caption_; }

    bool statusPresent() const { return status_ != nullptr; }
    bool showErrors() const { return showErrors_; }
    bool showWarnings() const { return showWarnings_; }

    // Reports an error: shows the message under the caption when error boxes
    // were asked for and stores the code when a status pointer is present.
    // Returns a null bitmap so that encoders can `return call.fail(...)`.
    MonoBitmap fail(int code, std::string_view message);
    // Same, with the code's default message.
    MonoBitmap fail(int code);

    // Shows a warning when warning boxes were asked for; the code stays 0.
    void warn(std::string_view message) const;
    void warn(std::string_view message, std::string_view caption) const;

    // The last step of every maker: when rotation or mirror is non-zero,
    // replaces the upright bitmap by its turned and mirrored form; a failure
    // is reported as OutOfMemory.
    MonoBitmap finish(MonoBitmap upright, int rotation, int mirror);

private:
    int* status_ = nullptr;
    bool showErrors_ = false;
    bool showWarnings_ = false;
    std::string caption_;
};

// Shows a message through the installed hook (no hook: nothing).
void ShowEngineMessage(MessageKind kind, std::string_view caption, std::string_view text);

// Renders an upright text line through the text hook; null without a hook or
// without text.
MonoBitmap RenderTextLine(std::string_view text, std::string_view face, int height, int width,
                          int weight = 0);

// Draws a rendered text transparently: the dark pixels of `text` become dark
// in `target` with its top-left corner at (x, y); parts outside are clipped.
void DrawDarkPixels(MonoBitmap& target, const MonoBitmap& text, int x, int y);

// Copies every pixel of `source` (light and dark) into `target` at (x, y),
// clipped.
void CopyPixels(MonoBitmap& target, const MonoBitmap& source, int x, int y);

// Darkens the dark modules of a `columns`-by-`rows` module matrix (row-major,
// non-zero = dark) in a light bitmap, each module `moduleWidth` pixels wide
// and `moduleHeight` pixel rows tall, from the top-left corner.
void PaintModules(MonoBitmap& bmp, const std::uint8_t* dark, int columns, int rows, int moduleWidth,
                  int moduleHeight);

// Paints a module matrix like PaintModules straight into the picture turned
// by `rotation` (90 or 270, no mirror): the same bytes, padding included, as
// painting it upright into a light picture and turning that with
// RotateMirrorBitmap. Null when the picture cannot be allocated.
MonoBitmap PaintModulesTurned(const std::uint8_t* dark, int columns, int rows, int moduleWidth,
                              int moduleHeight, int rotation);

// The picture of `height` rows that are all `row` (`width` pixels, 1 =
// light), turned by `rotation` (90 or 270) after `mirror`, without making
// the upright picture: the same bytes as RotateMirrorBitmap of it. Null when
// it cannot be allocated or the rotation is no quarter turn.
MonoBitmap TurnRepeatedRow(const std::uint8_t* row, int width, int height, int rotation, int mirror);

// Whether a module symbol is drawn turned while painting (see
// PaintModulesTurned) instead of upright and turned afterwards.
inline bool PaintsTurned(int rotation, int mirror, int reduction) {
    return (rotation == 90 || rotation == 270) && mirror == 0 && reduction == 0;
}

// Draws an n-by-n module matrix (row-major, non-zero = dark) as an upright
// square bitmap of `module` pixels per module and then trims the dark modules
// by `reduction` pixels. A bitmap over MonoBitmap's size limits, or one that
// cannot be allocated, is reported through `call` as OutOfMemory and the
// result is null.
MonoBitmap DrawModuleMatrix(EngineCall& call, const std::uint8_t* dark, int n, int module,
                            int reduction);
// The same turned by `rotation` (90 or 270, no mirror, no reduction).
MonoBitmap DrawModuleMatrixTurned(EngineCall& call, const std::uint8_t* dark, int n, int module,
                                  int rotation);

// Bit helpers over MSB-first rows (bit 7 of byte 0 is pixel 0).
inline void SetRowBits(std::uint8_t* row, int from, int count) {
    if (count <= 0)
        return;
    const int last = from + count - 1;
    const int b0 = from >> 3;
    const int b1 = last >> 3;
    const std::uint8_t head = std::uint8_t(0xFFu >> (from & 7));
    const std::uint8_t tail = std::uint8_t(0xFF00u >> ((last & 7) + 1));
    if (b0 == b1) {
        row[b0] |= std::uint8_t(head & tail);
        return;
    }
    row[b0] |= head;
    for (int b = b0 + 1; b < b1; ++b)
        row[b] = 0xFF;
    row[b1] |= tail;
}
inline bool RowBit(const std::uint8_t* row, int x) {
    return (row[x >> 3] & (0x80u >> (x & 7))) != 0;
}
inline void ClearRowBit(std::uint8_t* row, int x) {
    row[x >> 3] &= std::uint8_t(~(0x80u >> (x & 7)));
}

}  // namespace barcode
