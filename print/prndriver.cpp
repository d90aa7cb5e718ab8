#include "print/prndriver.h"

#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/drawshapes.h"
#include "model/drawtext.h"
#include "model/fontcatalog.h"
#include "model/labelformat.h"
#include "model/labelsettings.h"
#include "model/mxapp.h"
#include "model/scripthost.h"
#include "model/variable.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "print/printer_language.h"
#include "print/channel.h"
#include "print/printerlist.h"
#include "res/strings.h"

#include <algorithm>
#include <climits>

namespace {

PrintStatusUi* g_statusUi = nullptr;
bool g_userAbort = false;

constexpr const char* kGraphicPrefix = "GRAPHIC";

bool IsTwoDimensional(int symbology)
{
    using namespace barcode::SymbologyId;
    return symbology == Pdf417 || symbology == QrCode || symbology == DataMatrix || symbology == MaxiCode ||
           symbology == HanXin;
}

// Symbologies whose check character, when the host computes it, the printer cannot count on.
bool HasHostCheckCharacter(int symbology)
{
    using namespace barcode::SymbologyId;
    return symbology == Code39 || symbology == Interleaved2of5 || symbology == Codabar ||
           symbology == Industrial2of5 || symbology == Matrix2of5 || symbology == ChinaPost;
}

}  // namespace

// ---------------------------------------------------------------------------
// Classification and mode choice

ObjectClass ClassifyObjectFacts(const ObjectFacts& f, int xResolution, const CapabilityQuery& capability)
{
    auto cap = [&](int code, int kind) { return capability ? capability(code, kind) : 0; };
    ObjectClass c{f.outputMethod, f.dataVariation};
    switch (f.type) {
    case DrawObjBarcode: {
        const bool native = cap(CapNativeBarcode, f.symbology) != 0;
        switch (f.placement) {
        case 0:  // Default
            if (native)
                c.outputMethod = OutputNative;
            else if (f.symbology == barcode::SymbologyId::Pdf417)
                c.outputMethod = OutputBitmap;
            else if (f.face == FaceDevice)
                c.outputMethod = OutputBitmapBarcodeNativeText;
            else
                c.outputMethod = OutputBitmap;
            break;
        case 1:  // None
            c.outputMethod = native ? OutputNative : OutputBitmap;
            break;
        case 2:  // Above
        case 3:  // Below
            if (f.face == FaceNotFound || f.face == FaceOutline)
                c.outputMethod = native ? OutputNativeBarcodeBitmapText : OutputBitmap;
            else
                c.outputMethod = native ? OutputNative : OutputBitmapBarcodeNativeText;
            break;
        default:
            break;
        }
        if (IsTwoDimensional(f.symbology) && c.outputMethod != OutputNative)
            c.outputMethod = OutputBitmap;
        if (MulDiv(f.moduleWidth, xResolution, 100000) > cap(CapMaxNativeModule, f.symbology)) {
            if (c.outputMethod == OutputNative)
                c.outputMethod = OutputBitmapBarcodeNativeText;
            else if (c.outputMethod == OutputNativeBarcodeBitmapText)
                c.outputMethod = OutputBitmap;
        }
        if (f.reverseText || f.mirror != 0)
            c.outputMethod = OutputBitmap;
        if (c.dataVariation == DataPrinterSerial &&
            (c.outputMethod != OutputNative ||
             (f.symbology == barcode::SymbologyId::Code39 && f.code39StartStopShown) || f.symbology == barcode::SymbologyId::Codabar ||
             (HasHostCheckCharacter(f.symbology) && f.checkOption != 0)))
            c.dataVariation = DataPerLabel;
        break;
    }
    case DrawObjText:
        c.outputMethod = (f.face == FaceNotFound || f.face == FaceOutline) ? OutputBitmap : OutputNative;
        if (c.dataVariation == DataPrinterSerial && f.textLayoutMode != 1)
            c.dataVariation = DataPerLabel;
        if (f.mirror != 0)
            c.outputMethod = OutputBitmap;
        if (c.outputMethod == OutputBitmap && c.dataVariation == DataPrinterSerial)
            c.dataVariation = DataPerLabel;
        break;
    case DrawObjPicture:
        c.outputMethod = OutputBitmap;
        break;
    case DrawObjLine:
        if (f.lineDirection == LineFalling || f.lineDirection == LineRising)
            c.outputMethod = cap(CapObliqueLines, 0) != 0 ? OutputNative : OutputBitmap;
        else
            c.outputMethod = OutputNative;
        break;
    case DrawObjRect:
        c.outputMethod = OutputNative;
        break;
    default:
        break;
    }
    return c;
}

int ChoosePrintModeFor(int language, const std::vector<ModeVote>& objects, bool copiesFromField, bool noCounters,
                       int* counterStep)
{
    int mode = PrintModeIdentical;
    int step = counterStep ? *counterStep : 0;
    if (language != LanguageSystem) {
        for (const ModeVote& v : objects) {
            switch (v.dataVariation) {
            case DataPrinterSerial:
                if (mode == PrintModeIdentical) {
                    mode = PrintModeCounters;
                    step = v.rowsPerValue;
                } else if (mode == PrintModeCounters && v.rowsPerValue != step) {
                    mode = PrintModeComputed;
                }
                break;
            case DataPerLabel:
                if (mode != PrintModeEachLabel)
                    mode = PrintModeComputed;
                break;
            case DataCopySerial:
                mode = PrintModeEachLabel;
                break;
            default:
                break;
            }
        }
    }
    if (copiesFromField)
        mode = mode == PrintModeEachLabel ? PrintModeEachLabelRecords : PrintModeRecordCopies;
    if (noCounters && mode == PrintModeCounters)
        mode = PrintModeComputed;
    if (counterStep)
        *counterStep = step;
    return mode;
}

