/*
 * Turns the installed fonts into Windows-style face reports and maps label face names to installed
 * families. EnumerateFontFaces takes paths from fontconfig, gets each face's data through
 * FaceFileCache (which calls ReadFontFile when its stored line is missing or stale), picks one
 * file per face name and expands it by charset in FaceReportsFor. The face list and the alias
 * table are process-wide statics filled on first use; RefreshFontFaces empties both. It also
 * raises a generation counter, as does registering an alias with Qt, and ScreenFontMetrics drops
 * its per-thread results when that counter has moved.
 */
#include "platform/fonts.h"

#include "platform/codepage.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Relaxed ordering is enough because the number guards no other data.
std::atomic<int> g_fontFilesOpened{0};
// Compared for inequality by ScreenFontMetrics, so what counts is that it changes, not its value.
std::atomic<int> g_fontSetupGeneration{0};

// The bit number runs across both range words. The script pointers refer to string literals, so
// reports can copy the pointer without owning it.
struct CodePageBit {
    int bit;  // 0-31 in range 1, 32-63 in range 2
    int charset;
    const char* script;
};

// The code pages Windows turns into charsets, in bit order.
constexpr CodePageBit kCodePageBits[] = {
    {0, ANSI_CHARSET, "Western"},
    {1, EASTEUROPE_CHARSET, "Central European"},
    {2, RUSSIAN_CHARSET, "Cyrillic"},
    {3, GREEK_CHARSET, "Greek"},
    {4, TURKISH_CHARSET, "Turkish"},
    {5, HEBREW_CHARSET, "Hebrew"},
    {6, ARABIC_CHARSET, "Arabic"},
    {7, BALTIC_CHARSET, "Baltic"},
    {8, VIETNAMESE_CHARSET, "Vietnamese"},
    {16, THAI_CHARSET, "Thai"},
    {17, SHIFTJIS_CHARSET, "Japanese"},
    {18, GB2312_CHARSET, "CHINESE_GB2312"},
    {19, HANGUL_CHARSET, "Hangul"},
    {20, CHINESEBIG5_CHARSET, "CHINESE_BIG5"},
    {21, JOHAB_CHARSET, "Hangul(Johab)"},
    {29, MAC_CHARSET, "Mac"},
    {31, SYMBOL_CHARSET, "Symbol"},
};

// Name strings in the font are big-endian, so each pair is joined high byte first: 0x04 0x10 gives
// U+0410. With an odd length the last byte is dropped, since i + 1 < length fails for it.
std::string Utf16BeToUtf8(const FT_Byte* bytes, FT_UInt length)
{
    std::u16string s;
    for (FT_UInt i = 0; i + 1 < length; i += 2)
        s.push_back(static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]));
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())).toStdString();
}

// The Windows family name (name id 1): US English first, then any Windows
// language, then FreeType's own family name.
std::string WindowsFamilyName(FT_Face face)
{
    // Holds the first non-empty Windows name of another language while the loop goes on looking
    // for US English.
    std::string any;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0)
            continue;
        if (name.platform_id != TT_PLATFORM_MICROSOFT || name.name_id != TT_NAME_ID_FONT_FAMILY)
            continue;
        // Utf16BeToUtf8 assumes two bytes per unit, so names under the other encoding ids are
        // passed over.
        if (name.encoding_id != TT_MS_ID_UNICODE_CS && name.encoding_id != TT_MS_ID_SYMBOL_CS)
            continue;
        std::string text = Utf16BeToUtf8(name.string, name.string_len);
        if (text.empty())
            continue;
        if (name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES)
            return text;
        if (any.empty())
            any = text;
    }
    if (!any.empty())
        return any;
    // FreeType may leave family_name null, and building a std::string from null is undefined,
    // hence the test.
    return face->family_name ? std::string(face->family_name) : std::string();
}

FT_Library FreeTypeLibrary()
{
    // The initializer runs once per process. A failed start is remembered as null and not tried
    // again, so callers must test for null.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0)
            lib = nullptr;
        return lib;
    }();
    return library;
}

// EnumerateFontFaces hands this vector out by reference; references to its elements end when
// RefreshFontFaces clears it.
std::vector<FontFaceReport>& FaceCache()
{
    static std::vector<FontFaceReport> cache;
    return cache;
}
// Kept apart from the vector, because an empty list can also be the valid result of a finished
// enumeration.
bool& FaceCacheBuilt()
{
    static bool built = false;
    return built;
}

