// PDF417 (stacked symbology): text, byte and numeric compaction, the
// error-correction level, the grid and the symbol bitmap.
#include "barcode/pdf417.h"

#include "barcode/frame.h"
#include "barcode/pdf417_tables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace barcode {

namespace {

constexpr int kMaxDataCodewords = 924;  // descriptor included
constexpr std::uint32_t kStartPattern = 0x1FEA8;   // 11111111010101000, 17 modules
constexpr std::uint32_t kStopPattern = 0x3FA29;    // 111111101000101001, 18 modules

// Punctuation sub-mode table: value -> character (29 is the Alpha latch).
constexpr char kPunctuation[29] = {';', '<', '>', '@', '[', '\\', ']', '_', '`', '~',
                                   '!', '\r', '\t', ',', ':', '\n', '-', '.', '$', '/',
                                   '"', '|', '*', '(', ')', '?', '{', '}', '\''};
// Mixed sub-mode table, values 10-24 (0-9 are the digits).
constexpr char kMixed[15] = {'&', '\r', '\t', ',', ':', '#', '-', '.',
                             '$', '/', '+', '%', '*', '=', '^'};

int IndexIn(const char* table, int n, std::uint8_t c) {
    for (int i = 0; i < n; ++i)
        if (std::uint8_t(table[i]) == c)
            return i;
    return -1;
}

int CeilDiv(int a, int b) {
    return (a + b - 1) / b;
}

}  // namespace

Pdf417CharClass Pdf417ClassifyChar(std::uint8_t c) {
    if (c >= '0' && c <= '9')
        return Pdf417CharClass::Digit;
    if (c >= 'A' && c <= 'Z')
        return Pdf417CharClass::Upper;
    if (c >= 'a' && c <= 'z')
        return Pdf417CharClass::Lower;
    if (c == ' ')
        return Pdf417CharClass::Space;
    switch (c) {
    case '#': case '%': case '&': case '+': case '=': case '^':
        return Pdf417CharClass::MixedOnly;
    case '\t': case '\r': case '$': case '*': case ',': case '-': case '.': case '/': case ':':
        return Pdf417CharClass::MixedAndPunctuation;
    case '\n': case '!': case '\'': case '(': case ')': case ';': case '<': case '>':
    case '?': case '[': case ']': case '_': case '{': case '}': case '~': case '"':
    case '@': case '\\': case '`': case '|':
        return Pdf417CharClass::PunctuationOnly;
    default:
        return Pdf417CharClass::ByteOnly;
    }
}

int Pdf417CharValue(std::uint8_t c) {
    switch (Pdf417ClassifyChar(c)) {
    case Pdf417CharClass::Digit: return c - '0';
    case Pdf417CharClass::Upper: return c - 'A';
    case Pdf417CharClass::Lower: return c - 'a';
    case Pdf417CharClass::Space: return 26;
    case Pdf417CharClass::MixedOnly:
    case Pdf417CharClass::MixedAndPunctuation: return 10 + IndexIn(kMixed, 15, c);
    case Pdf417CharClass::PunctuationOnly: return IndexIn(kPunctuation, 29, c);
    default: return -1;
    }
}

int Pdf417DigitRun(const std::uint8_t* data, int length, int pos) {
    int i = pos;
    while (i < length && data[i] >= '0' && data[i] <= '9')
        ++i;
    return i - pos;
}

namespace {

// Digit run, counting no further than `cap`.
int DigitRunCapped(const std::uint8_t* data, int length, int pos, int cap) {
    int i = pos;
    while (i < length && i - pos < cap && data[i] >= '0' && data[i] <= '9')
        ++i;
    return i - pos;
}

// Text run, counting no further than `cap` (for the byte-run test).
int TextRunCapped(const std::uint8_t* data, int length, int pos, int cap) {
    int i = pos;
    while (i < length && i - pos < cap) {
        const Pdf417CharClass k = Pdf417ClassifyChar(data[i]);
        if (k == Pdf417CharClass::ByteOnly)
            break;
        if (k == Pdf417CharClass::Digit) {
            const int d = Pdf417DigitRun(data, length, i);
            if (d >= 13)
                break;
            i += d;
            continue;
        }
        ++i;
    }
    return std::min(i - pos, cap);
}

}  // namespace

