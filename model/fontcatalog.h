// The fonts a label may use: the TrueType and OpenType faces of the system
// and the fonts resident in the label's printer, with the size rules of the
// resident fonts. Every document owns one catalogue; text objects, the
// human-readable text of barcodes, the printer drivers, the format bar and
// the font page look faces up in it.
//
// Units: a font size is in hundredths of a point (900 = 9 pt) unless tenths
// are named; a width stretch is in hundredths of a percent (10000 = 100 %,
// 0 = natural width); printer dots are at the label's resolution (heights
// with the vertical, widths with the horizontal dots per inch).
#pragma once

#include "model/language_facts.h"
#include "platform/dc.h"
#include "platform/fonts.h"
#include "platform/geometry.h"

#include <string>
#include <vector>

class CMXDoc;

// FontEntry::m_nKind.
enum FontKind : int {
    FontKindTrueType = 0,
    FontKindDevice = 1,  // resident in the label's printer
    FontKindOpenType = 2,
    FontKindOther = 3,   // listed by the name combo's filter 3 only; nothing creates it
};

// How a resident font scales (0 for TrueType entries).
enum DeviceFontSizeKind : int {
    DeviceFontSizeNone = 0,
    DeviceFontSizeCell = 1,      // whole multiples of the base cell
    DeviceFontSizeCell2 = 2,     // the same
    DeviceFontSizeRanged = 3,    // any height within the row's range; 16 offered point sizes
    DeviceFontSizeTable10 = 4,   // 10 point sizes and their multiples 2..24
    DeviceFontSizeTable6 = 5,    // 6 point sizes and their multiples
    DeviceFontSizeTable8 = 6,    // 8 point sizes and their multiples
};

// Resident-font charset kinds of a device-font row.
enum : int { DeviceCharsetWestern = 0, DeviceCharsetSymbol = 2 };

// The label resolution the size rules work at.
struct FontResolution {
    int dpiX = 600;
    int dpiY = 600;
};
// The resolution of the document's label format (600 x 600 without a
// document; values that are not positive count as 600).
FontResolution FontResolutionOf(const CMXDoc* doc);

// The list a size combo shows; the GUI fills its widget through it.
class FontSizeList {
public:
    virtual ~FontSizeList() = default;
    // Inserts the text at the position (0, 1, 2 ... in order).
    virtual void InsertString(int index, const std::string& text) = 0;
};

// One charset of a face.
class FontCharsetEntry {
public:
    FontCharsetEntry() = default;
    FontCharsetEntry(int charset, std::string script) : m_nCharset(charset), m_strScript(std::move(script)) {}
    virtual ~FontCharsetEntry() = default;
    std::string GetScriptName() const { return m_strScript; }
    int GetCharset() const { return m_nCharset; }

    int m_nCharset = 0;
    std::string m_strScript;
};

class FontEntry {
public:
    FontEntry() = default;
    virtual ~FontEntry() = default;
    FontEntry(const FontEntry& other) { CopyFrom(other); }
    FontEntry& operator=(const FontEntry& other)
    {
        CopyFrom(other);
        return *this;
    }

    // The LOGFONT face for TrueType/OpenType, the printer font name for a
    // resident font, "" otherwise.
    std::string GetFaceName() const;
    bool IsTrueType() const { return m_nKind == FontKindTrueType || m_nKind == FontKindOpenType; }
    bool IsDeviceFont() const { return m_nKind == FontKindDevice; }

    int GetCharsetCount() const { return static_cast<int>(m_charsets.size()); }
    // The entry at the index (an empty entry out of range).
    FontCharsetEntry GetCharsetEntry(int index) const;
    // The script of the first entry with the charset; "" when none.
    std::string GetCharsetName(int charset) const;
    // The charset of the first entry with the script; DEFAULT_CHARSET when none.
    int FindCharset(const std::string& script) const;
    void AddCharset(int charset, const std::string& script);
    void CopyFrom(const FontEntry& other);

    // ---- Size rules of resident fonts ----
    // Inserts the offered sizes into the list; returns the size kind.
    int FillSizeCombo(FontSizeList& list, const CMXDoc* doc) const;
    int FillSizeCombo(FontSizeList& list, const FontResolution& res) const;
    // The offered sizes as FillSizeCombo writes them.
    std::vector<std::string> OfferedSizes(const FontResolution& res) const;
    // The nearest printable size (1/100 pt) of a size in tenths of a point;
    // `index` (when given) receives the offered size's list index or -1.
    int NearestSizeTenths(int tenths, const CMXDoc* doc, int* index = nullptr) const;
    int NearestSizeTenths(int tenths, const FontResolution& res, int* index = nullptr) const;
    // The nearest printable size (1/100 pt) of a size in 1/100 pt.
    int NearestSize(int size, const CMXDoc* doc) const;
    int NearestSize(int size, const FontResolution& res) const;
    // The character cell (width, height) in dots of a stretch and size.
    CSize GetDeviceCellSize(int stretch, int size, const CMXDoc* doc) const;
    CSize GetDeviceCellSize(int stretch, int size, const FontResolution& res) const;
    // The extent in dots of a text (bytes) in the resident font.
    CSize GetDeviceTextExtent(int stretch, int size, const std::string& text, const CMXDoc* doc) const;
    CSize GetDeviceTextExtent(int stretch, int size, const std::string& text, const FontResolution& res) const;
    // The next stretch the printer can realise (direction > 0 up, < 0 down, 0 nearest).
    int StepWidthStretch(int size, int stretch, const CMXDoc* doc, int direction) const;
    int StepWidthStretch(int size, int stretch, const FontResolution& res, int direction) const;
    // The size (w, h) of the screen face that shows the font at a zoom percent.
    CSize GetScreenFontSize(int stretch, int size, int zoom, const CMXDoc* doc) const;
    CSize GetScreenFontSize(int stretch, int size, int zoom, const FontResolution& res) const;

