/*
 * Turns the objects of a label into DPL records: text, bar codes, lines, boxes and stored
 * graphics, written as zero-padded numbers and sent through the channel. ToPrinterPoint takes a
 * position in dots with y counted from the top, moves it to its column, counts y from the bottom
 * and scales it to hundredths of an inch. WriteBarcode and WriteText choose letters, multipliers
 * and data and leave the layout of the record to the Format methods, which only build strings. The
 * label format supplies resolution and sizes to these conversions and may be null. A graphic must
 * have been downloaded under its name before EmitGraphic can refer to it.
 */
#include "drivers/dpl/dpl.h"

#include "barcode/engine.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/drawtext.h"
#include "model/fontcatalog.h"
#include "model/labelformat.h"
#include "platform/numbers.h"
#include "print/channel.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kScalableSizes[] = {6, 8, 10, 12, 14, 18, 24, 30, 36, 48};

// Appends v in printf's "%0<width>d" form.
void AppendPadded(std::string& out, int v, int width)
{
    // The width is a minimum: 7 at width 4 gives 0007, but 12345 keeps its five digits and pushes
    // the rest of the record along. Values have to fit their field beforehand.
    out += MxFormat("%0*d", width, v);
}

// The value of a width character (the inverse of DigitToChar).
int CharToDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return static_cast<unsigned char>(c) - 55;
}

