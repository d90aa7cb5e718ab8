// Search Record over real sources: an SQLite database through the ODBC
// driver and a delimited text file, in each direction, with the stored
// search setting compared byte for byte.
#include "dialogs/searchrecorddlg.h"
#include "model/document.h"
#include "platform/msgbox.h"
#include "support/datasource_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Makes the one QApplication that widgets need. A second call finds qApp set and does nothing, so
// each test may call it first and the tests can run alone or in any order.
void EnsureApp()
{
    // QApplication takes argc by reference and keeps using argv, so both are static and outlive
    // this call.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
}

class SearchRecord : public ::testing::Test {
public:
    // The database file is made before the data source that points to it, and the source is added
    // before Install. Both tests then reach it through "DSN=mx_search;".
    static void SetUpTestSuite()
    {
        s_folder = new mxtest::TempFolder("mxsearch");
        // Only the result is kept here; each test asserts it before it opens a document.
        s_ok = mxtest::MakeFixture({"sqlite", s_folder->File("shop.db")});
        s_odbc = new mxtest::PrivateOdbc();
        s_odbc->AddDataSource("mx_search", "SQLite3", {{"Database", s_folder->File("shop.db")}});
        s_odbc->Install();
        // Five records; the third is "ABC" padded to a fixed width.
        mxtest::WriteTextFile(s_folder->File("rows.txt"),
                              "code;n\r\nK1;1\r\nK2;2\r\nABC   ;3\r\nK2;4\r\nK5;5\r\n");
    }
    static void TearDownTestSuite()
    {
        // Torn down in reverse order: the ODBC setup goes before the folder that holds its
        // database.
        delete s_odbc;
        delete s_folder;
    }
    static mxtest::TempFolder* s_folder;
    static mxtest::PrivateOdbc* s_odbc;
    static bool s_ok;
};
mxtest::TempFolder* SearchRecord::s_folder = nullptr;
mxtest::PrivateOdbc* SearchRecord::s_odbc = nullptr;
bool SearchRecord::s_ok = false;

// Runs the dialog on the document: mode, direction, field index and content
// set, then OK; the messages shown are collected.
struct Answer {
    // True searches for `content`; false goes to record `number`, and `content` is then ignored.
    bool search;
    int direction;
    std::string content;
    int number = 0;
};

// Both hooks are global and their lambdas capture locals of this call by reference, so the old
// ones must be back in place before it returns.
bool RunSearch(CMXDoc& doc, const Answer& a, std::vector<std::string>& messages)
{
    MessageBoxHandler oldBox = SetMessageBoxHandler([&](const std::string& t, unsigned, const std::string&) {
        messages.push_back(t);
        return 1;
    });
    bool stayedOpen = false;
    ModalDialogRunner old = SetModalDialogRunner([&](QDialog& d) {
        auto& dlg = static_cast<CSearchRecordDlg&>(d);
        dlg.show();
        dlg.FindControl<QRadioButton>(a.search ? 2225 : 2224)->setChecked(true);
        // Set in both modes, because going to a record number stores the direction as well.
        dlg.FindControl<QComboBox>(2226)->setCurrentIndex(a.direction);
        if (a.search)
            dlg.FindControl<QLineEdit>(2223)->setText(QString::fromStdString(a.content));
        else
            dlg.FindControl<QSpinBox>(2220)->setValue(a.number);
        QTest::mouseClick(dlg.Control(DialogIds::OK), Qt::LeftButton);
        // OK leaves the dialog open when nothing was found. This is read before reject(), which
        // would hide the dialog and lose the difference.
        stayedOpen = dlg.isVisible();
        if (stayedOpen)
            dlg.reject();
        return d.result();
    });
    const bool ok = RunSearchRecordDialog(doc);
    // The returned value must agree with what the user saw: true exactly when OK closed the
    // dialog.
    EXPECT_EQ(ok, !stayedOpen);
    SetModalDialogRunner(old);
    SetMessageBoxHandler(oldBox);
    return ok;
}

