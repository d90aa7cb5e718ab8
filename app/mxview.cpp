/*
 * Shows one label document on a scrolling, zoomable canvas and lets the user edit it. Document
 * lengths become pixels through dpi and zoom, then shift by the label's origin in the workspace
 * and by the scroll position; mouse points take the way back before a design tool sees them.
 * QueryCommand decides whether a command is known and allowed, and RunCommand asks it again before
 * switching a tool, changing the zoom or handing an undo action to the document's undo manager.
 * The selection is an ordered list whose front element is the primary object; command states and
 * repaint areas are derived from it. OnInitialUpdate has to run before resizes are acted on.
 */
#include "app/mxview.h"

#include "app/action_arrange.h"
#include "app/action_dialogs.h"
#include "app/action_objects.h"
#include "app/action_drag.h"
#include "model/variable.h"
#include "app/clipstream.h"
#include "app/contextmenu.h"
#include "app/designer.h"
#include "app/mainframe.h"
#include "app/platformui.h"
#include "app/tools.h"
#include "dialogs/barcodeexportdlg.h"
#include "dialogs/dialogtext.h"
#include "model/drawbarcode.h"
#include "model/mxapp.h"
#include "model/variable.h"
#include "res/menus.h"
#include "platform/numbers.h"
#include "res/strings.h"

#include <QFontMetrics>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>


CMXView::CMXView(CMXDoc* doc, QWidget* parent) : QAbstractScrollArea(parent), m_pDoc(doc)
{
    setFrameShape(QFrame::NoFrame);
    // paintEvent covers the whole clip with an opaque buffer, so a background erased beforehand
    // would only show as flicker.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    // Bars that came and went would change the viewport size, and UpdateScrollSizes and the fit
    // zoom are computed from that size.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Focus by click and by Tab; without it the arrow keys would not reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    // Mouse moves without a button feed the status readouts and the cursors.
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    if (m_pDoc)
        m_pDoc->AddView(this);
}

// Ends the registration made in the constructor, so the document does not notify a destroyed view.
// The document must still be alive at this point.
CMXView::~CMXView()
{
    if (m_pDoc)
        m_pDoc->RemoveView(this);
}

// Falls back to 96 when the platform reports no usable resolution, so the conversions are not fed
// a zero or negative dpi.
int CMXView::DpiX() const
{
    const int d = viewport()->logicalDpiX();
    return d > 0 ? d : 96;
}

int CMXView::DpiY() const
{
    const int d = viewport()->logicalDpiY();
    return d > 0 ? d : 96;
}

// ---- Conversions ----

CRect CMXView::DocRectToView(const CRect& r) const
{
    // Each edge is converted on its own rather than as origin plus size, so two objects that share
    // an edge in the document share the same pixel edge on screen.
    CRect v(UnitsToViewPixels(r.left, DpiX(), m_nZoom), UnitsToViewPixels(r.top, DpiY(), m_nZoom),
            UnitsToViewPixels(r.right, DpiX(), m_nZoom), UnitsToViewPixels(r.bottom, DpiY(), m_nZoom));
    // The paint shift is non-zero only while RenderClip draws; the result is then in buffer
    // coordinates, otherwise in workspace coordinates without scrolling. With origin 300, scroll
    // 100 and a clip starting at client 20, the shift is 120 and document x 0 lands at buffer 180,
    // which is client 200.
    const int dx = m_ptLabelOrigin.x - m_paintShift.x, dy = m_ptLabelOrigin.y - m_paintShift.y;
    v.left += dx;
    v.right += dx;
    v.top += dy;
    v.bottom += dy;
    return Normalized(v);
}

// Scales only, with no origin or scroll, which is what corner radii, ruler distances and label
// extents need.
CSize CMXView::DocSizeToView(const CSize& s) const
{
    return CSize(UnitsToViewPixels(s.cx, DpiX(), m_nZoom), UnitsToViewPixels(s.cy, DpiY(), m_nZoom));
}

// Outside painting this yields the workspace position, which SetZoom turns into a scroll position.
CPoint CMXView::DocPointToView(const CPoint& p) const
{
    return CPoint(UnitsToViewPixels(p.x, DpiX(), m_nZoom) + m_ptLabelOrigin.x - m_paintShift.x,
                  UnitsToViewPixels(p.y, DpiY(), m_nZoom) + m_ptLabelOrigin.y - m_paintShift.y);
}

// Gives client coordinates from the live scroll position and ignores the paint shift, so it suits
// update rectangles and the focus rectangle, which paintEvent draws directly on the viewport.
CRect CMXView::DocRectToDevice(const CRect& r) const
{
    CRect v(UnitsToViewPixels(r.left, DpiX(), m_nZoom), UnitsToViewPixels(r.top, DpiY(), m_nZoom),
            UnitsToViewPixels(r.right, DpiX(), m_nZoom), UnitsToViewPixels(r.bottom, DpiY(), m_nZoom));
    const CPoint s = GetScrollPosition();
    const int dx = m_ptLabelOrigin.x - s.x, dy = m_ptLabelOrigin.y - s.y;
    v.left += dx;
    v.right += dx;
    v.top += dy;
    v.bottom += dy;
    return Normalized(v);
}

// Undoes scroll and origin before scaling back: client 200 with scroll 100 and origin 300 is
// document 0. Points left of or above the label come out negative.
CPoint CMXView::ClientToDoc(const CPoint& c) const
{
    const CPoint s = GetScrollPosition();
    const int x = c.x + s.x - m_ptLabelOrigin.x, y = c.y + s.y - m_ptLabelOrigin.y;
    return CPoint(ViewPixelsToUnits(x, DpiX(), m_nZoom), ViewPixelsToUnits(y, DpiY(), m_nZoom));
}

CSize CMXView::ViewSizeToDoc(const CSize& s) const
{
    return CSize(ViewPixelsToUnits(s.cx, DpiX(), m_nZoom), ViewPixelsToUnits(s.cy, DpiY(), m_nZoom));
}

// ---- Selection (the editing commands build on these) ----

bool CMXView::IsSelected(const CDrawObj* o) const
{
    return std::find(m_selection.begin(), m_selection.end(), o) != m_selection.end();
}

// The front of the list is the primary object; with an empty selection the answer is false for any
// object.
bool CMXView::IsPrimarySelection(const CDrawObj* o) const
{
    return !m_selection.empty() && m_selection.front() == o;
}

// Only drops the pointer and repaints nothing. Callers that want the handles gone call
// InvalidateObject first, because the handle margin is added only while the object is still
// selected.
void CMXView::ForgetObject(CDrawObj* o)
{
    m_selection.erase(std::remove(m_selection.begin(), m_selection.end(), o), m_selection.end());
}

// Adds an object to the selection, after emptying it unless add is set. A null object without add
// simply clears the selection. An object that is already selected keeps its place, even when
// toFront is given.
void CMXView::SelectDrawObject(CDrawObj* o, bool add, bool toFront)
{
    // Objects not to print cannot be selected while the setting says so; the
    // selection stays as it is.
    if (o && MxApp().m_bDontSelectNoprintObject == 1 && o->IsNoPrint())
        return;
    // The repaint requests come before the clear, since InvalidateObject includes the handle
    // margin only for objects it still finds selected.
    if (!add) {
        for (CDrawObj* s : m_selection)
            InvalidateObject(s);
        m_selection.clear();
    }
    // Keeps the entries unique. After a clear the list is empty, so the duplicate case arises only
    // with add.
    if (!o || IsSelected(o))
        return;
    if (toFront) {
        CDrawObj* previous = m_selection.empty() ? nullptr : m_selection.front();
        m_selection.insert(m_selection.begin(), o);
        // Its handles change from primary to secondary.
        if (previous)
            previous->InvalidateObject();
    } else {
        m_selection.push_back(o);
    }
    // Comes after the insertion, so the area already includes the margin for the new handles.
    InvalidateObject(o);
}

