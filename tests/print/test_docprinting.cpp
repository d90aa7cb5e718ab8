// The printing services of documents on the printers of a private cupsd: the
// driver factory by language, the driver a document gets for its label's
// printer, a printer change that rebuilds it, and jobs of the document's
// driver that reach the printer's socket.
#include "print/docprinting.h"

#include "catalogue_support.h"
#include "drivers/driverfamily.h"
#include "drivers/epl/epl.h"
#include "drivers/escraster/escraster.h"
#include "drivers/ezpl/ezpl.h"
#include "drivers/ipl/ipl.h"
#include "drivers/null/nulldriver.h"
#include "drivers/sbpl/sbpl.h"
#include "drivers/tpcl/tpcl.h"
#include "drivers/tspl/tspl.h"
#include "drivers/zpl/zpl.h"
#include "drivers/zpl_support.h"
#include "model/drawshapes.h"
#include "print/channel.h"
#include "print/printerlist.h"
#include "print/prndriverwin.h"
#include "support/cupsd_fixture.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

// Checks which driver a document is given for a printer and that jobs of that driver reach the
// printer's socket. Drivers are reduced to a Kind by their class, and to a text for messages, so
// that expectations can stand in tables. One test calls the factory directly with language
// numbers; the others go through the printer catalogue, which the fixture fills from queues on a
// private cupsd and from a scoped settings file. A label is bound to a printer first, then the
// document creates or rebuilds its driver from the label format. The catalogue and the installed
// printing services are shared by the process, so the order of set-up and the clean-up matter.
enum class Kind { none, zpl, epl, raster, tspl, sbpl, ipl, ezpl, tpcl, null, system };

// Takes null as well, so a missing driver can be compared like any other. A driver of a class not
// listed here also ends as none, a value no table expects.
Kind KindOf(const CPrnDriver* d)
{
    if (!d)
        return Kind::none;
    // The first cast that fits decides. A class derived from another one in this list would have
    // to be tested before its base, or it would be taken for the base.
    if (dynamic_cast<const CPrnDriverZpl*>(d))
        return Kind::zpl;
    if (dynamic_cast<const CPrnDriverEpl*>(d))
        return Kind::epl;
    if (dynamic_cast<const CPrnDriverEscRaster*>(d))
        return Kind::raster;
    if (dynamic_cast<const CPrnDriverTspl*>(d))
        return Kind::tspl;
    if (dynamic_cast<const CPrnDriverSbpl*>(d))
        return Kind::sbpl;
    if (dynamic_cast<const CPrnDriverIpl*>(d))
        return Kind::ipl;
    if (dynamic_cast<const CPrnDriverEzpl*>(d))
        return Kind::ezpl;
    if (dynamic_cast<const CPrnDriverTpcl*>(d))
        return Kind::tpcl;
    if (dynamic_cast<const CPrnDriverNull*>(d))
        return Kind::null;
    if (dynamic_cast<const CPrnDriverWin*>(d))
        return Kind::system;
    return Kind::none;
}

// EXPECT_EQ compares two const char* values as pointers and prints their text on failure. That
// works here because both sides come from this one function, where a kind returns the same literal
// each time; a name spelled out in a test might not compare equal.
const char* Name(Kind k)
{
    switch (k) {
    case Kind::zpl: return "ZPL";
    case Kind::epl: return "EPL";
    case Kind::raster: return "ESC raster";
    case Kind::tspl: return "TSPL";
    case Kind::sbpl: return "SBPL";
    case Kind::ipl: return "IPL";
    case Kind::ezpl: return "EZPL";
    case Kind::tpcl: return "TPCL";
    case Kind::null: return "page loop";
    case Kind::system: return "system driver";
    default: return "none";
    }
}

