// The designer's start and its doors: the command line's usage errors, a
// message box shown while the splash window is up, and files handed over the
// single-instance socket that are no label files; the one fill thread of the
// window's first paint.
#include "app/cmdline.h"
#include "app/designer.h"
#include "app/instance.h"
#include "app/mainframe.h"
#include "app/platformui.h"
#include "app/statics.h"
#include "app_support.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QThreadPool>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <thread>

using namespace mxapptest;

namespace {

QString DesignerBinary()
{
    const char* binary = std::getenv("MX_BINARY_DIR");
    const QString exe = QString::fromLocal8Bit(binary ? binary : "") + QStringLiteral("/app/mervantix");
    return binary && QFile::exists(exe) ? exe : QString();
}

}  // namespace

TEST(CommandLineUsage, ArgumentsThatCannotBeCarriedOut)
{
    struct Case {
        std::vector<std::string> args;
        bool usable;
    } cases[] = {
        {{}, true},
        {{"a.mxd"}, true},
        {{"-nologo", "a.mxd", "-q5"}, true},
        {{"/p", "a.mxd"}, true},
        {{"-pt", "a.mxd", "Zebra", "drv", "port"}, true},
        {{"-q0", "a.mxd"}, true},
        {{"-x"}, false},
        {{"--verbose", "a.mxd"}, false},
        {{"-qx", "a.mxd"}, false},
        {{"a.mxd", "b.mxd"}, false},
        {{"-pt", "a.mxd", "Zebra", "drv", "port", "more"}, false},
        {{"-p"}, false},
        {{"-p", "-q3"}, false},
        {{"-pt", "a.mxd"}, false},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        CMXCommandLineInfo info;
        info.Parse(c.args);
        EXPECT_EQ(info.m_strUsageError.empty(), c.usable) << info.m_strUsageError;
    }
    for (const char* help : {"--help", "-h", "/?"}) {
        CMXCommandLineInfo info;
        info.Parse({help});
        EXPECT_TRUE(info.m_bHelp) << help;
    }
}

TEST(CommandLineUsage, TheProgramSaysSoAndEndsWithTwo)
{
    const QString exe = DesignerBinary();
    if (exe.isEmpty())
        GTEST_SKIP() << "the designer is not built in this build folder";
    Sandbox box;
    struct Case {
        QStringList args;
        int exitCode;
        const char* error;
    } cases[] = {
        {{QStringLiteral("--bogus")}, 2, "unknown option --bogus"},
        {{QStringLiteral("a.mxd"), QStringLiteral("b.mxd")}, 2, "b.mxd is one too many"},
        {{QStringLiteral("-p")}, 2, "a print needs the label file"},
        {{QStringLiteral("--help")}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MX_SETTINGS_FILE"), QString::fromStdString(box.Path("settings.ini")));
        p.setProcessEnvironment(env);
        p.start(exe, c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), c.exitCode);
        const std::string out = p.readAllStandardOutput().toStdString();
        const std::string err = p.readAllStandardError().toStdString();
        if (c.error) {
            EXPECT_NE(err.find(c.error), std::string::npos) << err;
            EXPECT_NE(err.find("Usage: mervantix"), std::string::npos) << err;
        } else {
            EXPECT_EQ(out.rfind("Usage: mervantix", 0), 0u) << out;
        }
    }
}

TEST(DesignerSplash, AMessageBoxOutlivesTheSplash)
{
    // A box shown while the splash is the active window belongs to the main
    // window (or none): the splash deletes its children when it closes on its
    // timer, which once freed the box on the stack a second time.
    Sandbox box;
    CSplashWnd::SetSplashAllowed(false);
    CMXDesignerApp app;
    ASSERT_TRUE(app.InitInstance({"-nologo"}));
    InstallMessageBoxHandler();
    CSplashWnd::SetSplashAllowed(true);
    CSplashWnd::ShowSplash(app.MainFrame());
    QPointer<CSplashWnd> splash = CSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    splash->activateWindow();
    QApplication::setActiveWindow(splash);
    QWidget* const splashWindow = splash.data();
    QWidget* parentOfBox = splashWindow;
    bool answered = false;
    // Answered after the splash has closed itself.
    QTimer::singleShot(1600, [&] {
        if (auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            parentOfBox = mb->parentWidget();
            answered = true;
            mb->accept();
        }
    });
    EXPECT_EQ(MxMessageBox("The file was not found.", MB_OK | MB_ICONEXCLAMATION), IDOK);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(splash.isNull());  // it closed on its timer while the box was up
    EXPECT_NE(parentOfBox, splashWindow);
    CSplashWnd::SetSplashAllowed(false);
    app.ExitInstance();
}

