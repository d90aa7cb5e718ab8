// Engine frame: output bitmap, hooks, status protocol and the bitmap helpers
// shared by the encoders.
#include "barcode/frame.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <exception>
#include <new>
#include <utility>

namespace barcode {

namespace {

MessageBoxHook& messageHook() {
    static MessageBoxHook hook;
    return hook;
}

TextRenderHook& textHook() {
    static TextRenderHook hook;
    return hook;
}

bool validSize(int width, int height) {
    if (width <= 0 || height <= 0 || width > MonoBitmap::kMaxSide || height > MonoBitmap::kMaxSide)
        return false;
    return std::int64_t(MonoBitmap::RowBytesFor(width)) * height <= MonoBitmap::kMaxBytes;
}

}  // namespace

// ---------------------------------------------------------------------------
// MonoBitmap

int MonoBitmap::RowBytesFor(int width) {
    return width <= 0 ? 0 : ((width + 15) / 16) * 2;
}

MonoBitmap::MonoBitmap(int width, int height, bool light) {
    if (!validSize(width, height))
        return;
    try {
        const int rowBytes = RowBytesFor(width);
        bits_.assign(std::size_t(rowBytes) * std::size_t(height), light ? 0xFF : 0x00);
        width_ = width;
        height_ = height;
        rowBytes_ = rowBytes;
    } catch (const std::bad_alloc&) {
        bits_.clear();
    }
}

MonoBitmap MonoBitmap::FromBits(int width, int height, std::vector<std::uint8_t> bits) {
    MonoBitmap b;
    if (!validSize(width, height))
        return b;
    const int rowBytes = RowBytesFor(width);
    if (bits.size() != std::size_t(rowBytes) * std::size_t(height))
        return b;
    b.width_ = width;
    b.height_ = height;
    b.rowBytes_ = rowBytes;
    b.bits_ = std::move(bits);
    return b;
}

bool MonoBitmap::isDark(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return false;
    return !RowBit(row(y), x);
}

void MonoBitmap::setDark(int x, int y, bool dark) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    std::uint8_t& byte = bits_[std::size_t(y) * rowBytes_ + (x >> 3)];
    const std::uint8_t mask = std::uint8_t(0x80u >> (x & 7));
    if (dark)
        byte &= std::uint8_t(~mask);
    else
        byte |= mask;
}

void MonoBitmap::fill(bool light) {
    std::fill(bits_.begin(), bits_.end(), light ? 0xFF : 0x00);
}

