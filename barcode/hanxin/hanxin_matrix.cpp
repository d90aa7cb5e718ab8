// Han Xin Code symbol: function patterns, structural information, data
// placement, masking and the C entry points.
#include "barcode/hanxin/hanxin.h"

#include "barcode/bit_lines.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace mx::hanxin {

namespace {

// Longest data accepted before any work: more than the largest symbol holds
// in its densest mode.
constexpr int kMaxInputBytes = 10000;

// Extent of a corner region: finder (7) + separator (1) + structural
// information (1).
constexpr int kCorner = 9;

void SetModule(std::vector<std::uint8_t>& m, int side, int r, int c, bool dark) {
    m[std::size_t(r) * std::size_t(side) + std::size_t(c)] =
        std::uint8_t(kFunction | (dark ? kDark : 0));
}

// Sets a module of the alignment patterns unless it lies outside the symbol
// or is taken already: finder patterns, separators, structural information
// and the patterns drawn before win.
void SetIfFree(std::vector<std::uint8_t>& m, int side, int r, int c, bool dark) {
    if (r < 0 || c < 0 || r >= side || c >= side)
        return;
    if (m[std::size_t(r) * std::size_t(side) + std::size_t(c)] == 0)
        SetModule(m, side, r, c, dark);
}

// One finder pattern: nested squares of 7, 6, 5, 4 and 3 modules, dark and
// light in turn, sharing the corner at local (0, 0). The local axes run away
// from that corner.
bool FinderDark(int i, int j) {
    const int d = i < j ? i : j;
    return d == 0 || d == 2 || d >= 4;
}

// Assistant alignment pattern: a dark module in a light 3 x 3 square.
void PlaceAssistant(std::vector<std::uint8_t>& m, int side, int r, int c) {
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
            SetIfFree(m, side, r + dr, c + dc, dr == 0 && dc == 0);
}

// One node of the alignment pattern at (r, c): a dark line from the node
// leftwards over width + 1 modules and one downwards over height modules,
// each with a light line on its lower / left side, offset by one module.
void PlaceAlignmentNode(std::vector<std::uint8_t>& m, int side, int r, int c, int width,
                        int height) {
    for (int i = 0; i <= width; ++i) {
        SetIfFree(m, side, r, c - i, true);
        SetIfFree(m, side, r + 1, c - i - 1, false);
    }
    for (int i = 1; i < height; ++i) {
        SetIfFree(m, side, r + i, c, true);
        SetIfFree(m, side, r + i + 1, c - 1, false);
    }
}

}  // namespace

std::vector<int> AlignmentBoundaries(int version) {
    std::vector<int> lines;
    const int side = SideOfVersion(version);
    const AlignmentParams a = AlignmentOf(version);
    if (side == 0 || a.m == 0)
        return lines;
    for (int i = 0; i <= a.m; ++i)
        lines.push_back(i * a.k);
    lines.push_back(side - 1);
    return lines;
}

std::vector<std::uint8_t> FunctionLayout(int version) {
    const int n = SideOfVersion(version);
    if (n == 0)
        return {};
    std::vector<std::uint8_t> m(std::size_t(n) * std::size_t(n), 0);

    // Corner regions (finder, separator, structural information): reserved
    // light first, then the finder patterns. Three of them have their
    // corner at the symbol's corner; the bottom-left one turns its corner to
    // the inside of the symbol (up and right).
    for (int r = 0; r < kCorner; ++r)
        for (int c = 0; c < kCorner; ++c) {
            SetModule(m, n, r, c, false);
            SetModule(m, n, r, n - 1 - c, false);
            SetModule(m, n, n - 1 - r, c, false);
            SetModule(m, n, n - 1 - r, n - 1 - c, false);
        }
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) {
            const bool dark = FinderDark(i, j);
            SetModule(m, n, i, j, dark);                  // top left
            SetModule(m, n, i, n - 1 - j, dark);          // top right
            SetModule(m, n, n - 1 - i, n - 1 - j, dark);  // bottom right
            SetModule(m, n, n - 7 + i, 6 - j, dark);      // bottom left, corner inside
        }

    const AlignmentParams a = AlignmentOf(version);
    if (a.m == 0)
        return m;
    const std::vector<int> lines = AlignmentBoundaries(version);
    const int count = int(lines.size());
    // Region size after boundary i.
    auto span = [&](int i) { return i < a.m ? a.k : a.r - 1; };

    // Assistant alignment patterns on the edges: on the left edge (rows from
    // the top) and the bottom edge (columns from the right) at boundaries i
    // with i + m odd, on the right and the top edge at odd boundaries.
    for (int i = 0; i < count; ++i) {
        if ((i + a.m) % 2 == 1)
            PlaceAssistant(m, n, lines[std::size_t(i)], 0);
        if (i % 2 == 1)
            PlaceAssistant(m, n, lines[std::size_t(i)], n - 1);
    }
    for (int i = 0; i < count; ++i) {
        const int c = n - 1 - lines[std::size_t(i)];
        if ((i + a.m) % 2 == 1)
            PlaceAssistant(m, n, n - 1, c);
        if (i % 2 == 1)
            PlaceAssistant(m, n, 0, c);
    }

    // Alignment pattern: nodes at the boundary crossings in a checkerboard,
    // row boundary i from the top and column boundary j from the right with
    // i + j even, except the top-right corner; rows from the top, within a
    // row from the right.
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < count; ++j) {
            if ((i + j) % 2 != 0 || (i == 0 && j == 0))
                continue;
            PlaceAlignmentNode(m, n, lines[std::size_t(i)], n - 1 - lines[std::size_t(j)], span(j),
                               span(i));
        }
    return m;
}

