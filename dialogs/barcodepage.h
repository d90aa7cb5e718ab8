// The Barcode page of the object sheet: symbology, module width in whole
// printer dots, ratio, bar height, the options of the symbology, the
// human-readable text's placement, alignment, offset and template, and the
// colour. Whether the text is shown decides whether the sheet carries the
// Font page.
#pragma once

#include "dialogs/objectsheet.h"

#include <string>

class CDrawBarcode;
class QComboBox;

struct BarcodePageData {
    int symbology = 0;
    int moduleWidth = 0;  // 1/100 mil
    int ratio = 0;
    int height = 0;
    int placement = 0;
    int alignment = 0;
    int verticalOffset = 0;
    int templateFlag = 0;
    int startStopVisible = 0;
    int checkDigit = 0;
    int addOnKind = 0;
    int ean128 = 0;
    int codeSet = 0;
    int startChar = 0;
    int stopChar = 0;
    int columns = 0;
    int rows = 0;
    int pdfLevel = 0;
    int truncated = 0;
    int qrLevel = 0;
    std::string templateText;
    CMXDoc* document = nullptr;
    COLORREF colour = 0;
    int hanXinLevel = 0;
    int hanXinVersion = 0;
    int bearerType = 0;
    int bearerThickness = 0;
    int quietZone = 0;
    int checkCode = 0;
    int dataBarType = 0;
    int separator = 0;
    int segments = 0;
    int holdToGs1Rules = 0;

    void FillFrom(const CDrawBarcode& barcode);
    void ApplyTo(CDrawBarcode& barcode) const;
};

class CBarcodePage : public CObjectPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 205;
    explicit CBarcodePage(QWidget* parent = nullptr);
    const BarcodePageData& Data() const { return m_data; }
    // The name of a symbology in the type list (empty when it has none).
    static QString GetSymbologyName(int symbology);

protected:
    void LoadPage(const ObjectSheetRecord& working) override;
    bool ApplyPage(ObjectSheetRecord& working) override;

private:
    void UpdateForSymbology();
    void FillRatioCombo();
    void ShowSymbologyOptions(int symbology);
    void UpdateHumanReadableControls();
    void UpdateTemplateEdit();
    void OnPlacementChange();
    void OnOptionCheck();
    void OnOtherChange();
    void OnRowsChange();
    void OnColsChange();
    void OnHeightSpin(int delta);
    void OnHeightKillFocus();
    int MaxModuleDots(int symbology) const;
    int DpiX() const;
    QComboBox* Combo(int id) const;

    BarcodePageData m_data;
    bool m_bLoading = false;
};

// The barcode draws a text of its own (placement Above or Below on a symbology
// with a text): the sheet then carries the Font page.
bool BarcodeShowsOwnText(int symbology, int placement);
