/*
 * Writes rows of labels as EZPL formats. WriteJobHeader sends the label size and the DEVMODE
 * settings once per job; PrintRows then sends the print counts, opens a format, lets the label's
 * objects write their fields into it and closes it. Serial fields use the printer's counters:
 * WriteCounter defines one and returns the data with a reference to it, which the field command
 * then carries. m_nCounter numbers them within one format, and ChoosePrintMode falls back to
 * serials computed by the host when a row would need too many.
 */
#include "drivers/ezpl/ezpl.h"

#include "barcode/engine.h"
#include "drivers/ipl/rowbuffer.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/drawtext.h"
#include "model/fontcatalog.h"
#include "model/labelformat.h"
#include "platform/numbers.h"
#include "print/channel.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace Sym = barcode::SymbologyId;

namespace {

// The ampersand introduces the function codes in the table below, so one in the data is doubled:
// "A&B" becomes "A&&B". False tells the translator that the character needs no special treatment
// here.
bool EzplCode128Literal(char c, std::string& out)
{
    if (c != '&')
        return false;
    out += "&&";
    return true;
}

const Code128Notation kEzplCode128 = {
    "A", "B", "C",     // start A, B, C
    "&G", "&B", "&A",  // FNC1, FNC2, FNC3
    "&F", "&E", "&D",  // code A, B, C
    "&C",              // shift
    "^",               // a caret
    &EzplCode128Literal,
};

struct LayoutOffsets {
    size_t flags, darkness, speed, feed, media, blackMark, cut, m, b;
};
// The values are matched to the members by position, so a change in the order of LayoutOffsets
// must be made in both tables too.
constexpr LayoutOffsets kLayout400 = {566, 578, 580, 584, 636, 640, 652, 1504, 1506};
constexpr LayoutOffsets kLayout401 = {442, 458, 460, 464, 512, 516, 626, 1460, 1462};

// Keeps a missing field apart from a stored 0, a difference WriteJobHeader depends on when it
// decides whether to send a command.
std::optional<int> ShortField(const DevModeFieldReader& r, size_t at)
{
    const std::optional<int16_t> v = r.Short(at);
    return v ? std::optional<int>(*v) : std::nullopt;
}

// Turns 0.01 mm into whole mm: 5000 gives 50. The wide parameter lets callers add up columns
// without overflow.
int Mm(int64_t hundredths)
{
    return MulDiv(SaturateToInt(hundredths), 1, 100);
}

}  // namespace

// `known` stays false for a missing block and for any specification version other than 0x400 and
// 0x401. Each field is read on its own, so a block that ends early loses just the fields it does
// not reach.
EzplDevModeSettings ReadEzplDevMode(const DevModeBlock* devMode)
{
    EzplDevModeSettings s;
    const DevModeFieldReader r(devMode);
    if (!r.HasBlock())
        return s;
    const LayoutOffsets* o = nullptr;
    if (r.SpecVersion() == 0x400)
        o = &kLayout400;
    else if (r.SpecVersion() == 0x401)
        o = &kLayout401;
    if (!o)
        return s;
    s.known = true;
    if (const std::optional<uint8_t> f = r.Byte(o->flags))
        s.flags = *f;
    s.darkness = ShortField(r, o->darkness);
    s.speed = ShortField(r, o->speed);
    s.feed = ShortField(r, o->feed);
    s.media = ShortField(r, o->media);
    s.blackMark = ShortField(r, o->blackMark);
    s.cut = ShortField(r, o->cut);
    s.m = ShortField(r, o->m);
    s.b = ShortField(r, o->b);
    return s;
}

EzplCounterSplit SplitEzplCounter(const std::string& data)
{
    EzplCounterSplit s;
    s.prefix = data;
    // Moves digits from the end of the text to the counter's start value, leading zeros included:
    // "AB0012" splits into "AB" and "0012". At most 13 digits move, so a number of 15 digits
    // leaves its first two in the prefix. Text without a final digit gives an empty start value.
    // The cast is needed because std::isdigit is undefined for negative char values.
    while (!s.prefix.empty() && s.start.size() < 13 && std::isdigit(static_cast<unsigned char>(s.prefix.back()))) {
        s.start.insert(s.start.begin(), s.prefix.back());
        s.prefix.pop_back();
    }
    return s;
}

