// Binary workbooks (.xls, BIFF) through freexl.
#include "platform/sheets/excel_reader.h"

#include "platform/codepage.h"

#include <freexl.h>

#include <algorithm>

bool CExcelReader::OpenXls(std::vector<ExcelSheetEntry>& sheets)
{
    const void* handle = nullptr;
    // A workbook stream kept in the file's small-stream area opens without a handle.
    if (freexl_open(m_strPath.c_str(), &handle) != FREEXL_OK || !handle) {
        if (handle)
            freexl_close(handle);
        m_strError = "The workbook cannot be read (damaged, truncated or protected).";
        return false;
    }
    struct Closer {
        const void* h;
        ~Closer() { freexl_close(h); }
    } closer{handle};
    unsigned count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
        m_strError = "The workbook's sheets cannot be read.";
        return false;
    }
    long long totalCells = 0;
    for (unsigned s = 0; s < count; ++s) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle, (unsigned short)s, &name) != FREEXL_OK ||
            freexl_select_active_worksheet(handle, (unsigned short)s) != FREEXL_OK) {
            m_strError = "The workbook's sheets cannot be read.";
            return false;
        }
        unsigned rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
            m_strError = "The workbook's sheets cannot be read.";
            return false;
        }
        ExcelSheetEntry entry;
        entry.name = Utf8ToCodePage(name ? name : "");
        if (rows > unsigned(kMaxRows) || columns > kMaxColumns) {
            m_strError = "The sheet \"" + entry.name + "\" has more rows or columns than the reader accepts.";
            return false;
        }
        struct Raw {
            int row, column;
            std::string text;
        };
        std::vector<Raw> raw;
        int minRow = kMaxRows + 1, maxRow = -1, minColumn = kMaxColumns + 1, maxColumn = -1;
        for (unsigned r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) {
                    m_strError = "A cell of the sheet \"" + entry.name + "\" cannot be read.";
                    return false;
                }
                std::string text;
                switch (v.type) {
                case FREEXL_CELL_INT: text = std::to_string(v.value.int_value); break;
                case FREEXL_CELL_DOUBLE: text = sheets::FormatNumber(v.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: text = v.value.text_value ? v.value.text_value : ""; break;
                default: continue;  // no value
                }
                if (++totalCells > kMaxCells) {
                    m_strError = "The workbook has more cells than the reader accepts.";
                    return false;
                }
                minRow = std::min(minRow, int(r));
                maxRow = std::max(maxRow, int(r));
                minColumn = std::min(minColumn, int(c));
                maxColumn = std::max(maxColumn, int(c));
                raw.push_back({int(r), int(c), Utf8ToCodePage(text)});
            }
        }
        if (maxRow < 0) {
            entry.rowCount = entry.columnCount = 1;
        } else {
            entry.firstRow = minRow + 1;
            entry.firstColumn = minColumn + 1;
            entry.rowCount = maxRow - minRow + 1;
            entry.columnCount = maxColumn - minColumn + 1;
            for (Raw& c : raw)
                entry.cells.push_back({c.row - minRow, c.column - minColumn, std::move(c.text)});
        }
        sheets.push_back(std::move(entry));
    }
    return true;
}
