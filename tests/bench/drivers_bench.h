// The set-up shared by the driver benchmarks: a 60 x 40 mm label at 203 dpi
// in a language, with the language's resident fonts; the field job of 10,000
// labels (a serial Code 128, a caption text and a downloaded QR code graphic)
// written to a memory channel; and the whole job of a document through its
// own driver.
#pragma once

#include "drivers/driverfamily.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/drawtext.h"
#include "model/fontcatalog.h"
#include "model/labelformat.h"
#include "model/variable.h"
#include "print/channel.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

namespace drivers_bench {

constexpr int kLabels = 10000;

// The label format of the benchmarks: one column, one copy, kLabels labels.
inline void FormatLabel(CMXDoc& doc, int language)
{
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nPrinterLanguage = language;
    f.m_nResolutionX = f.m_nResolutionY = 203;
    f.m_nLabelWidth = 6000;
    f.m_nLabelHeight = 4000;
    f.m_nColumns = 1;
    f.m_nCopies = 1;
    f.m_nQuantity = kLabels;
    doc.GetFontCatalog().AddDeviceFonts(language, 203, "");
}

// The labels per second and the size of the job.
inline void ReportLabels(benchmark::State& state, size_t jobBytes)
{
    state.SetItemsProcessed(state.iterations() * kLabels);
    state.counters["labels/s"] = benchmark::Counter(double(state.iterations()) * kLabels, benchmark::Counter::kIsRate);
    state.counters["job bytes"] = double(jobBytes);
}

// The document of the field job: a Code 128 (10 mil, 12 mm bars) and a text
// in `face`, each linked to its own variable, and the QR code picture.
class FieldLabel {
public:
    FieldLabel(int language, const char* face, int size)
    {
        FormatLabel(doc, language);
        code = new CDrawBarcode(CRect(0, 0, 3000, 1000));
        doc.AddObject(code);
        code->m_nSymbology = barcode::SymbologyId::Code128;
        code->m_nModuleWidth = 1000;
        code->m_nBarHeight = 1200;
        serial = LinkData(code);
        text = new CDrawText(CRect(0, 0, 3000, 1000));
        doc.AddObject(text);
        text->m_strFace = face;
        text->m_nSize = size;
        caption = LinkData(text);
        const std::string qrData = "https://example.com/item/0000000000";
        qr = barcode::MakeQrBitmap(qrData.c_str(), int(qrData.size()), 1, 4, 0, 0, 0, nullptr);
    }

    CMXDoc doc;
    CDrawBarcode* code = nullptr;
    CVariable* serial = nullptr;
    CDrawText* text = nullptr;
    CVariable* caption = nullptr;
    MonoBitmap qr;

private:
    CVariable* LinkData(CDrawObj* obj)
    {
        auto* var = new CVariable(std::string("0"));
        doc.AddVariable(var);
        obj->LinkVariable(var);
        return var;
    }
};

// The field job through a Driver: the header, the QR code downloaded as
// "GRAPHIC1", then per label the serial "MX100000" on and what `emitLabel`
// writes (its framing and fields), then the end of the job.
template <class Driver, class EmitLabel>
void RunFieldJob(benchmark::State& state, FieldLabel& label, EmitLabel emitLabel)
{
    size_t bytes = 0;
    for (auto _ : state) {
        Driver d(&label.doc);
        auto ch = CPrnChannel::MakeMemory();
        ch->Open();
        d.LoadPrinterSettings(0);
        d.WriteJobHeader(ch.get());
        d.DownloadGraphic(ch.get(), "GRAPHIC1", label.qr);
        for (int i = 0; i < kLabels; ++i) {
            label.serial->m_strValue = "MX" + std::to_string(100000 + i);
            emitLabel(d, ch.get(), i);
        }
        d.EndJob(ch.get());
        ch->Close();
        bytes = ch->GetBytes().size();
        benchmark::DoNotOptimize(bytes);
    }
    ReportLabels(state, bytes);
}

// The printing services of the designer as far as the documents use them:
// one printer of a language at 203 dpi, and the drivers of the driver family.
class BenchPrinting : public DocumentPrinting {
public:
    BenchPrinting(const char* printer, int language) : m_printer(printer), m_language(language) {}
    std::optional<DocPrinterEntry> FindPrinter(const std::string& name) override
    {
        if (name != m_printer)
            return std::nullopt;
        DocPrinterEntry e;
        e.name = m_printer;
        e.language = m_language;
        e.xDpi = e.yDpi = 203;
        return e;
    }
    std::optional<DocPrinterEntry> DefaultPrinter() override { return FindPrinter(m_printer); }
    void EnsureCustomForm(const std::string&) override {}
    CPrnDriver* CreateDriver(CMXDoc& doc, int languageId) override
    {
        CPrnDriver* d = CreateLanguageDriver(doc, languageId);
        return d ? d : new CPrnDriver(&doc);
    }

private:
    const char* m_printer;
    int m_language;
};

// The label of the whole-job benchmarks on the printer: a serial Code 128
// with its text in `barcodeFace`, the serial as a text in `textFace` and,
// `withQr`, a QR code of a web address ending in the serial.
inline void BuildDocumentLabel(CMXDoc& doc, int language, const char* printer, const char* barcodeFace,
                               const char* textFace, bool withQr)
{
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nPrinterLanguage = language;
    f.m_strPrinterName = printer;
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
    const auto link = [](CDrawObj* obj, CVariable* var) {
        obj->LinkVariable(var);
        obj->Refresh();
    };

    auto* code = new CDrawBarcode(CRect(300, 300, 1300, 1300));
    doc.AddObject(code);
    code->m_nSymbology = barcode::SymbologyId::Code128;
    code->m_nModuleWidth = 1000;
    code->m_nBarHeight = 1000;
    code->m_nPlacement = PlacementDefault;
    code->m_strFace = barcodeFace;
    link(code, serial);

    auto* text = new CDrawText(CRect(300, 1900, 3000, 2400));
    doc.AddObject(text);
    text->m_strFace = textFace;
    text->m_nSize = 1200;
    link(text, serial);

    if (withQr) {
        auto* qr = new CDrawBarcode(CRect(3500, 1500, 4500, 2500));
        doc.AddObject(qr);
        qr->m_nSymbology = barcode::SymbologyId::QrCode;
        qr->m_nModuleWidth = 1000;
        qr->m_nPlacement = PlacementNone;
        qr->LinkVariable(prefix);
        link(qr, serial);
    }
}

// The document's whole job through its own driver (begin, settings, header,
// the mode loop, end) into a memory channel; reports the labels per second,
// the size of the job and the driver's print mode.
inline void RunDocumentJob(benchmark::State& state, CMXDoc& doc)
{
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
    ReportLabels(state, bytes);
    state.counters["print mode"] = mode;
}

}  // namespace drivers_bench
