/*
 * Checks the imaging layer's Image class and its BMP parser against pictures whose every pixel can
 * be computed. Expected gives the colour at a coordinate; MakePattern draws such a picture in
 * memory and kFixtures lists files holding the same patterns, so CompareWithPattern can judge a
 * result from either source. Some tests load the fixtures and pack them into DIBs, others encode
 * patterns and decode them again, and the bounds tests feed in cut, altered or oversized data. The
 * tests share no changing state, so they can run in any order.
 */
#include "platform/imaging/image.h"

#include <QImage>

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace imaging;

namespace {

using Bytes = std::vector<uint8_t>;

std::string Fixture(const std::string& name) { return std::string(MX_TEST_DATA_DIR) + "/imaging/" + name; }

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector and no
// error, so the caller notices it only through a later check.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Needs four readable bytes at p. Each byte is widened to uint32_t before its shift; without that,
// p[3] << 24 would be done in int and a high byte of 0x80 or more would reach the sign bit.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
// The inverse of Le32, lowest byte first: 30000 is 0x7530 and is stored as 30 75 00 00.
void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// The fixtures' patterns (see tests/data/imaging/make.sh): 32x24, 8x8 blocks.
enum Pattern { COLOUR, GREY, MONO };

// The one definition of the three patterns. MakePattern draws from it and the comparisons check
// against it, so a change here must go with new fixture files. x must lie in 0..31 and y in 0..23,
// since the block number indexes a table of twelve.
RgbQuad Expected(Pattern pattern, int x, int y)
{
    static const uint8_t colours[12][3] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
                                           {0, 0, 255},   {255, 255, 0},   {0, 255, 255}, {255, 0, 255},
                                           {128, 128, 128}, {255, 128, 0}, {0, 0, 128},   {128, 128, 0}};
    // Four blocks a row, three rows. The pixel (12, 8) gives (8 / 8) * 4 + 12 / 8 = 5, which is
    // yellow in the colour table.
    const int block = (y / 8) * 4 + x / 8;
    switch (pattern) {
    case COLOUR: return Rgb(colours[block][0], colours[block][1], colours[block][2], 255);
    // The last block gives 11 * 23 = 253, so the twelve greys are all different and still fit a
    // byte.
    case GREY: return Rgb(uint8_t(block * 23), uint8_t(block * 23), uint8_t(block * 23), 255);
    default: {
        // A chessboard: the block is black when its column and row add up to an even number. Block
        // (0, 0) is black, block (1, 0) white and block (1, 1) black again.
        const uint8_t v = ((x / 8 + y / 8) % 2 == 0) ? 0 : 255;
        return Rgb(v, v, v, 255);
    }
    }
}

// Compares every pixel (lossless) or the inner pixels of every block (lossy)
// with the pattern; answers the first difference.
std::string CompareWithPattern(const Image& image, Pattern pattern, int tolerance)
{
    // The loops below run over a fixed 32 x 24, so the size is settled first. An empty answer
    // means a match, which is why callers compare the result with "" and get the difference
    // printed on failure.
    if (image.GetWidth() != 32 || image.GetHeight() != 24)
        return "size " + std::to_string(image.GetWidth()) + "x" + std::to_string(image.GetHeight());
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            // Lossy coding blurs colours across block edges, so only offsets 2 to 5 in each
            // direction count: 16 of the 64 pixels in a block. A tolerance of 0 switches this off
            // and every pixel is compared.
            if (tolerance > 0 && (x % 8 < 2 || x % 8 > 5 || y % 8 < 2 || y % 8 > 5))
                continue;
            const RgbQuad want = Expected(pattern, x, y);
            const RgbQuad got = image.GetPixelColor(x, y);
            // Alpha takes no part in the comparison. A picture with transparent pixels therefore
            // matches as long as it keeps the pattern's colour beneath them.
            if (std::abs(got.red - want.red) > tolerance || std::abs(got.green - want.green) > tolerance ||
                std::abs(got.blue - want.blue) > tolerance)
                return "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(got.red) +
                       "," + std::to_string(got.green) + "," + std::to_string(got.blue) + " not " +
                       std::to_string(want.red) + "," + std::to_string(want.green) + "," + std::to_string(want.blue);
        }
    return {};
}

// Gives the pattern at 1, 4, 8, 24 or 32 bits. At 1 bit just MONO fits, as the other patterns need
// twelve palette entries.
Image MakePattern(Pattern pattern, int bpp)
{
    Image image;
    image.Create(32, 24, bpp);
    if (bpp <= 8) {
        std::vector<RgbQuad> palette;
        // Entry b is the colour of block b, sampled at the block's top left pixel: b = 5 reads (8,
        // 8). The twelve colours differ within COLOUR and GREY, so the index of a block is its
        // number; the transparency test relies on this when it calls index 4 blue.
        for (int b = 0; b < 12; ++b)
            palette.push_back(Expected(pattern, (b % 4) * 8, (b / 4) * 8));
        // The chessboard would repeat two colours over twelve entries, more than one bit can
        // address, so it gets a palette of just black and white.
        if (pattern == MONO)
            palette = {Rgb(0, 0, 0), Rgb(255, 255, 255)};
        // The palette goes in before the pixels, because SetPixelColor is handed a colour and an
        // indexed picture can keep only what its palette holds.
        image.SetPalette(palette);
    }
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            image.SetPixelColor(x, y, Expected(pattern, x, y));
    return image;
}

// One fixture and what loading it must give. The format is the one the bytes really have, which
// the extension need not agree with: colour-opj.j2k is FORMAT_JPC here, while FormatFromFileName
// answers FORMAT_JP2 for .j2k.
struct FixtureCase {
    const char* file;
    Pattern pattern;
    ImageFileFormat format;
    // Largest difference allowed in one colour channel. Any value above 0 also limits the
    // comparison to the inner pixels of the blocks.
    int tolerance;
};