// Looks for a font size that divides the wanted size exactly and whose whole-number magnifications
// give the wanted stretch. The size is in hundredths of a point, and a stretch of 10000, or 0,
// means normal width.
EzplScaledFont ChooseEzplScaledFont(int size, int stretch)
{
    static const int kSizes[] = {6, 8, 10, 12, 14, 18, 24, 30};
    const int points = size / 100;
    if (stretch == 0)
        stretch = 10000;
    EzplScaledFont font;
    bool found = false;
    if (points > 0) {
        // Goes from the largest font down, so the least magnified match wins. For 24 points at a
        // stretch of 15000, size 24 cannot give the ratio, but size 12 can: letter D, height 2,
        // width 3. If no size meets the stretch, the last one that divides evenly, the smallest,
        // is kept.
        for (int i = 7; i >= 0; --i) {
            const int d = kSizes[i];
            if (points % d != 0)
                continue;
            found = true;
            font.letter = char('A' + i);
            font.hm = points / d;
            font.wm = MulDiv(font.hm, stretch, 10000);
            if (font.wm > 0 && std::abs(MulDiv(font.wm, 10000, font.hm) - stretch) < 10)
                break;
        }
    }
    if (!found) {
        // The nearest size, unmagnified.
        int best = 0;
        // The comparison is strict, so a tie goes to the smaller size: 11 points is as near to 10
        // as to 12 and gets letter C.
        for (int i = 1; i < 8; ++i)
            if (std::abs(kSizes[i] - points) < std::abs(kSizes[best] - points))
                best = i;
        font.letter = char('A' + best);
        font.hm = 1;
        font.wm = MulDiv(1, stretch, 10000);
    }
    // A strong narrowing can round the width magnification down to 0, so it is raised to 1.
    font.wm = std::max(1, font.wm);
    return font;
}

const LanguageDriverEntry kEzplDriver = {
    LanguageEzpl,
    [](CMXDoc& doc) -> CPrnDriver* { return new CPrnDriverEzpl(&doc); },
};

CPrnDriverEzpl::CPrnDriverEzpl(CMXDoc* doc) : CLanguageDriver(doc, LanguageEzpl) {}
CPrnDriverEzpl::~CPrnDriverEzpl() = default;

int CPrnDriverEzpl::LoadPrinterSettings(int portFlag)
{
    // The base's answer is dropped and 1 returned in any case. The DEVMODE is not read here but in
    // WriteJobHeader.
    CPrnDriver::LoadPrinterSettings(portFlag);
    return 1;
}

int CPrnDriverEzpl::GetCapability(int capability, int kind)
{
    switch (capability) {
    case CapMaxNativeModule:
        return (kind == Sym::Ean13 || kind == Sym::UpcA || kind == Sym::Ean8 || kind == Sym::UpcE) ? 4 : 10;
    case CapKeepsGraphics:
        return 0;
    default:
        return CLanguageDriver::GetCapability(capability, kind);
    }
}

// Counts the printer counters one label uses. Readable text placed above or below a barcode takes
// a counter of its own beside the one for the bars. With the default placement the printer writes
// the text itself, as WriteBarcode asks with its readable flag, and one counter is enough.
int CPrnDriverEzpl::CountLabelCounters() const
{
    int count = 0;
    for (const CDrawObj* obj : m_objects) {
        if (obj->m_nDataVariation != DataPrinterSerial)
            continue;
        if (obj->GetType() == DrawObjText) {
            ++count;
        } else if (obj->GetType() == DrawObjBarcode) {
            const int placement = static_cast<const CDrawBarcode*>(obj)->m_nPlacement;
            count += (placement == PlacementAbove || placement == PlacementBelow) ? 2 : 1;
        }
    }
    return count;
}

int CPrnDriverEzpl::ChoosePrintMode()
{
    const int mode = CLanguageDriver::ChoosePrintMode();
    if (mode != PrintModeCounters)
        return mode;
    // Every label of a row is in one format, and the format holds ten counters.
    const int columns = m_pLabelFormat ? m_pLabelFormat->SafeColumns() : 1;
    // Four counters on a label in three columns make 12, more than the format holds, so the host
    // computes the serials. The product is formed in 64 bits so that it cannot overflow.
    return int64_t(CountLabelCounters()) * columns > kMaxCounters ? PrintModeComputed : mode;
}

