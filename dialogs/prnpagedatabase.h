// "Database" (dialog 230): copies of each label taken from a field of the
// record (setting 258), and the automatic record quantity.
#pragma once

#include "dialogs/prnadvancedsheet.h"

class QCheckBox;
class QComboBox;

class CPrnPageDatabase : public CAdvancedPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 230;
    explicit CPrnPageDatabase(QWidget* parent = nullptr);
    void Load(const AdvancedOptions& working) override;
    bool Save(AdvancedOptions& working) override;

    // The entry of a stored field name: the first whose name is the same,
    // else the first that is the same without regard to case; -1 for none.
    static int FindField(const QComboBox& fields, const QString& name);

private:
    void UpdateEnabled();
    QCheckBox* m_pFromField;
    QComboBox* m_pField;
    QCheckBox* m_pInputFirst;
    QCheckBox* m_pAutoQuantity;
};
