#include "model/fontcatalog.h"

#include "model/document.h"
#include "platform/numbers.h"
#include "res/strings.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

constexpr int kRangedPoints[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
constexpr int kTable10Points[] = {6, 8, 10, 12, 14, 18, 24, 30, 36, 48};
constexpr int kTable6Points[] = {6, 8, 10, 12, 14, 18};
constexpr int kTable8Points[] = {6, 8, 10, 12, 14, 18, 24, 30};

std::span<const int> PointTable(int sizeKind)
{
    switch (sizeKind) {
    case DeviceFontSizeRanged:
        return kRangedPoints;
    case DeviceFontSizeTable10:
        return kTable10Points;
    case DeviceFontSizeTable6:
        return kTable6Points;
    case DeviceFontSizeTable8:
        return kTable8Points;
    default:
        return {};
    }
}

bool IsCellKind(int k) { return k == DeviceFontSizeCell || k == DeviceFontSizeCell2; }
bool IsTableKind(int k) { return k >= DeviceFontSizeTable10 && k <= DeviceFontSizeTable8; }

}  // namespace

FontResolution FontResolutionOf(const CMXDoc* doc)
{
    FontResolution res;
    if (doc) {
        const CLabelFormat& format = doc->GetLabelFormat();
        res.dpiX = format.m_nResolutionX;
        res.dpiY = format.m_nResolutionY;
    }
    if (res.dpiX <= 0)
        res.dpiX = 600;
    if (res.dpiY <= 0)
        res.dpiY = 600;
    return res;
}

// ---- FontEntry ----

std::string FontEntry::GetFaceName() const
{
    switch (m_nKind) {
    case FontKindTrueType:
    case FontKindOpenType:
        return m_logFont.FaceName();
    case FontKindDevice:
        return m_strPrinterFontName;
    default:
        return std::string();
    }
}

FontCharsetEntry FontEntry::GetCharsetEntry(int index) const
{
    if (index < 0 || index >= GetCharsetCount())
        return FontCharsetEntry();
    return m_charsets[static_cast<size_t>(index)];
}

std::string FontEntry::GetCharsetName(int charset) const
{
    for (const FontCharsetEntry& e : m_charsets) {
        if (e.m_nCharset == charset)
            return e.m_strScript;
    }
    return std::string();
}

int FontEntry::FindCharset(const std::string& script) const
{
    for (const FontCharsetEntry& e : m_charsets) {
        if (e.m_strScript == script)
            return e.m_nCharset;
    }
    return DEFAULT_CHARSET;
}

void FontEntry::AddCharset(int charset, const std::string& script)
{
    m_charsets.emplace_back(charset, script);
}

void FontEntry::CopyFrom(const FontEntry& o)
{
    if (&o == this)
        return;
    m_logFont = o.m_logFont;
    m_textMetric = o.m_textMetric;
    m_strPrinterFontName = o.m_strPrinterFontName;
    m_strScreenFace = o.m_strScreenFace;
    m_strPrinterFontCode = o.m_strPrinterFontCode;
    m_nCharsetKind = o.m_nCharsetKind;
    m_nPitchAndFamily = o.m_nPitchAndFamily;
    m_nCellHeight = o.m_nCellHeight;
    m_nCellWidth = o.m_nCellWidth;
    m_nGap = o.m_nGap;
    m_nStretchFlag = o.m_nStretchFlag;
    m_nWeight = o.m_nWeight;
    m_nSizeKind = o.m_nSizeKind;
    m_nWidthLimit = o.m_nWidthLimit;
    m_nHeightLimit = o.m_nHeightLimit;
    m_nMinWidth = o.m_nMinWidth;
    m_nMaxWidth = o.m_nMaxWidth;
    m_nMinHeight = o.m_nMinHeight;
    m_nMaxHeight = o.m_nMaxHeight;
    m_nKind = o.m_nKind;
    m_charsets = o.m_charsets;
}

std::vector<std::string> FontEntry::OfferedSizes(const FontResolution& res) const
{
    std::vector<std::string> out;
    if (IsCellKind(m_nSizeKind)) {
        for (int k = 1; k <= m_nHeightLimit; ++k) {
            const int tenths = MulDiv(int64_t(k) * m_nCellHeight, 720, res.dpiY);
            out.push_back(MxFormat("%.1f", tenths / 10.0));
        }
    } else {
        for (int points : PointTable(m_nSizeKind))
            out.push_back(MxFormat("%d", points));
    }
    return out;
}

