// Change Data (the sub-strings of one object edited in place) and Adjust Var
// Order by Keyboard (the order in which prompted variables are asked).
#pragma once

#include "dialogs/dialogbase.h"
#include "dialogs/varorderentry.h"

#include <string>
#include <vector>

class CDrawObj;
class CEnterEdit;
class CVarListBox;
class QPlainTextEdit;

using VarOrderEntries = std::vector<VarOrderEntry>;

class CChangeDataDlg : public CRecordDialog<VarOrderEntries> {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 226;
    explicit CChangeDataDlg(QWidget* parent = nullptr);
    // Enter in the data edit types a line break (a multi-line text).
    void SetEnterBreaksLine(bool on);
    // Shows the texts in the object's face and charset.
    void SetObjectFont(const std::string& face, int charset);
    // The sub-string selected last, kept from one run to the next (-1 at start).
    static int& RememberedIndex();
    CVarListBox* List() const { return m_pList; }
    CEnterEdit* DataEdit() const { return m_pEdit; }

protected:
    void Load(VarOrderEntries& working) override;
    bool Save(VarOrderEntries& working) override { return true; }

private:
    void OnSelect();
    void OnEdit();
    void UpdateSample();
    CVarListBox* m_pList;
    CEnterEdit* m_pEdit;
    int m_nCurrent = -1;
    bool m_bFilling = false;
};

// Runs Change Data for the object's entries; true for OK with the texts edited.
bool RunChangeDataDialog(CDrawObj& object, VarOrderEntries& entries, QWidget* parent = nullptr);

class CVarOrderDlg : public CRecordDialog<VarOrderEntries> {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 212;
    explicit CVarOrderDlg(QWidget* parent = nullptr);
    CVarListBox* List() const { return m_pList; }

protected:
    void Load(VarOrderEntries& working) override;
    bool Save(VarOrderEntries& working) override;

private:
    void Move(int to);
    void OnSelect();
    CVarListBox* m_pList;
    std::vector<VarOrderEntry> m_order;  // the entries in the list's order
};

// Runs the keyboard order dialog; true for OK with the entries in their new order.
bool RunVarOrderDialog(VarOrderEntries& entries, QWidget* parent = nullptr);
