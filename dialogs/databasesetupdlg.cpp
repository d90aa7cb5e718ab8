/*
 * Lets the user bind a label to a database (kind 0), a text file (1) or a workbook (2) and
 * previews its first rows. A change of kind, source, table or option leads to ListFields or
 * PreviewTextFile, which empty the field list, the preview grid and the binding's fieldList
 * together and refill them through AddField and SetCell. Choices go into the dialog's working
 * binding as they are made, while Save encodes the option strings. The password of a database
 * session is held in the dialog, apart from the connect string, and RunDatabaseSetupDialog hands
 * it out separately.
 */
#include "dialogs/databasesetupdlg.h"

#include "model/datasource_text.h"
#include "model/labelsettings.h"
#include "model/mxapp.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/odbc/odbc.h"
#include "platform/sheets/excel_reader.h"
#include "res/strings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <algorithm>

namespace {

using K = ControlKind;
using D = CDatabaseSetupDlg;

// The rows end at 9 because the constructor puts the preview grid into row 10 by hand. A control
// added below the field list has to take that into account.
const ControlSpec kControls[] = {
    {.id = D::kKind, .kind = K::Combo, .row = 0, .columnSpan = 2},
    {.id = D::kSelectSource, .kind = K::Button, .row = 0, .column = 2},
    {.id = D::kSource1, .kind = K::Text, .row = 1, .columnSpan = 3},
    {.id = D::kSource2, .kind = K::Text, .row = 2, .columnSpan = 3},
    {.id = D::kSource3, .kind = K::Text, .row = 3, .columnSpan = 3},
    {.id = D::kCharDivide, .kind = K::Radio, .row = 4},
    {.id = D::kDelimiter, .kind = K::Combo, .row = 4, .column = 1},
    {.id = D::kCustomDelimiter, .kind = K::Edit, .row = 4, .column = 2},
    {.id = D::kFixLength, .kind = K::Radio, .row = 5},
    {.id = D::kFieldLengthLabel, .kind = K::Label, .row = 5, .column = 1, .buddy = D::kFieldLength},
    {.id = D::kFieldLength, .kind = K::Edit, .row = 5, .column = 2},
    {.id = D::kHeaderCheck, .kind = K::Check, .row = 6, .columnSpan = 2},
    {.id = D::kViewFile, .kind = K::Button, .row = 6, .column = 2},
    {.id = D::kTableLabel, .kind = K::Label, .row = 7, .buddy = D::kTableList},
    {.id = D::kTableList, .kind = K::Combo, .row = 7, .column = 1, .columnSpan = 2},
    {.id = D::kFieldLabel, .kind = K::Label, .row = 8, .buddy = D::kFieldList},
    {.id = D::kFieldList, .kind = K::List, .row = 9, .columnSpan = 3},
};

const ButtonSpec kButtons[] = {
    {DialogIds::OK, ButtonRole::Accept, true},
    {DialogIds::Cancel, ButtonRole::Reject},
    {DialogIds::Help, ButtonRole::Help},
};

using O = COdbcSourceDlg;
// A label without an id of its own takes the id of its edit plus 20000.
const ControlSpec kOdbcControls[] = {
    {.id = O::kDsnRadio, .kind = K::Radio, .row = 0},
    {.id = O::kDsnList, .kind = K::Combo, .row = 0, .column = 1, .columnSpan = 2},
    {.id = O::kDriverRadio, .kind = K::Radio, .row = 1},
    {.id = O::kDriverList, .kind = K::Combo, .row = 1, .column = 1, .columnSpan = 2},
    {.id = O::kFileEdit + 20000, .kind = K::Label, .row = 2, .buddy = O::kFileEdit},
    {.id = O::kFileEdit, .kind = K::Edit, .row = 2, .column = 1},
    {.id = O::kBrowse, .kind = K::Button, .row = 2, .column = 2},
    {.id = O::kUserEdit + 20000, .kind = K::Label, .row = 3, .buddy = O::kUserEdit},
    {.id = O::kUserEdit, .kind = K::Edit, .row = 3, .column = 1, .columnSpan = 2},
    {.id = O::kPasswordEdit + 20000, .kind = K::Label, .row = 4, .buddy = O::kPasswordEdit},
    {.id = O::kPasswordEdit, .kind = K::Edit, .row = 4, .column = 1, .columnSpan = 2},
};

std::string Format1(unsigned id, const std::string& value)
{
    return MxFormat(LoadResFormat(id, "s").c_str(), value.c_str());
}

// Numbers start at 1, so callers pass the index of the field plus one.
std::string FieldName(int number)
{
    return MxFormat(LoadResFormat(13012, "d").c_str(), number);
}

// A field name on one line of the field list.
std::string ListName(std::string name)
{
    // In fieldList \r ends the number and \n ends the entry, so either of them inside a name would
    // split it. "a\nb" becomes "a b".
    for (char& c : name)
        if (c == '\r' || c == '\n')
            c = ' ';
    return name;
}

bool Printable(char c)
{
    // Holds whether char is signed or not: a byte above 0x7F is either negative or larger than
    // 0x7E, and is refused both ways.
    return c >= 0x20 && c <= 0x7E;
}

// The item of a connect string (key with its '=').
std::string ConnectItem(const std::string& connect, const char* key)
{
    return CMXApp::ExtractConnectItem(connect, key);
}

CDatabaseSetupDlg::FileOpener& Opener()
{
    // A single opener for the whole process, created at first use and exchanged through
    // SetFileOpener.
    static CDatabaseSetupDlg::FileOpener opener = [](const std::string& path) {
        // The desktop's opener with the path as its only argument: no shell
        // reads the path.
        return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromLocal8Bit(path.c_str())});
    };
    return opener;
}

