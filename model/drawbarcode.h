// The barcode object: the object's data (the texts of its variables) shown
// as a barcode symbol, optionally with one line of human-readable text above
// or below it. It keeps the symbology and every per-symbology option, builds
// the symbol through the barcode engine and keeps it as a cache, lays out
// symbol and text, draws them on the design view and on printers, renders
// them as monochrome bitmaps for the printer drivers and as a picture for the
// barcode export.
//
// Lengths are LabelUnit (hundredths of a millimetre) unless device units are
// named; module widths are hundredths of a mil (100000 per inch).
#pragma once

#include "model/barcodedata.h"
#include "model/drawobj.h"
#include "model/objectfont.h"

#include <string>

class CDrawBarcode : public CDrawObj, public ObjectFont {
    MX_DECLARE_SERIAL(CDrawBarcode)
public:
    // For loading: the fields are read from the archive.
    CDrawBarcode();
    // A new barcode with every default (Code 39, 10 mil, 10 mm high, the text below).
    explicit CDrawBarcode(const CRect& position);
    ~CDrawBarcode() override;

    // ---- Overrides ----
    // The options kept as properties go into the property map first, then
    // the base fields, then the barcode's own fields.
    void Serialize(CArchive& ar) override;
    // 2 for a spread text in a printer-resident font of a natively printed
    // label; otherwise none.
    int GetStatusIcon() const override;
    CDrawObj* Clone(CMXDoc* doc) const override;
    void Rotate(int turns, int cx, int cy, const CRect* bounds) override;
    // Module width in whole dots within the driver's limit, the wide element
    // in whole dots, the text font fitted to the new printer.
    void OnPrinterChanged(CMXDoc* doc) override;
    MonoBitmap RenderBitmap(const PrintPosition& pos, int passThrough) override;
    // Rebuilds the symbol and sizes the rectangle to symbol and text.
    void Refresh() override;
    // The base data, then NormalizeBarcodeData.
    std::string GetDataText(int passThrough) override;
    std::string GetDataTextAt(const PrintPosition& pos, int passThrough) override;
    // A dotted frame (red, grey when not printed) for the selected states,
    // then the base tracker.
    void DrawTracker(DrawView* view, DeviceContext* dc, int state) override;
    void Draw(DrawView* view, DeviceContext* dc) override;
    // Corner and edge handles scale the module width (in whole dots) or change
    // the bar height; the corner opposite the handle stays.
    void MoveHandleTo(int handle, int x, int y, unsigned keyFlags, DrawView* view) override;
    void Print(DeviceContext* dc, const PrintPosition& pos, CPoint labelOffset, bool preview) override;
    // Every field; the symbol bitmap is copied, never shared.
    void CopyFrom(const CDrawObj& other) override;
    // Every field but the symbol bitmap.
    bool IsEqual(const CDrawObj& other) const override;

    // The rectangles of the object, the symbol and the text for the data of
    // one label, in the context's device units (without a context, printer
    // dots at the label's resolution).
    virtual void CalcLayout(DeviceContext* dc, const PrintPosition& pos, CRect& objectRect, CRect& symbolRect,
                            CRect& textRect, int passThrough);

    // ---- Symbols ----
    // The symbol of a text. Resolution 0: the label's; rotation, bar height
    // and module width -1: the object's own. Null when none can be made.
    MonoBitmap MakeBarcodeSymbol(const std::string& text, int resolution, int ignored, int rotation, int barHeight,
                                 int moduleWidth) const;
    // Its size in pixels; 0 x 0 when no symbol can be made.
    CSize MeasureBarcodeSymbol(const std::string& text, int resolution, int ignored, int rotation, int barHeight,
                               int moduleWidth) const;
    // Replaces the cached symbol by the symbol of the design-time data.
    void RebuildSymbol();
    // The cached symbol (null until the first Refresh and when the data cannot be encoded).
    const MonoBitmap& GetSymbol() const { return m_symbol; }
    // False for PDF417, QR Code, Data Matrix, MaxiCode and Han Xin Code.
    bool HasHumanReadableText() const;
    // The bar height follows the symbol (two-dimensional symbols, DataBar
    // Stacked, DataBar held to the GS1 heights).
    bool HeightFromSymbol() const;
    // The smallest bar height handle resizing accepts.
    int GetMinimumBarHeight(int moduleWidth) const;
    // Rebuilds the symbols whose pixels depend on the bar height.
    void RebuildForHeight();
    // The face, size and placement of the text that the label's printer
    // prints by default; with a document, the module width becomes 10 mil in
    // whole dots and the object joins the document.
    void SetDefaultHumanReadableFont(CMXDoc* doc);
    // 99 for EAN/UPC with an add-on, else the symbology.
    int GetEffectiveSymbology() const;

    // ---- Data and text ----
    std::string NormalizeBarcodeData(const std::string& text) const;
    // The prepared data as shown: escapes removed, start and stop as asked,
    // through the template when it is on.
    std::string MakeHumanReadableText(const std::string& prepared) const;
    std::string GetHumanReadableText();
    std::string GetHumanReadableTextAt(const PrintPosition& pos, int passThrough);
    // The options NormalizeBarcodeData works with.
    BarcodeDataOptions GetDataOptions() const;
    // Object-drawn text: a symbology with text, a placement other than None
    // and a face.
    bool HasText() const;
    // The font description of the text (escapement by the rotation when turned).
    LOGFONT GetTextFont(bool turned) const;