bool MonoBitmap::samePixels(const MonoBitmap& other) const {
    if (width_ != other.width_ || height_ != other.height_)
        return false;
    const int fullBytes = width_ / 8;
    const int rest = width_ % 8;
    const std::uint8_t restMask = std::uint8_t(0xFF00u >> rest);
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* a = row(y);
        const std::uint8_t* b = other.row(y);
        if (!std::equal(a, a + fullBytes, b))
            return false;
        if (rest && ((a[fullBytes] ^ b[fullBytes]) & restMask))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Messages and errors

std::string_view EngineErrorMessage(int code) {
    switch (code) {
    case EngineError::UnsupportedSymbology: return EngineText::UnsupportedSymbology;
    case EngineError::ModuleTooSmall: return EngineText::ModuleTooSmall;
    case EngineError::HeightTooSmall: return EngineText::HeightTooSmall;
    case EngineError::IllegalCharacter: return EngineText::IllegalCharacter;
    case EngineError::BadWideNarrowRatio: return EngineText::BadWideNarrowRatio;
    case EngineError::LengthOutOfRange: return EngineText::LengthOutOfRange;
    case EngineError::BadRotation: return EngineText::BadRotation;
    case EngineError::OutOfMemory: return EngineText::OutOfMemory;
    case EngineError::UnknownError: return EngineText::UnknownError;
    case EngineError::BadErrorCorrectionLevel: return EngineText::BadPdf417Level;
    case EngineError::Pdf417SizeOutOfRange: return EngineText::Pdf417BadColumns;
    default: return {};
    }
}

void SetMessageBoxHook(MessageBoxHook hook) {
    messageHook() = std::move(hook);
}

void ShowEngineMessage(MessageKind kind, std::string_view caption, std::string_view text) {
    const MessageBoxHook& hook = messageHook();
    if (!hook)
        return;
    try {
        hook(kind, std::string(caption), std::string(text));
    } catch (...) {
        // A failing message box must not take the symbol down with it.
    }
}

EngineCall::EngineCall(int* status) : status_(status), caption_(kEngineCaption) {
    if (status_) {
        showErrors_ = (*status_ & EngineStatusFlags::ShowErrors) != 0;
        showWarnings_ = (*status_ & EngineStatusFlags::ShowWarnings) != 0;
        *status_ = 0;
    }
}

void EngineCall::appendCaption(std::string_view suffix) {
    caption_.append(suffix);
}

MonoBitmap EngineCall::fail(int code, std::string_view message) {
    if (showErrors_)
        ShowEngineMessage(MessageKind::Error, caption_, message);
    if (status_)
        *status_ = code;
    return {};
}

MonoBitmap EngineCall::fail(int code) {
    return fail(code, EngineErrorMessage(code));
}

void EngineCall::warn(std::string_view message) const {
    warn(message, caption_);
}

void EngineCall::warn(std::string_view message, std::string_view caption) const {
    if (showWarnings_)
        ShowEngineMessage(MessageKind::Warning, caption, message);
}

MonoBitmap EngineCall::finish(MonoBitmap upright, int rotation, int mirror) {
    if (rotation == 0 && mirror == 0)
        return upright;
    MonoBitmap turned = RotateMirrorBitmap(upright, rotation, mirror);
    if (turned.isNull())
        return fail(EngineError::OutOfMemory);
    return turned;
}

// ---------------------------------------------------------------------------
// Text

void SetTextRenderHook(TextRenderHook hook) {
    textHook() = std::move(hook);
}

bool HasTextRenderHook() {
    return static_cast<bool>(textHook());
}

MonoBitmap RenderTextLine(std::string_view text, std::string_view face, int height, int width,
                          int weight) {
    const TextRenderHook& hook = textHook();
    if (!hook || text.empty() || face.empty() || height == 0)
        return {};
    try {
        TextRenderRequest request;
        request.text = text;
        request.face = face;
        request.height = height;
        request.width = width;
        request.weight = weight;
        return hook(request);
    } catch (...) {
        return {};
    }
}

MonoBitmap RenderTextBitmap(const char* text, const char* face, int height, int width,
                            int weight, int rotation) {
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270)
        return {};
    if (!text || !*text || !face || !*face || height == 0)
        return {};
    MonoBitmap line = RenderTextLine(text, face, height, width, weight);
    if (line.isNull() || rotation == 0)
        return line;
    return RotateMirrorBitmap(line, rotation, MirrorMode::None);
}

void DrawDarkPixels(MonoBitmap& target, const MonoBitmap& text, int x, int y) {
    if (target.isNull() || text.isNull())
        return;
    const int y0 = std::max(0, -y);
    const int y1 = std::min(text.height(), target.height() - y);
    const int x0 = std::max(0, -x);
    const int x1 = std::min(text.width(), target.width() - x);
    for (int sy = y0; sy < y1; ++sy) {
        const std::uint8_t* src = text.row(sy);
        std::uint8_t* dst = target.row(sy + y);
        for (int sx = x0; sx < x1; ++sx) {
            if (!RowBit(src, sx))
                ClearRowBit(dst, sx + x);
        }
    }
}

void CopyPixels(MonoBitmap& target, const MonoBitmap& source, int x, int y) {
    if (target.isNull() || source.isNull())
        return;
    const int y0 = std::max(0, -y);
    const int y1 = std::min(source.height(), target.height() - y);
    const int x0 = std::max(0, -x);
    const int x1 = std::min(source.width(), target.width() - x);
    for (int sy = y0; sy < y1; ++sy) {
        const std::uint8_t* src = source.row(sy);
        std::uint8_t* dst = target.row(sy + y);
        for (int sx = x0; sx < x1; ++sx) {
            const int tx = sx + x;
            const std::uint8_t mask = std::uint8_t(0x80u >> (tx & 7));
            if (RowBit(src, sx))
                dst[tx >> 3] |= mask;
            else
                dst[tx >> 3] &= std::uint8_t(~mask);
        }
    }
}

// ---------------------------------------------------------------------------
// Rotation and mirror

namespace {

// Transposes an 8 x 8 bit block held as eight bytes, the first row in the
// most significant byte and the leftmost pixel in each byte's top bit: on
// return byte k (from the top) holds column k, row 0 in its top bit.
inline std::uint64_t Transpose8x8(std::uint64_t x) {
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return x;
}

struct ReversedBytes {
    std::uint8_t v[256];
    constexpr ReversedBytes() : v() {
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                if (i & (1 << b))
                    r |= 0x80 >> b;
            v[i] = std::uint8_t(r);
        }
    }
};
constexpr ReversedBytes kReversed;

