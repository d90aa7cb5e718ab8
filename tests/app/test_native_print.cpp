// A label made in the designer with its tools and printed with File > Print
// through a private cupsd: a raw queue that the settings file names as a ZPL
// printer, and a PPD queue whose model name is a ZPL printer's, both receive
// a ZPL job whose barcode reads back after an independent renderer drew it;
// an undeclared raw queue receives nothing, and the user is told why.
#include "app/designer.h"
#include "app/mainframe.h"
#include "app/mxview.h"
#include "app/platformui.h"
#include "app/statics.h"
#include "app_support.h"
#include "drivers/zpl_support.h"
#include "model/drawbarcode.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "print/channel.h"
#include "print/printerlist.h"
#include "res/menus.h"
#include "support/cupsd_fixture.h"
#include "support/zxing_decode.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The designer started on an empty settings file but for the given text,
// with the label File > New makes on the default printer.
struct FreshDesigner {
    mxapptest::Sandbox box;
    std::unique_ptr<CMXDesignerApp> app;
    CMainFrame* frame = nullptr;
    CMXView* view = nullptr;
    CMXDoc* doc = nullptr;
    std::vector<std::string> messages;

    explicit FreshDesigner(const std::string& settingsText)
    {
        CSplashWnd::SetSplashAllowed(false);
        box.Write(CSettingsStore::Instance().FileName(), settingsText);
        CSettingsStore::Instance().SetFileName(CSettingsStore::Instance().FileName());  // read it afresh
        SetMessageBoxHandler([this](const std::string& text, unsigned type, const std::string&) {
            messages.push_back(text);
            return DefaultMessageBoxAnswer(type);
        });
        app = std::make_unique<CMXDesignerApp>();
        if (!app->InitInstance({"-nologo"}) || !app->MainFrame())
            return;
        frame = app->MainFrame();
        frame->resize(1000, 700);
        Command(ID_FILE_NEW);
        QTest::qWait(30);
        view = frame->ActiveView();
        doc = view ? view->GetDocument() : nullptr;
        if (view)
            view->SetZoom(ZoomTyped, nullptr, 100);
    }
    void Command(unsigned id)
    {
        frame->UpdateCommandUI();
        frame->OnCommand(id);
    }
    // Picks a tool and clicks at a label point.
    void Place(unsigned tool, CPoint at)
    {
        Command(tool);
        const CRect r = view->DocRectToDevice(CRect(at.x, at.y, at.x, at.y));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(r.left, r.top));
    }
    // File > Print, answering the Print dialog with its Print button.
    void Print()
    {
        const ModalDialogRunner old = SetModalDialogRunner([](QDialog& d) {
            if (auto* print = d.findChild<QPushButton*>(QStringLiteral("1")))
                QTest::mouseClick(print, Qt::LeftButton);
            return d.result();
        });
        Command(ID_FILE_PRINT);
        SetModalDialogRunner(old);
    }
};

class NativePrintFromTheDesigner : public CupsdTest {
protected:
    void SetUp() override
    {
        CupsdTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(Server()->DeleteAllQueues());
        m_oldTimeout = SetJobConfirmTimeout(20000);
    }
    void TearDown() override
    {
        if (m_oldTimeout)
            SetJobConfirmTimeout(m_oldTimeout);
        MxPrinters().RemoveAll();
    }
    int m_oldTimeout = 0;
};

