// The engine frame: status protocol, message boxes, output bitmap and the
// shared bitmap helpers.
#include "barcode/engine.h"
#include "barcode/frame.h"
#include "linear_test_util.h"
#include "support/qt_text_renderer.h"

#include <gtest/gtest.h>

using namespace barcode;
using lineartest::MessageRecorder;
using lineartest::Picture;
using lineartest::Rows;

namespace {

// ---------------------------------------------------------------------------
// Status protocol

struct StatusCase {
    const char* name;
    bool withStatus;
    int statusIn;
    int module;      // 0 makes the call fail
    int height;      // 12 with text mode 3 makes the call warn
    int expectedStatus;
    int expectedErrors;
    int expectedWarnings;
};

class StatusProtocol : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusProtocol, ShowsAndStoresWhatWasAskedFor) {
    const StatusCase& c = GetParam();
    MessageRecorder messages;
    int status = c.statusIn;
    const MonoBitmap b = MakeLinearBitmap(SymbologyId::Code39, "ABC", c.module, 0, 2 * c.module,
                                          c.height, 0, 0, LinearTextMode::Centred,
                                          c.withStatus ? &status : nullptr);
    EXPECT_EQ(b.isNull(), c.module == 0);
    if (c.withStatus) {
        EXPECT_EQ(status, c.expectedStatus);
    } else {
        EXPECT_EQ(status, c.statusIn);  // never written
    }
    int errors = 0, warnings = 0;
    for (const auto& m : messages.shown) {
        if (m.kind == MessageKind::Error) {
            ++errors;
            EXPECT_EQ(m.caption, "Strivel.dll__CODE 39");
            EXPECT_EQ(m.text, "单元最小为1！");
        } else {
            ++warnings;
            EXPECT_EQ(m.caption, "Strivel.dll");
            EXPECT_EQ(m.text, "码高太低，不能显示可读性文字！");
        }
    }
    EXPECT_EQ(errors, c.expectedErrors);
    EXPECT_EQ(warnings, c.expectedWarnings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusProtocol,
    ::testing::Values(
        StatusCase{"NullPointerErrorIsSilent", false, 3, 0, 40, 0, 0, 0},
        StatusCase{"NullPointerWarningIsSilent", false, 3, 1, 12, 0, 0, 0},
        StatusCase{"ThreeShowsError", true, 3, 0, 40, EngineError::ModuleTooSmall, 1, 0},
        StatusCase{"ThreeShowsWarningAndEndsZero", true, 3, 1, 12, 0, 0, 1},
        StatusCase{"ErrorsOnly", true, 1, 1, 12, 0, 0, 0},
        StatusCase{"WarningsOnlyStillStoresCode", true, 2, 0, 40, EngineError::ModuleTooSmall, 0, 0},
        StatusCase{"ZeroIsQuietButStoresCode", true, 0, 0, 40, EngineError::ModuleTooSmall, 0, 0},
        StatusCase{"HighBitsAreNotFlags", true, 0x100, 0, 40, EngineError::ModuleTooSmall, 0, 0},
        StatusCase{"SuccessClearsStatus", true, 0x7F, 1, 40, 0, 0, 0}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST(EngineMessages, EveryErrorHasItsText) {
    const std::pair<int, const char*> texts[] = {
        {EngineError::UnsupportedSymbology, "不支持的此类型的条码！"},
        {EngineError::ModuleTooSmall, "单元最小为1！"},
        {EngineError::HeightTooSmall, "条码高度最小为1！"},
        {EngineError::IllegalCharacter, "条码中有非法字符！"},
        {EngineError::BadWideNarrowRatio, "宽、窄单元比例应在2到3之间！"},
        {EngineError::LengthOutOfRange, "条码字符个数超出范围！"},
        {EngineError::BadRotation, "旋转角度只能是0、90、180或270！"},
        {EngineError::OutOfMemory, "内存空间不足！"},
        {EngineError::UnknownError, "发生未知错误！"},
        {EngineError::BadErrorCorrectionLevel, "纠错级别只能是 0 到 8 ！"},
        {EngineError::Pdf417SizeOutOfRange, "PDF417列数在1到30之间！"},
    };
    int expected = 0x20000001;
    for (const auto& [code, text] : texts) {
        EXPECT_EQ(code, expected++);
        EXPECT_EQ(EngineErrorMessage(code), text);
    }
    EXPECT_TRUE(EngineErrorMessage(0).empty());
}

TEST(EngineMessages, WithoutHookNothingIsShownAndNothingBreaks) {
    SetMessageBoxHook({});
    int status = 3;
    EXPECT_TRUE(MakeLinearBitmap(SymbologyId::Code39, "A", 0, 0, 2, 40, 0, 0, 0, &status).isNull());
    EXPECT_EQ(status, EngineError::ModuleTooSmall);
}

// ---------------------------------------------------------------------------
// Output bitmap

TEST(MonoBitmapTest, RowsArePaddedToWordsAndStartLight) {
    const std::pair<int, int> widths[] = {{1, 2}, {16, 2}, {17, 4}, {33, 6}};
    for (const auto& [width, bytes] : widths) {
        MonoBitmap b(width, 3);
        ASSERT_FALSE(b.isNull());
        EXPECT_EQ(b.rowBytes(), bytes) << width;
        EXPECT_EQ(b.data().size(), std::size_t(bytes) * 3);
        EXPECT_FALSE(b.isDark(0, 0));
    }
    MonoBitmap b(10, 2);
    b.setDark(0, 0);
    b.setDark(9, 1);
    EXPECT_EQ(b.row(0)[0], 0x7F);  // MSB is the leftmost pixel, 0 is dark
    EXPECT_EQ(b.row(1)[1], 0xBF);
    EXPECT_FALSE(b.isDark(-1, 0));
    EXPECT_FALSE(b.isDark(10, 0));
}

TEST(MonoBitmapTest, BadSizesGiveNullBitmaps) {
    EXPECT_TRUE(MonoBitmap(0, 5).isNull());
    EXPECT_TRUE(MonoBitmap(5, -1).isNull());
    EXPECT_TRUE(MonoBitmap(MonoBitmap::kMaxSide, MonoBitmap::kMaxSide).isNull());
    EXPECT_TRUE(MonoBitmap::FromBits(16, 2, std::vector<std::uint8_t>(3)).isNull());
    EXPECT_FALSE(MonoBitmap::FromBits(16, 2, std::vector<std::uint8_t>(4)).isNull());
}

// ---------------------------------------------------------------------------
// RotateMirrorBitmap

const std::vector<std::string> kThreeByTwo = {"#..", "##."};

struct TurnCase {
    int rotation;
    int mirror;
    std::vector<std::string> expected;
};

class RotateMirror : public ::testing::TestWithParam<TurnCase> {};

TEST_P(RotateMirror, MapsEveryPixel) {
    const TurnCase& c = GetParam();
    const MonoBitmap out = RotateMirrorBitmap(Picture(kThreeByTwo), c.rotation, c.mirror);
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(Rows(out), c.expected);
}

// Picture:  #..    (x = 0..2, y = 0..1); rotation 90 is counter-clockwise:
//           ##.    the left column ends up as the bottom row.
INSTANTIATE_TEST_SUITE_P(
    EightMappings, RotateMirror,
    ::testing::Values(TurnCase{0, 0, {"#..", "##."}}, TurnCase{0, 1, {"..#", ".##"}},
                      TurnCase{0, 2, {"##.", "#.."}}, TurnCase{90, 0, {"..", ".#", "##"}},
                      TurnCase{90, 1, {"##", ".#", ".."}}, TurnCase{90, 2, {"..", "#.", "##"}},
                      TurnCase{180, 0, {".##", "..#"}}, TurnCase{180, 1, {"##.", "#.."}},
                      TurnCase{180, 2, {"..#", ".##"}}, TurnCase{270, 0, {"##", "#.", ".."}},
                      TurnCase{270, 1, {"..", "#.", "##"}}, TurnCase{270, 2, {"##", ".#", ".."}},
                      TurnCase{90, 3, {"..", ".#", "##"}}));

TEST(RotateMirrorBitmapTest, RefusesBadInput) {
    EXPECT_TRUE(RotateMirrorBitmap(Picture(kThreeByTwo), 45, 0).isNull());
    EXPECT_TRUE(RotateMirrorBitmap(Picture(kThreeByTwo), -90, 0).isNull());
    EXPECT_TRUE(RotateMirrorBitmap(MonoBitmap(), 90, 0).isNull());
}

TEST(RotateMirrorBitmapTest, FourQuarterTurnsGiveTheOriginalBack) {
    MonoBitmap b = MakeLinearBitmap(SymbologyId::Code128, "Turn me", 1, 0, 0, 17, 0, 0, 0, nullptr);
    ASSERT_FALSE(b.isNull());
    MonoBitmap t = b;
    for (int i = 0; i < 4; ++i)
        t = RotateMirrorBitmap(t, 90, 0);
    EXPECT_TRUE(t.samePixels(b));
    EXPECT_TRUE(RotateMirrorBitmap(RotateMirrorBitmap(b, 0, 1), 0, 1).samePixels(b));
}

// The plain per-pixel mapping: every light source pixel is set at its place
// in a dark target. The fast turn must give the same bytes, padding included.
MonoBitmap TurnPixelByPixel(const MonoBitmap& b, int rotation, int mirror) {
    const int w = b.width(), h = b.height();
    const bool quarter = rotation == 90 || rotation == 270;
    MonoBitmap t(quarter ? h : w, quarter ? w : h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (b.isDark(x, y))
                continue;
            int ux = x, uy = y;  // the mirror applies upright
            if (mirror == MirrorMode::LeftToRight)
                ux = w - 1 - x;
            else if (mirror == MirrorMode::TopToBottom)
                uy = h - 1 - y;
            int tx = ux, ty = uy;  // then the turn, counter-clockwise
            switch (rotation) {
            case 90: tx = uy; ty = w - 1 - ux; break;
            case 180: tx = w - 1 - ux; ty = h - 1 - uy; break;
            case 270: tx = h - 1 - uy; ty = ux; break;
            default: break;
            }
            t.setDark(tx, ty, false);
        }
    return t;
}

TEST(RotateMirrorBitmapTest, SameBytesAsThePixelByPixelMappingOnRandomPictures) {
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int pictures = 0;
    for (int w = 1; w <= 75; w += (w < 20 ? 1 : 7))
        for (int h = 1; h <= 75; h += (h < 20 ? 1 : 5)) {
            MonoBitmap b(w, h);
            // Random rows, copied down in runs of random length (the turn
            // treats rows repeated over a byte band apart), random padding.
            for (int y = 0; y < h;) {
                std::uint8_t* r = b.row(y);
                const int style = int(next() % 4);
                for (int k = 0; k < b.rowBytes(); ++k)
                    r[k] = style == 0 ? 0x00 : style == 1 ? 0xFF : std::uint8_t(next());
                int repeat = int(next() % 4) == 0 ? 1 : int(next() % 24);
                for (int k = 1; k <= repeat && y + k < h; ++k)
                    std::copy(r, r + b.rowBytes(), b.row(y + k));
                y += repeat + 1;
            }
            ++pictures;
            for (int rotation : {0, 90, 180, 270})
                for (int mirror : {0, 1, 2}) {
                    const MonoBitmap fast = RotateMirrorBitmap(b, rotation, mirror);
                    const MonoBitmap slow = rotation == 0 && mirror == 0
                                                ? b
                                                : TurnPixelByPixel(b, rotation, mirror);
                    ASSERT_EQ(fast.width(), slow.width());
                    ASSERT_EQ(fast.height(), slow.height());
                    ASSERT_EQ(fast.data(), slow.data())
                        << w << " x " << h << " turned " << rotation << " mirror " << mirror;
                }
        }
    EXPECT_GT(pictures, 600);
    // Symbols: one bar row repeated, and bars over text.
    for (int textMode : {0, 3}) {
        const MonoBitmap b =
            MakeLinearBitmap(SymbologyId::Code128, "Turn 0123", 2, 0, 0, 61, 0, 0, textMode, nullptr);
        ASSERT_FALSE(b.isNull());
        for (int rotation : {90, 180, 270})
            for (int mirror : {0, 1, 2})
                EXPECT_EQ(RotateMirrorBitmap(b, rotation, mirror).data(),
                          TurnPixelByPixel(b, rotation, mirror).data())
                    << "text " << textMode << " turned " << rotation << " mirror " << mirror;
    }
}

TEST(RotateMirrorBitmapTest, RepeatedRowTurnedWithoutTheUprightPictureGivesTheSameBytes) {
    std::uint32_t seed = 777;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int w : {1, 7, 8, 15, 16, 17, 48, 63, 64, 130})
        for (int h : {1, 5, 8, 13, 16, 100, 130, 300, 520, 600}) {
            MonoBitmap b(w, h);
            for (int k = 0; k < b.rowBytes(); ++k)
                b.row(0)[k] = std::uint8_t(next());
            for (int y = 1; y < h; ++y)
                std::copy(b.row(0), b.row(0) + b.rowBytes(), b.row(y));
            for (int rotation : {90, 270})
                for (int mirror : {0, 1, 2})
                    ASSERT_EQ(TurnRepeatedRow(b.row(0), w, h, rotation, mirror).data(),
                              TurnPixelByPixel(b, rotation, mirror).data())
                        << w << " x " << h << " turned " << rotation << " mirror " << mirror;
        }
    EXPECT_TRUE(TurnRepeatedRow(nullptr, 8, 8, 180, 0).isNull());
    // Symbols without text are made turned that way.
    for (int type : {SymbologyId::Code128, SymbologyId::Ean13, SymbologyId::Code39})
        for (int height : {1, 8, 61})
            for (int rotation : {90, 270})
                for (int mirror : {0, 1, 2}) {
                    const char* data = type == SymbologyId::Ean13 ? "4006381333931" : "TURN 0123";
                    const int wide = type == SymbologyId::Code39 ? 7 : 0;  // wide elements 7 pixels
                    const MonoBitmap up = MakeLinearBitmap(type, data, 3, 0, wide, height, 0, 0, 0, nullptr);
                    ASSERT_FALSE(up.isNull()) << type;
                    EXPECT_EQ(MakeLinearBitmap(type, data, 3, 0, wide, height, rotation, mirror, 0, nullptr).data(),
                              TurnPixelByPixel(up, rotation, mirror).data())
                        << type << " height " << height << " turned " << rotation << " mirror " << mirror;
                }
}

TEST(PaintModulesTest, SameBytesAsDarkeningPixelByPixel) {
    std::uint32_t seed = 99;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int trial = 0; trial < 300; ++trial) {
        const int columns = 1 + int(next() % 40), rows = 1 + int(next() % 12);
        const int mw = 1 + int(next() % 11), mh = 1 + int(next() % 3);
        std::vector<std::uint8_t> dark(std::size_t(columns * rows));
        for (auto& d : dark)
            d = next() % 3 != 0;
        MonoBitmap fast(columns * mw, rows * mh), slow(columns * mw, rows * mh);
        PaintModules(fast, dark.data(), columns, rows, mw, mh);
        for (int y = 0; y < rows * mh; ++y)
            for (int x = 0; x < columns * mw; ++x)
                if (dark[std::size_t((y / mh) * columns + x / mw)])
                    slow.setDark(x, y);
        ASSERT_EQ(fast.data(), slow.data()) << columns << "x" << rows << " modules " << mw << "x" << mh;
    }
}

TEST(PaintModulesTest, TurnedWhilePaintingGivesTheBytesOfPaintingUprightAndTurning) {
    std::uint32_t seed = 7;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int trial = 0; trial < 300; ++trial) {
        const int columns = 1 + int(next() % 45), rows = 1 + int(next() % 30);
        const int mw = 1 + int(next() % (trial % 10 == 0 ? 40 : 6));
        const int mh = 1 + int(next() % (trial % 10 == 5 ? 40 : 12));
        std::vector<std::uint8_t> dark(std::size_t(columns * rows));
        for (auto& d : dark)
            d = next() % 3 != 0 ? std::uint8_t(1 + next() % 255) : 0;  // any non-zero is dark
        MonoBitmap upright(columns * mw, rows * mh);
        PaintModules(upright, dark.data(), columns, rows, mw, mh);
        for (int rotation : {90, 270})
            ASSERT_EQ(PaintModulesTurned(dark.data(), columns, rows, mw, mh, rotation).data(),
                      RotateMirrorBitmap(upright, rotation, 0).data())
                << columns << "x" << rows << " modules " << mw << "x" << mh << " turned " << rotation;
    }
}

