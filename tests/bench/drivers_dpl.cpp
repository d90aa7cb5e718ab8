// Labels per second of the DPL driver: a job of 10,000 labels of the
// system-driver variant, each its own label format with a Code 128 bar code,
// a text in a resident font, a box and a graphic recalled from the
// printer's memory, written through the print job to a memory channel.
#include "drivers/dpl/dpl.h"

#include "drivers_bench.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/drawshapes.h"
#include "model/drawtext.h"
#include "model/fontcatalog.h"
#include "model/labelformat.h"
#include "model/variable.h"
#include "print/channel.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace drivers_bench;

void BM_DplTenThousandLabels(benchmark::State& state)
{
    CMXDoc doc;
    FormatLabel(doc, LanguageDplDevice4);
    // A serial of letters and digits: the host computes every label (one format each).
    auto* serial = new CVariable(int(SourceSerial));
    serial->m_strValue = "MX100000";
    serial->m_nSerialCharset = SerialDigitsAndLetters;
    doc.AddVariable(serial);
    auto* code = new CDrawBarcode(CRect(300, 300, 3300, 1300));
    doc.AddObject(code);
    code->m_nSymbology = barcode::SymbologyId::Code128;
    code->m_nModuleWidth = 1000;
    code->m_nBarHeight = 1000;
    code->m_nRatio = 300;
    code->m_nPlacement = PlacementDefault;
    code->LinkVariable(serial);
    auto* text = new CDrawText(CRect(300, 1600, 3300, 2100));
    doc.AddObject(text);
    text->m_strFace = "Datamax Font 2";
    text->m_nSize = 1000;
    text->LinkVariable(serial);
    auto* box = new CDrawRect(CRect(100, 100, 5900, 3900));
    doc.AddObject(box);
    auto* slant = new CDrawLine(CRect(3500, 300, 5500, 1500));
    slant->m_nDirection = LineFalling;
    doc.AddObject(slant);

    size_t bytes = 0, documents = 0;
    for (auto _ : state) {
        CPrnDriverDplDev d(&doc, LanguageDplDevice4);
        if (!d.BeginPrint(1)) {
            state.SkipWithError("the job did not begin");
            return;
        }
        auto ch = CPrnChannel::MakeMemory();
        ch->Open();
        d.LoadPrinterSettings(0);
        d.WriteJobHeader(ch.get());
        d.PrintByMode(ch.get());
        d.EndJob(ch.get());
        ch->Close();
        d.EndPrint(1);
        bytes = ch->GetBytes().size();
        documents = ch->GetDocuments().size();
        benchmark::DoNotOptimize(bytes);
    }
    ReportLabels(state, bytes);
    state.counters["documents"] = double(documents);
}
BENCHMARK(BM_DplTenThousandLabels)->Unit(benchmark::kMillisecond);

}  // namespace
