/*
 * Implements a barcode object on a label: it turns the object's data into a symbol bitmap, a
 * measured size and a readable text line, and fits the module width to whole printer dots. Data
 * comes from the base object, is normalised in GetDataText, and from there feeds either the bitmap
 * or, through MakeHumanReadableText, the text. Module width is held in 1/100000 inch and bar
 * height in 1/100 mm; GetSymbolParams converts both to pixels. m_symbol caches the bitmap, so
 * changing a field that shapes the symbol calls for a rebuild afterwards. Storing, copying and
 * comparing list the fields by hand and have to be extended together.
 */
#include "model/drawbarcode.h"

#include "model/document.h"
#include "platform/numbers.h"
#include "model/document_driver.h"

#include <algorithm>
#include <cstdlib>

MX_IMPLEMENT_SERIAL(CDrawBarcode, 0)

namespace {

namespace Sym = barcode::SymbologyId;

// The label resolution used without a document.
constexpr int kDefaultDpi = 600;
// The largest text size a stored barcode may hold (1000 pt).
constexpr int kMaxStoredTextSize = 100000;

int ResolutionX(const CMXDoc* doc)
{
    // A missing document and a resolution of zero or less both end at 600, so callers can divide
    // by the result without a check of their own.
    const int dpi = doc ? doc->GetLabelFormat().m_nResolutionX : kDefaultDpi;
    return dpi > 0 ? dpi : kDefaultDpi;
}

int ResolutionY(const CMXDoc* doc)
{
    const int dpi = doc ? doc->GetLabelFormat().m_nResolutionY : kDefaultDpi;
    return dpi > 0 ? dpi : kDefaultDpi;
}

// These four kinds share the add-on, carry their digits inside the bitmap and get no separate text
// font by default.
bool IsEanUpc(int symbology)
{
    return symbology == Sym::Ean13 || symbology == Sym::UpcA || symbology == Sym::Ean8 || symbology == Sym::UpcE;
}

// The 2D kinds have no bar height of their own: their height follows from the module width, and
// they carry no readable text.
bool IsTwoDimensionalSymbology(int symbology)
{
    return symbology == Sym::Pdf417 || symbology == Sym::QrCode || symbology == Sym::DataMatrix ||
           symbology == Sym::MaxiCode || symbology == Sym::HanXin;
}

// The corner that stays while a handle is dragged.
CPoint KeptCorner(const CRect& r, int handle)
{
    // Handles run round the rectangle from 1 at the left/top corner, with even numbers on the
    // edges. An edge handle shares the kept corner of a neighbouring corner handle: 4 keeps
    // left/bottom just as 3 does.
    switch (handle) {
    case 2:
    case 3:
    case 4:
        return CPoint(r.left, r.bottom);
    case 5:
    case 6:
        return CPoint(r.left, r.top);
    case 7:
    case 8:
        return CPoint(r.right, r.top);
    default:
        return CPoint(r.right, r.bottom);
    }
}

// The DataBar engine's options in one value: type, separator, segments and
// strictness.
int DataBarOptions(const CDrawBarcode& b)
{
    // Each part has its own hexadecimal digit, so type, separator and segments must stay below 16
    // or they would spill into the next part. Type 2, separator 1, 11 segments and strict 1 give 2
    // + 16 + 2816 + 4096 = 6930 (0x1B12).
    return b.m_nDataBarType + 16 * b.m_nDataBarSeparator + 256 * b.m_nDataBarSegments + 4096 * b.m_nDataBarStrict;
}

}  // namespace

// What the engine takes besides the text.
struct CDrawBarcode::SymbolParams {
    int height = 0;    // pixels
    int module = 0;    // pixels
    int wide = 0;      // pixels
    int rotation = 0;  // degrees
    int mirror = 0;
    int textMode = barcode::LinearTextMode::None;  // EAN/UPC digits: none when the text is not placed
};

// Gathers the pixel sizes for MakeBarcodeSymbol and MeasureBarcodeSymbol, so that a measured size
// and a drawn bitmap start from the same rounding. For rotation, barHeight and moduleWidth, -1
// means the object's own field.
CDrawBarcode::SymbolParams CDrawBarcode::GetSymbolParams(int resolution, int rotation, int barHeight,
                                                         int moduleWidth) const
{
    // A positive resolution is used for both axes; zero or less selects the label's own x and y
    // resolutions, which may differ.
    const int xres = resolution > 0 ? resolution : LabelDpiX();
    const int yres = resolution > 0 ? resolution : LabelDpiY();
    SymbolParams p;
    // Converts 1/100 mm to dots: a height of 1000 (10 mm) at 600 dpi is 1000 * 6000 / 25402 = 236
    // pixels.
    p.height = MulDiv(barHeight == -1 ? m_nBarHeight : barHeight, yres * 10, 25402);
    // Converts 1/100000 inch to dots: a width of 1000 at 600 dpi is 6 pixels. A very narrow module
    // can come out as 0 here; OnPrinterChanged keeps the stored width at one dot or more.
    p.module = MulDiv(moduleWidth == -1 ? m_nModuleWidth : moduleWidth, xres, 100000);
    // Taken from the rounded module rather than the stored width, so the wide bar keeps its ratio
    // to the narrow bar actually drawn: 6 pixels at ratio 250 give 15.
    p.wide = MulDiv(p.module, m_nRatio, 100);
    // The double remainder brings negative quarter turns into 0 to 3, because % keeps the sign in
    // C++: a stored -1 becomes 3, which is 270 degrees.
    p.rotation = (((rotation == -1 ? m_nRotation : rotation) % 4 + 4) % 4) * 90;
    p.mirror = GetMirrorMode();
    p.textMode = m_nPlacement == PlacementNone ? barcode::LinearTextMode::None : barcode::LinearTextMode::Centred;
    return p;
}

