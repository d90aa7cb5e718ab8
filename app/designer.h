// The designer's application object: the start-up sequence, the settings,
// the interface language, the label-paper catalogue, the open documents and
// the commands that work without a document.
#pragma once

#include "app/cmdline.h"
#include "app/language.h"
#include "app/papercatalog.h"
#include "model/document.h"
#include "model/mxapp.h"

#include <QFont>
#include <QObject>
#include <QStringList>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CMainFrame;
class CInstanceServer;
class CPrinterInfo;

// Exit codes of a run that only printed.
enum : int { kExitPrinted = 0, kExitOpenFailed = 1, kExitPrintFailed = 2 };

class CMXDesignerApp : public QObject, public CMXApp {
    Q_OBJECT
public:
    CMXDesignerApp();
    ~CMXDesignerApp() override;

    // The start-up sequence. False ends the process (m_nExitCode says how).
    bool InitInstance(const std::vector<std::string>& args);
    int ExitInstance();
    int m_nExitCode = 0;

    // ---- Settings and state ----
    void LoadSettings() override;
    bool IsPrintOnlyMode() const { return m_bPrintOnly && !m_bPrintOnlyOverride; }
    void UpdateMainTitle();

    std::string m_strProgramDir;
    // The simple print dialog setting ("SPrintDlg") under the name the print commands use.
    int& m_bSimplePrintDlg = m_bSPrintDlg;
    int m_nLanguage = kEnglishRow;
    int m_nSystemLanguage = kEnglishRow;
    std::unique_ptr<LanguagePack> m_pLanguagePack;  // null while English runs built in
    int m_bPrintOnlyOverride = 0;
    int m_nAvgCharWidth = 0;
    int m_nAvgCharHeight = 0;
    std::string m_strGuiFontFace;
    CLabelPaperCatalog m_paperGroups;
    CMXCommandLineInfo m_cmdInfo;
    CPrinterInfo* m_pDefaultPrinter = nullptr;

    // (average character width, character height) in pixels of a font on the screen.
    static std::pair<int, int> GetFontMetrics(const QFont& font);

    // ---- Language ----
    bool LoadLanguage();
    // Makes a row the interface language; false (nothing changed) when it is
    // the current one or its pack cannot be used.
    bool SetLanguage(int row);
    static const LanguageRow& GetLanguageRow(int index) { return ::GetLanguageRow(index); }
    const LanguageRow& GetCurrentLanguageRow() const { return ::GetLanguageRow(m_nLanguage); }
    std::string GetLanguageDefault(int key, bool useSystemLanguage) const;
    int GetLanguageDefaultInt(int key, bool useSystemLanguage) const;

    // ---- Label papers ----
    void LoadLabelPapers();
    bool SaveUserLabelPapers() { return m_paperGroups.SaveUserGroup(); }

    // ---- Documents ----
    CMainFrame* MainFrame() const { return m_pMainFrame; }
    const std::vector<std::unique_ptr<CMXDoc>>& Documents() const { return m_docs; }
    // Opens a file (an open document is activated instead); null on failure.
    CMXDoc* OpenDocumentFile(const std::string& path, bool show = true);
    // Closes a document (asks to save it when modified); false when kept.
    bool CloseDocument(CMXDoc* doc);
    void RemoveDocument(CMXDoc* doc);
    // The document template's strings.
    static std::string DocumentString();
    static std::string DocumentFilterName();
    // The File > Open filters: (name, pattern) in order; the first is selected.
    static std::vector<std::pair<std::string, std::string>> OpenFileFilters();

    // ---- Commands ----
    // File > New: the blank label, or a template when System Config asks for the list.
    void OnFileNew();
    void NewBlankDocument();
    void OnFileOpen();
    void OnFileCloseAll();
    void OnHelpOnline();
    void OnAppAbout();
    void OnHelpContent();
    // Options > System Config: the sheet, then its choices applied in order.
    void OnSystemConfig();
    // A shell command (from the command line or another start).
    bool ProcessShellCommand(const CMXCommandLineInfo& info);
    void OnInstanceCommand(const QString& verb, const QStringList& args);
    // A direct print of an open document; false when it did not print.
    bool DirectPrint(CMXDoc& doc, const CMXCommandLineInfo& info);

    // Recent files (section "Recent File List", File1 to File8).
    std::vector<std::string> RecentFiles() const;
    void AddToRecentFileList(const std::string& path);

    // The splash window sees mouse and key presses first.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Where the main window may be shown (false for a run that only prints).
    bool m_bShowMainWindow = true;

private:
    bool IsDocumentUsable(CMXDoc* doc) const;
    CMainFrame* m_pMainFrame = nullptr;
    std::vector<std::unique_ptr<CMXDoc>> m_docs;
    CInstanceServer* m_pServer = nullptr;
    class Dialogs;
    std::unique_ptr<Dialogs> m_pDialogs;
};

CMXDesignerApp* MxDesigner();
