#include "model/drawobj.h"

#include "model/document.h"
#include "model/drawshapes.h"
#include "model/mxapp.h"
#include "model/objtext.h"
#include "model/variable.h"
#include "platform/codepage.h"
#include "platform/numbers.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <optional>

MX_IMPLEMENT_SERIAL(CDrawObj, 0)

namespace {

int g_currentTool = ToolSelect;

struct StatusIcons {
    QImage strip;
    QImage mask;
};

StatusIcons& Icons()
{
    static StatusIcons icons;
    return icons;
}

// The resolution used where an object has no document to ask.
constexpr int kDefaultDpi = 600;

int DpiX(const CMXDoc* doc, DeviceContext* dc)
{
    if (dc)
        return dc->GetDeviceCaps(LOGPIXELSX);
    return doc ? doc->GetLabelFormat().m_nResolutionX : kDefaultDpi;
}

int DpiY(const CMXDoc* doc, DeviceContext* dc)
{
    if (dc)
        return dc->GetDeviceCaps(LOGPIXELSY);
    return doc ? doc->GetLabelFormat().m_nResolutionY : kDefaultDpi;
}

// A variable nobody uses any more goes: through its document, which takes it
// out of its list and deletes it, or directly when it has none.
void ReleaseOrphan(CVariable* variable)
{
    if (CMXDoc* doc = variable->GetDocument())
        doc->RemoveVariable(variable);
    else
        delete variable;
}

}  // namespace

int GetCurrentToolId()
{
    return g_currentTool;
}

void SetCurrentToolId(int tool)
{
    g_currentTool = tool;
}

void PrintPosition::Assign(const PrintPosition& other)
{
    m_nIndex = other.m_nIndex;
    m_nLabel = other.m_nLabel;
    m_nCopy = other.m_nCopy;
}

// ---- Construction ----

CDrawObj::CDrawObj() = default;

CDrawObj::CDrawObj(const CRect& position) : m_position(position) {}

CDrawObj::~CDrawObj() = default;

// ---- Stored form ----

void CDrawObj::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nId << m_nType << m_nFlags;
        ar << static_cast<int32_t>(m_position.left) << static_cast<int32_t>(m_position.top)
           << static_cast<int32_t>(m_position.right) << static_cast<int32_t>(m_position.bottom);
        ar << m_nRotation << m_bTransparent;
        ar << m_strComment;
        ar << m_nReserved;
        m_properties.Store(ar);
        return;
    }
    const int32_t ownType = m_nType;
    ar >> m_nId >> m_nType >> m_nFlags;
    int32_t l, t, r, b;
    ar >> l >> t >> r >> b;
    m_position = CRect(l, t, r, b);
    ar >> m_nRotation >> m_bTransparent;
    // Kind and rotation select code paths later: a record that does not fit its
    // class is refused rather than trusted.
    if (ownType != DrawObjNone && m_nType != ownType)
        throw ArchiveError(ArchiveError::badData,
                           MxFormat("drawing object of class %s holds type %d", GetRuntimeClass()->m_lpszClassName,
                                    static_cast<int>(m_nType)));
    if (m_nRotation < 0 || m_nRotation > 3)
        throw ArchiveError(ArchiveError::badData,
                           MxFormat("drawing object rotation %d out of range", static_cast<int>(m_nRotation)));
    for (int v : {l, t, r, b})
        CheckStoredLength(v, "drawing object position");
    ar >> m_strComment;
    ar >> m_nReserved;
    m_properties.Load(ar);
    m_pDocument = ar.m_pDocument;
}

void CDrawObj::CheckStoredLength(int value, const char* what)
{
    if (value > kMaxStoredLength || value < -kMaxStoredLength)
        throw ArchiveError(ArchiveError::badData, MxFormat("%s %d out of range", what, value));
}

// ---- Virtual interface: base behaviour ----