int Pdf417TextRun(const std::uint8_t* data, int length, int pos) {
    return TextRunCapped(data, length, pos, length);
}

int Pdf417ByteRun(const std::uint8_t* data, int length, int pos) {
    int i = pos;
    while (i < length) {
        if (DigitRunCapped(data, length, i, 13) >= 13)
            break;
        if (TextRunCapped(data, length, i, 5) >= 5)
            break;
        ++i;
    }
    return i - pos;
}

namespace {

class CodewordSink {
public:
    explicit CodewordSink(std::vector<int>& cw) : cw_(cw) {}
    void put(int v) {
        if (int(cw_.size()) >= kMaxDataCodewords) {
            overflow_ = true;
            return;
        }
        cw_.push_back(v);
    }
    bool overflow() const { return overflow_; }

private:
    std::vector<int>& cw_;
    bool overflow_ = false;
};

void CompactText(const std::uint8_t* data, int count, Pdf417TextSubMode& sub,
                 CodewordSink& out) {
    std::vector<int> values;
    values.reserve(std::size_t(count) * 2 + 1);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t c = data[i];
        const Pdf417CharClass k = Pdf417ClassifyChar(c);
        const int v = Pdf417CharValue(c);
        const bool mixedChar = k == Pdf417CharClass::Digit || k == Pdf417CharClass::MixedOnly ||
                               k == Pdf417CharClass::MixedAndPunctuation;
        if (k == Pdf417CharClass::PunctuationOnly) {
            values.push_back(29);  // shift to Punctuation
            values.push_back(v);
            continue;
        }
        switch (sub) {
        case Pdf417TextSubMode::Alpha:
            if (k == Pdf417CharClass::Upper || k == Pdf417CharClass::Space) {
                values.push_back(v);
            } else if (k == Pdf417CharClass::Lower) {
                values.push_back(27);
                values.push_back(v);
                sub = Pdf417TextSubMode::Lower;
            } else if (mixedChar) {
                values.push_back(28);
                values.push_back(v);
                sub = Pdf417TextSubMode::Mixed;
            }
            break;
        case Pdf417TextSubMode::Lower:
            if (k == Pdf417CharClass::Lower || k == Pdf417CharClass::Space) {
                values.push_back(v);
            } else if (k == Pdf417CharClass::Upper) {
                values.push_back(27);  // shift to Alpha
                values.push_back(v);
            } else if (mixedChar) {
                values.push_back(28);
                values.push_back(v);
                sub = Pdf417TextSubMode::Mixed;
            }
            break;
        case Pdf417TextSubMode::Mixed:
        case Pdf417TextSubMode::Punctuation:
            if (mixedChar) {
                values.push_back(v);
            } else if (k == Pdf417CharClass::Lower || k == Pdf417CharClass::Space) {
                values.push_back(27);
                values.push_back(v);
                sub = Pdf417TextSubMode::Lower;
            } else if (k == Pdf417CharClass::Upper) {
                values.push_back(28);
                values.push_back(v);
                sub = Pdf417TextSubMode::Alpha;
            }
            break;
        }
    }
    if (values.size() % 2)
        values.push_back(29);
    for (std::size_t i = 0; i < values.size(); i += 2)
        out.put(30 * values[i] + values[i + 1]);
}

void CompactBytes(const std::uint8_t* data, int count, CodewordSink& out) {
    int i = 0;
    for (; i + 6 <= count; i += 6) {
        std::uint64_t v = 0;
        for (int j = 0; j < 6; ++j)
            v = (v << 8) | data[i + j];
        int group[5];
        for (int j = 4; j >= 0; --j) {
            group[j] = int(v % 900);
            v /= 900;
        }
        for (int j = 0; j < 5; ++j)
            out.put(group[j]);
    }
    for (; i < count; ++i)
        out.put(data[i]);
}

