// Office Open XML workbooks (.xlsx, .xlsm): the zip archive through minizip,
// its parts through pugixml.
#include "platform/sheets/excel_reader.h"

#include "platform/codepage.h"

#include <minizip/unzip.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace {

// The local part of an element or attribute name ("x:row" -> "row").
const char* Local(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool Is(const pugi::xml_node& n, const char* local) { return std::strcmp(Local(n.name()), local) == 0; }

pugi::xml_node Child(const pugi::xml_node& n, const char* local)
{
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && Is(c, local))
            return c;
    return {};
}

const char* Attr(const pugi::xml_node& n, const char* local)
{
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (std::strcmp(Local(a.name()), local) == 0)
            return a.value();
    return "";
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "_xHHHH_" escapes of OOXML strings.
std::string Unescape(const std::string& s)
{
    if (s.find("_x") == std::string::npos)
        return s;
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_' &&
            std::all_of(s.begin() + std::ptrdiff_t(i) + 2, s.begin() + std::ptrdiff_t(i) + 6,
                        [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
            const unsigned cp = unsigned(std::stoul(s.substr(i + 2, 4), nullptr, 16));
            if (cp < 0x80) {
                out += char(cp);
            } else if (cp < 0x800) {
                out += char(0xC0 | (cp >> 6));
                out += char(0x80 | (cp & 0x3F));
            } else {
                out += char(0xE0 | (cp >> 12));
                out += char(0x80 | ((cp >> 6) & 0x3F));
                out += char(0x80 | (cp & 0x3F));
            }
            i += 7;
        } else {
            out += s[i++];
        }
    }
    return out;
}

// The text of a string item: its <t> and the <t> of its runs, phonetic runs left out.
std::string ItemText(const pugi::xml_node& si)
{
    std::string out;
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
        if (Is(c, "t"))
            out += c.text().get();
        else if (Is(c, "r"))
            out += Child(c, "t").text().get();
    }
    return Unescape(out);
}

struct Archive {
    unzFile zip = nullptr;
    long long budget = CExcelReader::kMaxTotalSize;
    std::map<std::string, std::string> names;  // lower-case path -> stored path
    ~Archive()
    {
        if (zip)
            unzClose(zip);
    }
};

// Reads one part, capped; false with the reason.
bool ReadPart(Archive& a, const std::string& path, std::string& out, std::string& error)
{
    out.clear();
    auto it = a.names.find(Lower(path));
    if (it == a.names.end()) {
        error = "The workbook has no part \"" + path + "\".";
        return false;
    }
    if (unzLocateFile(a.zip, it->second.c_str(), 1) != UNZ_OK || unzOpenCurrentFile(a.zip) != UNZ_OK) {
        error = "The workbook's part \"" + path + "\" cannot be read.";
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const int n = unzReadCurrentFile(a.zip, buffer, sizeof buffer);
        if (n < 0) {
            error = "The workbook's part \"" + path + "\" is damaged.";
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if ((long long)out.size() + n > CExcelReader::kMaxEntrySize || a.budget - n < 0) {
            error = "The workbook's part \"" + path + "\" unpacks to more than the reader accepts.";
            ok = false;
            break;
        }
        a.budget -= n;
        out.append(buffer, size_t(n));
    }
    // Also checks the part's CRC.
    if (unzCloseCurrentFile(a.zip) != UNZ_OK && ok) {
        error = "The workbook's part \"" + path + "\" is damaged.";
        ok = false;
    }
    return ok;
}

bool ParsePart(Archive& a, const std::string& path, pugi::xml_document& doc, std::string& error)
{
    std::string bytes;
    if (!ReadPart(a, path, bytes, error))
        return false;
    const pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!r) {
        error = "The workbook's part \"" + path + "\" is not well-formed XML.";
        return false;
    }
    return true;
}

// The path a relationship target names, from the folder of its source part.
std::string ResolveTarget(const std::string& folder, const std::string& target)
{
    std::string path = target.size() && target[0] == '/' ? target.substr(1) : folder + target;
    // Fold "x/../".
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t slash = path.find('/', at);
        const std::string p = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (p == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!p.empty() && p != ".") {
            parts.push_back(p);
        }
        if (slash == std::string::npos)
            break;
        at = slash + 1;
    }
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

// "C3" -> column 3, row 3 (from 1); false when it is not a cell reference.
bool ParseRef(const char* ref, int& column, int& row)
{
    column = row = 0;
    const char* p = ref;
    while (std::isalpha(static_cast<unsigned char>(*p))) {
        column = column * 26 + (std::toupper(static_cast<unsigned char>(*p)) - 'A' + 1);
        if (column > CExcelReader::kMaxColumns)
            return false;
        ++p;
    }
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        row = row * 10 + (*p - '0');
        if (row > CExcelReader::kMaxRows)
            return false;
        ++p;
    }
    return column > 0 && row > 0 && *p == 0;
}

// Whether a number format shows a date, a time or both.
enum class FormatKind { Number, Date, DateTime, Time };

