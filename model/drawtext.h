// The text object: the object's data (the texts of its linked variables) in
// one font, as a single line, as lines wrapped to the object's width, or as
// characters set on a circle. The object's rectangle follows the text: each
// Refresh measures the data and fits the rectangle to it. The line breaking is
// shared with the print drivers that print the lines in the printer's own
// fonts (LayoutLinesAt).
//
// Lengths are LabelUnit; font sizes hundredths of a point; width stretches
// hundredths of a percent (0 natural width).
#pragma once

#include "model/drawobj.h"
#include "model/objectfont.h"
#include "model/textlayout.h"

#include <string>

class FontEntry;

// Bits of CDrawText::m_nStyle.
enum TextStyle : int32_t {
    TextStyleBold = 1,
    TextStyleItalic = 2,
    TextStyleWhiteOnBlack = 4,
};

class CDrawText : public CDrawObj, public ObjectFont {
    MX_DECLARE_SERIAL(CDrawText)
public:
    // Largest font size a stored text may hold (1000 pt) and largest width
    // stretch (10000 %): anything beyond is a damaged record.
    static constexpr int kMaxFontSize = 100000;
    static constexpr int kMaxWidthStretch = 1000000;
    // Smallest size and stretch a drag of a handle gives (3 pt, 10 %).
    static constexpr int kMinDragSize = 300;
    static constexpr int kMinDragStretch = 1000;
    // The driver capability of white-on-black text in printer fonts.
    static constexpr int kCapReverseText = 3;

    // For loading: empty face and template, no lines.
    CDrawText();
    // A new text: single line, the language's default face and size.
    explicit CDrawText(const CRect& position);
    ~CDrawText() override;

    // The base fields, then the text's own fields (the line list is not stored).
    void Serialize(CArchive& ar) override;
    // 2 for a single line spread over its width in a printer font on a label
    // that prints in the printer's language; otherwise none.
    int GetStatusIcon() const override;
    CDrawObj* Clone(CMXDoc* doc) const override;
    // The rectangle laid out for the data of that label, in device units of
    // the context (without one, printer dots).
    void GetDeviceRect(DeviceContext* dc, const PrintPosition& pos, CRect& out) const override;
    // A printer font snaps to the nearest size the new printer can print; a
    // face the catalogue lacks loses its width stretch.
    void OnPrinterChanged(CMXDoc* doc) override;
    MonoBitmap RenderBitmap(const PrintPosition& pos, int passThrough) override;
    // Fits the rectangle to the design-time data (and rebuilds the lines of a
    // multi-line text).
    void Refresh() override;
    // The variables' texts; a single line goes through the template when the
    // template flag is set.
    std::string GetDataText(int passThrough) override;
    std::string GetDataTextAt(const PrintPosition& pos, int passThrough) override;
    void DrawTracker(DrawView* view, DeviceContext* dc, int state) override;
    void Draw(DrawView* view, DeviceContext* dc) override;
    void Print(DeviceContext* dc, const PrintPosition& pos, CPoint labelOffset, bool preview) override;
    void MoveHandleTo(int handle, int x, int y, unsigned keyFlags, DrawView* view) override;
    void CopyFrom(const CDrawObj& other) override;
    bool IsEqual(const CDrawObj& other) const override;

    // ---- Lines ----
    // Breaks the text into lines as wide as the object (printer dots at the
    // label's resolution), measured in the font with the character gap.
    void LayoutLines(const std::string& text, const LOGFONT& font, TextLineList& out);
    // The lines of the data of a label, in the font turned by the rotation.
    void LayoutLinesAt(TextLineList& out, const PrintPosition& pos, int passThrough);
    // The lines of the design-time data made by the last Refresh (multi line).
    const TextLineList& GetLines() const { return m_lines; }

    // ---- Font ----
    // The font description of the fields, unturned.
    LOGFONT GetObjectFont() const;
    // The same turned by the rotation (escapement and orientation).
    LOGFONT GetTurnedFont() const;
    // The face's entry in the document's font catalogue; null when it has none.
    const FontEntry* FindFaceEntry() const;
    bool HasDeviceFace() const;

    // The layout as the object draws it: unknown modes are single lines.
    int GetLayout() const;
    // Unknown alignments are Left.
    int GetAlignment() const;

    // ---- Fields (stored in this order after the base fields) ----
    int32_t m_nLayoutMode = TextSingleLine;
    int32_t m_nLayoutReserved = 0;
    int32_t m_nAlignment = TextAlignLeft;
    int32_t m_nCutMode = 0;  // chosen on the text page; kept, never read here
    int32_t m_nLineGapKind = LineGapNone;
    int32_t m_nLineGap = 0;  // LabelUnit, gap kind 3
    int32_t m_nCharGap = 0;  // LabelUnit after each character
    int32_t m_bTemplate = 0;
    std::string m_strTemplate;
    // The font fields of ObjectFont follow here.
    COLORREF m_crBackColor = 0xFFFFFF;  // kept with the font; drawing does not use it

private:
    struct SavedColours {
        int bkMode = OPAQUE;
        COLORREF text = 0;
        COLORREF back = 0;
    };
    // Sets background mode and colours for drawing into `rect` (context
    // units); `reverseAllowed` lets white on black fill the rectangle.
    SavedColours ApplyColours(DeviceContext* dc, const CRect& rect, bool reverseAllowed) const;
    static void RestoreColours(DeviceContext* dc, const SavedColours& saved);
    bool WhiteOnBlack() const { return (m_nStyle & TextStyleWhiteOnBlack) != 0; }
    textlayout::CircleLayout GetCircleLayout() const;
    int GetRadius() const;
    // The lines laid out in the rectangle (sizes and the custom gap in the
    // rectangle's unit), each through RenderRotatedText. A rectangle in
    // LabelUnit goes to the view (or context) line by line, and the lines are
    // mirrored there against the object's rectangle.
    void DrawLines(DrawView* view, DeviceContext* dc, const TextLineList& lines, const CRect& rect, int gap,
                   const LOGFONT& font, bool labelUnits) const;
    // The characters of a circle text about the rectangle's centre; `measure`
    // gives a character's size and `toTarget` turns a point into the context's
    // units.
    template <typename Measure, typename ToTarget>
    void DrawCircle(DrawView* view, DeviceContext* dc, const std::string& text, const CRect& rect, int radius,
                    const LOGFONT& font, Measure&& measure, ToTarget&& toTarget) const;
    // A design-view rectangle or point (through the view, else the context's resolution).
    CRect RectToTarget(DrawView* view, DeviceContext* dc, const CRect& rect) const;
    CPoint PointToTarget(DrawView* view, DeviceContext* dc, const CPoint& p) const;

    TextLineList m_lines;  // of the multi-line layout; not stored
};
