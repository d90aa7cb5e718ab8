// "Align Mark" (dialog 232): the alignment marks printed on pages of labels
// printed through the system driver (setting 262).
#pragma once

#include "dialogs/prnadvancedsheet.h"

class QCheckBox;
class QComboBox;

class CPrnPageMarks : public CAdvancedPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 232;
    explicit CPrnPageMarks(QWidget* parent = nullptr);
    void Load(const AdvancedOptions& working) override;
    bool Save(AdvancedOptions& working) override;
    void RetranslateTexts() override;

private:
    void OnPrintMarks();
    void OnMarkType();
    void FillTypes();
    QCheckBox* m_pPrint;
    QComboBox* m_pType;
    PageMarksRecord m_record;  // the custom values shown when Custom is chosen
};
