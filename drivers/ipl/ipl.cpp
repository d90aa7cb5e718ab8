/*
 * Prints label rows by writing IPL commands to a print channel. The job header clears the field,
 * counter and graphic state, so it has to come before graphics are downloaded. Each row is then
 * defined as one format: the base class's object walk is expected to reach the Write and Emit
 * methods, which turn positions, take a field number and write a command. Counter start values met
 * on the way are gathered in a member string and sent after the definition, just before the print
 * quantities.
 */
#include "drivers/ipl/ipl.h"

#include "barcode/engine.h"
#include "drivers/ipl/rowbuffer.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/fontcatalog.h"
#include "model/labelformat.h"
#include "platform/numbers.h"
#include "print/channel.h"

#include <algorithm>
#include <cctype>

namespace Sym = barcode::SymbologyId;

namespace {

// IPL's Code 128 notation: the symbol values of the start and function codes.
const Code128Notation kIplCode128 = {
    "!103", "!104", "!105",  // start A, B, C
    "!102", "!097", "!096",  // FNC1, FNC2, FNC3
    "!101", "!100", "!099",  // code A, B, C
    "!098",                  // shift
    "^",                     // a caret
    nullptr,
};

// The excluded bytes are STX, ETX, DLE, DC1 and DC3, which IplFieldData prefixes with DLE before
// it asks here. NUL, tab, CR and LF count as shifted.
bool IsDataShifted(unsigned char c)
{
    return c < 0x20 && c != 0x02 && c != 0x03 && c != 0x10 && c != 0x11 && c != 0x13;
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes from 0x80 can have as plain char.
std::string ToUpper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Escapes byte by byte, so "A", CR becomes "A", 0x1A, CR and a lone ETX becomes DLE, ETX. Bytes
// from 0x80 pass unchanged. After a false result, out holds just the part before the 0x7F and must
// not be sent.
bool IplFieldData(const std::string& data, std::string& out)
{
    out.clear();
    out.reserve(data.size() + 4);
    for (const char ch : data) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0x7F)
            return false;
        if (c == 0x10) {
            out += "\x1A\x10\x10";
        } else if (c == 0x02 || c == 0x03 || c == 0x11 || c == 0x13) {
            out += '\x10';
            out += ch;
        } else if (IsDataShifted(c)) {
            out += '\x1A';
            out += ch;
        } else {
            out += ch;
        }
    }
    return true;
}

// Every column yields the same number of characters, (height + 5) / 6, and DownloadGraphic relies
// on that to cut the text apart. A height of 8 gives two groups a column; the second has two rows,
// so with both dark it is 0x40 + 3 = 0x43. A null bitmap gives an empty string.
std::string EncodeIplGraphicColumns(const MonoBitmap& bitmap)
{
    std::string out;
    if (bitmap.isNull())
        return out;
    const int width = bitmap.width();
    const int height = bitmap.height();
    const int groups = (height + 5) / 6;
    out.reserve(size_t(width) * size_t(groups));
    for (int x = 0; x < width; ++x) {
        const size_t byte = size_t(x / 8);
        // The leftmost pixel of a byte is its top bit: x = 10 is byte 1, mask 0x20.
        const uint8_t mask = uint8_t(0x80 >> (x % 8));
        for (int g = 0; g < groups; ++g) {
            int bits = 0;
            // The last group may have fewer than six rows; the limit keeps row() inside the bitmap
            // and leaves the absent rows light.
            const int rows = std::min(6, height - g * 6);
            for (int k = 0; k < rows; ++k) {
                // A cleared bit of the bitmap is a dark dot.
                if (!(bitmap.row(g * 6 + k)[byte] & mask))
                    bits |= 1 << k;
            }
            // The result lies between 0x40 and 0x7F, so it can't be mistaken for the STX and ETX
            // that frame a command.
            out += char(0x40 + bits);
        }
    }
    return out;
}

// The factory keeps no hold of the driver it allocates; the caller has to delete it.
const LanguageDriverEntry kIplDriver = {
    LanguageIpl,
    [](CMXDoc& doc) -> CPrnDriver* { return new CPrnDriverIpl(&doc); },
};