TEST(DriverFactoryTable, EveryLanguageGetsADriver)
{
    // The table pairs a language number with the class expected for it. Several numbers may share
    // a class, as 3 and 14 do for TSPL, and an unknown one such as -1 still gets a driver instead
    // of null.
    struct Case {
        int language;
        Kind kind;
    };
    // Languages whose classes this build has not got print through the
    // system driver, like every id outside the table.
    const Case cases[] = {
        {1, Kind::zpl},      {200, Kind::null},   {0, Kind::system},   {12, Kind::system},
        {13, Kind::system},  {18, Kind::system},  {100, Kind::raster}, {201, Kind::system},
        {150, Kind::system}, {255, Kind::system}, {-1, Kind::system},  {11, Kind::epl},
        {7, Kind::ipl},      {6, Kind::ezpl},     {10, Kind::tpcl},    {3, Kind::tspl},     {14, Kind::tspl},    {9, Kind::sbpl},
        {17, Kind::sbpl},
    };
    for (const Case& c : cases) {
        // The document is declared before the driver, so it is destroyed after it; the driver
        // holds a pointer to the document.
        CMXDoc doc;
        // The factory hands over ownership of the driver, which the smart pointer takes here.
        std::unique_ptr<CPrnDriver> d(MakePrinterDriver(doc, c.language));
        EXPECT_EQ(Name(KindOf(d.get())), Name(c.kind)) << c.language;
        // The comparison above copes with null, but the next line dereferences the driver, so this
        // check has to be fatal.
        ASSERT_TRUE(d);
        EXPECT_EQ(d->GetDocument(), &doc);
    }
}

// A PPD of a thermal printer named as the model table knows it.
const char kZebraPpd[] =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n*PCFileName: \"ZEBRA105.PPD\"\n*Manufacturer: \"Zebra\"\n"
    "*Product: \"(Zebra 105S (203 dpi))\"\n*ModelName: \"Zebra 105S (203 dpi)\"\n"
    "*ShortNickName: \"Zebra 105S (203 dpi)\"\n*NickName: \"Zebra 105S (203 dpi)\"\n"
    "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
    "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
    "*cupsSNMPSupplies: False\n"
    "*OpenUI *PageSize: PickOne\n*DefaultPageSize: w288h432\n"
    "*PageSize w288h432/4 x 6 in: \"<</PageSize[288 432]>>setpagedevice\"\n*CloseUI: *PageSize\n"
    "*OpenUI *PageRegion: PickOne\n*DefaultPageRegion: w288h432\n"
    "*PageRegion w288h432/4 x 6 in: \"<</PageSize[288 432]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
    "*DefaultImageableArea: w288h432\n*ImageableArea w288h432: \"0 0 288 432\"\n"
    "*DefaultPaperDimension: w288h432\n*PaperDimension w288h432: \"288 432\"\n"
    "*HWMargins: 0 0 0 0\n*DefaultFont: Courier\n*Font Courier: Standard \"(002.004S)\" Standard ROM\n*% end\n";

class DocumentPrintingOnCups : public CupsdTest {
protected:
    void SetUp() override
    {
        CupsdTest::SetUp();
        if (IsSkipped())
            return;
        // A process may have just one application object, so it is made by the first test that
        // needs it and then shared.
        if (!QGuiApplication::instance()) {
            // Qt keeps a reference to argc and uses argv for as long as the application lives, so
            // these are static and not locals of SetUp.
            static int argc = 1;
            static char name[] = "test_mx_print";
            static char* argv[] = {name, nullptr};
            // Created with new and not deleted, so it serves all later tests and no destructor
            // runs during static destruction at exit.
            static QGuiApplication* app = new QGuiApplication(argc, argv);
            (void)app;
        }
        ASSERT_TRUE(Server()->DeleteAllQueues());
        m_oldTimeout = SetJobConfirmTimeout(20000);
        char ppd[] = "/tmp/mx_zebra_XXXXXX";
        // mkstemp creates the file to reserve a unique name. Its descriptor is not needed, because
        // the text is written through the path below.
        const int fd = mkstemp(ppd);
        ASSERT_GE(fd, 0);
        close(fd);
        m_ppd = ppd;
        // The temporary stream closes at the end of the statement, so the PPD is complete before
        // the server reads it for AddQueue.
        std::ofstream(m_ppd) << kZebraPpd;

        // A thermal printer whose command language the settings file names,
        // the same model left to its system driver, a raw queue named by the
        // settings file and an office printer.
        ASSERT_TRUE(Server()->AddQueue("zebra", m_sink.Uri(), m_ppd));
        // This queue has the same PPD as the one before; just the settings entry "0" makes the
        // difference, which shows that the settings file decides between a command language and
        // the system driver.
        ASSERT_TRUE(Server()->AddQueue("zebrasys", m_sink.Uri(), m_ppd));
        ASSERT_TRUE(Server()->AddRawQueue("zraw", m_sink.Uri()));
        ASSERT_TRUE(Server()->AddQueue("office", m_sink.Uri(), PpdPath("office_laser.ppd")));
        // The first field is the language number and the second the maker's word; the catalogue
        // test reads them back as 1 and "Zebra".
        m_settings.Set("Printers", "zebra", "1,Zebra");
        m_settings.Set("Printers", "zebrasys", "0");
        m_settings.Set("Printers", "zraw", "1,Zebra,203");
        ASSERT_TRUE(Server()->SetDefault("office"));
        // The catalogue is emptied and read again once the queues, the settings and the default
        // printer are in place. Refreshed earlier, it would lack them or hold entries of a
        // previous test.
        MxPrinters().RemoveAll();
        MxPrinters().RefreshPrinters();
        for (const char* name : {"zebra", "zebrasys", "zraw", "office"})
            ASSERT_NE(MxPrinters().FindByName(name), nullptr) << name;
        // Installing comes last, so an assertion that fails above leaves the previous services in
        // place and TearDown has nothing to exchange.
        m_previous = InstallDocumentPrinting();
    }
    void TearDown() override
    {
        // After a skipped or aborted SetUp m_previous is still null and must not be installed in
        // place of the real services.
        if (m_installed())
            SetDocumentPrinting(m_previous);
        // A listener may hold references to locals of a test that has ended, so it is dropped
        // before anything else can call it.
        DocumentPrintingServices().SetFontsListener(nullptr);
        SetJobConfirmTimeout(m_oldTimeout);
        MxPrinters().RemoveAll();
        if (!m_ppd.empty())
            unlink(m_ppd.c_str());
    }
    // Asks the global pointer instead of keeping a flag, so it reports what documents would really
    // use at this moment.
    bool m_installed() const { return GetDocumentPrinting() == &DocumentPrintingServices(); }