void CMXView::InvalidateObject(CDrawObj* o)
{
    if (!o)
        return;
    CRect r = DocRectToDevice(o->GetPosition());
    // One pixel of slack on each side, plus eight for the handles of a selected object in the
    // active view. A selected object at 100 to 150 is repainted from 91 over a width of 68.
    const int grow = (m_bActive && IsSelected(o) ? 8 : 0) + 1;
    viewport()->update(QRect(r.left - grow, r.top - grow, r.Width() + 2 * grow, r.Height() + 2 * grow));
}

// Answers the document's change notices. The hint decides which of the other arguments is read;
// unknown hints are ignored.
void CMXView::OnUpdate(DrawView*, int hint, CObject* extra, const std::vector<CDrawObj*>* objects)
{
    switch (hint) {
    case HintWholeWindow:
        viewport()->update();
        break;
    case HintObject:
        // An extra that is not a drawing object casts to null, which InvalidateObject skips.
        InvalidateObject(dynamic_cast<CDrawObj*>(extra));
        break;
    case HintObjectList: {
        // No list means this view's own selection. The loop runs over a copy, so it does not
        // depend on the source staying unchanged.
        const std::vector<CDrawObj*> list = objects ? *objects : m_selection;
        for (CDrawObj* o : list)
            InvalidateObject(o);
        break;
    }
    case HintObjectsDeleted:
        // ForgetObject erases from the selection, so walking that same vector by reference would
        // invalidate the loop; such a call is passed over, as is a missing list.
        if (!objects || objects == &m_selection)
            break;
        for (CDrawObj* o : *objects) {
            // Repaint first, forget second: the margin depends on the object still being selected.
            // Its position is read as well, so the objects must not be destroyed before this hint
            // arrives.
            InvalidateObject(o);
            ForgetObject(o);
        }
        break;
    default:
        break;
    }
}

// ---- Workspace, zoom, scrolling ----

CSize CMXView::DrawnLabelSize() const
{
    // Without a document the size is zero, a case the fit zoom handles on its own.
    if (!m_pDoc)
        return CSize(0, 0);
    const CLabelFormat& f = m_pDoc->GetLabelFormat();
    // Rotations 1 and 3 are quarter turns, so width and height change places: a label 1000 wide
    // and 500 high is drawn 500 wide and 1000 high.
    const int rot = f.GetViewRotation();
    if (rot == 1 || rot == 3)
        return CSize(f.m_nLabelHeight, f.m_nLabelWidth);
    return CSize(f.m_nLabelWidth, f.m_nLabelHeight);
}