// Drives the loading, the DIB packing and the damage tests, so a new row is put through all three.
// Each file must be 32 x 24, as the tests have that size written in.
const FixtureCase kFixtures[] = {
    {"colour.png", COLOUR, FORMAT_PNG, 0},
    {"colour-pil.bmp", COLOUR, FORMAT_BMP, 0},
    {"colour-pil-8bit.bmp", COLOUR, FORMAT_BMP, 0},
    {"colour-im.bmp", COLOUR, FORMAT_BMP, 0},
    {"colour-im-rle8.bmp", COLOUR, FORMAT_BMP, 0},
    {"colour-im-4bit.bmp", COLOUR, FORMAT_BMP, 0},
    {"colour-im-565.bmp", COLOUR, FORMAT_BMP, 8},  // 5 and 6 bits a channel
    {"colour-im-alpha.bmp", COLOUR, FORMAT_BMP, 0},
    {"colour-im-interlaced.png", COLOUR, FORMAT_PNG, 0},
    {"colour-im-16bit.png", COLOUR, FORMAT_PNG, 0},
    {"colour-im-progressive.jpg", COLOUR, FORMAT_JPG, 40},
    {"colour-im-tiled.tif", COLOUR, FORMAT_TIF, 0},
    {"colour-im-cmyk.tif", COLOUR, FORMAT_TIF, 2},
    {"colour-im-cmyk.jpg", COLOUR, FORMAT_JPG, 48},
    {"colour-im.ico", COLOUR, FORMAT_ICO, 0},
    {"colour-pil-trns.gif", COLOUR, FORMAT_GIF, 0},  // green is the transparent entry
    {"colour-im-interlaced.gif", COLOUR, FORMAT_GIF, 0},
    {"mono-pil.gif", MONO, FORMAT_GIF, 0},
    {"grey-alpha.png", GREY, FORMAT_PNG, 0},
    {"colour-pil-palette.png", COLOUR, FORMAT_PNG, 0},
    {"colour-pil.gif", COLOUR, FORMAT_GIF, 0},
    {"colour-pil.jpg", COLOUR, FORMAT_JPG, 40},
    {"colour-pil.tga", COLOUR, FORMAT_TGA, 0},
    {"colour-pil.pcx", COLOUR, FORMAT_PCX, 0},
    {"colour-pil-24bit.pcx", COLOUR, FORMAT_PCX, 0},
    {"colour-im.pcx", COLOUR, FORMAT_PCX, 0},
    {"colour-pil.ppm", COLOUR, FORMAT_PNM, 0},
    {"colour-pil.ico", COLOUR, FORMAT_ICO, 0},
    {"colour-im.ras", COLOUR, FORMAT_RAS, 0},
    {"colour-im-8bit.ras", COLOUR, FORMAT_RAS, 0},
    {"colour-pil-tiff_lzw.tif", COLOUR, FORMAT_TIF, 0},
    {"colour-pil-packbits.tif", COLOUR, FORMAT_TIF, 0},
    {"colour-pil-tiff_adobe_deflate.tif", COLOUR, FORMAT_TIF, 0},
    {"colour-pil-raw.tif", COLOUR, FORMAT_TIF, 0},
    {"colour-pil-jpeg.tif", COLOUR, FORMAT_TIF, 60},
    {"colour-pil-palette.tif", COLOUR, FORMAT_TIF, 0},
    {"colour-opj.jp2", COLOUR, FORMAT_JP2, 0},
    {"colour-opj.j2k", COLOUR, FORMAT_JPC, 0},  // a code stream, whatever its extension says
    {"colour-opj-lossy.jp2", COLOUR, FORMAT_JP2, 48},
    {"grey.png", GREY, FORMAT_PNG, 0},
    {"grey-pil.pgm", GREY, FORMAT_PNM, 0},
    {"grey-pil.tif", GREY, FORMAT_TIF, 0},
    {"grey-im.pgx", GREY, FORMAT_PGX, 0},
    {"grey-opj_0.pgx", GREY, FORMAT_PGX, 0},
    {"grey-im.ras", GREY, FORMAT_RAS, 0},
    {"grey-opj.j2k", GREY, FORMAT_JPC, 0},
    {"mono.png", MONO, FORMAT_PNG, 0},
    {"mono-pil.bmp", MONO, FORMAT_BMP, 0},
    {"mono-pil.pbm", MONO, FORMAT_PNM, 0},
    {"mono-im.wbmp", MONO, FORMAT_WBMP, 0},
    {"mono-pil-group3.tif", MONO, FORMAT_TIF, 0},
    {"mono-pil-group4.tif", MONO, FORMAT_TIF, 0},
    {"mono-im-g4.tif", MONO, FORMAT_TIF, 0},
};

