// The installed faces as the program sees them: fontconfig lists the font
// files, FreeType reads their names and OS/2 metrics, and each TrueType or
// OpenType face is reported once per Windows character set its code-page
// ranges claim, the way the Windows font enumeration reports faces.
//
// OCR-B (Debian fonts-ocr-b) is registered with the application under the
// face name the labels use, "OCR-B-10 BT": it is enumerated under that name
// and Qt draws it for that name. OCR-A (fonts-ocr-a), the screen face of the
// printers' OCR-A fonts, is registered the same way as "OCR-A BT".
#pragma once

#include "platform/dc.h"

#include <cstdint>
#include <string>
#include <vector>

// ---- Windows character sets ----
enum : int {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SYMBOL_CHARSET = 2,
    MAC_CHARSET = 77,
    SHIFTJIS_CHARSET = 128,
    HANGUL_CHARSET = 129,
    JOHAB_CHARSET = 130,
    GB2312_CHARSET = 134,
    CHINESEBIG5_CHARSET = 136,
    GREEK_CHARSET = 161,
    TURKISH_CHARSET = 162,
    VIETNAMESE_CHARSET = 163,
    HEBREW_CHARSET = 177,
    ARABIC_CHARSET = 178,
    BALTIC_CHARSET = 186,
    RUSSIAN_CHARSET = 204,
    THAI_CHARSET = 222,
    EASTEUROPE_CHARSET = 238,
    OEM_CHARSET = 255,
};

// Font types of an enumerated face and the flags of its NEWTEXTMETRIC.
enum : uint32_t { RASTER_FONTTYPE = 1, DEVICE_FONTTYPE = 2, TRUETYPE_FONTTYPE = 4 };
enum : uint32_t {
    NTM_ITALIC = 0x1,
    NTM_BOLD = 0x20,
    NTM_REGULAR = 0x40,
    NTM_PS_OPENTYPE = 0x20000,  // OpenType with PostScript (CFF) outlines
    NTM_TT_OPENTYPE = 0x40000,  // OpenType with TrueType outlines (signed)
};

// The text metrics of an enumerated face, in font design units at the em
// size ntmSizeEM (as Windows reports them for TrueType faces).
struct NEWTEXTMETRIC {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;  // OS/2 xAvgCharWidth
    int tmMaxCharWidth = 0;
    int tmWeight = 400;
    uint8_t tmItalic = 0;
    uint8_t tmPitchAndFamily = 0;
    uint8_t tmCharSet = 0;
    uint32_t ntmFlags = 0;
    unsigned ntmSizeEM = 0;
    unsigned ntmCellHeight = 0;
    unsigned ntmAvgWidth = 0;
    bool operator==(const NEWTEXTMETRIC&) const = default;
};

// One report of the enumeration: a face in one character set.
struct FontFaceReport {
    LOGFONT logFont;        // face name (system code page), charset, weight, pitch and family
    NEWTEXTMETRIC metrics;
    uint32_t fontType = TRUETYPE_FONTTYPE;
    std::string script;     // the Windows name of the charset's script ("Western", ...)
};

// What FreeType reads from one font file.
struct FontFileInfo {
    std::string path;
    int index = 0;
    std::string faceName;   // the Windows family name (name 1), UTF-8
    bool scalable = false;
    bool sfnt = false;      // TrueType or OpenType container
    bool cff = false;       // PostScript outlines
    bool signedFont = false;  // has a DSIG table
    bool symbolCmap = false;  // a Windows symbol cmap (3, 0)
    bool bold = false;
    bool italic = false;
    int unitsPerEm = 0;
    int avgCharWidth = 0;   // OS/2 xAvgCharWidth, design units
    int weightClass = 400;
    int winAscent = 0;
    int winDescent = 0;
    int lineGap = 0;        // hhea line gap
    int maxAdvance = 0;
    uint8_t panoseFamily = 0;
    uint8_t panoseSerif = 0;
    uint8_t panoseProportion = 0;
    uint32_t codePageRange1 = 0;
    uint32_t codePageRange2 = 0;
    bool hasOs2 = false;
};

// Reads one face of a font file; false when FreeType cannot open it.
bool ReadFontFile(const std::string& path, int index, FontFileInfo& out);

// The charsets that OS/2 code-page ranges claim, in bit order, each with its
// script name (Mac included as MAC_CHARSET; ranges without any known bit give
// SYMBOL_CHARSET for a symbol cmap, else ANSI_CHARSET).
struct CharsetReport {
    int charset;
    const char* script;
};
std::vector<CharsetReport> CharsetsFromCodePages(uint32_t range1, uint32_t range2, bool symbolCmap);
// The script name Windows gives a charset; "" for an unknown one.
const char* CharsetScriptName(int charset);

// The family bits (FF_*) of a face from its PANOSE classification, and
// whether it is fixed-pitch.
uint8_t FontFamilyBits(const FontFileInfo& info);
bool IsFixedPitch(const FontFileInfo& info);

// The reports of one face file (one per charset) under a face name. The
// LOGFONT carries the family and FIXED_PITCH/VARIABLE_PITCH, the metrics
// GDI's TMPF_ bits (TrueType, vector, and 1 for a variable pitch).
std::vector<FontFaceReport> FaceReportsFor(const FontFileInfo& info, const std::string& faceName);

// Every TrueType and OpenType face of the system, one report per face and
// charset, faces in byte order of their names (the OCR-B alias included).
// Built once per process; RefreshFontFaces builds it again. The files come
// from fontconfig's cache and what FreeType reads from each from the file
// FontFaceCachePath() names, by path, face index, size and modification
// time: only a font that changed (or is new) is opened.
const std::vector<FontFaceReport>& EnumerateFontFaces();
void RefreshFontFaces();
// $XDG_CACHE_HOME/mervantix/fontfaces ("" without a home folder).
std::string FontFaceCachePath();
// The folders fontconfig takes fonts from and the configuration files and
// folders it read: a cache of drawn text compares their modification times
// to see that the fonts may have changed.
std::vector<std::string> FontSetupFiles();
// How many times a font file has been opened with FreeType in this process.
int FontFilesOpened();

// ---- The application's own faces ----
constexpr const char* kOcrBFaceName = "OCR-B-10 BT";
constexpr const char* kOcrAFaceName = "OCR-A BT";
// Registers the label face names of the installed OCR faces with Qt (each
// once; call with the application created). False when no OCR-B face is installed.
bool RegisterApplicationFonts();
// The installed family that draws a label face name ("" when it is none of
// the application's faces or the face is not installed).
std::string ApplicationFontFamily(const std::string& labelName);
// The installed family that draws OCR-B ("" when none).
std::string OcrBFamily();
// The fontconfig family that draws a face name (its own when installed,
// otherwise the substitute fontconfig chooses, e.g. Liberation Sans for Arial).
std::string ResolveFontFamily(const std::string& faceName);

// ---- Metrics of a logical font in device units ----
// What a screen context reports for a LOGFONT in device pixels: the average
// character width (OS/2 xAvgCharWidth scaled to the em, as GDI reports it),
// height, ascent and descent. Kept per thread and font while the font setup
// stays the same.
TEXTMETRIC ScreenFontMetrics(const LOGFONT& font);