CPoint CMXView::GetScrollPosition() const
{
    return CPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// The scroll bars clamp the values to their ranges, so after a zoom UpdateScrollSizes has to set
// the new ranges first.
void CMXView::SetScrollPosition(CPoint p)
{
    horizontalScrollBar()->setValue(p.x);
    verticalScrollBar()->setValue(p.y);
}

// Sizes the workspace for the current zoom, centres the label in it and sets the scroll ranges. It
// has to run after a change of zoom or viewport size, because the conversions read the origin set
// here.
void CMXView::UpdateScrollSizes()
{
    const int ws = MulDiv(kWorkspaceUnits, m_nZoom, 100);
    int w = UnitsToDevice(ws, DpiX()), h = UnitsToDevice(ws, DpiY());
    const int sb = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize client = viewport()->size();
    // The workspace stays larger than the viewport by at least two scroll bar widths. With a
    // client width of 800 and bars of 16 it is at least 832, which leaves a scroll range of 0 to
    // 32.
    w = std::max(w, client.width() + 2 * sb);
    h = std::max(h, client.height() + 2 * sb);
    const CSize label = DrawnLabelSize();
    const int lw = UnitsToDevice(MulDiv(label.cx, m_nZoom, 100), DpiX());
    const int lh = UnitsToDevice(MulDiv(label.cy, m_nZoom, 100), DpiY());
    // Half of the spare space goes on each side: a label 400 pixels wide in a workspace of 832
    // starts at 216.
    m_ptLabelOrigin = CPoint((w - lw) / 2, (h - lh) / 2);
    m_totalSize = CSize(w, h);
    QScrollBar* hs = horizontalScrollBar();
    QScrollBar* vs = verticalScrollBar();
    // At the maximum value the far edge of the workspace meets the far edge of the viewport.
    hs->setRange(0, std::max(0, w - client.width()));
    vs->setRange(0, std::max(0, h - client.height()));
    // A page is a tenth of the workspace and a step a hundredth, but not less than one pixel, so
    // the bars still move in a tiny workspace. The single step is also the autoscroll distance in
    // dragMoveEvent.
    hs->setPageStep(std::max(1, w / 10));
    vs->setPageStep(std::max(1, h / 10));
    hs->setSingleStep(std::max(1, w / 100));
    vs->setSingleStep(std::max(1, h / 100));
}

// Works in a fixed order: remember the visible centre, choose the zoom, resize the workspace, then
// scroll. The rectangle is used only by ZoomRect and the percentage only by ZoomTyped.
void CMXView::SetZoom(int kind, const CRect* rect, int percent)
{
    const QSize client = viewport()->size();
    // Must be taken in document units before the zoom and the label origin change; afterwards the
    // same pixel stands for another point.
    const CPoint centre = ClientToDoc(CPoint(client.width() / 2, client.height() / 2));
    switch (kind) {
    case ZoomTyped:
        m_nZoom = ClampZoom(percent);
        break;
    case ZoomStepOut:
        m_nZoom = NextZoomOut(m_nZoom);
        break;
    case ZoomStepIn:
        m_nZoom = NextZoomIn(m_nZoom);
        break;
    case ZoomRect: {
        // The differences are taken as absolute values, so a rectangle dragged up or to the left
        // counts the same. A missing rectangle has zero size.
        const CRect r = rect ? *rect : CRect(0, 0, 0, 0);
        const int w = UnitsToDevice(std::abs(r.right - r.left), DpiX());
        const int h = UnitsToDevice(std::abs(r.bottom - r.top), DpiY());
        m_nZoom = ClampZoom(FitZoom(client.width(), client.height(), w, h, 0));
        break;
    }
    case ZoomFit: {
        const CSize label = DrawnLabelSize();
        const int w = UnitsToDevice(label.cx, DpiX()), h = UnitsToDevice(label.cy, DpiY());
        // A label without width or height cannot be fitted by a ratio and gets the largest zoom.
        m_nZoom = ClampZoom(w == 0 || h == 0 ? kMaxZoom : FitZoom(client.width(), client.height(), w, h, 4));
        break;
    }
    default:
        // An unknown kind leaves zoom, scroll position and fit mode untouched.
        return;
    }
    // The new ranges have to be in place before scrolling, or the bars would clamp the target to
    // the old workspace.
    UpdateScrollSizes();
    if (kind == ZoomFit) {
        const CSize label = DocSizeToView(DrawnLabelSize());
        // Scrolling to origin minus edge puts the label at exactly that edge in the viewport: with
        // origin 216 and edge 20 the scroll is 196, and 216 - 196 is 20.
        const int ex = FitEdge(client.width(), label.cx), ey = FitEdge(client.height(), label.cy);
        // While this flag is set, resizeEvent fits the label again instead of keeping the zoom.
        m_bFitToWindow = 1;
        viewport()->update();
        SetScrollPosition(CPoint(m_ptLabelOrigin.x - ex, m_ptLabelOrigin.y - ey));
        return;
    }
    // Typed and stepped zooms keep the old centre and end the fit mode; a rectangle zoom moves to
    // the middle of its rectangle.
    CPoint target = centre;
    if (kind == ZoomRect && rect)
        target = CPoint(rect->left + (rect->right - rect->left) / 2, rect->top + (rect->bottom - rect->top) / 2);
    else
        m_bFitToWindow = 0;
    // The paint shift is zero here, so this is a workspace position. Taking off half the viewport
    // centres it: position 1000 in a client width of 800 gives scroll 600.
    const CPoint v = DocPointToView(target);
    viewport()->update();
    SetScrollPosition(CPoint(v.x - client.width() / 2, v.y - client.height() / 2));
}

void CMXView::OnInitialUpdate()
{
    m_bmpCorner = LoadResBitmap(160);
    // window() yields the top-level window, so the view has to be placed in its frame before this
    // call.
    if (m_pDoc)
        m_pDoc->GetUndoManager().SetCommandTarget(window(), 57643, 57644);
    UpdateScrollSizes();
    m_bFitToWindow = 1;
    // From here on resizeEvent acts; earlier resizes are only passed to the base class.
    m_bInitialUpdateDone = true;
    SetZoom(ZoomFit, nullptr, 0);
    viewport()->update();
}

void CMXView::OnActivateView(bool activate)
{
    // A repeated call with the same state does nothing, so no needless repaint is queued.
    if (bool(m_bActive) != activate) {
        if (activate) {
            // The repaint has to be requested while the view counts as active, since only then is
            // the handle margin included. Hence the flag is set before the request when activating
            // and cleared after it when deactivating. The painting itself happens later, with the
            // new state.
            m_bActive = 1;
            OnUpdate(nullptr, HintObjectList, nullptr, nullptr);
        } else {
            OnUpdate(nullptr, HintObjectList, nullptr, nullptr);
            m_bActive = 0;
        }
    }
    // Format bar hand-over belongs to the format bar when it exists.
}

// Collects the values for the status bar. Without a document only the zoom is filled in and the
// other fields keep what the caller put there.
void CMXView::FillStatusBarInfo(StatusBarInfo& info) const
{
    info.zoom = m_nZoom;
    if (!m_pDoc)
        return;
    const CLabelFormat& f = m_pDoc->GetLabelFormat();
    info.printer = MxFormat("%s (%d dpi)", f.m_strPrinterName.c_str(), f.m_nResolutionY);
    const std::string name = f.m_strLabelName.empty() ? LoadResString(14000) : f.m_strLabelName;
    const std::string unit = CMXApp::GetUnitName();
    const unsigned labelId = m_pDoc->IsTemplateFile() ? 13016 : 13000;
    // The letters passed to LoadResFormat match the number and types of the arguments that follow,
    // here four strings; both have to be changed together.
    info.label = MxFormat(LoadResFormat(labelId, "ssss").c_str(), name.c_str(),
                          CMXApp::FormatLength(f.m_nLabelWidth, 2).c_str(),
                          CMXApp::FormatLength(f.m_nLabelHeight, 2).c_str(), unit.c_str());
    const int count = m_pDoc->GetRecordCount();
    info.records = count;
    // The two negative counts are states with a text of their own, not record numbers.
    // QueryCommand also treats -1 as having no database to delete.
    if (count == -1) {
        info.database = LoadResString(13010);
    } else if (count == -2) {
        info.database = LoadResString(12003);
    } else {
        DatabaseCopyRecord copy;
        copy.Parse(f.GetSetting(258));
        const int record = f.m_nStartRecord;
        if (copy.copiesFromField) {
            // The number of copies is read from a field of the start record, so it can differ from
            // record to record; the text then shows three numbers instead of two.
            const int copies = MxAtoi(m_pDoc->GetRecordFieldText(record, copy.fieldName, copy.fieldIndex));
            info.database = MxFormat(LoadResFormat(13021, "ddd").c_str(), record, count, copies);
        } else {
            info.database = MxFormat(LoadResFormat(13011, "dd").c_str(), record, count);
        }
    }
}

// ---- Painting ----

void CMXView::Draw(DeviceContext& dc, const QRect& clip)
{
    // Paints back to front: surround, label, hole, objects, rulers. The document is used
    // unchecked, since RenderClip returns early without one.
    const CLabelFormat& f = m_pDoc->GetLabelFormat();
    // The mask keeps the three colour bytes and drops whatever the stored value holds in its top
    // byte.
    dc.FillSolidRect(CRect(0, 0, clip.width(), clip.height()), COLORREF(f.m_nSurroundColor) & 0xFFFFFF);

    const CSize label = DrawnLabelSize();
    const CRect outline = DocRectToView(CRect(0, 0, label.cx, label.cy));
    dc.SelectBrush(DcBrush(COLORREF(f.m_nLabelColor) & 0xFFFFFF));
    dc.SelectStockObject(BLACK_PEN);
    if (f.m_nLabelShape == 1) {
        // The corner size is given in document units, so the rounding grows with the zoom like the
        // label itself.
        const CSize c = DocSizeToView(CSize(200, 200));
        dc.RoundRect(outline, CPoint(c.cx, c.cy));
    } else if (f.m_nLabelShape == 2) {
        dc.Ellipse(outline);
    } else {
        dc.Rectangle(outline);
    }

    const int s = f.m_nHoleSize;
    // The hole is drawn only if it is smaller than both label sides. Because both are compared,
    // the view rotation makes no difference to the test.
    if ((f.m_nHoleShape == 1 || f.m_nHoleShape == 2) && s > 0 && s < f.m_nLabelWidth && s < f.m_nLabelHeight) {
        // Centred on the label as drawn: on 1000 by 600 a hole of 200 starts at 400, 200.
        const int x = (label.cx - s) / 2, y = (label.cy - s) / 2;
        const CRect hole = DocRectToView(CRect(x, y, x + s, y + s));
        // Filled with the surround colour, the hole looks cut through the label.
        dc.SelectBrush(DcBrush(COLORREF(f.m_nSurroundColor) & 0xFFFFFF));
        if (f.m_nHoleShape == 1)
            dc.Ellipse(hole);
        else
            dc.Rectangle(hole);
    }

    // Replaces the label or hole brush, so the objects do not start out with its colour.
    dc.SelectStockObject(WHITE_BRUSH);
    m_pDoc->DrawObjects(&dc, this);
    // Drawn last, so objects scrolled under the ruler bands are covered by them.
    DrawRulers(dc, clip);
}

void CMXView::DrawRulers(DeviceContext& dc, const QRect& clip)
{
    // Client coordinates to the buffer.
    const int bx = -clip.left(), by = -clip.top();
    const QSize client = viewport()->size();
    dc.SelectStockObject(NULL_PEN);
    dc.FillSolidRect(CRect(bx, by, bx + kRulerBand, by + client.height()), RGB(255, 255, 255));
    dc.FillSolidRect(CRect(bx, by, bx + client.width(), by + kRulerBand), RGB(255, 255, 255));

    dc.SelectStockObject(DEFAULT_GUI_FONT);
    LOGFONT lf = dc.GetFont();
    // A negative height asks for the character height in pixels, as in GDI, so the ruler digits
    // stay the same size at any zoom.
    lf.lfHeight = -10;
    lf.lfWidth = 0;
    dc.SelectFont(lf);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(0);
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    const TEXTMETRIC tm = dc.GetTextMetrics();
    // Line distance of the digits stacked on the left ruler, kept at one or more so that they
    // cannot fall on top of each other.
    const int pitch = std::max(1, tm.tmHeight - tm.tmExternalLeading - 1);
    dc.SelectPen(DcPen(PS_SOLID, 0, 0));

    // A unit setting other than 1 is handled as 0, so the ruler functions get just these two
    // values.
    const int unit = MxApp().m_nUnit == 1 ? 1 : 0;
    const int step = RulerStep(unit, m_nZoom);
    const CPoint scroll = GetScrollPosition();
    // Document position at the left and top client edge. Dividing it by the step gives the first
    // tick index, truncated toward zero: with a step of 100, position 250 starts at tick 2 and
    // position -250 at tick -2.
    const CSize first = ViewSizeToDoc(CSize(scroll.x - m_ptLabelOrigin.x, scroll.y - m_ptLabelOrigin.y));
    // Reaches a whole workspace past the scroll position, which is beyond the viewport; the loops
    // skip the ticks that fall outside.
    const CSize last = ViewSizeToDoc(
        CSize(m_totalSize.cx + scroll.x - m_ptLabelOrigin.x, m_totalSize.cy + scroll.y - m_ptLabelOrigin.y));

    // Start of a tick within the band. It runs from there to the inner edge, so the long tick
    // crosses the full band.
    auto tickStart = [](TickKind k, bool left) { return k == TickKind::Long ? 0 : k == TickKind::Medium ? 6 : (left ? 9 : 10); };

    // Top ruler.
    for (int n = first.cx / step; n <= last.cx / step; ++n) {
        const int x = m_ptLabelOrigin.x + DocSizeToView(CSize(n * step, 0)).cx - scroll.x;
        // A tick slightly left of the visible part is still handled, because its number is written
        // to its right and may reach into view.
        if (x < kRulerBand - 40 || x > client.width())
            continue;
        const RulerTick t = RulerTickAt(unit, m_nZoom, n);
        dc.MoveTo(bx + x, by + tickStart(t.kind, false));
        dc.LineTo(bx + x, by + kRulerBand);
        if (t.numbered)
            dc.TextOut(bx + x + 2, by, MxFormat("%d", RulerNumber(unit, step, n)));
    }
    // Left ruler.
    for (int n = first.cy / step; n <= last.cy / step; ++n) {
        const int y = m_ptLabelOrigin.y + DocSizeToView(CSize(0, n * step)).cy - scroll.y;
        // The allowance is larger than on the top ruler, since the digits of a number run
        // downwards from the tick.
        if (y < kRulerBand - 60 || y > client.height())
            continue;
        const RulerTick t = RulerTickAt(unit, m_nZoom, n);
        dc.MoveTo(bx + tickStart(t.kind, true), by + y);
        dc.LineTo(bx + kRulerBand, by + y);
        if (t.numbered) {
            const std::string digits = MxFormat("%d", RulerNumber(unit, step, n));
            // One digit per line: 120 is written as 1, 2 and 0, each a pitch below the one before.
            for (size_t i = 0; i < digits.size(); ++i)
                dc.TextOut(bx + 2, by + y + 1 + int(i) * pitch, digits.substr(i, 1));
        }
    }
    dc.SelectPen(DcPen(PS_SOLID, 0, 0));
    dc.MoveTo(bx + 13, by);
    dc.LineTo(bx + 13, by + client.height());
    dc.MoveTo(bx, by + 13);
    dc.LineTo(bx + client.width(), by + 13);

    // The corner is filled after the ticks and numbers, as both rulers may have drawn into it.
    dc.FillSolidRect(CRect(bx, by, bx + kRulerBand, by + kRulerBand), RGB(255, 255, 255));
    if (!m_bmpCorner.isNull()) {
        // The bitmap holds the pictures side by side, 14 pixels each, in the order of the
        // rotation: rotation 2 copies from x 28. The mask keeps the index within 0 to 3.
        const int rot = m_pDoc->GetLabelFormat().GetViewRotation() & 3;
        dc.BitBlt(bx, by, 14, 14, m_bmpCorner, rot * 14, 0, SRCCOPY);
    }
}

// Draws one part of the viewport into an image of just that size. Without a document, or for an
// empty clip, the image is returned without any drawing.
QImage CMXView::RenderClip(const QRect& clip)
{
    QImage buffer(clip.size(), QImage::Format_RGB32);
    buffer.fill(Qt::white);
    if (!m_pDoc || clip.isEmpty())
        return buffer;
    const CPoint scroll = GetScrollPosition();
    // Takes workspace positions to buffer positions for the time of the drawing.
    m_paintShift = CPoint(scroll.x + clip.left(), scroll.y + clip.top());
    {
        // The inner scope ends the device context, and with it the painting, before the image is
        // handed out.
        DeviceContext dc(&buffer, DpiX(), DpiY());
        Draw(dc, clip);
    }
    // Has to go back to zero, or the next DocPointToView call, such as the one in SetZoom, would
    // be off by the old scroll position.
    m_paintShift = CPoint(0, 0);
    return buffer;
}

void CMXView::paintEvent(QPaintEvent* e)
{
    const QRect clip = e->rect().intersected(viewport()->rect());
    const QImage buffer = RenderClip(clip);
    QPainter p(viewport());
    p.drawImage(clip.topLeft(), buffer);
    // Drawn over the finished buffer and in client coordinates, so it lies above the objects and
    // the rulers.
    if (m_focusRect) {
        const CRect r = DocRectToDevice(*m_focusRect);
        QPen pen(Qt::black, 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen covers one pixel more than the given size. For a rectangle
        // of 50 the width passed is 49, so the frame stays inside.
        p.drawRect(QRect(r.left, r.top, std::max(0, r.Width() - 1), std::max(0, r.Height() - 1)));
    }
}

void CMXView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // Resizes during the creation of the window come before OnInitialUpdate, which does the first
    // layout itself.
    if (!m_bInitialUpdateDone)
        return;
    // In fit mode the label is fitted to the new size and the selection tool comes back; otherwise
    // the zoom stays and only workspace and ranges are worked out again.
    if (m_bFitToWindow) {
        SetZoom(ZoomFit, nullptr, 0);
        SetCurrentToolId(ToolSelect);
    } else
        UpdateScrollSizes();
}

void CMXView::scrollContentsBy(int, int)
{
    // The rulers move with the scroll position: repaint everything.
    viewport()->update();
}

// ---- Selection ----

void CMXView::Deselect(CDrawObj* o)
{
    if (!IsSelected(o))
        return;
    InvalidateObject(o);  // still with the handle margin
    ForgetObject(o);
}

void CMXView::SelectWithinRect(const CRect& rect, bool add)
{
    // A null object without add only empties the selection.
    if (!add)
        SelectDrawObject(nullptr, false, false);
    if (!m_pDoc)
        return;
    // The test needs ordered edges, while a rectangle may have been dragged in any direction.
    const CRect r = Normalized(rect);
    // Runs over a copy of the object list. SelectDrawObject filters out objects that are already
    // selected or refused as not to print.
    for (CDrawObj* o : CMXDoc::ObjectList(m_pDoc->GetObjects()))
        if (o->IsInside(r))
            SelectDrawObject(o, true, false);
}

// Smallest rectangle around the selected objects, or a default one when nothing is selected.
CRect CMXView::SelectionBounds() const
{
    CRect bounds;
    bool first = true;
    for (const CDrawObj* o : m_selection) {
        const CRect r = Normalized(o->GetPosition());
        // The first object supplies the starting value. Starting from zeros instead would stretch
        // objects at 100 to 200 and 150 to 400 to 0 to 400 rather than 100 to 400.
        if (first) {
            bounds = r;
            first = false;
            continue;
        }
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    return bounds;
}

// ---- Commands ----

namespace {

// Command ids of the Align menu and the label rotation.
enum : unsigned {
    kCmdGroup = 32830,
    kCmdUngroup = 32831,
    kCmdMoveBack = 32832,
    kCmdMoveForward = 32833,
    kCmdMoveToFront = 32834,
    kCmdMoveToBack = 32835,
    kCmdLock = 32850,
    kCmdLabelNormal = 32924,
    kCmdLabel90CCW = 32925,
    kCmdLabel90CW = 32926,
    kCmdLabel180 = 32927,
};

// The enabling rules of the arrange commands.
enum ArrangeRule { RuleTwo, RuleOne, RuleThree, RuleGroup, RuleBack, RuleFront, RuleLock };

// Picks the undo action class that RunCommand creates; the code in the same row picks the variant
// within it.
enum ArrangeClass { ClassGroup, ClassZOrder, ClassLock, ClassAlign, ClassSameSize, ClassSpace, ClassRotate };

// One arrange command: QueryCommand reads the rule, RunCommand reads the class and passes name id
// and code to the action.
struct ArrangeCommand {
    unsigned command;
    ArrangeClass cls;
    unsigned nameId;
    int code;
    ArrangeRule rule;
};

namespace C = UndoActionCodes;

// A row whose class and rule exist already is enough for a new command to work in both
// QueryCommand and RunCommand. For example, 32840 needs three selected objects and creates a
// CSpaceAction with the code SpaceHorz.
const ArrangeCommand kArrangeCommands[] = {
    {kCmdGroup, ClassGroup, 20308, C::Group, RuleTwo},
    {kCmdUngroup, ClassGroup, 20315, C::Ungroup, RuleGroup},
    {kCmdMoveBack, ClassZOrder, 20311, C::MoveBack, RuleBack},
    {kCmdMoveToBack, ClassZOrder, 20314, C::MoveToBack, RuleBack},
    {kCmdMoveForward, ClassZOrder, 20312, C::MoveForward, RuleFront},
    {kCmdMoveToFront, ClassZOrder, 20313, C::MoveToFront, RuleFront},
    {kCmdLock, ClassLock, 20319, C::LockPosition, RuleLock},
    {32836, ClassAlign, 20324, C::AlignLeft, RuleTwo},
    {32837, ClassAlign, 20325, C::AlignRight, RuleTwo},
    {32838, ClassAlign, 20320, C::AlignTop, RuleTwo},
    {32839, ClassAlign, 20321, C::AlignBottom, RuleTwo},
    {32845, ClassAlign, 20322, C::AlignCenterHorz, RuleTwo},
    {32846, ClassAlign, 20323, C::AlignCenterVert, RuleTwo},
    {32852, ClassAlign, 20351, C::AlignLabelHorzCenter, RuleOne},
    {32853, ClassAlign, 20352, C::AlignLabelVertCenter, RuleOne},
    {32931, ClassAlign, 20358, C::AlignLabelLeft, RuleOne},
    {32932, ClassAlign, 20359, C::AlignLabelRight, RuleOne},
    {32930, ClassAlign, 20360, C::AlignLabelTop, RuleOne},
    {32933, ClassAlign, 20361, C::AlignLabelBottom, RuleOne},
    {32842, ClassSameSize, 20330, C::SameWidth, RuleTwo},
    {32843, ClassSameSize, 20331, C::SameHeight, RuleTwo},
    {32844, ClassSameSize, 20329, C::SameBoth, RuleTwo},
    {32840, ClassSpace, 20333, C::SpaceHorz, RuleThree},
    {32841, ClassSpace, 20332, C::SpaceVert, RuleThree},
    {32847, ClassRotate, 20327, C::Rotate90CCW, RuleOne},
    {32849, ClassRotate, 20328, C::Rotate90CW, RuleOne},
    {32848, ClassRotate, 20326, C::Rotate180, RuleOne},
};

const ArrangeCommand* FindArrangeCommand(unsigned command)
{
    for (const ArrangeCommand& c : kArrangeCommands)
        if (c.command == command)
            return &c;
    return nullptr;
}

struct LabelRotationCommand {
    unsigned command;
    int rotation;
    unsigned nameId;
    int code;
};

// The rotation counts quarter turns counterclockwise, so a clockwise quarter turn is 3.
// DrawnLabelSize and the corner box depend on the same numbering.
const LabelRotationCommand kLabelRotationCommands[] = {
    {kCmdLabelNormal, 0, 20354, C::LabelNormal},
    {kCmdLabel90CCW, 1, 20355, C::Label90CCW},
    {kCmdLabel180, 2, 20353, C::Label180},
    {kCmdLabel90CW, 3, 20356, C::Label90CW},
};

// Returns -1 for commands that choose no tool. ID_VIEW_ZOOM_IN is one of those: it changes the
// zoom, although it shares its enabled state with the zoom tool.
int ToolOfCommand(unsigned command)
{
    switch (command) {
    case ID_TOOL_SELECT: return ToolSelect;
    case ID_TOOL_LINE: return ToolLine;
    case ID_TOOL_RECT: return ToolRectangle;
    case ID_TOOL_BARCODE: return ToolBarcode;
    case ID_TOOL_PICTURE: return ToolPicture;
    case ID_TOOL_TEXT: return ToolText;
    case ID_TOOL_ZOOM_IN: return ToolZoomIn;
    case ID_TOOL_DATA: return ToolData;
    case ID_TOOL_OBLIQUE_LINE: return ToolObliqueLine;
    default: return -1;
    }
}

// Looks only at the format offered, not at the bytes, so enabling Paste does not need to read the
// objects.
bool ClipboardOffersObjects()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(QString::fromLatin1(kLabelObjectClipboardFormat));
}

// Cursor ids to the shapes shown for them.
Qt::CursorShape CursorShapeOf(int id)
{
    switch (id) {
    case kCursorMove: return Qt::SizeAllCursor;
    case kCursorMoveLocked: return Qt::ForbiddenCursor;
    case kCursorZoom: return Qt::CrossCursor;
    case kCursorData: return Qt::PointingHandCursor;
    case kCursorArrow: return Qt::ArrowCursor;
    default: return Qt::CrossCursor;  // the object-creating tools
    }
}

}  // namespace

// Without an application object the answer is false.
bool CMXView::IsPrintOnly()
{
    CMXDesignerApp* app = MxDesigner();
    return app && app->IsPrintOnlyMode();
}

// Templates and print-only mode both block editing. EffectiveToolId uses the same test for the
// mouse.
bool CMXView::IsEditLockedOut() const
{
    return (m_pDoc && m_pDoc->IsTemplateFile()) || IsPrintOnly();
}

// Returns whether the view knows the command; whether it can run now is in st.enabled. False
// leaves the command to someone else.
bool CMXView::QueryCommand(unsigned c, ViewCommandState& st) const
{
    // Starts from the default state, so branches that only set a check mark leave the command
    // disabled.
    st = ViewCommandState();
    const size_t n = m_selection.size();
    const bool lockedOut = IsEditLockedOut();
    const int tool = ToolOfCommand(c);
    if (c == ID_TOOL_ZOOM_IN || c == ID_VIEW_ZOOM_IN) {
        st.enabled = m_nZoom < kMaxZoom;
        st.checked = st.enabled && GetCurrentToolId() == ToolZoomIn ? 1 : 0;
        return true;
    }
    // Stays available under the lockout, because it is the tool EffectiveToolId falls back to.
    if (tool == ToolData) {
        st.enabled = true;
        st.checked = GetCurrentToolId() == ToolData ? 1 : 0;
        return true;
    }
    // In a template the tools are disabled and unchecked. In print-only mode they are disabled
    // too, but the current one keeps its check mark.
    if (tool >= 0) {
        if (m_pDoc && m_pDoc->IsTemplateFile()) {
            st.checked = 0;
        } else if (!IsPrintOnly()) {
            st.enabled = true;
            st.checked = GetCurrentToolId() == tool ? 1 : 0;
        } else {
            st.checked = GetCurrentToolId() == tool ? 1 : 0;
        }
        return true;
    }
    switch (c) {
    case ID_VIEW_ZOOM_OUT:
        st.enabled = m_nZoom > kMinZoom;
        return true;
    case ID_VIEW_FIT:
        st.enabled = true;
        return true;
    case ID_EDIT_SELECT_ALL:
        st.enabled = m_pDoc && !m_pDoc->GetObjects().empty();
        return true;
    // Copying changes nothing in the label, so unlike Cut it is not subject to the lockout.
    case ID_EDIT_COPY:
        st.enabled = n > 0;
        return true;
    case ID_EDIT_CUT:
    case ID_EDIT_CLEAR:
        st.enabled = n > 0 && !lockedOut;
        return true;
    case ID_EDIT_PASTE:
        st.enabled = !lockedOut && ClipboardOffersObjects();
        return true;
    case ID_EDIT_PROPERTY:
        st.enabled = n > 0 && !lockedOut;
        return true;
    case ID_LABEL_SETUP:
    case ID_SETUP_DATABASE:
        st.enabled = m_pDoc && !IsPrintOnly();
        return true;
    case kIdDeleteDatabase:
        st.enabled = !IsPrintOnly() && m_pDoc && m_pDoc->GetRecordCount() != -1;
        return true;
    case kIdExportBarcode:
        st.enabled = n == 1 && m_selection.front()->GetType() == DrawObjBarcode;
        return true;
    case kIdInputVarOrder:
        st.enabled = CanInputVarOrder();
        return true;
    default:
        break;
    }
    if (QueryFormatCommand(c, st))
        return true;
    for (const LabelRotationCommand& r : kLabelRotationCommands)
        if (r.command == c) {
            st.enabled = true;
            st.checked = m_pDoc && m_pDoc->GetLabelFormat().GetViewRotation() == r.rotation ? 1 : 0;
            return true;
        }
    const ArrangeCommand* a = FindArrangeCommand(c);
    if (!a)
        return false;
    switch (a->rule) {
    case RuleTwo: st.enabled = !lockedOut && n >= 2; break;
    case RuleOne: st.enabled = !lockedOut && n >= 1; break;
    case RuleThree: st.enabled = !lockedOut && n >= 3; break;
    case RuleGroup:
        // One group among the selected objects is enough; the others may be of any type.
        st.enabled = !lockedOut && std::any_of(m_selection.begin(), m_selection.end(),
                                                [](const CDrawObj* o) { return o->GetType() == DrawObjGroup; });
        break;
    case RuleBack:
        // Needs exactly one object that is not first in the document's list; index 0 has nothing
        // further back.
        st.enabled = !IsPrintOnly() && n == 1 && m_pDoc && m_pDoc->GetObjectIndex(m_selection.front()) > 0;
        break;
    case RuleFront:
        st.enabled = !IsPrintOnly() && n == 1 && m_pDoc &&
                     m_pDoc->GetObjectIndex(m_selection.front()) >= 0 &&
                     m_pDoc->GetObjectIndex(m_selection.front()) < int(m_pDoc->GetObjects().size()) - 1;
        break;
    case RuleLock: {
        st.enabled = !lockedOut && n >= 1;
        // all_of is true for an empty range, hence the test for a selection. The menu text
        // switches only if every selected object is locked: two locked and one unlocked still give
        // text 19006.
        const bool allLocked = n > 0 && std::all_of(m_selection.begin(), m_selection.end(),
                                                    [](const CDrawObj* o) { return o->IsLocked(); });
        st.text = LoadResString(allLocked ? 19007 : 19006);
        break;
    }
    }
    return true;
}

// Takes over the action: without a document it is deleted here, otherwise the undo manager
// receives it. The result tells OnEditPaste whether the step was carried out.
bool CMXView::DoAction(CUndoAction* action)
{
    if (!m_pDoc) {
        delete action;
        return false;
    }
    return m_pDoc->GetUndoManager().Do(action);
}

void CMXView::RotateLabelTo(int rotation)
{
    for (const LabelRotationCommand& r : kLabelRotationCommands)
        if (r.rotation == rotation) {
            // Choosing the rotation already shown does nothing, so no empty step enters the
            // history.
            if (m_pDoc && m_pDoc->GetLabelFormat().GetViewRotation() != rotation)
                DoAction(new CLabelOrientAction(r.nameId, r.code, this));
            return;
        }
}

// Returns false only for commands that are not the view's. A known but disabled command counts as
// handled and does nothing, so calls that bypass the menus obey the same rules.
bool CMXView::RunCommand(unsigned c)
{
    ViewCommandState st;
    if (!QueryCommand(c, st))
        return false;
    if (!st.enabled)
        return true;
    // Tool commands only switch the current tool; the work starts with the next mouse press.
    const int tool = ToolOfCommand(c);
    if (tool >= 0) {
        SetCurrentToolId(tool);
        return true;
    }
    if (RunFormatCommand(c))
        return true;
    switch (c) {
    case ID_VIEW_ZOOM_IN: OnViewZoomIn(); return true;
    case ID_VIEW_ZOOM_OUT: OnViewZoomOut(); return true;
    case ID_VIEW_FIT: OnViewFit(); return true;
    case ID_EDIT_SELECT_ALL: OnEditSelectAll(); return true;
    case ID_EDIT_COPY: OnEditCopy(); return true;
    case ID_EDIT_CUT: OnEditCut(); return true;
    case ID_EDIT_PASTE: OnEditPaste(); return true;
    case ID_EDIT_CLEAR: OnEditClear(); return true;
    case ID_EDIT_PROPERTY: OnEditProperties(); return true;
    case ID_LABEL_SETUP: OnLabelSetup(); return true;
    case ID_SETUP_DATABASE: OnDatabaseSetup(); return true;
    case kIdDeleteDatabase: OnDatabaseDelete(); return true;
    case kIdExportBarcode: OnExportBarcode(); return true;
    case kIdInputVarOrder: OnInputVarOrder(); return true;
    default: break;
    }
    for (const LabelRotationCommand& r : kLabelRotationCommands)
        if (r.command == c) {
            RotateLabelTo(r.rotation);
            return true;
        }
    const ArrangeCommand* a = FindArrangeCommand(c);
    if (!a)
        return false;
    switch (a->cls) {
    case ClassGroup: DoAction(new CGroupAction(a->nameId, a->code, this)); break;
    case ClassZOrder: DoAction(new CZOrderAction(a->nameId, a->code, this)); break;
    case ClassLock: DoAction(new CLockAction(a->nameId, a->code, this)); break;
    case ClassAlign: DoAction(new CAlignAction(a->nameId, a->code, this)); break;
    case ClassSameSize: DoAction(new CSameSizeAction(a->nameId, a->code, this)); break;
    case ClassSpace: DoAction(new CSpaceAction(a->nameId, a->code, this)); break;
    case ClassRotate: DoAction(new CRotateAction(a->nameId, a->code, this)); break;
    }
    return true;
}

void CMXView::OnViewZoomOut()
{
    SetZoom(ZoomStepOut, nullptr, 0);
    SetCurrentToolId(ToolSelect);
}

void CMXView::OnViewFit()
{
    SetZoom(ZoomFit, nullptr, 0);
    SetCurrentToolId(ToolSelect);
}

// Adds to the current selection instead of replacing it, so an existing primary object stays at
// the front.
void CMXView::OnEditSelectAll()
{
    if (!m_pDoc)
        return;
    for (CDrawObj* o : CMXDoc::ObjectList(m_pDoc->GetObjects()))
        SelectDrawObject(o, true, false);
}

void CMXView::OnEditCopy()
{
    if (m_selection.empty())
        return;
    const std::vector<uint8_t> bytes = WriteClipStream(m_selection);
    if (bytes.empty())
        return;  // nothing that could be read back: the clipboard keeps what it holds
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kLabelObjectClipboardFormat),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    QGuiApplication::clipboard()->setMimeData(data);  // the clipboard owns it
}