    // A 50 x 30 mm label for a printer, as the label setup leaves it.
    static void BindLabel(CMXDoc& doc, const std::string& printer, int language)
    {
        CLabelFormat& f = doc.GetLabelFormat();
        f.m_strPrinterName = printer;
        f.m_nPrinterLanguage = language;
        // Clears the setting for every label. A test that wants another value has to set it after
        // this call, or it is lost.
        f.SetSetting(259, "");
        f.m_nResolutionX = f.m_nResolutionY = 203;
        // Lengths are in hundredths of a millimetre: 50 mm is 5000 and 30 mm is 3000. The page has
        // the size of the label, with no margins and one row and column, so one label fills it.
        f.m_nLabelWidth = 5000;
        f.m_nLabelHeight = 3000;
        f.m_nPageWidth = 5000;
        f.m_nPageHeight = 3000;
        f.m_nLeftMargin = f.m_nTopMargin = 0;
        f.m_nRows = f.m_nColumns = 1;
        f.m_nQuantity = 2;
        f.m_nCopies = 1;
        doc.SetTitle("Shelf");
    }

    ScopedSettingsFile m_settings;
    MessageRecorder m_messages;
    ByteSink m_sink;
    std::string m_ppd;
    DocumentPrinting* m_previous = nullptr;
    int m_oldTimeout = 0;
};

TEST_F(DocumentPrintingOnCups, ServicesReadTheCatalogue)
{
    ASSERT_TRUE(m_installed());
    DocumentPrinting& p = *GetDocumentPrinting();
    const std::optional<DocPrinterEntry> zebra = p.FindPrinter("zebra");
    // Fatal, because the optional is dereferenced in all the checks that follow.
    ASSERT_TRUE(zebra);
    EXPECT_EQ(zebra->language, 1);
    EXPECT_EQ(zebra->presetLanguage, 1);
    EXPECT_EQ(zebra->makerWord, "Zebra");
    EXPECT_EQ(zebra->xDpi, 203);
    // Group 3 and index 16 are the place of the PPD's model in the model table. The same two
    // numbers appear in the document once it is bound to this printer.
    EXPECT_EQ(zebra->modelGroup, 3);
    EXPECT_EQ(zebra->modelIndex, 16);
    EXPECT_EQ(zebra->devMode.DeviceName(), "zebra");
    EXPECT_EQ(p.FindPrinter("zebrasys")->language, 0);
    EXPECT_FALSE(p.FindPrinter("Zebra"));  // names are exact
    ASSERT_TRUE(p.DefaultPrinter());
    EXPECT_EQ(p.DefaultPrinter()->name, "office");
    p.EnsureCustomForm("zebra");
    // EnsureCustomForm changes the shared catalogue entry, so the paper is looked up there and not
    // in the copy fetched at the top of the test.
    EXPECT_NE(MxPrinters().FindByName("zebra")->FindPaperByName("Custom Paper"), nullptr);
    p.EnsureCustomForm("gone");  // nothing to do, nothing breaks
}

