// The undo actions that record what a dialog changed (object properties,
// data, label setup, database binding, print-time values, keyboard order,
// colour) and the format-bar actions on texts and barcodes. Each keeps a
// before and an after state, so Undo and Redo never show the dialog again.
//
// The dialogs are reached through ActionDialogs, which the designer installs;
// without one every dialog counts as cancelled.
#pragma once

#include "app/action_base.h"
#include "app/action_record.h"
#include "dialogs/promptentry.h"
#include "dialogs/varorderentry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>



class ActionDialogs {
public:
    virtual ~ActionDialogs() = default;
    // The object property sheet on the object (it writes into the object, its
    // variables and label setting 260 itself); true for OK.
    virtual bool RunObjectSheet(CDrawObj& object, DocumentView* view) { return false; }
    // Change Data on the object's variables; true for OK with the texts edited.
    virtual bool RunChangeData(CDrawObj& object, std::vector<VarOrderEntry>& entries) { return false; }
    // Database setup on a copy of the binding; true for OK.
    virtual bool RunDatabaseSetup(CMXDoc& doc, DataSourceBinding& binding) { return false; }
    // Prompt Input Data; true for OK with the values entered.
    virtual bool RunPromptInput(CMXDoc& doc, std::vector<PromptInputEntry>& entries) { return false; }
    // Adjust Var Order by Keyboard; true for OK with the entries in their new order.
    virtual bool RunVarOrder(std::vector<VarOrderEntry>& entries) { return false; }
    // The colour dialog, preselecting the colour; true for OK.
    virtual bool RunColorDialog(COLORREF& colour) { return false; }
};
// Installs the dialogs (null: none); returns the previous ones.
ActionDialogs* SetActionDialogs(ActionDialogs* dialogs);
ActionDialogs* GetActionDialogs();

// The label's event script (label setting 260).
constexpr unsigned kSettingLabelScript = 260;

class CModifyPropertyAction : public CViewAction {
public:
    CModifyPropertyAction(unsigned nameId, int code, DocumentView* view);
    ~CModifyPropertyAction() override;
    bool Do() override;
    bool Undo() override;
    bool Redo() override;

private:
    struct State {
        CDrawObj* clone = nullptr;  // owned
        std::vector<std::pair<int, std::unique_ptr<CVariable>>> variables;
        std::vector<int> links;
        std::string script;
    };
    void Capture(State& state, CDrawObj& obj) const;
    void Apply(const State& state);
    std::vector<CDrawObj*> Affected(CDrawObj& obj) const;
    void FollowUp(CDrawObj& obj);

    int m_nPosition = -1;
    State m_old;
    State m_new;
};

class CChangeDataAction : public CViewAction {
public:
    CChangeDataAction(unsigned nameId, int code, DocumentView* view);
    bool Do() override;
    bool Undo() override;
    bool Redo() override;

private:
    void CollectEntries();
    void Set(bool newValues);
    struct Entry {
        int position;
        int kind;
        std::string name;
        std::string oldValue;
        std::string newValue;
    };
    int m_nPosition = -1;
    std::vector<Entry> m_entries;
};

class CLabelSetupAction : public CRecordEditAction<CLabelFormat> {
public:
    CLabelSetupAction(unsigned nameId, int code, DocumentView* view);

protected:
    bool Edit(CLabelFormat& working) override;
    void Apply(const CLabelFormat& format) override;
};

// Database setup on a copy of the binding; Delete Database sets the empty binding.
class CDatabaseSetupAction : public CRecordEditAction<DataSourceBinding> {
public:
    CDatabaseSetupAction(unsigned nameId, int code, DocumentView* view);

protected:
    bool Edit(DataSourceBinding& working) override;
    void Apply(const DataSourceBinding& binding) override;
};

class CPromptInputAction : public CViewAction {
public:
    CPromptInputAction(unsigned nameId, int code, DocumentView* view);
    // The same for a document without a view (a direct print).
    CPromptInputAction(unsigned nameId, int code, CMXDoc* doc);
    bool Do() override;
    bool Undo() override;
    bool Redo() override;

private:
    void CollectEntries();
    void Set(bool newValues);
    struct Entry {
        int position;
        std::string prompt;
        std::string oldValue;
        std::string newValue;
    };
    std::vector<Entry> m_entries;
};

// After printing: serials count on past the labels printed and database
// variables follow the current record; Undo counts back.
class CSerialAdvanceAction : public CViewAction {
public:
    // The job's quantity and label count are taken now (right after printing).
    CSerialAdvanceAction(unsigned nameId, int code, DocumentView* view);
    // The same with the figures given.
    CSerialAdvanceAction(unsigned nameId, int code, DocumentView* view, int quantity, int totalLabels);
    // For a document without a view (a print from the command line).
    CSerialAdvanceAction(unsigned nameId, int code, CMXDoc* doc, int quantity, int totalLabels);
    bool Do() override;
    // Gives back the current record and the values Do found, exactly.
    bool Undo() override;

private:
    void Refresh(std::vector<CDrawObj*>& users);
    int m_nQuantity = 0;
    int m_nTotalLabels = 0;
    // What Do changed: the current record and each changed variable's value.
    int m_nOldRecord = 1;
    struct Saved {
        int position;
        std::string value;
    };
    std::vector<Saved> m_saved;
};

// Reorders the prompted variables among their own places at once; leaves no step.
class CVarOrderAction : public CViewAction {
public:
    CVarOrderAction(unsigned nameId, int code, DocumentView* view);
    bool Do() override;
    bool Undo() override { return true; }
    bool Redo() override { return true; }

private:
    struct Entry {
        int position;
        CVariable* variable;  // used only inside Do
    };
    std::vector<Entry> m_entries;
};

// Font face, size, bold, italic, underline and reverse of the selected texts
// and of the human-readable text of selected barcodes.
class CFontAction : public CViewAction {
public:
    // `face` and `sizeHundredths` are the format bar's choice (Change Font,
    // Change Font Size).
    CFontAction(unsigned nameId, int code, DocumentView* view, const std::string& face = {},
                int sizeHundredths = 0);
    bool Do() override;
    bool Undo() override;

    // The font fields of an object as these commands see them: a text's own
    // font (barcodes join once their human-readable font is reachable here).
    struct FontFields {
        std::string face;
        int32_t charset = 0;
        int32_t size = 0;
        int32_t stretch = 0;
        int32_t style = 0;
        int32_t underline = 0;
    };
    static bool GetFontFields(const CDrawObj& obj, FontFields& out);
    static void SetFontFields(CDrawObj& obj, const FontFields& fields);

private:
    struct Entry {
        int position;
        FontFields saved;
        CRect rect;  // as stored: Undo gives exactly this back whatever a refit makes of it
    };
    std::string m_strFace;
    int m_nSize;
    std::vector<Entry> m_entries;  // the objects that take part, in selection order
};

class CTextAlignAction : public CViewAction {
public:
    CTextAlignAction(unsigned nameId, int code, DocumentView* view);
    bool Do() override;
    bool Undo() override;

private:
    struct Entry {
        int position;
        int32_t alignment = 0;
        CRect rect;
    };
    std::vector<Entry> m_entries;  // every selected object
};

class CColorAction : public CViewAction {
public:
    CColorAction(unsigned nameId, int code, DocumentView* view);
    bool Do() override;
    bool Undo() override;
    bool Redo() override;

private:
    void Set(bool newColours);
    struct Entry {
        int position;
        COLORREF oldColour = 0;
        COLORREF newColour = 0;
        COLORREF oldFill = 0;
        COLORREF newFill = 0;
    };
    std::vector<Entry> m_entries;
};
