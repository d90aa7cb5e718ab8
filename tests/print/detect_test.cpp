#include <gtest/gtest.h>

#include "platform/devmode.h"
#include "print/detect.h"
#include "print/printer_tables.h"

namespace {

struct DetectCase {
    const char* driver;
    DevModeShape dm;
    int language;
    const char* maker;
    int lock, speedMin, speedMax;
    int modelIndex, modelGroup;
};

DevModeShape Dm(uint16_t spec, uint16_t version, uint16_t extra)
{
    return DevModeShape::Of(spec, version, extra);
}
const DevModeShape kNone = DevModeShape::None();

TEST(DetectPrinterLanguage, FollowsTheRulesInOrder)
{
    const DetectCase cases[] = {
        // Signatures: prefix in any case and all three DEVMODE values.
        {"Zebra 105SL", Dm(0x401, 0x701, 1288), 1, "Zebra", 0, 0, 0, 0, 0},
        {"zebra 105SL", Dm(0x401, 0x701, 1288), 1, "Zebra", 0, 0, 0, 0, 0},
        {"Zebra 105SL", kNone, 0, "", 0, 0, 0, 0, 0},
        {"Zebra 105SL", Dm(0x401, 0x701, 1287), 0, "", 0, 0, 0, 0, 0},
        {"LG828 Office", Dm(0x401, 0x500, 588), 101, "Leden", 0, 0, 0, 0, 0},
        {"LG828 Office", Dm(0x401, 0x500, 688), 101, "Leden", 0, 0, 0, 0, 0},
        {"LG828 Office", Dm(0x401, 0x600, 904), 101, "Leden", 0, 0, 0, 0, 0},
        {"LG828 Office", Dm(0x401, 0x600, 588), 0, "", 0, 0, 0, 0, 0},
        {"Argox OS-214", Dm(0x401, 0x400, 1276), 19, "Argox", 0, 0, 0, 0, 0},
        {"Argox OS-214", Dm(0x401, 0x701, 1320), 19, "Argox", 0, 0, 0, 0, 0},
        {"Label Dr 300", Dm(0x401, 0x500, 588), 19, "Argox", 0, 0, 0, 0, 0},
        {"Farsun Label Printer", Dm(0x401, 0x500, 1148), 102, "Farsun", 0, 0, 0, 0, 0},
        {"LABEL PRINTER 2", Dm(0x401, 0x500, 1148), 102, "Farsun", 0, 0, 0, 0, 0},
        {"Wep TH-200", Dm(0x401, 0x500, 1148), 102, "Wep", 0, 0, 0, 0, 0},
        {"200DPI Thermal", Dm(0x401, 0x301, 112), 15, "Postek", 0, 0, 0, 0, 0},
        {"300dpi thermal", Dm(0x401, 0x600, 788), 15, "Postek", 0, 0, 0, 0, 0},
        {"TSC TTP-243", Dm(0x401, 0x701, 1292), 3, "Tsc", 0, 0, 0, 0, 0},
        {"TEC B-SX4", Dm(0x401, 0x702, 1332), 10, "TEC", 0, 0, 0, 0, 0},
        // Prefixes that decide alone.
        {"BY BTP-2200E", kNone, 8, "", 2, 35, 55, 0, 0},
        {"Label Dr. 300", kNone, 5, "", 0, 10, 60, 0, 0},
        {"label dr. 300", kNone, 0, "", 0, 0, 0, 0, 0},
        {"POSTEK G-3106", kNone, 15, "", 0, 0, 0, 0, 0},
        {"postek q8", Dm(0x401, 0, 0), 15, "", 0, 0, 0, 0, 0},
        {"Postek", kNone, 0, "", 0, 0, 0, 0, 0},
        {"Tavro L1", kNone, 11, "", 0, 0, 0, 0, 0},
        // Godex: decided as soon as device settings are there.
        {"Godex EZ-1100", Dm(0x400, 0, 1410), 6, "", 0, 0, 0, 0, 0},
        {"Godex EZ-1100", Dm(0x401, 0, 2052), 6, "", 0, 0, 0, 0, 0},
        {"Godex EZ-1100", Dm(0x401, 0, 1410), 0, "", 0, 0, 0, 0, 0},
        {"Godex EZ-2 203dpi", Dm(0x400, 0, 1410), 0, "", 0, 0, 0, 0, 0},
        {"Godex EZ-4 203dpi", Dm(0x401, 0, 2052), 0, "", 0, 0, 0, 0, 0},
        {"Godex EZ-2 203dpi", kNone, 0, "", 0, 0, 0, 0, 0},
        // TSC with its driver's layouts, else the model table.
        {"TSC TTP-243", Dm(0x400, 0, 553), 14, "", 0, 0, 0, 0, 0},
        {"TSC TTP-243", Dm(0x401, 0, 553), 14, "", 0, 0, 0, 0, 0},
        {"TSC TTP-243", Dm(0x401, 0, 1049), 14, "", 0, 0, 0, 0, 0},
        {"TSC TTP-243", Dm(0x400, 0, 1049), 3, "", 0, 0, 0, 13, 4},
        {"TSC TTP-243", kNone, 0, "", 0, 0, 0, 13, 4},
        // Intermec, FARS and Argox layouts; otherwise the next rule.
        {"Intermec PF8t", Dm(0x401, 0, 1320), 11, "", 0, 0, 0, 0, 0},
        {"easycoder PD41", Dm(0x401, 0, 1320), 11, "", 0, 0, 0, 0, 0},
        {"EasyCoder 3240", Dm(0x401, 0, 1320), 7, "", 0, 20, 80, 17, 9},
        {"Intermec 3400A", kNone, 0, "", 0, 0, 0, 46, 9},
        {"Intermec 3400A", Dm(0x401, 0, 0), 7, "", 0, 20, 80, 46, 9},
        {"FARS 108", Dm(0x401, 0, 1049), 17, "", 0, 0, 0, 0, 0},
        {"FARS 108", Dm(0x400, 0, 1049), 0, "", 0, 0, 0, 0, 0},
        {"Argox X-1000", Dm(0x401, 0x999, 1276), 19, "", 0, 0, 0, 0, 0},
        {"Argox X-1000", Dm(0x401, 0x400, 1000), 0, "", 0, 0, 0, 0, 0},
        // The model table and each language's layouts.
        {"Datamax E-4304", Dm(0x401, 0, 1272), 4, "", 0, 0, 0, 17, 2},
        {"Datamax E-4304", Dm(0x400, 0, 1172), 4, "", 0, 0, 0, 17, 2},
        {"Datamax E-4304", Dm(0x401, 0, 1172), 0, "", 0, 0, 0, 17, 2},
        {"Datamax EX2", Dm(0x401, 0, 1272), 4, "", 0, 0, 0, 16, 2},
        {"Datamax A-4212", Dm(0x401, 0, 1272), 2, "", 0, 0, 0, 1, 2},
        {"Datamax M-4206", Dm(0x400, 0, 1172), 16, "", 0, 0, 0, 25, 2},
        {"Datamax E-3202", Dm(0x401, 0, 1272), 0, "", 0, 0, 0, 13, 2},
        {"Zebra 90", Dm(0x400, 0, 1208), 1, "", 0, 0, 0, 1, 3},
        {"Zebra 90", Dm(0x401, 0, 1308), 1, "", 0, 0, 0, 1, 3},
        {"Zebra 90", Dm(0x401, 0, 1208), 0, "", 0, 0, 0, 1, 3},
        {"SATO CL408", Dm(0x400, 0, 1184), 9, "", 0, 0, 0, 1, 5},
        {"SATO CL408", Dm(0x401, 0, 1284), 9, "", 0, 0, 0, 1, 5},
        {"SATO CL408", Dm(0x401, 0, 1184), 0, "", 0, 0, 0, 1, 5},
        {"TEC B-SX4", Dm(0x401, 0, 1308), 10, "", 0, 0, 0, 34, 1},
        {"TEC B-SX4", Dm(0x400, 0, 1208), 10, "", 0, 0, 0, 34, 1},
        {"TEC B-SX5", Dm(0x400, 0, 1308), 0, "", 0, 0, 0, 35, 1},
        {"Zebra  888-TT", Dm(0x401, 0, 0), 11, "", 0, 0, 0, 55, 3},
        {"Zebra LP2844", Dm(0x401, 0, 0), 11, "", 0, 0, 0, 55, 3},
        {"Eltron TransPort P2242", Dm(0x401, 0, 0), 11, "", 0, 0, 0, 34, 12},
        {"Citizen CLP-9301", Dm(0x401, 0, 1272), 4, "", 0, 0, 0, 18, 10},
        {"C.ITOH X4 (300 dpi)", Dm(0x401, 0, 1272), 4, "", 0, 0, 0, 8, 11},
        {"EasyCoder 101 (150 dpi)", Dm(0x401, 0, 0), 0, "", 0, 0, 0, 6, 9},
        {"Intermec 3100", Dm(0x401, 0, 0), 0, "", 0, 0, 0, 45, 9},
        // Names the tables do not hold.
        {"TEC B-372 ", Dm(0x401, 0, 1308), 0, "", 0, 0, 0, 0, 0},
        {"tec b-372", Dm(0x401, 0, 1308), 0, "", 0, 0, 0, 0, 0},
        {"Kestel Office Laser 600", Dm(0x401, 0, 0), 0, "", 0, 0, 0, 0, 0},
        {"Local Raw Printer", Dm(0x401, 0, 0), 0, "", 0, 0, 0, 0, 0},
        {"", kNone, 0, "", 0, 0, 0, 0, 0},
    };
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.driver << "\" spec " << c.dm.specVersion << " version "
                                        << c.dm.driverVersion << " extra " << c.dm.driverExtra
                                        << (c.dm.present ? "" : " (none)"));
        const LanguageDetection d = DetectPrinterLanguage(c.driver, c.dm);
        EXPECT_EQ(d.language, c.language);
        EXPECT_EQ(d.makerWord, c.maker);
        EXPECT_EQ(d.mediaMethodLock, c.lock);
        EXPECT_EQ(d.speedMin, c.speedMin);
        EXPECT_EQ(d.speedMax, c.speedMax);
        EXPECT_EQ(d.modelIndex, c.modelIndex);
        EXPECT_EQ(d.modelGroup, c.modelGroup);
    }
}