// Runs a file dialog through the runner; the chosen path or empty.
std::string AskFile(QWidget* parent, const std::string& current, unsigned filterId, const char* suffix)
{
    QFileDialog dlg(parent);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    QStringList filters;
    const std::string text = LoadResString(filterId);
    // The filter text is a chain of name|pattern| pairs. "Text|*.txt;*.csv|" becomes "Text (*.txt
    // *.csv)", the form Qt expects. The loop ends at an empty name or where a closing bar is
    // missing, so the last pattern needs its bar too.
    size_t at = 0;
    for (;;) {
        const size_t a = text.find('|', at);
        if (a == std::string::npos)
            break;
        const size_t b = text.find('|', a + 1);
        if (b == std::string::npos || a == at)
            break;
        filters << ToUi(text.substr(at, a - at)) + QStringLiteral(" (") +
                       ToUi(text.substr(a + 1, b - a - 1)).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QStringLiteral(")");
        at = b + 1;
    }
    dlg.setNameFilters(filters);
    dlg.setDefaultSuffix(QString::fromLatin1(suffix));
    // Paths are converted with the local 8-bit encoding in both directions, unlike other texts,
    // which go through ToUi and FromUi. Mixing the two could change the bytes of a file name.
    if (!current.empty())
        dlg.selectFile(QString::fromLocal8Bit(current.c_str()));
    if (RunModalDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first().toLocal8Bit().toStdString();
}

}  // namespace

// ---- Select Data Source ----

std::string OdbcSourceChoice::ConnectString() const
{
    // A data source name takes precedence: once it is set, driver and file are left out. User and
    // password are added only when present, so an empty one produces no item at all.
    std::vector<odbc::ConnectItem> items;
    if (!dsn.empty()) {
        items.push_back({"DSN", dsn});
    } else {
        items.push_back({"DRIVER", driver});
        if (!file.empty())
            items.push_back({"Database", file});
    }
    if (!user.empty())
        items.push_back({"UID", user});
    if (!password.empty())
        items.push_back({"PWD", password});
    return odbc::FormatConnectString(items);
}

COdbcSourceDlg::COdbcSourceDlg(QWidget* parent) : CRecordDialog(kDialogId, parent)
{
    BuildLayout(kOdbcControls, kButtons, ButtonPlacement::Bottom);
    // The typed password is masked on screen.
    FindControl<QLineEdit>(kPasswordEdit)->setEchoMode(QLineEdit::Password);
    for (const auto& [name, description] : odbc::ListDataSources())
        FindControl<QComboBox>(kDsnList)->addItem(ToUi(name));
    for (const std::string& name : odbc::ListDrivers())
        FindControl<QComboBox>(kDriverList)->addItem(ToUi(name));
    // One connection is enough: the radio button also sends toggled when choosing the other one
    // switches it off.
    connect(FindControl<QRadioButton>(kDsnRadio), &QRadioButton::toggled, this, [this] { UpdateEnabling(); });
    connect(FindControl<QPushButton>(kBrowse), &QPushButton::clicked, this, [this] { OnBrowse(); });
}

void COdbcSourceDlg::Load(OdbcSourceChoice& working)
{
    auto* dsns = FindControl<QComboBox>(kDsnList);
    auto* drivers = FindControl<QComboBox>(kDriverList);
    // The driver side is preselected when no source name is given and either a driver is known or
    // there are no source names to offer.
    const bool byDriver = working.dsn.empty() && (!working.driver.empty() || dsns->count() == 0);
    // The comparison ignores case. A name that isn't in the list gives -1, which is raised to 0,
    // the first entry.
    if (!working.dsn.empty())
        dsns->setCurrentIndex(std::max(0, dsns->findText(ToUi(working.dsn), Qt::MatchFixedString)));
    if (!working.driver.empty())
        drivers->setCurrentIndex(std::max(0, drivers->findText(ToUi(working.driver), Qt::MatchFixedString)));
    FindControl<QRadioButton>(byDriver ? kDriverRadio : kDsnRadio)->setChecked(true);
    FindControl<QLineEdit>(kFileEdit)->setText(QString::fromLocal8Bit(working.file.c_str()));
    FindControl<QLineEdit>(kUserEdit)->setText(ToUi(working.user));
    // The password is never filled in from the record, so it has to be typed each time the dialog
    // opens.
    FindControl<QLineEdit>(kPasswordEdit)->clear();
    UpdateEnabling();
}