TEST_F(SearchRecord, EachDirectionOverOdbcAndTextFile)
{
    ASSERT_TRUE(s_ok);
    EnsureApp();
    struct Source {
        const char* name;
        std::function<void(DataSourceBinding&)> bind;
        const char* field;
        std::string present, later, earlier, absent;
        int count;
    };
    const Source sources[] = {
        {"odbc",
         [](DataSourceBinding& b) {
             b.kind = 0;
             b.connectString = "DSN=mx_search;";
             b.tableName = "items";
         },
         "code", "A04", "A11", "A02", "a04", 12},
        {"text",
         [](DataSourceBinding& b) {
             b.kind = 1;
             b.textFilePath = s_folder->File("rows.txt");
             b.textOptions = "0\n0\n3\n;\n";
             b.fieldList = "0\rcode\n1\rn\n";
         },
         "code", "ABC", "K5", "K1", "abc", 5},
    };
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        CMXDoc doc;
        s.bind(doc.GetLabelFormat().m_dataSource);
        doc.OpenDataSource(false);
        ASSERT_EQ(doc.GetRecordCount(), s.count) << doc.GetDataSourceError();
        // A reference into the document's format: writing it places the start of a search, reading
        // it afterwards gives the record reached. Records count from 1.
        int& current = doc.GetLabelFormat().m_nStartRecord;
        const std::string& setting = doc.GetLabelFormat().m_dataSource.searchSetting;
        std::vector<std::string> messages;
        // The record count tells the two sources apart. In the text file ABC is record 3, K5 is 5
        // and K1 is 1.
        const int presentAt = s.count == 12 ? 4 : 3;
        const int laterAt = s.count == 12 ? 11 : 5;
        const int earlierAt = s.count == 12 ? 2 : 1;

        struct Step {
            const char* what;
            int from;
            Answer answer;
            bool ok;
            int to;
            std::string setting;
        };
        const std::string f = s.field;
        // With the text file, "next finds" goes from 1 to 3, although the stored value is padded
        // and the content is not. Direction 2 from record 5 wraps to K1 at 1, direction 3 from 1
        // wraps back to K5 at 5, and number 99 ends at 5. A search starts with the current record
        // itself, so from 3 it stays at 3. A failed search leaves the current record alone but
        // still stores its setting.
        const std::vector<Step> steps = {
            {"next finds", 1, {true, 0, s.present}, true, presentAt, "1\r0\r" + f},
            {"case-sensitive", 1, {true, 0, s.absent}, false, 1, "1\r0\r" + f},
            {"previous from the end", s.count, {true, 1, s.present}, true, presentAt, "1\r1\r" + f},
            {"next past the end finds nothing", s.count, {true, 0, s.earlier}, false, s.count, "1\r0\r" + f},
            {"next round wraps", s.count, {true, 2, s.earlier}, true, earlierAt, "1\r2\r" + f},
            {"previous from the start finds nothing", 1, {true, 1, s.later}, false, 1, "1\r1\r" + f},
            {"previous round wraps", 1, {true, 3, s.later}, true, laterAt, "1\r3\r" + f},
            {"current record matches", presentAt, {true, 0, s.present}, true, presentAt, "1\r0\r" + f},
            {"locate clamps", 2, {false, 3, "", 99}, true, s.count, "0\r3\r" + f},
        };
        for (const Step& st : steps) {
            SCOPED_TRACE(st.what);
            // Each step sets its own start, so no step depends on where the one before it ended.
            current = st.from;
            messages.clear();
            EXPECT_EQ(RunSearch(doc, st.answer, messages), st.ok);
            EXPECT_EQ(current, st.to);
            EXPECT_EQ(setting, st.setting);
            EXPECT_EQ(messages, st.ok ? std::vector<std::string>{} : std::vector<std::string>{"Record Not Found!"});
        }
    }
}

// A field whose name holds a line break is stored with blanks, so the
// setting keeps its three fields.
TEST_F(SearchRecord, LineBreakInFieldNameIsStoredAsBlank)
{
    ASSERT_TRUE(s_ok);
    EnsureApp();
    // CR and LF are replaced one for one, hence two blanks between the words.
    EXPECT_EQ(FormatSearchSetting(1, 2, "two\r\nlines"), "1\r2\rtwo  lines");
    CMXDoc doc;
    DataSourceBinding& b = doc.GetLabelFormat().m_dataSource;
    b.kind = 0;
    b.connectString = "DSN=mx_search;";
    b.tableName = "crlf";
    doc.OpenDataSource(false);
    ASSERT_EQ(doc.GetRecordCount(), 1) << doc.GetDataSourceError();
    // The dialog opens on a setting whose field part is just "two", and the search must still
    // succeed.
    b.searchSetting = "1\r0\rtwo";
    std::vector<std::string> messages;
    EXPECT_TRUE(RunSearch(doc, {true, 0, "broken"}, messages));
    const std::string& s = b.searchSetting;
    // CR separates mode, direction and field name, so exactly two may occur; one more, from the
    // name, would split it.
    EXPECT_EQ(std::count(s.begin(), s.end(), '\r'), 2);
    EXPECT_EQ(s.find('\n'), std::string::npos);
    // Mode, CR, direction and CR take four characters, so the name starts at index 4.
    EXPECT_EQ(s.substr(0, 4), "1\r0\r");
    EXPECT_EQ(s.substr(4, 3), "two");
}

}  // namespace
