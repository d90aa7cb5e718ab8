/*
 * Answers the print framework's driver calls with Postek printer commands. Settings are read from
 * the job's DEVMODE on demand: a layout is chosen from its version numbers and size, and a reader
 * takes speed, darkness or media from the offsets of that layout. PrintRows notes the row mode and
 * the value count, which BeginRow and EndRow need but do not receive as arguments. Between those
 * two, barcodes, lines, boxes and graphics go to the channel at once, while text commands wait in
 * m_textLines until EndRow. Barcode and text fields both pass through m_form, so it has to be
 * reset before the first field of a row.
 */
#include "drivers/eplpostek/eplpostek.h"

#include "barcode/engine.h"
#include "drivers/epl/eplfields.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/fontcatalog.h"
#include "model/labelformat.h"
#include "platform/numbers.h"
#include "print/channel.h"

#include <algorithm>

namespace Sym = barcode::SymbologyId;
namespace Charset = barcode::Code128Charset;

namespace {

// Maps a media source number to a media answer: 280 is gap, 281 is continuous and every other
// number is mark. A missing value counts as gap, not as mark.
int MediaOfSource(std::optional<int32_t> v)
{
    if (!v)
        return PostekGap;
    return *v == 280 ? PostekGap : (*v == 281 ? PostekContinuous : PostekMark);
}

// The position of an entry is the index PostekClockDate takes, so moving an entry changes the text
// behind an index already in use. Each entry is a time pattern, a line feed and the readable name
// of the format.
const char* const kDateFormats[12] = {
    "%Y-%m-%d\n(y4-mn-dd)", "%m-%d-%Y\n(mn-dd-y4)", "%d-%m-%Y\n(dd-mn-y4)", "%y-%m-%d\n(y2-mn-dd)",
    "%m-%d-%y\n(mn-dd-y2)", "%d-%m-%y\n(dd-mn-y2)", "%Y/%m/%d\n(y4/mn/dd)", "%m/%d/%Y\n(mn/dd/y4)",
    "%d/%m/%Y\n(dd/mn/y4)", "%y/%m/%d\n(y2/mn/dd)", "%m/%d/%y\n(mn/dd/y2)", "%d/%m/%y\n(dd/mn/y2)",
};

}  // namespace

// ---------------------------------------------------------------------------
// Settings of the system driver

PostekDevModeLayout ChoosePostekDevModeLayout(const DevModeBlock* dm, bool currentSystem)
{
    // The starting value is the answer for any DEVMODE that matches none of the tests below,
    // including a null or short one. GetDevModeSetting passes true, so for the driver itself the
    // fallback is Layout1 and Layout0 comes up only for other callers.
    PostekDevModeLayout layout = currentSystem ? PostekDevModeLayout::Layout1 : PostekDevModeLayout::Layout0;
    if (!dm || dm->size() < DevModeBlock::kMinHeader)
        return layout;
    const uint16_t spec = dm->SpecVersion(), driver = dm->DriverVersion(), extra = dm->DriverExtra();
    // Specification version, driver version and extra size must all match, because the offsets of
    // a layout mean nothing in another driver's block. This test matters only when currentSystem
    // is false, as the layout is Layout1 already otherwise.
    if (spec == 0x401 &&
        ((driver == 0x600 && (extra == 796 || extra == 804 || extra == 812)) || (driver == 0x500 && extra == 564)))
        layout = PostekDevModeLayout::Layout1;
    if (spec == 0x401 && driver == 0x701 && extra == 1320)
        layout = PostekDevModeLayout::Layout2;
    if (spec == 0x401 && driver == 0x400 && extra == 1453)
        layout = PostekDevModeLayout::Layout3;
    return layout;
}

// Picks the table by resolution: index 3 gives 35 at 300 dpi but 40 at 203 dpi. An index outside 0
// to 6 gives 60 or 80, and 80 is above the last entry of the low table. A yDpi of 0, which
// GetDevModeSetting passes without a label format, uses the low table.
int PostekSpeedFromIndex(int index, int yDpi)
{
    static const int kHigh[7] = {20, 25, 30, 35, 40, 50, 60};
    static const int kLow[7] = {20, 30, 35, 40, 50, 60, 70};
    if (index < 0 || index > 6)
        return yDpi >= 250 ? 60 : 80;
    return yDpi >= 250 ? kHigh[index] : kLow[index];
}

