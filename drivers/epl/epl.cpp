/*
 * Turns a label job into EPL command text and gathers the printer settings that text depends on.
 * LoadPrinterSettings fills the settings block from the private DEVMODE bytes when the base class
 * does not, and WriteJobHeader later turns the block into the job's opening commands. The base
 * class then runs the rows: PrintRows stores the row mode and value count, BeginRow starts a form
 * or a direct label, the Write and Emit methods send the fields, and EndRow prints. The member
 * m_form lives from BeginRow to EndRow and links the counter fields of a row, so that order must
 * hold.
 */
#include "drivers/epl/epl.h"

#include "barcode/engine.h"
#include "drivers/epl/eplfields.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/fontcatalog.h"
#include "model/labelformat.h"
#include "platform/numbers.h"
#include "print/channel.h"
#include "print/settingblock.h"

#include <algorithm>
#include <cctype>

namespace S = EplSetting;
namespace Sym = barcode::SymbologyId;

namespace {

// The size test comes before s[i] is read, so a text shorter than the prefix fails instead of
// running past its end. The casts matter because tolower is undefined for negative char values.
bool StartsWithNoCase(const std::string& s, const char* prefix)
{
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() ||
            std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Builds one CR LF terminated command with its number directly behind it: "S" and 3 give "S3\r\n".
std::string Line(const char* command, int value)
{
    std::string s = command;
    AppendDecimal(s, value);
    s += "\r\n";
    return s;
}

// A Default flag of 1 makes WriteJobHeader leave the matching command out, so the printer keeps
// its own value. Method 1 likewise adds no "D" option.
void SetPrinterDefaults(CPrnSettingBlock& b)
{
    b.Clear();
    b.Set(S::SpeedDefault, 1);
    b.Set(S::DarknessDefault, 1);
    b.Set(S::MediaDefault, 1);
    b.Set(S::AfterPrintDefault, 1);
    b.Set(S::Method, 1);
}

// Reads at fixed offsets from the start of the DEVMODE. The reader returns no value for a field
// outside the private bytes held, so each read carries its own fallback.
void ReadLayout1(const DevModeFieldReader& r, CPrnSettingBlock& b)
{
    const std::optional<uint8_t> flags = r.Byte(0x564);
    b.Set(S::OptionS, flags.value_or(0) & 1);
    // The flag bit means that a value was chosen, hence the inversion: bit set gives 0, while a
    // clear bit or missing flags give 1.
    b.Set(S::SpeedDefault, flags && (*flags & 0x10) ? 0 : 1);
    b.Set(S::DarknessDefault, flags && (*flags & 0x20) ? 0 : 1);
    const std::optional<int16_t> method = r.Short(0x56C);
    if (method && (*method == 0 || *method == 1))
        b.Set(S::Method, *method);
    if (const std::optional<int16_t> media = r.Short(0x56E); media && *media >= 0 && *media <= 3) {
        b.Set(S::MediaDefault, 0);
        // Media 3 is stored as 1, so the header handles both with the same gap form of the Q
        // command.
        b.Set(S::Media, *media == 3 ? 1 : *media);
    }
    b.Set(S::CutValue, r.Short(0x578).value_or(0));
    b.Set(S::GapOffset, r.Long(0x584).value_or(0));
    b.Set(S::MarkOffset, r.Long(0x58C).value_or(0));
    b.Set(S::ContinuousLength, r.Short(0x590).value_or(0));
    b.Set(S::BackfeedA, r.Long(0x598).value_or(0));
    b.Set(S::BackfeedB, r.Long(0x59C).value_or(0));
    if (const std::optional<int32_t> speed = r.Long(0x5A0))
        b.Set(S::Speed, *speed);
    else
        b.Set(S::SpeedDefault, 1);
    if (const std::optional<int32_t> dark = r.Long(0x5A4))
        b.Set(S::Darkness, std::clamp(*dark, 0, 15));
    else
        b.Set(S::DarknessDefault, 1);
    if (const std::optional<int16_t> action = r.Short(0x5A8)) {
        // Maps the stored action to the AfterPrint codes that WriteJobHeader switches on. Action 3
        // becomes 5 (JF with BackfeedA) and action 5 becomes 4 (the f command with CutValue); an
        // action outside 0-5 becomes 0.
        static const int kActions[] = {0, 1, 2, 5, 0, 4};
        b.Set(S::AfterPrintDefault, 0);
        b.Set(S::AfterPrint, *action >= 0 && *action <= 5 ? kActions[*action] : 0);
    }
}

void ReadLayout2(const DevModeFieldReader& r, CPrnSettingBlock& b)
{
    // No after-print action is read from this layout, so the header writes no O line for it.
    b.Set(S::AfterPrintDefault, 1);
    if (const std::optional<int16_t> speed = r.Short(0xD8)) {
        b.Set(S::SpeedDefault, 0);
        b.Set(S::Speed, *speed);
    }
    if (const std::optional<int16_t> dark = r.Short(0xD6)) {
        b.Set(S::DarknessDefault, 0);
        b.Set(S::Darkness, *dark);
    }
    const int32_t media = r.Long(0xCC).value_or(0);
    if (media == 1 || media == 2) {
        b.Set(S::MediaDefault, 0);
        b.Set(S::Media, media);
    }
}

// Fields are relative to `at`, since the same structure starts at two different offsets; darkness,
// for example, is at 0x500 or 0x56C. A field that is absent leaves its Default flag untouched, so
// the caller must set those flags first.
void ReadLayout0(const DevModeFieldReader& r, size_t at, CPrnSettingBlock& b)
{
    if (const std::optional<int32_t> speed = r.Long(at + 0x00)) {
        b.Set(S::SpeedDefault, 0);
        b.Set(S::Speed, *speed);
    }
    b.Set(S::CutValue, r.Long(at + 0x04).value_or(0));
    if (const std::optional<int32_t> dark = r.Long(at + 0x08)) {
        b.Set(S::DarknessDefault, 0);
        b.Set(S::Darkness, std::clamp(*dark, 0, 15));
    }
    if (const std::optional<int32_t> media = r.Long(at + 0x0C)) {
        b.Set(S::MediaDefault, 0);
        b.Set(S::Media, *media);
    }
    b.Set(S::GapOffset, r.Long(at + 0x14).value_or(0));
    b.Set(S::MarkOffset, r.Long(at + 0x1C).value_or(0));
    if (const std::optional<int32_t> flags = r.Long(at + 0x24)) {
        const int f = *flags;
        b.Set(S::AfterPrintDefault, 0);
        // One action is picked from several bits, in the priority 1, 8, 0x10. Flags 0x0B therefore
        // give action 4, because bit 1 wins over bit 8, and bit 2 sets Method to 0.
        b.Set(S::AfterPrint, (f & 1) ? 4 : (f & 8) ? 2 : (f & 0x10) ? 1 : 0);
        b.Set(S::Method, (f & 2) ? 0 : 1);
        b.Set(S::OptionS, (f & 4) ? 1 : 0);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings

EplDevModeLayout ChooseEplDevModeLayout(const DevModeBlock* devMode)
{
    // The header fields read next need at least kMinHeader bytes, so a shorter block counts as no
    // settings.
    if (!devMode || devMode->empty() || devMode->size() < DevModeBlock::kMinHeader)
        return EplDevModeLayout::None;
    const uint16_t spec = devMode->SpecVersion();
    const uint16_t extra = devMode->DriverExtra();
    // The tests run from specific to general. Version 0x401 with 1320, 788 or 808 extra bytes
    // would also satisfy the last test, and the device name alone can select Layout2 whatever the
    // version, so moving the last test up would misread those blocks.
    if (spec == 0x401 && extra == 1320)
        return EplDevModeLayout::Layout1;
    if ((spec == 0x401 && (extra == 788 || extra == 808)) || StartsWithNoCase(devMode->DeviceName(), "tavro "))
        return EplDevModeLayout::Layout2;
    if (spec == 0x400 || spec == 0x401)
        return EplDevModeLayout::Layout0;
    return EplDevModeLayout::None;
}

// Clears the block in every case, so nothing from an earlier read survives.
void ReadEplDevMode(const DevModeBlock* devMode, CPrnSettingBlock& block)
{
    const EplDevModeLayout layout = ChooseEplDevModeLayout(devMode);
    if (layout == EplDevModeLayout::None) {
        SetPrinterDefaults(block);
        return;
    }
    block.Clear();
    const DevModeFieldReader r(devMode);
    switch (layout) {
    case EplDevModeLayout::Layout1:
        ReadLayout1(r, block);
        break;
    case EplDevModeLayout::Layout2:
        ReadLayout2(r, block);
        break;
    default:
        // Fields the system driver does not give are the printer's.
        block.Set(S::SpeedDefault, 1);
        block.Set(S::DarknessDefault, 1);
        block.Set(S::MediaDefault, 1);
        block.Set(S::AfterPrintDefault, 1);
        block.Set(S::Method, 1);
        ReadLayout0(r, devMode->SpecVersion() == 0x400 ? 0x4F8 : 0x564, block);
        break;
    }
}

// ---------------------------------------------------------------------------
// Driver

const LanguageDriverEntry kEplDriver = {
    LanguageEpl,
    [](CMXDoc& doc) -> CPrnDriver* { return new CPrnDriverEpl(&doc); },
};

CPrnDriverEpl::CPrnDriverEpl(CMXDoc* doc) : CLanguageDriver(doc, LanguageEpl) {}
CPrnDriverEpl::CPrnDriverEpl(CMXDoc* doc, int languageId) : CLanguageDriver(doc, languageId) {}
CPrnDriverEpl::~CPrnDriverEpl() = default;

// A nonzero result from the base leaves the block as it is; the DEVMODE is read only otherwise.
// Success is reported either way, because ReadEplDevMode falls back to the printer's defaults.
int CPrnDriverEpl::LoadPrinterSettings(int portFlag)
{
    if (CLanguageDriver::LoadPrinterSettings(portFlag))
        return 1;
    ReadEplDevMode(m_pJobDevMode, *m_pSettings);
    return 1;
}

int CPrnDriverEpl::GetCapability(int capability, int kind)
{
    // EAN and UPC symbols have a narrower limit, 4 dots per module, than the other kinds with 8.
    if (capability == CapMaxNativeModule)
        return (kind == Sym::Ean13 || kind == Sym::UpcA || kind == Sym::Ean8 || kind == Sym::UpcE) ? 4 : 8;
    return CLanguageDriver::GetCapability(capability, kind);
}

int CPrnDriverEpl::ClassifyObject(CDrawObj* obj)
{
    // The adjustment works on the result of the base classification, so it must come second. The
    // value returned is the object's field after both.
    CLanguageDriver::ClassifyObject(obj);
    AdjustEplClassification(obj);
    return obj ? obj->m_nDataVariation : 0;
}

int CPrnDriverEpl::ChoosePrintMode()
{
    const int mode = CLanguageDriver::ChoosePrintMode();
    // The job numbers its counters through; past the printer's ten the labels
    // are computed by the host.
    if (mode == PrintModeCounters && EplCountersExceedLimit(*this))
        return PrintModeComputed;
    return mode;
}

int CPrnDriverEpl::WriteJobHeader(CPrnChannel* channel)
{
    const CPrnSettingBlock& b = *m_pSettings;
    const CLabelFormat* f = m_pLabelFormat;
    const CPoint size = f ? EplRowSizeDots(*f) : CPoint();
    CPoint gaps(f ? f->m_nHGap : 0, f ? f->m_nVGap : 0);
    // Gaps are converted to dots in place, which needs the format's resolutions; without a format,
    // sizes and gaps stay 0.
    if (f)
        LengthPairToDots(gaps, *f);
    std::string s = "I8,1,001\r\n";
    if (b.Get(S::SpeedDefault) == 0)
        s += Line("S", std::max(0, b.Get(S::Speed)));
    s += Line("q", size.x);
    s += "WN\r\nZB\r\n";
    if (b.Get(S::DarknessDefault) == 0)
        s += Line("D", b.Get(S::Darkness));
    // The S and D options travel only in the O line, which is written only for a chosen
    // after-print action. OptionS 1 with Method 0 gives "S,D".
    std::string options = b.Get(S::OptionS) != 0 ? "S" : "";
    if (b.Get(S::Method) == 0)
        options += options.empty() ? "D" : ",D";
    // Appends further options with a comma only when some are already there: "S,D" and "N" give
    // "OS,D,N", while no options give "ON".
    auto optionsWith = [&](const char* more) {
        std::string o = options;
        if (!o.empty())
            o += ',';
        o += more;
        return "O" + o + "\r\n";
    };
    if (b.Get(S::AfterPrintDefault) == 0) {
        switch (b.Get(S::AfterPrint)) {
        case 0:
            s += "O" + options + "\r\nJB\r\n";
            break;
        case 1:
            s += optionsWith("N") + "JF\r\n" + Line("j", b.Get(S::BackfeedA));
            break;
        case 2:
            s += "O" + options + "\r\nJF\r\n" + Line("j", b.Get(S::BackfeedB));
            break;
        case 4:
            s += optionsWith("N,C") + Line("f", b.Get(S::CutValue));
            break;
        case 5:
            s += "O" + options + "\r\nJF\r\n" + Line("j", b.Get(S::BackfeedA));
            break;
        default:
            break;
        }
    }
    if (b.Get(S::MediaDefault) == 0) {
        // The offset directly follows the gap, so the sign is written even for zero or a positive
        // value: 24 and 0 give "24+0". Widening to 64 bits before negating keeps the smallest int
        // from overflowing.
        auto signedOffset = [](int v) {
            const int64_t a = v < 0 ? -int64_t(v) : int64_t(v);
            return std::string(1, v < 0 ? '-' : '+') + std::to_string(a);
        };
        switch (b.Get(S::Media)) {
        case 0:
            // The length is raised to at least 1, so a missing one, stored as 0, gives "Q1,0".
            s += MxFormat("Q%d,0\r\n", std::max(1, b.Get(S::ContinuousLength)));
            break;
        case 1:
            s += MxFormat("Q%d,%d", size.y, gaps.y) + signedOffset(b.Get(S::GapOffset)) + "\r\n";
            break;
        case 2:
            s += MxFormat("Q%d,B%d", size.y, gaps.y) + signedOffset(b.Get(S::MarkOffset)) + "\r\n";
            break;
        default:
            break;
        }
    }
    // The print offset moves the printer's reference point where it can (it
    // takes no negative values); what is left moves the fields.
    if (f)
        s += EplReferenceLine(*f);
    channel->WriteText(std::move(s));
    return 1;
}

int CPrnDriverEpl::PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                             int rowMode)
{
    // BeginRow and EndRow are not handed these two values, so they must be stored before the base
    // call that runs both.
    m_nRowMode = rowMode;
    m_nRowValues = values;
    return CLanguageDriver::PrintRows(channel, first, labels, values, rowsPerValue, rowMode);
}

void CPrnDriverEpl::BeginRow(CPrnChannel* channel)
{
    // Drops what the previous row left in the form before this one starts. Only counter rows open
    // a form; other rows clear the image buffer with N and send their fields directly.
    m_form.Reset();
    channel->WriteText(m_nRowMode == RowCounters ? m_form.Open() : "N\r\n");
}

void CPrnDriverEpl::EndRow(CPrnChannel* channel, int, int repeat)
{
    // The form has to be closed before the P command that prints it. The total format count goes
    // unused because P takes two numbers: 5 values with a repeat of 2 give "P5,2".
    std::string end = m_form.IsOpen() ? m_form.Close() : std::string();
    end += MxFormat("P%d,%d\r\n", m_nRowValues, repeat);
    channel->WriteText(std::move(end));
}

int CPrnDriverEpl::DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap)
{
    int count = 0;
    const std::string text = EplGraphicDownload(name ? name : "", EncodeBitmap(bitmap, &count, BitmapFilePcx));
    // An empty download text sends nothing, yet the result is still 1.
    if (!text.empty())
        channel->Write(text.data(), unsigned(text.size()));  // PCX bytes hold NULs
    return 1;
}

void CPrnDriverEpl::ToPrinterPoint(CPoint& point, int column)
{
    // Replaces the shared placement of the base because the header's reference line may already
    // carry part of the print offset. Both must divide the offset the same way, or fields are
    // shifted twice or not at all.
    if (m_pLabelFormat)
        PlaceEplPoint(point, column, *m_pLabelFormat, GetLanguageRow().placement);
    DotsToCommandUnits(point);
}

std::string& CPrnDriverEpl::TranslateCode128(std::string& out, const char* data, int charset)
{
    // A failed translation leaves an empty text, never a partial one.
    if (!TranslateEplCode128(data ? data : "", charset, out))
        out.clear();
    return out;
}

std::string CPrnDriverEpl::BuildBarcodeCommand(int rotation, int x, int y, int kind, bool ean128, int narrow, int wide,
                                               int height, bool humanReadable)
{
    return EplBarcodeCommand(rotation, x, y, kind, EplBarcodeType(kind, ean128), narrow, wide, height, humanReadable);
}

int CPrnDriverEpl::WriteBarcode(CPrnChannel* channel, BarcodeField& field, int x, int y)
{
    const int kind = field.symbology;
    // Asks for the plain type, without the EAN 128 variant, just to learn whether the printer has
    // this symbology. Both early returns come before any output, so a refused field leaves nothing
    // in the channel.
    if (EplBarcodeType(kind, false).empty())
        return 0;  // the printer draws no other kind itself
    std::string data;
    if (!EplBarcodeData(kind, field.text, field.code->GetDataOptions().Code128Charset(), data))
        return 0;  // no function code of EPL data stands for it: a bitmap's job
    // The ratio is in hundredths: 250 with a module of 2 dots gives wide bars of 5 dots.
    const int wide = MulDiv(field.code->m_nRatio, field.module, 100);
    const std::string command = BuildBarcodeCommand(field.rotation, x, y, kind, field.code->m_bEan128 != 0,
                                                    field.module, wide, field.height, field.defaultPlacement);
    // Passes the EPL form of the data as well as the original text, with the counter settings.
    // WriteText uses the same m_nJobCounterA, so barcodes and texts share the job's counter
    // numbering.
    channel->WriteText(m_form.Field(command, data, field.text, field.serial, field.increment, m_nJobCounterA));
    return 1;
}

int CPrnDriverEpl::WriteText(CPrnChannel* channel, TextField& field, int x, int y)
{
    int horizontal = 1, vertical = 1;
    // The resident font is enlarged by whole multipliers, so the cell size in dots has to be
    // turned into factors for the field's rotation.
    EplTextMultipliers(*field.font, field.cell.cx, field.cell.cy, field.rotation, horizontal, vertical);
    const std::string command =
        EplTextCommand(x, y, field.rotation, field.font->m_strPrinterFontCode, horizontal, vertical);
    channel->WriteText(m_form.Field(command, field.text, field.text, field.serial, field.increment, m_nJobCounterA));
    return 1;
}

int CPrnDriverEpl::EmitLine(CPrnChannel* channel, int x, int y, int width, int height, int)
{
    channel->WriteText(EplLineCommand(x, y, width, height));
    return 1;
}

int CPrnDriverEpl::EmitBox(CPrnChannel* channel, int x, int y, int width, int height, int thickness)
{
    // Thickness arrives in 0.01 mm, unlike the other arguments, which are passed on unchanged. The
    // conversion works on pairs, and only the x result is used: 50 at 203 dpi gives 4 dots.
    CPoint t(thickness, thickness);
    LengthToCommandUnits(t);
    channel->WriteText(EplBoxCommand(x, y, t.x, width, height));
    return 1;
}

int CPrnDriverEpl::EmitGraphic(CPrnChannel* channel, CDrawObj*, int x, int y, std::string name)
{
    channel->WriteText(EplGraphicRecall(x, y, name));
    return 1;
}
