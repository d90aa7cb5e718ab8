// The "Other" page of the label setup sheet: the start corner, the printing
// order and the print offset; "&Save As" keeps the label stock under a name in
// the user's label papers, "&Import" takes a stock from Select Label.
#pragma once

#include "dialogs/labelsetupsheet.h"

class QComboBox;
class QLineEdit;

class CLabelOtherPage : public CLabelSetupPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 203;
    explicit CLabelOtherPage(CLabelFormatSheet* sheet);

    void OnInitDialog() override;
    void OnSetActive() override;

    void OnSaveAs();
    void OnImport();
    // An offset edit lost the focus (1023 left, 1020 top).
    void OnOffsetDone(int id);

private:
    void OnCombo();
    bool eventFilter(QObject* watched, QEvent* event) override;
    QComboBox* m_pCorner;
    QComboBox* m_pOrder;
};
