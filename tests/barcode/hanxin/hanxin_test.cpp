// Han Xin Code encoder: data modes, error correction, the version tables,
// structure of every version, a codeword-level check of a small symbol, the
// example symbols of ISO/IEC 20830, and bad input at the C entry points.
#include "barcode/hanxin/hanxin.h"
#include "tests/barcode/hanxin/hanxin_examples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace mx::hanxin;

namespace {

// Embedded zero bytes survive because the whole std::string range is copied, and a char such as
// '\xFF' converts to 255 whether or not char is signed.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Runs the splitter and the bit writer on the same buffer and returns the stream as text of '0'
// and '1', with no padding to a byte. The digit 7 comes back as 16 characters: mode 0010, value
// 000111, end 111111.
std::string BitsOf(const std::string& data) {
    const auto bytes = Bytes(data);
    BitStream bits;
    WriteSegments(bytes.data(), SplitSegments(bytes.data(), int(bytes.size())), bits);
    return bits.str();
}

// --- An independent GF arithmetic: shift-and-add multiplication, no tables.
int GfMul(int a, int b, int primitive, int bits) {
    // Before each round the answer is r plus a times the remaining b. Addition in the field is
    // XOR, and primitive must contain the bit 1 << bits, so XORing it in clears the overflow of
    // the shift and keeps a inside the field. With 0x163 and 8 bits, 0x80 times 2 shifts to 0x100
    // and reduces to 0x63.
    int r = 0;
    while (b) {
        if (b & 1)
            r ^= a;
        b >>= 1;
        a <<= 1;
        if (a & (1 << bits))
            a ^= primitive;
    }
    return r;
}

// Repeated multiplication is enough because the exponents used here stay at 30 or below; an
// exponent of 0 gives 1.
int GfPow(int x, int e, int primitive, int bits) {
    int r = 1;
    for (int i = 0; i < e; ++i)
        r = GfMul(r, x, primitive, bits);
    return r;
}

// Error-correction codewords by plain polynomial long division of
// data(x) * x^n by prod (x - alpha^i), i = 1..n (alpha = 2).
std::vector<std::uint8_t> LongDivisionEcc(const std::vector<std::uint8_t>& data, int n,
                                          int primitive, int bits) {
    // The generator is held highest power first and starts as the constant 1. Each round
    // multiplies it by (x - root), where subtraction is again XOR, so the leading coefficient
    // stays 1. For the 8-bit field, n = 1 gives {1, 2} and n = 2 gives {1, 6, 8}, which is (x +
    // 2)(x + 4).
    std::vector<int> g{1};
    for (int i = 1; i <= n; ++i) {
        const int root = GfPow(2, i, primitive, bits);
        std::vector<int> next(g.size() + 1, 0);
        for (std::size_t k = 0; k < g.size(); ++k) {
            next[k] ^= g[k];
            next[k + 1] ^= GfMul(g[k], root, primitive, bits);
        }
        g = next;
    }
    std::vector<int> rem(data.begin(), data.end());
    // Appending n zeros is the multiplication by x^n; it makes room for the remainder behind the
    // data.
    rem.resize(data.size() + std::size_t(n), 0);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The factor has to be copied before the inner loop: g[0] is 1, so the step for k = 0
        // turns rem[i] into zero. A coefficient that is already zero needs no subtraction.
        const int f = rem[i];
        if (f == 0)
            continue;
        for (std::size_t k = 0; k < g.size(); ++k)
            rem[i + k] ^= GfMul(g[k], f, primitive, bits);
    }
    // After the division the data positions are all zero and the last n coefficients are the
    // remainder. They are field elements of at most 8 bits, so the narrowing loses nothing.
    return std::vector<std::uint8_t>(rem.end() - n, rem.end());
}

// Value of a codeword polynomial (highest power first) at x.
int Evaluate(const std::vector<std::uint8_t>& cw, int x, int primitive, int bits) {
    // Horner's scheme: each step multiplies the sum by x and adds the next coefficient. {1, 6, 8}
    // at x = 2 runs 1, then 2 ^ 6 = 4, then 8 ^ 8 = 0, so 2 is a root. An error-free codeword
    // gives zero at every root of its generator.
    int acc = 0;
    for (std::uint8_t c : cw)
        acc = GfMul(acc, x, primitive, bits) ^ c;
    return acc;
}

// Modules are stored row by row and any nonzero value counts as dark. Row and column are not
// checked here, so callers must keep both within 0 to side - 1.
bool Dark(const Symbol& s, int r, int c) {
    return s.modules[std::size_t(r) * std::size_t(s.side) + std::size_t(c)] != 0;
}

// The finder pattern as nested squares of 7, 6, 5, 4, 3 modules sharing one
// corner: local distance d from that corner's two edges.
bool ExpectedFinderDark(int i, int j) {
    // Edges at distance 0 and 2 are dark, 1 and 3 light, and from 4 on a solid 3 x 3 block is
    // left. Along i = 6 this reads 1 0 1 0 1 1 1, the 1:1:1:1:3 sequence that the penalty tests
    // look for.
    const int d = std::min(i, j);
    return d == 0 || d == 2 || d >= 4;
}

// Version 0 leaves the size to the encoder and mask -1 leaves the mask to the penalty. The check
// is an EXPECT because a gtest ASSERT can only be used in a function returning void; after a
// failure the symbol is still returned, so callers that index into it assert its side or version
// first where that matters.
Symbol MakeSymbol(const std::string& data, int level, int version, int mask = -1) {
    Symbol s;
    const auto bytes = Bytes(data);
    EXPECT_EQ(EncodeSymbol(bytes.data(), int(bytes.size()), level, version, s, mask), Result::Ok)
        << data << " L" << level << " v" << version;
    return s;
}

}  // namespace

TEST(HanXinSize, ModulesPerSideOfEveryVersion) {
    for (int v = 1; v <= 84; ++v)
        EXPECT_EQ(getDimsByVersion(v), 21 + 2 * v);
    EXPECT_EQ(getDimsByVersion(1), 23);
    EXPECT_EQ(getDimsByVersion(84), 189);
    // Values just outside both ends, and far outside, give a size of 0 instead of an extrapolated
    // one.
    for (int bad : {0, -1, 85, 1000})
        EXPECT_EQ(getDimsByVersion(bad), 0) << bad;
}

