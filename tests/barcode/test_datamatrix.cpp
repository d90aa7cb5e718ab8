// Data Matrix ECC 200: encodation, sizes, placement, errors, and decoding of
// the drawn symbols with zxing-cpp.
#include "barcode/datamatrix.h"

#include "twod_test_util.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace barcode;

namespace {

std::vector<int> Codewords(const std::string& data) {
    std::vector<int> cw;
    EXPECT_TRUE(
        DataMatrixEncodeData(reinterpret_cast<const std::uint8_t*>(data.data()), int(data.size()), cw));
    return cw;
}

MonoBitmap Make(const std::string& data, int module = 2, int rotation = 0, int mirror = 0,
                int* status = nullptr) {
    return MakeDataMatrixBitmap(data.data(), int(data.size()), 0, module, rotation, mirror, 0,
                                status);
}

// Undoes the 255-state randomising of the codeword at a 1-based position.
int Unrandomize255(int value, int position) {
    const int v = value - ((149 * position) % 255 + 1);
    return v < 0 ? v + 256 : v;
}

std::string Digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s.push_back(char('0' + (i * 7) % 10));
    return s;
}

}  // namespace

TEST(DataMatrixEncodation, AsciiDigitPairsAndUpperShift) {
    EXPECT_EQ(Codewords("123456"), (std::vector<int>{142, 164, 186}));
    EXPECT_EQ(Codewords("\xC8"), (std::vector<int>{235, 73}));
    EXPECT_EQ(Codewords("A1b"), (std::vector<int>{66, 50, 99}));
    EXPECT_EQ(Codewords("12a3"), (std::vector<int>{142, 98, 52}));
}

TEST(DataMatrixEncodation, ThreeHighBytesLatchToBase256) {
    const std::vector<int> cw = Codewords("\x80\x81\x82");
    ASSERT_EQ(cw.size(), 5u);
    EXPECT_EQ(cw[0], 231);
    EXPECT_EQ(Unrandomize255(cw[1], 2), 3);
    EXPECT_EQ(Unrandomize255(cw[2], 3), 0x80);
    EXPECT_EQ(Unrandomize255(cw[4], 5), 0x82);
    // Two high bytes stay in ASCII with upper shifts.
    EXPECT_EQ(Codewords("\x80\x81"), (std::vector<int>{235, 1, 235, 2}));
    // Back to ASCII before three low bytes; one or two low bytes at the end
    // stay in the Base 256 field.
    const std::vector<int> mixed = Codewords("\x90\x91\x92" "ABC");
    EXPECT_EQ(mixed[0], 231);
    EXPECT_EQ(Unrandomize255(mixed[1], 2), 3);
    EXPECT_EQ(std::vector<int>(mixed.end() - 3, mixed.end()), (std::vector<int>{66, 67, 68}));
    const std::vector<int> tail = Codewords("\x90\x91\x92" "AB");
    EXPECT_EQ(Unrandomize255(tail[1], 2), 5);
}

TEST(DataMatrixEncodation, LongBase256FieldHasTwoLengthBytes) {
    const std::string data(250, '\xAA');
    const std::vector<int> cw = Codewords(data);
    ASSERT_EQ(cw.size(), 253u);
    EXPECT_EQ(cw[0], 231);
    EXPECT_EQ(Unrandomize255(cw[1], 2), 250);
    EXPECT_EQ(Unrandomize255(cw[2], 3), 0);
}

TEST(DataMatrixSize, CapacityLimits) {
    int status = 0;
    DataMatrixSymbol s;
    const std::string full = Digits(2 * 1558);
    EXPECT_FALSE(EncodeDataMatrix(reinterpret_cast<const std::uint8_t*>(full.data()),
                                  int(full.size()), 0, 1, 0, 0, 0, &status, &s)
                     .isNull());
    EXPECT_EQ(s.size, 144);
    const std::string over = Digits(2 * 1558 + 1);
    EXPECT_TRUE(Make(over, 1, 0, 0, &status).isNull());
    EXPECT_EQ(status, EngineError::LengthOutOfRange);
    const MonoBitmap small = Make("123456", 2);
    EXPECT_EQ(small.width(), 20);
    EXPECT_EQ(small.height(), 20);
}

