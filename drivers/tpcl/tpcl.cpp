/*
 * Turns printer settings and label objects into TPCL commands. The settings start as defaults and
 * are overlaid from the system driver's DEVMODE; WriteJobHeader reads them for the job,
 * FormatIssue and EndIssue for every issue. PrintRows has EmitRow place the objects of a row
 * through WriteText, WriteBarcode and the Emit methods, then closes the row with EndIssue. Texts
 * and barcodes are numbered by two counters that must restart together with each {C|}. Graphics
 * are encoded and kept by DownloadGraphic and reach the printer only when EmitGraphic places them.
 */
#include "drivers/tpcl/tpcl.h"

#include "barcode/engine.h"
#include "drivers/ipl/rowbuffer.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/fontcatalog.h"
#include "model/labelformat.h"
#include "platform/numbers.h"
#include "print/channel.h"
#include "print/settingblock.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace S = TpclSetting;
namespace Sym = barcode::SymbologyId;

namespace {

// A start code and a later switch to the same set are written alike in TPCL, so the first and
// third rows hold the same three sequences.
const Code128Notation kTpclCode128 = {
    ">7", ">6", ">5",  // start A, B, C
    ">8", ">3", ">2",  // FNC1, FNC2, FNC3
    ">7", ">6", ">5",  // code A, B, C
    ">4",              // shift
    "^",               // a caret
    nullptr,
};

char Sign(int64_t v) { return v < 0 ? '-' : '+'; }
// The 64-bit type lets a 32-bit setting of INT_MIN be negated without overflow. Commands carry the
// sign as a character of its own and pad only the magnitude, so -12 in a three-digit field becomes
// "-012".
int64_t Magnitude(int64_t v) { return v < 0 ? -v : v; }
// From 0.01 mm to the 0.1 mm of the commands, cut towards zero: 1239 gives 123 and -9 gives 0.
int Tenths(int v) { return v / 10; }

}  // namespace

// ---------------------------------------------------------------------------
// Settings

void SetTpclPrinterDefaults(CPrnSettingBlock& b)
{
    b.Clear();
    b.Set(S::IssueSpeed, 3);
    b.Set(S::NoDensity, 1);
    // Entries that are sent as characters hold the character's code, while the speed above is a
    // plain number to which FormatIssue adds '0'. Mixing the two up would put a wrong byte into
    // the issue command.
    b.Set(S::Ribbon, '0');
    b.Set(S::Sensor, '2');
    b.Set(S::IssueMode, 'C');
    // This is the character '0', code 48, and not the number 0. TpclGraphicTypeFor has no case for
    // 48 and falls to its default, TOPIX; the number 0 would choose nibbles.
    b.Set(S::GraphicEncoding, '0');
}

