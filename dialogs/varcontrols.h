// Controls the data dialogs share: the sub-string list (each item drawn with
// the icon of its source kind), the source-kind list with icons, and an edit
// in which Enter presses the dialog's OK button.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>

#include <string>

class CVariable;
class QIcon;

// The icon of a SourceKind (0..6); a null icon for anything else.
QIcon SourceKindIcon(int kind);

class CVarListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CVarListBox(QWidget* parent = nullptr);
    // Items: a variable (its kind and display text) or an entry's kind and
    // text; an empty text shows as "<NULL>".
    void AddVariableItem(CVariable* v, int row = -1);
    void AddEntryItem(int kind, const std::string& text, int row = -1);
    void SetItemText(int row, int kind, const std::string& text);
    // The printer-clock flag passed with every display text of the list
    // (2 when the list has no owner page).
    void SetClockFlag(int flag) { m_nClockFlag = flag; }
    // Shows the texts of the variable items again.
    void Repaint();
    CVariable* VariableAt(int row) const;

signals:
    // The context menu's commands by position (0 New .. 5 Down).
    void ContextCommand(int position);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

public:
    // What the context menu offers (the owner sets these).
    bool canDelete = false, canUp = false, canDown = false, canPaste = false;

private:
    int m_nClockFlag = 2;
};

class CSourceComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CSourceComboBox(QWidget* parent = nullptr);
    // An item with the icon of `icon` (-1: none); the item data is the icon index.
    void AddKind(const QString& text, int icon);
};

class CEnterEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CEnterEdit(QWidget* parent = nullptr);
    // Enter types a line break (pass) or presses OK (the default).
    void SetPass(bool pass) { m_bPass = pass; }
    bool Pass() const { return m_bPass; }
    // The OK button belongs to the parent (a dialog) instead of the parent's
    // parent (the sheet of a page).
    void SetDialogMode(bool dialog) { m_bDialog = dialog; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool m_bPass = false;
    bool m_bDialog = false;
};