// The copy has to come first, as it reads the selection that is then deleted. The deletion is a
// normal undo step.
void CMXView::OnEditCut()
{
    OnEditCopy();
    OnEditClear();
}

void CMXView::OnEditPaste()
{
    // Stays without a value if the clipboard does not offer the format; the action is then created
    // without bytes.
    std::optional<std::vector<uint8_t>> bytes;
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData()) {
        const QString format = QString::fromLatin1(kLabelObjectClipboardFormat);
        if (data->hasFormat(format)) {
            const QByteArray b = data->data(format);
            bytes.emplace(b.begin(), b.end());
        }
    }
    // The step keeps its own snapshot of the bytes: Redo pastes the same
    // objects whatever the clipboard holds by then.
    const bool pasted = bytes.has_value();
    // The flag was taken before this call because the bytes are moved into the action. After a
    // successful paste the clipboard receives the selection as it stands now, while the action
    // keeps the original bytes.
    if (DoAction(new CPasteAction(20310, C::Paste, this, std::move(bytes))) && pasted)
        OnEditCopy();  // the next Paste lands a millimetre further on
}

void CMXView::OnEditClear()
{
    DoAction(new CDeleteAction(20307, C::Delete, this));
}

// Tests selection and lockout itself, so it also holds for calls that did not come through
// QueryCommand.
void CMXView::EditObjectProperties()
{
    if (m_selection.empty() || IsEditLockedOut())
        return;
    DoAction(new CModifyPropertyAction(20316, UndoActionCodes::ModifyProperty, this));
}

