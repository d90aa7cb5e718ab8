#include "platform/imaging/image.h"

#include "platform/imaging/codecs.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace imaging {

using detail::Bytes;

// ---------------------------------------------------------------------------
// Formats

ImageFileFormat FormatFromExtension(std::string_view extension)
{
    std::string e(extension);
    for (char& c : e)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    static const struct {
        const char* ext;
        ImageFileFormat format;
    } table[] = {
        {"bmp", FORMAT_BMP},  {"gif", FORMAT_GIF},  {"jpg", FORMAT_JPG},  {"jpeg", FORMAT_JPG},
        {"png", FORMAT_PNG},  {"ico", FORMAT_ICO},  {"tiff", FORMAT_TIF}, {"tif", FORMAT_TIF},
        {"tga", FORMAT_TGA},  {"pcx", FORMAT_PCX},  {"wbmp", FORMAT_WBMP}, {"wmf", FORMAT_WMF},
        {"emf", FORMAT_WMF},  {"jp2", FORMAT_JP2},  {"j2k", FORMAT_JP2},  {"jpc", FORMAT_JPC},
        {"j2c", FORMAT_JPC},  {"pgx", FORMAT_PGX},  {"pnm", FORMAT_PNM},  {"pgm", FORMAT_PNM},
        {"ppm", FORMAT_PNM},  {"ras", FORMAT_RAS},
    };
    for (const auto& t : table)
        if (e == t.ext)
            return t.format;
    return FORMAT_UNKNOWN;
}

ImageFileFormat FormatFromFileName(std::string_view fileName)
{
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return FORMAT_UNKNOWN;
    return FormatFromExtension(fileName.substr(dot + 1));
}

