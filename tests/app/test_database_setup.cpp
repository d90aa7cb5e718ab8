// Database Setup run through its undo action on real sources: a private
// unixODBC configuration with the SQLite driver, a CSV file and a workbook.
// The stored binding texts are compared byte for byte, the document then
// reads the same fields and records, and Undo gives the old binding back.
#include "app/action_dialogs.h"
#include "app_support.h"
#include "dialogs/databasesetupdlg.h"
#include "support/datasource_fixture.h"
#include "test_action_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace actiontest;
namespace C = UndoActionCodes;
using D = CDatabaseSetupDlg;

namespace {

class SetupDialogs : public ActionDialogs {
public:
    bool RunDatabaseSetup(CMXDoc& doc, DataSourceBinding& b) override
    {
        std::string typed;
        const bool ok = RunDatabaseSetupDialog(b, &typed);
        password = typed;
        return ok;
    }
    std::string password;
};

// Answers the dialogs: the setup dialog by `setup`, a file dialog with `file`,
// Select Data Source by `source`.
struct Answers {
    std::function<void(D&)> setup;
    std::function<void(COdbcSourceDlg&)> source;
    std::string file;
    ModalDialogRunner old;
    Answers()
    {
        old = SetModalDialogRunner([this](QDialog& d) {
            if (auto* fd = qobject_cast<QFileDialog*>(&d)) {
                fd->selectFile(QString::fromLocal8Bit(file.c_str()));
                QMetaObject::invokeMethod(fd, "accept", Qt::DirectConnection);
            } else if (auto* s = qobject_cast<COdbcSourceDlg*>(&d)) {
                source(*s);
            } else if (auto* dlg = qobject_cast<D*>(&d)) {
                setup(*dlg);
            }
            return d.result();
        });
    }
    ~Answers() { SetModalDialogRunner(old); }
};

void Choose(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

void ChooseText(QComboBox* combo, const QString& text)
{
    const int i = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ASSERT_GE(i, 0) << text.toStdString();
    Choose(combo, i);
}

std::vector<std::string> Items(QComboBox* combo)
{
    std::vector<std::string> out;
    for (int i = 0; i < combo->count(); ++i)
        out.push_back(combo->itemText(i).toStdString());
    return out;
}

std::string Cell(D& dlg, int row, int column)
{
    QTableWidgetItem* it = dlg.Preview()->item(row, column);
    return it ? it->text().toStdString() : std::string("<none>");
}

std::string Header(D& dlg, int column)
{
    QTableWidgetItem* it = dlg.Preview()->horizontalHeaderItem(column);
    return it ? it->text().toStdString() : std::string("<none>");
}

struct SetupDoc {
    SetupDoc() { mxapptest::EnsureApplication(); }
    ~SetupDoc() { SetActionDialogs(previous); }
    CUndoManager& undo() { return doc.GetUndoManager(); }
    bool Setup() { return undo().Do(new CDatabaseSetupAction(20334, C::ChangeDatabaseSetup, &view)); }
    CMXDoc doc;
    FakeActionView view{&doc};
    SetupDialogs dialogs;
    ActionDialogs* previous = SetActionDialogs(&dialogs);
};

class DatabaseSetup : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        s_folder = new mxtest::TempFolder("mxdbsetup");
        s_db = s_folder->File("shop.db");
        s_ok = mxtest::MakeFixture({"sqlite", s_db}, &s_error) &&
               mxtest::MakeFixture({"xlsx", s_folder->File("book.xlsx")}, &s_error);
        s_odbc = new mxtest::PrivateOdbc();
        s_odbc->AddDataSource("mx_sqlite", "SQLite3", {{"Database", s_db}});
        s_odbc->Install();
    }
    static void TearDownTestSuite()
    {
        delete s_odbc;
        delete s_folder;
    }
    void SetUp() override { ASSERT_TRUE(s_ok) << s_error; }
    static mxtest::TempFolder* s_folder;
    static mxtest::PrivateOdbc* s_odbc;
    static std::string s_db, s_error;
    static bool s_ok;
};
mxtest::TempFolder* DatabaseSetup::s_folder = nullptr;
mxtest::PrivateOdbc* DatabaseSetup::s_odbc = nullptr;
std::string DatabaseSetup::s_db, DatabaseSetup::s_error;
bool DatabaseSetup::s_ok = false;

}  // namespace