TEST(HanXinData, CharacterValues) {
    struct Case {
        int submode;
        std::uint8_t byte;
        int value;
    };
    // The entries sit at the ends of each run of values. Submode 1 has digits at 0-9, capitals at
    // 10-35 and small letters at 36-61. Submode 2 packs what is left of the 7-bit range around
    // them: 0x00-0x1B at 0-27, then space to '/' from 28, ':' to '@' from 44, '[' to '`' from 51
    // and '{' to 0x7F from 57. A byte outside the submode gives -1.
    const Case text[] = {{1, '0', 0}, {1, '9', 9},  {1, 'A', 10}, {1, 'Z', 35}, {1, 'a', 36},
                         {1, 'z', 61}, {1, ' ', -1}, {2, 0x00, 0}, {2, 0x1B, 27}, {2, 0x1C, -1},
                         {2, ' ', 28}, {2, '/', 43}, {2, ':', 44}, {2, '@', 50}, {2, '[', 51},
                         {2, '`', 56}, {2, '{', 57}, {2, 0x7F, 61}, {2, 'A', -1}, {2, 0x80, -1}};
    for (const Case& c : text)
        EXPECT_EQ(TextValue(c.submode, c.byte), c.value) << c.submode << " " << int(c.byte);

    // The first byte counts rows of 94 and the second counts within the row: 0xBA 0xBA is 10 * 94
    // + 25 = 965. The 40 rows from 0xB0 to 0xD7 fill 0 to 3759, so the symbol rows from 0xA1 start
    // at 0xEB0 = 3760, and row 0xA8, of which 0xA1 to 0xC0 are used, starts at 0xFCA.
    EXPECT_EQ(Region1Value(0xB0, 0xA1), 0);
    EXPECT_EQ(Region1Value(0xBA, 0xBA), 965);    // 汉
    EXPECT_EQ(Region1Value(0xD7, 0xD6), 3719);   // 字
    EXPECT_EQ(Region1Value(0xA1, 0xA1), 0xEB0);  // symbols after the characters
    EXPECT_EQ(Region1Value(0xA8, 0xC0), 0xFCA + 31);
    EXPECT_EQ(Region1Value(0xA8, 0xC1), -1);
    EXPECT_EQ(Region1Value(0xD8, 0xA1), -1);
    EXPECT_EQ(Region2Value(0xD8, 0xA1), 0);
    EXPECT_EQ(Region2Value(0xF7, 0xFE), 31 * 94 + 93);
    EXPECT_EQ(Region2Value(0xF8, 0xA1), -1);
    // Each first byte spans 190 values, because the second byte runs from 0x40 to 0xFE without
    // 0x7F. That gap is why 0x7E gives 0x3E and 0x80 follows directly with 0x3F.
    EXPECT_EQ(DoubleByteValue(0x81, 0x40), 0);
    EXPECT_EQ(DoubleByteValue(0x81, 0x7E), 0x3E);
    EXPECT_EQ(DoubleByteValue(0x81, 0x80), 0x3F);
    EXPECT_EQ(DoubleByteValue(0xFE, 0xFE), 125 * 190 + 189);
    EXPECT_EQ(DoubleByteValue(0x81, 0x7F), -1);
    EXPECT_EQ(DoubleByteValue(0x80, 0x40), -1);
    const std::uint8_t four0[] = {0x81, 0x30, 0x81, 0x30};
    const std::uint8_t four1[] = {0x82, 0x31, 0x82, 0x31};
    const std::uint8_t notFour[] = {0x81, 0x30, 0x81, 0x3A};
    EXPECT_EQ(FourByteValue(four0), 0);
    // The four bytes are digits of a mixed base: bytes two and four have 10 values each and byte
    // three has 126. One step of the first byte is therefore worth 10 * 126 * 10 = 12600, of the
    // second 1260, and of the third 10.
    EXPECT_EQ(FourByteValue(four1), 12600 + 1260 + 10 + 1);
    EXPECT_EQ(FourByteValue(notFour), -1);
}

// Bit streams worked out by hand from the mode rules.
TEST(HanXinData, BitStreamsOfEveryMode) {
    struct Case {
        const char* name;
        std::string data;
        std::string bits;
    };
    // Each literal is split into mode, values and terminator. The numeric terminators 1111111101,
    // 1111111110 and 1111111111 also tell how many digits the last group holds; they are 1021 to
    // 1023, above the largest group 999, so they cannot be taken for data. Text values end at 61,
    // which leaves 62 to change submode and 63 to end. The lengths decide the mode: 7 costs 16
    // bits as text but 24 as numeric, and the two-character case costs 49 bits as binary but 52
    // through both regions.
    const Case cases[] = {
        {"numeric, last group of 2", "12345", "0001" "0001111011" "0000101101" "1111111110"},
        {"numeric, whole groups", "123", "0001" "0001111011" "1111111111"},
        {"numeric, last group of 1", "1234567",
         "0001" "0001111011" "0111001000" "0000000111" "1111111101"},
        {"a single digit is cheaper as text", "7", "0010" "000111" "111111"},
        {"text submode 1", "Ab", "0010" "001010" "100101" "111111"},
        {"text with submode changes", "a,b",
         "0010" "100100" "111110" "101000" "111110" "100101" "111111"},
        {"binary", std::string("\xFF\x00", 2), "0011" "0000000000010" "11111111" "00000000"},
        {"region one", "\xBA\xBA\xD7\xD6",
         "0100" "001111000101" "111010000111" "111111111111"},
        {"region two", "\xD8\xA1", "0101" "000000000000" "111111111111"},
        {"region one then two in one segment", "\xB0\xA1\xB0\xA2\xD8\xA1\xD8\xA2",
         "0100" "000000000000" "000000000001" "111111111110" "000000000000" "000000000001"
         "111111111111"},
        {"two characters are cheaper as bytes", "\xB0\xA1\xD8\xA1",
         "0011" "0000000000100" "10110000" "10100001" "11011000" "10100001"},
        {"double-byte", "\x81\x40\x81\x41\x81\x42",
         "0110" "000000000000000" "000000000000001" "000000000000010" "111111111111111"},
        {"four-byte", "\x81\x30\x81\x30", "0111" "000000000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BitsOf(c.data), c.bits) << c.name;
}

TEST(HanXinData, SegmentationPicksTheShortestModes) {
    // Long digit runs inside text go numeric, in whole groups of three
    // where that is shorter (the first digit stays in text: 12 digits make
    // four full groups); a lone digit stays in text.
    const auto mixed = Bytes("ABCDEF1234567890123abc");
    // All 13 digits in numeric mode would open a fifth group of 10 bits for one digit, while text
    // takes that digit in 6. Leaving out the last digit instead of the first would cost the same,
    // so the expected begin of 7 also fixes how the tie is broken.
    const auto segs = SplitSegments(mixed.data(), int(mixed.size()));
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_EQ(segs[0].mode, Mode::Text);
    EXPECT_EQ(segs[1].mode, Mode::Numeric);
    EXPECT_EQ(segs[1].begin, 7);
    EXPECT_EQ(segs[1].length, 12);
    EXPECT_EQ(segs[2].mode, Mode::Text);

    const auto short1 = Bytes("AB1CD");
    // In text the digit costs 6 bits. A numeric segment of its own would need a mode, a 10-bit
    // group and a 10-bit terminator, besides ending the text and starting it again.
    const auto one = SplitSegments(short1.data(), int(short1.size()));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].mode, Mode::Text);

    // Chinese text in the system code page goes to the 12-bit regions, a
    // GB 18030 character outside GB 2312 to the double-byte mode.
    const auto chinese = Bytes("\xBA\xBA\xD7\xD6\xBA\xBA\xD7\xD6\xBA\xBA\xD7\xD6\xBA\xBA\xD7\xD6"
                               "\x81\x40\x81\x41\x81\x42");
    // The split costs 112 bits for the eight region characters and 64 for the three double-byte
    // ones, 176 together. Double-byte mode for all eleven would take 4 + 11 * 15 + 15 = 184.
    const auto cn = SplitSegments(chinese.data(), int(chinese.size()));
    ASSERT_EQ(cn.size(), 2u);
    EXPECT_EQ(cn[0].mode, Mode::Region1);
    EXPECT_EQ(cn[0].length, 16);
    EXPECT_EQ(cn[1].mode, Mode::DoubleByte);

    // Every byte is covered exactly once, in order.
    std::mt19937 rng(7);
    // The generator has a fixed seed, so a failing round comes back on every run. Comparing each
    // begin with the sum of the lengths so far rules out gaps and overlaps, and the final
    // comparison rules out a missing tail.
    for (int round = 0; round < 50; ++round) {
        std::vector<std::uint8_t> data(std::size_t(1 + rng() % 60));
        for (auto& b : data)
            b = std::uint8_t(rng());
        int next = 0;
        for (const Segment& s : SplitSegments(data.data(), int(data.size()))) {
            EXPECT_EQ(s.begin, next);
            EXPECT_GT(s.length, 0);
            next += s.length;
        }
        EXPECT_EQ(next, int(data.size()));
    }
}