void CMXView::OnLabelSetup()
{
    DoAction(new CLabelSetupAction(20309, UndoActionCodes::ChangeLabelSetup, this));
}

void CMXView::OnDatabaseSetup()
{
    DoAction(new CDatabaseSetupAction(20334, UndoActionCodes::ChangeDatabaseSetup, this));
}

// Uses the same action class as the setup; only the code tells it to delete.
void CMXView::OnDatabaseDelete()
{
    DoAction(new CDatabaseSetupAction(20350, UndoActionCodes::DeleteDatabase, this));
}

void CMXView::OnExportBarcode()
{
    // The type test is what makes the cast below valid. The export runs directly from the dialog
    // and creates no undo step.
    if (m_selection.size() != 1 || m_selection.front()->GetType() != DrawObjBarcode || !m_pDoc)
        return;
    RunBarcodeExportDialog(*static_cast<CDrawBarcode*>(m_selection.front()), m_pDoc->GetPathName(), window());
}

void CMXView::OnInputVarOrder()
{
    if (CanInputVarOrder())
        DoAction(new CVarOrderAction(20362, UndoActionCodes::AdjustVarOrder, this));
}

int CMXView::PromptedVariableCount() const
{
    if (!m_pDoc)
        return 0;
    const auto& all = m_pDoc->GetVariables();
    return int(std::count_if(all.begin(), all.end(), [](const CVariable* v) { return v->IsPrompted(); }));
}

