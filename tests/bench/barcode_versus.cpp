// The engine against libzint and zxing-cpp's writer on the same data, at two
// pixels per module, upright and turned by 90 degrees. Run interleaved:
//   bench_barcode_versus --benchmark_enable_random_interleaving=true
//       --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
// Every benchmark is named <symbol>/<angle>/<library>; the label shows the
// picture size each library made, so that like is compared with like.
// libzint draws its raster as one byte per pixel (OUT_BUFFER_INTERMEDIATE);
// zxing-cpp makes a BitMatrix at the requested size and turns it in place.
#include "barcode/engine.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <benchmark/benchmark.h>
#include <zint.h>

#include <memory>
#include <string>

namespace {

std::string Text(int n) {
    const std::string sample = "Mervantix label 2D benchmark: ABC-123 xyz/0987 ";
    std::string s;
    while (int(s.size()) < n)
        s += sample;
    s.resize(std::size_t(n));
    return s;
}

constexpr int kModule = 2;
constexpr int kLinearHeight = 100;  // pixels

enum class Sym { Code128, Ean13, Qr100M, Qr31L, DataMatrix50, Pdf417_200 };

struct Case {
    Sym sym;
    const char* name;
    std::string data;
};

const Case& CaseOf(Sym s) {
    static const Case cases[] = {
        {Sym::Code128, "Code128_20", "MX-2026/12-18 A12345"},
        {Sym::Ean13, "EAN13", "4006381333931"},
        {Sym::Qr100M, "QR_100B_M", Text(100)},
        {Sym::Qr31L, "QR_31B_L", Text(31)},
        {Sym::DataMatrix50, "DataMatrix_50", Text(50)},
        {Sym::Pdf417_200, "PDF417_200", Text(200)},
    };
    return cases[int(s)];
}

barcode::MonoBitmap Mervantix(Sym s, const std::string& d, int rotation) {
    using namespace barcode;
    switch (s) {
    case Sym::Code128:
        return MakeCode128Bitmap(Code128Charset::Auto, d.c_str(), kModule, 0, kLinearHeight,
                                 rotation, 0, 0, nullptr);
    case Sym::Ean13:
        return MakeLinearBitmap(SymbologyId::Ean13, d.c_str(), kModule, 0, 0, kLinearHeight,
                                rotation, 0, 0, nullptr);
    case Sym::Qr100M:
        return MakeQrBitmap(d.data(), int(d.size()), 1, kModule, rotation, 0, 0, nullptr);
    case Sym::Qr31L:
        return MakeQrBitmap(d.data(), int(d.size()), 0, kModule, rotation, 0, 0, nullptr);
    case Sym::DataMatrix50:
        return MakeDataMatrixBitmap(d.data(), int(d.size()), 0, kModule, rotation, 0, 0, nullptr);
    case Sym::Pdf417_200:
        return MakePdf417Bitmap(d.data(), int(d.size()), 0, 0, -1, rotation, 0, kModule,
                                3 * kModule, 0, 0, nullptr);
    }
    return {};
}

void BM_Mervantix(benchmark::State& state, Sym s, int rotation) {
    const Case& c = CaseOf(s);
    barcode::MonoBitmap probe = Mervantix(s, c.data, rotation);
    if (probe.isNull()) {
        state.SkipWithError("no symbol");
        return;
    }
    for (auto _ : state) {
        barcode::MonoBitmap b = Mervantix(s, c.data, rotation);
        benchmark::DoNotOptimize(b.bits());
    }
    state.SetLabel(std::to_string(probe.width()) + "x" + std::to_string(probe.height()));
}

struct ZintDeleter {
    void operator()(zint_symbol* z) const { ZBarcode_Delete(z); }
};

void SetUpZint(zint_symbol* z, Sym s) {
    z->output_options = OUT_BUFFER_INTERMEDIATE;
    z->scale = kModule / 2.0f;  // the raster has two pixels per X-dimension at scale 1
    z->show_hrt = 0;
    z->input_mode = DATA_MODE;
    switch (s) {
    case Sym::Code128:
        z->symbology = BARCODE_CODE128;
        z->height = float(kLinearHeight) / kModule;
        break;
    case Sym::Ean13:
        z->symbology = BARCODE_EANX;
        z->height = float(kLinearHeight) / kModule;
        z->guard_descent = 0;
        break;
    case Sym::Qr100M:
        z->symbology = BARCODE_QRCODE;
        z->option_1 = 2;  // M
        break;
    case Sym::Qr31L:
        z->symbology = BARCODE_QRCODE;
        z->option_1 = 1;  // L
        break;
    case Sym::DataMatrix50: z->symbology = BARCODE_DATAMATRIX; break;
    case Sym::Pdf417_200: z->symbology = BARCODE_PDF417; break;
    }
}

void BM_Zint(benchmark::State& state, Sym s, int rotation) {
    const Case& c = CaseOf(s);
    std::unique_ptr<zint_symbol, ZintDeleter> z(ZBarcode_Create());
    SetUpZint(z.get(), s);
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.data.data());
    const int length = int(c.data.size());
    if (ZBarcode_Encode_and_Buffer(z.get(), bytes, length, rotation) >= ZINT_ERROR) {
        state.SkipWithError(z->errtxt);
        return;
    }
    const std::string size =
        std::to_string(z->bitmap_width) + "x" + std::to_string(z->bitmap_height);
    for (auto _ : state) {
        ZBarcode_Clear(z.get());
        ZBarcode_Encode_and_Buffer(z.get(), bytes, length, rotation);
        benchmark::DoNotOptimize(z->bitmap);
    }
    state.SetLabel(size);
}

