// The formats read by the layer itself: PGX, PCX, Sun raster and Targa.
#include "platform/imaging/codecs.h"

#include <algorithm>
#include <cstring>

namespace imaging::detail {

namespace {

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool Fail(std::string& error, const char* text)
{
    error = text;
    return false;
}

}  // namespace

// PGX: "PG ML|LM [+|-]depth width height" and one whitespace, then the samples
// of one grey component, big-endian (ML) or little-endian (LM).
bool DecodePgx(const uint8_t* d, size_t size, Image& image, std::string& error)
{
    size_t at = 2;
    auto skip = [&] {
        while (at < size && IsSpace(d[at]))
            ++at;
    };
    auto number = [&](int64_t& value) {
        skip();
        const size_t start = at;
        value = 0;
        while (at < size && d[at] >= '0' && d[at] <= '9' && at - start < 9)
            value = value * 10 + (d[at++] - '0');
        return at > start;
    };
    if (size < 8 || d[0] != 'P' || d[1] != 'G')
        return Fail(error, "Not a PGX file");
    skip();
    if (at + 2 > size)
        return Fail(error, "Not a PGX file");
    const bool bigEndian = d[at] == 'M' && d[at + 1] == 'L';
    if (!bigEndian && !(d[at] == 'L' && d[at + 1] == 'M'))
        return Fail(error, "Not a PGX file");
    at += 2;
    skip();
    bool sign = false;
    if (at < size && (d[at] == '+' || d[at] == '-'))
        sign = d[at++] == '-';
    int64_t depth = 0, width = 0, height = 0;
    if (!number(depth) || !number(width) || !number(height) || at >= size || !IsSpace(d[at]))
        return Fail(error, "Not a PGX file");
    ++at;
    if (depth < 1 || depth > 31)
        return Fail(error, "Unsupported PGX depth");
    if (!CheckSize(width, height, error))
        return false;
    const int bytes = depth <= 8 ? 1 : depth <= 16 ? 2 : 4;
    if (uint64_t(width) * uint64_t(height) * uint64_t(bytes) > size - at)
        return Fail(error, "The PGX file is cut short");
    if (!image.Create(int(width), int(height), 8))
        return Fail(error, "The picture is too large");
    const int64_t max = (int64_t(1) << depth) - 1;
    const uint8_t* p = d + at;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.GetRow(y);
        for (int x = 0; x < width; ++x, p += bytes) {
            uint32_t raw = 0;
            for (int i = 0; i < bytes; ++i)
                raw |= uint32_t(p[bigEndian ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
            int64_t v = raw & uint32_t(max);
            if (sign && (v >> (depth - 1)))
                v -= int64_t(1) << depth;
            if (sign)
                v += int64_t(1) << (depth - 1);
            v = std::clamp<int64_t>(v, 0, max);
            row[x] = uint8_t(max == 255 ? v : (v * 255 + max / 2) / max);
        }
    }
    return true;
}

// PCX: 1-bit, 16-colour planar, 256-colour and 24-bit pictures, run-length coded or plain.
bool DecodePcx(const uint8_t* d, size_t size, Image& image, std::string& error)
{
    if (size < 128 || d[0] != 0x0A || d[2] > 1)
        return Fail(error, "Not a PCX file");
    const int bits = d[3];
    const int planes = d[65];
    const int64_t width = int64_t(Le16(d + 8)) - Le16(d + 4) + 1;
    const int64_t height = int64_t(Le16(d + 10)) - Le16(d + 6) + 1;
    const int bytesPerLine = Le16(d + 66);
    if (!CheckSize(width, height, error))
        return false;
    int bpp;
    if (bits == 1 && planes == 1)
        bpp = 1;
    else if (bits == 1 && planes == 4)
        bpp = 4;
    else if (bits == 8 && planes == 1)
        bpp = 8;
    else if (bits == 8 && (planes == 3 || planes == 4))
        bpp = planes == 4 ? 32 : 24;
    else
        return Fail(error, "Unsupported PCX picture");
    if (int64_t(bytesPerLine) * 8 < width * bits || bytesPerLine == 0)
        return Fail(error, "The PCX header is damaged");
    // A 256-colour table follows the pixels after the byte 12.
    size_t end = size;
    const bool table256 = bpp == 8 && size >= 128 + 769 && d[size - 769] == 0x0C;
    if (table256)
        end = size - 769;
    const uint64_t lineBytes = uint64_t(bytesPerLine) * uint64_t(planes);
    const uint64_t total = lineBytes * uint64_t(height);
    if (total > uint64_t(Image::kMaxPixels) * 4)
        return Fail(error, "The picture is too large");
    Bytes plain(static_cast<size_t>(total));
    size_t at = 128, out = 0;
    if (d[2] == 1) {
        while (out < plain.size() && at < end) {
            const uint8_t b = d[at++];
            if ((b & 0xC0) == 0xC0) {
                if (at >= end)
                    break;
                const size_t count = std::min<size_t>(b & 0x3F, plain.size() - out);
                std::memset(plain.data() + out, d[at++], count);
                out += count;
            } else {
                plain[out++] = b;
            }
        }
    } else {
        out = std::min<size_t>(plain.size(), end - at);
        std::memcpy(plain.data(), d + at, out);
    }
    if (out < plain.size())
        return Fail(error, "The PCX file is cut short");
    if (!image.Create(int(width), int(height), bpp))
        return Fail(error, "The picture is too large");
    image.SetPelsPerMeter(int(Le16(d + 12) * 10000 / 254), int(Le16(d + 14) * 10000 / 254));
    std::vector<RgbQuad> palette;
    if (bpp == 8) {
        for (int i = 0; i < 256; ++i)
            palette.push_back(table256 ? Rgb(d[size - 768 + 3 * i], d[size - 767 + 3 * i], d[size - 766 + 3 * i])
                                       : Rgb(uint8_t(i), uint8_t(i), uint8_t(i)));
    } else if (bpp == 4) {
        for (int i = 0; i < 16; ++i)
            palette.push_back(Rgb(d[16 + 3 * i], d[17 + 3 * i], d[18 + 3 * i]));
    } else if (bpp == 1) {
        const RgbQuad c0 = Rgb(d[16], d[17], d[18]), c1 = Rgb(d[19], d[20], d[21]);
        if (c0 == c1)
            palette = {Rgb(0, 0, 0), Rgb(255, 255, 255)};
        else
            palette = {c0, c1};
    }
    if (!palette.empty())
        image.SetPalette(palette);
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = plain.data() + size_t(y) * lineBytes;
        for (int x = 0; x < width; ++x) {
            if (bpp == 1 || bpp == 8) {
                image.SetPixelIndex(x, y, bpp == 1 ? (line[x >> 3] >> (7 - (x & 7))) & 1 : line[x]);
            } else if (bpp == 4) {
                int index = 0;
                for (int p = 0; p < 4; ++p)
                    index |= ((line[size_t(p) * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1) << p;
                image.SetPixelIndex(x, y, index);
            } else {
                const uint8_t alpha = bpp == 32 ? line[3 * size_t(bytesPerLine) + x] : 255;
                image.SetPixelColor(x, y, Rgb(line[x], line[bytesPerLine + x], line[2 * size_t(bytesPerLine) + x], alpha));
            }
        }
    }
    image.SetAlphaValid(bpp == 32);
    return true;
}

// Sun raster: 1, 8, 24 and 32 bits, plain or byte-encoded, with or without a colour map.
bool DecodeSunRaster(const uint8_t* d, size_t size, Image& image, std::string& error)
{
    if (size < 32 || Be32(d) != 0x59A66A95)
        return Fail(error, "Not a Sun raster file");
    const int64_t width = Be32(d + 4), height = Be32(d + 8);
    const uint32_t depth = Be32(d + 12), type = Be32(d + 20), mapType = Be32(d + 24), mapLength = Be32(d + 28);
    if (!CheckSize(width, height, error))
        return false;
    if (depth != 1 && depth != 8 && depth != 24 && depth != 32)
        return Fail(error, "Unsupported Sun raster depth");
    if (type > 3 || mapType > 1 || (mapType == 1 && (mapLength % 3 != 0 || mapLength > 3 * 256)))
        return Fail(error, "Unsupported Sun raster file");
    if (mapType == 0 && mapLength != 0)
        return Fail(error, "Unsupported Sun raster file");
    if (uint64_t(32) + mapLength > size)
        return Fail(error, "The Sun raster file is cut short");
    const uint8_t* map = d + 32;
    const size_t mapCount = mapLength / 3;
    const size_t rowBytes = ((size_t(width) * depth + 15) / 16) * 2;
    const size_t total = rowBytes * size_t(height);
    Bytes plain(total);
    size_t at = 32 + mapLength, out = 0;
    if (type == 2) {
        while (out < total && at < size) {
            const uint8_t b = d[at++];
            if (b != 0x80) {
                plain[out++] = b;
                continue;
            }
            if (at >= size)
                break;
            const size_t count = d[at++];
            if (count == 0) {
                plain[out++] = 0x80;
                continue;
            }
            if (at >= size)
                break;
            const size_t n = std::min(count + 1, total - out);
            std::memset(plain.data() + out, d[at++], n);
            out += n;
        }
    } else {
        out = std::min(total, size - at);
        std::memcpy(plain.data(), d + at, out);
    }
    if (out < total)
        return Fail(error, "The Sun raster file is cut short");
    const int bpp = depth == 32 ? 24 : int(depth);
    if (!image.Create(int(width), int(height), bpp))
        return Fail(error, "The picture is too large");
    if (depth <= 8) {
        std::vector<RgbQuad> palette;
        if (mapCount > 0) {
            for (size_t i = 0; i < mapCount; ++i)
                palette.push_back(Rgb(map[i], map[mapCount + i], map[2 * mapCount + i]));
        } else if (depth == 1) {
            palette = {Rgb(255, 255, 255), Rgb(0, 0, 0)};  // 1 is black
        } else {
            for (int i = 0; i < 256; ++i)
                palette.push_back(Rgb(uint8_t(i), uint8_t(i), uint8_t(i)));
        }
        image.SetPalette(palette);
    }
    const bool rgbOrder = type == 3;
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = plain.data() + size_t(y) * rowBytes;
        if (depth <= 8) {
            std::memcpy(image.GetRow(y), line, (size_t(width) * depth + 7) / 8);
            continue;
        }
        const int step = int(depth / 8);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = line + size_t(x) * step + (depth == 32 ? 1 : 0);
            image.SetPixelColor(x, y, rgbOrder ? Rgb(p[0], p[1], p[2]) : Rgb(p[2], p[1], p[0]));
        }
    }
    return true;
}

}  // namespace imaging::detail

