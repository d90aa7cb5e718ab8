/*
 * Turns a label job into ZPL text for the printer. ReadZplDevMode first fills the shared settings
 * block from the printer's private DEVMODE data; WriteJobHeader, FormatQuantity, EndJob and the
 * graphic encoder later read their choices from that block, so it has to be loaded before anything
 * is written. Each row is one format: BeginRow opens it, the field writers append to it, and
 * EndRow sets the quantities and closes it. Bitmaps go through EncodeZplGraphic, whether stored on
 * the printer by name or placed inline. Field data passes through an escaping step so that its
 * bytes cannot act as commands.
 */
#include "drivers/zpl/zpl.h"

#include "barcode/engine.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/fontcatalog.h"
#include "model/labelformat.h"
#include "platform/numbers.h"
#include "print/channel.h"
#include "print/settingblock.h"

#include <algorithm>
#include <climits>

namespace S = ZplSetting;

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// "\x0F^FO<x>,<y>": every field that places something starts so.
void AppendOrigin(std::string& out, int x, int y)
{
    // The leading 0x0F is a field separator and closes whatever field came before. EmitLine,
    // EmitBox and EmitGraphic rely on this, since they write no "^FS" of their own.
    out += "\x0F^FO";
    AppendDecimal(out, x);
    out += ',';
    AppendDecimal(out, y);
}

// A data byte that the printer would read as syntax rather than as data:
// the format and control prefixes, the hexadecimal indicator of "^FH", and
// the control bytes (NUL, the field separator 0x0F, the prefixes' stand-ins
// 0x10, 0x1E and 0x1F among them).
bool IsSyntaxByte(char c)
{
    // The cast matters where char is signed: a byte from 0x80 up would be negative, compare below
    // 0x20 and be escaped as if it were a control byte.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || c == '^' || c == '~' || c == '_';
}

bool NeedsHexEscapes(const std::string& data)
{
    return std::any_of(data.begin(), data.end(), IsSyntaxByte);
}

// The data as "^FH" reads it: every syntax byte as '_' and two hexadecimal digits.
void AppendEscapedData(std::string& out, const std::string& data)
{
    // A caret (0x5E) becomes "_5E" and an underscore becomes "_5F". This is readable only after
    // "^FH", so callers write that command first.
    for (const char c : data) {
        if (!IsSyntaxByte(c)) {
            out += c;
            continue;
        }
        const auto u = static_cast<unsigned char>(c);
        out += '_';
        out += kHexDigits[u >> 4];
        out += kHexDigits[u & 15];
    }
}

// A command text by its length (a NUL byte in it is a byte like any other).
void WriteBytes(CPrnChannel* channel, const std::string& bytes)
{
    // Write takes an unsigned count, so a longer text goes out in pieces of at most UINT_MAX
    // bytes. The first write that fails ends the loop and the rest is dropped.
    for (size_t at = 0; at < bytes.size();) {
        const size_t n = std::min<size_t>(bytes.size() - at, UINT_MAX);
        if (!channel->Write(bytes.data() + at, unsigned(n)))
            return;
        at += n;
    }
}

// ZPL's Code 128 invocation codes (subset B characters that the field data
// cannot carry as they are).
bool ZplCode128Literal(char c, std::string& out)
{
    // '>' opens every invocation code in the table below, so a literal one needs a code of its
    // own. False leaves the output untouched; the caret has its own entry in the table instead of
    // a case here.
    switch (c) {
    case '>': out += ">0"; return true;
    case '~': out += ">="; return true;
    case '\x7F': out += ">1"; return true;
    default: return false;
    }
}

const Code128Notation kZplCode128 = {
    ">9", ">:", ">;",  // start A, B, C
    ">8", ">3", ">2",  // FNC1, FNC2, FNC3
    ">7", ">6", ">5",  // code A, B, C
    ">4",              // shift
    "><",              // a caret
    &ZplCode128Literal,
};

// Feed-action letters of "^MF"; 0 for a value outside 0-3.
char FeedLetter(int v)
{
    // The 0 lets WriteJobHeader leave out the whole "^MF" command, which needs both of its
    // letters.
    switch (v) {
    case 0: return 'F';
    case 1: return 'N';
    case 2: return 'L';
    case 3: return 'C';
    default: return 0;
    }
}

// ---- Private DEVMODE layouts ----

constexpr uint16_t kLayoutASpec = 0x401;
constexpr uint16_t kLayoutADriver = 0x701;
constexpr uint16_t kLayoutAExtra = 0x508;

// A missing value or -1 selects the printer's own method. A value other than -1, 0 and 1 changes
// nothing, so the default set beforehand stays in force.
void SetPrintMethod(CPrnSettingBlock& b, std::optional<int32_t> v)
{
    if (!v || *v == -1) {
        b.Set(S::MethodDefault, 1);
    } else if (*v == 0 || *v == 1) {
        b.Set(S::MethodDefault, 0);
        b.Set(S::Method, *v);
    }
}