namespace {

bool StartsWith(const uint8_t* data, size_t size, const char* sig, size_t n)
{
    return size >= n && std::memcmp(data, sig, n) == 0;
}

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Signatures that name their format beyond doubt.
ImageFileFormat StrongSignature(const uint8_t* d, size_t n)
{
    if (StartsWith(d, n, "BM", 2) && n >= 26)
        return FORMAT_BMP;
    if (StartsWith(d, n, "\x89PNG\r\n\x1a\n", 8))
        return FORMAT_PNG;
    if (StartsWith(d, n, "\xFF\xD8\xFF", 3))
        return FORMAT_JPG;
    if (StartsWith(d, n, "GIF87a", 6) || StartsWith(d, n, "GIF89a", 6))
        return FORMAT_GIF;
    if (StartsWith(d, n, "II*\0", 4) || StartsWith(d, n, "MM\0*", 4))
        return FORMAT_TIF;
    if (StartsWith(d, n, "\0\0\0\x0CjP  \r\n\x87\n", 12))
        return FORMAT_JP2;
    if (StartsWith(d, n, "\xFF\x4F\xFF\x51", 4))
        return FORMAT_JPC;
    if (StartsWith(d, n, "\x59\xA6\x6A\x95", 4))
        return FORMAT_RAS;
    if (n >= 5 && d[0] == 'P' && d[1] == 'G' && IsSpace(d[2]))
        return FORMAT_PGX;
    if (n >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6' && IsSpace(d[2]))
        return FORMAT_PNM;
    return FORMAT_UNKNOWN;
}

}  // namespace

ImageFileFormat DetectFormat(const uint8_t* d, size_t n)
{
    if (d == nullptr)
        return FORMAT_UNKNOWN;
    const ImageFileFormat strong = StrongSignature(d, n);
    if (strong != FORMAT_UNKNOWN)
        return strong;
    if (n >= 6 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0 && (d[4] | d[5]) != 0)
        return FORMAT_ICO;
    if (n >= 128 && d[0] == 0x0A && d[1] <= 5 && d[2] == 1)
        return FORMAT_PCX;
    return FORMAT_UNKNOWN;
}

bool CanRead(ImageFileFormat format) { return format != FORMAT_UNKNOWN && format != FORMAT_WMF && format <= FORMAT_RAS; }

bool CanWrite(ImageFileFormat format)
{
    switch (format) {
    case FORMAT_BMP:
    case FORMAT_PNG:
    case FORMAT_JPG:
    case FORMAT_TIF:
    case FORMAT_JP2:
    case FORMAT_JPC:
    case FORMAT_ICO:
    case FORMAT_WBMP:
    case FORMAT_PNM: return true;
    default: return false;
    }
}

int DibStride(int width, int bitsPerPixel) { return int(((int64_t(width) * bitsPerPixel + 31) / 32) * 4); }

// ---------------------------------------------------------------------------
// Image

bool Image::Fail(std::string text) const
{
    m_error = std::move(text);
    return false;
}

void Image::Clear()
{
    const std::string error = m_error;
    *this = Image();
    m_error = error;
}

bool Image::Create(int width, int height, int bitsPerPixel)
{
    Clear();
    std::string error;
    if (!detail::CheckSize(width, height, error))
        return Fail(error);
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return Fail("Unsupported pixel depth");
    m_width = width;
    m_height = height;
    m_bpp = bitsPerPixel;
    m_stride = DibStride(width, bitsPerPixel);
    m_pixels.assign(size_t(m_stride) * size_t(height), 0);
    if (bitsPerPixel <= 8)
        SetGrayPalette();
    return true;
}

RgbQuad Image::GetPaletteColor(int index) const
{
    if (index < 0 || index >= int(m_palette.size()))
        return RgbQuad{};
    return m_palette[size_t(index)];
}

void Image::SetPaletteColor(int index, RgbQuad color)
{
    if (index >= 0 && index < int(m_palette.size())) {
        color.alpha = 0;
        m_palette[size_t(index)] = color;
    }
}

void Image::SetPalette(const std::vector<RgbQuad>& palette)
{
    if (m_bpp > 8)
        return;
    const size_t n = size_t(1) << m_bpp;
    m_palette.assign(n, RgbQuad{});
    for (size_t i = 0; i < std::min(n, palette.size()); ++i)
        SetPaletteColor(int(i), palette[i]);
}

void Image::SetGrayPalette()
{
    if (m_bpp > 8)
        return;
    const int n = 1 << m_bpp;
    m_palette.assign(size_t(n), RgbQuad{});
    for (int i = 0; i < n; ++i) {
        const uint8_t v = uint8_t(i * 255 / (n - 1));
        m_palette[size_t(i)] = RgbQuad{v, v, v, 0};
    }
}

int Image::GetNearestIndex(RgbQuad c) const
{
    int best = -1;
    long bestDistance = 0;
    for (size_t i = 0; i < m_palette.size(); ++i) {
        const RgbQuad& p = m_palette[i];
        const long dr = long(p.red) - c.red, dg = long(p.green) - c.green, db = long(p.blue) - c.blue;
        const long d = dr * dr + dg * dg + db * db;
        if (best < 0 || d < bestDistance) {
            best = int(i);
            bestDistance = d;
        }
    }
    return best;
}

int Image::GetPixelIndex(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || m_bpp > 8)
        return 0;
    const uint8_t* row = GetRow(y);
    switch (m_bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default: return row[x];
    }
}

void Image::SetPixelIndex(int x, int y, int index)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || m_bpp > 8)
        return;
    uint8_t* row = GetRow(y);
    switch (m_bpp) {
    case 1: {
        const uint8_t bit = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = uint8_t((index & 1) ? row[x >> 3] | bit : row[x >> 3] & ~bit);
        break;
    }
    case 4:
        if (x & 1)
            row[x >> 1] = uint8_t((row[x >> 1] & 0xF0) | (index & 0x0F));
        else
            row[x >> 1] = uint8_t((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
        break;
    default: row[x] = uint8_t(index); break;
    }
}

RgbQuad Image::GetPixelColor(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return RgbQuad{};
    if (m_bpp <= 8) {
        RgbQuad c = GetPaletteColor(GetPixelIndex(x, y));
        c.alpha = 255;
        return c;
    }
    const uint8_t* p = GetRow(y) + size_t(x) * size_t(m_bpp / 8);
    return RgbQuad{p[0], p[1], p[2], uint8_t(m_bpp == 32 && m_alpha ? p[3] : 255)};
}

void Image::SetPixelColor(int x, int y, RgbQuad c)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    if (m_bpp <= 8) {
        SetPixelIndex(x, y, GetNearestIndex(c));
        return;
    }
    uint8_t* p = GetRow(y) + size_t(x) * size_t(m_bpp / 8);
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
    if (m_bpp == 32)
        p[3] = m_alpha ? c.alpha : 0;
}

