/*
 * Converts text between the code page and Qt strings and looks up dialog and string-table texts,
 * with a shared fallback for controls.
 */
#include "dialogs/dialogtext.h"

#include "platform/codepage.h"
#include "print/printer_info.h"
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

QString CatalogueTextToUi(const std::string& text)
{
    const std::string standby = StandbyPrinterName();
    const size_t at = text.find(standby);
    if (at == std::string::npos)
        return ToUi(text);
    // The recursion handles what follows the name, so further occurrences are replaced too.
    return ToUi(text.substr(0, at)) + QString::fromStdString(StandbyPrinterNameUtf8()) +
           CatalogueTextToUi(text.substr(at + standby.size()));
}

QString DialogText(unsigned dialogId, unsigned controlId)
{
    std::string text = LoadResDialogText(dialogId, controlId);
    // A caption has no fallback, and the shared table is not searched twice.
    if (text.empty() && controlId != 0 && dialogId != kCommonDialogTexts)
        text = LoadResDialogText(kCommonDialogTexts, controlId);
    return ToUi(text);
}

QString ResText(unsigned stringId)
{
    return ToUi(LoadResString(stringId));
}