// ---- Construction ----

CDrawBarcode::CDrawBarcode()
{
    Init();
}

CDrawBarcode::CDrawBarcode(const CRect& position) : CDrawObj(position)
{
    Init();
}

CDrawBarcode::~CDrawBarcode() = default;

// Shared by both constructors. It runs after the base constructor, so the type set here is the one
// that stays.
void CDrawBarcode::Init()
{
    m_nType = DrawObjBarcode;
    m_nSize = 900;  // 1/100 pt
}

// ---- Stored form ----

void CDrawBarcode::StoreOptionProperties()
{
    // These options are not part of the fixed field list in Serialize. They travel as keyed
    // properties of the base object, and each key here needs its counterpart in
    // LoadOptionProperties.
    SetObjectPropertyInt(PropBarcodeReserved279, m_nOption279);
    SetObjectPropertyInt(PropBarcodeReserved280, m_nOption280);
    SetObjectPropertyInt(PropBarcodeReserved281, m_nOption281);
    SetObjectPropertyInt(PropHanXinLevel, m_nHanXinLevel);
    SetObjectPropertyInt(PropBarcodeReserved283, m_nOption283);
    SetObjectProperty(PropBarcodeReservedText, m_strOptionText);
    SetObjectPropertyInt(PropHanXinVersion, m_nHanXinVersion);
    SetObjectPropertyInt(PropItf14BearerType, m_nItf14BearerType);
    SetObjectPropertyInt(PropItf14BearerThickness, m_nItf14BearerThickness);
    SetObjectPropertyInt(PropItf14QuietZone, m_nItf14QuietZone);
    SetObjectPropertyInt(PropItf14CheckDigit, m_nItf14CheckDigit);
    SetObjectPropertyInt(PropDataBarType, m_nDataBarType);
    SetObjectPropertyInt(PropDataBarSeparator, m_nDataBarSeparator);
    SetObjectPropertyInt(PropDataBarSegments, m_nDataBarSegments);
    SetObjectPropertyInt(PropDataBarStrict, m_nDataBarStrict);
}

void CDrawBarcode::LoadOptionProperties()
{
    auto read = [this](unsigned key) { return MxAtoi(GetObjectProperty(key)); };
    // For options where 0 is no usable value: whatever reads as less than 1 is replaced by the
    // given default. A stored bearer thickness of 0 therefore loads as 4, and a segment count of 0
    // as 11.
    auto readOr = [&read](unsigned key, int below1) {
        const int v = read(key);
        return v < 1 ? below1 : v;
    };
    m_nOption279 = read(PropBarcodeReserved279);
    m_nOption280 = read(PropBarcodeReserved280);
    m_nOption281 = read(PropBarcodeReserved281);
    m_nHanXinLevel = read(PropHanXinLevel);
    m_nOption283 = read(PropBarcodeReserved283);
    m_strOptionText = GetObjectProperty(PropBarcodeReservedText);
    m_nHanXinVersion = read(PropHanXinVersion);
    m_nItf14BearerType = read(PropItf14BearerType);
    m_nItf14BearerThickness = readOr(PropItf14BearerThickness, 4);
    m_nItf14QuietZone = readOr(PropItf14QuietZone, 10);
    m_nItf14CheckDigit = read(PropItf14CheckDigit);
    m_nDataBarType = read(PropDataBarType);
    m_nDataBarSeparator = readOr(PropDataBarSeparator, 1);
    m_nDataBarSegments = readOr(PropDataBarSegments, 11);
    m_nDataBarStrict = read(PropDataBarStrict);
}

// The stored form is a plain sequence without names or tags for the fields, so the writing and
// reading lists must match in order and count. A field added to one list alone shifts everything
// read after it.
void CDrawBarcode::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Must come before the base class writes, so that the properties hold the current option
        // values by then.
        StoreOptionProperties();
        CDrawObj::Serialize(ar);
        for (int32_t v : {m_nSymbology, m_nModuleWidth, m_nTextCharGap, m_nReserved1, m_nReservedRatio, m_nRatio,
                          m_nReserved2, m_nBarHeight, m_nPlacement, m_nAlignment, m_nReserved3, m_nVerticalOffset,
                          m_nHorizontalOffset, m_bTemplate})
            ar.WriteInt(v);
        ar << m_strTemplate;
        StoreFontFields(ar);
        for (int32_t v :
             {static_cast<int32_t>(m_crSecondColor), m_nCheckOption, m_bStartStopShown, m_bFullAscii, m_nCodeSet, m_bEan128, m_nCodabarStart,
              m_nCodabarStop, m_nPdfColumns, m_nPdfRows, m_nPdfLevel, m_bPdfTruncated, m_nQrLevel, m_nReserved5,
              m_nReserved6, m_nAddOnKind})
            ar.WriteInt(v);
        return;
    }
    // The base part comes first, as it was written; it also has to be in place before
    // LoadOptionProperties asks for the properties.
    CDrawObj::Serialize(ar);
    for (int32_t* f : {&m_nSymbology, &m_nModuleWidth, &m_nTextCharGap, &m_nReserved1, &m_nReservedRatio, &m_nRatio,
                       &m_nReserved2, &m_nBarHeight, &m_nPlacement, &m_nAlignment, &m_nReserved3,
                       &m_nVerticalOffset, &m_nHorizontalOffset, &m_bTemplate})
        *f = ar.ReadInt();
    ar >> m_strTemplate;
    LoadFontFields(ar);
    // The colour is unsigned while the list reads signed 32-bit values, so it passes through a
    // local and is cast back below.
    int32_t secondColour = 0;
    for (int32_t* f : {&secondColour, &m_nCheckOption,
                       &m_bStartStopShown, &m_bFullAscii, &m_nCodeSet, &m_bEan128, &m_nCodabarStart,
                       &m_nCodabarStop, &m_nPdfColumns, &m_nPdfRows, &m_nPdfLevel, &m_bPdfTruncated, &m_nQrLevel,
                       &m_nReserved5, &m_nReserved6, &m_nAddOnKind})
        *f = ar.ReadInt();
    m_crSecondColor = static_cast<COLORREF>(secondColour);
    // Runs once the fixed fields are read and before anything computes with them. If it throws,
    // the object is left partly loaded and should not be used.
    CheckLoadedFields();
    LoadOptionProperties();
    // The bitmap is not part of the stored form. Dropping it keeps a symbol built from earlier
    // field values from being shown with the loaded ones; it stays empty until the symbol is built
    // again.
    m_symbol = MonoBitmap();
    m_nSymbolOffset = 0;
}

