// Labels per second of the TSPL drivers' field operations: a job of 10,000
// labels, each its own CLS ... PRINT with a Code 128, a text in a resident
// font, a box and a PCX graphic placed by name, written to a memory channel.
#include "drivers/tspl/tspl.h"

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
    text->m_strFace = "Tsc Font 3";
    text->m_nSize = 851;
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
            ch->WriteString("CLS\r\n");
            d.EmitBarcode(ch.get(), code, 40, 30, code, &pos, RowComputed);
            d.EmitText(ch.get(), 40, 160, text, caption->m_strValue, RowComputed);
            d.EmitBox(ch.get(), 10, 10, 460, 300, 30);
            d.EmitGraphic(ch.get(), nullptr, 300, 30, "GRAPHIC1");
            ch->WriteString("PRINT 1,1\r\n");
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

void BM_TsplTenThousandLabels(benchmark::State& state)
{
    TenThousandLabels<CPrnDriverTspl>(state, LanguageTspl);
}
void BM_TsplDeviceTenThousandLabels(benchmark::State& state)
{
    TenThousandLabels<CPrnDriverTsplDev>(state, LanguageTsplDevice);
}
BENCHMARK(BM_TsplTenThousandLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TsplDeviceTenThousandLabels)->Unit(benchmark::kMillisecond);

}  // namespace
