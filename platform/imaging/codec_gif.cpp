// GIF through giflib: the first picture, with its colour table and transparent entry.
#include "platform/imaging/codecs.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace imaging::detail {

namespace {

bool Fail(std::string& error, const char* text)
{
    error = text;
    return false;
}

struct Source {
    const uint8_t* data;
    size_t size;
    size_t at;
    // In the picture's data, a file that ends early reads on as zero bytes, so
    // that the pixels decoded up to its end are kept (the rest stay index 0).
    bool padWithZeros;
    bool overran;
};

int ReadSource(GifFileType* gif, GifByteType* out, int count)
{
    auto* source = static_cast<Source*>(gif->UserData);
    const size_t wanted = size_t(std::max(count, 0));
    const size_t n = std::min(wanted, source->size - source->at);
    std::memcpy(out, source->data + source->at, n);
    source->at += n;
    if (n == wanted || !source->padWithZeros)
        return int(n);
    std::memset(out + n, 0, wanted - n);
    source->overran = true;
    return count;
}

struct CloseGif {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

// giflib decodes a code beyond its table as whatever its slots hold. To refuse
// such a file, the codes are walked first (lengths only, no pixels): -1 when a
// code is out of place, else how many pixels the codes give before the data
// or the end code, at most `total`.
int64_t CheckedPixelCount(const uint8_t* d, size_t size, size_t at, int minCodeSize, int64_t total)
{
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::vector<uint16_t> length(4096, 1);
    int codeSize = minCodeSize + 1, next = clear + 2, previous = -1;
    uint32_t bits = 0;
    int bitCount = 0;
    size_t blockLeft = 0;
    int64_t pixels = 0;
    while (pixels < total) {
        while (bitCount < codeSize) {
            if (blockLeft == 0) {
                if (at >= size || d[at] == 0)
                    return pixels;
                blockLeft = d[at++];
            }
            if (at >= size)
                return pixels;
            bits |= uint32_t(d[at++]) << bitCount;
            bitCount += 8;
            --blockLeft;
        }
        const int code = int(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;
        if (code == clear) {
            codeSize = minCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end)
            return pixels;
        if (previous < 0) {
            if (code >= clear)
                return -1;
            ++pixels;
            previous = code;
            continue;
        }
        if (code > next)
            return -1;
        const int added = length[size_t(previous)] + 1;
        pixels += code == next ? added : length[size_t(code)];
        if (next < 4096) {
            length[size_t(next)] = uint16_t(std::min(added, 4096));
            ++next;
            if (next == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        previous = code;
    }
    return std::min(pixels, total);
}

// Rows in the order an interlaced picture stores them: every 8th from 0, every
// 8th from 4, every 4th from 2, every 2nd from 1.
std::vector<int> RowOrder(int height, bool interlaced)
{
    std::vector<int> rows;
    rows.reserve(size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass])
            rows.push_back(y);
    return rows;
}

std::vector<RgbQuad> Palette(const ColorMapObject* map)
{
    std::vector<RgbQuad> palette;
    if (map)
        for (int i = 0; i < map->ColorCount; ++i)
            palette.push_back(Rgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue));
    return palette;
}

}  // namespace

bool DecodeGif(const uint8_t* d, size_t size, Image& image, std::string& error)
{
    if (size < 13 || (std::memcmp(d, "GIF87a", 6) != 0 && std::memcmp(d, "GIF89a", 6) != 0))
        return Fail(error, "Not a GIF file");
    Source source{d, size, 0, false, false};
    int openError = 0;
    std::unique_ptr<GifFileType, CloseGif> gif(DGifOpen(&source, ReadSource, &openError));
    // Past the 13 bytes checked above, the screen fails only on a short colour table.
    if (!gif)
        return Fail(error, openError == D_GIF_ERR_READ_FAILED || openError == D_GIF_ERR_NO_SCRN_DSCR
                               ? "The GIF file is cut short"
                               : "The GIF file is damaged");
    const int screenWidth = gif->SWidth, screenHeight = gif->SHeight;
    const int background = gif->SBackGroundColor;
    const std::vector<RgbQuad> global = Palette(gif->SColorMap);
    int transIndex = -1;
    for (;;) {
        GifRecordType kind = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &kind) == GIF_ERROR) {
            if (gif->Error == D_GIF_ERR_READ_FAILED)
                break;
            return Fail(error, "The GIF file is damaged");
        }
        if (kind == TERMINATE_RECORD_TYPE)
            break;
        if (kind == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                break;
            GraphicsControlBlock control;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4 &&
                DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transIndex = control.TransparentColor;
            bool cut = false;
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                    cut = true;
                    break;
                }
            }
            if (cut)
                break;
            continue;
        }
        if (kind != IMAGE_DESC_RECORD_TYPE)
            return Fail(error, "The GIF file is damaged");
        const size_t descriptor = source.at;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
            if (gif->Error != D_GIF_ERR_READ_FAILED)
                return Fail(error, "The GIF file is damaged");
            // A whole descriptor and a short colour table, or less than a descriptor.
            if (size - descriptor >= 9)
                return Fail(error, "The GIF file is cut short");
            break;
        }
        // The LZW data follows: the code size, then sub-blocks.
        const size_t dataStart = source.at;
        source.padWithZeros = true;
        const GifImageDesc& frame = gif->Image;
        const int left = frame.Left, top = frame.Top, w = frame.Width, h = frame.Height;
        const std::vector<RgbQuad> local = Palette(frame.ColorMap);
        const std::vector<RgbQuad>& palette = local.empty() ? global : local;
        if (palette.empty())
            return Fail(error, "The GIF file has no colour table");
        // The picture is the logical screen when the frame lies inside it.
        const bool onScreen = left + w <= screenWidth && top + h <= screenHeight;
        const int width = onScreen ? screenWidth : w, height = onScreen ? screenHeight : h;
        const int offsetX = onScreen ? left : 0, offsetY = onScreen ? top : 0;
        if (!CheckSize(width, height, error) || !CheckSize(w, h, error))
            return false;
        const int minCodeSize = d[dataStart - 1];
        if (minCodeSize < 1 || minCodeSize > 8)
            return Fail(error, "The GIF file is damaged");
        const int64_t pixels = CheckedPixelCount(d, size, dataStart, minCodeSize, int64_t(w) * h);
        if (pixels <= 0)
            return Fail(error, "The GIF file is damaged");
        const int count = int(palette.size());
        const int bpp = count <= 2 ? 1 : count <= 16 ? 4 : 8;
        if (!image.Create(width, height, bpp))
            return Fail(error, "The picture is too large");
        image.SetPalette(palette);
        const int fill = transIndex >= 0 && transIndex < count ? transIndex : background < count ? background : 0;
        if (fill != 0 && (width != w || height != h))
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    image.SetPixelIndex(x, y, fill);

        // The pixels up to where the data ends, or up to an early end code,
        // are kept; the rest keep the fill.
        std::vector<GifPixelType> line(static_cast<size_t>(w));
        int64_t done = 0;
        for (const int row : RowOrder(h, frame.Interlace)) {
            if (done >= pixels)
                break;
            // A row the data ends in fails to read, but its first pixels are there.
            const bool whole = DGifGetLine(gif.get(), line.data(), w) == GIF_OK;
            if (!whole && !source.overran && gif->Error != D_GIF_ERR_EOF_TOO_SOON)
                return Fail(error, "The GIF file is damaged");
            const int n = int(std::min<int64_t>(w, pixels - done));
            for (int x = 0; x < n; ++x)
                image.SetPixelIndex(offsetX + x, offsetY + row, line[size_t(x)] < count ? line[size_t(x)] : 0);
            done += w;
            if (!whole)
                break;
        }
        image.SetTransIndex(transIndex < count ? transIndex : -1);
        return true;
    }
    return Fail(error, "The GIF file holds no picture");
}

}  // namespace imaging::detail
