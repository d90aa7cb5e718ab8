// More of the designer: File > Open, the remark at open, the drawn label
// with rotation and hole, settings defaults, the language of the system,
// fonts, the splash, help commands, closing, and the installed files.
#include "app/designer.h"
#include "app/instance.h"
#include "app/mainframe.h"
#include "app/platformui.h"
#include "app/statics.h"
#include "app_support.h"
#include "barcode/engine.h"
#include "model/document.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "res/strings.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace mxapptest;

namespace {

// A designer started without a file (the first new label of the run is made).
struct Designer {
    // Declared first, so it is set up before the application and torn down after it; the tests
    // take their scratch paths from it.
    Sandbox box;
    std::unique_ptr<CMXDesignerApp> app;
    std::vector<std::string> messages;
    // Builds and starts the application with its dialogs answered by the fixture. The handler is
    // installed before InitInstance, so a message box raised during start is recorded too and does
    // not wait for a user.
    Designer()
    {
        // A nonzero answer is returned as the button pressed, while 0 falls back to the default
        // for that box type. The field is read at the time of the call, so a test can change it
        // midway, for example IDCANCEL for one close and IDNO for the next. The lambda holds this,
        // so the fixture must stay where it was built.
        SetMessageBoxHandler([this](const std::string& text, unsigned type, const std::string&) {
            messages.push_back(text);
            return answer ? answer : DefaultMessageBoxAnswer(type);
        });
        // The flag is static and has to be off before the start below; the splash tests that use
        // this fixture switch it on again themselves.
        CSplashWnd::SetSplashAllowed(false);
        app = std::make_unique<CMXDesignerApp>();
        // The result is kept in a field because a fatal gtest assertion cannot be used in a
        // constructor; tests assert started as their first step.
        started = app->InitInstance({"-nologo"});
        // The view tests render the viewport and read pixels at computed positions, so the window
        // needs a known size that leaves room for them.
        app->MainFrame()->resize(900, 650);
    }
    // Choosers set by a test may capture its locals by reference, so the last one is replaced by
    // an empty function before the test is over.
    ~Designer() { SetOpenFileChooser({}); }
    bool started = false;
    // 0 means no override. The initializer runs before the constructor body, so the handler can
    // already read it during start.
    int answer = 0;
};

// Saves a label that no application owns: a local document is changed by the callback and written
// to the path. Only the file remains on return, so a test that then opens it goes through real
// loading. The result is that of the save, and callers assert it.
bool WriteDocument(const std::string& path, const std::function<void(CMXDoc&)>& edit)
{
    CMXDoc doc;
    edit(doc);
    return doc.OnSaveDocument(path);
}

}  // namespace