// Mask of the pixel bits of the last pixel byte of a row `width` wide.
inline std::uint8_t LastByteMask(int width) {
    const int rest = width & 7;
    return rest ? std::uint8_t(0xFF00u >> rest) : std::uint8_t(0xFF);
}

// For every row, the first row of the run of rows with the same pixels that
// it belongs to. Symbols repeat rows a lot (bars, module rows), and a run is
// turned or mirrored once.
std::vector<int> RowRuns(const MonoBitmap& b) {
    const int h = b.height();
    const int full = b.width() / 8;
    const int rest = b.width() % 8;
    const std::uint8_t restMask = std::uint8_t(0xFF00u >> rest);
    std::vector<int> run(static_cast<std::size_t>(h), 0);
    // One comparison over the whole picture finds a picture of one row
    // repeated (a linear symbol without text), padding included.
    if (h > 1 && std::memcmp(b.bits(), b.row(1), std::size_t(b.rowBytes()) * std::size_t(h - 1)) == 0)
        return run;
    for (int y = 0; y < h; ++y) {
        run[std::size_t(y)] = y;
        if (y == 0)
            continue;
        const std::uint8_t* a = b.row(y - 1);
        const std::uint8_t* c = b.row(y);
        if (std::memcmp(a, c, std::size_t(full)) == 0 &&
            (!rest || ((a[full] ^ c[full]) & restMask) == 0))
            run[std::size_t(y)] = run[std::size_t(y - 1)];
    }
    return run;
}

// The quarter turn of a picture of h rows that are all `s` (w pixels) into
// `dst` (h x w, dark): every light column gives the same target row, copied
// for each run of light columns from a block of such rows.
void TurnOneRow(const std::uint8_t* s, int w, int h, bool reverseX, MonoBitmap& dst) {
    const std::size_t dstRow = std::size_t(dst.rowBytes());
    std::uint8_t* out = dst.bits();
    const int span = h / 8;  // whole bytes
    const int lastCount = h % 8;
    const std::uint8_t lastMask = std::uint8_t(0xFF00u >> lastCount);
    constexpr int kBlockRows = 32;
    std::uint8_t blockRows[kBlockRows * 64];
    std::vector<std::uint8_t> bigBlock;
    std::uint8_t* block = blockRows;
    if (dstRow > 64) {
        bigBlock.resize(std::size_t(kBlockRows) * dstRow);
        block = bigBlock.data();
    }
    for (int k = 0; k < kBlockRows; ++k) {
        std::uint8_t* d = block + std::size_t(k) * dstRow;
        std::memset(d, 0, dstRow);
        std::memset(d, 0xFF, std::size_t(span));
        if (lastCount > 0)
            d[span] = lastMask;
    }
#if defined(__SSE2__)
    if (dstRow <= 16) {
        // Narrow targets: every row in one 16-byte store of the light row or
        // of nothing, chosen without a branch, eight pixels to a source
        // byte. A store runs past its row into the neighbour written after
        // it (the row below going forwards, the one above going backwards)
        // with zeros; the rows whose store would leave the picture are
        // copied exactly at the end.
        alignas(16) std::uint8_t pattern[16] = {};
        const std::size_t lead = reverseX ? 16 - dstRow : 0;
        std::memcpy(pattern + lead, block, dstRow);
        const __m128i light = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern));
        const std::ptrdiff_t step = reverseX ? -std::ptrdiff_t(dstRow) : std::ptrdiff_t(dstRow);
        std::uint8_t* d = out + (reverseX ? std::size_t(w - 1) * dstRow : 0) - lead;
        const int safe = std::max(0, w - int(15 / dstRow));
        const auto put = [&](__m128i bits, char bit) {
            const __m128i b = _mm_set1_epi8(bit);
            const __m128i on = _mm_cmpeq_epi8(_mm_and_si128(bits, b), b);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_and_si128(light, on));
            d += step;
        };
        int x = 0;
        for (; x + 8 <= safe; x += 8) {
            const __m128i bits = _mm_set1_epi8(char(s[x >> 3]));
            put(bits, char(0x80));
            put(bits, 0x40);
            put(bits, 0x20);
            put(bits, 0x10);
            put(bits, 0x08);
            put(bits, 0x04);
            put(bits, 0x02);
            put(bits, 0x01);
        }
        for (; x < w; ++x, d += step)
            if (s[x >> 3] & (0x80u >> (x & 7)))
                std::memcpy(d + lead, block, dstRow);
        return;
    }