TEST_F(NativePrintFromTheDesigner, KnownQueuesGetZplAndAnUndeclaredRawQueueNothing)
{
    if (!zpltest::HaveNode())
        GTEST_SKIP() << "node is not installed";
    ByteSink sink;
    // The README's raw queue and entry, a PPD queue named after a ZPL model,
    // and a raw queue the settings file does not name.
    ASSERT_TRUE(Server()->AddRawQueue("LabelZPL", sink.Uri(), {"printer-resolution-default=203dpi"}));
    ASSERT_TRUE(Server()->AddQueue("zebra", sink.Uri(), PpdPath("zebra_105s.ppd")));
    ASSERT_TRUE(Server()->AddRawQueue("undeclared", sink.Uri(), {"printer-resolution-default=203dpi"}));
    const std::string settings = "[Printers]\nLabelZPL=1,Zebra,203\n";

    struct Case {
        const char* queue;
        bool prints;
    } cases[] = {{"LabelZPL", true}, {"zebra", true}, {"undeclared", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        sink.Clear();
        ASSERT_TRUE(Server()->SetDefault(c.queue));
        FreshDesigner d(settings);
        ASSERT_TRUE(d.doc);
        CLabelFormat& f = d.doc->GetLabelFormat();
        ASSERT_EQ(f.m_strPrinterName, c.queue);
        EXPECT_EQ(f.GetSetting(259), "Y") << "a new label prints through the system driver";

        d.Place(ID_TOOL_BARCODE, CPoint(800, 800));
        d.Place(ID_TOOL_TEXT, CPoint(800, 4500));
        ASSERT_EQ(d.doc->GetObjects().size(), 2u);
        auto* code = dynamic_cast<CDrawBarcode*>(d.doc->GetObjectAt(0));
        ASSERT_TRUE(code);
        const std::string data = code->GetDataText(0);
        ASSERT_FALSE(data.empty());
        const std::string text = d.doc->GetObjectAt(1)->GetDataText(0);
        d.messages.clear();
        d.Print();

        if (!c.prints) {
            ASSERT_EQ(d.messages.size(), 1u);
            const std::string& m = d.messages.front();
            EXPECT_NE(m.find("\"undeclared\""), std::string::npos) << m;
            EXPECT_NE(m.find("[Printers]"), std::string::npos) << m;
            EXPECT_NE(m.find("undeclared=1,Zebra,203"), std::string::npos) << m;
            EXPECT_FALSE(sink.WaitForDocuments(1, 1500)) << sink.Bytes().substr(0, 40);
            EXPECT_TRUE(sink.Bytes().empty());
            EXPECT_EQ(f.GetSetting(313), "") << "nothing counted as printed";
            // Nor does the preview offer to print the pages there.
            d.messages.clear();
            d.Command(ID_FILE_PRINT_PREVIEW);
            ASSERT_EQ(d.messages.size(), 1u);
            EXPECT_EQ(d.messages.front(), m);
            EXPECT_TRUE(sink.Bytes().empty());
            continue;
        }
        EXPECT_TRUE(d.messages.empty()) << d.messages.front();
        ASSERT_TRUE(sink.WaitForDocuments(1));
        const std::string job = sink.Documents().front();
        EXPECT_EQ(job.find("%PDF"), std::string::npos);
        ASSERT_NE(job.find("^XA"), std::string::npos) << job.substr(0, 200);
        EXPECT_NE(job.find("^FD" + data), std::string::npos) << job;
        // The text, in an outline face, goes as a graphic the job downloads and recalls.
        EXPECT_NE(job.find("~DG"), std::string::npos) << job;
        EXPECT_NE(job.find("^XG"), std::string::npos) << job;

        const std::vector<QImage> pictures =
            zpltest::Render(job, f.m_nLabelWidth / 100.0, f.m_nLabelHeight / 100.0, 8);
        ASSERT_FALSE(pictures.empty());
        const mxtest::DecodeResult read = mxtest::DecodeImage(pictures.front());
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.text.substr(0, data.size()), data);
        // The text stands where the label has it (8 dots a millimetre).
        const CRect where = d.doc->GetObjectAt(1)->GetNormalizedPosition();
        const QRect dots(where.left * 8 / 100, where.top * 8 / 100, where.Width() * 8 / 100 + 1,
                         where.Height() * 8 / 100 + 1);
        EXPECT_FALSE(zpltest::DarkBounds(pictures.front(), dots).isEmpty()) << text;
    }
}

}  // namespace