// The faces registered under the names the labels use: the label name, the
// installed file of the regular face, and the families that may hold it.
struct AliasFace {
    const char* labelName;
    const char* files[2];
    const char* families[3];  // lower case
};
// The OCR-B row must stay first: RegisterApplicationFonts returns whether family[0] was found.
constexpr AliasFace kAliases[] = {
    {kOcrBFaceName, {"OCRB.otf", "OCRB.ttf"}, {"ocr b", "ocr-b", "ocrb"}},
    {kOcrAFaceName, {"OCRA.ttf", "OCRA.otf"}, {"ocra", "ocr a", "ocr-a"}},
};
constexpr size_t kAliasCount = sizeof(kAliases) / sizeof(kAliases[0]);

// One slot per row of kAliases. The family and path of a slot come from the same font; registered
// is the family last given to Qt for that label, which lets repeated registration do nothing.
struct AliasState {
    bool looked = false;
    std::string family[kAliasCount];  // fontconfig family of each alias ("" when missing)
    std::string path[kAliasCount];
    std::string registered[kAliasCount];
};
AliasState& Aliases()
{
    static AliasState state;
    return state;
}

// Scores each listed font against each alias: 2 for an expected file name, 1 for a family name
// alone, 0 for neither. The best score wins, so a variant of the family seen first is replaced
// once the regular file turns up.
void FindAliases()
{
    AliasState& s = Aliases();
    if (s.looked)
        return;
    // Set before the search, so a system without these fonts is not searched again until
    // RefreshFontFaces resets the state.
    s.looked = true;
    FcPattern* pattern = FcPatternCreate();
    // The empty pattern matches every font; the object set limits what is returned to the two
    // properties read below. Its argument list must end with a null pointer.
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FILE, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, os);
    int bestScore[kAliasCount] = {};
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            // Both strings belong to the font set, so they are copied into std::string before
            // FcFontSetDestroy.
            FcChar8* file = nullptr;
            FcChar8* family = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
                FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch)
                continue;
            const std::string fam = reinterpret_cast<const char*>(family);
            std::string lower = fam;
            // Taking the byte as unsigned char matters: tolower is undefined for the negative
            // values a plain char can hold in non-ASCII names.
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            const std::string path = reinterpret_cast<const char*>(file);
            // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path
            // is taken as the file name.
            const std::string base = path.substr(path.find_last_of('/') + 1);
            for (size_t a = 0; a < kAliasCount; ++a) {
                // The regular file of the face before its variants.
                int score = 0;
                for (const char* f : kAliases[a].files)
                    if (base == f)
                        score = 2;
                if (score == 0) {
                    for (const char* f : kAliases[a].families)
                        if (lower == f)
                            score = 1;
                }
                // Strictly greater, so among fonts of equal score the first one listed stays.
                if (score > bestScore[a]) {
                    bestScore[a] = score;
                    s.family[a] = fam;
                    s.path[a] = path;
                }
            }
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pattern);
}

// The index of a label face name among the aliases, -1 when it is none.
int AliasIndex(const std::string& faceName)
{
    for (size_t a = 0; a < kAliasCount; ++a)
        if (faceName == kAliases[a].labelName)
            return static_cast<int>(a);
    return -1;
}

// Prefers the upright, regular-weight file of a family.
int StyleRank(const FontFileInfo& info)
{
    // Lower is better: 0 regular, 1 bold, 2 italic, 3 bold italic. An upright bold file therefore
    // goes before a regular italic one.
    return (info.italic ? 2 : 0) + (info.bold ? 1 : 0);
}


// ---- The face cache ----
// What FreeType read from each font file, kept between runs in the user's
// cache folder, so that a start where no font changed opens no font file.
// One line per face: path, index, size and modification time (the key), then
// whether FreeType could read it and what it read; fields are separated by
// tabs. A line that does not parse is read again from the font.

constexpr const char* kFaceCacheHeader = "mervantix font faces 1";

// Two stamps are equal when both size and time agree; a change in either makes the cached face
// stale.
struct FileStamp {
    long long size = -1;
    long long mtimeNs = -1;
    bool operator==(const FileStamp&) const = default;
};

// Joins seconds and nanoseconds into one number: 5 s and 20 ns become 5000000020. Leaves out
// untouched when stat fails.
bool StampOf(const std::string& path, FileStamp& out)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    out.size = static_cast<long long>(st.st_size);
    out.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

// Failed reads are kept too, with readable false, so a file FreeType rejects is not opened at each
// start.
struct CachedFace {
    std::string path;
    int index = 0;
    FileStamp stamp;
    bool readable = false;
    FontFileInfo info;
};