bool COdbcSourceDlg::Save(OdbcSourceChoice& working)
{
    const bool byDsn = FindControl<QRadioButton>(kDsnRadio)->isChecked();
    const QString dsn = FindControl<QComboBox>(kDsnList)->currentText();
    const QString driver = FindControl<QComboBox>(kDriverList)->currentText();
    // A choice without a name is turned down before the record is touched.
    if ((byDsn && dsn.isEmpty()) || (!byDsn && driver.isEmpty()))
        return false;
    // Starting from a blank record makes sure that a source name and a driver with its file are
    // never both set, as ConnectString would ignore the driver then.
    working = OdbcSourceChoice();
    if (byDsn) {
        working.dsn = FromUi(dsn);
    } else {
        working.driver = FromUi(driver);
        working.file = FindControl<QLineEdit>(kFileEdit)->text().toLocal8Bit().toStdString();
    }
    working.user = FromUi(FindControl<QLineEdit>(kUserEdit)->text());
    working.password = FromUi(FindControl<QLineEdit>(kPasswordEdit)->text());
    return true;
}

void COdbcSourceDlg::UpdateEnabling()
{
    const bool byDsn = FindControl<QRadioButton>(kDsnRadio)->isChecked();
    Control(kDsnList)->setEnabled(byDsn);
    Control(kDriverList)->setEnabled(!byDsn);
    Control(kFileEdit)->setEnabled(!byDsn);
    Control(kBrowse)->setEnabled(!byDsn);
}

void COdbcSourceDlg::OnBrowse()
{
    auto* edit = FindControl<QLineEdit>(kFileEdit);
    const std::string path = AskFile(this, edit->text().toLocal8Bit().toStdString(), 14203, "");
    // Leaving the file dialog without a choice gives an empty path, and the edit keeps its text.
    if (!path.empty())
        edit->setText(QString::fromLocal8Bit(path.c_str()));
}

// ---- Database Setup ----

CDatabaseSetupDlg::CDatabaseSetupDlg(QWidget* parent)
    : CRecordDialog(kDialogId, parent), m_pExcel(std::make_unique<CExcelReader>())
{
    BuildLayout(kControls, kButtons, ButtonPlacement::Bottom);
    m_pPreview = new QTableWidget(this);
    m_pPreview->setObjectName(QString::number(kPreview));
    m_pPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pPreview->setShowGrid(true);
    m_pPreview->horizontalHeader()->setSectionsMovable(true);
    m_pPreview->verticalHeader()->hide();
    // Placed under the field list in the grid that holds it, across all three columns.
    if (auto* grid = qobject_cast<QGridLayout*>(Control(kFieldList)->parentWidget()->layout()))
        grid->addWidget(m_pPreview, 10, 0, 1, 3);
    // Registered like the controls of the table, so that the grid can be found by its id.
    m_controls.Add(kPreview, m_pPreview);

    m_pKind = FindControl<QComboBox>(kKind);
    m_pTables = FindControl<QComboBox>(kTableList);
    m_pDelimiters = FindControl<QComboBox>(kDelimiter);
    m_pFields = FindControl<QListWidget>(kFieldList);
    // The positions are the delimiter kinds used further down: 2 splits at commas outside quotes
    // and 3 uses the custom character.
    for (unsigned id : {14102u, 14103u, 14168u, 14148u})
        m_pDelimiters->addItem(ResText(id));
    // The positions are the kind numbers stored in the binding, so the order must not change.
    for (unsigned id : {14180u, 14200u, 14201u})
        m_pKind->addItem(ResText(id));
    FindControl<QLineEdit>(kFieldLength)->setEnabled(true);
    // The user can't pick fixed length, but a binding that has it stored still gets it checked by
    // OnKindChange.
    Control(kFixLength)->setEnabled(false);
    Control(kCustomDelimiter)->installEventFilter(this);

    // The signals activated, clicked and textEdited come only from the user. Code that sets a list
    // or a box therefore has to call the handler itself, and setting a value inside a handler
    // doesn't call it again.
    connect(m_pKind, &QComboBox::activated, this, [this] { OnKindChange(); });
    connect(FindControl<QPushButton>(kSelectSource), &QPushButton::clicked, this, [this] { OnSelectSource(); });
    connect(m_pTables, &QComboBox::activated, this, [this] { OnTableChange(); });
    connect(FindControl<QRadioButton>(kCharDivide), &QRadioButton::clicked, this, [this] { OnCharDivide(); });
    connect(FindControl<QRadioButton>(kFixLength), &QRadioButton::clicked, this, [this] { OnFixLength(); });
    connect(FindControl<QCheckBox>(kHeaderCheck), &QCheckBox::clicked, this, [this] { OnHeaderCheck(); });
    connect(m_pDelimiters, &QComboBox::activated, this, [this] { OnDelimiterChange(); });
    connect(FindControl<QLineEdit>(kCustomDelimiter), &QLineEdit::textEdited, this,
            [this] { OnCustomDelimiterChange(); });
    connect(FindControl<QPushButton>(kViewFile), &QPushButton::clicked, this, [this] { OnViewFile(); });
}