TEST(DataMatrixPlacement, EverySizePlacesEachBitOnce) {
    for (const DataMatrixSize& sz : DataMatrixSizes()) {
        SCOPED_TRACE("size " + std::to_string(sz.size));
        const int side = sz.regionSize * sz.regionsPerSide;
        const std::vector<int> map = DataMatrixPlaceModules(side, side);
        std::map<int, int> seen;
        int fixed = 0;  // the fixed dark and light modules of the bottom-right corner
        for (int v : map) {
            if (v <= 1)
                ++fixed;
            else
                ++seen[v];
        }
        const int total = sz.dataCodewords + sz.eccCodewords;
        EXPECT_EQ(int(seen.size()), total * 8);
        for (const auto& [value, count] : seen) {
            EXPECT_EQ(count, 1) << value;
            EXPECT_GE(value / 10, 1);
            EXPECT_LE(value / 10, total);
        }
        EXPECT_EQ(fixed, side * side - total * 8);
    }
}

TEST(DataMatrixDecode, EverySizeFromTenToOneHundredFortyFour) {
    for (const DataMatrixSize& sz : DataMatrixSizes()) {
        SCOPED_TRACE("size " + std::to_string(sz.size));
        const std::string data = Digits(2 * sz.dataCodewords);
        DataMatrixSymbol s;
        EncodeDataMatrix(reinterpret_cast<const std::uint8_t*>(data.data()), int(data.size()), 0,
                         1, 0, 0, 0, nullptr, &s);
        EXPECT_EQ(s.size, sz.size);
        const auto r = twodtest::DecodeUpright(Make(data, 2), "DataMatrix");
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.bytes, data);
    }
}

TEST(DataMatrixDecode, TextAndBinaryData) {
    std::string binary;
    for (int i = 0; i < 300; ++i)
        binary.push_back(char(i * 37));
    for (const std::string& data :
         {std::string("Hello, Data Matrix! 2024-01-01"), std::string("\xE4\xF6\xFC \xDF"),
          binary, std::string(260, '\xF0') + "tail", std::string("x")}) {
        const auto r = twodtest::DecodeUpright(Make(data, 2), "DataMatrix");
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.bytes, data);
    }
}

TEST(DataMatrixOrientation, DecodesAtEveryRotationAndMirror) {
    const std::string data = "Orientation 1234567890 \xB5";
    twodtest::ExpectDecodesInEveryOrientation(
        [&](int rotation, int mirror) { return Make(data, 2, rotation, mirror); }, "DataMatrix",
        data);
}

TEST(DataMatrixErrors, ChecksInOrderWithTheirMessages) {
    struct Case {
        const char* data;
        int length;
        int module;
        int rotation;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"A", 1, 0, 45, EngineError::BadRotation, EngineText::BadRotation},
        {"A", 1, 0, 0, EngineError::ModuleTooSmall, EngineText::ModuleTooSmall},
        {nullptr, 3, 1, 0, EngineError::LengthOutOfRange, EngineText::LengthOutOfRange},
        {"", 0, 1, 0, EngineError::LengthOutOfRange, EngineText::LengthOutOfRange},
        {"A", -1, 1, 0, EngineError::LengthOutOfRange, EngineText::LengthOutOfRange},
    };
    for (const Case& c : cases) {
        twodtest::MessageRecorder rec;
        int status = EngineStatusFlags::ShowErrors;
        EXPECT_TRUE(
            MakeDataMatrixBitmap(c.data, c.length, 0, c.module, c.rotation, 0, 0, &status).isNull());
        EXPECT_EQ(status, c.code);
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].caption, "Strivel.dllDataMatrix");
        EXPECT_EQ(rec.boxes[0].text, c.message);
    }
}