// The index is part of the key because one collection file can hold several faces.
std::string FaceKey(const std::string& path, int index)
{
    return path + '\t' + std::to_string(index);
}

// A tab would shift the fields of a line and a line break would cut it in two, so such text is
// kept out of the cache.
bool Storable(const std::string& text)
{
    return text.find_first_of("\t\n\r") == std::string::npos;
}

// Writes 26 fields: path, index, size, time, readable, face name and 20 numbers. ParseCachedFace
// reads them by position, so a change of order or count must be made in both, and in the header
// line so that older files are discarded.
std::string FormatCachedFace(const CachedFace& c)
{
    const FontFileInfo& i = c.info;
    std::ostringstream o;
    o << c.path << '\t' << c.index << '\t' << c.stamp.size << '\t' << c.stamp.mtimeNs << '\t' << (c.readable ? 1 : 0)
      << '\t' << i.faceName;
    // Widening to long long makes the uint8_t PANOSE values print as digits; streamed directly
    // they would come out as characters.
    const long long numbers[] = {i.scalable, i.sfnt, i.cff, i.signedFont, i.symbolCmap, i.bold, i.italic,
                                 i.unitsPerEm, i.avgCharWidth, i.weightClass, i.winAscent, i.winDescent,
                                 i.lineGap, i.maxAdvance, i.panoseFamily, i.panoseSerif, i.panoseProportion,
                                 i.codePageRange1, i.codePageRange2, i.hasOs2};
    for (long long n : numbers)
        o << '\t' << n;
    return o.str();
}