FormatKind KindOfCode(const std::string& code)
{
    // The first section, without quoted text, escapes and bracketed parts
    // (colours, conditions, locales; [h] and the like count as time).
    bool date = false, time = false;
    bool inQuote = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (inQuote) {
            if (c == '"')
                inQuote = false;
            continue;
        }
        if (c == '"') {
            inQuote = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == ';') {
            break;
        } else if (c == '[') {
            const size_t end = code.find(']', i);
            const std::string inside = Lower(code.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            if (!inside.empty() && (inside[0] == 'h' || inside[0] == 'm' || inside[0] == 's') &&
                inside.find_first_not_of("hms") == std::string::npos)
                time = true;
            if (end == std::string::npos)
                break;
            i = end;
        } else {
            const char l = char(std::tolower(static_cast<unsigned char>(c)));
            if (l == 'y' || l == 'd' || l == 'e')
                date = true;
            else if (l == 'h' || l == 's')
                time = true;
            else if (l == 'm')
                date = date || !time;  // minutes after hours, else months
        }
    }
    if (date && time)
        return FormatKind::DateTime;
    if (date)
        return FormatKind::Date;
    if (time)
        return FormatKind::Time;
    return FormatKind::Number;
}

FormatKind KindOfBuiltIn(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return FormatKind::Date;
    if (id == 22)
        return FormatKind::DateTime;
    if ((id >= 18 && id <= 21) || id == 32 || id == 33 || (id >= 45 && id <= 47))
        return FormatKind::Time;
    return FormatKind::Number;
}

}  // namespace