// ---------------------------------------------------------------------------
// ReduceBarWidth and PutBits

struct ReduceCase {
    const char* name;
    std::vector<std::string> picture;
    int moduleWidth;
    int moduleHeight;
    int reduction;
    bool horizontalOnly;
    std::vector<std::string> expected;
};

class ReduceBars : public ::testing::TestWithParam<ReduceCase> {};

TEST_P(ReduceBars, LightensTheEdgesOfDarkRuns) {
    const ReduceCase& c = GetParam();
    MonoBitmap b = Picture(c.picture);
    ReduceBarWidth(b.bits(), b.width(), b.height(), b.rowWords(), c.moduleWidth, c.moduleHeight,
                   c.reduction, c.horizontalOnly);
    EXPECT_EQ(Rows(b), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReduceBars,
    ::testing::Values(
        ReduceCase{"NoReduction", {"######", "######"}, 2, 2, 0, false, {"######", "######"}},
        ReduceCase{"HorizontalOnly", {"######", "######"}, 2, 1, 2, true, {".####.", ".####."}},
        ReduceCase{"Block",
                   {"######", "######", "######", "######", "######", "######"}, 3, 3, 2, false,
                   {"......", ".####.", ".####.", ".####.", ".####.", "......"}},
        ReduceCase{"RightShareTakesTheOddPixel", {"####....####"}, 4, 1, 3, true,
                   {".#.......#.."}},
        ReduceCase{"SeparateRuns",
                   {"###...###", "###...###", "###...###"}, 3, 3, 2, false,
                   {".........", ".#.....#.", "........."}},
        ReduceCase{"BandWidensIntoTheNotchAbove",
                   {"...###", "...###", "...###", "######", "######", "######"}, 3, 3, 2, false,
                   {"......", "....#.", "....#.", "....#.", ".####.", "......"}}),
    [](const ::testing::TestParamInfo<ReduceCase>& info) { return std::string(info.param.name); });

TEST(PutBitsTest, WritesMostSignificantFirstAndKeepsOtherBits) {
    std::uint8_t buffer[4] = {0xFF, 0x00, 0xFF, 0x00};
    // 17 bits 1 1010 0101 1010 0101 at bit 4: 1111|1101 0010 1101 0010|1111
    PutBits(buffer, 4, 0x1A5A5, 17);
    EXPECT_EQ(buffer[0], 0xFD);
    EXPECT_EQ(buffer[1], 0x2D);
    EXPECT_EQ(buffer[2], 0x2F);
    EXPECT_EQ(buffer[3], 0x00);
    PutBits(buffer, 0, 0, 0);
    EXPECT_EQ(buffer[0], 0xFD);
    PutBits(buffer, 31, 1, 1);
    EXPECT_EQ(buffer[3], 0x01);
}

// ---------------------------------------------------------------------------
// RenderTextBitmap

TEST(RenderTextBitmapTest, NoRendererGivesNoTextAndNoCrash) {
    SetTextRenderHook({});
    EXPECT_TRUE(RenderTextBitmap("123", kHumanReadableFace, -20, 0, 400, 0).isNull());
    // The symbol is still made, without its text.
    int status = 3;
    EXPECT_FALSE(
        MakeLinearBitmap(SymbologyId::Code39, "A", 2, 0, 4, 60, 0, 0, 3, &status).isNull());
    EXPECT_EQ(status, 0);
}

TEST(RenderTextBitmapTest, TurnsTheLineAndRefusesBadArguments) {
    lineartest::FakeTextRenderer fake(4);
    const MonoBitmap upright = RenderTextBitmap("abc", "Face", -10, 0, 400, 0);
    ASSERT_FALSE(upright.isNull());
    EXPECT_EQ(upright.width(), 12);
    EXPECT_EQ(upright.height(), 10);
    for (int rotation : {90, 270}) {
        const MonoBitmap turned = RenderTextBitmap("abc", "Face", -10, 0, 400, rotation);
        EXPECT_EQ(turned.width(), 10);
        EXPECT_EQ(turned.height(), 12);
    }
    EXPECT_TRUE(RenderTextBitmap("abc", "Face", -10, 0, 400, 45).isNull());
    EXPECT_TRUE(RenderTextBitmap(nullptr, "Face", -10, 0, 400, 0).isNull());
    EXPECT_TRUE(RenderTextBitmap("abc", nullptr, -10, 0, 400, 0).isNull());
    EXPECT_TRUE(RenderTextBitmap("abc", "Face", 0, 0, 400, 0).isNull());
    EXPECT_TRUE(RenderTextBitmap("", "Face", -10, 0, 400, 0).isNull());
}

TEST(RenderTextBitmapTest, QtRendererDrawsOcrB) {
    EXPECT_TRUE(mxtest::InstallQtTextRenderer()) << "OCR-B not registered";
    const MonoBitmap line = RenderTextBitmap("0123456789", kHumanReadableFace, -24, 0, 400, 0);
    ASSERT_FALSE(line.isNull());
    EXPECT_GT(line.width(), 60);
    EXPECT_GE(line.height(), 24);
    int dark = 0;
    for (int y = 0; y < line.height(); ++y)
        for (int x = 0; x < line.width(); ++x)
            dark += line.isDark(x, y);
    EXPECT_GT(dark, 100);
    // A narrower width asked for gives a narrower line.
    const MonoBitmap narrow = RenderTextBitmap("0123456789", kHumanReadableFace, -24, -6, 400, 0);
    ASSERT_FALSE(narrow.isNull());
    EXPECT_LT(narrow.width(), line.width());
    const MonoBitmap turned = RenderTextBitmap("0123456789", kHumanReadableFace, -24, 0, 400, 90);
    EXPECT_EQ(turned.width(), line.height());
    EXPECT_EQ(turned.height(), line.width());
    mxtest::RemoveTextRenderer();
}

}  // namespace