// Accepts a field only if the whole of it is a decimal number within lo and hi: "12x" and an empty
// field are refused. out is written on success only.
bool ParseNumber(const std::string& field, long long lo, long long hi, long long& out)
{
    if (field.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it, so an older error would otherwise be
    // taken for one of this number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(field.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// The inverse of FormatCachedFace. A wrong field count, an empty path or one number out of range
// rejects the whole line, and key and out are filled only after all checks have passed.
bool ParseCachedFace(const std::string& line, std::string& key, CachedFace& out)
{
    std::vector<std::string> f;
    size_t start = 0;
    // Empty fields are kept, so the blank face name of an unreadable face still counts towards the
    // 26.
    for (;;) {
        const size_t tab = line.find('\t', start);
        f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    if (f.size() != 26 || f[0].empty())
        return false;
    // The largest int; -kInt - 1 below is the smallest. The limits match the target types, so the
    // casts further down lose nothing.
    constexpr long long kInt = 0x7FFFFFFF;
    long long v[24];
    // index, size, mtime, readable; face name at 5; then the 20 numbers.
    const long long lo[24] = {0, 0, LLONG_MIN, 0, 0, 0, 0, 0, 0, 0, 0, -kInt - 1, -kInt - 1, -kInt - 1,
                              -kInt - 1, -kInt - 1, -kInt - 1, -kInt - 1, 0, 0, 0, 0, 0, 0};
    const long long hi[24] = {kInt, LLONG_MAX, LLONG_MAX, 1, 1, 1, 1, 1, 1, 1, 1, kInt, kInt, kInt, kInt, kInt,
                              kInt, kInt, 255, 255, 255, 0xFFFFFFFFLL, 0xFFFFFFFFLL, 1};
    // k counts the numbers and field the columns. Column 5 is the face name and is stepped over: k
    // = 3 reads column 4, k = 4 column 6 and k = 23 column 25.
    for (int k = 0, field = 1; k < 24; ++k, ++field) {
        if (field == 5)
            ++field;
        if (!ParseNumber(f[size_t(field)], lo[k], hi[k], v[k]))
            return false;
    }
    key = FaceKey(f[0], int(v[0]));
    out = CachedFace();
    out.path = f[0];
    out.index = int(v[0]);
    out.stamp = {v[1], v[2]};
    out.readable = v[3] != 0;
    FontFileInfo& i = out.info;
    i.path = f[0];
    i.index = int(v[0]);
    i.faceName = f[5];
    i.scalable = v[4];
    i.sfnt = v[5];
    i.cff = v[6];
    i.signedFont = v[7];
    i.symbolCmap = v[8];
    i.bold = v[9];
    i.italic = v[10];
    i.unitsPerEm = int(v[11]);
    i.avgCharWidth = int(v[12]);
    i.weightClass = int(v[13]);
    i.winAscent = int(v[14]);
    i.winDescent = int(v[15]);
    i.lineGap = int(v[16]);
    i.maxAdvance = int(v[17]);
    i.panoseFamily = uint8_t(v[18]);
    i.panoseSerif = uint8_t(v[19]);
    i.panoseProportion = uint8_t(v[20]);
    i.codePageRange1 = uint32_t(v[21]);
    i.codePageRange2 = uint32_t(v[22]);
    i.hasOs2 = v[23];
    return true;
}

// Used in the order Load, Read for each wanted face, Save. Save drops the entries no Read asked
// for, so it must come after the last Read.
class FaceFileCache {
public:
    void Load(const std::string& file)
    {
        // Remembered even if the file cannot be opened, since Save creates it at this path.
        m_file = file;
        m_entries.clear();
        m_dirty = false;
        std::ifstream in(file, std::ios::binary);
        std::string line;
        // The first line must equal the header exactly; otherwise nothing is loaded and the file
        // is marked for rewriting.
        if (!in || !std::getline(in, line) || line != kFaceCacheHeader) {
            m_dirty = true;
            return;
        }
        while (std::getline(in, line)) {
            std::string key;
            CachedFace c;
            // A rejected line marks the cache dirty so that Save writes the file without it. For a
            // repeated key emplace keeps the first line.
            if (ParseCachedFace(line, key, c))
                m_entries.emplace(std::move(key), std::move(c));
            else
                m_dirty = true;
        }
    }

    // The face as FreeType reads it, from the cache while the file's size and
    // modification time are the ones recorded.
    bool Read(const std::string& path, int index, FontFileInfo& out)
    {
        const std::string key = FaceKey(path, index);
        FileStamp stamp;
        // When stat fails there is no stamp to compare or record, so the face is read directly and
        // not stored.
        const bool known = StampOf(path, stamp);
        if (known) {
            if (auto it = m_entries.find(key); it != m_entries.end() && it->second.stamp == stamp) {
                // Marked before the readable test, so that known failures also survive Save.
                m_used[key] = true;
                if (!it->second.readable)
                    return false;
                out = it->second.info;
                return true;
            }
        }
        CachedFace c;
        c.path = path;
        c.index = index;
        c.stamp = stamp;
        c.readable = ReadFontFile(path, index, c.info);
        // An unreadable face is stored with a blank name, so only its path has to fit the line
        // format. Assigning by key replaces a stale entry.
        if (known && Storable(path) && (!c.readable || Storable(c.info.faceName))) {
            if (!c.readable)
                c.info = FontFileInfo();
            m_entries[key] = c;
            m_used[key] = true;
            m_dirty = true;
        }
        if (c.readable)
            out = c.info;
        return c.readable;
    }

    // Writes the cache again when it changed, keeping only the faces asked
    // for in this run; a new file takes the place of the old one whole.
    void Save()
    {
        // An entry nobody asked for belongs to a font no longer listed or wanted; finding one
        // forces a rewrite that leaves it out.
        for (const auto& [key, entry] : m_entries)
            if (!m_used.count(key))
                m_dirty = true;
        if (!m_dirty || m_file.empty())
            return;
        const size_t slash = m_file.find_last_of('/');
        if (slash == std::string::npos)
            return;
        const std::string dir = m_file.substr(0, slash);
        // Creates each missing level in turn, as mkdir makes only one: for "/a/b" p stops at 2 and
        // 4, giving "/a" and "/a/b". The result is ignored because a level often exists already; a
        // real failure shows when the temporary file is opened.
        for (size_t p = 1; p <= dir.size(); ++p)
            if (p == dir.size() || dir[p] == '/')
                ::mkdir(dir.substr(0, p).c_str(), 0700);
        // The process id keeps two running copies from writing the same temporary file. It lies in
        // the target folder so that the rename stays within one file system.
        const std::string temp = m_file + "." + std::to_string(::getpid()) + ".tmp";
        {
            // The enclosing block closes the stream before the rename below.
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            if (!out)
                return;
            out << kFaceCacheHeader << '\n';
            for (const auto& [key, entry] : m_entries)
                if (m_used.count(key))
                    out << FormatCachedFace(entry) << '\n';
            // Pushes buffered data out so that an error such as a full disk shows in the stream
            // state before the old cache is replaced.
            out.flush();
            if (!out) {
                out.close();
                std::remove(temp.c_str());
                return;
            }
        }
        // Readers see either the old file or the complete new one. If the rename fails, the old
        // cache stays and the temporary file is removed.
        if (std::rename(temp.c_str(), m_file.c_str()) != 0)
            std::remove(temp.c_str());
        m_dirty = false;
    }

private:
    std::string m_file;
    std::unordered_map<std::string, CachedFace> m_entries;
    // Used as a set of the keys asked for; only the presence of a key is tested.
    std::unordered_map<std::string, bool> m_used;
    // True when the file on disk no longer matches what should be kept.
    bool m_dirty = false;
};

}  // namespace

// A relative XDG_CACHE_HOME is ignored and HOME is tried next. With an empty result Load finds
// nothing and Save returns early, so enumeration works without a stored cache.
std::string FontFaceCachePath()
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.cache";
    else
        return {};
    return base + "/mervantix/fontfaces";
}

// Gathers three fontconfig lists into one: font folders, configuration folders, configuration
// files. A list that could not be made is skipped.
std::vector<std::string> FontSetupFiles()
{
    std::vector<std::string> out;
    FcConfig* config = FcConfigGetCurrent();
    for (FcStrList* list :
         {FcConfigGetFontDirs(config), FcConfigGetConfigDirs(config), FcConfigGetConfigFiles(config)}) {
        if (!list)
            continue;
        // The string belongs to the list, so it is copied before FcStrListDone.
        while (FcChar8* path = FcStrListNext(list))
            out.emplace_back(reinterpret_cast<const char*>(path));
        FcStrListDone(list);
    }
    return out;
}

int FontSetupGeneration()
{
    return g_fontSetupGeneration.load(std::memory_order_acquire);
}

// The release half of this update pairs with the acquire load in FontSetupGeneration: a thread
// that sees the new number also sees the writes made before it.
void NoteFontSetupChanged()
{
    g_fontSetupGeneration.fetch_add(1, std::memory_order_acq_rel);
}

int FontFilesOpened()
{
    return g_fontFilesOpened.load(std::memory_order_relaxed);
}

// Fills out from the OS/2 table where there is one, and otherwise from hhea and FreeType's general
// face data. out stays untouched on failure, as it is reset only after the face has opened.
bool ReadFontFile(const std::string& path, int index, FontFileInfo& out)
{
    FT_Library lib = FreeTypeLibrary();
    if (!lib)
        return false;
    // Counted before the attempt, so files FreeType rejects are included.
    g_fontFilesOpened.fetch_add(1, std::memory_order_relaxed);
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), index, &face) != 0 || !face)
        return false;
    out = FontFileInfo();
    out.path = path;
    out.index = index;
    out.scalable = FT_IS_SCALABLE(face);
    out.sfnt = FT_IS_SFNT(face);
    out.unitsPerEm = face->units_per_EM;
    out.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    out.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    out.maxAdvance = face->max_advance_width;
    out.faceName = out.sfnt ? WindowsFamilyName(face) : (face->family_name ? face->family_name : "");
    if (out.sfnt) {
        FT_ULong length = 0;
        // With a null buffer and a length of 0 FreeType loads nothing and only stores the table's
        // size. length is input as well as output, so it is set back to 0 before each probe.
        out.cff = FT_Load_Sfnt_Table(face, TTAG_CFF, 0, nullptr, &length) == 0 && length > 0;
        length = 0;
        if (!out.cff)
            out.cff = FT_Load_Sfnt_Table(face, TTAG_CFF2, 0, nullptr, &length) == 0 && length > 0;
        length = 0;
        // The DSIG header alone takes 8 bytes, so a table with no signature in it does not count
        // as signed.
        out.signedFont = FT_Load_Sfnt_Table(face, TTAG_DSIG, 0, nullptr, &length) == 0 && length > 8;
        for (int i = 0; i < face->num_charmaps; ++i) {
            const FT_CharMap cm = face->charmaps[i];
            if (cm->platform_id == TT_PLATFORM_MICROSOFT && cm->encoding_id == TT_MS_ID_SYMBOL_CS)
                out.symbolCmap = true;
        }
        // FreeType marks a missing OS/2 table with version 0xFFFF, so the pointer alone does not
        // prove there is one.
        if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            os2 && os2->version != 0xFFFF) {
            out.hasOs2 = true;
            out.avgCharWidth = os2->xAvgCharWidth;
            out.weightClass = os2->usWeightClass;
            out.winAscent = os2->usWinAscent;
            out.winDescent = os2->usWinDescent;
            out.panoseFamily = os2->panose[0];
            out.panoseSerif = os2->panose[1];
            out.panoseProportion = os2->panose[3];
            // Version 0 of the table has no code-page ranges. They stay 0, and
            // CharsetsFromCodePages then falls back to a single charset.
            if (os2->version >= 1) {
                out.codePageRange1 = static_cast<uint32_t>(os2->ulCodePageRange1);
                out.codePageRange2 = static_cast<uint32_t>(os2->ulCodePageRange2);
            }
        }
        if (const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
            out.lineGap = hhea->Line_Gap;
            if (!out.hasOs2) {
                out.winAscent = hhea->Ascender;
                // hhea gives the descender as negative below the baseline, while winDescent is a
                // positive distance: -200 becomes 200.
                out.winDescent = -hhea->Descender;
            }
        }
    }
    // Also reached for fonts that are not sfnt. Weight is reduced to bold or normal, and the
    // average width is taken as half the widest advance: 1000 gives 500.
    if (!out.hasOs2) {
        out.weightClass = out.bold ? 700 : 400;
        out.avgCharWidth = face->max_advance_width / 2;
    }
    // The table pointers and names belong to the face, so everything needed has been copied by
    // now.
    FT_Done_Face(face);
    return true;
}

