// IPL, EZPL and TPCL labels printed through a private cupsd raw queue arrive
// as the very bytes the same job writes into memory.
#include "drivers/ezpl/ezpl.h"
#include "drivers/ipl/ipl.h"
#include "drivers/tpcl/tpcl.h"

#include "native_support.h"
#include "support/cupsd_fixture.h"

#include <gtest/gtest.h>

namespace {

namespace Sym = barcode::SymbologyId;
using namespace nativetest;

struct Language {
    int id;
    const char* queue;
    const char* font;
};

class NativeSpooler : public CupsdTest {};

TEST_F(NativeSpooler, LabelsArriveByteForByte)
{
    mxtest::InstallQtTextRenderer();
    ASSERT_TRUE(Server()->DeleteAllQueues());
    const int oldTimeout = SetJobConfirmTimeout(20000);
    ByteSink sink;
    size_t jobs = 0;
    for (const Language& l : {Language{LanguageIpl, "ipl", "Intermec Font 2"},
                              Language{LanguageEzpl, "ezpl", "EZ CG Triumvirate"},
                              Language{LanguageTpcl, "tpcl", "TEC Font B"}}) {
        SCOPED_TRACE(l.queue);
        ASSERT_TRUE(Server()->AddRawQueue(l.queue, sink.Uri()));
        LanguagePrinting printing(l.queue, l.id, 203);
        DocumentPrinting* previous = SetDocumentPrinting(&printing);
        {
            CMXDoc doc;
            LabelBuilder b(doc, printing);
            b.Format(6000, 4000, 2, 1, 5);
            b.Text(CRect(300, 200, 3000, 600), l.font, 1000, "Bin 7");
            b.Barcode(CPoint(300, 1000), Sym::Code39, "B7", PlacementDefault, l.font);
            b.Barcode(CPoint(3500, 1000), Sym::QrCode, "MX 7", PlacementNone, l.font);
            const std::string expected = RunDocumentJob(doc, &doc.GetLabelFormat().GetDevMode());
            CPrnDriver* d = GetPrnDriver(doc);
            ASSERT_NE(d, nullptr);
            ASSERT_EQ(d->BeginPrint(1), 1);
            EXPECT_EQ(d->RunJob(l.queue, 0), RunJobDone);
            d->EndPrint(1);
            ASSERT_TRUE(sink.WaitForDocuments(++jobs));
            EXPECT_EQ(EncodeCommandNotation(sink.Documents().back()), EncodeCommandNotation(expected));
        }
        SetDocumentPrinting(previous);
    }
    SetJobConfirmTimeout(oldTimeout);
}

}  // namespace
