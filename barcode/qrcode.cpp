// QR Code model 2, versions 1 to 40.
#include "barcode/qrcode.h"

#include "barcode/bit_lines.h"
#include "barcode/frame.h"
#include "barcode/reedsolomon.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace barcode {

namespace {

using bitlines::Bit;
using bitlines::Count;
using bitlines::Down;
using bitlines::Line;
using bitlines::SetBit;
using bitlines::Up;
using bitlines::operator&;
using bitlines::operator|;
using bitlines::operator^;
using bitlines::operator~;

int g_codePage = 1252;

constexpr int kMaxBits = 23648;       // data capacity of version 40-L
constexpr int kMaxSegments = 2956;
constexpr int kMaxInput = 7089;       // numeric capacity of version 40-L

// Error-correction codewords per block and number of blocks, by level
// (L, M, Q, H) and version.
constexpr std::array<std::array<std::uint8_t, 40>, 4> kEccPerBlock = {{
    {7, 10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
}};
constexpr std::array<std::array<std::uint8_t, 40>, 4> kBlocks = {{
    {1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8, 9, 9, 10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {1, 1, 2, 2, 4, 4, 6, 6, 8, 8, 8, 10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {1, 1, 2, 4, 4, 4, 5, 6, 8, 8, 11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
}};

// Character-count widths by mode and version group.
constexpr int kCountBits[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
constexpr int kModeIndicator[4] = {1, 2, 4, 8};

// Codeword count (data + error correction) of a version.
int TotalCodewords(int version) {
    int modules = (16 * version + 128) * version + 64;
    if (version >= 2) {
        const int align = version / 7 + 2;
        modules -= (25 * align - 10) * align - 55;
        if (version >= 7)
            modules -= 36;
    }
    return modules / 8;
}

std::vector<int> AlignmentPositions(int version) {
    if (version == 1)
        return {};
    const int count = version / 7 + 2;
    const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
    std::vector<int> pos(static_cast<std::size_t>(count));
    pos[0] = 6;
    for (int i = count - 1, p = version * 4 + 10; i >= 1; --i, p -= step)
        pos[std::size_t(i)] = p;
    return pos;
}

int AlnumValue(std::uint8_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    switch (c) {
    case ' ': return 36;
    case '$': return 37;
    case '%': return 38;
    case '*': return 39;
    case '+': return 40;
    case '-': return 41;
    case '.': return 42;
    case '/': return 43;
    case ':': return 44;
    default: return -1;
    }
}

bool IsKanjiPair(std::uint8_t a, std::uint8_t b) {
    if (b < 0x40)
        return false;
    if (a >= 0x81 && a <= 0x9F)
        return b <= 0xFC;
    if (a >= 0xE0 && a <= 0xEA)
        return b <= 0xFC;
    if (a == 0xEB)
        return b < 0xC0;
    return false;
}

int KanjiValue(std::uint8_t a, std::uint8_t b) {
    const int code = (a << 8) | b;
    const int v = code <= 0x9FFC ? code - 0x8140 : code - 0xC140;
    return (v >> 8) * 0xC0 + (v & 0xFF);
}

int SegCost(const QrSegment& s, int group) {
    return QrSegmentBits(s.mode, s.length, group);
}

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& bits) : bits_(bits) {}
    void put(int value, int count) {
        if (int(bits_.size()) + count > kMaxBits) {
            overflow_ = true;
            return;
        }
        for (int i = count - 1; i >= 0; --i)
            bits_.push_back(std::uint8_t((value >> i) & 1));
    }
    bool overflow() const { return overflow_; }

private:
    std::vector<std::uint8_t>& bits_;
    bool overflow_ = false;
};

const ReedSolomonEncoder& QrReedSolomon(int ecc) {
    static const GaloisField field(8, 0x11D);
    return SharedReedSolomonEncoder(field, ecc, 0);
}

// Module matrix of one symbol: function flags and dark modules, row major.
struct Matrix {
    int n = 0;
    std::vector<std::uint8_t> func;
    std::vector<std::uint8_t> dark;
    void init(int size) {
        n = size;
        func.assign(std::size_t(n) * n, 0);
        dark.assign(std::size_t(n) * n, 0);
    }
    bool isFunc(int x, int y) const { return func[std::size_t(y) * n + x] != 0; }
    void setFunc(int x, int y, bool d) {
        func[std::size_t(y) * n + x] = 1;
        dark[std::size_t(y) * n + x] = d ? 1 : 0;
    }
};

void DrawFinder(Matrix& m, int cx, int cy) {
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            const int x = cx + dx;
            const int y = cy + dy;
            if (x < 0 || y < 0 || x >= m.n || y >= m.n)
                continue;
            const int dist = std::max(std::abs(dx), std::abs(dy));
            m.setFunc(x, y, dist != 2 && dist != 4);
        }
}

int FormatBits(int level, int mask) {
    static constexpr int kLevelBits[4] = {1, 0, 3, 2};
    const int data = (kLevelBits[level] << 3) | mask;
    int rem = data;
    for (int i = 0; i < 10; ++i)
        rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    return ((data << 10) | (rem & 0x3FF)) ^ 0x5412;
}

void DrawFormat(Matrix& m, int level, int mask) {
    const int bits = FormatBits(level, mask);
    const int n = m.n;
    auto bit = [&](int i) { return ((bits >> i) & 1) != 0; };
    for (int i = 0; i <= 5; ++i)
        m.setFunc(8, i, bit(i));
    m.setFunc(8, 7, bit(6));
    m.setFunc(8, 8, bit(7));
    m.setFunc(7, 8, bit(8));
    for (int i = 9; i < 15; ++i)
        m.setFunc(14 - i, 8, bit(i));
    for (int i = 0; i < 8; ++i)
        m.setFunc(n - 1 - i, 8, bit(i));
    for (int i = 8; i < 15; ++i)
        m.setFunc(8, n - 15 + i, bit(i));
    m.setFunc(8, n - 8, true);  // always dark
}

void DrawFunctionPatterns(Matrix& m, int version) {
    const int n = m.n;
    DrawFinder(m, 3, 3);
    DrawFinder(m, n - 4, 3);
    DrawFinder(m, 3, n - 4);
    const std::vector<int> align = AlignmentPositions(version);
    for (int ay : align)
        for (int ax : align) {
            if (m.isFunc(ax, ay))
                continue;  // overlaps a finder pattern
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    m.setFunc(ax + dx, ay + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
        }
    for (int i = 0; i < n; ++i) {
        if (!m.isFunc(6, i))
            m.setFunc(6, i, i % 2 == 0);
        if (!m.isFunc(i, 6))
            m.setFunc(i, 6, i % 2 == 0);
    }
    DrawFormat(m, 0, 0);  // reserves the format areas
    if (version >= 7) {
        int rem = version;
        for (int i = 0; i < 12; ++i)
            rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
        const int bits = (version << 12) | (rem & 0xFFF);
        for (int i = 0; i < 18; ++i) {
            const bool d = ((bits >> i) & 1) != 0;
            const int a = n - 11 + i % 3;
            const int b = i / 3;
            m.setFunc(a, b, d);
            m.setFunc(b, a, d);
        }
    }
}

bool MaskBit(int mask, int x, int y) {
    switch (mask) {
    case 0: return (x + y) % 2 == 0;
    case 1: return y % 2 == 0;
    case 2: return x % 3 == 0;
    case 3: return (x + y) % 3 == 0;
    case 4: return (x / 3 + y / 2) % 2 == 0;
    case 5: return x * y % 2 + x * y % 3 == 0;
    case 6: return (x * y % 2 + x * y % 3) % 2 == 0;
    default: return ((x + y) % 2 + x * y % 3) % 2 == 0;
    }
}

// Mask scoring on whole lines: a row or a column of the matrix is a string
// of bits, module i at bit i + kLinePad counted from the low end of word 0
// (dark = 1), with at least kLinePad light bits on either side, so that the
// rules below are word-wide shifts and masks instead of a walk over modules.
constexpr int kLinePad = 4;
constexpr int kMaxLineWords = 3;  // 177 modules and both pads

// Rules 1 and 3 of one line; `valid` marks the modules of the line.
// Bits set in a line: with the population-count instruction where the
// caller was compiled for it (Hw), otherwise by shifts and masks.
template <int W, bool Hw>
[[gnu::always_inline]] inline int LinePopcount(const Line<W>& a) {
    if constexpr (Hw) {
        int c = 0;
        for (int j = 0; j < W; ++j)
            c += __builtin_popcountll(a.w[j]);
        return c;
    } else {
        return Count(a);
    }
}

template <int W, bool Hw = false>
[[gnu::always_inline]] inline int LinePenalty(const Line<W>& dark, const Line<W>& valid) {
    // Rule 1: a run of five or more (L modules) scores L - 2. `five` marks
    // every module that starts five equal ones: L - 4 of them per run, in one
    // group per run.
    const Line<W> same = ~(dark ^ Down(dark, 1)) & valid & Down(valid, 1);
    const Line<W> five = same & Down(same, 1) & Down(same, 2) & Down(same, 3);
    int penalty = LinePopcount<W, Hw>(five) + 2 * LinePopcount<W, Hw>(five & ~Up(five, 1));
    // Rule 3: dark-light-dark-dark-dark-light-dark with a light module
    // before and after it and three more light ones on at least one side
    // (the outside counts as light).
    const Line<W> light = ~dark;
    const Line<W> core = dark & Down(light, 1) & Down(dark, 2) & Down(dark, 3) & Down(dark, 4) &
                         Down(light, 5) & Down(dark, 6) & Up(light, 1) & Down(light, 7);
    const Line<W> before = Up(light, 2) & Up(light, 3) & Up(light, 4);
    const Line<W> after = Down(light, 8) & Down(light, 9) & Down(light, 10);
    penalty += 40 * LinePopcount<W, Hw>(core & (before | after));
    return penalty;
}

// Penalty of a matrix given as n rows and the same matrix as n columns.
template <int W, bool Hw = false>
[[gnu::always_inline]] inline int MatrixPenalty(const Line<W>* rows, const Line<W>* cols, int n) {
    Line<W> valid{};
    for (int i = 0; i < n; ++i)
        SetBit(valid, i + kLinePad, true);
    int penalty = 0;
    int dark = 0;
    for (int i = 0; i < n; ++i) {
        penalty += LinePenalty<W, Hw>(rows[i], valid) + LinePenalty<W, Hw>(cols[i], valid);
        dark += LinePopcount<W, Hw>(rows[i]);
    }
    // Rule 2: 2 x 2 blocks of one colour.
    for (int y = 0; y + 1 < n; ++y) {
        const Line<W> vertical = ~(rows[y] ^ rows[y + 1]) & valid;
        const Line<W> horizontal = ~(rows[y] ^ Down(rows[y], 1));
        penalty += 3 * LinePopcount<W, Hw>(vertical & Down(vertical, 1) & horizontal);
    }
    // Rule 4: balance of light and dark.
    const int l = (n * n - dark) * 100 / (n * n);
    penalty += 10 * (std::abs(50 - l) / 5);
    return penalty;
}

template <int W>
int BytePenalty(const std::uint8_t* dark, int n) {
    std::vector<Line<W>> rows(static_cast<std::size_t>(n), Line<W>{});
    std::vector<Line<W>> cols(static_cast<std::size_t>(n), Line<W>{});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (dark[std::size_t(y) * n + x]) {
                SetBit(rows[std::size_t(y)], x + kLinePad, true);
                SetBit(cols[std::size_t(x)], y + kLinePad, true);
            }
    return MatrixPenalty(rows.data(), cols.data(), n);
}

// Mask patterns as lines: row y of mask m is kMaskLines.row[m][y % 12] (the
// patterns repeat every 12 modules both ways) and column x is
// kMaskLines.col[m][x % 12].
struct MaskLines {
    Line<kMaxLineWords> row[8][12];
    Line<kMaxLineWords> col[8][12];
};

const MaskLines& QrMaskLines() {
    static const MaskLines lines = [] {
        MaskLines t{};
        for (int m = 0; m < 8; ++m)
            for (int k = 0; k < 12; ++k)
                for (int i = 0; i + kLinePad < 64 * kMaxLineWords; ++i) {
                    SetBit(t.row[m][k], i + kLinePad, MaskBit(m, i, k));
                    SetBit(t.col[m][k], i + kLinePad, MaskBit(m, k, i));
                }
        return t;
    }();
    return lines;
}

// Modules of the format information, in DrawFormat's order: bit i of the
// format word goes to both places of entry i.
struct FormatPlace {
    int x1, y1, x2, y2;
};

std::array<FormatPlace, 15> FormatPlaces(int n) {
    std::array<FormatPlace, 15> p{};
    for (int i = 0; i < 15; ++i) {
        int x1, y1, x2, y2;
        if (i <= 5) {
            x1 = 8;
            y1 = i;
        } else if (i == 6) {
            x1 = 8;
            y1 = 7;
        } else if (i == 7) {
            x1 = 8;
            y1 = 8;
        } else if (i == 8) {
            x1 = 7;
            y1 = 8;
        } else {
            x1 = 14 - i;
            y1 = 8;
        }
        if (i < 8) {
            x2 = n - 1 - i;
            y2 = 8;
        } else {
            x2 = 8;
            y2 = n - 15 + i;
        }
        p[std::size_t(i)] = {x1, y1, x2, y2};
    }
    return p;
}

// What every symbol of one version shares: the function patterns (with the
// format areas reserved), the place of every other module in the order the
// codeword bits fill them, and the same modules as lines for the scoring.
struct QrLayout {
    struct Place {
        std::uint8_t x, y;
    };
    int n = 0;  // modules a side
    std::vector<Place> places;
    std::vector<Line<kMaxLineWords>> fixedRow, fixedCol;  // dark function modules
    std::vector<Line<kMaxLineWords>> openRow, openCol;    // modules the mask applies to
};

std::unique_ptr<QrLayout> BuildLayout(int version) {
    auto layout = std::make_unique<QrLayout>();
    QrLayout& l = *layout;
    const int n = 4 * version + 17;
    l.n = n;
    Matrix m;
    m.init(n);
    DrawFunctionPatterns(m, version);
    for (int right = n - 1; right >= 1; right -= 2) {
        if (right == 6)
            right = 5;
        const bool upward = ((right + 1) & 2) == 0;
        for (int vert = 0; vert < n; ++vert)
            for (int j = 0; j < 2; ++j) {
                const int x = right - j;
                const int y = upward ? n - 1 - vert : vert;
                if (!m.isFunc(x, y))
                    l.places.push_back({std::uint8_t(x), std::uint8_t(y)});
            }
    }
    const std::size_t count = std::size_t(n);
    l.fixedRow.assign(count, {});
    l.fixedCol.assign(count, {});
    l.openRow.assign(count, {});
    l.openCol.assign(count, {});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const std::size_t i = std::size_t(y) * count + std::size_t(x);
            if (!m.func[i]) {
                SetBit(l.openRow[std::size_t(y)], x + kLinePad, true);
                SetBit(l.openCol[std::size_t(x)], y + kLinePad, true);
            } else if (m.dark[i]) {
                SetBit(l.fixedRow[std::size_t(y)], x + kLinePad, true);
                SetBit(l.fixedCol[std::size_t(x)], y + kLinePad, true);
            }
        }
    return layout;
}

// The layout of a version (1 to 40), made once on first use from any thread.
const QrLayout& LayoutOf(int version) {
    static std::array<std::unique_ptr<QrLayout>, 40> layouts;
    static std::array<std::once_flag, 40> made;
    const std::size_t v = std::size_t(version - 1);
    std::call_once(made[v], [&] { layouts[v] = BuildLayout(version); });
    return *layouts[v];
}

// Scores the eight masks over the symbol held as lines (the codeword bits
// `stream` placed in the layout) and returns the chosen one (lowest penalty,
// the lower mask on a tie) with its masked modules, row by row, in `out`.
template <int W, bool Hw>
[[gnu::always_inline]] inline int ChooseMask(const QrLayout& layout, const std::vector<std::uint8_t>& stream,
                                             int level, int penalties[8], std::vector<std::uint8_t>& out) {
    const int n = layout.n;
    const std::size_t count = std::size_t(n);
    std::vector<Line<W>> lines(4 * count, Line<W>{});  // data rows, data columns, symbol rows, symbol columns
    Line<W>* dataRow = lines.data();
    Line<W>* dataCol = dataRow + count;
    Line<W>* rows = dataCol + count;
    Line<W>* cols = rows + count;
    const Line<kMaxLineWords>* fixedRow = layout.fixedRow.data();
    const Line<kMaxLineWords>* fixedCol = layout.fixedCol.data();
    const Line<kMaxLineWords>* openRow = layout.openRow.data();
    const Line<kMaxLineWords>* openCol = layout.openCol.data();
    // The dark codeword bits, in placement order; the modules after the last
    // codeword (the remainder bits) stay light.
    const std::size_t placed = std::min(stream.size() * 8, layout.places.size());
    for (std::size_t k = 0; k < placed; ++k) {
        if (!((stream[k >> 3] >> (7 - (k & 7))) & 1))
            continue;
        const QrLayout::Place p = layout.places[k];
        const int rowAt = p.x + kLinePad, colAt = p.y + kLinePad;
        dataRow[p.y].w[W == 1 ? 0 : rowAt >> 6] |= std::uint64_t(1) << (rowAt & 63);
        dataCol[p.x].w[W == 1 ? 0 : colAt >> 6] |= std::uint64_t(1) << (colAt & 63);
    }
    const MaskLines& masks = QrMaskLines();
    const std::array<FormatPlace, 15> formatPlaces = FormatPlaces(n);
    auto build = [&](int mask) {
        for (int i = 0; i < n; ++i) {
            const Line<kMaxLineWords>& mr = masks.row[mask][i % 12];
            const Line<kMaxLineWords>& mc = masks.col[mask][i % 12];
            for (int j = 0; j < W; ++j) {
                rows[i].w[j] = ((dataRow[i].w[j] ^ mr.w[j]) & openRow[i].w[j]) | fixedRow[i].w[j];
                cols[i].w[j] = ((dataCol[i].w[j] ^ mc.w[j]) & openCol[i].w[j]) | fixedCol[i].w[j];
            }
        }
        const int bits = FormatBits(level, mask);
        for (int i = 0; i < 15; ++i) {
            const bool on = ((bits >> i) & 1) != 0;
            const FormatPlace& p = formatPlaces[std::size_t(i)];
            SetBit(rows[p.y1], p.x1 + kLinePad, on);
            SetBit(cols[p.x1], p.y1 + kLinePad, on);
            SetBit(rows[p.y2], p.x2 + kLinePad, on);
            SetBit(cols[p.x2], p.y2 + kLinePad, on);
        }
    };
    int bestMask = 0;
    int bestPenalty = 0;
    for (int mask = 0; mask < 8; ++mask) {
        build(mask);
        const int p = MatrixPenalty<W, Hw>(rows, cols, n);
        penalties[mask] = p;
        if (mask == 0 || p < bestPenalty) {
            bestPenalty = p;
            bestMask = mask;
        }
    }
    build(bestMask);
    out.resize(count * count);
    for (int y = 0; y < n; ++y) {
        std::uint8_t* o = out.data() + std::size_t(y) * count;
        for (int x = 0; x < n; ++x) {
            const int i = x + kLinePad;
            o[x] = std::uint8_t((rows[y].w[i >> 6] >> (i & 63)) & 1u);
        }
    }
    return bestMask;
}

// The mask choice for processors with and without the population-count
// instruction, picked once at run time.
template <int W>
int ChooseMaskPlain(const QrLayout& layout, const std::vector<std::uint8_t>& stream, int level, int penalties[8],
                    std::vector<std::uint8_t>& out) {
    return ChooseMask<W, false>(layout, stream, level, penalties, out);
}

#if defined(__x86_64__) || defined(__i386__)
template <int W>
[[gnu::target("popcnt")]] int ChooseMaskPopcnt(const QrLayout& layout, const std::vector<std::uint8_t>& stream,
                                               int level, int penalties[8], std::vector<std::uint8_t>& out) {
    return ChooseMask<W, true>(layout, stream, level, penalties, out);
}

template <int W>
int ChooseMaskFor(const QrLayout& layout, const std::vector<std::uint8_t>& stream, int level, int penalties[8],
                  std::vector<std::uint8_t>& out) {
    static const bool popcnt = __builtin_cpu_supports("popcnt");
    return popcnt ? ChooseMaskPopcnt<W>(layout, stream, level, penalties, out)
                  : ChooseMaskPlain<W>(layout, stream, level, penalties, out);
}
#else
// Elsewhere the compiler's own population count is used as it stands.
template <int W>
int ChooseMaskFor(const QrLayout& layout, const std::vector<std::uint8_t>& stream, int level, int penalties[8],
                  std::vector<std::uint8_t>& out) {
    return ChooseMask<W, true>(layout, stream, level, penalties, out);
}
#endif

}  // namespace

void SetEngineCodePage(int codePage) {
    g_codePage = codePage;
}

int EngineCodePage() {
    return g_codePage;
}

int QrSegmentBits(QrSegmentMode mode, int length, int group) {
    const int m = int(mode);
    int data = 0;
    switch (mode) {
    case QrSegmentMode::Numeric:
        data = 10 * (length / 3) + (length % 3 == 1 ? 4 : length % 3 == 2 ? 7 : 0);
        break;
    case QrSegmentMode::Alphanumeric: data = 11 * (length / 2) + 6 * (length % 2); break;
    case QrSegmentMode::Byte: data = 8 * length; break;
    case QrSegmentMode::Kanji: data = 13 * (length / 2); break;
    }
    return 4 + kCountBits[m][group] + data;
}

int QrDataCodewords(int version, int level) {
    const int v = version - 1;
    return TotalCodewords(version) - kEccPerBlock[std::size_t(level)][std::size_t(v)] *
                                         kBlocks[std::size_t(level)][std::size_t(v)];
}

bool SplitQrSegments(const std::uint8_t* data, int length, int group, bool kanji,
                     std::vector<QrSegment>& seg, std::vector<std::uint8_t>& bits) {
    seg.clear();
    bits.clear();
    if (length > kMaxInput)
        return false;
    // First split: consecutive characters of one mode.
    for (int i = 0; i < length;) {
        QrSegmentMode mode;
        int step = 1;
        if (kanji && i + 1 < length && IsKanjiPair(data[i], data[i + 1])) {
            mode = QrSegmentMode::Kanji;
            step = 2;
        } else if (data[i] >= '0' && data[i] <= '9') {
            mode = QrSegmentMode::Numeric;
        } else if (AlnumValue(data[i]) >= 0) {
            mode = QrSegmentMode::Alphanumeric;
        } else {
            mode = QrSegmentMode::Byte;
        }
        if (!seg.empty() && seg.back().mode == mode) {
            seg.back().length += step;
        } else {
            if (int(seg.size()) >= kMaxSegments)
                return false;
            seg.push_back({mode, step});
        }
        i += step;
    }

    auto cost = [&](int i) { return SegCost(seg[std::size_t(i)], group); };
    auto costOf = [&](QrSegmentMode m, int len) { return QrSegmentBits(m, len, group); };
    auto isMode = [&](int i, QrSegmentMode m) {
        return i >= 0 && i < int(seg.size()) && seg[std::size_t(i)].mode == m;
    };
    auto len = [&](int i) { return seg[std::size_t(i)].length; };
    auto erase = [&](int i) { seg.erase(seg.begin() + i); };

    // First merge pass: numeric/alphanumeric neighbours.
    for (int i = 0; i + 1 < int(seg.size());) {
        const QrSegmentMode a = seg[std::size_t(i)].mode;
        const QrSegmentMode b = seg[std::size_t(i + 1)].mode;
        const bool pair = (a == QrSegmentMode::Numeric && b == QrSegmentMode::Alphanumeric) ||
                          (a == QrSegmentMode::Alphanumeric && b == QrSegmentMode::Numeric);
        if (!pair) {
            ++i;
            continue;
        }
        const int o = costOf(QrSegmentMode::Alphanumeric, len(i) + len(i + 1));
        if (o >= cost(i) + cost(i + 1)) {
            ++i;
            continue;
        }
        int d = 0;
        if (isMode(i - 1, QrSegmentMode::Byte)) {
            d = costOf(QrSegmentMode::Byte, len(i - 1) + len(i)) + cost(i + 1);
            if (d > o + costOf(QrSegmentMode::Byte, len(i - 1)))
                d = 0;
        }
        int t = 0;
        if (isMode(i + 2, QrSegmentMode::Byte)) {
            t = costOf(QrSegmentMode::Byte, len(i + 1) + len(i + 2)) + cost(i);
            if (t > o + costOf(QrSegmentMode::Byte, len(i + 2)))
                t = 0;
        }
        if (d == 0 && t == 0) {
            seg[std::size_t(i)].mode = QrSegmentMode::Alphanumeric;
            seg[std::size_t(i)].length += len(i + 1);
            erase(i + 1);
            if (isMode(i + 1, QrSegmentMode::Alphanumeric)) {
                seg[std::size_t(i)].length += len(i + 1);
                erase(i + 1);
            }
            if (isMode(i - 1, QrSegmentMode::Alphanumeric)) {
                seg[std::size_t(i - 1)].length += len(i);
                erase(i);
            }
        } else if (d != 0 && (t == 0 || d < t)) {
            seg[std::size_t(i - 1)].length += len(i);
            erase(i);
        } else {
            seg[std::size_t(i + 2)].length += len(i + 1);
            erase(i + 1);
        }
    }

    // Second merge pass: neighbours that cost less as one byte segment.
    const int byteHeader = 4 + kCountBits[2][group];
    for (int j = 0; j + 1 < int(seg.size());) {
        int w = costOf(QrSegmentMode::Byte, len(j) + len(j + 1));
        const bool before = isMode(j - 1, QrSegmentMode::Byte);
        const bool after = isMode(j + 2, QrSegmentMode::Byte);
        if (before)
            w -= byteHeader;
        if (after)
            w -= byteHeader;
        if (w < cost(j) + cost(j + 1)) {
            int start = before ? j - 1 : j;
            int end = after ? j + 2 : j + 1;
            int total = 0;
            for (int k = start; k <= end; ++k)
                total += len(k);
            seg[std::size_t(start)] = {QrSegmentMode::Byte, total};
            seg.erase(seg.begin() + start + 1, seg.begin() + end + 1);
            j = start > 0 ? start - 1 : start;
        } else {
            ++j;
        }
    }

    // Bit stream.
    BitWriter out(bits);
    int pos = 0;
    for (const QrSegment& s : seg) {
        const int m = int(s.mode);
        out.put(kModeIndicator[m], 4);
        out.put(s.mode == QrSegmentMode::Kanji ? s.length / 2 : s.length, kCountBits[m][group]);
        if (s.length >= (1 << kCountBits[m][group]) * (s.mode == QrSegmentMode::Kanji ? 2 : 1))
            return false;  // the count does not fit its field
        const std::uint8_t* p = data + pos;
        switch (s.mode) {
        case QrSegmentMode::Numeric: {
            int i = 0;
            for (; i + 3 <= s.length; i += 3)
                out.put((p[i] - '0') * 100 + (p[i + 1] - '0') * 10 + (p[i + 2] - '0'), 10);
            if (s.length - i == 2)
                out.put((p[i] - '0') * 10 + (p[i + 1] - '0'), 7);
            else if (s.length - i == 1)
                out.put(p[i] - '0', 4);
            break;
        }
        case QrSegmentMode::Alphanumeric: {
            int i = 0;
            for (; i + 2 <= s.length; i += 2)
                out.put(AlnumValue(p[i]) * 45 + AlnumValue(p[i + 1]), 11);
            if (i < s.length)
                out.put(AlnumValue(p[i]), 6);
            break;
        }
        case QrSegmentMode::Byte:
            for (int i = 0; i < s.length; ++i)
                out.put(p[i], 8);
            break;
        case QrSegmentMode::Kanji:
            for (int i = 0; i + 1 < s.length; i += 2)
                out.put(KanjiValue(p[i], p[i + 1]), 13);
            break;
        }
        if (out.overflow())
            return false;
        pos += s.length;
    }
    return true;
}

int QrMaskPenalty(const std::uint8_t* dark, int n) {
    if (!dark || n < 1 || n > 177)
        return -1;
    if (n + 2 * kLinePad <= 64)
        return BytePenalty<1>(dark, n);
    if (n + 2 * kLinePad <= 128)
        return BytePenalty<2>(dark, n);
    return BytePenalty<3>(dark, n);
}

MonoBitmap EncodeQr(const std::uint8_t* data, int length, int level, int module, int rotation,
                    int mirror, int reduction, int* status, QrSymbol* symbolOut) {
    EngineCall call(status);
    call.appendCaption("QR Code");
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270)
        return call.fail(EngineError::BadRotation, EngineText::BadRotation);
    if (module < 1)
        return call.fail(EngineError::ModuleTooSmall, EngineText::ModuleTooSmall);
    if (level < 0 || level > 3)
        return call.fail(EngineError::BadErrorCorrectionLevel, EngineText::BadQrLevel);
    if (!data || length <= 0)
        return call.fail(EngineError::LengthOutOfRange, EngineText::LengthOutOfRange);

    const bool kanji = g_codePage == 932;
    std::vector<QrSegment> segments;
    std::vector<std::uint8_t> bits;
    int version = 0;
    for (int group = 0; group < 3 && version == 0; ++group) {
        if (!SplitQrSegments(data, length, group, kanji, segments, bits))
            continue;
        const int need = (int(bits.size()) + 7) / 8;
        const int first = group == 0 ? 1 : group == 1 ? 10 : 27;
        const int last = group == 0 ? 9 : group == 1 ? 26 : 40;
        for (int v = first; v <= last; ++v)
            if (QrDataCodewords(v, level) >= need) {
                version = v;
                break;
            }
    }
    if (version == 0)
        return call.fail(EngineError::LengthOutOfRange, EngineText::LengthOutOfRange);

    // Terminator, byte completion and pad codewords.
    const int dataCw = QrDataCodewords(version, level);
    const int capacity = dataCw * 8;
    const int terminator = std::min(4, capacity - int(bits.size()));
    bits.insert(bits.end(), std::size_t(terminator), 0);
    while (bits.size() % 8)
        bits.push_back(0);
    std::vector<std::uint8_t> codewords;
    codewords.reserve(std::size_t(TotalCodewords(version)));
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        int v = 0;
        for (int b = 0; b < 8; ++b)
            v = (v << 1) | bits[i + std::size_t(b)];
        codewords.push_back(std::uint8_t(v));
    }
    for (int pad = 0; int(codewords.size()) < dataCw; pad ^= 1)
        codewords.push_back(pad ? 17 : 236);

