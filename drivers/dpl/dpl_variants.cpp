// The three DPL drivers the factory makes: their job headers, the frame of a
// row's label format, the job end and the graphic downloads that differ.
#include "drivers/dpl/dpl.h"

#include "model/document.h"
#include "model/labelformat.h"
#include "platform/numbers.h"
#include "print/channel.h"

#include <algorithm>

namespace {

// The order matters twice: ChooseDplScalableSize tries the list from its end, so 2400 (24 points)
// passes 18 and 14 and takes 12, and the index it returns, here 3, also gives the Argox records
// their font number.
constexpr int kListSizes[] = {6, 8, 10, 12, 14, 18};

// Only capitals pass. A setting the DEVMODE does not hold fails before its value is read, so
// PrintRows leaves that speed line out.
bool IsLetter(const std::optional<uint8_t>& c)
{
    return c && *c >= 'A' && *c <= 'Z';
}

// Micrometres as hundredths of an inch.
int MicrometresToHundredths(int32_t v)
{
    // An inch counts as 25402 micrometres, so 12701 gives 50.
    return MulDiv(v, 100, 25402);
}

}  // namespace

// One class serves three languages: the id given here goes on to the base constructor, and the
// methods of CPrnDriverDplDev branch on GetLanguage(). The driver comes from new, so the caller of
// make owns it.
const LanguageDriverEntry kDplDevice2Driver = {
    LanguageDplDevice, [](CMXDoc& doc) -> CPrnDriver* { return new CPrnDriverDplDev(&doc, LanguageDplDevice); }};
const LanguageDriverEntry kDplDevice4Driver = {
    LanguageDplDevice4, [](CMXDoc& doc) -> CPrnDriver* { return new CPrnDriverDplDev(&doc, LanguageDplDevice4); }};
const LanguageDriverEntry kDplDevice16Driver = {
    LanguageDplDevice16, [](CMXDoc& doc) -> CPrnDriver* { return new CPrnDriverDplDev(&doc, LanguageDplDevice16); }};
const LanguageDriverEntry kDplFormatDriver = {
    LanguageDplFormat, [](CMXDoc& doc) -> CPrnDriver* { return new CPrnDriverDplFmt(&doc); }};
const LanguageDriverEntry kDplArgoxDriver = {
    LanguageDplArgox, [](CMXDoc& doc) -> CPrnDriver* { return new CPrnDriverDplArgox(&doc); }};

// ---------------------------------------------------------------------------
// Settings from the system driver

CPrnDriverDplDev::CPrnDriverDplDev(CMXDoc* doc, int languageId) : CPrnDriverDpl(doc, languageId) {}

int CPrnDriverDplDev::LoadPrinterSettings(int portFlag)
{
    // The base call comes first, so the block is read from m_pJobDevMode as the base leaves it.
    // Until this has run, m_settings holds its defaults: media mode 0, no sensing, no speeds. The
    // result is 1 whatever the base returns.
    CPrnDriverDpl::LoadPrinterSettings(portFlag);
    m_settings = ReadDplDeviceSettings(m_pJobDevMode);
    return 1;
}

std::string CPrnDriverDplDev::StopPosition(int32_t micrometres) const
{
    const int s = MicrometresToHundredths(micrometres);
    // A stop position of 0 gives Kf0000 for LanguageDplDevice, f110 for LanguageDplDevice4 and
    // f212 otherwise. The lead is added in 64 bits and saturated, so an extreme setting cannot
    // wrap. The literals are split before the f because a hex escape swallows the hex digits that
    // follow it.
    switch (GetLanguage()) {
    case LanguageDplDevice: return MxFormat("\x02Kf%04d", s);
    case LanguageDplDevice4: return MxFormat("\x02" "f%03d", SaturateToInt(int64_t(s) + 110));
    default: return MxFormat("\x02" "f%03d", SaturateToInt(int64_t(s) + 212));
    }
}

