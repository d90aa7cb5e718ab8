// The designer with its windows, offscreen: start-up with a label file, the
// picture of the main window, zoom commands and the zoom box, the language
// switch, the remark dialog, a second start handing over its file, and the
// shell registration files.
#include "app/designer.h"
#include "app/instance.h"
#include "app/mainframe.h"
#include "app/platformui.h"
#include "app/statics.h"
#include "app_support.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/settings.h"
#include "res/strings.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace mxapptest;

namespace {

QColor SurroundColour()
{
    return QColor(0, 128, 128);  // label format default 0x808000 (COLORREF)
}

struct Started {
    Sandbox box;
    std::unique_ptr<CMXDesignerApp> app;
    std::string file;

    explicit Started(std::vector<std::string> extra = {}, bool withFile = true)
    {
        CSplashWnd::SetSplashAllowed(false);
        file = box.Path("fixture.mxd");
        if (withFile) {
            EXPECT_TRUE(WriteFixtureDocument(file));
        }
        app = std::make_unique<CMXDesignerApp>();
        std::vector<std::string> args = extra;
        if (withFile)
            args.push_back(file);
        args.insert(args.begin(), "-nologo");
        ok = app->InitInstance(args);
        if (ok && app->MainFrame()) {
            app->MainFrame()->resize(1000, 700);
            QTest::qWait(50);
        }
    }
    bool ok = false;
};

}  // namespace

TEST(DesignerStart, OpensTheLabelFittedAndDrawsItWhereTheViewSays)
{
    Started s;
    ASSERT_TRUE(s.ok);
    CMainFrame* frame = s.app->MainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(s.app->Documents().size(), 1u);
    CMXView* view = frame->ActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsFitToWindow());
    EXPECT_TRUE(frame->ActiveChild()->isMaximized());

    // The fit formula with the client size of the view.
    const QSize client = view->viewport()->size();
    const int w = UnitsToDevice(6000, view->DpiX()), h = UnitsToDevice(4000, view->DpiY());
    EXPECT_EQ(view->GetZoom(), ClampZoom(FitZoom(client.width(), client.height(), w, h, 4)));

    // The label where the conversions put it, in the main window's picture.
    const CRect label = view->DocRectToDevice(CRect(0, 0, 6000, 4000));
    const QImage shot = frame->grab().toImage();
    auto at = [&](int x, int y) { return shot.pixelColor(view->viewport()->mapTo(frame, QPoint(x, y))); };
    EXPECT_EQ(at(label.left + 3, label.bottom - 3), QColor(Qt::white));   // inside the label
    EXPECT_EQ(at(label.left - 4, label.top + 20), SurroundColour());      // beside it
    EXPECT_EQ(at(label.right + 4, label.bottom - 20), SurroundColour());
    EXPECT_EQ(at(label.left, label.top + 20), QColor(Qt::black));        // its outline
    // The rulers and the edge lines.
    EXPECT_EQ(at(13, client.height() / 2), QColor(Qt::black));
    EXPECT_EQ(at(client.width() / 2, 13), QColor(Qt::black));
    // The fitted label sits centred right of and below the rulers.
    EXPECT_EQ(label.left, FitEdge(client.width(), label.Width()));
    EXPECT_EQ(label.top, FitEdge(client.height(), label.Height()));

    // Title and status panes.
    EXPECT_TRUE(frame->windowTitle().startsWith(QStringLiteral("Kestrune 2.15")));
    frame->StatusBar()->UpdatePanes();
    EXPECT_EQ(frame->StatusBar()->ZoomEdit()->text(), QString::number(view->GetZoom()) + QStringLiteral(" %"));
    EXPECT_EQ(frame->StatusBar()->Pane(2)->PaneText(), "Fixture  60.00 * 40.00 mm");
    EXPECT_EQ(frame->StatusBar()->Pane(1)->PaneText(),
              view->GetDocument()->GetLabelFormat().m_strPrinterName + " (" +
                  std::to_string(view->GetDocument()->GetLabelFormat().m_nResolutionY) + " dpi)");
    EXPECT_EQ(frame->StatusBar()->Pane(3)->PaneText(), "Database");
    EXPECT_EQ(frame->StatusBar()->Pane(3)->IconOffset(), 60);
}