// Tests each table row against its range word. For example range1 = 0x5 has bits 0 and 2 set and
// gives Western and Cyrillic.
std::vector<CharsetReport> CharsetsFromCodePages(uint32_t range1, uint32_t range2, bool symbolCmap)
{
    std::vector<CharsetReport> out;
    for (const CodePageBit& b : kCodePageBits) {
        const uint32_t word = b.bit < 32 ? range1 : range2;
        if (word & (1u << (b.bit % 32)))
            out.push_back({b.charset, b.script});
    }
    // Mac does not count as a Windows charset. With only bit 29 set the result is the fallback
    // first and Mac second, so a face has at least one charset besides Mac.
    bool anyWindows = false;
    for (const CharsetReport& r : out)
        anyWindows |= r.charset != MAC_CHARSET;
    if (!anyWindows)
        out.insert(out.begin(), symbolCmap ? CharsetReport{SYMBOL_CHARSET, "Symbol"} : CharsetReport{ANSI_CHARSET, "Western"});
    return out;
}

const char* CharsetScriptName(int charset)
{
    for (const CodePageBit& b : kCodePageBits) {
        if (b.charset == charset)
            return b.script;
    }
    // OEM has no row in the bit table, so it is answered here.
    if (charset == OEM_CHARSET)
        return "OEM/DOS";
    return "";
}