// ---------------------------------------------------------------------------
// Multi-line text geometry

CRect MultiLineTextRect(const CRect& r, int rotation, int k, int w, int h, int g, int alignment)
{
    const int advance = k * (h + g);
    const bool centred = alignment == 2 || alignment == 3;
    CRect out;
    switch (rotation) {
    case 0:
    case 2:
        if (rotation == 0) {
            out.top = r.top + advance;
            out.bottom = out.top + h;
        } else {
            out.bottom = r.bottom - advance;
            out.top = out.bottom - h;
        }
        if (centred) {
            out.left = (r.left + r.right) / 2 - w / 2;
            out.right = out.left + w;
        } else if ((alignment == 0) == (rotation == 0)) {
            out.left = r.left;
            out.right = r.left + w;
        } else {
            out.right = r.right;
            out.left = r.right - w;
        }
        break;
    default:  // 1 and 3
        if (rotation == 1) {
            out.left = r.left + advance;
            out.right = out.left + h;
        } else {
            out.right = r.right - advance;
            out.left = out.right - h;
        }
        if (centred) {
            out.top = (r.top + r.bottom) / 2 - w / 2;
            out.bottom = out.top + w;
        } else if ((alignment == 0) == (rotation == 1)) {
            out.bottom = r.bottom;
            out.top = r.bottom - w;
        } else {
            out.top = r.top;
            out.bottom = r.top + w;
        }
        break;
    }
    return out;
}