TEST_F(DatabaseSetup, TextFileWithLivePreviewAndViewFile)
{
    const std::string path = s_folder->File("two words;list.csv");
    mxtest::WriteTextFile(path, "code, name ,qty\r\nA1, Apple ,3,extra\r\nB2,Bean\r\nC3|x,Corn,9\r\n");
    SetupDoc d;
    std::vector<std::string> opened;
    auto oldOpener = D::SetFileOpener([&](const std::string& p) {
        opened.push_back(p);
        return true;
    });
    Answers a;
    a.file = path;
    a.setup = [&](D& dlg) {
        Choose(dlg.FindControl<QComboBox>(D::kKind), 1);
        EXPECT_FALSE(dlg.Control(D::kTableList)->isEnabled());
        EXPECT_EQ(dlg.FindControl<QPushButton>(D::kSelectSource)->text().toStdString(), "&Select File");
        QTest::mouseClick(dlg.FindControl<QPushButton>(D::kSelectSource), Qt::LeftButton);
        EXPECT_EQ(dlg.FindControl<QLabel>(D::kSource1)->text().toStdString(), "File Name: two words;list.csv");
        // A new binding: names in the first line, comma.
        EXPECT_TRUE(dlg.FindControl<QCheckBox>(D::kHeaderCheck)->isChecked());
        auto* fields = dlg.FindControl<QListWidget>(D::kFieldList);
        ASSERT_EQ(fields->count(), 3);
        EXPECT_EQ(fields->item(1)->text().toStdString(), "name");
        // The header's three fields: the fourth part of a later line is not shown.
        EXPECT_EQ(dlg.Preview()->columnCount(), 3);
        EXPECT_EQ(dlg.Preview()->rowCount(), 3);
        EXPECT_EQ(Cell(dlg, 0, 1), "Apple");
        EXPECT_EQ(Cell(dlg, 1, 2), "");

        // Without the header: "Field n" names and the first line is a record.
        QTest::mouseClick(dlg.FindControl<QCheckBox>(D::kHeaderCheck), Qt::LeftButton);
        EXPECT_EQ(Header(dlg, 0), "Field 1");
        EXPECT_EQ(Header(dlg, 2), "Field 3");
        EXPECT_EQ(Cell(dlg, 0, 0), "code");
        EXPECT_EQ(dlg.Preview()->rowCount(), 4);

        // A custom delimiter keeps one character; the preview follows when the
        // edit loses the focus.
        Choose(dlg.FindControl<QComboBox>(D::kDelimiter), 3);
        auto* custom = dlg.FindControl<QLineEdit>(D::kCustomDelimiter);
        EXPECT_TRUE(custom->isVisibleTo(&dlg));
        custom->setFocus();
        QTest::keyClick(custom, Qt::Key_End);
        QTest::keyClick(custom, '|');
        EXPECT_EQ(custom->text().toStdString(), "|");
        custom->setText(QStringLiteral("|\u00E9"));  // the last one outside 0x20..0x7E
        dlg.OnCustomDelimiterChange();
        EXPECT_EQ(custom->text().toStdString(), ",");
        custom->setText("|");
        dlg.PreviewTextFile();
        EXPECT_EQ(dlg.Preview()->columnCount(), 1);
        Choose(dlg.FindControl<QComboBox>(D::kDelimiter), 0);
        EXPECT_FALSE(custom->isVisibleTo(&dlg));
        QTest::mouseClick(dlg.FindControl<QCheckBox>(D::kHeaderCheck), Qt::LeftButton);

        QTest::mouseClick(dlg.FindControl<QPushButton>(D::kViewFile), Qt::LeftButton);
        QTest::mouseClick(dlg.Control(DialogIds::OK), Qt::LeftButton);
    };
    ASSERT_TRUE(d.Setup());
    D::SetFileOpener(oldOpener);
    // The path reaches the opener as one argument, as it is.
    EXPECT_EQ(opened, std::vector<std::string>{path});

    const DataSourceBinding& b = d.doc.GetLabelFormat().m_dataSource;
    EXPECT_EQ(b.kind, 1);
    EXPECT_EQ(b.textFilePath, path);
    // The custom character is stored whichever delimiter is chosen.
    EXPECT_EQ(b.textOptions, "0\n0\n0\n|\n");
    EXPECT_EQ(b.fieldList, "0\rcode\n1\rname\n2\rqty\n");
    EXPECT_EQ(b.excelOptions, "");
    ASSERT_EQ(d.doc.GetRecordCount(), 3);
    EXPECT_EQ(d.doc.GetRecordFieldText(1, "name", 1), "Apple");
    EXPECT_EQ(d.doc.GetRecordFieldText(3, "qty", 2), "9");

    // Delete Database, then Undo of both brings each binding back exactly.
    const DataSourceBinding kept = b;
    auto* del = new CDatabaseSetupAction(20350, C::DeleteDatabase, &d.view);
    EXPECT_EQ(del->GetCode(), 26);
    ASSERT_TRUE(d.undo().Do(del));
    EXPECT_EQ(d.doc.GetLabelFormat().m_dataSource, DataSourceBinding());
    EXPECT_EQ(d.doc.GetRecordCount(), -1);
    ASSERT_TRUE(d.undo().Undo());
    EXPECT_EQ(d.doc.GetLabelFormat().m_dataSource, kept);
    EXPECT_EQ(d.doc.GetRecordCount(), 3);
    ASSERT_TRUE(d.undo().Undo());
    EXPECT_EQ(d.doc.GetLabelFormat().m_dataSource, DataSourceBinding());
}

