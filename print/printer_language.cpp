#include "print/printer_language.h"

#include "model/barcodedata.h"
#include "print/printer_tables.h"
#include "print/prndriver.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

using Size = HumanReadableSizeRule;

// Resolutions of the 300-dpi band of the resident-font table.
bool InBand(int dpi) { return dpi >= 250 && dpi <= 350; }

template <int First, int Last>
DeviceFontRun Run(int) { return {First, Last}; }

template <int First, int Last, int BandFirst, int BandLast>
DeviceFontRun ByBand(int dpi) { return InBand(dpi) ? DeviceFontRun{BandFirst, BandLast} : DeviceFontRun{First, Last}; }

DeviceFontRun ZplFonts(int dpi)
{
    if (dpi < 180)
        return {1, 8};
    if (dpi < 250)
        return {9, 16};
    return {17, 24};
}

DeviceFontRun TpclFonts(int dpi)
{
    if (InBand(dpi))
        return {140, 159};
    if (dpi >= 600)
        return {160, 179};
    return {120, 139};
}

constexpr HumanReadableDefault kArial{"Arial", Size::ModuleWidth, 0, AlignCenter, 100, 1};
constexpr HumanReadableDefault kDatamax{"Datamax Font 1", Size::Dots, 13, AlignCenter, 0, 0};
constexpr HumanReadableDefault kTsc{"Tsc Font 3", Size::Dots, 24, AlignLeft, 100, 0};

const CapabilityAnswer kZplAnswers[] = {
    {CapMaxNativeModule, 10},
};

const CapabilityAnswer kEplArgoxAnswers[] = {
    {CapNoCounters, 1},
};

const CapabilityAnswer kEplPostekAnswers[] = {
    {CapStoredForms, 1},
    {CapPrinterClock, 1},
    {CapGraphicNameLength, 16},
    {CapGraphicNameLengthAlt, 16},
};

const CapabilityAnswer kSbplAnswers[] = {
    {CapSeparateHumanReadable, 1},
};

const CapabilityAnswer kDplAnswers[] = {
    {CapMaxNativeModule, 8},
    {CapReverseText, 1},
    {7, 1},
};

const CapabilityAnswer kNoneAnswers[] = {
    {CapMaxNativeModule, kAnswerByResolution},
    {CapReverseText, 1},
    {CapColours, 1},
    {CapShapes, 1},
    {6, 1},
    {7, 1},
    {CapPrintsOwnLabels, 1},
};

PrinterLanguageRow Row(int id, const char* name, ResidentFontRule fonts, HumanReadableDefault text)
{
    PrinterLanguageRow row;
    row.id = id;
    row.name = name;
    row.residentFonts = fonts;
    row.humanReadable = text;
    row.detected = true;
    return row;
}

