// The document's data source: an ODBC table, a delimited text file or a
// spreadsheet sheet. Opening loads the records (a snapshot of the table, the
// text file's records, the sheet's rows), the current record is kept in the
// label format, and database variables read their field at that record.
#include "model/datasource_text.h"
#include "model/document.h"
#include "model/mxapp.h"
#include "model/scripthost.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/odbc/odbc.h"
#include "platform/sheets/excel_reader.h"
#include "res/strings.h"

#include <algorithm>
#include <cstdio>

// The ODBC side of an open source.
struct DocDataSource {
    odbc::Connection connection;
    odbc::Snapshot snapshot;
    std::vector<std::string> fieldNames;  // the snapshot's names as the field list holds them
    TextSourceOptions textOptions;        // a text file's options, read once at open
};

namespace {

// Thrown inside an open: the reason of the failure.
struct OpenFailure {
    std::string why;
};

// Field names with a line break would break the field list's lines.
std::string FieldNameForList(std::string name)
{
    for (char& c : name)
        if (c == '\r' || c == '\n')
            c = ' ';
    return name;
}

std::string FieldListLine(int index, const std::string& name)
{
    return std::to_string(index) + "\r" + FieldNameForList(name) + "\n";
}

std::string TrimRight(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n' ||
                          s.back() == '\v' || s.back() == '\f'))
        s.pop_back();
    return s;
}

struct WaitCursor {
    WaitCursor()
    {
        if (DocumentDialogs* d = GetDocumentDialogs())
            d->BeginWaitCursor();
    }
    ~WaitCursor()
    {
        if (DocumentDialogs* d = GetDocumentDialogs())
            d->EndWaitCursor();
    }
};

}  // namespace

// ---- Opening ----

void CMXDoc::OpenDataSource(bool redraw)
{
    if (m_nOpeningSource) {
        // The database setup reopens while the outer open waits for its
        // answer: one attempt, the outer loop reports.
        OpenDataSourceOnce(redraw);
        return;
    }
    ++m_nOpeningSource;
    for (;;) {
        if (OpenDataSourceOnce(redraw))
            break;
        std::string text = LoadResString(11003);
        if (text.empty())
            text = "Open database failed. Please Check Database setup!";
        if (!m_strDataSourceError.empty())
            text += "\n\n" + m_strDataSourceError;
        const int answer = MxMessageBox(text, MB_RETRYCANCEL | MB_ICONQUESTION);
        DocumentDialogs* dialogs = GetDocumentDialogs();
        if (answer != IDRETRY || !GetFirstView() || !dialogs || !dialogs->RepairDataSource(*this)) {
            CloseDataSource();
            m_nRecordCount = -2;
            break;
        }
    }
    --m_nOpeningSource;
}

