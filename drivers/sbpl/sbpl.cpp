/*
 * Turns label objects into ESC command strings and writes them to the job's channel, in a general
 * dialect and a FARS one derived from it. The job header comes first, because BasePoint stores the
 * row width that ToPrinterPoint measures x from. PrintRows then sets the rotation and repeat state
 * that the field writers read, and BeginRow and EndRow frame the row's commands. Field writers
 * clamp numbers to fixed widths, strip syntax bytes from text and go through SetRotation, which
 * tracks the printer's rotation. Graphics are encoded and stored by name in DownloadGraphic, then
 * sent with their position by EmitGraphic.
 */
#include "drivers/sbpl/sbpl.h"

#include "barcode/engine.h"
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

namespace S = SbplSetting;

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// SBPL's Code 128 codes: ">" and a letter for the code values 96-105.
const Code128Notation kSbplCode128 = {
    ">G", ">H", ">I",  // start A, B, C
    ">F", ">A", ">@",  // FNC1, FNC2, FNC3
    ">E", ">D", ">C",  // code A, B, C
    ">B",              // shift
    "^",               // a caret
    nullptr,
};

// A value held to the digits of a fixed-width field (0 .. 10^digits - 1).
int Digits(int64_t v, int digits)
{
    // A sign or an extra digit would shift whatever follows a fixed-width field. With 4 digits,
    // 12345 becomes 9999 and -3 becomes 0.
    int64_t top = 1;
    for (int i = 0; i < digits; ++i)
        top *= 10;
    return int(std::clamp<int64_t>(v, 0, top - 1));
}

bool IsSatoModel(int group, int index, int first, int last)
{
    return group == 5 && index >= first && index <= last;
}

}  // namespace

std::string SbplData(const std::string& data)
{
    std::string out;
    out.reserve(data.size());
    for (const char c : data)
        if (c != '\x1b' && c != '\x02' && c != '\x03' && c != '\0')
            out += c;
    return out;
}

std::vector<uint8_t> SbplRawGraphic(const MonoBitmap& bitmap)
{
    if (bitmap.isNull())
        return {};
    const int width = bitmap.width();
    const int rowBytes = (width + 7) / 8;
    // Stored rows shorter than the packed width would be read past their end, so such a bitmap
    // yields no bytes.
    if (rowBytes > bitmap.rowBytes())
        return {};
    const int rows = (bitmap.height() + 7) / 8 * 8;
    // Width 12 takes 2 bytes per row and gives the mask 0xF0, the low 4 bits being padding. Height
    // 10 becomes 16 rows, the last 6 left at zero by the vector's fill.
    const uint8_t lastMask = (width % 8) ? static_cast<uint8_t>(0xFF << (8 - width % 8)) : 0xFF;
    std::vector<uint8_t> out(size_t(rowBytes) * size_t(rows), 0);
    for (int y = 0; y < bitmap.height(); ++y) {
        const uint8_t* row = bitmap.row(y);
        uint8_t* to = out.data() + size_t(y) * rowBytes;
        // Inverting turns clear source bits into set ones and would set the padding too, so the
        // mask has to come after it.
        for (int i = 0; i < rowBytes; ++i)
            to[i] = static_cast<uint8_t>(~row[i]);
        to[rowBytes - 1] &= lastMask;
    }
    return out;
}

std::vector<uint8_t> SbplHexGraphic(const MonoBitmap& bitmap)
{
    const std::vector<uint8_t> raw = SbplRawGraphic(bitmap);
    std::vector<uint8_t> out;
    out.reserve(raw.size() * 2);
    for (const uint8_t b : raw) {
        out.push_back(uint8_t(kHexDigits[b >> 4]));
        out.push_back(uint8_t(kHexDigits[b & 15]));
    }
    return out;
}

// ---------------------------------------------------------------------------
// Driver

const LanguageDriverEntry kSbplDriver = {
    LanguageSbpl,
    [](CMXDoc& doc) -> CPrnDriver* { return new CPrnDriverSbpl(&doc); },
};