// Both values are needed, because the proportion digit is read this way only for PANOSE family 2.
bool IsFixedPitch(const FontFileInfo& info)
{
    return info.panoseFamily == 2 && info.panoseProportion == 9;
}

uint8_t FontFamilyBits(const FontFileInfo& info)
{
    switch (info.panoseFamily) {
    case 2:  // Latin text
        // Tested before the serif style, so a monospaced face is FF_MODERN with or without serifs.
        // For the rest, serif 11 to 13 gives FF_SWISS, 2 to 10 or 14 and above FF_ROMAN, and 0 or
        // 1 no family.
        if (info.panoseProportion == 9)
            return 0x30;  // FF_MODERN
        if (info.panoseSerif >= 11 && info.panoseSerif <= 13)
            return 0x20;  // FF_SWISS
        return info.panoseSerif >= 2 ? 0x10 : 0x00;  // FF_ROMAN, or FF_DONTCARE
    case 3:
        return 0x40;  // FF_SCRIPT
    case 4:
        return 0x50;  // FF_DECORATIVE
    default:
        return 0x00;
    }
}

// Builds the metrics once and copies them for each charset, so the reports of a face differ only
// in charset and script.
std::vector<FontFaceReport> FaceReportsFor(const FontFileInfo& info, const std::string& faceName)
{
    std::vector<FontFaceReport> out;
    NEWTEXTMETRIC tm;
    tm.tmAscent = info.winAscent;
    tm.tmDescent = info.winDescent;
    tm.tmHeight = info.winAscent + info.winDescent;
    // The part of the cell beyond the em: ascent 1900 and descent 500 with an em of 2048 give
    // height 2400 and leading 352. It is held at 0 when the cell is smaller than the em.
    tm.tmInternalLeading = std::max(0, tm.tmHeight - info.unitsPerEm);
    tm.tmExternalLeading = std::max(0, info.lineGap);
    tm.tmAveCharWidth = info.avgCharWidth;
    tm.tmMaxCharWidth = info.maxAdvance;
    tm.tmWeight = info.weightClass;
    tm.tmItalic = info.italic ? 1 : 0;
    const bool fixed = IsFixedPitch(info);
    // TMPF_TRUETYPE | TMPF_VECTOR, and TMPF_FIXED_PITCH (which means variable pitch).
    tm.tmPitchAndFamily = static_cast<uint8_t>(FontFamilyBits(info) | 0x04 | 0x02 | (fixed ? 0 : 0x01));
    tm.ntmSizeEM = static_cast<unsigned>(std::max(0, info.unitsPerEm));
    tm.ntmCellHeight = static_cast<unsigned>(std::max(0, tm.tmHeight));
    tm.ntmAvgWidth = static_cast<unsigned>(std::max(0, info.avgCharWidth));
    if (info.italic)
        tm.ntmFlags |= NTM_ITALIC;
    if (info.bold)
        tm.ntmFlags |= NTM_BOLD;
    if (!info.italic && !info.bold)
        tm.ntmFlags |= NTM_REGULAR;
    // CFF outlines take precedence over a signature. A TrueType face without a signature gets
    // neither flag.
    if (info.cff)
        tm.ntmFlags |= NTM_PS_OPENTYPE;
    else if (info.signedFont)
        tm.ntmFlags |= NTM_TT_OPENTYPE;

    for (const CharsetReport& cs : CharsetsFromCodePages(info.codePageRange1, info.codePageRange2, info.symbolCmap)) {
        FontFaceReport r;
        r.logFont.lfHeight = static_cast<int32_t>(tm.tmHeight);
        r.logFont.lfWidth = tm.tmAveCharWidth;
        r.logFont.lfWeight = tm.tmWeight;
        r.logFont.lfItalic = tm.tmItalic;
        r.logFont.lfCharSet = static_cast<uint8_t>(cs.charset);
        r.logFont.lfOutPrecision = 3;   // OUT_STROKE_PRECIS, as enumerated TrueType faces report
        r.logFont.lfClipPrecision = 2;  // CLIP_STROKE_PRECIS
        r.logFont.lfQuality = 1;        // DRAFT_QUALITY
        r.logFont.lfPitchAndFamily = static_cast<uint8_t>(FontFamilyBits(info) | (fixed ? 1 : 2));
        r.logFont.SetFaceName(faceName);
        // The copy must come before tmCharSet is set, or it would overwrite the charset.
        r.metrics = tm;
        r.metrics.tmCharSet = static_cast<uint8_t>(cs.charset);
        r.fontType = TRUETYPE_FONTTYPE;
        r.script = cs.script;
        out.push_back(r);
    }
    return out;
}

