#include <gtest/gtest.h>

#include "catalogue_support.h"
#include "print/printer_queries.h"
#include "print/printerlist.h"
#include "res/strings.h"

namespace {

SpoolerPaperList Papers(std::vector<SpoolerPaper> papers)
{
    SpoolerPaperList list;
    list.papers = std::move(papers);
    list.defaultIndex = 0;
    return list;
}

class PrinterListTest : public ::testing::Test {
protected:
    FakeSpooler spooler;
    ScopedSettingsFile settings;
};

TEST_F(PrinterListTest, ReadsEachPrinterAsItsDriverAndSettingsSay)
{
    spooler.Add("zebra", "Zebra 105SL").devMode = ShapedDevMode("zebra", 0x401, 0x701, 1288, 203, 203);
    spooler.Add("farsun", "Farsun Label Printer").devMode = ShapedDevMode("farsun", 0x401, 0x500, 1148, 203);
    spooler.Add("nodevmode", "Printer 300 dpi");  // no device settings, no device resolution
    spooler.Add("nodpi", "Printer dpi");           // left out
    spooler.Add("nopapers", "Zebra 90").papers.reset();  // papers cannot be asked: left out
    spooler.Add("by", "BY BTP-2200E").devMode = ShapedDevMode("by", 0x401, 0, 0, 300, 600);
    auto& dev = spooler.Add("device", "Kestel Office");
    dev.devMode = ShapedDevMode("device", 0x401, 0, 0, 0, 0);
    dev.printer.bestXDpi = 600;
    dev.printer.bestYDpi = 600;
    spooler.Add("remote", "TSC TTP-243", true).devMode = ShapedDevMode("remote", 0x401, 0, 0, 203);

    CPrinterList list;
    EXPECT_EQ(list.RefreshPrinters(), 1);
    ASSERT_EQ(list.GetCount(), 6);
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetAt(i)->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"zebra", "farsun", "nodevmode", "by", "device", "remote"}));

    const CPrinterInfo* zebra = list.FindByName("zebra");
    EXPECT_EQ(zebra->m_nLanguage, 1);
    EXPECT_EQ(zebra->m_strMakerWord, "Zebra");
    EXPECT_EQ(zebra->m_nXDpi, 203);
    EXPECT_EQ(zebra->m_strDriverName, "Zebra 105SL");
    EXPECT_EQ(zebra->m_nPresetLanguage, 1) << "a known language is the entry's preset";

    const CPrinterInfo* farsun = list.FindByName("farsun");
    EXPECT_EQ(farsun->m_nLanguage, 19) << "102 becomes 19 in the catalogue";
    EXPECT_EQ(farsun->m_strMakerWord, "Farsun");
    EXPECT_EQ(farsun->m_nYDpi, 203);

    const CPrinterInfo* nodm = list.FindByName("nodevmode");
    EXPECT_TRUE(nodm->GetDevMode().empty());
    EXPECT_EQ(nodm->m_nXDpi, 300);
    EXPECT_EQ(nodm->m_nYDpi, 300);
    EXPECT_EQ(nodm->m_nLanguage, 0);

    const CPrinterInfo* by = list.FindByName("by");
    EXPECT_EQ(by->m_nLanguage, 8);
    EXPECT_EQ(by->m_nMediaMethodLock, 2);
    EXPECT_EQ(by->m_nSpeedMin, 35);
    EXPECT_EQ(by->m_nSpeedMax, 55);
    EXPECT_EQ(by->m_nXDpi, 300);
    EXPECT_EQ(by->m_nYDpi, 300) << "differing resolutions end as x";

    EXPECT_EQ(list.FindByName("device")->m_nXDpi, 600);
    const CPrinterInfo* remote = list.FindByName("remote");
    // A block without a private area is synthesised: the signature row "TSC "
    // decides before the model table.
    EXPECT_EQ(remote->m_nLanguage, 3);
    EXPECT_EQ(remote->m_strMakerWord, "Tsc");
    EXPECT_EQ(remote->m_nModelIndex, 0);
    EXPECT_EQ(remote->m_nModelGroup, 0);

    EXPECT_FALSE(list.FindByName("nodpi"));
    EXPECT_FALSE(list.FindByName("nopapers"));
    EXPECT_FALSE(list.FindByName("Zebra"));
    EXPECT_FALSE(list.FindByName("zebra "));
}