// Limits the lengths that later go into unit conversions and rectangle arithmetic. The string
// passed along names the field concerned.
void CDrawBarcode::CheckLoadedFields() const
{
    CheckStoredLength(m_nModuleWidth, "barcode module width");
    CheckStoredLength(m_nBarHeight, "barcode bar height");
    CheckStoredLength(m_nVerticalOffset, "barcode text offset");
    CheckStoredLength(m_nHorizontalOffset, "barcode text offset");
    CheckStoredLength(m_nTextCharGap, "barcode character gap");
    // Both signs are accepted up to the limit: -100000 passes, 100001 and -100001 are refused.
    if (m_nSize > kMaxStoredTextSize || m_nSize < -kMaxStoredTextSize)
        throw ArchiveError(ArchiveError::badData,
                           MxFormat("barcode text size %d out of range", static_cast<int>(m_nSize)));
}

// ---- Copy and compare ----

CDrawObj* CDrawBarcode::Clone(CMXDoc* doc) const
{
    auto* o = new CDrawBarcode(m_position);
    o->CopyFrom(*this);
    // The copy is complete before the document receives it. Without a document nothing here keeps
    // the object, so the caller has to hold on to the returned pointer.
    if (doc)
        doc->AddObject(o);
    return o;
}

// Copies the base part first. When the other object is not a barcode, the copy ends there and the
// barcode fields keep their values. The document pointer is not among the fields listed here.
void CDrawBarcode::CopyFrom(const CDrawObj& other)
{
    if (&other == this)
        return;
    CDrawObj::CopyFrom(other);
    const auto* o = dynamic_cast<const CDrawBarcode*>(&other);
    if (!o)
        return;
    m_nSymbology = o->m_nSymbology;
    m_nModuleWidth = o->m_nModuleWidth;
    m_nTextCharGap = o->m_nTextCharGap;
    m_nReserved1 = o->m_nReserved1;
    m_nReservedRatio = o->m_nReservedRatio;
    m_nRatio = o->m_nRatio;
    m_nReserved2 = o->m_nReserved2;
    m_nBarHeight = o->m_nBarHeight;
    m_nPlacement = o->m_nPlacement;
    m_nAlignment = o->m_nAlignment;
    m_nReserved3 = o->m_nReserved3;
    m_nVerticalOffset = o->m_nVerticalOffset;
    m_nHorizontalOffset = o->m_nHorizontalOffset;
    m_bTemplate = o->m_bTemplate;
    m_strTemplate = o->m_strTemplate;
    // Assigns only the ObjectFont part of the other object, which brings over the text font fields
    // in one step.
    static_cast<ObjectFont&>(*this) = *o;
    m_crSecondColor = o->m_crSecondColor;
    m_nCheckOption = o->m_nCheckOption;
    m_bStartStopShown = o->m_bStartStopShown;
    m_bFullAscii = o->m_bFullAscii;
    m_nCodeSet = o->m_nCodeSet;
    m_bEan128 = o->m_bEan128;
    m_nCodabarStart = o->m_nCodabarStart;
    m_nCodabarStop = o->m_nCodabarStop;
    m_nPdfColumns = o->m_nPdfColumns;
    m_nPdfRows = o->m_nPdfRows;
    m_nPdfLevel = o->m_nPdfLevel;
    m_bPdfTruncated = o->m_bPdfTruncated;
    m_nQrLevel = o->m_nQrLevel;
    m_nReserved5 = o->m_nReserved5;
    m_nReserved6 = o->m_nReserved6;
    m_nAddOnKind = o->m_nAddOnKind;
    m_nSymbolOffset = o->m_nSymbolOffset;
    m_nOption279 = o->m_nOption279;
    m_nOption280 = o->m_nOption280;
    m_nOption281 = o->m_nOption281;
    m_nHanXinLevel = o->m_nHanXinLevel;
    m_nOption283 = o->m_nOption283;
    m_strOptionText = o->m_strOptionText;
    m_nHanXinVersion = o->m_nHanXinVersion;
    m_nItf14BearerType = o->m_nItf14BearerType;
    m_nItf14BearerThickness = o->m_nItf14BearerThickness;
    m_nItf14QuietZone = o->m_nItf14QuietZone;
    m_nItf14CheckDigit = o->m_nItf14CheckDigit;
    m_nDataBarType = o->m_nDataBarType;
    m_nDataBarSeparator = o->m_nDataBarSeparator;
    m_nDataBarSegments = o->m_nDataBarSegments;
    m_nDataBarStrict = o->m_nDataBarStrict;
    // A copy of its own: the pixels are the other's, the bitmap is not.
    m_symbol = o->m_symbol;
}

