// The Display page of the object sheet: a text's layout as multi line,
// single line or circle text, with the controls one group shares between the
// three modes. It edits the sheet's text-layout record.
#pragma once

#include "dialogs/objectsheet.h"

class CTextPage : public CObjectPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 207;
    explicit CTextPage(QWidget* parent = nullptr);

protected:
    void LoadPage(const ObjectSheetRecord& working) override;
    bool ApplyPage(ObjectSheetRecord& working) override;
    void OnSetActive() override;

private:
    void ShowMultiLine();
    void ShowSingleLine();
    void ShowCircle();
    void OnAlignmentChange();
    void OnGapKindChange();
    void UpdateTemplateEdit();
    void ShowWidthControls(bool enabled);
    TextLayoutData* m_pLayout = nullptr;
    TextLayoutData m_own;  // without a sheet
};