TEST_F(DocumentPrintingOnCups, DriverOfTheLabelsPrinter)
{
    struct Case {
        const char* what;
        const char* printer;
        int language;
        const char* setting259;
        int preset;  // -1: as the catalogue has it
        Kind kind;
    };
    const Case cases[] = {
        {"ZPL named by the settings file", "zebra", 1, "", -1, Kind::zpl},
        {"raw ZPL queue", "zraw", 1, "", -1, Kind::zpl},
        {"office printer", "office", 0, "", -1, Kind::system},
        {"label printer left to its system driver", "zebrasys", 0, "", -1, Kind::system},
        {"a ZPL label printed through the system driver", "zebra", 1, "Y", -1, Kind::system},
        {"the same with the printer's preset language", "zebra", 1, "Y", 1, Kind::zpl},
        {"the user-defined printer's preset", "office", 0, "", 200, Kind::null},
        {"a language printed through the system driver", "office", 12, "", -1, Kind::system},
        {"an IPL label on a raw queue", "zraw", 7, "", -1, Kind::ipl},
        {"a printer the catalogue does not have", "gone", 1, "", -1, Kind::zpl},
    };
    for (const Case& c : cases) {
        // A case's preset is written straight into the shared catalogue entry. A case with -1
        // writes 255, which replaces even the 1 that the settings file gave zebra; that is why a
        // label with "Y" gets the system driver in one case and ZPL in the next, where the preset
        // is 1. The printer "gone" has no entry, hence the null check.
        if (CPrinterInfo* info = MxPrinters().FindByName(c.printer))
            info->m_nPresetLanguage = c.preset >= 0 ? c.preset : 255;
        CMXDoc doc;
        BindLabel(doc, c.printer, c.language);
        // Has to follow BindLabel, which empties this setting.
        doc.GetLabelFormat().SetSetting(259, c.setting259);
        doc.GetLabelFormat().m_nSpeed = 12;
        // This holds for the printer missing from the catalogue too: its label still carries
        // language 1, and that alone is enough to get a ZPL driver.
        EXPECT_TRUE(doc.CreatePrinterDriver());
        EXPECT_EQ(Name(KindOf(GetPrnDriver(doc))), Name(c.kind)) << c.what;
        // These printers name no speed range: the label's speed stays.
        EXPECT_EQ(doc.GetLabelFormat().m_nSpeed, 12) << c.what;
        // Puts 255 back so that the preset of one case, such as 200 for the office printer, does
        // not stay in the catalogue.
        if (CPrinterInfo* info = MxPrinters().FindByName(c.printer))
            info->m_nPresetLanguage = 255;
    }
}

TEST_F(DocumentPrintingOnCups, PrinterChangeRebuildsTheDriver)
{
    std::vector<CMXDoc*> told;
    // The listener writes into a local vector by reference; TearDown removes it before the fixture
    // is gone.
    DocumentPrintingServices().SetFontsListener([&](CMXDoc& d) { told.push_back(&d); });
    CMXDoc doc;
    BindLabel(doc, "zebra", 1);
    doc.OnPrinterChanged();
    ASSERT_EQ(KindOf(GetPrnDriver(doc)), Kind::zpl);
    EXPECT_EQ(doc.m_nPrinterGroup, 3);
    EXPECT_EQ(doc.m_nPrinterModel, 16);
    EXPECT_EQ(GetPrnDriver(doc)->m_nPrinterModelGroup, 3);
    EXPECT_EQ(doc.GetDriverCapability(CapPrintsOwnLabels), 0);

    // The label setup moves the label to the office printer.
    doc.GetLabelFormat().m_strPrinterName = "office";
    // Printer name and language change together before OnPrinterChanged, which chooses the driver
    // from the label format as it finds it.
    doc.GetLabelFormat().m_nPrinterLanguage = 0;
    doc.OnPrinterChanged();
    EXPECT_EQ(KindOf(GetPrnDriver(doc)), Kind::system);
    // The model group falls back to 0: the numbers of the Zebra model must not outlive the move to
    // a printer outside the model table.
    EXPECT_EQ(doc.m_nPrinterGroup, 0);
    EXPECT_EQ(doc.GetDriverCapability(CapColours), 1);

    // And back.
    doc.GetLabelFormat().m_strPrinterName = "zraw";
    doc.GetLabelFormat().m_nPrinterLanguage = 1;
    doc.OnPrinterChanged();
    EXPECT_EQ(KindOf(GetPrnDriver(doc)), Kind::zpl);
    EXPECT_EQ(GetPrnDriver(doc)->GetDocument(), &doc);
    // Three printer changes give three notices, each for this document; a missing or doubled
    // notice would alter the list.
    EXPECT_EQ(told, (std::vector<CMXDoc*>{&doc, &doc, &doc}));
}