// Compares the fields that CopyFrom copies, except the cached bitmap, which follows from the
// fields and the data. A new field missing here would make two different barcodes count as equal.
bool CDrawBarcode::IsEqual(const CDrawObj& other) const
{
    if (&other == this)
        return true;
    const auto* o = dynamic_cast<const CDrawBarcode*>(&other);
    if (!o || !CDrawObj::IsEqual(other))
        return false;
    return m_nSymbology == o->m_nSymbology && m_nModuleWidth == o->m_nModuleWidth &&
           m_nTextCharGap == o->m_nTextCharGap && m_nReserved1 == o->m_nReserved1 &&
           m_nReservedRatio == o->m_nReservedRatio && m_nRatio == o->m_nRatio && m_nReserved2 == o->m_nReserved2 &&
           m_nBarHeight == o->m_nBarHeight && m_nPlacement == o->m_nPlacement && m_nAlignment == o->m_nAlignment &&
           m_nReserved3 == o->m_nReserved3 && m_nVerticalOffset == o->m_nVerticalOffset &&
           m_nHorizontalOffset == o->m_nHorizontalOffset && m_bTemplate == o->m_bTemplate &&
           m_strTemplate == o->m_strTemplate && static_cast<const ObjectFont&>(*this) == *o &&
           m_crSecondColor == o->m_crSecondColor && m_nCheckOption == o->m_nCheckOption &&
           m_bStartStopShown == o->m_bStartStopShown && m_bFullAscii == o->m_bFullAscii &&
           m_nCodeSet == o->m_nCodeSet && m_bEan128 == o->m_bEan128 && m_nCodabarStart == o->m_nCodabarStart &&
           m_nCodabarStop == o->m_nCodabarStop && m_nPdfColumns == o->m_nPdfColumns &&
           m_nPdfRows == o->m_nPdfRows && m_nPdfLevel == o->m_nPdfLevel && m_bPdfTruncated == o->m_bPdfTruncated &&
           m_nQrLevel == o->m_nQrLevel && m_nReserved5 == o->m_nReserved5 && m_nReserved6 == o->m_nReserved6 &&
           m_nAddOnKind == o->m_nAddOnKind && m_nSymbolOffset == o->m_nSymbolOffset &&
           m_nOption279 == o->m_nOption279 && m_nOption280 == o->m_nOption280 &&
           m_nOption281 == o->m_nOption281 && m_nHanXinLevel == o->m_nHanXinLevel &&
           m_nOption283 == o->m_nOption283 && m_strOptionText == o->m_strOptionText &&
           m_nHanXinVersion == o->m_nHanXinVersion && m_nItf14BearerType == o->m_nItf14BearerType &&
           m_nItf14BearerThickness == o->m_nItf14BearerThickness && m_nItf14QuietZone == o->m_nItf14QuietZone &&
           m_nItf14CheckDigit == o->m_nItf14CheckDigit && m_nDataBarType == o->m_nDataBarType &&
           m_nDataBarSeparator == o->m_nDataBarSeparator && m_nDataBarSegments == o->m_nDataBarSegments &&
           m_nDataBarStrict == o->m_nDataBarStrict;
}

// ---- Simple answers ----

int CDrawBarcode::LabelDpiX() const
{
    return ResolutionX(m_pDocument);
}

int CDrawBarcode::LabelDpiY() const
{
    return ResolutionY(m_pDocument);
}

// Returns 0 both without a document and when the driver names no limit, so callers must read 0 as
// unlimited and not as a width.
int CDrawBarcode::MaxModuleDots() const
{
    if (!m_pDocument)
        return 0;
    const int limit = m_pDocument->GetDriverCapability(CapMaxModuleWidth, m_nSymbology);
    return limit > 0 ? limit : 0;
}

bool CDrawBarcode::IsTwoDimensional() const
{
    return IsTwoDimensionalSymbology(m_nSymbology);
}

int CDrawBarcode::GetStatusIcon() const
{
    // The special icon concerns text above or below the bars, spread over the full width, on a
    // label that does not print through GDI. Even then it appears only if the font is found and is
    // a device font; otherwise the base class decides.
    if ((m_nPlacement != PlacementAbove && m_nPlacement != PlacementBelow) || m_nAlignment != AlignFull ||
        !m_pDocument || m_pDocument->GetLabelFormat().PrintsThroughGdi())
        return CDrawObj::GetStatusIcon();
    const FontEntry* entry = m_pDocument->GetFontCatalog().FindFont(m_strFace);
    if (entry && entry->IsDeviceFont())
        return 2;
    return CDrawObj::GetStatusIcon();
}

bool CDrawBarcode::HasHumanReadableText() const
{
    return !IsTwoDimensional();
}

// True when the bar height is not a free choice: 2D kinds, stacked DataBar, and DataBar of
// whatever type once strictness is 1.
bool CDrawBarcode::HeightFromSymbol() const
{
    if (IsTwoDimensional())
        return true;
    if (m_nSymbology != Sym::DataBar)
        return false;
    return m_nDataBarType == DataBarStacked || m_nDataBarStrict == 1;
}

// Result in 1/100 mm. Outside strict DataBar the floor is 100, that is 1 mm; strict DataBar needs
// a number of modules that depends on its type.
int CDrawBarcode::GetMinimumBarHeight(int moduleWidth) const
{
    if (m_nSymbology != Sym::DataBar || m_nDataBarStrict != 1)
        return 100;
    int modules = 0;
    switch (m_nDataBarType) {
    case DataBarOmnidirectional:
        modules = 33;
        break;
    case DataBarTruncated:
    case DataBarStacked:
        modules = 13;
        break;
    case DataBarStackedOmnidirectional:
        modules = 69;
        break;
    case DataBarLimited:
        modules = 10;
        break;
    case DataBarExpanded:
        modules = 34;
        break;
    case DataBarExpandedStacked:
        modules = 71;
        break;
    default:
        return 100;
    }
    // Converts the module from 1/100000 inch to 1/100 mm and rounds before multiplying. A width of
    // 1000 gives 25, so an omnidirectional symbol needs 25 * 33 = 825, or 8.25 mm.
    return MulDiv(moduleWidth, 25402, 1000000) * modules;
}

