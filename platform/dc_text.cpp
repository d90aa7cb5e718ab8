#include "platform/dc_text.h"

#include "platform/codepage.h"
#include "platform/fonts.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

// Fonts need the application's font database.
bool CanUseFonts()
{
    return QGuiApplication::instance() != nullptr;
}

QFont UnkernedFont(const DeviceContext& dc)
{
    QFont font = dc.MakeQFont(dc.GetFont());
    font.setKerning(false);
    return font;
}

QColor ColorOf(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

}  // namespace

int CountTextCharacters(const std::string& text)
{
    int n = 0;
    for (size_t i = 0; i < text.size(); i += CharLengthAt(text, i))
        ++n;
    return n;
}

namespace {

// A font's advance widths as the characters are measured one by one, kept
// per thread for the fonts the contexts select: a label printed ten thousand
// times with the same fonts measures each character once instead of shaping
// every text again. The widths are exactly what measuring the character
// alone gives; the tables are dropped when the application's faces change.
struct FontWidthTable {
    int height = -1;                            // -1: not measured yet
    std::array<int, 256> single;                // -1: not measured yet
    std::unordered_map<uint16_t, int> doubles;  // double-byte characters
    FontWidthTable() { single.fill(-1); }
};

struct FontWidthCache {
    int generation = -1;
    std::unordered_map<std::string, FontWidthTable> tables;
};

// What decides the unkerned font a context makes for its LOGFONT.
std::string FontKey(const DeviceContext& dc)
{
    const LOGFONT& lf = dc.GetFont();
    const int fields[] = {lf.lfHeight, lf.lfHeight == 0 ? dc.GetDeviceCaps(LOGPIXELSY) : 0, lf.lfWidth, lf.lfWeight,
                          lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, dc.IsMonochrome() ? 1 : 0, GetSystemCodePage()};
    std::string key(reinterpret_cast<const char*>(fields), sizeof fields);
    key += lf.FaceName();
    return key;
}

uint16_t PairOf(const std::string& text, size_t pos)
{
    return uint16_t((static_cast<unsigned char>(text[pos]) << 8) | static_cast<unsigned char>(text[pos + 1]));
}

// The table of the context's font with the height and every character of
// `text` measured.
const FontWidthTable& WidthsFor(const DeviceContext& dc, const std::string& text)
{
    thread_local FontWidthCache cache;
    if (cache.generation != FontSetupGeneration() || cache.tables.size() > 512) {
        cache.tables.clear();
        cache.generation = FontSetupGeneration();
    }
    FontWidthTable& table = cache.tables[FontKey(dc)];
    std::unique_ptr<QFontMetrics> fm;
    auto metrics = [&]() -> const QFontMetrics& {
        if (!fm)
            fm = std::make_unique<QFontMetrics>(UnkernedFont(dc));
        return *fm;
    };
    if (table.height < 0)
        table.height = metrics().height();
    for (size_t i = 0; i < text.size();) {
        const size_t len = std::min(CharLengthAt(text, i), text.size() - i);
        if (len == 1) {
            int& w = table.single[static_cast<unsigned char>(text[i])];
            if (w < 0)
                w = metrics().horizontalAdvance(CodePageToQString(text.substr(i, 1)));
        } else if (!table.doubles.count(PairOf(text, i))) {
            table.doubles[PairOf(text, i)] = metrics().horizontalAdvance(CodePageToQString(text.substr(i, len)));
        }
        i += len;
    }
    return table;
}

int WidthAt(const FontWidthTable& table, const std::string& text, size_t pos, size_t len)
{
    return len == 1 ? table.single[static_cast<unsigned char>(text[pos])] : table.doubles.at(PairOf(text, pos));
}

}  // namespace

std::vector<TextCharacter> MeasureTextCharacters(const DeviceContext& dc, const std::string& text)
{
    std::vector<TextCharacter> out;
    if (text.empty() || !CanUseFonts())
        return out;
    const FontWidthTable& table = WidthsFor(dc, text);
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        TextCharacter c;
        c.pos = i;
        c.len = std::min(CharLengthAt(text, i), text.size() - i);
        c.width = WidthAt(table, text, i, c.len);
        out.push_back(c);
        i += c.len;
    }
    return out;
}

CSize GetTextExtentExtra(const DeviceContext& dc, const std::string& text, int charExtra)
{
    if (!CanUseFonts())
        return CSize();
    const FontWidthTable& table = WidthsFor(dc, text);
    int width = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t len = std::min(CharLengthAt(text, i), text.size() - i);
        width += WidthAt(table, text, i, len) + charExtra;
        i += len;
    }
    return CSize(width, table.height);
}

int GetBkModeOf(DeviceContext& dc)
{
    const int mode = dc.SetBkMode(OPAQUE);
    dc.SetBkMode(mode);
    return mode;
}

unsigned GetTextAlignOf(DeviceContext& dc)
{
    const unsigned align = dc.SetTextAlign(TA_LEFT | TA_TOP);
    dc.SetTextAlign(align);
    return align;
}

bool TextOutAdvances(DeviceContext& dc, int x, int y, const std::string& text, const std::vector<int>& advances)
{
    QPainter* painter = dc.GetPainter();
    if (!painter || !CanUseFonts())
        return false;
    if (text.empty())
        return true;
    const QFont font = UnkernedFont(dc);
    const QFontMetrics fm(font);
    const std::vector<TextCharacter> chars = MeasureTextCharacters(dc, text);

    // Start of each character along the baseline, and the whole length.
    std::vector<int> starts;
    starts.reserve(chars.size());
    int pos = 0;
    for (const TextCharacter& c : chars) {
        starts.push_back(pos);
        for (size_t b = c.pos; b < c.pos + c.len; ++b) {
            if (b < advances.size())
                pos += advances[b];
            else if (b == c.pos)
                pos += c.width;
        }
    }
    const int total = pos;

    const unsigned align = GetTextAlignOf(dc);
    int left = 0;
    if ((align & TA_CENTER) == TA_CENTER)
        left = -total / 2;
    else if (align & TA_RIGHT)
        left = -total;
    int top = 0;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = -fm.ascent();
    else if (align & TA_BOTTOM)
        top = -fm.height();

    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->translate(x, y);
    if (dc.GetFont().lfEscapement != 0)
        painter->rotate(-dc.GetFont().lfEscapement / 10.0);
    if (GetBkModeOf(dc) == OPAQUE && total > 0)
        painter->fillRect(QRect(left, top, total, fm.height()), ColorOf(dc.GetBkColor()));
    painter->setFont(font);
    painter->setPen(ColorOf(dc.GetTextColor()));
    for (size_t i = 0; i < chars.size(); ++i) {
        const TextCharacter& c = chars[i];
        painter->drawText(QPoint(left + starts[i], top + fm.ascent()), CodePageToQString(text.substr(c.pos, c.len)));
    }
    painter->restore();
    return true;
}

bool TextOutPlain(DeviceContext& dc, int x, int y, const std::string& text)
{
    return TextOutAdvances(dc, x, y, text, {});
}