void CompactNumeric(const std::uint8_t* data, int count, CodewordSink& out) {
    for (int start = 0; start < count; start += 44) {
        const int n = std::min(44, count - start);
        // Decimal digits of "1" followed by the group, most significant first.
        std::array<int, 45> dec{};
        dec[0] = 1;
        for (int i = 0; i < n; ++i)
            dec[std::size_t(i + 1)] = data[start + i] - '0';
        int len = n + 1;
        std::array<int, 16> base900{};
        int produced = 0;
        // Repeated division of the decimal number by 900.
        int first = 0;
        while (first < len) {
            int rem = 0;
            int newFirst = len;
            for (int i = first; i < len; ++i) {
                const int cur = rem * 10 + dec[std::size_t(i)];
                dec[std::size_t(i)] = cur / 900;
                rem = cur % 900;
                if (dec[std::size_t(i)] != 0 && newFirst == len)
                    newFirst = i;
            }
            base900[std::size_t(produced++)] = rem;
            first = newFirst;
        }
        for (int i = produced - 1; i >= 0; --i)
            out.put(base900[std::size_t(i)]);
    }
}

enum class Mode { Text, Byte, Numeric };

}  // namespace

bool Pdf417HighLevelEncode(const std::uint8_t* data, int length, std::vector<int>& codewords) {
    codewords.clear();
    codewords.push_back(0);  // length descriptor, filled in later
    CodewordSink out(codewords);
    Mode mode = Mode::Text;
    Pdf417TextSubMode sub = Pdf417TextSubMode::Alpha;
    int pos = 0;
    while (pos < length && !out.overflow()) {
        const Pdf417CharClass k = Pdf417ClassifyChar(data[pos]);
        if (k == Pdf417CharClass::Digit) {
            const int digits = Pdf417DigitRun(data, length, pos);
            if (digits >= 13) {
                if (mode != Mode::Numeric)
                    out.put(kPdf417NumericLatch);
                mode = Mode::Numeric;
                CompactNumeric(data + pos, digits, out);
                pos += digits;
                continue;
            }
        }
        if (k != Pdf417CharClass::ByteOnly) {
            const int text = Pdf417TextRun(data, length, pos);
            if (text >= 5) {
                if (mode != Mode::Text) {
                    out.put(kPdf417TextLatch);
                    sub = Pdf417TextSubMode::Alpha;
                }
                mode = Mode::Text;
                CompactText(data + pos, text, sub, out);
                pos += text;
                continue;
            }
        }
        const int run = std::max(1, Pdf417ByteRun(data, length, pos));
        if (run == 1 && mode == Mode::Text) {
            out.put(kPdf417ByteShift);
            out.put(data[pos]);
        } else {
            out.put(run % 6 == 0 ? kPdf417ByteLatch6 : kPdf417ByteLatch);
            mode = Mode::Byte;
            CompactBytes(data + pos, run, out);
        }
        pos += run;
    }
    return !out.overflow();
}

namespace {

// Generator prod (x - 3^i), i = 1..k, coefficients lowest order first.
std::vector<int> Pdf417Generator(int eccCount) {
    constexpr int p = 929;
    std::vector<int> g(std::size_t(eccCount) + 1, 0);
    g[0] = 1;
    int root = 1;
    for (int i = 1; i <= eccCount; ++i) {
        root = root * 3 % p;
        for (int j = i; j >= 1; --j)
            g[std::size_t(j)] = (g[std::size_t(j - 1)] + (p - root) * g[std::size_t(j)] % p) % p;
        g[0] = (p - root) * g[0] % p;
    }
    return g;
}

// The generators of the nine error-correction levels (2, 4, ... 512
// codewords), made once.
const std::vector<int>& Pdf417LevelGenerator(int level) {
    static const std::array<std::vector<int>, 9> generators = [] {
        std::array<std::vector<int>, 9> g;
        for (int l = 0; l < 9; ++l)
            g[std::size_t(l)] = Pdf417Generator(2 << l);
        return g;
    }();
    return generators[std::size_t(level)];
}


// The eight bits of a byte as eight bytes of 0 or 1, the top bit first.
struct ModuleBytes {
    std::uint8_t v[256][8];
    constexpr ModuleBytes() : v{} {
        for (int i = 0; i < 256; ++i)
            for (int k = 0; k < 8; ++k)
                v[i][k] = std::uint8_t((i >> (7 - k)) & 1);
    }
};
constexpr ModuleBytes kModuleBytes;

}  // namespace

