// QR Code: segmentation, version and mask choice, errors, and decoding of the
// drawn symbols with zxing-cpp.
#include "barcode/qrcode.h"

#include "twod_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace barcode;
using twodtest::ExpectDecodesInEveryOrientation;

namespace {

constexpr int kL = 0, kM = 1, kQ = 2, kH = 3;

QrSymbol Encode(const std::string& data, int level, int* status = nullptr) {
    QrSymbol symbol;
    EncodeQr(reinterpret_cast<const std::uint8_t*>(data.data()), int(data.size()), level, 1, 0,
             0, 0, status, &symbol);
    return symbol;
}

MonoBitmap Make(const std::string& data, int level, int module = 2, int rotation = 0,
                int mirror = 0, int* status = nullptr) {
    return MakeQrBitmap(data.data(), int(data.size()), level, module, rotation, mirror, 0,
                        status);
}

// Keeps the engine code page of one test and restores the default.
struct CodePageScope {
    explicit CodePageScope(int cp) { SetEngineCodePage(cp); }
    ~CodePageScope() { SetEngineCodePage(1252); }
};

// Bytes of a byte-mode segment that fill a version exactly.
int ByteCapacity(int version, int level) {
    const int countBits = version <= 9 ? 8 : 16;
    return (QrDataCodewords(version, level) * 8 - 4 - countBits) / 8;
}

std::string Letters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s.push_back(char('a' + i % 26));
    return s;
}

}  // namespace

namespace {

struct SegmentCase {
    const char* data;
    std::vector<QrSegment> expected;
};

class QrSegmentation : public ::testing::TestWithParam<SegmentCase> {};

}  // namespace

TEST_P(QrSegmentation, MergesSegmentsWhereThatIsShorter) {
    const SegmentCase& c = GetParam();
    std::vector<QrSegment> seg;
    std::vector<std::uint8_t> bits;
    const std::string data = c.data;
    ASSERT_TRUE(SplitQrSegments(reinterpret_cast<const std::uint8_t*>(data.data()),
                                int(data.size()), 0, false, seg, bits));
    ASSERT_EQ(seg.size(), c.expected.size());
    int total = 0;
    for (std::size_t i = 0; i < seg.size(); ++i) {
        EXPECT_EQ(seg[i].mode, c.expected[i].mode) << i;
        EXPECT_EQ(seg[i].length, c.expected[i].length) << i;
        total += QrSegmentBits(seg[i].mode, seg[i].length, 0);
    }
    EXPECT_EQ(int(bits.size()), total);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QrSegmentation,
    ::testing::Values(
        SegmentCase{"12345678901", {{QrSegmentMode::Numeric, 11}}},
        SegmentCase{"AB12", {{QrSegmentMode::Alphanumeric, 4}}},
        SegmentCase{"1a1", {{QrSegmentMode::Byte, 3}}},
        SegmentCase{"123x456",
                    {{QrSegmentMode::Numeric, 3}, {QrSegmentMode::Byte, 1},
                     {QrSegmentMode::Numeric, 3}}},
        SegmentCase{"HELLO WORLD", {{QrSegmentMode::Alphanumeric, 11}}},
        SegmentCase{"hello", {{QrSegmentMode::Byte, 5}}}));

TEST(QrSegmentation, AlphanumericPairCosts35Bits) {
    EXPECT_EQ(QrSegmentBits(QrSegmentMode::Alphanumeric, 4, 0), 35);
    EXPECT_EQ(QrSegmentBits(QrSegmentMode::Alphanumeric, 2, 0) +
                  QrSegmentBits(QrSegmentMode::Numeric, 2, 0),
              45);
}

TEST(QrCodePage, KanjiModeOnlyForShiftJis) {
    // "漢字" in Shift JIS; the same bytes may be text of another code page.
    const std::string sjis = "\x8A\xBF\x8E\x9A";
    {
        CodePageScope cp(932);
        const QrSymbol s = Encode(sjis, kM);
        ASSERT_EQ(s.segments.size(), 1u);
        EXPECT_EQ(s.segments[0].mode, QrSegmentMode::Kanji);
        const auto r = twodtest::DecodeUpright(Make(sjis, kM), "QRCode");
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.bytes, sjis);
    }
    for (int cp : {1252, 936, 950, 949}) {
        CodePageScope scope(cp);
        const QrSymbol s = Encode(sjis, kM);
        ASSERT_EQ(s.segments.size(), 1u) << cp;
        EXPECT_EQ(s.segments[0].mode, QrSegmentMode::Byte) << cp;
    }
}