TEST(DetectPrinterLanguage, ReadsTheShapeOfABlock)
{
    EXPECT_FALSE(DevModeShape::Of(DevModeBlock()).present);
    DevModeBlock block = DevModeBlock::Create("Zebra", 1288);
    block.SetDriverVersion(0x701);
    const DevModeShape shape = DevModeShape::Of(block);
    EXPECT_TRUE(shape.present);
    EXPECT_EQ(shape.specVersion, 0x401);
    EXPECT_EQ(shape.driverVersion, 0x701);
    EXPECT_EQ(shape.driverExtra, 1288);
    EXPECT_EQ(DetectPrinterLanguage("Zebra 105SL", shape).language, 1);
}

TEST(ResolutionFromDriverName, TakesTheNumberBeforeDpi)
{
    const struct {
        const char* name;
        int dpi;
    } cases[] = {
        {"Label 203 DPI", 203},
        {"Printer 300 dpi", 300},
        {"Zebra Z4M (203 dpi)", 203},
        {"Thermal 600dpi", 600},
        {"Printer   300   dpi", 300},
        {"Model a300 dpi", 300},
        {"300 dpi or 600 dpi", 300},
        {"Printer dpi", 0},
        {"dpi", 0},
        {"DPI 300", 0},
        {"3 00 dpi", 0},
        {"Printer 1234567 dpi", 0},
        {"Office Laser", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolutionFromDriverName(c.name), c.dpi) << c.name;
}

}  // namespace