// Called when the bar height changed but the module did not. Bitmaps holding digits or stacked
// rows are built anew for the new height; for the other kinds the cached bitmap is left as it is.
void CDrawBarcode::RebuildForHeight()
{
    const bool eanWithText = IsEanUpc(m_nSymbology) && m_nPlacement != PlacementNone;
    const bool stackedDataBar = m_nSymbology == Sym::DataBar &&
                                (m_nDataBarType == DataBarStacked || m_nDataBarType == DataBarStackedOmnidirectional ||
                                 m_nDataBarType == DataBarExpandedStacked);
    if (eanWithText || stackedDataBar)
        RebuildSymbol();
}

// Gives the kind number that driver questions expect: an EAN-13 with an add-on answers 99, without
// one its own number. The symbol engine is still called with m_nSymbology, never with 99.
int CDrawBarcode::GetEffectiveSymbology() const
{
    if (IsEanUpc(m_nSymbology) && m_nAddOnKind != 0)
        return kKindEanWithAddOn;
    return m_nSymbology;
}

void CDrawBarcode::Rotate(int turns, int cx, int cy, const CRect* bounds)
{
    CDrawObj::Rotate(turns, cx, cy, bounds);
    // Has to follow the base call, so that the refresh sees the object already turned.
    Refresh();
}

// ---- Symbols ----

MonoBitmap CDrawBarcode::MakeBarcodeSymbol(const std::string& text, int resolution, int, int rotation,
                                           int barHeight, int moduleWidth) const
{
    // The text must already be normalised, as GetDataText returns it; nothing here prepares it.
    // The unnamed integer parameter has no effect on the result.
    const SymbolParams p = GetSymbolParams(resolution, rotation, barHeight, moduleWidth);
    const char* data = text.c_str();
    // The 2D engines get the length, so their data may contain zero bytes. The linear ones receive
    // only the pointer and have to rely on the terminating zero.
    const int length = static_cast<int>(text.size());
    switch (m_nSymbology) {
    case Sym::Code39:
    case Sym::Interleaved2of5:
    case Sym::Code93:
    case Sym::Codabar:
    case Sym::Industrial2of5:
    case Sym::Matrix2of5:
    case Sym::ChinaPost:
        return barcode::MakeLinearBitmap(m_nSymbology, data, p.module, 0, p.wide, p.height, p.rotation, p.mirror, 0,
                                         nullptr);
    case Sym::Code128:
        return barcode::MakeCode128Bitmap(GetDataOptions().Code128Charset(), data, p.module, 0, p.height, p.rotation,
                                          p.mirror, 0, nullptr);
    case Sym::Ean13:
    case Sym::UpcA:
    case Sym::Ean8:
    case Sym::UpcE:
        // The one call that passes the text mode: the digits of these kinds belong to the bitmap,
        // while the readable text of the other linear kinds is kept apart from it.
        return barcode::MakeEanUpcAddOnBitmap(m_nSymbology, data, m_nAddOnKind, p.module, 0, p.height, p.rotation,
                                              p.mirror, p.textMode, nullptr);
    case Sym::Pdf417:
        // The stored PDF417 level is one higher than the engine's, so a stored 3 is passed as 2
        // and a stored 0 as -1.
        return barcode::MakePdf417Bitmap(data, length, m_nPdfRows, m_nPdfColumns, m_nPdfLevel - 1, p.rotation,
                                         p.mirror, p.module, p.wide, m_bPdfTruncated, 0, nullptr);
    case Sym::QrCode:
        return barcode::MakeQrBitmap(data, length, m_nQrLevel, p.module, p.rotation, p.mirror, 0, nullptr);
    case Sym::DataMatrix:
        return barcode::MakeDataMatrixBitmap(data, length, 0, p.module, p.rotation, p.mirror, 0, nullptr);
    case Sym::MaxiCode:
        return barcode::MakeMaxiCodeBitmap(data, length, 0, p.module, p.rotation, p.mirror, 0, nullptr);
    case Sym::HanXin:
        // Here the shift goes the other way: the stored Han Xin level is one lower than the
        // engine's, so 0 is passed as 1.
        return barcode::MakeHanXinBitmap(data, length, m_nHanXinLevel + 1, 0, 0, 0, m_nHanXinVersion, p.module,
                                         p.rotation, p.mirror, 0, nullptr);
    case Sym::Itf14:
        return barcode::MakeItf14Bitmap(data, p.module, 0, p.wide, p.height, m_nItf14BearerType,
                                        m_nItf14BearerThickness, m_nItf14QuietZone, p.rotation, p.mirror, 0,
                                        nullptr);
    case Sym::DataBar:
        return barcode::MakeDataBarBitmap(data, p.module, 0, p.height, DataBarOptions(*this), p.rotation, p.mirror, 0,
                                          nullptr);
    default:
        // An unknown kind yields an empty bitmap rather than an error, so callers must cope with a
        // symbol that has no pixels.
        return MonoBitmap();
    }
}