std::vector<PrinterLanguageRow> MakeTable()
{
    std::vector<PrinterLanguageRow> t;
    t.push_back(Row(LanguageSystem, "system driver", nullptr, kArial));

    PrinterLanguageRow zpl = Row(LanguageZpl, "ZPL II", &ZplFonts, {"Zebra Font A", Size::NineModules, 0, AlignCenter, 100, 1});
    zpl.placement = PlaceByOffsetAndMargin;
    zpl.anchor = AnchorTopLeftAlways;
    zpl.capabilities = kZplAnswers;
    t.push_back(zpl);

    PrinterLanguageRow dpl = Row(LanguageDplDevice, "DPL", &ByBand<25, 34, 35, 44>, kDatamax);
    dpl.humanReadable.verticalOffset = 70;
    dpl.capabilities = kDplAnswers;
    t.push_back(dpl);
    PrinterLanguageRow tspl = Row(LanguageTspl, "TSPL", &Run<45, 49>, kTsc);
    tspl.placement = PlaceByOffsetAndMargin;
    tspl.anchor = AnchorByRotation;
    t.push_back(tspl);
    PrinterLanguageRow dpl4 = Row(LanguageDplDevice4, "DPL", &ByBand<25, 34, 35, 44>, kDatamax);
    dpl4.capabilities = kDplAnswers;
    t.push_back(dpl4);

    PrinterLanguageRow argox = Row(LanguageDplArgox, "DPL (Argox)", &Run<50, 59>, kDatamax);
    argox.humanReadable.face = "Argox Font 1";
    argox.speedMin = 10;
    argox.speedMax = 60;
    argox.mediaMethodLock = 0;
    argox.capabilities = kDplAnswers;
    t.push_back(argox);
    PrinterLanguageRow ezpl = Row(LanguageEzpl, "EZPL", &Run<70, 71>, {"EZ CG Triumvirate", Size::Points, 800, AlignLeft, 100, 1});
    ezpl.placement = PlaceByOffsetAndMargin;
    ezpl.anchor = AnchorByRotation;
    t.push_back(ezpl);

    PrinterLanguageRow ipl = Row(LanguageIpl, "IPL", &ByBand<200, 208, 209, 217>,
                                 {"Intermec Font 2", Size::Dots, 20, AlignLeft, 100, 0});
    ipl.speedMin = 20;
    ipl.speedMax = 80;
    ipl.mediaMethodLock = 0;
    ipl.placement = PlaceByOffsetAndMargin;
    ipl.anchor = AnchorByRotation;
    t.push_back(ipl);

    PrinterLanguageRow format = Row(LanguageDplFormat, "DPL (format)", &Run<60, 69>, kDatamax);
    format.humanReadable.face = "BY Font 1";
    format.speedMin = 35;
    format.speedMax = 55;
    format.mediaMethodLock = 2;
    format.capabilities = kDplAnswers;
    t.push_back(format);

    PrinterLanguageRow sbpl = Row(LanguageSbpl, "SBPL", &ByBand<72, 83, 84, 95>,
                                  {"SATO Font U", Size::NineModules, 0, AlignCenter, 100, 1});
    sbpl.anchor = AnchorByRotation;  // the driver places points itself (mirrored)
    sbpl.capabilities = kSbplAnswers;
    t.push_back(sbpl);
    PrinterLanguageRow tpcl = Row(LanguageTpcl, "TPCL", &TpclFonts, {"TEC Font A", Size::NineModules, 0, AlignCenter, 100, 1});
    tpcl.placement = PlaceByOffsetAndMargin;
    tpcl.anchor = AnchorByRotation;
    t.push_back(tpcl);
    PrinterLanguageRow epl = Row(LanguageEpl, "EPL", &ByBand<180, 184, 185, 189>, {"Intermec Font 3", Size::Dots, 20, AlignLeft, 100, 0});
    epl.placement = PlaceByOffset;
    epl.anchor = AnchorByRotation;
    t.push_back(epl);
    t.push_back(Row(LanguageSystemIntermec, "system driver (Intermec)", nullptr, {}));
    t.push_back(Row(LanguageSystemDatamax, "system driver (Datamax)", nullptr, {}));
    PrinterLanguageRow tsplDevice = tspl;
    tsplDevice.id = LanguageTsplDevice;
    tsplDevice.name = "TSPL (device)";
    t.push_back(tsplDevice);

    HumanReadableDefault postekText = kArial;
    postekText.startStopShown = 0;
    PrinterLanguageRow postek = Row(LanguageEplPostek, "EPL (Postek)", &ByBand<218, 222, 223, 227>, postekText);
    postek.placement = PlaceByOffsetAndMargin;
    postek.anchor = AnchorByRotation;
    postek.capabilities = kEplPostekAnswers;
    t.push_back(postek);
    PrinterLanguageRow dpl16 = Row(LanguageDplDevice16, "DPL", &ByBand<25, 34, 35, 44>, kDatamax);
    dpl16.capabilities = kDplAnswers;
    t.push_back(dpl16);
    PrinterLanguageRow fars = Row(LanguageSbplFars, "SBPL (Farsun)", &ByBand<96, 107, 108, 119>,
                                  {"FARSUN Font U", Size::NineModules, 0, AlignCenter, 100, 1});
    fars.anchor = AnchorByRotation;
    fars.capabilities = kSbplAnswers;
    t.push_back(fars);
    PrinterLanguageRow eplArgox = Row(LanguageEplArgox, "EPL (Argox)", &ByBand<190, 194, 195, 199>,
                                      {"Argox Font 3", Size::Dots, 20, AlignLeft, 100, 0});
    eplArgox.placement = PlaceByOffset;
    eplArgox.anchor = AnchorByRotation;
    eplArgox.capabilities = kEplArgoxAnswers;
    t.push_back(eplArgox);

    PrinterLanguageRow raster = Row(LanguageEscRaster, "ESC raster", nullptr, kArial);
    raster.detected = false;
    raster.placement = PlaceByOffset;
    raster.anchor = AnchorTopLeftAlways;
    t.push_back(raster);
    t.push_back(Row(LanguageSystemLeden, "system driver (Leden)", nullptr, {}));
    PrinterLanguageRow farsun = Row(LanguageFarsunSignature, "EPL (Argox), Farsun signature", nullptr, {});
    farsun.storedAs = LanguageEplArgox;
    t.push_back(farsun);

    PrinterLanguageRow none = Row(LanguageNone, "prints nothing", nullptr, kArial);
    none.detected = false;
    none.placement = PlaceByOffset;
    none.anchor = AnchorTopLeftAlways;
    none.capabilities = kNoneAnswers;
    t.push_back(none);
    PrinterLanguageRow image = Row(LanguageImage, "image files", nullptr, kArial);
    image.detected = false;
    t.push_back(image);
    PrinterLanguageRow imageAlt = Row(LanguageImageAlt, "image files", nullptr, kArial);
    imageAlt.detected = false;
    t.push_back(imageAlt);
    return t;
}

