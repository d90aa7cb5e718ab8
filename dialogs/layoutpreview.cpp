/*
 * Draws a label format as a page or a roll strip in a fixed square box and lets a click choose the
 * start label. RecalcLayout turns the format's lengths into pixels once and keeps them in m_geo;
 * GetLabelPoint, Render and the mouse handler all work from that result. Painting also reads
 * shape, fill order and start label straight from the format. After a change to the format,
 * RecalcLayout must therefore run before update, or the picture mixes new settings with old
 * geometry.
 */
#include "dialogs/layoutpreview.h"

#include "model/labelformat.h"
#include "platform/numbers.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

const QColor CLayoutPreview::kLabelColour(255, 255, 255);
const QColor CLayoutPreview::kBeforeStartColour(160, 160, 160);
const QColor CLayoutPreview::kPageColour(235, 235, 235);

namespace {
int Scaled(int value, int scale)
{
    return MulDiv(value, 1, scale);
}
int Capped(int64_t v)
{
    // Keeps 64-bit sums inside the range of int, so extreme formats give far-off positions instead
    // of wrapped ones.
    return int(std::clamp<int64_t>(v, -1000000, 1000000));
}
}  // namespace

CLayoutPreview::CLayoutPreview(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kBox, kBox);
    // Qt does not clear the background with this attribute, so each paint has to cover the whole
    // box; Render starts by filling it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CLayoutPreview::SetLabelFormat(CLabelFormat* format)
{
    // The pointer is kept and the format is not copied, so it must stay alive until another one or
    // null is set here.
    m_pFormat = format;
    RecalcLayout();
    update();
}

void CLayoutPreview::RecalcLayout()
{
    Geometry g;
    if (!m_pFormat) {
        m_geo = g;
        return;
    }
    const CLabelFormat& f = *m_pFormat;
    g.roll = !f.PrintsThroughGdi();
    // A page or label under 200 LabelUnit would give a scale of 0: the scale
    // is at least 1 LabelUnit per pixel.
    const int second = g.roll ? int((2 * int64_t(f.m_nLabelHeight)) / kBox) : f.m_nPageHeight / kBox;
    // The largest candidate wins, so the picture fits both ways. A sheet of 2100 x 2970 gives
    // max(10, 14) = 14. For a roll the second value is twice the label height over the box: width
    // 1000 and label height 600 give max(5, 6) = 6.
    g.scale = std::max({1, f.m_nPageWidth / kBox, second});
    const int s = g.scale;
    const int64_t C = f.SafeColumns(), R = f.SafeRows();
    // The cap of 1048576 bounds the loops that draw the labels and look for the clicked one.
    g.labelCount = int(std::min<int64_t>(C * R, 1 << 20));
    g.labelWidth = Scaled(f.m_nLabelWidth, s);
    g.labelHeight = Scaled(f.m_nLabelHeight, s);
    g.vGap = Scaled(f.m_nVGap, s);
    g.hGap = Scaled(f.m_nHGap, s);
    g.leftMargin = Scaled(f.m_nLeftMargin, s);
    g.topMargin = Scaled(f.m_nTopMargin, s);
    g.holeSize = Scaled(f.m_nHoleSize, s);
    g.blockVGap = Scaled(f.m_blockLayout.blockVGap, s);
    g.blockHGap = Scaled(f.m_blockLayout.blockHGap, s);
    g.blocks = !g.roll && f.m_blockLayout.enabled;
    if (!g.blocks) {
        // What the page has left after the left margin, the labels and the gaps between them. Page
        // 2100, margin 50 and 3 labels of 600 with gaps of 30 leave 190, or 19 pixels at scale 10.
        // It is negative when the labels do not fit.
        g.rightMargin = Capped(
            (int64_t(f.m_nPageWidth) + f.m_nHGap - (int64_t(f.m_nHGap) + f.m_nLabelWidth) * C - f.m_nLeftMargin) / s);
        g.bottomMargin = Capped(
            (int64_t(f.m_nPageHeight) + f.m_nVGap - (int64_t(f.m_nVGap) + f.m_nLabelHeight) * R - f.m_nTopMargin) / s);
        // Added up from the scaled parts, so that rounding of each label and gap is counted just
        // as GetLabelPoint counts it.
        g.drawnWidth = Capped((int64_t(g.hGap) + g.labelWidth) * C + g.rightMargin + g.leftMargin - g.hGap);
        g.drawnHeight =
            g.roll ? kBox : Capped((int64_t(g.vGap) + g.labelHeight) * R + g.bottomMargin + g.topMargin - g.vGap);
    } else {
        // Number of block gaps between the rows. Seven rows in blocks of 3 have 6 / 3 = 2 block
        // gaps, which leaves R - rb - 1 = 4 ordinary ones.
        const int64_t rb = (R - 1) / f.m_blockLayout.SafeRows();
        const int64_t cb = (C - 1) / f.m_blockLayout.SafeColumns();
        g.rightMargin = Capped((int64_t(f.m_nPageWidth) - (C - cb - 1) * f.m_nHGap - C * f.m_nLabelWidth -
                                cb * f.m_blockLayout.blockHGap - f.m_nLeftMargin) /
                               s);
        g.bottomMargin = Capped((int64_t(f.m_nPageHeight) - (R - rb - 1) * f.m_nVGap - R * f.m_nLabelHeight -
                                 rb * f.m_blockLayout.blockVGap - f.m_nTopMargin) /
                                s);
        g.drawnWidth =
            Capped(int64_t(g.labelWidth) * C + (C - cb - 1) * g.hGap + cb * g.blockHGap + g.rightMargin + g.leftMargin);
        g.drawnHeight = Capped(int64_t(g.labelHeight) * R + (R - rb - 1) * g.vGap + rb * g.blockVGap + g.bottomMargin +
                               g.topMargin);
    }
    g.drawnWidth = std::min(g.drawnWidth, kBox);
    g.drawnHeight = std::min(g.drawnHeight, kBox);
    g.xOffset = (kBox - g.drawnWidth) / 2;
    g.yOffset = (kBox - g.drawnHeight) / 2;
    if (g.roll) {
        // The strip repeats every label height and gap; a period of at least
        // one pixel keeps tiny labels from dividing by zero.
        g.rollPeriod = std::max(1, g.labelHeight + g.vGap);
        const int fit = kBox / g.rollPeriod;
        // How far fit + 1 labels reach past the box. When that is under half a label, one more row
        // is added. Labels of 100 with a gap of 10 have period 110 and fit 1, so d is 10 and 3
        // rows are shown. They take 320 pixels, and rollFirstAbove = 60 centres them on the box.
        const int64_t d = int64_t(g.vGap) * fit + int64_t(g.labelHeight) * (fit + 1) - kBox;
        g.rollRows = std::min(fit + (d < g.labelHeight / 2 ? 2 : 1), kBox + 2);
        g.rollFirstAbove = int((int64_t(g.rollRows) * g.rollPeriod - g.vGap - kBox) / 2);
    }
    m_geo = g;
}

