// The base of every object placed on a label: identity, kind, flags, position,
// rotation, comment, the linked variables and the numbered property map, and
// the one virtual interface through which the document, the design view, the
// undo actions and the print drivers handle any object.
//
// All lengths are LabelUnit (hundredths of a millimetre) unless a device or
// view unit is named.
#pragma once

#include "barcode/engine.h"
#include "model/drawview.h"
#include "model/labelsettings.h"
#include "platform/archive.h"
#include "platform/dc.h"
#include "platform/geometry.h"

#include <cstdint>
#include <string>
#include <vector>

class CMXDoc;
class CVariable;
class CDrawGroup;
class QImage;

// The kind of a drawing object.
enum DrawObjType : int32_t {
    DrawObjNone = 0,
    DrawObjBarcode = 1,
    DrawObjText = 2,
    DrawObjPicture = 3,
    DrawObjLine = 4,
    DrawObjRect = 5,
    DrawObjGroup = 6,
};

// Bits of CDrawObj::m_nFlags.
enum DrawObjFlags : int32_t {
    DrawObjLocked = 0x01,      // MoveTo leaves the position unchanged
    DrawObjNoPrint = 0x04,     // not printed
    DrawObjBackground = 0x08,  // a background shape built from label setting 285
    DrawObjMirrorMask = 0x30,  // mirror mode: 0 none, 1 left-right, 2 top-bottom (3 counts as none)
    DrawObjMirrorShift = 4,
};

// How an object's data changes over a print job.
enum DataVariation : int {
    DataSameOnEveryLabel = 0,
    DataPrinterSerial = 1,  // one numeric serial the printer counts itself
    DataPerLabel = 2,       // computed label by label
    DataCopySerial = 4,     // a serial counted by the running index within the copies
};

// How DrawTracker is asked to draw.
enum TrackerState : int {
    TrackerNotSelected = 1,
    TrackerSelected = 2,
    TrackerPrimary = 3,  // selected and first in the view's selection
};

// Numbered properties of drawing objects.
enum ObjectPropertyKey : unsigned {
    PropTextVAlign = 268,
    PropBarcodeHAlign = 270,
    PropBarcodeVAlign = 271,
    PropCircleRadius = 272,
    PropCircleWrap = 273,
    PropCircleDirection = 274,
    PropCircleStartAngle = 275,
    PropCircleArc = 276,
    PropBarcodeReserved279 = 279,
    PropBarcodeReserved280 = 280,
    PropBarcodeReserved281 = 281,
    PropHanXinLevel = 282,
    PropBarcodeReserved283 = 283,
    PropBarcodeReservedText = 284,
    PropHanXinVersion = 288,
    PropTextPlacement = 289,
    PropItf14BearerType = 303,
    PropItf14BearerThickness = 304,
    PropItf14QuietZone = 305,
    PropItf14CheckDigit = 306,
    PropDataBarType = 308,
    PropDataBarSeparator = 309,
    PropDataBarSegments = 310,
    PropDataBarStrict = 311,
};

// The cursors of the sizing handles.
enum class HandleCursor { SizeNWSE, SizeNS, SizeNESW, SizeWE };

// Which label of a print job is being produced.
struct PrintPosition {
    int32_t m_nIndex = 0;   // running label index in the job, from 0
    int32_t m_nLabel = 0;   // label number: the running index divided by the copies, or the record slot
    int32_t m_nCopy = 0;    // copy number within the label
    PrintPosition() = default;
    PrintPosition(int index, int label, int copy) : m_nIndex(index), m_nLabel(label), m_nCopy(copy) {}
    PrintPosition(const PrintPosition&) = default;
    PrintPosition& operator=(const PrintPosition&) = default;
    virtual ~PrintPosition() = default;
    virtual void Assign(const PrintPosition& other);
    bool operator==(const PrintPosition& o) const
    {
        return m_nIndex == o.m_nIndex && m_nLabel == o.m_nLabel && m_nCopy == o.m_nCopy;
    }
};

class CDrawObj : public CObject {
    MX_DECLARE_SERIAL(CDrawObj)
public:
    // Largest coordinate or length a stored object may hold (a kilometre):
    // anything beyond is a damaged record.
    static constexpr int kMaxStoredLength = 100000000;
    // The rectangle with each side held to +-kMaxStoredLength: what a layout
    // produces stays what a file may hold.
    static CRect WithinStoredLengths(const CRect& r);
    // Throws ArchiveError badData when a stored length is beyond kMaxStoredLength.
    static void CheckStoredLength(int value, const char* what);

    // Capabilities of the document's print driver that the objects ask.
    static constexpr int kCapPrintsColours = 4;
    static constexpr int kCapPrintsShapes = 5;
    static constexpr int kCapPrinterClock = 17;

