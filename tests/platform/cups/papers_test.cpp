#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/cups/ppd_papers.h"
#include "platform/cups/spooler.h"

namespace {

std::string ReadData(const std::string& name)
{
    std::ifstream f(std::string(MX_TEST_DATA_DIR) + "/ppd/" + name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(StandardPaperCode, KnowsTheCommonSizesInBothOrientations)
{
    struct Case {
        int w, h, code;
    } cases[] = {
        {2100, 2970, 9}, {2970, 2100, 9}, {2159, 2794, 1}, {2159, 3556, 5}, {1480, 2100, 11},
        {2099, 2971, 9},  // within a millimetre
        {1016, 1524, 0}, {0, 0, 0}, {2100, 2990, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StandardPaperCode(c.w, c.h), c.code) << c.w << " x " << c.h;
}

TEST(ParsePpd, ReadsSizesDefaultResolutionAndCustomRange)
{
    const PpdSummary ppd = ParsePpd(ReadData("tsc_ttp243.ppd"));
    EXPECT_EQ(ppd.nickName, "TSC TTP-243");
    EXPECT_EQ(ppd.xDpi, 203);
    EXPECT_EQ(ppd.yDpi, 203);
    EXPECT_EQ(ppd.firstXDpi, 203);
    const auto& list = ppd.papers;
    ASSERT_EQ(list.papers.size(), 4u);
    EXPECT_EQ(list.papers[0].name, "4 x 6 in");
    EXPECT_EQ(list.papers[0].width, 1016);
    EXPECT_EQ(list.papers[0].height, 1524);
    EXPECT_EQ(list.papers[0].id, 257);
    EXPECT_EQ(list.papers[1].name, "2 x 1 in");
    EXPECT_EQ(list.papers[1].id, 258);
    EXPECT_EQ(list.papers[2].name, "A4");
    EXPECT_EQ(list.papers[2].id, 9);
    EXPECT_EQ(list.papers[3].id, DMPAPER_USER);
    EXPECT_EQ(list.defaultIndex, 0);
    EXPECT_TRUE(list.customSizes);
    EXPECT_EQ(list.maxExtentX, 2099);   // A4 is wider than the custom range (360 pt)
    EXPECT_EQ(list.maxExtentY, 12700);  // 3600 pt
    EXPECT_EQ(list.minExtentX, 127);    // 36 pt
    EXPECT_EQ(list.minExtentY, 127);
}

TEST(ParsePpd, WithoutCustomSizesTheExtentsComeFromThePapers)
{
    const PpdSummary ppd = ParsePpd(ReadData("office_laser.ppd"));
    EXPECT_EQ(ppd.xDpi, 600);
    const auto& list = ppd.papers;
    ASSERT_EQ(list.papers.size(), 4u);
    EXPECT_EQ(list.papers[0].id, 1);
    EXPECT_EQ(list.papers[1].id, 9);
    EXPECT_EQ(list.papers[2].id, 5);
    EXPECT_EQ(list.papers[3].id, 11);
    EXPECT_EQ(list.defaultIndex, 1);
    EXPECT_FALSE(list.customSizes);
    EXPECT_EQ(list.maxExtentX, 2159);
    EXPECT_EQ(list.maxExtentY, 3556);
    EXPECT_EQ(list.minExtentX, 1482);
    EXPECT_EQ(list.minExtentY, 2099);
}

TEST(ParsePpd, ToleratesOddFiles)
{
    // A quoted value over several lines, a size without dimensions, a second
    // paper of a standard size, Latin-1 text, a resolution of two values.
    const std::string text =
        "*PPD-Adobe: \"4.3\"\n"
        "*LanguageEncoding: ISOLatin1\n"
        "*DefaultResolution: 300x600dpi\n"
        "*PageSize A4/A4: \"<</PageSize[595 842]\n"
        "*PageSize Bogus/not a size: this line is inside the quote\n"
        ">>setpagedevice\"\n"
        "*PageSize A4Small/A4 \xE9troit: \"x\"\n"
        "*PageSize NoDim/No dimensions: \"x\"\n"
        "*PaperDimension A4: \"595 842\"\n"
        "*PaperDimension A4Small: \"595 842\"\n"
        "*PaperDimension Zero: \"0 0\"\n"
        "*DefaultPageSize: Missing\n"
        "garbage line\n"
        "*\n"
        "*CustomPageSize True: \"x\"\n";  // no range given: no custom sizes
    const PpdSummary ppd = ParsePpd(text);
    EXPECT_EQ(ppd.xDpi, 300);
    EXPECT_EQ(ppd.yDpi, 600);
    const auto& list = ppd.papers;
    ASSERT_EQ(list.papers.size(), 2u);
    EXPECT_EQ(list.papers[0].id, 9);
    EXPECT_EQ(list.papers[1].name, "A4 \xC3\xA9troit");
    EXPECT_EQ(list.papers[1].id, 257);
    EXPECT_EQ(list.defaultIndex, -1);
    EXPECT_FALSE(list.customSizes);

    EXPECT_TRUE(ParsePpd("").papers.papers.empty());
}

TEST(BuildQueueDevMode, CarriesTheQueueDefaults)
{
    SpoolerPrinter p;
    p.name = "a-very-long-queue-name-that-does-not-fit-in-32-bytes";
    p.xDpi = 203;
    p.yDpi = 0;
    p.copiesDefault = 3;
    p.orientationDefault = DMORIENT_LANDSCAPE;
    SpoolerPaperList papers;
    papers.papers = {{"A4", 2100, 2970, 9}, {"4 x 6 in", 1016, 1524, 257}};
    papers.defaultIndex = 1;

    const DevModeBlock dm = BuildQueueDevMode(p, papers);
    EXPECT_EQ(dm.size(), DevModeBlock::kPublicSize);
    EXPECT_EQ(dm.SpecVersion(), 0x401);
    EXPECT_EQ(dm.DriverVersion(), 0);
    EXPECT_EQ(dm.DriverExtra(), 0);
    EXPECT_EQ(dm.DeviceName(), p.name.substr(0, 31));
    EXPECT_EQ(dm.PaperSize(), 257);
    EXPECT_EQ(dm.PaperWidth(), 1016);
    EXPECT_EQ(dm.PaperLength(), 1524);
    EXPECT_EQ(dm.FormName(), "4 x 6 in");
    EXPECT_EQ(dm.Orientation(), DMORIENT_LANDSCAPE);
    EXPECT_EQ(dm.Copies(), 3);
    EXPECT_EQ(dm.PrintQuality(), 203);
    EXPECT_EQ(dm.YResolution(), 203);
    EXPECT_EQ(dm.Fields() & (DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION),
              DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION);
}

TEST(BuildQueueDevMode, LeavesOutWhatTheQueueDoesNotSay)
{
    SpoolerPrinter p;
    p.name = "raw";
    p.copiesDefault = 0;
    p.orientationDefault = 7;
    const DevModeBlock dm = BuildQueueDevMode(p, {});
    EXPECT_EQ(dm.PrintQuality(), 0);
    EXPECT_EQ(dm.PaperSize(), 0);
    EXPECT_EQ(dm.Copies(), 1);
    EXPECT_EQ(dm.Orientation(), DMORIENT_PORTRAIT);
    EXPECT_EQ(dm.Fields() & (DM_PAPERSIZE | DM_PRINTQUALITY), 0u);
}

}  // namespace

namespace {

TEST(PapersFromMedia, StandardOwnAndCustomSizes)
{
    const SpoolerPaperList list = PapersFromMedia(
        {"na_letter_8.5x11in", "iso_a4_210x297mm", "oe_4x6-label_4x6in", "not-a-size", "custom_min_1x0.5in",
         "custom_max_4.25x39in", "om_small-label_25x12mm"},
        "oe_4x6-label_4x6in");
    ASSERT_EQ(list.papers.size(), 5u);
    EXPECT_EQ(list.papers[0].id, 1);
    EXPECT_EQ(list.papers[0].width, 2159);
    EXPECT_EQ(list.papers[1].id, 9);
    EXPECT_EQ(list.papers[1].height, 2970);
    EXPECT_EQ(list.papers[2].id, 257);
    EXPECT_EQ(list.papers[2].width, 1016);
    EXPECT_EQ(list.papers[3].id, 258);
    EXPECT_EQ(list.papers[3].width, 250);
    EXPECT_EQ(list.papers[3].height, 120);
    EXPECT_EQ(list.papers[4].id, DMPAPER_USER);
    EXPECT_EQ(list.defaultIndex, 2);
    EXPECT_TRUE(list.customSizes);
    EXPECT_EQ(list.maxExtentX, 2159);
    EXPECT_EQ(list.maxExtentY, 9906);  // 39 in
    EXPECT_EQ(list.minExtentX, 250);
    EXPECT_EQ(list.minExtentY, 120);
    for (const SpoolerPaper& p : list.papers)
        EXPECT_FALSE(p.name.empty());

    const SpoolerPaperList none = PapersFromMedia({}, "");
    EXPECT_TRUE(none.papers.empty());
    EXPECT_EQ(none.defaultIndex, -1);
    EXPECT_FALSE(none.customSizes);
}

}  // namespace

namespace {
TEST(ParsePpd, RawOnlyWhenEveryFilterTakesRawJobs)
{
    const std::string head = "*PPD-Adobe: \"4.3\"\n*NickName: \"Q\"\n";
    struct Case {
        const char* filters;
        bool rawOnly;
    } cases[] = {
        {"", false},  // CUPS's own filters apply
        {"*cupsFilter: \"application/vnd.cups-raw 0 -\"\n", true},
        {"*cupsFilter2: \"application/vnd.cups-raw application/vnd.cups-raw 0 -\"\n", true},
        {"*cupsFilter: \"application/vnd.cups-raster 50 rastertolabel\"\n", false},
        {"*cupsFilter: \"application/vnd.cups-raw 0 -\"\n*cupsFilter: \"application/pdf 0 -\"\n", false},
        {"*cupsFilter: \"application/pdf 0 -\"\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filters);
        EXPECT_EQ(ParsePpd(head + c.filters).rawOnly, c.rawOnly);
    }
    EXPECT_TRUE(ParsePpd(ReadData("raw_only.ppd")).rawOnly);
    EXPECT_FALSE(ParsePpd(ReadData("pdf_pages.ppd")).rawOnly);
}
}  // namespace