    // ---- Rendering and export ----
    // One line of text as a monochrome bitmap of the rectangle's size at the
    // resolution (0: the label's).
    MonoBitmap RenderHumanReadableBitmap(const std::string& text, const LOGFONT& font, const CRect& rect,
                                         int resolution) const;
    // The unturned symbol with the text 12 modules high centred below (the
    // symbol alone for EAN/UPC and the two-dimensional symbologies but MaxiCode).
    MonoBitmap MakeExportBitmap(int resolution, int moduleWidth, int barHeight, int ignored);
    // The size of the exported symbol (without the text).
    CSize MeasureExportBitmap(int resolution, int moduleWidth, int barHeight, int ignored);
    MonoBitmap MakeExportSymbol(const std::string& text, int resolution, int ignored, int moduleWidth,
                                int barHeight) const;

    // ---- Fields (stored in this order after the base fields) ----
    int32_t m_nSymbology = 1;          // SymbologyId
    int32_t m_nModuleWidth = 1000;     // 1/100 mil
    int32_t m_nTextCharGap = 0;        // LabelUnit between the text's characters
    int32_t m_nReserved1 = 0;
    int32_t m_nReservedRatio = 300;
    int32_t m_nRatio = 300;            // wide to narrow, percent; PDF417: row height in percent of the module
    int32_t m_nReserved2 = 0;
    int32_t m_nBarHeight = 1000;
    int32_t m_nPlacement = PlacementBelow;   // HumanReadablePlacement
    int32_t m_nAlignment = AlignCenter;      // HumanReadableAlignment
    int32_t m_nReserved3 = 0;
    int32_t m_nVerticalOffset = 0;     // between symbol and text
    int32_t m_nHorizontalOffset = 0;   // stored only
    int32_t m_bTemplate = 0;
    std::string m_strTemplate;
    // The font fields of ObjectFont follow here (the size 900 by default).
    COLORREF m_crSecondColor = 0xFFFFFF;
    int32_t m_nCheckOption = CheckNone;
    int32_t m_bStartStopShown = 0;
    int32_t m_bFullAscii = 0;
    int32_t m_nCodeSet = 0;            // Code 128: 0 automatic, 1 A, 2 B, 3 C, 4 control string
    int32_t m_bEan128 = 0;
    int32_t m_nCodabarStart = 0;       // 0 keep, 1-4 'A'-'D'
    int32_t m_nCodabarStop = 0;
    int32_t m_nPdfColumns = 0;         // 0 automatic, 1-30
    int32_t m_nPdfRows = 0;            // 0 automatic, 3-90
    int32_t m_nPdfLevel = 0;           // 0 automatic, 1-9 levels 0-8
    int32_t m_bPdfTruncated = 0;
    int32_t m_nQrLevel = 0;            // 0-3 L, M, Q, H
    int32_t m_nReserved5 = 0;
    int32_t m_nReserved6 = 0;
    int32_t m_nAddOnKind = 0;          // EanAddOnKind
    // Where the symbol starts along its length when the text is longer (set by Refresh).
    int32_t m_nSymbolOffset = 0;

    // Options kept in the property map of the stored object.
    int32_t m_nOption279 = 0;
    int32_t m_nOption280 = 0;
    int32_t m_nOption281 = 0;
    int32_t m_nHanXinLevel = 0;        // 0-3; the engine takes 1-4
    int32_t m_nOption283 = 0;
    std::string m_strOptionText;       // key 284
    int32_t m_nHanXinVersion = 0;      // 0 automatic, 1-84
    int32_t m_nItf14BearerType = BearerRectangle;
    int32_t m_nItf14BearerThickness = 5;
    int32_t m_nItf14QuietZone = 10;
    int32_t m_nItf14CheckDigit = 1;
    int32_t m_nDataBarType = DataBarOmnidirectional;
    int32_t m_nDataBarSeparator = 1;
    int32_t m_nDataBarSegments = 11;   // half the segments per row
    int32_t m_nDataBarStrict = 0;      // held to the GS1 rules

private:
    void Init();
    // Writes the property-kept options into the map / reads them back.
    void StoreOptionProperties();
    void LoadOptionProperties();
    void CheckLoadedFields() const;
    bool IsTwoDimensional() const;
    // The label's resolutions (600 without a document; never below 1).
    int LabelDpiX() const;
    int LabelDpiY() const;
    // The driver's largest module width in dots; 0 when there is no limit.
    int MaxModuleDots() const;
    // Layout of one label's data with the symbol's size already known.
    void LayoutFor(DeviceContext* dc, const std::string& data, CSize symbolSize, CRect& objectRect,
                   CRect& symbolRect, CRect& textRect);
    MonoBitmap MakeSymbolFor(const std::string& data) const;
    // The engine's sizes and options for a symbol: resolution 0 takes the
    // label's; rotation, bar height and module width -1 the object's own.
    struct SymbolParams;
    SymbolParams GetSymbolParams(int resolution, int rotation, int barHeight, int moduleWidth) const;

    MonoBitmap m_symbol;  // at the label's resolution; owned, never shared
};