std::vector<int> Pdf417RsEncode(const int* codewords, int count, int eccCount) {
    constexpr int p = 929;
    const int level = eccCount >= 2 && (eccCount & (eccCount - 1)) == 0 ? __builtin_ctz(unsigned(eccCount)) - 1 : -1;
    std::vector<int> own;
    if (level < 0 || level > 8)
        own = Pdf417Generator(eccCount);
    const std::vector<int>& g = own.empty() ? Pdf417LevelGenerator(level) : own;
    // The remainder slides along one buffer: before data codeword i its
    // highest coefficient is at i, its lowest at i + k - 1.
    const int k = eccCount;
    // A place is reduced modulo 929 only when read: it takes at most k <= 512
    // products below 929 * 929 before that, which fits 32 bits unsigned.
    std::vector<std::uint32_t> high(std::size_t(k) + 1);  // high[m] = g[k - m]
    for (int m = 1; m <= k; ++m)
        high[std::size_t(m)] = std::uint32_t(g[std::size_t(k - m)]);
    std::vector<std::uint32_t> buf(std::size_t(count + k), 0);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t t = (std::uint32_t(codewords[i]) + buf[std::size_t(i)] % p) % p;
        if (t == 0)
            continue;
        const std::uint32_t u = p - t;
        std::uint32_t* r = buf.data() + i;
        const std::uint32_t* h = high.data();
        if (k <= 512) {
            for (int m = 1; m <= k; ++m)
                r[m] += u * h[m];
        } else {
            for (int m = 1; m <= k; ++m)
                r[m] = (r[m] + u * h[m]) % p;
        }
    }
    std::vector<int> result(static_cast<std::size_t>(k));
    for (int j = 0; j < k; ++j)
        result[std::size_t(j)] = int((p - buf[std::size_t(count + j)] % p) % p);
    return result;
}

int Pdf417AutoEccCount(int t) {
    const int n = t / 10;
    if (n < 2)
        return 2;
    int p = 1;
    while (p * 2 <= n)
        p *= 2;
    return (n & (p >> 1)) ? 2 * p : p;
}

void ChoosePdf417Grid(int total, int module, int rowHeight, bool truncated, int& rows,
                      int& columns) {
    total = std::clamp(total, 1, kPdf417MaxCodewords);
    if (rows > 0 && columns > 0 && rows * columns >= total) {
        // both given and large enough: used as they are
    } else if (rows > 0 && columns == 0) {
        columns = CeilDiv(total, rows);
    } else if (columns > 0 && rows == 0) {
        rows = std::max(3, CeilDiv(total, columns));
    } else {
        const int extra = truncated ? 35 : 69;
        auto aspect = [&](int c, int r) {
            const std::int64_t w = std::int64_t(module) * (17 * c + extra) * 1000;
            const std::int64_t h = std::int64_t(r) * rowHeight;
            return w / std::max<std::int64_t>(h, 1) - 2000;
        };
        int chosen = 0;
        std::int64_t previous = 0;
        for (int c = 1; c <= 29; ++c) {
            const std::int64_t v = aspect(c, CeilDiv(total, c));
            if (v >= 0) {
                const std::int64_t prevMag = previous < 0 ? -previous : previous;
                chosen = (c > 1 && prevMag < v && prevMag < 500) ? c - 1 : c;
                break;
            }
            previous = v;
        }
        if (chosen == 0) {
            columns = 30;
            rows = CeilDiv(total, 29);
        } else {
            columns = chosen;
            rows = CeilDiv(total, chosen);
        }
        if (rows < 3) {
            rows = 3;
            columns = CeilDiv(total, 3);
        }
    }
    // Keep the grid inside the symbology's limits.
    if (columns > 30) {
        columns = 30;
        rows = std::max(rows, CeilDiv(total, 30));
    }
    if (rows > 90) {
        rows = 90;
        columns = std::max(columns, CeilDiv(total, 90));
    }
    rows = std::max(rows, 3);
    columns = std::max(columns, 1);
    if (rows * columns < total)
        rows = CeilDiv(total, columns);
    if (rows * columns > kPdf417MaxCodewords) {
        rows = 58;
        columns = 16;
    }
}