TEST_F(PrinterListTest, SettingsNameTheLanguageOfARawQueue)
{
    settings.Set("Printers", "labels", "1, Zebra, 203");
    settings.Set("printers", "TAVRO", "11");
    settings.Set("Printers", "broken", "zpl");
    settings.Set("Printers", "ipl", "7,Intermec");
    spooler.Add("labels", "Local Raw Printer").devMode = ShapedDevMode("labels", 0x401, 0, 0);
    auto& tavro = spooler.Add("tavro", "Local Raw Printer");
    tavro.devMode = ShapedDevMode("tavro", 0x401, 0, 0, 300, 300);
    spooler.Add("broken", "Local Raw Printer").devMode = ShapedDevMode("broken", 0x401, 0, 0);
    spooler.Add("ipl", "EasyCoder 3240").devMode = ShapedDevMode("ipl", 0x401, 0, 0, 203);
    spooler.Add("plain", "TSC TTP-243").devMode = ShapedDevMode("plain", 0x401, 0, 0, 203);

    CPrinterList list;
    list.RefreshPrinters();
    const CPrinterInfo* labels = list.FindByName("labels");
    ASSERT_TRUE(labels);
    EXPECT_EQ(labels->m_nLanguage, 1);
    EXPECT_EQ(labels->m_strMakerWord, "Zebra");
    EXPECT_EQ(labels->m_nXDpi, 203) << "the resolution of the settings entry";
    const CPrinterInfo* t = list.FindByName("tavro");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->m_nLanguage, 11);
    EXPECT_EQ(t->m_strMakerWord, "");
    EXPECT_EQ(t->m_nXDpi, 300);
    EXPECT_FALSE(list.FindByName("broken")) << "an unreadable entry leaves detection to the driver name";
    const CPrinterInfo* ipl = list.FindByName("ipl");
    EXPECT_EQ(ipl->m_nLanguage, 7);
    EXPECT_EQ(ipl->m_strMakerWord, "Intermec");
    EXPECT_EQ(ipl->m_nSpeedMin, 20);
    EXPECT_EQ(ipl->m_nSpeedMax, 80);
    EXPECT_EQ(ipl->m_nModelIndex, 17);
    EXPECT_EQ(list.FindByName("plain")->m_nLanguage, 3);
}

TEST(PrinterLanguageOverride, ParsesLanguageMakerAndResolution)
{
    const struct {
        const char* text;
        bool ok;
        int language;
        const char* maker;
        int dpi;
    } cases[] = {
        {"1", true, 1, "", 0},
        {"1,Zebra", true, 1, "Zebra", 0},
        {" 15 , Postek , 300 ", true, 15, "Postek", 300},
        {"3,,203", true, 3, "", 203},
        {"102,Farsun", true, 19, "Farsun", 0},
        {"101", true, 101, "", 0},
        {"0", true, 0, "", 0},
        {"18", false, 0, "", 0},
        {"100", false, 0, "", 0},
        {"-1", false, 0, "", 0},
        {"zpl", false, 0, "", 0},
        {"", false, 0, "", 0},
        {"1,Zebra,fast", false, 0, "", 0},
        {"1,Zebra,203,extra", false, 0, "", 0},
        {"99999999999", false, 0, "", 0},
        {"1,Zebra,9999999", false, 0, "", 0},
    };
    for (const auto& c : cases) {
        PrinterLanguageOverride o;
        EXPECT_EQ(ParsePrinterLanguageOverride(c.text, o), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(o.language, c.language) << c.text;
            EXPECT_EQ(o.makerWord, c.maker) << c.text;
            EXPECT_EQ(o.dpi, c.dpi) << c.text;
        }
    }
}

TEST_F(PrinterListTest, StandbyEntryWhenNoPrinterIsInstalled)
{
    spooler.reachable = false;
    MessageRecorder recorder;
    CPrinterList list;
    CPrinterInfo* current = nullptr;
    EXPECT_EQ(CheckPrinters(list, &current), 1);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, LoadResString(11011));
    EXPECT_EQ(recorder.messages[0].text.substr(0, 37), "There is no printer installed in syst");
    EXPECT_EQ(recorder.messages[0].type & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_EQ(recorder.messages[0].caption, "Kestrune");
    EXPECT_EQ(list.m_bNoPrinterInstalled, 1);
    ASSERT_EQ(list.GetCount(), 1);
    ASSERT_EQ(current, list.GetAt(0));

    const CPrinterInfo& standby = *current;
    EXPECT_EQ(standby.GetName(), StandbyPrinterName());
    EXPECT_EQ(list.FindByName(StandbyPrinterName()), current);
    EXPECT_FALSE(list.FindByName(""));
    EXPECT_EQ(standby.m_nLanguage, 0);
    EXPECT_TRUE(standby.GetDevMode().empty());
    EXPECT_EQ(standby.m_nXDpi, 600);
    EXPECT_EQ(standby.m_nYDpi, 600);
    EXPECT_EQ(standby.m_nMaxExtentX, 2100);
    EXPECT_EQ(standby.m_nMaxExtentY, 2970);
    EXPECT_EQ(standby.m_nMinExtentX, 1000);
    EXPECT_EQ(standby.m_nMinExtentY, 1000);
    ASSERT_EQ(standby.GetPaperCount(), 1);
    EXPECT_EQ(standby.GetPaper(0)->GetDisplayName(), "A4");
    EXPECT_EQ(standby.GetPaper(0)->GetId(), 9);
    EXPECT_EQ(standby.GetPaperNameById(9), "A4");

    // Choosing it for a label keeps its one paper.
    EXPECT_EQ(current->EnsureCustomForm(), 1);
    ASSERT_EQ(current->GetPaperCount(), 1);
    EXPECT_EQ(current->GetPaper(0)->GetDisplayName(), "A4");
    EXPECT_EQ(GetPrinterPortText(list, standby.GetName()), "");
}

