/*
 * Draws each row of labels into a one-bit band in memory and sends the band as raster lines. All
 * objects are classified as bitmaps, so they arrive through DownloadGraphic, which keeps them by
 * name, and EmitGraphic, which paints them into m_band. WriteJobHeader has to run first because it
 * allocates the band and works out the centring. PrintRows then blanks the band, has the labels
 * drawn, inverts the bits, encodes the lines and sends the finished row as often as needed.
 */
#include "drivers/escraster/escraster.h"

#include "model/document.h"
#include "model/drawshapes.h"
#include "model/labelformat.h"
#include "platform/numbers.h"
#include "print/channel.h"
#include "print/settingblock.h"

#include <algorithm>

namespace S = EscRasterSetting;

// The answer is the same for a null object; only the marking is skipped.
int ClassifyAsRasterBitmap(CDrawObj* obj)
{
    if (obj) {
        obj->m_nOutputMethod = OutputBitmap;
        obj->m_nDataVariation = DataPerLabel;
    }
    return DataPerLabel;
}

// Outside 203 dpi the byte count is written as two hexadecimal digits, and 255 (FF) is the largest
// number they hold.
int EscRasterMaxLineBytes(int xDpi)
{
    return xDpi == 203 ? 104 : 255;
}

std::string EncodeEscRasterRow(const uint8_t* row, int bytes, int xDpi)
{
    int n = 0;
    // Searches from the right for the last byte with a dot, so blank space at the end of a line is
    // not sent. If there is none, n stays 0 and the line becomes "ESC G00", which keeps its place
    // in the sequence of lines.
    for (int i = bytes - 1; i >= 0; --i) {
        if (row[i] != 0) {
            n = i + 1;
            break;
        }
    }
    n = std::min(n, EscRasterMaxLineBytes(xDpi));
    std::string s;
    if (n == 0)
        return "\x1BG00";
    if (xDpi == 203 && n > 98) {
        s = "\x1BL";
        // Centred by the band's width, not the row's own length: every
        // full-width line of the band starts at the same dot.
        const int before = (104 - std::min(bytes, 104)) / 2;
        // With a band of 100 bytes and a line of 99, 2 zero bytes go before the data and 3 after
        // it, 104 in all. The command carries no count, so the length must come out at exactly
        // 104.
        s.append(size_t(std::max(0, before)), '\0');
        s.append(reinterpret_cast<const char*>(row), size_t(n));
        s.append(size_t(std::max(0, 104 - std::max(0, before) - n)), '\0');
        return s;
    }
    // The same 20 bytes are announced as "20" at 203 dpi and as "14" at other resolutions. At 203
    // dpi n is at most 98 here, so two decimal digits are enough.
    s = xDpi == 203 ? MxFormat("\x1BG%02d", n) : MxFormat("\x1BG%02X", n);
    s.append(reinterpret_cast<const char*>(row), size_t(n));
    return s;
}

// A row 100 mm wide (10000) gives 54 - 50 = 4. Rows wider than about 108 mm give a negative value.
int EscRasterCentring(int rowWidth)
{
    return 54 - MulDiv(rowWidth / 2, 1, 100);
}

void ReadEscRasterDevMode(const DevModeBlock* dm, CPrnSettingBlock& b)
{
    // Clearing comes before the checks, so a DEVMODE of another driver or version leaves an empty
    // block and not the values of an earlier job.
    b.Clear();
    if (!dm || dm->size() < DevModeBlock::kMinHeader || dm->SpecVersion() != 0x401 || dm->DriverVersion() != 0x500 ||
        dm->DriverExtra() != 0x47C)
        return;
    const DevModeFieldReader r(dm);
    // The darkness byte is signed: 0xFE is stored as -2. Method and media are stored only when
    // they are in range; otherwise their entries stay cleared.
    if (const std::optional<uint8_t> dark = r.Byte(0x514))
        b.Set(S::Darkness, int8_t(*dark));
    if (const std::optional<uint8_t> method = r.Byte(0x515); method && (*method == 0 || *method == 1))
        b.Set(S::Method, *method);
    if (const std::optional<int32_t> media = r.Long(0xA0); media && *media >= 0 && *media <= 2)
        b.Set(S::Media, *media);
}