int CPrnDriverEzpl::WriteJobHeader(CPrnChannel* channel)
{
    const CLabelFormat* f = m_pLabelFormat;
    const EzplDevModeSettings s = ReadEzplDevMode(m_pJobDevMode);
    // A missing DEVMODE and an unknown one are treated differently: without any, the header is
    // still written from the label format, while an unknown layout sends nothing.
    const bool noDevMode = !m_pJobDevMode || m_pJobDevMode->empty();
    if (!f || (!s.known && !noDevMode))
        return 1;  // a DEVMODE of no known layout: the printer's own settings
    std::string h;
    const int length = Mm(f->m_nLabelHeight);
    const int gap = Mm(f->m_nVGap);
    // For a label of 50 mm with a gap of 3 mm, media 1 gives "^Q50,0,53" and plain gap media
    // "^Q50,3". With a black mark, the third number is half the gap in mm.
    if (s.media.value_or(0) == 1)
        h += MxFormat("^Q%d,0,%d\r\n", length, length + gap);
    else if (s.blackMark.value_or(0) != 0)
        h += MxFormat("^Q%d,%d,%d-\r\n", length, gap, MulDiv(f->m_nVGap, 1, 200));
    else
        h += MxFormat("^Q%d,%d\r\n", length, gap);
    const int columns = f->SafeColumns();
    h += MxFormat("^W%d\r\n", Mm(int64_t(columns) * f->m_nLabelWidth + int64_t(columns - 1) * f->m_nHGap));
    // The stored darkness is one higher than the number sent: 9 becomes "^H08".
    if (s.darkness)
        h += MxFormat("^H%02d\r\n", *s.darkness - 1);
    if (s.speed)
        h += MxFormat("^S%d\r\n", *s.speed);
    if (s.flags) {
        // With bit 4 set, "^E" is always sent, as 0 if the block has no cut value. Without the bit
        // it is sent only for a value above 0.
        if (*s.flags & 4) {
            h += MxFormat("^O1\r\n^E%d\r\n", s.cut.value_or(0));
        } else {
            h += "^O0\r\n";
            if (s.cut.value_or(0) > 0)
                h += MxFormat("^E%d\r\n", *s.cut);
        }
    }
    if (s.m.value_or(0) > 0)
        h += MxFormat("^M%d\r\n", *s.m);
    if (s.b.value_or(0) > 0)
        h += MxFormat("^B%d\r\n", *s.b);
    if (s.flags) {
        // The feed value counts only when bit 1 is set; otherwise "^D0" is sent. A block without
        // the flags byte sends neither "^D" nor "^O".
        if ((*s.flags & 1) && s.feed)
            h += MxFormat("^D%d\r\n", *s.feed);
        else
            h += "^D0\r\n";
    }
    h += "~AI\r\n";
    channel->WriteText(std::move(h));
    return 1;
}

int CPrnDriverEzpl::PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                              int rowMode)
{
    // A count above the limit is split into runs, and each run calls this method again with its
    // own position and a count that fits. Once the channel has failed, the remaining runs are
    // skipped.
    if (first && values > kMaxPrintCount) {
        ForEachValueRun(*first, labels, values, rowsPerValue, rowMode, kMaxPrintCount, [&](PrintPosition& pos, int part) {
            if (!channel->HasFailed())
                PrintRows(channel, &pos, labels, part, rowsPerValue, rowMode);
        });
        return 1;
    }
    // The fields write to the buffer's channel and not to the caller's, so a refusal by CheckData
    // or WriteCounter is raised there before Finish ends the row.
    RowBuffer row(channel);
    CPrnChannel* out = row.Channel();
    out->WriteText(MxFormat("^P%d\r\n^C%d\r\n^L\r\n", values, rowsPerValue));
    // The printer's counters belong to one format: they are numbered afresh.
    m_nCounter = 0;
    for (int i = 0; i < labels && first; ++i) {
        PrintPosition pos(*first);
        pos.m_nIndex = SaturateToInt(int64_t(pos.m_nIndex) + i);
        ResolvePrintPosition(&pos, rowMode);
        EmitLabelObjects(out, &pos, i, rowMode, rowsPerValue);
    }
    out->WriteString("E\r\n~AI\r\n");
    row.Finish();
    return 1;
}

