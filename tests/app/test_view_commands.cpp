// The design view's remaining commands on the real designer: arrow-key
// nudges as one undo step, the context menu for each selection state, the
// enabling of the label, database, export and keyboard-order commands, and
// the dialogs they open.
#include "app/contextmenu.h"
#include "app/mxview.h"
#include "dialogs/barcodeexportdlg.h"
#include "dialogs/databasesetupdlg.h"
#include "model/drawbarcode.h"
#include "model/variable.h"
#include "platform/numbers.h"
#include "test_tools_support.h"

#include <QTest>

#include <fstream>

using namespace toolstest;

namespace {

// The items as a compact text: command ids, "-" for separators, popup texts.
std::string Describe(const std::vector<ResMenuItem>& items)
{
    std::string out;
    for (const ResMenuItem& it : items) {
        if (!out.empty())
            out += ' ';
        if (it.kind == ResMenuItem::Separator)
            out += '-';
        else if (it.kind == ResMenuItem::Popup)
            out += "[" + it.text + "]";
        else
            out += std::to_string(it.id);
    }
    return out;
}

CDrawBarcode* AddBarcode(CMXDoc& doc)
{
    auto* b = new CDrawBarcode(CRect(500, 2500, 3000, 3500));
    doc.AddObject(b);
    auto* v = new CVariable("123");
    doc.AddVariable(v);
    b->LinkVariable(v);
    b->Refresh();
    return b;
}

}  // namespace

TEST(ViewCommands, ArrowKeysNudgeTheSelectionAsOneUndoStep)
{
    Designer d;
    ASSERT_TRUE(d.ok);
    CDrawObj* rect = d.Object(0);
    const CRect before = rect->GetNormalizedPosition();
    d.view->SelectDrawObject(rect, false, false);
    d.view->setFocus();
    // Two screen pixels at 100 %: MulDiv(2, 254020, dpi * 100) units.
    const int sx = MulDiv(2, 254020, d.view->DpiX() * 100), sy = MulDiv(2, 254020, d.view->DpiY() * 100);
    if (d.view->DpiX() == 96)
        EXPECT_EQ(sx, 53);
    const int stepsBefore = d.History().GetCount();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(d.view, Qt::Key_Right);
    CRect moved = before;
    moved.OffsetRect(3 * sx, 0);
    EXPECT_EQ(rect->GetNormalizedPosition(), moved);
    EXPECT_EQ(d.History().GetCount(), stepsBefore + 1);
    EXPECT_EQ(d.CurrentStep(), "Move Object");

    struct Case {
        Qt::Key key;
        int dx, dy;
    } cases[] = {{Qt::Key_Left, -sx, 0}, {Qt::Key_Up, 0, -sy}, {Qt::Key_Down, 0, sy}};
    for (const Case& c : cases) {
        const CRect from = rect->GetNormalizedPosition();
        QTest::keyClick(d.view, c.key);
        CRect to = from;
        to.OffsetRect(c.dx, c.dy);
        EXPECT_EQ(rect->GetNormalizedPosition(), to) << c.key;
    }
    // One step for the whole run of nudges; Undo puts the object back.
    EXPECT_EQ(d.History().GetCount(), stepsBefore + 1);
    d.Command(ID_EDIT_UNDO);
    EXPECT_EQ(rect->GetNormalizedPosition(), before);
}

TEST(ViewCommands, ArrowKeysDoNothingInATemplate)
{
    Designer d("fixture.mxt");
    ASSERT_TRUE(d.ok);
    ASSERT_TRUE(d.doc->IsTemplateFile());
    CDrawObj* rect = d.Object(0);
    const CRect before = rect->GetNormalizedPosition();
    d.view->SelectDrawObject(rect, false, false);
    QTest::keyClick(d.view, Qt::Key_Right);
    EXPECT_EQ(rect->GetNormalizedPosition(), before);
    EXPECT_EQ(d.History().GetCount(), 0);
    EXPECT_FALSE(d.Enabled(ID_EDIT_PROPERTY));
}

