// What a new user sees of the main window: File > New every time, the title,
// menu pictures and check marks, the readout panes' widths, keyboard
// shortcuts before and after the menus are rebuilt, the Window menu's list,
// the splash and the stand-by printer's name under other code pages.
#include "app/platformui.h"
#include "model/mxapp.h"
#include "platform/codepage.h"
#include "print/catalogue_support.h"
#include "print/printerlist.h"
#include "res/menus.h"
#include "res/strings.h"
#include "test_tools_support.h"

#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>

#include <map>
#include <set>

using namespace toolstest;

namespace {

int LabelWindows(CMainFrame* frame)
{
    int n = 0;
    for (QMdiSubWindow* w : frame->MdiArea()->subWindowList())
        if (auto* c = qobject_cast<CChildFrame*>(w); c && c->Document())
            ++n;
    return n;
}

// Every action of the menu bar, its submenus included.
void MenuActions(QMenu* menu, std::vector<QAction*>& out)
{
    for (QAction* a : menu->actions()) {
        if (a->menu())
            MenuActions(a->menu(), out);
        else if (!a->isSeparator())
            out.push_back(a);
    }
}
std::vector<QAction*> MenuActions(CMainFrame* frame)
{
    std::vector<QAction*> out;
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu())
            MenuActions(top->menu(), out);
    return out;
}

// Two enabled actions of one window with the same key make the key do nothing.
void ExpectNoAmbiguousShortcut(CMainFrame* frame)
{
    std::map<QString, std::vector<QString>> owners;
    for (QAction* a : frame->findChildren<QAction*>()) {
        if (!a->isEnabled() || a->shortcutContext() == Qt::WidgetShortcut)
            continue;
        for (const QKeySequence& k : a->shortcuts())
            owners[k.toString()].push_back(a->objectName() + "/" + a->text());
    }
    for (const auto& [key, list] : owners)
        EXPECT_EQ(list.size(), 1u) << key.toStdString() << ": " << QStringList(list.begin(), list.end()).join(", ").toStdString();
}

}  // namespace

TEST(FrameGui, EveryFileNewMakesALabel)
{
    Designer d;
    ASSERT_TRUE(d.ok);
    const int before = LabelWindows(d.frame);
    std::set<std::string> titles;
    for (int i = 1; i <= 3; ++i) {
        d.Command(ID_FILE_NEW);
        ASSERT_EQ(LabelWindows(d.frame), before + i) << "New number " << i;
        CMXDoc* doc = d.frame->ActiveView()->GetDocument();
        titles.insert(doc->GetTitle());
        EXPECT_GT(doc->GetLabelFormat().m_nLabelWidth, 0);
        EXPECT_EQ(doc->GetLabelFormat().GetSetting(259), "Y");
    }
    EXPECT_EQ(titles.size(), 3u);
}

TEST(FrameGui, TheTitleNamesTheProgramOnce)
{
    Designer d;
    ASSERT_TRUE(d.ok);
    const QString program = QString::fromLatin1(kAppDisplayTitle);
    const QString title = d.frame->windowTitle();
    EXPECT_TRUE(title.startsWith(program + " 2.15 - ")) << title.toStdString();
    EXPECT_EQ(title.count(program), 1) << title.toStdString();
    // The platform adds the application's display name to every title when
    // one is set; the designer sets none.
    EXPECT_NE(QGuiApplication::applicationDisplayName(), program);
}

TEST(FrameGui, MenuItemsWithoutAPictureShowNoPlaceholderAndBarTogglesACheckMark)
{
    Designer d;
    ASSERT_TRUE(d.ok);
    int pictured = 0, plain = 0;
    for (QAction* a : MenuActions(d.frame)) {
        const unsigned id = a->data().toUInt();
        if (!id)
            continue;  // recent files and the window list
        const bool picture = !CommandIcon(id).isNull();
        EXPECT_EQ(!a->icon().isNull(), picture) << a->text().toStdString();
        (picture ? pictured : plain)++;
    }
    EXPECT_GT(pictured, 10);
    EXPECT_GT(plain, 10);
    // Every toolbar button has its picture.
    for (QToolBar* bar : d.frame->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && a->data().toUInt())
                EXPECT_FALSE(a->icon().isNull()) << a->data().toUInt();
    for (unsigned bar : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_ALIGN_BAR, ID_VIEW_FORMAT_BAR, ID_VIEW_DATABASE_BAR}) {
        QAction* a = d.frame->Action(bar);
        ASSERT_TRUE(a);
        EXPECT_TRUE(a->isCheckable());
        EXPECT_TRUE(a->icon().isNull() || !a->isIconVisibleInMenu()) << bar;
    }
    EXPECT_TRUE(d.frame->Action(ID_VIEW_TOOLBAR)->isChecked());
}