    CDrawObj();
    explicit CDrawObj(const CRect& position);
    ~CDrawObj() override;
    CDrawObj(const CDrawObj&) = delete;
    CDrawObj& operator=(const CDrawObj&) = delete;

    // The classes a list of drawing objects may hold in a file (every kind but
    // the base). Used by the document's object list and the group's members.
    // Each kind adds its class in model/drawclasses.cpp.
    static ClassList LoadableClasses();

    // ---- Virtual interface ----
    // Base fields: id, type, flags, position, rotation, transparent flag,
    // comment, reserved word, property list. Every kind calls the base first.
    void Serialize(CArchive& ar) override;
    // The '?' template: each '?' takes the next data character; the rest of
    // the data follows the template; template text after the data ends is dropped.
    virtual std::string ApplyTemplate(const std::string& templ, const std::string& data) const;
    // The driver offers a printer clock and the only variable is a date or
    // time variable whose property 315 is 1.
    virtual bool CanUsePrinterClock() const;
    virtual CRect GetPosition() const;
    // Index of the status icon drawn on the object in the design view, -1 for none.
    virtual int GetStatusIcon() const;
    virtual bool UsesPrinterVariable() const;
    // The position from fields 1-4 of a ','-separated text (field 0 is the shape type).
    virtual bool SetFromText(const std::string& text);
    // A new object of the same kind from this position, CopyFrom this one, then
    // added to the document when one is given (the document owns it then;
    // otherwise the caller does, and frees it with DeleteDrawObj).
    virtual CDrawObj* Clone(CMXDoc* doc) const;
    // The normalised position in device units of the context (without one, of
    // the label printer).
    virtual void GetDeviceRect(DeviceContext* dc, const PrintPosition& pos, CRect& out) const;
    // Quarter turns counter-clockwise (1, 2 or 3) about (cx, cy); with bounds,
    // odd turns shift the result so that the turned layout fits the turned label.
    virtual void Rotate(int turns, int cx, int cy, const CRect* bounds);
    // Refresh, then the parent group's UpdateBounds.
    virtual void UpdateBounds();
    virtual int GetDataVariation();
    virtual void OnPrinterChanged(CMXDoc* doc);
    // Text extent in LabelUnit with the font catalogue of the object's
    // document (font description as in model/objtext.h; the gap in LabelUnit).
    virtual CSize MeasureText(const std::string& text, const LOGFONT& font, int charGap);
    // The object drawn at the printer's resolution for graphic download; a null
    // bitmap when the kind renders none. The caller owns the result.
    virtual MonoBitmap RenderBitmap(const PrintPosition& pos, int passThrough);
    virtual void Refresh();
    virtual void RefreshAndInvalidate();
    // Design-time data: the display texts of the variables in order; a single
    // blank when empty.
    virtual std::string GetDataText(int passThrough);
    // The data of the label at a print position (empty stays empty).
    virtual std::string GetDataTextAt(const PrintPosition& pos, int passThrough);
    virtual void DrawTracker(DrawView* view, DeviceContext* dc, int state);
    virtual void Draw(DrawView* view, DeviceContext* dc);
    // Handles 1-8 clockwise from the top-left corner, pushed out by (dx, dy).
    virtual CPoint GetHandle(int handle, int dx, int dy) const;
    virtual CRect GetHandleRect(int handle, DrawView* view) const;
    virtual int GetHandleCount() const;
    virtual bool Intersects(const CRect& rect) const;
    virtual void MoveHandleTo(int handle, int x, int y, unsigned keyFlags, DrawView* view);
    // The edges a sizing handle (1..8 clockwise from the top left; any other
    // number counts as 1) sets to the point.
    static void ApplyHandleToRect(CRect& r, int handle, int x, int y);
    // Unless locked or unchanged: invalidate, set the position, invalidate.
    virtual void MoveTo(const CRect& position, DrawView* view);
    virtual HandleCursor GetHandleCursor(int handle) const;
    // Double click: the property sheet of the selection.
    virtual void OnOpen(DrawView* view);
    // Selected: the handle under the point (0 none); unselected: 1 when the
    // point is in the position rectangle.
    virtual int HitTest(CPoint point, DrawView* view, bool selected);
    // Paint on a printer or preview context at the label offset (device units).
    virtual void Print(DeviceContext* dc, const PrintPosition& pos, CPoint labelOffset, bool preview);
    // Copies id, type, flags, position, document, rotation, transparent flag,
    // comment, reserved word and the property map; not the parent, the
    // variables or the job fields.
    virtual void CopyFrom(const CDrawObj& other);
    // Same object, or every field CopyFrom copies but the id.
    virtual bool IsEqual(const CDrawObj& other) const;

