// "Database Setup": binds the label to an ODBC table or view, a delimited text
// file or a spreadsheet sheet. It shows the chosen source, lists its tables or
// sheets and the fields of the chosen one, and previews up to ten records; on
// OK the working copy of the binding holds the texts the document reads.
//
// The ODBC source is picked in "Select Data Source" (a data source the driver
// manager lists, or a registered driver with a database file, and a user name
// and password). The password connects the dialog and is handed on to the
// document for the session; it never enters the binding.
#pragma once

#include "dialogs/dialogbase.h"
#include "model/labelformat.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CExcelReader;
class QComboBox;
class QListWidget;
class QTableWidget;
namespace odbc {
class Connection;
}

// What "Select Data Source" returns.
struct OdbcSourceChoice {
    std::string dsn;     // a listed data source, or empty
    std::string driver;  // a registered driver (with `file`), when no data source
    std::string file;    // the database file of a file-based driver
    std::string user;
    std::string password;  // for this session only
    bool operator==(const OdbcSourceChoice&) const = default;
    // The connect string: "DSN=...;" or "DRIVER=...;Database=...;", then UID and PWD.
    std::string ConnectString() const;
};

class COdbcSourceDlg : public CRecordDialog<OdbcSourceChoice> {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 291;
    enum : int {
        kDsnRadio = 2910,
        kDsnList = 2911,
        kDriverRadio = 2912,
        kDriverList = 2913,
        kFileEdit = 2914,
        kBrowse = 2915,
        kUserEdit = 2916,
        kPasswordEdit = 2917,
    };
    explicit COdbcSourceDlg(QWidget* parent = nullptr);

protected:
    void Load(OdbcSourceChoice& working) override;
    bool Save(OdbcSourceChoice& working) override;

private:
    void UpdateEnabling();
    void OnBrowse();
};

class CDatabaseSetupDlg : public CRecordDialog<DataSourceBinding> {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 216;
    enum : int {
        kTableList = 1901,
        kSelectSource = 1904,
        kSource1 = 1905,
        kSource2 = 1906,
        kSource3 = 1907,
        kFieldList = 1908,
        kCharDivide = 1911,
        kFixLength = 1912,
        kHeaderCheck = 1913,
        kFieldLength = 1914,
        kViewFile = 1915,
        kDelimiter = 1916,
        kFieldLengthLabel = 1917,
        kPreview = 1918,
        kKind = 1919,
        kCustomDelimiter = 1920,
        kTableLabel = 21901,
        kFieldLabel = 21908,
    };
    static constexpr int kPreviewRows = 10;

    explicit CDatabaseSetupDlg(QWidget* parent = nullptr);
    ~CDatabaseSetupDlg() override;

    // The password typed in "Select Data Source" (empty when none).
    const std::string& SessionPassword() const { return m_strPassword; }
    void SetSessionPassword(const std::string& password) { m_strPassword = password; }

    // Opens a file in the desktop's viewer (the path is one argument, no
    // shell); tests replace it. Returns the previous opener.
    using FileOpener = std::function<bool(const std::string& path)>;
    static FileOpener SetFileOpener(FileOpener opener);

    QTableWidget* Preview() const { return m_pPreview; }

    // Handlers (public for tests that drive them the way the controls do).
    void OnKindChange();
    void OnSelectSource();
    void OnTableChange();
    void OnCharDivide();
    void OnFixLength();
    void OnHeaderCheck();
    void OnDelimiterChange();
    void OnCustomDelimiterChange();
    void PreviewTextFile();
    void OnViewFile();

protected:
    void Load(DataSourceBinding& working) override;
    bool Save(DataSourceBinding& working) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    int Kind() const;
    void ShowSourceTexts();
    void ReopenDatabase(const std::string& connect);
    void FillTables();
    void ListFields(const std::string& table);
    void LoadWorkbook();
    void ClearFields();
    void AddField(int index, const std::string& name);
    void SetCell(int row, int column, const std::string& text);
    void ReportError(const std::string& why);
    std::string CustomDelimiter() const;

    std::unique_ptr<odbc::Connection> m_pDatabase;
    std::unique_ptr<CExcelReader> m_pExcel;
    std::string m_strPassword;
    QTableWidget* m_pPreview = nullptr;
    QComboBox* m_pKind = nullptr;
    QComboBox* m_pTables = nullptr;
    QComboBox* m_pDelimiters = nullptr;
    QListWidget* m_pFields = nullptr;
    bool m_bLoading = false;
};

// Runs the dialog on a copy of the binding; true for OK. `password` receives
// the password typed for an ODBC source (empty when none was typed).
bool RunDatabaseSetupDialog(DataSourceBinding& binding, std::string* password = nullptr, QWidget* parent = nullptr);