ZXing::MultiFormatWriter ZxingWriter(Sym s) {
    using ZXing::BarcodeFormat;
    switch (s) {
    case Sym::Code128: return ZXing::MultiFormatWriter(BarcodeFormat::Code128).setMargin(0);
    case Sym::Ean13: return ZXing::MultiFormatWriter(BarcodeFormat::EAN13).setMargin(0);
    case Sym::Qr100M:  // ECC levels 0-8 map to L, M, Q, H in pairs
        return ZXing::MultiFormatWriter(BarcodeFormat::QRCode).setMargin(0).setEccLevel(3);
    case Sym::Qr31L:
        return ZXing::MultiFormatWriter(BarcodeFormat::QRCode).setMargin(0).setEccLevel(1);
    case Sym::DataMatrix50: return ZXing::MultiFormatWriter(BarcodeFormat::DataMatrix).setMargin(0);
    case Sym::Pdf417_200: return ZXing::MultiFormatWriter(BarcodeFormat::PDF417).setMargin(0);
    }
    return ZXing::MultiFormatWriter(BarcodeFormat::QRCode);
}

void BM_Zxing(benchmark::State& state, Sym s, int rotation) {
    const Case& c = CaseOf(s);
    const ZXing::MultiFormatWriter writer = ZxingWriter(s);
    const bool linear = s == Sym::Code128 || s == Sym::Ean13;
    int width = 0, height = 0;
    try {
        // The natural size is one pixel per module; ask for twice that.
        const ZXing::BitMatrix natural = writer.encode(c.data, 1, linear ? kLinearHeight : 1);
        width = natural.width() * kModule;
        height = linear ? kLinearHeight : natural.height() * kModule;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    for (auto _ : state) {
        ZXing::BitMatrix m = writer.encode(c.data, width, height);
        if (rotation == 90)
            m.rotate90();
        benchmark::DoNotOptimize(m);
    }
    const bool across = rotation == 90 || rotation == 270;
    state.SetLabel(std::to_string(across ? height : width) + "x" +
                   std::to_string(across ? width : height));
}

void Register() {
    for (Sym s : {Sym::Code128, Sym::Ean13, Sym::Qr100M, Sym::Qr31L, Sym::DataMatrix50,
                  Sym::Pdf417_200}) {
        const std::string base = CaseOf(s).name;
        for (int rotation : {0, 90}) {
            const std::string stem = base + "/" + std::to_string(rotation) + "/";
            benchmark::RegisterBenchmark((stem + "Mervantix").c_str(), BM_Mervantix, s, rotation);
            benchmark::RegisterBenchmark((stem + "zint").c_str(), BM_Zint, s, rotation);
            benchmark::RegisterBenchmark((stem + "zxing").c_str(), BM_Zxing, s, rotation);
        }
    }
}

const int kRegistered = (Register(), 0);

}  // namespace
