// The Font page of the object sheet: face (a system face or a resident font
// of the label's printer), style, character set, size, width stretch,
// effects, character gap and colour of a text, or of a barcode's text, with a
// live sample. Resident fonts limit the sizes and stretches to what the
// printer prints and switch off the effects it cannot.
#pragma once

#include "dialogs/objectsheet.h"

class CFontNameCombo;
class CFontSampleStatic;
class FontEntry;
class FontCatalog;
class QComboBox;

class CFontPage : public CObjectPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 204;
    explicit CFontPage(QWidget* parent = nullptr);
    const FontPageData& Data() const { return m_data; }
    // The catalogue entry of the current face (null until one is chosen).
    const FontEntry* CurrentEntry() const { return m_pEntry; }
    CFontSampleStatic* Sample() const { return m_pSample; }

    // The size of the size list's text or entry, in 1/100 pt.
    int GetSizeFromList() const;
    void SetSizeDisplay(int size);

protected:
    void LoadPage(const ObjectSheetRecord& working) override;
    bool ApplyPage(ObjectSheetRecord& working) override;

private:
    void OnFaceChange();
    void UpdateSample();
    void FillTrueTypeSizes();
    void FillStyles(bool trueType);
    void OnFaceEdited();
    void OnFaceKillFocus();
    void OnStyleChange();
    void OnCharsetChange();
    void OnSizeSelected();
    void OnSizeEdited();
    void OnSizeKillFocus();
    void OnStretchSpin(int delta);
    void OnStretchKillFocus();
    void OnFilterChange();
    bool Resident() const;
    bool SizeHasSelection() const;
    QComboBox* Combo(int id) const;
    const FontCatalog* Catalog() const;

    FontPageData m_data;
    COLORREF m_loadedColour = 0;
    const FontEntry* m_pEntry = nullptr;
    CFontNameCombo* m_pNames;
    CFontSampleStatic* m_pSample;
    bool m_bUpdating = false;
};