namespace imaging::detail {

// Targa: colour-mapped, true-colour and grey pictures, plain or run-length coded.
bool DecodeTga(const uint8_t* d, size_t size, Image& image, std::string& error)
{
    if (size < 18)
        return Fail(error, "Not a Targa file");
    const int idLength = d[0], mapType = d[1], type = d[2];
    const int mapStart = Le16(d + 3), mapLength = Le16(d + 5), mapDepth = d[7];
    const int64_t width = Le16(d + 12), height = Le16(d + 14);
    const int depth = d[16], descriptor = d[17];
    const bool rle = type >= 9;
    const int kind = rle ? type - 8 : type;  // 1 colour-mapped, 2 true colour, 3 grey
    if (mapType > 1 || (kind != 1 && kind != 2 && kind != 3) || (kind == 1 && (mapType != 1 || depth != 8)))
        return Fail(error, "Unsupported Targa picture");
    if ((kind == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32) || (kind == 3 && depth != 8))
        return Fail(error, "Unsupported Targa pixel depth");
    if (mapType == 1 && mapDepth != 15 && mapDepth != 16 && mapDepth != 24 && mapDepth != 32)
        return Fail(error, "Unsupported Targa colour map");
    if (!CheckSize(width, height, error))
        return false;
    const size_t mapBytes = mapType == 1 ? size_t(mapLength) * size_t((mapDepth + 7) / 8) : 0;
    size_t at = 18 + size_t(idLength);
    if (at + mapBytes > size)
        return Fail(error, "The Targa file is cut short");
    auto colour = [](const uint8_t* p, int bits) {
        if (bits == 15 || bits == 16) {
            const int v = p[0] | p[1] << 8;
            auto scale = [](int c) { return uint8_t((c << 3) | (c >> 2)); };
            return Rgb(scale((v >> 10) & 31), scale((v >> 5) & 31), scale(v & 31), 255);
        }
        return Rgb(p[2], p[1], p[0], bits == 32 ? p[3] : 255);
    };
    std::vector<RgbQuad> palette;
    for (int i = 0; i < (mapType == 1 ? mapLength : 0); ++i)
        palette.push_back(colour(d + at + size_t(i) * size_t((mapDepth + 7) / 8), mapDepth));
    at += mapBytes;
    const int bytes = (depth + 7) / 8;
    const size_t total = size_t(width) * size_t(height) * size_t(bytes);
    Bytes plain(total);
    size_t out = 0;
    if (rle) {
        while (out < total && at < size) {
            const int head = d[at++];
            const size_t count = size_t(head & 0x7F) + 1;
            const size_t n = std::min(count * size_t(bytes), total - out);
            if (head & 0x80) {
                if (at + size_t(bytes) > size)
                    break;
                for (size_t i = 0; i < n; ++i)
                    plain[out + i] = d[at + i % size_t(bytes)];
                at += size_t(bytes);
            } else {
                if (at + n > size)
                    break;
                std::memcpy(plain.data() + out, d + at, n);
                at += count * size_t(bytes);
            }
            out += n;
        }
    } else {
        out = std::min(total, size - at);
        std::memcpy(plain.data(), d + at, out);
    }
    if (out < total)
        return Fail(error, "The Targa file is cut short");
    bool alpha = false, anyAlpha = false;
    if (depth == 32 && (descriptor & 0x0F) != 0) {
        for (size_t i = 3; i < total; i += 4) {
            alpha |= plain[i] != 255;
            anyAlpha |= plain[i] != 0;
        }
        alpha &= anyAlpha;  // all zero: a writer that left the alpha bytes empty
    }
    const int bpp = kind == 2 ? (alpha ? 32 : 24) : 8;
    if (!image.Create(int(width), int(height), bpp))
        return Fail(error, "The picture is too large");
    image.SetAlphaValid(alpha);
    if (kind == 1) {
        std::vector<RgbQuad> table(256, Rgb(0, 0, 0));
        for (size_t i = 0; i < palette.size() && mapStart + i < 256; ++i)
            table[size_t(mapStart) + i] = palette[i];
        image.SetPalette(table);
    }
    const bool rightToLeft = descriptor & 0x10;
    const bool topDown = descriptor & 0x20;
    for (int row = 0; row < height; ++row) {
        const int y = topDown ? row : int(height) - 1 - row;
        const uint8_t* line = plain.data() + size_t(row) * size_t(width) * size_t(bytes);
        for (int col = 0; col < width; ++col) {
            const int x = rightToLeft ? int(width) - 1 - col : col;
            const uint8_t* p = line + size_t(col) * size_t(bytes);
            if (kind == 2)
                image.SetPixelColor(x, y, colour(p, depth));
            else
                image.SetPixelIndex(x, y, p[0]);
        }
    }
    return true;
}

}  // namespace imaging::detail
