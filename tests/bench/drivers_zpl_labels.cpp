// Labels per second of a whole ZPL job through the document: a label of a
// serial Code 128, a text in the printer's scalable font and a QR code of the
// same serial (a graphic the printer is sent for every label), 10,000 labels
// printed by the document's own driver (begin, settings, set-up format, the
// mode loop, end) into a memory channel.
#include "drivers/zpl/zpl.h"

#include "drivers_bench.h"
#include "support/qt_text_renderer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace drivers_bench;

constexpr const char* kPrinter = "zpl";

void BM_ZplDocumentJob(benchmark::State& state)
{
    mxtest::InstallQtTextRenderer();
    BenchPrinting printing(kPrinter, LanguageZpl);
    DocumentPrinting* previous = SetDocumentPrinting(&printing);
    {
        CMXDoc doc;
        BuildDocumentLabel(doc, LanguageZpl, kPrinter, "Zebra Font A", "Zebra Scalable", true);
        RunDocumentJob(state, doc);
    }
    SetDocumentPrinting(previous);
}
BENCHMARK(BM_ZplDocumentJob)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