TEST(HanXinEcc, ReedSolomonMatchesPolynomialDivision) {
    const std::vector<std::vector<std::uint8_t>> messages = {
        {0x11, 0xEC, 0x2D, 0xFF, 0x80},
        {0x00},
        {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8, 0xF7, 0xF6},
        std::vector<std::uint8_t>(40, 0xA5),
    };
    for (const auto& m : messages)
        for (int n : {2, 4, 16, 30}) {
            // The result is checked in two ways: against the long division, and by evaluating data
            // plus check codewords at each root. The second does not depend on the division
            // helper, so a mistake in building the generator there would not hide one in the
            // encoder. The single zero byte covers the case where every check codeword is zero.
            const auto ecc = ReedSolomon256(m, n);
            EXPECT_EQ(ecc, LongDivisionEcc(m, n, 0x163, 8)) << n;
            std::vector<std::uint8_t> cw = m;
            cw.insert(cw.end(), ecc.begin(), ecc.end());
            for (int i = 1; i <= n; ++i)
                EXPECT_EQ(Evaluate(cw, GfPow(2, i, 0x163, 8), 0x163, 8), 0) << "root " << i;
        }
    const std::vector<std::uint8_t> nibbles{0x1, 0x5, 0x3};
    // The same comparison in the 16-element field, which protects the structural information. The
    // inputs are nibbles, so no value may exceed 0xF.
    EXPECT_EQ(ReedSolomon16(nibbles, 4), LongDivisionEcc(nibbles, 4, 0x13, 4));
}

TEST(HanXinEcc, InterleavingInStepsOf13) {
    std::vector<std::uint8_t> seq(30);
    for (int i = 0; i < 30; ++i)
        seq[std::size_t(i)] = std::uint8_t(i);
    // The output takes indices 0, 13, 26, then 1, 14, 27 and so on. Thirty is not a multiple of
    // 13, so the first four starting points give three codewords and the other nine give two: 4 *
    // 3 + 9 * 2 = 30.
    const auto out = Interleave13(seq);
    const std::vector<std::uint8_t> expected = {0,  13, 26, 1,  14, 27, 2,  15, 28, 3,
                                                16, 29, 4,  17, 5,  18, 6,  19, 7,  20,
                                                8,  21, 9,  22, 10, 23, 11, 24, 12, 25};
    EXPECT_EQ(out, expected);
}

TEST(HanXinEcc, CapacityGrowsWithVersionAndShrinksWithLevel) {
    int previous = 0;
    for (int v = 1; v <= 84; ++v) {
        const int side = 21 + 2 * v;
        const auto layout = FunctionLayout(v);
        // Function modules are counted from the drawn layout, not from a table, so the comparisons
        // below tie the capacity table to the geometry. For version 1 they are the four 9 x 9
        // corners: 529 - 324 = 205 = 25 * 8 + 5.
        const int functionModules = int(std::count_if(
            layout.begin(), layout.end(), [](std::uint8_t m) { return (m & kFunction) != 0; }));
        for (int level = 1; level <= 4; ++level) {
            const Capacity cap = CapacityOf(v, level);
            // Table B.1 against the module count of the layout.
            EXPECT_EQ(cap.totalCodewords * 8 + cap.remainderBits, side * side - functionModules)
                << v;
            EXPECT_GE(cap.remainderBits, 0) << v;
            EXPECT_LT(cap.remainderBits, 8) << v;
            int total = 0, data = 0;
            for (const BlockGroup& g : cap.blocks) {
                // A Reed-Solomon block over a field of 256 elements has at most 255 codewords. The
                // check codewords come in pairs because correcting one error at an unknown place
                // takes two of them.
                EXPECT_LE(g.total, 255);
                EXPECT_GT(g.data, 0);
                EXPECT_EQ((g.total - g.data) % 2, 0);
                total += g.count * g.total;
                data += g.count * g.data;
            }
            // Table D.1 against Table B.1.
            EXPECT_EQ(total, cap.totalCodewords) << v << " L" << level;
            EXPECT_EQ(data, cap.dataCodewords) << v << " L" << level;
            if (level > 1) {
                EXPECT_LT(cap.dataCodewords, CapacityOf(v, level - 1).dataCodewords);
            }
        }
        EXPECT_GT(CapacityOf(v, 1).totalCodewords, previous) << v;
        previous = CapacityOf(v, 1).totalCodewords;
    }
    // Version 1 (23 x 23, four 9 x 9 corner regions): 205 data modules.
    EXPECT_EQ(CapacityOf(1, 1).totalCodewords, 25);
    EXPECT_EQ(CapacityOf(1, 1).remainderBits, 5);
    EXPECT_EQ(CapacityOf(1, 1).dataCodewords, 21);
    EXPECT_EQ(CapacityOf(1, 4).dataCodewords, 9);
    // A version or level outside the valid range gives a capacity of zero.
    EXPECT_EQ(CapacityOf(0, 1).totalCodewords, 0);
    EXPECT_EQ(CapacityOf(1, 5).totalCodewords, 0);
}

// Rows of Table B.1 and Table D.1 typed from the tables, against CapacityOf.
TEST(HanXinEcc, CapacityAndBlocksOfSampleVersions) {
    struct Case {
        int version;
        int level;
        int total;
        int data;
        std::vector<BlockGroup> blocks;  // count, codewords, data codewords
    };
    // The blocks are compared in order, not just in sum, because the order decides which data
    // codewords land in which block. In version 5 at L4 the shorter block comes first although it
    // carries more data: 34 + 35 = 69 codewords with 14 + 13 = 27 of data.
    const Case cases[] = {
        {1, 1, 25, 21, {{1, 25, 21}}},
        {4, 4, 54, 22, {{1, 54, 22}}},
        {5, 4, 69, 27, {{1, 34, 14}, {1, 35, 13}}},
        {10, 3, 155, 83, {{2, 51, 27}, {1, 53, 29}}},
        {28, 4, 623, 251, {{10, 43, 17}, {3, 48, 20}, {1, 49, 21}}},
        {40, 2, 1105, 773, {{11, 93, 65}, {1, 82, 58}}},
        {60, 1, 2151, 1807, {{3, 163, 137}, {1, 162, 136}, {10, 150, 126}}},
        {71, 3, 2900, 1566, {{6, 64, 34}, {3, 66, 36}, {38, 61, 33}}},
        {78, 4, 3416, 1366, {{3, 42, 12}, {70, 47, 19}}},
        {84, 1, 3886, 3264, {{30, 125, 105}, {1, 136, 114}}},
        {84, 4, 3886, 1554, {{79, 46, 18}, {4, 63, 33}}},
    };
    for (const Case& c : cases) {
        const Capacity cap = CapacityOf(c.version, c.level);
        EXPECT_EQ(cap.totalCodewords, c.total) << c.version << " L" << c.level;
        EXPECT_EQ(cap.dataCodewords, c.data) << c.version << " L" << c.level;
        // Stops here if the number of groups differs, since the loop below indexes both lists by
        // the same k.
        ASSERT_EQ(cap.blocks.size(), c.blocks.size()) << c.version << " L" << c.level;
        for (std::size_t k = 0; k < c.blocks.size(); ++k) {
            EXPECT_EQ(cap.blocks[k].count, c.blocks[k].count) << c.version << " L" << c.level;
            EXPECT_EQ(cap.blocks[k].total, c.blocks[k].total) << c.version << " L" << c.level;
            EXPECT_EQ(cap.blocks[k].data, c.blocks[k].data) << c.version << " L" << c.level;
        }
    }
}

// Annex A: m regions of k modules and a last one of r modules make the side.
TEST(HanXinSymbol, AlignmentParametersOfEveryVersion) {
    for (int v = 1; v <= 84; ++v) {
        const AlignmentParams a = AlignmentOf(v);
        const auto lines = AlignmentBoundaries(v);
        const int n = 21 + 2 * v;
        if (v < 4) {
            EXPECT_EQ(a.m, 0) << v;
            EXPECT_TRUE(lines.empty()) << v;
            continue;
        }
        EXPECT_GE(a.m, 1) << v;
        EXPECT_EQ(a.m * a.k + a.r, n) << v;
        EXPECT_GE(a.k, 14) << v;
        EXPECT_LE(a.k, 21) << v;
        EXPECT_GE(a.r, 15) << v;
        // The lines are the m + 1 multiples of k from 0, plus the last row or column. Version 4
        // has k = 14, r = 15 and m = 1 on a side of 29, which gives 0, 14 and 28. The last region
        // counts the closing line itself, so its final step is r - 1 modules.
        ASSERT_EQ(lines.size(), std::size_t(a.m + 2)) << v;
        for (int i = 0; i <= a.m; ++i)
            EXPECT_EQ(lines[std::size_t(i)], i * a.k) << v;
        EXPECT_EQ(lines.back(), n - 1) << v;
    }
    // Sample rows of the table.
    struct Case {
        int version, k, r, m;
    };
    const Case cases[] = {{4, 14, 15, 1}, {10, 20, 21, 1}, {11, 14, 15, 2}, {22, 16, 17, 3},
                          {41, 17, 18, 5}, {60, 18, 15, 7}, {82, 18, 23, 9}, {84, 17, 19, 10}};
    for (const Case& c : cases) {
        const AlignmentParams a = AlignmentOf(c.version);
        EXPECT_EQ(a.k, c.k) << c.version;
        EXPECT_EQ(a.r, c.r) << c.version;
        EXPECT_EQ(a.m, c.m) << c.version;
    }
    EXPECT_EQ(AlignmentOf(0).m, 0);
    EXPECT_EQ(AlignmentOf(85).m, 0);
    EXPECT_TRUE(AlignmentBoundaries(85).empty());
}