int MultiLineTextGap(int gapKind, int lineHeight, int customGapDots)
{
    switch (gapKind) {
    case 0:
        return 0;
    case 1:
        return lineHeight / 2;
    case 2:
        return lineHeight;
    case 3:
        return customGapDots;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Status and abort

PrintStatusUi::~PrintStatusUi() = default;

PrintStatusUi* SetPrintStatusUi(PrintStatusUi* ui)
{
    PrintStatusUi* old = g_statusUi;
    g_statusUi = ui;
    return old;
}

PrintStatusUi* GetPrintStatusUi() { return g_statusUi; }

void SetUserAbort(bool abort) { g_userAbort = abort; }
bool IsUserAbort() { return g_userAbort; }

int PrintAbortProc()
{
    if (!g_userAbort && g_statusUi && !g_statusUi->PumpMessages())
        return 0;
    return g_userAbort ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Construction

CPrnDriver* GetPrnDriver(const CMXDoc& doc)
{
    return dynamic_cast<CPrnDriver*>(doc.GetDriver());
}

CPrnDriver::CPrnDriver(CMXDoc* doc) : m_pDocument(doc)
{
    m_pSettings = &m_printerSettings;
    if (doc) {
        m_pLabelFormat = &doc->GetLabelFormat();
        m_nLanguage = m_pLabelFormat->m_nPrinterLanguage;
        const CSize size = m_pLabelFormat->GetLabelSize();
        m_nLabelWidth = size.cx;
        m_nLabelHeight = size.cy;
        m_nPrinterModelIndex = doc->m_nPrinterModel;
        m_nPrinterModelGroup = doc->m_nPrinterGroup;
    }
    m_scriptHost = std::unique_ptr<CScriptHost, void (*)(CScriptHost*)>(new CScriptHost,
                                                                        [](CScriptHost* h) { delete h; });
    m_scriptHost->SetPrintJobHost(true);
    m_band.Clear();
}

CPrnDriver::~CPrnDriver()
{
    m_graphics.clear();
    m_graphicOrdinals.clear();
    m_copies.clear();
    m_scriptHost.reset();
    m_objects.clear();
}

// ---------------------------------------------------------------------------
// Base answers

std::string& CPrnDriver::GetCommandText(std::string& out, int) { return out = std::string(); }
std::string& CPrnDriver::FormatClockTime(std::string& out, std::time_t, int) { return out = std::string(); }
std::string& CPrnDriver::FormatClockDate(std::string& out, std::time_t, int) { return out = std::string(); }
int CPrnDriver::ListClockFormats(std::vector<std::string>&, int) { return 0; }
int CPrnDriver::PrepareDevMode(DevModeBlock*) { return 1; }

std::string& CPrnDriver::GetFormName(std::string& out)
{
    if (m_pLabelFormat && !m_pLabelFormat->GetSetting(kSettingPrinterForm).empty())
        return out = m_pLabelFormat->GetSetting(kSettingPrinterForm);
    return GetDefaultFormName(out);
}

std::string& CPrnDriver::GetDefaultFormName(std::string& out) { return out = "MXFORM"; }

int CPrnDriver::LoadPrinterSettings(int)
{
    m_pSettings->Clear();
    return 0;
}

PrintPosition* CPrnDriver::ResolvePrintPosition(PrintPosition* pos, int)
{
    if (!pos)
        return pos;
    if (m_nPrintMode == PrintModeRecordCopies || m_nPrintMode == PrintModeEachLabelRecords) {
        pos->m_nCopy = 0;
        for (size_t i = 0; i < m_copies.size(); ++i) {
            const int64_t first = m_copies[i].m_nFirstLabel;
            if (pos->m_nIndex >= first && pos->m_nIndex < first + m_copies[i].m_nCopies) {
                pos->m_nLabel = int(i);
                pos->m_nCopy = int(pos->m_nIndex - first);
                return pos;
            }
        }
        pos->m_nLabel = int(m_copies.size());
        return pos;
    }
    const int copies = GetCopies();
    pos->m_nLabel = pos->m_nIndex / copies;
    pos->m_nCopy = pos->m_nIndex % copies;
    return pos;
}

int CPrnDriver::GetCapability(int capability, int kind)
{
    switch (capability) {
    case CapNativeBarcode:
        if ((kind >= 10 && kind <= 13) || (kind >= 19 && kind <= 24) || kind == kKindEanWithAddOn)
            return 0;
        return 1;
    case CapKeepsGraphics:
        return 1;
    case CapMaxModuleWidth:
        return MulDiv(100, m_pLabelFormat ? m_pLabelFormat->m_nResolutionX : 0, 1000);
    case CapGraphicNameLength:
    case CapGraphicNameLengthAlt:
        return 8;
    default:
        return 0;
    }
}

int CPrnDriver::GetDevModeSetting(int) { return -1; }

std::string& CPrnDriver::MakeGraphicName(std::string& out, int objectId, int labelIndex, int)
{
    const int columns = m_pLabelFormat ? m_pLabelFormat->SafeColumns() : 1;
    const int64_t key = int64_t(labelIndex) + int64_t(objectId) * columns;
    auto it = m_graphicOrdinals.find(key);
    if (it == m_graphicOrdinals.end())
        it = m_graphicOrdinals.emplace(key, int32_t(m_graphicOrdinals.size() + 1)).first;
    uint32_t ordinal = uint32_t(it->second);
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[ordinal % 36]);
        ordinal /= 36;
    } while (ordinal > 0);
    const int n = std::max(1, GetCapability(CapGraphicNameLength, 0));
    if (int(digits.size()) > n)
        out = digits.substr(digits.size() - size_t(n));
    else
        out = std::string(kGraphicPrefix).substr(0, size_t(n) - digits.size()) + digits;
    return out;
}

int CPrnDriver::AdjustPrinterSettings(int) { return 1; }

// ---------------------------------------------------------------------------
// Collection

namespace {

// Steps 1-3 of both collections; `checkArea` adds the label-area rule.
int Collect(std::vector<CDrawObj*>& out, const std::vector<CDrawObj*>& list, bool checkArea, int labelWidth,
            int labelHeight)
{
    bool asked = false;
    for (CDrawObj* obj : list) {
        if (!obj)
            continue;
        obj->m_nInputOrder = -1;
        for (CVariable* v : obj->GetVariables())
            if (v)
                v->m_nInputOrder = -1;
        if (obj->IsNoPrint() && !MxApp().m_bPrintNoprintObjects)
            continue;
        if (obj->GetType() == DrawObjGroup) {
            if (!Collect(out, static_cast<CDrawGroup*>(obj)->GetMembers(), checkArea, labelWidth, labelHeight))
                return 0;
            continue;
        }
        if (!checkArea) {
            out.push_back(obj);
            continue;
        }
        obj->m_position.NormalizeRect();
        const CRect& r = obj->m_position;
        if (r.left >= 0 && r.top >= 0 && r.right <= labelWidth && r.bottom <= labelHeight) {
            out.push_back(obj);
            continue;
        }
        if (!asked) {
            asked = true;
            if (AfxMessageBox(11007, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDNO)
                return 0;
        }
    }
    return 1;
}

}  // namespace

int CPrnDriver::CollectObjects(std::vector<CDrawObj*>& out, const std::vector<CDrawObj*>& list)
{
    return Collect(out, list, true, m_nLabelWidth, m_nLabelHeight);
}

int CPrnDriver::CollectGroupObjects(std::vector<CDrawObj*>& out, const std::vector<CDrawObj*>& list)
{
    return Collect(out, list, false, m_nLabelWidth, m_nLabelHeight);
}

CRect CPrnDriver::GetObjectsBounds() const
{
    CRect bounds;
    for (const CDrawObj* obj : m_objects)
        bounds.UnionRect(bounds, obj->m_position);
    return bounds;
}

// ---------------------------------------------------------------------------
// Classification

int PrintedTextPlacement(const CDrawBarcode& code)
{
    const int placement = code.m_nPlacement;
    switch (code.m_nSymbology) {
    case barcode::SymbologyId::Ean13:
    case barcode::SymbologyId::UpcA:
    case barcode::SymbologyId::Ean8:
    case barcode::SymbologyId::UpcE:
        if ((placement == PlacementAbove || placement == PlacementBelow) && code.m_strFace.empty())
            return PlacementDefault;
        return placement;
    default:
        return placement;
    }
}

ObjectFacts CPrnDriver::ReadObjectFacts(CDrawObj& obj)
{
    auto faceOf = [this](const std::string& name) {
        const FontEntry* e = m_pDocument ? m_pDocument->GetFontCatalog().FindFont(name) : nullptr;
        if (!e)
            return int(FaceNotFound);
        if (e->IsTrueType())
            return int(FaceOutline);
        return int(e->IsDeviceFont() ? FaceDevice : FaceOther);
    };
    ObjectFacts f;
    f.type = obj.GetType();
    f.dataVariation = obj.GetDataVariation();
    f.outputMethod = obj.m_nOutputMethod;
    f.mirror = (obj.m_nFlags & DrawObjMirrorMask) >> DrawObjMirrorShift;
    if (f.type == DrawObjLine) {
        f.lineDirection = static_cast<CDrawLine&>(obj).m_nDirection;
    } else if (f.type == DrawObjBarcode) {
        const CDrawBarcode& b = static_cast<CDrawBarcode&>(obj);
        f.symbology = b.GetEffectiveSymbology();
        f.placement = PrintedTextPlacement(b);
        f.face = faceOf(b.m_strFace);
        f.moduleWidth = b.m_nModuleWidth;
        f.reverseText = (b.m_nStyle & 4) != 0;
        f.code39StartStopShown = b.m_bStartStopShown != 0;
        f.checkOption = b.m_nCheckOption;
    } else if (f.type == DrawObjText) {
        const CDrawText& t = static_cast<CDrawText&>(obj);
        f.face = faceOf(t.m_strFace);
        f.textLayoutMode = t.m_nLayoutMode;
    }
    return f;
}

int CPrnDriver::ClassifyObject(CDrawObj* obj)
{
    if (!obj)
        return 0;
    const ObjectFacts facts = ReadObjectFacts(*obj);
    const ObjectClass c = ClassifyObjectFacts(facts, m_pLabelFormat ? m_pLabelFormat->m_nResolutionX : 0,
                                              [this](int code, int kind) { return GetCapability(code, kind); });
    obj->m_nOutputMethod = c.outputMethod;
    obj->m_nDataVariation = c.dataVariation;
    return c.dataVariation;
}

int CPrnDriver::ChoosePrintMode()
{
    std::vector<ModeVote> votes;
    if (m_nLanguage != LanguageSystem) {
        votes.reserve(m_objects.size());
        for (CDrawObj* obj : m_objects) {
            const int answer = ClassifyObject(obj);
            votes.push_back({answer, obj->m_nRowsPerValue});
        }
    }
    bool fromField = false;
    if (m_pLabelFormat && !m_pLabelFormat->GetSetting(kSettingDatabaseCopy).empty()) {
        DatabaseCopyRecord record;
        record.Parse(m_pLabelFormat->GetSetting(kSettingDatabaseCopy));
        fromField = record.copiesFromField != 0;
    }
    const bool noCounters = GetCapability(CapNoCounters, 0) == 1;
    int step = m_nCounterStep;
    const int mode = ChoosePrintModeFor(m_nLanguage, votes, fromField, noCounters, &step);
    m_nCounterStep = step;
    return mode;
}

// ---------------------------------------------------------------------------
// Job sizes

int CPrnDriver::GetCopies() const
{
    return m_pLabelFormat && m_pLabelFormat->m_nCopies > 0 ? m_pLabelFormat->m_nCopies : 1;
}

int CPrnDriver::GetQuantity() const
{
    return m_pLabelFormat && m_pLabelFormat->m_nQuantity > 0 ? m_pLabelFormat->m_nQuantity : 0;
}

int CPrnDriver::GetTotalLabels() const
{
    if (m_nPrintMode == PrintModeRecordCopies || m_nPrintMode == PrintModeEachLabelRecords) {
        if (m_copies.empty())
            return 0;
        return SaturateToInt(int64_t(m_copies.back().m_nFirstLabel) + m_copies.back().m_nCopies);
    }
    return SaturateToInt(int64_t(GetCopies()) * GetQuantity());
}

int CPrnDriver::GetCopiesAt(const PrintPosition* pos) const
{
    if (m_nPrintMode == PrintModeRecordCopies || m_nPrintMode == PrintModeEachLabelRecords) {
        if (!pos || pos->m_nLabel < 0 || size_t(pos->m_nLabel) >= m_copies.size())
            return 0;
        return m_copies[size_t(pos->m_nLabel)].m_nCopies;
    }
    return GetCopies();
}

// ---------------------------------------------------------------------------
// Commands (the base sends nothing)

int CPrnDriver::EndJob(CPrnChannel*) { return 1; }
int CPrnDriver::PrintRows(CPrnChannel*, PrintPosition*, int, int, int, int) { return 1; }
int CPrnDriver::DownloadGraphic(CPrnChannel*, const char*, const MonoBitmap&) { return 1; }
void CPrnDriver::ToPrinterPoint(CPoint&, int) {}
void CPrnDriver::DotsToCommandUnits(CPoint&) {}
void CPrnDriver::ReservedHook1(int, int) {}
void CPrnDriver::ReservedHook2(int) {}
void CPrnDriver::ReservedHook3(int, int) {}
void CPrnDriver::LengthToCommandUnits(CPoint&) {}

CPoint& CPrnDriver::GetAnchorPoint(CPoint& out, int, int, int, int, int)
{
    out = CPoint(0, 0);
    return out;
}

int CPrnDriver::WriteJobHeader(CPrnChannel*) { return 0; }
std::string& CPrnDriver::TranslateCode128(std::string& out, const char*, int) { return out = std::string(); }

std::vector<uint8_t> CPrnDriver::EncodeBitmap(const MonoBitmap& bitmap, int* byteCount, int format)
{
    std::vector<uint8_t> bytes = ::EncodeBitmap(bitmap, format);
    if (byteCount)
        *byteCount = int(bytes.size());
    return bytes;
}

std::string& CPrnDriver::EncodeGraphicText(std::string& out, const MonoBitmap&, int) { return out = std::string(); }
int CPrnDriver::EmitBarcode(CPrnChannel*, CDrawBarcode*, int, int, CDrawObj*, PrintPosition*, int) { return 0; }
int CPrnDriver::EmitText(CPrnChannel*, int, int, CDrawObj*, std::string, int) { return 0; }
int CPrnDriver::EmitLine(CPrnChannel*, int, int, int, int, int) { return 0; }
int CPrnDriver::EmitBox(CPrnChannel*, int, int, int, int, int) { return 0; }
int CPrnDriver::EmitGraphic(CPrnChannel*, CDrawObj*, int, int, std::string) { return 0; }

std::vector<uint8_t> CPrnDriver::ReadBitmapBits(const MonoBitmap& bitmap, int* byteCount, int* width, int* height,
                                                int) const
{
    return ::ReadBitmapBits(bitmap, byteCount, width, height);
}

int CPrnDriver::DrawBitmapIntoBand(RasterBand& band, const StoredGraphic& graphic, int x, int y, bool transparent,
                                   int orientation) const
{
    return ::DrawBitmapIntoBand(band, graphic, x, y, transparent, orientation);
}

// ---------------------------------------------------------------------------
// Mode loops

int CPrnDriver::PrintByMode(CPrnChannel* channel)
{
    m_nJobCounterA = 0;
    m_nJobCounterB = 0;
    m_nJobCounterC = 0;
    m_downloadedGraphics.clear();
    switch (m_nPrintMode) {
    case PrintModeIdentical:
        return PrintIdenticalLabels(channel);
    case PrintModeCounters:
        return PrintCounterLabels(channel);
    case PrintModeComputed:
        return PrintVariableLabels(channel);
    case PrintModeRecordCopies:
        return PrintRecordCopies(channel);
    case PrintModeEachLabel:
    case PrintModeEachLabelRecords:
        return PrintEachLabel(channel);
    default:
        return 1;
    }
}

void CPrnDriver::BeginStatus()
{
    m_strPageFormat = LoadResFormat(61507, "d");
    if (!g_statusUi)
        return;
    std::string title = m_pDocument ? m_pDocument->GetTitle() : std::string();
    std::string printer = m_pLabelFormat ? m_pLabelFormat->m_strPrinterName : std::string();
    std::string port;
    if (const CPrinterInfo* info = MxPrinters().FindByName(printer))
        port = info->m_strPort;
    std::string on = LoadResString(61504);
    const size_t at = on.find("%1");
    if (at != std::string::npos)
        on.replace(at, 2, port);
    g_statusUi->Begin(title, printer, on);
}

void CPrnDriver::EndStatus()
{
    if (g_statusUi)
        g_statusUi->End();
}

void CPrnDriver::ShowPage(int page)
{
    if (g_statusUi && !m_strPageFormat.empty())
        g_statusUi->SetPageText(MxFormat(m_strPageFormat.c_str(), page));
}

bool CPrnDriver::StopRequested(CPrnChannel* channel)
{
    if (PrintAbortProc() == 0 || IsUserAbort() || (channel && channel->HasFailed())) {
        EndStatus();
        return true;
    }
    return false;
}

void CPrnDriver::BeginLabelScript(const PrintPosition& pos, int column)
{
    if (!m_bScriptActive || !m_scriptHost)
        return;
    SetLabelVariables(1, 1, column + 1, &pos);
    std::string result;
    m_scriptHost->CallScriptFunction("OnBeginLabel", result, -1);
}

void CPrnDriver::EndLabelScript()
{
    if (!m_bScriptActive || !m_scriptHost)
        return;
    std::string result;
    m_scriptHost->CallScriptFunction("OnEndLabel", result, -1);
}

void CPrnDriver::SetLabelVariables(int page, int row, int column, const PrintPosition* pos)
{
    if (!m_scriptHost || !pos)
        return;
    CScriptHost& host = *m_scriptHost;
    host.V_PAGE = page;
    host.V_COPY = GetCopiesAt(pos);
    host.V_ROW = row;
    host.V_COL = column;
    host.V_LABELNO = pos->m_nLabel + 1;
    host.SetScriptLabelVariables();
    // The count printed before this label; the host's own value stays the job's start.
    host.SetScriptVariable("V_PRINTTOTAL", MxFormat("%d", SaturateToInt(int64_t(host.V_PRINTTOTAL) + pos->m_nLabel)));
    if (m_pDocument) {
        const PrintPosition at(*pos);
        host.SetScriptVariables(m_pDocument->GetVariables(),
                                [&](CVariable& v) { return v.GetVariableText(at, nullptr, 0); });
    }
}

void CPrnDriver::DownloadConstantGraphics(CPrnChannel* channel)
{
    for (CDrawObj* obj : m_objects) {
        if (obj->m_nOutputMethod == OutputNative || obj->m_nDataVariation != DataSameOnEveryLabel)
            continue;
        PrintPosition pos(0, 0, 0);
        SendGraphic(channel, *obj, obj->RenderBitmap(pos, 0), 0);
    }
}

void CPrnDriver::SendGraphic(CPrnChannel* channel, const CDrawObj& obj, const MonoBitmap& bitmap, int labelIndex)
{
    std::string name;
    if (bitmap.isNull()) {
        // Nothing to download: a graphic sent earlier under the object's name
        // holds another label's picture.
        const int columns = m_pLabelFormat ? m_pLabelFormat->SafeColumns() : 1;
        if (m_graphicOrdinals.count(int64_t(labelIndex) + int64_t(obj.m_nId) * columns)) {
            MakeGraphicName(name, obj.m_nId, labelIndex);
            m_downloadedGraphics.erase(name);
        }
        return;
    }
    MakeGraphicName(name, obj.m_nId, labelIndex);
    if (DownloadGraphic(channel, name.c_str(), bitmap))
        m_downloadedGraphics.insert(name);
    else
        m_downloadedGraphics.erase(name);
}

bool CPrnDriver::WasGraphicDownloaded(const std::string& name) const
{
    return m_downloadedGraphics.count(name) != 0;
}

void CPrnDriver::DownloadLabelGraphics(CPrnChannel* channel, int index, int labelIndex)
{
    const bool keeps = GetCapability(CapKeepsGraphics, 0) == 1;
    for (CDrawObj* obj : m_objects) {
        if (obj->m_nOutputMethod == OutputNative)
            continue;
        if (keeps && obj->m_nDataVariation == DataSameOnEveryLabel)
            continue;
        PrintPosition pos(index, 0, 0);
        ResolvePrintPosition(&pos);
        SendGraphic(channel, *obj, obj->RenderBitmap(pos, 0), labelIndex);
    }
}

bool CPrnDriver::PrintRowsShowPage(CPrnChannel* channel, int first, int labels, int values, int rowsPerValue,
                                   int mode, int page)
{
    PrintPosition pos(first, 0, 0);
    PrintRows(channel, &pos, labels, values, rowsPerValue, mode);
    ShowPage(page);
    return !StopRequested(channel);
}

void CPrnDriver::PrepareLabel(CPrnChannel* channel, int index, int column)
{
    PrintPosition pos(index, 0, 0);
    ResolvePrintPosition(&pos);
    BeginLabelScript(pos, column);
    DownloadLabelGraphics(channel, index, column);
    EndLabelScript();
}

int CPrnDriver::PrintLabelRows(CPrnChannel* channel, int columns, int mode)
{
    const int total = GetTotalLabels();
    const int rows = total / columns;
    int page = 1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            PrepareLabel(channel, columns * r + c, c);
        if (!PrintRowsShowPage(channel, columns * r, columns, 1, 1, mode, page++))
            return 0;
    }
    const int rest = total % columns;
    if (rest > 0) {
        for (int c = 0; c < rest; ++c)
            PrepareLabel(channel, rows * columns + c, c);
        if (!PrintRowsShowPage(channel, rows * columns, rest, 1, 1, mode, page))
            return 0;
    }
    return 1;
}

int CPrnDriver::PrintIdenticalLabels(CPrnChannel* channel)
{
    BeginStatus();
    DownloadConstantGraphics(channel);
    const int columns = m_pLabelFormat ? m_pLabelFormat->SafeColumns() : 1;
    const int total = GetTotalLabels();
    const int rows = total / columns;
    if (rows > 0) {
        PrintPosition pos(0, 0, 0);
        PrintRows(channel, &pos, columns, rows, 1, RowIdentical);
    }
    const int rest = total % columns;
    if (rest > 0) {
        PrintPosition pos(0, 0, 0);
        PrintRows(channel, &pos, rest, 1, 1, RowIdentical);
    }
    ShowPage(1);
    EndStatus();
    return 1;
}

int CPrnDriver::PrintCounterLabels(CPrnChannel* channel)
{
    BeginStatus();
    DownloadConstantGraphics(channel);
    const int columns = m_pLabelFormat ? m_pLabelFormat->SafeColumns() : 1;
    // A counter that steps after no rows would divide by zero: it steps every row.
    const int step = m_nCounterStep > 0 ? m_nCounterStep : 1;
    const int total = GetTotalLabels();
    const int block = SaturateToInt(int64_t(columns) * step);
    const int values = total / block;
    int page = 0;
    if (values > 0) {
        page = values;
        if (!PrintRowsShowPage(channel, 0, columns, values, step, RowCounters, page))
            return 0;
    }
    const int left = total % block;
    if (left > 0) {
        const int rows = left / columns;
        if (rows > 0) {
            page += rows;
            if (!PrintRowsShowPage(channel, SaturateToInt(int64_t(values) * block), columns, 1, rows, RowCounters, page))
                return 0;
        }
        const int rest = total % columns;
        if (rest > 0) {
            if (!PrintRowsShowPage(channel, (total / columns) * columns, rest, 1, 1, RowCounters, ++page))
                return 0;
        }
    }
    EndStatus();
    return 1;
}

int CPrnDriver::PrintVariableLabels(CPrnChannel* channel)
{
    BeginStatus();
    if (GetCapability(CapKeepsGraphics, 0) == 1)
        DownloadConstantGraphics(channel);
    const int columns = m_pLabelFormat ? m_pLabelFormat->SafeColumns() : 1;
    const int copies = GetCopies();
    const int quantity = GetQuantity();
    if (copies % columns == 0) {
        int page = 1;
        for (int n = 0; n < quantity; ++n) {
            const int index = SaturateToInt(int64_t(copies) * n);
            PrepareLabel(channel, index, 0);
            if (!PrintRowsShowPage(channel, index, columns, copies / columns, 1, RowWholeCopies, page))
                return 0;
            page += copies;
        }
    } else if (!PrintLabelRows(channel, columns, RowComputed)) {
        return 0;
    }
    EndStatus();
    return 1;
}

int CPrnDriver::PrintRecordCopies(CPrnChannel* channel)
{
    BeginStatus();
    if (GetCapability(CapKeepsGraphics, 0) == 1)
        DownloadConstantGraphics(channel);
    const int columns = m_pLabelFormat ? m_pLabelFormat->SafeColumns() : 1;
    const int total = GetTotalLabels();
    const int entries = std::min<int>(GetQuantity(), int(m_copies.size()));
    int running = 0, offset = 0, e = 0, page = 1;
    while (e < entries) {
        if (m_copies[size_t(e)].m_nCopies <= 0) {
            ++e;
            continue;
        }
        PrintPosition at(running, 0, 0);
        ResolvePrintPosition(&at);
        if (at.m_nLabel < 0 || size_t(at.m_nLabel) >= m_copies.size())
            break;
        const int rows = (m_copies[size_t(at.m_nLabel)].m_nCopies - offset) / columns;
        if (rows > 0) {
            DownloadLabelGraphics(channel, running, 0);
            page += rows;
            if (!PrintRowsShowPage(channel, running, columns, rows, 1, RowWholeCopies, page))
                return 0;
            running += rows * columns;
            offset += rows * columns;
        } else {
            const int count = std::min(columns, total - running);
            if (count <= 0)
                break;
            for (int c = 0; c < count; ++c)
                DownloadLabelGraphics(channel, running + c, c);
            if (!PrintRowsShowPage(channel, running, count, 1, 1, RowComputed, page++))
                return 0;
            running += count;
            offset += count;
        }
        while (offset > 0 && e < entries && offset >= m_copies[size_t(e)].m_nCopies) {
            offset -= m_copies[size_t(e)].m_nCopies;
            ++e;
        }
    }
    EndStatus();
    return 1;
}

int CPrnDriver::PrintEachLabel(CPrnChannel* channel)
{
    BeginStatus();
    if (GetCapability(CapKeepsGraphics, 0) == 1)
        DownloadConstantGraphics(channel);
    const int columns = m_pLabelFormat ? m_pLabelFormat->SafeColumns() : 1;
    if (!PrintLabelRows(channel, columns, m_nPrintMode))
        return 0;
    EndStatus();
    return 1;
}

// ---------------------------------------------------------------------------
// Job (begin, run, end) and label emission

int CPrnDriver::BeginPrint(int printing)
{
    if (!m_pDocument || !m_pLabelFormat)
        return 0;
    CLabelFormat& format = *m_pLabelFormat;
    m_nLanguage = format.m_nPrinterLanguage;
    const bool native = m_nLanguage != LanguageSystem && !format.PrintsThroughGdi();
    if (format.m_nCopies < 1)
        format.m_nCopies = 1;
    m_pDocument->RotateObjects(m_pDocument->m_objects, 0, format.GetViewRotation());
    const CSize size = format.GetLabelSize();
    m_nLabelWidth = size.cx;
    m_nLabelHeight = size.cy;

    m_objects.clear();
    const int collected = native ? CollectObjects(m_objects, m_pDocument->m_objects)
                                 : CollectGroupObjects(m_objects, m_pDocument->m_objects);
    if (!collected) {
        EndPrint(printing);
        return 0;
    }
    if (m_objects.empty())
        return 1;
    m_bounds = GetObjectsBounds();
    m_nPrintMode = ChoosePrintMode();
    m_bScriptActive = 0;
    if (MxApp().m_bEnableScript) {
        for (const CVariable* v : m_pDocument->GetVariables())
            if (v && v->m_nKind == SourceScript)
                m_bScriptActive = 1;
    }
    if (m_bScriptActive && m_scriptHost) {
        CScriptHost& host = *m_scriptHost;
        host.StartScriptEngine();
        host.V_PAGE = host.V_COPY = host.V_ROW = host.V_COL = host.V_LABELNO = 1;
        host.V_TOTALLABELS = format.m_nQuantity;
        host.V_PRINTTOTAL = MxAtoi(format.GetSetting(kSettingPrintedCount));
        host.V_STARTNO = native ? 1 : format.m_nStartLabel + 1;
        host.V_TITLE = m_pDocument->GetTitle();
        host.V_PRINTER = format.m_strPrinterName;
        host.SetScriptPrintVariables();
        const PrintPosition fresh;
        host.SetScriptVariables(m_pDocument->GetVariables(),
                                [&](CVariable& v) { return v.GetVariableText(fresh, nullptr, 0); });
        host.RunScript(CMXApp::LoadScriptResource(137));
        host.RunScript(format.GetSetting(kSettingScript));
        std::string result;
        host.CallScriptFunction("OnBeginPrint", result, printing ? 2 : 1);
        const int total = host.GetScriptTotalLabels();
        if (total != -1)
            format.m_nQuantity = total;
    }

    if (format.m_nQuantity > 0) {
        const int records = m_pDocument->GetRecordCount();
        if (records > 0) {
            m_pDocument->RefreshVariables(true);
            const int64_t left = int64_t(records) - format.m_nStartRecord + 1;
            if (left < format.m_nQuantity)
                format.m_nQuantity = left < 0 ? 0 : int(left);
        }
        if (m_nPrintMode == PrintModeRecordCopies || m_nPrintMode == PrintModeEachLabelRecords) {
            DatabaseCopyRecord record;
            record.Parse(format.GetSetting(kSettingDatabaseCopy));
            m_copies.clear();
            int64_t first = 0;
            for (int i = 0; i < format.m_nQuantity; ++i) {
                int copies = MxAtoi(m_pDocument->GetRecordFieldText(format.m_nStartRecord + i, record.fieldName,
                                                                   record.fieldIndex));
                if (i == 0 && record.inputFirstCopy)
                    copies = format.m_nCopies;
                if (copies < 0)
                    copies = 0;
                // A table whose labels would not fit a running index ends there.
                if (first + copies > INT_MAX)
                    break;
                m_copies.push_back({copies, int(first)});
                first += copies;
            }
        }
        if (GetTotalLabels() > 0)
            return 1;
    }
    EndPrint(printing);
    return 0;
}

int CPrnDriver::EndPrint(int)
{
    if (m_pDocument && m_pLabelFormat &&
        m_pDocument->RotateObjects(m_pDocument->m_objects, m_pLabelFormat->GetViewRotation(), 0))
        m_pDocument->UpdateAllViews(nullptr);
    m_objects.clear();
    m_graphics.clear();
    m_graphicOrdinals.clear();
    m_downloadedGraphics.clear();
    if (m_bScriptActive && m_scriptHost) {
        std::string result;
        m_scriptHost->CallScriptFunction("OnEndPrint", result, -1);
        m_scriptHost->CloseScriptEngine();
    }
    m_bScriptActive = 0;
    return 1;
}

int CPrnDriver::RunJob(std::string printerName, int toFile)
{
    const CPrinterInfo* printer = MxPrinters().FindByName(printerName);
    const std::string title = m_pDocument ? m_pDocument->GetTitle() : std::string();
    std::unique_ptr<CPrnChannel> channel =
        toFile ? std::make_unique<CPrnChannel>() : std::make_unique<CPrnChannel>(printerName.c_str(), title.c_str());
    const int opened = channel->Open();
    if (opened == PrnOpenCancelled)
        return RunJobCancelled;
    if (opened != PrnOpenOk) {
        ReportPrinterFailure(channel->GetError());
        return RunJobFailed;
    }

    PrinterOptionRecord options;
    if (m_pLabelFormat)
        options.Parse(m_pLabelFormat->GetSetting(kSettingPrinterOptions));
    m_jobDevModeCopy.clear();
    if (options.driverDefaultSetup && printer) {
        m_jobDevModeCopy = printer->GetDevMode();
        m_pJobDevMode = &m_jobDevModeCopy;
    } else {
        m_pJobDevMode = m_pLabelFormat ? &m_pLabelFormat->GetDevMode() : nullptr;
    }

    LoadPrinterSettings(0);
    WriteJobHeader(channel.get());
    const int ran = PrintByMode(channel.get());
    EndJob(channel.get());

    m_jobDevModeCopy.clear();
    m_pJobDevMode = nullptr;

    const int closed = channel->Close();
    if (!closed || channel->HasFailed()) {
        if (channel->WasCancelled())
            return RunJobCancelled;
        ReportPrinterFailure(channel->GetError());
        return RunJobFailed;
    }
    return ran ? RunJobDone : RunJobCancelled;
}

int CPrnDriver::EmitLabelObjects(CPrnChannel* channel, PrintPosition* pos, int column, int rowMode, int)
{
    if (!pos || !m_pLabelFormat)
        return 1;
    BeginLabelScript(*pos, column);
    const int columns = m_pLabelFormat->SafeColumns();
    const int printerColumn = m_pLabelFormat->m_nFillOrder == 1 ? columns - 1 - column : column;
    for (CDrawObj* obj : m_objects) {
        const int type = obj->GetType();
        if ((type == DrawObjBarcode || type == DrawObjText) && obj->GetDataTextAt(*pos, 0).empty())
            continue;
        CRect r;
        obj->GetDeviceRect(nullptr, *pos, r);
        auto place = [&](const CRect& rect, int rotation) {
            CPoint p;
            GetAnchorPoint(p, rect.left, rect.top, rect.right, rect.bottom, rotation);
            ToPrinterPoint(p, printerColumn);
            return p;
        };
        const int labelIndex = (obj->m_nDataVariation != DataSameOnEveryLabel && rowMode != RowWholeCopies) ? column : 0;
        const int rotation = obj->m_nRotation;
        switch (obj->m_nOutputMethod) {
        case OutputNative:
            if (type == DrawObjBarcode) {
                auto* b = static_cast<CDrawBarcode*>(obj);
                CRect o, sym, text;
                b->CalcLayout(nullptr, *pos, o, sym, text, 0);
                const int placement = PrintedTextPlacement(*b);
                const CPoint p = place(placement == PlacementDefault ? o : sym, rotation);
                EmitBarcode(channel, b, p.x, p.y, b, pos, rowMode);
                const bool textToo = placement == PlacementAbove || placement == PlacementBelow ||
                                     (placement == PlacementDefault &&
                                      GetCapability(CapSeparateHumanReadable, 0) == 1 && !b->m_strFace.empty());
                if (textToo) {
                    const CPoint t = place(text, rotation);
                    EmitText(channel, t.x, t.y, b, b->GetHumanReadableTextAt(*pos, 0), rowMode);
                }
            } else if (type == DrawObjText) {
                auto* t = static_cast<CDrawText*>(obj);
                if (t->m_nLayoutMode == TextMultiLine) {
                    TextLineList lines;
                    t->LayoutLinesAt(lines, *pos, 0);
                    for (size_t k = 0; k < lines.size(); ++k) {
                        const TextLineEntry& line = lines[k];
                        if (line.m_strText.empty())
                            continue;
                        CPoint custom(0, t->m_nLineGap);
                        if (m_pDocument)
                            m_pDocument->LengthToDevice(custom, nullptr);
                        const int gap = MultiLineTextGap(t->m_nLineGapKind, line.m_nHeight, custom.y);
                        const CRect lr = MultiLineTextRect(r, rotation, int(k), line.m_nWidth, line.m_nHeight, gap,
                                                           t->GetAlignment());
                        const CPoint p = place(lr, rotation);
                        EmitText(channel, p.x, p.y, t, line.m_strText, rowMode);
                    }
                } else if (t->m_nLayoutMode != TextCircle) {
                    const CPoint p = place(r, rotation);
                    EmitText(channel, p.x, p.y, t, t->GetDataTextAt(*pos, 0), rowMode);
                }
            } else if (type == DrawObjLine || type == DrawObjRect) {
                const CPoint p = place(r, 0);
                CPoint size(r.Width(), r.Height());
                DotsToCommandUnits(size);
                if (type == DrawObjLine)
                    EmitLine(channel, p.x, p.y, size.x, size.y, static_cast<CDrawLine*>(obj)->m_nDirection);
                else
                    EmitBox(channel, p.x, p.y, size.x, size.y, static_cast<CDrawRect*>(obj)->m_nThickness);
            }
            break;
        case OutputBitmap: {
            const CPoint p = place(r, 0);
            std::string name;
            MakeGraphicName(name, obj->m_nId, labelIndex);
            if (WasGraphicDownloaded(name))
                EmitGraphic(channel, obj, p.x, p.y, name);
            break;
        }
        case OutputNativeBarcodeBitmapText:
        case OutputBitmapBarcodeNativeText: {
            if (type != DrawObjBarcode)
                break;
            auto* b = static_cast<CDrawBarcode*>(obj);
            CRect o, sym, text;
            b->CalcLayout(nullptr, *pos, o, sym, text, 0);
            std::string name;
            MakeGraphicName(name, obj->m_nId, labelIndex);
            const int placement = PrintedTextPlacement(*b);
            const bool aboveOrBelow = placement == PlacementAbove || placement == PlacementBelow;
            const bool recall = WasGraphicDownloaded(name);
            if (obj->m_nOutputMethod == OutputNativeBarcodeBitmapText) {
                if (aboveOrBelow && recall) {
                    const CPoint t = place(text, 0);
                    EmitGraphic(channel, obj, t.x, t.y, name);
                }
                const CPoint p = place(sym, rotation);
                EmitBarcode(channel, b, p.x, p.y, b, pos, rowMode);
            } else {
                if (aboveOrBelow || placement == PlacementDefault) {
                    const CPoint t = place(text, rotation);
                    EmitText(channel, t.x, t.y, b, b->GetHumanReadableTextAt(*pos, 0), rowMode);
                }
                const CPoint p = place(sym, 0);
                if (recall)
                    EmitGraphic(channel, obj, p.x, p.y, name);
            }
            break;
        }
        default:
            break;
        }
    }
    EndLabelScript();
    return 1;
}
