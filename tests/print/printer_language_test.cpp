// The language table: one row per id, the ids detection and the settings file
// may give, the id the catalogue keeps, the facts the model asks for, and the
// factories the driver library fills in.
#include "print/printer_language.h"

#include "model/barcodedata.h"
#include "print/printer_tables.h"

#include <gtest/gtest.h>

#include <set>

TEST(PrinterLanguageTable, OneRowPerIdAndTheDetectedIds)
{
    std::set<int> ids;
    for (const PrinterLanguageRow& row : PrinterLanguageTable()) {
        EXPECT_TRUE(ids.insert(row.id).second) << "two rows for " << row.id;
        EXPECT_EQ(FindPrinterLanguage(row.id), &row);
        EXPECT_NE(std::string(row.name), "") << row.id;
    }
    // Detection gives 0 to 17, 19, 101 and 102; nothing else is taken from
    // the settings file either.
    for (int id = -1; id <= 260; ++id) {
        const bool detected = (id >= 0 && id <= 17) || id == 19 || id == 101 || id == 102;
        const PrinterLanguageRow* row = FindPrinterLanguage(id);
        EXPECT_EQ(row && row->detected, detected) << id;
    }
    EXPECT_EQ(FindPrinterLanguage(150), nullptr);
}

TEST(PrinterLanguageTable, StoredIdsAndSpeedRanges)
{
    EXPECT_EQ(StoredPrinterLanguage(LanguageFarsunSignature), LanguageEplArgox);
    for (int id : {0, 1, 11, 19, 101, 150, -1})
        EXPECT_EQ(StoredPrinterLanguage(id), id);

    struct Range {
        int id, lock, min, max;
    };
    for (const Range& r : {Range{LanguageDplFormat, 2, 35, 55}, Range{LanguageDplArgox, 0, 10, 60},
                           Range{LanguageIpl, 0, 20, 80}}) {
        ASSERT_TRUE(HasLanguageRange(r.id)) << r.id;
        const PrinterLanguageRow& row = *FindPrinterLanguage(r.id);
        EXPECT_EQ(row.mediaMethodLock, r.lock);
        EXPECT_EQ(row.speedMin, r.min);
        EXPECT_EQ(row.speedMax, r.max);
    }
    for (int id : {0, 1, 9, 11, 19, 200})
        EXPECT_FALSE(HasLanguageRange(id)) << id;
}

TEST(PrinterLanguageTable, FactsForTheModel)
{
    const PrinterLanguageFacts& facts = PrinterLanguageTableFacts();
    // The resident fonts are the runs of the font table.
    EXPECT_EQ(facts.ResidentFonts(LanguageZpl, 203).data(), DeviceFontsFor(LanguageZpl, 203).data());
    EXPECT_EQ(facts.ResidentFonts(LanguageZpl, 203).size(), 8u);
    EXPECT_TRUE(facts.ResidentFonts(LanguageSystem, 600).empty());
    EXPECT_TRUE(facts.ResidentFonts(150, 203).empty());
    // A language without a default keeps the barcode's font.
    EXPECT_EQ(facts.DefaultHumanReadableFont(LanguageSystemIntermec).face, nullptr);
    EXPECT_EQ(facts.DefaultHumanReadableFont(150).face, nullptr);
    const HumanReadableDefault zpl = facts.DefaultHumanReadableFont(LanguageZpl);
    EXPECT_STREQ(zpl.face, "Zebra Font A");
    EXPECT_EQ(zpl.sizeRule, HumanReadableSizeRule::NineModules);
    EXPECT_EQ(zpl.alignment, AlignCenter);
}

TEST(PrinterLanguageTable, FactoriesAreRegisteredByRow)
{
    EXPECT_FALSE(RegisterLanguageDriver(150, nullptr));
    const PrinterLanguageRow* row = FindPrinterLanguage(LanguageTspl);
    ASSERT_NE(row, nullptr);
    const DriverFactory before = row->makeDriver;
    const DriverFactory probe = [](CMXDoc&) -> CPrnDriver* { return nullptr; };
    EXPECT_TRUE(RegisterLanguageDriver(LanguageTspl, probe));
    EXPECT_EQ(row->makeDriver, probe);
    RegisterLanguageDriver(LanguageTspl, before);
}
