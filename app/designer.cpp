/*
 * Runs the label designer as one application object, from reading the command line to freeing the
 * last window. InitInstance sets up language, main frame, printers, papers and settings in that
 * order, then hands the parsed command to ProcessShellCommand, whose result decides whether the
 * program stays open or ends with an exit code. Open documents live in m_docs, which owns them,
 * while the frames of the main window only point at them, so closing must detach the views before
 * the document is freed. The document code gets back to the user interface through the Dialogs and
 * DesignerPapers objects that the constructor registers and the destructor withdraws. Commands
 * from a second start arrive through the instance server and use the same open and print paths.
 */
#include "app/designer.h"

#include "app/action_dialogs.h"
#include "dialogs/labelpapers.h"
#include "dialogs/labelsetupsheet.h"
#include "dialogs/newlabeldlg.h"
#include "dialogs/selectlabeldlg.h"
#include "print/channel.h"

#include "app/instance.h"
#include "app/mainframe.h"
#include "app/mxview_print.h"
#include "app/platformui.h"
#include "app/statics.h"
#include "dialogs/pagehelpers.h"
#include "dialogs/systemconfigsheet.h"
#include "dialogs/searchrecorddlg.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/settings.h"
#include "print/channel.h"
#include "print/printerlist.h"
#include "res/strings.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>

namespace {

// Set at the start of the constructor and cleared at the end of the destructor; the dialogs below
// test it for null and then open without a parent window.
CMXDesignerApp* g_designer = nullptr;
// Sets the length of the stored list as well as the range of its keys, File1 to File8.
constexpr int kRecentFiles = 8;

void SetTimeLocale(int row)
{
    // setlocale returns null for a name the system does not have, so the spellings are tried from
    // the most specific on: a base of "de_DE" gives "de_DE.UTF-8", then "de_DE.utf8", then
    // "de_DE".
    const std::string base = GetLanguageRow(row).locale;
    for (const std::string& name : {base + ".UTF-8", base + ".utf8", base}) {
        if (std::setlocale(LC_TIME, name.c_str()))
            return;
    }
    // "C" exists on any system, so dates fall back to its English names instead of keeping the
    // locale of the previous language.
    std::setlocale(LC_TIME, "C");
}

// The label-paper catalogue of the designer as the dialogs see it.
class DesignerPapers : public LabelPaperLibrary {
public:
    explicit DesignerPapers(CMXDesignerApp& app) : m_app(app) {}
    const std::vector<LabelPaperGroup>& Groups() const override { return m_app.m_paperGroups.m_groups; }
    LabelPaperGroup& UserGroup() override { return m_app.m_paperGroups.UserGroup(); }
    bool SaveUserGroup() override { return m_app.SaveUserLabelPapers(); }

private:
    // Borrowed, not owned. The groups are looked up in the application at each call, so this
    // object can be made in the constructor, before LoadLabelPapers has filled the catalogue.
    CMXDesignerApp& m_app;
};
std::unique_ptr<DesignerPapers> g_papers;

// The label templates: the "Template" folder of the user's data folder, then
// the program's; a name found first hides the same name later.
std::vector<LabelTemplateEntry> FindLabelTemplates()
{
    std::vector<LabelTemplateEntry> out;
    for (const std::string& folder : DataSearchFolders()) {
        const std::string sub = FindFileNoCase(folder, "Template");
        // A data folder without a "Template" entry, or with a plain file of that name, is passed
        // over and the search goes on.
        if (sub.empty() || !QFileInfo(QString::fromLocal8Bit(sub.c_str())).isDir())
            continue;
        for (LabelTemplateEntry& t : ListLabelTemplates(sub)) {
            // The names are compared as Unicode text without regard to case: with "Address" taken
            // from the first folder, an "ADDRESS" in the second is left out. Comparing the raw
            // bytes would not fold accented letters.
            const bool hidden = std::any_of(out.begin(), out.end(), [&t](const LabelTemplateEntry& e) {
                return QString::fromLocal8Bit(e.name.c_str()).compare(QString::fromLocal8Bit(t.name.c_str()),
                                                                      Qt::CaseInsensitive) == 0;
            });
            if (!hidden)
                out.push_back(std::move(t));
        }
    }
    return out;
}

}  // namespace