const LanguageDriverEntry kSbplFarsDriver = {
    LanguageSbplFars,
    [](CMXDoc& doc) -> CPrnDriver* { return new CPrnDriverSbplFars(&doc); },
};

CPrnDriverSbpl::CPrnDriverSbpl(CMXDoc* doc) : CLanguageDriver(doc, LanguageSbpl) {}
CPrnDriverSbpl::CPrnDriverSbpl(CMXDoc* doc, int languageId) : CLanguageDriver(doc, languageId) {}
CPrnDriverSbpl::~CPrnDriverSbpl() = default;

std::optional<int32_t> CPrnDriverSbpl::RecordField(size_t offset) const
{
    const DevModeFieldReader r(m_pJobDevMode);
    if (!r.HasBlock())
        return std::nullopt;
    // The record's start depends on the version and offset counts from there: offset 32 is read at
    // 1316 or 1424. Another version gives nothing, and callers then use a default or leave the
    // command out.
    switch (r.SpecVersion()) {
    case 0x400: return r.Long(1284 + offset);
    case 0x401: return r.Long(1392 + offset);
    default: return std::nullopt;
    }
}

int CPrnDriverSbpl::GraphicFormat() const
{
    const int format = RecordField(32).value_or(0);
    // A missing or unknown value falls back to 0. DownloadGraphic and EmitGraphic both ask here,
    // and must get the same answer for the stored bytes to fit the command that announces them.
    return format == 1 || format == 2 ? format : 0;
}

int CPrnDriverSbpl::GetCapability(int capability, int kind)
{
    using namespace barcode::SymbologyId;
    switch (capability) {
    case CapMaxNativeModule:
        return (kind == Ean13 || kind == UpcA || kind == Ean8 || kind == UpcE) ? 4 : 8;
    case CapNativeBarcode:
        // No SBPL command here for Code 39 full ASCII, EAN-128 or a control string.
        if (kind >= Code39FullAscii && kind <= Code128Control)
            return 0;
        return CLanguageDriver::GetCapability(capability, kind);
    default:
        return CLanguageDriver::GetCapability(capability, kind);
    }
}

int CPrnDriverSbpl::HeadWidth() const
{
    const int group = m_nPrinterModelGroup, index = m_nPrinterModelIndex;
    if (IsSatoModel(group, index, 3, 4))
        return 1248;
    if (IsSatoModel(group, index, 5, 6))
        return 1216;
    if (IsSatoModel(group, index, 7, 8))
        return 1984;
    return 832;
}

std::string CPrnDriverSbpl::BasePoint(int head)
{
    const CLabelFormat* f = m_pLabelFormat;
    const int columns = f ? f->SafeColumns() : 1;
    // Gaps lie between columns, so 3 columns of width 100 with gap 10 make 320.
    const int64_t width = f ? int64_t(columns) * f->m_nLabelWidth + int64_t(columns - 1) * f->m_nHGap : 0;
    m_nRowWidth = f ? LengthToDots(SaturateToInt(width), f->m_nResolutionX) : 0;
    CPoint offset(f ? f->m_nOffsetX : 0, f ? f->m_nOffsetY : 0);
    LengthToCommandUnits(offset);
    // The horizontal base point keeps its sign (SBPL takes "H-"); the
    // vertical one has no negative value on every model: at least 0.
    const int64_t h = int64_t(head) - offset.x - m_nRowWidth;
    // The literal is split because a hex escape takes in every hex digit that follows it, here A
    // and 3. With a head of 832 dots, no offset and a row of 600 the command is A3H0232V0000; a
    // row of 900 gives H-0068.
    std::string s = "\x1b" "A3H";
    if (h < 0)
        s += '-';
    s += MxFormat("%04dV%04d", Digits(std::llabs(h), 4), Digits(offset.y, 4));
    return s;
}