std::vector<std::uint8_t> StructuralInfoBits(int version, int level, int mask) {
    const int v = version + 20;
    const std::vector<std::uint8_t> nibbles{std::uint8_t((v >> 4) & 0xF), std::uint8_t(v & 0xF),
                                            std::uint8_t((((level - 1) & 3) << 2) | (mask & 3))};
    const std::vector<std::uint8_t> check = ReedSolomon16(nibbles, 4);
    std::vector<std::uint8_t> bits;
    bits.reserve(34);
    auto put = [&](int value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bits.push_back(std::uint8_t((value >> i) & 1));
    };
    for (std::uint8_t x : nibbles)
        put(x, 4);
    for (std::uint8_t x : check)
        put(x, 4);
    put(0, 6);  // unused, left 0
    return bits;
}

std::vector<std::pair<int, int>> StructuralInfoPositions(int version) {
    const int n = SideOfVersion(version);
    std::vector<std::pair<int, int>> pos;
    if (n == 0)
        return pos;
    pos.reserve(68);
    // First copy. Top left: bits 0-8 along row 8 from the left edge to the
    // corner module (8, 8), bits 9-16 up column 8. Top right: bits 17-25 down
    // column n - 9 to its corner module (8, n - 9), bits 26-33 along row 8 to
    // the right edge.
    for (int k = 0; k < 9; ++k)
        pos.emplace_back(8, k);
    for (int k = 1; k < 9; ++k)
        pos.emplace_back(8 - k, 8);
    for (int k = 0; k < 9; ++k)
        pos.emplace_back(k, n - 9);
    for (int k = 1; k < 9; ++k)
        pos.emplace_back(8, n - 9 + k);
    // Second copy: the first turned by 180 degrees, so bottom right then
    // bottom left.
    for (int k = 0; k < 34; ++k)
        pos.emplace_back(n - 1 - pos[std::size_t(k)].first, n - 1 - pos[std::size_t(k)].second);
    return pos;
}

bool MaskInverts(int mask, int r, int c) {
    const int i = r + 1;
    const int j = c + 1;
    switch (mask) {
    case 1:
        return (i + j) % 2 == 0;
    case 2:
        return ((i + j) % 3 + j % 3) % 2 == 0;
    case 3:
        return (i % j + j % i + i % 3 + j % 3) % 2 == 0;
    default:
        return false;
    }
}

namespace {

using barcode::bitlines::Count;
using barcode::bitlines::Down;
using barcode::bitlines::Line;
using barcode::bitlines::SetBit;
using barcode::bitlines::Up;
using barcode::bitlines::operator&;
using barcode::bitlines::operator|;
using barcode::bitlines::operator^;
using barcode::bitlines::operator~;

// Module k of a line sits at bit k + kPad, with light bits on either side
// that stand for the outside of the symbol.
constexpr int kPad = 4;

// Penalty of one row or column (dark = 1); `valid` marks its modules.
template <int W>
int LinePenalty(const Line<W>& dark, const Line<W>& valid) {
    // Runs of one colour, 4 per module from three modules on: `three` marks
    // each module that starts three equal ones, L - 2 of them in one group
    // per run of L.
    const Line<W> same = ~(dark ^ Down(dark, 1)) & valid & Down(valid, 1);
    const Line<W> three = same & Down(same, 1);
    int penalty = 4 * (Count(three) + 2 * Count(three & ~Up(three, 1)));
    // Finder-like sequences dark-light-dark-light-dark at 1:1:1:1:3
    // (1010111) or 3:1:1:1:1 (1110101) modules, with three light modules
    // before or after them; the symbol edge counts as light.
    const Line<W> light = ~dark;
    const Line<W> core = dark & Down(dark, 2) & Down(light, 3) & Down(dark, 4) & Down(dark, 6) &
                         (Down(dark, 1) ^ Down(dark, 5));
    const Line<W> before = Up(light, 1) & Up(light, 2) & Up(light, 3);
    const Line<W> after = Down(light, 7) & Down(light, 8) & Down(light, 9);
    penalty += 50 * Count(core & (before | after));
    return penalty;
}

template <int W>
int MatrixPenalty(const std::vector<std::uint8_t>& matrix, int side) {
    const std::size_t n = std::size_t(side);
    std::vector<Line<W>> rows(n, Line<W>{});
    std::vector<Line<W>> cols(n, Line<W>{});
    for (std::size_t r = 0; r < n; ++r) {
        const std::uint8_t* m = matrix.data() + r * n;
        for (std::size_t c = 0; c < n; ++c)
            if (m[c] & kDark) {
                SetBit(rows[r], int(c) + kPad, true);
                SetBit(cols[c], int(r) + kPad, true);
            }
    }
    Line<W> valid{};
    for (int k = 0; k < side; ++k)
        SetBit(valid, k + kPad, true);
    int penalty = 0;
    for (std::size_t k = 0; k < n; ++k)
        penalty += LinePenalty(rows[k], valid) + LinePenalty(cols[k], valid);
    return penalty;
}

}  // namespace

