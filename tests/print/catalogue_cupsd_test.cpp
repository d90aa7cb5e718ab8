#include <gtest/gtest.h>

#include "catalogue_support.h"
#include "print/printer_fonts.h"
#include "print/printer_queries.h"
#include "print/printerlist.h"
#include "support/cupsd_fixture.h"

namespace {

class CatalogueOnCupsTest : public CupsdTest {
protected:
    void SetUp() override
    {
        CupsdTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(Server()->DeleteAllQueues());
    }

    static std::vector<std::string> PaperNames(const CPrinterInfo& p)
    {
        std::vector<std::string> names;
        for (int i = 0; i < p.GetPaperCount(); ++i)
            names.push_back(p.GetPaper(i)->GetDisplayName());
        return names;
    }

    ScopedSettingsFile settings;
};

TEST_F(CatalogueOnCupsTest, ListsTheQueuesWithLanguageResolutionAndPapers)
{
    ByteSink sink;
    ASSERT_TRUE(Server()->AddQueue("tsc", "socket://user:secret@127.0.0.1:" + std::to_string(sink.Port()),
                                   PpdPath("tsc_ttp243.ppd")));
    ASSERT_TRUE(Server()->AddQueue("easycoder", sink.Uri(), PpdPath("easycoder_3240.ppd")));
    ASSERT_TRUE(Server()->AddQueue("postek", sink.Uri(), PpdPath("postek_g3106.ppd")));
    ASSERT_TRUE(Server()->AddQueue("label", sink.Uri(), PpdPath("label_203dpi.ppd")));
    ASSERT_TRUE(Server()->AddQueue("office", "ipp://alice:hunter2@printhost.invalid/printers/o",
                                   PpdPath("office_laser.ppd")));
    ASSERT_TRUE(Server()->AddQueue("nodpi", sink.Uri(), PpdPath("printer_dpi.ppd")));
    ASSERT_TRUE(Server()->AddRawQueue("zpl", sink.Uri()));
    ASSERT_TRUE(Server()->AddRawQueue("zpl300", sink.Uri(), {"printer-resolution-default=300dpi"}));
    ASSERT_TRUE(Server()->AddRawQueue("undeclared", sink.Uri()));
    settings.Set("Printers", "zpl", "1,Zebra,203");
    settings.Set("Printers", "zpl300", "1,Zebra");
    ASSERT_TRUE(Server()->SetDefault("postek"));

    MessageRecorder recorder;
    CPrinterList list;
    CPrinterInfo* current = nullptr;
    CheckPrinters(list, &current);
    EXPECT_TRUE(recorder.messages.empty());

    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetAt(i)->GetName());
    // "nodpi" and "undeclared" give no resolution and are left out.
    EXPECT_EQ(names, (std::vector<std::string>{"easycoder", "label", "office", "postek", "tsc", "zpl", "zpl300"}));
    EXPECT_EQ(current, list.FindByName("postek"));

    const CPrinterInfo* tsc = list.FindByName("tsc");
    ASSERT_TRUE(tsc);
    EXPECT_EQ(tsc->m_strDriverName, "TSC TTP-243");
    // The queue's block is synthesised: the signature row "TSC " decides,
    // before the model table is looked at.
    EXPECT_EQ(tsc->m_nLanguage, 3);
    EXPECT_EQ(tsc->m_strMakerWord, "Tsc");
    EXPECT_EQ(tsc->m_nPresetLanguage, 3);
    EXPECT_EQ(tsc->m_nModelGroup, 0);
    EXPECT_EQ(tsc->m_nModelIndex, 0);
    EXPECT_EQ(tsc->m_nXDpi, 203);
    EXPECT_EQ(tsc->m_nYDpi, 203);
    EXPECT_EQ(tsc->m_strPort, "socket://127.0.0.1:" + std::to_string(sink.Port()));
    EXPECT_EQ(tsc->GetDevMode().DeviceName(), "tsc");
    EXPECT_EQ(tsc->GetDevMode().PaperWidth(), 1016);

    const CPrinterInfo* ipl = list.FindByName("easycoder");
    EXPECT_EQ(ipl->m_nLanguage, 7);
    EXPECT_EQ(ipl->m_nSpeedMin, 20);
    EXPECT_EQ(ipl->m_nSpeedMax, 80);
    EXPECT_EQ(ipl->m_nModelGroup, 9);

