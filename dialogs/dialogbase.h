// The bases of the program's dialogs and property pages.
//
// A dialog edits a working copy of a typed record that its caller passes:
// Load fills the controls from the copy, Save writes them back into it; OK
// (and Apply) save and copy the working copy over the caller's record,
// Cancel leaves that record untouched. Controls come from a control table
// (controltable.h), texts from the dialog table by dialog id and control id,
// and dialogs run through RunModalDialog (dialogrunner.h), which tests replace.
//
//   CDialogBase           QDialog with controls by id, buttons by role
//   CRecordDialog<T>      a dialog on a working copy of a T
//   CPageBase             QWidget page with controls by id (one tab of a sheet)
//   CPropertyPage<T>      a page of a sheet on a T
//   CPropertySheet<T>     tabs of CPropertyPage<T>, OK / Cancel / Apply
#pragma once

#include "dialogs/controltable.h"
#include "dialogs/dialogrunner.h"
#include "dialogs/dialogtext.h"
#include "dialogs/recordcopy.h"

#include <QDialog>

#include <algorithm>
#include <span>
#include <vector>

class QBoxLayout;
class QPushButton;
class QTabWidget;

// The standard button ids.
namespace DialogIds {
enum : int {
    Caption = 0,
    OK = 1,
    Cancel = 2,
    Help = 9,
    Apply = 12321,
};
}

enum class ButtonRole {
    Accept,  // saves the working copy into the record and closes with Accepted
    Reject,  // closes with Rejected; the record stays as it was
    Apply,   // saves into the record and stays open
    Help,    // shown, disabled (no help viewer on this platform)
    Action,  // the dialog connects it itself
};

struct ButtonSpec {
    int id = 0;
    ButtonRole role = ButtonRole::Action;
    bool isDefault = false;  // the button Enter presses
    bool leading = false;    // Bottom placement: before the stretch (at the left)
};

enum class ButtonPlacement { Right, Bottom };

class CDialogBase : public QDialog {
    Q_OBJECT
public:
    CDialogBase(unsigned dialogId, QWidget* parent = nullptr);

    unsigned DialogId() const { return m_controls.DialogId(); }
    // The control of an id (buttons included), or null.
    QWidget* Control(int id) const { return m_controls.Control(id); }
    template <class T>
    T* FindControl(int id) const
    {
        return m_controls.Find<T>(id);
    }
    // The caption and every control take their texts again.
    virtual void RetranslateTexts();

    // The Accept button's action: saves, then closes with Accepted; stays
    // open when the save refuses.
    virtual void OnOK();
    // Saves into the record and stays open.
    void OnApply();

protected:
    // Lays the form out: the controls of `controls` in a grid, the buttons
    // in a column at the right or a row at the bottom. The caption is
    // control 0 of the dialog.
    void BuildLayout(std::span<const ControlSpec> controls, std::span<const ButtonSpec> buttons,
                     ButtonPlacement placement = ButtonPlacement::Bottom);
    // Saves, then closes with `result` (a result of its own, such as Preview).
    void EndWithSave(int result);
    // Saves the working copy into the caller's record; false keeps the
    // dialog open. The base has no record and refuses.
    virtual bool SaveWorkingCopy() { return false; }

    CControlSet m_controls;
};

template <class T>
class CRecordDialog : public CDialogBase {
public:
    using CDialogBase::CDialogBase;

    // Takes a working copy of `record` and loads it into the controls.
    void Bind(T& record)
    {
        m_pRecord = &record;
        CopyWorking(m_working, record);
        Load(m_working);
    }
    // Bind, then runs the dialog modally; the dialog's result.
    int RunOn(T& record)
    {
        Bind(record);
        return RunModalDialog(*this);
    }
    // The working copy (after a refused save: what the controls hold).
    const T& WorkingCopy() const { return m_working; }

protected:
    // Controls from the working copy (the copy may be adjusted here).
    virtual void Load(T& working) = 0;
    // Controls into the working copy; false refuses (the dialog stays open).
    virtual bool Save(T& working) = 0;
    T& Working() { return m_working; }
    // Copies a record both ways (into the working copy and back); a record
    // whose CopyFrom leaves out what the dialog edits adds those fields here.
    virtual void CopyWorking(T& to, const T& from) { CopyRecord(to, from); }
    bool SaveWorkingCopy() override
    {
        if (!m_pRecord || !Save(m_working))
            return false;
        CopyWorking(*m_pRecord, m_working);
        return true;
    }

private:
    T* m_pRecord = nullptr;
    T m_working{};
};

