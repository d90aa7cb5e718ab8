// Options > System Config in the running designer: the languages offered
// (the packs that pass the version test), the switch to German and back that
// retitles the menus and the dialogs that are open, the unit switch that
// shows the open label's lengths in inches, the settings written, and the
// output-file rule of the Print page.
#include "dialogs/optionprintpage.h"
#include "dialogs/simpleprintdlg.h"
#include "dialogs/systemconfigsheet.h"
#include "platform/settings.h"
#include "res/menus.h"
#include "res/strings.h"
#include "test_tools_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>

#include <functional>

using namespace toolstest;

namespace {

CPageBase* PageOf(CSheetBase& sheet, unsigned dialogId)
{
    for (int i = 0; i < sheet.PageCount(); ++i)
        if (sheet.Page(i)->DialogId() == dialogId)
            return sheet.Page(i);
    return nullptr;
}

// Runs Options > System Config, answering the sheet (OK unless the answer cancels).
void SystemConfig(Designer& d, const std::function<void(CSheetBase&)>& answer, bool ok = true)
{
    const ModalDialogRunner old = SetModalDialogRunner([&](QDialog& dlg) {
        auto* sheet = qobject_cast<CSystemConfigSheet*>(&dlg);
        if (!sheet)
            return int(QDialog::Rejected);
        EXPECT_EQ(sheet->windowTitle().toStdString(), LoadResString(14008));
        answer(*sheet);
        qobject_cast<QPushButton*>(sheet->Control(ok ? DialogIds::OK : DialogIds::Cancel))->click();
        return dlg.result();
    });
    d.Command(ID_SYSTEM_CONFIG);
    SetModalDialogRunner(old);
}

std::vector<std::string> MenuTitles(CMainFrame* frame)
{
    std::vector<std::string> out;
    for (QAction* a : frame->menuBar()->actions())
        out.push_back(a->text().toStdString());
    return out;
}

std::string SettingsText()
{
    CSettingsStore::Instance().Flush();
    QFile f(QString::fromStdString(CSettingsStore::Instance().FileName()));
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

TEST(SystemConfig, LanguageSwitchRetitlesMenusAndOpenDialogs)
{
    Designer d;
    ASSERT_TRUE(d.ok);
    // German passes the version test, French has another version, the rest have no pack.
    QFile::copy(QString::fromStdString(mxapptest::TestDataPath("MxResDeu.lng")),
                QString::fromStdString(d.box.ProgramDir() + "MxResDeu.lng"));
    d.box.Write(d.box.ProgramDir() + "MxResFra.lng", "[Version]\nFileVersion=2.15.0.1327\n[Strings]\n57345=Prêt\n");
    CPrnSimplePrintDlg open(d.frame);  // a dialog that is open while the language changes
    open.show();
    ASSERT_EQ(open.windowTitle().toStdString(), "Simple Print");

    std::vector<std::pair<int, std::string>> offered;
    SystemConfig(d, [&](CSheetBase& s) {
        EXPECT_TRUE(s.Control(DialogIds::Apply)->isHidden());
        ASSERT_EQ(s.PageCount(), 2);
        EXPECT_EQ(s.Page(0)->DialogId(), 218u);
        EXPECT_EQ(s.Page(1)->DialogId(), 237u);
        auto* list = PageOf(s, 218)->FindControl<QComboBox>(2300);
        for (int i = 0; i < list->count(); ++i)
            offered.emplace_back(list->itemData(i).toInt(), list->itemText(i).toStdString());
        EXPECT_EQ(list->currentData().toInt(), 2);
        list->setCurrentIndex(list->findData(4));
    });
    EXPECT_EQ(offered, (std::vector<std::pair<int, std::string>>{{2, "English"}, {4, "German"}}));
    EXPECT_EQ(d.app->m_nLanguage, 4);
    EXPECT_EQ(MenuTitles(d.frame).front(), "&Datei");
    EXPECT_EQ(open.windowTitle().toStdString(), "Einfachdruck");
    EXPECT_EQ(qobject_cast<QPushButton*>(open.Control(DialogIds::OK))->text().toStdString(), "&Drucken");
    EXPECT_NE(SettingsText().find("LanguageID=4"), std::string::npos);

    // And back: the sheet itself speaks German now, English stays offered.
    SystemConfig(d, [&](CSheetBase& s) {
        EXPECT_EQ(s.windowTitle().toStdString(), "Systemkonfiguration");
        EXPECT_EQ(s.Tabs()->tabText(0).toStdString(), "Optionen");
        auto* list = PageOf(s, 218)->FindControl<QComboBox>(2300);
        EXPECT_EQ(list->currentData().toInt(), 4);
        list->setCurrentIndex(list->findData(2));
    });
    EXPECT_EQ(d.app->m_nLanguage, 2);
    EXPECT_EQ(MenuTitles(d.frame).front(), "&File");
    EXPECT_EQ(open.windowTitle().toStdString(), "Simple Print");
    EXPECT_EQ(qobject_cast<QPushButton*>(open.Control(DialogIds::OK))->text().toStdString(), "&Print");
}

TEST(SystemConfig, UnitSwitchShowsTheOpenLabelInInchesAndTheFlagsAreWritten)
{
    Designer d;
    ASSERT_TRUE(d.ok);
    d.frame->StatusBar()->UpdatePanes();
    auto labelPane = [&d] {
        for (int i = 1; i <= 5; ++i)
            if (CStatusPane* p = d.frame->StatusBar()->Pane(i); p && p->PaneText().find(" * ") != std::string::npos)
                return p->PaneText();
        return std::string();
    };
    EXPECT_NE(labelPane().find("60.00 * 40.00 mm"), std::string::npos) << labelPane();

    // Cancel changes nothing.
    SystemConfig(d, [](CSheetBase& s) { PageOf(s, 218)->FindControl<QComboBox>(2305)->setCurrentIndex(1); }, false);
    EXPECT_EQ(d.app->m_nUnit, 0);

    SystemConfig(d, [](CSheetBase& s) {
        auto* unit = PageOf(s, 218)->FindControl<QComboBox>(2305);
        EXPECT_EQ(unit->itemText(0).toStdString(), "Millimeter");
        EXPECT_EQ(unit->itemText(1).toStdString(), "Inch");
        unit->setCurrentIndex(1);
        PageOf(s, 218)->FindControl<QCheckBox>(2302)->click();
        PageOf(s, 218)->FindControl<QCheckBox>(2304)->click();
        PageOf(s, 237)->FindControl<QCheckBox>(2321)->click();
        PageOf(s, 237)->FindControl<QCheckBox>(2320)->click();
    });
    EXPECT_EQ(d.app->m_nUnit, 1);
    d.frame->StatusBar()->UpdatePanes();
    // 60 x 40 mm at 25.402 mm to the inch.
    EXPECT_NE(labelPane().find("2.36 * 1.57 in"), std::string::npos) << labelPane();
    EXPECT_EQ(d.app->m_bPrintNoprintObjects, 1);
    EXPECT_EQ(d.app->m_bSPrintDlg, 1);
    EXPECT_EQ(d.app->m_bPrintOnly, 1);
    EXPECT_NE(d.frame->windowTitle().toStdString().find(LoadResString(10026)), std::string::npos)
        << d.frame->windowTitle().toStdString();
    const std::string ini = SettingsText();
    for (const char* line : {"Unit=1", "EnableScript=1", "SPrintDlg=1", "PrintOnly=1", "SetOutFileOnPrint=0"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;
    // Printing non-print objects is kept for the run only.
    EXPECT_EQ(ini.find("PrintNoprint"), std::string::npos) << ini;
}

TEST(SystemConfig, OutputFileNameFollowsTheAskBox)
{
    Designer d;
    ASSERT_TRUE(d.ok);
    ASSERT_TRUE(WriteProfileString("Settings", "OutFileName", "/tmp/labels.txt"));
    SystemConfig(d, [](CSheetBase& s) {
        CPageBase* p = PageOf(s, 237);
        auto* file = p->FindControl<QLineEdit>(2323);
        EXPECT_EQ(file->text().toStdString(), "/tmp/labels.txt");
        EXPECT_TRUE(file->isEnabled());
        file->setText("/tmp/other.txt");
    });
    EXPECT_EQ(GetProfileString("Settings", "OutFileName"), "/tmp/other.txt");

    // Asking for the file empties and disables the name; OK leaves the stored one.
    SystemConfig(d, [](CSheetBase& s) {
        CPageBase* p = PageOf(s, 237);
        p->FindControl<QCheckBox>(2322)->click();
        auto* file = p->FindControl<QLineEdit>(2323);
        EXPECT_TRUE(file->text().isEmpty());
        EXPECT_FALSE(file->isEnabled());
        EXPECT_FALSE(p->Control(2324)->isEnabled());
    });
    EXPECT_EQ(d.app->m_bSetOutFileOnPrint, 1);
    EXPECT_EQ(GetProfileString("Settings", "OutFileName"), "/tmp/other.txt");
}

}  // namespace