std::string CDrawObj::ApplyTemplate(const std::string& templ, const std::string& data) const
{
    if (data.empty())
        return {};
    std::string out;
    size_t d = 0;
    for (size_t i = 0; i < templ.size() && d < data.size(); ++i) {
        if (templ[i] == '?') {
            const size_t n = CharLengthAt(data, d);
            out.append(data, d, n);
            d += n;
        } else {
            out.push_back(templ[i]);
        }
    }
    if (d < data.size())
        out.append(data, d, std::string::npos);
    return out;
}

bool CDrawObj::CanUsePrinterClock() const
{
    if (!m_pDocument || m_pDocument->GetDriverCapability(kCapPrinterClock) == 0)
        return false;
    if (m_variables.size() != 1)
        return false;
    const CVariable* v = m_variables.front();
    return (v->m_nKind == SourceDate || v->m_nKind == SourceTime) &&
           MxAtoi(v->GetVariableProperty(VarPropPrinterClock)) == 1;
}

CRect CDrawObj::GetPosition() const
{
    return m_position;
}

int CDrawObj::GetStatusIcon() const
{
    return -1;
}

bool CDrawObj::UsesPrinterVariable() const
{
    return false;
}

bool CDrawObj::SetFromText(const std::string& text)
{
    m_position = CRect(MxAtoi(ExtractSubString(text, 1, ',')), MxAtoi(ExtractSubString(text, 2, ',')),
                       MxAtoi(ExtractSubString(text, 3, ',')), MxAtoi(ExtractSubString(text, 4, ',')));
    return true;
}

CDrawObj* CDrawObj::Clone(CMXDoc* doc) const
{
    auto* o = static_cast<CDrawObj*>(GetRuntimeClass()->CreateObject());
    o->m_position = m_position;
    o->CopyFrom(*this);
    if (doc)
        doc->AddObject(o);
    return o;
}

void CDrawObj::GetDeviceRect(DeviceContext* dc, const PrintPosition& pos, CRect& out) const
{
    out = DocRectToDevice(GetNormalizedPosition(), dc);
}

void CDrawObj::Rotate(int turns, int cx, int cy, const CRect* bounds)
{
    const int64_t l = m_position.left, t = m_position.top, r = m_position.right, b = m_position.bottom;
    const int64_t x = cx, y = cy;
    switch (turns) {
    case 1:
        m_position = CRect(SaturateToInt(x - y + t), SaturateToInt(x + y - r), SaturateToInt(x - y + b), SaturateToInt(x + y - l));
        break;
    case 2:
        m_position = CRect(SaturateToInt(2 * x - r), SaturateToInt(2 * y - b), SaturateToInt(2 * x - l), SaturateToInt(2 * y - t));
        break;
    case 3:
        m_position = CRect(SaturateToInt(x + y - b), SaturateToInt(l + y - x), SaturateToInt(x + y - t), SaturateToInt(r + y - x));
        break;
    default:
        break;
    }
    m_nRotation = (((m_nRotation + turns) % 4) + 4) % 4;
    if (bounds && (turns == 1 || turns == 3)) {
        m_position.NormalizeRect();
        const int64_t diff = int64_t(bounds->right) - bounds->left - (int64_t(bounds->bottom) - bounds->top);
        const int64_t shift = turns == 1 ? diff / -2 : diff / 2;
        m_position = CRect(SaturateToInt(m_position.left + shift), SaturateToInt(m_position.top + shift),
                           SaturateToInt(m_position.right + shift), SaturateToInt(m_position.bottom + shift));
    }
}

void CDrawObj::UpdateBounds()
{
    Refresh();
    if (m_pParent)
        m_pParent->UpdateBounds();
}