TEST(DesignerOpen, FiltersAndSeveralFiles)
{
    Designer d;
    ASSERT_TRUE(d.started);
    // The start has already made a new label, so the counts below are relative to this one.
    const size_t before = d.app->Documents().size();
    const std::string a = d.box.Path("a.mxd"), b = d.box.Path("b.mxt");
    ASSERT_TRUE(WriteFixtureDocument(a));
    ASSERT_TRUE(WriteFixtureDocument(b));
    QStringList seenFilters;
    int seenSelected = -1;
    // Takes the place of the file dialog: it records what the dialog would offer and returns four
    // paths, of which the last repeats the first.
    SetOpenFileChooser([&](const QString& title, const QStringList& filters, int selected) {
        EXPECT_EQ(title, QStringLiteral("Open"));
        seenFilters = filters;
        seenSelected = selected;
        return QStringList{QString::fromStdString(a), QString::fromStdString(b),
                           QString::fromStdString(TestDataPath("sample.mxd")), QString::fromStdString(a)};
    });
    d.app->OnFileOpen();
    EXPECT_EQ(seenFilters, (QStringList{QStringLiteral("Kestrune Document (*.mxd) (*.mxd)"),
                                        QStringLiteral("Label Template File(*.mxt) (*.mxt)"),
                                        QStringLiteral("All Files (*.*) (*.*)")}));
    // The index counts from 0, so the document filter is the one preselected.
    EXPECT_EQ(seenSelected, 0);
    // Three files, one of them twice: the second time it is only activated.
    ASSERT_EQ(d.app->Documents().size(), before + 3);
    // Documents are kept in the order they were opened: a at before, b at before + 1 and the
    // sample at before + 2.
    EXPECT_EQ(d.app->Documents()[before + 2]->GetLabelFormat().m_nLabelWidth, 10000);  // the shipped sample
    EXPECT_EQ(d.app->MainFrame()->MdiArea()->subWindowList().size(), qsizetype(before + 3));
    // The repeated path came last, so the window of a is in front although it was opened first.
    EXPECT_EQ(d.app->MainFrame()->ActiveChild()->Document()->GetPathName(),
              QFileInfo(QString::fromStdString(a)).absoluteFilePath().toStdString());
    // Cancel opens nothing.
    SetOpenFileChooser([](const QString&, const QStringList&, int) { return QStringList(); });
    d.app->OnFileOpen();
    EXPECT_EQ(d.app->Documents().size(), before + 3);
    // Seven fields separated by newlines. The first is empty, which is why the string begins with
    // a newline; dropping it would shift the others by one.
    EXPECT_EQ(CMXDesignerApp::DocumentString(),
              "\nNewLabel\nNewLabel\nKestrune Document (*.mxd)\n.mxd\nKestrune.Document\nKestrune Document");
}

TEST(DesignerOpen, RemarkShownWhenTheLabelAsks)
{
    Designer d;
    ASSERT_TRUE(d.started);
    const std::string path = d.box.Path("memo.mxd");
    // The leading Y is a flag and not part of the text: the dialog shows "hello" with its box
    // checked, and the edited text is stored as "Ychanged" with the flag in front again.
    ASSERT_TRUE(WriteDocument(path, [](CMXDoc& doc) { doc.GetLabelFormat().m_strMemo = "Yhello"; }));
    int shown = 0;
    // Dialogs of another type are rejected and not counted, so shown counts remark dialogs alone.
    SetModalDialogRunner([&shown](QDialog& dlg) {
        auto* remark = dynamic_cast<CLabelRemarkDlg*>(&dlg);
        if (!remark)
            return int(QDialog::Rejected);
        ++shown;
        EXPECT_TRUE(remark->ShowBox()->isChecked());
        EXPECT_EQ(remark->RemarkEdit()->toPlainText(), QStringLiteral("hello"));
        remark->RemarkEdit()->setPlainText(QStringLiteral("changed"));
        remark->accept();
        return int(QDialog::Accepted);
    });
    CMXDoc* doc = d.app->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    // The label is still unmodified here because the remark is shown later, from the event loop.
    // The loop below gives it up to 20 waits of 10 ms and stops as soon as it was shown.
    EXPECT_FALSE(doc->IsModified());
    for (int i = 0; i < 20 && !shown; ++i)
        QTest::qWait(10);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(doc->GetLabelFormat().m_strMemo, "Ychanged");
    EXPECT_TRUE(doc->IsModified());

    // Closing a changed label asks; Cancel keeps it, No drops it.
    d.answer = IDCANCEL;
    EXPECT_FALSE(d.app->CloseDocument(doc));
    // The document can still be asked for its path because the cancelled close left it open.
    EXPECT_EQ(d.messages.back(), "Save changes to " + doc->GetPathName() + "?");
    d.answer = IDNO;
    // Counted while the label is still open. After the close that follows, doc must not be used
    // again.
    const size_t count = d.app->Documents().size();
    EXPECT_TRUE(d.app->CloseDocument(doc));
    EXPECT_EQ(d.app->Documents().size(), count - 1);
    // Runs the event loop once more, so that work queued by the close is handled while the
    // application still exists.
    QTest::qWait(10);
}