TEST(ViewCommands, ContextMenuByDocumentAndSelection)
{
    const std::string all =
        "32769 32830 32831 32850 - [&Align] [&Vert And Space] [&Rotate And Layer] [La&yer] - 57635 57634 57637 "
        "57632 57642 32910 - 32770 32813 32811 32812 [Rotate La&bel] - 57872";
    ASSERT_EQ(Describe(LoadResMenu(130).popups.at(0).items), all);
    struct Case {
        const char* name;
        ContextMenuState state;
        std::string items;
    } cases[] = {
        {"nothing selected",
         {false, 0, false},
         "57635 57634 57637 57632 57642 - 32770 32813 32811 32812 [Rotate La&bel] - 57872"},
        {"one rectangle",
         {false, 1, false},
         "32769 32830 32831 32850 - [&Align] [&Vert And Space] [&Rotate And Layer] - 57635 57634 57637 57632 57642 - "
         "32770 32813 32811 32812 [Rotate La&bel] - 57872"},
        {"one barcode",
         {false, 1, true},
         "32769 32830 32831 32850 - [&Align] [&Vert And Space] [&Rotate And Layer] - 57635 57634 57637 57632 57642 "
         "32910 - 32770 32813 32811 32812 [Rotate La&bel] - 57872"},
        {"two objects",
         {false, 2, false},
         "32769 32830 32831 32850 - [&Align] [&Vert And Space] [&Rotate And Layer] - 57635 57634 57637 57632 57642 - "
         "32770 32813 32811 32812 [Rotate La&bel] - 57872"},
        {"template", {true, 1, true}, "[La&yer] 57642 - 32770 32813 32811 32812 [Rotate La&bel] - 57872"},
        {"template, nothing selected",
         {true, 0, false},
         "[La&yer] 57642 - 32770 32813 32811 32812 [Rotate La&bel] - 57872"},
    };
    const std::vector<ResMenuItem> items = LoadResMenu(130).popups.at(0).items;
    for (const Case& c : cases)
        EXPECT_EQ(Describe(TrimContextMenu(items, c.state)), c.items) << c.name;

    // The view reads its own state.
    Designer d;
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(Describe(d.view->ContextMenuItems()), cases[0].items);
    CDrawBarcode* code = AddBarcode(*d.doc);
    d.view->SelectDrawObject(code, false, false);
    EXPECT_EQ(Describe(d.view->ContextMenuItems()), cases[2].items);
}

TEST(ViewCommands, EnablingOfTheLabelDatabaseExportAndOrderCommands)
{
    Designer d;
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(d.Enabled(ID_LABEL_SETUP));
    EXPECT_TRUE(d.Enabled(ID_SETUP_DATABASE));
    EXPECT_FALSE(d.Enabled(kIdDeleteDatabase));  // no data source
    EXPECT_FALSE(d.Enabled(kIdExportBarcode));
    EXPECT_FALSE(d.Enabled(ID_EDIT_PROPERTY));
    EXPECT_FALSE(d.Enabled(ID_FILE_SAVE));  // not modified

    auto* a = new CVariable("a");
    a->m_nKind = SourceKeyboard;
    d.doc->AddVariable(a);
    EXPECT_FALSE(d.Enabled(kIdInputVarOrder));  // one prompted variable
    auto* b = new CVariable("b");
    b->m_nKind = SourceKeyboard;
    d.doc->AddVariable(b);
    EXPECT_TRUE(d.Enabled(kIdInputVarOrder));

    CDrawBarcode* code = AddBarcode(*d.doc);
    d.view->SelectDrawObject(code, false, false);
    EXPECT_TRUE(d.Enabled(kIdExportBarcode));
    EXPECT_TRUE(d.Enabled(ID_EDIT_PROPERTY));
    d.view->SelectDrawObject(d.Object(0), true, false);
    EXPECT_FALSE(d.Enabled(kIdExportBarcode));  // two objects

    // A text data source: Delete Database is there, and deleting is one step.
    std::ofstream(d.box.Path("list.txt"), std::ios::binary) << "code\r\nA\r\n";
    DataSourceBinding& binding = d.doc->GetLabelFormat().m_dataSource;
    binding.kind = 1;
    binding.textFilePath = d.box.Path("list.txt");
    d.doc->OpenDataSource(false);
    ASSERT_EQ(d.doc->GetRecordCount(), 1);
    EXPECT_TRUE(d.Enabled(kIdDeleteDatabase));
    d.Command(kIdDeleteDatabase);
    EXPECT_EQ(d.CurrentStep(), "Delete Database");
    EXPECT_EQ(d.doc->GetRecordCount(), -1);
    EXPECT_FALSE(d.Enabled(kIdDeleteDatabase));
    EXPECT_TRUE(d.Enabled(ID_FILE_SAVE));
    d.Command(ID_EDIT_UNDO);
    EXPECT_EQ(binding.textFilePath, d.box.Path("list.txt"));
    EXPECT_EQ(d.doc->GetRecordCount(), 1);
}

TEST(ViewCommands, DatabaseSetupAndExportOpenTheirDialogs)
{
    Designer d;
    ASSERT_TRUE(d.ok);
    std::vector<std::string> shown;
    ModalDialogRunner old = SetModalDialogRunner([&](QDialog& q) {
        if (qobject_cast<CDatabaseSetupDlg*>(&q))
            shown.push_back("setup");
        else if (qobject_cast<CBarcodeExportDlg*>(&q))
            shown.push_back("export");
        return int(QDialog::Rejected);
    });
    d.Command(ID_SETUP_DATABASE);
    CDrawBarcode* code = AddBarcode(*d.doc);
    d.view->SelectDrawObject(code, false, false);
    d.frame->UpdateCommandUI();
    QTest::keyClick(d.view, Qt::Key_E, Qt::ControlModifier);
    SetModalDialogRunner(old);
    EXPECT_EQ(shown, (std::vector<std::string>{"setup", "export"}));
    EXPECT_EQ(d.History().GetCount(), 0);  // cancelled: no step
}