// The name alone decides, whatever the case of its letters, and only an extension on the last path
// component counts: dir.png/file has none. A name that ends in a dot is unknown too.
TEST(ImageFormats, ExtensionsNameTheFormatTypes)
{
    const struct {
        const char* name;
        ImageFileFormat format;
    } cases[] = {
        {"a.bmp", FORMAT_BMP},   {"a.gif", FORMAT_GIF},  {"a.jpg", FORMAT_JPG},   {"a.jpeg", FORMAT_JPG},
        {"LOGO.PNG", FORMAT_PNG}, {"a.ico", FORMAT_ICO}, {"a.tiff", FORMAT_TIF},  {"a.tif", FORMAT_TIF},
        {"a.tga", FORMAT_TGA},   {"a.pcx", FORMAT_PCX},  {"a.wbmp", FORMAT_WBMP}, {"a.wmf", FORMAT_WMF},
        {"a.emf", FORMAT_WMF},   {"a.jp2", FORMAT_JP2},  {"a.j2k", FORMAT_JP2},   {"a.jpc", FORMAT_JPC},
        {"a.j2c", FORMAT_JPC},   {"a.pgx", FORMAT_PGX},  {"a.pnm", FORMAT_PNM},   {"a.pgm", FORMAT_PNM},
        {"a.ppm", FORMAT_PNM},   {"a.ras", FORMAT_RAS},  {"a.pbm", FORMAT_UNKNOWN}, {"a.txt", FORMAT_UNKNOWN},
        {"noextension", FORMAT_UNKNOWN}, {"dir.png/file", FORMAT_UNKNOWN}, {"trailing.", FORMAT_UNKNOWN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFromFileName(c.name), c.format) << c.name;
    // A format can be known by name and still have no reader, as with metafiles, or have a reader
    // but no writer, as with GIF.
    EXPECT_FALSE(CanRead(FORMAT_WMF));
    EXPECT_TRUE(CanRead(FORMAT_PCX));
    EXPECT_TRUE(CanWrite(FORMAT_JP2));
    EXPECT_FALSE(CanWrite(FORMAT_GIF));
}

TEST(ImageFixtures, PicturesFromOtherToolsLoadToTheirPixels)
{
    for (const FixtureCase& c : kFixtures) {
        SCOPED_TRACE(c.file);
        const std::string path = Fixture(c.file);
        Image image;
        // The format from the name is no more than a hint. mono-pil.pbm arrives as FORMAT_UNKNOWN
        // and colour-opj.j2k as FORMAT_JP2, yet both must load and report the format in the table.
        ASSERT_TRUE(image.Load(path, FormatFromFileName(path))) << image.GetLastError();
        EXPECT_EQ(image.GetFormat(), c.format);
        // Since alpha is left out, grey-alpha.png and colour-im-alpha.bmp pass only if the colour
        // under their fully transparent pixels survives loading.
        EXPECT_EQ(CompareWithPattern(image, c.pattern, c.tolerance), "");
        // The same bytes from memory, the format found by signature alone.
        const Bytes data = ReadFile(path);
        // A fresh object, so that nothing left over from the first load can make this comparison
        // succeed.
        Image fromMemory;
        ASSERT_TRUE(fromMemory.Decode(data.data(), data.size(), c.format)) << fromMemory.GetLastError();
        EXPECT_EQ(CompareWithPattern(fromMemory, c.pattern, c.tolerance), "");
    }
}

// Checks the layout of ToBmpFile's output byte by byte, then reads it back. The depth is taken
// from the output, as it may differ from that of the file; the other sizes are worked out from it.
TEST(ImageFixtures, PacksIntoBottomUpDibs)
{
    for (const FixtureCase& c : kFixtures) {
        SCOPED_TRACE(c.file);
        Image image;
        ASSERT_TRUE(image.Load(Fixture(c.file)));
        const Bytes dib = image.ToBmpFile();
        DibInfo info;
        std::string error;
        ASSERT_TRUE(ParseBmpFile(dib.data(), dib.size(), info, &error)) << error;
        const int bpp = info.bitsPerPixel;
        EXPECT_TRUE(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32) << bpp;
        EXPECT_EQ(info.headerSize, 40);
        EXPECT_FALSE(info.topDown);
        EXPECT_EQ(info.compression, 0u);
        // The full colour table, then the rows right after it.
        const int colours = bpp <= 8 ? 1 << bpp : 0;
        // The table is written at full length even if the picture uses fewer colours. The 54 bytes
        // before it are the 14 of the file header and the 40 of the info header, so at 8 bits the
        // rows start at 54 + 4 * 256 = 1078.
        EXPECT_EQ(info.colorCount, colours);
        EXPECT_EQ(info.bitsOffset, 54 + 4 * colours);
        // Offsets count from the start of the file: 10 holds the start of the rows, 2 the size of
        // the whole file and 34 the size of the rows alone.
        EXPECT_EQ(int(Le32(&dib[10])), 54 + 4 * colours);
        EXPECT_EQ(Le32(&dib[2]), dib.size());
        EXPECT_EQ(Le32(&dib[34]), uint32_t(DibStride(32, bpp) * 24));
        // Nothing may follow the rows. At 24 bits a row takes 32 * 3 = 96 bytes, already a
        // multiple of four, which makes 54 + 96 * 24 = 2358 bytes in all.
        EXPECT_EQ(dib.size(), size_t(54 + 4 * colours + DibStride(32, bpp) * 24));
        // The same pixels (transparent ones laid over white).
        Image again;
        ASSERT_TRUE(again.Decode(dib.data(), dib.size(), FORMAT_BMP));
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                RgbQuad want = image.GetPixelColor(x, y);
                // Just full transparency is mapped to white. A fixture with partly transparent
                // pixels would need its blended colour worked out here.
                if (want.alpha == 0)
                    want = Rgb(255, 255, 255, 255);
                ASSERT_EQ(again.GetPixelColor(x, y), want) << x << "," << y;
            }
        // The first stored row is the bottom one.
        const RgbQuad bottomLeft = image.GetPixelColor(0, 23);
        // Only at 24 bits do the first bytes of a row hold the channels themselves in this check,
        // in the order blue, green, red. Below that they are palette indices.
        if (bpp == 24) {
            EXPECT_EQ(dib[info.bitsOffset], bottomLeft.blue);
            EXPECT_EQ(dib[info.bitsOffset + 2], bottomLeft.red);
        }
    }
}

TEST(ImageFixtures, ResolutionIsKept)
{
    Image bmp;
    ASSERT_TRUE(bmp.Load(Fixture("colour-pil.bmp")));
    EXPECT_EQ(bmp.GetXPelsPerMeter(), 3780);
    const Bytes dib = bmp.ToBmpFile();
    // The horizontal and the vertical resolution sit at 38 and 42 of the file, and both must carry
    // over from the loaded picture.
    EXPECT_EQ(Le32(&dib[38]), 3780u);
    EXPECT_EQ(Le32(&dib[42]), 3780u);
    Image pcx;
    ASSERT_TRUE(pcx.Load(Fixture("colour-pil.pcx")));
    // 100 dots an inch over 0.0254 metres an inch is 3937.0 dots a metre.
    EXPECT_EQ(pcx.GetXPelsPerMeter(), 3937);  // 100 dpi
    Image png;
    ASSERT_TRUE(png.Load(Fixture("colour.png")));
    EXPECT_EQ(png.GetXPelsPerMeter(), 0);  // not recorded: left to the reader of the DIB
}

