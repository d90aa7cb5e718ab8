// "Option" (dialog 218): interface language, unit and the general flags.
#pragma once

#include "dialogs/systemconfigsheet.h"

class QComboBox;

class COptionGeneralPage : public CPropertyPage<SystemOptions> {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 218;
    explicit COptionGeneralPage(QWidget* parent = nullptr);
    void Load(const SystemOptions& working) override;
    bool Save(SystemOptions& working) override;
    // Also refills the unit combo, whose rows are its own items.
    void RetranslateTexts() override;

private:
    // Rebuilds the unit rows but keeps the current index, so new texts don't lose the choice.
    void FillUnits();
    QComboBox* m_pLanguage;
    QComboBox* m_pUnit;
};