int FontEntry::FillSizeCombo(FontSizeList& list, const FontResolution& res) const
{
    const std::vector<std::string> sizes = OfferedSizes(res);
    for (size_t i = 0; i < sizes.size(); ++i)
        list.InsertString(static_cast<int>(i), sizes[i]);
    return m_nSizeKind;
}

int FontEntry::FillSizeCombo(FontSizeList& list, const CMXDoc* doc) const
{
    return FillSizeCombo(list, FontResolutionOf(doc));
}

int FontEntry::NearestSizeTenths(int v, const FontResolution& res, int* index) const
{
    if (index)
        *index = -1;
    const int dpiY = res.dpiY;
    if (IsCellKind(m_nSizeKind)) {
        for (int n = m_nHeightLimit; n >= 1; --n) {
            if (v >= MulDiv(int64_t(n) * m_nCellHeight, 720, dpiY)) {
                if (index)
                    *index = n - 1;
                return MulDiv(int64_t(n) * m_nCellHeight, 7200, dpiY);
            }
        }
        if (index)
            *index = 0;
        return MulDiv(m_nCellHeight, 7200, dpiY);
    }
    const std::span<const int> table = PointTable(m_nSizeKind);
    if (m_nSizeKind == DeviceFontSizeRanged) {
        for (size_t i = table.size(); i-- > 0;) {
            if (int64_t(table[i]) * 10 == v) {
                if (index)
                    *index = static_cast<int>(i);
                return table[i] * 100;
            }
        }
        int64_t result = int64_t(v) * 10;
        result = std::max<int64_t>(result, MulDiv(m_nMinHeight, 7200, dpiY));
        result = std::min<int64_t>(result, MulDiv(m_nMaxHeight, 7200, dpiY));
        return SaturateToInt(result);
    }
    if (IsTableKind(m_nSizeKind)) {
        int64_t nearest = 0;
        int64_t bestDistance = INT64_MAX;
        for (size_t i = table.size(); i-- > 0;) {
            const int64_t c = int64_t(table[i]) * 10;
            if (c == v) {
                if (index)
                    *index = static_cast<int>(i);
                return table[i] * 100;
            }
            const int64_t d = std::llabs(c - v);
            if (d < bestDistance) {
                bestDistance = d;
                nearest = c;
            }
        }
        for (int j = 2; j <= 24; ++j) {
            for (int e : table) {
                const int64_t c = int64_t(j) * e * 10;
                if (c == v)
                    return SaturateToInt(c * 10);
                const int64_t d = std::llabs(c - v);
                if (d < bestDistance) {
                    bestDistance = d;
                    nearest = c;
                }
                if (c > v)
                    break;
            }
        }
        return SaturateToInt(nearest * 10);
    }
    return 0;
}

int FontEntry::NearestSizeTenths(int tenths, const CMXDoc* doc, int* index) const
{
    return NearestSizeTenths(tenths, FontResolutionOf(doc), index);
}

int FontEntry::NearestSize(int size, const FontResolution& res) const
{
    return NearestSizeTenths(MulDiv(size, 1, 10), res, nullptr);
}

int FontEntry::NearestSize(int size, const CMXDoc* doc) const
{
    return NearestSize(size, FontResolutionOf(doc));
}

CSize FontEntry::GetDeviceCellSize(int s, int p, const FontResolution& res) const
{
    if (IsCellKind(m_nSizeKind)) {
        if (m_nCellHeight <= 0)
            return CSize();
        // The height multiple; a size below half the base cell still prints
        // the base cell, never a cell of no dots.
        const int n = std::max(1, MulDiv(MulDiv(p, res.dpiY, 7200), 1, m_nCellHeight));
        const int m = s ? std::max(1, MulDiv(s, n, 10000)) : n;
        return CSize(SaturateToInt(int64_t(m) * m_nCellWidth), SaturateToInt(int64_t(n) * m_nCellHeight));
    }
    if (m_nSizeKind == DeviceFontSizeRanged) {
        const int h = MulDiv(p, res.dpiY, 7200);
        int w = 0;
        if (m_nCellHeight > 0)
            w = s ? MulDiv(int64_t(s) * h, m_nCellWidth, int64_t(m_nCellHeight) * 10000)
                  : MulDiv(h, m_nCellWidth, m_nCellHeight);
        w = std::max(w, m_nMinWidth);
        w = std::min(w, m_nMaxWidth);
        return CSize(w, h);
    }
    if (IsTableKind(m_nSizeKind))
        return CSize(s ? s : 10000, MulDiv(p, res.dpiY, 7200));
    if (m_nSizeKind == DeviceFontSizeNone)
        return CSize(s, p);
    return CSize();
}

