// Labels per second of the SBPL drivers' field operations: a job of 10,000
// labels, each its own STX ESC "A" ... ESC "Q" ESC "Z" ETX with a Code 128, a text in a resident
// font, a box and a PCX graphic sent inline, written to a memory channel.
#include "drivers/sbpl/sbpl.h"

#include "drivers_bench.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace drivers_bench;

template <class Driver>
void TenThousandLabels(benchmark::State& state, int language)
{
    FieldLabel label(language, language == LanguageSbpl ? "SATO Font M" : "FARSUN Font M", 1200);
    label.code->m_nRatio = 300;
    RunFieldJob<Driver>(state, label, [&label](Driver& d, CPrnChannel* ch, int i) {
        label.caption->m_strValue = "Item \"" + std::to_string(i + 1) + "\"";
        PrintPosition pos(i, i, 0);
        ch->WriteString(
            "\x02\x1b"
            "A");
        d.EmitBarcode(ch, label.code, 40, 30, label.code, &pos, RowComputed);
        d.EmitText(ch, 40, 160, label.text, label.caption->m_strValue, RowComputed);
        d.EmitBox(ch, 10, 10, 460, 300, 30);
        d.EmitGraphic(ch, nullptr, 300, 30, "GRAPHIC1");
        ch->WriteString("\x1bQ1\x1bZ\x03");
    });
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