bool CMXDoc::OpenDataSourceOnce(bool redraw)
{
    CloseDataSource();
    m_strDataSourceError.clear();
    DataSourceBinding& b = m_labelFormat.m_dataSource;
    try {
        switch (b.kind) {
        case 0: {
            // A password in the binding is kept for this session only.
            const std::string password = odbc::ConnectPassword(b.connectString);
            if (!password.empty()) {
                m_strSessionPassword = password;
                b.connectString = odbc::StripConnectPassword(b.connectString);
            }
            if (b.connectString.empty())
                return true;
            std::string safe, why;
            if (!odbc::ValidateConnectString(b.connectString, &safe, &why))
                throw OpenFailure{why};
            std::string connect = CMXApp::BuildConnectString(safe);
            auto source = std::make_shared<DocDataSource>();
            bool authFailed = false;
            std::string error;
            bool open = source->connection.Open(
                m_strSessionPassword.empty() ? connect : odbc::WithConnectPassword(connect, m_strSessionPassword),
                &error, &authFailed);
            // The label keeps no password: ask for it when the server wants one.
            for (int attempt = 0; !open && authFailed && attempt < 3; ++attempt) {
                DocumentDialogs* dialogs = GetDocumentDialogs();
                std::string password;
                if (!dialogs || !dialogs->AskDatabasePassword(connect, password))
                    break;
                m_strSessionPassword = password;
                open = source->connection.Open(odbc::WithConnectPassword(connect, password), &error, &authFailed);
            }
            if (!open)
                throw OpenFailure{error};
            odbc::TableRow table;
            if (!source->connection.FindTable(b.tableName, &table, &error))
                throw OpenFailure{error};
            const std::string name = source->connection.QualifiedName(table);
            if (name.empty())
                throw OpenFailure{"The driver quotes no names, and the table name \"" + b.tableName +
                                  "\" is not a plain name."};
            if (!source->snapshot.Open(source->connection, "SELECT * FROM " + name, &error))
                throw OpenFailure{error};
            for (const std::string& n : source->snapshot.ColumnNames())
                source->fieldNames.push_back(FieldNameForList(n));
            m_pDataSource = source;
            const int count = source->snapshot.RowCount();
            m_nRecordCount = count;
            if (count > 0) {
                if (m_labelFormat.m_nStartRecord > count || m_labelFormat.m_nStartRecord < 1)
                    m_labelFormat.m_nStartRecord = 1;
                RefreshVariables(redraw);
            }
            if (b.fieldList.empty()) {
                std::string list;
                for (size_t i = 0; i < source->fieldNames.size(); ++i)
                    list += FieldListLine(int(i), source->fieldNames[i]);
                b.fieldList = list;
            }
            return true;
        }
        case 1: {
            if (b.textFilePath.empty())
                return true;
            std::string path = b.textFilePath;
            std::string bytes;
            if (!ReadTextSourceFile(path, bytes)) {
                const std::string beside = ResolveDataFilePath(CMXApp::GetFileName(path));
                if (!ReadTextSourceFile(beside, bytes))
                    throw OpenFailure{"The text file \"" + path + "\" cannot be read."};
                b.textFilePath = path = beside;
            }
            const TextSourceOptions options = TextSourceOptions::Parse(b.textOptions);
            std::vector<std::string> records = SplitTextRecords(bytes, options.delimiterKind == 2);
            bytes.clear();
            bytes.shrink_to_fit();
            if (records.empty()) {
                m_nRecordCount = 0;
                return true;
            }
            if (!options.firstLineIsRecord)
                records.erase(records.begin());
            m_textLines = std::move(records);
            m_pDataSource = std::make_shared<DocDataSource>();
            m_pDataSource->textOptions = options;
            m_nRecordCount = int(std::min<size_t>(m_textLines.size(), size_t(INT32_MAX)));
            if (m_labelFormat.m_nStartRecord > m_nRecordCount || m_labelFormat.m_nStartRecord < 1)
                m_labelFormat.m_nStartRecord = 1;
            RefreshVariables(redraw);
            return true;
        }
        case 2: {
            if (b.excelPath.empty())
                return true;
            CExcelReader reader;
            reader.SetFileName(b.excelPath);
            if (!reader.Open()) {
                const std::string first = reader.GetLastError();
                const std::string beside = ResolveDataFilePath(CMXApp::GetFileName(b.excelPath));
                reader.SetFileName(beside);
                if (beside == b.excelPath || !reader.Open())
                    throw OpenFailure{"The spreadsheet \"" + b.excelPath + "\" cannot be read: " + first};
                b.excelPath = beside;
            }
            const int firstRow = MxAtoi(ExtractSubString(b.excelOptions, 0, '\n').c_str()) != 0 ? 1 : 2;
            std::vector<std::string> row;
            for (int n = firstRow; reader.ReadRow(b.tableName, n, row); ++n)
                m_sheetRows.push_back(row);
            m_nRecordCount = int(m_sheetRows.size());
            m_nColumns = reader.GetColumnCount(b.tableName);
            if (m_labelFormat.m_nStartRecord > m_nRecordCount || m_labelFormat.m_nStartRecord < 1)
                m_labelFormat.m_nStartRecord = 1;
            RefreshVariables(redraw);
            return true;
        }
        default:
            return true;
        }
    } catch (const OpenFailure& f) {
        CloseDataSource();
        m_nRecordCount = -2;
        m_strDataSourceError = f.why;
        return false;
    } catch (const std::exception& e) {
        CloseDataSource();
        m_nRecordCount = -2;
        m_strDataSourceError = e.what();
        return false;
    }
}

void CMXDoc::CloseDataSource()
{
    m_pDataSource.reset();
    m_textLines.clear();
    m_textLines.shrink_to_fit();
    m_sheetRows.clear();
    m_sheetRows.shrink_to_fit();
    m_nRecordCount = -1;
    m_nColumns = 0;
}

// ---- Field texts ----

std::string CMXDoc::GetRecordFieldText(int record, const std::string& fieldName, int column) const
{
    if (m_nRecordCount <= 0 || record < 1 || record > m_nRecordCount)
        return {};
    const DataSourceBinding& b = m_labelFormat.m_dataSource;
    switch (b.kind) {
    case 0: {
        if (!m_pDataSource)
            return {};
        const auto& names = m_pDataSource->fieldNames;
        int index = -1;
        for (size_t i = 0; i < names.size() && index < 0; ++i)
            if (names[i] == fieldName)
                index = int(i);
        if (index < 0)
            index = m_pDataSource->snapshot.FindColumn(fieldName);
        return index < 0 ? std::string() : m_pDataSource->snapshot.Cell(record - 1, index);
    }
    case 1:
        if (size_t(record) > m_textLines.size())
            return {};
        return TextRecordField(m_textLines[size_t(record - 1)],
                               m_pDataSource ? m_pDataSource->textOptions : TextSourceOptions::Parse(b.textOptions),
                               column);
    case 2: {
        if (column < 0 || column >= m_nColumns || size_t(record) > m_sheetRows.size())
            return {};
        const std::vector<std::string>& row = m_sheetRows[size_t(record - 1)];
        return size_t(column) < row.size() ? row[size_t(column)] : std::string();
    }
    default:
        return {};
    }
}

// ---- Moving ----