TEST(QrCodePage, WesternAndChineseTextDecodeAsWritten) {
    // cp1252 "Müller" and GBK "中文", one with a lead byte in the Kanji range.
    for (const std::string& text : {std::string("M\xFCller"), std::string("\xD6\xD0\xCE\xC4"),
                                    std::string("\x81\x40\xD6\xD0")}) {
        const QrSymbol s = Encode(text, kQ);
        for (const QrSegment& seg : s.segments)
            EXPECT_NE(seg.mode, QrSegmentMode::Kanji);
        const auto r = twodtest::DecodeUpright(Make(text, kQ), "QRCode");
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.bytes, text);
    }
}

TEST(QrVersion, SmallestVersionWins) {
    EXPECT_EQ(Encode("A", kL).version, 1);
    EXPECT_EQ(Encode("A", kH).version, 1);
    const MonoBitmap b = Make("A", kL, 3);
    EXPECT_EQ(b.width(), 63);
    EXPECT_EQ(b.height(), 63);
}

TEST(QrVersion, EveryVersionAtTheEdgeOfItsCapacity) {
    for (int v = 1; v <= 40; ++v) {
        SCOPED_TRACE("version " + std::to_string(v));
        const int n = ByteCapacity(v, kM);
        const std::string full = Letters(n);
        QrSymbol s;
        const MonoBitmap b = EncodeQr(reinterpret_cast<const std::uint8_t*>(full.data()), n,
                                      kM, 1, 0, 0, 0, nullptr, &s);
        ASSERT_EQ(s.version, v);
        EXPECT_EQ(b.width(), 4 * v + 17);
        // The reader needs more than two pixels a module to find version 40.
        const auto r = twodtest::DecodeUpright(Make(full, kM, v == 40 ? 4 : 2), "QRCode");
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.bytes, full);
        const std::string more = Letters(n + 1);
        int status = 0;
        const QrSymbol next = Encode(more, kM, &status);
        if (v < 40)
            EXPECT_EQ(next.version, v + 1);
        else
            EXPECT_EQ(status, EngineError::LengthOutOfRange);
    }
}

namespace {

struct ModeCase {
    const char* name;
    std::string data;
    QrSegmentMode mode;
};

}  // namespace

TEST(QrModes, EachModeAndLevelDecodes) {
    const std::vector<ModeCase> cases = {
        {"numeric", "0123456789012345678901234567890123456789", QrSegmentMode::Numeric},
        {"alphanumeric", "HTTP://EXAMPLE.ORG/A-B $%*+./:", QrSegmentMode::Alphanumeric},
        {"byte", "mixed Case text, with \x01\x7F\xFF bytes", QrSegmentMode::Byte},
        {"kanji", "\x93\xFA\x96\x7B\x8C\xEA\x82\xC5\x82\xB7", QrSegmentMode::Kanji},
    };
    CodePageScope cp(932);
    for (const ModeCase& c : cases)
        for (int level = kL; level <= kH; ++level) {
            SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(level));
            const QrSymbol s = Encode(c.data, level);
            ASSERT_FALSE(s.segments.empty());
            EXPECT_EQ(s.segments[0].mode, c.mode);
            const auto r = twodtest::DecodeUpright(Make(c.data, level), "QRCode");
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.bytes, c.data);
        }
}

TEST(QrModes, MixedSegmentsInLargerVersionsDecode) {
    std::string data;
    for (int i = 0; i < 40; ++i)
        data += "ABC123456789012345xyz\xE9";
    for (int level = kL; level <= kH; ++level) {
        const QrSymbol s = Encode(data, level);
        EXPECT_GE(s.version, 10);
        const auto r = twodtest::DecodeUpright(Make(data, level), "QRCode");
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.bytes, data);
    }
}

