/*
 * Edits three print flags and the name of the output file. The flags pass through the
 * SystemOptions record, while the name is read from and written to the profile directly.
 * OnSetOutFileOnPrint keeps the file controls in step with the "ask" box, both after loading and
 * after a click.
 */
#include "dialogs/optionprintpage.h"

#include "platform/settings.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {
using K = ControlKind;
const ControlSpec kControls[] = {
    {.id = 2320, .kind = K::Check, .row = 0, .columnSpan = 3},
    {.id = 2321, .kind = K::Check, .row = 1, .columnSpan = 3},
    {.id = 2322, .kind = K::Check, .row = 2, .columnSpan = 3},
    {.id = 2325, .kind = K::Label, .row = 3, .buddy = 2323},
    {.id = 2323, .kind = K::Edit, .row = 4, .columnSpan = 2},
    {.id = 2324, .kind = K::Button, .row = 4, .column = 2},
};
const char kSection[] = "Settings";
const char kOutFileName[] = "OutFileName";
}  // namespace

COptionPrintPage::COptionPrintPage(QWidget* parent) : CPropertyPage<SystemOptions>(kDialogId, parent)
{
    BuildLayout(kControls);
    m_pAsk = FindControl<QCheckBox>(2322);
    m_pFile = FindControl<QLineEdit>(2323);
    connect(m_pAsk, &QCheckBox::clicked, this, &COptionPrintPage::OnSetOutFileOnPrint);
    connect(FindControl<QPushButton>(2324), &QPushButton::clicked, this, &COptionPrintPage::OnBrowse);
}

void COptionPrintPage::Load(const SystemOptions& working)
{
    FindControl<QCheckBox>(2320)->setChecked(working.printOnly != 0);
    FindControl<QCheckBox>(2321)->setChecked(working.simplePrint != 0);
    m_pAsk->setChecked(working.askOutputFile != 0);
    // setChecked does not emit clicked, so the handler is called by hand to fill and enable the
    // file row.
    OnSetOutFileOnPrint();
}

void COptionPrintPage::OnSetOutFileOnPrint()
{
    const bool ask = m_pAsk->isChecked();
    for (int id : {2325, 2323, 2324})
        Control(id)->setEnabled(!ask);
    // Clearing the box again reads the stored name back, so text typed earlier but not saved is
    // replaced.
    if (ask)
        m_pFile->clear();
    else
        m_pFile->setText(ToUi(GetProfileString(kSection, kOutFileName)));
}

void COptionPrintPage::OnBrowse()
{
    QFileDialog dlg(this, ResText(14186), m_pFile->text());
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(QStringLiteral("txt"));
    // "Text File(*.txt)|*.txt|All Files(*.*)|*.*||": the names shown, each with its pattern.
    const QStringList parts = ResText(14017).split('|');
    QStringList filters;
    // Names stand at even positions and patterns at odd ones. The text above splits into six
    // parts: positions 0 and 2 give the two filters, and position 4 is empty because of the
    // closing bars and is skipped. Qt takes the pattern from the brackets in the name.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty())
            filters << parts[i];
    dlg.setNameFilters(filters);
    // The dialog only picks a name and writes no file, so an existing file needs no question here.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    if (RunModalDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    m_pFile->setText(dlg.selectedFiles().front());
}

bool COptionPrintPage::Save(SystemOptions& working)
{
    working.printOnly = FindControl<QCheckBox>(2320)->isChecked() ? 1 : 0;
    working.simplePrint = FindControl<QCheckBox>(2321)->isChecked() ? 1 : 0;
    working.askOutputFile = m_pAsk->isChecked() ? 1 : 0;
    // While the box is ticked the edit is empty, so writing it would wipe the stored name.
    if (!working.askOutputFile)
        WriteProfileString(kSection, kOutFileName, FromUi(m_pFile->text()));
    return true;
}