TEST(HanXinSymbol, StructuralInformation) {
    // Version 1 + 20 = 0x15, L1 (0), mask 2: nibbles 1, 5, 2.
    const auto bits = StructuralInfoBits(1, 1, 2);
    ASSERT_EQ(bits.size(), 34u);
    auto field = [&](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i)
            v = v * 2 + bits[std::size_t(i)];
        return v;
    };
    EXPECT_EQ(field(0, 8), 21);
    EXPECT_EQ(field(8, 2), 0);
    EXPECT_EQ(field(10, 2), 2);
    std::vector<std::uint8_t> cw;
    // Three data nibbles and four check nibbles form one codeword of the 16-element field. It must
    // vanish at the first four powers of 2, which verifies the check part without computing it
    // again.
    for (int i = 0; i < 7; ++i)
        cw.push_back(std::uint8_t(field(4 * i, 4)));
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(Evaluate(cw, GfPow(2, i, 0x13, 4), 0x13, 4), 0) << "root " << i;
    EXPECT_EQ(field(28, 6), 0);

    // The highest version, 84 + 20 = 104, still fits the 8 bits.
    const auto top = StructuralInfoBits(84, 4, 3);
    EXPECT_EQ((top[0] << 7 | top[1] << 6 | top[2] << 5 | top[3] << 4 | top[4] << 3 | top[5] << 2 |
               top[6] << 1 | top[7]),
              104);

    // Where the bits go in a version 1 symbol (23 x 23): the first copy
    // along the top-left corner region (row 8 rightwards, then column 8
    // upwards) and the top-right one (column 14 downwards, then row 8
    // rightwards); the second copy is the first turned by 180 degrees.
    const auto v1 = StructuralInfoPositions(1);
    ASSERT_EQ(v1.size(), 68u);
    const std::pair<int, int> expectedV1[] = {
        {8, 0},  {8, 1},  {8, 2},  {8, 3},  {8, 4},  {8, 5},  {8, 6},  {8, 7},  {8, 8},
        {7, 8},  {6, 8},  {5, 8},  {4, 8},  {3, 8},  {2, 8},  {1, 8},  {0, 8},  {0, 14},
        {1, 14}, {2, 14}, {3, 14}, {4, 14}, {5, 14}, {6, 14}, {7, 14}, {8, 14}, {8, 15},
        {8, 16}, {8, 17}, {8, 18}, {8, 19}, {8, 20}, {8, 21}, {8, 22}};
    for (std::size_t k = 0; k < 34; ++k) {
        EXPECT_EQ(v1[k], expectedV1[k]) << k;
        // Turning by 180 degrees maps row r to 22 - r and column c to 22 - c, 22 being the last
        // index of the side. Entry 0 at (8, 0) therefore reappears as entry 34 at (14, 22).
        EXPECT_EQ(v1[k + 34], std::make_pair(22 - expectedV1[k].first, 22 - expectedV1[k].second))
            << k;
    }

    // Both copies are in the symbol, each beside the corner finder patterns.
    const Symbol s = MakeSymbol("HANXIN", 3, 5);
    const auto pos = StructuralInfoPositions(5);
    ASSERT_EQ(pos.size(), 68u);
    // The mask was left to the encoder, so the expected bits must be built from the one it
    // reports. Taking k modulo 34 compares both copies with the same bits.
    const auto expected = StructuralInfoBits(5, 3, s.mask);
    for (std::size_t k = 0; k < pos.size(); ++k)
        EXPECT_EQ(Dark(s, pos[k].first, pos[k].second), expected[k % 34] != 0) << k;
}

// Finder patterns, separators, alignment and assistant alignment patterns
// and size of every version.
TEST(HanXinSymbol, StructureOfEveryVersion) {
    for (int v = 1; v <= 84; ++v) {
        // The forced mask runs through all four values as the version rises. The fixed patterns
        // have to come out unchanged under each, because masking may only touch data modules.
        const Symbol s = MakeSymbol("Han Xin 20830", 2, v, v % 4);
        ASSERT_EQ(s.version, v);
        const int n = 21 + 2 * v;
        ASSERT_EQ(s.side, n);
        ASSERT_EQ(s.modules.size(), std::size_t(n * n));
        // Three finder patterns have their corner at the symbol's corner, the
        // bottom-left one at its inner corner (row n - 7, column 6).
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 7; ++j) {
                // i and j are measured from the corner shared by the nested squares, and each of
                // the four reads below maps them to its own place and direction. In the
                // bottom-left one, i = 0 and j = 0 is row n - 7, column 6.
                const bool d = ExpectedFinderDark(i, j);
                ASSERT_EQ(Dark(s, i, j), d) << "top left v" << v;
                ASSERT_EQ(Dark(s, i, n - 1 - j), d) << "top right v" << v;
                ASSERT_EQ(Dark(s, n - 1 - i, n - 1 - j), d) << "bottom right v" << v;
                ASSERT_EQ(Dark(s, n - 7 + i, 6 - j), d) << "bottom left v" << v;
            }
        for (int k = 0; k < 8; ++k) {
            // Each assertion covers the two arms of one separator, eight modules long, so that
            // they meet in the corner module at index 7.
            ASSERT_FALSE(Dark(s, 7, k) || Dark(s, k, 7)) << "separator v" << v;
            ASSERT_FALSE(Dark(s, 7, n - 1 - k) || Dark(s, k, n - 8)) << "separator v" << v;
            ASSERT_FALSE(Dark(s, n - 8, k) || Dark(s, n - 1 - k, 7)) << "separator v" << v;
            ASSERT_FALSE(Dark(s, n - 8, n - 1 - k) || Dark(s, n - 1 - k, n - 8))
                << "separator v" << v;
        }

        const auto lines = AlignmentBoundaries(v);
        if (v < 4) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        const int m = AlignmentOf(v).m;
        const int count = int(lines.size());
        // Each 9 x 9 corner holds the 7 modules of the finder pattern, one of separator and one of
        // structural information. These take precedence over alignment patterns, so the checks
        // below leave the corners out.
        auto inCorner = [n](int r, int c) {
            return (r < 9 || r >= n - 9) && (c < 9 || c >= n - 9);
        };
        // An assistant pattern: dark centre, light ring (where the ring keeps
        // clear of the corner regions).
        auto expectAssistant = [&](int r, int c, const char* edge) {
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) {
                    const int rr = r + dr, cc = c + dc;
                    if (rr < 0 || cc < 0 || rr >= n || cc >= n)
                        continue;
                    if (inCorner(rr, cc))
                        return;
                }
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) {
                    const int rr = r + dr, cc = c + dc;
                    if (rr < 0 || cc < 0 || rr >= n || cc >= n)
                        continue;
                    ASSERT_EQ(Dark(s, rr, cc), dr == 0 && dc == 0)
                        << edge << " assistant v" << v << " at " << r << "," << c;
                }
        };
        for (int i = 0; i < count; ++i) {
            const int along = lines[std::size_t(i)];
            if (i % 2 == 1) {
                expectAssistant(along, n - 1, "right");
                expectAssistant(0, n - 1 - along, "top");
            }
            if ((i + m) % 2 == 1) {
                expectAssistant(along, 0, "left");
                expectAssistant(n - 1, n - 1 - along, "bottom");
            }
        }
        // Alignment nodes: dark at the boundary crossings with i + j even
        // (rows from the top, columns from the right), top right excepted.
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < count; ++j) {
                // Rows count from the top and columns from the right, so the second boundary index
                // is mirrored. For version 4, i = j = 1 is the centre module (14, 14), the one
                // node outside the corners.
                const int r = lines[std::size_t(i)], c = n - 1 - lines[std::size_t(j)];
                if ((i + j) % 2 != 0 || (i == 0 && j == 0) || inCorner(r, c))
                    continue;
                ASSERT_TRUE(Dark(s, r, c)) << "node v" << v << " at " << r << "," << c;
                // The alignment line goes on downwards from such a node with a light module to its
                // left. The conditions keep both reads inside the symbol and above the bottom
                // corner rows: j + 1 < count leaves out the leftmost line, where c - 1 would be
                // -1.
                if (i + 1 < count && j + 1 < count && r + 1 < n - 9) {
                    ASSERT_TRUE(Dark(s, r + 1, c)) << "node v" << v << " at " << r << "," << c;
                    ASSERT_FALSE(Dark(s, r + 1, c - 1))
                        << "node v" << v << " at " << r << "," << c;
                }
            }
    }
}