TEST(ImageTransparency, TransparentColourAndAlpha)
{
    // An RGB picture whose transparent colour is pure green.
    Image trns;
    ASSERT_TRUE(trns.Load(Fixture("colour-trns-green.png")));
    EXPECT_EQ(trns.GetBpp(), 24);
    ASSERT_TRUE(trns.HasTransColor());
    EXPECT_EQ(trns.GetTransColor(), Rgb(0, 255, 0));
    // Paints the matching pixels white and makes white the new transparent colour as well. The
    // QImage checks on trns further down depend on this call having been made.
    trns.WhitenTransparentColor();
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            const RgbQuad want = Expected(COLOUR, x, y) == Rgb(0, 255, 0, 255) ? Rgb(255, 255, 255, 255)
                                                                               : Expected(COLOUR, x, y);
            ASSERT_EQ(trns.GetPixelColor(x, y), want) << x << "," << y;
        }

    // A GIF's transparent entry, read through the plugin.
    Image gif;
    ASSERT_TRUE(gif.Load(Fixture("colour-pil-trns.gif")));
    ASSERT_GE(gif.GetTransIndex(), 0);
    EXPECT_EQ(gif.GetTransColor(), Rgb(0, 255, 0));
    // Drawn with its transparency, the transparent pixels have no opacity.
    const QImage drawn = gif.ToQImage(true);
    // The pixel (8, 0) is in block 1, white, and (24, 0) in block 3, the green one. In the GIF
    // only green is transparent, so its white stays opaque.
    EXPECT_EQ(qAlpha(drawn.pixel(8, 0)), 255);
    EXPECT_EQ(qAlpha(drawn.pixel(24, 0)), 0);
    // After whitening, white is the transparent colour.
    EXPECT_EQ(qAlpha(trns.ToQImage(true).pixel(24, 0)), 0);
    // This pixel was white from the start. Once white has become the transparent colour it can't
    // be told from the whitened green and loses its opacity too.
    EXPECT_EQ(qAlpha(trns.ToQImage(true).pixel(8, 0)), 0);
    EXPECT_EQ(qAlpha(trns.ToQImage(true).pixel(0, 0)), 255);
    // Without the argument the transparent entry is ignored and the pixel comes out opaque.
    EXPECT_EQ(qAlpha(gif.ToQImage().pixel(24, 0)), 255);

    // A palette picture with a transparent index: the entry becomes white.
    Image indexed = MakePattern(COLOUR, 8);
    // The index must survive the trip through PNG together with the colour it points at.
    indexed.SetTransIndex(4);  // blue
    Bytes png;
    ASSERT_TRUE(indexed.Encode(FORMAT_PNG, png));
    Image back;
    ASSERT_TRUE(back.Decode(png.data(), png.size(), FORMAT_PNG));
    EXPECT_EQ(back.GetTransIndex(), 4);
    EXPECT_EQ(back.GetTransColor(), Rgb(0, 0, 255));
    back.WhitenTransparentColor();
    // In an indexed picture the palette entry changes and the pixels keep their index. So (0, 8),
    // in block 4, turns white, while (8, 8), in block 5, stays yellow.
    EXPECT_EQ(back.GetPaletteColor(4), Rgb(255, 255, 255));
    EXPECT_EQ(back.GetPixelColor(0, 8), Rgb(255, 255, 255, 255));
    EXPECT_EQ(back.GetPixelColor(8, 8), Expected(COLOUR, 8, 8));

    // White as the transparent colour stays as it is.
    Image white = MakePattern(COLOUR, 24);
    // A transparent colour that is already white leaves nothing to repaint, so the picture must
    // still match the pattern in full.
    white.SetTransColor(Rgb(255, 255, 255));
    white.WhitenTransparentColor();
    EXPECT_EQ(CompareWithPattern(white, COLOUR, 0), "");

    // An alpha channel is laid over white in the DIB.
    for (const char* file : {"colour-alpha.png", "colour-im-alpha.bmp", "grey-alpha.png"}) {
        SCOPED_TRACE(file);
        Image alpha;
        ASSERT_TRUE(alpha.Load(Fixture(file)));
        EXPECT_TRUE(alpha.HasAlpha());
        EXPECT_EQ(alpha.GetPixelColor(0, 0).alpha, 0);
        EXPECT_EQ(alpha.GetPixelColor(12, 3).alpha, 255);
        const Bytes dib = alpha.ToBmpFile();
        Image flat;
        ASSERT_TRUE(flat.Decode(dib.data(), dib.size(), FORMAT_BMP));
        // Flattening drops the alpha channel, and with it a quarter of the pixel size: 24 bits are
        // left of 32.
        EXPECT_EQ(flat.GetBpp(), 24);
        EXPECT_FALSE(flat.HasAlpha());
        // The pattern is black at (3, 3), in block 0, so white can only come from the background
        // showing through.
        EXPECT_EQ(flat.GetPixelColor(3, 3), Rgb(255, 255, 255, 255));
        EXPECT_EQ(flat.GetPixelColor(12, 3), alpha.GetPixelColor(12, 3));
    }
}