// Collects the header in one string and sends it with a single write. With no settings block the
// flags are 0, which leads to V0 with no stop position and no sensor command.
int CPrnDriverDplDev::WriteJobHeader(CPrnChannel* channel)
{
    const DplDeviceSettings& b = m_settings;
    const int language = GetLanguage();
    std::string s = "\x02ySW1\x02n";
    if (language != LanguageDplDevice) {
        const int lead = language == LanguageDplDevice4 ? 110 : 212;
        // A start offset of 0 sends O0110 or O0212; 25402 micrometres would add 100 to either.
        s += MxFormat("\x02O%04d", SaturateToInt(int64_t(MicrometresToHundredths(b.startOffset)) + lead));
    }
    // Modes 1, 2 and 4 each have a stop value of their own, and mode 4 sends J without asking
    // Pause(). Modes 5 to 7 add nothing, not even V0.
    switch (b.MediaMode()) {
    case 0:
    case 3:
        s += "\x02V0";
        break;
    case 1:
        s += "\x02V0";
        if (b.Pause())
            s += "\x02J";
        s += StopPosition(b.stopMode1);
        break;
    case 2:
        // With CutOff() the header sends V0 and EndJob sends V1 when the rows are done. Without it
        // V1 is sent here and PrintRows adds the ":" line to each row. The three places must
        // agree.
        s += b.CutOff() ? "\x02V0" : "\x02V1";
        if (b.Pause())
            s += "\x02J";
        s += StopPosition(b.stopMode2);
        break;
    case 4:
        s += "\x02V0\x02J";
        s += StopPosition(b.stopMode4);
        break;
    default:
        break;
    }
    switch (b.Sensing()) {
    case 1: s += "\x02" "c0000\x02" "e"; break;
    case 2: s += "\x02" "c0000\x02r"; break;
    case 3: s += MxFormat("\x02" "c%04d", LabelPitch()); break;
    default: break;
    }
    // The stored byte as it is, but a control byte (0 among them) would end
    // or break the command, and none is given without a block.
    if (b.feedSpeed && *b.feedSpeed > 0x20 && *b.feedSpeed < 0x7F) {
        s += "\x02S";
        s += char(*b.feedSpeed);
    }
    if (language != LanguageDplDevice) {
        s += b.DoubleBuffer() ? "\x02" "d" : "\x02s";
        // qA clears module A, where DownloadGraphic stores the images of these languages, so
        // images have to be sent after the header.
        s += "\x01" "D\x02qA";
    }
    channel->WriteText(std::move(s));
    return 1;
}

int CPrnDriverDplDev::PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values,
                                int rowsPerValue, int rowMode)
{
    // The counter is raised before the test: starting from 0, calls 1 to 7 stay in the current
    // document and call 8 opens a new one. This happens before the STX L is written, so the label
    // format is not cut in two.
    if (++m_nJobCounterA % 8 == 0)
        channel->NextDocument();
    const DplDeviceSettings& b = m_settings;
    const CLabelFormat* f = m_pLabelFormat;
    int64_t column = f ? int64_t(f->m_nOffsetX) + f->m_nLeftMargin : 0;
    int64_t row = f ? f->m_nOffsetY : 0;
    if (GetLanguage() == LanguageDplDevice)
        row += b.startOffset;
    CPoint offset(SaturateToInt(column), SaturateToInt(row));
    LengthToCommandUnits(offset);
    std::string s = "\x02L\r\n";
    // A zero or negative offset gets no line at all, unlike in the other two variants, which write
    // C and R every time.
    if (offset.x > 0)
        s += MxFormat("C%04d\n", offset.x);
    if (offset.y > 0)
        s += MxFormat("R%04d\n", offset.y);
    s += "D11\n";
    if (IsLetter(b.printSpeed))
        s += MxFormat("P%c\n", char(*b.printSpeed));
    if (IsLetter(b.reverseSpeed))
        s += MxFormat("p%c\n", char(*b.reverseSpeed));
    if (IsLetter(b.slewSpeed))
        s += MxFormat("S%c\n", char(*b.slewSpeed));
    s += "A2\r\n";
    if (b.HeatGiven())
        s += MxFormat("H%02d\n", b.heat);
    if (b.MediaMode() == 2 && !b.CutOff()) {
        // The setting counts labels but the printer is told rows: 6 labels per cut in 2 columns
        // give ":0003", and 5 give ":0002". A setting below the column count, 0 included, gives 1,
        // so the line never asks for 0 rows.
        const int columns = f ? f->SafeColumns() : 1;
        s += MxFormat(":%04d\n", b.labelsPerCut < columns ? 1 : b.labelsPerCut / columns);
    }
    channel->WriteText(std::move(s));
    WriteRowLabels(channel, first, labels, rowMode, rowsPerValue);
    std::string end;
    // With 5 values of 3 rows each this writes ^03 and then Q0015: Q carries the total of rows,
    // not the number of values. The product is taken in 64 bits and saturated.
    if (rowsPerValue > 1)
        end += MxFormat("^%02d\r\n", rowsPerValue);
    end += MxFormat("Q%04d\rE\r", SaturateToInt(int64_t(values) * rowsPerValue));
    channel->WriteText(std::move(end));
    return 1;
}

