/*
 * Turns control and button tables into dialogs, and sets tabs above the button row for sheets.
 * BuildLayout wires the buttons by role, leaving only Action buttons for the derived dialog to
 * connect. Accept, Apply and EndWithSave all pass through the virtual SaveWorkingCopy, and a false
 * result keeps the dialog open. CSheetBase reuses that path and adds the handling of page widgets.
 */
#include "dialogs/dialogbase.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QTabWidget>

CDialogBase::CDialogBase(unsigned dialogId, QWidget* parent) : QDialog(parent)
{
    m_controls.SetDialogId(dialogId);
    setWindowTitle(DialogText(dialogId, DialogIds::Caption));
}

void CDialogBase::RetranslateTexts()
{
    setWindowTitle(DialogText(DialogId(), DialogIds::Caption));
    m_controls.RetranslateTexts();
}

void CDialogBase::BuildLayout(std::span<const ControlSpec> controls, std::span<const ButtonSpec> buttons,
                              ButtonPlacement placement)
{
    auto* form = new QWidget(this);
    m_controls.Build(DialogId(), *form, controls);
    QBoxLayout* row = placement == ButtonPlacement::Right ? static_cast<QBoxLayout*>(new QVBoxLayout)
                                                          : static_cast<QBoxLayout*>(new QHBoxLayout);
    // True once no further stretch is needed. At the bottom, one stretch goes in before the first
    // button not marked leading: a leading A followed by B and C puts A at the left and B, C at
    // the right. In a column the stretch follows the last button instead.
    bool stretched = placement != ButtonPlacement::Bottom;
    for (const ButtonSpec& spec : buttons) {
        if (!stretched && !spec.leading) {
            row->addStretch();
            stretched = true;
        }
        auto* b = new QPushButton(this);
        // Push buttons in a QDialog are auto-default, so without this Enter would press whichever
        // one has the focus.
        b->setAutoDefault(false);
        b->setDefault(spec.isDefault);
        m_controls.Add(spec.id, b, true);
        row->addWidget(b);
        switch (spec.role) {
        case ButtonRole::Accept: connect(b, &QPushButton::clicked, this, [this] { OnOK(); }); break;
        case ButtonRole::Reject: connect(b, &QPushButton::clicked, this, &QDialog::reject); break;
        case ButtonRole::Apply: connect(b, &QPushButton::clicked, this, &CDialogBase::OnApply); break;
        case ButtonRole::Help: b->setEnabled(false); break;
        case ButtonRole::Action: break;
        }
    }
    if (placement == ButtonPlacement::Right)
        row->addStretch();
    QBoxLayout* top = placement == ButtonPlacement::Right ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                                                          : static_cast<QBoxLayout*>(new QVBoxLayout(this));
    top->addWidget(form);
    top->addLayout(row);
}

void CDialogBase::OnOK()
{
    if (SaveWorkingCopy())
        accept();
}

void CDialogBase::OnApply()
{
    SaveWorkingCopy();
}

void CDialogBase::EndWithSave(int result)
{
    if (SaveWorkingCopy())
        done(result);
}

CPageBase::CPageBase(unsigned dialogId, QWidget* parent) : QWidget(parent)
{
    m_controls.SetDialogId(dialogId);
}

CSheetBase::CSheetBase(unsigned dialogId, QWidget* parent) : CDialogBase(dialogId, parent)
{
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("tabs"));
    static const ButtonSpec kButtons[] = {
        {DialogIds::OK, ButtonRole::Accept, true},
        {DialogIds::Cancel, ButtonRole::Reject},
        {DialogIds::Apply, ButtonRole::Apply},
    };
    // With no controls this yields an empty form above the button row. Bottom placement makes a
    // box layout, which the cast below relies on to insert the tabs at the top.
    BuildLayout({}, kButtons, ButtonPlacement::Bottom);
    static_cast<QBoxLayout*>(layout())->insertWidget(0, m_tabs);
}

int CSheetBase::PageCount() const
{
    return m_tabs->count();
}

CPageBase* CSheetBase::Page(int index) const
{
    return qobject_cast<CPageBase*>(m_tabs->widget(index));
}

int CSheetBase::CurrentPage() const
{
    return m_tabs->currentIndex();
}

void CSheetBase::SetCurrentPage(int index)
{
    if (index >= 0 && index < m_tabs->count())
        m_tabs->setCurrentIndex(index);
}

void CSheetBase::RetranslateTexts()
{
    CDialogBase::RetranslateTexts();
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (CPageBase* p = Page(i)) {
            p->RetranslateTexts();
            // The tab widget holds its own copy of the title, so retranslating the page does not
            // reach it.
            m_tabs->setTabText(i, p->Title());
        }
    }
}

void CSheetBase::AddPageWidget(CPageBase* page)
{
    m_tabs->addTab(page, page->Title());
}

void CSheetBase::RemovePageWidget(CPageBase* page)
{
    const int index = m_tabs->indexOf(page);
    if (index < 0)
        return;
    m_tabs->removeTab(index);
    page->hide();
    page->setParent(this);
    // The page is now a child outside the sheet's layout; the explicit hide keeps it from
    // appearing along with the sheet.
    page->hide();
}
