// The layout picture of a label format: the page of a sheet (or a strip of a
// roll) with every label drawn where the format puts it, scaled into a box of
// 200 x 200 pixels. It is part of the label setup sheet, the Select Label
// dialog and the Print dialog, where a click on a label makes it the start
// label (labels before it show grey, the others are numbered from 1 there).
#pragma once

#include "platform/geometry.h"

#include <QColor>
#include <QWidget>

class CLabelFormat;
class QPainter;

class CLayoutPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBox = 200;         // pixels each way
    static const QColor kLabelColour;        // RGB(255, 255, 255)
    static const QColor kBeforeStartColour;  // RGB(160, 160, 160)
    static const QColor kPageColour;         // RGB(235, 235, 235), also the holes

    // The scaled geometry of the last RecalcLayout (pixels; scale in LabelUnit per pixel).
    struct Geometry {
        int scale = 200;
        int labelCount = 0;
        int labelWidth = 0, labelHeight = 0;
        int vGap = 0, hGap = 0;
        int leftMargin = 0, topMargin = 0;
        int rightMargin = 0, bottomMargin = 0;
        int blockVGap = 0, blockHGap = 0;
        int drawnWidth = 0, drawnHeight = 0;
        int holeSize = 0;
        int xOffset = 0, yOffset = 0;
        bool roll = false;
        bool blocks = false;
        // A roll: rows shown, the period of a row and how far the first row
        // starts above the box.
        int rollRows = 0;
        int rollPeriod = 1;
        int rollFirstAbove = 0;
    };

    explicit CLayoutPreview(QWidget* parent = nullptr);

    void SetLabelFormat(CLabelFormat* format);
    CLabelFormat* LabelFormat() const { return m_pFormat; }
    void EnableStartLabelPick(bool on) { m_bStartLabelPick = on; }
    bool StartLabelPick() const { return m_bStartLabelPick; }
    // 1: labels before the start label grey, numbers from 1 at the start label.
    void SetMarkBeforeStart(bool on) { m_bMarkBeforeStart = on; }
    bool MarkBeforeStart() const { return m_bMarkBeforeStart; }

    // Scale and scaled geometry from the label format.
    void RecalcLayout();
    const Geometry& GetGeometry() const { return m_geo; }
    // Top-left corner of a label (by index) in preview pixels.
    CPoint GetLabelPoint(int index) const;
    // The number drawn on a label of a sheet (0: none).
    int LabelNumber(int index) const;
    // Draws the picture (the widget's paint event does the same onto itself).
    void Render(QPainter& p) const;

    QSize sizeHint() const override { return QSize(kBox, kBox); }

signals:
    // A click picked a new start label.
    void StartLabelPicked(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void DrawLabel(QPainter& p, const QRect& r, const QColor& fill, int number) const;

    CLabelFormat* m_pFormat = nullptr;
    bool m_bMarkBeforeStart = false;
    bool m_bStartLabelPick = true;
    Geometry m_geo;
};