int ReadPostekDevModeSetting(const DevModeBlock* dm, PostekDevModeLayout layout, int what, int yDpi)
{
    const DevModeFieldReader r(dm);
    switch (layout) {
    case PostekDevModeLayout::Layout0: {
        if (!dm || dm->size() < DevModeBlock::kMinHeader)
            return what == PostekMedia ? PostekGap : -1;
        // The private fields start at a different place for each specification version. Zero marks
        // a version with no known place, for which speed and darkness answer -1.
        const size_t at = dm->SpecVersion() == 0x400 ? 0x4F8 : (dm->SpecVersion() == 0x401 ? 0xB8 : 0);
        // Media comes from the common part of the block and needs no private offset, so it is
        // answered before the test of `at`. The size must reach 0x3A because the short at 0x38
        // takes two bytes.
        if (what == PostekMedia)
            return MediaOfSource(dm->size() >= 0x3A ? std::optional<int32_t>(dm->GetShort(0x38)) : std::nullopt);
        if (at == 0)
            return -1;
        if (what == PostekSpeed) {
            const std::optional<int32_t> index = r.Long(at + 8);
            // A negative index is moved up by 65536 before the lookup: -1 becomes 65535, which is
            // out of range and gives the fallback speed, while -65533 becomes 3.
            return index ? PostekSpeedFromIndex(*index < 0 ? SaturateToInt(int64_t(*index) + 65536) : *index, yDpi)
                         : -1;
        }
        // Whatever is neither media nor speed ends here. The value is the upper half of the long,
        // taken as signed: 0x000A0000 gives 10, and an upper half of 0xFFFF gives -1, the same as
        // no value.
        const std::optional<int32_t> v = r.Long(at);
        return v ? int(int16_t(uint32_t(*v) >> 16)) : -1;
    }
    case PostekDevModeLayout::Layout1:
        switch (what) {
        case PostekSpeed: {
            const std::optional<int32_t> index = r.Long(0xD8);
            return index ? PostekSpeedFromIndex(*index, yDpi) : -1;
        }
        case PostekDarkness:
            return r.Short(0xD6).value_or(-1);
        case PostekMedia:
            return MediaOfSource(r.Long(0xCC));
        default:
            return -1;
        }
    case PostekDevModeLayout::Layout2: {
        // Speed and darkness count only when their flag bit is set, 0x10 for speed and 0x20 for
        // darkness. Flags that cannot be read become 0, so both then answer -1.
        const int32_t flags = r.Long(0x564).value_or(0);
        switch (what) {
        case PostekSpeed: {
            const std::optional<int32_t> v = r.Long(0x5A0);
            // The stored speed is a tenth of the answer's scale: 4 becomes 40. The product is
            // formed in 64 bits and saturated, so a huge stored value cannot wrap.
            return (flags & 0x10) && v ? SaturateToInt(int64_t(*v) * 10) : -1;
        }
        case PostekDarkness:
            return (flags & 0x20) ? r.Long(0x5A4).value_or(-1) : -1;
        case PostekMedia: {
            const std::optional<int16_t> v = r.Short(0x56E);
            if (!v)
                return PostekGap;
            // Zero is continuous and 1 to 3 are gap; anything else, negative numbers included, is
            // mark.
            return *v == 0 ? PostekContinuous : (*v >= 1 && *v <= 3 ? PostekGap : PostekMark);
        }
        default:
            return -1;
        }
    }
    case PostekDevModeLayout::Layout3:
        switch (what) {
        case PostekSpeed: {
            const std::optional<int32_t> v = r.Long(0x4A8);
            // Divides by 2.5402, so a stored 100 becomes 39. No flag guards the value in this
            // layout, unlike Layout2.
            return v ? MulDiv(*v, 10000, 25402) : -1;
        }
        case PostekDarkness:
            return r.Long(0x4A4).value_or(-1);
        case PostekMedia: {
            const std::optional<int32_t> v = r.Long(0x4AC);
            if (!v)
                return PostekGap;
            // The gap range ends at 2 here, so a stored 3 means mark, whereas Layout2 reads 3 as
            // gap.
            return *v == 0 ? PostekContinuous : (*v >= 1 && *v <= 2 ? PostekGap : PostekMark);
        }
        default:
            return -1;
        }
    }
    // Every case above returns, so this is reached only by a layout value outside the enumeration.
    return -1;
}