TEST(InstanceSocket, FilesThatAreNoLabelsAreRefusedAtOnce)
{
    Sandbox box;
    std::vector<std::string> messages;
    CSplashWnd::SetSplashAllowed(false);
    CMXDesignerApp app;
    ASSERT_TRUE(app.InitInstance({"-nologo"}));
    SetMessageBoxHandler([&messages](const std::string& text, unsigned type, const std::string&) {
        messages.push_back(text);
        return DefaultMessageBoxAnswer(type);
    });
    const std::string fifo = box.Path("pipe.mxd");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string sparse = box.Path("sparse.mxd");
    {
        const int fd = ::open(sparse.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(2) << 30), 0);
        ::close(fd);
    }
    const size_t documents = app.Documents().size();
    for (const std::string& path : {std::string("/dev/zero"), fifo, sparse}) {
        SCOPED_TRACE(path);
        messages.clear();
        QLocalSocket client;
        client.connectToServer(InstanceSocketName());
        ASSERT_TRUE(client.waitForConnected(2000));
        client.write(EncodeInstanceMessage(QStringLiteral("open"), {QString::fromStdString(path)}));
        ASSERT_TRUE(client.waitForBytesWritten(2000));
        // The designer's own loop serves the socket; it answers and refuses
        // the file within moments, without reading it.
        QElapsedTimer t;
        t.start();
        while (messages.empty() && t.elapsed() < 5000)
            QTest::qWait(20);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(path), std::string::npos) << messages[0];
        EXPECT_TRUE(messages[0].find("not a regular file") != std::string::npos ||
                    messages[0].find("too large") != std::string::npos)
            << messages[0];
        EXPECT_EQ(app.Documents().size(), documents);
    }
    app.ExitInstance();
}

TEST(DesignerStart, AWindowWithTheToolbarPicturesOfTheCacheLooksAsOneThatDrewThem)
{
    const QString exe = DesignerBinary();
    if (exe.isEmpty())
        GTEST_SKIP() << "the designer is not built in this build folder";
    Sandbox box;
    const QString cache = QString::fromStdString(box.Path("cache"));
    const QString runtime = QString::fromStdString(box.Path("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    auto shot = [&](const char* name) {
        const QString file = QString::fromStdString(box.Path(name));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MX_SETTINGS_FILE"), QString::fromStdString(box.Path("settings.ini")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);  // a single-instance socket of its own
        p.setProcessEnvironment(env);
        p.start(exe, {QStringLiteral("--screenshot"), file});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << name;
        return QImage(file);
    };
    auto cacheFiles = [&] {
        return QDir(cache + QStringLiteral("/mervantix"))
            .entryInfoList({QStringLiteral("toolbaricons-*")}, QDir::Files);
    };
    const QImage drawn = shot("drawn.png");
    ASSERT_FALSE(drawn.isNull());
    ASSERT_EQ(cacheFiles().size(), 1);
    const QImage cached = shot("cached.png");
    EXPECT_TRUE(cached == drawn) << "the pictures read from the cache differ from the drawn ones";
    // A damaged file is drawn again, and the window is the same.
    const QString path = cacheFiles().front().absoluteFilePath();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() / 2 + 3));
    file.close();
    const QImage redrawn = shot("redrawn.png");
    EXPECT_TRUE(redrawn == drawn) << "a cut cache file changed the window";
}