// Returns the stored list when it is built. Otherwise it chooses one file per face name, adds the
// label aliases, saves the file cache and expands the faces in the order of the map.
const std::vector<FontFaceReport>& EnumerateFontFaces()
{
    if (FaceCacheBuilt())
        return FaceCache();
    FaceCacheBuilt() = true;
    std::vector<FontFaceReport>& cache = FaceCache();
    cache.clear();

    // Every outline font file fontconfig knows, grouped by Windows face name;
    // the upright regular file represents its face.
    std::map<std::string, FontFileInfo> faces;  // key: face name in the system code page
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    // Names and styles are not asked for, since those come from ReadFontFile by way of the cache.
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, os);
    FaceFileCache files;
    files.Load(FontFaceCachePath());
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            // The result is not checked: without an index in the pattern, index keeps its 0.
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
            FontFileInfo info;
            // The low 16 bits are the face's number in the file; the high bits select a named
            // instance of a variable font. 0x20001 therefore reads face 1, and all instances share
            // one cache entry.
            if (!files.Read(reinterpret_cast<const char*>(file), index & 0xFFFF, info))
                continue;
            // TrueType and OpenType faces only (no Type 1, no bitmap fonts).
            if (!info.sfnt || !info.scalable || info.faceName.empty())
                continue;
            const std::string name = Utf8ToCodePage(info.faceName);
            // A LOGFONT face name has 32 bytes with its terminator, hence the limit of 31.
            if (name.empty() || name.find('?') != std::string::npos || name.size() > 31)
                continue;
            auto it = faces.find(name);
            // The lower StyleRank wins, then the path that sorts first, so the choice between two
            // files does not depend on the order in which fontconfig lists them.
            if (it == faces.end() || StyleRank(info) < StyleRank(it->second) ||
                (StyleRank(info) == StyleRank(it->second) && info.path < it->second.path))
                faces[name] = info;
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pattern);

    // The application's faces under the names the labels use.
    FindAliases();
    // A face that is really installed under the label name is kept; the alias only fills a gap.
    // These reads must come before Save, which would otherwise drop their entries.
    for (size_t a = 0; a < kAliasCount; ++a) {
        const std::string& path = Aliases().path[a];
        FontFileInfo info;
        if (!path.empty() && !faces.count(kAliases[a].labelName) && files.Read(path, 0, info))
            faces[kAliases[a].labelName] = info;
    }
    files.Save();
    // The map key is passed as the face name, so an alias is reported under its label name and not
    // the one in the font.
    for (const auto& [name, info] : faces) {
        std::vector<FontFaceReport> reports = FaceReportsFor(info, name);
        cache.insert(cache.end(), reports.begin(), reports.end());
    }
    return cache;
}