TEST_F(DatabaseSetup, CancelKeepsTheBinding)
{
    SetupDoc d;
    d.doc.GetLabelFormat().m_dataSource.textFilePath = "/nowhere/list.txt";
    Answers a;
    a.setup = [](D& dlg) {
        Choose(dlg.FindControl<QComboBox>(D::kKind), 2);
        QTest::mouseClick(dlg.Control(DialogIds::Cancel), Qt::LeftButton);
    };
    EXPECT_FALSE(d.Setup());
    EXPECT_EQ(d.doc.GetLabelFormat().m_dataSource.textFilePath, "/nowhere/list.txt");
    EXPECT_EQ(d.doc.GetLabelFormat().m_dataSource.kind, 1);
}

TEST_F(DatabaseSetup, WorkbookSheetsFieldsAndTheFirstSheetOnReopen)
{
    const std::string book = s_folder->File("book.xlsx");
    SetupDoc d;
    Answers a;
    a.file = book;
    a.setup = [&](D& dlg) {
        Choose(dlg.FindControl<QComboBox>(D::kKind), 2);
        EXPECT_EQ(dlg.FindControl<QPushButton>(D::kSelectSource)->text().toStdString(), "&Select File");
        QTest::mouseClick(dlg.FindControl<QPushButton>(D::kSelectSource), Qt::LeftButton);
        // Worksheets in workbook order; the chart sheet is no table.
        EXPECT_EQ(Items(dlg.FindControl<QComboBox>(D::kTableList)), (std::vector<std::string>{"Data", "Second"}));
        EXPECT_EQ(dlg.Preview()->columnCount(), 4);
        EXPECT_EQ(Header(dlg, 0), "Code");
        EXPECT_EQ(Cell(dlg, 0, 0), "R01");
        EXPECT_EQ(Cell(dlg, 0, 3), "3");
        EXPECT_EQ(Cell(dlg, 1, 3), "0");
        EXPECT_EQ(dlg.Preview()->rowCount(), 10);
        QTest::mouseClick(dlg.FindControl<QCheckBox>(D::kHeaderCheck), Qt::LeftButton);
        EXPECT_EQ(Header(dlg, 3), "Field 4");
        EXPECT_EQ(Cell(dlg, 0, 0), "Code");
        QTest::mouseClick(dlg.FindControl<QCheckBox>(D::kHeaderCheck), Qt::LeftButton);
        ChooseText(dlg.FindControl<QComboBox>(D::kTableList), "Second");
        EXPECT_EQ(Header(dlg, 0), "Only");
        EXPECT_EQ(Cell(dlg, 0, 0), "one");
        QTest::mouseClick(dlg.Control(DialogIds::OK), Qt::LeftButton);
    };
    ASSERT_TRUE(d.Setup());
    const DataSourceBinding& b = d.doc.GetLabelFormat().m_dataSource;
    EXPECT_EQ(b.kind, 2);
    EXPECT_EQ(b.excelPath, book);
    EXPECT_EQ(b.excelOptions, "0");
    EXPECT_EQ(b.tableName, "Second");
    EXPECT_EQ(b.fieldList, "0\rOnly\n");
    EXPECT_EQ(b.textOptions, "");
    ASSERT_EQ(d.doc.GetRecordCount(), 1);
    EXPECT_EQ(d.doc.GetRecordFieldText(1, "Only", 0), "one");

    // Opened again, the workbook's first sheet is chosen, not the stored one.
    a.setup = [&](D& dlg) {
        EXPECT_EQ(dlg.FindControl<QComboBox>(D::kTableList)->currentText().toStdString(), "Data");
        QTest::mouseClick(dlg.Control(DialogIds::OK), Qt::LeftButton);
    };
    ASSERT_TRUE(d.Setup());
    EXPECT_EQ(b.tableName, "Data");
    EXPECT_EQ(b.fieldList.substr(0, 7), "0\rCode\n");
    EXPECT_EQ(d.doc.GetRecordCount(), 11);
    EXPECT_EQ(d.doc.GetRecordFieldText(1, "Code", 0), "R01");
}