TEST(FrameGui, ReadoutPanesHoldTheirTextsInEitherUnit)
{
    Designer d;
    ASSERT_TRUE(d.ok);
    d.Command(ID_EDIT_SELECT_ALL);
    const int avg = d.app->m_nAvgCharWidth > 0 ? d.app->m_nAvgCharWidth : 6;
    for (int unit : {0, 1}) {
        SCOPED_TRACE(unit);
        MxApp().m_nUnit = unit;
        std::map<int, int> widths;
        for (CPoint p : {CPoint(100, 100), CPoint(5900, 3900), CPoint(-900, -700)}) {
            d.Move(d.At(p));
            for (int pane : {4, 5}) {
                CStatusPane* w = d.frame->StatusBar()->Pane(pane);
                const std::string text = w->PaneText();
                ASSERT_FALSE(text.empty());
                EXPECT_NE(text.find(CMXApp::GetUnitName()), std::string::npos) << text;
                const int needed = QFontMetrics(w->font()).horizontalAdvance(ToUi(text)) + avg + 18;
                EXPECT_GE(w->width(), needed) << text;
                // Sized for the widest text of the unit: it does not jump as the pointer moves.
                if (widths.count(pane))
                    EXPECT_EQ(w->width(), widths[pane]) << text;
                widths[pane] = w->width();
            }
        }
    }
    MxApp().m_nUnit = 0;
}

TEST(FrameGui, ShortcutsStayUniqueAndShownAfterMenuRebuilds)
{
    Designer d;
    ASSERT_TRUE(d.ok);
    std::map<unsigned, QKeySequence> first;
    for (const ResAccelerator& a : LoadResAccelerators(128))
        if (!first.count(a.command))
            first[a.command] = QKeySequence(QString::fromLatin1(a.key.c_str()));
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        d.frame->UpdateCommandUI();
        ExpectNoAmbiguousShortcut(d.frame);
        for (QAction* a : MenuActions(d.frame)) {
            const unsigned id = a->data().toUInt();
            if (first.count(id)) {
                EXPECT_TRUE(a->shortcuts().contains(first[id])) << a->text().toStdString();
                EXPECT_TRUE(a->isShortcutVisibleInContextMenu()) << a->text().toStdString();
            }
        }
    };
    check("at start");
    d.Command(ID_WINDOW_NEW);  // a second window of the label
    check("with a second window");
    d.frame->LoadMenus();
    check("after a rebuild");
    QFile::copy(QString::fromStdString(mxapptest::TestDataPath("MxResDeu.lng")),
                QString::fromStdString(d.box.ProgramDir() + "MxResDeu.lng"));
    ASSERT_TRUE(d.frame->SwitchLanguage(4));
    check("in German");
    ASSERT_TRUE(d.frame->SwitchLanguage(2));
    check("back in English");

    // Ctrl+W closes the active window.
    const int before = LabelWindows(d.frame);
    d.frame->activateWindow();
    QApplication::setActiveWindow(d.frame);
    QTest::keyClick(d.frame->ActiveView(), Qt::Key_W, Qt::ControlModifier);
    QTest::qWait(20);
    EXPECT_EQ(LabelWindows(d.frame), before - 1);
}

TEST(FrameGui, TheWindowMenuListsAndSwitchesWindows)
{
    Designer d;
    ASSERT_TRUE(d.ok);
    d.Command(ID_FILE_NEW);
    d.Command(ID_FILE_NEW);
    ASSERT_EQ(LabelWindows(d.frame), 3);
    QMenu* menu = d.frame->PopupOf("&Window");
    ASSERT_TRUE(menu);
    emit menu->aboutToShow();
    std::vector<QAction*> list;
    for (QAction* a : menu->actions())
        if (a->text().startsWith('&') && a->text().size() > 2 && a->text()[1].isDigit())
            list.push_back(a);
    ASSERT_EQ(list.size(), 3u);
    const QList<QMdiSubWindow*> windows = d.frame->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->text(), QStringLiteral("&%1 ").arg(i + 1) + windows[int(i)]->windowTitle());
        EXPECT_EQ(list[i]->isChecked(), i == 2) << "the window made last is active";
    }
    list[0]->trigger();
    EXPECT_EQ(d.frame->MdiArea()->activeSubWindow(), windows[0]);
    EXPECT_EQ(d.frame->ActiveView(), qobject_cast<CChildFrame*>(windows[0])->View());
    emit menu->aboutToShow();  // the list follows: still three entries, the first checked
    int entries = 0;
    for (QAction* a : menu->actions())
        if (a->isCheckable() && a->text().startsWith('&') && a->text()[1].isDigit()) {
            ++entries;
            EXPECT_EQ(a->isChecked(), a->text().startsWith("&1 "));
        }
    EXPECT_EQ(entries, 3);
}