TEST_F(PrinterListTest, OnePassPerScope)
{
    CPrinterList list;
    EXPECT_EQ(list.AddInstalledPrinters(SpoolerScope::Local), 0) << "nothing listed";
    spooler.Add("left-out", "Printer dpi");
    EXPECT_EQ(list.AddInstalledPrinters(SpoolerScope::Local), 1);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.AddInstalledPrinters(SpoolerScope::Connections), 0);
    spooler.reachable = false;
    EXPECT_EQ(list.AddInstalledPrinters(SpoolerScope::Local), 0);
    EXPECT_EQ(list.GetDefaultPrinter(), nullptr);
}

TEST_F(PrinterListTest, ACatalogueWithPrintersShowsNoWarning)
{
    spooler.Add("a", "Label 203 DPI");
    spooler.Add("b", "Label 300 DPI");
    MessageRecorder recorder;
    CPrinterList list;
    CPrinterInfo* current = nullptr;
    CheckPrinters(list, &current);
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(list.m_bNoPrinterInstalled, 0);
    EXPECT_EQ(current, list.FindByName("a")) << "without a default the first entry";
    spooler.defaultName = "b";
    EXPECT_EQ(list.GetDefaultPrinter(), list.FindByName("b"));
    spooler.defaultName = "gone";
    EXPECT_EQ(list.GetDefaultPrinter(), list.FindByName("a"));
    EXPECT_EQ(list.FindByName("b")->m_nXDpi, 300);
}

TEST_F(PrinterListTest, CustomFormAndPaperNames)
{
    auto& listed = spooler.Add("listed", "Label 203 DPI");
    listed.papers = Papers({{"4 x 6 in", 1016, 1524, 257}, {"User size", 1270, 12700, 256}});
    auto& plain = spooler.Add("plain", "Label 203 DPI");
    plain.papers = Papers({{"A4", 2100, 2970, 9}, {"Mervantix user paper", 1000, 300, 300},
                           {std::string(70, 'x'), 500, 500, 258}});
    plain.papers->maxExtentX = 2100;
    plain.papers->minExtentY = 300;
    auto& gone = spooler.Add("gone", "Label 203 DPI");
    gone.papers = Papers({{"A4", 2100, 2970, 9}});
    auto& nodev = spooler.Add("nodev", "Label 203 DPI");
    nodev.papers = Papers({{"A5", 1480, 2100, 11}});

    CPrinterList list;
    list.RefreshPrinters();
    ASSERT_EQ(list.GetCount(), 4);

    CPrinterInfo* a = list.FindByName("listed");
    EXPECT_EQ(a->EnsureCustomForm(), 1);
    EXPECT_EQ(a->m_bCustomForm, 1);
    ASSERT_EQ(a->GetPaperCount(), 2) << "no extra entry";
    EXPECT_EQ(a->GetPaper(1)->GetDisplayName(), "Custom Paper");
    EXPECT_EQ(a->GetPaper(1)->m_strName, "User size");
    EXPECT_EQ(a->FindPaperByName("Custom Paper"), a->GetPaper(1));
    EXPECT_EQ(a->GetPaperNameById(256), "Custom Paper");
    EXPECT_EQ(a->GetPaperNameById(1), "");
    EXPECT_FALSE(a->GetPaper(2));
    EXPECT_FALSE(a->GetPaper(-1));

    CPrinterInfo* b = list.FindByName("plain");
    EXPECT_EQ(b->EnsureCustomForm(), 1);
    EXPECT_EQ(b->m_bCustomForm, 0);
    EXPECT_EQ(b->m_nCustomFormPaperId, 300);
    ASSERT_EQ(b->GetPaperCount(), 3);
    EXPECT_EQ(b->GetPaper(0)->GetDisplayName(), "A4");
    EXPECT_EQ(b->GetPaper(1)->m_strName, std::string(64, 'x'));
    EXPECT_EQ(b->GetPaper(2)->GetDisplayName(), "Custom Paper");
    int w = 0, h = 0;
    b->GetPaper(2)->GetSize(w, h);
    EXPECT_EQ(w, 10000);
    EXPECT_EQ(h, 10000);
    EXPECT_EQ(b->GetPaper(2)->GetId(), 256);
    EXPECT_EQ(b->m_nMaxExtentX, 2100);
    EXPECT_EQ(b->m_nMinExtentY, 300);
    // Reading again gives the same list.
    b->EnsureCustomForm();
    EXPECT_EQ(b->GetPaperCount(), 3);

    // Without a custom form on the printer: the entry is added unless the
    // printer cannot be reached.
    CPrinterInfo* c = list.FindByName("nodev");
    c->EnsureCustomForm();
    ASSERT_EQ(c->GetPaperCount(), 2);
    EXPECT_EQ(c->GetPaper(1)->GetDisplayName(), "Custom Paper");
    spooler.Find("gone")->answersGetPrinter = false;
    CPrinterInfo* d = list.FindByName("gone");
    d->EnsureCustomForm();
    ASSERT_EQ(d->GetPaperCount(), 1);
    spooler.reachable = false;
    d->EnsureCustomForm();
    EXPECT_EQ(d->GetPaperCount(), 0);
}