bool CExcelReader::OpenXlsx(std::vector<ExcelSheetEntry>& sheets)
{
    Archive a;
    a.zip = unzOpen(m_strPath.c_str());
    if (!a.zip) {
        m_strError = "The workbook is not a readable zip archive (damaged or truncated).";
        return false;
    }
    {
        unz_global_info64 info{};
        if (unzGetGlobalInfo64(a.zip, &info) != UNZ_OK || info.number_entry > 10000) {
            m_strError = "The workbook holds more parts than the reader accepts.";
            return false;
        }
        for (int r = unzGoToFirstFile(a.zip); r == UNZ_OK; r = unzGoToNextFile(a.zip)) {
            char name[1024];
            unz_file_info64 fi{};
            if (unzGetCurrentFileInfo64(a.zip, &fi, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
                break;
            if ((long long)fi.uncompressed_size > kMaxEntrySize) {
                m_strError = std::string("The workbook's part \"") + name + "\" is larger than the reader accepts.";
                return false;
            }
            a.names[Lower(name)] = name;
        }
    }
    std::string& error = m_strError;

    // The workbook part, from the package relationships.
    std::string workbookPath = "xl/workbook.xml";
    {
        pugi::xml_document rels;
        if (a.names.count("_rels/.rels") && ParsePart(a, "_rels/.rels", rels, error)) {
            for (pugi::xml_node r = rels.first_child().first_child(); r; r = r.next_sibling())
                if (EndsWith(Attr(r, "Type"), "/relationships/officeDocument"))
                    workbookPath = ResolveTarget("", Attr(r, "Target"));
        }
    }
    const size_t slash = workbookPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : workbookPath.substr(0, slash + 1);
    const std::string relsPath = folder + "_rels/" + workbookPath.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";

    pugi::xml_document workbook, rels;
    if (!ParsePart(a, workbookPath, workbook, error) || !ParsePart(a, relsPath, rels, error))
        return false;
    struct Rel {
        std::string type, target;
    };
    std::map<std::string, Rel> relations;
    std::string sharedPath, stylesPath;
    for (pugi::xml_node r = rels.first_child().first_child(); r; r = r.next_sibling()) {
        Rel rel{Attr(r, "Type"), ResolveTarget(folder, Attr(r, "Target"))};
        if (EndsWith(rel.type, "/sharedStrings"))
            sharedPath = rel.target;
        if (EndsWith(rel.type, "/styles"))
            stylesPath = rel.target;
        relations[Attr(r, "Id")] = rel;
    }
    const pugi::xml_node wb = workbook.first_child();
    const bool date1904 = [&] {
        const std::string v = Attr(Child(wb, "workbookPr"), "date1904");
        return v == "1" || v == "true";
    }();

    std::vector<std::string> shared;
    if (!sharedPath.empty() && a.names.count(Lower(sharedPath))) {
        pugi::xml_document sst;
        if (!ParsePart(a, sharedPath, sst, error))
            return false;
        for (pugi::xml_node si = sst.first_child().first_child(); si; si = si.next_sibling())
            if (Is(si, "si"))
                shared.push_back(ItemText(si));
    }
    // Style index -> what its number format shows.
    std::vector<FormatKind> styleKinds;
    if (!stylesPath.empty() && a.names.count(Lower(stylesPath))) {
        pugi::xml_document styles;
        if (!ParsePart(a, stylesPath, styles, error))
            return false;
        const pugi::xml_node ss = styles.first_child();
        std::map<int, FormatKind> custom;
        for (pugi::xml_node f = Child(Child(ss, "numFmts"), "numFmt"); f; f = f.next_sibling())
            if (Is(f, "numFmt"))
                custom[std::atoi(Attr(f, "numFmtId"))] = KindOfCode(Attr(f, "formatCode"));
        for (pugi::xml_node x = Child(Child(ss, "cellXfs"), "xf"); x; x = x.next_sibling()) {
            if (!Is(x, "xf"))
                continue;
            const int id = std::atoi(Attr(x, "numFmtId"));
            auto it = custom.find(id);
            styleKinds.push_back(it != custom.end() ? it->second : KindOfBuiltIn(id));
        }
    }

    long long totalCells = 0;
    for (pugi::xml_node s = Child(Child(wb, "sheets"), "sheet"); s; s = s.next_sibling()) {
        if (!Is(s, "sheet"))
            continue;
        auto it = relations.find(Attr(s, "id"));
        if (it == relations.end())
            continue;
        // Chart sheets, dialog and macro sheets hold no cells of a table.
        const std::string& type = it->second.type;
        if (!EndsWith(type, "/worksheet"))
            continue;
        pugi::xml_document sheetDoc;
        if (!ParsePart(a, it->second.target, sheetDoc, error))
            return false;
        ExcelSheetEntry entry;
        entry.name = Utf8ToCodePage(Attr(s, "name"));
        struct Raw {
            int row, column;
            std::string text;
        };
        std::vector<Raw> raw;
        int minRow = kMaxRows + 1, maxRow = 0, minColumn = kMaxColumns + 1, maxColumn = 0;
        const pugi::xml_node data = Child(sheetDoc.first_child(), "sheetData");
        int rowNumber = 0;
        for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
            if (!Is(r, "row"))
                continue;
            const char* rAttr = Attr(r, "r");
            rowNumber = *rAttr ? std::atoi(rAttr) : rowNumber + 1;
            if (rowNumber < 1 || rowNumber > kMaxRows) {
                error = "The sheet \"" + entry.name + "\" has more rows than the reader accepts.";
                return false;
            }
            int columnNumber = 0;
            for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
                if (!Is(c, "c"))
                    continue;
                int column = columnNumber + 1, row = rowNumber;
                const char* ref = Attr(c, "r");
                if (*ref && !ParseRef(ref, column, row)) {
                    error = "The sheet \"" + entry.name + "\" has a cell beyond the rows or columns the reader accepts.";
                    return false;
                }
                columnNumber = column;
                const std::string t = Attr(c, "t");
                const pugi::xml_node v = Child(c, "v");
                std::string text;
                bool holds = true;
                if (t == "inlineStr") {
                    const pugi::xml_node is = Child(c, "is");
                    holds = bool(is);
                    text = ItemText(is);
                } else if (!v) {
                    holds = false;
                } else if (t == "s") {
                    const long index = std::atol(v.text().get());
                    text = index >= 0 && size_t(index) < shared.size() ? shared[size_t(index)] : std::string();
                } else if (t == "str" || t == "e") {
                    text = Unescape(v.text().get());
                } else if (t == "b") {
                    text = std::atoi(v.text().get()) ? "TRUE" : "FALSE";
                } else if (t == "d") {
                    text = v.text().get();  // an ISO 8601 text already
                    std::replace(text.begin(), text.end(), 'T', ' ');
                } else if (!*v.text().get()) {
                    text.clear();  // a formula without its cached value
                } else {
                    const double number = std::strtod(v.text().get(), nullptr);
                    const int style = std::atoi(Attr(c, "s"));
                    const FormatKind kind =
                        style >= 0 && size_t(style) < styleKinds.size() ? styleKinds[size_t(style)] : FormatKind::Number;
                    switch (kind) {
                    case FormatKind::Date: text = sheets::FormatSerialDate(number, date1904, sheets::DateKind::Date); break;
                    case FormatKind::DateTime: text = sheets::FormatSerialDate(number, date1904, sheets::DateKind::DateTime); break;
                    case FormatKind::Time: text = sheets::FormatSerialDate(number, date1904, sheets::DateKind::Time); break;
                    default: text = sheets::FormatNumber(number); break;
                    }
                }
                if (!holds)
                    continue;
                if (++totalCells > kMaxCells) {
                    error = "The workbook has more cells than the reader accepts.";
                    return false;
                }
                minRow = std::min(minRow, row);
                maxRow = std::max(maxRow, row);
                minColumn = std::min(minColumn, column);
                maxColumn = std::max(maxColumn, column);
                raw.push_back({row, column, Utf8ToCodePage(text)});
            }
        }
        if (maxRow == 0) {
            // An empty sheet: a used range of one empty cell, as the application shows it.
            entry.firstRow = entry.firstColumn = 1;
            entry.rowCount = entry.columnCount = 1;
        } else {
            entry.firstRow = minRow;
            entry.firstColumn = minColumn;
            entry.rowCount = maxRow - minRow + 1;
            entry.columnCount = maxColumn - minColumn + 1;
            entry.cells.reserve(raw.size());
            for (Raw& c : raw)
                entry.cells.push_back({c.row - minRow, c.column - minColumn, std::move(c.text)});
        }
        sheets.push_back(std::move(entry));
    }
    return true;
}