TEST(QrOrientation, DecodesAtEveryRotationAndMirror) {
    const std::string data = "Rotation and mirror 0123456789";
    ExpectDecodesInEveryOrientation(
        [&](int rotation, int mirror) { return Make(data, kM, 2, rotation, mirror); }, "QRCode",
        data);
}

TEST(QrMask, LowestPenaltyWinsAndTiesKeepTheLowerMask) {
    for (const char* data : {"A", "Mask choice", "0123456789", "mask tie-break test data"}) {
        const QrSymbol s = Encode(data, kQ);
        for (int m = 0; m < 8; ++m) {
            if (m < s.mask)
                EXPECT_GT(s.penalties[m], s.penalties[s.mask]) << data << " mask " << m;
            else
                EXPECT_GE(s.penalties[m], s.penalties[s.mask]) << data << " mask " << m;
        }
        EXPECT_EQ(QrMaskPenalty(s.dark.data(), s.size), s.penalties[s.mask]);
    }
}

// The four penalty rules module by module, as the standard states them (the
// finder-like rule wants a light module on both sides and four light ones on
// at least one side, the outside counting as light).
int ReferenceLinePenalty(const std::uint8_t* line, int n) {
    int penalty = 0;
    for (int i = 0; i < n;) {
        int j = i;
        while (j < n && line[j] == line[i])
            ++j;
        if (j - i >= 5)
            penalty += j - i - 2;
        i = j;
    }
    static constexpr std::uint8_t kPattern[7] = {1, 0, 1, 1, 1, 0, 1};
    auto light = [&](int i) { return i < 0 || i >= n || line[i] == 0; };
    for (int p = 0; p + 7 <= n; ++p) {
        if (!std::equal(kPattern, kPattern + 7, line + p) || !light(p - 1) || !light(p + 7))
            continue;
        if ((light(p - 2) && light(p - 3) && light(p - 4)) ||
            (light(p + 8) && light(p + 9) && light(p + 10)))
            penalty += 40;
    }
    return penalty;
}

int ReferencePenalty(const std::vector<std::uint8_t>& dark, int n) {
    int penalty = 0;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(n));
    for (int y = 0; y < n; ++y)
        penalty += ReferenceLinePenalty(dark.data() + std::size_t(y) * n, n);
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y)
            line[std::size_t(y)] = dark[std::size_t(y) * n + x];
        penalty += ReferenceLinePenalty(line.data(), n);
    }
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            const std::uint8_t c = dark[std::size_t(y) * n + x];
            if (c == dark[std::size_t(y) * n + x + 1] && c == dark[std::size_t(y + 1) * n + x] &&
                c == dark[std::size_t(y + 1) * n + x + 1])
                penalty += 3;
        }
    int lightCount = 0;
    for (std::uint8_t v : dark)
        lightCount += v == 0;
    penalty += 10 * (std::abs(50 - lightCount * 100 / (n * n)) / 5);
    return penalty;
}

TEST(QrMask, WordWideScoringMatchesTheModuleByModuleRulesOnRandomMatrices) {
    std::mt19937 rng(2026);
    for (int n = 21; n <= 177; n += 4)
        for (int trial = 0; trial < 12; ++trial) {
            // Noise, long runs, and finder-like stripes, at various darkness.
            std::vector<std::uint8_t> m(std::size_t(n) * n);
            const int style = trial % 4;
            const unsigned density = 20 + rng() % 60;
            for (int y = 0; y < n; ++y) {
                std::uint8_t v = 0;
                for (int x = 0; x < n; ++x) {
                    std::uint8_t& d = m[std::size_t(y) * n + x];
                    if (style == 0)
                        d = rng() % 100 < density;
                    else if (style == 1)
                        d = v = rng() % 8 == 0 ? !v : v;
                    else if (style == 2)
                        d = (0x5D >> ((x + y / 3) % 11)) & 1;  // 1011101 and light
                    else
                        d = y % 7 < 3 ? std::uint8_t(rng() % 2) : m[std::size_t(y % 7) * n + x];
                }
            }
            ASSERT_EQ(QrMaskPenalty(m.data(), n), ReferencePenalty(m, n)) << n << " " << trial;
        }
    EXPECT_EQ(QrMaskPenalty(nullptr, 21), -1);
    EXPECT_EQ(QrMaskPenalty(std::vector<std::uint8_t>(180 * 180).data(), 180), -1);
}