bool IsTransparent(const CDrawObj* obj)
{
    return !obj || obj->m_bTransparent != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

int DplRotationDigit(int rotation)
{
    switch (rotation) {
    case 1: return 4;
    case 2: return 3;
    case 3: return 2;
    default: return 1;
    }
}

// Converts hundredths of a millimetre to hundredths of an inch: 2540 gives 2540000 / 25402, just
// under 100.
int DplHundredths(int length)
{
    return MulDiv(length, 1000, 25402);
}

// Drops control characters, since a carriage return inside the data would end the record early.
// Bytes from 0x80 up stay; the cast keeps them from counting as negative.
std::string DplFieldData(const std::string& data)
{
    std::string out;
    out.reserve(data.size());
    for (const char c : data)
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    return out;
}

// Rewrites the caret notation of the Code 128 converter as DPL's ampersand codes. The input must
// open with a caret and the start set, otherwise the result is empty. For example ^B12^C34 becomes
// B12&D34: the start letter stands alone, the later change to set C is written as &D.
std::string DplCode128(const std::string& control)
{
    std::string out;
    if (control.size() < 2 || control[0] != '^')
        return out;
    // Follows the current set through the data, because control characters can be written only in
    // set A. The shift ^S leaves it unchanged.
    char set = control[1];
    if (set == 'A' || set == 'B' || set == 'C')
        out += set;
    out.reserve(control.size() + 8);
    for (size_t i = 2; i < control.size(); ++i) {
        const char c = control[i];
        if (c == '^') {
            if (++i >= control.size())
                break;
            switch (control[i]) {
            case '1': out += "&G"; break;
            case '2': out += "&B"; break;
            case '3': out += "&A"; break;
            case 'A': out += "&F"; set = 'A'; break;
            case 'B': out += "&E"; set = 'B'; break;
            case 'C': out += "&D"; set = 'C'; break;
            case 'S': out += "&C"; break;
            case '^': out += '^'; break;
            default: break;
            }
            continue;
        }
        const auto u = static_cast<unsigned char>(c);
        // An ampersand opens a code in the output, so one in the data is doubled.
        if (c == '&') {
            out += "&&";
        } else if (u < 0x20) {
            // 0x01 becomes 97, the letter a. Outside set A the control character is dropped.
            if (set == 'A')
                out += char(u + 96);  // ` a..z { | } ~ DEL
        } else {
            out += c;
        }
    }
    return out;
}

// Splits a text size into a font size from the list and whole multipliers. The list must ascend,
// as the search runs from its end to prefer the largest size. Size 2400 with stretch 15000 gives p
// = 24: font size 24 has height 1 and cannot show a width of 1.5, while 12 has height 2 and width
// 3, an exact match at index 3.
DplScalableSize ChooseDplScalableSize(int size, int stretch, std::span<const int> sizes)
{
    const int p = size / 100;
    if (stretch == 0)
        stretch = 10000;
    DplScalableSize last;
    bool met = false;
    for (size_t k = sizes.size(); k-- > 0;) {
        const int d = sizes[k];
        if (d <= 0 || p % d != 0)
            continue;
        DplScalableSize c;
        c.index = int(k);
        c.height = p / d;
        c.width = MulDiv(c.height, stretch, 10000);
        // Rounding the width to a whole multiplier may have changed the proportion, so it is
        // worked out again; less than 10 in 10000 off counts as equal.
        if (std::abs(int64_t(MulDiv(c.width, 10000, c.height)) - stretch) < 10)
            return c;
        // Later passes overwrite this, so without a match the smallest dividing size wins. It has
        // the largest multipliers and so comes closest to the stretch in whole steps.
        last = c;
        met = true;
    }
    if (met)
        return last;
    DplScalableSize none;
    // No listed size divides p, as with 7: the multipliers carry the whole size and the stretch is
    // ignored.
    none.height = none.width = p;
    return none;
}

DplDeviceSettings ReadDplDeviceSettings(const DevModeBlock* devMode)
{
    DplDeviceSettings s;
    const DevModeFieldReader r(devMode);
    if (!r.HasBlock())
        return s;
    size_t at = 0;
    // The place of the driver's own settings depends on the version of the block. With an unknown
    // version the defaults go back with present unset, rather than bytes read from the wrong
    // place.
    switch (r.SpecVersion()) {
    case 0x400: at = 1272; break;
    case 0x401: at = 1380; break;
    default: return s;
    }
    // Says only that the version was known; a long that cannot be read still becomes 0.
    s.present = true;
    s.printSpeed = r.Byte(at + 0);
    s.feedSpeed = r.Byte(at + 1);
    s.reverseSpeed = r.Byte(at + 2);
    s.slewSpeed = r.Byte(at + 3);
    s.startOffset = r.Long(at + 12).value_or(0);
    s.stopMode1 = r.Long(at + 16).value_or(0);
    s.stopMode2 = r.Long(at + 20).value_or(0);
    s.labelsPerCut = r.Long(at + 24).value_or(0);
    s.heat = r.Long(at + 28).value_or(0);
    s.flags = r.Long(at + 32).value_or(0);
    s.stopMode4 = r.Long(at + 36).value_or(0);
    return s;
}

// ---------------------------------------------------------------------------
// Base driver

CPrnDriverDpl::CPrnDriverDpl(CMXDoc* doc, int languageId) : CLanguageDriver(doc, languageId) {}
CPrnDriverDpl::~CPrnDriverDpl() = default;

int CPrnDriverDpl::EndJob(CPrnChannel*) { return 0; }
int CPrnDriverDpl::PrintRows(CPrnChannel*, PrintPosition*, int, int, int, int) { return 0; }
int CPrnDriverDpl::WriteJobHeader(CPrnChannel*) { return 0; }

// Deletes any graphic of the same name first, then announces and sends the new one as PCX. If the
// encoding yields nothing, neither command goes out and a stored graphic stays as it is.
int CPrnDriverDpl::DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap)
{
    int count = 0;
    const std::vector<uint8_t> pcx = EncodeBitmap(bitmap, &count, BitmapFilePcx);
    if (pcx.empty())
        return 1;
    const std::string n = name ? name : "";
    channel->WriteText("\x02xAG" + n + "\r");
    channel->WriteText("\x02IAP" + n + "\r");
    channel->Write(pcx.data(), unsigned(pcx.size()));
    channel->WriteString("\r");
    return 1;
}