TEST(DesignerView, RotatedLabelWithItsHoleCentred)
{
    Designer d;
    ASSERT_TRUE(d.started);
    const std::string path = d.box.Path("rot.mxd");
    ASSERT_TRUE(WriteDocument(path, [](CMXDoc& doc) {
        CLabelFormat& f = doc.GetLabelFormat();
        f.m_nLabelWidth = 10000;
        f.m_nLabelHeight = 5000;
        f.m_nLabelShape = 0;
        f.m_nHoleShape = 1;
        f.m_nHoleSize = 1000;
        // With this rotation the 10000 by 5000 label is drawn as 5000 by 10000, so its width and
        // height change places in the checks below.
        f.SetViewRotation(1);
    }));
    CMXDoc* doc = d.app->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    CMXView* view = d.app->MainFrame()->ActiveView();
    ASSERT_EQ(view->GetDocument(), doc);
    EXPECT_EQ(view->DrawnLabelSize(), CSize(5000, 10000));
    // The rectangle is given in the rotated, drawn size. Passing the stored 10000 by 5000 would
    // put the centre and corner probes in the wrong place.
    const CRect label = view->DocRectToDevice(CRect(0, 0, 5000, 10000));
    EXPECT_GT(label.Height(), label.Width());
    const QImage img = view->RenderClip(view->viewport()->rect());
    const QPoint centre((label.left + label.right) / 2, (label.top + label.bottom) / 2);
    // The colour around the label. Finding it in the middle of the label shows that the hole is
    // cut out and not painted white.
    const QColor surround(0, 128, 128);
    EXPECT_EQ(img.pixelColor(centre), surround);  // the hole
    // The hole size of 1000 is its full width, so its edge lies 500 from the centre. That is
    // converted to pixels at the current zoom, and the probe goes 3 pixels further to land on the
    // label.
    const int holeRadius = view->DocSizeToView(CSize(500, 500)).cx;
    EXPECT_EQ(img.pixelColor(centre + QPoint(holeRadius + 3, 0)), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(QPoint(label.left + 3, label.top + 3)), QColor(Qt::white));
    // The corner shows cell 1 of the rotation strip, not the white of cell 0's background only.
    const QImage corner = LoadResBitmap(160).copy(14, 0, 14, 14);
    // Cells in the strip are 14 pixels wide, so cell 1 starts at x = 14. Both pictures are
    // converted to the same format so that the comparison depends on their colours.
    EXPECT_EQ(img.copy(0, 0, 14, 14).convertToFormat(QImage::Format_RGB32), corner.convertToFormat(QImage::Format_RGB32));
}

TEST(DesignerSettings, DefaultsWithoutAnySettings)
{
    Sandbox box;
    CMXDesignerApp app;
    // The settings are loaded without InitInstance, so the values seen here come from LoadSettings
    // over an empty sandbox and not from other steps of the start.
    app.LoadSettings();
    for (int v : {app.m_bShowTemplateOnNewDocument, app.m_bDontSelectNoprintObject, app.m_bEnableScript, app.m_nUnit,
                  app.m_bPrintOnly, app.m_bSPrintDlg, app.m_bSetOutFileOnPrint})
        EXPECT_EQ(v, 0);
    // -1 stands for no language chosen, since 0 could be taken for a row.
    EXPECT_EQ(app.m_nLanguageID, -1);
    EXPECT_TRUE(app.m_strOutFileName.empty());
    EXPECT_EQ(app.m_nExportDriverDpi, 600);
    EXPECT_EQ(app.m_bAutoSetPage, 1);
    EXPECT_FALSE(app.IsPrintOnlyMode());
    app.m_bPrintOnly = 1;
    EXPECT_TRUE(app.IsPrintOnlyMode());
    // The override wins over the setting: with both at 1 the mode is off again.
    app.m_bPrintOnlyOverride = 1;
    EXPECT_FALSE(app.IsPrintOnlyMode());
}