TEST_F(PrinterListTest, PaperSizeOfLabelsOnTheOldPostekDriver)
{
    spooler.Add("old", "200DPI Thermal").devMode = ShapedDevMode("old", 0x401, 0x301, 112, 203);
    spooler.Add("new", "200DPI Thermal").devMode = ShapedDevMode("new", 0x401, 0x600, 788, 203);
    spooler.Find("old")->papers = Papers({{"User", 1000, 1000, 256}});
    CPrinterList list;
    list.RefreshPrinters();
    CPrinterInfo* old = list.FindByName("old");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->m_nLanguage, 15);
    EXPECT_EQ(old->CanSetPaperSize(), 0) << "only with its custom form";
    old->EnsureCustomForm();
    EXPECT_EQ(old->CanSetPaperSize(), 1);
    CPrinterInfo* fresh = list.FindByName("new");
    EXPECT_EQ(fresh->m_nLanguage, 15);
    EXPECT_EQ(fresh->CanSetPaperSize(), 1);
}

TEST_F(PrinterListTest, EntriesCopyTheirDeviceSettings)
{
    spooler.Add("zebra", "Zebra 105SL").devMode = ShapedDevMode("zebra", 0x401, 0x701, 1288, 203);
    CPrinterList list;
    list.RefreshPrinters();
    CPrinterInfo copy = *list.GetAt(0);
    copy.m_devMode.SetPrintQuality(300);
    EXPECT_EQ(list.GetAt(0)->GetDevMode().PrintQuality(), 203);
    EXPECT_EQ(copy.GetName(), "zebra");
}

TEST_F(PrinterListTest, SpoolerQueriesByCatalogueName)
{
    auto& q = spooler.Add("zebra", "Zebra 105SL");
    q.printer.port = "socket://user:secret@10.0.0.9:9100";
    q.devMode = ShapedDevMode("zebra", 0x401, 0x701, 1288, 203);
    spooler.Add("remote", "Label 203 DPI", true).printer.port = "ipp://host/printers/remote";
    spooler.Add("local2", "Label 203 DPI");

    std::vector<std::string> names = {"stale"};
    EXPECT_TRUE(EnumInstalledPrinters(names));
    EXPECT_EQ(names, (std::vector<std::string>{"zebra", "local2", "remote"}));

    CPrinterList list;
    list.RefreshPrinters();
    EXPECT_EQ(list.FindByName("zebra")->m_strPort, "socket://10.0.0.9:9100");
    EXPECT_EQ(GetPrinterPortText(list, "zebra"), "socket://10.0.0.9:9100");
    EXPECT_EQ(GetPrinterPortName("zebra"), "socket://10.0.0.9:9100");
    EXPECT_EQ(GetPrinterPortName("remote"), "ipp://host/printers/remote");
    EXPECT_EQ(GetPrinterPortName("nosuch"), "");
    EXPECT_EQ(GetPrinterDevMode("zebra").DriverExtra(), 1288);
    EXPECT_TRUE(GetPrinterDevMode("nosuch").empty());
    EXPECT_EQ(SpoolerQueueName("zebra"), "zebra");
}

}  // namespace