bool ReadTpclDevMode(const DevModeBlock* devMode, CPrnSettingBlock& b)
{
    // The defaults go in first, so every early return leaves a complete block and a field that the
    // DEVMODE is too short to hold keeps its default.
    SetTpclPrinterDefaults(b);
    const DevModeFieldReader r(devMode);
    if (!r.HasBlock())
        return false;
    const uint16_t version = r.SpecVersion();
    if (version != 0x400 && version != 0x401)
        return false;
    enum { Generic, A, B } layout = Generic;
    // Layouts A and B share the spec version with a generic layout and are told apart by driver
    // version and private data size together. Both must match; anything else with a known spec
    // version is read as generic.
    if (version == 0x401 && r.DriverVersion() == 0x701 && r.DriverExtra() == 1476)
        layout = A;
    else if (version == 0x401 && r.DriverVersion() == 0x702 && r.DriverExtra() == 1332)
        layout = B;
    // Start of the settings record within the block. The offsets used below count from here, so
    // the ribbon byte of a 0x401 block is byte 1380 and its feed adjustment starts at 1384.
    const size_t at = version == 0x401 ? 1380 : 1272;
    // The byte is widened with its sign, so a stored 0xFF becomes -1, while character codes below
    // 128 come through unchanged. The lambdas here write nothing when the reader returns no value.
    auto signedByte = [&](size_t off, int index) {
        if (const std::optional<uint8_t> v = r.Byte(at + off))
            b.Set(index, static_cast<int8_t>(*v));
    };
    auto integer = [&](size_t off, int index) {
        if (const std::optional<int32_t> v = r.Long(at + off))
            b.Set(index, *v);
    };
    // Reduces a coded field to a switch: 1 for the one given value and 0 for every other.
    auto equals = [&](size_t off, int index, int32_t value) {
        if (const std::optional<int32_t> v = r.Long(at + off))
            b.Set(index, *v == value ? 1 : 0);
    };
    signedByte(0, S::Ribbon);
    signedByte(1, S::Sensor);
    signedByte(2, S::IssueMode);
    signedByte(3, S::IssueSpeed);
    integer(4, S::FeedAdjust);
    integer(8, S::CutAdjust);
    integer(20, S::BackFeedAdjust);
    integer(28, S::DensityNoRibbon);
    integer(32, S::DensityRibbon);
    // One byte holds two switches, bit 2 for the feed adjustments and bit 0 for leaving the
    // density alone. A value of 5 sets both; a value of 0 makes WriteJobHeader send "AY" and no
    // "AX".
    if (const std::optional<uint8_t> flags = r.Byte(at + 44)) {
        b.Set(S::FeedAdjustOn, (*flags & 4) ? 1 : 0);
        b.Set(S::NoDensity, (*flags & 1) ? 1 : 0);
    }
    // Only the after-issue feed and the cutter fields move between layouts. Layout B also keeps
    // the feed switch as a 32-bit value instead of a byte, and the generic layout marks cutting by
    // a different value than A and B.
    switch (layout) {
    case Generic:
        signedByte(46, S::FeedAfterIssue);
        integer(52, S::FeedAmount);
        equals(12, S::CutOn, 6000);
        integer(16, S::CutInterval);
        break;
    case A:
        signedByte(46, S::FeedAfterIssue);
        integer(52, S::FeedAmount);
        equals(76, S::CutOn, 1);
        integer(84, S::CutInterval);
        break;
    case B:
        integer(48, S::FeedAfterIssue);
        integer(56, S::FeedAmount);
        equals(80, S::CutOn, 1);
        integer(88, S::CutInterval);
        break;
    }
    // The encoding is not taken from the DEVMODE: whichever layout was read, graphics go out as
    // TOPIX.
    b.Set(S::GraphicEncoding, '0');
    return true;
}

// ---------------------------------------------------------------------------
// Graphics

int TpclGraphicTypeFor(int encoding)
{
    switch (encoding) {
    case 0: return TpclNibble;
    case 16: return TpclHex;
    case 64: return TpclNibble4;
    case 80: return TpclHex5;
    default: return TpclTopix;
    }
}

// Codes the XOR of the two rows as a tree of bit masks, high bit first: 8 blocks of 64 bytes, 8
// groups of 8 bytes, then single bytes. Masks and bytes are written only where something changed.
// If byte 70 alone differs, level 1 is 0x40 (block 1), level 2 is 0x80 (group 0 of the block,
// bytes 64 to 71), level 3 is 0x02 (byte 6 of the group), and the XOR byte follows.
void AppendTopixRow(std::vector<uint8_t>& out, const uint8_t* row, const uint8_t* previous, size_t n)
{
    if (std::equal(row, row + n, previous)) {
        out.push_back(0);
        return;
    }
    auto d = [&](size_t i) { return uint8_t(row[i] ^ previous[i]); };
    // The end is held to n, so blocks and groups that lie partly or wholly past a short row count
    // as unchanged and no byte beyond the row is read.
    auto anyIn = [&](size_t from, size_t count) {
        for (size_t i = from; i < std::min(n, from + count); ++i)
            if (d(i))
                return true;
        return false;
    };
    // A level 1 mask covers 512 bytes, so a wider row needs one for each section. Once a row has
    // any change, each section writes its mask, even a zero one, which keeps the later sections in
    // place.
    for (size_t section = 0; section < n; section += 512) {
        uint8_t level1 = 0;
        for (int k = 0; k < 8; ++k)
            if (anyIn(section + size_t(k) * 64, 64))
                level1 |= uint8_t(0x80 >> k);
        out.push_back(level1);
        for (int k = 0; k < 8; ++k) {
            if (!(level1 & (0x80 >> k)))
                continue;
            const size_t block = section + size_t(k) * 64;
            uint8_t level2 = 0;
            for (int g = 0; g < 8; ++g)
                if (anyIn(block + size_t(g) * 8, 8))
                    level2 |= uint8_t(0x80 >> g);
            out.push_back(level2);
            for (int g = 0; g < 8; ++g) {
                if (!(level2 & (0x80 >> g)))
                    continue;
                const size_t group = block + size_t(g) * 8;
                uint8_t level3 = 0;
                // This loop and the one that writes the bytes must test the same condition: the
                // reader takes exactly as many bytes as level 3 has bits set.
                for (int i = 0; i < 8 && group + size_t(i) < n; ++i)
                    if (d(group + size_t(i)))
                        level3 |= uint8_t(0x80 >> i);
                out.push_back(level3);
                for (int i = 0; i < 8 && group + size_t(i) < n; ++i)
                    if (d(group + size_t(i)))
                        out.push_back(d(group + size_t(i)));
            }
        }
    }
}

