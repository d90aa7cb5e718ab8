// Labels whose printer speaks TSPL or SBPL, printed by the document's own
// driver through a private cupsd raw queue: the bytes that arrive are the
// job the driver writes into memory.
#include "drivers/sbpl/sbpl.h"
#include "drivers/tspl/tspl.h"

#include "native_jobs_support.h"
#include "support/cupsd_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace Sym = barcode::SymbologyId;
using namespace tsplsbpltest;

constexpr const char* kPrinter = "labels";

// One queue whose language the test chooses, and the driver family's drivers.
class QueuePrinting : public drivertest::OnePrinter {
public:
    // TSPL is only the starting language; the test sets another through SetLanguage before it
    // builds each label.
    QueuePrinting() : drivertest::OnePrinter(kPrinter, LanguageTspl, 203) {}
};

// Called twice per case with the same arguments, so the expected and the printed document have
// equal content. The quotes in the text matter because TSPL delimits its strings with the same
// character.
void BuildLabel(CMXDoc& doc, int language, const char* face, int size)
{
    LabelBuilder b(doc);
    b.Format(language, 203, 5000, 3000, 2, 1, 3);
    doc.GetLabelFormat().m_strPrinterName = kPrinter;
    b.Text(CRect(300, 300, 3000, 700), face, size, "Bin \"7\"");
    b.Barcode(CPoint(300, 1000), Sym::Code128, "MX128", PlacementNone);
    b.Box(CRect(200, 200, 4800, 2800), 30);
    doc.OnPrinterChanged();
}

class TsplSbplSpooler : public CupsdTest {
protected:
    void SetUp() override
    {
        CupsdTest::SetUp();
        RegisterLanguageDrivers();
        // The returned pointer is kept because m_printing dies with the fixture; TearDown puts the
        // old one back so that no dangling pointer stays installed.
        m_previous = SetDocumentPrinting(&m_printing);
    }
    void TearDown() override { SetDocumentPrinting(m_previous); }
    QueuePrinting m_printing;
    DocumentPrinting* m_previous = nullptr;
};

TEST_F(TsplSbplSpooler, LabelsArriveByteForByte)
{
    ASSERT_TRUE(Server()->DeleteAllQueues());
    const int oldTimeout = SetJobConfirmTimeout(20000);
    ByteSink sink;
    ASSERT_TRUE(Server()->AddRawQueue(kPrinter, sink.Uri()));
    struct Case {
        int language;
        const char* face;
        int size;
        std::function<std::string(CMXDoc&)> inMemory;
        // A cast to a base class also accepts its derived drivers, so the plain TSPL and SBPL rows
        // rule those out explicitly.
        std::function<bool(CPrnDriver*)> isDriver;
    } cases[] = {
        {LanguageTspl, "Tsc Font 3", 851, [](CMXDoc& d) { return RunJob<CPrnDriverTspl>(d); },
         [](CPrnDriver* p) { return dynamic_cast<CPrnDriverTspl*>(p) && !dynamic_cast<CPrnDriverTsplDev*>(p); }},
        {LanguageTsplDevice, "Tsc Font 3", 851, [](CMXDoc& d) { return RunJob<CPrnDriverTsplDev>(d); },
         [](CPrnDriver* p) { return dynamic_cast<CPrnDriverTsplDev*>(p) != nullptr; }},
        {LanguageSbpl, "SATO Font M", 1200, [](CMXDoc& d) { return RunJob<CPrnDriverSbpl>(d); },
         [](CPrnDriver* p) { return dynamic_cast<CPrnDriverSbpl*>(p) && !dynamic_cast<CPrnDriverSbplFars*>(p); }},
        {LanguageSbplFars, "FARSUN Font M", 1200, [](CMXDoc& d) { return RunJob<CPrnDriverSbplFars>(d); },
         [](CPrnDriver* p) { return dynamic_cast<CPrnDriverSbplFars*>(p) != nullptr; }},
    };
    // The sink keeps earlier jobs, so the wait is for a running total: 1 for the first case, 4 for
    // the last.
    size_t jobs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        m_printing.SetLanguage(c.language);
        CMXDoc expected;
        BuildLabel(expected, c.language, c.face, c.size);
        const std::string bytes = c.inMemory(expected);
        // Stops here, or the marker text would be compared as if it were printer data.
        ASSERT_NE(bytes, "(not begun)");

        // A fresh document, so nothing the in-memory run changed can reach the spooled job.
        CMXDoc doc;
        BuildLabel(doc, c.language, c.face, c.size);
        // Here the document picks the driver itself, whereas inMemory names the class outright.
        CPrnDriver* d = GetPrnDriver(doc);
        ASSERT_TRUE(c.isDriver(d));
        ASSERT_EQ(d->BeginPrint(1), 1);
        // EXPECT rather than ASSERT, so EndPrint still follows a failed job.
        EXPECT_EQ(d->RunJob(kPrinter, 0), RunJobDone);
        d->EndPrint(1);
        ASSERT_TRUE(sink.WaitForDocuments(++jobs));
        EXPECT_EQ(EncodeCommandNotation(sink.Documents().back()), EncodeCommandNotation(bytes));
    }
    SetJobConfirmTimeout(oldTimeout);
}

}  // namespace