CSize FontEntry::GetDeviceCellSize(int stretch, int size, const CMXDoc* doc) const
{
    return GetDeviceCellSize(stretch, size, FontResolutionOf(doc));
}

CSize FontEntry::GetDeviceTextExtent(int stretch, int size, const std::string& text, const FontResolution& res) const
{
    if (m_nSizeKind == DeviceFontSizeNone)
        return CSize(stretch, size);
    if (m_nSizeKind != DeviceFontSizeCell)
        return CSize();
    const CSize cell = GetDeviceCellSize(stretch, size, res);
    const int64_t n = static_cast<int64_t>(text.size());
    if (n == 0)
        return CSize(0, cell.cy);  // an empty text has no gaps to count
    int64_t width = n * cell.cx;
    if (m_nCellWidth > 0)
        width += ((n - 1) * m_nGap * cell.cx) / m_nCellWidth;
    return CSize(SaturateToInt(width), cell.cy);
}

CSize FontEntry::GetDeviceTextExtent(int stretch, int size, const std::string& text, const CMXDoc* doc) const
{
    return GetDeviceTextExtent(stretch, size, text, FontResolutionOf(doc));
}

int FontEntry::StepWidthStretch(int p, int s, const FontResolution& res, int d) const
{
    const int dpiY = res.dpiY;
    // A stretch of 0 is the natural width, 100 %.
    if (s == 0)
        s = 10000;
    if (IsCellKind(m_nSizeKind)) {
        int n = std::max(1, m_nHeightLimit);
        while (n > 1 && p < MulDiv(int64_t(n) * m_nCellHeight, 7200, dpiY))
            --n;
        int m = MulDiv(n, s, 10000);
        if (d > 0)
            ++m;
        else if (d < 0)
            --m;
        m = std::min(m, m_nWidthLimit);
        m = std::max(m, 1);
        return MulDiv(m, 10000, n);
    }
    if (m_nSizeKind == DeviceFontSizeRanged) {
        if (d > 0) {
            if (s < 16000)
                s += 1000;
            else if (s < 20000)
                s += 2000;
            else if (s < 30000)
                s += 5000;
            else if (s < 100000)
                s += 10000;
        } else if (d < 0) {
            if (s > 30000)
                s -= 10000;
            else if (s > 20000)
                s -= 5000;
            else if (s > 16000)
                s -= 2000;
            else if (s > 1000)
                s -= 1000;
        }
        s = std::clamp(s, 1000, 100000);
        const int h = MulDiv(p, dpiY, 7200);
        if (h <= 0 || m_nCellWidth <= 0 || m_nCellHeight <= 0)
            return s;
        const int w = MulDiv(h, int64_t(m_nCellWidth) * s, int64_t(m_nCellHeight) * 10000);
        if (w < m_nMinWidth)
            return MulDiv(m_nMinWidth, int64_t(m_nCellHeight) * 10000, int64_t(m_nCellWidth) * h);
        if (w > m_nMaxWidth)
            return MulDiv(m_nMaxWidth, int64_t(m_nCellHeight) * 10000, int64_t(m_nCellWidth) * h);
        return s;
    }
    if (IsTableKind(m_nSizeKind)) {
        // Each table entry that divides the size in whole points gives a
        // realisable stretch: a whole width multiple of that entry. The
        // largest dividing entry whose candidate moves in the asked direction
        // wins (the coarsest step); with direction 0 the nearest candidate.
        const std::span<const int> table = PointTable(m_nSizeKind);
        const int points = p / 100;
        int fallback = -1;
        int best = -1;
        int64_t bestDistance = INT64_MAX;
        for (size_t i = table.size(); i-- > 0;) {
            const int e = table[i];
            if (points <= 0 || points % e != 0)
                continue;
            const int j = points / e;
            int m = MulDiv(j, s, 10000);
            if (d > 0)
                ++m;
            else if (d < 0)
                --m;
            m = std::clamp(m, 1, 24);
            const int candidate = MulDiv(m, 10000, j);
            if (d == 0) {
                if (candidate == s)
                    return candidate;
                const int64_t dist = std::llabs(int64_t(candidate) - s);
                if (dist < bestDistance) {
                    bestDistance = dist;
                    best = candidate;
                }
                continue;
            }
            if (fallback < 0)
                fallback = candidate;
            if ((d > 0 && candidate > s) || (d < 0 && candidate < s))
                return candidate;
        }
        if (best >= 0)
            return best;
        if (fallback >= 0)
            return fallback;
        return s;
    }
    return 0;
}

