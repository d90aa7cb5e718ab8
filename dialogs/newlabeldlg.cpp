/*
 * Lists the label templates of a folder and lets the user pick one of them or a blank label.
 * ListLabelTemplates turns the files into entries, and the caller places such entries in
 * m_templates. DoModal fills the list from them and then runs the dialog. SaveWorkingCopy turns
 * the selected row into m_strChosenPath.
 */
#include "dialogs/newlabeldlg.h"

#include "platform/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPainter>

namespace {
constexpr unsigned kIdsBlankLabel = 10016;

using K = ControlKind;
// Dialog 228.
const ControlSpec kControls[] = {
    {.id = 6001, .kind = K::Label, .row = 0, .buddy = CNewLabelDlg::kListId},
    {.id = CNewLabelDlg::kListId, .kind = K::List, .row = 1},
};
const ButtonSpec kButtons[] = {
    {DialogIds::OK, ButtonRole::Accept, true},
    {DialogIds::Cancel, ButtonRole::Reject},
};

// The two pictures of the list: a blank label and a template.
QIcon LabelIcon(bool templ)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRect(3, 6, 26, 20), 3, 3);
    if (templ) {
        p.drawLine(7, 12, 24, 12);
        p.drawLine(7, 16, 20, 16);
        p.drawLine(7, 20, 22, 20);
    }
    return QIcon(pm);
}
}  // namespace

std::vector<LabelTemplateEntry> ListLabelTemplates(const std::string& folder)
{
    std::vector<LabelTemplateEntry> out;
    if (folder.empty())
        return out;
    for (const std::string& path : ListFilesWithSuffix(folder, ".mxt")) {
        const std::string file = QFileInfo(QString::fromLocal8Bit(path.c_str())).fileName().toLocal8Bit().toStdString();
        // Only the final ending goes: "Shelf.Small.mxt" is "Shelf.Small".
        out.push_back({file.substr(0, file.size() - 4), path});
    }
    return out;
}

CNewLabelDlg::CNewLabelDlg(QWidget* parent) : CDialogBase(kDialogId, parent)
{
    BuildLayout(kControls, kButtons, ButtonPlacement::Right);
    m_pList = FindControl<QListWidget>(kListId);
    m_pList->setIconSize(QSize(32, 32));
    connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
}

int CNewLabelDlg::DoModal()
{
    OnInitDialog();
    return RunModalDialog(*this) == QDialog::Accepted ? 1 : 2;
}

void CNewLabelDlg::OnInitDialog()
{
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->clear();
    m_pList->addItem(new QListWidgetItem(LabelIcon(false), ResText(kIdsBlankLabel)));
    for (const LabelTemplateEntry& t : m_templates) {
        // An entry with an empty name ends the list: later entries are not shown, even if they
        // have names.
        if (t.name.empty())
            break;
        auto* item = new QListWidgetItem(LabelIcon(true), QString::fromLocal8Bit(t.name.c_str()));
        // The path travels with the item, so reading the choice needs no lookup in m_templates by
        // row number.
        item->setData(Qt::UserRole, QString::fromLocal8Bit(t.path.c_str()));
        m_pList->addItem(item);
    }
}

bool CNewLabelDlg::SaveWorkingCopy()
{
    // Row 0 is the blank label and has no path. Clearing first means that this row, and also no
    // selection at all, both give an empty path; only rows from 1 up set one.
    m_strChosenPath.clear();
    const QList<QListWidgetItem*> chosen = m_pList->selectedItems();
    if (!chosen.isEmpty() && m_pList->row(chosen.front()) > 0)
        m_strChosenPath = chosen.front()->data(Qt::UserRole).toString().toLocal8Bit().toStdString();
    return true;
}