// Each row is drawn, encoded and decoded by the layer itself. That shows the two halves agree with
// each other; the next test brings in a foreign reader.
TEST(ImageCodecs, OwnWritersRoundTrip)
{
    const struct {
        const char* name;
        ImageFileFormat format;
        Pattern pattern;
        int bpp;
        // Matters for the TIFF rows; the others carry TIFF_COMPRESSION_NONE to fill the field.
        TiffCompression tiff;
        int tolerance;
    } cases[] = {
        {"bmp 1", FORMAT_BMP, MONO, 1, TIFF_COMPRESSION_NONE, 0},
        {"bmp 4", FORMAT_BMP, COLOUR, 4, TIFF_COMPRESSION_NONE, 0},
        {"bmp 8", FORMAT_BMP, GREY, 8, TIFF_COMPRESSION_NONE, 0},
        {"bmp 24", FORMAT_BMP, COLOUR, 24, TIFF_COMPRESSION_NONE, 0},
        {"png 1", FORMAT_PNG, MONO, 1, TIFF_COMPRESSION_NONE, 0},
        {"png 4", FORMAT_PNG, COLOUR, 4, TIFF_COMPRESSION_NONE, 0},
        {"png 24", FORMAT_PNG, COLOUR, 24, TIFF_COMPRESSION_NONE, 0},
        {"png 32", FORMAT_PNG, COLOUR, 32, TIFF_COMPRESSION_NONE, 0},
        {"jpeg", FORMAT_JPG, COLOUR, 24, TIFF_COMPRESSION_NONE, 40},
        {"jpeg grey", FORMAT_JPG, GREY, 8, TIFF_COMPRESSION_NONE, 8},
        {"tiff plain", FORMAT_TIF, COLOUR, 24, TIFF_COMPRESSION_NONE, 0},
        {"tiff lzw", FORMAT_TIF, COLOUR, 24, TIFF_COMPRESSION_LZW, 0},
        {"tiff packbits", FORMAT_TIF, COLOUR, 8, TIFF_COMPRESSION_PACKBITS, 0},
        {"tiff zip", FORMAT_TIF, GREY, 8, TIFF_COMPRESSION_ZIP, 0},
        {"tiff jpeg", FORMAT_TIF, COLOUR, 24, TIFF_COMPRESSION_JPEG, 40},
        {"tiff g3", FORMAT_TIF, MONO, 1, TIFF_COMPRESSION_CCITT_G3, 0},
        {"tiff g4", FORMAT_TIF, MONO, 1, TIFF_COMPRESSION_CCITT_G4, 0},
        {"jp2", FORMAT_JP2, COLOUR, 24, TIFF_COMPRESSION_NONE, 0},
        {"j2k grey", FORMAT_JPC, GREY, 8, TIFF_COMPRESSION_NONE, 0},
        {"ico", FORMAT_ICO, COLOUR, 24, TIFF_COMPRESSION_NONE, 0},
        {"wbmp", FORMAT_WBMP, MONO, 1, TIFF_COMPRESSION_NONE, 0},
        {"pnm", FORMAT_PNM, COLOUR, 24, TIFF_COMPRESSION_NONE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Image image = MakePattern(c.pattern, c.bpp);
        // Checks the drawn picture before it is encoded, so that a mistake in setting pixels or
        // palette isn't taken for one in the codec.
        ASSERT_EQ(CompareWithPattern(image, c.pattern, 0), "");
        SaveOptions options;
        options.tiffCompression = c.tiff;
        Bytes data;
        ASSERT_TRUE(image.Encode(c.format, data, options)) << image.GetLastError();
        Image back;
        ASSERT_TRUE(back.Decode(data.data(), data.size(), c.format)) << back.GetLastError();
        EXPECT_EQ(back.GetFormat(), c.format);
        EXPECT_EQ(CompareWithPattern(back, c.pattern, c.tolerance), "");
    }
    // CCITT coding needs a bilevel picture; GIF cannot be written.
    Bytes data;
    SaveOptions g4;
    g4.tiffCompression = TIFF_COMPRESSION_CCITT_G4;
    const Image colour = MakePattern(COLOUR, 24);
    EXPECT_FALSE(colour.Encode(FORMAT_TIF, data, g4));
    // Encode is called on a const Image and still leaves its error text in it.
    EXPECT_FALSE(colour.GetLastError().empty());
    EXPECT_FALSE(colour.Encode(FORMAT_GIF, data));
    // A default-constructed Image has no pixels to write, so encoding it must fail even for a
    // format that can be written.
    EXPECT_FALSE(Image().Encode(FORMAT_BMP, data));
}

// What the layer writes, read back by Qt's own readers (not the layer's).
TEST(ImageCodecs, OwnWritersAreReadByOtherReaders)
{
    // Just formats that Qt can read are listed. The tiff rows need Qt's TIFF image plugin at run
    // time; without it fromData gives a null image and the assertion after it fails.
    const struct {
        const char* name;
        ImageFileFormat format;
        const char* qtFormat;
        Pattern pattern;
        int bpp;
        TiffCompression tiff;
        int tolerance;
    } cases[] = {
        {"bmp 1", FORMAT_BMP, "bmp", MONO, 1, TIFF_COMPRESSION_NONE, 0},
        {"bmp 4", FORMAT_BMP, "bmp", COLOUR, 4, TIFF_COMPRESSION_NONE, 0},
        {"bmp 8", FORMAT_BMP, "bmp", GREY, 8, TIFF_COMPRESSION_NONE, 0},
        {"bmp 24", FORMAT_BMP, "bmp", COLOUR, 24, TIFF_COMPRESSION_NONE, 0},
        {"png 1", FORMAT_PNG, "png", MONO, 1, TIFF_COMPRESSION_NONE, 0},
        {"png 4", FORMAT_PNG, "png", COLOUR, 4, TIFF_COMPRESSION_NONE, 0},
        {"png 24", FORMAT_PNG, "png", COLOUR, 24, TIFF_COMPRESSION_NONE, 0},
        {"jpeg", FORMAT_JPG, "jpeg", COLOUR, 24, TIFF_COMPRESSION_NONE, 40},
        {"tiff lzw", FORMAT_TIF, "tiff", COLOUR, 24, TIFF_COMPRESSION_LZW, 0},
        {"tiff palette", FORMAT_TIF, "tiff", COLOUR, 8, TIFF_COMPRESSION_PACKBITS, 0},
        {"tiff g4", FORMAT_TIF, "tiff", MONO, 1, TIFF_COMPRESSION_CCITT_G4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaveOptions options;
        options.tiffCompression = c.tiff;
        Bytes data;
        ASSERT_TRUE(MakePattern(c.pattern, c.bpp).Encode(c.format, data, options));
        // The format name picks the Qt reader, rather than leaving Qt to find one from the bytes.
        const QImage q = QImage::fromData(data.data(), int(data.size()), c.qtFormat);
        ASSERT_FALSE(q.isNull());
        ASSERT_EQ(q.width(), 32);
        ASSERT_EQ(q.height(), 24);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                // The same choice of inner pixels as in CompareWithPattern, repeated because the
                // pixels come from a QImage. The two must stay in step.
                if (c.tolerance > 0 && (x % 8 < 2 || x % 8 > 5 || y % 8 < 2 || y % 8 > 5))
                    continue;
                const QRgb got = q.pixel(x, y);
                const RgbQuad want = Expected(c.pattern, x, y);
                ASSERT_LE(std::abs(qRed(got) - want.red), c.tolerance) << x << "," << y;
                ASSERT_LE(std::abs(qGreen(got) - want.green), c.tolerance) << x << "," << y;
                ASSERT_LE(std::abs(qBlue(got) - want.blue), c.tolerance) << x << "," << y;
            }
    }
    // Lossy JPEG-2000 is smaller than lossless; a low JPEG quality still gives the picture.
    SaveOptions lossy;
    lossy.jpeg2000Lossless = false;
    lossy.jpegQuality = 30;
    const Image pattern = MakePattern(COLOUR, 24);
    Bytes exact, small, jpeg;
    ASSERT_TRUE(pattern.Encode(FORMAT_JP2, exact));
    ASSERT_TRUE(pattern.Encode(FORMAT_JP2, small, lossy));
    EXPECT_LT(small.size(), exact.size());
    Image back;
    // No format is named here or for the JPEG below, so the signature has to identify the data.
    ASSERT_TRUE(back.Decode(small.data(), small.size()));
    EXPECT_EQ(back.GetWidth(), 32);
    ASSERT_TRUE(pattern.Encode(FORMAT_JPG, jpeg, lossy));
    ASSERT_TRUE(back.Decode(jpeg.data(), jpeg.size()));
    // Colours drift further at this quality, hence 80 where the default quality is held to 40.
    EXPECT_EQ(CompareWithPattern(back, COLOUR, 80), "");
}

TEST(ImageCodecs, SaveAndLoadFiles)
{
    // The process id in the name keeps test processes that run at the same time from overwriting
    // each other's file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("imaging-save-test-" + std::to_string(::getpid()) + ".png")).string();
    const Image image = MakePattern(COLOUR, 24);
    ASSERT_TRUE(image.Save(path, FORMAT_PNG)) << image.GetLastError();
    Image back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(CompareWithPattern(back, COLOUR, 0), "");
    std::remove(path.c_str());
    // back still holds the picture from the first load. A failed load must clear it, not leave the
    // old pixels looking like a result, and must say why.
    EXPECT_FALSE(back.Load(path));
    EXPECT_FALSE(back.IsValid());
    EXPECT_NE(back.GetLastError(), "");
    EXPECT_FALSE(image.Save("/nonexistent-folder/x.png", FORMAT_PNG));
}

TEST(ImageCodecs, SignatureWinsOverTheNamedFormat)
{
    const Bytes png = ReadFile(Fixture("colour.png"));
    Image image;
    // The bytes are a PNG and the caller says JPEG. The picture loads, and GetFormat reports what
    // was found, not what was asked for.
    ASSERT_TRUE(image.Decode(png.data(), png.size(), FORMAT_JPG));
    EXPECT_EQ(image.GetFormat(), FORMAT_PNG);
    const Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    EXPECT_FALSE(image.Decode(text.data(), text.size(), FORMAT_UNKNOWN));
    // The text matches no signature, so the named format decides, and for a metafile that gives an
    // error of its own.
    EXPECT_FALSE(image.Decode(text.data(), text.size(), FORMAT_WMF));
    EXPECT_EQ(image.GetLastError(), "Windows metafiles cannot be read");
    // No data at all is an ordinary failure, even with a null pointer.
    EXPECT_FALSE(image.Decode(nullptr, 0));
}

TEST(ImagePixels, MirrorAndFlipEveryDepth)
{
    for (int bpp : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bpp);
        Image image;
        // At 1 bit a row is one full byte and five bits of the next; at 4 bits it is six bytes and
        // a half. Mirroring has to shift pixels within bytes there, not just swap whole ones.
        ASSERT_TRUE(image.Create(13, 5, bpp));  // an odd width: bits and nibbles cross bytes
        // Seeding with the depth gives each depth its own picture and repeats it on the next run.
        std::mt19937 rng(static_cast<unsigned>(bpp));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x) {
                // The remainder keeps the index within the depth: at 4 bits, 1u << 4 gives 0 to
                // 15.
                if (bpp <= 8)
                    image.SetPixelIndex(x, y, int(rng() % (1u << bpp)));
                else
                    image.SetPixelColor(x, y, Rgb(uint8_t(rng()), uint8_t(rng()), uint8_t(rng())));
            }
        // Mirror and Flip work in place, so each gets its own copy and image stays as the
        // reference.
        Image mirrored = image;
        mirrored.Mirror();
        Image flipped = image;
        flipped.Flip();
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x) {
                // With 13 columns the last is 12, so column 0 lands in 12 and the middle column,
                // 6, stays put; with five rows, row 0 lands in 4.
                ASSERT_EQ(mirrored.GetPixelColor(12 - x, y), image.GetPixelColor(x, y)) << x << "," << y;
                ASSERT_EQ(flipped.GetPixelColor(x, 4 - y), image.GetPixelColor(x, y)) << x << "," << y;
            }
    }
}

