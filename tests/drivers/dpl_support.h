// Helpers of the DPL driver tests: a label of a DPL printer, memory channels,
// the driver's DEVMODE block, jobs run into memory and golden files.
#pragma once

#include "drivers/dpl/dpl.h"
#include "zpl_support.h"

#include "model/fontcatalog.h"
#include "support/qt_text_renderer.h"

#include <memory>
#include <string>

namespace dpltest {

using zpltest::AddBarcodeObject;
using zpltest::AddTextObject;
using zpltest::ExpectGoldenJobs;
using zpltest::LinkFixedData;
using zpltest::ReadFile;
using zpltest::WriteFile;

// A 50 x 30 mm label at 203 dpi, one column, in a DPL language, with the
// resident fonts of that language in the document's catalogue. Texts are
// measured with the application's fonts, so one is made first.
inline void DplLabel(CMXDoc& doc, int language, int columns = 1, int quantity = 1)
{
    mxtest::InstallQtTextRenderer();
    drivertest::SetLabelFormat(doc.GetLabelFormat(), "dpl", language, 203, 5000, 3000, 300, 200, columns, 1, quantity);
    doc.SetTitle("Shelf");
    doc.GetFontCatalog().AddDeviceFonts(language, 203, "");
}

// The driver the factory makes for the label's language.
inline std::unique_ptr<CPrnDriverDpl> MakeDplDriver(CMXDoc& doc)
{
    CPrnDriver* d = CreateLanguageDriver(doc, doc.GetLabelFormat().m_nPrinterLanguage);
    auto* dpl = dynamic_cast<CPrnDriverDpl*>(d);
    if (!dpl)
        delete d;
    return std::unique_ptr<CPrnDriverDpl>(dpl);
}

inline std::unique_ptr<CPrnChannel> OpenMemory()
{
    auto ch = CPrnChannel::MakeMemory();
    ch->Open();
    return ch;
}

// A DEVMODE of the system driver with a private block at byte 1272
// (dmSpecVersion 0x400) or 1380 (0x401), `extra` private bytes in all.
inline DevModeBlock DplDevMode(uint16_t spec, uint16_t extra = 1300)
{
    DevModeBlock b = DevModeBlock::Create("Datamax", extra);
    b.SetSpecVersion(spec);
    return b;
}
inline size_t BlockAt(uint16_t spec) { return spec == 0x400 ? 1272 : 1380; }

// Runs a whole job of the document's label into memory in the order the
// print job runs it; the channel is handed back with its documents.
// An empty open channel when the driver is missing or does not begin.
inline std::unique_ptr<CPrnChannel> RunDplJob(CMXDoc& doc, const DevModeBlock* devMode = nullptr)
{
    std::unique_ptr<CPrnDriverDpl> driver = MakeDplDriver(doc);
    std::unique_ptr<CPrnChannel> channel = driver ? drivertest::RunDriverJobIntoMemory(*driver, devMode) : nullptr;
    return channel ? std::move(channel) : OpenMemory();
}

inline const drivertest::GoldenFiles kGolden{"dpl", ".dpl"};

inline std::string GoldenPath(const std::string& name) { return kGolden.Path(name); }

// Compares bytes with a golden file (MX_UPDATE_GOLDEN=1 rewrites the file).
inline void ExpectGolden(const std::string& name, const std::string& bytes)
{
    drivertest::ExpectGoldenFile(GoldenPath(name), name, bytes);
}

}  // namespace dpltest
