// Select Label over a paper library of its own: which groups a printer
// lists, the group chosen first, the paper texts, and a printer for which no
// group qualifies (the working format stays as it was).
#include "dialogs/labelpapers.h"
#include "dialogs/selectlabeldlg.h"
#include "model/mxapp.h"
#include "print/printerlist.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

namespace {

void EnsureApplication()
{
    // Any application object already made in this process is used as it is, since Qt allows only
    // one at a time.
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_mx_dialogs";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

// A library held in memory. Groups() hands out the member itself, so a test changes what later
// dialogs list by assigning `groups`. Saving reports success and writes nothing.
class Library : public LabelPaperLibrary {
public:
    std::vector<LabelPaperGroup> groups;
    LabelPaperGroup user;
    const std::vector<LabelPaperGroup>& Groups() const override { return groups; }
    LabelPaperGroup& UserGroup() override { return user; }
    bool SaveUserGroup() override { return true; }
};

// Each line is "name=numbers". A line that does not parse fails the test but does not stop it.
LabelPaperGroup Group(const char* name, std::initializer_list<const char*> lines)
{
    LabelPaperGroup g;
    g.m_strName = name;
    for (const char* line : lines) {
        CLabelPaper p;
        EXPECT_TRUE(p.Parse(line)) << line;
        g.AddPaper(p);
    }
    return g;
}

QStringList Rows(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

TEST(SelectLabel, GroupsFollowThePrinterAndThePreferredGroupComesFirst)
{
    EnsureApplication();
    // With the printer list empty, "Not here" matches no printer, so the language and the printing
    // flag set on the dialog decide the groups.
    MxPrinters().RemoveAll();
    Library lib;
    // The first number separates the papers: 0 in the sheet lines, 1 in the roll lines. The middle
    // group has one of each, so it qualifies in every case below, with "Q sheet" or "Q roll" as
    // its first fitting paper.
    lib.groups = {
        Group("Sheets", {"Sheet A=0,256,104,27,50,25,2,1,2,0,1,1,1,0,0,0,0"}),
        Group("Quillmere Label", {"Q sheet=0,256,210,297,70,30,3,9,0,0,0,0,0,0,0,0,0", "Q roll=1,104,75,1,2,3,1"}),
        Group("Rolls", {"R roll=1,60,40,1,2,3,1"})};
    // `lib` is a local, so the former library is put back at the end of the test.
    LabelPaperLibrary* old = SetLabelPaperLibrary(&lib);
    // Language 1 lists rolls, but with Windows printing on it gets the same groups as language 0.
    struct Case {
        int language;
        bool windowsPrinting;
        QStringList groups;
        const char* first;
    } cases[] = {
        {0, false, {"Sheets", "Quillmere Label"}, "Q sheet"},
        {1, false, {"Quillmere Label", "Rolls"}, "Q roll"},
        {1, true, {"Sheets", "Quillmere Label"}, "Q sheet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        CSelectLabelDlg dlg;
        dlg.m_labelFormat.m_strPrinterName = "Not here";
        dlg.m_labelFormat.m_nPrinterLanguage = c.language;
        dlg.m_bWindowsPrinting = c.windowsPrinting;
        // The format and the flag are set first, because the lists are filled from them here.
        dlg.OnInitDialog();
        EXPECT_EQ(Rows(dlg.FindControl<QListWidget>(2121)), c.groups);
        // The preferred group is selected where it stands, even as second row; the order of the
        // list does not change.
        EXPECT_EQ(dlg.FindControl<QListWidget>(2121)->currentItem()->text(), "Quillmere Label");
        EXPECT_EQ(dlg.m_labelFormat.m_strLabelName, c.first);
        EXPECT_EQ(dlg.m_labelFormat.m_strPrinterName, "Not here");
        EXPECT_EQ(dlg.m_labelFormat.GetSetting(259), c.windowsPrinting ? "Y" : "");
    }
    // The paper texts: page lengths trimmed, label lengths with two decimals.
    CSelectLabelDlg dlg;
    dlg.m_labelFormat.m_nPrinterLanguage = 0;
    dlg.OnInitDialog();
    // Changing the row runs the dialog's selection handler at once, which takes the group's first
    // paper into the format.
    dlg.FindControl<QListWidget>(2121)->setCurrentRow(0);
    EXPECT_EQ(dlg.m_labelFormat.m_strLabelName, "Sheet A");
    // The format counts in 0.01 mm, so the 50 of the paper line becomes 5000.
    EXPECT_EQ(dlg.m_labelFormat.m_nLabelWidth, 5000);
    EXPECT_EQ(dlg.FindControl<QLabel>(2123)->text(), "Paper:  104 mm X  27 mm");
    EXPECT_EQ(dlg.FindControl<QLabel>(2124)->text(), "Label:  50.00 mm X 25.00 mm");
    dlg.FindControl<QListWidget>(2121)->setCurrentRow(1);
    EXPECT_EQ(dlg.m_labelFormat.m_strLabelName, "Q sheet");

    // No group for a roll printer: nothing listed, the format untouched.
    lib.groups = {Group("Sheets", {"Sheet A=0,256,104,27,50,25,2,1,2,0,1,1,1,0,0,0,0"})};
    CSelectLabelDlg none;
    // The name and width set here match no paper in the library, so any write to the format would
    // show.
    none.m_labelFormat.m_nPrinterLanguage = 1;
    none.m_labelFormat.m_strLabelName = "kept";
    none.m_labelFormat.m_nLabelWidth = 1234;
    none.OnInitDialog();
    EXPECT_EQ(none.FindControl<QListWidget>(2121)->count(), 0);
    EXPECT_EQ(none.m_labelFormat.m_strLabelName, "kept");
    EXPECT_EQ(none.m_labelFormat.m_nLabelWidth, 1234);
    SetLabelPaperLibrary(old);
}

}  // namespace