int CPrnDriverDplDev::EndJob(CPrnChannel* channel)
{
    std::string s;
    // The counterpart of the V0 that WriteJobHeader sends in the same case. For other settings and
    // languages the string stays empty and nothing is written.
    if (m_settings.MediaMode() == 2 && m_settings.CutOff())
        s += "\x02V1\x02o\n";
    if (GetLanguage() == LanguageDplDevice)
        s += "\x02qC\x02zC";
    if (!s.empty())
        channel->WriteText(std::move(s));
    return 1;
}

int CPrnDriverDplDev::DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap)
{
    if (GetLanguage() != LanguageDplDevice)
        return CPrnDriverDpl::DownloadGraphic(channel, name, bitmap);
    int count = 0;
    const std::vector<uint8_t> pcx = EncodeBitmap(bitmap, &count, BitmapFilePcx);
    // Leaves before the delete command goes out, so an image that cannot be encoded does not
    // remove one already stored under the name.
    if (pcx.empty())
        return 1;
    const std::string n = name ? name : "";
    // The old image of this name is deleted and the module packed before the new one is stored.
    // The image bytes follow the CR of the ICP command directly and go through Write with a
    // length, since they can contain zeros.
    channel->WriteText("\x02xCG" + n + "\r");
    channel->WriteString("\x02zC");
    channel->WriteText("\x02ICP" + n + "\r");
    channel->Write(pcx.data(), unsigned(pcx.size()));
    channel->WriteString("\r");
    return 1;
}

// ---------------------------------------------------------------------------
// Settings from the label format

CPrnDriverDplFmt::CPrnDriverDplFmt(CMXDoc* doc) : CPrnDriverDpl(doc, LanguageDplFormat) {}

// PrintRows closes each label format with its own Q and E, so nothing is left open here.
int CPrnDriverDplFmt::EndJob(CPrnChannel*) { return 1; }

namespace {
// The sensor lines of the format and Argox headers (gap with the label
// pitch, black mark, continuous) and the mode lines that end them.
void AppendSensorAndModes(std::string& s, int sensor, int pitch)
{
    // These numbers are not those of DplDeviceSettings::Sensing(): 1 sends the label pitch, which
    // is 3 there, while 2 and 3 match its 1 and 2. Other values send no sensor command.
    switch (sensor) {
    case 1: s += MxFormat("\x02" "c%04d", pitch); break;
    case 2: s += "\x02" "c0000\x02" "e"; break;
    case 3: s += "\x02" "c0000\x02r"; break;
    default: break;
    }
    // qA empties the module that receives this driver's images, so downloads must come after the
    // header.
    s += "\x02SG\x01" "D\x02qA";
}
}  // namespace

int CPrnDriverDplFmt::WriteJobHeader(CPrnChannel* channel)
{
    const CLabelFormat* f = m_pLabelFormat;
    std::string s = "\x02ySW1\x02n\x02M0500";
    // Kf takes two digits here, hence the limits: a tear offset of 254 gives 10, while 3000 would
    // give 118 and is held at 99.
    const int tear = std::clamp(f ? DplHundredths(f->m_nTearOffset) : 0, -99, 99);
    switch (f ? f->m_nAfterPrint : 0) {
    case 1: s += MxFormat("\x02Kf%02d", tear); break;
    case 2: s += MxFormat("\x02J\x02Kf%02d", tear); break;
    default: break;
    }
    AppendSensorAndModes(s, f ? f->m_nLabelSensor : 0, LabelPitch());
    channel->WriteText(std::move(s));
    return 1;
}

int CPrnDriverDplFmt::PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values,
                                int rowsPerValue, int rowMode)
{
    const CLabelFormat* f = m_pLabelFormat;
    // The top offset is part of the row offset here, whereas the Argox driver sends it in its job
    // header.
    CPoint offset(f ? f->m_nOffsetX : 0, f ? SaturateToInt(int64_t(f->m_nOffsetY) + f->m_nTopOffset) : 0);
    LengthToCommandUnits(offset);
    std::string s = "\x02L\rD11\r";
    s += MxFormat("C%04d\rR%04d\r", offset.x, offset.y);
    // Without a label format the speed is 0, which SpeedLetter holds at A; a speed of 20 gives C.
    s += MxFormat("P%c\rpG\rSG\rA2\rH%02d\r", SpeedLetter(f ? f->m_nSpeed : 0), Darkness());
    channel->WriteText(std::move(s));
    WriteRowLabels(channel, first, labels, rowMode, rowsPerValue);
    std::string end;
    if (rowsPerValue > 1)
        end += MxFormat("^%02d\r", rowsPerValue);
    end += MxFormat("Q%04d\rE\r", SaturateToInt(int64_t(values) * rowsPerValue));
    channel->WriteText(std::move(end));
    return 1;
}

