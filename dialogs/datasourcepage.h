// The Data Source page of the object sheet: the object's data as an ordered
// list of sub-strings, each a variable of one source kind with its settings,
// share names, the Advanced Option sheet and the joined sample. The page edits
// clones (CDataSourceModel) and writes the object only on OK.
#pragma once

#include "dialogs/datasourcemodel.h"
#include "dialogs/objectsheet.h"

#include <memory>

class CEnterEdit;
class CSourceComboBox;
class CVarListBox;
class QComboBox;
class QPlainTextEdit;

class CDataSourcePage : public CObjectPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 209;
    explicit CDataSourcePage(QWidget* parent = nullptr);
    ~CDataSourcePage() override;

    CDataSourceModel* Model() const { return m_pModel.get(); }
    // The page's temporary object: the holder of the clones.
    CDrawObj* Holder() const { return m_pModel ? m_pModel->Holder() : nullptr; }
    CVarListBox* List() const { return m_pList; }
    CSourceComboBox* SourceList() const { return m_pSource; }
    CEnterEdit* DisplayEdit() const { return m_pDisplay; }
    // The printer-clock flag of the display texts.
    int GetClockFlag() const;

    // Tool bar commands (also the list's context menu).
    void OnNew();
    void OnCopy();
    void OnPaste();
    void OnDel();
    void OnUp();
    void OnDown();

protected:
    void LoadPage(const ObjectSheetRecord& working) override;
    bool ApplyPage(ObjectSheetRecord& working) override;
    void OnSetActive() override;

private:
    void FillList();
    void ShowCurrentSubString();
    void ArrangeKindControls();
    void OnKindChange();
    void OnSelchangeField();
    void OnChangeOffset();
    void OnChangeDisplayData();
    void OnChangePrompt();
    void OnShareChosen(int index);
    void OnShareEdited();
    void OnAdvanced();
    void UpdateSample();
    void UpdateToolbarButtons();
    void FillShareCombo();
    void RepaintList();

    std::unique_ptr<CDataSourceModel> m_pModel;
    CVarListBox* m_pList;
    CSourceComboBox* m_pSource;
    CEnterEdit* m_pDisplay;
    bool m_bFilling = false;
};