TEST(FrameGui, ASplashTheUserNeverSawTakesNoKey)
{
    Designer d;
    ASSERT_TRUE(d.ok);
    CSplashWnd::SetSplashAllowed(true);
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Seen: the first press only hides it.
    CSplashWnd::ShowSplash(d.frame);
    ASSERT_TRUE(CSplashWnd::Current());
    CSplashWnd::Current()->repaint();
    EXPECT_TRUE(CSplashWnd::FilterStartupInput(&ret));
    EXPECT_FALSE(CSplashWnd::Current());
    EXPECT_FALSE(CSplashWnd::FilterStartupInput(&ret));
    // Behind the start-up's no-printer warning, or never shown by the window
    // system: the Return is the warning's; the press still ends the splash.
    for (const bool warning : {true, false}) {
        SCOPED_TRACE(warning ? "under a message box" : "not shown");
        CSplashWnd::ShowSplash(d.frame);
        ASSERT_TRUE(CSplashWnd::Current());
        CSplashWnd::Current()->repaint();
        QMessageBox box(QMessageBox::Warning, "w", "no printer", QMessageBox::Ok, d.frame);
        if (warning)
            box.open();
        else
            CSplashWnd::Current()->hide();
        EXPECT_FALSE(CSplashWnd::FilterStartupInput(&ret));
        EXPECT_FALSE(CSplashWnd::Current());
        box.close();
    }
    CSplashWnd::SetSplashAllowed(false);
}

// With no printer the catalogue's stand-by entry is named in the system code
// page where it can be, else in UTF-8; the status pane and the Print dialog
// show the name itself either way.
TEST(FrameGui, TheStandbyPrinterReadsAsItselfUnderCodePages1252And936)
{
    const QString standby = QString::fromUtf8("\xE6\x9C\xAA\xE5\xAE\x89\xE8\xA3\x85");
    const int oldCp = GetSystemCodePage();
    for (int cp : {1252, 936}) {
        SCOPED_TRACE(cp);
        SetSystemCodePage(cp);
        FakeSpooler none;  // no queue at all
        Designer d;
        ASSERT_TRUE(d.ok);
        ASSERT_TRUE(MxPrinters().m_bNoPrinterInstalled);
        d.Command(ID_FILE_NEW);
        CMXDoc* doc = d.frame->ActiveView()->GetDocument();
        const std::string stored = doc->GetLabelFormat().m_strPrinterName;
        EXPECT_EQ(stored, StandbyPrinterName());
        if (cp == 936)
            EXPECT_EQ(stored, "\xCE\xB4\xB0\xB2\xD7\xB0");  // the same characters in GBK
        EXPECT_EQ(CatalogueTextToUi(stored), standby);
        d.frame->StatusBar()->UpdatePanes();
        CStatusPane* pane = d.frame->StatusBar()->Pane(1);
        const QString shown = CatalogueTextToUi(pane->PaneText());
        EXPECT_TRUE(shown.startsWith(standby + " (")) << shown.toStdString();
        EXPECT_GE(pane->width(), QFontMetrics(pane->font()).horizontalAdvance(shown));
        // The Print dialog names the printer too.
        QStringList labels;
        const ModalDialogRunner old = SetModalDialogRunner([&labels](QDialog& dlg) {
            for (QLabel* l : dlg.findChildren<QLabel*>())
                labels << l->text();
            return int(QDialog::Rejected);
        });
        d.Command(ID_FILE_PRINT);
        SetModalDialogRunner(old);
        EXPECT_TRUE(labels.contains(standby)) << labels.join(" | ").toStdString();
        MxPrinters().RemoveAll();
    }
    SetSystemCodePage(oldCp);
}
