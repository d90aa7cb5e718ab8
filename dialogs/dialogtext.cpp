#include "dialogs/dialogtext.h"

#include "platform/codepage.h"
#include "res/dialogs.h"
#include "res/strings.h"

QString ToUi(const std::string& text)
{
    return CodePageToQString(text);
}

std::string FromUi(const QString& text)
{
    return QStringToCodePage(text);
}

QString DialogText(unsigned dialogId, unsigned controlId)
{
    std::string text = LoadResDialogText(dialogId, controlId);
    if (text.empty() && controlId != 0 && dialogId != kCommonDialogTexts)
        text = LoadResDialogText(kCommonDialogTexts, controlId);
    return ToUi(text);
}

QString ResText(unsigned stringId)
{
    return ToUi(LoadResString(stringId));
}
