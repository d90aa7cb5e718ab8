/*
 * Finds and creates the driver of a printer language by its id and gives those drivers their
 * common ground. CLanguageDriver runs a row of labels: it copies and resolves a print position per
 * label, has the label's objects emitted, and opens each barcode or text as a field record that
 * the concrete driver's WriteBarcode or WriteText turns into commands. The language's table row,
 * fixed in the constructor, decides capabilities, placement and anchor corner. The free functions
 * convert lengths to dots, translate Code 128 control strings, read DEVMODE fields within their
 * bounds and convert command bytes to and from a readable notation.
 */
#include "drivers/driverfamily.h"

#include "barcode/engine.h"
#include "drivers/dpl/dpl.h"
#include "drivers/epl/epl.h"
#include "drivers/eplargox/eplargox.h"
#include "drivers/eplpostek/eplpostek.h"
#include "drivers/escraster/escraster.h"
#include "drivers/ezpl/ezpl.h"
#include "drivers/ipl/ipl.h"
#include "drivers/null/nulldriver.h"
#include "drivers/sbpl/sbpl.h"
#include "drivers/tpcl/tpcl.h"
#include "drivers/tspl/tspl.h"
#include "drivers/zpl/zpl.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/drawobj.h"
#include "model/drawtext.h"
#include "model/fontcatalog.h"
#include "model/labelformat.h"
#include "model/variable.h"
#include "platform/numbers.h"

#include <algorithm>

namespace {

// Returns -1 for a character that is no hex digit, which the decoder also uses for one missing at
// the end of the string.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The drivers of this library, one line per folder.
const LanguageDriverEntry* const kDrivers[] = {
    &kZplDriver,
    &kEplDriver,
    &kEplArgoxDriver,
    &kEplPostekDriver,
    &kEscRasterDriver,
    &kNullDriver,
    &kTsplDriver,
    &kTsplDeviceDriver,
    &kSbplDriver,
    &kSbplFarsDriver,
    &kIplDriver,
    &kEzplDriver,
    &kTpclDriver,
    &kDplDevice2Driver,
    &kDplDevice4Driver,
    &kDplDevice16Driver,
    &kDplFormatDriver,
    &kDplArgoxDriver,
};

// A plain search in which the first entry with the id wins, so a second entry for the same id
// would never be reached.
const LanguageDriverEntry* FindDriver(int languageId)
{
    for (const LanguageDriverEntry* entry : kDrivers)
        if (entry->language == languageId)
            return entry;
    return nullptr;
}

// An empty row for a driver made for an id the table does not know.
const PrinterLanguageRow kUnknownLanguage{};

}  // namespace

// ---------------------------------------------------------------------------
// Factory

void RegisterLanguageDrivers()
{
    // The static's initializer runs once, even with several threads calling, so repeated calls
    // register nothing twice.
    static const bool registered = [] {
        for (const LanguageDriverEntry* entry : kDrivers)
            RegisterLanguageDriver(entry->language, entry->make);
        return true;
    }();
    (void)registered;
}

// Looks in kDrivers itself, so it works whether or not RegisterLanguageDrivers has run. The caller
// owns the new driver; an unknown id gives null.
CPrnDriver* CreateLanguageDriver(CMXDoc& doc, int languageId)
{
    const LanguageDriverEntry* entry = FindDriver(languageId);
    return entry ? entry->make(doc) : nullptr;
}

bool HasLanguageDriver(int languageId)
{
    return FindDriver(languageId) != nullptr;
}

// ---------------------------------------------------------------------------
// Notation