CPrnDriverIpl::CPrnDriverIpl(CMXDoc* doc) : CLanguageDriver(doc, LanguageIpl) {}
CPrnDriverIpl::~CPrnDriverIpl() = default;

// The range tests depend on the numeric order of the SymbologyId constants, so inserting or
// reordering kinds there changes the answers here. Whatever isn't settled in the switch goes to
// the base class.
int CPrnDriverIpl::GetCapability(int capability, int kind)
{
    const bool eanUpc = kind == Sym::Ean13 || kind == Sym::UpcA || kind == Sym::Ean8 || kind == Sym::UpcE;
    switch (capability) {
    case CapMaxNativeModule:
        return eanUpc ? 4 : 8;
    case CapNativeBarcode:
        if (eanUpc || (kind >= Sym::Pdf417 && kind <= Sym::Matrix2of5) || (kind >= Sym::ChinaPost && kind <= Sym::HanXin))
            return 0;
        break;
    default:
        break;
    }
    return CLanguageDriver::GetCapability(capability, kind);
}

int CPrnDriverIpl::GetDevModeSetting(int) { return 0; }

// Adding 4 before the last modulo keeps negative rotations in range: 0 gives 3, 1 gives 0 and -1
// gives 2.
int CPrnDriverIpl::MapRotation(int rotation)
{
    return ((rotation % 4) + 4 + 3) % 4;
}

// The axes change places: with a label 800 dots high, x = 50, y = 100 becomes (700, 50). Without a
// label format the height counts as 0, so the first value is -y.
CPoint CPrnDriverIpl::ToIplPosition(int x, int y) const
{
    const int h = m_pLabelFormat ? LengthToDots(m_pLabelFormat->m_nLabelHeight, m_pLabelFormat->m_nResolutionY) : 0;
    return CPoint(SaturateToInt(int64_t(h) - y), x);
}

// Works in whole numbers, with a zero narrow bar taken as 1 to avoid dividing by zero. For bars of
// 2 and 5, 5 / 2 is below 3 but 10 / 10 reaches 1, giving code 0; for 2 and 4, 8 / 10 is 0, giving
// code 2.
int CPrnDriverIpl::RatioCode(int narrow, int wide)
{
    const int64_t n = narrow == 0 ? 1 : narrow;
    if (wide / n >= 3)
        return 1;
    if ((int64_t(2) * wide) / (5 * n) >= 1)
        return 0;
    return 2;
}

// The command is left open, without ETX, because WriteFieldData appends the data and closes it.
// The ratio goes out just for Code 39, Interleaved 2 of 5 and Codabar, whose bars have two widths.
std::string CPrnDriverIpl::FormatBarcodeField(int field, int orientation, int first, int second, int symbology,
                                              int narrow, int wide, int height)
{
    const int r = RatioCode(narrow, wide);
    switch (symbology) {
    case Sym::Code39:
        // The B is passed through %c because, written straight after \x02, it would be read as
        // another hex digit of the escape.
        return MxFormat("\x02%c%d;f%d;o%d,%d;c0,3;w%d;h%d;r%d;", 'B', field, orientation, first, second, narrow,
                        height, r);
    case Sym::Code128:
        return MxFormat("\x02%c%d;f%d;o%d,%d;c6;w%d;h%d;", 'B', field, orientation, first, second, narrow, height);
    case Sym::Interleaved2of5:
        return MxFormat("\x02%c%d;f%d;o%d,%d;c2,0;w%d;h%d;r%d;", 'B', field, orientation, first, second, narrow,
                        height, r);
    case Sym::Code93:
        return MxFormat("\x02%c%d;f%d;o%d,%d;c1;w%d;h%d;", 'B', field, orientation, first, second, narrow, height);
    case Sym::Codabar:
        return MxFormat("\x02%c%d;f%d;o%d,%d;c4,0;w%d;h%d;r%d;", 'B', field, orientation, first, second, narrow,
                        height, r);
    default:
        return std::string();
    }
}

