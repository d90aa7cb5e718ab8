// Whole jobs of the Postek driver, byte for byte against the files of
// tests/data/eplpostek; text fields after the other fields of their row;
// the DEVMODE layouts, the speed table and the printer-clock formats.
//
// MX_UPDATE_GOLDEN=1 rewrites the files from what the driver writes now.
#include "drivers/eplpostek/eplpostek.h"

#include "label_jobs_support.h"
#include "support/qt_text_renderer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace Sym = barcode::SymbologyId;
using namespace jobtest;

constexpr const char* kPrinter = "postek";
constexpr int kDpi = 300;

using LabelCase = drivertest::BuiltLabel<LabelBuilder>;

// The order counts: GoldenLabelsAndTheirLines takes "fields" as kLabels[0] and "serial" as
// kLabels[1], so a new label belongs at the end.
const LabelCase kLabels[] = {
    {"fields",
     [](LabelBuilder& b) {
         // Text first in the design, sent last; negative offsets and a left
         // margin; the system driver's layout 2: speed 4 (x 10), darkness 25.
         b.Format(kPrinter, LanguageEplPostek, kDpi, 5000, 3000, 1, 1, 2);
         // Lengths are in hundredths of a millimetre, so this label is 50 x 30 mm, moved 1 mm back
         // across and 1.5 mm down, with a 2 mm margin. The three values differ so that a mix-up
         // between them shows in the job.
         b.Doc().GetLabelFormat().m_nOffsetX = -100;
         b.Doc().GetLabelFormat().m_nOffsetY = 150;
         b.Doc().GetLabelFormat().m_nLeftMargin = 200;
         b.Text(CRect(300, 200, 3000, 600), "Postek Font 3", 1000, "Lot \"A\\B\"");
         b.Barcode(CPoint(300, 900), Sym::Code128, "PK^7");
         CDrawBarcode* forced = b.Barcode(CPoint(300, 1900), Sym::Code128, "ABC");
         forced->m_nCodeSet = 2;  // code set B
         // The code set is changed after b.Barcode has built the object, hence the Refresh.
         forced->Refresh();
         b.Box(CRect(200, 100, 4800, 2900), 30);
         // The size counts only the private bytes after the 156-byte public part, while the
         // offsets below count from the start of the block: 156 + 1320 = 1476 leaves room for the
         // dword at 0x5A4, which ends at 1448.
         DevModeBlock dm = DevModeBlock::Create("POSTEK G-3106", 1320);
         dm.SetDriverVersion(0x701);
         dm.SetDword(0x564, 0x30);
         dm.SetDword(0x5A0, 4);
         dm.SetDword(0x5A4, 25);
         dm.SetShort(0x56E, 0);  // continuous
         b.Doc().GetLabelFormat().SetDevMode(dm);
     }},
    {"serial",
     [](LabelBuilder& b) {
         b.Format(kPrinter, LanguageEplPostek, kDpi, 5000, 3000, 1, 1, 4);
         CVariable* serial = b.Serial("500");
         b.Linked(b.Text(CRect(300, 200, 3000, 600), "Postek Font 3", 1000, ""), serial);
         b.Linked(b.Barcode(CPoint(300, 1000), Sym::Code39, ""), serial);
     }},
};

class EplPostekJobs : public LabelJobsTest {
protected:
    // Static, so that it can be handed to ExpectGoldenJobs as a plain function.
    static std::string Job(const LabelCase& c) { return LabelJob(kPrinter, LanguageEplPostek, kDpi, c.build); }
};

