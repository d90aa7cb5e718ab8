// Data Matrix ECC 200 in its 24 square sizes.
#include "barcode/datamatrix.h"

#include "barcode/frame.h"
#include "barcode/reedsolomon.h"

#include <algorithm>
#include <mutex>

namespace barcode {

namespace {

constexpr int kMaxCodewords = 1558;

int Randomize255(int value, int position) {
    const int pseudo = (149 * position) % 255 + 1;
    const int v = value + pseudo;
    return v > 255 ? v - 256 : v;
}

int Randomize253(int value, int position) {
    const int pseudo = (149 * position) % 253 + 1;
    const int v = value + pseudo;
    return v > 254 ? v - 254 : v;
}

// Whether three bytes from pos exist and all are (high) >= 128 or (low) < 128.
bool ThreeFrom(const std::uint8_t* data, int length, int pos, bool high) {
    if (pos + 3 > length)
        return false;
    for (int i = pos; i < pos + 3; ++i)
        if ((data[i] >= 128) != high)
            return false;
    return true;
}

const ReedSolomonEncoder& DataMatrixReedSolomon(int ecc) {
    static const GaloisField field(8, 0x12D);
    return SharedReedSolomonEncoder(field, ecc, 1);
}

}  // namespace

const std::vector<DataMatrixSize>& DataMatrixSizes() {
    static const std::vector<DataMatrixSize> sizes = {
        {10, 8, 1, 3, 5, 1},        {12, 10, 1, 5, 7, 1},       {14, 12, 1, 8, 10, 1},
        {16, 14, 1, 12, 12, 1},     {18, 16, 1, 18, 14, 1},     {20, 18, 1, 22, 18, 1},
        {22, 20, 1, 30, 20, 1},     {24, 22, 1, 36, 24, 1},     {26, 24, 1, 44, 28, 1},
        {32, 14, 2, 62, 36, 1},     {36, 16, 2, 86, 42, 1},     {40, 18, 2, 114, 48, 1},
        {44, 20, 2, 144, 56, 1},    {48, 22, 2, 174, 68, 1},    {52, 24, 2, 204, 84, 2},
        {64, 14, 4, 280, 112, 2},   {72, 16, 4, 368, 144, 4},   {80, 18, 4, 456, 192, 4},
        {88, 20, 4, 576, 224, 4},   {96, 22, 4, 696, 272, 4},   {104, 24, 4, 816, 336, 6},
        {120, 18, 6, 1050, 408, 6}, {132, 20, 6, 1304, 496, 8}, {144, 22, 6, 1558, 620, 10},
    };
    return sizes;
}

bool DataMatrixEncodeData(const std::uint8_t* data, int length, std::vector<int>& cw) {
    cw.clear();
    auto put = [&](int v) {
        if (int(cw.size()) >= kMaxCodewords)
            return false;
        cw.push_back(v);
        return true;
    };
    int pos = 0;
    bool ascii = true;
    while (pos < length) {
        if (ascii) {
            // ASCII run: up to the first three bytes of 128 or more.
            int end = pos;
            while (end < length && !ThreeFrom(data, length, end, true))
                ++end;
            for (int i = pos; i < end;) {
                const std::uint8_t c = data[i];
                if (c >= '0' && c <= '9' && i + 1 < end && data[i + 1] >= '0' &&
                    data[i + 1] <= '9') {
                    if (!put(130 + 10 * (c - '0') + (data[i + 1] - '0')))
                        return false;
                    i += 2;
                } else if (c >= 128) {
                    if (!put(235) || !put(c - 127))
                        return false;
                    ++i;
                } else {
                    if (!put(c + 1))
                        return false;
                    ++i;
                }
            }
            pos = end;
        } else {
            // Base 256 run: up to the first three bytes below 128; one or two
            // bytes at the very end stay in it.
            int end = pos;
            while (end < length && !ThreeFrom(data, length, end, false))
                ++end;
            const int n = end - pos;
            if (n > 0) {
                if (!put(231))
                    return false;
                const int latchAt = int(cw.size());  // index of the first field codeword
                if (n < 250) {
                    if (!put(n))
                        return false;
                } else if (!put(n / 250 + 249) || !put(n % 250)) {
                    return false;
                }
                for (int i = pos; i < end; ++i)
                    if (!put(data[i]))
                        return false;
                for (int i = latchAt; i < int(cw.size()); ++i)
                    cw[std::size_t(i)] = Randomize255(cw[std::size_t(i)], i + 1);
            }
            pos = end;
        }
        ascii = !ascii;
    }
    return !cw.empty();
}

int DataMatrixChooseSize(int count) {
    const auto& sizes = DataMatrixSizes();
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (sizes[i].dataCodewords >= count)
            return int(i);
    return -1;
}

std::vector<int> DataMatrixFinishCodewords(std::vector<int> cw, const DataMatrixSize& size) {
    if (int(cw.size()) < size.dataCodewords) {
        cw.push_back(129);
        while (int(cw.size()) < size.dataCodewords)
            cw.push_back(Randomize253(129, int(cw.size()) + 1));
    }
    const int blocks = size.blocks;
    const int eccPerBlock = size.eccCodewords / blocks;
    cw.resize(std::size_t(size.dataCodewords + size.eccCodewords), 0);
    const ReedSolomonEncoder& rs = DataMatrixReedSolomon(eccPerBlock);
    std::vector<int> block;
    std::vector<int> ecc(static_cast<std::size_t>(eccPerBlock));
    for (int b = 0; b < blocks; ++b) {
        block.clear();
        for (int i = b; i < size.dataCodewords; i += blocks)
            block.push_back(cw[std::size_t(i)]);
        rs.encode(block.data(), int(block.size()), ecc.data());
        // Codeword i of the whole sequence belongs to block i mod blocks; the
        // error correction continues that round robin behind the data. Only
        // 144 x 144, whose data count is not a multiple of its blocks, starts
        // its error correction with a block other than the first.
        const int first = (b - size.dataCodewords % blocks + blocks) % blocks;
        for (int k = 0; k < eccPerBlock; ++k)
            cw[std::size_t(size.dataCodewords + first + k * blocks)] = ecc[std::size_t(k)];
    }
    return cw;
}

std::vector<int> DataMatrixPlaceModules(int nrow, int ncol) {
    std::vector<int> a(std::size_t(nrow) * ncol, 0);
    auto module = [&](int row, int col, int pos, int bit) {
        if (row < 0) {
            row += nrow;
            col += 4 - ((nrow + 4) % 8);
        }
        if (col < 0) {
            col += ncol;
            row += 4 - ((ncol + 4) % 8);
        }
        a[std::size_t(row) * ncol + col] = 10 * pos + bit;
    };
    auto utah = [&](int row, int col, int pos) {
        module(row - 2, col - 2, pos, 1);
        module(row - 2, col - 1, pos, 2);
        module(row - 1, col - 2, pos, 3);
        module(row - 1, col - 1, pos, 4);
        module(row - 1, col, pos, 5);
        module(row, col - 2, pos, 6);
        module(row, col - 1, pos, 7);
        module(row, col, pos, 8);
    };
    auto corner1 = [&](int pos) {
        module(nrow - 1, 0, pos, 1);
        module(nrow - 1, 1, pos, 2);
        module(nrow - 1, 2, pos, 3);
        module(0, ncol - 2, pos, 4);
        module(0, ncol - 1, pos, 5);
        module(1, ncol - 1, pos, 6);
        module(2, ncol - 1, pos, 7);
        module(3, ncol - 1, pos, 8);
    };
    auto corner2 = [&](int pos) {
        module(nrow - 3, 0, pos, 1);
        module(nrow - 2, 0, pos, 2);
        module(nrow - 1, 0, pos, 3);
        module(0, ncol - 4, pos, 4);
        module(0, ncol - 3, pos, 5);
        module(0, ncol - 2, pos, 6);
        module(0, ncol - 1, pos, 7);
        module(1, ncol - 1, pos, 8);
    };
    auto corner3 = [&](int pos) {
        module(nrow - 3, 0, pos, 1);
        module(nrow - 2, 0, pos, 2);
        module(nrow - 1, 0, pos, 3);
        module(0, ncol - 2, pos, 4);
        module(0, ncol - 1, pos, 5);
        module(1, ncol - 1, pos, 6);
        module(2, ncol - 1, pos, 7);
        module(3, ncol - 1, pos, 8);
    };
    auto corner4 = [&](int pos) {
        module(nrow - 1, 0, pos, 1);
        module(nrow - 1, ncol - 1, pos, 2);
        module(0, ncol - 3, pos, 3);
        module(0, ncol - 2, pos, 4);
        module(0, ncol - 1, pos, 5);
        module(1, ncol - 3, pos, 6);
        module(1, ncol - 2, pos, 7);
        module(1, ncol - 1, pos, 8);
    };
    auto empty = [&](int row, int col) { return a[std::size_t(row) * ncol + col] == 0; };

    int pos = 1;
    int row = 4;
    int col = 0;
    do {
        if (row == nrow && col == 0)
            corner1(pos++);
        if (row == nrow - 2 && col == 0 && ncol % 4)
            corner2(pos++);
        if (row == nrow - 2 && col == 0 && ncol % 8 == 4)
            corner3(pos++);
        if (row == nrow + 4 && col == 2 && !(ncol % 8))
            corner4(pos++);
        do {  // up and to the right
            if (row < nrow && col >= 0 && empty(row, col))
                utah(row, col, pos++);
            row -= 2;
            col += 2;
        } while (row >= 0 && col < ncol);
        row += 1;
        col += 3;
        do {  // down and to the left
            if (row >= 0 && col < ncol && empty(row, col))
                utah(row, col, pos++);
            row += 2;
            col -= 2;
        } while (row < nrow && col >= 0);
        row += 3;
        col += 1;
    } while (row < nrow || col < ncol);
    if (empty(nrow - 1, ncol - 1)) {
        a[std::size_t(nrow - 1) * ncol + ncol - 1] = 1;
        a[std::size_t(nrow - 2) * ncol + ncol - 2] = 1;
    }
    return a;
}

namespace {

// What a symbol of one size has before its codewords: the finder and timing
// of every region and the fixed corner modules (`fixed`), and where each bit
// of each codeword goes: (module index << 14) | (codeword << 3) | shift.
struct DataMatrixLayout {
    std::vector<std::uint8_t> fixed;
    std::vector<std::uint32_t> bits;
};

DataMatrixLayout MakeLayout(const DataMatrixSize& sz) {
    const int n = sz.size;
    const int block = sz.regionSize + 2;
    DataMatrixLayout l;
    l.fixed.assign(std::size_t(n) * n, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int ly = y % block;
            const int lx = x % block;
            bool d = false;
            if (lx == 0 || ly == block - 1)
                d = true;
            else if (ly == 0)
                d = lx % 2 == 0;
            else if (lx == block - 1)
                d = ly % 2 == 1;
            l.fixed[std::size_t(y) * n + x] = d ? 1 : 0;
        }
    const int mapSide = sz.regionSize * sz.regionsPerSide;
    const std::vector<int> map = DataMatrixPlaceModules(mapSide, mapSide);
    l.bits.reserve(std::size_t(sz.dataCodewords + sz.eccCodewords) * 8);
    for (int r = 0; r < mapSide; ++r)
        for (int c = 0; c < mapSide; ++c) {
            const int v = map[std::size_t(r) * mapSide + c];
            const int y = r + 2 * (r / sz.regionSize) + 1;
            const int x = c + 2 * (c / sz.regionSize) + 1;
            const std::uint32_t at = std::uint32_t(y * n + x);
            if (v >= 10)
                l.bits.push_back(at << 14 | std::uint32_t(v / 10 - 1) << 3 | std::uint32_t(8 - v % 10));
            else
                l.fixed[at] = v == 1 ? 1 : 0;
        }
    return l;
}

// Built once per size, on first use, from any thread.
const DataMatrixLayout& LayoutOf(int sizeIndex) {
    static std::once_flag once[24];
    static DataMatrixLayout layouts[24];
    std::call_once(once[sizeIndex],
                   [sizeIndex] { layouts[sizeIndex] = MakeLayout(DataMatrixSizes()[std::size_t(sizeIndex)]); });
    return layouts[sizeIndex];
}

}  // namespace

MonoBitmap EncodeDataMatrix(const std::uint8_t* data, int length, int /*ignored*/, int module,
                            int rotation, int mirror, int reduction, int* status,
                            DataMatrixSymbol* symbolOut) {
    EngineCall call(status);
    call.appendCaption("DataMatrix");
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270)
        return call.fail(EngineError::BadRotation, EngineText::BadRotation);
    if (module < 1)
        return call.fail(EngineError::ModuleTooSmall, EngineText::ModuleTooSmall);
    if (!data || length <= 0)
        return call.fail(EngineError::LengthOutOfRange, EngineText::LengthOutOfRange);