// Names are told apart by their first eight characters, padded with spaces, so two longer names
// with the same beginning share one number.
int CPrnDriverIpl::FindGraphicNumber(const std::string& name) const
{
    const std::string key = name.substr(0, 8);
    for (int i = 0; i < m_nGraphics; ++i)
        if (m_strGraphicNames.compare(size_t(i) * 8, 8, key + std::string(8 - key.size(), ' ')) == 0)
            return i;
    return -1;
}

// Padding to exactly eight characters keeps name i at offset i * 8, where FindGraphicNumber looks.
// Numbers start at 0. Duplicates aren't checked here; DownloadGraphic searches first.
int CPrnDriverIpl::AddGraphicName(const std::string& name)
{
    std::string key = name.substr(0, 8);
    key.resize(8, ' ');
    m_strGraphicNames += key;
    return m_nGraphics++;
}

int CPrnDriverIpl::WriteJobHeader(CPrnChannel* channel)
{
    m_nField = 1;
    m_bCounters = false;
    m_strCounterData.clear();
    m_strGraphicNames.clear();
    m_nGraphics = 0;
    const CLabelFormat* f = m_pLabelFormat;
    int width = 0, darkness = 0, sensor = 0, media = 0, speed = 20;
    if (f) {
        const int columns = f->SafeColumns();
        // The gaps lie between columns, one fewer than the columns: three columns of 500 with a
        // gap of 20 make 1540. The sum is formed in 64 bits and saturated before it is converted
        // to dots.
        const int64_t row = int64_t(columns) * f->m_nLabelWidth + int64_t(columns - 1) * f->m_nHGap;
        width = LengthToDots(SaturateToInt(row), f->m_nResolutionX);
        darkness = f->m_nDarkness;
        sensor = f->m_nLabelSensor;
        // Bits 2 and 3 of the flags form a value from 0 to 3.
        media = (f->m_nFormatFlags >> 2) & 3;
        speed = std::clamp(f->m_nSpeed, 20, 80);
    }
    // The literals are split where a letter from A to F, in either case, follows a hex escape;
    // joined, the letter would become part of the escape.
    std::string s = "\x02R\x03\x02\x1b" "C";
    s += MxFormat("\x0fW%d\x0f" "c%d\x0f" "d%d\x0fT%d\x0fg%d\x0fS%d\x0f" "F%d", width, 0, darkness, sensor, media,
                  speed, -10);
    s += "\x0fh\x0fI2\x03";
    channel->WriteText(std::move(s));
    return 1;
}

// Runs with more values than one print block may count are split and each part is printed by a
// call of this method, stopping once the channel has failed. With a null position the format is
// still written, but without objects.
int CPrnDriverIpl::PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                             int rowMode)
{
    // Counters: one batch a value; otherwise one batch of every label.
    const int most = rowMode == RowCounters ? kMaxPrintCount : kMaxPrintCount / std::max(1, rowsPerValue);
    if (first && values > most) {
        ForEachValueRun(*first, labels, values, rowsPerValue, rowMode, most, [&](PrintPosition& pos, int part) {
            if (!channel->HasFailed())
                PrintRows(channel, &pos, labels, part, rowsPerValue, rowMode);
        });
        return 1;
    }
    RowBuffer row(channel);
    CPrnChannel* out = row.Channel();
    out->WriteString("\x02\x1bP\x03\x02" "E3;F3\x03");
    m_nField = 1;
    m_bCounters = rowMode == RowCounters;
    // Has to be emptied before the objects are emitted, since WriteFieldData appends to it during
    // the loop.
    m_strCounterData.clear();
    for (int i = 0; i < labels && first; ++i) {
        // Works on a copy, so the caller's position stays as it was.
        PrintPosition pos(*first);
        pos.m_nIndex = SaturateToInt(int64_t(pos.m_nIndex) + i);
        ResolvePrintPosition(&pos, rowMode);
        EmitLabelObjects(out, &pos, i, rowMode, rowsPerValue);
    }
    out->WriteString("\x02" "D0\x03\x02R\x03\x02\x1b" "E3,1\x18\x03");
    int batches = 1;
    // For 5 values of 3 rows this is one batch of 15; with counters it becomes 5 batches of 3.
    int perBatch = SaturateToInt(int64_t(values) * rowsPerValue);
    if (m_bCounters) {
        // The printer steps its counters between batches: one batch per value,
        // each value printed rowsPerValue times.
        if (!m_strCounterData.empty())
            out->WriteText(m_strCounterData);
        m_bCounters = false;
        batches = values;
        perBatch = rowsPerValue;
    }
    out->WriteText(MxFormat("\x02\x1e%d\x1f%d\x17\x03", batches, perBatch));
    out->WriteString("\x02\x1bP\x03\x02" "E3;\x03\x02R\x03");
    m_nField = 1;
    row.Finish();
    return 1;
}