TEST(DataMatrixMeasure, ReportsTheSymbolSize) {
    BitmapSize size;
    EXPECT_EQ(MeasureDataMatrix(&size, "123456", 6, 0, 3, 270, nullptr), 1);
    EXPECT_EQ(size.width, 30);
    EXPECT_EQ(size.height, 30);
    EXPECT_EQ(MeasureDataMatrix(&size, "", 0, 0, 3, 0, nullptr), 0);
    EXPECT_EQ(size.width, 0);
}

TEST(DataMatrixRobustness, RandomBytesNeverCrash) {
    std::mt19937 rng(5);
    for (int i = 0; i < 60; ++i) {
        const int length = int(rng() % 3400);
        const std::string data = twodtest::RandomBytes(rng, length);
        int status = 0;
        const MonoBitmap b = MakeDataMatrixBitmap(data.data(), length, 0, 1, int(rng() % 4) * 90,
                                                  int(rng() % 3), int(rng() % 2), &status);
        if (b.isNull())
            EXPECT_EQ(status, EngineError::LengthOutOfRange) << length;
        else
            EXPECT_EQ(status, 0);
    }
}

TEST(DataMatrixReduction, ReducedSymbolIsLighterAndStillDecodes) {
    const std::string data = "Print gain 12345";
    const MonoBitmap plain = MakeDataMatrixBitmap(data.data(), int(data.size()), 0, 4, 0, 0, 0,
                                                  nullptr);
    const MonoBitmap reduced = MakeDataMatrixBitmap(data.data(), int(data.size()), 0, 4, 0, 0, 1,
                                                    nullptr);
    ASSERT_EQ(reduced.width(), plain.width());
    EXPECT_LT(twodtest::DarkPixels(reduced), twodtest::DarkPixels(plain));
    const auto r = twodtest::DecodeUpright(reduced, "DataMatrix");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bytes, data);
}

TEST(DataMatrixErrors, OversizedBitmapIsOutOfMemory) {
    int status = 0;
    EXPECT_TRUE(MakeDataMatrixBitmap("A", 1, 0, 1 << 20, 0, 0, 0, &status).isNull());
    EXPECT_EQ(status, EngineError::OutOfMemory);
}

TEST(DataMatrixRobustness, MeasurerWithRandomBytes) {
    std::mt19937 rng(9);
    for (int i = 0; i < 20; ++i) {
        const int length = int(rng() % 5000);
        const std::string data = twodtest::RandomBytes(rng, length);
        BitmapSize size;
        int status = 0;
        const int made = MeasureDataMatrix(&size, data.data(), length, 0, 1, 0, &status);
        EXPECT_EQ(made == 0, status != 0);
        if (!made)
            EXPECT_EQ(status, EngineError::LengthOutOfRange);
    }
}

TEST(DataMatrixRobustness, SymbolsMadeOnSeveralThreadsAtOnceAreTheSerialOnes) {
    // The per-size tables are made on first use, possibly by two threads at
    // once (a print job beside the design view).
    std::vector<std::string> data;
    for (const DataMatrixSize& sz : DataMatrixSizes())
        data.push_back(Digits(2 * sz.dataCodewords));
    std::vector<std::vector<std::uint8_t>> parallel(data.size());
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t i = t; i < data.size(); i += 4) {
                DataMatrixSymbol s;
                EncodeDataMatrix(reinterpret_cast<const std::uint8_t*>(data[i].data()), int(data[i].size()), 0, 1,
                                 0, 0, 0, nullptr, &s);
                parallel[i] = s.dark;
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (std::size_t i = 0; i < data.size(); ++i) {
        DataMatrixSymbol s;
        EncodeDataMatrix(reinterpret_cast<const std::uint8_t*>(data[i].data()), int(data[i].size()), 0, 1, 0, 0,
                         0, nullptr, &s);
        EXPECT_EQ(parallel[i], s.dark) << "size " << DataMatrixSizes()[i].size;
    }
}
