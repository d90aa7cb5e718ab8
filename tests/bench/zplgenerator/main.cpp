// The yardstick of the print-road benchmark: a plain generator of the ZPL job
// the designer sends for the benchmark's label (two labels across, each a
// serial Code 128 and a scalable-font text of the serial, and a QR code of
// "https://example.com/item/" and the serial downloaded as a ~DG graphic),
// with zint making the QR codes. Writes the job for `count` labels from
// `first` to the standard output:
//     bench_zpl_generator first count | lp -o raw
#include <zint.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct ZintDeleter {
    void operator()(zint_symbol* z) const { ZBarcode_Delete(z); }
};

// ~DG<name>,<bytes>,<row bytes>,<hex> of the QR code of `data`, two dots per
// module, no quiet zone.
void AppendQrGraphic(std::string& out, zint_symbol* z, const std::string& name, const std::string& data)
{
    ZBarcode_Clear(z);
    z->symbology = BARCODE_QRCODE;
    z->option_1 = 1;  // level L
    z->input_mode = DATA_MODE;
    if (ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(data.data()), int(data.size())) >= ZINT_ERROR) {
        std::fprintf(stderr, "zint: %s\n", z->errtxt);
        std::exit(1);
    }
    const int modules = z->width;
    const int dots = modules * 2;
    const int rowBytes = (dots + 7) / 8;
    out += "~DG" + name + "," + std::to_string(rowBytes * dots) + "," + std::to_string(rowBytes) + ",";
    static const char kHex[] = "0123456789ABCDEF";
    std::string row;
    for (int y = 0; y < modules; ++y) {
        row.clear();
        unsigned acc = 0;
        int bits = 0;
        for (int x = 0; x < modules; ++x) {
            const bool dark = (z->encoded_data[y][x >> 3] >> (x & 7)) & 1;
            for (int k = 0; k < 2; ++k) {
                acc = (acc << 1) | (dark ? 1u : 0u);
                if (++bits == 8) {
                    row += kHex[acc >> 4];
                    row += kHex[acc & 15];
                    acc = 0;
                    bits = 0;
                }
            }
        }
        if (bits) {
            acc <<= 8 - bits;
            row += kHex[acc >> 4];
            row += kHex[acc & 15];
        }
        out += row;
        out += row;
    }
}

void AppendLabelFields(std::string& out, int column, const std::string& serial, const std::string& graphic)
{
    const int dx = column * 495;
    out += "\x0f^FO" + std::to_string(56 + dx) + ",24^BY2,3.0^BCN,80,Y^FD>;" + serial + "^FS";
    out += "\x0f^FO" + std::to_string(56 + dx) + ",157^A0N,34,34^FD" + serial + "^FS";
    out += "\x0f^FO" + std::to_string(312 + dx) + ",120^XG" + graphic;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_zpl_generator first count\n");
        return 2;
    }
    const long first = std::atol(argv[1]);
    const long count = std::atol(argv[2]);
    std::unique_ptr<zint_symbol, ZintDeleter> z(ZBarcode_Create());
    std::string out = "^XA^SZ2^MCY^PMN^PON^JMA^LH0,0^LRN^XZ\n";
    for (long n = 0; n < count; n += 2) {
        const bool pair = n + 1 < count;
        const std::string a = std::to_string(first + n);
        const std::string b = pair ? std::to_string(first + n + 1) : std::string();
        AppendQrGraphic(out, z.get(), "GRAPHIC1", "https://example.com/item/" + a);
        if (pair)
            AppendQrGraphic(out, z.get(), "GRAPHIC2", "https://example.com/item/" + b);
        out += "^XA";
        AppendLabelFields(out, 0, a, "GRAPHIC1");
        if (pair)
            AppendLabelFields(out, 1, b, "GRAPHIC2");
        out += "^PQ1,0,1,Y\n^XZ";
        if (out.size() > (1u << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
