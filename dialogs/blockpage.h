// The "Block" page of the label setup sheet: labels of a sheet grouped into
// blocks of rows and columns with their own gap. Label printers have no blocks.
#pragma once

#include "dialogs/labelsetupsheet.h"

class QLineEdit;

class CLabelBlockPage : public CLabelSetupPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 233;
    explicit CLabelBlockPage(CLabelFormatSheet* sheet);

    void OnInitDialog() override;
    void OnSetActive() override;

private:
    void EnableBlockControls(bool on);
    void OnEdited(int id);
    QLineEdit* Edit(int id) const;
};