TEST_F(DocumentPrintingOnCups, JobsOfTheDocumentsDriverReachThePrinter)
{
    struct Case {
        const char* printer;
        int language;
        const char* setting259;
        const char* starts;
        const char* holds;
    };
    const Case cases[] = {
        {"zraw", 1, "", "^XA", "^GB"},
        {"office", 0, "", "%!PS", ""},
        // Labels made to print through the system driver, on a queue whose
        // language the settings file names: the queue's preset language
        // prints them, a label of the office printer moved there as well.
        {"zraw", 1, "Y", "^XA", "^GB"},
        {"zraw", 0, "Y", "^XA", "^GB"},
    };
    // The sink is not cleared between cases, so the count runs on: the first job waits for one
    // document and the fourth for four.
    size_t documents = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " " + std::to_string(c.language) + c.setting259);
        CMXDoc doc;
        // The presets read from the settings file are left as they are in this test, unlike in the
        // driver table above. That is why "Y" on the raw queue still ends in ZPL here.
        BindLabel(doc, c.printer, c.language);
        doc.GetLabelFormat().SetSetting(259, c.setting259);
        // All shapes lie inside the 5000 by 3000 label; this box runs from 3 mm to 47 mm across
        // and from 3 mm to 27 mm down. The test hands the objects to the document and does not
        // delete them.
        auto* box = new CDrawRect(CRect(300, 300, 4700, 2700));
        box->m_nThickness = 50;
        doc.AddObject(box);
        auto* line = new CDrawLine(CRect(500, 1500, 4500, 1530));
        line->m_nDirection = LineHorizontal;
        line->m_nThickness = 30;
        doc.AddObject(line);
        // A leading caret marks the ZPL cases. Those alone get a barcode, because the search for
        // ^BC at the end of the loop makes no sense in PostScript output.
        if (c.starts[0] == '^')
            zpltest::AddBarcodeObject(doc, barcode::SymbologyId::Code128, "SHELF42", CRect(500, 1800, 4000, 2600));
        ASSERT_TRUE(doc.CreatePrinterDriver());
        CPrnDriver* driver = GetPrnDriver(doc);
        ASSERT_NE(driver, nullptr);
        // RunJob is framed by BeginPrint and EndPrint. If the begin fails the test stops here,
        // since a job without it would prove nothing.
        ASSERT_EQ(driver->BeginPrint(1), 1);
        EXPECT_EQ(driver->RunJob(c.printer, 0), RunJobDone);
        driver->EndPrint(1);
        ASSERT_TRUE(m_sink.WaitForDocuments(++documents));
        // Jobs run one after the other and the wait has just seen the newest arrive, so the last
        // document belongs to this case.
        const std::string job = m_sink.Documents().back();
        // Searching backwards from position 0 can match at the very start and nowhere else, so the
        // result 0 means that the job begins with the expected text.
        EXPECT_EQ(job.rfind(c.starts, 0), 0u) << job.substr(0, 40);
        // The office case has an empty text here, which is found in any job, so its output is
        // judged by the "%!PS" start alone.
        EXPECT_NE(job.find(c.holds), std::string::npos);
        if (c.starts[0] == '^')
            EXPECT_NE(job.find("^BC"), std::string::npos) << job;  // the printer's own Code 128
    }
    // Checked once after all cases: none of the jobs may have raised a message to the user.
    EXPECT_TRUE(m_messages.messages.empty());
}

}  // namespace
