/*
 * Sends modal dialogs to one replaceable function, falling back to exec() while none is installed.
 */
#include "dialogs/dialogrunner.h"

#include <QDialog>
#include <QGuiApplication>

#include <utility>

namespace {
ModalDialogRunner& Runner()
{
    // Built on first use, so a runner can be set even during static initialisation.
    static ModalDialogRunner r;
    return r;
}
}  // namespace

int RunModalDialog(QDialog& dialog)
{
    if (Runner())
        return Runner()(dialog);
    return dialog.exec();
}

ModalDialogRunner SetModalDialogRunner(ModalDialogRunner runner)
{
    ModalDialogRunner old = std::move(Runner());
    Runner() = std::move(runner);
    return old;
}

bool CanAnswerModalDialogs()
{
    if (Runner())
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}