TEST(ImagePixels, QtImagesBothWays)
{
    // The depth must survive as well as the pixels: 1, 8 and 24 bits each come back unchanged from
    // the QImage.
    for (int bpp : {1, 8, 24}) {
        const Image image = MakePattern(bpp == 1 ? MONO : COLOUR, bpp);
        const QImage q = image.ToQImage();
        ASSERT_FALSE(q.isNull());
        EXPECT_EQ(QColor(q.pixel(8, 0)), QColor(Expected(bpp == 1 ? MONO : COLOUR, 8, 0).red,
                                                Expected(bpp == 1 ? MONO : COLOUR, 8, 0).green,
                                                Expected(bpp == 1 ? MONO : COLOUR, 8, 0).blue));
        const Image back = Image::FromQImage(q);
        EXPECT_EQ(back.GetBpp(), bpp);
        EXPECT_EQ(CompareWithPattern(back, bpp == 1 ? MONO : COLOUR, 0), "");
    }
    // ARGB32 stores colours that aren't multiplied by alpha, so 10, 20, 30 must come back exactly
    // beside an alpha of 128.
    QImage argb(4, 4, QImage::Format_ARGB32);
    argb.fill(qRgba(10, 20, 30, 128));
    const Image translucent = Image::FromQImage(argb);
    EXPECT_TRUE(translucent.HasAlpha());
    EXPECT_EQ(translucent.GetPixelColor(1, 1), Rgb(10, 20, 30, 128));
    EXPECT_FALSE(Image::FromQImage(QImage()).IsValid());
}