    // ---- Fields ----
    LOGFONT m_logFont;            // the face as enumerated; zero for resident fonts
    NEWTEXTMETRIC m_textMetric;   // metrics of the enumerated face
    std::string m_strPrinterFontName;  // resident: the name shown and looked up
    std::string m_strScreenFace;       // resident: the face that shows it on screen
    std::string m_strPrinterFontCode;  // resident: the printer's name of the font
    uint8_t m_nCharsetKind = 0;        // resident: 0 Western, 2 Symbol
    uint8_t m_nPitchAndFamily = 0;     // resident: of the screen face
    int m_nCellHeight = 0;             // resident: base cell in dots
    int m_nCellWidth = 0;
    int m_nGap = 0;                    // dots between characters at magnification 1
    int m_nStretchFlag = 0;            // the width stretch may be changed
    int m_nWeight = 0;                 // of the screen face
    int m_nSizeKind = DeviceFontSizeNone;
    int m_nWidthLimit = 0;             // kinds 1/2: largest width magnification
    int m_nHeightLimit = 0;            // kinds 1/2: largest height magnification
    int m_nMinWidth = 0, m_nMaxWidth = 0;    // kind 3: width range in dots
    int m_nMinHeight = 0, m_nMaxHeight = 0;  // kind 3: height range in dots
    int m_nKind = FontKindTrueType;
    std::vector<FontCharsetEntry> m_charsets;
};

class FontCatalog {
public:
    FontCatalog() = default;
    virtual ~FontCatalog();
    FontCatalog(const FontCatalog&) = delete;
    FontCatalog& operator=(const FontCatalog&) = delete;

    void SetDocument(CMXDoc* doc) { m_pDoc = doc; }
    CMXDoc* GetDocument() const { return m_pDoc; }
    // The label resolution of the document; without a document the one set
    // here (600 x 600 unless set).
    FontResolution GetResolution() const;
    void SetResolution(const FontResolution& res) { m_resolution = res; }

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // The entry at the index; null out of range.
    FontEntry* GetAt(int index) const;

    // ---- Filling ----
    // Drops every entry, then lists the TrueType and OpenType faces (those of
    // the context, which here are the system's, or of the screen for null).
    void EnumerateFonts(DeviceContext* dc = nullptr);
    // Adds the given enumeration reports in order.
    void EnumerateFaces(const std::vector<FontFaceReport>& reports);
    // One enumeration report: TrueType or PS-OpenType faces only; Mac-charset
    // reports and reports without a script are ignored; a known face gains the
    // charset, a new one is appended.
    void AddEnumeratedFace(const FontFaceReport& report);
    // Appends a resident font built from a device-font row; a non-empty maker
    // word replaces the name's first word when the name holds a blank after
    // its first character.
    void AddDeviceFont(const DeviceFontRow& row, const char* makerWord);
    // The resident fonts of a printer of this language and x resolution, in
    // table order. Returns how many were added.
    int AddDeviceFonts(int language, int xDpi, const std::string& makerWord);
    // Deletes every entry that is not TrueType/OpenType, keeping the order.
    void RemoveDeviceFonts();
    void RemoveAll();

    // ---- Look-up ----
    FontEntry* FindFont(const std::string& faceName) const;
    int FindFontIndex(const std::string& faceName) const;

    // ---- Fonts for drawing ----
    // The device font of a text: `templ` carries the face, style bits and
    // charset, the size in 1/100 pt in lfHeight and the width stretch in
    // lfWidth. With a context the result is in its device units at the zoom
    // percent; without one in printer dots at the label resolution. The
    // result's lfHeight is the negative character height, its lfWidth the
    // average character width (0: natural). False when no font results.
    bool CreateObjectFont(LOGFONT& out, const LOGFONT& templ, DeviceContext* dc, int zoom) const;

    CMXDoc* m_pDoc = nullptr;  // the owning document; not owned

private:
    std::vector<FontEntry> m_entries;
    FontResolution m_resolution;  // used without a document
};

// The string ids of the resident fonts' script names.
constexpr unsigned kStrWesternLanguage = 14005;  // "Western Language"
constexpr unsigned kStrSymbolScript = 14006;     // "Symbol"