int CPrnDriverDplFmt::DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap)
{
    int count = 0;
    const std::vector<uint8_t> bmp = EncodeBitmap(bitmap, &count, BitmapFileBmp);
    if (bmp.empty())
        return 1;
    const std::string n = name ? name : "";
    channel->WriteText("\x02xAG" + n + "\r");
    channel->WriteText("\x02IAB" + n + "\r");
    channel->Write(bmp.data(), unsigned(bmp.size()));
    return 1;
}

std::string& CPrnDriverDplFmt::FormatScalableTextRecord(std::string& out, int rotation, const std::string& fontCode,
                                                        int size, int stretch, int y, int x, const std::string& text)
{
    const DplScalableSize c = ChooseDplScalableSize(size, stretch, kListSizes);
    out.clear();
    AppendDecimal(out, DplRotationDigit(rotation));
    out += fontCode;
    out += DigitToChar(c.width);
    out += DigitToChar(c.height);
    // The row comes before the column: 12 points at y 150, x 25 gives "P1201500025". When no
    // listed size fits, the size is P00. The text is added as it stands, so it must hold no CR,
    // which would end the record early.
    out += MxFormat("P%02d%04d%04d", c.index < 0 ? 0 : kListSizes[c.index], y, x);
    out += text;
    out += '\r';
    return out;
}

// ---------------------------------------------------------------------------
// Argox

CPrnDriverDplArgox::CPrnDriverDplArgox(CMXDoc* doc) : CPrnDriverDpl(doc, LanguageDplArgox) {}

int CPrnDriverDplArgox::EndJob(CPrnChannel*) { return 1; }

int CPrnDriverDplArgox::WriteJobHeader(CPrnChannel* channel)
{
    const CLabelFormat* f = m_pLabelFormat;
    std::string s = "\x02n\x02M0500";
    // A top offset of 254 gives 10 and so O0120; an offset of 0 sends no command, rather than
    // O0110.
    if (f && f->m_nTopOffset != 0)
        s += MxFormat("\x02O%04d", SaturateToInt(int64_t(DplHundredths(f->m_nTopOffset)) + 110));
    // Bits 2 and 3 of the flags choose the command: 4 gives KI0 and 8 gives KI1. Neither or both
    // bits set sends nothing.
    switch (f ? (f->m_nFormatFlags >> 2) & 3 : 0) {
    case 1: s += "\x02KI0"; break;
    case 2: s += "\x02KI1"; break;
    default: break;
    }
    s += "\x02V0";
    const int tear = f ? DplHundredths(f->m_nTearOffset) : 0;
    switch (f ? f->m_nAfterPrint : 0) {
    case 1: s += MxFormat("\x02" "f%03d", tear); break;
    case 2: s += MxFormat("\x02J\x02" "f%03d", tear); break;
    default: break;
    }
    AppendSensorAndModes(s, f ? f->m_nLabelSensor : 0, LabelPitch());
    channel->WriteText(std::move(s));
    return 1;
}

int CPrnDriverDplArgox::PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values,
                                  int rowsPerValue, int rowMode)
{
    const CLabelFormat* f = m_pLabelFormat;
    // The top offset is left out because WriteJobHeader has already sent it as the O command;
    // adding it here would move the row twice.
    CPoint offset(f ? f->m_nOffsetX : 0, f ? f->m_nOffsetY : 0);
    LengthToCommandUnits(offset);
    std::string s = "\x02L\r\n";
    s += MxFormat("C%04d\nR%04d\nD11\n", offset.x, offset.y);
    s += MxFormat("P%c\npI\nSG\nA2\r\nH%02d\n", SpeedLetter(f ? f->m_nSpeed : 0), Darkness());
    channel->WriteText(std::move(s));
    WriteRowLabels(channel, first, labels, rowMode, rowsPerValue);
    std::string end;
    if (rowsPerValue > 1)
        end += MxFormat("^%02d\r\n", rowsPerValue);
    end += MxFormat("Q%04d\nE\n", SaturateToInt(int64_t(values) * rowsPerValue));
    channel->WriteText(std::move(end));
    return 1;
}

std::string& CPrnDriverDplArgox::FormatScalableTextRecord(std::string& out, int rotation,
                                                          const std::string& fontCode, int size, int stretch, int y,
                                                          int x, const std::string& text)
{
    const DplScalableSize c = ChooseDplScalableSize(size, stretch, kListSizes);
    out.clear();
    AppendDecimal(out, DplRotationDigit(rotation));
    out += fontCode;
    out += DigitToChar(c.width);
    out += DigitToChar(c.height);
    // The size is named by its place counted from 1: 12 points is 004 and 18 is 006. The index -1
    // of a size that fits none becomes 000.
    out += MxFormat("%03d%04d%04d", c.index + 1, y, x);
    out += text;
    out += "\r\n";
    return out;
}