    // Blocks, error correction and interleaving.
    const int total = TotalCodewords(version);
    const int blocks = kBlocks[std::size_t(level)][std::size_t(version - 1)];
    const int ecc = kEccPerBlock[std::size_t(level)][std::size_t(version - 1)];
    const int shortBlocks = blocks - total % blocks;
    const int shortData = total / blocks - ecc;
    const ReedSolomonEncoder& rs = QrReedSolomon(ecc);
    std::vector<std::vector<std::uint8_t>> dataBlocks(static_cast<std::size_t>(blocks));
    std::vector<std::vector<std::uint8_t>> eccBlocks(static_cast<std::size_t>(blocks));
    for (int b = 0, offset = 0; b < blocks; ++b) {
        const int n = shortData + (b >= shortBlocks ? 1 : 0);
        dataBlocks[std::size_t(b)].assign(codewords.begin() + offset,
                                          codewords.begin() + offset + n);
        eccBlocks[std::size_t(b)].resize(std::size_t(ecc));
        rs.encode(dataBlocks[std::size_t(b)].data(), n, eccBlocks[std::size_t(b)].data());
        offset += n;
    }
    std::vector<std::uint8_t> stream;
    stream.reserve(std::size_t(total));
    for (int i = 0; i <= shortData; ++i)
        for (int b = 0; b < blocks; ++b)
            if (i < int(dataBlocks[std::size_t(b)].size()))
                stream.push_back(dataBlocks[std::size_t(b)][std::size_t(i)]);
    for (int i = 0; i < ecc; ++i)
        for (int b = 0; b < blocks; ++b)
            stream.push_back(eccBlocks[std::size_t(b)][std::size_t(i)]);