// The codewords of a small symbol, read back from its modules and compared
// with the stream worked out by hand: "12345" in version 1 at L1.
TEST(HanXinSymbol, CodewordsOfASmallSymbol) {
    const Symbol s = MakeSymbol("12345", 1, 1);
    ASSERT_EQ(s.side, 23);

    // Mode 0001, 123, 45, terminator for a 2-digit group, end 0000, zero bits
    // to the byte: 11 EC 2D FF 80, then zero codewords to 21.
    std::vector<std::uint8_t> data = {0x11, 0xEC, 0x2D, 0xFF, 0x80};
    // The five codewords carry 4 + 30 bits and six zero bits of padding. At L1, version 1 has 21
    // data codewords, so 16 zero codewords follow, and the 4 check codewords make 25.
    data.resize(21, 0x00);
    const auto ecc = LongDivisionEcc(data, 4, 0x163, 8);
    std::vector<std::uint8_t> sequence = data;
    sequence.insert(sequence.end(), ecc.begin(), ecc.end());
    std::vector<std::uint8_t> expected;
    // The interleave is written out here so that the expected order does not rest on Interleave13.
    // It starts with sequence[0] = 0x11 and sequence[13] = 0x00; the starting point 12 has no
    // partner, since index 25 is past the end.
    for (int column = 0; column < 13; ++column)
        for (int i = column; i < 25; i += 13)
            expected.push_back(sequence[std::size_t(i)]);

    // Mask from the structural information at the top left: row 8 holds bits
    // 0-8, column 8 bits 9-16 upwards, so the mask (bits 10-11) sits in
    // column 8 at rows 6 and 5.
    const int maskBit1 = Dark(s, 6, 8);
    const int maskBit2 = Dark(s, 5, 8);
    const int mask = maskBit1 * 2 + maskBit2;
    EXPECT_EQ(mask, s.mask);

    // Version 1 has no alignment patterns, so the four corners are all of its function modules and
    // this test can do without FunctionLayout.
    auto inCorner = [](int r, int c) {
        return (r < 9 || r >= 14) && (c < 9 || c >= 14);
    };
    // True where the mask inverts a module; inverting again with XOR restores the data bit. Rows
    // and columns count from 1, which also keeps the two remainders of mask 3 from dividing by
    // zero. Under mask 1, row 0 column 9 gives 1 + 10 = 11 and stays, while column 10 gives 12 and
    // is inverted.
    auto inverts = [&](int r, int c) {
        const int i = r + 1, j = c + 1;
        switch (mask) {
        case 1: return (i + j) % 2 == 0;
        case 2: return ((i + j) % 3 + j % 3) % 2 == 0;
        case 3: return (i % j + j % i + i % 3 + j % 3) % 2 == 0;
        default: return false;
        }
    };
    std::vector<int> bits;
    // Data runs along each row from left to right and from the top row down, passing over function
    // modules. The bits must be collected in exactly this order for the groups of eight below to
    // be codewords.
    for (int r = 0; r < 23; ++r)
        for (int c = 0; c < 23; ++c)
            if (!inCorner(r, c))
                bits.push_back(int(Dark(s, r, c)) ^ int(inverts(r, c)));
    ASSERT_EQ(bits.size(), 205u);
    std::vector<std::uint8_t> read;
    for (int k = 0; k < 25; ++k) {
        int v = 0;
        for (int b = 0; b < 8; ++b)
            v = v * 2 + bits[std::size_t(k * 8 + b)];
        read.push_back(std::uint8_t(v));
    }
    EXPECT_EQ(read, expected);
    // The five modules beyond the last whole codeword hold zeros before masking, so they must read
    // as zero once the mask is undone.
    for (int k = 200; k < 205; ++k)
        EXPECT_EQ(bits[std::size_t(k)], 0) << "remainder bit " << k;
}

// Codewords of a symbol with three runs of blocks (version 28 at L4: 10 x
// (17 + 26), 3 x (20 + 28), 1 x (21 + 28)), read back from the modules:
// undo the 13-step interleave, then every block is its data followed by the
// check codewords of the plain polynomial division.
TEST(HanXinSymbol, CodewordsOfAMultiBlockSymbol) {
    const std::string text = "Han Xin Code, version 28 at level 4: 0123456789";
    const Symbol s = MakeSymbol(text, 4, 28, 0);  // mask 0 inverts nothing
    ASSERT_EQ(s.side, 77);

    // This version has alignment patterns across the data area, so the data modules are found
    // through the kFunction flag and not by their distance from the corners.
    const auto layout = FunctionLayout(28);
    std::vector<int> bits;
    for (int k = 0; k < s.side * s.side; ++k)
        if (!(layout[std::size_t(k)] & kFunction))
            bits.push_back(s.modules[std::size_t(k)] != 0);
    const int total = 623;
    // The loop below reads 623 * 8 = 4984 bits without further checks, so a shorter list has to
    // stop the test here.
    ASSERT_GE(int(bits.size()), total * 8);
    std::vector<std::uint8_t> placed;
    for (int k = 0; k < total; ++k) {
        int v = 0;
        for (int b = 0; b < 8; ++b)
            v = v * 2 + bits[std::size_t(k * 8 + b)];
        placed.push_back(std::uint8_t(v));
    }
    for (std::size_t k = std::size_t(total) * 8; k < bits.size(); ++k)
        EXPECT_EQ(bits[k], 0) << "remainder bit " << k;
    // The placed sequence takes every 13th codeword from 0, then from 1, ...
    std::vector<std::uint8_t> sequence(static_cast<std::size_t>(total));
    // Walking the indices in interleaved order while reading placed in sequence inverts the
    // interleave: placed[1] returns to position 13. As 623 = 47 * 13 + 12, the first twelve
    // starting points take 48 codewords and the last takes 47, which uses up placed exactly.
    std::size_t next = 0;
    for (int column = 0; column < 13; ++column)
        for (int i = column; i < total; i += 13)
            sequence[std::size_t(i)] = placed[next++];

    std::vector<std::uint8_t> data;
    {
        const auto bytes = Bytes(text);
        BitStream stream;
        WriteSegments(bytes.data(), SplitSegments(bytes.data(), int(bytes.size())), stream);
        data = stream.bytes();
    }
    // Zero codewords fill the data to the capacity at L4: 10 * 17 + 3 * 20 + 21 = 251. The message
    // is far shorter, so most blocks contain nothing but this filling.
    data.resize(251, 0x00);

    struct Run {
        int blocks, data, ecc;
    };
    const Run runs[] = {{10, 17, 26}, {3, 20, 28}, {1, 21, 28}};
    // Returns the next count codewords and moves the caller's offset past them. Every call
    // consumes its part, so data must be taken before check codewords in each block, and the runs
    // must be visited in their table order.
    auto slice = [](const std::vector<std::uint8_t>& v, std::size_t& from, int count) {
        const auto first = v.begin() + std::ptrdiff_t(from);
        from += std::size_t(count);
        return std::vector<std::uint8_t>(first, first + count);
    };
    std::size_t at = 0, dataAt = 0;
    for (const Run& run : runs)
        for (int b = 0; b < run.blocks; ++b) {
            const auto blockData = slice(data, dataAt, run.data);
            EXPECT_EQ(slice(sequence, at, run.data), blockData) << "data, block of " << run.data;
            EXPECT_EQ(slice(sequence, at, run.ecc), LongDivisionEcc(blockData, run.ecc, 0x163, 8))
                << "check codewords, block of " << run.data;
        }
    // Both offsets must end exactly at the end: 10 * 43 + 3 * 48 + 49 = 623 codewords, and 251 of
    // data. Otherwise some codewords would have gone unchecked.
    EXPECT_EQ(at, std::size_t(total));
    EXPECT_EQ(dataAt, data.size());
}