// Mirrors MakeBarcodeSymbol case by case without building pixels. A parameter changed in one
// switch must be changed in the other, or the measured size no longer fits the bitmap. Mirroring
// is left out because it does not alter the size.
CSize CDrawBarcode::MeasureBarcodeSymbol(const std::string& text, int resolution, int, int rotation, int barHeight,
                                         int moduleWidth) const
{
    const SymbolParams p = GetSymbolParams(resolution, rotation, barHeight, moduleWidth);
    const char* data = text.c_str();
    const int length = static_cast<int>(text.size());
    barcode::BitmapSize size;
    switch (m_nSymbology) {
    case Sym::Code39:
    case Sym::Interleaved2of5:
    case Sym::Code93:
    case Sym::Codabar:
    case Sym::Industrial2of5:
    case Sym::Matrix2of5:
    case Sym::ChinaPost:
        barcode::MeasureLinearBitmap(&size, m_nSymbology, data, p.module, 0, p.wide, p.height, p.rotation, 0,
                                     nullptr);
        break;
    case Sym::Code128:
        barcode::MeasureCode128(&size, GetDataOptions().Code128Charset(), data, p.module, 0, p.height, p.rotation, 0,
                                nullptr);
        break;
    case Sym::Ean13:
    case Sym::UpcA:
    case Sym::Ean8:
    case Sym::UpcE:
        barcode::MeasureEanUpcAddOn(&size, m_nSymbology, data, m_nAddOnKind, p.module, 0, p.height, p.rotation,
                                    p.textMode, nullptr);
        break;
    case Sym::Pdf417:
        barcode::MeasurePdf417(&size, data, length, m_nPdfRows, m_nPdfColumns, m_nPdfLevel - 1, p.rotation, p.module,
                               p.wide, m_bPdfTruncated, nullptr);
        break;
    case Sym::QrCode:
        barcode::MeasureQr(&size, data, length, m_nQrLevel, p.module, p.rotation, nullptr);
        break;
    case Sym::DataMatrix:
        barcode::MeasureDataMatrix(&size, data, length, 0, p.module, p.rotation, nullptr);
        break;
    case Sym::MaxiCode:
        barcode::MeasureMaxiCode(&size, data, length, 0, p.module, p.rotation, 0, nullptr);
        break;
    case Sym::HanXin:
        barcode::MeasureHanXin(&size, data, length, m_nHanXinLevel + 1, 0, 0, 0, m_nHanXinVersion, p.module,
                               p.rotation, 0, nullptr);
        break;
    case Sym::Itf14:
        barcode::MeasureItf14(&size, data, p.module, 0, p.wide, p.height, m_nItf14BearerType,
                              m_nItf14BearerThickness, m_nItf14QuietZone, p.rotation, 0, nullptr);
        break;
    case Sym::DataBar:
        barcode::MeasureDataBar(&size, data, p.module, 0, p.height, DataBarOptions(*this), p.rotation, 0, nullptr);
        break;
    default:
        break;
    }
    return CSize(size.width, size.height);
}

void CDrawBarcode::RebuildSymbol()
{
    // Cleared first, so that if fetching the data or building the symbol throws, the object is
    // left without a bitmap instead of with an outdated one.
    m_symbol = MonoBitmap();
    // Resolution 0 and the -1 arguments select the label's resolution and the object's own
    // rotation, height and module width.
    m_symbol = MakeBarcodeSymbol(GetDataText(0), 0, 0, -1, -1, -1);
}

// ---- Data and text ----

BarcodeDataOptions CDrawBarcode::GetDataOptions() const
{
    // Normalising, the readable text and the choice of the Code 128 character set all take their
    // settings from here, which keeps the bars and the text in agreement.
    BarcodeDataOptions o;
    o.symbology = m_nSymbology;
    o.addOnKind = m_nAddOnKind;
    o.codeSet = m_nCodeSet;
    o.ean128 = m_bEan128 != 0;
    o.codabarStart = m_nCodabarStart;
    o.codabarStop = m_nCodabarStop;
    o.checkOption = m_nCheckOption;
    o.startStopShown = m_bStartStopShown != 0;
    // Only the value 1 switches this on, whereas the neighbouring flags accept any value other
    // than 0.
    o.itf14CheckDigit = m_nItf14CheckDigit == 1;
    o.dataBarType = m_nDataBarType;
    return o;
}

std::string CDrawBarcode::NormalizeBarcodeData(const std::string& text) const
{
    return barcodedata::Normalize(GetDataOptions(), text);
}

std::string CDrawBarcode::MakeHumanReadableText(const std::string& prepared) const
{
    // The template is applied last, to the finished readable text, so it affects what people read
    // and never what the bars encode.
    std::string text = barcodedata::HumanReadable(GetDataOptions(), prepared);
    if (m_bTemplate)
        text = ApplyTemplate(m_strTemplate, text);
    return text;
}

std::string CDrawBarcode::GetDataText(int passThrough)
{
    // Overrides the base so that whoever asks for the data gets it ready for encoding. Calling the
    // base version directly would bypass the normalising.
    return NormalizeBarcodeData(CDrawObj::GetDataText(passThrough));
}

std::string CDrawBarcode::GetDataTextAt(const PrintPosition& pos, int passThrough)
{
    return NormalizeBarcodeData(CDrawObj::GetDataTextAt(pos, passThrough));
}

std::string CDrawBarcode::GetHumanReadableText()
{
    // Starts from the normalised data and not from the raw text, so the line shows what the symbol
    // really encodes. GetHumanReadableTextAt does the same for a given print position.
    return MakeHumanReadableText(GetDataText(0));
}

std::string CDrawBarcode::GetHumanReadableTextAt(const PrintPosition& pos, int passThrough)
{
    return MakeHumanReadableText(GetDataTextAt(pos, passThrough));
}

bool CDrawBarcode::HasText() const
{
    // An empty face means no separate text. SetDefaultHumanReadableFont clears it for EAN/UPC, so
    // this answers false for them even though their digits appear in the bitmap.
    return HasHumanReadableText() && m_nPlacement != PlacementNone && !m_strFace.empty();
}

