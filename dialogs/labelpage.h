// The "Label" page of the label setup sheet: the size of one label, the gaps,
// the columns and rows, the shape and the hole.
#pragma once

#include "dialogs/labelsetupsheet.h"

class QComboBox;
class QLineEdit;

class CLabelFormatPage : public CLabelSetupPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 201;
    explicit CLabelFormatPage(CLabelFormatSheet* sheet);

    void OnInitDialog() override;
    void OnSetActive() override;

private:
    void OnLengthEdited(int id);
    void OnCountEdited(int id);
    void OnShape();
    void OnHole();
    QLineEdit* Edit(int id) const;
};
