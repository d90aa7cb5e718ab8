// Labels per second of the TSPL drivers' field operations: a job of 10,000
// labels, each its own CLS ... PRINT with a Code 128, a text in a resident
// font, a box and a PCX graphic placed by name, written to a memory channel.
#include "drivers/tspl/tspl.h"

#include "drivers_bench.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace drivers_bench;

template <class Driver>
void TenThousandLabels(benchmark::State& state, int language)
{
    FieldLabel label(language, "Tsc Font 3", 851);
    label.code->m_nRatio = 300;
    RunFieldJob<Driver>(state, label, [&label](Driver& d, CPrnChannel* ch, int i) {
        label.caption->m_strValue = "Item \"" + std::to_string(i + 1) + "\"";
        PrintPosition pos(i, i, 0);
        ch->WriteString("CLS\r\n");
        d.EmitBarcode(ch, label.code, 40, 30, label.code, &pos, RowComputed);
        d.EmitText(ch, 40, 160, label.text, label.caption->m_strValue, RowComputed);
        d.EmitBox(ch, 10, 10, 460, 300, 30);
        d.EmitGraphic(ch, nullptr, 300, 30, "GRAPHIC1");
        ch->WriteString("PRINT 1,1\r\n");
    });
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
