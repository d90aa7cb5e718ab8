// Labels per second of the EPL driver's field operations: a job of 10,000
// labels, each its own label image with a serial Code 128, a text in a
// resident font and a QR code recalled as a downloaded PCX graphic, written
// to a memory channel (the same job as the ZPL driver's benchmark).
#include "drivers/epl/epl.h"

#include "drivers_bench.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace drivers_bench;

void BM_EplTenThousandLabels(benchmark::State& state)
{
    FieldLabel label(LanguageEpl, "Intermec Font 3", 1200);
    label.code->m_nPlacement = PlacementDefault;
    RunFieldJob<CPrnDriverEpl>(state, label, [&label](CPrnDriverEpl& d, CPrnChannel* ch, int i) {
        label.caption->m_strValue = "Item " + std::to_string(i + 1);
        PrintPosition pos(i, i, 0);
        ch->WriteString("N\r\n");
        d.EmitBarcode(ch, label.code, 40, 30, label.code, &pos, RowComputed);
        d.EmitText(ch, 40, 160, label.text, label.caption->m_strValue, RowComputed);
        d.EmitGraphic(ch, nullptr, 300, 30, "GRAPHIC1");
        ch->WriteString("P1,1\r\n");
    });
}
BENCHMARK(BM_EplTenThousandLabels)->Unit(benchmark::kMillisecond);

}  // namespace
