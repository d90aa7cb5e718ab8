// Labels per second of the SBPL drivers' field operations: a job of 10,000
// labels, each its own STX ESC "A" ... ESC "Q" ESC "Z" ETX with a Code 128, a text in a resident
// font, a box and a PCX graphic sent inline, written to a memory channel.
#include "drivers/sbpl/sbpl.h"

#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/drawtext.h"
#include "model/fontcatalog.h"
#include "model/labelformat.h"
#include "model/variable.h"
#include "print/channel.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kLabels = 10000;

CVariable* LinkData(CMXDoc& doc, CDrawObj* obj)
{
    auto* var = new CVariable(std::string("0"));
    doc.AddVariable(var);
    obj->LinkVariable(var);
    return var;
}

template <class Driver>
void TenThousandLabels(benchmark::State& state, int language)
{
    CMXDoc doc;
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nPrinterLanguage = language;
    f.m_nResolutionX = f.m_nResolutionY = 203;
    f.m_nLabelWidth = 6000;
    f.m_nLabelHeight = 4000;
    f.m_nColumns = 1;
    f.m_nCopies = 1;
    f.m_nQuantity = kLabels;
    doc.GetFontCatalog().AddDeviceFonts(language, 203, "");
    auto* code = new CDrawBarcode(CRect(0, 0, 3000, 1000));
    doc.AddObject(code);
    code->m_nSymbology = barcode::SymbologyId::Code128;
    code->m_nModuleWidth = 1000;
    code->m_nBarHeight = 1200;
    code->m_nRatio = 300;
    CVariable* serial = LinkData(doc, code);
    auto* text = new CDrawText(CRect(0, 0, 3000, 1000));
    doc.AddObject(text);
    text->m_strFace = language == LanguageSbpl ? "SATO Font M" : "FARSUN Font M";
    text->m_nSize = 1200;
    CVariable* caption = LinkData(doc, text);
    const std::string qrData = "https://example.com/item/0000000000";
    const MonoBitmap qr = barcode::MakeQrBitmap(qrData.c_str(), int(qrData.size()), 1, 4, 0, 0, 0, nullptr);

    size_t bytes = 0;
    for (auto _ : state) {
        Driver d(&doc);
        auto ch = CPrnChannel::MakeMemory();
        ch->Open();
        d.LoadPrinterSettings(0);
        d.WriteJobHeader(ch.get());
        d.DownloadGraphic(ch.get(), "GRAPHIC1", qr);
        for (int i = 0; i < kLabels; ++i) {
            serial->m_strValue = "MX" + std::to_string(100000 + i);
            caption->m_strValue = "Item \"" + std::to_string(i + 1) + "\"";
            PrintPosition pos(i, i, 0);
            ch->WriteString(
                "\x02\x1b"
                "A");
            d.EmitBarcode(ch.get(), code, 40, 30, code, &pos, RowComputed);
            d.EmitText(ch.get(), 40, 160, text, caption->m_strValue, RowComputed);
            d.EmitBox(ch.get(), 10, 10, 460, 300, 30);
            d.EmitGraphic(ch.get(), nullptr, 300, 30, "GRAPHIC1");
            ch->WriteString("\x1bQ1\x1bZ\x03");
        }
        d.EndJob(ch.get());
        ch->Close();
        bytes = ch->GetBytes().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
    state.counters["labels/s"] = benchmark::Counter(double(state.iterations()) * kLabels, benchmark::Counter::kIsRate);
    state.counters["job bytes"] = double(bytes);
}

void BM_SbplTenThousandLabels(benchmark::State& state)
{
    TenThousandLabels<CPrnDriverSbpl>(state, LanguageSbpl);
}
void BM_SbplFarsTenThousandLabels(benchmark::State& state)
{
    TenThousandLabels<CPrnDriverSbplFars>(state, LanguageSbplFars);
}
BENCHMARK(BM_SbplTenThousandLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SbplFarsTenThousandLabels)->Unit(benchmark::kMillisecond);

}  // namespace
