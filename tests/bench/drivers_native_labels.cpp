// Labels per second of whole IPL, EZPL and TPCL jobs through the document: a
// label of a serial Code 128, a text in a resident font and a QR code of the
// same serial (a graphic sent for every label), 10,000 labels printed by the
// document's own driver (begin, settings, header, the mode loop, end) into a
// memory channel; and the same label without the QR code, whose serials the
// printer counts.
#include "drivers/driverfamily.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/drawtext.h"
#include "model/labelformat.h"
#include "model/variable.h"
#include "print/channel.h"
#include "support/qt_text_renderer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kLabels = 10000;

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

class BenchPrinting : public DocumentPrinting {
public:
    explicit BenchPrinting(const Language& l) : m_language(l) {}
    std::optional<DocPrinterEntry> FindPrinter(const std::string& name) override
    {
        if (name != m_language.printer)
            return std::nullopt;
        DocPrinterEntry e;
        e.name = m_language.printer;
        e.language = m_language.id;
        e.xDpi = e.yDpi = 203;
        return e;
    }
    std::optional<DocPrinterEntry> DefaultPrinter() override { return FindPrinter(m_language.printer); }
    void EnsureCustomForm(const std::string&) override {}
    CPrnDriver* CreateDriver(CMXDoc& doc, int languageId) override
    {
        CPrnDriver* d = CreateLanguageDriver(doc, languageId);
        return d ? d : new CPrnDriver(&doc);
    }
    const Language& m_language;
};

void Link(CDrawObj* obj, CVariable* var)
{
    obj->LinkVariable(var);
    obj->Refresh();
}

// state.range(0): the language; state.range(1): 1 with the QR code.
void BM_NativeDocumentJob(benchmark::State& state)
{
    const Language& language = kLanguages[state.range(0)];
    const bool withGraphic = state.range(1) != 0;
    state.SetLabel(std::string(language.printer) + (withGraphic ? " computed with QR" : " counted"));
    mxtest::InstallQtTextRenderer();
    BenchPrinting printing(language);
    DocumentPrinting* previous = SetDocumentPrinting(&printing);
    {
        CMXDoc doc;
        CLabelFormat& f = doc.GetLabelFormat();
        f.m_nPrinterLanguage = language.id;
        f.m_strPrinterName = language.printer;
        f.m_nResolutionX = f.m_nResolutionY = 203;
        f.m_nLabelWidth = 6000;
        f.m_nLabelHeight = 4000;
        f.m_nVGap = 300;
        f.m_nColumns = 1;
        f.m_nCopies = 1;
        f.m_nQuantity = kLabels;
        doc.SetTitle("Bench");
        doc.OnPrinterChanged();

        auto* serial = new CVariable(int(SourceSerial));
        serial->m_strValue = "100000";
        doc.AddVariable(serial);
        auto* prefix = new CVariable(std::string("https://example.com/item/"));
        doc.AddVariable(prefix);

        auto* code = new CDrawBarcode(CRect(300, 300, 1300, 1300));
        doc.AddObject(code);
        code->m_nSymbology = barcode::SymbologyId::Code128;
        code->m_nModuleWidth = 1000;
        code->m_nBarHeight = 1000;
        code->m_nPlacement = PlacementDefault;
        code->m_strFace = language.font;
        Link(code, serial);

        auto* text = new CDrawText(CRect(300, 1900, 3000, 2400));
        doc.AddObject(text);
        text->m_strFace = language.font;
        text->m_nSize = 1200;
        Link(text, serial);

        if (withGraphic) {
            auto* qr = new CDrawBarcode(CRect(3500, 1500, 4500, 2500));
            doc.AddObject(qr);
            qr->m_nSymbology = barcode::SymbologyId::QrCode;
            qr->m_nModuleWidth = 1000;
            qr->m_nPlacement = PlacementNone;
            qr->LinkVariable(prefix);
            Link(qr, serial);
        }

        CPrnDriver* driver = GetPrnDriver(doc);
        size_t bytes = 0;
        int mode = -1;
        for (auto _ : state) {
            if (!driver || !driver->BeginPrint(1)) {
                state.SkipWithError("the job did not begin");
                break;
            }
            mode = driver->GetPrintMode();
            auto ch = CPrnChannel::MakeMemory();
            ch->Open();
            driver->m_pJobDevMode = nullptr;
            driver->LoadPrinterSettings(0);
            driver->WriteJobHeader(ch.get());
            driver->PrintByMode(ch.get());
            driver->EndJob(ch.get());
            ch->Close();
            driver->EndPrint(1);
            bytes = ch->GetBytes().size();
            benchmark::DoNotOptimize(bytes);
        }
        state.SetItemsProcessed(state.iterations() * kLabels);
        state.counters["labels/s"] =
            benchmark::Counter(double(state.iterations()) * kLabels, benchmark::Counter::kIsRate);
        state.counters["job bytes"] = double(bytes);
        state.counters["print mode"] = mode;
    }
    SetDocumentPrinting(previous);
}
BENCHMARK(BM_NativeDocumentJob)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