// Works in dots until the last step, so the column offset and the flip of y are not built on
// already rounded hundredths. Without a label format the point stays unchanged.
void CPrnDriverDpl::ToPrinterPoint(CPoint& point, int column)
{
    if (m_pLabelFormat) {
        const CLabelFormat& f = *m_pLabelFormat;
        if (column > 0) {
            // The pitch is summed as a length before it becomes dots, so rounding does not add up
            // from column to column.
            const int64_t pitch = int64_t(column) * (int64_t(f.m_nLabelWidth) + f.m_nHGap);
            point.x = SaturateToInt(int64_t(point.x) + LengthToDots(SaturateToInt(pitch), f.m_nResolutionX));
        }
        point.y = SaturateToInt(int64_t(LengthToDots(m_nLabelHeight, f.m_nResolutionY)) - point.y);
    }
    DotsToCommandUnits(point);
}

void CPrnDriverDpl::DotsToCommandUnits(CPoint& point)
{
    if (!m_pLabelFormat)
        return;
    // 600 dots at 300 dots per inch become 200. Lengths that are not in dots belong in
    // LengthToCommandUnits.
    point.x = MulDiv(point.x, 100, m_pLabelFormat->m_nResolutionX);
    point.y = MulDiv(point.y, 100, m_pLabelFormat->m_nResolutionY);
}

void CPrnDriverDpl::LengthToCommandUnits(CPoint& lengths)
{
    lengths.x = DplHundredths(lengths.x);
    lengths.y = DplHundredths(lengths.y);
}

// Picks the corner where the field's lower left ends up after turning: bottom left, bottom right,
// top right, then top left. It therefore has to be given the same rotation as the record.
CPoint& CPrnDriverDpl::GetAnchorPoint(CPoint& out, int left, int top, int right, int bottom, int rotation)
{
    switch (rotation) {
    case 0: out = CPoint(left, bottom); break;
    case 1: out = CPoint(right, bottom); break;
    case 2: out = CPoint(right, top); break;
    default: out = CPoint(left, top); break;
    }
    return out;
}

// A failed conversion clears out, so no data of an earlier field can be left in it. Null data
// counts as empty text.
std::string& CPrnDriverDpl::TranslateCode128(std::string& out, const char* data, int charset)
{
    const std::optional<std::string> control = barcode::ConvertCode128Text(data ? data : "", charset);
    out = control ? DplCode128(*control) : std::string();
    return out;
}

// Writes a multiplier as one character: 3 gives 3, 12 gives C.
char CPrnDriverDpl::DigitToChar(int value)
{
    // Past "Z" the characters run on, but never below "0" nor past "~": a
    // width or multiplier character is never a control byte of the record.
    value = std::clamp(value, 0, 126 - 55);
    return value < 10 ? char(48 + value) : char(55 + value);
}

// An upper case letter has the printer set the readable digits, a lower case one prints bars
// alone. Returns 0 for a symbology without a letter here, on which WriteBarcode skips the field.
char CPrnDriverDpl::GetBarcodeLetter(int symbology, int placement)
{
    using namespace barcode::SymbologyId;
    char letter = 0;
    switch (symbology) {
    case Code39: letter = 'A'; break;
    case Code128: letter = 'E'; break;
    case Ean13: letter = 'F'; break;
    case Interleaved2of5: letter = 'D'; break;
    case Code93: letter = 'O'; break;
    case UpcA: letter = 'B'; break;
    case Ean8: letter = 'G'; break;
    case UpcE: letter = 'C'; break;
    case Codabar: letter = 'I'; break;
    default: return 0;
    }
    if (placement == PlacementNone || placement == PlacementAbove || placement == PlacementBelow)
        letter = char(letter - 'A' + 'a');
    return letter;
}

