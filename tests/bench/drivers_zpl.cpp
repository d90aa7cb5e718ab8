// Labels per second of the ZPL driver's field operations: a job of 10,000
// labels, each its own format with a serial Code 128, a text in a resident
// font and a QR code recalled as a downloaded graphic, written to a memory
// channel.
#include "drivers/zpl/zpl.h"

#include "drivers_bench.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace drivers_bench;

void BM_ZplTenThousandLabels(benchmark::State& state)
{
    FieldLabel label(1, "Zebra Scalable", 1200);
    label.code->m_nPlacement = PlacementDefault;
    RunFieldJob<CPrnDriverZpl>(state, label, [&label](CPrnDriverZpl& d, CPrnChannel* ch, int i) {
        label.caption->m_strValue = "Item " + std::to_string(i + 1);
        PrintPosition pos(i, i, 0);
        ch->WriteString("^XA");
        d.EmitBarcode(ch, label.code, 40, 30, label.code, &pos, RowComputed);
        d.EmitText(ch, 40, 160, label.text, label.caption->m_strValue, RowComputed);
        d.EmitGraphic(ch, nullptr, 300, 30, "GRAPHIC1");
        ch->WriteText(d.FormatQuantity(1, 1));
    });
}
BENCHMARK(BM_ZplTenThousandLabels)->Unit(benchmark::kMillisecond);

}  // namespace
