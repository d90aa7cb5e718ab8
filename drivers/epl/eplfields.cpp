/*
 * Builds EPL2 command text as strings and hands it back, so writing to the channel is left to the
 * caller. A field usually goes through PlaceEplPoint for its position, then a command builder,
 * then EplForm::Field, which completes the command with quoted data or a counter. PlaceEplPoint
 * and EplReferenceLine share SplitEplOffset and must keep agreeing, or an offset would move the
 * label twice or not at all. EplForm is the one piece with lasting state: Open, Field and Close
 * have to run in that order for counters to be used. The last functions judge objects instead of
 * writing commands: which Code 128 symbols become bitmaps, and whether the counters suffice.
 */
#include "drivers/epl/eplfields.h"

#include "barcode/engine.h"
#include "drivers/driverfamily.h"
#include "model/drawbarcode.h"
#include "model/drawtext.h"
#include "model/fontcatalog.h"
#include "model/labelformat.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace Sym = barcode::SymbologyId;

namespace {

// The kinds whose position and height EplBarcodeCommand corrects.
bool IsEanUpc(int kind)
{
    return kind == Sym::Ean13 || kind == Sym::UpcA || kind == Sym::Ean8 || kind == Sym::UpcE;
}

// Shared by the quoted and the unquoted writer, so both drop the same bytes.
bool EndsLine(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

// Appends numbers separated by commas ("12,34,0").
void AppendNumbers(std::string& s, std::initializer_list<int64_t> values)
{
    bool first = true;
    for (const int64_t v : values) {
        if (!first)
            s += ',';
        first = false;
        AppendDecimal(s, v);
    }
}

}  // namespace

void AppendEplQuoted(std::string& out, const std::string& data)
{
    out += '"';
    for (const char c : data) {
        if (EndsLine(c))
            continue;
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
}

// Nothing is escaped here, because the value is not between quotes: a backslash or quote goes out
// as it is.
std::string EplLineValue(const std::string& data)
{
    std::string out;
    out.reserve(data.size());
    for (const char c : data)
        if (!EndsLine(c))
            out += c;
    return out;
}

// The mapping is its own inverse, so applying it twice undoes it. The command builders below apply
// it themselves and must be given the object's rotation, not EPL's.
int EplRotation(int rotation)
{
    switch (rotation) {
    case 1:
        return 3;
    case 2:
        return 2;
    case 3:
        return 1;
    default:
        return 0;
    }
}

// An offset of (-20, 15) gives reference (0, 15) and fields (-20, 0); the two parts add up to the
// offset again.
EplOffsetSplit SplitEplOffset(const CPoint& o)
{
    EplOffsetSplit s;
    s.reference = CPoint(std::max(0, o.x), std::max(0, o.y));
    s.fields = CPoint(std::min(0, o.x), std::min(0, o.y));
    return s;
}

void EplTextMultipliers(const FontEntry& font, int w, int h, int rotation, int& horizontal, int& vertical)
{
    // A cell size of 0 in the font entry would divide by zero below.
    const int baseW = std::max(1, font.m_nCellWidth);
    const int baseH = std::max(1, font.m_nCellHeight);
    // A quarter turn swaps the two quotients, while each side is still divided by its own cell
    // side. With a cell of 8 x 12, w 30 and h 24 give 3 and 2 upright, but 2 and 3 at rotation 1.
    // The division rounds down, so the text never grows beyond the size asked for, except where
    // the minimum of 1 applies.
    if (rotation == 1 || rotation == 3) {
        horizontal = h / baseH;
        vertical = w / baseW;
    } else {
        horizontal = w / baseW;
        vertical = h / baseH;
    }
    // A multiplier of 0 is no command the printer takes: the smallest cell is 1.
    horizontal = std::max(1, horizontal);
    vertical = std::max(1, vertical);
}

// The result ends in a comma because the data or a counter name follows directly. Position 10,20
// at rotation 1 with font code 3 and multipliers 2 and 1 gives "A10,20,3,3,2,1,N,".
std::string EplTextCommand(int x, int y, int rotation, const std::string& fontCode, int horizontal, int vertical)
{
    std::string s;
    s.reserve(32);
    s += 'A';
    AppendNumbers(s, {x, y, EplRotation(rotation)});
    s += ',';
    s += fontCode;
    s += ',';
    AppendNumbers(s, {horizontal, vertical});
    s += ",N,";
    return s;
}

// EplBarcodeCommand writes the type unchecked, so an empty result passed on would leave an empty
// parameter in the command.
std::string EplBarcodeType(int kind, bool ean128)
{
    switch (kind) {
    case Sym::Code39:
        return "3";
    case Sym::Code128:
        return ean128 ? "1E" : "1";
    case Sym::Ean13:
        return "E30";
    case Sym::Interleaved2of5:
        return "2";
    case Sym::Code93:
        return "9";
    case Sym::UpcA:
        return "UA0";
    case Sym::Ean8:
        return "E80";
    case Sym::UpcE:
        return "UE0";
    case Sym::Codabar:
        return "K";
    default:
        return std::string();
    }
}

// The corrections are multiples of the narrow bar width, computed in 64 bits and saturated so that
// extreme values cannot overflow. An EAN-13 at 100,50, rotation 0, narrow 2, wide 4, height 80
// with readable text gets height 80 - 12 = 68 and x 100 + 6, hence "B106,50,0,E30,2,4,68,B,".
// Other kinds pass through unchanged.
std::string EplBarcodeCommand(int rotation, int x, int y, int kind, const std::string& type, int narrow, int wide,
                              int height, bool humanReadable)
{
    if (IsEanUpc(kind)) {
        const int n = narrow;
        if (humanReadable) {
            // Readable text takes six narrow widths from the bar height. The shift at rotation 2
            // comes on top of the shift for the kind below.
            height = SaturateToInt(int64_t(height) - 6 * int64_t(n));
            if (rotation == 2)
                y = SaturateToInt(int64_t(y) + n);
        }
        const int n2 = SaturateToInt(2 * int64_t(n)), n3 = SaturateToInt(3 * int64_t(n));
        // The cases use the object's rotation; it is turned into EPL's only when the command is
        // written. Case 1 therefore goes out as rotation 3.
        switch (kind) {
        case Sym::Ean13:
            switch (rotation) {
            case 0:
                x = SaturateToInt(int64_t(x) + n3);
                break;
            case 1:
                y = SaturateToInt(int64_t(y) - n2);
                break;
            case 2:
                x = SaturateToInt(int64_t(x) - n2);
                break;
            case 3:
                y = SaturateToInt(int64_t(y) + n3);
                break;
            default:
                break;
            }
            break;
        case Sym::UpcA:
            if (rotation == 0)
                x = SaturateToInt(int64_t(x) + n2);
            break;
        case Sym::Ean8:
            // Rotation 0 needs no shift for this kind, unlike the other three.
            switch (rotation) {
            case 1:
                y = SaturateToInt(int64_t(y) + n);
                break;
            case 2:
                x = SaturateToInt(int64_t(x) + n);
                break;
            case 3:
                y = SaturateToInt(int64_t(y) - n);
                break;
            default:
                break;
            }
            break;
        case Sym::UpcE:
            if (rotation == 0)
                x = SaturateToInt(int64_t(x) + n2);
            else if (rotation == 3)
                y = SaturateToInt(int64_t(y) + n);
            break;
        default:
            break;
        }
        // The deduction for the text can use up the height: 20 dots at narrow 4 give 20 - 24 = -4,
        // which becomes 1.
        height = std::max(1, height);
    }
    std::string s;
    s.reserve(40);
    s += 'B';
    AppendNumbers(s, {x, y, EplRotation(rotation)});
    s += ',';
    s += type;
    s += ',';
    AppendNumbers(s, {narrow, wide, height});
    s += ',';
    s += humanReadable ? 'B' : 'N';
    s += ',';
    return s;
}

// On false, `out` may hold the part translated so far and must not be printed.
bool EplCode128Data(const std::string& control, bool leadingFnc1IsPrinters, std::string& out)
{
    out.clear();
    // An opening caret pair is skipped whatever its second character is. The size test also keeps
    // `i` within the string, since compare below throws for a position past the end.
    size_t i = control.size() >= 2 && control[0] == '^' ? 2 : 0;
    // With the flag set, "^B^10123" yields "0123"; without it, the same string meets "^1" in the
    // loop and is refused.
    if (leadingFnc1IsPrinters && control.compare(i, 2, "^1") == 0)
        i += 2;
    for (; i < control.size(); ++i) {
        const char c = control[i];
        // Control characters have no place in a quoted field: the symbol
        // would lose them.
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F')
            return false;
        if (c != '^') {
            out += c;
            continue;
        }
        // A lone caret at the end of the string is dropped without failing.
        if (++i >= control.size())
            break;
        switch (control[i]) {
        case '^':
            out += '^';
            break;
        // One such code refuses the whole symbol, since leaving it out would encode something
        // else.
        case '1':
        case '2':
        case '3':
            return false;
        default:
            break;  // code-set changes and the shift
        }
    }
    return true;
}

bool TranslateEplCode128(const std::string& data, int charset, std::string& out)
{
    // Cleared before the engine reads `data`, so the two must be different strings. If the engine
    // rejects the data, `out` stays empty.
    out.clear();
    const std::optional<std::string> control = barcode::ConvertCode128Text(data.c_str(), charset);
    if (!control || control->empty())
        return false;
    // The comparison relies on the EAN-128 charsets being numbered from Ean128Auto upwards; a new
    // charset placed there would be treated as EAN-128 too.
    return EplCode128Data(*control, charset >= barcode::Code128Charset::Ean128Auto, out);
}

std::string EplLineCommand(int x, int y, int width, int height)
{
    std::string s = "LO";
    AppendNumbers(s, {x, y, width, height});
    s += "\r\n";
    return s;
}

// EPL wants the opposite corner, not a size: 100 x 50 at 10,20 with thickness 3 becomes
// "X10,20,3,110,70".
std::string EplBoxCommand(int x, int y, int thickness, int width, int height)
{
    std::string s = "X";
    AppendNumbers(s, {x, y, thickness, SaturateToInt(int64_t(x) + width), SaturateToInt(int64_t(y) + height)});
    s += "\r\n";
    return s;
}

std::string EplGraphicRecall(int x, int y, const std::string& name)
{
    std::string s = "GG";
    AppendNumbers(s, {x, y});
    s += ',';
    AppendEplQuoted(s, name);
    s += "\r\n";
    return s;
}

std::string EplGraphicDownload(const std::string& name, const std::vector<uint8_t>& pcx)
{
    if (pcx.empty())
        return std::string();
    // GK deletes a graphic already stored under the name before GM stores the new one.
    std::string s = "GK";
    AppendEplQuoted(s, name);
    s += "\r\nGM";
    AppendEplQuoted(s, name);
    AppendDecimal(s, SaturateToInt(int64_t(pcx.size())));
    s += '\n';
    // Appended by length, because PCX data can contain zero bytes. The count sent above has to
    // match it exactly, or the printer would take commands for picture data or the reverse.
    s.append(reinterpret_cast<const char*>(pcx.data()), pcx.size());
    s += "\r\n";
    return s;
}

std::string EplCounterDefinition(int counter, int digits, int increment)
{
    std::string s = "C";
    AppendDecimal(s, counter);
    s += ',';
    AppendDecimal(s, digits);
    s += ",N,";
    s += increment < 0 ? '-' : '+';
    // The sign is written apart from the magnitude, and the step is widened before it is negated
    // so that the smallest int does not overflow. Counter 2 with 5 digits and step -1 gives
    // C2,5,N,-1,"" and a step of 0 gives +0.
    AppendDecimal(s, increment < 0 ? -int64_t(increment) : int64_t(increment));
    s += ",\"\"\r\n";
    return s;
}

CPoint EplRowSizeDots(const CLabelFormat& f)
{
    const int columns = f.SafeColumns();
    // Added up in the format's own units and converted once, so rounding does not build up from
    // column to column. Three columns of 400 with a gap of 20 make 1240 units; a single column has
    // no gap.
    CPoint size(SaturateToInt(int64_t(columns) * f.m_nLabelWidth + int64_t(columns - 1) * f.m_nHGap), f.m_nLabelHeight);
    LengthPairToDots(size, f);
    return size;
}

CPoint EplOffsetDots(const CLabelFormat& f)
{
    CPoint offset(f.m_nOffsetX, f.m_nOffsetY);
    LengthPairToDots(offset, f);
    return offset;
}

std::string EplReferenceLine(const CLabelFormat& format)
{
    const CPoint offset = EplOffsetDots(format);
    // Any offset other than 0 writes the line, even a negative one: (-20, 0) gives "R0,0", and the
    // field positions carry the -20.
    if (offset.x == 0 && offset.y == 0)
        return std::string();
    const EplOffsetSplit split = SplitEplOffset(offset);
    std::string s = "R";
    AppendDecimal(s, split.reference.x);
    s += ',';
    AppendDecimal(s, split.reference.y);
    s += "\r\n";
    return s;
}

void PlaceEplPoint(CPoint& point, int column, const CLabelFormat& format, PlacementRule rule)
{
    PlacePrinterPoint(point, column, format, rule);
    const CPoint offset = EplOffsetDots(format);
    const CPoint fields = SplitEplOffset(offset).fields;
    // Takes the whole offset out again and puts back only its negative part, which counts on the
    // placement rule having added it. With an offset of (30, -10), x loses 30, left to the
    // reference point, and y keeps its -10.
    point.x = SaturateToInt(int64_t(point.x) - offset.x + fields.x);
    point.y = SaturateToInt(int64_t(point.y) - offset.y + fields.y);
}

// Code 128 is the only kind that can fail here.
bool EplBarcodeData(int kind, const std::string& text, int code128Charset, std::string& out)
{
    out = text;
    switch (kind) {
    case Sym::Code39:
        // The cast matters: toupper is undefined for the negative values that bytes above 127 can
        // have in a char.
        for (char& c : out)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return true;
    case Sym::Code128:
        return TranslateEplCode128(text, code128Charset, out);
    case Sym::UpcE:
        // The first character goes whatever it is, so the text must still carry its number system
        // digit.
        if (!out.empty())
            out.erase(0, 1);
        return true;
    default:
        return true;
    }
}

// FK deletes an earlier form of the same name so that FS can store this one. The counter number
// belongs to the caller and does not restart here.
std::string EplForm::Open()
{
    m_bOpen = true;
    m_values.clear();
    return std::string("FK\"") + m_name + "\"\r\nFS\"" + m_name + "\"\r\n";
}

std::string EplForm::Close()
{
    // The text is put together before Reset empties the start values. N clears the image buffer
    // before FR recalls the form, and the printer then reads one line for each counter after "?",
    // in the order in which Field defined them.
    std::string s = std::string("FE\r\nN\r\nFR\"") + m_name + "\"\r\n?\r\n" + m_values;
    Reset();
    return s;
}

void EplForm::Reset()
{
    m_bOpen = false;
    m_values.clear();
}

std::string EplForm::Field(const std::string& command, const std::string& data, const std::string& startValue,
                           bool serial, int increment, int& counter)
{
    std::string s;
    // A serial outside an open form, or after C9 is used up, falls through to the quoted data and
    // prints as fixed text.
    if (serial && m_bOpen && counter < kEplCounters) {
        // For counter 3, start value 0042 and step 1, this writes C3,4,N,+1,"" and then the
        // command ending in C3. The digit count is the length of the start value, so leading zeros
        // count.
        s = EplCounterDefinition(counter, int(startValue.size()), increment);
        s += command;
        s += 'C';
        AppendDecimal(s, counter++);
        s += "\r\n";
        // Kept in definition order, because Close sends the values without naming their counters.
        m_values += EplLineValue(startValue);
        m_values += "\r\n";
        return s;
    }
    s = command;
    AppendEplQuoted(s, data);
    s += "\r\n";
    return s;
}

void AdjustEplClassification(CDrawObj* obj)
{
    auto* code = dynamic_cast<CDrawBarcode*>(obj);
    if (!code || code->GetEffectiveSymbology() != Sym::Code128)
        return;
    // Only the methods where the printer draws the bars are affected; a symbol already sent as a
    // picture can hold anything.
    if (obj->m_nOutputMethod != OutputNative && obj->m_nOutputMethod != OutputNativeBarcodeBitmapText)
        return;
    const int charset = code->GetDataOptions().Code128Charset();
    const bool mayHoldCodes =
        charset == barcode::Code128Charset::ControlString || charset >= barcode::Code128Charset::Ean128Auto;
    std::string data;
    // Only the data of the first label is tried, and the translation itself is thrown away.
    const bool first = TranslateEplCode128(code->GetDataTextAt(PrintPosition(), 0), charset, data);
    const bool varies = obj->m_nDataVariation == DataPerLabel || obj->m_nDataVariation > DataPerLabel;
    // Later labels are not tried, so varying data in a charset that can hold function codes
    // becomes a bitmap even when the first label translates.
    if (first && !(varies && mayHoldCodes))
        return;
    obj->m_nOutputMethod = OutputBitmap;
    // The printer counts nothing it receives as a picture.
    if (obj->m_nDataVariation == DataPrinterSerial)
        obj->m_nDataVariation = DataPerLabel;
}

namespace {

// The printer-side counters one label of the job defines.
int CountersPerLabel(CPrnDriver& driver)
{
    // Has to agree with the fields that really ask EplForm::Field for a counter; a change in how
    // fields are written needs a matching change here.
    int counters = 0;
    for (CDrawObj* obj : driver.GetObjectList()) {
        if (obj->m_nDataVariation != DataPrinterSerial)
            continue;
        if (auto* code = dynamic_cast<CDrawBarcode*>(obj)) {
            // Readable text printed as a field of its own needs a second counter. With the default
            // placement this happens only if the driver reports separate text and the barcode has
            // a font face.
            const bool textToo = code->m_nPlacement == PlacementAbove || code->m_nPlacement == PlacementBelow ||
                                 (code->m_nPlacement == PlacementDefault &&
                                  driver.GetCapability(CapSeparateHumanReadable, 0) == 1 && !code->m_strFace.empty());
            switch (obj->m_nOutputMethod) {
            case OutputNative:
                counters += textToo ? 2 : 1;
                break;
            case OutputNativeBarcodeBitmapText:
                counters += 1;
                break;
            case OutputBitmapBarcodeNativeText:
                counters += 1;
                break;
            default:
                break;
            }
        } else if (auto* text = dynamic_cast<CDrawText*>(obj)) {
            if (obj->m_nOutputMethod != OutputNative || text->m_nLayoutMode == TextCircle)
                continue;
            if (text->m_nLayoutMode == TextMultiLine) {
                TextLineList lines;
                // Each line of a multi-line text is counted as a field of its own, using the
                // layout of the first label.
                text->LayoutLinesAt(lines, PrintPosition(), 0);
                counters += int(lines.size());
            } else {
                counters += 1;
            }
        }
    }
    return counters;
}

}  // namespace

bool EplCountersExceedLimit(CPrnDriver& driver)
{
    const int perLabel = CountersPerLabel(driver);
    if (perLabel == 0)
        return false;
    const CLabelFormat* format = driver.GetLabelFormat();
    const int64_t columns = format ? format->SafeColumns() : 1;
    // A step of 0 or less counts as 1, which also keeps `block` from being zero as a divisor.
    const int64_t step = driver.GetCounterStep() > 0 ? driver.GetCounterStep() : 1;
    const int64_t total = driver.GetTotalLabels();
    const int64_t block = columns * step;
    // The rows the counter loop sends: a block of full value rows, the rows
    // left over, the last part row.
    int64_t labels = 0;
    // Full blocks count once however many there are, since repeats define no new counters. With 2
    // columns, step 3 and 11 labels, a block is 6: the full block adds 2, the 5 left over add 2
    // for their full rows and 1 for the part row, 5 in all. Two counters per label make 10, which
    // still fits; three make 15, which does not.
    if (total / block > 0)
        labels += columns;
    const int64_t left = total % block;
    if (left > 0) {
        if (left / columns > 0)
            labels += columns;
        // The same as left % columns, because a block is a whole number of rows.
        labels += total % columns;
    }
    return labels * perLabel > kEplCounters;
}