TEST_F(DatabaseSetup, OdbcDataSourceTablesViewsOddNamesAndNoStoredPassword)
{
    SetupDoc d;
    d.doc.GetLabelFormat().m_dataSource.kind = 0;
    Answers a;
    a.source = [](COdbcSourceDlg& s) {
        s.FindControl<QRadioButton>(COdbcSourceDlg::kDsnRadio)->setChecked(true);
        ChooseText(s.FindControl<QComboBox>(COdbcSourceDlg::kDsnList), "mx_sqlite");
        s.FindControl<QLineEdit>(COdbcSourceDlg::kUserEdit)->setText("reader");
        s.FindControl<QLineEdit>(COdbcSourceDlg::kPasswordEdit)->setText("s3cret;x");
        QTest::mouseClick(s.Control(DialogIds::OK), Qt::LeftButton);
    };
    a.setup = [&](D& dlg) {
        EXPECT_EQ(dlg.FindControl<QPushButton>(D::kSelectSource)->text().toStdString(), "&Select Database");
        EXPECT_FALSE(dlg.Control(D::kHeaderCheck)->isVisibleTo(&dlg));
        QTest::mouseClick(dlg.FindControl<QPushButton>(D::kSelectSource), Qt::LeftButton);
        EXPECT_EQ(dlg.FindControl<QLabel>(D::kSource1)->text().toStdString(), "DSN: mx_sqlite");
        const std::vector<std::string> tables = Items(dlg.FindControl<QComboBox>(D::kTableList));
        for (const char* t : {"items", "two words", "it\"s", "v_items", "a_b"})
            EXPECT_NE(std::find(tables.begin(), tables.end(), t), tables.end()) << t;
        ChooseText(dlg.FindControl<QComboBox>(D::kTableList), "two words");
        EXPECT_EQ(dlg.Preview()->columnCount(), 1);
        EXPECT_EQ(Cell(dlg, 0, 0), "blank");
        ChooseText(dlg.FindControl<QComboBox>(D::kTableList), "it\"s");
        EXPECT_EQ(Cell(dlg, 0, 0), "quote");
        ChooseText(dlg.FindControl<QComboBox>(D::kTableList), "items");
        EXPECT_EQ(dlg.Preview()->columnCount(), 3);
        EXPECT_EQ(dlg.Preview()->rowCount(), 10);  // of 12 records
        EXPECT_EQ(Cell(dlg, 9, 0), "A10");
        ChooseText(dlg.FindControl<QComboBox>(D::kTableList), "v_items");
        EXPECT_EQ(Header(dlg, 1), "qty");
        EXPECT_EQ(Cell(dlg, 0, 0), "A11");
        QTest::mouseClick(dlg.Control(DialogIds::OK), Qt::LeftButton);
    };
    ASSERT_TRUE(d.Setup());
    const DataSourceBinding& b = d.doc.GetLabelFormat().m_dataSource;
    EXPECT_EQ(b.kind, 0);
    EXPECT_EQ(b.connectString, "DSN=mx_sqlite;UID=reader;");
    EXPECT_EQ(b.tableName, "v_items");
    EXPECT_EQ(b.fieldList, "0\rcode\n1\rqty\n");
    EXPECT_EQ(d.dialogs.password, "s3cret;x");
    ASSERT_EQ(d.doc.GetRecordCount(), 2) << d.doc.GetDataSourceError();
    EXPECT_EQ(d.doc.GetRecordFieldText(2, "qty", 1), "120");

    // A driver with a database file, without a data source; the stored table
    // is selected again when the new source lists it.
    a.source = [&](COdbcSourceDlg& s) {
        s.FindControl<QRadioButton>(COdbcSourceDlg::kDriverRadio)->setChecked(true);
        ChooseText(s.FindControl<QComboBox>(COdbcSourceDlg::kDriverList), "SQLite3");
        s.FindControl<QLineEdit>(COdbcSourceDlg::kFileEdit)->setText(QString::fromLocal8Bit(s_db.c_str()));
        QTest::mouseClick(s.Control(DialogIds::OK), Qt::LeftButton);
    };
    a.setup = [&](D& dlg) {
        EXPECT_EQ(dlg.FindControl<QComboBox>(D::kTableList)->currentText().toStdString(), "v_items");
        QTest::mouseClick(dlg.FindControl<QPushButton>(D::kSelectSource), Qt::LeftButton);
        EXPECT_EQ(dlg.FindControl<QLabel>(D::kSource3)->text().toStdString(), "Database: shop.db");
        ChooseText(dlg.FindControl<QComboBox>(D::kTableList), "items");
        QTest::mouseClick(dlg.Control(DialogIds::OK), Qt::LeftButton);
    };
    ASSERT_TRUE(d.Setup());
    // The user name stays from the previous source.
    EXPECT_EQ(b.connectString, "DRIVER=SQLite3;Database=" + s_db + ";UID=reader;");
    EXPECT_EQ(b.tableName, "items");
    EXPECT_EQ(b.fieldList, "0\rcode\n1\rname\n2\rqty\n");
    ASSERT_EQ(d.doc.GetRecordCount(), 12) << d.doc.GetDataSourceError();
    EXPECT_EQ(d.doc.GetRecordFieldText(12, "code", 0), "A12");
    ASSERT_TRUE(d.undo().Undo());
    EXPECT_EQ(b.connectString, "DSN=mx_sqlite;UID=reader;");
    EXPECT_EQ(b.tableName, "v_items");
}