TEST(DesignerSettings, LanguageOfTheSystem)
{
    Sandbox box;
    // The German rows need the language pack in the program folder, or "Bereit" could not be
    // loaded.
    QFile::copy(QString::fromStdString(TestDataPath("MxResDeu.lng")), QString::fromStdString(box.ProgramDir() + "MxResDeu.lng"));
    const QByteArray old = qgetenv("LC_ALL");
    struct C {
        const char* locale;
        int stored;  // -1 none
        int row;
        const char* ready;
    };
    // A stored row wins over the locale: zh_CN with 2 stored gives row 2, and the C locale with 4
    // stored gives German. With nothing stored, de_DE leads to row 4. The stored 12 is not
    // accepted as a row and ends at row 2 with English text.
    for (const C& c : {C{"de_DE.UTF-8", -1, 4, "Bereit"}, C{"zh_CN.UTF-8", 2, 2, "Ready"}, C{"C.UTF-8", 12, 2, "Ready"},
                       C{"C.UTF-8", 4, 4, "Bereit"}}) {
        SCOPED_TRACE(c.locale);
        // The locale and the stored value must be in place before LoadLanguage runs, because it
        // chooses from them.
        qputenv("LC_ALL", c.locale);
        // The cases share one store, so the value left by the previous case is removed first;
        // otherwise -1 would not mean that nothing is stored.
        CSettingsStore::Instance().RemoveEntry("Settings", "LanguageID");
        if (c.stored != -1)
            WriteProfileInt("Settings", "LanguageID", c.stored);
        CMXDesignerApp app;
        app.LoadLanguage();
        EXPECT_EQ(app.GetCurrentLanguageRow().index, c.row);
        EXPECT_EQ(LoadResString(57345), c.ready);
        // Choosing at start never writes the setting.
        EXPECT_EQ(CSettingsStore::Instance().HasEntry("Settings", "LanguageID"), c.stored != -1);
    }
    qputenv("LC_ALL", old);
    // The last case ends with German strings, and LoadResString is not tied to an application
    // object, so the pack has to be reset before other tests read strings.
    ApplyLanguagePack(nullptr);
}

TEST(DesignerFonts, OcrBAndArial)
{
    EnsureApplication();
    // Qt's font database needs a running GUI application, so registering comes after
    // EnsureApplication.
    ASSERT_TRUE(RegisterOcrBFont());
    const QString ocrb = ResolvedFamily(QStringLiteral("OCR-B-10 BT"));
    EXPECT_TRUE(ocrb.contains(QStringLiteral("OCR"), Qt::CaseInsensitive)) << ocrb.toStdString();
    // A plain QFont with the requested name must end at the same family, so drawing code that does
    // not call ResolvedFamily gets the same font.
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("OCR-B-10 BT"))).family(), ocrb);
    EXPECT_EQ(ResolvedFamily(QStringLiteral("Arial")), QStringLiteral("Liberation Sans"));
    InstallBarcodeHooks();
    EXPECT_TRUE(barcode::HasTextRenderHook());
}

TEST(DesignerSplash, PressClosesItAndIsConsumed)
{
    Designer d;
    CSplashWnd::SetSplashAllowed(true);
    CSplashWnd::ShowSplash(d.app->MainFrame());
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    // A key release is let through and leaves the splash open; the press below closes it.
    EXPECT_FALSE(CSplashWnd::FilterStartupInput(&release));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    EXPECT_TRUE(CSplashWnd::FilterStartupInput(&press));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    // The same press is no longer consumed once the splash is gone, so normal input reaches the
    // window again.
    EXPECT_FALSE(CSplashWnd::FilterStartupInput(&press));
    // A click into the main window reaches the splash first, through the application.
    CSplashWnd::ShowSplash(d.app->MainFrame());
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    // The click is sent to the viewport and not to the filter, which shows that the application
    // passes its input through FilterStartupInput.
    QTest::mouseClick(d.app->MainFrame()->MdiArea()->viewport(), Qt::LeftButton);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    // No splash when it is not allowed (an embedded start).
    CSplashWnd::SetSplashAllowed(false);
    CSplashWnd::ShowSplash(d.app->MainFrame());
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_EQ(SplashTitleLine(false), "Kestrune 2.15  Build  1326");
    EXPECT_EQ(SplashTitleLine(true), "Kestrune 2.15  Build  1326 [for Onle Print]");
}