MonoBitmap EncodePdf417(const std::uint8_t* data, int length, int* rowsInOut, int* columnsInOut,
                        int* levelInOut, int rotation, int mirror, int module, int rowHeight,
                        int truncated, int reduction, int* status, Pdf417Symbol* symbolOut) {
    EngineCall call(status);
    call.appendCaption("PDF417");
    int rows = rowsInOut ? *rowsInOut : 0;
    int columns = columnsInOut ? *columnsInOut : 0;
    int level = levelInOut ? *levelInOut : -1;

    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270)
        return call.fail(EngineError::BadRotation, EngineText::BadRotation);
    if (module < 1 || rowHeight < 1)
        return call.fail(EngineError::ModuleTooSmall, EngineText::ModuleTooSmall);
    if (rows != 0 && (rows < 3 || rows > 90))
        return call.fail(EngineError::Pdf417SizeOutOfRange, EngineText::Pdf417BadRows);
    if (columns != 0 && (columns < 1 || columns > 30))
        return call.fail(EngineError::Pdf417SizeOutOfRange, EngineText::Pdf417BadColumns);
    // Only -1 (automatic) and 0-8 are levels; anything else would give a
    // meaningless error-correction count.
    if (level < -1 || level > 8)
        return call.fail(EngineError::BadErrorCorrectionLevel, EngineText::BadPdf417Level);
    if (!data || length <= 0)
        return call.fail(EngineError::LengthOutOfRange, EngineText::LengthOutOfRange);

    std::vector<int> cw;
    cw.reserve(kPdf417MaxCodewords);
    if (!Pdf417HighLevelEncode(data, length, cw))
        return call.fail(EngineError::LengthOutOfRange, EngineText::LengthOutOfRange);
    const int t = int(cw.size());

    int eccCount;
    if (level == -1) {
        eccCount = Pdf417AutoEccCount(t);
        level = 0;
        while ((2 << level) < eccCount)
            ++level;
        if (levelInOut)
            *levelInOut = level;
    } else {
        eccCount = 2 << level;
    }
    if (t + eccCount > kPdf417MaxCodewords)
        return call.fail(EngineError::LengthOutOfRange, EngineText::LengthOutOfRange);

    ChoosePdf417Grid(t + eccCount, module, rowHeight, truncated != 0, rows, columns);
    if (rowsInOut)
        *rowsInOut = rows;
    if (columnsInOut)
        *columnsInOut = columns;

    const int cells = rows * columns;
    const int descriptor = cells - eccCount;
    cw.resize(std::size_t(descriptor), kPdf417TextLatch);  // padding
    cw[0] = descriptor;
    const std::vector<int> ecc = Pdf417RsEncode(cw.data(), descriptor, eccCount);
    cw.insert(cw.end(), ecc.begin(), ecc.end());

    const int width = 17 * columns + (truncated ? 35 : 69);
    const std::int64_t pixelWidth = std::int64_t(width) * module;
    const std::int64_t pixelHeight = std::int64_t(rows) * rowHeight;
    if (pixelWidth > MonoBitmap::kMaxSide || pixelHeight > MonoBitmap::kMaxSide ||
        std::int64_t(MonoBitmap::RowBytesFor(int(pixelWidth))) * pixelHeight >
            MonoBitmap::kMaxBytes)
        return call.fail(EngineError::OutOfMemory, EngineText::OutOfMemory);

    // Module rows.
    std::vector<std::uint8_t> modules(std::size_t(rows) * std::size_t(width), 0);
    for (int i = 0; i < rows; ++i) {
        std::uint8_t* m = modules.data() + std::size_t(i) * std::size_t(width);
        int x = 0;
        // Eight modules at a time: a byte of the pattern becomes eight 0/1
        // bytes through a table.
        auto put = [&](std::uint32_t pattern, int bits) {
            int b = bits;
            for (; b >= 8; b -= 8) {
                std::memcpy(m + x, kModuleBytes.v[(pattern >> (b - 8)) & 0xFFu], 8);
                x += 8;
            }
            for (--b; b >= 0; --b)
                m[x++] = std::uint8_t((pattern >> b) & 1u);
        };
        const int cluster = i % 3;
        const int base = 30 * (i / 3);
        int left = 0;
        int right = 0;
        switch (cluster) {
        case 0:
            left = base + (rows - 1) / 3;
            right = base + columns - 1;
            break;
        case 1:
            left = base + 3 * level + (rows - 1) % 3;
            right = base + (rows - 1) / 3;
            break;
        default:
            left = base + columns - 1;
            right = base + 3 * level + (rows - 1) % 3;
            break;
        }
        put(kStartPattern, 17);
        put(Pdf417Pattern(cluster, left), 17);
        for (int c = 0; c < columns; ++c)
            put(Pdf417Pattern(cluster, cw[std::size_t(i * columns + c)]), 17);
        if (truncated) {
            m[x++] = 1;
        } else {
            put(Pdf417Pattern(cluster, right), 17);
            put(kStopPattern, 18);
        }
    }

    const bool turned = PaintsTurned(rotation, mirror, reduction);
    MonoBitmap bmp;
    if (turned) {
        bmp = PaintModulesTurned(modules.data(), width, rows, module, rowHeight, rotation);
        if (bmp.isNull())
            return call.fail(EngineError::OutOfMemory, EngineText::OutOfMemory);
    } else {
        bmp = MonoBitmap(static_cast<int>(pixelWidth), static_cast<int>(pixelHeight), true);
        if (bmp.isNull())
            return call.fail(EngineError::OutOfMemory, EngineText::OutOfMemory);
        PaintModules(bmp, modules.data(), width, rows, module, rowHeight);
        ReduceBarWidth(bmp.bits(), bmp.width(), bmp.height(), bmp.rowWords(), module, rowHeight,
                       reduction, false);
    }

    if (symbolOut) {
        symbolOut->rows = rows;
        symbolOut->columns = columns;
        symbolOut->level = level;
        symbolOut->width = width;
        symbolOut->codewords = cw;
        symbolOut->modules = std::move(modules);
    }
    return turned ? std::move(bmp) : call.finish(std::move(bmp), rotation, mirror);
}

