// The design view of a label document: the label at a zoom on a fixed
// workspace, rulers along the left and top edges with the rotation corner,
// zoom and fit, scrolling and activation.
#pragma once

#include "app/action_base.h"
#include "app/viewmath.h"
#include "model/document.h"
#include "res/menus.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <optional>
#include <string>
#include <vector>

struct FormatBarInfo;

// What the view tells the status bar.
struct StatusBarInfo {
    int zoom = 0;
    std::string printer;
    std::string label;
    std::string database;
    int records = 0;
};

// Commands of the view without a name in the menu resources.
enum : unsigned {
    kIdDeleteDatabase = 32907,
    kIdExportBarcode = 32910,
    kIdInputVarOrder = 32938,
};

// The cursors of the tools (the application's cursor ids; 0 the arrow).
enum : int {
    kCursorArrow = 0,
    kCursorMove = 170,
    kCursorMoveLocked = 180,
    kCursorZoom = 178,
    kCursorData = 181,
};

// The state of a command of the view: enabled, the check mark (-1 none,
// 0 unchecked, 1 checked) and a text that replaces the menu text.
struct ViewCommandState {
    bool enabled = false;
    int checked = -1;
    std::string text;
};

class CMXView : public QAbstractScrollArea, public ActionView {
    Q_OBJECT
public:
    explicit CMXView(CMXDoc* doc, QWidget* parent = nullptr);
    ~CMXView() override;

    // ---- DocumentView ----
    CMXDoc* GetDocument() const override { return m_pDoc; }
    std::vector<CDrawObj*> GetSelection() const override { return m_selection; }
    void OnUpdate(DrawView* sender, int hint, CObject* extra, const std::vector<CDrawObj*>* objects) override;
    CRect DocRectToView(const CRect& rect) const override;
    CPoint DocPointToView(const CPoint& point) const override;
    CSize ViewSizeToDoc(const CSize& size) const override;
    void InvalidateObject(CDrawObj* object) override;
    bool IsSelected(const CDrawObj* object) const override;
    bool IsPrimarySelection(const CDrawObj* object) const override;
    void ForgetObject(CDrawObj* object) override;
    void SelectDrawObject(CDrawObj* object, bool add, bool toFront) override;
    // The property sheet of the primary selection, as one undo step.
    void EditObjectProperties() override;
    bool IsActive() const override { return m_bActive != 0; }
    // ---- ActionView ----
    void FitLabelInWindow() override { SetZoom(ZoomFit, nullptr, 0); }

    // ---- Selection ----
    // When selected: repaint it (with its handles) and drop it from the selection.
    void Deselect(CDrawObj* object);
    // Selects (adding unless `add` is false) every object wholly inside the
    // rectangle, in document order.
    void SelectWithinRect(const CRect& rect, bool add);
    // The union of the selected objects' positions; empty without a selection.
    CRect SelectionBounds() const;

    // ---- Commands: tools, edit, zoom, arrange, label rotation ----
    // Whether the view handles the command; fills its state.
    bool QueryCommand(unsigned command, ViewCommandState& state) const;
    // Runs a command of the view; false when it is none of the view's.
    bool RunCommand(unsigned command);
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnEditClear();
    void OnEditSelectAll();
    // Edit > Property...: the current tool's properties of the selection.
    void OnEditProperties();
    // File > Label Setup, Database > Setup Database and Delete Database,
    // Export (the barcode export dialog), Input Var Order by Keyboard.
    void OnLabelSetup();
    void OnDatabaseSetup();
    void OnDatabaseDelete();
    void OnExportBarcode();
    void OnInputVarOrder();
    // The variables the operator is asked for at print time; Input Var Order
    // needs two or more.
    int PromptedVariableCount() const;
    bool CanInputVarOrder() const;
    // The context menu's items for the document and the selection as they are.
    std::vector<ResMenuItem> ContextMenuItems() const;
    // The move of one arrow-key press (Left, Up, Right, Down); false for other keys.
    bool ArrowKeyStep(int key, CSize& step) const;
    // Editing is locked out: a template document or print-only mode.
    bool IsEditLockedOut() const;
    static bool IsPrintOnly();