int CPrnDriverSbpl::WriteJobHeader(CPrnChannel* channel)
{
    channel->WriteString("\x02\x1b" "A");
    channel->WriteString("\x1b" "AR");
    channel->WriteString("\x1bZ\x03");
    channel->WriteString("\x02\x1b" "A");
    const std::optional<int32_t> speed = RecordField(12);
    // An absent or zero speed sends no command, while darkness below is sent even when zero. A
    // speed of 101600 divides to 4, which models 5 to 8 of the group get as 4 and others as 3.
    if (speed && *speed != 0) {
        const bool wide = IsSatoModel(m_nPrinterModelGroup, m_nPrinterModelIndex, 5, 8);
        const int ips = MulDiv(*speed, 1, 25400);
        channel->WriteText(MxFormat("\x1b" "CS%d", wide ? ips : ips - 1));
    }
    channel->WriteString("\x1bZ\x03");
    channel->WriteString("\x02\x1b" "A");
    if (const std::optional<int32_t> darkness = RecordField(0))
        channel->WriteText(MxFormat("\x1b#E%d", *darkness));
    channel->WriteString("\x1bZ\x03");
    channel->WriteString("\x02\x1b" "A");
    channel->WriteText(BasePoint(HeadWidth()));
    channel->WriteString("\x1bZ\x03");
    return 1;
}

void CPrnDriverSbpl::ToPrinterPoint(CPoint& point, int column)
{
    const CLabelFormat* f = m_pLabelFormat;
    if (f) {
        // Both axes are mirrored by subtracting from the row width and the label height. With a
        // row of 600, no margin and column 0, x 50 becomes 550; later columns add their label
        // widths and gaps to the edge, so their x comes out smaller.
        int64_t left = f->m_nLeftMargin;
        if (column > 0)
            left += int64_t(column) * (int64_t(f->m_nLabelWidth) + f->m_nHGap);
        CPoint edge(SaturateToInt(left), f->m_nLabelHeight);
        LengthToCommandUnits(edge);
        point.x = SaturateToInt(int64_t(m_nRowWidth) - edge.x - point.x);
        point.y = SaturateToInt(int64_t(edge.y) - point.y);
    }
    DotsToCommandUnits(point);
}

int CPrnDriverSbpl::PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                              int rowMode)
{
    // Both fields are set before the base class prints, because SetRotation compares against the
    // first and CounterCommand writes the second. A repeat of zero or less counts as 1.
    m_nRotation = 0;
    m_nRowRepeat = rowsPerValue > 0 ? rowsPerValue : 1;
    return CLanguageDriver::PrintRows(channel, first, labels, values, rowsPerValue, rowMode);
}

void CPrnDriverSbpl::BeginRow(CPrnChannel* channel)
{
    channel->WriteString("\x02\x1b" "A");
}

// The caller supplies the ending, because the dialects differ in whether an ETX follows the row's
// ESC Z.
void CPrnDriverSbpl::WriteQuantity(CPrnChannel* channel, int formats, const char* end)
{
    // Every format of the row: each counter value `repeat` times.
    channel->WriteText(MxFormat("\x1bQ%d", formats) + end);
}

void CPrnDriverSbpl::EndRow(CPrnChannel* channel, int formats, int)
{
    if (RecordField(8).value_or(0) != 0)
        channel->WriteString("\x1b~A1");
    WriteQuantity(channel, formats, "\x1bZ\x03");
}

int CPrnDriverSbpl::MapRotation(int rotation)
{
    // Mirroring both axes is half a turn, so the result is the rotation plus 2, modulo 4: 1
    // becomes 3 and 3 becomes 1.
    switch (rotation) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 0;
    case 3: return 1;
    default: return rotation;
    }
}

void CPrnDriverSbpl::SetRotation(CPrnChannel* channel, int sbplRotation)
{
    // An unchanged rotation sends nothing, so a rotation command written elsewhere would leave
    // m_nRotation out of step. The doubled percent sign prints as one.
    if (sbplRotation == m_nRotation)
        return;
    channel->WriteText(MxFormat("\x1b%%%d", sbplRotation));
    m_nRotation = sbplRotation;
}

std::string CPrnDriverSbpl::Position(int x, int y)
{
    return MxFormat("\x1bH%04d\x1bV%04d", Digits(x, 4), Digits(y, 4));
}