TEST(DesignerSplash, ComesOverTheMainWindowOnceItHasPainted)
{
    for (const bool nologo : {false, true}) {
        Sandbox box;
        CMXDesignerApp app;
        std::vector<std::string> args;
        if (nologo)
            args.push_back("-nologo");
        ASSERT_TRUE(app.InitInstance(args));
        // Nothing in front of the window while it is being built and painted.
        EXPECT_EQ(CSplashWnd::Current(), nullptr);
        bool painted = false;
        // Waits up to 100 times 10 ms and ends early when a splash appears. With -nologo the whole
        // second passes, which gives an unwanted splash time to show up.
        for (int i = 0; i < 100 && !CSplashWnd::Current(); ++i) {
            QTest::qWait(10);
            painted = painted || app.MainFrame()->isVisible();
        }
        EXPECT_TRUE(painted);
        if (nologo) {
            EXPECT_EQ(CSplashWnd::Current(), nullptr) << "-nologo";
        } else {
            // A QPointer turns null when its widget is deleted, so the wait below can detect the
            // splash closing itself without touching a dead object. The limit of 3000 ms leaves
            // slack for a slow machine.
            QPointer<CSplashWnd> splash = CSplashWnd::Current();
            ASSERT_NE(splash, nullptr);
            EXPECT_EQ(splash->parentWidget(), app.MainFrame());
            EXPECT_TRUE(splash->isVisible());
            // It still closes itself after its second.
            EXPECT_TRUE(QTest::qWaitFor([&] { return splash.isNull(); }, 3000));
        }
        CSplashWnd::SetSplashAllowed(false);
        app.ExitInstance();
    }
}

TEST(DesignerHelp, OnlineAndContent)
{
    Designer d;
    std::vector<QUrl> opened;
    // Catches the address in place of starting a browser, and returns true to report success.
    SetUrlOpener([&opened](const QUrl& u) {
        opened.push_back(u);
        return true;
    });
    d.app->MainFrame()->OnCommand(32921);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].path(), QStringLiteral("/mervantix_lnk.asp"));
    EXPECT_EQ(opened[0].query(), QStringLiteral("ver=1326.4"));
    // The opener refers to the local vector, so it is removed before that goes out of scope.
    SetUrlOpener({});
    d.app->MainFrame()->OnCommand(57667);
    ASSERT_FALSE(d.messages.empty());
    EXPECT_EQ(d.messages.back(), "Failed to launch help.");
    // Print-only mode marks the title and disables File > New.
    d.app->m_bPrintOnly = 1;
    // Setting the field alone changes nothing on screen: the title and the command states are each
    // refreshed by their own call.
    d.app->UpdateMainTitle();
    EXPECT_TRUE(d.app->MainFrame()->windowTitle().startsWith(QStringLiteral("Kestrune 2.15 [for Onle Print]")));
    d.app->MainFrame()->UpdateCommandUI();
    EXPECT_FALSE(d.app->MainFrame()->Action(57600)->isEnabled());
}

TEST(DesignerInstall, CmakeInstallsTheShellFiles)
{
    const char* binary = std::getenv("MX_BINARY_DIR");
    // Without the variable or a built designer there is nothing to install, so the test is skipped
    // and not failed.
    if (!binary || !QFile::exists(QString::fromLocal8Bit(binary) + QStringLiteral("/app/mervantix")))
        GTEST_SKIP() << "the designer is not built in this build folder";
    Sandbox box;
    const QString prefix = QString::fromStdString(box.Path("prefix"));
    QProcess p;
    // The prefix sends the files into the sandbox and not into the system. "Unspecified" is
    // CMake's name for install rules without a component of their own, so rules of named
    // components are left out.
    p.start(QStringLiteral("cmake"), {QStringLiteral("--install"), QString::fromLocal8Bit(binary),
                                      QStringLiteral("--prefix"), prefix, QStringLiteral("--component"),
                                      QStringLiteral("Unspecified")});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The mime.cache entry is generated by update-mime-database, so finding it shows that the
    // database was updated under the prefix as well.
    for (const char* f : {"bin/mervantix", "share/applications/mervantix.desktop", "share/mime/packages/mervantix.xml",
                          "share/icons/hicolor/scalable/apps/mervantix.svg",
                          "share/icons/hicolor/scalable/mimetypes/application-x-mervantix-document.svg",
                          "share/mime/mime.cache"})
        EXPECT_TRUE(QFile::exists(prefix + QLatin1Char('/') + QLatin1String(f))) << f;
}