int CDrawObj::GetDataVariation()
{
    const int quantity = m_pDocument ? m_pDocument->GetLabelFormat().m_nQuantity : 0;
    int answer = DataSameOnEveryLabel;
    for (size_t i = 0; i < m_variables.size(); ++i) {
        const CVariable* v = m_variables[i];
        switch (v->m_nKind) {
        case SourceSerial:
            if (v->m_nSerialBasis == SerialByRunningIndex) {
                if (quantity == 1) {
                    m_nRowsPerValue = 1;
                    answer = DataPrinterSerial;
                } else {
                    answer = DataCopySerial;
                }
            } else {
                const bool last = i + 1 == m_variables.size();
                const int rows = (answer == 0 && last && v->m_nSerialCharset == SerialDigits) ? v->GetRowsPerValue() : 0;
                if (rows > 0) {
                    m_nRowsPerValue = rows;
                    answer = DataPrinterSerial;
                } else {
                    answer = DataPerLabel;
                }
            }
            break;
        case SourceDatabase:
        case SourceScript:
            answer = quantity == 1 ? DataSameOnEveryLabel : DataPerLabel;
            break;
        default:
            break;
        }
    }
    return answer;
}

void CDrawObj::OnPrinterChanged(CMXDoc* doc) {}

CSize CDrawObj::MeasureText(const std::string& text, const LOGFONT& font, int charGap)
{
    return objtext::MeasureText(objtext::ContextOf(*this), text, font, charGap);
}

MonoBitmap CDrawObj::RenderBitmap(const PrintPosition& pos, int passThrough)
{
    return MonoBitmap();
}

void CDrawObj::Refresh() {}

void CDrawObj::RefreshAndInvalidate()
{
    InvalidateObject();
    Refresh();
    InvalidateObject();
}

std::string CDrawObj::GetDataText(int passThrough)
{
    std::string text;
    for (CVariable* v : m_variables)
        text += v->GetDisplayText(this, 0);
    return text.empty() ? std::string(" ") : text;
}

std::string CDrawObj::GetDataTextAt(const PrintPosition& pos, int passThrough)
{
    std::string text;
    for (CVariable* v : m_variables)
        text += v->GetVariableText(pos, this, 0);
    return text;
}