// ---------------------------------------------------------------------------
// Printer clock

std::string PostekClockDate(LocalSeconds t, int index)
{
    // The table has twelve entries, so this reset also keeps the lookup within its bounds.
    if (index < 0 || index > 11)
        index = 0;
    return FormatLabelTime(kDateFormats[index], t);
}

std::string PostekClockTime(LocalSeconds t, int index)
{
    const LocalTimeFields f = BreakDownLocalSeconds(t);
    // On the twelve-hour clock both midnight and noon are written as 12: hour 0 gives 12 with AM,
    // hour 12 gives 12 with PM, and hour 13 gives 1.
    const int twelve = f.hour % 12 == 0 ? 12 : f.hour % 12;
    // Formats 1 to 3 write the hour with std::to_string, so it has no leading zero: 13:05:09
    // becomes "13:05", "1:05:09PM" and "1:05PM". The default, which serves index 0 as well, uses
    // %H and pads the hour to two digits.
    switch (index) {
    case 1:
        return std::to_string(f.hour) + FormatLabelTime(":%M", f);
    case 2:
        return std::to_string(twelve) + FormatLabelTime(":%M:%S", f) + (f.hour > 11 ? "PM" : "AM");
    case 3:
        return std::to_string(twelve) + FormatLabelTime(":%M", f) + (f.hour < 12 ? "AM" : "PM");
    default:
        return FormatLabelTime("%H:%M:%S", f);
    }
}

// ---------------------------------------------------------------------------
// Driver

const LanguageDriverEntry kEplPostekDriver = {
    LanguageEplPostek,
    [](CMXDoc& doc) -> CPrnDriver* { return new CPrnDriverEplPostek(&doc); },
};

CPrnDriverEplPostek::CPrnDriverEplPostek(CMXDoc* doc) : CLanguageDriver(doc, LanguageEplPostek) {}
CPrnDriverEplPostek::~CPrnDriverEplPostek() = default;

std::string& CPrnDriverEplPostek::FormatClockTime(std::string& out, std::time_t time, int formatIndex)
{
    return out = PostekClockTime(LocalSeconds(time), formatIndex);
}

std::string& CPrnDriverEplPostek::FormatClockDate(std::string& out, std::time_t date, int formatIndex)
{
    return out = PostekClockDate(LocalSeconds(date), formatIndex);
}

int CPrnDriverEplPostek::ListClockFormats(std::vector<std::string>& list, int kind)
{
    list.clear();
    // The clock is read once, so all samples show the same moment. The samples are added in index
    // order, so a position in the list is the format index for FormatClockDate or FormatClockTime.
    // A kind other than 0 or 1 leaves the list empty and returns 0.
    const LocalSeconds now = LabelClockNow();
    if (kind == 0)
        for (int i = 0; i < 12; ++i)
            list.push_back(PostekClockDate(now, i));
    else if (kind == 1)
        for (int i = 0; i < 4; ++i)
            list.push_back(PostekClockTime(now, i));
    return int(list.size());
}

std::string& CPrnDriverEplPostek::GetDefaultFormName(std::string& out)
{
    return out = "QVFORM";
}

int CPrnDriverEplPostek::GetCapability(int capability, int kind)
{
    // The EAN and UPC kinds get a lower module limit than the others; every other capability is
    // left to the base class.
    if (capability == CapMaxNativeModule)
        return (kind == Sym::Ean13 || kind == Sym::UpcA || kind == Sym::Ean8 || kind == Sym::UpcE) ? 4 : 8;
    return CLanguageDriver::GetCapability(capability, kind);
}

int CPrnDriverEplPostek::GetDevModeSetting(int what)
{
    // The layout is worked out again at each call and nothing is cached, so the answer follows
    // whatever m_pJobDevMode points to at that time.
    const PostekDevModeLayout layout = ChoosePostekDevModeLayout(m_pJobDevMode, true);
    return ReadPostekDevModeSetting(m_pJobDevMode, layout, what, m_pLabelFormat ? m_pLabelFormat->m_nResolutionY : 0);
}