TEST(DesignerOpen, DroppedFilesAndTheRecentList)
{
    Designer d;
    ASSERT_TRUE(d.started);
    const std::string path = d.box.Path("dropped.mxd");
    ASSERT_TRUE(WriteFixtureDocument(path, 2000, 1000));
    const size_t before = d.app->Documents().size();
    // A drop with no local file is refused. In the mixed drop that follows, the web address is
    // passed over and the local file alone is opened, hence one more document.
    EXPECT_FALSE(d.app->MainFrame()->OpenDroppedUrls({QUrl(QStringLiteral("https://example.org/x.mxd"))}));
    EXPECT_TRUE(d.app->MainFrame()->OpenDroppedUrls(
        {QUrl::fromLocalFile(QString::fromStdString(path)), QUrl(QStringLiteral("https://example.org/x.mxd"))}));
    ASSERT_EQ(d.app->Documents().size(), before + 1);
    const std::vector<std::string> recent = d.app->RecentFiles();
    ASSERT_FALSE(recent.empty());
    // The newest file comes first and is stored with its absolute path.
    EXPECT_EQ(recent.front(), QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString());
    QTest::qWait(10);  // the File menu is rebuilt with the list
    QMenu* file = d.app->MainFrame()->menuBar()->actions().at(0)->menu();
    bool listed = false;
    for (QAction* a : file->actions())
        listed = listed || a->text().contains(QStringLiteral("dropped.mxd"));
    EXPECT_TRUE(listed);
}