#endif
    // The first pixel at or after x that is light (or dark), or w; a byte
    // at a time.
    const auto next = [s, w](int x, bool light) {
        if (x >= w)
            return w;
        int i = x >> 3;
        unsigned b = (light ? s[i] : ~s[i] & 0xFFu) & (0xFFu >> (x & 7));
        while (!b) {
            if (++i * 8 >= w)
                return w;
            b = light ? s[i] : ~s[i] & 0xFFu;
        }
        return std::min(w, i * 8 + __builtin_clz(b) - 24);
    };
    for (int x = next(0, true); x < w; x = next(x, true)) {
        const int x0 = x;
        x = next(x, false);
        int ty = reverseX ? w - x : x0;  // first target row of the run
        for (int left = x - x0; left > 0;) {
            const int n = std::min(left, kBlockRows);
            std::memcpy(out + std::size_t(ty) * dstRow, block, std::size_t(n) * dstRow);
            ty += n;
            left -= n;
        }
    }
}

// Quarter turn: target pixel (tx, ty) is source pixel (x, y) with
// x = ty (or w - 1 - ty when reverseX) and y = tx (or h - 1 - tx when
// reverseY). Works on 8 x 8 blocks; eight source rows of one run give a
// column of whole light or dark bytes without a transpose.
void QuarterTurn(const MonoBitmap& src, MonoBitmap& dst, bool reverseX, bool reverseY) {
    const int w = src.width();
    const int h = src.height();
    const std::vector<int> run = RowRuns(src);
    const auto srcY = [&](int tx) { return reverseY ? h - 1 - tx : tx; };
    const auto dstY = [&](int x) { return reverseX ? w - 1 - x : x; };
    const int bands = (h + 7) / 8;
    const int srcBytes = (w + 7) / 8;
    const std::size_t dstRow = std::size_t(dst.rowBytes());
    std::uint8_t* out = dst.bits();
    std::vector<std::uint8_t> zero;  // stands for the rows below the picture

    for (int b = 0; b < bands; ++b) {
        const int t0 = 8 * b;
        const int count = std::min(8, h - t0);
        const int r = run[std::size_t(srcY(t0))];
        if (run[std::size_t(srcY(t0 + count - 1))] == r) {
            // Bands of one run: every target row gets a span of 0x00 or 0xFF
            // bytes (the last one cut to the picture when it is partial).
            int b1 = b + 1;
            while (b1 < bands && run[std::size_t(srcY(8 * b1))] == r &&
                   run[std::size_t(srcY(std::min(8 * b1 + 7, h - 1)))] == r)
                ++b1;
            const int lastCount = std::min(8, h - 8 * (b1 - 1));
            const int span = b1 - b - (lastCount < 8 ? 1 : 0);  // whole bytes
            const std::uint8_t lastMask = std::uint8_t(0xFF00u >> lastCount);
            const std::uint8_t* s = src.row(srcY(t0));
            std::uint8_t* base = out + b;
            if (b == 0 && b1 == bands) {
                TurnOneRow(s, w, h, reverseX, dst);
                b = b1 - 1;
                continue;
            }
            // Eight source pixels per load; each gives one target row.
            const auto put = [&](std::uint8_t* d, std::uint64_t v) {
                if (span >= 8) {
                    for (int k = 0; k + 8 < span; k += 8)
                        std::memcpy(d + k, &v, 8);
                    std::memcpy(d + span - 8, &v, 8);
                } else {
                    for (int k = 0; k < span; ++k)
                        d[k] = std::uint8_t(v);
                }
                if (lastCount < 8)
                    d[span] = std::uint8_t(v & lastMask);
            };
            for (int j = 0; j < srcBytes; ++j) {
                const unsigned byte = s[j];
                const int kEnd = std::min(8, w - 8 * j);
                for (int k = 0; k < kEnd; ++k) {
                    const std::uint64_t v = 0 - std::uint64_t((byte >> (7 - k)) & 1u);
                    put(base + std::size_t(dstY(8 * j + k)) * dstRow, v);
                }
            }
            b = b1 - 1;
            continue;
        }
        if (count < 8 && zero.empty())
            zero.assign(static_cast<std::size_t>(src.rowBytes()), 0);
        const std::uint8_t* rows[8];
        for (int i = 0; i < 8; ++i)
            rows[i] = i < count ? src.row(srcY(t0 + i)) : zero.data();
        for (int j = 0; j < srcBytes; ++j) {
            std::uint64_t block = 0;
            for (int i = 0; i < 8; ++i)
                block = (block << 8) | rows[i][j];
            if (block == 0)
                continue;  // the target starts dark
            block = Transpose8x8(block);
            const int x0 = 8 * j;
            const int kEnd = std::min(8, w - x0);
            for (int k = 0; k < kEnd; ++k)
                out[std::size_t(dstY(x0 + k)) * dstRow + b] = std::uint8_t(block >> (56 - 8 * k));
        }
    }
}