    // ---- Numbered properties ----
    const std::string& GetObjectProperty(unsigned key) const { return m_properties.Get(key); }
    // An empty text removes the key. Returns the previous text.
    std::string SetObjectProperty(unsigned key, const std::string& text) { return m_properties.Set(key, text); }
    // "%d"; returns the previous text read as an integer.
    int SetObjectPropertyInt(unsigned key, int value) { return m_properties.SetInt(key, value); }
    const NumberedTextMap& GetProperties() const { return m_properties; }

    // ---- Variables ----
    // Appends the variable and makes the object one of its users.
    void LinkVariable(CVariable* variable);
    // Removes the variable from the list and the object from its users; a
    // variable left without users is removed from its document and deleted.
    void UnlinkVariable(CVariable* variable);
    const std::vector<CVariable*>& GetVariables() const { return m_variables; }

    // Lets go of every variable (as UnlinkVariable), then deletes the object.
    static void DeleteDrawObj(CDrawObj* object);

    // ---- Other operations ----
    // Repaints the object in every view of its document.
    void InvalidateObject();
    // Exactly one variable, and it is prompted (a serial asking its start, or keyboard input).
    bool HasPromptedVariable() const;
    std::string GetPromptLabel(bool wantDefault) const;
    int AssignInputOrder(int& counter);
    // The printer's maker word in place of the font name's first word (when the
    // label's printer is in the printer catalogue of the document's printing
    // services with a maker word, and the name has a blank after its first
    // character).
    std::string ApplyPrinterFontMaker(const std::string& fontName) const;
    // Printer dots to LabelUnit in place, with the label's printer resolutions.
    void DotsToDocSize(CSize& size) const;
    // The normalised position (a zero width or height grown to 1) clipped.
    CRect GetClippedRect(const CRect& clip) const;
    // The normalised position lies wholly inside the normalised rectangle.
    bool IsInside(const CRect& rect) const;

    // The status icon strip (16 x 15 cells side by side) and its mask (1 where
    // a pixel has the strip's top-left colour), set by the main frame.
    static void SetStatusIconStrip(const QImage& strip, const QImage& mask);
    // Draws one cell by XOR, AND, XOR transfers: the strip's background leaves
    // the target unchanged. Nothing without a strip or for a negative index.
    static void DrawStatusIcon(DeviceContext* dc, int x, int y, int icon);

    // ---- Accessors ----
    CMXDoc* GetDocument() const { return m_pDocument; }
    void SetDocument(CMXDoc* doc) { m_pDocument = doc; }
    CDrawGroup* GetParent() const { return m_pParent; }
    void SetParent(CDrawGroup* parent) { m_pParent = parent; }
    int GetType() const { return m_nType; }
    bool IsLocked() const { return (m_nFlags & DrawObjLocked) != 0; }
    bool IsNoPrint() const { return (m_nFlags & DrawObjNoPrint) != 0; }
    bool IsBackground() const { return (m_nFlags & DrawObjBackground) != 0; }
    // 0 none, 1 left-right, 2 top-bottom (3 reads as 0).
    int GetMirrorMode() const;
    CRect GetNormalizedPosition() const
    {
        CRect r = m_position;
        r.NormalizeRect();
        return r;
    }

    // ---- Fields ----
    int32_t m_nId = 0;
    int32_t m_nType = DrawObjNone;
    int32_t m_nFlags = 0;
    CRect m_position;               // not necessarily normalised
    CMXDoc* m_pDocument = nullptr;  // not owned
    CDrawGroup* m_pParent = nullptr;
    int32_t m_nRotation = 0;        // 0-3 quarter turns counter-clockwise
    int32_t m_bTransparent = 1;
    std::string m_strComment;
    int32_t m_nReserved = 0;
    // Job fields (not stored): set by the driver's classification during a print.
    int m_nOutputMethod = 0;
    int m_nDataVariation = 0;
    int m_nRowsPerValue = 0;
    int m_nInputOrder = -1;

protected:
    // Helpers shared by the kinds.
    // Whether the document's driver answers a capability with 1.
    bool DriverAllows(int capability) const;
    // The rectangle of a stored position in device units of the context.
    CRect DocRectToDevice(const CRect& rect, DeviceContext* dc) const;
    int DocLengthToDeviceX(int length, DeviceContext* dc) const;
    int DocLengthToDeviceY(int length, DeviceContext* dc) const;
    // Invalidation through a view when given, else through the document.
    void InvalidateThrough(DrawView* view);

    std::vector<CVariable*> m_variables;  // not owned
    NumberedTextMap m_properties;
};