// Function modules of versions 1 to 6 (one alignment pattern from version 2)
// and the format information modules, from the standard's layout.
bool IsFunctionModule(int version, int x, int y) {
    const int n = 4 * version + 17;
    if ((x < 9 && y < 9) || (x >= n - 8 && y < 9) || (x < 9 && y >= n - 8))
        return true;  // finders, separators, format areas
    if (x == 6 || y == 6)
        return true;  // timing
    const int a = n - 7;
    return version >= 2 && std::abs(x - a) <= 2 && std::abs(y - a) <= 2;
}

bool ReferenceMaskBit(int mask, int x, int y) {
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

void PutFormat(std::vector<std::uint8_t>& m, int n, int level, int mask) {
    static constexpr int kLevelBits[4] = {1, 0, 3, 2};
    const int data = (kLevelBits[level] << 3) | mask;
    int rem = data;
    for (int i = 0; i < 10; ++i)
        rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    const int bits = ((data << 10) | (rem & 0x3FF)) ^ 0x5412;
    auto put = [&](int x, int y, int i) { m[std::size_t(y) * n + x] = (bits >> i) & 1; };
    for (int i = 0; i <= 5; ++i)
        put(8, i, i);
    put(8, 7, 6);
    put(8, 8, 7);
    put(7, 8, 8);
    for (int i = 9; i < 15; ++i)
        put(14 - i, 8, i);
    for (int i = 0; i < 8; ++i)
        put(n - 1 - i, 8, i);
    for (int i = 8; i < 15; ++i)
        put(8, n - 15 + i, i);
}

TEST(QrMask, EveryMaskScoresAsTheModuleByModuleRulesOnRandomSymbols) {
    std::mt19937 rng(17);
    int symbols = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int level = trial % 4;
        std::string data(std::size_t(1 + rng() % 60), ' ');
        for (char& c : data)
            c = char(trial % 3 == 0 ? '0' + rng() % 10 : 32 + rng() % 95);
        QrSymbol s;
        EncodeQr(reinterpret_cast<const std::uint8_t*>(data.data()), int(data.size()), level, 1,
                 0, 0, 0, nullptr, &s);
        if (s.version < 1 || s.version > 6)
            continue;
        ++symbols;
        const int n = s.size;
        ASSERT_EQ(ReferencePenalty(s.dark, n), s.penalties[s.mask]);
        int best = 0;
        for (int mask = 0; mask < 8; ++mask) {
            // The same data under another mask.
            std::vector<std::uint8_t> other = s.dark;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    if (!IsFunctionModule(s.version, x, y))
                        other[std::size_t(y) * n + x] ^=
                            ReferenceMaskBit(s.mask, x, y) ^ ReferenceMaskBit(mask, x, y);
            PutFormat(other, n, level, mask);
            const int p = ReferencePenalty(other, n);
            ASSERT_EQ(s.penalties[mask], p) << data << " level " << level << " mask " << mask;
            if (p < s.penalties[best])
                best = mask;
        }
        EXPECT_EQ(s.mask, best) << data;
    }
    EXPECT_GT(symbols, 250);
}

TEST(QrMask, PenaltyRulesOnPlainMatrices) {
    // All light, 21 x 21: rule 1 gives 19 per row and column, rule 2 3 per
    // 2 x 2 block, rule 4 100 (0 % dark).
    std::vector<std::uint8_t> light(21 * 21, 0);
    EXPECT_EQ(QrMaskPenalty(light.data(), 21), 2 * 21 * 19 + 20 * 20 * 3 + 100);
    // A checkerboard has no runs and no blocks; 221 of 441 light is 50 %.
    std::vector<std::uint8_t> board(21 * 21);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            board[std::size_t(y * 21 + x)] = (x + y) % 2;
    EXPECT_EQ(QrMaskPenalty(board.data(), 21), 0);
}

namespace {

struct QrErrorCase {
    const char* name;
    const char* data;
    int length;
    int level;
    int module;
    int rotation;
    int code;
    const char* message;
};

}  // namespace

