// The EPL, Argox, Postek and ESC raster drivers through a private cupsd: an
// EPL raw queue whose language the settings file's [Printers] section names,
// PPD queues whose driver names the detection maps to EPL, Argox and Postek,
// and the
// golden labels of each language arriving byte for byte at a socket listener.
#include "drivers/epl/epl.h"
#include "drivers/eplargox/eplargox.h"
#include "drivers/eplpostek/eplpostek.h"
#include "drivers/escraster/escraster.h"

#include "label_jobs_support.h"
#include "platform/settings.h"
#include "print/printerlist.h"
#include "support/cupsd_fixture.h"
#include "support/qt_text_renderer.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace jobtest;

// A settings file written as a user writes it.
class SettingsText {
public:
    explicit SettingsText(const std::string& text)
    {
        char path[] = "/tmp/mx-settings-XXXXXX";
        const int fd = mkstemp(path);
        if (fd >= 0)
            close(fd);
        m_path = path;
        WriteFile(m_path, text);
        CSettingsStore::Instance().SetFileName(m_path);
    }
    ~SettingsText()
    {
        CSettingsStore::Instance().ResetFileName();
        std::remove(m_path.c_str());
    }

private:
    std::string m_path;
};

class EplFamilySpooler : public CupsdTest {
protected:
    void SetUp() override
    {
        CupsdTest::SetUp();
        mxtest::InstallQtTextRenderer();
    }
};

TEST_F(EplFamilySpooler, DetectedQueuesReceiveTheGoldenLabels)
{
    ASSERT_TRUE(Server()->DeleteAllQueues());
    const int oldTimeout = SetJobConfirmTimeout(20000);
    ByteSink sink;
    SettingsText settings("[Printers]\nepl=11,Intermec,203\n");
    ASSERT_TRUE(Server()->AddRawQueue("epl", sink.Uri()));
    ASSERT_TRUE(Server()->AddRawQueue("raster", sink.Uri()));
    ASSERT_TRUE(Server()->AddQueue("tlp2844", sink.Uri(), PpdPath("eltron_tlp2844.ppd")));
    ASSERT_TRUE(Server()->AddQueue("argox", sink.Uri(), PpdPath("argox_x1000.ppd")));
    ASSERT_TRUE(Server()->AddQueue("postek", sink.Uri(), PpdPath("postek_g3106.ppd")));

    CPrinterList list;
    CheckPrinters(list);
    struct Queue {
        const char* queue;
        int language;  // as detected
        int dpi;
        const char* golden;  // folder of the golden files
        std::vector<NamedLabel> labels;
    };
    const Queue queues[] = {
        {"epl", LanguageEpl, 203, "epl", EplLabels()},
        {"tlp2844", LanguageEpl, 203, "epl", EplLabels()},
        {"argox", LanguageEplArgox, 203, "eplargox", EplArgoxLabels()},
        {"postek", LanguageEplPostek, 300, "eplpostek", EplPostekLabels()},
    };
    size_t jobs = 0;
    for (const Queue& q : queues) {
        SCOPED_TRACE(q.queue);
        const CPrinterInfo* printer = list.FindByName(q.queue);
        ASSERT_NE(printer, nullptr);
        EXPECT_EQ(printer->m_nLanguage, q.language);
        EXPECT_EQ(printer->m_nXDpi, q.dpi);
        // The labels are those of the golden files (named for their own printer).
        for (const NamedLabel& label : q.labels) {
            SCOPED_TRACE(label.name);
            ScopedPrinter as(q.golden == std::string("epl") ? "epl" : q.queue, printer->m_nLanguage, label.dpi);
            CMXDoc doc;
            LabelBuilder b(doc);
            label.build(b);
            CPrnDriver* d = GetPrnDriver(doc);
            ASSERT_NE(d, nullptr);
            ASSERT_EQ(d->BeginPrint(1), 1);
            EXPECT_EQ(d->RunJob(q.queue, 0), RunJobDone);
            d->EndPrint(1);
            ASSERT_TRUE(sink.WaitForDocuments(++jobs));
            EXPECT_EQ(EncodeCommandNotation(sink.Documents().back()),
                      EncodeCommandNotation(ReadFile(GoldenPath(q.golden, label.name, "epl"))));
        }
    }
    EXPECT_EQ(list.FindByName("raster"), nullptr) << "an undeclared raw queue";
    // Raster jobs are bytes of every value: they arrive unchanged as well.
    for (const NamedLabel& label : EscRasterLabels()) {
        SCOPED_TRACE(label.name);
        ScopedPrinter as("raster", LanguageEscRaster, label.dpi);
        CMXDoc doc;
        LabelBuilder b(doc);
        label.build(b);
        CPrnDriver* d = GetPrnDriver(doc);
        ASSERT_NE(dynamic_cast<CPrnDriverEscRaster*>(d), nullptr);
        ASSERT_EQ(d->BeginPrint(1), 1);
        EXPECT_EQ(d->RunJob("raster", 0), RunJobDone);
        d->EndPrint(1);
        ASSERT_TRUE(sink.WaitForDocuments(++jobs));
        EXPECT_EQ(sink.Documents().back(), ReadFile(GoldenPath("escraster", label.name, "esc")));
    }
    SetJobConfirmTimeout(oldTimeout);
}

}  // namespace