// The sign is written apart from the step: repeat 3 and increment -5 give F0003-0005. Widening
// before llabs keeps the magnitude of the smallest int representable.
std::string CPrnDriverSbpl::CounterCommand(int increment) const
{
    // "aaaa": how many formats print each value, four digits as the
    // reference gives them; "cccc": the step.
    return MxFormat("\x1b" "F%04d%c%04d", Digits(m_nRowRepeat, 4), increment < 0 ? '-' : '+',
                    Digits(std::llabs(int64_t(increment)), 4));
}

std::string& CPrnDriverSbpl::TranslateCode128(std::string& out, const char* data, int charset)
{
    out = TranslateCode128Data(data ? data : "", charset, kSbplCode128);
    return out;
}

// Rotation and position are ignored here; WriteBarcode sends them ahead of this command. Data is
// appended after formatting, so a percent sign in it is not read as a conversion.
std::string CPrnDriverSbpl::FormatBarcodeCommand(int, int, int, int kind, int narrow, int wide, int height,
                                                 const std::string& data)
{
    using namespace barcode::SymbologyId;
    const int n = Digits(narrow, 2), w = Digits(wide, 2), h = Digits(height, 3);
    switch (kind) {
    case Code39: {
        // The stars are Code 39's start and stop characters, so the data must come without them.
        // Narrow 2, wide 6 and height 80 give BT102060206 and BW01080 ahead of the data.
        std::string framed = "*" + data + "*";
        for (char& c : framed)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return MxFormat("\x1b" "BT1%02d%02d%02d%02d\x1b" "BW01%03d", n, w, n, w, h) + framed;
    }
    case Code128: return MxFormat("\x1b" "BG%02d%03d", n, h) + data;
    case Ean13:
    case UpcA: return MxFormat("\x1b" "BD3%02d%03d", n, h) + data;
    case Interleaved2of5: return MxFormat("\x1b" "BT2%02d%02d%02d%02d\x1b" "BW01%03d", n, w, n, w, h) + data;
    case Code93: return MxFormat("\x1b" "BC%02d%03d%02d", n, h, Digits(int64_t(data.size()), 2)) + data;
    case Ean8: return MxFormat("\x1b" "BD4%02d%03d", n, h) + data;
    case UpcE: return MxFormat("\x1b" "BDE%02d%03d", n, h) + data;
    case Codabar: return MxFormat("\x1b" "BT0%02d%02d%02d%02d\x1b" "BW01%03d", n, w, n, w, h) + data;
    case EanAddOn2:
    case EanAddOn5: return MxFormat("\x1b" "BF%02d%03d", n, h) + data;
    default: return std::string();
    }
}

