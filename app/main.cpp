// Mervantix designer entry point.
#include "app/cmdline.h"
#include "app/designer.h"
#include "app/instance.h"
#include "app/platformui.h"
#include "app/mainframe.h"
#include "app/statics.h"
#include "platform/msgbox.h"
#include "platform/codepage.h"
#include "platform/numbers.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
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
    std::vector<std::string> args;
    QString screenshot;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--screenshot" && i + 1 < argc) {
            screenshot = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        args.emplace_back(argv[i]);
    }
    if (!screenshot.isEmpty())
        SetMessageBoxHandler([](const std::string&, unsigned type, const std::string&) {
            return DefaultMessageBoxAnswer(type);
        });

    // A designer that already runs takes the files of a second start.
    CMXCommandLineInfo info;
    info.Parse(args);
    // A print run without a screen has nobody to answer a box: its texts go
    // to the error output with the default answer.
    if (info.IsPrint() && QGuiApplication::platformName() == QLatin1String("offscreen"))
        SetMessageBoxHandler([](const std::string& text, unsigned type, const std::string&) {
            std::fprintf(stderr, "mervantix: %s\n", text.c_str());
            return DefaultMessageBoxAnswer(type);
        });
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
    const int rc = app.exec();
    designer.ExitInstance();
    return rc;
}