namespace {

// Every signature row recognises a driver of its own prefix and layout.
TEST(DetectPrinterLanguage, EverySignatureRow)
{
    for (const DriverSignatureRow& row : DriverSignatureTable()) {
        const std::string name = std::string(row.signature) + "Model 9";
        const LanguageDetection d =
            DetectPrinterLanguage(name, DevModeShape::Of(row.specVersion, row.driverVersion, row.driverExtra));
        EXPECT_EQ(d.language, row.language) << name;
        EXPECT_EQ(d.makerWord, row.makerWord) << name;
    }
}

// Every model row, with a DEVMODE its language's drivers have.
TEST(DetectPrinterLanguage, EveryModelRow)
{
    for (const PrinterModelRow& row : PrinterModelTable()) {
        uint16_t extra = 0;
        switch (row.language) {
        case 2:
        case 4:
        case 16:
            extra = 1272;
            break;
        case 1:
        case 10:
            extra = 1308;
            break;
        case 9:
            extra = 1284;
            break;
        }
        const LanguageDetection d = DetectPrinterLanguage(row.name, DevModeShape::Of(0x401, 0, extra));
        const int expected = (row.language == 12 || row.language == 13) ? 0 : row.language;
        EXPECT_EQ(d.language, expected) << row.name;
        EXPECT_EQ(d.modelIndex, row.index) << row.name;
        EXPECT_EQ(d.modelGroup, row.group) << row.name;
        // Without device settings only the model is known.
        const LanguageDetection bare = DetectPrinterLanguage(row.name, DevModeShape::None());
        EXPECT_EQ(bare.language, 0) << row.name;
        EXPECT_EQ(bare.modelIndex, row.index) << row.name;
    }
}

}  // namespace