// Takes the first popup of the resource menu and lets TrimContextMenu cut it to the document kind
// and the selection. Without any popup the list is empty.
std::vector<ResMenuItem> CMXView::ContextMenuItems() const
{
    const ResMenu menu = LoadResMenu(130);
    if (menu.popups.empty())
        return {};
    ContextMenuState state;
    state.isTemplate = m_pDoc && m_pDoc->IsTemplateFile();
    state.selected = int(m_selection.size());
    state.singleBarcode = m_selection.size() == 1 && m_selection.front()->GetType() == DrawObjBarcode;
    return TrimContextMenu(menu.popups.front().items, state);
}

bool CMXView::ArrowKeyStep(int key, CSize& step) const
{
    // The step is two screen pixels expressed in document units, so it gets finer as the zoom
    // grows: if it is 10 units at 100 percent, it is 5 at 200 percent.
    const CSize s = ViewSizeToDoc(CSize(2, 2));
    switch (key) {
    case Qt::Key_Left: step = CSize(-s.cx, 0); return true;
    case Qt::Key_Up: step = CSize(0, -s.cy); return true;
    case Qt::Key_Right: step = CSize(s.cx, 0); return true;
    case Qt::Key_Down: step = CSize(0, s.cy); return true;
    default: return false;
    }
}

