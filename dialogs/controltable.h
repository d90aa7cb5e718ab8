// The declarative control table of a dialog or property page: one row per
// control with its numeric id, its kind and its cell in the form's grid. The
// texts are not in the table: each control with a text takes it from the
// dialog table under (dialog id, control id), so a language pack translates
// it. Rows are written with designated initialisers:
//
//     {.id = 1725, .kind = ControlKind::Label, .row = 0, .buddy = 1701},
//     {.id = 1701, .kind = ControlKind::Number, .row = 0, .column = 1, .minimum = 1, .maximum = 32767},
#pragma once

#include <map>
#include <span>
#include <utility>
#include <vector>

#include <QPointer>

class QWidget;

enum class ControlKind {
    Label,      // QLabel with the resource text; its mnemonic focuses `buddy`
    Text,       // QLabel in plain text, filled at run time (no resource text)
    Edit,       // QLineEdit
    MultiEdit,  // QPlainTextEdit
    Number,     // QSpinBox over [minimum, maximum] (an edit with its up-down)
    Check,      // QCheckBox
    Radio,      // QRadioButton (radios of one Group form one exclusive set)
    Combo,      // QComboBox, not editable
    EditCombo,  // QComboBox, editable
    List,       // QListWidget
    Group,      // QGroupBox with a grid of its own for the rows whose parent it is
    Button,     // QPushButton that the dialog connects itself
};

struct ControlSpec {
    int id = 0;
    ControlKind kind = ControlKind::Label;
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    int parent = 0;   // 0: the form's grid; else the id of the Group holding the control
    int buddy = 0;    // Label: the control its mnemonic moves to
    int minimum = 0;  // Number: the range
    int maximum = 0;
    int alias = 0;    // a second id for the same widget (the up-down of a Number)
};

// The controls of one form by id, and the texts they took from the dialog
// table (RetranslateTexts reads them again after a language change).
class CControlSet {
public:
    // Makes the controls of `table` inside `form` (which gets a QGridLayout
    // unless it has a layout already), in table order (the tab order); a
    // Group must come before the rows it holds. Texts are those of `dialogId`.
    void Build(unsigned dialogId, QWidget& form, std::span<const ControlSpec> table);
    // Registers a control made by hand (a custom widget) under an id; with
    // `hasText` it takes the dialog-table text of the id as well.
    void Add(int id, QWidget* widget, bool hasText = false);

    QWidget* Control(int id) const;
    template <class T>
    T* Find(int id) const
    {
        return qobject_cast<T*>(Control(id));
    }
    unsigned DialogId() const { return m_dialogId; }
    void SetDialogId(unsigned id) { m_dialogId = id; }
    // Every control with a resource text takes it again.
    void RetranslateTexts();
    // The ids of the controls, ascending.
    std::vector<int> Ids() const;

private:
    void SetText(QWidget* widget, int id) const;
    unsigned m_dialogId = 0;
    std::map<int, QPointer<QWidget>> m_controls;
    std::vector<std::pair<int, QPointer<QWidget>>> m_texts;
};