// Numbers run from 1 to kMaxField, which leaves 0 free to mean failure. Callers take a number
// after their other checks, so a rejected object uses none up.
int CPrnDriverIpl::TakeField(CPrnChannel* channel)
{
    if (m_nField > kMaxField) {
        channel->Refuse(MxFormat("the label has more fields than an IPL format holds (%d)", kMaxField));
        return 0;
    }
    return m_nField++;
}

bool CPrnDriverIpl::FieldData(CPrnChannel* channel, const std::string& data, std::string& out)
{
    if (IplFieldData(data, out))
        return true;
    channel->Refuse("the field data holds a byte (DEL) that IPL cannot print as data");
    return false;
}

// Finishes the command its caller left open. Fixed data goes straight into it; for a serial field
// the start value and step are put aside in m_strCounterData, which PrintRows sends after the
// definition.
void CPrnDriverIpl::WriteFieldData(CPrnChannel* channel, int field, const std::string& data, bool serial,
                                   int increment)
{
    if (!serial) {
        channel->WriteText("d3," + data + "\x03");
        return;
    }
    channel->WriteString("d0,200\x03");
    const char direction = increment < 0 ? 'D' : 'I';
    // The sign travels as the letter, so a step of -5 is sent as D5. Negating in 64 bits avoids
    // overflow for the smallest int.
    const int64_t magnitude = increment < 0 ? -int64_t(increment) : increment;
    m_strCounterData += MxFormat("\x02\x1b%c%d\x1c", 'F', field);
    m_strCounterData += data;
    m_strCounterData += MxFormat("\x1c\x1b%c%d\x03", direction, SaturateToInt(magnitude));
}

std::string& CPrnDriverIpl::TranslateCode128(std::string& out, const char* data, int charset)
{
    out = TranslateCode128Data(data ? data : "", charset, kIplCode128);
    return out;
}

// Kinds without a field definition and data that can't be sent return 0 before a field number is
// taken or a command written.
int CPrnDriverIpl::WriteBarcode(CPrnChannel* channel, BarcodeField& f, int x, int y)
{
    const int narrow = f.module;
    // The ratio is in hundredths: 250 with a module of 2 gives a wide bar of 5.
    const int wide = MulDiv(f.code->m_nRatio, narrow, 100);
    std::string text = f.text;
    switch (f.symbology) {
    case Sym::Code39:
        // Code 39's basic character set has no lower-case letters.
        text = ToUpper(text);
        break;
    case Sym::Code128:
        // The start code and the function codes (EAN-128's FNC1) in the
        // printer's notation; a counter keeps its plain digits for the
        // printer to count.
        if (!f.serial)
            TranslateCode128(text, f.text.c_str(), f.code->GetDataOptions().Code128Charset());
        break;
    case Sym::Interleaved2of5:
    case Sym::Code93:
    case Sym::Codabar:
        break;
    default:
        return 0;
    }
    std::string data;
    if (!FieldData(channel, text, data))
        return 0;
    const CPoint at = ToIplPosition(x, y);
    const int field = TakeField(channel);
    if (!field)
        return 0;
    channel->WriteText(
        FormatBarcodeField(field, MapRotation(f.rotation), at.x, at.y, f.symbology, narrow, wide, f.height));
    WriteFieldData(channel, field, data, f.serial, f.increment);
    return 1;
}

