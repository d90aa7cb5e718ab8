// Labels per second of whole IPL, EZPL and TPCL jobs through the document: a
// label of a serial Code 128, a text in a resident font and a QR code of the
// same serial (a graphic sent for every label), 10,000 labels printed by the
// document's own driver (begin, settings, header, the mode loop, end) into a
// memory channel; and the same label without the QR code, whose serials the
// printer counts.
#include "drivers_bench.h"
#include "support/qt_text_renderer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace drivers_bench;

struct Language {
    int id;
    const char* printer;
    const char* font;
};
const Language kLanguages[] = {
    {LanguageIpl, "ipl", "Intermec Font 2"},
    {LanguageEzpl, "ezpl", "EZ CG Triumvirate"},
    {LanguageTpcl, "tpcl", "TEC Font B"},
};

// state.range(0): the language; state.range(1): 1 with the QR code.
void BM_NativeDocumentJob(benchmark::State& state)
{
    const Language& language = kLanguages[state.range(0)];
    const bool withGraphic = state.range(1) != 0;
    state.SetLabel(std::string(language.printer) + (withGraphic ? " computed with QR" : " counted"));
    mxtest::InstallQtTextRenderer();
    BenchPrinting printing(language.printer, language.id);
    DocumentPrinting* previous = SetDocumentPrinting(&printing);
    {
        CMXDoc doc;
        BuildDocumentLabel(doc, language.id, language.printer, language.font, language.font, withGraphic);
        RunDocumentJob(state, doc);
    }
    SetDocumentPrinting(previous);
}
BENCHMARK(BM_NativeDocumentJob)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