CDatabaseSetupDlg::~CDatabaseSetupDlg() = default;

CDatabaseSetupDlg::FileOpener CDatabaseSetupDlg::SetFileOpener(FileOpener opener)
{
    // The swap leaves the earlier opener in the argument, which is returned so that the caller can
    // put it back later.
    std::swap(Opener(), opener);
    return opener;
}

int CDatabaseSetupDlg::Kind() const
{
    return WorkingCopy().kind;
}

bool CDatabaseSetupDlg::eventFilter(QObject* watched, QEvent* e)
{
    // The preview follows the custom delimiter when the field loses focus, not at every key. The
    // event still goes on to the base class.
    if (watched == Control(kCustomDelimiter) && e->type() == QEvent::FocusOut)
        PreviewTextFile();
    return CRecordDialog::eventFilter(watched, e);
}

void CDatabaseSetupDlg::Load(DataSourceBinding& working)
{
    m_bLoading = true;
    // A kind without an entry in the list, 3 among them, is opened as a text file.
    const int kind = working.kind >= 0 && working.kind <= 2 ? working.kind : 1;
    m_pKind->setCurrentIndex(kind);
    // Pieces are counted from 0, so 3 is the last one Save writes. Only its first byte is used,
    // and a missing one becomes a comma.
    const std::string custom = ExtractSubString(working.textOptions, 3, '\n');
    FindControl<QLineEdit>(kCustomDelimiter)->setText(ToUi(custom.empty() ? std::string(",") : custom.substr(0, 1)));
    m_bLoading = false;
    // Called after the flag is cleared, as it returns at once while loading. It sets up the
    // controls and reads the source.
    OnKindChange();
}

bool CDatabaseSetupDlg::Save(DataSourceBinding& working)
{
    // With nothing selected in the list, the kind already in the binding stays.
    working.kind = m_pKind->currentIndex() < 0 ? working.kind : m_pKind->currentIndex();
    const bool header = FindControl<QCheckBox>(kHeaderCheck)->isChecked();
    if (working.kind == 1 || working.kind == 3) {
        const std::string custom = FromUi(FindControl<QLineEdit>(kCustomDelimiter)->text());
        const char c = !custom.empty() && Printable(custom[0]) ? custom[0] : ',';
        // Four pieces, each ended by \n: 0 for delimited or 1 for fixed length, 0 for a header
        // line or 1 for none, the delimiter kind, and the custom character. Delimited, no header,
        // custom semicolon gives "0\n1\n3\n;\n". Load and OnCharDivide read the pieces by
        // position.
        working.textOptions = MxFormat("%d\n%d\n%d\n%c\n", FindControl<QRadioButton>(kCharDivide)->isChecked() ? 0 : 1,
                                       header ? 0 : 1, std::max(0, m_pDelimiters->currentIndex()), c);
    } else if (working.kind == 2) {
        // As in the text options, 0 means that the first row holds the names.
        working.excelOptions = MxFormat("%d", header ? 0 : 1);
    }
    if (working.kind == 0)
        working.connectString = odbc::StripConnectPassword(working.connectString);
    return true;
}

void CDatabaseSetupDlg::ShowSourceTexts()
{
    const DataSourceBinding& b = Working();
    auto set = [this](int id, const std::string& text) { FindControl<QLabel>(id)->setText(ToUi(text)); };
    if (b.kind == 0) {
        // The database is looked up under two keys, and Database= is tried only when DBQ= yields
        // nothing. Just the file name part is shown.
        std::string database = ConnectItem(b.connectString, "DBQ=");
        if (database.empty())
            database = ConnectItem(b.connectString, "Database=");
        set(kSource1, Format1(13006, ConnectItem(b.connectString, "DSN=")));
        set(kSource2, Format1(13007, ConnectItem(b.connectString, "FIL=")));
        set(kSource3, Format1(13008, CMXApp::GetFileName(database)));
    } else {
        set(kSource1, Format1(13009, CMXApp::GetFileName(b.kind == 2 ? b.excelPath : b.textFilePath)));
    }
}