// The driver's numbers are not the block's: 0, 2 and 3 become 0, 1 and 2, which WriteJobHeader
// writes as "^MNN", "^MNW" and "^MNM".
void SetMedia(CPrnSettingBlock& b, std::optional<int32_t> v)
{
    if (!v || *v == -1) {
        b.Set(S::MediaDefault, 1);
        return;
    }
    switch (*v) {
    case 0: b.Set(S::MediaDefault, 0); b.Set(S::Media, 0); break;
    case 2: b.Set(S::MediaDefault, 0); b.Set(S::Media, 1); break;
    case 3: b.Set(S::MediaDefault, 0); b.Set(S::Media, 2); break;
    default: break;  // 1 and others leave the block
    }
}

// Sequence 4 means a percentage and is useless without one, so it is then ignored as a whole. The
// block keeps the -1 from the defaults, for which the header writes no backfeed command.
void SetBackfeed(CPrnSettingBlock& b, std::optional<int32_t> sequence, std::optional<int32_t> percent)
{
    if (!sequence)
        return;  // the default: nothing sent
    if (*sequence == 4 && !percent)
        return;
    b.Set(S::BackfeedSequence, *sequence);
    if (*sequence == 4)
        b.Set(S::BackfeedPercent, *percent);
}

// The block counts one higher because its 0 means no action: a stored 0 becomes 1 ("^MMT") and a
// stored 3 becomes 4 ("^MMC"). The sum is made in 64 bits so that the largest 32-bit value
// saturates instead of overflowing.
void SetAfterPrint(CPrnSettingBlock& b, std::optional<int32_t> v)
{
    if (!v || *v == -1)
        b.Set(S::AfterPrint, 0);
    else
        b.Set(S::AfterPrint, SaturateToInt(int64_t(*v) + 1));
}

// "^PR" carries the three speeds together, so one missing value drops all of them in favour of the
// printer's defaults. Each is divided by 25400: 152400 becomes 6.
void SetSpeeds(CPrnSettingBlock& b, std::optional<int32_t> print, std::optional<int32_t> slew,
               std::optional<int32_t> back)
{
    if (!print || !slew || !back) {
        b.Set(S::SpeedsDefault, 1);
        return;
    }
    b.Set(S::SpeedsDefault, 0);
    b.Set(S::PrintSpeed, MulDiv(*print, 1, 25400));
    b.Set(S::SlewSpeed, MulDiv(*slew, 1, 25400));
    b.Set(S::BackfeedSpeed, MulDiv(*back, 1, 25400));
}

// Offsets here count from the start of the block. A flag word says which values apply, and a
// missing flag word reads as 0, which leaves speeds, label top, tear-off and darkness at their
// defaults.
void ReadLayoutA(const DevModeFieldReader& r, int xDpi, CPrnSettingBlock& b)
{
    SetPrintMethod(b, r.Short(0x564));
    SetMedia(b, r.Short(0x566));
    SetBackfeed(b, r.Long(0x568), r.Long(0x56C));
    const int32_t flags = r.Long(0x598).value_or(0);
    if (flags & 8)
        SetSpeeds(b, r.Long(0x570), r.Long(0x574), r.Long(0x578));
    const std::optional<int32_t> top = r.Long(0x57C);
    // The flag alone is not enough; the value must be readable too. The length is scaled to dots
    // with the resolution: 2540 at 300 dpi is 2540 x 300 / 25402, rounded to 30.
    if ((flags & 2) && top) {
        b.Set(S::LabelTopDefault, 0);
        b.Set(S::LabelTop, MulDiv(*top, xDpi, 25402));
    }
    const std::optional<int32_t> tear = r.Long(0x580);
    if ((flags & 4) && tear) {
        b.Set(S::TearOffDefault, 0);
        b.Set(S::TearOff, MulDiv(*tear, xDpi, 25402));
    }
    // Bit 0x10 says that a darkness is set and bit 0x20 which of two fields holds it.
    // DarknessRelative must match that choice, because the header picks "^MD" or "^SD" by it.
    if (flags & 0x10) {
        const bool absolute = (flags & 0x20) != 0;
        const std::optional<int32_t> level = r.Long(absolute ? 0x588 : 0x584);
        if (level) {
            b.Set(S::DarknessDefault, 0);
            b.Set(S::DarknessRelative, absolute ? 0 : 1);
            b.Set(absolute ? S::AbsoluteDarkness : S::RelativeDarkness, *level);
        }
    }
    SetAfterPrint(b, r.Short(0x58C));
    // One count serves both the cut and the pause setting below. Where a mode needs it and it is
    // missing, that mode is not set.
    const std::optional<int16_t> count = r.Short(0x594);
    // The numbers are reordered for the block: 2, 3 and 4 become cut modes 3, 1 and 2. Anything
    // else, a missing value included, becomes mode 0, a cut after every row in FormatQuantity.
    switch (r.Short(0x590).value_or(1)) {
    case 2:
        if (count) {
            b.Set(S::CutMode, 3);
            b.Set(S::CutCount, *count);
        }
        break;
    case 3: b.Set(S::CutMode, 1); break;
    case 4: b.Set(S::CutMode, 2); break;
    default: b.Set(S::CutMode, 0); break;
    }
    // Pause modes are reordered as well, and not in the way the cut modes are: 1 stays 1, 2
    // becomes 3, 3 becomes 4 and 4 becomes 2.
    switch (r.Short(0x592).value_or(0)) {
    case 1: b.Set(S::PauseMode, 1); break;
    case 2:
        if (count) {
            b.Set(S::PauseMode, 3);
            b.Set(S::PauseCount, *count);
        }
        break;
    case 3: b.Set(S::PauseMode, 4); break;
    case 4: b.Set(S::PauseMode, 2); break;
    default: b.Set(S::PauseMode, 0); break;
    }
    b.Set(S::CountingOn, flags & 1);
    b.Set(S::CompressedGraphics, 1);
    b.Set(S::FeedDefault, 1);
    b.Set(S::ReprintAfterError, 2);
}