const LanguageDriverEntry kEscRasterDriver = {
    LanguageEscRaster,
    [](CMXDoc& doc) -> CPrnDriver* { return new CPrnDriverEscRaster(&doc); },
};

CPrnDriverEscRaster::CPrnDriverEscRaster(CMXDoc* doc) : CLanguageDriver(doc, LanguageEscRaster) {}
CPrnDriverEscRaster::~CPrnDriverEscRaster() = default;

int CPrnDriverEscRaster::LoadPrinterSettings(int portFlag)
{
    // When the base class reports settings, they stand. Reading the DEVMODE after that would clear
    // them.
    if (CLanguageDriver::LoadPrinterSettings(portFlag))
        return 1;
    ReadEscRasterDevMode(m_pJobDevMode, *m_pSettings);
    return 1;
}

int CPrnDriverEscRaster::ClassifyObject(CDrawObj* obj)
{
    return ClassifyAsRasterBitmap(obj);
}

int CPrnDriverEscRaster::WriteJobHeader(CPrnChannel*)
{
    // The old band goes first, so a job without a label format has no band to draw into.
    m_band.Clear();
    const CLabelFormat* f = m_pLabelFormat;
    if (!f)
        return 1;
    const int columns = f->SafeColumns();
    // The gaps lie between the columns only: three labels of 3000 with a gap of 200 make 9400.
    const int width = SaturateToInt(int64_t(columns) * f->m_nLabelWidth + int64_t(columns - 1) * f->m_nHGap);
    CPoint size(width, f->m_nLabelHeight);
    LengthPairToDots(size, *f);
    // Lines are padded to whole 16-bit words: 801 dots take 51 words, or 102 bytes.
    m_band.Allocate(size.x, size.y, SaturateToInt((int64_t(size.x) + 15) / 16 * 2));
    // The centring needs the width in 0.01 mm, so it uses `width` and not `size`, which is in dots
    // by now.
    m_nCentring = EscRasterCentring(width);
    m_printOffset = CPoint(f->m_nOffsetX, f->m_nOffsetY);
    LengthPairToDots(m_printOffset, *f);
    return 1;
}

int CPrnDriverEscRaster::DownloadGraphic(CPrnChannel*, const char* name, const MonoBitmap& bitmap)
{
    int count = 0, width = 0, height = 0;
    std::vector<uint8_t> bits = ReadBitmapBits(bitmap, &count, &width, &height);
    const std::string key = name ? name : "";
    // A known name has its bits replaced in place. EmitGraphic stops at the first match, so a
    // second entry of the same name would never be found.
    for (const std::unique_ptr<StoredGraphic>& g : m_graphics) {
        if (g->m_strName == key) {
            g->SetBits(std::move(bits));
            g->m_nWidth = width;
            g->m_nHeight = height;
            return 1;
        }
    }
    m_graphics.push_back(std::make_unique<StoredGraphic>(key, std::move(bits), width, height));
    return 1;
}

int CPrnDriverEscRaster::EmitGraphic(CPrnChannel*, CDrawObj* obj, int x, int y, std::string name)
{
    for (const std::unique_ptr<StoredGraphic>& g : m_graphics) {
        if (g->m_strName != name)
            continue;
        // Rectangles are drawn transparent whatever their own flag says, so they do not blank out
        // what lies inside them. Other objects follow m_bTransparent, and a null object is drawn
        // opaque.
        const bool transparent = dynamic_cast<CDrawRect*>(obj) != nullptr || (obj && obj->m_bTransparent != 0);
        DrawBitmapIntoBand(m_band, *g, x, y, transparent, 0);
        return 1;
    }
    return 0;
}