TEST(DesignerStart, ZoomCommandsAndTheZoomBox)
{
    Started s;
    ASSERT_TRUE(s.ok);
    CMainFrame* frame = s.app->MainFrame();
    CMXView* view = frame->ActiveView();
    ASSERT_NE(view, nullptr);
    CZoomEdit* box = frame->StatusBar()->ZoomEdit();
    frame->StatusBar()->UpdatePanes();
    ASSERT_TRUE(box->isEnabled());

    box->setFocus();
    box->setText(QStringLiteral("150"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(view->GetZoom(), 150);
    EXPECT_FALSE(view->IsFitToWindow());
    frame->OnCommand(32813);  // Zoom In
    EXPECT_EQ(view->GetZoom(), 200);
    view->SetZoom(ZoomTyped, nullptr, 150);
    frame->OnCommand(32811);  // Zoom Out
    EXPECT_EQ(view->GetZoom(), 100);

    for (auto [typed, zoom] : {std::pair{5, 10}, std::pair{5000, 1600}}) {
        view->SetZoom(ZoomTyped, nullptr, typed);
        EXPECT_EQ(view->GetZoom(), zoom);
    }
    // Esc drops what was typed.
    view->SetZoom(ZoomTyped, nullptr, 300);
    box->setFocus();
    box->setText(QStringLiteral("77"));
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(view->GetZoom(), 300);
    EXPECT_EQ(box->text(), QStringLiteral("300 %"));

    // A resize keeps a stepped zoom; after Fit in window it fits again.
    frame->resize(900, 650);
    QTest::qWait(20);
    EXPECT_EQ(view->GetZoom(), 300);
    frame->OnCommand(32812);
    EXPECT_TRUE(view->IsFitToWindow());
    const int fitted = view->GetZoom();
    frame->resize(600, 450);
    QTest::qWait(20);
    EXPECT_LT(view->GetZoom(), fitted);

    // A rectangle of zero width zooms to 1600.
    const CRect zero(100, 100, 100, 900);
    view->SetZoom(ZoomRect, &zero, 0);
    EXPECT_EQ(view->GetZoom(), 1600);

    // Hint 3 with the view's own selection changes nothing.
    view->m_selection = {nullptr};
    view->OnUpdate(nullptr, HintObjectsDeleted, nullptr, &view->m_selection);
    EXPECT_EQ(view->m_selection.size(), 1u);
    view->m_selection.clear();
}

TEST(DesignerStart, CommandsOfLaterIssuesStayDisabled)
{
    Started s;
    ASSERT_TRUE(s.ok);
    CMainFrame* frame = s.app->MainFrame();
    // Save waits for a change; Input Var Order for two prompted variables.
    for (unsigned c : {57609u, 32938u, 32870u, 32900u, 32906u, 57603u})
        EXPECT_FALSE(frame->Action(c)->isEnabled()) << c;
    // File > Label Setup, Database Setup and Options > System Config are built.
    for (unsigned c : {57601u, 57607u, 32812u, 57664u, 32921u, 32770u, 32861u, 32860u})
        EXPECT_TRUE(frame->Action(c)->isEnabled()) << c;
    EXPECT_EQ(frame->Action(57664)->text(), QStringLiteral("&About Kestrune"));
    EXPECT_EQ(frame->Action(32921)->text(), QStringLiteral("Kestrune &Online"));
    EXPECT_EQ(frame->Action(57643)->toolTip().toStdString(),
              frame->ActiveChild()->Document()->GetUndoManager().GetTipText(false));
}

TEST(DesignerStart, NoDocumentEmptiesThePanes)
{
    Started s({}, false);
    ASSERT_TRUE(s.ok);
    CMainFrame* frame = s.app->MainFrame();
    // The first new label of the run has been made; close it.
    s.app->OnFileCloseAll();
    QTest::qWait(20);
    frame->StatusBar()->UpdatePanes();
    EXPECT_FALSE(frame->StatusBar()->ZoomEdit()->isEnabled());
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(frame->StatusBar()->Pane(i)->PaneText().empty());
    EXPECT_EQ(frame->menuBar()->actions().size(), 4);  // the no-document menu
}

TEST(DesignerStart, DirectPrintFailsWithAnExitCode)
{
    Sandbox box;
    const std::string file = box.Path("p.mxd");
    ASSERT_TRUE(WriteFixtureDocument(file));
    std::string shown;
    SetMessageBoxHandler([&shown](const std::string& text, unsigned type, const std::string&) {
        shown = text;
        return DefaultMessageBoxAnswer(type);
    });
    {
        CMXDesignerApp app;
        EXPECT_FALSE(app.InitInstance({"/p", file, "-q3"}));
        EXPECT_EQ(app.m_nExitCode, kExitPrintFailed);
        EXPECT_EQ(app.m_cmdInfo.m_nQuantity, 3);
        EXPECT_FALSE(app.MainFrame()->isVisible());
        // The failure text, then why.
        EXPECT_EQ(shown.rfind(LoadResString(11006) + "\n", 0), 0u) << shown;
        EXPECT_GT(shown.size(), LoadResString(11006).size() + 1) << shown;
    }
    {
        CMXDesignerApp app;
        EXPECT_FALSE(app.InitInstance({"/pt", box.Path("missing.mxd"), "P", "d", "o"}));
        EXPECT_EQ(app.m_nExitCode, kExitOpenFailed);
    }
}

TEST(DesignerLanguage, PackAtStartAndSwitch)
{
    Started s;
    ASSERT_TRUE(s.ok);
    QFile::copy(QString::fromStdString(TestDataPath("MxResDeu.lng")),
                QString::fromStdString(s.box.ProgramDir() + "MxResDeu.lng"));
    CMainFrame* frame = s.app->MainFrame();
    EXPECT_FALSE(frame->SwitchLanguage(2));  // already English
    EXPECT_FALSE(GetProfileString("Settings", "LanguageID", {}).size());

    ASSERT_TRUE(frame->SwitchLanguage(4));
    EXPECT_EQ(s.app->m_nLanguage, 4);
    EXPECT_EQ(frame->menuBar()->actions().at(0)->text(), QStringLiteral("&Datei"));
    EXPECT_EQ(frame->StatusBar()->Prompt(), "Bereit");
    EXPECT_EQ(frame->Action(57602)->text(), QStringLiteral("&Schließen"));
    EXPECT_EQ(GetProfileInt("Settings", "LanguageID", -1), 4);
    ASSERT_TRUE(frame->SwitchLanguage(2));
    EXPECT_EQ(frame->menuBar()->actions().at(0)->text(), QStringLiteral("&File"));
    EXPECT_EQ(frame->StatusBar()->Prompt(), "Ready");

    // A pack of another version is refused at the switch and at start-up.
    s.box.Write(s.box.ProgramDir() + "MxResFra.lng", "[Version]\nFileVersion=2.15.0.1327\n[Strings]\n57345=Prêt\n");
    EXPECT_FALSE(frame->SwitchLanguage(6));
    s.box.Write(s.box.ProgramDir() + "MxResIta.lng", "[Strings]\n57345=Pronto\n");
    EXPECT_FALSE(frame->SwitchLanguage(9));
    EXPECT_EQ(s.app->m_nLanguage, 2);
    WriteProfileInt("Settings", "LanguageID", 6);
    s.app->LoadLanguage();
    EXPECT_EQ(s.app->m_nLanguage, 2);
    EXPECT_EQ(LoadResString(57345), "Ready");
    WriteProfileInt("Settings", "LanguageID", 4);
    s.app->LoadLanguage();
    EXPECT_EQ(s.app->m_nLanguage, 4);
    EXPECT_EQ(LoadResString(57345), "Bereit");
    s.app->SetLanguage(2);
}

TEST(DesignerDialogs, RemarkDialogRules)
{
    Sandbox box;
    struct R {
        std::string memo;
        bool tick;
        QString text;
        std::function<void(CLabelRemarkDlg&)> edit;
        std::string result;
    };
    const R cases[] = {
        {"", false, QString(), [](CLabelRemarkDlg&) {}, "N"},
        {"Yabc", true, QStringLiteral("abc"), [](CLabelRemarkDlg& d) { d.ShowBox()->setChecked(false); }, "Nabc"},
        {"Nxy", false, QStringLiteral("xy"),
         [](CLabelRemarkDlg& d) {
             d.ShowBox()->setChecked(true);
             d.RemarkEdit()->setPlainText(QStringLiteral("new"));
         },
         "Ynew"},
    };
    for (const R& r : cases) {
        SCOPED_TRACE(r.memo);
        SetModalDialogRunner([&r](QDialog& d) {
            auto& dlg = dynamic_cast<CLabelRemarkDlg&>(d);
            EXPECT_EQ(dlg.ShowBox()->isChecked(), r.tick);
            EXPECT_EQ(dlg.RemarkEdit()->toPlainText(), r.text);
            r.edit(dlg);
            dlg.accept();
            return int(QDialog::Accepted);
        });
        std::string memo = r.memo;
        EXPECT_TRUE(RunLabelRemarkDialog(memo));
        EXPECT_EQ(memo, r.result);
    }
    SetModalDialogRunner([](QDialog& d) {
        d.reject();
        return int(QDialog::Rejected);
    });
    std::string memo = "Yabc";
    EXPECT_FALSE(RunLabelRemarkDialog(memo));
    EXPECT_EQ(memo, "Yabc");
}

TEST(DesignerDialogs, AboutBoxAndLink)
{
    Sandbox box;
    std::vector<QUrl> opened;
    SetUrlOpener([&opened](const QUrl& u) {
        opened.push_back(u);
        return true;
    });
    CAboutDlg dlg;
    EXPECT_EQ(dlg.size(), LoadResBitmap(158).size());
    CLinkStatic* link = dlg.Link();
    EXPECT_EQ(link->pos(), QPoint(150, 290));
    EXPECT_EQ(link->CurrentColor(), QColor(0, 0, 238));
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString().toStdString(), MakerWebAddress());
    EXPECT_TRUE(link->IsVisited());
    EXPECT_EQ(link->CurrentColor(), QColor(85, 26, 139));
    // The mouse over the link shows the highlight colour.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->IsOver());
    EXPECT_EQ(link->CurrentColor(), link->palette().color(QPalette::Highlight));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    EXPECT_EQ(link->CurrentColor(), QColor(85, 26, 139));
    // A link that cannot be opened beeps, says why and stays unvisited.
    std::string shown;
    SetMessageBoxHandler([&shown](const std::string& text, unsigned type, const std::string&) {
        shown = text;
        return DefaultMessageBoxAnswer(type);
    });
    CLinkStatic bad;
    bad.SetTarget("ftp://example.org/file");
    bad.resize(100, 20);
    QTest::mouseClick(&bad, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(bad.IsVisited());
    EXPECT_EQ(shown, LinkErrorMessage(2));
    SetUrlOpener({});

    CColorStatic status;
    EXPECT_EQ(status.GetTextColor(), QColor(Qt::black));
    status.SetTextColor(Qt::red);
    EXPECT_EQ(status.GetTextColor(), QColor(Qt::red));
}

TEST(DesignerInstance, SecondStartOpensItsFileInTheFirst)
{
    Started s({}, false);
    ASSERT_TRUE(s.ok);
    const size_t before = s.app->Documents().size();
    const std::string second = s.box.Path("second.mxd");
    ASSERT_TRUE(WriteFixtureDocument(second, 3000, 2000));
    bool answered = false;
    // The server answers from this thread's event loop: the client runs on another.
    std::thread t([&] { answered = SendToRunningInstance(QStringLiteral("open"), {QString::fromStdString(second)}); });
    for (int i = 0; i < 100 && s.app->Documents().size() == before; ++i)
        QTest::qWait(20);
    t.join();
    EXPECT_TRUE(answered);
    ASSERT_EQ(s.app->Documents().size(), before + 1);
    EXPECT_EQ(s.app->Documents().back()->GetLabelFormat().m_nLabelWidth, 3000);
    // Unknown verbs are refused.
    bool refused = true;
    std::thread t2([&] { refused = !SendToRunningInstance(QStringLiteral("exec"), {QStringLiteral("rm")}); });
    for (int i = 0; i < 20; ++i)
        QTest::qWait(10);
    t2.join();
    EXPECT_TRUE(refused);
}

// ---- Shell registration ----

namespace {

int RunTool(const QString& program, const QStringList& args, const QProcessEnvironment& env, QString* out = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return p.exitCode();
}

QString Packaging(const char* name)
{
    return QString::fromLatin1(MX_SOURCE_DIR) + QStringLiteral("/packaging/") + QLatin1String(name);
}

}  // namespace

TEST(ShellRegistration, DesktopEntryAndMimeTypes)
{
    Sandbox box;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    EXPECT_EQ(RunTool(QStringLiteral("desktop-file-validate"), {Packaging("mervantix.desktop")}, env), 0);

    const QString data = QString::fromStdString(box.Path("xdg"));
    QDir().mkpath(data + QStringLiteral("/mime/packages"));
    ASSERT_TRUE(QFile::copy(Packaging("mervantix-mime.xml"), data + QStringLiteral("/mime/packages/mervantix.xml")));
    ASSERT_EQ(RunTool(QStringLiteral("update-mime-database"), {data + QStringLiteral("/mime")}, env), 0);

    const std::string doc = box.Path("label.mxd");
    ASSERT_TRUE(WriteFixtureDocument(doc));
    const std::string renamed = box.Path("label.bin");
    QFile::copy(QString::fromStdString(doc), QString::fromStdString(renamed));
    const std::string tmpl = box.Path("shelf.mxt");
    QFile::copy(QString::fromStdString(doc), QString::fromStdString(tmpl));

    QProcessEnvironment e = env;
    e.insert(QStringLiteral("XDG_DATA_HOME"), data);
    e.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    struct C {
        std::string file;
        const char* type;
    };
    for (const C& c : {C{doc, "application/x-mervantix-document"}, C{tmpl, "application/x-mervantix-template"},
                       C{renamed, "application/x-mervantix-document"}}) {
        QString out;
        EXPECT_EQ(RunTool(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"),
                                                   QString::fromStdString(c.file)},
                      e, &out),
                  0);
        EXPECT_EQ(out.toStdString(), c.type) << c.file;
    }
}

TEST(DesignerInstance, SecondProgramHandsOverAndEnds)
{
    const char* binary = std::getenv("MX_BINARY_DIR");
    const QString exe = QString::fromLocal8Bit(binary ? binary : "") + QStringLiteral("/app/mervantix");
    if (!binary || !QFile::exists(exe))
        GTEST_SKIP() << "the designer is not built in this build folder";
    Started s({}, false);
    ASSERT_TRUE(s.ok);
    const size_t before = s.app->Documents().size();
    const std::string second = s.box.Path("handed.mxd");
    ASSERT_TRUE(WriteFixtureDocument(second, 4000, 2500));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    p.setProcessEnvironment(env);
    p.start(exe, {QString::fromStdString(second)});
    // This thread's event loop must run for the first designer to answer.
    for (int i = 0; i < 1500 && p.state() != QProcess::NotRunning; ++i)
        QTest::qWait(10);
    ASSERT_EQ(p.state(), QProcess::NotRunning);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    ASSERT_EQ(s.app->Documents().size(), before + 1);
    EXPECT_EQ(s.app->Documents().back()->GetLabelFormat().m_nLabelWidth, 4000);
}