TEST(HanXinSymbol, PenaltyChoosesTheMask) {
    for (const char* data : {"12345", "Han Xin Code", "\xBA\xBA\xD7\xD6 2026"}) {
        const Symbol chosen = MakeSymbol(data, 2, 0);
        int best = -1, bestPenalty = 0;
        for (int mask = 0; mask < 4; ++mask) {
            const Symbol forced = MakeSymbol(data, 2, 0, mask);
            EXPECT_EQ(forced.mask, mask);
            const int p = MaskPenalty(forced.modules, forced.side);
            // The strict comparison keeps the lowest mask among equal penalties, so the encoder is
            // expected to settle a tie in the same way.
            if (best < 0 || p < bestPenalty) {
                best = mask;
                bestPenalty = p;
            }
        }
        EXPECT_EQ(chosen.mask, best) << data;
    }
    // Runs of 3 or more, and the finder-like 1:1:1:1:3 sequence.
    EXPECT_EQ(MaskPenalty(std::vector<std::uint8_t>(1, 1), 1), 0);
    // The even rows carry this sequence and the odd rows its inverse. Each of the four even rows
    // scores 50, because the symbol edge counts as light. The runs add more, hence only a lower
    // bound.
    const std::vector<std::uint8_t> finderRow = {1, 0, 1, 0, 1, 1, 1};  // as a 7 x 7 of rows
    std::vector<std::uint8_t> m;
    for (int r = 0; r < 7; ++r)
        for (std::uint8_t x : finderRow)
            m.push_back(r % 2 ? std::uint8_t(1 - x) : x);
    EXPECT_GE(MaskPenalty(m, 7), 4 * 50);
}

// The penalty module by module, as the rules read: runs of three or more
// score 4 per module, a finder-like 1:1:1:1:3 or 3:1:1:1:1 sequence with
// three light modules (or the edge) before or after it scores 50.
int ReferenceLinePenalty(const std::vector<bool>& line) {
    const int n = int(line.size());
    int penalty = 0;
    // Each pass measures one full run and jumps to its end, so a run is scored once: five equal
    // modules give 20, two give nothing. Light runs count like dark ones.
    for (int i = 0; i < n;) {
        int j = i;
        while (j < n && line[std::size_t(j)] == line[std::size_t(i)])
            ++j;
        if (j - i >= 3)
            penalty += 4 * (j - i);
        i = j;
    }
    // Positions outside the line read as light. This alone makes the edge serve as the light zone
    // before or after a sequence, also when only part of the three modules lies outside.
    auto at = [&](int k) { return k >= 0 && k < n && line[std::size_t(k)]; };
    auto light = [&](int from, int to) {
        for (int k = from; k <= to; ++k)
            if (at(k))
                return false;
        return true;
    };
    // The window slides by one module, since sequences may share modules: 1110101 followed by 11
    // also contains 1010111. The two patterns differ in their second module, so no window matches
    // both, and light modules on both sides still score 50 once.
    for (int k = 0; k + 7 <= n; ++k) {
        const bool a = at(k) && !at(k + 1) && at(k + 2) && !at(k + 3) && at(k + 4) && at(k + 5) &&
                       at(k + 6);
        const bool b = at(k) && at(k + 1) && at(k + 2) && !at(k + 3) && at(k + 4) && !at(k + 5) &&
                       at(k + 6);
        if ((a || b) && (light(k - 3, k - 1) || light(k + 7, k + 9)))
            penalty += 50;
    }
    return penalty;
}

// Sums the line penalty over all rows and columns, using r as the row index for one and the column
// index for the other. Modules are masked with kDark because a stored byte can also carry
// kFunction, which must not make a light module count as dark.
int ReferencePenalty(const std::vector<std::uint8_t>& m, int n) {
    int penalty = 0;
    for (int r = 0; r < n; ++r) {
        std::vector<bool> row, col;
        for (int k = 0; k < n; ++k) {
            row.push_back(m[std::size_t(r * n + k)] & kDark);
            col.push_back(m[std::size_t(k * n + r)] & kDark);
        }
        penalty += ReferenceLinePenalty(row) + ReferenceLinePenalty(col);
    }
    return penalty;
}

TEST(HanXinSymbol, WordWidePenaltyMatchesTheModuleByModuleRules) {
    std::mt19937 rng(84);
    // The sides run from 23 to 185 modules, so lines shorter and longer than 64 and 128 modules
    // are both covered.
    for (int version = 1; version <= 84; version += 3)
        for (int trial = 0; trial < 6; ++trial) {
            const int n = 21 + 2 * version;
            std::vector<std::uint8_t> m(std::size_t(n * n));
            const unsigned density = 20 + rng() % 60;
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c) {
                    std::uint8_t v = 0;
                    switch (trial % 3) {
                    case 0: v = rng() % 100 < density; break;
                    // Read from the lowest bit, the constant is 1110101110100, which contains
                    // 1110101 and 1010111 overlapping. Repeated along a row, neither has three
                    // light modules beside it, so they score only near the ends of the row, where
                    // the edge helps. The term r / 2 shifts the pattern by one module every two
                    // rows.
                    case 1: v = (0x5D7 >> ((c + r / 2) % 13)) & 1; break;  // finder-like
                    default: v = (c / (1 + rng() % 4) + r) % 2; break;
                    }
                    // About a quarter of the modules get the function flag at random, which checks
                    // that the flag has no influence on the penalty.
                    m[std::size_t(r * n + c)] = std::uint8_t(v | (rng() % 4 == 0 ? kFunction : 0));
                }
            ASSERT_EQ(MaskPenalty(m, n), ReferencePenalty(m, n)) << "version " << version;
        }
    // Every mask of real symbols.
    for (int length = 1; length <= 120; length += 7) {
        std::string data(std::size_t(length), ' ');
        for (char& ch : data)
            ch = char(32 + rng() % 95);
        for (int mask = 0; mask < 4; ++mask) {
            const Symbol s = MakeSymbol(data.c_str(), 1 + length % 4, 0, mask);
            ASSERT_EQ(MaskPenalty(s.modules, s.side), ReferencePenalty(s.modules, s.side));
        }
    }
}