TEST(SingleInstanceSocket, UserOnlyFolderWithoutARuntimeFolder)
{
    Sandbox box;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // The variable is unset for the one call and restored before the first assertion, because a
    // failing ASSERT returns at once and would leave it unset for later tests.
    qunsetenv("XDG_RUNTIME_DIR");
    const QString name = InstanceSocketName();
    qputenv("XDG_RUNTIME_DIR", runtime);
    ASSERT_FALSE(name.isEmpty());
    // The folder must exist once the name has been asked for, and its group and other permission
    // bits must all be clear, as in mode 0700.
    const QFileInfo dir(QFileInfo(name).absolutePath());
    EXPECT_TRUE(dir.isDir());
    EXPECT_EQ(dir.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                   QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    // With the variable set, the socket lies directly in that folder: /run/user/1000 gives
    // /run/user/1000/mervantix.sock.
    EXPECT_EQ(InstanceSocketName(), QString::fromLocal8Bit(runtime) + QStringLiteral("/mervantix.sock"));
}

TEST(DesignerWindows, SecondViewOfALabel)
{
    Designer d;
    ASSERT_TRUE(d.started);
    const std::string path = d.box.Path("two.mxd");
    ASSERT_TRUE(WriteFixtureDocument(path));
    CMXDoc* doc = d.app->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    // Counted with the label open, so a second window must leave the number as it is.
    const size_t docs = d.app->Documents().size();
    d.app->MainFrame()->OnCommand(57648);  // Window > New Window
    EXPECT_EQ(doc->GetViews().size(), 2u);
    EXPECT_TRUE(d.app->MainFrame()->ActiveChild()->isMaximized());
    // One of two views goes, and the document must survive it. The event loop is run before
    // checking, so that deferred parts of the close are done.
    d.app->MainFrame()->ActiveChild()->close();
    QTest::qWait(10);
    EXPECT_EQ(d.app->Documents().size(), docs);
    EXPECT_EQ(doc->GetViews().size(), 1u);
    d.app->MainFrame()->ActiveChild()->close();  // the last view closes the label
    QTest::qWait(10);
    // The document is gone at this point, so the check uses the application's list and not doc.
    EXPECT_EQ(d.app->Documents().size(), docs - 1);
}

TEST(DesignerWindows, BarsStartInTheirDefaultPlaces)
{
    Designer d;
    ASSERT_TRUE(d.started);
    CMainFrame* frame = d.app->MainFrame();
    QToolBar* align = frame->Bar(133);
    ASSERT_NE(align, nullptr);
    EXPECT_EQ(frame->toolBarArea(align), Qt::LeftToolBarArea);
    EXPECT_EQ(frame->toolBarArea(frame->Bar(135)), Qt::TopToolBarArea);
    EXPECT_EQ(frame->Bar(32815)->allowedAreas(), Qt::TopToolBarArea | Qt::BottomToolBarArea);
    EXPECT_EQ(frame->Bar(59392)->windowTitle(), QStringLiteral("Tool Bar"));
    // The layout is changed and saved on purpose: the new frame below must still start in the
    // default places, so constructing a frame does not apply the saved state.
    frame->addToolBar(Qt::BottomToolBarArea, align);
    frame->OnCommand(32816);  // hide the database bar
    EXPECT_FALSE(frame->Bar(135)->isVisible());
    frame->SaveBarState();
    EXPECT_FALSE(GetProfileString("FloatBars", "State", {}).empty());
    CMainFrame again;
    EXPECT_EQ(again.toolBarArea(again.Bar(133)), Qt::LeftToolBarArea);
    // This frame was not shown, so isVisible would be false for its bars in any case; isHidden
    // tells whether the bar itself was hidden.
    EXPECT_FALSE(again.Bar(135)->isHidden());
}

TEST(DesignerView, RulerTicksWhereTheTableSays)
{
    Designer d;
    ASSERT_TRUE(d.started);
    const std::string path = d.box.Path("ruler.mxd");
    ASSERT_TRUE(WriteFixtureDocument(path, 6000, 4000));
    ASSERT_NE(d.app->OpenDocumentFile(path), nullptr);
    CMXView* view = d.app->MainFrame()->ActiveView();
    for (int unit : {0, 1}) {
        SCOPED_TRACE(unit);
        d.app->m_nUnit = unit;
        view->SetZoom(ZoomTyped, nullptr, 100);
        const QImage img = view->RenderClip(view->viewport()->rect());
        // The distance between two ticks in document units, which depends on both the unit and the
        // zoom.
        const int step = RulerStep(unit, 100);
        const CPoint origin = view->DocRectToDevice(CRect(0, 0, 0, 0)).TopLeft();
        // The whole distance n * step is converted at once. Converting one step and multiplying
        // the pixels would add up the rounding and miss the tick.
        auto column = [&](int n) { return origin.x + view->DocSizeToView(CSize(n * step, 0)).cx; };
        auto row = [&](int n) { return origin.y + view->DocSizeToView(CSize(0, n * step)).cy; };
        // Top ruler: a numbered long tick spans the band, a short one starts 10 pixels in.
        const int longN = unit == 0 ? 10 : 5, shortN = unit == 0 ? 3 : 1;
        // In unit 0 tick 10 is long and tick 3 short; in unit 1 tick 5 is long and tick 1 short. A
        // probe at y = 1 meets a long tick alone, while y = 8 and y = 11 lie on either side of
        // where a short one begins.
        EXPECT_EQ(img.pixelColor(column(longN), 1), QColor(Qt::black));
        EXPECT_EQ(img.pixelColor(column(shortN), 8), QColor(Qt::white));
        EXPECT_EQ(img.pixelColor(column(shortN), 11), QColor(Qt::black));
        // Left ruler: the short tick starts 9 pixels in.
        EXPECT_EQ(img.pixelColor(8, row(shortN)), QColor(Qt::white));
        EXPECT_EQ(img.pixelColor(10, row(shortN)), QColor(Qt::black));
        EXPECT_EQ(img.pixelColor(1, row(longN)), QColor(Qt::black));
    }
    d.app->m_nUnit = 0;
}
