// The spreadsheet reader: the parts common to both file formats.
#include "platform/sheets/excel_reader.h"

#include "platform/codepage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace sheets {

std::string FormatNumber(double value)
{
    if (!std::isfinite(value))
        return "0";
    if (value == 0)
        value = 0;  // no "-0"
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    std::string s = r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string("0");
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    if (s.empty() || s == "-")
        s = "0";
    if (s == "-0")
        s = "0";
    return s;
}

namespace {

// Days from 1970-01-01 to a civil date and back (proleptic Gregorian).
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = (long long)yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = int(yy + (m <= 2));
}

}  // namespace

std::string FormatSerialDate(double serial, bool date1904, DateKind kind)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465.99999)
        return FormatNumber(serial);
    long long days = (long long)std::floor(serial);
    long long seconds = std::llround((serial - double(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    char date[32] = {};
    if (!date1904 && days == 60) {
        // The 1900 system counts a 29 February 1900 that never was.
        std::snprintf(date, sizeof date, "1900-02-29");
    } else {
        // 1900 system: day 1 is 1900-01-01, and from day 61 on the phantom day is skipped.
        long long fromEpoch;  // days since 1970-01-01
        if (date1904)
            fromEpoch = days - 24107;  // 1904-01-01 is day 0
        else if (days < 60)
            fromEpoch = days - 25568;  // 1899-12-31 + days
        else
            fromEpoch = days - 25569;  // 1899-12-30 + days
        int y;
        unsigned m, d;
        CivilFromDays(fromEpoch, y, m, d);
        std::snprintf(date, sizeof date, "%04d-%02u-%02u", y, m, d);
    }
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
    switch (kind) {
    case DateKind::Date:
        return date;
    case DateKind::Time:
        return time;
    case DateKind::DateTime:
    default:
        return std::string(date) + " " + time;
    }
}

}  // namespace sheets

// ---- CExcelReader ----

int CExcelReader::SetFileName(const std::string& path)
{
    if (path != m_strPath) {
        m_sheets.clear();
        m_bLoaded = false;
        m_pCurrent = nullptr;
    }
    m_strPath = path;
    return 1;
}

bool CExcelReader::Open()
{
    m_sheets.clear();
    m_bLoaded = false;
    m_pCurrent = nullptr;
    m_nCursor = 0;
    m_strError.clear();
    char magic[8] = {};
    {
        std::ifstream in(m_strPath, std::ios::binary);
        if (!in) {
            m_strError = "The file cannot be opened.";
            return false;
        }
        in.read(magic, sizeof magic);
        if (in.gcount() < 4) {
            m_strError = "The file is not a spreadsheet.";
            return false;
        }
    }
    std::vector<ExcelSheetEntry> sheets;
    bool ok;
    if (magic[0] == 'P' && magic[1] == 'K')
        ok = OpenXlsx(sheets);
    else if (static_cast<unsigned char>(magic[0]) == 0xD0 && static_cast<unsigned char>(magic[1]) == 0xCF &&
             static_cast<unsigned char>(magic[2]) == 0x11 && static_cast<unsigned char>(magic[3]) == 0xE0)
        ok = OpenXls(sheets);
    else {
        m_strError = "The file is not a spreadsheet.";
        ok = false;
    }
    if (!ok)
        return false;
    // Column names from the first row; an empty one is named after its sheet column.
    for (ExcelSheetEntry& e : sheets) {
        std::sort(e.cells.begin(), e.cells.end(), [](const ExcelSheetEntry::Cell& a, const ExcelSheetEntry::Cell& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        e.columnNames.assign(size_t(e.columnCount), std::string());
        for (const auto& c : e.cells) {
            if (c.row != 0)
                break;
            e.columnNames[size_t(c.column)] = c.text;
        }
        for (int j = 0; j < e.columnCount; ++j) {
            std::string& name = e.columnNames[size_t(j)];
            if (name.empty()) {
                char buffer[32];
                std::snprintf(buffer, sizeof buffer, "%d", e.firstColumn + j);
                name = Utf8ToCodePage("\xE5\xAD\x97\xE6\xAE\xB5") + buffer;  // "field" in the original's language
            }
            // A line break in a header cell would break the field list's lines.
            for (char& ch : name)
                if (ch == '\r' || ch == '\n')
                    ch = ' ';
        }
    }
    m_sheets = std::move(sheets);
    m_bLoaded = true;
    return true;
}

const ExcelSheetEntry* CExcelReader::FindSheet(const std::string& name) const
{
    for (const ExcelSheetEntry& e : m_sheets)
        if (e.name == name)
            return &e;
    return nullptr;
}

bool CExcelReader::GetSheetNames(std::vector<std::string>& out) const
{
    out.clear();
    if (!m_bLoaded)
        return false;
    for (const ExcelSheetEntry& e : m_sheets)
        out.push_back(e.name);
    return true;
}

bool CExcelReader::GetColumnNames(const std::string& sheet, std::vector<std::string>& out) const
{
    out.clear();
    const ExcelSheetEntry* e = m_bLoaded ? FindSheet(sheet) : nullptr;
    if (!e)
        return false;
    out = e->columnNames;
    return true;
}

int CExcelReader::GetColumnCount(const std::string& sheet) const
{
    const ExcelSheetEntry* e = m_bLoaded ? FindSheet(sheet) : nullptr;
    return e ? int(e->columnNames.size()) : 0;
}

bool CExcelReader::ReadRow(const std::string& sheet, int n, std::vector<std::string>& out)
{
    out.clear();
    if (!m_bLoaded)
        return false;
    if (!m_pCurrent || m_pCurrent->name != sheet) {
        m_pCurrent = FindSheet(sheet);
        m_nCursor = 0;
        if (!m_pCurrent)
            return false;
    }
    const ExcelSheetEntry& e = *m_pCurrent;
    if (n < 1 || n > e.rowCount)
        return false;
    out.assign(size_t(e.columnCount), std::string());
    const int row = n - 1;
    // Rows are mostly read in order: start from where the last one began.
    const auto& cells = e.cells;
    size_t at = m_nCursor < cells.size() && cells[m_nCursor].row <= row ? m_nCursor : 0;
    if (at < cells.size() && cells[at].row < row) {
        at = size_t(std::lower_bound(cells.begin() + std::ptrdiff_t(at), cells.end(), row,
                                     [](const ExcelSheetEntry::Cell& c, int r) { return c.row < r; }) -
                    cells.begin());
    }
    m_nCursor = at;
    for (; at < cells.size() && cells[at].row == row; ++at)
        out[size_t(cells[at].column)] = cells[at].text;
    return true;
}