void Image::SetTransIndex(int index)
{
    m_transIndex = (m_bpp <= 8 && index >= 0 && index < int(m_palette.size())) ? index : -1;
}

RgbQuad Image::GetTransColor() const
{
    if (m_transIndex >= 0)
        return GetPaletteColor(m_transIndex);
    return m_hasTransColor ? m_transColor : RgbQuad{};
}

void Image::SetTransColor(RgbQuad color)
{
    color.alpha = 0;
    m_transColor = color;
    m_hasTransColor = true;
}

void Image::ClearTransparency()
{
    m_transIndex = -1;
    m_hasTransColor = false;
}

void Image::WhitenTransparentColor()
{
    const RgbQuad white{255, 255, 255, 0};
    if (!IsValid() || !HasTransColor() || GetTransColor() == white)
        return;
    if (m_transIndex >= 0) {
        SetPaletteColor(m_transIndex, white);
        return;
    }
    if (m_bpp <= 8)
        return;
    const RgbQuad t = m_transColor;
    const int bytes = m_bpp / 8;
    for (int y = 0; y < m_height; ++y) {
        uint8_t* p = GetRow(y);
        for (int x = 0; x < m_width; ++x, p += bytes)
            if (p[0] == t.blue && p[1] == t.green && p[2] == t.red)
                p[0] = p[1] = p[2] = 255;
    }
    m_transColor = white;
}

void Image::SetPelsPerMeter(int x, int y)
{
    m_xppm = std::max(0, x);
    m_yppm = std::max(0, y);
}

void Image::Flip()
{
    std::vector<uint8_t> tmp(static_cast<size_t>(m_stride));
    for (int y = 0; y < m_height / 2; ++y) {
        uint8_t* a = GetRow(y);
        uint8_t* b = GetRow(m_height - 1 - y);
        std::memcpy(tmp.data(), a, tmp.size());
        std::memcpy(a, b, tmp.size());
        std::memcpy(b, tmp.data(), tmp.size());
    }
}

void Image::Mirror()
{
    for (int y = 0; y < m_height; ++y) {
        if (m_bpp < 8) {
            for (int x = 0; x < m_width / 2; ++x) {
                const int a = GetPixelIndex(x, y);
                SetPixelIndex(x, y, GetPixelIndex(m_width - 1 - x, y));
                SetPixelIndex(m_width - 1 - x, y, a);
            }
            continue;
        }
        const int bytes = m_bpp / 8;
        uint8_t* row = GetRow(y);
        for (int x = 0; x < m_width / 2; ++x)
            std::swap_ranges(row + x * bytes, row + (x + 1) * bytes, row + (m_width - 1 - x) * bytes);
    }
}

std::vector<uint8_t> Image::ToBmpFile() const
{
    Bytes out;
    std::string error;
    if (!detail::EncodeBmp(*this, out, error))
        out.clear();
    return out;
}

// ---------------------------------------------------------------------------
// Loading and saving

bool Image::Load(const std::string& fileName, ImageFileFormat format)
{
    Clear();
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return Fail("Cannot open the file " + fileName);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0)
        return Fail("Cannot read the file " + fileName);
    if (size > kMaxFileSize)
        return Fail("The picture file is too large");
    in.seekg(0);
    Bytes data(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(data.data()), size))
        return Fail("Cannot read the file " + fileName);
    return Decode(data.data(), data.size(), format != FORMAT_UNKNOWN ? format : FormatFromFileName(fileName));
}