bool CPrnDriverEzpl::CheckData(CPrnChannel* channel, const std::string& data)
{
    // Called on the raw text before a field writes anything; on false the field returns 0 and no
    // command of it has been sent.
    if (!HasControlBytes(data))
        return true;
    channel->Refuse("the field data holds a line break or another control byte, which would end the EZPL command");
    return false;
}

// For "AB0012" with an increment of 1 and the first counter, this writes "C0,0012,+1,AA" and
// returns "AB^C0". An empty result does not itself mean failure, so callers test the channel.
std::string CPrnDriverEzpl::WriteCounter(CPrnChannel* channel, const std::string& data, int increment)
{
    if (m_nCounter >= kMaxCounters) {
        channel->Refuse(MxFormat("the labels of one row need more than %d printer counters", kMaxCounters));
        return std::string();
    }
    const EzplCounterSplit split = SplitEzplCounter(data);
    // The sign is sent as a character of its own, so the number must be positive. Negating in 64
    // bits matters for the smallest int, which has no positive counterpart.
    const int64_t magnitude = increment < 0 ? -int64_t(increment) : increment;
    channel->WriteText(MxFormat("C%d,%s,%c%d,AA\r\n", m_nCounter, split.start.c_str(), increment < 0 ? '-' : '+',
                                SaturateToInt(magnitude)));
    // The counter number goes up only here, after the definition above has used it, so definition
    // and reference carry the same number.
    return split.prefix + MxFormat("^C%d", m_nCounter++);
}

std::string& CPrnDriverEzpl::TranslateCode128(std::string& out, const char* data, int charset)
{
    out = TranslateCode128Data(data ? data : "", charset, kEzplCode128);
    return out;
}

// Quarter turns run the other way round on the printer, so 1 and 3 change places; 0 and 2 stay.
int CPrnDriverEzpl::MapRotation(int rotation)
{
    switch (rotation) {
    case 1: return 3;
    case 3: return 1;
    default: return rotation;
    }
}

std::string CPrnDriverEzpl::FormatBarcodeCommand(int rotation, int x, int y, int symbology, int narrow, int wide,
                                                 int height, char readable, const std::string& data)
{
    const char* type = nullptr;
    switch (symbology) {
    case Sym::Code39: type = "A"; break;
    case Sym::Code128: type = "Q2"; break;
    case Sym::Ean13: type = "E"; break;
    case Sym::Interleaved2of5: type = "N"; break;
    case Sym::Code93: type = "P"; break;
    case Sym::UpcA: type = "H"; break;
    case Sym::Ean8: type = "B"; break;
    case Sym::UpcE: type = "K"; break;
    case Sym::Codabar: type = "O"; break;
    default: return std::string();
    }
    return MxFormat("B%s,%d,%d,%d,%d,%d,%d,%c,%s\r\n", type, x, y, narrow, wide, height, MapRotation(rotation),
                    readable, data.c_str());
}

int CPrnDriverEzpl::WriteBarcode(CPrnChannel* channel, BarcodeField& f, int x, int y)
{
    // Relies on the ids from Code39 to Codabar being consecutive. Kinds outside are refused here,
    // before a counter could be defined for a field that FormatBarcodeCommand cannot write.
    if (f.symbology < Sym::Code39 || f.symbology > Sym::Codabar)
        return 0;
    if (!CheckData(channel, f.text))
        return 0;
    const int wide = MulDiv(f.code->m_nRatio, f.module, 100);
    const char readable = f.code->m_nPlacement == PlacementDefault ? '1' : '0';
    std::string data = f.text;
    switch (f.symbology) {
    case Sym::Code128:
        TranslateCode128(data, f.text.c_str(), f.code->GetDataOptions().Code128Charset());
        break;
    case Sym::UpcE:
        // The printer takes UPC-E without its first character: "01234565" is sent as "1234565".
        if (!data.empty())
            data.erase(0, 1);
        break;
    case Sym::Code39:
        for (char& c : data)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        break;
    default:
        break;
    }
    // Must follow the conversions above: they have to see the digits themselves and not the "^C"
    // reference that replaces them. The counter's definition also reaches the channel ahead of the
    // barcode that uses it.
    if (f.serial) {
        data = WriteCounter(channel, data, f.increment);
        if (channel->HasFailed())
            return 0;
    }
    channel->WriteText(FormatBarcodeCommand(f.rotation, x, y, f.symbology, f.module, wide, f.height, readable, data));
    return 1;
}