// The rules of the penalty, on matrices whose rows (or columns) all repeat
// one pattern; columns (or rows) are then runs over the whole side.
TEST(HanXinSymbol, PenaltyRules) {
    struct Case {
        const char* name;
        std::string line;
        int penalty;
    };
    // Each expected value is the part of the patterned lines plus the part of the lines across
    // them. For 1010111 on a side of 7, each patterned line scores 12 for its run of three and 50
    // for the sequence, and each line across is one run of 7 worth 28. In 1001010111 the two light
    // modules before the sequence are not enough, but the edge after it is.
    const Case cases[] = {
        {"single module", "1", 0},
        {"runs of two only", "1100", 4 * 16},
        {"runs of three", "111", 3 * 12 + 3 * 12},
        {"1:1:1:1:3 at the edge", "1010111", 7 * (12 + 50) + 7 * 28},
        {"3:1:1:1:1 after three light", "0001110101", 10 * (12 + 12 + 50) + 10 * 40},
        {"1:1:1:1:3 between dark modules", "110101111", 9 * 16 + 9 * 36},
        {"1:1:1:1:3 with two light before it", "1001010111", 10 * (12 + 50) + 10 * 40},
        {"1:1:1:1:3 with light modules after it", "10101110001", 11 * (12 + 12 + 50) + 11 * 44},
    };
    for (const Case& c : cases)
        for (bool columns : {false, true}) {
            const int n = int(c.line.size());
            std::vector<std::uint8_t> m(std::size_t(n * n));
            for (int r = 0; r < n; ++r)
                for (int k = 0; k < n; ++k)
                    m[std::size_t(r * n + k)] =
                        std::uint8_t(c.line[std::size_t(columns ? r : k)] == '1');
            EXPECT_EQ(MaskPenalty(m, n), c.penalty) << c.name << (columns ? " (columns)" : "");
        }
    // An empty matrix scores zero, and so does one whose size does not match its side, here three
    // modules for a side of 2.
    EXPECT_EQ(MaskPenalty({}, 0), 0);
    EXPECT_EQ(MaskPenalty(std::vector<std::uint8_t>(3, 1), 2), 0);
}

// The example symbols of ISO/IEC 20830, module for module, with the mask of
// the example forced. Example 2 of Annex K takes all ten digits in numeric
// mode; the encoder's own split is four bits shorter (the last digit in text
// mode), so the example's segments are given.
TEST(HanXinSymbol, MatchesTheExampleSymbols) {
    using namespace hanxin_examples;
    // 汉信码标准 and 中国物品编码中心 in GB 2312.
    const std::string hanXinStandard = "\xBA\xBA\xD0\xC5\xC2\xEB\xB1\xEA\xD7\xBC";
    const std::string articleNumbering =
        "\xD6\xD0\xB9\xFA\xCE\xEF\xC6\xB7\xB1\xE0\xC2\xEB\xD6\xD0\xD0\xC4";
    const std::string annexK2 = "1234567890ABCDEFGabcdefg,Han Xin Code";
    struct Case {
        const char* name;
        std::string data;
        int level;
        int version;
        int mask;
        const char* const* rows;
        std::vector<Segment> segments;  // empty: the encoder's own
    };
    // The digits take bytes 0 to 9 and the remaining 27 bytes are text; together they cover all 37
    // bytes of the string, as given segments must.
    const std::vector<Segment> annexK2Segments = {{Mode::Numeric, 0, 10}, {Mode::Text, 10, 27}};
    const Case cases[] = {
        {"Annex K example 1, mask 10", "1234567890", 1, 1, 2, kAnnexK1Mask2, {}},
        {"Annex K example 1, mask 11", "1234567890", 1, 1, 3, kAnnexK1Mask3, {}},
        {"Annex K example 2, mask 00", annexK2, 3, 10, 0, kAnnexK2Mask0, annexK2Segments},
        {"Annex K example 2, mask 01", annexK2, 3, 10, 1, kAnnexK2Mask1, annexK2Segments},
        {"Annex K example 2, mask 10", annexK2, 3, 10, 2, kAnnexK2Mask2, annexK2Segments},
        {"Annex K example 2, mask 11", annexK2, 3, 10, 3, kAnnexK2Mask3, annexK2Segments},
        {"Figure 4", hanXinStandard, 3, 1, 2, kFigure4, {}},
        {"Figure 5", hanXinStandard + "\r\n" + articleNumbering, 3, 4, 1, kFigure5, {}},
    };
    for (const Case& c : cases) {
        Symbol s;
        const auto bytes = Bytes(c.data);
        const int rc = c.segments.empty()
                           ? EncodeSymbol(bytes.data(), int(bytes.size()), c.level, c.version, s,
                                          c.mask)
                           : EncodeSegments(bytes.data(), int(bytes.size()), c.segments, c.level,
                                            c.version, s, c.mask);
        ASSERT_EQ(rc, Result::Ok) << c.name;
        ASSERT_EQ(s.side, 21 + 2 * c.version) << c.name;
        int wrong = 0;
        std::string first;
        for (int r = 0; r < s.side; ++r) {
            // The row lengths are checked before the comparison so that no example row is read
            // past its end.
            ASSERT_EQ(std::strlen(c.rows[r]), std::size_t(s.side)) << c.name;
            for (int col = 0; col < s.side; ++col)
                if (Dark(s, r, col) != (c.rows[r][col] == '1')) {
                    // Mismatches are counted and only the place of the first is kept, so a shifted
                    // symbol gives one message instead of hundreds.
                    if (wrong++ == 0)
                        first = std::to_string(r) + "," + std::to_string(col);
                }
        }
        EXPECT_EQ(wrong, 0) << c.name << ", first at " << first;
    }

    // Left to the penalty, example 2 gets the mask of the example (10).
    Symbol chosen;
    const auto k2 = Bytes(annexK2);
    ASSERT_EQ(EncodeSegments(k2.data(), int(k2.size()), annexK2Segments, 3, 10, chosen),
              Result::Ok);
    EXPECT_EQ(chosen.mask, 2);
}

// Given segments are checked before use.
TEST(HanXinSymbol, GivenSegmentsMustFitTheData) {
    // Seven bytes: digits at 0 to 2, letters at 3 and 4, and one two-byte region character at 5
    // and 6. The positions in the cases below refer to this layout.
    const auto data = Bytes("123AB\xB0\xA1");
    struct Case {
        const char* name;
        std::vector<Segment> segments;
        int result;
    };
    // The segments must follow one another from byte 0 to byte 7 without gap, overlap or empty
    // entry, and each mode must be able to express its bytes. Binary takes anything, so it fills
    // the rest in cases that are about another segment. Half a character fails because the second
    // region segment has a single byte.
    const Case cases[] = {
        {"fits", {{Mode::Numeric, 0, 3}, {Mode::Text, 3, 2}, {Mode::Region1, 5, 2}}, Result::Ok},
        {"all binary", {{Mode::Binary, 0, 7}}, Result::Ok},
        {"gap", {{Mode::Numeric, 0, 3}, {Mode::Binary, 4, 3}}, Result::BadArgument},
        {"overlap", {{Mode::Numeric, 0, 3}, {Mode::Binary, 2, 5}}, Result::BadArgument},
        {"short", {{Mode::Numeric, 0, 3}}, Result::BadArgument},
        {"past the end", {{Mode::Binary, 0, 8}}, Result::BadArgument},
        {"empty segment", {{Mode::Numeric, 0, 0}, {Mode::Binary, 0, 7}}, Result::BadArgument},
        {"letters as digits", {{Mode::Numeric, 0, 5}, {Mode::Binary, 5, 2}}, Result::BadArgument},
        {"bytes as text", {{Mode::Text, 0, 7}}, Result::BadArgument},
        {"half a character", {{Mode::Binary, 0, 6}, {Mode::Region1, 6, 1}}, Result::BadArgument},
        {"not double-byte", {{Mode::DoubleByte, 0, 6}, {Mode::Binary, 6, 1}}, Result::BadArgument},
        {"not four-byte", {{Mode::FourByte, 0, 4}, {Mode::Binary, 4, 3}}, Result::BadArgument},
        {"no segments", {}, Result::BadArgument},
    };
    for (const Case& c : cases) {
        Symbol s;
        EXPECT_EQ(EncodeSegments(data.data(), int(data.size()), c.segments, 2, 0, s), c.result)
            << c.name;
        // A refused call leaves the symbol without modules, so a caller cannot mistake it for a
        // result.
        EXPECT_EQ(s.modules.empty(), c.result != Result::Ok) << c.name;
    }
    Symbol s;
    EXPECT_EQ(EncodeSegments(nullptr, 3, {{Mode::Numeric, 0, 3}}, 2, 0, s), Result::BadArgument);
    // With a length of 0 an empty list means there is no data, whereas the case above with no
    // segments for seven bytes is a bad argument.
    EXPECT_EQ(EncodeSegments(data.data(), 0, {}, 2, 0, s), Result::NoData);
    EXPECT_EQ(EncodeSegments(data.data(), 3, {{Mode::Numeric, 0, 3}}, 5, 0, s), Result::BadLevel);

    // The encoder's own split gives the same symbol as EncodeSymbol.
    Symbol own, given;
    ASSERT_EQ(EncodeSymbol(data.data(), int(data.size()), 2, 0, own), Result::Ok);
    ASSERT_EQ(EncodeSegments(data.data(), int(data.size()),
                             SplitSegments(data.data(), int(data.size())), 2, 0, given),
              Result::Ok);
    EXPECT_EQ(own.modules, given.modules);
}