int CPrnDriverSbpl::WriteBarcode(CPrnChannel* channel, BarcodeField& f, int x, int y)
{
    using namespace barcode::SymbologyId;
    const int narrow = f.module;
    const int wide = MulDiv(f.code->m_nRatio, narrow, 100);
    int height = f.height;
    const int kind = f.symbology;
    std::string data = SbplData(f.text);
    const int64_t n = narrow;
    int64_t px = x, py = y;
    if (kind == Ean13 || kind == UpcA || kind == Ean8 || kind == UpcE) {
        // With a placement other than none the bars lose 11 modules of height; the 9-module shift
        // below applies either way. A module of 3 and a height of 100 give a height of 67 and a
        // shift of 27.
        if (f.code->m_nPlacement != PlacementNone)
            height = SaturateToInt(int64_t(height) - 11 * n);
        switch (f.rotation) {
        case 0: px -= 9 * n; break;
        case 1: py += 9 * n; break;
        case 2: px += 9 * n; break;
        case 3: py -= 9 * n; break;
        default: break;
        }
        // The leading digit goes first, then the cut below drops the check digit: 01234565 becomes
        // 1234565 and then 123456. Cutting to 6 first would lose a digit of the symbol.
        if (kind == UpcE && !data.empty())
            data.erase(0, 1);
        const size_t keep = kind == Ean13 ? 12 : (kind == UpcA ? 11 : (kind == Ean8 ? 7 : 6));
        if (data.size() > keep)
            data.resize(keep);
    } else if (kind == Code128) {
        const int charset = f.code->GetDataOptions().Code128Charset();
        // The check below starts at index 2, so a '>' in the first two characters passes. It has
        // to come before WalkCode128Control, which writes codes that themselves begin with '>'.
        const std::optional<std::string> control = barcode::ConvertCode128Text(data.c_str(), charset);
        // A ">" of the data would be read as the start of a code: such data
        // cannot be written as SBPL Code 128.
        if (control && control->find('>', 2) != std::string::npos)
            return 0;
        data = control && !control->empty() ? WalkCode128Control(*control, kSbplCode128) : std::string();
    }
    const std::string command = FormatBarcodeCommand(f.rotation, SaturateToInt(px), SaturateToInt(py), kind, narrow,
                                                     wide, height, data);
    // Refusal comes before any write, so the channel and the tracked rotation stay as they were.
    if (command.empty())
        return 0;
    SetRotation(channel, MapRotation(f.rotation));
    std::string s = Position(SaturateToInt(px), SaturateToInt(py));
    if (f.serial)
        s += CounterCommand(f.increment);
    s += command;
    channel->WriteText(std::move(s));
    return 1;
}

int CPrnDriverSbpl::WriteText(CPrnChannel* channel, TextField& f, int x, int y)
{
    const int baseW = std::max(1, f.font->m_nCellWidth);
    const int baseH = std::max(1, f.font->m_nCellHeight);
    const bool across = f.rotation == 1 || f.rotation == 3;
    // Magnifications are whole multiples, rounded down and at least 1. A cell of 16 by 48 with a
    // font cell of 8 by 16 gives L0203; rotations 1 and 3 swap the two factors to L0302.
    const int mx = std::max(1, across ? f.cell.cy / baseH : f.cell.cx / baseW);
    const int my = std::max(1, across ? f.cell.cx / baseW : f.cell.cy / baseH);
    SetRotation(channel, MapRotation(f.rotation));
    std::string s = Position(x, y);
    if (f.serial)
        s += CounterCommand(f.increment);
    // The trailing ESC opens the font command; SbplData strips ESC from the font code, so it must
    // be supplied here.
    s += MxFormat("\x1bPS\x1bL%02d%02d\x1b", Digits(mx, 2), Digits(my, 2));
    s += SbplData(f.font->m_strPrinterFontCode);
    s += SbplData(f.text);
    channel->WriteText(std::move(s));
    return 1;
}

int CPrnDriverSbpl::EmitBox(CPrnChannel* channel, int x, int y, int width, int height, int thickness)
{
    CPoint t(thickness, thickness);
    LengthToCommandUnits(t);
    const int tx = std::min(t.x, 99), ty = std::min(t.y, 99);
    SetRotation(channel, 0);
    // The mirrored axes make the far corner the near one, so width and height are subtracted from
    // the given point: x 550 and y 400 with a 100 by 50 box give H0450 and V0350.
    channel->WriteText(Position(SaturateToInt(int64_t(x) - width), SaturateToInt(int64_t(y) - height)) +
                       MxFormat("\x1b" "FW%02d%02dH%04dV%04d", Digits(tx, 2), Digits(ty, 2), Digits(width, 4),
                                Digits(height, 4)));
    return 1;
}

int CPrnDriverSbpl::EmitLine(CPrnChannel* channel, int x, int y, int width, int height, int direction)
{
    SetRotation(channel, 0);
    // A nonzero direction draws along x: height is the stroke, capped at 99, and width the length,
    // so the start moves back by width alone. Otherwise the roles swap and y moves back by height.
    if (direction != 0) {
        channel->WriteText(Position(SaturateToInt(int64_t(x) - width), y) +
                           MxFormat("\x1b" "FW%02dH%04d", Digits(std::min(height, 99), 2), Digits(width, 4)));
    } else {
        channel->WriteText(Position(x, SaturateToInt(int64_t(y) - height)) +
                           MxFormat("\x1b" "FW%02dV%04d", Digits(std::min(width, 99), 2), Digits(height, 4)));
    }
    return 1;
}