    // ---- What the tools ask of the view ----
    // The tool that gets the mouse: the current one, or the Data tool for
    // templates and print-only mode (the Zoom In tool stays itself).
    int EffectiveToolId() const;
    void SetCapture();
    void ReleaseCapture();
    bool HasCapture() const { return m_bCapture; }
    // The rubber band in label units (drawn as a focus rectangle).
    void SetFocusRect(const CRect& rect);
    void ClearFocusRect();
    std::optional<CRect> FocusRect() const { return m_focusRect; }
    void SetToolCursor(int cursorId);
    void SetHandleCursor(HandleCursor cursor);
    // The position and selection readouts of the status bar at a point (units).
    void UpdateStatusReadouts(CPoint point);

    // ---- Conversions ----
    CSize DocSizeToView(const CSize& size) const;
    CRect DocRectToDevice(const CRect& rect) const;
    CPoint ClientToDoc(const CPoint& client) const;
    int DpiX() const;
    int DpiY() const;

    // ---- Zoom and scrolling ----
    void SetZoom(int kind, const CRect* rect, int percent);
    void UpdateScrollSizes();
    int GetZoom() const { return m_nZoom; }
    bool IsFitToWindow() const { return m_bFitToWindow != 0; }
    CPoint GetLabelOrigin() const { return m_ptLabelOrigin; }
    CPoint GetScrollPosition() const;
    CSize GetTotalSize() const { return m_totalSize; }
    // The label as drawn (width and height exchanged for rotations 1 and 3).
    CSize DrawnLabelSize() const;

    // ---- Framework ----
    void OnInitialUpdate();
    void OnActivateView(bool activate);
    void FillStatusBarInfo(StatusBarInfo& info) const;
    // The document is closing: the view forgets it.
    void DetachDocument() { m_pDoc = nullptr; }
    // Paints the client rectangle `clip` into an image (what paintEvent shows).
    QImage RenderClip(const QRect& clip);

    // ---- The format bar (mxview_format.cpp) ----
    // Bold, Italic, Underline, Reverse, Color and the four text alignments.
    bool QueryFormatCommand(unsigned command, ViewCommandState& state) const;
    bool RunFormatCommand(unsigned command);
    // A notification of the format bar; 1 when handled.
    int OnFormatBarNotify(FormatBarInfo& info);
    // The merged face and size of the selection.
    void OnFormatBarQuery(FormatBarInfo& info) const;
    // The chosen face or size as one undo step.
    void OnFormatBarApply(const FormatBarInfo& info);

    // ---- Printing (mxview_print.cpp) ----
    // File > Print (the Print dialog) or, with `direct`, the shell's print
    // with the command line's quantity.
    void OnFilePrint(bool direct = false);
    // File > Preview: quantity 0 or less previews one full page.
    void OnFilePrintPreview();
    // Whether File > Preview is available for the label.
    bool CanPrintPreview() const;
    // Prints with the quantity kept in the label format (no prompts).
    void PrintWithStoredQuantity();

    void OnViewZoomIn() { SetZoom(ZoomStepIn, nullptr, 0); }
    // Zoom out and fit return to the Select tool.
    void OnViewZoomOut();
    void OnViewFit();

    std::vector<CDrawObj*> m_selection;
    int m_bActive = 0;
    int m_nZoom = 400;
    CPoint m_ptLabelOrigin;
    int m_bFitToWindow = 0;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    // The arrow keys nudge the selection; consecutive nudges are one undo step.
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    // Nothing can be dropped on a label; a drag near the edges scrolls.
    // Files pass on to the main window, which opens them.
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void Draw(DeviceContext& dc, const QRect& clip);
    void DrawRulers(DeviceContext& dc, const QRect& clip);
    void SetScrollPosition(CPoint p);
    // Repaints the device area of a rectangle in units, with a margin.
    void UpdateDocArea(const CRect& rect, int margin);
    // Runs an undo action of a command through the history.
    bool DoAction(CUndoAction* action);
    void RotateLabelTo(int rotation);

    CMXDoc* m_pDoc;
    CSize m_totalSize;
    QImage m_bmpCorner;
    // Logical pixels of the paint buffer's top-left while painting, else 0.
    CPoint m_paintShift;
    bool m_bInitialUpdateDone = false;
    bool m_bCapture = false;
    std::optional<CRect> m_focusRect;  // units
};
