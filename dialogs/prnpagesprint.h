// "Print Setup" (dialog 239): the six flags of the label's print options
// (setting 267) that shape the Simple Print dialog and the printer set-up.
#pragma once

#include "dialogs/prnadvancedsheet.h"

class CPrnPageSprint : public CAdvancedPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 239;
    explicit CPrnPageSprint(QWidget* parent = nullptr);
    void Load(const AdvancedOptions& working) override;
    bool Save(AdvancedOptions& working) override;
};