    const CPrinterInfo* postek = list.FindByName("postek");
    EXPECT_EQ(postek->m_nLanguage, 15);
    EXPECT_EQ(postek->m_nXDpi, 300);
    EXPECT_EQ(DeviceFontRunFor(postek->m_nLanguage, postek->m_nXDpi).first, 223);

    const CPrinterInfo* label = list.FindByName("label");
    EXPECT_EQ(label->m_nLanguage, 0);
    EXPECT_EQ(label->m_nXDpi, 203) << "from the driver name";

    const CPrinterInfo* office = list.FindByName("office");
    EXPECT_EQ(office->m_nLanguage, 0);
    EXPECT_EQ(office->m_nXDpi, 600);
    EXPECT_EQ(office->m_strPort, "ipp://printhost.invalid/printers/o");

    const CPrinterInfo* zpl = list.FindByName("zpl");
    EXPECT_EQ(zpl->m_nLanguage, 1);
    EXPECT_EQ(zpl->m_strMakerWord, "Zebra");
    EXPECT_EQ(zpl->m_nXDpi, 203);
    EXPECT_EQ(zpl->m_strDriverName, "Local Raw Printer");
    // A declared language is the entry's preset; the raw queue takes system
    // documents only because its language is known.
    EXPECT_EQ(zpl->m_nPresetLanguage, 1);
    EXPECT_TRUE(zpl->m_bRawQueue);
    EXPECT_EQ(SystemDriverRefusal(*zpl), "");
    CPrinterInfo undeclared = *zpl;
    undeclared.m_nLanguage = 0;
    const std::string refusal = SystemDriverRefusal(undeclared);
    EXPECT_NE(refusal.find("\"zpl\""), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("[Printers]"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("zpl=1,Zebra,203"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(CSettingsStore::Instance().FileName()), std::string::npos) << refusal;
    for (const CPrinterInfo* ppd : {office, label}) {
        EXPECT_FALSE(ppd->m_bRawQueue) << ppd->GetName();
        EXPECT_EQ(ppd->m_nPresetLanguage, 255) << ppd->GetName();
        EXPECT_EQ(SystemDriverRefusal(*ppd), "");
    }
    const CPrinterInfo* zpl300 = list.FindByName("zpl300");
    EXPECT_EQ(zpl300->m_nLanguage, 1);
    EXPECT_EQ(zpl300->m_nXDpi, 300) << "the queue's own default resolution";

    // Papers, read when a label takes the printer.
    CPrinterInfo* t = list.FindByName("tsc");
    EXPECT_EQ(t->EnsureCustomForm(), 1);
    EXPECT_EQ(PaperNames(*t), (std::vector<std::string>{"4 x 6 in", "2 x 1 in", "A4", "Custom Paper"}));
    EXPECT_EQ(t->m_bCustomForm, 1);
    EXPECT_EQ(t->GetPaperNameById(9), "A4");
    EXPECT_EQ(t->m_nMaxExtentY, 12700);
    CPrinterInfo* o = list.FindByName("office");
    o->EnsureCustomForm();
    EXPECT_EQ(PaperNames(*o), (std::vector<std::string>{"Letter", "A4", "Legal", "A5", "Custom Paper"}));
    EXPECT_EQ(o->m_bCustomForm, 0);
    CPrinterInfo* z = list.FindByName("zpl");
    z->EnsureCustomForm();
    EXPECT_EQ(PaperNames(*z), (std::vector<std::string>{"Custom Paper"}));

    // The port as shown: never with the password.
    EXPECT_EQ(GetPrinterPortText(list, "office"), "ipp://printhost.invalid/printers/o");
    EXPECT_EQ(GetPrinterPortName("tsc"), "socket://127.0.0.1:" + std::to_string(sink.Port()));
    std::vector<std::string> installed;
    EnumInstalledPrinters(installed);
    EXPECT_EQ(installed.size(), 9u);
    EXPECT_EQ(GetPrinterDevMode("tsc").PrintQuality(), 203);
}

TEST_F(CatalogueOnCupsTest, NoQueueGivesTheStandbyEntryAndTheWarning)
{
    MessageRecorder recorder;
    CPrinterList list;
    CPrinterInfo* current = nullptr;
    CheckPrinters(list, &current);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text,
              "There is no printer installed in system!\nPlease install printer driver before run this program!");
    EXPECT_EQ(recorder.messages[0].type, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(recorder.messages[0].caption, "Kestrune");
    EXPECT_EQ(list.m_bNoPrinterInstalled, 1);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_TRUE(current && current->IsStandby());
    EXPECT_EQ(GetPrinterPortText(list, current->GetName()), "");
}

}  // namespace