// Mirror left to right and/or top to bottom (both: a half turn). Padding
// bits of the target stay dark.
void FlipRows(const MonoBitmap& src, MonoBitmap& dst, bool flipX, bool flipY) {
    const int w = src.width();
    const int h = src.height();
    const int pixelBytes = (w + 7) / 8;
    const std::uint8_t lastMask = LastByteMask(w);
    const std::vector<int> run = flipX ? RowRuns(src) : std::vector<int>();
    const int shift = pixelBytes * 8 - w;  // 0..7
    int previousRun = -1;
    const std::uint8_t* previous = nullptr;
    for (int ty = 0; ty < h; ++ty) {
        const int sy = flipY ? h - 1 - ty : ty;
        const std::uint8_t* s = src.row(sy);
        std::uint8_t* d = dst.row(ty);
        if (!flipX) {
            std::memcpy(d, s, std::size_t(pixelBytes));
        } else if (previous && run[std::size_t(sy)] == previousRun) {
            std::memcpy(d, previous, std::size_t(pixelBytes));
        } else {
            // Reversed bytes, each bit-reversed, then moved left by the
            // padding width so that the last pixel comes first.
            for (int k = 0; k < pixelBytes; ++k) {
                const unsigned hi = kReversed.v[s[pixelBytes - 1 - k]];
                const unsigned lo = k + 1 < pixelBytes ? kReversed.v[s[pixelBytes - 2 - k]] : 0u;
                d[k] = std::uint8_t((hi << shift) | (lo >> (8 - shift)));
            }
        }
        d[pixelBytes - 1] &= lastMask;
        previousRun = flipX ? run[std::size_t(sy)] : -1;
        previous = d;
    }
}

}  // namespace

MonoBitmap TurnRepeatedRow(const std::uint8_t* row, int width, int height, int rotation, int mirror) {
    if ((rotation != 90 && rotation != 270) || width < 1 || height < 1)
        return {};
    MonoBitmap target(height, width, false);
    if (target.isNull())
        return {};
    const bool lr = mirror == MirrorMode::LeftToRight;
    TurnOneRow(row, width, height, rotation == 90 ? !lr : lr, target);
    return target;
}

MonoBitmap RotateMirrorBitmap(const MonoBitmap& bitmap, int rotation, int mirror) {
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270)
        return {};
    if (bitmap.isNull())
        return {};
    if (mirror != MirrorMode::LeftToRight && mirror != MirrorMode::TopToBottom)
        mirror = MirrorMode::None;

    const int w = bitmap.width();
    const int h = bitmap.height();
    const bool quarter = rotation == 90 || rotation == 270;
    // The target starts dark, padding included.
    MonoBitmap target(quarter ? h : w, quarter ? w : h, false);
    if (target.isNull())
        return {};

    if (rotation == 0 && mirror == MirrorMode::None) {
        for (int y = 0; y < h; ++y)
            std::copy(bitmap.row(y), bitmap.row(y) + bitmap.rowBytes(), target.row(y));
        return target;
    }

    // The mirror applies to the upright picture, then the picture turns
    // (90 counter-clockwise).
    const bool lr = mirror == MirrorMode::LeftToRight;
    const bool tb = mirror == MirrorMode::TopToBottom;
    switch (rotation) {
    case 0: FlipRows(bitmap, target, lr, tb); break;
    case 180: FlipRows(bitmap, target, !lr, !tb); break;
    case 90: QuarterTurn(bitmap, target, !lr, tb); break;
    default: QuarterTurn(bitmap, target, lr, !tb); break;  // 270
    }
    return target;
}

// ---------------------------------------------------------------------------
// Print-gain reduction of module-based symbols

namespace {

struct PixelRows {
    std::uint8_t* rows;
    int width;
    int height;
    int rowBytes;

    bool light(int x, int y) const {
        return RowBit(rows + std::size_t(y) * rowBytes, x);
    }
    void lighten(int x0, int x1, int y0, int y1) {  // half-open ranges, clipped
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, width);
        y1 = std::min(y1, height);
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* r = rows + std::size_t(y) * rowBytes;
            for (int x = x0; x < x1; ++x)
                r[x >> 3] |= std::uint8_t(0x80u >> (x & 7));
        }
    }
};

}  // namespace