TEST(HanXinSymbol, VersionChoiceAndRefusals) {
    // The smallest version that holds the data, at each level.
    for (int level = 1; level <= 4; ++level)
        for (int len : {1, 20, 100, 700}) {
            std::string data(std::size_t(len), 'x');
            const Symbol s = MakeSymbol(data, level, 0);
            // To show that the chosen version is the smallest, the next lower one must refuse the
            // same data. Version 1 has nothing below it to try.
            if (s.version > 1) {
                Symbol smaller;
                const auto bytes = Bytes(data);
                EXPECT_EQ(EncodeSymbol(bytes.data(), len, level, s.version - 1, smaller),
                          Result::DataTooLong);
            }
        }

    struct Case {
        const char* name;
        std::string data;
        int level;
        int version;
        int result;
    };
    // The sizes sit on either side of what fits. Forty letters need 240 bits of text values
    // against the 168 of version 1 at L1. Three thousand binary bytes need 3003 codewords of the
    // 3264 at version 84, while 1600 exceed the 1554 at L4. The empty case may pass a null
    // pointer, as data() of an empty vector may be null, and still has to report that there is no
    // data.
    const Case cases[] = {
        {"fits version 1", "HELLO", 1, 1, Result::Ok},
        {"too much for version 1", std::string(40, 'x'), 1, 1, Result::DataTooLong},
        {"largest binary at L1", std::string(3000, '\xFF'), 1, 0, Result::Ok},
        {"binary beyond L4", std::string(1600, '\xFF'), 4, 0, Result::DataTooLong},
        {"over-long input", std::string(20000, '1'), 1, 0, Result::DataTooLong},
        {"level 0", "A", 0, 0, Result::BadLevel},
        {"level 5", "A", 5, 0, Result::BadLevel},
        {"version -1", "A", 1, -1, Result::BadVersion},
        {"version 85", "A", 1, 85, Result::BadVersion},
        {"no data", "", 1, 0, Result::NoData},
    };
    for (const Case& c : cases) {
        Symbol s;
        const auto bytes = Bytes(c.data);
        EXPECT_EQ(EncodeSymbol(bytes.data(), int(bytes.size()), c.level, c.version, s), c.result)
            << c.name;
    }
}

TEST(HanXinApi, EncodeHandsBackMatrixVersionAndLevel) {
    int level = 2;
    int version = 0;
    // The pointer starts as an invalid non-null value, so Encode has to overwrite it without using
    // what was there.
    unsigned char* matrix = reinterpret_cast<unsigned char*>(1);
    // Level and version are passed by pointer: version 0 asks for the smallest size and is
    // replaced by the one used, while the level comes back as given.
    ASSERT_EQ(Encode("12345678", 8, 0, &level, 0, 0, 0, 0, &matrix, &version), 0);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(level, 2);
    const int side = getDimsByVersion(version);
    Symbol s = MakeSymbol("12345678", 2, 0);
    ASSERT_EQ(s.side, side);
    // The matrix has the row order of Symbol::modules, side * side bytes. Only zero against
    // nonzero is compared, so the two may use different values for dark.
    for (int k = 0; k < side * side; ++k)
        ASSERT_EQ(matrix[k] != 0, s.modules[std::size_t(k)] != 0) << k;
    // The caller owns the matrix and returns it through EncodeFree, which also accepts null.
    EncodeFree(matrix);
    EncodeFree(nullptr);

    version = 10;
    // Nonzero values in the parameters that are zero elsewhere neither make the call fail nor
    // change the requested version.
    ASSERT_EQ(Encode("12345678", 8, 0, &level, 0, 7, 8, 9, &matrix, &version), 0);
    EXPECT_EQ(version, 10);
    EncodeFree(matrix);
}

TEST(HanXinApi, BadArgumentsGiveCodesAndNoMatrix) {
    int level = 1, version = 0;
    unsigned char* matrix = nullptr;
    EXPECT_EQ(Encode(nullptr, 5, 0, &level, 0, 0, 0, 0, &matrix, &version), Result::BadArgument);
    EXPECT_EQ(matrix, nullptr);
    EXPECT_EQ(Encode("A", -1, 0, &level, 0, 0, 0, 0, &matrix, &version), Result::BadArgument);
    EXPECT_EQ(Encode("A", 1, 0, nullptr, 0, 0, 0, 0, &matrix, &version), Result::BadArgument);
    EXPECT_EQ(Encode("A", 1, 0, &level, 0, 0, 0, 0, &matrix, nullptr), Result::BadArgument);
    EXPECT_EQ(Encode("A", 1, 0, &level, 0, 0, 0, 0, nullptr, &version), Result::BadArgument);
    EXPECT_EQ(Encode("A", 0, 0, &level, 0, 0, 0, 0, &matrix, &version), Result::NoData);
    // After a refusal the caller's level and version must hold what was passed in, which the last
    // checks of this test confirm.
    level = 9;
    EXPECT_EQ(Encode("A", 1, 0, &level, 0, 0, 0, 0, &matrix, &version), Result::BadLevel);
    EXPECT_EQ(matrix, nullptr);
    EXPECT_EQ(level, 9);
    EXPECT_EQ(version, 0);
}

// Random bytes and over-long data never crash and give either a symbol of
// the reported size or a code without a matrix.
TEST(HanXinApi, RandomAndOverLongInput) {
    std::mt19937 rng(20830);
    for (int round = 0; round < 120; ++round) {
        // The first 100 rounds use up to 300 bytes, which often fit; the last 20 go up to 6000,
        // well beyond the 3264 data codewords of the largest symbol.
        const int len = round < 100 ? int(rng() % 300) + 1 : int(rng() % 6000) + 1;
        std::vector<char> data(static_cast<std::size_t>(len));
        for (auto& b : data)
            b = char(rng());
        // The ranges reach past both ends on purpose: levels 0 to 5 and versions -2 to 87, so
        // valid and invalid requests mix.
        int level = int(rng() % 6);
        int version = int(rng() % 90) - 2;
        // Encode can write through both pointers, so the inputs are kept to compare with
        // afterwards.
        const int levelIn = level, versionIn = version;
        unsigned char* matrix = nullptr;
        const int rc = Encode(data.data(), len, 0, &level, 0, 0, 0, 0, &matrix, &version);
        if (rc == 0) {
            ASSERT_NE(matrix, nullptr);
            ASSERT_GE(version, 1);
            ASSERT_LE(version, 84);
            // A requested version must be used as it is; only 0 lets the encoder pick one.
            if (versionIn != 0) {
                EXPECT_EQ(version, versionIn);
            }
            EXPECT_EQ(level, levelIn);
            const int side = getDimsByVersion(version);
            int dark = 0;
            for (int k = 0; k < side * side; ++k)
                dark += matrix[k] != 0;
            EXPECT_GT(dark, 0);
            EncodeFree(matrix);
        } else {
            // On failure there is nothing to free: the matrix stays null and the version keeps its
            // input value.
            EXPECT_EQ(matrix, nullptr);
            EXPECT_EQ(version, versionIn);
        }
    }
}