TEST_F(EplPostekJobs, GoldenLabelsAndTheirLines)
{
    ExpectGoldenJobs(kLabels, GoldenFiles{"eplpostek", ".epl"}, Job);
    // Built again for checks that do not depend on the golden files, so these lines stay pinned
    // even in a run that rewrites the files.
    const std::string fields = Job(kLabels[0]);
    const int height = LengthToDots(3000, kDpi);
    // rfind from position 0 can match only at the very start, so this is a prefix test. The
    // vertical offset of 150 appears in R; the DEVMODE's darkness of 25 is expected as H20, not
    // H25.
    EXPECT_EQ(fields.rfind(MxFormat("I8,1,001\r\nQ%d,0\r\nq%d\r\nS40\r\nH20\r\nZB\r\nR0,%d\r\nN\r\n", height,
                                    LengthToDots(5000, kDpi), LengthToDots(150, kDpi)),
                           0),
              0u);
    // The text after the barcodes and the box, escaped.
    const size_t text = fields.find("\"Lot \\\"A\\\\B\\\"\"\r\nW2,1\r\n");
    // Must stop the test here: npos is the largest size_t, so the order check below would pass if
    // the text were missing. W2,1 in the search string also pins the text as the last field before
    // the print command.
    ASSERT_NE(text, std::string::npos);
    EXPECT_LT(fields.find("\r\nX"), text);
    EXPECT_NE(fields.find(",1,3,"), std::string::npos);   // automatic Code 128
    EXPECT_NE(fields.find(",1B,3,"), std::string::npos);  // code set B
    EXPECT_NE(fields.find("\"PK^7\""), std::string::npos);
    // Across: the margin less the negative offset (each applied once).
    EXPECT_NE(fields.find(MxFormat("\r\nA%d,%d,0,3,", LengthToDots(500, kDpi) - LengthToDots(100, kDpi),
                                   LengthToDots(200, kDpi))),
              std::string::npos);

    // Each counter is defined directly before the field that uses it. The 3 in C0 and C1 matches
    // the three digits of "500".
    const std::string serial = Job(kLabels[1]);
    // The text's counter is defined first but sent after the barcode's.
    EXPECT_NE(serial.find("FK\"MXFORM\"\r\nFS\"MXFORM\"\r\nC1,3,N,+1,\"\"\r\nB"), std::string::npos);
    EXPECT_NE(serial.find(",B,C1\r\nC0,3,N,+1,\"\"\r\nA"), std::string::npos);
    // The stored form is closed, recalled and given one start value for each of its two counters;
    // the quantity of 4 then appears in W4,1.
    EXPECT_NE(serial.find("N,C0\r\nFE\r\nN\r\nFR\"MXFORM\"\r\n?\r\n500\r\n500\r\nW4,1\r\n"), std::string::npos);
    // This label sets no DEVMODE, and its job must then carry no Q line, unlike "fields".
    EXPECT_NE(serial.find("\r\nQ"), std::string::npos);
}

TEST(EplPostekSettings, LayoutsSpeedsAndDarkness)
{
    DevModeBlock three = DevModeBlock::Create("POSTEK", 1453);
    three.SetDriverVersion(0x400);
    three.SetDword(0x4A8, 254020);
    three.SetDword(0x4A4, 0);
    three.SetDword(0x4AC, 3);
    ASSERT_EQ(ChoosePostekDevModeLayout(&three, true), PostekDevModeLayout::Layout3);
    EXPECT_EQ(ReadPostekDevModeSetting(&three, PostekDevModeLayout::Layout3, PostekSpeed, 203), 100000);
    EXPECT_EQ(ReadPostekDevModeSetting(&three, PostekDevModeLayout::Layout3, PostekMedia, 203), PostekMark);

    DevModeBlock other = DevModeBlock::Create("POSTEK", 16);
    // The same block gives layout 1 or layout 0 depending on the flag alone, as nothing in it
    // selects another layout.
    EXPECT_EQ(ChoosePostekDevModeLayout(&other, true), PostekDevModeLayout::Layout1);
    EXPECT_EQ(ChoosePostekDevModeLayout(&other, false), PostekDevModeLayout::Layout0);
    // Fields the block does not hold: no speed, no darkness.
    EXPECT_EQ(ReadPostekDevModeSetting(&other, PostekDevModeLayout::Layout1, PostekSpeed, 203), -1);
    EXPECT_EQ(ReadPostekDevModeSetting(&other, PostekDevModeLayout::Layout1, PostekDarkness, 203), -1);

    // The total size less the 156 public bytes: the block ends 16 bytes past 0x4F8, enough for the
    // darkness there and the speed index 8 bytes further on.
    DevModeBlock zero = DevModeBlock::Create("POSTEK", 0x4F8 + 0x10 - 156);
    zero.SetSpecVersion(0x400);
    zero.SetDword(0x4F8, 0x00070000);            // darkness 7 in the high half
    zero.SetDword(0x4F8 + 8, uint32_t(-65534));  // index 2 once 65536 is added
    // Offset 0x38 lies in the public part of the DEVMODE (dmDefaultSource), so layout 0 gets its
    // media from a standard field, not from the private data.
    zero.SetShort(0x38, 281);
    EXPECT_EQ(ReadPostekDevModeSetting(&zero, PostekDevModeLayout::Layout0, PostekDarkness, 203), 7);
    // Index 2 of the 203 dpi table, in tenths: 35 stands for 3.5, as S40 does for 4.
    EXPECT_EQ(ReadPostekDevModeSetting(&zero, PostekDevModeLayout::Layout0, PostekSpeed, 203), 35);
    EXPECT_EQ(ReadPostekDevModeSetting(&zero, PostekDevModeLayout::Layout0, PostekMedia, 203), PostekContinuous);

    // The table depends on the resolution: the same index 7 gives 80 at 203 dpi but 60 at 300.
    EXPECT_EQ(PostekSpeedFromIndex(7, 203), 80);
    EXPECT_EQ(PostekSpeedFromIndex(7, 300), 60);
    EXPECT_EQ(PostekSpeedFromIndex(1, 300), 25);

    CMXDoc doc;
    CPrnDriverEplPostek d(&doc);
    std::string form;
    EXPECT_EQ(d.GetDefaultFormName(form), "QVFORM");
    EXPECT_EQ(d.GetCapability(CapGraphicNameLength, 0), 16);
    EXPECT_EQ(d.GetCapability(CapPrinterClock, 0), 1);
    EXPECT_EQ(d.GetCapability(CapStoredForms, 0), 1);
    EXPECT_EQ(d.GetCapability(CapMaxNativeModule, Sym::Ean8), 4);
}