void ReduceBarWidth(std::uint8_t* rows, int width, int height, int rowWords, int moduleWidth,
                    int moduleHeight, int reduction, bool horizontalOnly) {
    if (reduction <= 0 || !rows || width <= 0 || height <= 0 || moduleWidth <= 0 ||
        moduleHeight <= 0 || rowWords * 16 < width)
        return;
    PixelRows px{rows, width, height, rowWords * 2};
    const int columns = width / moduleWidth;
    const int moduleRows = height / moduleHeight;
    const int leftShare = reduction / 2;
    const int rightShare = reduction - leftShare;

    // Horizontal pass: every run of dark modules loses leftShare pixels at
    // its left edge and rightShare at its right edge.
    for (int r = 0; r < moduleRows; ++r) {
        const int y0 = r * moduleHeight;
        const int y1 = y0 + moduleHeight;
        int c = 0;
        while (c < columns) {
            if (px.light(c * moduleWidth, y0)) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < columns && !px.light(c * moduleWidth, y0))
                ++c;
            const int runX0 = start * moduleWidth;
            const int runX1 = c * moduleWidth;
            px.lighten(runX0, std::min(runX0 + leftShare, runX1), y0, y1);
            px.lighten(std::max(runX1 - rightShare, runX0), runX1, y0, y1);
        }
    }
    if (horizontalOnly)
        return;

    // Vertical pass: every run of dark modules in a column loses leftShare
    // rows at its top and rightShare at its bottom; the bands reach into the
    // neighbouring columns where the horizontal pass left a notch.
    const int probe = std::min(leftShare, moduleWidth - 1);
    for (int c = 0; c < columns; ++c) {
        const int colX0 = c * moduleWidth;
        const int colX1 = colX0 + moduleWidth;
        int r = 0;
        while (r < moduleRows) {
            if (px.light(colX0 + probe, r * moduleHeight)) {
                ++r;
                continue;
            }
            const int start = r;
            while (r < moduleRows && !px.light(colX0 + probe, r * moduleHeight))
                ++r;
            const int runY0 = start * moduleHeight;
            const int runY1 = r * moduleHeight;

            int x0 = colX0;
            int x1 = colX1;
            if (start > 0) {
                if (c > 0 && px.light(colX0 - 1, runY0 - 1))
                    x0 -= rightShare;
                if (c < columns - 1 && px.light(colX1, runY0 - 1))
                    x1 += leftShare;
            }
            px.lighten(x0, x1, runY0, std::min(runY0 + leftShare, runY1));

            x0 = colX0;
            x1 = colX1;
            if (r < moduleRows) {
                if (c > 0 && px.light(colX0 - 1, runY1))
                    x0 -= rightShare;
                if (c < columns - 1 && px.light(colX1, runY1))
                    x1 += leftShare;
            }
            px.lighten(x0, x1, std::max(runY1 - rightShare, runY0), runY1);
        }
    }
}

// ---------------------------------------------------------------------------
// Bit fields

void PutBits(std::uint8_t* buffer, int bitPosition, std::uint32_t value, int count) {
    if (!buffer || count <= 0 || bitPosition < 0)
        return;
    count = std::min(count, 32);
    for (int i = 0; i < count; ++i) {
        const int pos = bitPosition + i;
        const bool bit = (value >> (count - 1 - i)) & 1u;
        const std::uint8_t mask = std::uint8_t(0x80u >> (pos & 7));
        if (bit)
            buffer[pos >> 3] |= mask;
        else
            buffer[pos >> 3] &= std::uint8_t(~mask);
    }
}

namespace {

// Darkens pixels [from, to) of an MSB-first row.
void ClearRowRange(std::uint8_t* row, int from, int to) {
    if (from >= to)
        return;
    const int b0 = from >> 3;
    const int b1 = (to - 1) >> 3;
    const std::uint8_t head = std::uint8_t(0xFFu >> (from & 7));        // from the first pixel on
    const std::uint8_t tail = std::uint8_t(0xFF00u >> (((to - 1) & 7) + 1));  // up to the last
    if (b0 == b1) {
        row[b0] &= std::uint8_t(~(head & tail));
        return;
    }
    row[b0] &= std::uint8_t(~head);
    if (b1 > b0 + 1)
        std::memset(row + b0 + 1, 0, std::size_t(b1 - b0 - 1));
    row[b1] &= std::uint8_t(~tail);
}

}  // namespace