int MaskPenalty(const std::vector<std::uint8_t>& matrix, int side) {
    if (side <= 0 || matrix.size() != std::size_t(side) * std::size_t(side))
        return 0;
    const int bits = side + 2 * kPad;
    if (bits <= 64)
        return MatrixPenalty<1>(matrix, side);
    if (bits <= 128)
        return MatrixPenalty<2>(matrix, side);
    if (bits <= 192)
        return MatrixPenalty<3>(matrix, side);
    if (bits <= 256)
        return MatrixPenalty<4>(matrix, side);
    return -1;
}

namespace {

int CheckArguments(const std::uint8_t* data, int length, int level, int version) {
    if (length < 0 || (length > 0 && !data))
        return Result::BadArgument;
    if (length == 0)
        return Result::NoData;
    if (level < kMinLevel || level > kMaxLevel)
        return Result::BadLevel;
    if (version < 0 || version > kMaxVersion)
        return Result::BadVersion;
    if (length > kMaxInputBytes)
        return Result::DataTooLong;
    return Result::Ok;
}

// Whether the segments cover the data in order and each holds only
// characters of its mode.
bool SegmentsFit(const std::uint8_t* data, int length, const std::vector<Segment>& segments) {
    int next = 0;
    for (const Segment& seg : segments) {
        if (seg.begin != next || seg.length <= 0 || seg.length > length - next)
            return false;
        const std::uint8_t* p = data + seg.begin;
        const int len = seg.length;
        switch (seg.mode) {
        case Mode::Numeric:
            for (int i = 0; i < len; ++i)
                if (p[i] < '0' || p[i] > '9')
                    return false;
            break;
        case Mode::Text:
            for (int i = 0; i < len; ++i)
                if (TextValue(1, p[i]) < 0 && TextValue(2, p[i]) < 0)
                    return false;
            break;
        case Mode::Binary:
            break;
        case Mode::Region1:
        case Mode::Region2:
            if (len % 2 != 0)
                return false;
            for (int i = 0; i < len; i += 2)
                if (Region1Value(p[i], p[i + 1]) < 0 && Region2Value(p[i], p[i + 1]) < 0)
                    return false;
            break;
        case Mode::DoubleByte:
            if (len % 2 != 0)
                return false;
            for (int i = 0; i < len; i += 2)
                if (DoubleByteValue(p[i], p[i + 1]) < 0)
                    return false;
            break;
        case Mode::FourByte:
            if (len % 4 != 0)
                return false;
            for (int i = 0; i < len; i += 4)
                if (FourByteValue(p + i) < 0)
                    return false;
            break;
        default:
            return false;
        }
        next += len;
    }
    return next == length;
}

int EncodeBits(const std::uint8_t* data, const std::vector<Segment>& segments, int level,
               int version, Symbol& out, int forcedMask);

}  // namespace

int EncodeSymbol(const std::uint8_t* data, int length, int level, int version, Symbol& out,
                 int forcedMask) {
    out = Symbol{};
    const int rc = CheckArguments(data, length, level, version);
    if (rc != Result::Ok)
        return rc;
    return EncodeBits(data, SplitSegments(data, length), level, version, out, forcedMask);
}

int EncodeSegments(const std::uint8_t* data, int length, const std::vector<Segment>& segments,
                   int level, int version, Symbol& out, int forcedMask) {
    out = Symbol{};
    const int rc = CheckArguments(data, length, level, version);
    if (rc != Result::Ok)
        return rc;
    if (!SegmentsFit(data, length, segments))
        return Result::BadArgument;
    return EncodeBits(data, segments, level, version, out, forcedMask);
}