    std::vector<int> cw;
    if (!DataMatrixEncodeData(data, length, cw))
        return call.fail(EngineError::LengthOutOfRange, EngineText::LengthOutOfRange);
    const int sizeIndex = DataMatrixChooseSize(int(cw.size()));
    if (sizeIndex < 0)
        return call.fail(EngineError::LengthOutOfRange, EngineText::LengthOutOfRange);
    const DataMatrixSize& sz = DataMatrixSizes()[std::size_t(sizeIndex)];
    cw = DataMatrixFinishCodewords(std::move(cw), sz);

    const DataMatrixLayout& layout = LayoutOf(sizeIndex);
    const int n = sz.size;
    std::vector<std::uint8_t> dark = layout.fixed;
    for (const std::uint32_t m : layout.bits)
        dark[m >> 14] = std::uint8_t((cw[(m >> 3) & 0x7FF] >> (m & 7)) & 1);

    const bool turned = PaintsTurned(rotation, mirror, reduction);
    MonoBitmap bmp = turned ? DrawModuleMatrixTurned(call, dark.data(), n, module, rotation)
                            : DrawModuleMatrix(call, dark.data(), n, module, reduction);
    if (bmp.isNull())
        return bmp;
    if (symbolOut) {
        symbolOut->size = n;
        symbolOut->codewords = cw;
        symbolOut->dark = std::move(dark);
    }
    return turned ? std::move(bmp) : call.finish(std::move(bmp), rotation, mirror);
}

MonoBitmap MakeDataMatrixBitmap(const char* data, int length, int ignored, int module,
                                int rotation, int mirror, int reduction, int* status) {
    return EncodeDataMatrix(reinterpret_cast<const std::uint8_t*>(data), length, ignored, module,
                            rotation, mirror, reduction, status);
}

int MeasureDataMatrix(BitmapSize* size, const char* data, int length, int ignored, int module,
                      int rotation, int* status) {
    const MonoBitmap bmp =
        MakeDataMatrixBitmap(data, length, ignored, module, rotation, 0, 0, status);
    if (size) {
        size->width = bmp.isNull() ? 0 : bmp.width();
        size->height = bmp.isNull() ? 0 : bmp.height();
    }
    return bmp.isNull() ? 0 : 1;
}

}  // namespace barcode