void CDatabaseSetupDlg::OnKindChange()
{
    if (m_bLoading || m_pKind->currentIndex() < 0)
        return;
    const int kind = m_pKind->currentIndex();
    // Stored before the branches, because ShowSourceTexts, ListFields and PreviewTextFile all look
    // at the kind in the working binding.
    Working().kind = kind;
    auto show = [this](std::initializer_list<int> ids, bool visible) {
        for (int id : ids)
            Control(id)->setVisible(visible);
    };
    auto* header = FindControl<QCheckBox>(kHeaderCheck);
    // Fields and tables of the previous kind go first, so that a source that can't be opened
    // doesn't leave them on display.
    ClearFields();
    m_pTables->clear();
    if (kind == 0) {
        show({kSource2, kSource3}, true);
        show({kCharDivide, kFixLength, kHeaderCheck, kFieldLength, kViewFile, kDelimiter, kFieldLengthLabel,
              kCustomDelimiter},
             false);
        m_pTables->setEnabled(true);
        FindControl<QPushButton>(kSelectSource)->setText(ResText(19003));
        ShowSourceTexts();
        ReopenDatabase(Working().connectString);
        FillTables();
        // FillTables may already have listed the fields through OnTableChange. ListFields clears
        // before it fills, so nothing appears twice.
        ListFields(Working().tableName);
    } else if (kind == 1) {
        show({kCharDivide, kFixLength, kHeaderCheck, kViewFile}, true);
        show({kSource2, kSource3, kFieldLength, kFieldLengthLabel, kCustomDelimiter}, false);
        m_pTables->setEnabled(false);
        FindControl<QPushButton>(kSelectSource)->setText(ResText(19004));
        ShowSourceTexts();
        const TextSourceOptions o = TextSourceOptions::Parse(Working().textOptions);
        // Set ahead of OnCharDivide and OnFixLength, since both end in the preview, which reads
        // this box.
        header->setChecked(!o.firstLineIsRecord);
        if (!o.fixedLength) {
            FindControl<QRadioButton>(kCharDivide)->setChecked(true);
            OnCharDivide();
        } else {
            FindControl<QRadioButton>(kFixLength)->setChecked(true);
            OnFixLength();
        }
    } else {
        show({kHeaderCheck}, true);
        show({kSource2, kSource3, kCharDivide, kFixLength, kFieldLength, kViewFile, kDelimiter, kFieldLengthLabel,
              kCustomDelimiter},
             false);
        m_pTables->setEnabled(true);
        FindControl<QPushButton>(kSelectSource)->setText(ResText(19004));
        ShowSourceTexts();
        // Must be set before the workbook is loaded, as ListFields takes the names and the first
        // data row from it.
        header->setChecked(MxAtoi(Working().excelOptions.c_str()) == 0);
        LoadWorkbook();
    }
}

void CDatabaseSetupDlg::OnSelectSource()
{
    DataSourceBinding& b = Working();
    if (b.kind == 0) {
        OdbcSourceChoice choice;
        choice.dsn = ConnectItem(b.connectString, "DSN=");
        if (choice.dsn.empty()) {
            choice.driver = ConnectItem(b.connectString, "DRIVER=");
            // The braces belong to connect string syntax, while the driver list is searched for
            // the bare name: "{ABC}" becomes "ABC".
            if (!choice.driver.empty() && choice.driver.front() == '{' && choice.driver.back() == '}')
                choice.driver = choice.driver.substr(1, choice.driver.size() - 2);
            choice.file = ConnectItem(b.connectString, "Database=");
        }
        choice.user = ConnectItem(b.connectString, "UID=");
        COdbcSourceDlg dlg(this);
        if (dlg.RunOn(choice) != QDialog::Accepted)
            return;
        // The password moves into the dialog and is wiped from the choice before the string is
        // built, so the binding's connect string gets no PWD item.
        m_strPassword = choice.password;
        choice.password.clear();
        b.connectString = choice.ConnectString();
        ShowSourceTexts();
        ReopenDatabase(b.connectString);
        FillTables();
        return;
    }
    const bool excel = b.kind == 2;
    // A reference into the working binding, so the assignment below sets the path that belongs to
    // the current kind.
    std::string& path = excel ? b.excelPath : b.textFilePath;
    const std::string chosen = AskFile(this, path, excel ? 14202 : 14017, excel ? "xls" : "txt");
    if (chosen.empty())
        return;
    path = chosen;
    ShowSourceTexts();
    if (excel)
        LoadWorkbook();
    else
        PreviewTextFile();
}

void CDatabaseSetupDlg::ReportError(const std::string& why)
{
    MxMessageBox(why, MB_OK | MB_ICONEXCLAMATION);
}