TEST(QrErrors, ChecksInOrderWithTheirMessages) {
    const std::string longData(3000, 'x');
    const std::vector<QrErrorCase> cases = {
        {"rotation", "A", 1, 4, 0, 45, EngineError::BadRotation, EngineText::BadRotation},
        {"module", "A", 1, 4, 0, 0, EngineError::ModuleTooSmall, EngineText::ModuleTooSmall},
        {"level 4", "A", 1, 4, 1, 0, EngineError::BadErrorCorrectionLevel, EngineText::BadQrLevel},
        {"level -1", "A", 1, -1, 1, 0, EngineError::BadErrorCorrectionLevel,
         EngineText::BadQrLevel},
        {"null data", nullptr, 5, 0, 1, 0, EngineError::LengthOutOfRange,
         EngineText::LengthOutOfRange},
        {"empty", "", 0, 0, 1, 0, EngineError::LengthOutOfRange, EngineText::LengthOutOfRange},
        {"negative length", "A", -3, 0, 1, 0, EngineError::LengthOutOfRange,
         EngineText::LengthOutOfRange},
        {"too long", longData.c_str(), 3000, 0, 1, 0, EngineError::LengthOutOfRange,
         EngineText::LengthOutOfRange},
    };
    for (const QrErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        twodtest::MessageRecorder rec;
        int status = EngineStatusFlags::ShowErrors;
        const MonoBitmap b = MakeQrBitmap(c.data, c.length, c.level, c.module, c.rotation, 0, 0,
                                          &status);
        EXPECT_TRUE(b.isNull());
        EXPECT_EQ(status, c.code);
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].kind, MessageKind::Error);
        EXPECT_EQ(rec.boxes[0].caption, "Strivel.dllQR Code");
        EXPECT_EQ(rec.boxes[0].text, c.message);
    }
}

TEST(QrErrors, SilentWithoutStatusAndZeroAfterSuccess) {
    twodtest::MessageRecorder rec;
    EXPECT_TRUE(MakeQrBitmap("A", 1, 9, 1, 0, 0, 0, nullptr).isNull());
    EXPECT_TRUE(rec.boxes.empty());
    int status = 3;
    EXPECT_FALSE(MakeQrBitmap("A", 1, 0, 1, 0, 0, 0, &status).isNull());
    EXPECT_EQ(status, 0);
}

TEST(QrMeasure, ReportsTheSymbolSize) {
    BitmapSize size;
    EXPECT_EQ(MeasureQr(&size, "HELLO", 5, kM, 4, 90, nullptr), 1);
    EXPECT_EQ(size.width, 84);
    EXPECT_EQ(size.height, 84);
    EXPECT_EQ(MeasureQr(&size, "HELLO", 5, 7, 4, 0, nullptr), 0);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
}

TEST(QrRobustness, RandomBytesNeverCrash) {
    std::mt19937 rng(11);
    for (int i = 0; i < 60; ++i) {
        const int length = int(rng() % 3200);
        const std::string data = twodtest::RandomBytes(rng, length);
        SetEngineCodePage(i % 2 ? 932 : 1252);
        int status = 0;
        const MonoBitmap b = MakeQrBitmap(data.data(), length, int(rng() % 4), 1,
                                          int(rng() % 4) * 90, int(rng() % 3), int(rng() % 2),
                                          &status);
        if (b.isNull())
            EXPECT_EQ(status, EngineError::LengthOutOfRange) << length;
        else
            EXPECT_EQ(status, 0);
    }
    SetEngineCodePage(1252);
}

TEST(QrReduction, ReducedSymbolIsLighterAndStillDecodes) {
    const std::string data = "Print gain 12345";
    const MonoBitmap plain = MakeQrBitmap(data.data(), int(data.size()), kM, 4, 0, 0, 0, nullptr);
    const MonoBitmap reduced =
        MakeQrBitmap(data.data(), int(data.size()), kM, 4, 0, 0, 1, nullptr);
    ASSERT_EQ(reduced.width(), plain.width());
    EXPECT_LT(twodtest::DarkPixels(reduced), twodtest::DarkPixels(plain));
    const auto r = twodtest::DecodeUpright(reduced, "QRCode");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bytes, data);
}