std::vector<PrinterLanguageRow>& Table()
{
    static std::vector<PrinterLanguageRow> table = MakeTable();
    return table;
}

class TableFacts : public PrinterLanguageFacts {
public:
    std::span<const DeviceFontRow> ResidentFonts(int language, int xDpi) const override
    {
        return DeviceFontsFor(language, xDpi);
    }
    HumanReadableDefault DefaultHumanReadableFont(int language) const override
    {
        const PrinterLanguageRow* row = FindPrinterLanguage(language);
        return row ? row->humanReadable : HumanReadableDefault{};
    }
};

}  // namespace

std::span<const PrinterLanguageRow> PrinterLanguageTable()
{
    return Table();
}

const PrinterLanguageRow* FindPrinterLanguage(int id)
{
    for (const PrinterLanguageRow& row : Table())
        if (row.id == id)
            return &row;
    return nullptr;
}

int StoredPrinterLanguage(int id)
{
    const PrinterLanguageRow* row = FindPrinterLanguage(id);
    return row && row->storedAs >= 0 ? row->storedAs : id;
}

bool HasLanguageRange(int id)
{
    const PrinterLanguageRow* row = FindPrinterLanguage(id);
    return row && row->mediaMethodLock >= 0;
}

bool RegisterLanguageDriver(int id, DriverFactory factory)
{
    for (PrinterLanguageRow& row : Table()) {
        if (row.id == id) {
            row.makeDriver = factory;
            return true;
        }
    }
    return false;
}

DeviceFontRun DeviceFontRunFor(int language, int xDpi)
{
    const PrinterLanguageRow* row = FindPrinterLanguage(language);
    return row && row->residentFonts ? row->residentFonts(xDpi) : DeviceFontRun{};
}

const PrinterLanguageFacts& PrinterLanguageTableFacts()
{
    static const TableFacts facts;
    return facts;
}