// The same fields serve two block versions that differ in where they start, so every offset is
// relative to the given base. Unlike in the other layout, tear-off and label top are stored as
// they are, without scaling by the resolution.
void ReadLayoutB(const DevModeFieldReader& r, size_t at, CPrnSettingBlock& b)
{
    SetPrintMethod(b, r.Long(at + 0x00));
    SetMedia(b, r.Long(at + 0x04));
    SetSpeeds(b, r.Long(at + 0x08), r.Long(at + 0x0C), r.Long(at + 0x10));
    // Bits 0x10 and 0x08 are set when the default applies, so a clear bit means "use the value". A
    // missing byte would read as all clear, which is why the tests below also ask whether the byte
    // was there.
    const std::optional<uint8_t> flagByte = r.Byte(at + 0x48);
    const int flags = flagByte.value_or(0);
    const std::optional<int32_t> tear = r.Long(at + 0x14);
    if (flagByte && !(flags & 0x10) && tear) {
        b.Set(S::TearOffDefault, 0);
        b.Set(S::TearOff, *tear);
    }
    SetBackfeed(b, r.Long(at + 0x18), r.Long(at + 0x1C));
    // This layout holds a single darkness value, and it is taken as relative to the printer's own
    // setting.
    if (const std::optional<int32_t> darkness = r.Long(at + 0x20)) {
        b.Set(S::DarknessDefault, 0);
        b.Set(S::RelativeDarkness, *darkness);
        b.Set(S::DarknessRelative, 1);
    }
    const std::optional<int32_t> top = r.Long(at + 0x24);
    if (flagByte && !(flags & 0x08) && top) {
        b.Set(S::LabelTopDefault, 0);
        b.Set(S::LabelTop, *top);
    }
    SetAfterPrint(b, r.Long(at + 0x28));
    const std::optional<int32_t> powerUp = r.Long(at + 0x30);
    const std::optional<int32_t> headClose = r.Long(at + 0x34);
    // "^MF" names both feed actions in one command, so one without the other leaves the default.
    if (powerUp && headClose) {
        b.Set(S::FeedDefault, 0);
        b.Set(S::PowerUpFeed, *powerUp);
        b.Set(S::HeadCloseFeed, *headClose);
    }
    const std::optional<int32_t> count = r.Long(at + 0x38);
    switch (r.Long(at + 0x3C).value_or(0)) {
    case 1: b.Set(S::CutMode, 2); break;
    case 2:
        if (count) {
            b.Set(S::CutMode, 3);
            b.Set(S::CutCount, *count);
        }
        break;
    default: b.Set(S::CutMode, 0); break;
    }
    // These numbers already match the block's pause modes 0-3. Mode 3 is taken only with its
    // count, and any other number leaves the block as it was.
    const int32_t pause = r.Long(at + 0x40).value_or(0);
    if (pause >= 0 && pause <= 3 && (pause != 3 || count)) {
        b.Set(S::PauseMode, pause);
        if (pause == 3)
            b.Set(S::PauseCount, *count);
    }
    b.Set(S::CompressedGraphics, r.Long(at + 0x44).value_or(0) != 0 ? 1 : 0);
    // Without the flag byte both settings keep their defaults; for the reprint setting that is 2,
    // which writes neither "^JZY" nor "^JZN".
    if (flagByte) {
        b.Set(S::ReprintAfterError, (flags & 1) ? 0 : 1);
        b.Set(S::CountingOn, (flags & 4) ? 1 : 0);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings

void SetZplPrinterDefaults(CPrnSettingBlock& b)
{
    // Each "default" switch set to 1, the backfeed sequence -1 and the reprint value 2 make
    // WriteJobHeader leave out the matching command, so the printer keeps what it is set to.
    // Clearing must come first, or values of an earlier job would remain.
    b.Clear();
    b.Set(S::SpeedsDefault, 1);
    b.Set(S::DarknessDefault, 1);
    b.Set(S::MethodDefault, 1);
    b.Set(S::MediaDefault, 1);
    b.Set(S::LabelTopDefault, 1);
    b.Set(S::TearOffDefault, 1);
    b.Set(S::FeedDefault, 1);
    b.Set(S::BackfeedSequence, -1);
    b.Set(S::ReprintAfterError, 2);
}

// The defaults are written before anything is read, so a missing block or an unknown layout still
// leaves a complete set, and the layout readers need to touch only what they find.
void ReadZplDevMode(const DevModeBlock* devMode, int xDpi, CPrnSettingBlock& block)
{
    SetZplPrinterDefaults(block);
    const DevModeFieldReader r(devMode);
    if (!r.HasBlock())
        return;
    const uint16_t spec = r.SpecVersion();
    // Specification 0x401 occurs in two layouts. The driver version and the size of the private
    // part tell them apart, so this narrower test has to stand before the plain 0x401 test below.
    if (spec == kLayoutASpec && r.DriverVersion() == kLayoutADriver && r.DriverExtra() == kLayoutAExtra)
        ReadLayoutA(r, xDpi, block);
    else if (spec == 0x400)
        ReadLayoutB(r, 0x4F8, block);
    else if (spec == 0x401)
        ReadLayoutB(r, 0x564, block);
}

// ---------------------------------------------------------------------------
// Graphics

std::string ZplRunCount(int count)
{
    // A count is a sum of letters: 'z' is 400, 'g' to 'y' are 20 to 380 in steps of 20, and 'G' to
    // 'Y' are 1 to 19. For 445 that gives "z", then "h" for 40 and "K" for 5, so "zhK". Zero or
    // less gives an empty text.
    std::string out;
    if (count <= 0)
        return out;
    out.append(size_t(count / 400), 'z');
    const int rest = count % 400;
    if (rest >= 20)
        out += char('g' + rest / 20 - 1);
    if (rest % 20 > 0)
        out += char('G' + rest % 20 - 1);
    return out;
}

// Splits the row into runs of equal digits and writes each as count and digit. "FF00A0" becomes
// "HFH0GA,": two F, two 0, one A, and a comma for the zero that ends the row.
std::string CompressZplHexRow(const std::string& hex)
{
    std::string out;
    size_t i = 0;
    while (i < hex.size()) {
        size_t j = i + 1;
        while (j < hex.size() && hex[j] == hex[i])
            ++j;
        // A run that reaches the end needs no count when it is 0 or F: ',' fills the rest of the
        // row with zeros and '!' with ones. Other digits are written with their count even there.
        const bool last = j == hex.size();
        if (last && hex[i] == '0') {
            out += ',';
        } else if (last && hex[i] == 'F') {
            out += '!';
        } else {
            out += ZplRunCount(int(j - i));
            out += hex[i];
        }
        i = j;
    }
    return out;
}

// The result starts with the total byte count and the bytes per row, each followed by a comma,
// then the rows in hexadecimal. An empty text means there is nothing to send, and callers must
// test for it before they write a command around it.
std::string EncodeZplGraphic(const MonoBitmap& bitmap, bool compress)
{
    if (bitmap.isNull())
        return std::string();
    const int width = bitmap.width();
    const int height = bitmap.height();
    const int bytesPerRow = (width + 7) / 8;
    // The loop below reads this many bytes from each row, so a bitmap with shorter rows is
    // rejected instead of being read past its end.
    if (bytesPerRow > bitmap.rowBytes())
        return std::string();
    // Keeps the bits of the last byte that belong to the image. A width of 12 takes two bytes per
    // row, and the second is masked with 0xF0.
    const unsigned char lastMask = (width % 8) ? static_cast<unsigned char>(0xFF << (8 - width % 8)) : 0xFF;
    std::string out = MxFormat("%d,%d,", SaturateToInt(int64_t(bytesPerRow) * height), bytesPerRow);
    out.reserve(out.size() + (compress ? 16 : size_t(bytesPerRow) * 2) * size_t(height));
    std::string hex, previous;
    bool havePrevious = false;
    hex.resize(size_t(bytesPerRow) * 2);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bitmap.row(y);
        for (int i = 0; i < bytesPerRow; ++i) {
            // The bitmap's clear bits are the ones that print, so the byte is inverted. Padding
            // bits that were clear become set by this, and the mask has to follow the inversion or
            // they would print as a stripe at the right edge.
            unsigned char v = static_cast<unsigned char>(~row[i]);
            if (i == bytesPerRow - 1)
                v &= lastMask;
            hex[size_t(i) * 2] = kHexDigits[v >> 4];
            hex[size_t(i) * 2 + 1] = kHexDigits[v & 15];
        }
        if (!compress) {
            out += hex;
        } else if (havePrevious && hex == previous) {
            // A colon repeats the row above. The stored row stays valid for the next comparison
            // because this one is equal to it.
            out += ':';
        } else {
            out += CompressZplHexRow(hex);
            previous = hex;
            havePrevious = true;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Field data

std::string ZplFieldData(const std::string& data)
{
    // "^FH" is written only when a byte needs it, and before "^FD", whose data it governs. "A_1"
    // becomes "^FH^FDA_5F1^FS", while "A1" stays "^FDA1^FS".
    std::string out;
    out.reserve(data.size() + 10);
    if (NeedsHexEscapes(data)) {
        out += "^FH^FD";
        AppendEscapedData(out, data);
    } else {
        out += "^FD";
        out += data;
    }
    out += "^FS";
    return out;
}

std::string ZplSerialData(const std::string& data, int increment)
{
    // The start value of a counter that the printer steps by itself, escaped by the same rule as
    // plain data. "0012" with an increment of 1 gives "^SN0012,1,Y^FS", the Y keeping the leading
    // zeros.
    std::string out;
    if (NeedsHexEscapes(data)) {
        out += "^FH^SN";
        AppendEscapedData(out, data);
    } else {
        out += "^SN";
        out += data;
    }
    out += ',';
    AppendDecimal(out, increment);
    out += ",Y^FS";
    return out;
}

// Undoes the zero suppression of UPC-E and returns the five manufacturer and five product digits
// that "^B9" takes. "0425261" ends in 1, so it gives 42100 and 00526, together "4210000526".
// Characters after the seventh are ignored. No value comes back for short or non-digit data, or
// for a number that another ending would have to express.
std::optional<std::string> ZplUpcEData(const std::string& upcE)
{
    if (upcE.size() < 7 || !std::all_of(upcE.begin(), upcE.begin() + 7, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // d[1]..d[6]: the six digits after the number system; the last of them
    // says where the zeros of the UPC-A number were suppressed.
    const char* d = upcE.data();
    std::string manufacturer, product;
    switch (d[6]) {
    case '0':
    case '1':
    case '2':  // manufacturer code ending in 000, 100 or 200; product 00000-00999
        manufacturer = {d[1], d[2], d[6], '0', '0'};
        product = {'0', '0', d[3], d[4], d[5]};
        break;
    case '3':  // ending in 300-900; product 00000-00099
        // A third digit of 0 to 2 would make the manufacturer code end in 000, 100 or 200, which
        // the cases above already cover. The zero tests in the next two cases exclude overlapping
        // forms in the same way.
        if (d[3] < '3')
            return std::nullopt;
        manufacturer = {d[1], d[2], d[3], '0', '0'};
        product = {'0', '0', '0', d[4], d[5]};
        break;
    case '4':  // ending in 10-90; product 00000-00009
        if (d[4] == '0')
            return std::nullopt;
        manufacturer = {d[1], d[2], d[3], d[4], '0'};
        product = {'0', '0', '0', '0', d[5]};
        break;
    default:  // not ending in 0; product 00005-00009
        if (d[5] == '0')
            return std::nullopt;
        manufacturer = {d[1], d[2], d[3], d[4], d[5]};
        product = {'0', '0', '0', '0', d[6]};
        break;
    }
    return manufacturer + product;
}

// ---------------------------------------------------------------------------
// Driver

const LanguageDriverEntry kZplDriver = {
    LanguageZpl,
    [](CMXDoc& doc) -> CPrnDriver* { return new CPrnDriverZpl(&doc); },
};

CPrnDriverZpl::CPrnDriverZpl(CMXDoc* doc) : CLanguageDriver(doc, LanguageZpl) {}
CPrnDriverZpl::~CPrnDriverZpl() = default;

// A nonzero result of the base method means that the settings are already in the block, and
// reading the DEVMODE then would overwrite them. Without a label format the resolution is 0, so
// lengths scaled by it become 0.
int CPrnDriverZpl::LoadPrinterSettings(int portFlag)
{
    if (CPrnDriver::LoadPrinterSettings(portFlag))
        return 1;
    ReadZplDevMode(m_pJobDevMode, m_pLabelFormat ? m_pLabelFormat->m_nResolutionX : 0, *m_pSettings);
    return 1;
}

// Takes UPC-E off the printer's own counter. The printer would step the ten-digit number sent to
// it, not the UPC-E digits: one step from 4210000526 is 4210000527, printed as 425271, whereas
// 425261 plus one is 425262.
int CPrnDriverZpl::ClassifyObject(CDrawObj* obj)
{
    const int variation = CPrnDriver::ClassifyObject(obj);
    if (variation != DataPrinterSerial || !obj || obj->GetType() != DrawObjBarcode ||
        static_cast<CDrawBarcode*>(obj)->GetEffectiveSymbology() != barcode::SymbologyId::UpcE)
        return variation;
    // The object keeps its own copy of the classification, so it is corrected along with the
    // returned value; otherwise the two would disagree.
    obj->m_nDataVariation = DataPerLabel;
    return DataPerLabel;
}

// The settings go out as a format of their own, without fields, ahead of the rows. A command is
// written only where the block holds an explicit choice, and the fixed commands at both ends put
// mirroring, orientation, origin and reversal into a known state.
int CPrnDriverZpl::WriteJobHeader(CPrnChannel* channel)
{
    const CPrnSettingBlock& b = *m_pSettings;
    std::string s = "^XA^SZ2^MCY";
    if (b.Get(S::MethodDefault) == 0) {
        if (b.Get(S::Method) == 0)
            s += "^MTD";
        else if (b.Get(S::Method) == 1)
            s += "^MTT";
    }
    if (b.Get(S::TearOffDefault) == 0)
        s += MxFormat("~TA%d", b.Get(S::TearOff));
    switch (b.Get(S::BackfeedSequence)) {
    case 0: s += "~JSN"; break;
    case 1: s += "~JSB"; break;
    case 2: s += "~JSA"; break;
    case 3: s += "~JSO"; break;
    case 4: s += MxFormat("~JS%d", b.Get(S::BackfeedPercent)); break;
    default: break;
    }
    // An absolute darkness is followed by "^MD0" so that a relative adjustment left on the printer
    // is not added to it.
    if (b.Get(S::DarknessDefault) == 0) {
        if (b.Get(S::DarknessRelative) != 0)
            s += MxFormat("^MD%d", b.Get(S::RelativeDarkness));
        else
            s += MxFormat("^SD%d^MD0", b.Get(S::AbsoluteDarkness));
    }
    if (b.Get(S::LabelTopDefault) == 0)
        s += MxFormat("^LT%d", b.Get(S::LabelTop));
    switch (b.Get(S::AfterPrint)) {
    case 1: s += "^MMT"; break;
    case 2: s += "^MMP"; break;
    case 3: s += "^MMR"; break;
    case 4: s += "^MMC"; break;
    default: break;
    }
    if (b.Get(S::FeedDefault) == 0) {
        const char powerUp = FeedLetter(b.Get(S::PowerUpFeed));
        const char headClose = FeedLetter(b.Get(S::HeadCloseFeed));
        if (powerUp && headClose) {
            s += "^MF";
            s += powerUp;
            s += ',';
            s += headClose;
        }
    }
    switch (b.Get(S::ReprintAfterError)) {
    case 0: s += "^JZY"; break;
    case 1: s += "^JZN"; break;
    default: break;
    }
    if (b.Get(S::MediaDefault) == 0) {
        switch (b.Get(S::Media)) {
        case 0: {
            // Continuous media has no gap or mark to measure by, so the length is sent in dots. A
            // height and gap of 2540 together at 203 dpi give 2540 x 2030 / 25402, rounded to 203.
            // The sum and the product are made in 64 bits and saturated.
            const int64_t length = m_pLabelFormat ? int64_t(m_pLabelFormat->m_nLabelHeight) + m_pLabelFormat->m_nVGap : 0;
            const int xDpi = m_pLabelFormat ? m_pLabelFormat->m_nResolutionX : 0;
            s += MxFormat("^MNN^LL%d", MulDiv(SaturateToInt(length), SaturateToInt(int64_t(xDpi) * 10), 25402));
            break;
        }
        case 1: s += "^MNW"; break;
        case 2: s += "^MNM"; break;
        default: break;
        }
    }
    if (b.Get(S::SpeedsDefault) == 0)
        s += MxFormat("^PR%d,%d,%d", b.Get(S::PrintSpeed), b.Get(S::SlewSpeed), b.Get(S::BackfeedSpeed));
    s += "^PMN^PON^JMA^LH0,0^LRN^XZ\n";
    channel->WriteText(std::move(s));
    return 1;
}

// Builds the "^PQ" command with the total, the group size for cutting or pausing, and the repeats
// of each serial number, and closes the format with "^XZ". Cutting takes precedence: with the
// cutter selected, the pause mode is not looked at.
std::string CPrnDriverZpl::FormatQuantity(int formats, int repeat) const
{
    const CPrnSettingBlock& b = *m_pSettings;
    const int columns = m_pLabelFormat ? m_pLabelFormat->SafeColumns() : 1;
    const int copies = m_pLabelFormat ? m_pLabelFormat->m_nCopies : 1;
    // Copies count labels, but the printer counts rows. Ten copies in three columns make groups of
    // 3 rows; fewer copies than columns still make 1, because 0 would mean no grouping at all.
    const int perCopies = copies < columns ? 1 : copies / columns;
    auto perCount = [columns](int count) { return count < columns ? 1 : count / columns; };
    const std::string fallback = MxFormat("^PQ%d,0,%d,Y\n^XZ", formats, repeat);
    if (b.Get(S::AfterPrint) == 4) {
        std::string q;
        switch (b.Get(S::CutMode)) {
        case 0: q = MxFormat("^PQ%d,1,%d,", formats, repeat); break;
        case 1: q = MxFormat("^PQ%d,%d,%d,", formats, perCopies, repeat); break;
        case 2: q = MxFormat("^PQ%d,0,%d,", formats, repeat); break;
        case 3: q = MxFormat("^PQ%d,%d,%d,", formats, perCount(b.Get(S::CutCount)), repeat); break;
        default: return fallback;  // a mode of no meaning still ends the format
        }
        q += b.Get(S::CountingOn) != 0 ? "N\n^XZ" : "Y\n^XZ";
        return q;
    }
    // Modes 0 and 2, like any unknown number, write no pause group. The others end in "N", which
    // makes the printer stop after each group.
    switch (b.Get(S::PauseMode)) {
    case 0:
    case 2: return fallback;
    case 1: return MxFormat("^PQ%d,1,%d,N\n^XZ", formats, repeat);
    case 3: return MxFormat("^PQ%d,%d,%d,N\n^XZ", formats, perCount(b.Get(S::PauseCount)), repeat);
    case 4: return MxFormat("^PQ%d,%d,%d,N\n^XZ", formats, perCopies, repeat);
    default: return fallback;
    }
}

// Opens a format that stays open until EndRow, whose quantity text holds the closing "^XZ". The
// row's fields have to be written between the two.
void CPrnDriverZpl::BeginRow(CPrnChannel* channel)
{
    channel->WriteString("^XA");
}

void CPrnDriverZpl::EndRow(CPrnChannel* channel, int formats, int repeat)
{
    channel->WriteText(FormatQuantity(formats, repeat));
}

int CPrnDriverZpl::EndJob(CPrnChannel* channel)
{
    // Cut mode 2 gave every row a group size of 0, so no row asked for a cut. This extra format at
    // the end of the job selects the cutter and feeds once.
    if (m_pSettings->Get(S::AfterPrint) == 4 && m_pSettings->Get(S::CutMode) == 2)
        channel->WriteString("^XA^MMC^PH^XZ");
    return 1;
}

// Stores the bitmap on the printer under a name that EmitGraphic later recalls, so it has to be
// sent before the row that uses it.
int CPrnDriverZpl::DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap)
{
    const std::string graphic = EncodeZplGraphic(bitmap, m_pSettings->Get(S::CompressedGraphics) != 0);
    if (graphic.empty())
        return 0;  // a download without its sizes would swallow the commands after it
    std::string text = "~DG";
    text += name ? name : "";
    text += ',';
    text += graphic;
    WriteBytes(channel, text);
    return 1;
}

std::string& CPrnDriverZpl::TranslateCode128(std::string& out, const char* data, int charset)
{
    out = TranslateCode128Data(data ? data : "", charset, kZplCode128);
    return out;
}

std::string& CPrnDriverZpl::EncodeGraphicText(std::string& out, const MonoBitmap& bitmap, int compress)
{
    out = EncodeZplGraphic(bitmap, compress != 0);
    return out;
}

// Rotations run against the clock while ZPL's letters run with it, so 1 is 'B' (270 degrees) and 3
// is 'R' (90 degrees).
char CPrnDriverZpl::MapRotation(int rotation)
{
    switch (rotation) {
    case 1: return 'B';
    case 2: return 'I';
    case 3: return 'R';
    default: return 'N';
    }
}

// Writes everything of a bar code field up to its data, which WriteBarcode appends. Code 39 at
// 10,20 with module 2, ratio 30, height 100 and 'Y' gives "^FO10,20^BY2,3.0^B3N,N,100,Y,N" after
// the separator. Kinds not listed here give an empty text.
std::string CPrnDriverZpl::FormatLinearBarcode(int rotation, int x, int y, int kind, int module, int ratioTenths,
                                               int height, char interpretation)
{
    const char* command = nullptr;
    switch (kind) {
    case barcode::SymbologyId::Code39: command = "^B3"; break;
    case barcode::SymbologyId::Code128: command = "^BC"; break;
    case barcode::SymbologyId::Interleaved2of5: command = "^B2"; break;
    case barcode::SymbologyId::Code93: command = "^BA"; break;
    case barcode::SymbologyId::Codabar: command = "^BK"; break;
    default: return std::string();
    }
    std::string s;
    s.reserve(48);
    AppendOrigin(s, x, y);
    s += "^BY";
    AppendDecimal(s, module);
    s += ',';
    s += MxFormat("%.1f", ratioTenths * 0.1);
    s += command;
    s += MapRotation(rotation);
    s += ',';
    // Code 39 and Codabar take their check-digit switch before the height.
    const bool checkFirst = kind == barcode::SymbologyId::Code39 || kind == barcode::SymbologyId::Codabar;
    if (checkFirst)
        s += "N,";
    AppendDecimal(s, height);
    s += ',';
    s += interpretation;
    // The number of parameters after the digits switch depends on the command: Code 39 and Codabar
    // take one more here, Code 128 none, the others two.
    if (checkFirst)
        s += ",N";
    else if (kind != barcode::SymbologyId::Code128)
        s += ",N,N";
    return s;
}

namespace {

// The field data of a barcode or text: a printer-side counter or plain data.
std::string ZplData(const std::string& text, bool serial, int increment)
{
    return serial ? ZplSerialData(text, increment) : ZplFieldData(text);
}

}  // namespace

// Returns 1 once the field is sent and 0 if nothing was written. The data in the field is
// rewritten on the way: translated for Code 128, expanded for UPC-E, shortened for the EAN and UPC
// kinds.
int CPrnDriverZpl::WriteBarcode(CPrnChannel* channel, BarcodeField& f, int x, int y)
{
    using namespace barcode::SymbologyId;
    const int module = f.module;
    int height = f.height;
    const char interpretation = f.defaultPlacement ? 'Y' : 'N';
    const int rotation = f.rotation;
    const int symbology = f.symbology;
    std::string& text = f.text;
    std::string field;
    switch (symbology) {
    case Code128: {
        // No Code 128 symbol carries a NUL byte through the printer's notation:
        // the job stops with the reason rather than print the label without it.
        if (text.find('\0') != std::string::npos) {
            channel->Refuse("the data of a Code 128 barcode holds a NUL byte, which the symbol cannot carry");
            return 0;
        }
        // The output replaces the same string that is the input, so the data is read from a
        // temporary copy that lives until the call ends. It is passed as a C string, which is why
        // a NUL byte has to be ruled out first.
        TranslateCode128(text, std::string(text).c_str(), f.code->GetDataOptions().Code128Charset());
        field = FormatLinearBarcode(rotation, x, y, Code128, module, f.ratioTenths, height, interpretation);
        break;
    }
    case Ean13:
    case UpcA:
    case Ean8:
    case UpcE: {
        if (symbology == UpcE) {
            std::optional<std::string> tenDigits = ZplUpcEData(text);
            // Data that has no ten-digit form cannot be given to "^B9", so the symbol is sent as a
            // picture instead.
            if (!tenDigits)
                return WriteSymbolGraphic(channel, f, x, y);
            text = std::move(*tenDigits);
        }
        // The height covers bars and digits together, but the command takes the bars alone, so the
        // digits' share is subtracted. With module 2 that share is 18 and a height of 100 leaves
        // 82; without digits it is 0. The bars keep at least one dot.
        const int digits = interpretation == 'Y' ? (module <= 1 ? 14 : (module <= 3 ? 9 * module : 27)) : 0;
        height = std::max(1, height - digits);
        const int lead = SaturateToInt(int64_t(9) * module);
        // The origin moves nine modules along the direction in which the bars follow each other.
        // In rotations 2 and 3 the digits lie above or to the left of the bars, so the origin also
        // moves past them.
        switch (rotation) {
        case 1: y += lead; break;
        case 2: x += lead; y += digits; break;
        case 3: x += digits; y += lead; break;
        default: x += lead; break;
        }
        // Drops the check digit, which the printer works out itself: an EAN-13 text of 13 digits
        // is cut to 12. Shorter data is left as it is.
        const size_t keep = symbology == Ean13 ? 12 : (symbology == UpcA ? 11 : (symbology == Ean8 ? 7 : 10));
        if (text.size() > keep)
            text.resize(keep);
        const char* command = symbology == Ean13 ? "^BE" : (symbology == UpcA ? "^BU" : (symbology == Ean8 ? "^B8" : "^B9"));
        AppendOrigin(field, x, y);
        field += "^BY";
        AppendDecimal(field, module);
        field += command;
        field += MapRotation(rotation);
        field += ',';
        AppendDecimal(field, height);
        field += ',';
        field += interpretation;
        break;
    }
    case Code39:
    case Interleaved2of5:
    case Code93:
    case Codabar:
        field = FormatLinearBarcode(rotation, x, y, symbology, module, f.ratioTenths, height, interpretation);
        break;
    default:
        return 0;  // the printer draws no other kind itself
    }
    field += ZplData(text, f.serial, f.increment);
    WriteBytes(channel, field);
    return 1;
}

int CPrnDriverZpl::WriteSymbolGraphic(CPrnChannel* channel, const BarcodeField& f, int x, int y)
{
    // The symbol as the design view draws it (bars, and the digits unless
    // the placement is None), turned by the object's rotation.
    const MonoBitmap symbol = f.code->MakeBarcodeSymbol(f.text, 0, 0, -1, -1, -1);
    const std::string graphic = EncodeZplGraphic(symbol, m_pSettings->Get(S::CompressedGraphics) != 0);
    if (graphic.empty())
        return 0;
    // "<total bytes>,<bytes per row>,<rows>": the graphic field's byte count
    // and field count are both the total.
    std::string field;
    AppendOrigin(field, x, y);
    field += "^GFA,";
    // "^GFA" wants the total twice, and the encoded text holds it once at its front. Copying the
    // part up to the first comma ahead of it turns "240,12,..." into "^GFA,240,240,12,...".
    field += graphic.substr(0, graphic.find(',') + 1);
    field += graphic;
    WriteBytes(channel, field);
    return 1;
}

int CPrnDriverZpl::WriteText(CPrnChannel* channel, TextField& f, int x, int y)
{
    const int w = f.cell.cx, h = f.cell.cy;
    const int rotation = f.rotation;
    // Font "0" is shifted by a fraction of the cell height, in a direction that turns with the
    // text. At a height of 60 the shift is 10 dots down for rotation 0 and 4 dots up for rotation
    // 2. The divisions drop any remainder.
    if (f.font->m_strPrinterFontCode == "0") {
        switch (rotation) {
        case 0: y += h / 6; break;
        case 1: x += h / 6; break;
        case 2: y -= h / 15; break;
        case 3: x -= h / 15; break;
        default: break;
        }
    }
    std::string field;
    field.reserve(40 + f.text.size());
    AppendOrigin(field, x, y);
    field += "^A";
    field += f.font->m_strPrinterFontCode;
    field += MapRotation(rotation);
    field += ',';
    AppendDecimal(field, h);
    field += ',';
    AppendDecimal(field, w);
    field += ZplData(f.text, f.serial, f.increment);
    WriteBytes(channel, field);
    return 1;
}

// A line is a box with one side of 0 and the line's thickness as its border. With a nonzero
// direction, width 300 and height 3 give "^GB300,0,3"; with direction 0 the height is the length
// and the width the thickness.
int CPrnDriverZpl::EmitLine(CPrnChannel* channel, int x, int y, int width, int height, int direction)
{
    std::string s;
    AppendOrigin(s, x, y);
    if (direction != 0) {
        s += "^GB";
        AppendDecimal(s, width);
        s += ",0,";
        AppendDecimal(s, height);
    } else {
        s += "^GB0,";
        AppendDecimal(s, height);
        s += ',';
        AppendDecimal(s, width);
    }
    channel->WriteText(std::move(s));
    return 1;
}

int CPrnDriverZpl::EmitBox(CPrnChannel* channel, int x, int y, int width, int height, int thickness)
{
    // The thickness is converted here, while position, width and height are written as passed in.
    // The conversion works on a point, so the value is put into both coordinates and read back
    // from x.
    CPoint t(thickness, thickness);
    LengthToCommandUnits(t);
    std::string s;
    AppendOrigin(s, x, y);
    s += "^GB";
    AppendDecimal(s, width);
    s += ',';
    AppendDecimal(s, height);
    s += ',';
    AppendDecimal(s, t.x);
    channel->WriteText(std::move(s));
    return 1;
}

// Places a graphic stored earlier, so the name must be the one that DownloadGraphic was given.
int CPrnDriverZpl::EmitGraphic(CPrnChannel* channel, CDrawObj*, int x, int y, std::string name)
{
    std::string s;
    AppendOrigin(s, x, y);
    s += "^XG";
    s += name;
    channel->WriteText(std::move(s));
    return 1;
}
