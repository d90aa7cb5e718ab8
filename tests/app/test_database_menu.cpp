// The Database menu of the designer: its commands follow the active
// document's records (enabled by the record count and the current record)
// and move the current record.
#include "app/designer.h"
#include "app/mainframe.h"
#include "app/platformui.h"
#include "app/statics.h"
#include "app_support.h"
#include "model/document.h"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

using namespace mxapptest;

TEST(DesignerDatabaseMenu, CommandsFollowTheRecords)
{
    Sandbox box;
    CSplashWnd::SetSplashAllowed(false);
    const std::string file = box.Path("fixture.mxd");
    ASSERT_TRUE(WriteFixtureDocument(file));
    std::ofstream(box.Path("records.txt"), std::ios::binary) << "code\r\nA\r\nB\r\nC\r\n";
    auto app = std::make_unique<CMXDesignerApp>();
    ASSERT_TRUE(app->InitInstance({"-nologo", file}));
    CMainFrame* frame = app->MainFrame();
    CMXDoc* doc = frame->ActiveChild()->Document();
    DataSourceBinding& b = doc->GetLabelFormat().m_dataSource;
    b.kind = 1;
    b.textFilePath = box.Path("records.txt");
    b.textOptions = "0\n0\n0\n,\n";
    doc->OpenDataSource(false);
    ASSERT_EQ(doc->GetRecordCount(), 3);
    frame->UpdateCommandUI();

    auto enabled = [&](unsigned c) { return frame->Action(c)->isEnabled(); };
    EXPECT_TRUE(enabled(32900));   // Search Record
    EXPECT_FALSE(enabled(32901));  // Move First
    EXPECT_FALSE(enabled(32902));  // Move Prev
    EXPECT_TRUE(enabled(32903));   // Move Next
    EXPECT_TRUE(enabled(32904));   // Move Last
    EXPECT_TRUE(enabled(32906));   // Refresh
    frame->OnCommand(32904);
    EXPECT_EQ(doc->GetLabelFormat().m_nStartRecord, 3);
    EXPECT_TRUE(enabled(32901));
    EXPECT_FALSE(enabled(32903));
    frame->OnCommand(32902);
    EXPECT_EQ(doc->GetLabelFormat().m_nStartRecord, 2);
    frame->OnCommand(32906);
    EXPECT_EQ(doc->GetRecordCount(), 3);
    EXPECT_EQ(doc->GetLabelFormat().m_nStartRecord, 2);

    doc->CloseDataSource();
    frame->UpdateCommandUI();
    for (unsigned c : {32900u, 32901u, 32902u, 32903u, 32904u, 32906u})
        EXPECT_FALSE(enabled(c)) << c;
}