int CPrnDriverEplPostek::ClassifyObject(CDrawObj* obj)
{
    // The base class classifies first and AdjustEplClassification then works on its result. The
    // answer is read back from the object, because the base's return value would miss a change
    // made by the second step.
    CLanguageDriver::ClassifyObject(obj);
    AdjustEplClassification(obj);
    return obj ? obj->m_nDataVariation : 0;
}

int CPrnDriverEplPostek::ChoosePrintMode()
{
    const int mode = CLanguageDriver::ChoosePrintMode();
    // Only the counter mode is checked. When the label's counters exceed the limit, the host
    // computes the serials instead of the printer.
    if (mode == PrintModeCounters && EplCountersExceedLimit(*this))
        return PrintModeComputed;
    return mode;
}

int CPrnDriverEplPostek::WriteJobHeader(CPrnChannel* channel)
{
    const CLabelFormat* f = m_pLabelFormat;
    const CPoint size = f ? EplRowSizeDots(*f) : CPoint();
    std::string s = "I8,1,001\r\n";
    // The second number of "Q" depends on the media: 0 for continuous, 24 for gap and 20 for the
    // rest, which is mark. The first is the height of the row in dots.
    switch (GetDevModeSetting(PostekMedia)) {
    case PostekContinuous:
        s += MxFormat("Q%d,0\r\n", size.y);
        break;
    case PostekGap:
        s += MxFormat("Q%d,24\r\n", size.y);
        break;
    default:
        s += MxFormat("Q%d,20\r\n", size.y);
        break;
    }
    s += MxFormat("q%d\r\n", size.x);
    const int speed = GetDevModeSetting(PostekSpeed);
    // -1 means the DEVMODE holds no value, so no command is sent and the printer keeps its own
    // speed. Any other negative speed is sent as 0.
    if (speed != -1)
        s += MxFormat("S%d\r\n", std::max(0, speed));
    const int darkness = GetDevModeSetting(PostekDarkness);
    // Apart from -1, which sends nothing, a darkness of 0 or less becomes 10 and one above 20
    // becomes 20: -5 is sent as "H10" and 35 as "H20".
    if (darkness != -1)
        s += MxFormat("H%d\r\n", darkness <= 0 ? 10 : std::min(darkness, 20));
    s += "ZB\r\n";
    // The reference point takes the offsets it can (none negative); the
    // fields take the rest, each offset once and with its sign.
    const EplOffsetSplit split = SplitEplOffset(f ? EplOffsetDots(*f) : CPoint());
    s += MxFormat("R%d,%d\r\n", split.reference.x, split.reference.y);
    channel->WriteText(std::move(s));
    return 1;
}

int CPrnDriverEplPostek::PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                                   int rowMode)
{
    // Both values must be stored before the base call, since BeginRow is given only the channel
    // and EndRow is not given the value count.
    m_nRowMode = rowMode;
    m_nRowValues = values;
    return CLanguageDriver::PrintRows(channel, first, labels, values, rowsPerValue, rowMode);
}

void CPrnDriverEplPostek::BeginRow(CPrnChannel* channel)
{
    // Form and text lines belong to one row; anything left from the row before would be printed
    // again in this one.
    m_form.Reset();
    m_textLines.clear();
    channel->WriteText(m_nRowMode == RowCounters ? m_form.Open() : "N\r\n");
}

void CPrnDriverEplPostek::EndRow(CPrnChannel* channel, int, int repeat)
{
    std::string end;
    // The order matters: the kept text lines go first because they are part of the form, then the
    // form is closed, and "W" prints last. Five values with a repeat of 2 end in "W5,2".
    for (const std::string& line : m_textLines)
        end += line;
    m_textLines.clear();
    if (m_form.IsOpen())
        end += m_form.Close();
    end += MxFormat("W%d,%d\r\n", m_nRowValues, repeat);
    channel->WriteText(std::move(end));
}

int CPrnDriverEplPostek::DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap)
{
    int count = 0;
    // An empty download text sends nothing, yet the answer is still 1.
    const std::string text = EplGraphicDownload(name ? name : "", EncodeBitmap(bitmap, &count, BitmapFilePcx));
    if (!text.empty())
        channel->Write(text.data(), unsigned(text.size()));
    return 1;
}

void CPrnDriverEplPostek::ToPrinterPoint(CPoint& point, int column)
{
    // Placement works on dots, so it has to come before the conversion to command units. Without a
    // label format only the conversion is done.
    if (m_pLabelFormat)
        PlaceEplPoint(point, column, *m_pLabelFormat, GetLanguageRow().placement);
    DotsToCommandUnits(point);
}