// One page: its own dialog id (caption: the tab text) and controls.
class CPageBase : public QWidget {
    Q_OBJECT
public:
    CPageBase(unsigned dialogId, QWidget* parent = nullptr);
    unsigned DialogId() const { return m_controls.DialogId(); }
    QString Title() const { return DialogText(DialogId(), DialogIds::Caption); }
    QWidget* Control(int id) const { return m_controls.Control(id); }
    template <class T>
    T* FindControl(int id) const
    {
        return m_controls.Find<T>(id);
    }
    virtual void RetranslateTexts() { m_controls.RetranslateTexts(); }

protected:
    void BuildLayout(std::span<const ControlSpec> controls) { m_controls.Build(DialogId(), *this, controls); }
    CControlSet m_controls;
};

template <class T>
class CPropertyPage : public CPageBase {
public:
    using CPageBase::CPageBase;
    // Controls from the sheet's working copy.
    virtual void Load(const T& working) = 0;
    // Controls into the working copy; false refuses (the sheet shows this page and stays open).
    virtual bool Save(T& working) = 0;
};

// Non-template part of a property sheet: tabs and the OK / Cancel / Apply row.
class CSheetBase : public CDialogBase {
    Q_OBJECT
public:
    CSheetBase(unsigned dialogId, QWidget* parent = nullptr);
    int PageCount() const;
    CPageBase* Page(int index) const;
    // The page shown; the caller keeps it to open the sheet there next time.
    int CurrentPage() const;
    void SetCurrentPage(int index);
    QTabWidget* Tabs() const { return m_tabs; }
    void RetranslateTexts() override;

protected:
    void AddPageWidget(CPageBase* page);
    // Takes the page's tab away; the page stays alive (a child of the sheet).
    void RemovePageWidget(CPageBase* page);

private:
    QTabWidget* m_tabs;
};

template <class T>
class CPropertySheet : public CSheetBase {
public:
    using CSheetBase::CSheetBase;
    // The sheet owns the page; pages show in the order added.
    void AddPage(CPropertyPage<T>* page)
    {
        m_pages.push_back(page);
        AddPageWidget(page);
    }
    // Takes a page out of the tabs (it is no longer loaded or saved); the
    // sheet keeps owning it, so AddPage may put it back at the end.
    void RemovePage(CPropertyPage<T>* page)
    {
        auto it = std::find(m_pages.begin(), m_pages.end(), page);
        if (it == m_pages.end())
            return;
        m_pages.erase(it);
        RemovePageWidget(page);
    }
    bool HasPage(const CPropertyPage<T>* page) const
    {
        return std::find(m_pages.begin(), m_pages.end(), page) != m_pages.end();
    }
    void Bind(T& record)
    {
        m_pRecord = &record;
        CopyWorking(m_working, record);
        for (CPropertyPage<T>* p : m_pages)
            p->Load(m_working);
    }
    int RunOn(T& record)
    {
        Bind(record);
        return RunModalDialog(*this);
    }
    // The working copy (after a refused save: what the controls hold).
    const T& WorkingCopy() const { return m_working; }

protected:
    // A sheet whose pages edit the working copy as the user types reaches it here.
    T& Working() { return m_working; }
    // As CRecordDialog::CopyWorking.
    virtual void CopyWorking(T& to, const T& from) { CopyRecord(to, from); }
    bool SaveWorkingCopy() override
    {
        if (!m_pRecord)
            return false;
        for (size_t i = 0; i < m_pages.size(); ++i) {
            if (!m_pages[i]->Save(m_working)) {
                SetCurrentPage(int(i));
                return false;
            }
        }
        CopyWorking(*m_pRecord, m_working);
        return true;
    }

private:
    std::vector<CPropertyPage<T>*> m_pages;
    T* m_pRecord = nullptr;
    T m_working{};
};
