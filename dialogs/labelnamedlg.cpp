/*
 * Runs a small dialog with a label above one edit on m_strName: Load shows the string with the
 * optional prompt and title, Save takes the typed text back.
 */
#include "dialogs/labelnamedlg.h"

#include <QLabel>
#include <QLineEdit>

namespace {
using K = ControlKind;
// Dialog 222.
const ControlSpec kControls[] = {
    {.id = 2201, .kind = K::Label, .row = 0, .buddy = 2200},
    {.id = 2200, .kind = K::Edit, .row = 1},
};
const ButtonSpec kButtons[] = {
    {DialogIds::OK, ButtonRole::Accept, true},
    {DialogIds::Cancel, ButtonRole::Reject},
};
}  // namespace

CLabelNameDlg::CLabelNameDlg(QWidget* parent) : CRecordDialog<std::string>(kDialogId, parent)
{
    BuildLayout(kControls, kButtons, ButtonPlacement::Right);
}

int CLabelNameDlg::DoModal()
{
    const int r = RunOn(m_strName);
    // Any other result gives 2 and not 0, so a caller must compare with 1.
    return r == QDialog::Accepted ? 1 : 2;
}

void CLabelNameDlg::Load(std::string& name)
{
    if (!m_strPrompt.empty())
        FindControl<QLabel>(2201)->setText(ToUi(m_strPrompt));
    if (!m_strTitle.empty())
        setWindowTitle(ToUi(m_strTitle));
    if (!name.empty())
        FindControl<QLineEdit>(2200)->setText(ToUi(name));
}

bool CLabelNameDlg::Save(std::string& name)
{
    const std::string typed = FromUi(FindControl<QLineEdit>(2200)->text());
    if (typed.empty())
        return false;
    // Assigned only after the empty test, so a refused OK leaves the string as it was.
    name = typed;
    return true;
}