LOGFONT CDrawBarcode::GetTextFont(bool turned) const
{
    LOGFONT lf;
    // The height is in 1/100 pt, not in pixels, so the caller has to scale it before creating a
    // font.
    lf.lfHeight = m_nSize;
    lf.lfWidth = m_nWidthStretch;
    lf.lfWeight = (m_nStyle & 1) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (m_nStyle & 2) ? 1 : 0;
    lf.lfUnderline = m_bUnderline ? 1 : 0;
    lf.lfStrikeOut = m_bStrikeOut ? 1 : 0;
    lf.lfCharSet = static_cast<uint8_t>(m_nCharset);
    lf.lfPitchAndFamily = static_cast<uint8_t>(m_nPitchAndFamily);
    lf.SetFaceName(m_strFace);
    // LOGFONT angles are in tenths of a degree: three quarter turns give 2700. With turned false
    // the font stays level whatever the object's rotation.
    const int angle = turned ? (m_nRotation & 3) * 900 : 0;
    lf.lfEscapement = angle;
    lf.lfOrientation = angle;
    return lf;
}

// ---- Printer change and the default text font ----

void CDrawBarcode::OnPrinterChanged(CMXDoc* doc)
{
    CMXDoc* d = doc ? doc : m_pDocument;
    const int xres = ResolutionX(d);
    // Fits the module to the new printer's dots: 1000 at 203 dpi is 2.03, so 2 dots. The minimum
    // of one dot below also keeps the later division by dots valid.
    int dots = MulDiv(m_nModuleWidth, xres, 100000);
    if (dots < 1)
        dots = 1;
    const int limit = d ? d->GetDriverCapability(CapMaxModuleWidth, m_nSymbology) : 0;
    // A module too wide for the printer is cut down to the limit, unlike in MoveHandleTo, where
    // such a width is refused. A limit of 0 means none.
    if (limit > 0 && dots > limit)
        dots = limit;
    // Stores the width that the whole dots really have: 2 dots at 203 dpi become 985 instead of
    // 1000, so later conversions give the same 2 dots again.
    m_nModuleWidth = MulDiv(dots, 100000, xres);
    // Fits the ratio to whole dots as well: 3 dots at ratio 240 make a wide bar of 7 dots, which
    // is stored as 233.
    m_nRatio = MulDiv(MulDiv(dots, m_nRatio, 100), 100, dots);

    if (m_nPlacement == PlacementDefault) {
        // Comes after the module is fitted, because some default text sizes are computed from it.
        // The null argument keeps the current document and the width just set.
        SetDefaultHumanReadableFont(nullptr);
    } else if (m_nPlacement == PlacementAbove || m_nPlacement == PlacementBelow) {
        const FontEntry* entry = d ? d->GetFontCatalog().FindFont(m_strFace) : nullptr;
        // The new printer's catalogue lacks this face. The face name stays, but the width stretch
        // is dropped.
        if (!entry) {
            m_nWidthStretch = 0;
            Refresh();
            return;
        }
        // Fonts that are not TrueType come in certain sizes, so the nearest one is taken; TrueType
        // fonts keep their size.
        if (!entry->IsTrueType())
            m_nSize = entry->NearestSize(m_nSize, d);
    }
    Refresh();
}

// With a document it also sets up the object: it attaches the document and resets the module to
// about 1/100 inch in whole dots, for example 3 dots at 300 dpi. With null it changes the text
// settings alone.
void CDrawBarcode::SetDefaultHumanReadableFont(CMXDoc* doc)
{
    if (doc) {
        const int xres = ResolutionX(doc);
        // Never below one dot, whatever the resolution.
        const int dots = std::max(1, MulDiv(1000, xres, 100000));
        m_nModuleWidth = MulDiv(dots, 100000, xres);
        m_pDocument = doc;
    }
    const int xres = LabelDpiX();
    const int yres = LabelDpiY();
    // A label printed through GDI, or an object without a document, takes the system printer's
    // default font instead of that of a printer language.
    int language = kSystemPrinterLanguage;
    if (m_pDocument && !m_pDocument->GetLabelFormat().PrintsThroughGdi())
        language = m_pDocument->GetLabelFormat().m_nPrinterLanguage;

    switch (m_nSymbology) {
    case Sym::Ean13:
    case Sym::UpcA:
    case Sym::Ean8:
    case Sym::UpcE:
    case Sym::Pdf417:
    case Sym::QrCode:
    case Sym::DataMatrix:
    case Sym::MaxiCode:
    case Sym::HanXin:
        // These kinds have no separate text line, so the face is emptied and the remaining text
        // settings stay untouched.
        m_strFace.clear();
        return;
    default:
        break;
    }

    const PrinterLanguageFacts* facts = GetPrinterLanguageFacts();
    const HumanReadableDefault row = facts ? facts->DefaultHumanReadableFont(language) : HumanReadableDefault{};
    // Without a default font for the language, face, size and alignment keep their previous
    // values.
    if (!row.face)
        return;
    int size = row.size;
    switch (row.sizeRule) {
    // Text size follows the module width: 1000 gives 800, which is 8 pt.
    case HumanReadableSizeRule::ModuleWidth: size = MulDiv(m_nModuleWidth, 8, 10); break;
    // The text is nine modules high, counted in whole dots: 1000 at 300 dpi is 3 dots, so 27 dots,
    // and 27 * 7200 / 300 = 648, or 6.48 pt.
    case HumanReadableSizeRule::NineModules: size = MulDiv(9 * MulDiv(m_nModuleWidth, xres, 100000), 7200, yres); break;
    // The table size is in dots and is turned into 1/100 pt, 7200 to the inch: 20 dots at 200 dpi
    // give 720.
    case HumanReadableSizeRule::Dots: size = MulDiv(row.size, 7200, yres); break;
    case HumanReadableSizeRule::Points: break;
    }
    m_strFace = ApplyPrinterFontMaker(row.face);
    m_nSize = size;
    m_nAlignment = row.alignment;
    m_nVerticalOffset = row.verticalOffset;
    m_bStartStopShown = row.startStopShown;
    // Character set and stretch belong to the previous face, so they are reset along with it.
    m_nCharset = 0;
    m_nWidthStretch = 0;
}