// Reads the bitmap row by row into an inverted copy and writes it in the form that `type` asks
// for. A null bitmap gives no bytes at all, not even the TOPIX count.
std::vector<uint8_t> EncodeTpclGraphic(const MonoBitmap& bitmap, int type)
{
    std::vector<uint8_t> out;
    if (bitmap.isNull())
        return out;
    const int width = bitmap.width();
    const int height = bitmap.height();
    const size_t n = size_t(width + 7) / 8;
    // Keeps the used bits of the last byte. A width of 12 needs 2 bytes and gives 0xF0; a multiple
    // of 8 keeps the whole byte.
    const uint8_t lastMask = (width % 8) ? uint8_t(0xFF << (8 - width % 8)) : 0xFF;
    std::vector<uint8_t> row(n), previous(n, 0);
    auto readRow = [&](int y) {
        const uint8_t* src = bitmap.row(y);
        // Inverting makes dark dots set bits, but it also turns clear padding bits into set ones.
        // The mask must therefore come after it, or a dark strip would print at the right edge.
        for (size_t i = 0; i < n; ++i)
            row[i] = uint8_t(~src[i]);
        row[n - 1] &= lastMask;
    };
    if (type == TpclTopix) {
        // Room for the count, which is known only after all rows are coded and is filled in below,
        // high byte first. 300 bytes of records give 0x01 0x2C.
        out.resize(2);
        for (int y = 0; y < height; ++y) {
            readRow(y);
            AppendTopixRow(out, row.data(), previous.data(), n);
            // The row just coded becomes the reference of the next. What lands in `row` is stale,
            // which does no harm because readRow overwrites all of it. The first row is coded
            // against the zeros `previous` began with.
            previous.swap(row);
        }
        const size_t count = out.size() - 2;
        if (count > 0xFFFF)
            return {};  // more than the count of the command can say
        out[0] = uint8_t(count >> 8);
        out[1] = uint8_t(count & 0xFF);
        return out;
    }
    const bool nibble = type == TpclNibble || type == TpclNibble4;
    out.reserve(n * size_t(height) * (nibble ? 2 : 1));
    for (int y = 0; y < height; ++y) {
        readRow(y);
        for (const uint8_t v : row) {
            if (nibble) {
                // Adding '0' also covers values above 9, so the characters run from '0' to '?' and
                // are not hexadecimal digits: 0xA5 becomes ":5".
                out.push_back(uint8_t('0' + (v >> 4)));
                out.push_back(uint8_t('0' + (v & 15)));
            } else {
                out.push_back(v);
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Driver

const LanguageDriverEntry kTpclDriver = {
    LanguageTpcl,
    [](CMXDoc& doc) -> CPrnDriver* { return new CPrnDriverTpcl(&doc); },
};

CPrnDriverTpcl::CPrnDriverTpcl(CMXDoc* doc) : CLanguageDriver(doc, LanguageTpcl) {}
CPrnDriverTpcl::~CPrnDriverTpcl() = default;

int CPrnDriverTpcl::LoadPrinterSettings(int portFlag)
{
    // A nonzero result of the base class means the settings are already in place. Otherwise the
    // DEVMODE fills them, and a false result needs no handling because the defaults are then in
    // the block.
    if (CPrnDriver::LoadPrinterSettings(portFlag))
        return 1;
    ReadTpclDevMode(m_pJobDevMode, *m_pSettings);
    return 1;
}

int CPrnDriverTpcl::GetCapability(int capability, int kind)
{
    switch (capability) {
    case CapMaxNativeModule:
        return 10;
    case CapNativeBarcode:
        // These kinds have no case in WriteBarcode, which would return 0 for them. The two lists
        // have to stay in step.
        if (kind == Sym::Ean13 || kind == Sym::UpcA || kind == Sym::Ean8 || kind == Sym::UpcE || kind == Sym::Pdf417)
            return 0;
        break;
    case CapSeparateHumanReadable:
        return 1;
    default:
        break;
    }
    return CLanguageDriver::GetCapability(capability, kind);
}

int CPrnDriverTpcl::ChoosePrintMode()
{
    const int mode = CLanguageDriver::ChoosePrintMode();
    if (mode != PrintModeCounters)
        return mode;
    // The printer counts at most 32 fields of an issue; the others would
    // print unchanged.
    int64_t count = 0;
    for (const CDrawObj* obj : m_objects) {
        if (obj->m_nDataVariation != DataPrinterSerial)
            continue;
        // A barcode whose readable text is shown counts twice, since bars and text are separate
        // fields here and both have to advance.
        ++count;
        if (obj->GetType() == DrawObjBarcode && static_cast<const CDrawBarcode*>(obj)->m_nPlacement != PlacementNone)
            ++count;
    }
    // Each column repeats the fields within the same issue: 11 counting fields on 3 columns make
    // 33, one too many, so the values are computed here instead. Exactly 32 still stay with the
    // printer.
    const int columns = m_pLabelFormat ? m_pLabelFormat->SafeColumns() : 1;
    return count * columns > kMaxCounters ? PrintModeComputed : mode;
}

void CPrnDriverTpcl::DotsToCommandUnits(CPoint& p)
{
    const int xDpi = m_pLabelFormat ? m_pLabelFormat->m_nResolutionX : 0;
    const int yDpi = m_pLabelFormat ? m_pLabelFormat->m_nResolutionY : 0;
    // One inch is 2540 units of 0.01 mm, and the factor 10 on both sides keeps one more digit of
    // it. At 203 dpi, 203 dots give 203 * 25402 / 2030, about 2540.
    p.x = MulDiv(p.x, 25402, SaturateToInt(int64_t(xDpi) * 10));
    p.y = MulDiv(p.y, 25402, SaturateToInt(int64_t(yDpi) * 10));
}

int CPrnDriverTpcl::MapRotation(int rotation)
{
    // Swapping the quarter turns reverses the sense of rotation, and 0 and 2 are the same either
    // way.
    switch (rotation) {
    case 1: return 3;
    case 3: return 1;
    default: return rotation;
    }
}

int CPrnDriverTpcl::WriteJobHeader(CPrnChannel* channel)
{
    const CPrnSettingBlock& b = *m_pSettings;
    std::string h;
    if (const CLabelFormat* f = m_pLabelFormat) {
        const int columns = f->SafeColumns();
        // The width spans the whole row, with gaps only between columns: 2 columns of 5000 with a
        // gap of 300 make 10300, sent as 1030. The first number of the command is the label pitch,
        // height plus gap, and the last the height alone.
        const int64_t width = int64_t(columns) * f->m_nLabelWidth + int64_t(columns - 1) * f->m_nHGap;
        h += MxFormat("{%c%04d,%04d,%04d|}\r\n", 'D', SaturateToInt((int64_t(f->m_nLabelHeight) + f->m_nVGap) / 10),
                      SaturateToInt(width / 10), f->m_nLabelHeight / 10);
    }
    // Micrometres become 0.1 mm, and the limits of 500 and 99 keep each magnitude within its fixed
    // digits. An adjustment of -1250 is sent as "-012".
    if (b.Get(S::FeedAdjustOn) == 1) {
        const int64_t a = b.Get(S::FeedAdjust), c = b.Get(S::CutAdjust), k = b.Get(S::BackFeedAdjust);
        h += MxFormat("{%s%c%03d,%c%03d,%c%02d|}\r\n", "AX;", Sign(a), int(std::min<int64_t>(Magnitude(a) / 100, 500)),
                      Sign(c), int(std::min<int64_t>(Magnitude(c) / 100, 500)), Sign(k),
                      int(std::min<int64_t>(Magnitude(k) / 100, 99)));
    }
    if (b.Get(S::NoDensity) == 0) {
        // The command's last character is the reverse of a test for ribbon: '1' stands for
        // printing without one. It also decides which of the two density entries is used, so both
        // must follow the same choice.
        const char ribbon = b.Get(S::Ribbon) == '0' ? '1' : '0';
        const int64_t v = ribbon == '1' ? b.Get(S::DensityNoRibbon) : b.Get(S::DensityRibbon);
        h += MxFormat("{%s%c%02d,%c|}\r\n", "AY;", Sign(v), int(std::min<int64_t>(Magnitude(v), 10)), ribbon);
    }
    // For the same sign this sends the opposite command to the one in EndIssue, so the two must be
    // changed together. The distance is held to 30 to 2000, which means that an amount of 0 still
    // moves by 30.
    if (b.Get(S::FeedAfterIssue) == 1) {
        const int64_t v = b.Get(S::FeedAmount);
        h += MxFormat("{%s;%04d|}\r\n", v >= 0 ? "U2" : "U1", int(std::clamp<int64_t>(Magnitude(v), 30, 2000)));
    }
    h += "{C|}\r\n";
    channel->WriteText(std::move(h));
    // The numbering restarts with the {C|} just written, so the first row begins with PC000 and
    // XB00.
    m_nTextField = m_nBarcodeField = 0;
    return 1;
}

// With the defaults, cutting off and a count of 5, the result is {XS;I,0005,0002C3001|}: count,
// cut interval 000, sensor '2', mode 'C', speed '3', ribbon '0' and two fixed digits.
std::string CPrnDriverTpcl::FormatIssue(int count) const
{
    const CPrnSettingBlock& b = *m_pSettings;
    int cut = 0;
    if (b.Get(S::CutOn) != 0) {
        const int interval = b.Get(S::CutInterval);
        // An interval of 0 cuts after every label and -1 once, at the end of the issue. Values
        // outside -1 to 100 leave the cut at 0, as if cutting were off.
        if (interval == 0)
            cut = 1;
        else if (interval >= 1 && interval <= 100)
            cut = interval;
        else if (interval == -1)
            cut = count;
    }
    const int speed = b.Get(S::IssueSpeed);
    return MxFormat("{%s,%04d,%03d%c%c%c%c%01d%01d|}\r\n", "XS;I", count, cut, char(b.Get(S::Sensor)),
                    char(b.Get(S::IssueMode)), char('0' + speed), char(b.Get(S::Ribbon)), 0, 1);
}

void CPrnDriverTpcl::EmitRow(CPrnChannel* channel, const PrintPosition& first, int labels, int rowMode,
                             int rowsPerValue)
{
    for (int i = 0; i < labels; ++i) {
        // Each label works on its own copy, so resolving one position cannot shift the next. The
        // field numbers are not reset between labels, because all columns belong to one issue.
        PrintPosition pos(first);
        pos.m_nIndex = SaturateToInt(int64_t(pos.m_nIndex) + i);
        ResolvePrintPosition(&pos, rowMode);
        EmitLabelObjects(channel, &pos, i, rowMode, rowsPerValue);
    }
}

// The order matters: the issue prints the fields sent so far, the optional feed follows it, and
// {C|} clears them before the next row reuses their numbers.
void CPrnDriverTpcl::EndIssue(CPrnChannel* channel, int count)
{
    std::string s = FormatIssue(count);
    if (m_pSettings->Get(S::FeedAfterIssue) == 1) {
        const int64_t v = m_pSettings->Get(S::FeedAmount);
        s += MxFormat("{%s;%04d|}\r\n", v >= 0 ? "U1" : "U2", int(std::clamp<int64_t>(Magnitude(v), 30, 2000)));
    }
    s += "{C|}\r\n";
    channel->WriteText(std::move(s));
    m_nTextField = m_nBarcodeField = 0;
}

int CPrnDriverTpcl::PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                              int rowMode)
{
    if (!first)
        return 1;
    // One issue a value when the printer cannot count copies; else one of every label.
    const bool eachValue = rowMode == RowCounters && rowsPerValue > 1;
    // The largest number of values that fits one issue command. If the printer repeats each value,
    // the issue count is values times copies, so 4 copies leave a quarter of the limit. With one
    // issue per value, the count is the copies alone.
    const int most = eachValue ? kMaxPrintCount : kMaxPrintCount / std::max(1, rowsPerValue);
    // Larger runs are split and sent back through this method in parts, each starting at its own
    // position. After a failure the remaining parts are skipped.
    if (values > most) {
        ForEachValueRun(*first, labels, values, rowsPerValue, rowMode, most, [&](PrintPosition& pos, int part) {
            if (!channel->HasFailed())
                PrintRows(channel, &pos, labels, part, rowsPerValue, rowMode);
        });
        return 1;
    }
    RowBuffer row(channel);
    CPrnChannel* out = row.Channel();
    if (rowMode == RowCounters && rowsPerValue > 1) {
        // The printer steps its counters with every label it issues: each
        // value is a row of its own, issued rowsPerValue times.
        const int64_t block = int64_t(labels) * rowsPerValue;
        for (int v = 0; v < values && !out->HasFailed(); ++v) {
            PrintPosition pos(*first);
            // A value takes up labels * rowsPerValue positions, so with 3 columns and 4 copies
            // value 2 starts 24 positions after the first. Its row is emitted as computed data,
            // which the printer can repeat unchanged.
            pos.m_nIndex = SaturateToInt(pos.m_nIndex + block * v);
            EmitRow(out, pos, labels, RowComputed, 1);
            EndIssue(out, rowsPerValue);
        }
    } else {
        EmitRow(out, *first, labels, rowMode, rowsPerValue);
        EndIssue(out, SaturateToInt(int64_t(values) * rowsPerValue));
    }
    row.Finish();
    return 1;
}

// Field data stands in the command without quoting or escaping, so whatever would end it early has
// to be turned away here. Callers must return before writing any part of the field.
bool CPrnDriverTpcl::CheckData(CPrnChannel* channel, const std::string& data)
{
    if (data.find("|}") == std::string::npos && !HasControlBytes(data))
        return true;
    channel->Refuse("the field data holds \"|}\" or a control byte, which would end the TPCL command");
    return false;
}

std::string& CPrnDriverTpcl::TranslateCode128(std::string& out, const char* data, int charset)
{
    out = TranslateCode128Data(data ? data : "", charset, kTpclCode128);
    return out;
}

int CPrnDriverTpcl::WriteBarcode(CPrnChannel* channel, BarcodeField& f, int x, int y)
{
    const int n = f.module;
    // The ratio is a percentage of the narrow width: 300 with a module of 2 dots gives wide
    // elements of 6.
    const int w = MulDiv(f.code->m_nRatio, n, 100);
    const int r = MapRotation(f.rotation);
    const int h = f.code->m_nBarHeight / 10;
    std::string type;
    // Code 128 and Code 93 have no separate wide element, so they take one width instead of five,
    // and their command ends in three trailing numbers instead of two.
    bool longTail = false;
    switch (f.symbology) {
    case Sym::Code39:
        type = MxFormat("%c,%01d,%02d,%02d,%02d,%02d,%02d,%01d,%04d", '3', 1, n, n, w, w, n, r, h);
        break;
    case Sym::Code128:
        type = MxFormat("%c,%01d,%02d,%01d,%04d", 'A', 1, n, r, h);
        longTail = true;
        break;
    case Sym::Interleaved2of5:
        type = MxFormat("%c,%01d,%02d,%02d,%02d,%02d,%02d,%01d,%04d", '2', 1, n, n, w, w, n, r, h);
        break;
    case Sym::Code93:
        type = MxFormat("%c,%01d,%02d,%01d,%04d", 'C', 1, n, r, h);
        longTail = true;
        break;
    case Sym::Codabar:
        type = MxFormat("%c,%01d,%02d,%02d,%02d,%02d,%02d,%01d,%04d", '4', 1, n, n, w, w, n, r, h);
        break;
    default:
        return 0;
    }
    std::string data = f.text;
    if (f.symbology == Sym::Code128) {
        TranslateCode128(data, f.text.c_str(), f.code->GetDataOptions().Code128Charset());
    } else if (f.symbology == Sym::Code39) {
        for (char& c : data)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Checked after the conversions, since it is the converted text that enters the command.
    if (!CheckData(channel, data))
        return 0;
    // The increment is always present in a barcode command, as +0000000000 for data that does not
    // count. WriteText leaves it out instead.
    const int64_t increment = f.serial ? f.increment : 0;
    std::string s = MxFormat("{%s%02d;%04d,%04d,", "XB", m_nBarcodeField, Tenths(x), Tenths(y));
    s += type;
    s += MxFormat(",%c%010lld", Sign(increment), static_cast<long long>(Magnitude(increment)));
    s += longTail ? MxFormat(",%03d,%01d,%02d", 0, 0, 0) : MxFormat(",%01d,%02d", 0, 0);
    s += '=';
    s += data;
    s += "|}\r\n";
    channel->WriteText(std::move(s));
    // Counted only after the command is written, so a refused barcode leaves no gap in the
    // numbers.
    ++m_nBarcodeField;
    return 1;
}

int CPrnDriverTpcl::WriteText(CPrnChannel* channel, TextField& f, int x, int y)
{
    if (!CheckData(channel, f.text))
        return 0;
    // Whole multiples of the font's own cell, rounded down. The lower bound of 1 on the divisor
    // guards against a font with no cell size.
    const int wm = f.cell.cx / std::max(1, f.font->m_nCellWidth);
    const int hm = f.cell.cy / std::max(1, f.font->m_nCellHeight);
    CPoint cell(0, f.cell.cy);
    DotsToCommandUnits(cell);
    // The field is placed four fifths of the cell height below the top, near the base line of the
    // text. A cell of 24 dots at 203 dpi is 300 units high, so the shift is 240, or 2.4 mm. The
    // switch below applies it in the direction the text's lower side faces.
    const int shift = cell.y - cell.y / 5;
    int first = wm, second = hm;
    switch (f.rotation) {
    case 0: y += shift; break;
    // On quarter turns the two multipliers trade places, so a text of 2 by 3 is sent as 3,2.
    case 1: x += shift; std::swap(first, second); break;
    case 2: y -= shift; break;
    case 3: x -= shift; std::swap(first, second); break;
    default: break;
    }
    const int r = MapRotation(f.rotation);
    std::string s = MxFormat("{%s%03d;%04d,%04d,%01d,%01d,%s,%01d%01d,%c", "PC", m_nTextField, Tenths(x), Tenths(y),
                             first, second, f.font->m_strPrinterFontCode.c_str(), r, r, 'B');
    if (f.serial)
        s += MxFormat(",%c%010lld", Sign(f.increment), static_cast<long long>(Magnitude(f.increment)));
    s += '=';
    s += f.text;
    s += "|}\r\n";
    channel->WriteText(std::move(s));
    ++m_nTextField;
    return 1;
}

int CPrnDriverTpcl::EmitLine(CPrnChannel* channel, int x, int y, int width, int height, int direction)
{
    const bool horizontal = direction != 0;
    int t = Tenths(horizontal ? height : width);
    if (t < 1)
        t = 1;
    const int x0 = Tenths(x), y0 = Tenths(y);
    // The ends are converted after the addition, so rounding does not build up: 105 plus 105 ends
    // at 21, while two separate conversions would give 20.
    const int x1 = Tenths(SaturateToInt(int64_t(x) + width)), y1 = Tenths(SaturateToInt(int64_t(y) + height));
    std::string s;
    auto stroke = [&](int offset, int strokeWidth) {
        if (horizontal)
            s += MxFormat("{%s%04d,%04d,%04d,%04d,%01d,%01d|}\r\n", "LC;", x0, y0 + offset, x1, y0 + offset, 0,
                          strokeWidth);
        else
            s += MxFormat("{%s%04d,%04d,%04d,%04d,%01d,%01d|}\r\n", "LC;", x0 + offset, y0, x0 + offset, y1, 0,
                          strokeWidth);
    };
    if (t <= 9) {
        stroke(0, t);
    } else {
        // The stroke width has a single digit, so thicker lines are laid side by side. A thickness
        // of 20 becomes strokes of 9 at offsets 0 and 9 and one of 2 at offset 18.
        const int p = t / 9;
        for (int j = 0; j < p; ++j)
            stroke(9 * j, 9);
        if (t % 9)
            stroke(9 * p, t % 9);
    }
    channel->WriteText(std::move(s));
    return 1;
}

int CPrnDriverTpcl::EmitBox(CPrnChannel* channel, int x, int y, int width, int height, int thickness)
{
    // The border cannot be thicker than the box itself, and a very thin one still prints at 0.1
    // mm.
    int t = Tenths(std::min({thickness, width, height}));
    if (t < 1)
        t = 1;
    const int x0 = Tenths(x), y0 = Tenths(y);
    const int x1 = Tenths(SaturateToInt(int64_t(x) + width)), y1 = Tenths(SaturateToInt(int64_t(y) + height));
    std::string s;
    auto frame = [&](int inset, int frameWidth) {
        s += MxFormat("{%s%04d,%04d,%04d,%04d,%01d,%01d|}\r\n", "LC;", x0 + inset, y0 + inset, x1 - inset, y1 - inset,
                      1, frameWidth);
    };
    if (t > 8) {
        const int p = t / 8;
        for (int j = 1; j <= p; ++j)
            frame(8 * j, 9);
        const int q = t % 8;
        if (q)
            frame(8 * p + q / 2, q);
    } else {
        // Half the thickness inwards keeps a stroke centred on its coordinates within the outer
        // edge: a border of 4 is inset by 2.
        frame(t / 2, t);
    }
    channel->WriteText(std::move(s));
    return 1;
}

// Sends nothing. The bits are encoded now with the current setting, which EmitGraphic reads again
// for the type digit, so the setting must not change in between. A repeated name replaces the
// stored graphic, which keeps names unique.
int CPrnDriverTpcl::DownloadGraphic(CPrnChannel*, const char* name, const MonoBitmap& bitmap)
{
    const std::string key = name ? name : "";
    const int type = TpclGraphicTypeFor(m_pSettings->Get(S::GraphicEncoding));
    std::vector<uint8_t> bytes = EncodeTpclGraphic(bitmap, type);
    // Rounded up to whole bytes to match the encoded rows: 12 dots are declared as 16.
    const int width = bitmap.isNull() ? 0 : ((bitmap.width() + 7) / 8) * 8;
    const int height = bitmap.isNull() ? 0 : bitmap.height();
    for (auto& g : m_graphics) {
        if (g->m_strName == key) {
            g->SetBits(std::move(bytes));
            g->m_nWidth = width;
            g->m_nHeight = height;
            return 1;
        }
    }
    m_graphics.push_back(std::make_unique<StoredGraphic>(key, std::move(bytes), width, height));
    return 1;
}

int CPrnDriverTpcl::EmitGraphic(CPrnChannel* channel, CDrawObj*, int x, int y, std::string name)
{
    const StoredGraphic* graphic = nullptr;
    for (const auto& g : m_graphics)
        if (g->m_strName == name)
            graphic = g.get();
    if (!graphic)
        return 0;
    // A known graphic without bytes, from a null bitmap or TOPIX data too long for its count,
    // counts as done; an unknown name returns 0.
    if (graphic->m_bits.empty())
        return 1;
    const int type = TpclGraphicTypeFor(m_pSettings->Get(S::GraphicEncoding));
    // TOPIX data begins with its own length, so this number is not the height there but a value
    // chosen by printer model.
    const int fourth = type == TpclTopix ? (m_nPrinterModelIndex == 10 ? 600 : 300) : graphic->m_nHeight;
    channel->WriteText(
        MxFormat("{%s%04d,%04d,%04d,%04d,%01d,", "SG;", Tenths(x), Tenths(y), graphic->m_nWidth, fourth, type));
    // Written with an explicit length, because encoded data may hold zero bytes.
    channel->Write(graphic->m_bits.data(), unsigned(graphic->m_bits.size()));
    channel->WriteString("|}\r\n");
    return 1;
}