    // Placement and the mask choice: lowest penalty, the lower mask on a tie.
    const int n = 4 * version + 17;
    const QrLayout& layout = LayoutOf(version);
    std::vector<std::uint8_t> trial;
    int penalties[8] = {};
    const int bestMask = n + 2 * kLinePad <= 64    ? ChooseMaskFor<1>(layout, stream, level, penalties, trial)
                         : n + 2 * kLinePad <= 128 ? ChooseMaskFor<2>(layout, stream, level, penalties, trial)
                                                   : ChooseMaskFor<3>(layout, stream, level, penalties, trial);

    // Bitmap.
    const bool turned = PaintsTurned(rotation, mirror, reduction);
    MonoBitmap bmp = turned ? DrawModuleMatrixTurned(call, trial.data(), n, module, rotation)
                            : DrawModuleMatrix(call, trial.data(), n, module, reduction);
    if (bmp.isNull())
        return bmp;
    if (symbolOut) {
        symbolOut->version = version;
        symbolOut->level = level;
        symbolOut->mask = bestMask;
        std::copy(penalties, penalties + 8, symbolOut->penalties);
        symbolOut->size = n;
        symbolOut->segments = segments;
        symbolOut->codewords = stream;
        symbolOut->dark = trial;
    }
    return turned ? std::move(bmp) : call.finish(std::move(bmp), rotation, mirror);
}

MonoBitmap MakeQrBitmap(const char* data, int length, int level, int module, int rotation,
                        int mirror, int reduction, int* status) {
    return EncodeQr(reinterpret_cast<const std::uint8_t*>(data), length, level, module, rotation,
                    mirror, reduction, status);
}

int MeasureQr(BitmapSize* size, const char* data, int length, int level, int module,
              int rotation, int* status) {
    const MonoBitmap bmp = MakeQrBitmap(data, length, level, module, rotation, 0, 0, status);
    if (size) {
        size->width = bmp.isNull() ? 0 : bmp.width();
        size->height = bmp.isNull() ? 0 : bmp.height();
    }
    return bmp.isNull() ? 0 : 1;
}

}  // namespace barcode
