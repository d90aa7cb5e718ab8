/*
 * Turns a table of control rows into Qt widgets and keeps them findable by number. Build creates,
 * places and registers the widgets in a first pass and links labels to their buddies in a second.
 * Widgets with a resource text are also remembered in a list, which RetranslateTexts walks to load
 * the texts again. A repeated id or a reference to a missing control throws std::logic_error.
 */
#include "dialogs/controltable.h"

#include "dialogs/dialogtext.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <stdexcept>
#include <string>

namespace {

QWidget* MakeControl(const ControlSpec& c, QWidget* parent)
{
    switch (c.kind) {
    case ControlKind::Label: return new QLabel(parent);
    case ControlKind::Text: {
        auto* l = new QLabel(parent);
        // Text set at run time may contain characters that look like markup; plain text shows them
        // literally.
        l->setTextFormat(Qt::PlainText);
        return l;
    }
    case ControlKind::Edit: return new QLineEdit(parent);
    case ControlKind::MultiEdit: return new QPlainTextEdit(parent);
    case ControlKind::Number: {
        auto* s = new QSpinBox(parent);
        s->setRange(c.minimum, c.maximum);
        return s;
    }
    case ControlKind::Check: return new QCheckBox(parent);
    case ControlKind::Radio: return new QRadioButton(parent);
    case ControlKind::Combo: return new QComboBox(parent);
    case ControlKind::EditCombo: {
        auto* b = new QComboBox(parent);
        b->setEditable(true);
        return b;
    }
    case ControlKind::List: return new QListWidget(parent);
    case ControlKind::Group: {
        auto* g = new QGroupBox(parent);
        // The layout installs itself on the group box, where Build later fetches it to place the
        // group's rows.
        new QGridLayout(g);
        return g;
    }
    case ControlKind::Button: {
        auto* b = new QPushButton(parent);
        // In a QDialog push buttons are auto-default unless told otherwise, so Enter could press
        // one of them.
        b->setAutoDefault(false);
        return b;
    }
    }
    return nullptr;
}

// True for Label, Check, Radio, Group and Button. Text is also a QLabel but is excluded, so a
// language change does not overwrite what was filled in at run time.
bool HasResourceText(ControlKind kind)
{
    return kind != ControlKind::Text && kind != ControlKind::Edit && kind != ControlKind::MultiEdit &&
           kind != ControlKind::Number && kind != ControlKind::Combo && kind != ControlKind::EditCombo &&
           kind != ControlKind::List;
}

}  // namespace

void CControlSet::Build(unsigned dialogId, QWidget& form, std::span<const ControlSpec> table)
{
    m_dialogId = dialogId;
    // Stays null when the form already has a layout that is not a grid; top-level controls are
    // then created and registered but not placed.
    auto* grid = qobject_cast<QGridLayout*>(form.layout());
    if (!form.layout())
        grid = new QGridLayout(&form);
    std::map<int, QButtonGroup*> radioSets;
    for (const ControlSpec& c : table) {
        // Ids and aliases share one key space: a row with id 2702 and alias 2706 takes both
        // numbers, and a later row using either one throws.
        if (m_controls.count(c.id) || (c.alias && m_controls.count(c.alias)))
            throw std::logic_error("control table: id " + std::to_string(c.id) + " twice");
        QWidget* host = &form;
        QGridLayout* cells = grid;
        if (c.parent) {
            // Null as well when the id belongs to something other than a group box, or to a group
            // listed further down the table.
            auto* group = Find<QGroupBox>(c.parent);
            if (!group)
                throw std::logic_error("control table: " + std::to_string(c.id) + " in a missing group");
            host = group;
            cells = qobject_cast<QGridLayout*>(group->layout());
        }
        QWidget* w = MakeControl(c, host);
        w->setObjectName(QString::number(c.id));
        if (cells)
            cells->addWidget(w, c.row, c.column, c.rowSpan, c.columnSpan);
        m_controls[c.id] = w;
        if (c.alias)
            m_controls[c.alias] = w;
        if (HasResourceText(c.kind)) {
            m_texts.emplace_back(c.id, w);
            SetText(w, c.id);
        }
        if (c.kind == ControlKind::Radio) {
            // One button group per parent id, with 0 for the form, so that choosing a radio in one
            // group box leaves the radios of another alone.
            QButtonGroup*& set = radioSets[c.parent];
            if (!set)
                set = new QButtonGroup(host);
            set->addButton(static_cast<QRadioButton*>(w));
        }
    }
    // Needs its own pass because a label usually precedes its buddy in the table, so the buddy
    // does not exist yet when the label is made.
    for (const ControlSpec& c : table) {
        if (c.kind == ControlKind::Label && c.buddy) {
            QWidget* buddy = Control(c.buddy);
            if (!buddy)
                throw std::logic_error("control table: buddy " + std::to_string(c.buddy) + " missing");
            static_cast<QLabel*>(Control(c.id))->setBuddy(buddy);
        }
    }
}

// Neither parents the widget nor puts it in a layout; that is left to the caller. With hasText the
// text is looked up at once, so the dialog id must be set before the call.
void CControlSet::Add(int id, QWidget* widget, bool hasText)
{
    if (m_controls.count(id))
        throw std::logic_error("control id " + std::to_string(id) + " twice");
    widget->setObjectName(QString::number(id));
    m_controls[id] = widget;
    if (hasText) {
        m_texts.emplace_back(id, widget);
        SetText(widget, id);
    }
}

// Null for an unknown id, and also for a widget that has since been destroyed, because the map
// holds QPointers.
QWidget* CControlSet::Control(int id) const
{
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second.data();
}

void CControlSet::RetranslateTexts()
{
    for (const auto& [id, w] : m_texts)
        if (w)
            SetText(w, id);
}

// Aliases are listed too, so a widget with an alias appears under both numbers. The order comes
// from the map's sorted keys.
std::vector<int> CControlSet::Ids() const
{
    std::vector<int> ids;
    for (const auto& [id, w] : m_controls)
        ids.push_back(id);
    return ids;
}

void CControlSet::SetText(QWidget* w, int id) const
{
    const QString text = DialogText(m_dialogId, unsigned(id));
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
}
