/*
 * Writes labels as TSPL text lines, with two drivers that differ only in how the job header is
 * made. The header comes either from the settings block, when LoadPrinterSettings recognised the
 * DEVMODE, or straight from the DEVMODE record, where an absent field drops its line. Each row is
 * then framed by BeginRow, which clears the image, and EndRow, which prints it, with the objects
 * in between. Counting texts and barcodes first define a printer counter through WriteCounter and
 * then refer to it by number. Graphics are downloaded as named files and placed by that name.
 */
#include "drivers/tspl/tspl.h"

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

namespace S = TsplSetting;

namespace {

// TSPL's "128M" control codes: the code values 96-105 as "!" and three digits.
const Code128Notation kTsplCode128 = {
    "!103", "!104", "!105",  // start A, B, C
    "!102", "!097", "!096",  // FNC1, FNC2, FNC3
    "!101", "!100", "!099",  // code A, B, C
    "!098",                  // shift
    "^",                     // a caret
    nullptr,
};

// The same control string as plain data (for the printer's automatic "128").
const Code128Notation kPlainCode128 = {"", "", "", "", "", "", "", "", "", "", "^", nullptr};

// Whether a control string asks for more than its start code and literal data.
bool HasCode128Escapes(const std::string& control)
{
    // The first two characters are the start code and are passed over. A doubled caret is one
    // literal caret and is skipped as a pair; any other caret, even a last one standing alone,
    // counts as an escape.
    for (size_t i = 2; i < control.size(); ++i) {
        if (control[i] != '^')
            continue;
        if (i + 1 < control.size() && control[i + 1] == '^') {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

// The TSPL settings record of the system driver in the DEVMODE, by its spec version.
std::optional<size_t> SettingsRecord(const DevModeFieldReader& r)
{
    // No record means that every field lookup in WriteJobHeader comes back empty, so the lines
    // that depend on one are left out.
    if (!r.HasBlock())
        return std::nullopt;
    switch (r.SpecVersion()) {
    case 0x400: return size_t(1272);
    case 0x401: return size_t(1380);
    default: return std::nullopt;
    }
}

// Takes the line by value, so callers can build or move it in, and adds the line end that
// completes a TSPL command.
void WriteLine(CPrnChannel* channel, std::string line)
{
    line += "\r\n";
    channel->WriteText(std::move(line));
}

}  // namespace

// Makes data fit between the double quotes of a command. A quote inside it would end the string,
// so 5"x becomes 5\["]x; line ends and zero bytes would break the command line and are dropped.
std::string TsplQuoted(const std::string& data)
{
    std::string out;
    out.reserve(data.size() + 8);
    for (const char c : data) {
        switch (c) {
        case '"': out += "\\[\"]"; break;
        case '\r':
        case '\n':
        case '\0': break;
        default: out += c; break;
        }
    }
    return out;
}

// The factor names the unit of the value: 0.01 for label sizes, 0.001 for micrometres and 0.1 for
// tenths. A label width of 5000 with 0.01 gives "50.00", and 3048 micrometres give "3.05".
std::string TsplMillimetres(int value, float factor)
{
    const float mm = static_cast<float>(value) * factor;
    return MxFormat("%.2f", static_cast<double>(mm));
}

// ---------------------------------------------------------------------------
// Driver

const LanguageDriverEntry kTsplDriver = {
    LanguageTspl,
    [](CMXDoc& doc) -> CPrnDriver* { return new CPrnDriverTspl(&doc); },
};

// A second language id with the same commands but a job header read from other DEVMODE layouts.
const LanguageDriverEntry kTsplDeviceDriver = {
    LanguageTsplDevice,
    [](CMXDoc& doc) -> CPrnDriver* { return new CPrnDriverTsplDev(&doc); },
};

CPrnDriverTspl::CPrnDriverTspl(CMXDoc* doc) : CLanguageDriver(doc, LanguageTspl) {}
// Lets the derived driver pass its own language id while sharing everything else.
CPrnDriverTspl::CPrnDriverTspl(CMXDoc* doc, int languageId) : CLanguageDriver(doc, languageId) {}
CPrnDriverTspl::~CPrnDriverTspl() = default;

int CPrnDriverTspl::LoadPrinterSettings(int portFlag)
{
    if (CPrnDriver::LoadPrinterSettings(portFlag))
        return 1;
    m_bSettingsFromDevMode = false;
    const DevModeFieldReader r(m_pJobDevMode);
    // Exactly one DEVMODE shape is copied into the settings block. For any other the flag stays
    // false, and WriteJobHeader reads the raw record itself, in that record's own units and codes.
    if (!r.HasBlock() || r.SpecVersion() != 0x401 || r.DriverVersion() != 0x701 || r.DriverExtra() != 1292)
        return 1;
    m_bSettingsFromDevMode = true;
    CPrnSettingBlock& b = *m_pSettings;
    // Offsets here count from the start of the DEVMODE, not from a record. An absent value leaves
    // the entry as it was.
    auto copy = [&](size_t offset, int entry) {
        if (const std::optional<int32_t> v = r.Long(offset))
            b.Set(entry, *v);
    };
    // Value 2 leaves the print method to the printer: MethodDefault becomes 1 and no ribbon line
    // is sent. An absent field turns into -1 and so reaches the default case, as in the other
    // switches here.
    switch (r.Long(1380).value_or(-1)) {
    case 0: b.Set(S::MethodDefault, 0); b.Set(S::Method, 0); break;
    case 1: b.Set(S::MethodDefault, 0); b.Set(S::Method, 1); break;
    case 2: b.Set(S::MethodDefault, 1); break;
    default: break;
    }
    copy(1384, S::Density);
    // The stored codes are renumbered for the block, where 0 is media without gaps, 1 gaps and 2
    // black marks. WriteJobHeader depends on this numbering in its first branch.
    switch (r.Long(1392).value_or(-1)) {
    case 0: b.Set(S::Media, 1); break;
    case 1: b.Set(S::Media, 2); break;
    case 2: b.Set(S::Media, 0); break;
    default: break;
    }
    copy(1396, S::CutCount);
    copy(1404, S::PrintOffset);
    copy(1408, S::GapValue);
    copy(1412, S::GapOffset);
    copy(1416, S::MarkHeight);
    copy(1420, S::MarkOffset);
    const std::optional<int16_t> after = r.Short(1428);
    if (after) {
        switch (*after) {
        case 0: b.Set(S::AfterPrint, 0); break;
        case 1: b.Set(S::AfterPrint, 1); break;
        case 2: b.Set(S::AfterPrint, 2); break;
        case 3:
        case 4:
            // Both cutter codes become one state, and CutMode decides later between cutting after
            // a number of labels and cutting at the end of the batch.
            b.Set(S::AfterPrint, 4);
            if (const std::optional<int16_t> mode = r.Short(1430))
                b.Set(S::CutMode, *mode);
            break;
        default: break;
        }
    }
    copy(1432, S::Copied);
    copy(1436, S::Speed);
    return 1;
}

int CPrnDriverTspl::GetCapability(int capability, int kind)
{
    using namespace barcode::SymbologyId;
    // The EAN and UPC kinds get a smaller largest module than the rest, 8 dots against 10.
    const bool eanUpc = kind == Ean13 || kind == UpcA || kind == Ean8 || kind == UpcE;
    switch (capability) {
    case CapMaxNativeModule:
        return eanUpc ? 8 : 10;
    case CapNativeBarcode:
        // No TSPL type for the 2D kinds, the other 2 of 5 kinds, or the
        // kinds 14-18 that never stand on objects: those go as graphics.
        if ((kind >= 10 && kind <= 22))
            return 0;
        return CLanguageDriver::GetCapability(capability, kind);
    default:
        return CLanguageDriver::GetCapability(capability, kind);
    }
}

std::string CPrnDriverTspl::SizeLine() const
{
    const CLabelFormat* f = m_pLabelFormat;
    const int columns = f ? f->SafeColumns() : 1;
    // The printer sees one row of columns as a single label, so the width includes the gaps
    // between them: 2 columns of 5000 with a gap of 300 give "SIZE 103.00 mm". Without a label
    // format both sizes are 0.
    const int64_t width = f ? int64_t(columns) * f->m_nLabelWidth + int64_t(columns - 1) * f->m_nHGap : 0;
    const int height = f ? f->m_nLabelHeight : 0;
    return "SIZE " + TsplMillimetres(SaturateToInt(width), 0.01f) + " mm," + TsplMillimetres(height, 0.01f) + " mm";
}

// Gathers the lines in the order they have to be sent and writes them at the end. The two branches
// build the same kind of header, but their codes and units differ, so a change in one cannot
// simply be copied to the other.
int CPrnDriverTspl::WriteJobHeader(CPrnChannel* channel)
{
    std::vector<std::string> lines;
    const int vGap = m_pLabelFormat ? m_pLabelFormat->m_nVGap : 0;
    if (m_bSettingsFromDevMode) {
        const CPrnSettingBlock& b = *m_pSettings;
        // The block holds the speed in micrometres per second and the command takes inches: 101600
        // / 25400 gives 4.
        lines.push_back(MxFormat("SPEED %d", MulDiv(b.Get(S::Speed), 1, 25400)));
        lines.push_back(MxFormat("DENSITY %d", b.Get(S::Density)));
        switch (b.Get(S::AfterPrint)) {
        // Cutter, peel and tear modes exclude one another, so each case also switches off the ones
        // it does not use. Otherwise a mode left on by an earlier job would stay active.
        case 0: lines.insert(lines.end(), {"SET CUTTER OFF", "SET PEEL OFF", "SET TEAR OFF"}); break;
        case 1: lines.insert(lines.end(), {"SET PEEL OFF", "SET CUTTER OFF", "SET TEAR ON"}); break;
        case 2: lines.insert(lines.end(), {"SET PEEL ON", "SET CUTTER OFF", "SET TEAR OFF"}); break;
        case 4:
            lines.insert(lines.end(), {"SET PEEL OFF", "SET TEAR OFF"});
            // Mode 3 cuts after every CutCount labels; every other mode cuts once at the end of
            // the batch.
            lines.push_back(b.Get(S::CutMode) == 3 ? MxFormat("SET CUTTER %d", b.Get(S::CutCount))
                                                   : std::string("SET CUTTER BATCH"));
            break;
        default: break;
        }
        if (b.Get(S::MethodDefault) == 0)
            lines.push_back(b.Get(S::Method) == 1 ? "SET RIBBON ON" : "SET RIBBON OFF");
        lines.push_back("DIRECTION 1");
        lines.push_back(SizeLine());
        switch (b.Get(S::Media)) {
        case 0: lines.push_back("GAP 0,0"); break;
        case 1:
            // The gap height comes from the label format, so it agrees with the SIZE line, while
            // the offset comes from the settings in micrometres.
            lines.push_back("GAP " + TsplMillimetres(vGap, 0.01f) + " mm," +
                            TsplMillimetres(b.Get(S::GapOffset), 0.001f) + " mm");
            break;
        case 2:
            lines.push_back("BLINE " + TsplMillimetres(b.Get(S::MarkHeight), 0.001f) + " mm," +
                            TsplMillimetres(b.Get(S::MarkOffset), 0.001f) + " mm");
            break;
        default: break;
        }
        lines.push_back("OFFSET " + TsplMillimetres(b.Get(S::PrintOffset), 0.001f) + " mm");
        lines.push_back("REFERENCE 0,0");
    } else {
        // The settings record of the system driver; a field it does not hold
        // leaves the printer's own setting (its line is not sent).
        const DevModeFieldReader r(m_pJobDevMode);
        const std::optional<size_t> at = SettingsRecord(r);
        // Offsets count from the start of the record. A missing record and a record too short for
        // the field give the same empty result.
        auto field = [&](size_t offset) -> std::optional<int32_t> {
            return at ? r.Long(*at + offset) : std::nullopt;
        };
        // Sent as stored, without the conversion from micrometres made in the first branch.
        if (const auto speed = field(20))
            lines.push_back(MxFormat("SPEED %.1f", double(*speed)));
        if (const auto density = field(4))
            lines.push_back(MxFormat("DENSITY %d", *density));
        switch (field(8).value_or(-1)) {
        case 0: lines.insert(lines.end(), {"SET CUTTER OFF", "SET PEEL OFF"}); break;
        case 1: lines.insert(lines.end(), {"SET STRIPER OFF", "SET PEEL ON", "SET CUTTER OFF"}); break;
        case 2: lines.insert(lines.end(), {"SET STRIPER ON", "SET PEEL OFF", "SET CUTTER OFF"}); break;
        case 3: lines.insert(lines.end(), {"SET PEEL OFF", "SET CUTTER BATCH"}); break;
        case 4: {
            lines.push_back("SET PEEL OFF");
            const int32_t count = field(16).value_or(0);
            // A positive count cuts after that many labels; a missing, zero or negative one falls
            // back to a single cut at the end of the batch.
            lines.push_back(count > 0 ? MxFormat("SET CUTTER %d", count) : std::string("SET CUTTER BATCH"));
            break;
        }
        default: break;
        }
        if (const auto ribbon = field(0))
            lines.push_back(*ribbon == 1 ? "SET RIBBON ON" : "SET RIBBON OFF");
        lines.push_back("DIRECTION 1");
        lines.push_back(SizeLine());
        // These are the stored codes, not the renumbered ones of the settings block: here 0 means
        // gaps, 1 black marks and 2 media without gaps.
        switch (field(12).value_or(-1)) {
        case 0:
            // The gap offset is in tenths of a millimetre in this record, unlike the micrometres
            // of the mark fields below: 20 gives "2.00 mm".
            if (const auto gap = field(32))
                lines.push_back("GAP " + TsplMillimetres(vGap, 0.01f) + " mm," + TsplMillimetres(*gap, 0.1f) + " mm");
            break;
        case 1: {
            const auto height = field(36), offset = field(40);
            // The command needs both numbers, so one missing value suppresses the whole line.
            if (height && offset)
                lines.push_back("BLINE " + TsplMillimetres(*height, 0.001f) + " mm," +
                                TsplMillimetres(*offset, 0.001f) + " mm");
            break;
        }
        case 2: lines.push_back("GAP 0,0"); break;
        default: break;
        }
        if (const auto offset = field(24))
            lines.push_back("OFFSET " + TsplMillimetres(*offset, 0.001f) + " mm");
        lines.push_back("REFERENCE 0,0");
    }
    for (std::string& line : lines)
        WriteLine(channel, std::move(line));
    return 1;
}

void CPrnDriverTspl::BeginRow(CPrnChannel* channel)
{
    // Clears the image of the row before, whose objects would otherwise print again under the new
    // ones.
    channel->WriteString("CLS\r\n");
}

void CPrnDriverTspl::EndRow(CPrnChannel* channel, int formats, int repeat)
{
    // `formats` sets of labels are `repeat` copies of each of the `formats / repeat` values.
    const int copies = repeat > 0 ? repeat : 1;
    // The first number counts sets, the second identical copies of each: 12 formats with a repeat
    // of 3 give "PRINT 4,3". A repeat of 0 or less counts as 1, which also avoids a division by
    // zero.
    WriteLine(channel, MxFormat("PRINT %d,%d", formats / copies, copies));
}

// Quarter turns become degrees in the opposite sense, so 1 is 270 and 3 is 90. A value outside 0
// to 3 passes through unchanged.
int CPrnDriverTspl::MapRotation(int rotation)
{
    switch (rotation) {
    case 0: return 0;
    case 1: return 270;
    case 2: return 180;
    case 3: return 90;
    default: return rotation;
    }
}

// Builds the command up to and including the comma before the data, so that the caller can add
// either a quoted string or a counter reference. The rotation comes in as quarter turns, and the
// position fixes below rely on that; only the final format turns it into degrees.
std::string CPrnDriverTspl::FormatBarcodeCommand(int rotation, int x, int y, int kind, int narrow, int wide,
                                                 int height, char humanReadable)
{
    using namespace barcode::SymbologyId;
    const char* type = "";
    switch (kind) {
    case Code39: type = "39"; break;
    case Code128: type = "128M"; break;
    case Ean13: type = "EAN13"; break;
    case Interleaved2of5: type = "25"; break;
    case Code93: type = "93"; break;
    case UpcA: type = "UPCA"; break;
    case Ean8: type = "EAN8"; break;
    case UpcE: type = "UPCE"; break;
    case Codabar: type = "CODA"; break;
    default: break;
    }
    // The corrections are computed in 64 bits and brought back into range when formatted, so a
    // position near the limits cannot wrap around.
    const int64_t n = narrow;
    int64_t px = x, py = y, h = height;
    const bool eanUpc = kind == Ean13 || kind == UpcA || kind == Ean8 || kind == UpcE;
    // The readable line of these symbols takes space from the bars, so they are shortened by 6
    // modules: with a narrow width of 2, a height of 100 becomes 88. Upside down, the symbol also
    // moves by one module.
    if (humanReadable == '1' && eanUpc) {
        h -= 6 * n;
        if (rotation == 2)
            py += n;
    }
    // Offsets in modules, so they grow with the symbol: an upright EAN-13 with a module of 2 moves
    // right by 6 dots. Kinds and rotations not listed stay where they are.
    switch (kind) {
    case Ean13:
        switch (rotation) {
        case 0: px += 3 * n; break;
        case 1: py -= 2 * n; break;
        case 2: px -= 2 * n; break;
        case 3: py += 3 * n; break;
        default: break;
        }
        break;
    case UpcA:
        if (rotation == 0)
            px += 2 * n;
        break;
    case Ean8:
        switch (rotation) {
        case 1: py += n; break;
        case 2: px += n; break;
        case 3: py -= n; break;
        default: break;
        }
        break;
    case UpcE:
        if (rotation == 0)
            px += 2 * n;
        else if (rotation == 3)
            py += n;
        break;
    default: break;
    }
    return MxFormat("BARCODE %d,%d,\"%s\",%d,%c,%d,%d,%d,", SaturateToInt(px), SaturateToInt(py), type,
                    SaturateToInt(h), humanReadable, MapRotation(rotation), narrow, wide);
}

// Defines a counter and returns its number. Counter 0 with step 5 and text 0010 gives the lines
// SET COUNTER @0 5 and @0= "0010". The caller must write its own command afterwards, since that
// refers to the counter by number.
int CPrnDriverTspl::WriteCounter(CPrnChannel* channel, const std::string& text, int increment)
{
    const int n = m_nJobCounterA;
    channel->WriteText(MxFormat("SET COUNTER @%d %d\r\n@%d= \"", n, increment, n) + TsplQuoted(text) + "\"\r\n");
    // Texts and barcodes draw from the same sequence, so no two fields numbered here share a
    // counter.
    m_nJobCounterA = SaturateToInt(int64_t(n) + 1);
    return n;
}

std::string& CPrnDriverTspl::TranslateCode128(std::string& out, const char* data, int charset)
{
    // Null data is treated as empty. WriteBarcode does not use this method for Code 128, because
    // it has to inspect the control string before choosing a notation.
    out = TranslateCode128Data(data ? data : "", charset, kTsplCode128);
    return out;
}

// Prepares the data for its symbology, builds the command head and adds the data or a counter. A
// result of 0 means that nothing was written, since both refusals come before the first output.
int CPrnDriverTspl::WriteBarcode(CPrnChannel* channel, BarcodeField& f, int x, int y)
{
    using namespace barcode::SymbologyId;
    const int symbology = f.symbology;
    switch (symbology) {
    case Code39: case Code128: case Ean13: case Interleaved2of5: case Code93:
    case UpcA: case Ean8: case UpcE: case Codabar:
        break;
    default:
        return 0;  // no TSPL type: such kinds go out as graphics
    }
    const int narrow = f.module;
    const int wide = MulDiv(f.code->m_nRatio, narrow, 100);
    std::string data = f.text;
    const char* plainType = nullptr;
    if (symbology == Code39) {
        for (char& c : data)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else if (symbology == Code128) {
        const int charset = f.code->GetDataOptions().Code128Charset();
        const std::optional<std::string> control = barcode::ConvertCode128Text(data.c_str(), charset);
        if (!control || control->empty()) {
            // Code 128 data without a usable control string is sent as an empty string.
            data.clear();
        } else if (control->find('!', 2) != std::string::npos) {
            // "128M" reads "!" as the start of a control code: data with a "!"
            // goes out as the printer's automatic "128", which has no codes;
            // when it needs codes too it cannot be written at all.
            if (HasCode128Escapes(*control))
                return 0;
            // The plain notation turns start codes into nothing and a doubled caret into one,
            // which leaves just the characters to print. The printer then chooses the code sets
            // itself.
            data = WalkCode128Control(*control, kPlainCode128);
            plainType = "\"128\"";
        } else {
            data = WalkCode128Control(*control, kTsplCode128);
        }
    } else if (symbology == UpcE) {
        // UPC-E goes out without its first digit, so 01234565 becomes 1234565. Empty data is kept
        // as it is, because substr(1) would throw on it.
        data = data.empty() ? data : data.substr(1);
    }
    std::string head = FormatBarcodeCommand(f.rotation, x, y, symbology, narrow, wide, f.height,
                                            f.defaultPlacement ? '1' : '0');
    if (plainType) {
        // The head always names "128M" for this kind, so the type is exchanged afterwards. The 6
        // is the length of the old name with its two quotes.
        const size_t at = head.find("\"128M\"");
        if (at != std::string::npos)
            head.replace(at, 6, plainType);
    }
    if (f.serial) {
        // The counter lines have to reach the printer before the barcode that uses them. The
        // reference itself carries no quotes, or it would print as text.
        const int n = WriteCounter(channel, data, f.increment);
        channel->WriteText(head + MxFormat("@%d\r\n", n));
    } else {
        channel->WriteText(head + "\"" + TsplQuoted(data) + "\"\r\n");
    }
    return 1;
}

int CPrnDriverTspl::WriteText(CPrnChannel* channel, TextField& f, int x, int y)
{
    // A font without a cell size would otherwise cause a division by zero.
    const int baseW = std::max(1, f.font->m_nCellWidth);
    const int baseH = std::max(1, f.font->m_nCellHeight);
    const bool across = f.rotation == 1 || f.rotation == 3;
    // A multiplier below 1 would be refused by the printer: the smallest is 1.
    const int mx = std::max(1, across ? f.cell.cy / baseH : f.cell.cx / baseW);
    // On quarter turns the multipliers change places. A cell of 24 by 72 dots over a font of 12 by
    // 24 gives 2 and 3 upright, but 3 and 2 when turned.
    const int my = std::max(1, across ? f.cell.cx / baseW : f.cell.cy / baseH);
    const std::string head = MxFormat("TEXT %d,%d,\"", x, y) + TsplQuoted(f.font->m_strPrinterFontCode) +
                             MxFormat("\",%d,%d,%d,", MapRotation(f.rotation), mx, my);
    if (f.serial) {
        const int n = WriteCounter(channel, f.text, f.increment);
        channel->WriteText(head + MxFormat("@%d\r\n", n));
    } else {
        channel->WriteText(head + "\"" + TsplQuoted(f.text) + "\"\r\n");
    }
    return 1;
}

// The direction is not needed, because BAR fills the rectangle of the given width and height
// whichever side is longer.
int CPrnDriverTspl::EmitLine(CPrnChannel* channel, int x, int y, int width, int height, int)
{
    WriteLine(channel, MxFormat("BAR %d,%d,%d,%d", x, y, width, height));
    return 1;
}

int CPrnDriverTspl::EmitBox(CPrnChannel* channel, int x, int y, int width, int height, int thickness)
{
    // Position and size go into the command as they come, while the thickness is still a length
    // and has to be converted first. BOX takes the opposite corner instead of a size, hence the
    // sums.
    CPoint t(thickness, thickness);
    LengthToCommandUnits(t);
    WriteLine(channel, MxFormat("BOX %d,%d,%d,%d,%d", x, y, SaturateToInt(int64_t(x) + width),
                                SaturateToInt(int64_t(y) + height), t.x));
    return 1;
}

int CPrnDriverTspl::DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap)
{
    int count = 0;
    const std::vector<uint8_t> bytes = EncodeBitmap(bitmap, &count, 0);
    // A bitmap that encodes to nothing sends no command and still counts as done.
    if (bytes.empty())
        return 1;
    // The byte count tells the printer how much raw data follows, so it must match the length of
    // the next write exactly. The name with its .PCX ending is what EmitGraphic refers to later.
    channel->WriteText(MxFormat("DOWNLOAD \"%s.PCX\",%d,", name ? name : "", int(bytes.size())));
    channel->Write(bytes.data(), unsigned(bytes.size()));
    return 1;
}

int CPrnDriverTspl::EmitGraphic(CPrnChannel* channel, CDrawObj*, int x, int y, std::string name)
{
    // Sends only a reference, so the graphic must already have been downloaded under the same
    // name.
    WriteLine(channel, MxFormat("PUTPCX %d,%d,\"%s.PCX\"", x, y, name.c_str()));
    return 1;
}

// ---------------------------------------------------------------------------
// Set up from the system driver

CPrnDriverTsplDev::CPrnDriverTsplDev(CMXDoc* doc) : CPrnDriverTspl(doc, LanguageTsplDevice) {}

int CPrnDriverTsplDev::WriteJobHeader(CPrnChannel* channel)
{
    // The record of the system driver by its DEVMODE shape; a field the block
    // does not hold (a short block, or none) counts as not given and its line
    // is left out, so the printer keeps its own setting.
    const DevModeFieldReader r(m_pJobDevMode);
    std::optional<size_t> at;
    if (r.HasBlock()) {
        // Within spec version 0x401 the size of the driver's private data decides between two
        // record positions; 0x400 has a single one. With any other version `at` stays empty.
        if (r.SpecVersion() == 0x401)
            at = r.DriverExtra() == 1049 ? 844 : 516;
        else if (r.SpecVersion() == 0x400)
            at = 588;
    }
    auto field = [&](size_t offset) -> std::optional<int32_t> { return at ? r.Long(*at + offset) : std::nullopt; };
    if (const auto speed = field(12)) {
        // The speed is turned from millimetres into inches per second in steps of one half: 127
        // gives 10 halves, sent as 5.0, and 100 gives 7.87, rounded to 8 and sent as 4.0.
        const float s = static_cast<float>(MulDiv(*speed, 20, 254)) * 0.5f;
        WriteLine(channel, MxFormat("SPEED %.1f", double(s)));
    }
    if (const auto density = field(8))
        WriteLine(channel, MxFormat("DENSITY %d", *density));
    // This record numbers its modes differently from the base class: 0 is neither cutter nor peel,
    // 1 is peel and 2 is the cutter, with the count at the start of the record.
    switch (field(116).value_or(-1)) {
    case 0:
        WriteLine(channel, "SET CUTTER OFF");
        WriteLine(channel, "SET PEEL OFF");
        break;
    case 1:
        WriteLine(channel, "SET PEEL ON");
        WriteLine(channel, "SET CUTTER OFF");
        break;
    case 2: {
        WriteLine(channel, "SET PEEL OFF");
        const int32_t count = field(0).value_or(0);
        WriteLine(channel, count > 0 ? MxFormat("SET CUTTER %d", count) : std::string("SET CUTTER BATCH"));
        break;
    }
    default: break;
    }
    WriteLine(channel, "DIRECTION 1");
    WriteLine(channel, SizeLine());
    const int vGap = m_pLabelFormat ? m_pLabelFormat->m_nVGap : 0;
    const std::optional<int32_t> mark = field(24);
    const int32_t media = field(16).value_or(-1);
    // Gap and black mark lines share one form, a height taken from the label format and an offset
    // in tenths of a millimetre. Other media codes, or a missing offset, send no line.
    if ((media == 0 || media == 1) && mark)
        WriteLine(channel, std::string(media == 0 ? "GAP " : "BLINE ") + TsplMillimetres(vGap, 0.01f) + " mm," +
                               TsplMillimetres(*mark, 0.1f) + " mm");
    if (const auto offset = field(40))
        WriteLine(channel, "OFFSET " + TsplMillimetres(*offset, 0.1f) + " mm");
    const auto refX = field(64), refY = field(68);
    if (refX && refY) {
        // Tenths of a millimetre are first raised to 0.01 mm, the unit that LengthToCommandUnits
        // converts from. The line needs both coordinates and is left out when either is missing.
        CPoint reference(SaturateToInt(int64_t(*refX) * 10), SaturateToInt(int64_t(*refY) * 10));
        LengthToCommandUnits(reference);
        WriteLine(channel, MxFormat("REFERENCE %d,%d", reference.x, reference.y));
    }
    return 1;
}