int FontEntry::StepWidthStretch(int size, int stretch, const CMXDoc* doc, int direction) const
{
    return StepWidthStretch(size, stretch, FontResolutionOf(doc), direction);
}

CSize FontEntry::GetScreenFontSize(int s, int p, int z, const FontResolution& res) const
{
    if (IsCellKind(m_nSizeKind)) {
        const CSize cell = GetDeviceCellSize(s, p, res);
        return CSize(MulDiv(cell.cx, int64_t(z) * 72, res.dpiX), MulDiv(cell.cy, int64_t(z) * 72, res.dpiY));
    }
    if (m_nSizeKind == DeviceFontSizeRanged) {
        const CSize cell = GetDeviceCellSize(s, p, res);
        return CSize(MulDiv(s, -90, 100), MulDiv(cell.cy, int64_t(z) * 72, res.dpiY));
    }
    if (IsTableKind(m_nSizeKind))
        return CSize(0, MulDiv(p, z, 100));
    if (m_nSizeKind == DeviceFontSizeNone)
        return CSize(s, p);
    return CSize();
}

CSize FontEntry::GetScreenFontSize(int stretch, int size, int zoom, const CMXDoc* doc) const
{
    return GetScreenFontSize(stretch, size, zoom, FontResolutionOf(doc));
}

// ---- FontCatalog ----

FontCatalog::~FontCatalog() = default;

FontResolution FontCatalog::GetResolution() const
{
    if (m_pDoc)
        return FontResolutionOf(m_pDoc);
    FontResolution res = m_resolution;
    if (res.dpiX <= 0)
        res.dpiX = 600;
    if (res.dpiY <= 0)
        res.dpiY = 600;
    return res;
}

FontEntry* FontCatalog::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return const_cast<FontEntry*>(&m_entries[static_cast<size_t>(index)]);
}

void FontCatalog::RemoveAll()
{
    m_entries.clear();
}

void FontCatalog::EnumerateFonts(DeviceContext* dc)
{
    // A printer context offers the same faces as the screen here: fontconfig
    // serves both.
    RemoveAll();
    RegisterApplicationFonts();
    EnumerateFaces(EnumerateFontFaces());
}

void FontCatalog::EnumerateFaces(const std::vector<FontFaceReport>& reports)
{
    for (const FontFaceReport& r : reports)
        AddEnumeratedFace(r);
}

void FontCatalog::AddEnumeratedFace(const FontFaceReport& report)
{
    if (!(report.fontType & TRUETYPE_FONTTYPE) && !(report.metrics.ntmFlags & NTM_PS_OPENTYPE))
        return;
    if (report.logFont.lfCharSet == MAC_CHARSET || report.script.empty())
        return;
    const int index = FindFontIndex(report.logFont.FaceName());
    if (index >= 0) {
        m_entries[static_cast<size_t>(index)].AddCharset(report.logFont.lfCharSet, report.script);
        return;
    }
    FontEntry entry;
    entry.m_logFont = report.logFont;
    entry.m_textMetric = report.metrics;
    entry.m_nKind = FontKindTrueType;
    if (report.metrics.ntmFlags & (NTM_PS_OPENTYPE | NTM_TT_OPENTYPE))
        entry.m_nKind = FontKindOpenType;
    entry.AddCharset(report.logFont.lfCharSet, report.script);
    m_entries.push_back(entry);
}

void FontCatalog::AddDeviceFont(const DeviceFontRow& row, const char* makerWord)
{
    FontEntry entry;
    entry.m_logFont = LOGFONT();
    entry.m_logFont.lfWeight = 0;
    entry.m_textMetric = NEWTEXTMETRIC();
    entry.m_textMetric.tmWeight = 0;
    const char* maker = (makerWord && *makerWord) ? makerWord : nullptr;
    entry.m_strPrinterFontName = DeviceFontFaceName(row, maker);
    entry.m_strScreenFace = row.screenFace ? row.screenFace : "";
    entry.m_strPrinterFontCode = row.fontCode ? row.fontCode : "";
    entry.m_nCharsetKind = row.charset;
    entry.m_nPitchAndFamily = row.pitchAndFamily;
    entry.m_nCellHeight = row.cellHeight;
    entry.m_nCellWidth = row.cellWidth;
    entry.m_nGap = row.gap;
    entry.m_nStretchFlag = row.stretchFlag;
    entry.m_nWeight = row.weight;
    entry.m_nSizeKind = row.sizeKind;
    entry.m_nWidthLimit = row.xLimit;
    entry.m_nHeightLimit = row.yLimit;
    entry.m_nMinWidth = row.minWidth;
    entry.m_nMaxWidth = row.maxWidth;
    entry.m_nMinHeight = row.minHeight;
    entry.m_nMaxHeight = row.maxHeight;
    entry.m_nKind = FontKindDevice;
    if (row.charset == DeviceCharsetWestern)
        entry.AddCharset(ANSI_CHARSET, LoadResString(kStrWesternLanguage));
    else if (row.charset == DeviceCharsetSymbol)
        entry.AddCharset(SYMBOL_CHARSET, LoadResString(kStrSymbolScript));
    m_entries.push_back(entry);
}