CPoint CLayoutPreview::GetLabelPoint(int index) const
{
    if (!m_pFormat)
        return CPoint(0, 0);
    const CLabelFormat& f = *m_pFormat;
    const Geometry& g = m_geo;
    const CPoint cell = f.GetLabelCell(index);
    const int64_t c = cell.x, r = cell.y;
    if (!g.blocks)
        return CPoint(Capped(g.xOffset + g.leftMargin + c * (int64_t(g.labelWidth) + g.hGap)),
                      Capped(g.yOffset + g.topMargin + r * (int64_t(g.labelHeight) + g.vGap)));
    const int64_t C = f.SafeColumns(), R = f.SafeRows();
    const int64_t cpb = f.m_blockLayout.SafeColumns(), rpb = f.m_blockLayout.SafeRows();
    const int corner = f.m_nStartCorner;
    int64_t passedC, passedR;
    // Counts the block gaps left of column c. For corners 1 and 2 the blocks are counted from the
    // right edge, so a short block ends up on the left: with 5 columns in blocks of 2, column 1
    // has 4 / 2 - 3 / 2 = 1 gap before it, where counting from the left gives 0.
    if (corner == 1 || corner == 2)
        passedC = (C - 1) / cpb - (C - c - 1) / cpb;
    else
        passedC = c / cpb;
    // The same for rows: corners 2 and 3 count the blocks from the bottom, which leaves a short
    // block at the top.
    if (corner == 2 || corner == 3)
        passedR = (R - 1) / rpb - (R - r - 1) / rpb;
    else
        passedR = r / rpb;
    return CPoint(Capped(g.xOffset + g.leftMargin + c * g.labelWidth + (c - passedC) * g.hGap + passedC * g.blockHGap),
                  Capped(g.yOffset + g.topMargin + r * g.labelHeight + (r - passedR) * g.vGap + passedR * g.blockVGap));
}

int CLayoutPreview::LabelNumber(int index) const
{
    if (!m_pFormat)
        return 0;
    if (!m_bMarkBeforeStart)
        return index + 1;
    const int start = m_pFormat->m_nStartLabel;
    // With start label 3, index 3 gets number 1 and index 2 gets 0, which DrawLabel leaves blank.
    return index >= start ? index - start + 1 : 0;
}