std::optional<std::string> DecodeCommandNotation(const std::string& quoted)
{
    std::string out;
    // Escapes only shrink when decoded, so the input length is enough room.
    out.reserve(quoted.size());
    for (size_t i = 0; i < quoted.size(); ++i) {
        const char c = quoted[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        // A lone backslash at the end makes the whole string invalid; no partial result is
        // returned.
        if (++i >= quoted.size())
            return std::nullopt;
        switch (quoted[i]) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'x': {
            // Exactly two digits are taken, unlike in C: \x0245 is the byte 2 followed by the text
            // 45. The length is tested before each digit is read.
            const int hi = i + 1 < quoted.size() ? HexDigit(quoted[i + 1]) : -1;
            const int lo = i + 2 < quoted.size() ? HexDigit(quoted[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                return std::nullopt;
            out += char(hi * 16 + lo);
            // Stops on the second digit; the loop's own step then moves past it.
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

// The inverse of DecodeCommandNotation: it writes only escapes that function accepts, so decoding
// the result gives the same bytes back.
std::string EncodeCommandNotation(const std::string& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative and index outside kHex below.
        // As unsigned, 0xFF becomes \xFF.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c >= 0x20 && c < 0x7F) {
                out += char(c);
            } else {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Lengths and points

int LengthToDots(int length, int dpi)
{
    // Lengths are in 0.01 mm, and dpi times 10 over 25402 is the dots per unit: 2540 at 203 dpi
    // comes to just under 203 dots before rounding. The factor is formed in 64 bits and saturated.
    return MulDiv(length, SaturateToInt(int64_t(dpi) * 10), 25402);
}

void LengthPairToDots(CPoint& lengths, const CLabelFormat& format)
{
    // Each axis has its own resolution, so the two lengths must not be swapped.
    lengths.x = LengthToDots(lengths.x, format.m_nResolutionX);
    lengths.y = LengthToDots(lengths.y, format.m_nResolutionY);
}

void PlacePrinterPoint(CPoint& point, int column, const CLabelFormat& format, PlacementRule rule)
{
    // The point is already in dots, while the offset is summed in 0.01 mm and converted once, so
    // rounding does not build up from column to column. With offset 100, width 5000 and gap 300,
    // column 2 lies at 100 + 2 * 5300 = 10700. Column 0 and negative columns add nothing.
    int64_t x = format.m_nOffsetX;
    if (rule == PlaceByOffsetAndMargin)
        x += format.m_nLeftMargin;
    if (column > 0)
        x += int64_t(column) * (int64_t(format.m_nLabelWidth) + format.m_nHGap);
    CPoint offset(SaturateToInt(x), format.m_nOffsetY);
    LengthPairToDots(offset, format);
    point.x = SaturateToInt(int64_t(point.x) + offset.x);
    point.y = SaturateToInt(int64_t(point.y) + offset.y);
}

CPoint AnchorPoint(AnchorRule rule, int left, int top, int right, int bottom, int rotation)
{
    // For a box from (10, 20) to (110, 70), rotation 1 gives (10, 70), 2 gives (110, 70) and 3
    // gives (110, 20). Rotation 0, unknown rotations and other rules give the top left corner.
    if (rule == AnchorByRotation) {
        switch (rotation) {
        case 1: return CPoint(left, bottom);
        case 2: return CPoint(right, bottom);
        case 3: return CPoint(right, top);
        default: break;
        }
    }
    return CPoint(left, top);
}

// ---------------------------------------------------------------------------
// Code 128

std::string WalkCode128Control(const std::string& control, const Code128Notation& n)
{
    std::string out;
    if (control.size() >= 2 && control[0] == '^') {
        switch (control[1]) {
        case 'A': out += n.startA; break;
        case 'B': out += n.startB; break;
        case 'C': out += n.startC; break;
        default: break;
        }
    }
    // The first two characters are the start code and are skipped here, so the control string must
    // begin with them: "^BAB^1" becomes startB, "AB" and fnc1.
    for (size_t i = 2; i < control.size(); ++i) {
        const char c = control[i];
        if (c == '^') {
            // A caret with nothing after it is dropped, as is one followed by an unknown letter.
            if (++i >= control.size())
                break;
            switch (control[i]) {
            case '1': out += n.fnc1; break;
            case '2': out += n.fnc2; break;
            case '3': out += n.fnc3; break;
            case 'A': out += n.codeA; break;
            case 'B': out += n.codeB; break;
            case 'C': out += n.codeC; break;
            case 'S': out += n.shift; break;
            case '^': out += n.caret; break;
            default: break;
            }
            continue;
        }
        // The literal hook may take a character over: when it returns true, whatever it appended
        // stands, which can be nothing. Without a hook, or on false, the character is copied.
        if (!n.literal || !n.literal(c, out))
            out += c;
    }
    return out;
}

std::string TranslateCode128Data(const std::string& data, int charset, const Code128Notation& notation)
{
    std::optional<std::string> control = barcode::ConvertCode128Text(data.c_str(), charset);
    // Data that cannot be converted and data that converts to nothing both end as an empty string,
    // so callers cannot tell them apart.
    if (!control || control->empty())
        return std::string();
    return WalkCode128Control(*control, notation);
}

// ---------------------------------------------------------------------------
// DEVMODE fields

DevModeFieldReader::DevModeFieldReader(const DevModeBlock* block) : m_pBlock(block)
{
    if (!HasBlock() || m_pBlock->size() < DevModeBlock::kMinHeader)
        return;
    // The private part starts after the public size and ends at the declared length or the real
    // end of the block, whichever is nearer: size 220 with 1000 extra bytes in a block of 1100
    // ends at 1100, not 1220.
    m_nBegin = m_pBlock->Size();
    const size_t declared = m_nBegin + m_pBlock->DriverExtra();
    m_nEnd = std::min(declared, m_pBlock->size());
}

uint16_t DevModeFieldReader::SpecVersion() const { return HasBlock() ? m_pBlock->SpecVersion() : 0; }
uint16_t DevModeFieldReader::DriverVersion() const { return HasBlock() ? m_pBlock->DriverVersion() : 0; }
uint16_t DevModeFieldReader::DriverExtra() const { return HasBlock() ? m_pBlock->DriverExtra() : 0; }

bool DevModeFieldReader::Holds(size_t offset, size_t width) const
{
    // The offset is checked against the end before the subtraction, which would otherwise wrap,
    // being unsigned. With a range of 220 to 1220, four bytes fit at 1216 but not at 1217. Offsets
    // count from the start of the whole block, and the public part is refused.
    return m_nEnd > m_nBegin && offset >= m_nBegin && offset <= m_nEnd && width <= m_nEnd - offset;
}

std::optional<uint8_t> DevModeFieldReader::Byte(size_t offset) const
{
    if (!Holds(offset, 1))
        return std::nullopt;
    return m_pBlock->GetByte(offset);
}

std::optional<int16_t> DevModeFieldReader::Short(size_t offset) const
{
    if (!Holds(offset, 2))
        return std::nullopt;
    return m_pBlock->GetShort(offset);
}

std::optional<int32_t> DevModeFieldReader::Long(size_t offset) const
{
    if (!Holds(offset, 4))
        return std::nullopt;
    // The four bytes are taken as signed, so 0xFFFFFFFF reads as -1.
    return static_cast<int32_t>(m_pBlock->GetDword(offset));
}

// ---------------------------------------------------------------------------
// Text fields

std::optional<TextFieldFont> GetTextFieldFont(const CDrawObj& object)
{
    // Only text and barcode objects carry a font; for others the empty result makes OpenTextField
    // give up.
    if (const auto* text = dynamic_cast<const CDrawText*>(&object))
        return TextFieldFont{text->m_strFace, text->m_nSize, text->m_nWidthStretch};
    if (const auto* code = dynamic_cast<const CDrawBarcode*>(&object))
        return TextFieldFont{code->m_strFace, code->m_nSize, code->m_nWidthStretch};
    return std::nullopt;
}

int ObjectPrinterIncrement(const CDrawObj& object, int counterStep)
{
    const std::vector<CVariable*>& vars = object.GetVariables();
    // The last variable alone decides the step; an object without variables, or with a null one
    // last, does not count.
    if (vars.empty() || !vars.back())
        return 0;
    return vars.back()->GetPrinterIncrement(counterStep);
}

// ---------------------------------------------------------------------------
// The driver base of a command language

CLanguageDriver::CLanguageDriver(CMXDoc* doc, int languageId) : CPrnDriver(doc)
{
    const PrinterLanguageRow* row = FindPrinterLanguage(languageId);
    // m_pRow is never null after this, and the methods below use it without a test.
    m_pRow = row ? row : &kUnknownLanguage;
}

int CLanguageDriver::GetCapability(int capability, int kind)
{
    for (const CapabilityAnswer& answer : m_pRow->capabilities) {
        if (answer.capability != capability)
            continue;
        // This marker stands for an answer that depends on the label format: a tenth of the
        // horizontal resolution, so 300 dpi gives 30, and 0 when no format is set.
        if (answer.value == kAnswerByResolution)
            return MulDiv(100, m_pLabelFormat ? m_pLabelFormat->m_nResolutionX : 0, 1000);
        return answer.value;
    }
    return CPrnDriver::GetCapability(capability, kind);
}

void CLanguageDriver::ToPrinterPoint(CPoint& point, int column)
{
    // Without a label format the point is not shifted, but it is still converted to the language's
    // units.
    if (m_pLabelFormat)
        PlacePrinterPoint(point, column, *m_pLabelFormat, m_pRow->placement);
    DotsToCommandUnits(point);
}

void CLanguageDriver::LengthToCommandUnits(CPoint& lengths)
{
    if (m_pLabelFormat)
        LengthPairToDots(lengths, *m_pLabelFormat);
}

CPoint& CLanguageDriver::GetAnchorPoint(CPoint& out, int left, int top, int right, int bottom, int rotation)
{
    out = AnchorPoint(m_pRow->anchor, left, top, right, bottom, rotation);
    return out;
}

int CLanguageDriver::PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                               int rowMode)
{
    BeginRow(channel);
    for (int i = 0; i < labels && first; ++i) {
        // Each label starts from a fresh copy, so the caller's position stays unchanged and the
        // offset does not add up: index 7 with three labels gives 7, 8 and 9. The index must be
        // set before the position is resolved. A null first prints no labels, yet BeginRow and
        // EndRow still run.
        PrintPosition pos(*first);
        pos.m_nIndex = SaturateToInt(int64_t(pos.m_nIndex) + i);
        ResolvePrintPosition(&pos, rowMode);
        EmitLabelObjects(channel, &pos, i, rowMode, rowsPerValue);
    }
    EndRow(channel, SaturateToInt(int64_t(values) * rowsPerValue), rowsPerValue);
    return 1;
}

void CLanguageDriver::BeginRow(CPrnChannel*) {}
void CLanguageDriver::EndRow(CPrnChannel*, int, int) {}
// 0 is also what EmitBarcode and EmitText return for a field that could not be opened.
int CLanguageDriver::WriteBarcode(CPrnChannel*, BarcodeField&, int, int) { return 0; }
int CLanguageDriver::WriteText(CPrnChannel*, TextField&, int, int) { return 0; }

bool CLanguageDriver::IsSerialField(const CDrawObj& obj, int rowMode) const
{
    // The printer counts by itself only in RowCounters mode; in other modes the same object is
    // sent as an ordinary field.
    return obj.m_nDataVariation == DataPrinterSerial && rowMode == RowCounters;
}

std::optional<BarcodeField> CLanguageDriver::OpenBarcodeField(CDrawBarcode* barcode, CDrawObj* data,
                                                              const PrintPosition* pos, int rowMode)
{
    BarcodeField f;
    // Bars and data may come from two objects: sizes and symbology are read from code, text and
    // rotation from data. Either pointer may be null, but data standing alone must itself be a
    // barcode.
    f.code = barcode ? barcode : dynamic_cast<CDrawBarcode*>(data);
    f.data = data ? data : f.code;
    if (!f.code || !m_pLabelFormat)
        return std::nullopt;
    // The module width is in 1/100000 inch: 1000 at 200 dpi makes 2 dots.
    f.module = MulDiv(f.code->m_nModuleWidth, m_pLabelFormat->m_nResolutionX, 100000);
    f.height = LengthToDots(f.code->m_nBarHeight, m_pLabelFormat->m_nResolutionY);
    f.defaultPlacement = PrintedTextPlacement(*f.code) == PlacementDefault;
    // The ratio is stored in hundredths, so 250 becomes 25 tenths.
    f.ratioTenths = MulDiv(f.code->m_nRatio, 1, 10);
    f.rotation = f.data->m_nRotation;
    // An EAN/UPC symbol with an add-on is of its own kind.
    f.symbology = f.code->GetEffectiveSymbology();
    f.text = pos ? f.data->GetDataTextAt(*pos, 0) : f.data->GetDataText(0);
    f.serial = IsSerialField(*f.data, rowMode);
    if (f.serial)
        f.increment = ObjectPrinterIncrement(*f.data, m_nCounterStep);
    return f;
}

std::optional<TextField> CLanguageDriver::OpenTextField(CDrawObj* obj, std::string text, int rowMode)
{
    const std::optional<TextFieldFont> font = obj ? GetTextFieldFont(*obj) : std::nullopt;
    if (!font || !m_pDocument)
        return std::nullopt;
    // The face must be in the document's catalog as a device font; otherwise no field is opened
    // and EmitText returns 0 without writing.
    const FontEntry* entry = m_pDocument->GetFontCatalog().FindFont(font->face);
    if (!entry || !entry->IsDeviceFont())
        return std::nullopt;  // only resident fonts are sent as text
    TextField f;
    f.object = obj;
    f.font = entry;
    f.cell = entry->GetDeviceCellSize(font->stretch, font->size, m_pDocument);
    f.rotation = obj->m_nRotation;
    f.text = std::move(text);
    f.serial = IsSerialField(*obj, rowMode);
    if (f.serial)
        f.increment = ObjectPrinterIncrement(*obj, m_nCounterStep);
    return f;
}

int CLanguageDriver::EmitBarcode(CPrnChannel* channel, CDrawBarcode* barcode, int x, int y, CDrawObj* data,
                                 PrintPosition* pos, int rowMode)
{
    // Checks and unit conversion happen while the field is opened, so WriteBarcode is called only
    // with a complete record.
    std::optional<BarcodeField> field = OpenBarcodeField(barcode, data, pos, rowMode);
    return field ? WriteBarcode(channel, *field, x, y) : 0;
}

int CLanguageDriver::EmitText(CPrnChannel* channel, int x, int y, CDrawObj* obj, std::string text, int rowMode)
{
    std::optional<TextField> field = OpenTextField(obj, std::move(text), rowMode);
    return field ? WriteText(channel, *field, x, y) : 0;
}