void CDatabaseSetupDlg::ReopenDatabase(const std::string& connect)
{
    // The old connection is dropped first. On each failure below the dialog is left with no
    // connection, not with one to another source.
    if (m_pDatabase)
        m_pDatabase->Close();
    m_pDatabase.reset();
    if (connect.empty())
        return;
    std::string safe, why;
    // The string is validated without its password, and only the form the validator returns is
    // used from here on.
    if (!odbc::ValidateConnectString(odbc::StripConnectPassword(connect), &safe, &why)) {
        ReportError(why);
        return;
    }
    std::string full = CMXApp::BuildConnectString(safe);
    // The password joins only this local string, just before the connection is opened.
    if (!m_strPassword.empty())
        full = odbc::WithConnectPassword(full, m_strPassword);
    auto db = std::make_unique<odbc::Connection>();
    if (!db->Open(full, &why)) {
        ReportError(why);
        return;
    }
    // Kept only once it is open, so a failed attempt isn't mistaken for a usable connection.
    m_pDatabase = std::move(db);
}

void CDatabaseSetupDlg::FillTables()
{
    if (!m_pDatabase || !m_pDatabase->IsOpen())
        return;
    const std::string server = m_pDatabase->ServerName();
    const std::string dbms = m_pDatabase->DbmsName();
    odbc::CTables tables(m_pDatabase.get());
    // The Excel driver reports worksheets as system tables, so that type is asked for as well; for
    // other servers it would bring in the catalog's own tables.
    tables.m_strTypeParam = server == "EXCEL" ? "'TABLE','VIEW','SYSTEM TABLE'" : "'TABLE','VIEW'";
    std::string why;
    if (!tables.Open(&why)) {
        ReportError(why);
        return;
    }
    m_pTables->clear();
    const bool sqlServer = dbms == "Microsoft SQL Server";
    for (; !tables.IsEOF(); tables.MoveNext()) {
        // On SQL Server only tables owned by dbo are offered, in any spelling of case, and names
        // beginning with # are left out, as those are temporary tables.
        if (sqlServer &&
            (QString::fromLatin1(tables.m_strOwner.c_str()).compare(QStringLiteral("dbo"), Qt::CaseInsensitive) != 0 ||
             (!tables.m_strName.empty() && tables.m_strName[0] == '#')))
            continue;
        m_pTables->addItem(ToUi(tables.m_strName));
    }
    tables.Close();
    if (m_pTables->count() == 0)
        return;
    int index = 0;
    const std::string& member = Working().tableName;
    if (!member.empty()) {
        // The exact name first, then the first entry that begins with it.
        const int exact = m_pTables->findText(ToUi(member), Qt::MatchExactly | Qt::MatchCaseSensitive);
        // This second search ignores case. With "Order" stored and only "Customers" and "orders"
        // listed, it picks "orders"; if nothing matches, the first entry is taken.
        const int begins = m_pTables->findText(ToUi(member), Qt::MatchStartsWith);
        index = exact >= 0 ? exact : std::max(0, begins);
    }
    m_pTables->setCurrentIndex(index);
    // Setting the index doesn't send activated, so the fields have to be requested here.
    OnTableChange();
}

void CDatabaseSetupDlg::OnTableChange()
{
    // Without an open database the lists and the stored table name stay as they are.
    if (Kind() == 0 && (!m_pDatabase || !m_pDatabase->IsOpen()))
        return;
    m_pFields->clear();
    if (m_pTables->currentIndex() >= 0) {
        Working().tableName = FromUi(m_pTables->currentText());
        ListFields(Working().tableName);
    }
}

void CDatabaseSetupDlg::ClearFields()
{
    m_pFields->clear();
    Working().fieldList.clear();
    // QTableWidget::clear removes cells and headers but keeps the dimensions, so rows and columns
    // are set to 0 separately. AddField relies on that, as it appends at the current column count.
    m_pPreview->clear();
    m_pPreview->setRowCount(0);
    m_pPreview->setColumnCount(0);
}

void CDatabaseSetupDlg::AddField(int index, const std::string& name)
{
    const std::string line = ListName(name);
    // Adds one entry, such as "0\rName\n" for the first field. The list and the grid show the name
    // unchanged; only this copy has its line breaks replaced.
    Working().fieldList += MxFormat("%d\r%s\n", index, line.c_str());
    m_pFields->addItem(ToUi(name));
    const int column = m_pPreview->columnCount();
    m_pPreview->setColumnCount(column + 1);
    m_pPreview->setHorizontalHeaderItem(column, new QTableWidgetItem(ToUi(name)));
    // Wide enough for the header text plus a fixed margin.
    m_pPreview->setColumnWidth(column, QFontMetrics(m_pPreview->font()).horizontalAdvance(ToUi(name)) + 65);
}