int CPrnDriverSbpl::DownloadGraphic(CPrnChannel*, const char* name, const MonoBitmap& bitmap)
{
    // Nothing is sent here; the bytes wait in m_graphics for EmitGraphic. A null name is stored as
    // the empty name.
    const std::string key = name ? name : "";
    std::vector<uint8_t> bits;
    switch (GraphicFormat()) {
    case 1: bits = SbplRawGraphic(bitmap); break;
    case 2: bits = SbplHexGraphic(bitmap); break;
    default: bits = EncodeBitmap(bitmap, nullptr, 0); break;
    }
    // Sizes are rounded up the way SbplRawGraphic pads its rows, so the counts EmitGraphic sends
    // match the bytes: 12 by 10 is stored as 16 by 16.
    const int width = bitmap.isNull() ? 0 : (bitmap.width() + 7) / 8 * 8;
    const int height = bitmap.isNull() ? 0 : (bitmap.height() + 7) / 8 * 8;
    for (std::unique_ptr<StoredGraphic>& g : m_graphics) {
        if (g && g->m_strName == key) {
            g->SetBits(std::move(bits));
            g->m_nWidth = width;
            g->m_nHeight = height;
            return 1;
        }
    }
    m_graphics.push_back(std::make_unique<StoredGraphic>(key, std::move(bits), width, height));
    return 1;
}

int CPrnDriverSbpl::EmitGraphic(CPrnChannel* channel, CDrawObj*, int x, int y, std::string name)
{
    const StoredGraphic* graphic = nullptr;
    for (const std::unique_ptr<StoredGraphic>& g : m_graphics)
        if (g && g->m_strName == name)
            graphic = g.get();
    // An unknown name fails with 0, while a known graphic without bytes counts as done.
    if (!graphic)
        return 0;
    if (graphic->m_bits.empty())
        return 1;  // a bitmap that could not be converted is not sent
    SetRotation(channel, 2);
    std::string s = Position(x, y);
    // Formats 1 and 2 state both sizes in units of 8 dots, so 16 by 16 gives 002002; the default
    // states the byte count.
    switch (GraphicFormat()) {
    case 1: s += MxFormat("\x1b" "GB%03d%03d", Digits(graphic->m_nWidth / 8, 3), Digits(graphic->m_nHeight / 8, 3)); break;
    case 2: s += MxFormat("\x1b" "GH%03d%03d", Digits(graphic->m_nWidth / 8, 3), Digits(graphic->m_nHeight / 8, 3)); break;
    default: s += MxFormat("\x1b" "GP%05d,", Digits(graphic->ByteCount(), 5)); break;
    }
    channel->WriteText(std::move(s));
    // The data has to follow its command directly, and goes by length because raw bytes may
    // include zero.
    channel->Write(graphic->m_bits.data(), unsigned(graphic->m_bits.size()));
    return 1;
}

// ---------------------------------------------------------------------------
// FARS

CPrnDriverSbplFars::CPrnDriverSbplFars(CMXDoc* doc) : CPrnDriverSbpl(doc, LanguageSbplFars) {}