namespace {

int EncodeBits(const std::uint8_t* data, const std::vector<Segment>& segments, int level,
               int version, Symbol& out, int forcedMask) {
    BitStream bits;
    WriteSegments(data, segments, bits);

    // Version: the one asked for, or the smallest that holds the data.
    int chosen = version;
    if (chosen == 0) {
        for (int v = kMinVersion; v <= kMaxVersion && chosen == 0; ++v)
            if (CapacityOf(v, level).dataCodewords * 8 >= bits.size())
                chosen = v;
        if (chosen == 0)
            return Result::DataTooLong;
    }
    const Capacity cap = CapacityOf(chosen, level);
    const int capacityBits = cap.dataCodewords * 8;
    if (bits.size() > capacityBits)
        return Result::DataTooLong;

    // The rest of the data codewords is 0 bits: a reader takes the mode
    // indicator 0000 for padding up to the end.
    std::vector<std::uint8_t> dataCodewords = bits.bytes();
    dataCodewords.resize(std::size_t(cap.dataCodewords), 0);
    const std::vector<std::uint8_t> codewords = BuildCodewords(dataCodewords, chosen, level);
    if (int(codewords.size()) != cap.totalCodewords)
        return Result::DataTooLong;

    // Placement: row by row from the top left, each row from the left,
    // skipping function modules; the modules after the last codeword stay 0
    // (and are masked like the others).
    const int n = SideOfVersion(chosen);
    std::vector<std::uint8_t> base = FunctionLayout(chosen);
    std::size_t bit = 0;
    const std::size_t totalBits = codewords.size() * 8;
    for (std::uint8_t& m : base) {
        if (m & kFunction)
            continue;
        if (bit < totalBits && (codewords[bit / 8] & (0x80u >> (bit % 8))))
            m = kDark;
        ++bit;
    }

    const std::vector<std::pair<int, int>> infoPos = StructuralInfoPositions(chosen);
    auto build = [&](int mask) {
        std::vector<std::uint8_t> m = base;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                std::uint8_t& x = m[std::size_t(r) * std::size_t(n) + std::size_t(c)];
                if (!(x & kFunction) && MaskInverts(mask, r, c))
                    x ^= kDark;
            }
        const std::vector<std::uint8_t> info = StructuralInfoBits(chosen, level, mask);
        for (std::size_t k = 0; k < infoPos.size(); ++k) {
            std::uint8_t& x =
                m[std::size_t(infoPos[k].first) * std::size_t(n) + std::size_t(infoPos[k].second)];
            x = std::uint8_t(kFunction | (info[k % 34] ? kDark : 0));
        }
        return m;
    };

    int bestMask = forcedMask;
    std::vector<std::uint8_t> best;
    if (bestMask < 0 || bestMask > 3) {
        int bestPenalty = 0;
        for (int mask = 0; mask < 4; ++mask) {
            std::vector<std::uint8_t> m = build(mask);
            const int penalty = MaskPenalty(m, n);
            if (best.empty() || penalty < bestPenalty) {
                bestPenalty = penalty;
                bestMask = mask;
                best = std::move(m);
            }
        }
    } else {
        best = build(bestMask);
    }

    out.version = chosen;
    out.level = level;
    out.mask = bestMask;
    out.side = n;
    out.modules.resize(best.size());
    for (std::size_t k = 0; k < best.size(); ++k)
        out.modules[k] = std::uint8_t(best[k] & kDark);
    return Result::Ok;
}

}  // namespace

}  // namespace mx::hanxin

// ---------------------------------------------------------------------------
// C interface

extern "C" int Encode(const char* data, int length, int /*reserved1*/, int* level,
                      int /*reserved2*/, int /*pass1*/, int /*pass2*/, int /*pass3*/,
                      unsigned char** matrix, int* version) {
    using namespace mx::hanxin;
    if (!matrix)
        return Result::BadArgument;
    *matrix = nullptr;
    if (!level || !version)
        return Result::BadArgument;
    try {
        Symbol symbol;
        const int rc = EncodeSymbol(reinterpret_cast<const std::uint8_t*>(data), length, *level,
                                    *version, symbol);
        if (rc != Result::Ok)
            return rc;
        auto* out = static_cast<unsigned char*>(std::malloc(symbol.modules.size()));
        if (!out)
            return Result::OutOfMemory;
        std::memcpy(out, symbol.modules.data(), symbol.modules.size());
        *matrix = out;
        *version = symbol.version;
        *level = symbol.level;
        return Result::Ok;
    } catch (const std::bad_alloc&) {
        return Result::OutOfMemory;
    } catch (...) {
        return Result::BadArgument;
    }
}

extern "C" int getDimsByVersion(int version) { return mx::hanxin::SideOfVersion(version); }

extern "C" void EncodeFree(unsigned char* matrix) { std::free(matrix); }