// Wide goes before narrow and y before x, the reverse of the parameters. Upright Code 39 with
// narrow 2, wide 5, height 50, x 10, y 20 and data AB gives 1A5205000200010AB.
std::string& CPrnDriverDpl::FormatBarcodeRecord(std::string& out, int rotation, char letter, char narrow, char wide,
                                                int height, int x, int y, const std::string& data)
{
    out.clear();
    out.reserve(20 + data.size());
    AppendDecimal(out, DplRotationDigit(rotation));
    out += letter;
    out += wide;
    out += narrow;
    AppendPadded(out, height, 3);
    AppendPadded(out, y, 4);
    AppendPadded(out, x, 4);
    out += data;
    out += "\r\n";
    return out;
}

// Cuts the data to the digits before the check digit and shifts the bars where needed, then hands
// over to FormatBarcodeRecord. Shorter data goes out as it is, and an unknown letter gives an
// empty record.
std::string& CPrnDriverDpl::FormatEanUpcRecord(std::string& out, int rotation, char letter, int, char narrow,
                                               char wide, int height, int x, int y, const std::string& data)
{
    out.clear();
    std::string digits = data;
    size_t keep = 0;
    switch (letter) {
    case 'F': case 'f': keep = 12; break;
    case 'B': case 'b': keep = 11; break;
    case 'G': case 'g': keep = 7; break;
    case 'C': case 'c':
        keep = 6;
        // UPC-E also loses its leading digit: 01234565 becomes 1234565 and then 123456.
        if (!digits.empty())
            digits.erase(0, 1);
        break;
    default: return out;
    }
    if (digits.size() > keep)
        digits.resize(keep);
    if (letter != 'B' && letter != 'C' && letter != 'F') {
        // Bars without the printer's digits start seven modules on.
        const int n = CharToDigit(narrow);
        // The narrow character is a count of dots, while x and y are hundredths of an inch. Three
        // dots at 300 per inch give 21 * 100 / 300 = 7. The shift follows the direction of the
        // bars, so the rotation decides axis and sign.
        const int s = MulDiv(int64_t(7) * n, 100, m_pLabelFormat ? m_pLabelFormat->m_nResolutionY : 0);
        switch (DplRotationDigit(rotation)) {
        case 1: x = SaturateToInt(int64_t(x) + s); break;
        case 2: y = SaturateToInt(int64_t(y) - s); break;
        case 3: x = SaturateToInt(int64_t(x) - s); break;
        case 4: y = SaturateToInt(int64_t(y) + s); break;
        default: break;
        }
    }
    return FormatBarcodeRecord(out, rotation, letter, narrow, wide, height, x, y, digits);
}

// Takes y before x, unlike the bar code methods; both are plain ints, so a swap would compile
// unnoticed.
std::string& CPrnDriverDpl::FormatScalableTextRecord(std::string& out, int rotation, const std::string& fontCode,
                                                     int size, int stretch, int y, int x, const std::string& text)
{
    const DplScalableSize c = ChooseDplScalableSize(size, stretch, kScalableSizes);
    out.clear();
    AppendDecimal(out, DplRotationDigit(rotation));
    out += fontCode;
    out += DigitToChar(c.width);
    out += DigitToChar(c.height);
    out += 'A';
    // A negative index means no listed size fitted, and 00 is written in its place.
    AppendPadded(out, c.index < 0 ? 0 : kScalableSizes[c.index], 2);
    AppendPadded(out, y, 4);
    AppendPadded(out, x, 4);
    out += text;
    out += "\r\n";
    return out;
}

std::string& CPrnDriverDpl::FormatFontTextRecord(std::string& out, int rotation, const std::string& fontCode,
                                                 char widthMultiplier, char heightMultiplier, int y, int x,
                                                 const std::string& text)
{
    out.clear();
    AppendDecimal(out, DplRotationDigit(rotation));
    out += fontCode;
    out += widthMultiplier;
    out += heightMultiplier;
    out += "000";
    AppendPadded(out, y, 4);
    AppendPadded(out, x, 4);
    out += text;
    out += "\r\n";
    return out;
}