TEST(InstanceSocket, AnswersEachClientWithOneByteWhateverPiecesTheMessageComesIn)
{
    Sandbox box;
    const QString name = QString::fromStdString(box.Path("instance.sock"));
    CInstanceServer server;
    std::vector<QStringList> commands;
    server.onCommand = [&commands](const QString& verb, const QStringList& args) {
        commands.push_back(QStringList{verb} + args);
    };
    ASSERT_TRUE(server.Listen(name));
    // Only the user may connect.
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    // A second server on the same name is refused while the first listens.
    CInstanceServer second;
    EXPECT_FALSE(second.Listen(name));

    const QByteArray open = EncodeInstanceMessage(QStringLiteral("open"), {QStringLiteral("/tmp/a.mxd")});
    QByteArray tooLong = EncodeInstanceMessage(QStringLiteral("activate"), {});
    tooLong[0] = char(0x7F);  // a length far above the limit
    const struct {
        const char* what;
        QList<QByteArray> pieces;
        QByteArray answer;
    } cases[] = {
        {"whole", {open}, "1"},
        {"in three pieces", {open.left(2), open.mid(2, 5), open.mid(7)}, "1"},
        {"length zero", {QByteArray(4, '\0')}, "0"},
        {"length above the limit", {tooLong}, "0"},
        {"more than the length says", {open + "x"}, "0"},
        {"unknown verb", {EncodeInstanceMessage(QStringLiteral("exec"), {QStringLiteral("rm")})}, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        commands.clear();
        QLocalSocket client;
        client.connectToServer(name);
        ASSERT_TRUE(client.waitForConnected(2000));
        for (const QByteArray& piece : c.pieces) {
            client.write(piece);
            client.flush();
            QTest::qWait(20);
        }
        QElapsedTimer t;
        t.start();
        while (client.bytesAvailable() < 1 && t.elapsed() < 3000)
            QTest::qWait(10);
        EXPECT_EQ(client.read(1), c.answer);
        // The server closes the connection after its answer.
        while (client.state() != QLocalSocket::UnconnectedState && t.elapsed() < 3000)
            QTest::qWait(10);
        EXPECT_EQ(client.state(), QLocalSocket::UnconnectedState);
        EXPECT_EQ(commands.size(), c.answer == "1" ? 1u : 0u);
        if (c.answer == "1" && !commands.empty()) {
            EXPECT_EQ(commands[0], (QStringList{QStringLiteral("open"), QStringLiteral("/tmp/a.mxd")}));
        }
    }
    // The client side: a running server takes the command; none on a name that nobody serves.
    commands.clear();
    bool answered = false;
    std::thread t([&] { answered = SendToRunningInstance(QStringLiteral("activate"), {}, name, 2000); });
    for (int i = 0; i < 100 && commands.empty(); ++i)
        QTest::qWait(10);
    t.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(commands.size(), 1u);
    server.Close();
    EXPECT_NE(::stat(QFile::encodeName(name).constData(), &st), 0) << "the socket file stays after Close";
    EXPECT_FALSE(SendToRunningInstance(QStringLiteral("activate"), {}, name, 300));
}

TEST(DesignerStart, TheFillPoolKeepsOneThreadUntilTheWindowAndItsChildrenArePainted)
{
    // A child records the pool's limit while it is painted: the first paint
    // of the window, children included, runs with one thread; afterwards the
    // pool has its own limit back, and so it has when a window goes unpainted.
    class Recorder : public QWidget {
    public:
        using QWidget::QWidget;
        std::vector<int> seen;

    protected:
        void paintEvent(QPaintEvent*) override { seen.push_back(QThreadPool::globalInstance()->maxThreadCount()); }
    };
    EnsureApplication();
    QThreadPool* pool = QThreadPool::globalInstance();
    const int limit = pool->maxThreadCount();
    if (limit < 2)
        GTEST_SKIP() << "a pool of one thread: nothing to tell apart";
    {
        QWidget window;
        window.resize(400, 300);
        auto* child = new Recorder(&window);
        child->setGeometry(10, 10, 100, 250);
        OneFillThreadUntilPainted(&window);
        EXPECT_EQ(pool->maxThreadCount(), 1);
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !child->seen.empty() && pool->maxThreadCount() == limit; }, 5000));
        EXPECT_EQ(child->seen.front(), 1);
        // Later paints are Qt's own.
        child->update();
        ASSERT_TRUE(QTest::qWaitFor([&] { return child->seen.size() > 1; }, 5000));
        EXPECT_EQ(child->seen.back(), limit);
    }
    {
        QWidget never;
        OneFillThreadUntilPainted(&never);
        EXPECT_EQ(pool->maxThreadCount(), 1);
    }
    EXPECT_EQ(pool->maxThreadCount(), limit);
    {  // Two windows waiting at once: the one painted first does not end the other's limit.
        QWidget painted;
        painted.resize(200, 200);
        auto* child = new Recorder(&painted);
        child->setGeometry(0, 0, 50, 150);
        OneFillThreadUntilPainted(&painted);
        auto unpainted = std::make_unique<QWidget>();
        OneFillThreadUntilPainted(unpainted.get());
        painted.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !child->seen.empty(); }, 5000));
        QTest::qWait(50);
        EXPECT_EQ(pool->maxThreadCount(), 1);
        unpainted.reset();
        EXPECT_EQ(pool->maxThreadCount(), limit);
    }
}