// ---- Resizing by the handles ----

void CDrawBarcode::MoveHandleTo(int handle, int x, int y, unsigned keyFlags, DrawView* view)
{
    if (GetCurrentToolId() == ToolBarcode) {
        // The object is being drawn: the rectangle follows the point, which
        // moves a corner (any handle but the other three corners moves the first).
        CRect r = m_position;
        CDrawObj::ApplyHandleToRect(r, handle == 3 || handle == 5 || handle == 7 ? handle : 1, x, y);
        MoveTo(r, view);
        return;
    }
    if (IsLocked())
        return;

    const CRect old = m_position;
    // Taken before anything changes, since the corner that must stay put is read from it after the
    // symbol has been resized.
    const CRect oldNormal = GetNormalizedPosition();
    CRect r = m_position;
    CDrawObj::ApplyHandleToRect(r, handle, x, y);

    // At an even number of quarter turns the modules lie along the width; at an odd number they
    // lie along the height, and the two sides swap roles.
    const bool alongIsWidth = (m_nRotation & 1) == 0;
    const bool edgeAcrossWidth = handle == 4 || handle == 8;
    const bool edgeAcrossHeight = handle == 2 || handle == 6;
    const bool corner = !edgeAcrossWidth && !edgeAcrossHeight;
    const bool changesWidth = corner || edgeAcrossWidth;
    const bool changesHeight = corner || edgeAcrossHeight;
    // A side along the modules changes the module width, the other side the bar height. On a
    // barcode turned once, dragging handle 4 therefore alters the bar height, and a corner alters
    // both.
    bool wantModule = alongIsWidth ? changesWidth : changesHeight;
    bool wantHeight = alongIsWidth ? changesHeight : changesWidth;
    // Symbols whose height follows the module.
    const bool heightFollowsModule = IsTwoDimensional() || (m_nSymbology == Sym::DataBar &&
                                                            m_nDataBarType == DataBarStacked && m_nDataBarStrict == 1);
    // There is no separate height to change here, so the drag is taken as a wish for another
    // module width.
    if (wantHeight && heightFollowsModule) {
        wantHeight = false;
        wantModule = true;
    }

    const int oldWidth = old.right - old.left, oldHeight = old.bottom - old.top;
    const int newWidth = r.right - r.left, newHeight = r.bottom - r.top;
    const int xres = LabelDpiX();

    int newModule = m_nModuleWidth;
    if (wantModule) {
        int percent = 0;
        if (IsTwoDimensional()) {
            const int byWidth = MulDiv(100, newWidth, oldWidth);
            const int byHeight = MulDiv(100, newHeight, oldHeight);
            // The smaller factor wins, so the symbol stays inside the dragged rectangle: 150
            // percent in width and 120 in height scale the module by 120.
            percent = byHeight < byWidth ? byHeight : byWidth;
        } else {
            percent = alongIsWidth ? MulDiv(100, newWidth, oldWidth) : MulDiv(100, newHeight, oldHeight);
        }
        const int candidate = MulDiv(m_nModuleWidth, percent, 100);
        const int dots = MulDiv(candidate, xres, 100000);
        const int limit = MaxModuleDots();
        // Only whole dots within the printer's limit are accepted; otherwise the old width stays.
        // At 600 dpi, 1000 scaled by 130 percent is 1300, which rounds to 8 dots and is stored as
        // 1333. A drag too small to reach another dot count has no effect on a width already
        // fitted to dots.
        if (dots >= 1 && (limit == 0 || dots <= limit))
            newModule = MulDiv(dots, 100000, xres);
    }
    const bool moduleChanged = newModule != m_nModuleWidth;

    int newBarHeight = m_nBarHeight;
    if (wantHeight) {
        const int oldAcross = alongIsWidth ? oldHeight : oldWidth;
        const int newAcross = alongIsWidth ? newHeight : newWidth;
        // The rectangle and the bar height share one unit, so the change in size is added
        // directly. 64-bit arithmetic keeps extreme coordinates from overflowing before the range
        // check.
        const int64_t height = int64_t(m_nBarHeight) + (int64_t(newAcross) - oldAcross);
        // The minimum is worked out for the new module width, since strict DataBar needs taller
        // bars when its modules grow. A height outside the range is ignored, not clamped.
        if (height != m_nBarHeight && height >= GetMinimumBarHeight(newModule) && height <= kMaxStoredLength)
            newBarHeight = static_cast<int>(height);
    }
    const bool heightChanged = newBarHeight != m_nBarHeight;

    if (moduleChanged) {
        // The old area is invalidated before the fields change and the new area at the end, so
        // that no remains of the former symbol stay on screen.
        InvalidateThrough(view);
        m_nModuleWidth = newModule;
        m_nBarHeight = newBarHeight;
        // The dragged rectangle is only a starting point: whole dots rarely match it exactly, so
        // the position is corrected after the refresh.
        m_position = r;
        Refresh();
        const CPoint keep = KeptCorner(oldNormal, handle);
        const CPoint now = KeptCorner(GetNormalizedPosition(), handle);
        m_position.NormalizeRect();
        // Moves the result back so that the corner opposite the handle stands still. If it was at
        // (100, 500) and is now at (100, 480), the object moves by (0, 20).
        m_position.OffsetRect(keep.x - now.x, keep.y - now.y);
        InvalidateThrough(view);
    } else if (heightChanged) {
        m_nBarHeight = newBarHeight;
        // The module is unchanged here, so a rebuild is needed only for the kinds RebuildForHeight
        // picks out. If neither value changed, the drag leaves the object as it was.
        RebuildForHeight();
        MoveTo(r, view);
    }
}