// ---------------------------------------------------------------------------
// Entry points

MonoBitmap MakePdf417Bitmap(const char* data, int length, int rows, int columns, int level,
                            int rotation, int mirror, int module, int rowHeight, int truncated,
                            int reduction, int* status) {
    return EncodePdf417(reinterpret_cast<const std::uint8_t*>(data), length, &rows, &columns,
                        &level, rotation, mirror, module, rowHeight, truncated, reduction,
                        status);
}

int MeasurePdf417(BitmapSize* size, const char* data, int length, int rows, int columns,
                  int level, int rotation, int module, int rowHeight, int truncated,
                  int* status) {
    const MonoBitmap bmp = MakePdf417Bitmap(data, length, rows, columns, level, rotation, 0,
                                            module, rowHeight, truncated, 0, status);
    if (size) {
        size->width = bmp.isNull() ? 0 : bmp.width();
        size->height = bmp.isNull() ? 0 : bmp.height();
    }
    return bmp.isNull() ? 0 : 1;
}

int ComputePdf417Layout(const char* data, int length, int* rows, int* columns, int* level,
                        int rotation, int module, int rowHeight, int truncated, int* status) {
    int r = rows ? *rows : 0;
    int c = columns ? *columns : 0;
    int l = level ? *level : -1;
    EncodePdf417(reinterpret_cast<const std::uint8_t*>(data), length, &r, &c, &l, rotation, 0,
                 module, rowHeight, truncated, 0, status);
    if (rows)
        *rows = r;
    if (columns)
        *columns = c;
    if (level)
        *level = l;
    return 1;
}

}  // namespace barcode
