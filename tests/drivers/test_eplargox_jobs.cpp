// Whole jobs of the Argox EPL driver, byte for byte against the files of
// tests/data/eplargox, the lines they stand on, and the settings of each of
// the system driver's private layouts.
//
// MX_UPDATE_GOLDEN=1 rewrites the files from what the driver writes now.
#include "drivers/eplargox/eplargox.h"

#include "label_jobs_support.h"
#include "print/settingblock.h"
#include "support/qt_text_renderer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace Sym = barcode::SymbologyId;
namespace E = EplSetting;
namespace A = ArgoxSetting;
using namespace jobtest;

constexpr const char* kPrinter = "argox";
constexpr int kDpi = 203;

using LabelCase = drivertest::BuiltLabel<LabelBuilder>;

const LabelCase kLabels[] = {
    {"rows",
     [](LabelBuilder& b) {
         // Three rows of two identical labels; the system driver's layout B:
         // speed 3, darkness 22, direct thermal on gap media, cutter.
         b.Format(kPrinter, LanguageEplArgox, kDpi, 5000, 3000, 2, 1, 6);
         b.Text(CRect(300, 200, 3000, 600), "Argox Font 3", 1000, "Bin \"7\"");
         b.Barcode(CPoint(300, 1000), Sym::Code128, "B7^A");
         DevModeBlock dm = DevModeBlock::Create("Argox OS-214", 1320);
         dm.SetDriverVersion(0x701);
         dm.SetDword(0x5A0, 3);
         dm.SetDword(0x5A4, 22);
         dm.SetShort(0x56C, 0);
         dm.SetShort(0x56E, 1);
         dm.SetShort(0x5A8, 5);
         b.Doc().GetLabelFormat().SetDevMode(dm);
     }},
    {"serial_continuous",
     [](LabelBuilder& b) {
         // A serial the printer cannot count: every label computed. Layout A's
         // media mode 6: direct thermal, continuous media.
         b.Format(kPrinter, LanguageEplArgox, kDpi, 5000, 3000, 1, 1, 3);
         CVariable* serial = b.Serial("7");
         b.Linked(b.Text(CRect(300, 200, 3000, 600), "Argox Font 3", 1000, ""), serial);
         b.Box(CRect(200, 800, 4000, 2000), 30);
         DevModeBlock dm = DevModeBlock::Create("Argox X-1000", 588);
         dm.SetDriverVersion(0x500);
         dm.SetDword(0xD8, 2);
         dm.SetShort(0xD6, -3);
         dm.SetDword(0xCC, 6);
         b.Doc().GetLabelFormat().SetDevMode(dm);
     }},
};

class EplArgoxJobs : public LabelJobsTest {
protected:
    static std::string Job(const LabelCase& c) { return LabelJob(kPrinter, LanguageEplArgox, kDpi, c.build); }
};

TEST_F(EplArgoxJobs, GoldenLabelsAndTheirLines)
{
    ExpectGoldenJobs(kLabels, GoldenFiles{"eplargox", ".epl"}, Job, [](const LabelCase&, const std::string& job) {
        EXPECT_EQ(job.rfind("q", 0), 0u) << "no I8 line";
        EXPECT_EQ(job.find("FK\""), std::string::npos) << "no stored forms";
    });
    const std::string rows = Job(kLabels[0]);
    EXPECT_EQ(rows.rfind("q815\r\nS3\r\nOC,D\r\nJB\r\nWN\r\nD15\r\nZB\r\nQ240,24\r\nN\r\n", 0), 0u);
    EXPECT_NE(rows.find("\"Bin \\\"7\\\"\"\r\n"), std::string::npos);
    EXPECT_EQ(rows.substr(rows.size() - 4), "P3\r\n");

    const std::string serial = Job(kLabels[1]);
    // Darkness -3 is sent as 0; continuous: the height less the lowest edge of the objects.
    EXPECT_EQ(serial.rfind(MxFormat("q400\r\nS2\r\nOD\r\nJB\r\nWN\r\nD0\r\nZB\r\nQ%d,0\r\nN\r\n",
                                    LengthToDots(3000, kDpi) - LengthToDots(2000, kDpi)),
                           0),
              0u);
    EXPECT_NE(serial.find("\"7\"\r\nX"), std::string::npos);
    EXPECT_NE(serial.find("\"9\"\r\nX"), std::string::npos);
}

TEST(EplArgoxSettings, LayoutsAndDirectPortSettings)
{
    CPrnSettingBlock b;
    DevModeBlock c = DevModeBlock::Create("Argox", 1148);
    c.SetDriverVersion(0x500);
    c.SetByte(0x513, 2);
    c.SetByte(0x510, 0xFE);
    c.SetByte(0x511, 1);
    c.SetShort(0x9E, 2);
    c.SetByte(0x514, 3);
    EXPECT_EQ(ChooseArgoxDevModeLayout(&c), ArgoxDevModeLayout::C);
    ReadArgoxDevMode(&c, b);
    EXPECT_EQ(b.Get(E::Speed), 4);
    EXPECT_EQ(b.Get(E::Darkness), -2);
    EXPECT_EQ(b.Get(E::Method), 1);
    EXPECT_EQ(b.Get(E::Media), 2);
    EXPECT_EQ(b.Get(A::OptionC), 1);

    DevModeBlock d = DevModeBlock::Create("Argox", 0x100);
    d.SetSpecVersion(0x400);
    EXPECT_EQ(ChooseArgoxDevModeLayout(&d), ArgoxDevModeLayout::D);
    // Too short for layout D's fields: the printer's own settings.
    ReadArgoxDevMode(&d, b);
    EXPECT_EQ(b.Get(E::SpeedDefault), 1);
    EXPECT_EQ(b.Get(E::DarknessDefault), 1);
    EXPECT_EQ(b.Get(E::MediaDefault), 1);
    EXPECT_EQ(b.Get(A::MethodDefault), 1);

    // A directly driven printer: a speed of 40 tenths is "S4"; peel-off sets "N".
    CMXDoc doc;
    CPrnDriverEplArgox driver(&doc);
    CPrnSettingBlock& s = driver.GetPrinterSettings();
    s.Clear();
    s.Set(E::Speed, 40);
    s.Set(E::AfterPrint, 2);
    driver.AdjustPrinterSettings(1);
    EXPECT_EQ(s.Get(E::Speed), 4);
    EXPECT_EQ(s.Get(A::OptionN), 1);
    EXPECT_EQ(driver.GetCapability(CapNoCounters, 0), 1);
}

}  // namespace

std::vector<jobtest::NamedLabel> jobtest::EplArgoxLabels()
{
    return NamedLabels(kLabels, kDpi);
}