// A CUPS queue's block is built from its defaults, without the private area
// the Windows drivers' shapes are told by: every shape test counts as met,
// and the rest of the rules (prefixes, order, model table) stays.
TEST(DetectPrinterLanguage, AQueuesSynthesisedBlockMeetsEveryShapeTest)
{
    DevModeShape queue = DevModeShape::Of(0x401, 0, 0);
    queue.synthesised = true;
    const DetectCase cases[] = {
        {"Zebra ZPL Label Printer", queue, 1, "Zebra", 0, 0, 0, 0, 0},
        {"Zebra 105S (203 dpi)", queue, 1, "Zebra", 0, 0, 0, 0, 0},  // the signature comes first
        {"TSC TTP-243", queue, 3, "Tsc", 0, 0, 0, 0, 0},
        {"SATO CL408", queue, 9, "", 0, 0, 0, 1, 5},
        {"Godex EZ-1100", queue, 6, "", 0, 0, 0, 0, 0},
        {"Godex EZ-2 203dpi", queue, 0, "", 0, 0, 0, 0, 0},
        {"Intermec PM4i", queue, 11, "", 0, 0, 0, 0, 0},
        {"FARS 200", queue, 17, "", 0, 0, 0, 0, 0},
        {"Kestel Office Laser 600", queue, 0, "", 0, 0, 0, 0, 0},
        {"SATO CL408", kNone, 0, "", 0, 0, 0, 1, 5},  // no block at all: still no language
    };
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(c.driver);
        const LanguageDetection d = DetectPrinterLanguage(c.driver, c.dm);
        EXPECT_EQ(d.language, c.language);
        EXPECT_EQ(d.makerWord, c.maker);
        EXPECT_EQ(d.modelIndex, c.modelIndex);
        EXPECT_EQ(d.modelGroup, c.modelGroup);
    }
    // A block is synthesised when it has no private area.
    EXPECT_TRUE(DevModeShape::OfQueue(DevModeBlock::Create("q", 0)).synthesised);
    EXPECT_FALSE(DevModeShape::OfQueue(DevModeBlock::Create("q", 1288)).synthesised);
    EXPECT_FALSE(DevModeShape::OfQueue(DevModeBlock()).present);
}