void CLayoutPreview::DrawLabel(QPainter& p, const QRect& r, const QColor& fill, int number) const
{
    const CLabelFormat& f = *m_pFormat;
    const Geometry& g = m_geo;
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(fill);
    // The label's outline in device pixels: right and bottom edges exclusive, as GDI draws.
    const QRect outline(r.left(), r.top(), std::max(0, r.width() - 1), std::max(0, r.height() - 1));
    switch (f.m_nLabelShape) {
    case 1:
        p.drawRoundedRect(outline, 3, 3);
        break;
    case 2:
        p.drawEllipse(outline);
        break;
    default:
        p.drawRect(outline);
        break;
    }
    // A hole that scales to 0 pixels, or is not smaller than the label both ways, is left out.
    if ((f.m_nHoleShape == 1 || f.m_nHoleShape == 2) && g.holeSize > 0 && g.holeSize < g.labelWidth &&
        g.holeSize < g.labelHeight) {
        const QRect hole(r.left() + (r.width() - g.holeSize) / 2, r.top() + (r.height() - g.holeSize) / 2, g.holeSize,
                         g.holeSize);
        p.setBrush(kPageColour);
        if (f.m_nHoleShape == 1)
            p.drawEllipse(hole);
        else
            p.drawRect(hole);
    }
    if (number > 0) {
        const QString text = QString::number(number);
        const QFontMetrics fm(p.font());
        const int tw = fm.horizontalAdvance(text), th = fm.height();
        // A number that does not fit inside the label is dropped, not clipped.
        if (tw < r.width() - 3 && th < r.height() - 1)
            p.drawText(r, Qt::AlignCenter, text);
    }
}

void CLayoutPreview::Render(QPainter& p) const
{
    const QColor face = palette().color(QPalette::Button);
    p.fillRect(QRect(0, 0, kBox, kBox), face);
    if (!m_pFormat)
        return;
    const CLabelFormat& f = *m_pFormat;
    const Geometry& g = m_geo;
    const QRect page(g.xOffset, g.yOffset, g.drawnWidth, g.drawnHeight);
    p.fillRect(page, kPageColour);
    p.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    if (!g.roll) {
        // Drawn from last to first, so where labels overlap the lowest index lies on top. The
        // click search runs upwards from 0 and so finds the same label.
        for (int i = g.labelCount - 1; i >= 0; --i) {
            const CPoint pt = GetLabelPoint(i);
            const QRect r(pt.x, pt.y, g.labelWidth, g.labelHeight);
            const bool before = m_bMarkBeforeStart && i < f.m_nStartLabel;
            DrawLabel(p, r, before ? kBeforeStartColour : kLabelColour, LabelNumber(i));
        }
    } else {
        const int C = f.SafeColumns();
        const int top = g.yOffset - g.rollFirstAbove;
        for (int row = 0; row < g.rollRows; ++row) {
            const int y = top + row * g.rollPeriod;
            if (y > kBox)
                break;
            for (int col = 0; col < C; ++col) {
                const int64_t x = g.xOffset + (int64_t(g.labelWidth) + g.hGap) * col + g.leftMargin;
                if (x > kBox)
                    break;
                int number = 0;
                // The first and last rows of the strip carry no number. With 3 columns, row 1
                // reads 1 2 3 for fill order 0 and 3 2 1 otherwise.
                if (row >= 1 && row <= g.rollRows - 2)
                    number = f.m_nFillOrder == 0 ? C * (row - 1) + col + 1 : row * C - col;
                DrawLabel(p, QRect(int(x), y, g.labelWidth, g.labelHeight), kLabelColour, number);
            }
        }
    }
    // Outside the drawing: the button face (above and below only for a sheet,
    // where the page does not fill the box).
    p.fillRect(QRect(0, 0, g.xOffset, kBox), face);
    // These fills come after the labels to cover whatever sticks out of the page; the page frame
    // follows them so that it stays visible.
    p.fillRect(QRect(g.xOffset + g.drawnWidth, 0, kBox - g.xOffset - g.drawnWidth, kBox), face);
    if (!g.roll) {
        p.fillRect(QRect(0, 0, kBox, g.yOffset), face);
        p.fillRect(QRect(0, g.yOffset + g.drawnHeight, kBox, kBox - g.yOffset - g.drawnHeight), face);
    }
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(page.left(), page.top(), std::max(0, page.width() - 1), std::max(0, page.height() - 1)));
}

void CLayoutPreview::paintEvent(QPaintEvent*)
{
    QImage image(size(), QImage::Format_RGB32);
    {
        QPainter mem(&image);
        Render(mem);
    }
    QPainter p(this);
    p.drawImage(0, 0, image);
}

void CLayoutPreview::mousePressEvent(QMouseEvent* e)
{
    if (m_bStartLabelPick && m_pFormat && e->button() == Qt::LeftButton) {
        const QPoint at = e->position().toPoint();
        for (int i = 0; i < m_geo.labelCount; ++i) {
            const CPoint pt = GetLabelPoint(i);
            if (QRect(pt.x, pt.y, m_geo.labelWidth, m_geo.labelHeight).contains(at)) {
                // Stored in the format before the signal, so a connected slot already reads the
                // new start label there.
                m_pFormat->m_nStartLabel = i;
                update();
                emit StartLabelPicked(i);
                break;
            }
        }
    }
    QWidget::mousePressEvent(e);
}