std::string CPrnDriverEscRaster::RowCommands() const
{
    const CPrnSettingBlock& b = *m_pSettings;
    const CLabelFormat* f = m_pLabelFormat;
    std::string s;
    if (b.Get(S::AfterPrint) == 1)
        s += MxFormat("\x1BR%02d", b.Get(S::AfterPrintValue));
    // The centring is padded to two digits at 203 dpi only: 4 is sent as "04" there and as "4"
    // elsewhere.
    s += f && f->m_nResolutionX == 203 ? MxFormat("\x1BM%02d", m_nCentring) : MxFormat("\x1BM%d", m_nCentring);
    switch (b.Get(S::Method)) {
    case 0:
        s += "\x1BT0";
        break;
    case 1:
        s += "\x1BT1";
        break;
    default:
        break;
    }
    const int height = f ? f->m_nLabelHeight : 0;
    // Gap media sends the label height plus the gap in mm, so 5000 and 300 give "053". Black mark
    // media sends the height alone with a fixed second part. Other values send nothing.
    switch (b.Get(S::Media)) {
    case 1:
        s += MxFormat("\x1Bq%03d", MulDiv(SaturateToInt(int64_t(height) + (f ? f->m_nVGap : 0)), 1, 100));
        break;
    case 2:
        s += MxFormat("\x1Bq%03d,000%c", MulDiv(height, 1, 100), '-');
        break;
    default:
        break;
    }
    s += MxFormat("\x1BH%02d", b.Get(S::Darkness));
    return s;
}

int CPrnDriverEscRaster::PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                                   int rowMode)
{
    if (m_band.m_bits.empty() || !m_pLabelFormat)
        return 0;
    // Drawing starts on a band of set bits, where a cleared bit is a dot. The loop after the
    // labels inverts every byte, because EncodeEscRasterRow expects set bits to be dots and drops
    // zero bytes.
    std::fill(m_band.m_bits.begin(), m_band.m_bits.end(), uint8_t(0xFF));
    for (int i = 0; i < labels && first; ++i) {
        // Each label works on a copy of the position, so `first` stays as the caller gave it.
        PrintPosition pos(*first);
        pos.m_nIndex = SaturateToInt(int64_t(pos.m_nIndex) + i);
        ResolvePrintPosition(&pos, rowMode);
        EmitLabelObjects(channel, &pos, i, rowMode, rowsPerValue);
    }
    for (uint8_t& byte : m_band.m_bits)
        byte = uint8_t(~byte);
    const int xDpi = m_pLabelFormat->m_nResolutionX;
    // Leaves out the padding of the band's lines: 801 dots need 101 bytes, although a line takes
    // 102.
    const int used = std::min((m_band.m_nWidth + 7) / 8, m_band.m_nRowBytes);
    std::string row = RowCommands();
    row.reserve(row.size() + size_t(m_band.m_nRows) * size_t(used + 4) + 8);
    for (int y = 0; y < m_band.m_nRows; ++y)
        row += EncodeEscRasterRow(m_band.m_bits.data() + size_t(y) * size_t(m_band.m_nRowBytes), used, xDpi);
    row += '\x0C';
    if (m_pSettings->Get(S::AfterPrint) == 1)
        row += MxFormat("\x1B%c%02d", 'f', m_pSettings->Get(S::AfterPrintValue));
    // The printer counts nothing: the row is sent as often as it is printed.
    const int64_t times = int64_t(std::max(0, values)) * std::max(0, rowsPerValue);
    // Five values with two rows each send the same bytes ten times. A negative count becomes 0 and
    // sends nothing, and a failed channel ends the loop early.
    for (int64_t t = 0; t < times; ++t) {
        channel->Write(row.data(), unsigned(row.size()));
        if (channel->HasFailed())
            break;
    }
    return 1;
}

// PrintRows needs a band, so the next job has to pass through WriteJobHeader again before it can
// print.
int CPrnDriverEscRaster::EndJob(CPrnChannel*)
{
    // The job ends with the last row's form feed: a lone ESC would leave the
    // printer waiting for the rest of a command.
    m_band.Clear();
    return 1;
}
