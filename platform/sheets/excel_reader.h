// The spreadsheet reader of spreadsheet data sources: opens one workbook file
// (.xlsx/.xlsm through minizip and pugixml, .xls through freexl), records for
// every worksheet its name, the extent of its used range (the cells that hold
// values) and the texts of the used range's first row (the column names), and
// returns the texts of one row of a named sheet. Chart sheets are left out.
//
// Cell texts are in the system code page. Numbers read as the shortest fixed
// text of at most six decimals ("12.5", "3", "0"); date cells as
// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS"; booleans as TRUE/FALSE;
// error cells as their error text ("#DIV/0!").
//
// The file is outside input: the archive's entries, their total size, and the
// sheets' rows and columns are capped; a file beyond a cap fails to open with
// the reason in GetLastError.
#pragma once

#include <string>
#include <vector>

struct ExcelSheetEntry {
    std::string name;
    std::vector<std::string> columnNames;
    int columnCount = 0;
    int rowCount = 0;
    int firstRow = 1;     // sheet row of the used range's first row (from 1)
    int firstColumn = 1;  // sheet column of its first column (from 1)
    // The used range's values: (row from 0 in the range, column from 0, text),
    // in row order.
    struct Cell {
        int row;
        int column;
        std::string text;
    };
    std::vector<Cell> cells;
};

class CExcelReader {
public:
    // Caps for outside files.
    static constexpr long long kMaxEntrySize = 256LL << 20;   // one unpacked part of the archive
    static constexpr long long kMaxTotalSize = 512LL << 20;   // all parts read together
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;
    static constexpr long long kMaxCells = 20000000;

    CExcelReader() = default;
    ~CExcelReader() = default;
    CExcelReader(const CExcelReader&) = delete;
    CExcelReader& operator=(const CExcelReader&) = delete;

    // A different path forgets the loaded sheets. Returns 1.
    int SetFileName(const std::string& path);
    const std::string& GetFileName() const { return m_strPath; }
    // Loads the workbook at the stored path; false on any failure.
    bool Open();
    bool GetSheetNames(std::vector<std::string>& out) const;
    bool GetColumnNames(const std::string& sheet, std::vector<std::string>& out) const;
    int GetColumnCount(const std::string& sheet) const;
    // The texts of the n-th row (from 1) of the sheet's used range, one per column.
    bool ReadRow(const std::string& sheet, int n, std::vector<std::string>& out);
    // Why the last Open failed.
    const std::string& GetLastError() const { return m_strError; }
    bool IsLoaded() const { return m_bLoaded; }

private:
    const ExcelSheetEntry* FindSheet(const std::string& name) const;
    bool OpenXlsx(std::vector<ExcelSheetEntry>& sheets);
    bool OpenXls(std::vector<ExcelSheetEntry>& sheets);

    std::string m_strPath;
    std::vector<ExcelSheetEntry> m_sheets;
    bool m_bLoaded = false;
    std::string m_strError;
    const ExcelSheetEntry* m_pCurrent = nullptr;
    size_t m_nCursor = 0;  // where the last row read began in m_pCurrent->cells
};

// Shared by both formats.
namespace sheets {
// A number as the reader shows it: fixed with six decimals, trailing zeros
// and a trailing '.' dropped, "0" for an empty result.
std::string FormatNumber(double value);
// A serial date (days since the epoch of the workbook) in the fixed forms
// above: date only, date and time, or time only.
enum class DateKind { Date, DateTime, Time };
std::string FormatSerialDate(double serial, bool date1904, DateKind kind);
}  // namespace sheets