int FontCatalog::AddDeviceFonts(int language, int xDpi, const std::string& makerWord)
{
    const PrinterLanguageFacts* facts = GetPrinterLanguageFacts();
    if (!facts)
        return 0;
    int count = 0;
    for (const DeviceFontRow& row : facts->ResidentFonts(language, xDpi)) {
        AddDeviceFont(row, makerWord.empty() ? nullptr : makerWord.c_str());
        ++count;
    }
    return count;
}

std::string DeviceFontFaceName(const DeviceFontRow& row, const char* makerWord)
{
    const std::string name = row.faceName;
    if (!makerWord)
        return name;
    const size_t blank = name.find(' ');
    if (blank == std::string::npos || blank < 1)
        return name;
    return makerWord + name.substr(blank);
}

namespace {
const PrinterLanguageFacts* g_languageFacts = nullptr;
}  // namespace

const PrinterLanguageFacts* SetPrinterLanguageFacts(const PrinterLanguageFacts* facts)
{
    std::swap(g_languageFacts, facts);
    return facts;
}

const PrinterLanguageFacts* GetPrinterLanguageFacts()
{
    return g_languageFacts;
}

void FontCatalog::RemoveDeviceFonts()
{
    std::erase_if(m_entries, [](const FontEntry& e) { return !e.IsTrueType(); });
}

int FontCatalog::FindFontIndex(const std::string& faceName) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].GetFaceName() == faceName)
            return static_cast<int>(i);
    }
    return -1;
}

FontEntry* FontCatalog::FindFont(const std::string& faceName) const
{
    return GetAt(FindFontIndex(faceName));
}

bool FontCatalog::CreateObjectFont(LOGFONT& out, const LOGFONT& templ, DeviceContext* dc, int zoom) const
{
    RegisterApplicationFonts();  // the label face names of the installed fonts
    out = templ;
    const int size = templ.lfHeight;
    const int stretch = templ.lfWidth;
    const FontResolution res = GetResolution();

    int w = 0;
    int h = 0;
    const FontEntry* entry = FindFont(templ.FaceName());
    if (!entry || entry->IsTrueType()) {
        h = MulDiv(size, zoom, 100);
    } else {
        out.SetFaceName(entry->m_strScreenFace);
        const CSize screen = entry->GetScreenFontSize(stretch, size, zoom, res);
        w = screen.cx;
        h = screen.cy;
        out.lfWeight = entry->m_nWeight;
        out.lfItalic = 0;
        out.lfUnderline = 0;
        out.lfStrikeOut = 0;
    }
    if (h <= 0)
        return false;

    const int dpiX = dc ? dc->GetDeviceCaps(LOGPIXELSX) : res.dpiX;
    const int dpiY = dc ? dc->GetDeviceCaps(LOGPIXELSY) : res.dpiY;
    // Heights with the vertical resolution, widths with the horizontal one.
    int64_t height = (int64_t(dpiY) * h) / 7200;
    int64_t width = std::llabs((int64_t(w) * dpiX) / 7200);
    // A text too small for one device unit still gets one, not the default size.
    height = std::max<int64_t>(1, std::llabs(height));
    out.lfHeight = -SaturateToInt(height);

    if (w == 0 || w < 0) {
        LOGFONT probe = out;
        probe.lfWidth = 0;
        const int average = ScreenFontMetrics(probe).tmAveCharWidth;
        if (w == 0) {
            width = 0;
            if (stretch != 10000 && stretch != 0) {
                width = std::llabs(int64_t(MulDiv(average, stretch, 10000)));
                if (width == 0 && average > 0)
                    width = 1;
            }
        } else {
            width = std::llabs(int64_t(MulDiv(-w, average, 10000)));
            if (width == 0 && average > 0)
                width = 1;
        }
    }
    // The device context takes the average character width as a positive value.
    out.lfWidth = SaturateToInt(width);
    return true;
}