namespace {

// Each bit of a byte repeated 1 to 8 times, the top bit first.
struct SpreadBits {
    std::uint64_t v[8][256];
    constexpr SpreadBits() : v() {
        for (int w = 1; w <= 8; ++w)
            for (int i = 0; i < 256; ++i) {
                std::uint64_t r = 0;
                for (int b = 7; b >= 0; --b)
                    r = (r << w) | ((i >> b) & 1 ? (std::uint64_t(1) << w) - 1 : 0u);
                v[w - 1][i] = r;
            }
    }
};
constexpr SpreadBits kSpread;

}  // namespace

namespace {

// ANDs one row of `count` modules (light 1, dark 0 pixel bits, `moduleWidth`
// from 1 to 32 pixels each) into `out` from its first pixel on; module i is
// m[i * stride], non-zero = dark. Eight modules at a time give moduleWidth
// whole bytes.
void PaintModuleRow(std::uint8_t* out, const std::uint8_t* m, std::ptrdiff_t stride, int count,
                    int moduleWidth) {
    const std::uint64_t ones = (std::uint64_t(1) << moduleWidth) - 1;
    int x = 0;
    if (moduleWidth <= 8) {
        for (; x + 8 <= count; x += 8) {
            unsigned d;  // the eight modules, the first in the top bit, 1 = dark
            if (stride == 1) {
                std::uint64_t v;
                std::memcpy(&v, m + x, 8);
                const std::uint64_t nz =
                    (((v & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | v) &
                    0x8080808080808080ull;
                d = unsigned(((nz >> 7) * 0x8040201008040201ull) >> 56);
            } else {
                const std::uint8_t* p = m + x * stride;
                d = 0;
                for (int i = 0; i < 8; ++i)
                    d = (d << 1) | unsigned(p[i * stride] != 0);
            }
            const unsigned light = ~d & 0xFFu;
            const std::uint64_t px = kSpread.v[moduleWidth - 1][light];
            for (int i = 0; i < moduleWidth; ++i)
                out[i] &= std::uint8_t(px >> (8 * (moduleWidth - 1 - i)));
            out += moduleWidth;
        }
    }
    std::uint64_t acc = 0;
    int n = 0;  // pending bits in the low end of acc
    for (; x < count; ++x) {
        acc = (acc << moduleWidth) | (ones & (std::uint64_t(m[x * stride] != 0) - 1));
        n += moduleWidth;
        while (n >= 8) {
            n -= 8;
            *out++ &= std::uint8_t(acc >> n);
        }
    }
    if (n > 0)
        *out &= std::uint8_t((acc << (8 - n)) | (0xFFu >> n));
}

}  // namespace

void PaintModules(MonoBitmap& bmp, const std::uint8_t* dark, int columns, int rows, int moduleWidth,
                  int moduleHeight) {
    // Each matrix row is drawn once and its first pixel row copied down.
    if (moduleWidth >= 1 && moduleWidth <= 32 &&
        std::int64_t(columns) * moduleWidth <= bmp.width()) {
        for (int y = 0; y < rows; ++y) {
            std::uint8_t* first = bmp.row(y * moduleHeight);
            PaintModuleRow(first, dark + std::size_t(y) * std::size_t(columns), 1, columns,
                           moduleWidth);
            for (int k = 1; k < moduleHeight; ++k)
                std::copy(first, first + bmp.rowBytes(), bmp.row(y * moduleHeight + k));
        }
        return;
    }
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* m = dark + std::size_t(y) * std::size_t(columns);
        std::uint8_t* first = bmp.row(y * moduleHeight);
        for (int x = 0; x < columns;) {
            if (!m[x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < columns && m[x])
                ++x;
            ClearRowRange(first, start * moduleWidth, x * moduleWidth);
        }
        for (int k = 1; k < moduleHeight; ++k)
            std::copy(first, first + bmp.rowBytes(), bmp.row(y * moduleHeight + k));
    }
}

MonoBitmap PaintModulesTurned(const std::uint8_t* dark, int columns, int rows, int moduleWidth,
                              int moduleHeight, int rotation) {
    MonoBitmap out(rows * moduleHeight, columns * moduleWidth, true);
    if (out.isNull() || columns <= 0 || rows <= 0)
        return out.isNull() ? MonoBitmap() : out;
    // A quarter turn counter-clockwise (90) makes the last module column the
    // first module row; 270 makes the last module row the first column.
    const std::ptrdiff_t stride = rotation == 90 ? columns : -std::ptrdiff_t(columns);
    // A turned picture's row padding is dark.
    const int pixelBytes = (out.width() + 7) / 8;
    const std::uint8_t lastMask = LastByteMask(out.width());
    const auto darkPadding = [&](std::uint8_t* row) {
        row[pixelBytes - 1] &= lastMask;
        std::memset(row + pixelBytes, 0, std::size_t(out.rowBytes() - pixelBytes));
    };
    if (moduleHeight >= 1 && moduleHeight <= 8) {
        // One pixel per module first: painted upright, turned by bit blocks,
        // then each module bit spread to moduleHeight pixels. The turned
        // small picture's dark padding spreads into the target's padding.
        MonoBitmap small(columns, rows, true);
        if (small.isNull())
            return {};
        PaintModules(small, dark, columns, rows, 1, 1);
        const MonoBitmap t = RotateMirrorBitmap(small, rotation, 0);
        if (t.isNull())
            return {};
        const int smallBytes = (rows + 7) / 8;
        const std::size_t spreadBytes = std::size_t(smallBytes) * std::size_t(moduleHeight);
        std::vector<std::uint8_t> line(std::max(spreadBytes, std::size_t(out.rowBytes())) + 8, 0);
        const std::uint64_t* spread = kSpread.v[moduleHeight - 1];
        for (int r = 0; r < columns; ++r) {
            const std::uint8_t* src = t.row(r);
            std::uint8_t* d = line.data();
            for (int j = 0; j < smallBytes; ++j) {
                const std::uint64_t px = spread[src[j]];
                for (int i = 0; i < moduleHeight; ++i)
                    d[i] = std::uint8_t(px >> (8 * (moduleHeight - 1 - i)));
                d += moduleHeight;
            }
            for (int k = 0; k < moduleWidth; ++k)
                std::memcpy(out.row(r * moduleWidth + k), line.data(), std::size_t(out.rowBytes()));
        }
    } else if (moduleHeight >= 1 && moduleHeight <= 32) {
        for (int r = 0; r < columns; ++r) {
            const std::uint8_t* m = rotation == 90
                                        ? dark + (columns - 1 - r)
                                        : dark + std::size_t(rows - 1) * std::size_t(columns) + r;
            std::uint8_t* first = out.row(r * moduleWidth);
            PaintModuleRow(first, m, stride, rows, moduleHeight);
            darkPadding(first);
            for (int k = 1; k < moduleWidth; ++k)
                std::copy(first, first + out.rowBytes(), out.row(r * moduleWidth + k));
        }
    } else {
        std::vector<std::uint8_t> turned(std::size_t(columns) * std::size_t(rows));
        std::uint8_t* t = turned.data();
        for (int r = 0; r < columns; ++r) {
            const std::uint8_t* m = rotation == 90
                                        ? dark + (columns - 1 - r)
                                        : dark + std::size_t(rows - 1) * std::size_t(columns) + r;
            for (int c = 0; c < rows; ++c)
                *t++ = m[c * stride];
        }
        PaintModules(out, turned.data(), rows, columns, moduleHeight, moduleWidth);
        for (int y = 0; y < out.height(); ++y)
            darkPadding(out.row(y));
    }
    return out;
}

MonoBitmap DrawModuleMatrixTurned(EngineCall& call, const std::uint8_t* dark, int n, int module,
                                  int rotation) {
    const std::int64_t pixels = std::int64_t(n) * module;
    if (pixels > MonoBitmap::kMaxSide ||
        std::int64_t(MonoBitmap::RowBytesFor(int(pixels))) * pixels > MonoBitmap::kMaxBytes)
        return call.fail(EngineError::OutOfMemory, EngineText::OutOfMemory);
    MonoBitmap bmp = PaintModulesTurned(dark, n, n, module, module, rotation);
    if (bmp.isNull())
        return call.fail(EngineError::OutOfMemory, EngineText::OutOfMemory);
    return bmp;
}

MonoBitmap DrawModuleMatrix(EngineCall& call, const std::uint8_t* dark, int n, int module,
                            int reduction) {
    const std::int64_t pixels = std::int64_t(n) * module;
    if (pixels > MonoBitmap::kMaxSide ||
        std::int64_t(MonoBitmap::RowBytesFor(int(pixels))) * pixels > MonoBitmap::kMaxBytes)
        return call.fail(EngineError::OutOfMemory, EngineText::OutOfMemory);
    MonoBitmap bmp(static_cast<int>(pixels), static_cast<int>(pixels), true);
    if (bmp.isNull())
        return call.fail(EngineError::OutOfMemory, EngineText::OutOfMemory);
    PaintModules(bmp, dark, n, n, module, module);
    ReduceBarWidth(bmp.bits(), bmp.width(), bmp.height(), bmp.rowWords(), module, module,
                   reduction, false);
    return bmp;
}

}  // namespace barcode
