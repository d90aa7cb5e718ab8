// The property sheet of one drawing object, the working copy its pages edit,
// and the page records other parts of the program share (the font settings
// and the text layout).
//
// The sheet edits a clone of the object: each page fills its record from the
// clone when the sheet opens and, on OK, writes it back when the page was
// shown at least once. Only then is the clone copied over the object.
#pragma once

#include "dialogs/dialogbase.h"
#include "model/drawobj.h"

#include <memory>
#include <string>

class CDrawBarcode;
class CDrawText;
class CMXDoc;
class CObjectSheet;

// The working copy of the sheet: a clone of the edited object, and the object
// itself (its variables, its data text).
struct ObjectSheetRecord {
    ObjectSheetRecord() = default;
    explicit ObjectSheetRecord(CDrawObj& edited);
    ObjectSheetRecord(const ObjectSheetRecord& other) { *this = other; }
    ObjectSheetRecord& operator=(const ObjectSheetRecord& other);
    bool operator==(const ObjectSheetRecord& other) const;

    CDrawObj* source = nullptr;  // the object on the label (not owned)
    struct Deleter {
        void operator()(CDrawObj* obj) const { CDrawObj::DeleteDrawObj(obj); }
    };
    std::unique_ptr<CDrawObj, Deleter> object;  // the clone the pages edit
    CMXDoc* Document() const { return object ? object->GetDocument() : nullptr; }
};

// The dialog id of the object page shown last (0 at start).
int& LastObjectPage();

// The font settings of a text or of a barcode's human-readable text.
struct FontPageData {
    std::string face;
    int style = 0;  // 1 bold, 2 italic, 4 white on black
    int charset = 0;
    int size = 0;     // 1/100 pt
    int stretch = 0;  // 1/100 %, 0 natural
    int strikeOut = 0;
    int underline = 0;
    int pitchAndFamily = 0;
    int charGap = 0;  // LabelUnit
    COLORREF background = 0;
    COLORREF colour = 0;

    void FillFromText(const CDrawText& text);
    void ApplyToText(CDrawText& text) const;
    void FillFromBarcodeText(const CDrawBarcode& barcode);
    void ApplyToBarcodeText(CDrawBarcode& barcode) const;
    bool operator==(const FontPageData&) const = default;
};

// The layout of a text object.
struct TextLayoutData {
    int mode = 0;  // 0 multi line, 1 single line, 2 circle
    int width = 0;  // along the reading direction
    int alignment = 0;
    int verticalAlignment = 0;  // property 268
    int textDock = 0;           // property 289
    int cutMode = 0;
    int gapKind = 0;
    int gap = 0;
    int templateFlag = 0;
    std::string templateText;
    int radius = 0;         // 272
    int wrapDirection = 0;  // 273
    int textDirection = 0;  // 274
    int angle = 0;          // 275
    int radian = 0;         // 276

    void FillFrom(const CDrawText& text);
    void ApplyTo(CDrawText& text) const;
};

// A page of the object sheet: remembers whether it was shown (only a shown
// page writes its record back) and makes itself the last object page.
class CObjectPage : public CPropertyPage<ObjectSheetRecord> {
    Q_OBJECT
public:
    using CPropertyPage::CPropertyPage;
    void SetSheet(CObjectSheet* sheet) { m_pSheet = sheet; }
    CObjectSheet* Sheet() const { return m_pSheet; }
    bool WasShown() const { return m_bShown; }

    void Load(const ObjectSheetRecord& working) final;
    bool Save(ObjectSheetRecord& working) final;

protected:
    // Fills the page from the working clone (its record and controls).
    virtual void LoadPage(const ObjectSheetRecord& working) = 0;
    // Writes the page into the working clone; false refuses.
    virtual bool ApplyPage(ObjectSheetRecord& working) = 0;
    // The page comes to the front.
    virtual void OnSetActive() {}
    void showEvent(QShowEvent* e) override;
    // Lengths as the user sees and types them.
    static QString Length(int value);
    static int ParseLength(const QString& text);
    static void SetUnitText(QWidget* label);

    // The working object of the sheet (valid while the sheet lives).
    CDrawObj* m_pObject = nullptr;
    CDrawObj* m_pSource = nullptr;

private:
    CObjectSheet* m_pSheet = nullptr;
    bool m_bShown = false;
};

class CBarcodePage;
class CDataSourcePage;
class CFontPage;
class CGeneralPage;
class CPicturePage;
class CRectPage;
class CTextPage;

class CObjectSheet : public CPropertySheet<ObjectSheetRecord> {
    Q_OBJECT
public:
    explicit CObjectSheet(const QString& caption, QWidget* parent = nullptr);
    ~CObjectSheet() override;
    // Adds the pages that suit the object and picks the starting page (the
    // one shown last when the object has it). Call once, before RunOn.
    void AddPagesForObject(ObjectSheetRecord& record);

    TextLayoutData& Layout() { return m_layout; }
    CBarcodePage* BarcodePage() const { return m_pBarcode; }
    CDataSourcePage* DataSourcePage() const { return m_pData; }
    CFontPage* FontPage() const { return m_pFont; }
    CGeneralPage* GeneralPage() const { return m_pGeneral; }
    CPicturePage* PicturePage() const { return m_pPicture; }
    CRectPage* GraphicsPage() const { return m_pRect; }
    CTextPage* DisplayPage() const { return m_pText; }
    // The Font page joins (at the end) or leaves the sheet.
    void ShowFontPage(bool shown);
    bool HasFontPage() const;
    // The Data Source page joins (at the end) or leaves the sheet.
    void ShowDataSourcePage(bool shown);
    // The Data Source page's temporary object (the holder of its sub-strings)
    // while the page is among the sheet's, else null.
    CDrawObj* DataSourceObject() const;
    // The page of a dialog id (204-210) among the sheet's, or -1.
    int IndexOfPageId(int dialogId) const;
    // The pages take their texts again; the caption (by object kind) stays.
    void RetranslateTexts() override;

private:
    void AddObjectPage(CObjectPage* page);

    TextLayoutData m_layout;
    CBarcodePage* m_pBarcode;
    CDataSourcePage* m_pData;
    CTextPage* m_pText;
    CPicturePage* m_pPicture;
    CRectPage* m_pRect;
    CFontPage* m_pFont;
    CGeneralPage* m_pGeneral;
};

// The caption of the sheet by object kind (empty for a group).
QString ObjectSheetCaption(int drawObjType);
// Runs the sheet on the object; on OK the object takes the edited settings.
bool RunObjectSheet(CDrawObj& object);
