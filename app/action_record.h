// The undo action of a dialog that edits one record of the document: it keeps
// the record as it was (taken when the action is made) and as the dialog left
// it, so Undo and Redo put a copy back without showing the dialog again.
//
//     class CLabelSetupAction : public CRecordEditAction<CLabelFormat> {
//         CLabelSetupAction(unsigned nameId, int code, DocumentView* view)
//             : CRecordEditAction(nameId, code, view) { if (m_pDoc) Keep(m_pDoc->GetLabelFormat()); }
//         bool Edit(CLabelFormat& working) override;       // runs the dialog on the copy
//         void Apply(const CLabelFormat& state) override;  // puts a copy into the document
//     };
//
// Do leaves no step when the dialog is cancelled or changes nothing.
#pragma once

#include "app/action_base.h"
#include "dialogs/recordcopy.h"

template <class T>
class CRecordEditAction : public CViewAction {
public:
    using CViewAction::CViewAction;

    bool Do() override
    {
        if (!m_pDoc || !m_bKept)
            return false;
        T working{};
        CopyRecord(working, m_old);
        if (!Edit(working) || SameRecord(working, m_old))
            return false;
        CopyRecord(m_new, working);
        Apply(m_new);
        return true;
    }
    bool Undo() override
    {
        Apply(m_old);
        return true;
    }
    bool Redo() override
    {
        Apply(m_new);
        return true;
    }

protected:
    // The record as it is before the step; call from the constructor.
    void Keep(const T& current)
    {
        CopyRecord(m_old, current);
        CopyRecord(m_new, current);
        m_bKept = true;
    }
    // Edits the working copy (runs the dialog on it); false: cancelled.
    virtual bool Edit(T& working) = 0;
    // Makes the document hold `state` and brings the views up to date.
    virtual void Apply(const T& state) = 0;

    T m_old{};
    T m_new{};

private:
    bool m_bKept = false;
};