bool CMXDoc::GotoRecord(const std::string& text)
{
    if (m_nRecordCount < 1)
        return false;
    const std::string& search = m_labelFormat.m_dataSource.searchSetting;
    const int mode = MxAtoi(ExtractSubString(search, 0, '\r').c_str());
    int& current = m_labelFormat.m_nStartRecord;
    if (mode == 0) {
        const int n = MxAtoi(text.c_str());
        if (n == current)
            return true;
        current = std::clamp(n, 1, m_nRecordCount);
    } else if (mode == 1) {
        const int direction = MxAtoi(ExtractSubString(search, 1, '\r').c_str());
        const std::string field = ExtractSubString(search, 2, '\r');
        int column = -1;
        bool found = false;
        const std::string& list = m_labelFormat.m_dataSource.fieldList;
        for (size_t at = 0; at < list.size() && !found;) {
            const size_t end = list.find('\n', at);
            const std::string line = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (ExtractSubString(line, 1, '\r') == field) {
                column = MxAtoi(ExtractSubString(line, 0, '\r').c_str());
                found = true;
            }
            at = end == std::string::npos ? list.size() : end + 1;
        }
        if (!found || column == -1)
            return false;
        auto matches = [&](int record) {
            const std::string value = GetRecordFieldText(record, field, column);
            return value == text || TrimRight(value) == text;
        };
        if (current >= 1 && current <= m_nRecordCount && matches(current))
            return true;
        WaitCursor wait;
        const int count = m_nRecordCount;
        int hit = 0;
        switch (direction) {
        case 0:
            for (int r = current + 1; r <= count && !hit; ++r)
                if (matches(r))
                    hit = r;
            break;
        case 1:
            for (int r = std::min(current - 1, count); r >= 1 && !hit; --r)
                if (matches(r))
                    hit = r;
            break;
        case 2:
            for (int step = 1, r = current; step < count && !hit; ++step) {
                r = r >= count ? 1 : r + 1;
                if (matches(r))
                    hit = r;
            }
            break;
        case 3:
            for (int step = 1, r = current; step < count && !hit; ++step) {
                r = r <= 1 ? count : r - 1;
                if (matches(r))
                    hit = r;
            }
            break;
        default:
            break;
        }
        if (!hit)
            return false;
        current = hit;
    }
    RefreshVariables(true);
    if (DocumentDialogs* d = GetDocumentDialogs())
        d->UpdateStatusPanes();
    return true;
}

// ---- Refreshing ----

void CMXDoc::RefreshVariables(bool redraw)
{
    for (CVariable* v : std::vector<CVariable*>(m_variables)) {
        if (!v || v->m_nKind != SourceDatabase)
            continue;
        v->RefreshDatabaseValue();
        if (redraw)
            v->UpdateUsers();
    }
    ObjectList changed;
    RunScriptEvents(&changed);
    for (CDrawObj* obj : changed)
        obj->UpdateBounds();
    UpdateAllViews(nullptr, HintWholeWindow);
    if (redraw)
        SetModifiedFlag(true);
}

void CMXDoc::RunScriptEvents(ObjectList* changed)
{
    RunDocumentScriptEvents(*this, m_scriptHost, changed);
}

// ---- The Database menu ----

namespace {
constexpr unsigned kSearchRecord = 32900, kMoveFirst = 32901, kMovePrev = 32902, kMoveNext = 32903,
                   kMoveLast = 32904, kRefresh = 32906;
}

bool CMXDoc::IsDatabaseCommand(unsigned command)
{
    return command == kSearchRecord || command == kMoveFirst || command == kMovePrev || command == kMoveNext ||
           command == kMoveLast || command == kRefresh;
}

bool CMXDoc::IsDatabaseCommandEnabled(unsigned command) const
{
    const int count = m_nRecordCount;
    const int current = m_labelFormat.m_nStartRecord;
    switch (command) {
    case kSearchRecord: return count > 0;
    case kMoveFirst:
    case kMovePrev: return count >= 0 && current != 1;
    case kMoveNext:
    case kMoveLast: return count >= 0 && current != count;
    case kRefresh: return count >= 0;
    default: return false;
    }
}

void CMXDoc::OnDatabaseCommand(unsigned command)
{
    const int count = m_nRecordCount;
    int& current = m_labelFormat.m_nStartRecord;
    switch (command) {
    case kSearchRecord:
        if (count <= 0)
            return;
        if (DocumentDialogs* d = GetDocumentDialogs(); d && d->RunSearchRecord(*this))
            RefreshVariables(true);
        return;
    case kMoveFirst:
        if (count <= 0)
            return;
        current = 1;
        break;
    case kMovePrev:
        if (count <= 0 || current < 2)
            return;
        --current;
        break;
    case kMoveNext:
        if (count <= 0 || current >= count)
            return;
        ++current;
        break;
    case kMoveLast:
        if (count <= 0)
            return;
        current = count;
        break;
    case kRefresh:
        if (count >= 0) {
            WaitCursor wait;
            OpenDataSource(true);
        }
        return;
    default:
        return;
    }
    RefreshVariables(true);
}
