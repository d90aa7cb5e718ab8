/*
 * Shows variables and source kinds with a coloured letter icon, and turns Enter in an edit into a
 * click on the dialog's OK button. The list keeps each variable as a bare pointer in its item data
 * and reads it back in Repaint, so a variable must outlive its item. Items from AddEntryItem carry
 * no pointer; Repaint passes them by, and SetItemText is the way to change them. The context menu
 * does no work itself: it emits the chosen position and leaves the action to the receiver.
 */
#include "dialogs/varcontrols.h"

#include "dialogs/dialogbase.h"
#include "dialogs/dialogtext.h"
#include "model/variable.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace {
constexpr int kVariableRole = Qt::UserRole + 1;
constexpr unsigned kNullText = 14100;

QString ItemText(const std::string& text)
{
    return text.empty() ? ResText(kNullText) : ToUi(text);
}
}  // namespace

QIcon SourceKindIcon(int kind)
{
    static const char kLetters[] = "FSDATKV";
    static const QColor kColours[] = {Qt::darkGray, Qt::darkBlue, Qt::darkGreen, Qt::darkRed,
                                      Qt::darkMagenta, Qt::darkCyan, Qt::darkYellow};
    // kind indexes both the letters and the colours, so the two tables and this limit must change
    // together. Callers pass -1 when they want no icon.
    if (kind < 0 || kind > 6)
        return QIcon();
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.fillRect(1, 2, 14, 13, kColours[kind]);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(1, 2, 14, 13), Qt::AlignCenter, QString(QChar(kLetters[kind])));
    p.end();
    return QIcon(pm);
}

// ---- CVarListBox ----

CVarListBox::CVarListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void CVarListBox::AddVariableItem(CVariable* v, int row)
{
    auto* item = new QListWidgetItem;
    item->setData(kVariableRole, QVariant::fromValue<void*>(v));
    // The row is settled before the insert because SetItemText needs the real number afterwards:
    // -1 in a list of three becomes 3, the new last row.
    if (row < 0 || row > count())
        row = count();
    insertItem(row, item);
    if (v)
        SetItemText(row, v->m_nKind, v->GetDisplayText(nullptr, m_nClockFlag));
}

void CVarListBox::AddEntryItem(int kind, const std::string& text, int row)
{
    if (row < 0 || row > count())
        row = count();
    insertItem(row, new QListWidgetItem);
    SetItemText(row, kind, text);
}

void CVarListBox::SetItemText(int row, int kind, const std::string& text)
{
    if (QListWidgetItem* it = item(row)) {
        it->setIcon(SourceKindIcon(kind));
        it->setText(ItemText(text));
    }
}

CVariable* CVarListBox::VariableAt(int row) const
{
    QListWidgetItem* it = item(row);
    return it ? static_cast<CVariable*>(it->data(kVariableRole).value<void*>()) : nullptr;
}

void CVarListBox::Repaint()
{
    for (int i = 0; i < count(); ++i)
        if (CVariable* v = VariableAt(i))
            SetItemText(i, v->m_nKind, v->GetDisplayText(nullptr, m_nClockFlag));
}

void CVarListBox::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    static const unsigned kIds[] = {32820, 32821, 32822, 32823, 32824, 32825};
    // The order must match kIds and the positions that ContextCommand emits; the first two
    // commands are open at all times.
    const bool enabled[] = {true, true, canPaste, canDelete, canUp, canDown};
    for (int i = 0; i < 6; ++i) {
        QAction* a = menu.addAction(SourceKindIcon(-1), DialogText(209, kIds[i]));
        a->setEnabled(enabled[i]);
        connect(a, &QAction::triggered, this, [this, i] { emit ContextCommand(i); });
    }
    // exec returns only once the menu has closed, so a menu on the stack lives long enough.
    menu.exec(e->globalPos());
}

// ---- CSourceComboBox ----

CSourceComboBox::CSourceComboBox(QWidget* parent) : QComboBox(parent) {}

void CSourceComboBox::AddKind(const QString& text, int icon)
{
    addItem(SourceKindIcon(icon), text, icon);
}

// ---- CEnterEdit ----

CEnterEdit::CEnterEdit(QWidget* parent) : QPlainTextEdit(parent) {}

void CEnterEdit::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !m_bPass) {
        QWidget* target = m_bDialog ? parentWidget() : (parentWidget() ? parentWidget()->parentWidget() : nullptr);
        // The page sits inside the sheet's tabs: look up to the dialog.
        while (target && !qobject_cast<CDialogBase*>(target))
            target = target->parentWidget();
        if (auto* dlg = qobject_cast<CDialogBase*>(target))
            if (auto* ok = qobject_cast<QAbstractButton*>(dlg->Control(DialogIds::OK))) {
                ok->click();
                e->accept();
                return;
            }
        // With no dialog or no OK button found, Enter is still swallowed, so a line break gets in
        // only in pass mode.
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}