void CMXView::keyPressEvent(QKeyEvent* e)
{
    CSize step;
    if (!ArrowKeyStep(e->key(), step)) {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    // Locked out, the arrow keys do nothing at all (no scrolling either).
    e->accept();
    if (IsEditLockedOut() || !m_pDoc || m_selection.empty())
        return;
    m_pDoc->GetUndoManager().AddAndDo(new CMoveAction(20300, UndoActionCodes::MoveObject, this, step.cx, step.cy));
}

namespace {
// Fills a menu from resource items and calls itself for submenus. Commands use the frame's own
// actions, so their enabled and checked states are the same as in the main menus.
void AddMenuItems(QMenu& menu, const std::vector<ResMenuItem>& items, CMainFrame* frame)
{
    for (const ResMenuItem& it : items) {
        switch (it.kind) {
        case ResMenuItem::Separator: menu.addSeparator(); break;
        case ResMenuItem::Popup: {
            QMenu* sub = menu.addMenu(ToUi(it.text));
            AddMenuItems(*sub, it.items, frame);
            break;
        }
        default: {
            QAction* a = frame ? frame->Action(it.id) : nullptr;
            // A command without an action in the frame still appears, but greyed out.
            if (!a) {
                a = menu.addAction(ToUi(it.text));
                a->setEnabled(false);
                break;
            }
            // The action is shared with the other menus and bars, so a text it already has is not
            // overwritten.
            if (a->text().isEmpty())
                a->setText(ToUi(it.text));
            menu.addAction(a);
            break;
        }
        }
    }
}
}  // namespace

void CMXView::contextMenuEvent(QContextMenuEvent* e)
{
    CMainFrame* frame = MxDesigner() ? MxDesigner()->MainFrame() : nullptr;
    // Brings the shared actions up to date before they are shown, as they would otherwise carry
    // the state of the last refresh.
    if (frame)
        frame->UpdateCommandUI();
    QMenu menu(frame ? static_cast<QWidget*>(frame) : this);
    AddMenuItems(menu, ContextMenuItems(), frame);
    // Blocks until the menu closes. The menu lives on the stack, but adding an existing action
    // does not pass its ownership, so the frame's actions outlive it.
    menu.exec(e->globalPos());
}

// Leaves the editing to the current tool; with no tool found for its id nothing happens.
void CMXView::OnEditProperties()
{
    if (m_selection.empty())
        return;
    if (CDesignTool* tool = FindDesignTool(GetCurrentToolId()))
        tool->OnEditProperties(this);
}

// An order can be changed only with two or more prompted variables.
bool CMXView::CanInputVarOrder() const
{
    return PromptedVariableCount() >= 2;
}

// ---- Mouse ----

int CMXView::EffectiveToolId() const
{
    const int current = GetCurrentToolId();
    // Under the lockout mouse input goes to the data tool, except for zooming in. The chosen tool
    // is not changed, so it is back as soon as the lockout ends.
    if (current != ToolZoomIn && IsEditLockedOut())
        return ToolData;
    return current;
}

// Only sets a flag. Qt itself keeps sending the moves to the widget in which the button was
// pressed until it is released.
void CMXView::SetCapture()
{
    m_bCapture = true;
}

void CMXView::ReleaseCapture()
{
    m_bCapture = false;
}

// The margin is in pixels and is added after the conversion, so it does not depend on the zoom.
void CMXView::UpdateDocArea(const CRect& rect, int margin)
{
    const CRect r = DocRectToDevice(rect);
    viewport()->update(QRect(r.left - margin, r.top - margin, r.Width() + 2 * margin, r.Height() + 2 * margin));
}

void CMXView::SetFocusRect(const CRect& rect)
{
    // The old place is repainted as well as the new one, or the dotted frame would leave a trail
    // while it moves.
    if (m_focusRect)
        UpdateDocArea(*m_focusRect, 2);
    m_focusRect = rect;
    UpdateDocArea(rect, 2);
}

void CMXView::ClearFocusRect()
{
    // The repaint needs the rectangle, so it is requested before the reset.
    if (m_focusRect)
        UpdateDocArea(*m_focusRect, 2);
    m_focusRect.reset();
}

void CMXView::SetToolCursor(int cursorId)
{
    viewport()->setCursor(CursorShapeOf(cursorId));
}

void CMXView::SetHandleCursor(HandleCursor cursor)
{
    switch (cursor) {
    case HandleCursor::SizeNWSE: viewport()->setCursor(Qt::SizeFDiagCursor); break;
    case HandleCursor::SizeNESW: viewport()->setCursor(Qt::SizeBDiagCursor); break;
    case HandleCursor::SizeNS: viewport()->setCursor(Qt::SizeVerCursor); break;
    case HandleCursor::SizeWE: viewport()->setCursor(Qt::SizeHorCursor); break;
    }
}

namespace {

// Translates Qt's state into the Win32 flag bits the tools expect. On a release Qt no longer lists
// the released button, so OnLButtonUp is called without MK_LBUTTON.
unsigned KeyFlags(const QMouseEvent* e)
{
    unsigned flags = 0;
    if (e->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    if (e->buttons() & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton)
        flags |= MK_RBUTTON;
    return flags;
}

CPoint ClientPoint(const QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    return CPoint(p.x(), p.y());
}

}  // namespace

void CMXView::mousePressEvent(QMouseEvent* e)
{
    // Presses in an inactive view and presses of other buttons go to the base class and do not
    // reach a tool.
    if (!m_bActive || !m_pDoc || e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    const CPoint p = ClientPoint(e);
    if (p.x < kRulerBand && p.y < kRulerBand) {
        // The corner box turns the label a quarter clockwise.
        static const int next[4] = {3, 0, 1, 2};
        // The table steps backwards through the rotations: 0 goes to 3, the clockwise quarter
        // turn, then to 2, 1 and back to 0.
        RotateLabelTo(next[m_pDoc->GetLabelFormat().GetViewRotation() & 3]);
        return;
    }
    // The rulers cover this part of the label, so a press there must not reach an object hidden
    // beneath them.
    if (p.x < kRulerBand || p.y < kRulerBand)
        return;
    if (CDesignTool* tool = FindDesignTool(EffectiveToolId()))
        tool->OnLButtonDown(this, KeyFlags(e), ClientToDoc(p));
    e->accept();
}

// Qt sends this event in place of the second press, so the tool gets OnLButtonDown for the first
// click only.
void CMXView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (!m_bActive || !m_pDoc || e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(e);
        return;
    }
    const CPoint p = ClientPoint(e);
    if (p.x < kRulerBand || p.y < kRulerBand)
        return;
    if (CDesignTool* tool = FindDesignTool(EffectiveToolId()))
        tool->OnLButtonDblClk(this, KeyFlags(e), ClientToDoc(p));
    e->accept();
}

void CMXView::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_bActive || !m_pDoc || e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(e);
        return;
    }
    // In a template the release just drops the capture, unless the zoom tool is in use and still
    // has to finish its work.
    if (m_pDoc->IsTemplateFile() && GetCurrentToolId() != ToolZoomIn) {
        ReleaseCapture();
        return;
    }
    // There is no ruler test here, so a drag that ends over a ruler is still completed.
    if (CDesignTool* tool = FindDesignTool(EffectiveToolId()))
        tool->OnLButtonUp(this, KeyFlags(e), ClientToDoc(ClientPoint(e)));
    ReleaseCapture();  // a tool that kept it loses it with the button
    e->accept();
    // The gesture changed the selection or the history: the commands (and
    // their shortcuts) follow at once rather than at the next idle update.
    if (CMXDesignerApp* app = MxDesigner(); app && app->MainFrame())
        app->MainFrame()->UpdateCommandUI();
}