// Goes straight after the record it counts. 5 gives +05, -12 gives -012 and 0 gives -00. Widening
// before abs keeps the lowest int from overflowing.
std::string CPrnDriverDpl::FormatCounterRecord(int increment)
{
    std::string s;
    s += increment > 0 ? '+' : '-';
    s += '0';
    AppendDecimal(s, std::abs(int64_t(increment)));
    s += "\r\n";
    return s;
}

int CPrnDriverDpl::WriteBarcode(CPrnChannel* channel, BarcodeField& f, int x, int y)
{
    using namespace barcode::SymbologyId;
    const char letter = GetBarcodeLetter(f.symbology, f.code->m_nPlacement);
    if (!letter)
        return 1;  // no DPL bar code of this kind
    const bool opaque = !IsTransparent(f.data);
    // The attribute holds for the records that follow, so A2 has to come after the field and its
    // counter to keep it from reaching the next object.
    if (opaque)
        channel->WriteString("A3\r\n");
    CPoint h(0, f.code->m_nBarHeight);
    LengthToCommandUnits(h);
    int height = h.y;
    const int xDpi = m_pLabelFormat ? m_pLabelFormat->m_nResolutionX : 0;
    // Whole dots per module: width 1000 at 300 dpi gives 3. The wide bar is taken from this
    // rounded count, so a ratio of 200 makes it exactly 6.
    const int n = MulDiv(f.code->m_nModuleWidth, xDpi, 100000);
    const int wide = MulDiv(f.code->m_nRatio, n, 100);
    const char narrowChar = DigitToChar(n);
    const char wideChar = DigitToChar(wide);
    std::string data = f.text;
    std::string record;
    switch (f.symbology) {
    case Code39:
        // Plain Code 39 has no lower case letters.
        for (char& c : data)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        FormatBarcodeRecord(record, f.rotation, letter, narrowChar, wideChar, height, x, y, DplFieldData(data));
        break;
    case Code128: {
        std::string translated;
        // DplFieldData is not used here, since DplCode128 still needs the control characters to
        // recode them.
        TranslateCode128(translated, data.c_str(), f.code->GetDataOptions().Code128Charset());
        FormatBarcodeRecord(record, f.rotation, letter, narrowChar, wideChar, height, x, y, translated);
        break;
    }
    case Ean13:
    case UpcA:
    case Ean8:
    case UpcE:
        if (f.code->m_nPlacement == PlacementDefault) {
            const int times = GetLanguage() == LanguageDplDevice4 ? 4 : 3;
            height -= MulDiv(f.code->m_nModuleWidth, int64_t(xDpi) * times, 100000);
        }
        FormatEanUpcRecord(record, f.rotation, letter, 0, narrowChar, wideChar, height, x, y, DplFieldData(data));
        break;
    default:
        FormatBarcodeRecord(record, f.rotation, letter, narrowChar, wideChar, height, x, y, DplFieldData(data));
        break;
    }
    channel->WriteText(std::move(record));
    if (f.serial)
        channel->WriteText(FormatCounterRecord(f.increment));
    if (opaque)
        channel->WriteString("A2\r\n");
    return 1;
}

int CPrnDriverDpl::WriteText(CPrnChannel* channel, TextField& f, int x, int y)
{
    const auto* text = dynamic_cast<const CDrawText*>(f.object);
    const char* attribute = nullptr;
    // White on black is tested first and so wins over an opaque background; one attribute is sent
    // at most.
    if (text && (text->m_nStyle & TextStyleWhiteOnBlack) != 0)
        attribute = "A5\r\n";
    else if (!IsTransparent(f.object))
        attribute = "A3\r\n";
    if (attribute)
        channel->WriteString(attribute);
    const std::string data = DplFieldData(f.text);
    std::string record;
    // Font 9 is scaled by size and stretch. Other fonts have a fixed cell enlarged by whole
    // factors: a field cell 24 wide on a font cell of 8 gives 3.
    if (f.font->m_strPrinterFontCode == "9") {
        const std::optional<TextFieldFont> font = GetTextFieldFont(*f.object);
        FormatScalableTextRecord(record, f.rotation, f.font->m_strPrinterFontCode, font ? font->size : 0,
                                 font ? font->stretch : 0, y, x, data);
    } else {
        // A font without cell sizes counts as 1, which avoids a division by zero.
        const int baseW = f.font->m_nCellWidth > 0 ? f.font->m_nCellWidth : 1;
        const int baseH = f.font->m_nCellHeight > 0 ? f.font->m_nCellHeight : 1;
        FormatFontTextRecord(record, f.rotation, f.font->m_strPrinterFontCode, DigitToChar(int(f.cell.cx) / baseW),
                             DigitToChar(int(f.cell.cy) / baseH), y, x, data);
    }
    channel->WriteText(std::move(record));
    if (f.serial)
        channel->WriteText(FormatCounterRecord(f.increment));
    if (attribute)
        channel->WriteString("A2\r\n");
    return 1;
}