TEST(QrErrors, OversizedBitmapIsOutOfMemory) {
    int status = 0;
    EXPECT_TRUE(MakeQrBitmap("A", 1, kL, 1 << 20, 0, 0, 0, &status).isNull());
    EXPECT_EQ(status, EngineError::OutOfMemory);
}

namespace {

// Longest numeric and alphanumeric data that fits one version at a level.
int NumericCapacity(int version, int level) {
    const int countBits = version <= 9 ? 10 : version <= 26 ? 12 : 14;
    const int bits = QrDataCodewords(version, level) * 8 - 4 - countBits;
    const int n = bits / 10 * 3;
    const int rest = bits % 10;
    return n + (rest >= 7 ? 2 : rest >= 4 ? 1 : 0);
}

int AlnumCapacity(int version, int level) {
    const int countBits = version <= 9 ? 9 : version <= 26 ? 11 : 13;
    const int bits = QrDataCodewords(version, level) * 8 - 4 - countBits;
    return bits / 11 * 2 + (bits % 11 >= 6 ? 1 : 0);
}

}  // namespace

TEST(QrVersion, AllLevelsAtTheCapacityEdgesOfSomeVersions) {
    for (int v : {1, 9, 10, 26, 27, 40})
        for (int level = kL; level <= kH; ++level) {
            SCOPED_TRACE("version " + std::to_string(v) + " level " + std::to_string(level));
            std::string digits;
            for (int i = 0, n = NumericCapacity(v, level); i < n; ++i)
                digits.push_back(char('0' + (i * 3 + 1) % 10));
            std::string alnum;
            for (int i = 0, n = AlnumCapacity(v, level); i < n; ++i)
                alnum.push_back("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:"[(i * 7) % 45]);
            for (const std::string& data : {digits, alnum}) {
                EXPECT_EQ(Encode(data, level).version, v);
                if (v < 40)
                    EXPECT_EQ(Encode(data + "1", level).version, v + 1);
                const auto r = twodtest::DecodeUpright(Make(data, level, v == 40 ? 4 : 2), "QRCode");
                ASSERT_TRUE(r.ok) << r.error;
                EXPECT_EQ(r.bytes, data);
            }
        }
}

TEST(QrRobustness, MeasurerWithRandomBytes) {
    std::mt19937 rng(3);
    for (int i = 0; i < 20; ++i) {
        const int length = int(rng() % 8000);
        const std::string data = twodtest::RandomBytes(rng, length);
        BitmapSize size;
        int status = 0;
        const int made = MeasureQr(&size, data.data(), length, int(rng() % 4), 1, 0, &status);
        EXPECT_EQ(made == 0, status != 0);
        if (!made)
            EXPECT_EQ(status, EngineError::LengthOutOfRange);
    }
}

TEST(QrRobustness, SymbolsMadeOnSeveralThreadsAtOnceAreTheSerialOnes) {
    // The layout of each version and the error-correction encoders are made
    // on first use, possibly by several threads at once (a print job beside
    // the design view): every thread makes every version at the lowest and
    // the highest level.
    std::vector<std::string> data;
    for (int v = 1; v <= 40; ++v)
        data.push_back(Letters(ByteCapacity(v, kL)));
    std::vector<std::vector<std::vector<std::uint8_t>>> parallel(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (const int level : {kL, kH})
                for (std::size_t i = 0; i < data.size(); ++i) {
                    const std::size_t at = (i + 10 * t) % data.size();  // threads start at different versions
                    QrSymbol s;
                    EncodeQr(reinterpret_cast<const std::uint8_t*>(data[at].data()), int(data[at].size()), level, 1, 0,
                             0, 0, nullptr, &s);
                    parallel[t].push_back(s.dark);
                }
        });
    for (std::thread& t : threads)
        t.join();
    for (std::size_t t = 0; t < 4; ++t) {
        std::size_t k = 0;
        for (const int level : {kL, kH})
            for (std::size_t i = 0; i < data.size(); ++i, ++k) {
                const std::size_t at = (i + 10 * t) % data.size();
                const QrSymbol s = Encode(data[at], level);
                ASSERT_EQ(parallel[t][k], s.dark) << "thread " << t << " level " << level << " version " << at + 1;
            }
    }
}
