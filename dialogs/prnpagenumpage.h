// "Page Number" (dialog 229): the page-number stamp of labels printed through
// the system driver: start number, position, rotation, template and font.
#pragma once

#include "dialogs/prnadvancedsheet.h"

class QCheckBox;
class QFont;

class CPrnPageNumPage : public CAdvancedPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 229;
    explicit CPrnPageNumPage(QWidget* parent = nullptr);
    void Load(const AdvancedOptions& working) override;
    bool Save(AdvancedOptions& working) override;
    void RetranslateTexts() override;

    // The font dialog (through the modal runner): face, size and style.
    void OnFont();
    // What a chosen font stores: the face, the size in 1/100 pt (whole tenths
    // of a point) and the style (1 bold at exactly the bold weight, 2 italic).
    static void TakeChosenFont(const QFont& font, std::string& face, int& size, int& style);

private:
    void UpdateEnabled();
    void ShowFont();
    QCheckBox* m_pEnabled;
    std::string m_face;
    int m_size = 900;
    int m_style = 0;
};