void CDrawObj::DrawTracker(DrawView* view, DeviceContext* dc, int state)
{
    if (!view || !dc)
        return;
    // 1. Handles.
    if (state == TrackerSelected || state == TrackerPrimary) {
        const int n = GetHandleCount();
        for (int h = 1; h <= n; ++h) {
            const CPoint p = view->DocPointToView(GetHandle(h, 0, 0));
            if (state == TrackerSelected)
                dc->PatBlt(p.x - 3, p.y - 3, 7, 7, DSTINVERT);
            else
                dc->FillSolidRect(CRect(p.x - 3, p.y - 3, p.x + 3, p.y + 3), RGB(0, 0, 255));
        }
    }
    if (!m_pDocument || !m_pDocument->GetShowObjectRemark())
        return;
    // 2. Status icon.
    const CRect objRect = view->DocRectToView(m_position);
    const int icon = GetStatusIcon();
    if (icon >= 0)
        DrawStatusIcon(dc, objRect.left, objRect.top, icon);
    // 3. The comment's first line in a box over the object's top-left area.
    if (state != TrackerSelected && state != TrackerPrimary)
        return;
    const std::string line = m_strComment.substr(0, m_strComment.find('\r'));
    if (line.empty())
        return;
    const DcPen oldPen = dc->GetPen();
    const DcBrush oldBrush = dc->GetBrush();
    const LOGFONT oldFont = dc->GetFont();
    dc->SelectStockObject(BLACK_PEN);
    dc->SelectStockObject(DEFAULT_GUI_FONT);
    dc->SelectBrush(DcBrush(BS_SOLID, RGB(255, 255, 180)));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CRect box = objRect;
    if (icon >= 0)
        box.OffsetRect(16, 0);
    const CSize ext = dc->GetTextExtent(line);
    box.bottom = box.top + ext.cy + 6;
    if (objRect.Width() >= ext.cx - 6 || line.size() <= 8)
        box.right = box.left + ext.cx + 6;
    else
        box.right = objRect.right;
    dc->Rectangle(box);
    box.InflateRect(-3, -3);
    dc->DrawText(line, box, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    dc->SetBkMode(oldMode);
    dc->SelectFont(oldFont);
    dc->SelectBrush(oldBrush);
    dc->SelectPen(oldPen);
}

void CDrawObj::Draw(DrawView* view, DeviceContext* dc) {}

CPoint CDrawObj::GetHandle(int handle, int dx, int dy) const
{
    const CRect& p = m_position;
    const int cx = p.left + (p.right - p.left) / 2;
    const int cy = p.top + (p.bottom - p.top) / 2;
    switch (handle) {
    case 2:
        return CPoint(cx, p.top - dy);
    case 3:
        return CPoint(p.right + dx, p.top - dy);
    case 4:
        return CPoint(p.right + dx, cy);
    case 5:
        return CPoint(p.right + dx, p.bottom + dy);
    case 6:
        return CPoint(cx, p.bottom + dy);
    case 7:
        return CPoint(p.left - dx, p.bottom + dy);
    case 8:
        return CPoint(p.left - dx, cy);
    default:
        return CPoint(p.left - dx, p.top - dy);
    }
}

CRect CDrawObj::GetHandleRect(int handle, DrawView* view) const
{
    const CPoint p = GetHandle(handle, 3, 3);
    const CSize s = view ? view->ViewSizeToDoc(CSize(3, 3)) : CSize(3, 3);
    return CRect(p.x - s.cx, p.y - s.cy, p.x + s.cx, p.y + s.cy);
}

int CDrawObj::GetHandleCount() const
{
    return 8;
}

bool CDrawObj::Intersects(const CRect& rect) const
{
    CRect r = rect;
    r.NormalizeRect();
    CRect out;
    return out.IntersectRect(GetNormalizedPosition(), r);
}

void CDrawObj::ApplyHandleToRect(CRect& r, int handle, int x, int y)
{
    switch (handle) {
    case 2:
        r.top = y;
        break;
    case 3:
        r.right = x;
        r.top = y;
        break;
    case 4:
        r.right = x;
        break;
    case 5:
        r.right = x;
        r.bottom = y;
        break;
    case 6:
        r.bottom = y;
        break;
    case 7:
        r.left = x;
        r.bottom = y;
        break;
    case 8:
        r.left = x;
        break;
    default:
        r.left = x;
        r.top = y;
        break;
    }
}

void CDrawObj::MoveHandleTo(int handle, int x, int y, unsigned keyFlags, DrawView* view)
{
    CRect r = m_position;
    ApplyHandleToRect(r, handle, x, y);
    MoveTo(r, view);
}

void CDrawObj::MoveTo(const CRect& position, DrawView* view)
{
    if (IsLocked() || position == m_position)
        return;
    InvalidateThrough(view);
    m_position = position;
    InvalidateThrough(view);
}

HandleCursor CDrawObj::GetHandleCursor(int handle) const
{
    switch (handle) {
    case 2:
    case 6:
        return HandleCursor::SizeNS;
    case 3:
    case 7:
        return HandleCursor::SizeNESW;
    case 4:
    case 8:
        return HandleCursor::SizeWE;
    default:
        return HandleCursor::SizeNWSE;
    }
}

void CDrawObj::OnOpen(DrawView* view)
{
    if (view)
        view->EditObjectProperties();
}

int CDrawObj::HitTest(CPoint point, DrawView* view, bool selected)
{
    if (IsNoPrint() && MxApp().m_bDontSelectNoprintObject == 1)
        return 0;
    if (selected) {
        const int n = GetHandleCount();
        for (int h = 1; h <= n; ++h)
            if (GetHandleRect(h, view).PtInRect(point))
                return h;
        return 0;
    }
    return GetNormalizedPosition().PtInRect(point) ? 1 : 0;
}

void CDrawObj::Print(DeviceContext* dc, const PrintPosition& pos, CPoint labelOffset, bool preview) {}

void CDrawObj::CopyFrom(const CDrawObj& o)
{
    if (&o == this)
        return;
    m_nId = o.m_nId;
    m_nType = o.m_nType;
    m_nFlags = o.m_nFlags;
    m_position = o.m_position;
    m_pDocument = o.m_pDocument;
    m_nRotation = o.m_nRotation;
    m_bTransparent = o.m_bTransparent;
    m_strComment = o.m_strComment;
    m_nReserved = o.m_nReserved;
    m_properties = o.m_properties;
}

bool CDrawObj::IsEqual(const CDrawObj& o) const
{
    if (&o == this)
        return true;
    return m_nType == o.m_nType && m_nFlags == o.m_nFlags && m_position == o.m_position &&
           m_pDocument == o.m_pDocument && m_nRotation == o.m_nRotation && m_bTransparent == o.m_bTransparent &&
           m_strComment == o.m_strComment && m_nReserved == o.m_nReserved && m_properties == o.m_properties;
}

// ---- Variables ----

void CDrawObj::LinkVariable(CVariable* variable)
{
    if (!variable)
        return;
    m_variables.push_back(variable);
    variable->AddUser(this);
}

void CDrawObj::UnlinkVariable(CVariable* variable)
{
    auto it = std::find(m_variables.begin(), m_variables.end(), variable);
    if (it == m_variables.end())
        return;
    m_variables.erase(it);
    if (variable->RemoveVariableUser(this))
        ReleaseOrphan(variable);
}

void CDrawObj::DeleteDrawObj(CDrawObj* object)
{
    if (!object)
        return;
    // Let go of the variables first; those left without users go once the
    // object is gone (never from inside their own member functions).
    std::vector<CVariable*> variables;
    variables.swap(object->m_variables);
    std::vector<CVariable*> orphans;
    for (CVariable* v : variables)
        if (v->RemoveVariableUser(object))
            orphans.push_back(v);
    delete object;
    for (CVariable* v : orphans)
        ReleaseOrphan(v);
}

// ---- Other operations ----

void CDrawObj::InvalidateObject()
{
    if (m_pDocument)
        m_pDocument->UpdateAllViews(nullptr, HintObject, this);
}

bool CDrawObj::HasPromptedVariable() const
{
    return m_variables.size() == 1 && m_variables.front()->IsPrompted();
}

std::string CDrawObj::GetPromptLabel(bool wantDefault) const
{
    for (const CVariable* v : m_variables) {
        std::string text;
        if (v->m_nKind == SourceSerial) {
            if (v->m_nFormatFlags & FormatPromptSerialStart)
                text = v->m_strPrompt;
            else
                text = MxFormat("Count%d:", m_nInputOrder);
        } else if (v->m_nKind == SourceKeyboard) {
            text = v->m_strPrompt;
        }
        if (!text.empty())
            return text;
    }
    return wantDefault ? std::string("Input:") : std::string();
}

int CDrawObj::AssignInputOrder(int& counter)
{
    if (m_nInputOrder == -1) {
        if (HasPromptedVariable()) {
            CVariable* v = m_variables.front();
            if (v->m_nInputOrder == -1)
                v->m_nInputOrder = counter++;
            m_nInputOrder = v->m_nInputOrder;
        } else {
            m_nInputOrder = counter++;
        }
    }
    return m_nInputOrder;
}

std::string CDrawObj::ApplyPrinterFontMaker(const std::string& fontName) const
{
    if (!m_pDocument)
        return fontName;
    const std::optional<DocPrinterEntry> printer =
        GetDocumentPrinting()->FindPrinter(m_pDocument->GetLabelFormat().m_strPrinterName);
    const size_t blank = fontName.size() > 1 ? fontName.find(' ', 1) : std::string::npos;
    if (!printer || printer->makerWord.empty() || blank == std::string::npos)
        return fontName;
    return printer->makerWord + fontName.substr(blank);
}

void CDrawObj::DotsToDocSize(CSize& size) const
{
    const int dx = DpiX(m_pDocument, nullptr), dy = DpiY(m_pDocument, nullptr);
    size.cx = MulDiv(size.cx, 25402, dx * 10);
    size.cy = MulDiv(size.cy, 25402, dy * 10);
}

CRect CDrawObj::GetClippedRect(const CRect& clip) const
{
    CRect r = GetNormalizedPosition();
    if (r.right == r.left)
        r.right = r.left + 1;
    if (r.bottom == r.top)
        r.bottom = r.top + 1;
    CRect c = clip;
    c.NormalizeRect();
    CRect out;
    out.IntersectRect(r, c);
    return out;
}

bool CDrawObj::IsInside(const CRect& rect) const
{
    CRect r = rect;
    r.NormalizeRect();
    const CRect p = GetNormalizedPosition();
    CRect out;
    out.IntersectRect(p, r);
    return out == p;
}

int CDrawObj::GetMirrorMode() const
{
    const int mode = (m_nFlags & DrawObjMirrorMask) >> DrawObjMirrorShift;
    return mode == 3 ? 0 : mode;
}

void CDrawObj::SetStatusIconStrip(const QImage& strip, const QImage& mask)
{
    StatusIcons& icons = Icons();
    icons.strip = strip.convertToFormat(QImage::Format_RGB32);
    if (!mask.isNull() || strip.isNull()) {
        icons.mask = mask.convertToFormat(QImage::Format_RGB32);
        return;
    }
    // The mask: white (1) where a pixel has the strip's top-left colour.
    const QRgb key = icons.strip.pixel(0, 0);
    icons.mask = QImage(icons.strip.size(), QImage::Format_RGB32);
    for (int y = 0; y < icons.strip.height(); ++y)
        for (int x = 0; x < icons.strip.width(); ++x)
            icons.mask.setPixel(x, y, icons.strip.pixel(x, y) == key ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
}

void CDrawObj::DrawStatusIcon(DeviceContext* dc, int x, int y, int icon)
{
    const StatusIcons& icons = Icons();
    if (!dc || icon < 0 || icons.strip.isNull() || icons.mask.isNull())
        return;
    const int sx = icon * 16;
    if (sx + 16 > icons.strip.width())
        return;
    dc->BitBlt(x, y, 16, 15, icons.strip, sx, 0, SRCINVERT);
    dc->BitBlt(x, y, 16, 15, icons.mask, sx, 0, SRCAND);
    dc->BitBlt(x, y, 16, 15, icons.strip, sx, 0, SRCINVERT);
}

// ---- Helpers of the kinds ----

bool CDrawObj::DriverAllows(int capability) const
{
    return m_pDocument && m_pDocument->GetDriverCapability(capability) == 1;
}

CRect CDrawObj::DocRectToDevice(const CRect& rect, DeviceContext* dc) const
{
    CRect r = rect;
    if (m_pDocument) {
        m_pDocument->RectToDevice(r, dc);
    } else {
        const int dx = DpiX(nullptr, dc), dy = DpiY(nullptr, dc);
        r = CRect(MulDiv(r.left, dx * 10, 25402), MulDiv(r.top, dy * 10, 25402), MulDiv(r.right, dx * 10, 25402),
                  MulDiv(r.bottom, dy * 10, 25402));
    }
    return r;
}

int CDrawObj::DocLengthToDeviceX(int length, DeviceContext* dc) const
{
    CSize s(length, length);
    if (m_pDocument)
        m_pDocument->LengthToDevice(s, dc);
    else
        s.cx = MulDiv(length, DpiX(nullptr, dc) * 10, 25402);
    return s.cx;
}

int CDrawObj::DocLengthToDeviceY(int length, DeviceContext* dc) const
{
    CSize s(length, length);
    if (m_pDocument)
        m_pDocument->LengthToDevice(s, dc);
    else
        s.cy = MulDiv(length, DpiY(nullptr, dc) * 10, 25402);
    return s.cy;
}

void CDrawObj::InvalidateThrough(DrawView* view)
{
    if (view)
        view->InvalidateObject(this);
    else
        InvalidateObject();
}