CMXDesignerApp* MxDesigner()
{
    return g_designer;
}

// The dialogs the document opens.
class CMXDesignerApp::Dialogs : public DocumentDialogs {
public:
    int RunSelectLabel(CLabelFormat& working) override
    {
        // Unattended (nobody could answer): the new label takes the stock used last.
        if (!CanAnswerModalDialogs())
            return SelectLabelNotShown;
        // The dialog works on its own copy of the format. The caller's copy changes only on OK or
        // New, and any other result is reported as Cancel, which differs from the NotShown
        // returned above when nobody can answer.
        CSelectLabelDlg dlg(MxDesigner() ? (QWidget*)MxDesigner()->MainFrame() : nullptr);
        dlg.m_labelFormat.CopyFrom(working);
        dlg.m_bWindowsPrinting = true;
        const int r = dlg.DoModal();
        if (r == SelectLabelOk || r == SelectLabelNew)
            working.CopyFrom(dlg.m_labelFormat);
        return r == SelectLabelOk || r == SelectLabelNew ? r : SelectLabelCancel;
    }
    bool RunLabelSetup(CLabelFormat& working) override
    {
        // Without somebody to answer, this reports a refusal, so the caller sees the same result
        // as after Cancel.
        if (!CanAnswerModalDialogs())
            return false;
        CLabelFormatSheet sheet(14001, MxDesigner() ? (QWidget*)MxDesigner()->MainFrame() : nullptr, 0);
        return sheet.DoModal(working) == QDialog::Accepted;
    }
    bool RunLabelRemark(std::string& memo) override
    {
        return RunLabelRemarkDialog(memo, MxDesigner() ? (QWidget*)MxDesigner()->MainFrame() : nullptr);
    }
    void ShowLabelRemark(const std::string& memo, std::function<void(const std::string&)> confirmed) override
    {
        // After the open has finished, on this thread; the document checks
        // that it still exists when the answer comes.
        QTimer::singleShot(0, qApp, [memo, confirmed] {
            // The lambda holds copies of both arguments, because the caller's references may be
            // gone when the timer fires. A captured copy is const here, so the dialog edits
            // another one; on Cancel that is dropped and confirmed is not called.
            std::string edited = memo;
            if (RunLabelRemarkDialog(edited, MxDesigner() ? (QWidget*)MxDesigner()->MainFrame() : nullptr))
                confirmed(edited);
        });
    }
    bool RunSaveFileDialog(SaveFileDialogRequest& r) override
    {
        QFileDialog dlg(MxDesigner() ? (QWidget*)MxDesigner()->MainFrame() : nullptr, ToUi(r.title));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        // Each entry takes Qt's form "name (pattern)". The list keeps the order of r.filters, so a
        // position in it is also an index into the request.
        QStringList filters;
        for (const auto& [name, pattern] : r.filters)
            filters << ToUi(name) + QStringLiteral(" (") + ToUi(pattern) + QStringLiteral(")");
        dlg.setNameFilters(filters);
        // The index counts from 0. One outside the list is ignored and the dialog keeps its own
        // first choice.
        if (r.filterIndex >= 0 && r.filterIndex < filters.size())
            dlg.selectNameFilter(filters[r.filterIndex]);
        dlg.setDefaultSuffix(ToUi(r.defaultExtension));
        if (!r.overwritePrompt)
            dlg.setOption(QFileDialog::DontConfirmOverwrite);
        if (!r.fileName.empty())
            dlg.selectFile(QString::fromLocal8Bit(r.fileName.c_str()));
        if (RunModalDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        // The request is written only after the user accepted, so a cancelled dialog leaves the
        // caller's file name and filter as they were. The index is found again by comparing the
        // whole filter text.
        r.fileName = dlg.selectedFiles().first().toLocal8Bit().toStdString();
        r.filterIndex = int(filters.indexOf(dlg.selectedNameFilter()));
        return true;
    }
    void AddToRecentFileList(const std::string& path) override
    {
        if (MxDesigner())
            MxDesigner()->AddToRecentFileList(path);
    }
    bool RepairDataSource(CMXDoc& doc) override
    {
        // The Change Database Setup step: it stores a changed binding and reopens.
        return doc.GetUndoManager().Do(new CDatabaseSetupAction(20334, 25, doc.GetFirstView()), true);
    }
    bool AskDatabasePassword(const std::string& connect, std::string& password) override
    {
        // ok tells Cancel from an empty password: both give an empty text, but only the accepted
        // one is stored and returned as true.
        bool ok = false;
        const QString text = QInputDialog::getText(MxDesigner() ? (QWidget*)MxDesigner()->MainFrame() : nullptr,
                                                   ToUi(kMxDisplayTitle), QStringLiteral("Password:"),
                                                   QLineEdit::Password, QString(), &ok);
        if (ok)
            password = FromUi(text);
        return ok;
    }
    void UpdateStatusPanes() override
    {
        if (MxDesigner() && MxDesigner()->MainFrame())
            MxDesigner()->MainFrame()->StatusBar()->UpdatePanes();
    }
    bool RunSearchRecord(CMXDoc& doc) override
    {
        return RunSearchRecordDialog(doc, MxDesigner() ? (QWidget*)MxDesigner()->MainFrame() : nullptr);
    }
};

// Needs a running QApplication, since the font measurements depend on it. The object registers
// itself first, because the dialogs and the paper library installed afterwards reach the
// application through these globals.
CMXDesignerApp::CMXDesignerApp()
{
    g_designer = this;
    SetMxApp(this);
    const auto [width, height] = GetFontMetrics(QApplication::font());
    m_nAvgCharWidth = width;
    m_nAvgCharHeight = height;
    m_strGuiFontFace = FromUi(QApplication::font().family());
    m_pDialogs = std::make_unique<Dialogs>();
    SetDocumentDialogs(m_pDialogs.get());
    g_papers = std::make_unique<DesignerPapers>(*this);
    SetLabelPaperLibrary(g_papers.get());
}

// ExitInstance comes first, while the registered dialogs and papers still exist for the windows
// and documents it destroys. The services are then withdrawn only where they are still the ones
// installed here, so a replacement set by somebody else stays in place.
CMXDesignerApp::~CMXDesignerApp()
{
    ExitInstance();
    RemoveDesignerPrinting();
    if (GetDocumentDialogs() == m_pDialogs.get())
        SetDocumentDialogs(nullptr);
    if (g_papers && GetLabelPaperLibrary() == g_papers.get()) {
        SetLabelPaperLibrary(nullptr);
        g_papers.reset();
    }
    SetMxApp(nullptr);
    if (g_designer == this)
        g_designer = nullptr;
}

std::pair<int, int> CMXDesignerApp::GetFontMetrics(const QFont& font)
{
    const QFontMetrics fm(font);
    return {fm.averageCharWidth(), fm.height()};
}

// May run more than once: the destructor calls it again, and by then the pointers are null and the
// lists empty. The server goes first, so that no command from another start can reach a main frame
// that is being destroyed.
int CMXDesignerApp::ExitInstance()
{
    delete m_pServer;
    m_pServer = nullptr;
    // Views go before their documents.
    delete m_pMainFrame;
    m_pMainFrame = nullptr;
    m_docs.clear();
    // The pack is taken out of use before it is freed, and only after the windows and documents
    // that may still ask for texts are gone.
    if (m_pLanguagePack) {
        ApplyLanguagePack(nullptr);
        m_pLanguagePack.reset();
    }
    return m_nExitCode;
}

void CMXDesignerApp::LoadSettings()
{
    CMXApp::LoadSettings();
    m_nLanguageID = GetProfileInt("Settings", "LanguageID", -1);
    m_strOutFileName = GetProfileString("Settings", "OutFileName", {});
}

void CMXDesignerApp::UpdateMainTitle()
{
    if (m_pMainFrame)
        m_pMainFrame->UpdateTitle();
}

// ---- Start-up ----

bool CMXDesignerApp::InitInstance(const std::vector<std::string>& args)
{
    m_strProgramDir = GetProgramFolder();
    // Comes before anything that shows text. It reads the stored LanguageID itself, because
    // LoadSettings runs only much later in this sequence.
    LoadLanguage();

    CMXCommandLineInfo splashInfo;
    splashInfo.Parse(args);
    m_cmdInfo = splashInfo;
    // Printing and unregistering count as runs without a window: no splash, no instance server,
    // and a main frame that is created but not shown.
    const bool printRun = m_cmdInfo.IsPrint() || m_cmdInfo.m_nShellCommand == CMXCommandLineInfo::AppUnregister;
    CSplashWnd::SetSplashAllowed(splashInfo.m_bShowSplash && !printRun);
    m_bShowMainWindow = !printRun;

    qApp->installEventFilter(this);
    m_pMainFrame = new CMainFrame();

    if (!printRun) {
        m_pServer = new CInstanceServer(this);
        // The handler is set before Listen, so a command that arrives at once finds it. If
        // listening fails, the program goes on without a server.
        m_pServer->onCommand = [this](const QString& verb, const QStringList& a) { OnInstanceCommand(verb, a); };
        if (!m_pServer->Listen()) {
            delete m_pServer;
            m_pServer = nullptr;
        }
    }

    // Printers, papers, font and settings must be ready before ProcessShellCommand below: a print
    // command prints right there, and File New already asks the settings for print-only mode and
    // the template list.
    CheckPrinters(MxPrinters(), &m_pDefaultPrinter);
    InstallDesignerPrinting(m_bShowMainWindow ? m_pMainFrame : nullptr);
    LoadLabelPapers();
    RegisterOcrBFont();
    LoadSettings();
    SetHelpFile("Mervantix.HLP");
    UpdateMainTitle();

    if (!ProcessShellCommand(m_cmdInfo))
        return false;
    if (m_bShowMainWindow) {
        // Without a window manager "maximised" alone keeps the default size.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            m_pMainFrame->setGeometry(screen->availableGeometry());
        // Runs after the document has been opened and its frame added, so the first painting of
        // the window already includes it.
        OneFillThreadUntilPainted(m_pMainFrame);
        m_pMainFrame->showMaximized();
        m_pMainFrame->update();
        // The splash comes over the painted window rather than before it:
        // building and painting it first only delayed the window.
        CSplashWnd::ShowSplashOnceShown(m_pMainFrame);
    }
    return true;
}

// Installed on qApp, so it sees events before the objects they are meant for. Returning true stops
// an event there; false lets it through.
bool CMXDesignerApp::eventFilter(QObject*, QEvent* event)
{
    return CSplashWnd::FilterStartupInput(event);
}

// True lets the program go on running, false ends the start-up with m_nExitCode. A print returns
// false even when it succeeds: a file that opens but does not print gives exit code 2, one that
// does not open gives 1.
bool CMXDesignerApp::ProcessShellCommand(const CMXCommandLineInfo& info)
{
    switch (info.m_nShellCommand) {
    case CMXCommandLineInfo::FileNew:
        OnFileNew();
        return true;
    case CMXCommandLineInfo::FileOpen:
        if (!OpenDocumentFile(info.m_strFileName)) {
            m_nExitCode = kExitOpenFailed;
            return false;
        }
        return true;
    case CMXCommandLineInfo::FilePrint:
    case CMXCommandLineInfo::FilePrintTo: {
        // Opened without a child frame, since the document is needed only for the print.
        CMXDoc* doc = OpenDocumentFile(info.m_strFileName, false);
        if (!doc) {
            m_nExitCode = kExitOpenFailed;
            return false;
        }
        m_nExitCode = DirectPrint(*doc, info) ? kExitPrinted : kExitPrintFailed;
        return false;  // the process ends after printing
    }
    case CMXCommandLineInfo::FileDDE:
    case CMXCommandLineInfo::FileNothing:
        return true;
    case CMXCommandLineInfo::AppUnregister:
        m_nExitCode = 0;
        return false;
    }
    return true;
}

bool CMXDesignerApp::DirectPrint(CMXDoc& doc, const CMXCommandLineInfo& info)
{
    InstallDesignerPrinting(m_bShowMainWindow ? m_pMainFrame : nullptr);
    // Clears the reason left by an earlier job, so the text read after a failure belongs to this
    // one. That matters in a running program, where prints from other starts come through here one
    // after another.
    ForgetPrinterFailure();
    if (DirectPrintDocument(doc, info))
        return true;
    const std::string& why = LastPrinterFailure();
    std::fprintf(stderr, "mervantix: %s was not printed%s%s\n", info.m_strFileName.c_str(), why.empty() ? "" : ": ",
                 why.c_str());
    return false;
}

// Knows "activate", "open" and "print"; another verb is treated as a print to a named printer. The
// window is raised even when the file could not be opened.
void CMXDesignerApp::OnInstanceCommand(const QString& verb, const QStringList& a)
{
    auto raise = [this] {
        if (m_pMainFrame) {
            if (m_pMainFrame->isMinimized())
                m_pMainFrame->showMaximized();
            m_pMainFrame->raise();
            m_pMainFrame->activateWindow();
        }
    };
    if (verb == QLatin1String("activate")) {
        raise();
        return;
    }
    // value(0) gives an empty string when the list is empty, and OpenDocumentFile answers an empty
    // path with null, so a command without a file ends after raising the window.
    const std::string path = a.value(0).toLocal8Bit().toStdString();
    CMXDoc* doc = OpenDocumentFile(path);
    raise();
    if (!doc || verb == QLatin1String("open"))
        return;
    // A separate command object, so m_cmdInfo keeps describing this program's own start.
    // AddToRecentFileList tests that one, and would stop recording files if it turned into a print
    // command.
    CMXCommandLineInfo info;
    info.m_nShellCommand = verb == QLatin1String("print") ? CMXCommandLineInfo::FilePrint : CMXCommandLineInfo::FilePrintTo;
    info.m_strFileName = path;
    // Four arguments are path, printer, driver and port. With any other number the three printer
    // names stay empty.
    if (a.size() == 4) {
        info.m_strPrinterName = FromUi(a[1]);
        info.m_strDriverName = FromUi(a[2]);
        info.m_strPortName = FromUi(a[3]);
    }
    DirectPrint(*doc, info);
}

// ---- Language ----

bool CMXDesignerApp::LoadLanguage()
{
    const int stored = GetProfileInt("Settings", "LanguageID", -1);
    m_nSystemLanguage = LanguageRowFromLocale(MessagesLocaleName());
    // -1 means that no language was ever stored; the system's language is used then.
    const int wanted = stored != -1 ? stored : m_nSystemLanguage;
    // English is set first as the fallback and needs no pack. When the wanted pack is missing or
    // does not load, the program runs in English and the stored choice is left alone, so it is
    // tried again at the next start.
    m_nLanguage = kEnglishRow;
    ApplyLanguagePack(nullptr);
    m_pLanguagePack.reset();
    if (wanted != kEnglishRow) {
        const std::string path = FindLanguagePack(GetLanguageRow(wanted).index);
        auto pack = std::make_unique<LanguagePack>();
        if (!path.empty() && LoadPackFile(path, *pack) == PackStatus::Ok) {
            ApplyLanguagePack(pack.get());
            m_pLanguagePack = std::move(pack);
            m_nLanguage = wanted;
        }
    }
    SetTimeLocale(GetLanguageRow(m_nLanguage).index);
    SetDialogLanguageRow(m_nLanguage);
    return true;
}

bool CMXDesignerApp::SetLanguage(int row)
{
    if (row == m_nLanguage)
        return false;
    // The new pack is loaded completely before anything changes, so a failure leaves the current
    // language working. For English the pointer stays null, which selects the built-in texts.
    std::unique_ptr<LanguagePack> pack;
    if (row != kEnglishRow) {
        const std::string path = FindLanguagePack(GetLanguageRow(row).index);
        pack = std::make_unique<LanguagePack>();
        if (path.empty() || LoadPackFile(path, *pack) != PackStatus::Ok)
            return false;
    }
    m_nLanguage = row;
    // Apply first, then move: the assignment frees the old pack, which must be out of use by then.
    ApplyLanguagePack(pack.get());
    m_pLanguagePack = std::move(pack);
    SetTimeLocale(GetLanguageRow(row).index);
    SetDialogLanguageRow(row);
    return true;
}

std::string CMXDesignerApp::GetLanguageDefault(int key, bool useSystemLanguage) const
{
    return LanguageDefaultText(key, useSystemLanguage ? m_nSystemLanguage : m_nLanguage);
}

int CMXDesignerApp::GetLanguageDefaultInt(int key, bool useSystemLanguage) const
{
    return MxAtoi(GetLanguageDefault(key, useSystemLanguage));
}

// ---- Papers ----

void CMXDesignerApp::LoadLabelPapers()
{
    m_paperGroups.Load();
}

// ---- Documents ----

std::string CMXDesignerApp::DocumentFilterName()
{
    // "ss" matches the two strings passed on to the format, as "s" matches the single one in
    // OpenFileFilters; change the letters and the arguments together.
    return MxFormat(LoadResFormat(13030, "ss").c_str(), kAppDisplayTitle, "mxd");
}

// Seven fields separated by newlines, the first one empty. They are told apart by position alone,
// so an empty field must keep its newline.
std::string CMXDesignerApp::DocumentString()
{
    const std::string t = kAppDisplayTitle;
    return "\nNewLabel\nNewLabel\n" + DocumentFilterName() + "\n.mxd\n" + t + ".Document\n" + t + " Document";
}

std::vector<std::pair<std::string, std::string>> CMXDesignerApp::OpenFileFilters()
{
    return {{DocumentFilterName(), "*.mxd"},
            {MxFormat(LoadResFormat(10014, "s").c_str(), "mxt"), "*.mxt"},
            {LoadResString(61442), "*.*"}};
}

// Compares addresses only and does not touch doc, so it can also be asked about a pointer whose
// document has already been freed.
bool CMXDesignerApp::IsDocumentUsable(CMXDoc* doc) const
{
    for (const auto& d : m_docs)
        if (d.get() == doc)
            return true;
    return false;
}

CMXDoc* CMXDesignerApp::OpenDocumentFile(const std::string& path, bool show)
{
    if (path.empty())
        return nullptr;
    // Both sides are made absolute before comparing: started in /home/u, "labels/a.mxd" finds the
    // document opened as "/home/u/labels/a.mxd". Opening it a second time would give two documents
    // that save over each other.
    const QString canonical = QFileInfo(QString::fromLocal8Bit(path.c_str())).absoluteFilePath();
    for (const auto& d : m_docs) {
        if (QFileInfo(QString::fromLocal8Bit(d->GetPathName().c_str())).absoluteFilePath() == canonical) {
            if (m_pMainFrame)
                for (QMdiSubWindow* w : m_pMainFrame->MdiArea()->subWindowList())
                    if (auto* c = qobject_cast<CChildFrame*>(w); c && c->Document() == d.get())
                        c->ActivateFrame();
            return d.get();
        }
    }
    // Held locally until the open succeeds, so a failure frees the document and m_docs never
    // contains a half-loaded one. The pointer returned stays owned by m_docs and is valid until
    // RemoveDocument.
    auto doc = std::make_unique<CMXDoc>();
    if (!doc->OnOpenDocument(canonical.toLocal8Bit().toStdString()))
        return nullptr;
    CMXDoc* raw = doc.get();
    m_docs.push_back(std::move(doc));
    if (m_pMainFrame && show)
        m_pMainFrame->AddChild(raw);
    return raw;
}

bool CMXDesignerApp::CloseDocument(CMXDoc* doc)
{
    // A document no longer in the list counts as closed, which lets callers work through a list of
    // pointers collected earlier.
    if (!IsDocumentUsable(doc))
        return true;
    if (doc->IsModified()) {
        const std::string name = doc->GetPathName().empty() ? doc->GetTitle() : doc->GetPathName();
        const int answer = MxMessageBox(MxFormat("Save changes to %s?", name.c_str()), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        if (answer == IDCANCEL)
            return false;
        // Yes closes only after a successful save; a failed or abandoned one keeps the document
        // open. No falls through and discards the changes. A document without a path passes null,
        // not an empty name.
        if (answer == IDYES) {
            const std::string path = doc->GetPathName();
            if (!doc->DoSave(path.empty() ? nullptr : &path))
                return false;
        }
    }
    RemoveDocument(doc);
    return true;
}

void CMXDesignerApp::RemoveDocument(CMXDoc* doc)
{
    if (m_pMainFrame) {
        for (QMdiSubWindow* w : m_pMainFrame->MdiArea()->subWindowList()) {
            auto* c = qobject_cast<CChildFrame*>(w);
            if (c && c->Document() == doc) {
                // The frame is only hidden and marked for deletion, because this may run inside
                // one of its own event handlers. It therefore outlives the document for a moment,
                // and the view must have let go of the document before that is erased below.
                c->View()->OnActivateView(false);
                w->hide();
                w->deleteLater();
                // The view leaves its document now; the frame goes later.
                doc->RemoveView(c->View());
                c->View()->DetachDocument();
            }
        }
    }
    for (auto it = m_docs.begin(); it != m_docs.end(); ++it)
        if (it->get() == doc) {
            // Frees the document, so doc must not be used from here on. The erase also invalidates
            // the iterator, hence the break.
            m_docs.erase(it);
            break;
        }
    if (m_pMainFrame)
        QTimer::singleShot(0, m_pMainFrame, [f = m_pMainFrame] { f->LoadMenus(); f->UpdateTitle(); });
}

// ---- Commands ----

void CMXDesignerApp::OnFileNew()
{
    if (IsPrintOnlyMode())
        return;
    if (m_bShowTemplateOnNewDocument) {
        const std::vector<LabelTemplateEntry> templates = FindLabelTemplates();
        // Without templates, or with nobody to answer, a blank label is made. In the dialog,
        // Cancel creates nothing, while accepting with no path chosen also leads to the blank
        // label.
        if (!templates.empty() && CanAnswerModalDialogs()) {
            CNewLabelDlg dlg(m_pMainFrame);
            dlg.m_templates = templates;
            if (dlg.DoModal() != 1)
                return;
            if (!dlg.m_strChosenPath.empty()) {
                OpenDocumentFile(dlg.m_strChosenPath);
                return;
            }
        }
    }
    NewBlankDocument();
}

void CMXDesignerApp::NewBlankDocument()
{
    auto doc = std::make_unique<CMXDoc>();
    if (!doc->OnNewDocument())
        return;
    // Counts for the whole run and only after a successful creation: NewLabel1, NewLabel2 and so
    // on. Closing a label does not free its number.
    static int counter = 0;
    doc->SetTitle(MxFormat("NewLabel%d", ++counter));
    CMXDoc* raw = doc.get();
    m_docs.push_back(std::move(doc));
    if (m_pMainFrame)
        m_pMainFrame->AddChild(raw);
}

void CMXDesignerApp::OnFileOpen()
{
    QStringList filters;
    for (const auto& [name, pattern] : OpenFileFilters())
        filters << ToUi(name) + QStringLiteral(" (") + ToUi(pattern) + QStringLiteral(")");
    // Every chosen file, in the order the dialog gives them.
    for (const QString& f : ChooseFilesToOpen(ToUi(LoadResString(61440)), filters, 0, m_pMainFrame))
        OpenDocumentFile(f.toLocal8Bit().toStdString());
}

void CMXDesignerApp::OnFileCloseAll()
{
    // CloseDocument erases from m_docs, which would break a loop over that list, so the pointers
    // are copied first. The first Cancel stops the loop; documents closed before it stay closed.
    std::vector<CMXDoc*> docs;
    for (const auto& d : m_docs)
        docs.push_back(d.get());
    for (CMXDoc* d : docs)
        if (!CloseDocument(d))
            return;
}

void CMXDesignerApp::OnHelpOnline()
{
    OpenWebAddress(OnlineHelpAddress());  // the result is not reported
}

void CMXDesignerApp::OnAppAbout()
{
    CAboutDlg dlg(m_pMainFrame);
    RunModalDialog(dlg);
}

void CMXDesignerApp::OnSystemConfig()
{
    // The sheet edits this copy, so Cancel leaves the settings untouched. The members keep their
    // old values until the comparisons further down, which decide what has to be refreshed.
    SystemOptions o;
    o.language = m_nLanguage;
    o.showTemplates = m_bShowTemplateOnNewDocument;
    o.printNoprintObjects = m_bPrintNoprintObjects;
    o.dontSelectNoprintObjects = m_bDontSelectNoprintObject;
    o.enableScript = m_bEnableScript;
    o.unit = m_nUnit;
    o.printOnly = m_bPrintOnly;
    o.simplePrint = m_bSPrintDlg;
    o.askOutputFile = m_bSetOutFileOnPrint;
    // The current language and English always; any other only when its pack passes the version test.
    for (int row = 0; row < kLanguageCount; ++row) {
        // A pack must have exactly the required version to be offered; a newer one is left out
        // just like an older one.
        bool offered = row == m_nLanguage || row == kEnglishRow;
        if (!offered) {
            const std::string pack = FindLanguagePack(row);
            FileVersion version;
            offered = !pack.empty() && ReadPackVersion(pack, &version) == PackStatus::Ok &&
                      version == kRequiredPackVersion;
        }
        if (offered)
            o.languages.push_back({row, ToUi(LoadResString(GetLanguageRow(row).nameId))});
    }
    if (!RunSystemConfig(o, m_pMainFrame))
        return;
    // The order matters: the language first (its texts serve what follows).
    const bool switched = m_pMainFrame ? m_pMainFrame->SwitchLanguage(o.language) : SetLanguage(o.language);
    if (switched)
        std::setlocale(LC_TIME, GetLanguageRow(o.language).locale);
    m_bShowTemplateOnNewDocument = o.showTemplates;
    WriteProfileInt("Settings", "ShowTemplateOnNewDocument", m_bShowTemplateOnNewDocument);
    m_bDontSelectNoprintObject = o.dontSelectNoprintObjects;
    WriteProfileInt("Settings", "DontSelectNoprintObject", m_bDontSelectNoprintObject);
    m_bEnableScript = o.enableScript;
    WriteProfileInt("Settings", "EnableScript", m_bEnableScript);
    // The views are redrawn only when the unit really changed, and after m_nUnit has its new
    // value.
    if (o.unit != m_nUnit) {
        m_nUnit = o.unit;
        WriteProfileInt("Settings", "Unit", m_nUnit);
        for (const std::unique_ptr<CMXDoc>& doc : m_docs)
            doc->UpdateAllViews(nullptr);
    }
    m_bPrintNoprintObjects = o.printNoprintObjects;
    if (o.printOnly != m_bPrintOnly) {
        m_bPrintOnly = o.printOnly;
        WriteProfileInt("Settings", "PrintOnly", m_bPrintOnly);
        UpdateMainTitle();
    }
    m_bSPrintDlg = o.simplePrint;
    WriteProfileInt("Settings", "SPrintDlg", m_bSPrintDlg);
    m_bSetOutFileOnPrint = o.askOutputFile;
    WriteProfileInt("Settings", "SetOutFileOnPrint", m_bSetOutFileOnPrint);
}

void CMXDesignerApp::OnHelpContent()
{
    // The help file of the original is a WinHelp file; none is shipped here.
    if (m_strHelpFile.empty() || !QFileInfo::exists(QString::fromLocal8Bit(m_strHelpFile.c_str())))
        AfxMessageBox(61703u);
}

// ---- Recent files ----

std::vector<std::string> CMXDesignerApp::RecentFiles() const
{
    std::vector<std::string> out;
    // Empty entries are skipped, so a gap in the stored keys closes up: File1 and File3 alone give
    // a list of two.
    for (int i = 1; i <= kRecentFiles; ++i) {
        const std::string f = GetProfileString("Recent File List", MxFormat("File%d", i), {});
        if (!f.empty())
            out.push_back(f);
    }
    return out;
}

void CMXDesignerApp::AddToRecentFileList(const std::string& path)
{
    // A print from the command line prints and ends: it leaves the user's
    // settings file as it found it.
    if (m_cmdInfo.IsPrint())
        return;
    std::vector<std::string> files = RecentFiles();
    // Removing the path before putting it in front avoids duplicates: adding c to a, b, c gives c,
    // a, b. A ninth file pushes out the oldest. The comparison is exact, including case.
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
    files.insert(files.begin(), path);
    if (files.size() > size_t(kRecentFiles))
        files.resize(kRecentFiles);
    // All eight keys are written, the unused ones as empty text; otherwise entries from a longer
    // list would remain in the settings.
    for (int i = 0; i < kRecentFiles; ++i)
        WriteProfileString("Recent File List", MxFormat("File%d", i + 1), i < int(files.size()) ? files[size_t(i)] : "");
    // The File menu shows the list; rebuilt after the command that got here.
    if (m_pMainFrame)
        QTimer::singleShot(0, m_pMainFrame, [f = m_pMainFrame] { f->LoadMenus(); });
}