void CDatabaseSetupDlg::SetCell(int row, int column, const std::string& text)
{
    // The grid grows as cells arrive, because an item set outside its rows wouldn't be shown.
    // Columns aren't added here, so callers stay within the fields already added.
    if (row >= m_pPreview->rowCount())
        m_pPreview->setRowCount(row + 1);
    m_pPreview->setItem(row, column, new QTableWidgetItem(ToUi(text)));
}

void CDatabaseSetupDlg::ListFields(const std::string& table)
{
    ClearFields();
    const int kind = Kind();
    // Text files have no tables; their fields come from PreviewTextFile.
    if (table.empty() || kind == 1 || kind == 3)
        return;
    if (kind == 0) {
        if (!m_pDatabase || !m_pDatabase->IsOpen())
            return;
        std::string why;
        odbc::TableRow row;
        // Only a table the catalog lists is read, by its quoted name.
        if (!m_pDatabase->FindTable(table, &row, &why)) {
            ReportError(why);
            return;
        }
        odbc::CColumns columns(m_pDatabase.get());
        columns.m_strTableNameParam = table;
        // The owner narrows the query, so columns of a table with the same name under another
        // owner aren't mixed in.
        columns.m_strOwnerParam = row.owner;
        if (!columns.Open(&why)) {
            ReportError(why);
            return;
        }
        int count = 0;
        for (; !columns.IsEOF(); columns.MoveNext())
            AddField(count++, columns.m_strColumnName);
        columns.Close();
        const std::string name = m_pDatabase->QualifiedName(row);
        // Without a usable name the fields stay listed and only the preview rows are missing.
        if (name.empty())
            return;
        odbc::Snapshot snapshot;
        if (!snapshot.Open(*m_pDatabase, "SELECT * FROM " + name, &why)) {
            ReportError(why);
            return;
        }
        // At most kPreviewRows rows are shown, and the inner loop stops at the smaller of the
        // listed fields and the columns returned.
        const int rows = std::min(snapshot.RowCount(), kPreviewRows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < count && c < snapshot.ColumnCount(); ++c)
                SetCell(r, c, snapshot.Cell(r, c));
        return;
    }
    std::vector<std::string> names;
    m_pExcel->GetColumnNames(table, names);
    const bool header = FindControl<QCheckBox>(kHeaderCheck)->isChecked();
    // Without a header row the columns get numbered names, and the names from the sheet serve only
    // for their count.
    for (size_t i = 0; i < names.size(); ++i)
        AddField(int(i), header ? names[i] : FieldName(int(i) + 1));
    std::vector<std::string> cells;
    // Sheet rows count from 1: with a header the data begins in row 2, otherwise in row 1. The
    // grid row starts at 0 either way.
    int n = header ? 2 : 1;
    // Reading stops at the first row that can't be read. Cells beyond the known columns are
    // dropped, as the grid has no column for them.
    for (int row = 0; row < kPreviewRows && m_pExcel->ReadRow(table, n, cells); ++row, ++n)
        for (size_t c = 0; c < cells.size() && c < names.size(); ++c)
            SetCell(row, int(c), cells[c]);
}

std::string CDatabaseSetupDlg::CustomDelimiter() const
{
    return FromUi(FindControl<QLineEdit>(kCustomDelimiter)->text());
}

void CDatabaseSetupDlg::PreviewTextFile()
{
    if (Kind() != 1 && Kind() != 3)
        return;
    // Cleared before the file is read, so a missing or unreadable file leaves an empty preview.
    ClearFields();
    const std::string& path = Working().textFilePath;
    std::string bytes;
    if (path.empty() || !ReadTextSourceFile(path, bytes))
        return;
    TextSourceOptions options;
    // The options come from the controls, not from the stored string, so the preview shows choices
    // that haven't been saved yet.
    options.fixedLength = !FindControl<QRadioButton>(kCharDivide)->isChecked();
    options.delimiterKind = std::max(0, m_pDelimiters->currentIndex());
    const std::string custom = CustomDelimiter();
    options.customDelimiter = !custom.empty() && Printable(custom[0]) ? custom.substr(0, 1) : ",";
    const std::vector<std::string> records = SplitTextRecords(bytes, options.delimiterKind == 2);
    if (records.empty())
        return;
    const bool header = FindControl<QCheckBox>(kHeaderCheck)->isChecked();
    const std::string& first = records.front();
    int fields = 0;
    if (!options.fixedLength) {
        const char delimiter = options.Delimiter();
        int count = 0;
        for (size_t i = 0; i < first.size(); ++i) {
            // The second byte of a double-byte character can have the same value as a delimiter
            // such as the vertical bar, so the pair is skipped as a whole.
            if (IsDBCSLeadByte(static_cast<unsigned char>(first[i])) && i + 1 < first.size()) {
                ++i;
                continue;
            }
            if (first[i] == delimiter)
                ++count;
        }
        // Two delimiters separate three fields: "a;b;c" gives 3, and a record without any gives 1.
        fields = count + 1;
        if (options.delimiterKind == 2) {
            // Commas inside quotes are no delimiters: count the fields as the
            // document reads them.
            fields = 1;
            // Each quote flips the state. In "a,b",c with the quotes as shown, the first comma is
            // inside and the second outside, which makes 2 fields.
            bool quoted = false;
            for (char c : first) {
                if (c == '"')
                    quoted = !quoted;
                else if (c == ',' && !quoted)
                    ++fields;
            }
        }
    }
    for (int i = 0; i < fields; ++i)
        AddField(i, header ? TextRecordField(first, options, i) : FieldName(i + 1));
    int row = 0;
    size_t next = 1;
    // Without a header the first record is data and fills row 0. With one it has already supplied
    // the names, and the second record goes to row 0.
    if (!header) {
        for (int i = 0; i < fields; ++i)
            SetCell(0, i, TextRecordField(first, options, i));
        row = 1;
    }
    // The number of fields is fixed by the first record, so longer records are shown only up to
    // that many.
    for (; row < kPreviewRows && next < records.size(); ++row, ++next)
        for (int i = 0; i < fields; ++i)
            SetCell(row, i, TextRecordField(records[next], options, i));
}

