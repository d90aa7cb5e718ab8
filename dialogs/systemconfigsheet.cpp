/*
 * Builds a property sheet of two pages over the system options, runs it on the caller's options
 * and reports whether it was accepted.
 */
#include "dialogs/systemconfigsheet.h"

#include "dialogs/optiongeneralpage.h"
#include "dialogs/optionprintpage.h"

namespace {
constexpr unsigned kCaption = 14008;
}

CSystemConfigSheet::CSystemConfigSheet(QWidget* parent)
    : CPropertySheet<SystemOptions>(COptionGeneralPage::kDialogId, parent)
{
    Control(DialogIds::Apply)->hide();
    setWindowTitle(ResText(kCaption));
}

void CSystemConfigSheet::RetranslateTexts()
{
    // The title is set after the base call, so that it replaces any title set there.
    CPropertySheet<SystemOptions>::RetranslateTexts();
    setWindowTitle(ResText(kCaption));
}

bool RunSystemConfig(SystemOptions& options, QWidget* parent)
{
    CSystemConfigSheet sheet(parent);
    sheet.AddPage(new COptionGeneralPage);
    sheet.AddPage(new COptionPrintPage);
    return sheet.RunOn(options) == QDialog::Accepted;
}