// Rebuilds nothing but fontconfig's own font list; faces and aliases are looked up again at the
// next call that needs them. Clearing the alias state also forgets what was registered, so the
// next RegisterApplicationFonts passes the families to Qt again.
void RefreshFontFaces()
{
    FaceCacheBuilt() = false;
    FaceCache().clear();
    FcConfigBuildFonts(nullptr);
    Aliases() = AliasState();
    NoteFontSetupChanged();
}

bool RegisterApplicationFonts()
{
    FindAliases();
    AliasState& s = Aliases();
    // Without the application object the search still runs and decides the result; registration
    // waits for a later call.
    if (QGuiApplication::instance()) {
        for (size_t a = 0; a < kAliasCount; ++a) {
            // Skips a missing face and one already registered with this family, so repeated calls
            // leave the generation alone and kept metrics stay valid.
            if (s.family[a].empty() || s.registered[a] == s.family[a])
                continue;
            const QString name = QString::fromLatin1(kAliases[a].labelName);
            // insertSubstitution appends to the list, so an earlier family would stay ahead of the
            // new one if it were not removed.
            QFont::removeSubstitutions(name);
            QFont::insertSubstitution(name, QString::fromStdString(s.family[a]));
            s.registered[a] = s.family[a];
            NoteFontSetupChanged();
        }
    }
    return !s.family[0].empty();
}

std::string ApplicationFontFamily(const std::string& labelName)
{
    FindAliases();
    const int a = AliasIndex(labelName);
    return a < 0 ? std::string() : Aliases().family[a];
}

std::string OcrBFamily()
{
    return ApplicationFontFamily(kOcrBFaceName);
}

// The application's own aliases are answered first, as fontconfig does not know the label names.
// Other names are converted from the system code page to UTF-8 before matching.
std::string ResolveFontFamily(const std::string& faceName)
{
    if (const std::string own = ApplicationFontFamily(faceName); !own.empty())
        return own;
    const std::string utf8 = CodePageToUtf8(faceName);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
    // FcFontMatch expects both substitution steps to have been applied to the pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string family;
    if (match) {
        FcChar8* value = nullptr;
        // The string belongs to match and has to be copied before match is destroyed.
        if (FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
            family = reinterpret_cast<const char*>(value);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return family;
}

// Measures a font once per thread and keeps the result under LOGFONT and code page. Before the Qt
// application exists it returns a default TEXTMETRIC and keeps nothing.
TEXTMETRIC ScreenFontMetrics(const LOGFONT& font)
{
    TEXTMETRIC tm;
    if (!QGuiApplication::instance())
        return tm;
    // Must precede the generation check: it may register an alias and raise the counter, and the
    // substitution has to be in place before the font is measured.
    RegisterApplicationFonts();
    struct Kept {
        LOGFONT font;
        int codePage;
        TEXTMETRIC tm;
    };
    thread_local std::vector<Kept> kept;
    thread_local int generation = -1;
    // The list is searched linearly, so it is emptied as a whole once it holds more than 256
    // fonts. The counter starts at 0, so the initial -1 differs on a thread's first call.
    if (generation != FontSetupGeneration() || kept.size() > 256) {
        kept.clear();
        generation = FontSetupGeneration();
    }
    // Part of the key because the face name in a LOGFONT is in the system code page: the same
    // bytes can name another font after a change.
    const int codePage = GetSystemCodePage();
    for (const Kept& k : kept)
        if (k.codePage == codePage && k.font == font)
            return k.tm;
    // Nothing is drawn here; the single pixel gives the context a device to measure on at 96 dpi.
    static QImage screen(1, 1, QImage::Format_RGB32);
    DeviceContext dc(&screen, 96, 96);
    dc.SelectFont(font);
    tm = dc.GetTextMetrics();
    kept.push_back({font, codePage, tm});
    return tm;
}