// The size is sent as whole multiples of the font's cell: a 24 by 32 cell in an 8 by 16 font gives
// 3 and 2. The lower bound of 1 on the font's cell prevents a division by zero.
int CPrnDriverIpl::WriteText(CPrnChannel* channel, TextField& f, int x, int y)
{
    const int baseW = std::max(1, f.font->m_nCellWidth);
    const int baseH = std::max(1, f.font->m_nCellHeight);
    int w = f.cell.cx / baseW;
    int h = f.cell.cy / baseH;
    // At a quarter turn the two multipliers change places, so 3 and 2 become 2 and 3.
    if (f.rotation == 1 || f.rotation == 3)
        std::swap(w, h);
    std::string data;
    if (!FieldData(channel, f.text, data))
        return 0;
    const CPoint at = ToIplPosition(x, y);
    const int field = TakeField(channel);
    if (!field)
        return 0;
    channel->WriteText(MxFormat("\x02H%d;f%d;o%d,%d;c%s;b0;w%d;h%d;", field, MapRotation(f.rotation), at.x, at.y,
                                f.font->m_strPrinterFontCode.c_str(), w, h));
    WriteFieldData(channel, field, data, f.serial, f.increment);
    return 1;
}

int CPrnDriverIpl::EmitLine(CPrnChannel* channel, int x, int y, int width, int height, int)
{
    const CPoint at = ToIplPosition(x, y);
    const int field = TakeField(channel);
    if (!field)
        return 0;
    // Orientation 3 is what MapRotation gives for an unrotated object; boxes and graphics use it
    // too.
    channel->WriteText(MxFormat("\x02L%d;f%d;o%d,%d;l%d;w%d\x03", field, 3, at.x, at.y, width, height));
    return 1;
}

int CPrnDriverIpl::EmitBox(CPrnChannel* channel, int x, int y, int width, int height, int thickness)
{
    // The thickness is converted here, while position, width and height are written as passed.
    CPoint t(thickness, thickness);
    LengthToCommandUnits(t);
    const CPoint at = ToIplPosition(x, y);
    const int field = TakeField(channel);
    if (!field)
        return 0;
    channel->WriteText(MxFormat("\x02W%d;f%d;o%d,%d;l%d;h%d;w%d\x03", field, 3, at.x, at.y, width, height, t.x));
    return 1;
}

// The name must already have been stored by DownloadGraphic in this job; otherwise 0 is returned
// with nothing written.
int CPrnDriverIpl::EmitGraphic(CPrnChannel* channel, CDrawObj*, int x, int y, std::string name)
{
    const int number = FindGraphicNumber(name);
    if (number < 0)
        return 0;
    const CPoint at = ToIplPosition(x, y);
    const int field = TakeField(channel);
    if (!field)
        return 0;
    channel->WriteText(MxFormat("\x02U%d;f%d;o%d,%d;c%d\x03", field, 3, at.x, at.y, number));
    return 1;
}

// A null bitmap counts as success but registers no name. A name already known keeps its number and
// is defined again under it.
int CPrnDriverIpl::DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap)
{
    if (bitmap.isNull())
        return 1;
    const std::string key = name ? name : "";
    int number = FindGraphicNumber(key);
    if (number < 0)
        number = AddGraphicName(key);
    const std::string columns = EncodeIplGraphicColumns(bitmap);
    // Must match the group count in EncodeIplGraphicColumns: at height 20 there are 4 groups, so
    // column 3 starts at character 12.
    const size_t groups = size_t(bitmap.height() + 5) / 6;
    std::string s = "\x02\x1bP\x03";
    s += MxFormat("\x02G%d;x%d;y%d\x03", number, bitmap.width(), bitmap.height());
    // Ten bytes a column cover STX, the letter, the comma, ETX and a column number of up to six
    // digits.
    s.reserve(s.size() + columns.size() + size_t(bitmap.width()) * 10 + 8);
    for (int x = 0; x < bitmap.width(); ++x) {
        s += "\x02u";
        AppendDecimal(s, x);
        s += ',';
        s.append(columns, size_t(x) * groups, groups);
        s += '\x03';
    }
    s += "\x02R\x03";
    channel->WriteText(std::move(s));
    return 1;
}