std::string& CPrnDriverEplPostek::TranslateCode128(std::string& out, const char* data, int charset)
{
    // A failed translation clears the output, so the caller never gets part of a code.
    if (!TranslateEplCode128(data ? data : "", charset, out))
        out.clear();
    return out;
}

int CPrnDriverEplPostek::MapRotation(int rotation)
{
    return EplRotation(rotation);
}

// Finds the printer's type code and leaves the formatting to EplBarcodeCommand. An empty result
// means the printer has no type for this kind or character set, and WriteBarcode takes it as a
// refusal.
std::string CPrnDriverEplPostek::BuildBarcodeCommand(int rotation, int x, int y, int kind, int charset, int narrow,
                                                     int wide, int height, bool humanReadable) const
{
    std::string type;
    if (kind == Sym::Code128) {
        switch (charset) {
        case Charset::Auto:
        case Charset::ControlString:
            type = "1";
            break;
        case Charset::SetA:
            type = "1A";
            break;
        case Charset::SetB:
            type = "1B";
            break;
        case Charset::SetC:
            type = "1C";
            break;
        default:
            // This relies on the EAN 128 character sets having consecutive values from Ean128Auto
            // to Ean128ControlString; a charset added between them would become type "0" too.
            type = charset >= Charset::Ean128Auto && charset <= Charset::Ean128ControlString ? "0" : "";
            break;
        }
    } else {
        type = EplBarcodeType(kind, false);
    }
    if (type.empty())
        return std::string();
    return EplBarcodeCommand(rotation, x, y, kind, type, narrow, wide, height, humanReadable);
}

int CPrnDriverEplPostek::WriteBarcode(CPrnChannel* channel, BarcodeField& field, int x, int y)
{
    const int charset = field.code->GetDataOptions().Code128Charset();
    // The ratio is a percentage of the narrow module: a ratio of 250 with a module of 2 dots gives
    // wide bars of 5 dots.
    const int wide = MulDiv(field.code->m_nRatio, field.module, 100);
    const std::string command = BuildBarcodeCommand(field.rotation, x, y, field.symbology, charset, field.module, wide,
                                                    field.height, field.defaultPlacement);
    // Both refusals come before anything is written or handed to m_form, so a field that is turned
    // down leaves no trace in the row.
    if (command.empty())
        return 0;  // the printer draws no other kind itself
    std::string data;
    if (!EplBarcodeData(field.symbology, field.text, charset, data))
        return 0;  // no function code of the printer's data stands for it: a bitmap's job
    channel->WriteText(m_form.Field(command, data, field.text, field.serial, field.increment, m_nJobCounterA));
    return 1;
}

int CPrnDriverEplPostek::WriteText(CPrnChannel*, TextField& field, int x, int y)
{
    int horizontal = 1, vertical = 1;
    EplTextMultipliers(*field.font, field.cell.cx, field.cell.cy, field.rotation, horizontal, vertical);
    const std::string command =
        EplTextCommand(x, y, field.rotation, field.font->m_strPrinterFontCode, horizontal, vertical);
    // m_form.Field runs now rather than in EndRow, so the form sees text and barcode fields in the
    // order they are drawn, although the text commands are sent later.
    m_textLines.push_back(m_form.Field(command, field.text, field.text, field.serial, field.increment, m_nJobCounterA));
    return 1;
}

int CPrnDriverEplPostek::EmitLine(CPrnChannel* channel, int x, int y, int width, int height, int)
{
    channel->WriteText(EplLineCommand(x, y, width, height));
    return 1;
}

int CPrnDriverEplPostek::EmitBox(CPrnChannel* channel, int x, int y, int width, int height, int thickness)
{
    // The thickness is converted as a pair because LengthToCommandUnits works on points; only the
    // horizontal result is used.
    CPoint t(thickness, thickness);
    LengthToCommandUnits(t);
    channel->WriteText(EplBoxCommand(x, y, t.x, width, height));
    return 1;
}

int CPrnDriverEplPostek::EmitGraphic(CPrnChannel* channel, CDrawObj*, int x, int y, std::string name)
{
    channel->WriteText(EplGraphicRecall(x, y, name));
    return 1;
}