// Position and size must already be in command units, as nothing is converted here.
int CPrnDriverDpl::EmitLine(CPrnChannel* channel, int x, int y, int width, int height, int)
{
    std::string s = "1X11000";
    AppendPadded(s, y, 4);
    AppendPadded(s, x, 4);
    s += 'l';
    AppendPadded(s, width, 4);
    AppendPadded(s, height, 4);
    s += "\r\n";
    channel->WriteText(std::move(s));
    return 1;
}

int CPrnDriverDpl::EmitBox(CPrnChannel* channel, int x, int y, int width, int height, int thickness)
{
    // Only the thickness still arrives as a length and needs converting; the other values go out
    // as given.
    CPoint t(thickness, thickness);
    LengthToCommandUnits(t);
    std::string s = "1X11000";
    AppendPadded(s, y, 4);
    AppendPadded(s, x, 4);
    s += 'b';
    AppendPadded(s, width, 4);
    AppendPadded(s, height, 4);
    AppendPadded(s, t.x, 4);
    AppendPadded(s, t.y, 4);
    s += "\r\n";
    channel->WriteText(std::move(s));
    return 1;
}

int CPrnDriverDpl::EmitGraphic(CPrnChannel* channel, CDrawObj* obj, int x, int y, std::string name)
{
    const bool opaque = !IsTransparent(obj);
    if (opaque)
        channel->WriteString("A3\r\n");
    std::string s = "1Y11000";
    AppendPadded(s, y, 4);
    AppendPadded(s, x, 4);
    s += name;
    s += "\r\n";
    channel->WriteText(std::move(s));
    if (opaque)
        channel->WriteString("A2\r\n");
    return 1;
}

void CPrnDriverDpl::WriteRowLabels(CPrnChannel* channel, PrintPosition* first, int labels, int rowMode,
                                   int rowsPerValue)
{
    for (int i = 0; i < labels && first; ++i) {
        // Each label works on a copy, so the index of the caller's position stays put and label i
        // is counted from the first, not from the label before.
        PrintPosition pos(*first);
        pos.m_nIndex = SaturateToInt(int64_t(pos.m_nIndex) + i);
        ResolvePrintPosition(&pos, rowMode);
        EmitLabelObjects(channel, &pos, i, rowMode, rowsPerValue);
    }
}

char CPrnDriverDpl::SpeedLetter(int speed)
{
    // 10 to 14 give A and 25 gives D; lower speeds stay at A and very high ones at Z.
    const int step = (speed - 10) / 5;
    return char('A' + std::clamp(step, 0, 25));
}

int CPrnDriverDpl::Darkness() const
{
    return m_pLabelFormat ? std::clamp(m_pLabelFormat->m_nDarkness, 0, 30) : 0;
}

int CPrnDriverDpl::LabelPitch() const
{
    if (!m_pLabelFormat)
        return 0;
    // Height and gap are added before converting, so the distance from label to label is rounded
    // once.
    return DplHundredths(SaturateToInt(int64_t(m_pLabelFormat->m_nLabelHeight) + m_pLabelFormat->m_nVGap));
}
