// Mervantix designer entry point.
#include "app/cmdline.h"
#include "app/designer.h"
#include "app/instance.h"
#include "app/platformui.h"
#include "app/mainframe.h"
#include "app/mxview_print.h"
#include "app/statics.h"
#include "platform/msgbox.h"
#include "platform/codepage.h"
#include "platform/numbers.h"
#include "platform/cups/cups_library.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <string>
#include <thread>
#include <vector>

namespace {

// A print started from the command line: its error output holds only the
// program's own messages, not the notes of Qt's platform layer.
bool IsPrintStart(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        for (char& c : a)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (a == "-p" || a == "/p" || a == "-pt" || a == "/pt")
            return true;
    }
    return false;
}

bool AsksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-help" || a == "-h" || a == "/?")
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // Before the application: no display is needed to read the usage.
    if (AsksForHelp(argc, argv)) {
        std::fputs(CommandLineUsage().c_str(), stdout);
        return 0;
    }
    if (IsPrintStart(argc, argv))
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtFatalMsg) {
                std::fprintf(stderr, "mervantix: %s\n", text.toLocal8Bit().constData());
                std::abort();
            }
        });
    QApplication app(argc, argv);
    // What the start needs of the image plugins and the spooler library
    // loads on helper threads while the windows are built; after the
    // platform plugin, which the dynamic loader would otherwise open only
    // once they are done.
    const std::jthread imagePlugins = PreloadImagePlugins();
    PreloadCupsLibrary();
    QApplication::setApplicationName(QStringLiteral("mervantix"));
    // No display name: the platform would append it to the main window's
    // title, which names the program already.
    QApplication::setDesktopFileName(QStringLiteral("mervantix"));
    QApplication::setWindowIcon(ProgramIcon());
    // Qt sets the C locale from the environment; numbers are always formatted with '.'.
    MxResetNumericLocale();
    InitSystemCodePage();
    InstallMessageBoxHandler();
    InstallBarcodeHooks();

    // "--screenshot FILE": answer every message box unseen, save the main
    // window's picture once started, and end (for documentation pictures).
    // "--quit-when-shown": answer every message box unseen and end as soon
    // as the main window is up and the event loop runs (for timing the start).
    std::vector<std::string> args;
    QString screenshot;
    bool quitWhenShown = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--quit-when-shown") {
            quitWhenShown = true;
            continue;
        }
        if (std::string(argv[i]) == "--screenshot" && i + 1 < argc) {
            screenshot = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        args.emplace_back(argv[i]);
    }
    if (!screenshot.isEmpty() || quitWhenShown)
        SetMessageBoxHandler([](const std::string&, unsigned type, const std::string&) {
            return DefaultMessageBoxAnswer(type);
        });

    // A designer that already runs takes the files of a second start.
    CMXCommandLineInfo info;
    info.Parse(args);
    if (!info.m_strUsageError.empty()) {
        std::fprintf(stderr, "mervantix: %s\n%s", info.m_strUsageError.c_str(), CommandLineUsage().c_str());
        return 2;
    }
    // A print run without a screen has nobody to answer a box: its texts go
    // to the error output with the default answer.
    if (info.IsPrint() && QGuiApplication::platformName() == QLatin1String("offscreen")) {
        SetMessageBoxHandler([](const std::string& text, unsigned type, const std::string&) {
            std::fprintf(stderr, "mervantix: %s\n", text.c_str());
            return DefaultMessageBoxAnswer(type);
        });
        // Script input boxes and the prompted variables take their defaults.
        SetUnattendedPrinting(true);
    }
    if (info.m_nShellCommand == CMXCommandLineInfo::FileOpen) {
        const QString path = QFileInfo(QString::fromLocal8Bit(info.m_strFileName.c_str())).absoluteFilePath();
        if (SendToRunningInstance(QStringLiteral("open"), {path}))
            return 0;
    } else if (info.m_nShellCommand == CMXCommandLineInfo::FileNew) {
        if (SendToRunningInstance(QStringLiteral("activate"), {}))
            return 0;
    }

    CMXDesignerApp designer;
    if (!designer.InitInstance(args))
        return designer.ExitInstance();
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(2000, &app, [&designer, screenshot] {
            QWidget* w = designer.MainFrame();
            const bool saved = w && w->grab().save(screenshot);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    if (quitWhenShown)
        QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    const int rc = app.exec();
    designer.ExitInstance();
    return rc;
}