TEST(ImageBounds, HeadersAreCheckedAgainstTheBytes)
{
    // A valid 8-bit file that each case spoils in a single respect: 54 header bytes, 1024 of
    // colour table and 32 * 24 = 768 of pixels.
    const Bytes good = MakePattern(COLOUR, 8).ToBmpFile();
    DibInfo info;
    ASSERT_TRUE(ParseBmpFile(good.data(), good.size(), info));
    // Each row overwrites one header field at a file offset or shortens the file. A width of 0
    // writes nothing and leaves the new size as the only change. 0xFFFFFFF0 is -16 when read as a
    // signed width.
    const struct {
        const char* name;
        size_t offset;
        uint32_t value;
        int width;  // 4 = a 32-bit field, 2 = a 16-bit one
        size_t size;
    } cases[] = {
        {"cut short", 0, 0, 0, good.size() - 1},
        {"header only", 0, 0, 0, 54},
        {"unknown header size", 14, 41, 4, good.size()},
        {"zero width", 18, 0, 4, good.size()},
        {"negative width", 18, 0xFFFFFFF0, 4, good.size()},
        {"too wide", 18, 100000, 4, good.size()},
        {"too many pixels", 18, 30000, 4, good.size()},
        {"two planes", 26, 2, 2, good.size()},
        {"odd depth", 28, 7, 2, good.size()},
        {"unknown compression", 30, 9, 4, good.size()},
        {"run-length at 24 bits", 30, 1, 4, good.size()},
        {"colour table too large", 46, 257, 4, good.size()},
        {"rows past the end", 10, uint32_t(good.size() - 10), 4, good.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        // This case needs the height changed too, to reach 30000 x 30000, or 900 million pixels.
        // It is found by its name, so renaming the row would drop the second change.
        if (c.name == std::string("too many pixels"))
            PutLe32(&bad[22], 30000);
        // Compression 1 is valid at 8 bits, the depth of the good file, so the depth has to change
        // as well for the pair to be wrong.
        if (c.name == std::string("run-length at 24 bits"))
            bad[28] = 24;
        if (c.width == 4)
            PutLe32(&bad[c.offset], c.value);
        else if (c.width == 2)
            bad[c.offset] = uint8_t(c.value), bad[c.offset + 1] = 0;
        // Done last, since the writes above need the full header in place.
        bad.resize(c.size);
        std::string error;
        EXPECT_FALSE(ParseBmpFile(bad.data(), bad.size(), info, &error));
        EXPECT_FALSE(error.empty());
        Image image;
        // The same bytes must be refused through Decode too, so a caller can't get round the
        // header checks by taking the other way in.
        EXPECT_FALSE(image.Decode(bad.data(), bad.size(), FORMAT_BMP));
        EXPECT_FALSE(image.GetLastError().empty());
    }
}

// Run-length BMPs: runs, absolute runs, line ends, a delta and the end mark;
// runs that leave the picture are refused.
TEST(ImageCodecs, RunLengthBmps)
{
    // Builds a BMP of 6 x 3 around the given run-length data. The compression is 1 for 8-bit runs
    // and 2 for 4-bit ones. Image size and colour count stay zero, which the format allows: the
    // second then means a full table.
    auto bmp = [](int bpp, int compression, const Bytes& rle) {
        const int colours = 1 << bpp;
        Bytes b(size_t(54 + 4 * colours), 0);
        b[0] = 'B', b[1] = 'M';
        PutLe32(&b[10], uint32_t(54 + 4 * colours));
        PutLe32(&b[14], 40);
        PutLe32(&b[18], 6);  // 6 x 3
        PutLe32(&b[22], 3);
        b[26] = 1, b[28] = uint8_t(bpp);
        PutLe32(&b[30], uint32_t(compression));
        for (int i = 0; i < colours; ++i)
            b[size_t(54 + 4 * i)] = uint8_t(i);  // blue = index
        b.insert(b.end(), rle.begin(), rle.end());
        // The file size can be filled in only after the run-length data has been appended.
        PutLe32(&b[2], uint32_t(b.size()));
        return b;
    };
    // Writes the indices as letters, a for 0, with the top row first and a slash after each row.
    // File order is bottom up, so the first row of the data appears last.
    auto rows = [](const Image& image) {
        std::string s;
        for (int y = 0; y < image.GetHeight(); ++y, s += '/')
            for (int x = 0; x < image.GetWidth(); ++x)
                s += char('a' + image.GetPixelIndex(x, y));
        return s;
    };
    Image image;
    // Bottom row: 3 x 1 then absolute 2,3,4 (padded); next row: delta (2, 1) skips
    // to the top row at x 2, where 2 x 5 follow; then the end.
    const Bytes rle8 = {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 2, 1, 2, 5, 0, 1};
    Bytes file = bmp(8, 1, rle8);
    ASSERT_TRUE(image.Decode(file.data(), file.size(), FORMAT_BMP)) << image.GetLastError();
    // Pixels that no run touches keep index 0, hence the a's. The delta leaves the middle row
    // untouched, and the zero after 2, 3, 4 is padding to an even length and draws nothing.
    EXPECT_EQ(rows(image), "aaffaa/aaaaaa/bbbcde/");
    // RLE4: a run alternates its two nibbles; an absolute run takes nibbles in order.
    const Bytes rle4 = {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1};
    // 5, 0x12 draws 1, 2, 1, 2, 1, or bcbcb. The absolute run takes 3, 4, 5 from 0x34 0x50 and
    // ignores the last nibble; two bytes are an even length, so no padding follows.
    file = bmp(4, 2, rle4);
    ASSERT_TRUE(image.Decode(file.data(), file.size(), FORMAT_BMP)) << image.GetLastError();
    EXPECT_EQ(rows(image), "aaaaaa/defaaa/bcbcba/");
    // A run past the row, a delta past the picture.
    for (const Bytes& bad : {Bytes{7, 1, 0, 1}, Bytes{0, 2, 9, 0, 1, 1, 0, 1}, Bytes{0, 2, 0, 5, 1, 1, 0, 1}}) {
        // In turn: seven pixels in a row of six, a move right to column 9, and a move up five rows
        // in a picture of three.
        file = bmp(8, 1, bad);
        EXPECT_FALSE(image.Decode(file.data(), file.size(), FORMAT_BMP));
    }
}

// A PNG whose header claims a huge picture (its CRC made right) is refused
// before any pixel memory is taken; so are the other readers' headers.
TEST(ImageBounds, HugePicturesAreRefused)
{
    Bytes png = ReadFile(Fixture("colour.png"));
    // The edits below reach byte 32: 8 bytes of signature, 4 of length, 4 of type, 13 of header
    // data and 4 of CRC make 33.
    ASSERT_GT(png.size(), 33u);
    const uint32_t big = 30000;
    // Width and height in the header chunk, both stored with the high byte first.
    for (size_t at : {16u, 20u}) {
        png[at] = uint8_t(big >> 24), png[at + 1] = uint8_t(big >> 16), png[at + 2] = uint8_t(big >> 8),
        png[at + 3] = uint8_t(big);
    }
    // The CRC covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12. Left as it was,
    // it would let the file be refused as damaged before its size was looked at.
    const uint32_t crc = uint32_t(crc32(0, png.data() + 12, 17));
    png[29] = uint8_t(crc >> 24), png[30] = uint8_t(crc >> 16), png[31] = uint8_t(crc >> 8), png[32] = uint8_t(crc);
    Image image;
    EXPECT_FALSE(image.Decode(png.data(), png.size(), FORMAT_PNG));
    EXPECT_EQ(image.GetLastError(), "The picture is too large");

    // The header stands alone with no pixel data after it. The error must still be about the size,
    // so that check has to come before any for missing data.
    const std::string pgx = "PG ML + 8 30000 30000\n";
    EXPECT_FALSE(image.Decode(reinterpret_cast<const uint8_t*>(pgx.data()), pgx.size(), FORMAT_PGX));
    EXPECT_EQ(image.GetLastError(), "The picture is too large");

    Bytes ras(32, 0);
    // A Sun raster header is eight 32-bit fields with the high byte first: the magic number, then
    // width, height, depth, data length, type and the colour map's type and length.
    const uint32_t fields[8] = {0x59A66A95, 30000, 30000, 8, 0, 1, 0, 0};
    for (int i = 0; i < 8; ++i)
        for (int b = 0; b < 4; ++b)
            ras[size_t(i * 4 + b)] = uint8_t(fields[i] >> (24 - 8 * b));
    EXPECT_FALSE(image.Decode(ras.data(), ras.size(), FORMAT_RAS));
    EXPECT_EQ(image.GetLastError(), "The picture is too large");

    Bytes pcx = ReadFile(Fixture("colour-pil.pcx"));
    // PCX stores the last column and row, not a size, with the low byte first: 0x30, 0x75 is
    // 0x7530, or 30000.
    pcx[8] = 0x30, pcx[9] = 0x75;  // xmax 30000
    pcx[10] = 0x30, pcx[11] = 0x75;
    EXPECT_FALSE(image.Decode(pcx.data(), pcx.size(), FORMAT_PCX));
    EXPECT_EQ(image.GetLastError(), "The picture is too large");

    // The limit holds for one side alone, however few pixels result, and 16 bits is not a depth
    // that Create accepts.
    EXPECT_FALSE(image.Create(Image::kMaxDimension + 1, 1, 24));
    EXPECT_FALSE(image.Create(10, 10, 16));
}

// A GIF cut inside its picture keeps the rows before the cut; one cut before
// the picture, or with a block of an unknown kind, is refused.
TEST(ImageBounds, GifCutShortKeepsItsFirstRows)
{
    const Bytes whole = ReadFile(Fixture("colour-pil.gif"));
    // The header and the global colour table, then the picture.
    const size_t header = 13 + ((whole[10] & 0x80) ? size_t(3) << ((whole[10] & 7) + 1) : 0);
    ASSERT_LT(header, whole.size());
    Bytes cut = whole;
    // Keeps nine tenths of what follows the header, so the cut falls after the picture has begun.
    cut.resize(header + (whole.size() - header) * 9 / 10);
    Image image;
    ASSERT_TRUE(image.Decode(cut.data(), cut.size(), FORMAT_GIF)) << image.GetLastError();
    ASSERT_EQ(image.GetWidth(), 32);
    ASSERT_EQ(image.GetHeight(), 24);
    // How many rows survive depends on the compressed data, so just the first four are checked,
    // all within the top row of blocks.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(image.GetPixelColor(x, y), Expected(COLOUR, x, y)) << x << "," << y;

    Bytes noPicture(whole.begin(), whole.begin() + std::ptrdiff_t(header));
    EXPECT_FALSE(image.Decode(noPicture.data(), noPicture.size(), FORMAT_GIF));
    EXPECT_EQ(image.GetLastError(), "The GIF file holds no picture");

    Bytes unknownBlock = noPicture;
    // GIF blocks open with 0x21, 0x2C or 0x3B. The whole picture follows this stray byte, which
    // shows that the reader stops there and doesn't search ahead.
    unknownBlock.push_back(0x55);
    unknownBlock.insert(unknownBlock.end(), whole.begin() + std::ptrdiff_t(header), whole.end());
    EXPECT_FALSE(image.Decode(unknownBlock.data(), unknownBlock.size(), FORMAT_GIF));
    EXPECT_EQ(image.GetLastError(), "The GIF file is damaged");

    // One byte less than the header leaves the colour table incomplete, which must give a
    // different error from a file that merely lacks a picture.
    Bytes shortTable(whole.begin(), whole.begin() + std::ptrdiff_t(header - 1));
    EXPECT_FALSE(image.Decode(shortTable.data(), shortTable.size(), FORMAT_GIF));
    EXPECT_EQ(image.GetLastError(), "The GIF file is cut short");
}

// Damaged copies of every fixture: cut at many points and with bytes changed.
// Each must load or fail cleanly, never read or write out of bounds.
TEST(ImageBounds, DamagedFilesNeverCrash)
{
    // A fixed seed, so a failing copy turns up again on the next run.
    std::mt19937 rng(77);
    int loaded = 0, refused = 0;
    for (const FixtureCase& c : kFixtures) {
        const Bytes original = ReadFile(Fixture(c.file));
        for (int i = 0; i < 40; ++i) {
            Bytes data = original;
            // Of the 40 copies, the first 12 are cut to 1/13 up to 12/13 of the file: 1300 bytes
            // would become 100, 200 and so on to 1200. The other 28 keep their length and get one
            // to eight random bytes.
            if (i < 12) {
                data.resize(data.size() * size_t(i + 1) / 13);
            } else {
                const int changes = 1 + int(rng() % 8);
                for (int k = 0; k < changes; ++k)
                    data[rng() % data.size()] = uint8_t(rng());
            }
            Image image;
            // A very small file can be cut down to nothing; such a copy counts as neither loaded
            // nor refused.
            if (data.empty())
                continue;
            if (image.Decode(data.data(), data.size(), c.format)) {
                ++loaded;
                EXPECT_GT(image.GetWidth(), 0);
                // Damage may go unnoticed and still give a picture. Its pixels can't be predicted,
                // but it must have a size and pack into a DIB that the parser accepts.
                const Bytes dib = image.ToBmpFile();
                DibInfo info;
                EXPECT_TRUE(ParseBmpFile(dib.data(), dib.size(), info));
            } else {
                ++refused;
                // A refusal must give its reason and leave no half-decoded picture behind.
                EXPECT_FALSE(image.GetLastError().empty()) << c.file;
                EXPECT_FALSE(image.IsValid());
            }
        }
    }
    // Both outcomes must occur, otherwise one of the branches above would have checked nothing.
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
}

}  // namespace