bool Image::Decode(const uint8_t* data, size_t size, ImageFileFormat format)
{
    Clear();
    m_error.clear();
    if (data == nullptr || size == 0)
        return Fail("The picture file is empty");
    ImageFileFormat use = StrongSignature(data, size);
    if (use == FORMAT_UNKNOWN)
        use = format != FORMAT_UNKNOWN ? format : DetectFormat(data, size);
    std::string error;
    Image image;
    bool ok = false;
    switch (use) {
    case FORMAT_BMP: ok = detail::DecodeBmp(data, size, image, error); break;
    case FORMAT_PNG: ok = detail::DecodePng(data, size, image, error); break;
    case FORMAT_JPG: ok = detail::DecodeJpeg(data, size, image, error); break;
    case FORMAT_TIF: ok = detail::DecodeTiff(data, size, image, error); break;
    case FORMAT_JP2:
    case FORMAT_JPC: ok = detail::DecodeJpeg2000(data, size, image, error); break;
    case FORMAT_PGX: ok = detail::DecodePgx(data, size, image, error); break;
    case FORMAT_PCX: ok = detail::DecodePcx(data, size, image, error); break;
    case FORMAT_RAS: ok = detail::DecodeSunRaster(data, size, image, error); break;
    case FORMAT_GIF: ok = detail::DecodeGif(data, size, image, error); break;
    case FORMAT_ICO: ok = detail::DecodeWithQt(data, size, "ico", image, error); break;
    case FORMAT_TGA: ok = detail::DecodeTga(data, size, image, error); break;
    case FORMAT_WBMP: ok = detail::DecodeWithQt(data, size, "wbmp", image, error); break;
    case FORMAT_PNM: {
        const char kind = size >= 2 ? char(data[1]) : '6';
        const char* qt = (kind == '1' || kind == '4') ? "pbm" : (kind == '2' || kind == '5') ? "pgm" : "ppm";
        ok = detail::DecodeWithQt(data, size, qt, image, error);
        break;
    }
    case FORMAT_WMF: error = "Windows metafiles cannot be read"; break;
    default: error = "Unknown picture format"; break;
    }
    if (!ok || !image.IsValid())
        return Fail(error.empty() ? "The picture cannot be read" : error);
    image.m_format = use;
    image.m_error.clear();
    *this = std::move(image);
    return true;
}

bool Image::Encode(ImageFileFormat format, std::vector<uint8_t>& out, const SaveOptions& options) const
{
    out.clear();
    m_error.clear();
    if (!IsValid())
        return Fail("There is no picture to save");
    std::string error;
    bool ok = false;
    switch (format) {
    case FORMAT_BMP: ok = detail::EncodeBmp(*this, out, error); break;
    case FORMAT_PNG: ok = detail::EncodePng(*this, out, error); break;
    case FORMAT_JPG: ok = detail::EncodeJpeg(*this, options.jpegQuality, out, error); break;
    case FORMAT_TIF: ok = detail::EncodeTiff(*this, options.tiffCompression, out, error); break;
    case FORMAT_JP2:
    case FORMAT_JPC:
        ok = detail::EncodeJpeg2000(*this, format == FORMAT_JPC, options.jpeg2000Lossless, out, error);
        break;
    case FORMAT_ICO:
        // An icon holds at most 256 pixels a side; Qt's writer would scale a
        // larger picture down without a word.
        if (m_width > 256 || m_height > 256)
            error = "An icon holds pictures of at most 256 x 256 pixels";
        else
            ok = detail::EncodeWithQt(*this, "ico", out, error);
        break;
    case FORMAT_WBMP: ok = detail::EncodeWithQt(*this, "wbmp", out, error); break;
    case FORMAT_PNM: ok = detail::EncodeWithQt(*this, m_bpp == 1 ? "pbm" : "ppm", out, error); break;
    default: error = "Pictures cannot be saved in this format"; break;
    }
    if (!ok) {
        out.clear();
        return Fail(error.empty() ? "The picture cannot be saved" : error);
    }
    return true;
}

bool Image::Save(const std::string& fileName, ImageFileFormat format, const SaveOptions& options) const
{
    Bytes data;
    if (!Encode(format, data, options))
        return false;
    std::ofstream outFile(fileName, std::ios::binary | std::ios::trunc);
    if (!outFile || !outFile.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size())))
        return Fail("Cannot write the file " + fileName);
    outFile.close();
    if (!outFile)
        return Fail("Cannot write the file " + fileName);
    return true;
}

// ---------------------------------------------------------------------------
// Qt