TEST(EplPostekClock, DateAndTimeFormats)
{
    // Day 7, month 3 and year 26 all differ, so swapped date parts cannot go unnoticed; morning
    // and evening differ only in the hour.
    const LocalSeconds morning = MakeLocalSeconds(2026, 3, 7, 9, 5, 4);
    const LocalSeconds evening = MakeLocalSeconds(2026, 3, 7, 21, 5, 4);
    const LocalSeconds midnight = MakeLocalSeconds(2026, 3, 7, 0, 30, 0);
    EXPECT_EQ(PostekClockDate(morning, 0), "2026-03-07\n(y4-mn-dd)");
    EXPECT_EQ(PostekClockDate(morning, 5), "07-03-26\n(dd-mn-y2)");
    EXPECT_EQ(PostekClockDate(morning, 10), "03/07/26\n(mn/dd/y2)");
    // The date formats are 0 to 11; a number past the end falls back to format 0. Time formats, 0
    // to 3, do the same, as number 9 shows below.
    EXPECT_EQ(PostekClockDate(morning, 12), PostekClockDate(morning, 0));
    EXPECT_EQ(PostekClockTime(morning, 0), "09:05:04");
    EXPECT_EQ(PostekClockTime(morning, 1), "9:05");
    EXPECT_EQ(PostekClockTime(evening, 2), "9:05:04PM");
    EXPECT_EQ(PostekClockTime(evening, 3), "9:05PM");
    // Hour 0 is written as 12 on the 12-hour clock, not as 0.
    EXPECT_EQ(PostekClockTime(midnight, 3), "12:30AM");
    EXPECT_EQ(PostekClockTime(midnight, 9), "00:30:00");

    CMXDoc doc;
    CPrnDriverEplPostek d(&doc);
    // Starts with a leftover entry, and the list must be empty after the last call: a kind without
    // formats returns 0 and still clears what the list held.
    std::vector<std::string> list{"old"};
    EXPECT_EQ(d.ListClockFormats(list, 0), 12);
    EXPECT_EQ(d.ListClockFormats(list, 1), 4);
    EXPECT_EQ(d.ListClockFormats(list, 2), 0);
    EXPECT_TRUE(list.empty());
}

}  // namespace

std::vector<jobtest::NamedLabel> jobtest::EplPostekLabels()
{
    // These cases carry no resolution of their own, so kDpi goes along with them. kLabels is local
    // to its unnamed namespace, and this function is how other code gets at the labels.
    return NamedLabels(kLabels, kDpi);
}