int CPrnDriverEzpl::WriteText(CPrnChannel* channel, TextField& f, int x, int y)
{
    if (!CheckData(channel, f.text))
        return 0;
    const std::optional<TextFieldFont> font = GetTextFieldFont(*f.object);
    char letter = 'I';
    int wm = 1, hm = 1;
    const int kind = f.font->m_nSizeKind;
    const bool sized = f.font->m_strPrinterFontCode == "9" || kind == DeviceFontSizeTable10 ||
                       kind == DeviceFontSizeTable6 || kind == DeviceFontSizeTable8;
    // Sizeable fonts get letter and magnification from the point size. All others, and sizeable
    // ones whose font cannot be read, use the first character of the font code and divide the
    // wanted cell by the font's own: 24 dots over 12 give 2. The inner limits prevent division by
    // zero, the outer ones a magnification of 0.
    if (sized && font) {
        const EzplScaledFont scaled = ChooseEzplScaledFont(font->size, font->stretch);
        letter = scaled.letter;
        wm = scaled.wm;
        hm = scaled.hm;
    } else {
        if (!f.font->m_strPrinterFontCode.empty())
            letter = f.font->m_strPrinterFontCode[0];
        wm = std::max(1, f.cell.cx / std::max(1, f.font->m_nCellWidth));
        hm = std::max(1, f.cell.cy / std::max(1, f.font->m_nCellHeight));
    }
    std::string text = f.text;
    if (f.serial) {
        text = WriteCounter(channel, text, f.increment);
        if (channel->HasFailed())
            return 0;
    }
    channel->WriteText(MxFormat("A%c,%d,%d,%d,%d,0,%d,", letter, x, y, wm, hm, MapRotation(f.rotation)) + text +
                       "\r\n");
    return 1;
}

int CPrnDriverEzpl::EmitLine(CPrnChannel* channel, int x, int y, int width, int height, int)
{
    // Lines are given by two corners, not by a size: x 10 with width 200 ends at 210. The sums
    // saturate instead of wrapping.
    channel->WriteText(MxFormat("Lo,%d,%d,%d,%d\r\n", x, y, SaturateToInt(int64_t(x) + width),
                                SaturateToInt(int64_t(y) + height)));
    return 1;
}

int CPrnDriverEzpl::EmitBox(CPrnChannel* channel, int x, int y, int width, int height, int thickness)
{
    CPoint t(thickness, thickness);
    LengthToCommandUnits(t);
    // Converted as a pair, the thickness can differ between the two directions, and the command
    // takes both.
    channel->WriteText(MxFormat("R%d,%d,%d,%d,%d,%d\r\n", x, y, SaturateToInt(int64_t(x) + width),
                                SaturateToInt(int64_t(y) + height), t.x, t.y));
    return 1;
}

int CPrnDriverEzpl::EmitGraphic(CPrnChannel* channel, CDrawObj*, int x, int y, std::string name)
{
    channel->WriteText(MxFormat("Y%d,%d,", x, y) + name + "\r\n");
    return 1;
}

int CPrnDriverEzpl::DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap)
{
    int count = 0;
    const std::vector<uint8_t> pcx = EncodeBitmap(bitmap, &count, BitmapFilePcx);
    if (pcx.empty())
        return 1;
    // The announced size must equal the number of raw bytes sent next, as the PCX data has no end
    // mark of its own here. An empty encoding is skipped before this point and still answers 1.
    channel->WriteText(MxFormat("~Ip,%s,%d\r\n", name ? name : "", int(pcx.size())));
    channel->Write(pcx.data(), unsigned(pcx.size()));
    return 1;
}