QImage Image::ToQImage(bool transparent) const
{
    if (!IsValid())
        return QImage();
    QImage q;
    if (transparent && HasTransColor()) {
        const RgbQuad t = GetTransColor();
        q = QImage(m_width, m_height, QImage::Format_ARGB32);
        for (int y = 0; y < m_height; ++y) {
            QRgb* dst = reinterpret_cast<QRgb*>(q.scanLine(y));
            for (int x = 0; x < m_width; ++x) {
                const RgbQuad c = GetPixelColor(x, y);
                const bool clear = m_transIndex >= 0 ? GetPixelIndex(x, y) == m_transIndex
                                                     : c.red == t.red && c.green == t.green && c.blue == t.blue;
                dst[x] = qRgba(c.red, c.green, c.blue, clear ? 0 : c.alpha);
            }
        }
    } else if (m_bpp <= 8) {
        q = QImage(m_width, m_height, m_bpp == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
        QList<QRgb> table;
        for (const RgbQuad& c : m_palette)
            table.push_back(qRgb(c.red, c.green, c.blue));
        q.setColorTable(table);
        for (int y = 0; y < m_height; ++y) {
            uchar* dst = q.scanLine(y);
            if (m_bpp == 1)
                std::memcpy(dst, GetRow(y), size_t((m_width + 7) / 8));
            else
                for (int x = 0; x < m_width; ++x)
                    dst[x] = uchar(GetPixelIndex(x, y));
        }
    } else {
        q = QImage(m_width, m_height, HasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < m_height; ++y) {
            QRgb* dst = reinterpret_cast<QRgb*>(q.scanLine(y));
            for (int x = 0; x < m_width; ++x) {
                const RgbQuad c = GetPixelColor(x, y);
                dst[x] = qRgba(c.red, c.green, c.blue, c.alpha);
            }
        }
    }
    q.setDotsPerMeterX(m_xppm);
    q.setDotsPerMeterY(m_yppm);
    return q;
}

Image Image::FromQImage(const QImage& source)
{
    Image image;
    if (source.isNull())
        return image.Fail("There is no picture"), image;
    std::string error;
    if (!detail::CheckSize(source.width(), source.height(), error))
        return image.Fail(error), image;
    const int w = source.width(), h = source.height();
    const QImage::Format f = source.format();
    const bool indexed = f == QImage::Format_Mono || f == QImage::Format_MonoLSB || f == QImage::Format_Indexed8;
    bool partialAlpha = false;
    if (indexed)
        for (QRgb c : source.colorTable())
            partialAlpha |= qAlpha(c) != 0 && qAlpha(c) != 255;
    if (indexed && !partialAlpha && !source.colorTable().isEmpty()) {
        const QImage q = f == QImage::Format_Indexed8 ? source : source.convertToFormat(QImage::Format_Mono);
        image.Create(w, h, f == QImage::Format_Indexed8 ? 8 : 1);
        std::vector<RgbQuad> palette;
        int trans = -1;
        const QList<QRgb> table = q.colorTable();
        for (int i = 0; i < int(table.size()); ++i) {
            palette.push_back(Rgb(uint8_t(qRed(table[i])), uint8_t(qGreen(table[i])), uint8_t(qBlue(table[i]))));
            if (trans < 0 && qAlpha(table[i]) == 0)
                trans = i;
        }
        image.SetPalette(palette);
        for (int y = 0; y < h; ++y) {
            const uchar* src = q.constScanLine(y);
            if (image.m_bpp == 1)
                std::memcpy(image.GetRow(y), src, size_t((w + 7) / 8));
            else
                std::memcpy(image.GetRow(y), src, size_t(w));
        }
        image.SetTransIndex(trans);
    } else if (f == QImage::Format_Grayscale8) {
        image.Create(w, h, 8);
        for (int y = 0; y < h; ++y)
            std::memcpy(image.GetRow(y), source.constScanLine(y), size_t(w));
    } else {
        const QImage q = source.convertToFormat(QImage::Format_ARGB32);
        bool alpha = false;
        for (int y = 0; y < h && !alpha; ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(q.constScanLine(y));
            for (int x = 0; x < w; ++x)
                alpha |= qAlpha(src[x]) != 255;
        }
        image.Create(w, h, alpha ? 32 : 24);
        image.SetAlphaValid(alpha);
        for (int y = 0; y < h; ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(q.constScanLine(y));
            for (int x = 0; x < w; ++x)
                image.SetPixelColor(x, y, Rgb(uint8_t(qRed(src[x])), uint8_t(qGreen(src[x])), uint8_t(qBlue(src[x])),
                                              uint8_t(qAlpha(src[x]))));
        }
    }
    image.SetPelsPerMeter(source.dotsPerMeterX(), source.dotsPerMeterY());
    return image;
}

}  // namespace imaging