int CPrnDriverSbplFars::LoadPrinterSettings(int portFlag)
{
    if (CPrnDriver::LoadPrinterSettings(portFlag)) {
        AdjustPrinterSettings(portFlag);
        return 1;
    }
    // When the base class loads nothing, the block is filled from fixed DEVMODE offsets, and an
    // absent field leaves its entry as it was.
    const DevModeFieldReader r(m_pJobDevMode);
    CPrnSettingBlock& b = *m_pSettings;
    auto copy = [&](size_t offset, int entry) {
        if (const std::optional<int32_t> v = r.Long(offset))
            b.Set(entry, *v);
    };
    copy(852, S::Darkness);
    copy(856, S::Speed);
    // Values 1 and 2 trade places between the two encodings. The -1 for an absent field matches no
    // case, so Media keeps its value.
    switch (r.Long(860).value_or(-1)) {
    case 0: b.Set(S::Media, 0); break;
    case 1: b.Set(S::Media, 2); break;
    case 2: b.Set(S::Media, 1); break;
    default: break;
    }
    copy(868, S::PrintOffset);
    copy(872, S::CdFirst);
    if (const std::optional<int32_t> tear = r.Long(892))
        b.Set(S::TearOff, *tear > 0 ? 0 : 3);
    copy(900, S::Copied);
    copy(956, S::CdSecond);
    switch (r.Long(964).value_or(-1)) {
    case 0: b.Set(S::Method, 0); break;
    case 1: b.Set(S::Method, 1); break;
    default: break;
    }
    return 1;
}

int CPrnDriverSbplFars::AdjustPrinterSettings(int portFlag)
{
    // The base class runs first so that the entries set below have the last word.
    CPrnDriver::AdjustPrinterSettings(portFlag);
    CPrnSettingBlock& b = *m_pSettings;
    b.Set(S::CdFirst, 200);
    b.Set(S::CdSecond, 3300);
    b.Set(S::TearOff, b.Get(S::AfterPrint) == 1 ? 0 : 3);
    return 1;
}

int CPrnDriverSbplFars::WriteJobHeader(CPrnChannel* channel)
{
    const CPrnSettingBlock& b = *m_pSettings;
    // This STX stays open for the whole job: rows end with ESC Z alone and EndJob sends the ETX.
    std::string s = "\x02\x1b" "A";
    s += "\x1b" "AR";
    s += MxFormat("\x1b" "CP%d", b.Get(S::Method) != 0 ? 1 : 0);
    switch (b.Get(S::Media)) {
    case 0: s += "\x1b" "CI0"; break;
    case 1: s += "\x1b" "CI1"; break;
    case 2: s += "\x1b" "CI2"; break;
    default: break;
    }
    s += MxFormat("\x1b" "CS%d", b.Get(S::Speed));
    s += MxFormat("\x1b#E%d", b.Get(S::Darkness));
    s += MxFormat("\x1b" "CD%d,%d", b.Get(S::CdFirst), b.Get(S::CdSecond));
    const bool tearOff = b.Get(S::TearOff) == 0;
    s += MxFormat("\x1b" "E%c", tearOff ? '1' : '0');
    if (tearOff) {
        // Sign and magnitude are sent apart, so -250 becomes CB-25, and the division drops any
        // remainder. Without tear-off the command is left out.
        const int32_t offset = b.Get(S::PrintOffset);
        s += MxFormat("\x1b" "CB%c%lld", offset < 0 ? '-' : '+', static_cast<long long>(std::llabs(int64_t(offset)) / 10));
    }
    // The head is taken as 832 dots whatever the model. The call also stores the row width that
    // ToPrinterPoint needs.
    s += BasePoint(832);
    const CLabelFormat* f = m_pLabelFormat;
    // The size sent is that of a single label, not of the row; without a format both values are
    // zero.
    const int w = f ? LengthToDots(f->m_nLabelWidth, f->m_nResolutionX) : 0;
    const int h = f ? LengthToDots(f->m_nLabelHeight, f->m_nResolutionY) : 0;
    s += MxFormat("\x1b" "A1%04d%04d", Digits(w, 4), Digits(h, 4));
    channel->WriteText(std::move(s));
    return 1;
}

// Empty because the header has already opened the format; the inherited version would send another
// STX.
void CPrnDriverSbplFars::BeginRow(CPrnChannel*) {}

void CPrnDriverSbplFars::EndRow(CPrnChannel* channel, int formats, int)
{
    WriteQuantity(channel, formats, "\x1bZ");
}

int CPrnDriverSbplFars::EndJob(CPrnChannel* channel)
{
    // Closes the STX from WriteJobHeader, so it has to follow the last row.
    channel->WriteString("\x03");
    return 1;
}