void CMXView::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_bActive || !m_pDoc) {
        QAbstractScrollArea::mouseMoveEvent(e);
        return;
    }
    // Moves are passed on without a button too, which lets a tool set its cursor while hovering.
    const CPoint p = ClientToDoc(ClientPoint(e));
    if (CDesignTool* tool = FindDesignTool(EffectiveToolId()))
        tool->OnMouseMove(this, KeyFlags(e), p);
    // Comes after the tool, so the bounds shown already include what the tool did with this move.
    UpdateStatusReadouts(p);
    e->accept();
}

// Writes the pointer position to pane 4 and the bounds of the selection to pane 5. Does nothing
// without a main window or status bar.
void CMXView::UpdateStatusReadouts(CPoint p)
{
    CMXDesignerApp* app = MxDesigner();
    CMainFrame* frame = app ? app->MainFrame() : nullptr;
    if (!frame || !frame->StatusBar())
        return;
    const std::string unit = CMXApp::GetUnitName();
    const std::string position = MxFormat(LoadResFormat(13001, "sss").c_str(), CMXApp::FormatLength(p.x, 2).c_str(),
                                          CMXApp::FormatLength(p.y, 2).c_str(), unit.c_str());
    // Remains empty with nothing selected, and the pane then shrinks to its smallest width.
    std::string size;
    if (!m_selection.empty()) {
        const CRect b = SelectionBounds();
        size = MxFormat(LoadResFormat(13032, "sssss").c_str(), CMXApp::FormatLength(b.left, 2).c_str(),
                        CMXApp::FormatLength(b.top, 2).c_str(), CMXApp::FormatLength(b.Width(), 2).c_str(),
                        CMXApp::FormatLength(b.Height(), 2).c_str(), unit.c_str());
    }
    // Uses 6 pixels as long as the application has no positive average width.
    const int avg = app->m_nAvgCharWidth > 0 ? app->m_nAvgCharWidth : 6;
    // The widest texts of the panes at this unit: lengths of -9999.99 mm
    // (or its equivalent), so the width stays while the pointer moves.
    const std::string wide = CMXApp::FormatLength(-999999, 2);
    const std::string widest[2] = {
        MxFormat(LoadResFormat(13001, "sss").c_str(), wide.c_str(), wide.c_str(), unit.c_str()),
        MxFormat(LoadResFormat(13032, "sssss").c_str(), wide.c_str(), wide.c_str(), wide.c_str(), wide.c_str(),
                 unit.c_str())};
    const std::string texts[2] = {position, size};
    for (int i = 0; i < 2; ++i)
        if (CStatusPane* pane = frame->StatusBar()->Pane(4 + i)) {
            pane->SetPaneText(texts[i]);
            // The characters at the average width, and never less than the
            // text needs in the pane's own font after the icon.
            auto needs = [&](const std::string& t) {
                // With 20 characters at an average of 6 the first estimate is 22 * 6 + 18 = 150.
                // If the font measures 130, the second is 130 + 6 + 18 + 4 = 158, and the larger
                // one counts.
                return std::max(int(t.size() + 2) * avg + 18,
                                QFontMetrics(pane->font()).horizontalAdvance(ToUi(t)) + avg + 18 + 4);
            };
            // An empty pane does not reserve room for the widest text; at an average of 6 it is 30
            // pixels wide.
            pane->setFixedWidth(texts[i].empty() ? needs(texts[i]) : std::max(needs(texts[i]), needs(widest[i])));
        }
}

// ---- Drag and drop ----

void CMXView::dragEnterEvent(QDragEnterEvent* e)
{
    // Ignoring the event lets it travel up to the main window, which opens dropped label files.
    if (e->mimeData() && e->mimeData()->hasUrls()) {
        e->ignore();
        return;
    }
    // Taken, so that the moves arrive; each one is refused.
    e->accept();
}

void CMXView::dragMoveEvent(QDragMoveEvent* e)
{
    // Near an edge (inside the rulers or a band of the same width beside
    // them) the view scrolls toward it.
    const QPoint p = e->position().toPoint();
    const QSize client = viewport()->size();
    const int band = 2 * kRulerBand;
    CPoint scroll = GetScrollPosition();
    const int stepX = horizontalScrollBar()->singleStep(), stepY = verticalScrollBar()->singleStep();
    // The axes are handled separately, so near a corner the view scrolls both ways at once.
    if (p.x() < band)
        scroll.x -= stepX;
    else if (p.x() >= client.width() - band)
        scroll.x += stepX;
    if (p.y() < band)
        scroll.y -= stepY;
    else if (p.y() >= client.height() - band)
        scroll.y += stepY;
    // Going past either end is harmless here, as the scroll bars clamp the value.
    SetScrollPosition(scroll);
    // The scrolling has been done by now; the refusal only tells the source that nothing can be
    // dropped here.
    e->setDropAction(Qt::IgnoreAction);
    e->ignore();
}

void CMXView::dropEvent(QDropEvent* e)
{
    e->ignore();
}