void CDatabaseSetupDlg::OnCharDivide()
{
    m_pDelimiters->setVisible(true);
    Control(kFieldLengthLabel)->setVisible(false);
    Control(kFieldLength)->setVisible(false);
    // Taken from the stored options, where piece 2 is the delimiter kind. A number outside the
    // list falls back to the first entry.
    const int item = MxAtoi(ExtractSubString(Working().textOptions, 2, '\n').c_str());
    m_pDelimiters->setCurrentIndex(item >= 0 && item <= 3 ? item : 0);
    // Shows or hides the custom field for the entry just set and refreshes the preview.
    OnDelimiterChange();
}

void CDatabaseSetupDlg::OnFixLength()
{
    m_pDelimiters->setVisible(false);
    Control(kCustomDelimiter)->setVisible(false);
    Control(kFieldLengthLabel)->setVisible(true);
    Control(kFieldLength)->setVisible(true);
    PreviewTextFile();
}

void CDatabaseSetupDlg::OnDelimiterChange()
{
    // Entry 3 is the custom delimiter, the only one that needs the extra field.
    Control(kCustomDelimiter)->setVisible(m_pDelimiters->currentIndex() == 3);
    PreviewTextFile();
}

void CDatabaseSetupDlg::OnHeaderCheck()
{
    if (Kind() == 1 || Kind() == 3)
        PreviewTextFile();
    else if (Kind() == 2)
        OnTableChange();
}

void CDatabaseSetupDlg::OnCustomDelimiterChange()
{
    auto* edit = FindControl<QLineEdit>(kCustomDelimiter);
    const std::string text = FromUi(edit->text());
    // Keeps just the byte typed last: with "," in the field, typing ";" at its end leaves ";". A
    // byte outside printable ASCII becomes a comma.
    if (text.size() > 1) {
        const char last = text.back();
        edit->setText(ToUi(Printable(last) ? std::string(1, last) : std::string(",")));
    }
    // With the text selected, the next key replaces it instead of adding to it.
    edit->selectAll();
}

void CDatabaseSetupDlg::OnViewFile()
{
    const DataSourceBinding& b = Working();
    // An empty opener may have been installed through SetFileOpener, and calling one would throw.
    if ((b.kind == 1 || b.kind == 3) && !b.textFilePath.empty() && Opener())
        Opener()(b.textFilePath);
}

void CDatabaseSetupDlg::LoadWorkbook()
{
    m_pTables->clear();
    ClearFields();
    const std::string& path = Working().excelPath;
    if (path.empty())
        return;
    // The reader is told the path before it opens. If opening fails, the tables and fields cleared
    // above stay empty.
    m_pExcel->SetFileName(path);
    if (!m_pExcel->Open())
        return;
    std::vector<std::string> sheets;
    m_pExcel->GetSheetNames(sheets);
    for (const std::string& s : sheets)
        m_pTables->addItem(ToUi(s));
    if (m_pTables->count() == 0)
        return;
    m_pTables->setCurrentIndex(0);
    // Stores the first sheet as the table name and lists its columns, which selecting it from code
    // doesn't do.
    OnTableChange();
}

bool RunDatabaseSetupDialog(DataSourceBinding& binding, std::string* password, QWidget* parent)
{
    CDatabaseSetupDlg dlg(parent);
    const bool ok = dlg.RunOn(binding) == QDialog::Accepted;
    // The password goes out on its own because the binding doesn't keep it. After a cancel the
    // caller's string is emptied, and a caller that has no use for it passes null.
    if (password)
        *password = ok ? dlg.SessionPassword() : std::string();
    return ok;
}
