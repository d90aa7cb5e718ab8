// The Graphics page of the object sheet: a line's length, thickness and
// colour; a rectangle's thickness, colour, shape, corners, size and fill.
// What the label's printer cannot do (colours, round shapes) is switched off.
#pragma once

#include "dialogs/objectsheet.h"

class CDrawLine;
class CDrawRect;

struct RectPageData {
    int length = 1;
    int thickness = 1;
    int lineType = -1;
    int shape = -1;
    int carried = -1;
    int width = 1;
    int height = 1;
    int fill = -1;
    int kind = 0;  // 1 line, 2 rectangle
    COLORREF lineColour = 0;
    COLORREF fillColour = 0;
    int cornerWidth = 0;
    int cornerHeight = 0;

    void FillFromLine(const CDrawLine& line);
    void FillFromRect(const CDrawRect& rect);
    void ApplyToLine(CDrawLine& line) const;
    void ApplyToRect(CDrawRect& rect) const;
};

class CRectPage : public CObjectPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 208;
    explicit CRectPage(QWidget* parent = nullptr);
    const RectPageData& Data() const { return m_data; }

protected:
    void LoadPage(const ObjectSheetRecord& working) override;
    bool ApplyPage(ObjectSheetRecord& working) override;

private:
    void OnShapeChange();
    void OnFillClick();
    RectPageData m_data;
};
