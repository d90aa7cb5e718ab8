// JPEG files through libjpeg.
#include "platform/imaging/codecs.h"

#include <algorithm>
#include <cstdint>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace imaging::detail {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->text);
    std::longjmp(manager->jump, 1);
}

void OnMessage(j_common_ptr, int) {}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, Image& image, std::string& error)
{
    jpeg_decompress_struct info{};
    ErrorManager manager{};
    info.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = OnError;
    manager.base.emit_message = OnMessage;
    JSAMPLE* volatile row = nullptr;
    if (setjmp(manager.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(row);
        error = std::string("The JPEG file cannot be read: ") + manager.text;
        image.Clear();
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (!CheckSize(info.image_width, info.image_height, error)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const bool gray = info.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    const int w = int(info.output_width), h = int(info.output_height);
    if (!image.Create(w, h, gray ? 8 : 24)) {
        jpeg_destroy_decompress(&info);
        error = image.GetLastError();
        return false;
    }
    if (info.density_unit == 1)
        image.SetPelsPerMeter(int(info.X_density * 10000 / 254), int(info.Y_density * 10000 / 254));
    else if (info.density_unit == 2)
        image.SetPelsPerMeter(info.X_density * 100, info.Y_density * 100);
    row = static_cast<JSAMPLE*>(std::malloc(size_t(w) * size_t(info.output_components)));
    if (!row) {
        jpeg_destroy_decompress(&info);
        error = "Out of memory";
        return false;
    }
    // Adobe writes CMYK inverted.
    const bool inverted = cmyk && info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&info, rows, 1);
        uint8_t* dst = image.GetRow(y);
        for (int x = 0; x < w; ++x) {
            if (gray) {
                dst[x] = row[x];
            } else if (cmyk) {
                int c = row[4 * x], m = row[4 * x + 1], yy = row[4 * x + 2], k = row[4 * x + 3];
                if (!inverted)
                    c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
                dst[3 * x + 2] = uint8_t(c * k / 255);
                dst[3 * x + 1] = uint8_t(m * k / 255);
                dst[3 * x] = uint8_t(yy * k / 255);
            } else {
                dst[3 * x] = row[3 * x + 2];
                dst[3 * x + 1] = row[3 * x + 1];
                dst[3 * x + 2] = row[3 * x];
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::free(row);
    row = nullptr;
    return true;
}

bool EncodeJpeg(const Image& source, int quality, Bytes& out, std::string& error)
{
    const Image image = Flatten(source);
    jpeg_compress_struct info{};
    ErrorManager manager{};
    info.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = OnError;
    manager.base.emit_message = OnMessage;
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    JSAMPLE* volatile row = nullptr;
    if (setjmp(manager.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        std::free(row);
        error = std::string("The JPEG file cannot be written: ") + manager.text;
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &length);
    const int w = image.GetWidth(), h = image.GetHeight();
    bool gray = image.GetBpp() <= 8;
    for (const RgbQuad& c : image.GetPalette())
        gray &= c.red == c.green && c.green == c.blue;
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = gray ? 1 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
    if (image.GetXPelsPerMeter() > 0 && image.GetYPelsPerMeter() > 0) {
        // Dots per inch when both are a whole number of them (the usual
        // case, kept exact), else dots per centimetre.
        auto inches = [](int ppm) { return int((int64_t(ppm) * 254 + 5000) / 10000); };
        auto exact = [&](int ppm) { return int((int64_t(inches(ppm)) * 10000 + 127) / 254) == ppm; };
        const int xppm = image.GetXPelsPerMeter(), yppm = image.GetYPelsPerMeter();
        if (exact(xppm) && exact(yppm) && inches(xppm) <= 65535 && inches(yppm) <= 65535) {
            info.density_unit = 1;
            info.X_density = UINT16(inches(xppm));
            info.Y_density = UINT16(inches(yppm));
        } else {
            info.density_unit = 2;
            info.X_density = UINT16(std::min(65535, (xppm + 50) / 100));
            info.Y_density = UINT16(std::min(65535, (yppm + 50) / 100));
        }
    }
    jpeg_start_compress(&info, TRUE);
    row = static_cast<JSAMPLE*>(std::malloc(size_t(w) * 3));
    if (!row) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        error = "Out of memory";
        return false;
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const RgbQuad c = image.GetPixelColor(x, y);
            if (gray) {
                row[x] = c.red;
            } else {
                row[3 * x] = c.red;
                row[3 * x + 1] = c.green;
                row[3 * x + 2] = c.blue;
            }
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    out.assign(buffer, buffer + length);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    std::free(row);
    return true;
}

}  // namespace imaging::detail
