// The label document: one open label file. It owns the label format, the
// drawing objects (in stacking order: the head is drawn first), the background
// shapes of the label paper, the variables, the font list, the printer driver
// object and the undo history, and it reads and writes the document file
// (.mxd, and the label template .mxt in the same format).
//
// The document needs no display. What it asks of the designer (its views, the
// dialogs it opens, the printer catalogue, the driver factory and the format
// bar) goes through the small interfaces below, which the application
// installs; without them the document works on its own (no dialog is shown,
// no printer is found, no driver is made).
#pragma once

#include "model/document_driver.h"
#include "model/drawobj.h"
#include "model/drawview.h"
#include "model/language_facts.h"
#include "model/fontcatalog.h"
#include "model/labelformat.h"
#include "model/scripthost.h"
#include "model/undo.h"
#include "model/variable.h"
#include "platform/archive.h"
#include "platform/dc.h"
#include "platform/devmode.h"
#include "platform/geometry.h"
#include "platform/numbers.h"

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class CMXDoc;
struct DocDataSource;  // model/datasource.cpp

// ---- What the document asks of the designer ----

// A view of a document (the designer's design view implements it). Views
// register with their document (CMXDoc::AddView) and leave before they die.
class DocumentView : public DrawView {
public:
    virtual CMXDoc* GetDocument() const = 0;
    // The selected objects, the primary selection first.
    virtual std::vector<CDrawObj*> GetSelection() const = 0;
    // CMXDoc::UpdateAllViews reaches every view but the sender. `extra` is the
    // object of hint 1; `objects` the list of hints 2 and 3 (null for hint 2:
    // the current selection).
    virtual void OnUpdate(DrawView* sender, int hint, CObject* extra, const std::vector<CDrawObj*>* objects) = 0;
};

// The parameters and the answer of the platform's save-file dialog.
struct SaveFileDialogRequest {
    std::string title;
    // (name shown, pattern such as "*.mxd") in order.
    std::vector<std::pair<std::string, std::string>> filters;
    std::string defaultExtension;  // without the '.'
    std::string fileName;          // in: the proposed name; out: the chosen one
    int filterIndex = 0;           // in: the filter shown first; out: the filter chosen (from 0)
    // Hide read-only, prompt before overwriting, the path must exist.
    bool overwritePrompt = true;
};

// The answers of the Select Label dialog in its new-document mode.
enum SelectLabelResult : int {
    SelectLabelNotShown = 0,  // the dialog could not be shown at all
    SelectLabelOk = 1,
    SelectLabelCancel = 2,
    SelectLabelNew = 2125,    // the "&New" button
};

// The dialogs and application services the document opens and calls. The
// designer installs one (SetDocumentDialogs); tests install fakes.
class DocumentDialogs {
public:
    virtual ~DocumentDialogs() = default;
    // "Select Label" in its new-document mode, on a working label format that
    // holds the chosen printer and paper afterwards.
    virtual int RunSelectLabel(CLabelFormat& working) = 0;
    // The label setup sheet (caption string 14001, Help button, no Apply) on a
    // working copy; true for OK.
    virtual bool RunLabelSetup(CLabelFormat& working) = 0;
    // "Label Remark", modal, on the whole memo ('Y'/'N' then the remark); true for OK.
    virtual bool RunLabelRemark(std::string& memo) = 0;
    // "Label Remark" without blocking the user interface (the memo of a label
    // just opened). When the user confirms, `confirmed` is called with the
    // edited memo on the user-interface thread; it may be called after the
    // document is gone (it then does nothing).
    virtual void ShowLabelRemark(const std::string& memo, std::function<void(const std::string&)> confirmed) = 0;
    // The save-file dialog; true for OK (the request then holds the answer).
    virtual bool RunSaveFileDialog(SaveFileDialogRequest& request) = 0;
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    // A document took a new path name (the recent-file list follows).
    virtual void AddToRecentFileList(const std::string& path) {}
    // A data source failed to open and the user chose Retry: the database
    // setup runs (as an undo step); true when a changed binding was stored.
    virtual bool RepairDataSource(CMXDoc& doc) { return false; }
    // The password of a database login that the label does not store; false
    // when the user cancels.
    virtual bool AskDatabasePassword(const std::string& connect, std::string& password) { return false; }
    // The Search Record dialog on the document; true for OK.
    virtual bool RunSearchRecord(CMXDoc& doc) { return false; }
    // The current record moved: the status bar shows it.
    virtual void UpdateStatusPanes() {}
};

// What the document needs to know of one printer of the catalogue.
struct DocPrinterEntry {
    std::string name;
    int language = kSystemPrinterLanguage;         // PrinterLanguageId
    int presetLanguage = kNoPresetLanguage;
    int speedMin = 0;         // tenths of an inch per second
    int speedMax = 0;
    int xDpi = 0;
    int yDpi = 0;
    int customForm = 0;       // the printer offers the user-defined paper
    DevModeBlock devMode;
    int modelIndex = 0;
    int modelGroup = 0;
    std::string makerWord;
};

// The printer catalogue, the driver factory and the format bar as the
// document uses them; installed by the application (SetDocumentPrinting).
class DocumentPrinting {
public:
    virtual ~DocumentPrinting() = default;
    virtual std::optional<DocPrinterEntry> FindPrinter(const std::string& name) = 0;
    virtual std::optional<DocPrinterEntry> DefaultPrinter() = 0;
    // Makes sure the printer offers a user-defined paper size.
    virtual void EnsureCustomForm(const std::string& name) = 0;
    // The driver of a printer language for the document (the document takes
    // it over). Null when none can be made.
    virtual DocumentDriver* CreateDriver(CMXDoc& doc, int languageId) { return nullptr; }
    // The label's printer or printing mode changed: the format bar refills its
    // font list from the document's fonts.
    virtual void PrinterFontsChanged(CMXDoc& doc) {}
};

// Installs the process-wide services; return the previous ones. Without
// dialogs none is shown (the Select Label dialog counts as cancelled, a save
// without a path does not happen). Without printing services the document
// finds no printer and makes no driver object.
DocumentDialogs* SetDocumentDialogs(DocumentDialogs* dialogs);
DocumentDialogs* GetDocumentDialogs();
DocumentPrinting* SetDocumentPrinting(DocumentPrinting* printing);
// The services in use (never null).
DocumentPrinting* GetDocumentPrinting();

// The document file's header text (five CR LF lines) and the signature, its
// second line with the CR, also kept as label setting 32767.
extern const char* const kDocumentSignature;  // "Mervantix Document\r"
std::string DocumentHeaderText();

// The clipboard format of copied drawing objects (a MIME type for Qt).
extern const char* const kLabelObjectClipboardFormat;  // "Mervantix Object"

// Prompts of a failed load or save (the default failure prompts).
constexpr unsigned kIdpFailedToOpenDoc = 61697;
constexpr unsigned kIdpFailedToSaveDoc = 61698;

// The largest label file that is opened (a label with its pictures is far
// smaller); a larger one is refused before anything of it is read.
constexpr int64_t kMaxDocumentFileSize = 256LL * 1024 * 1024;

// The bytes of a label file: only a regular file of at most
// kMaxDocumentFileSize bytes; anything else throws CFileException.
std::vector<uint8_t> ReadDocumentFile(const std::string& path);

// A failure of the file itself (cannot be opened, read, written or renamed).
class CFileException : public std::runtime_error {
public:
    enum Cause { none, fileNotFound, accessDenied, diskFull, generic, isFolder, notRegularFile, tooLarge };
    CFileException(Cause cause, std::string fileName, const std::string& what)
        : std::runtime_error(what), m_cause(cause), m_strFileName(std::move(fileName))
    {
    }
    Cause cause() const { return m_cause; }
    const std::string& fileName() const { return m_strFileName; }
    // The message shown for it, with the file name (or `path` when it has none).
    std::string GetErrorMessage(const std::string& path, bool saving) const;

private:
    Cause m_cause;
    std::string m_strFileName;
};

class CMXDoc {
public:
    CMXDoc();
    virtual ~CMXDoc();
    CMXDoc(const CMXDoc&) = delete;
    CMXDoc& operator=(const CMXDoc&) = delete;

    using ObjectList = std::vector<CDrawObj*>;
    using VariableList = std::vector<CVariable*>;

    // ---- Document life ----
    // A new label: printer binding, paper, stamps, driver. False leaves no document.
    virtual bool OnNewDocument();
    // Loads the file and prepares the label. On failure the document is as it
    // was before (the failure is reported).
    virtual bool OnOpenDocument(const std::string& path);
    // Saves to a path (stamp, orientation 0 around the write, "LastLabel").
    virtual bool OnSaveDocument(const std::string& path);
    // Save (with a path) and Save As (without one: the save-file dialog).
    virtual bool DoSave(const std::string* path, bool replace = true);
    // Both directions of the document file. Loading reads everything into
    // temporaries and takes them over only when the whole file was read and
    // linked; on an error (ArchiveError, CUserException) nothing has changed.
    virtual void Serialize(CArchive& ar);
    // Empties the document: objects (with their variables), the variables left,
    // the background objects, the data source.
    virtual void DeleteContents();
    // The error report of a failed save or load.
    virtual void ReportSaveLoadException(const std::string& path, const std::exception* e, bool saving,
                                         unsigned defaultPromptId);

    // ---- Framework state ----
    const std::string& GetPathName() const { return m_strPathName; }
    // Sets the path name and the title (the file name); with addToMru the
    // recent-file list follows.
    void SetPathName(const std::string& path, bool addToMru = true);
    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(const std::string& title) { m_strTitle = title; }
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    // ---- Views ----
    void AddView(DocumentView* view);
    void RemoveView(DocumentView* view);
    const std::vector<DocumentView*>& GetViews() const { return m_views; }
    DocumentView* GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
    // Every view but the sender gets OnUpdate.
    void UpdateAllViews(DrawView* sender, int hint = HintWholeWindow, CObject* extra = nullptr);
    void UpdateAllViewsObjects(DrawView* sender, int hint, const std::vector<CDrawObj*>* objects);

    // ---- Accessors ----
    CLabelFormat& GetLabelFormat() { return m_labelFormat; }
    const CLabelFormat& GetLabelFormat() const { return m_labelFormat; }
    CUndoManager& GetUndoManager() { return m_undoManager; }
    FontCatalog& GetFontCatalog() { return m_fontCatalog; }
    // The document's own script host: design-time script events and script values.
    CScriptHost& GetScriptHost() { return m_scriptHost; }
    const FontCatalog& GetFontCatalog() const { return m_fontCatalog; }
    const ObjectList& GetObjects() const { return m_objects; }
    const ObjectList& GetBackgroundObjects() const { return m_backgroundObjects; }
    const VariableList& GetVariables() const { return m_variables; }
    const std::vector<std::string>& GetTextLines() const { return m_textLines; }
    bool GetShowObjectRemark() const { return m_bShowObjectRemark != 0; }
    DocumentDriver* GetDriver() const { return m_pDriver.get(); }
    // The driver's answer to a capability; 0 without a driver.
    int GetDriverCapability(int capability, int kind = 0) const;
    int GetRecordCount() const { return m_nRecordCount; }

    // ---- Objects and variables ----
    // The label format's id counter, post-incremented (the first id is 1).
    int NextObjectId();
    // Appends (the document owns the object), sets its document, gives a new id.
    void AddObject(CDrawObj* obj);
    // The same, before the object at `index` (at the head for 0, appended at or
    // beyond the end).
    void InsertObject(CDrawObj* obj, int index);
    // Takes the object out of the list (not deleted; the caller owns it) and
    // lets every view forget it.
    void RemoveObject(CDrawObj* obj);
    void AddVariable(CVariable* var);
    void InsertVariable(CVariable* var, int index);
    // Takes the variable out of the list when it is there, then deletes it.
    void RemoveVariable(CVariable* var);
    // The first variable whose name equals the text exactly; null for "".
    CVariable* FindVariable(const std::string& name) const;
    // The first object of the list (not of its groups) with the id.
    static CDrawObj* FindObjectById(const ObjectList& list, int id);
    int GetObjectIndex(const CDrawObj* obj) const;
    int GetVariableIndex(const CVariable* var) const;
    CDrawObj* GetObjectAt(int index) const;
    CVariable* GetVariableAt(int index) const;
    // Appends, once each, the variables of the list's objects (groups recursed).
    static void CollectObjectVariables(const ObjectList& list, VariableList& out);

    // ---- Geometry and drawing ----
    // LabelUnit to device pixels: MulDiv(v, dpi × 10, 25402), with the
    // context's LOGPIXELSX/Y or, without one, the label's resolutions.
    void LengthToDevice(CPoint& p, DeviceContext* dc) const;
    void LengthToDevice(CSize& s, DeviceContext* dc) const;
    void RectToDevice(CRect& r, DeviceContext* dc) const;
    static void ToHundredthsOfInch(CPoint& p);
    // Turns the objects of the list (groups turn their members) from one
    // orientation of label setting 266 to another; false when they are equal.
    bool RotateObjects(ObjectList& list, int newOrientation, int oldOrientation);
    bool RotateAllObjects(int newOrientation, int oldOrientation);
    // The topmost object at the point (background shapes are never hit).
    CDrawObj* ObjectAt(CPoint point) const;
    void DrawObjects(DeviceContext* dc, DrawView* view);

    // ---- Other operations ----
    // Where a data file of the label is looked for: the stored path when its
    // root exists here, else the path in the document's folder.
    std::string ResolveDataFilePath(const std::string& storedPath) const;
    // The file (or, for null, the document's own path) is a label template.
    bool IsTemplateFile(const std::string* path = nullptr) const;
    static bool IsTemplateFileName(const std::string& path);
    // The text after the last '.', empty without one.
    static std::string GetExtension(const std::string& text);
    bool IsEditInPrintOnlyAllowed() const;
    bool SetLabelLock(bool locked);
    bool IsLocked() const { return m_bLocked != 0; }
    // Replaces the background objects by the shapes of label setting 285.
    void RebuildBackgroundObjects();

    // The document file's variable links.
    static std::string FormatVariableLinks(const ObjectList& list);
    static void ParseVariableLinks(const std::string& text, const ObjectList& list,
                                   const std::map<int, CVariable*>& variables);

    // ---- Printer (the print engine completes these) ----
    // Rebuilds the driver for the label's printer language (null until the
    // print engine installs its factory). True.
    bool CreatePrinterDriver();
    // Brings the document in line with the label's printer: fonts, model,
    // driver, speed range, objects.
    void OnPrinterChanged();

    // ---- Data source (model/datasource.cpp) ----
    // Closes the source and opens it again from the binding, positions on the
    // current record and refreshes the variables. A failure offers Retry
    // (the database setup) and Cancel; the record count is then -2.
    void OpenDataSource(bool redraw);
    void CloseDataSource();
    // A field of a record (from 1): by name for ODBC, by column (from 0) for
    // text files and spreadsheets; empty outside the records.
    std::string GetRecordFieldText(int record, const std::string& fieldName, int column) const;
    // Moves the current record by number or by a field search (search setting).
    bool GotoRecord(const std::string& text);
    void RefreshVariables(bool redraw);
    void RunScriptEvents(ObjectList* changed);
    // Why the last open failed (empty after a success).
    const std::string& GetDataSourceError() const { return m_strDataSourceError; }
    // The Database menu (search, move first/prev/next/last, refresh).
    static bool IsDatabaseCommand(unsigned command);
    bool IsDatabaseCommandEnabled(unsigned command) const;
    void OnDatabaseCommand(unsigned command);

    // ---- Menu commands ----
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileSaveAsTemplate();
    void OnLabelMemo();
    void OnShowObjectRemark();
    void OnEditUndo() { m_undoManager.Undo(); }
    void OnEditRedo() { m_undoManager.Redo(); }
    bool CanEditUndo() const { return m_undoManager.CanUndo(); }
    bool CanEditRedo() const { return m_undoManager.CanRedo(); }

    // The user-interface thread's half of the remark shown at open: stores a
    // changed memo and marks the document modified.
    void ApplyConfirmedMemo(const std::string& memo);

    // ---- Members (in the order of the label document) ----
    // The script host and the ODBC connection and recordset join these with
    // the script host and the data source.
    std::string m_strOpenedPath;
    std::unique_ptr<DocumentDriver> m_pDriver;
    int m_nPrinterModel = 0;
    int m_nPrinterGroup = 0;
    std::vector<std::string> m_textLines;               // records of a text-file source
    std::vector<std::vector<std::string>> m_sheetRows;  // records of a spreadsheet source
    int m_nColumns = 0;
    int m_nRecordCount = -1;  // -1 no source open, -2 the last open failed, else the count
    std::shared_ptr<DocDataSource> m_pDataSource;  // the ODBC connection and snapshot
    int m_bLocked = 0;
    CLabelFormat m_labelFormat;
    ObjectList m_objects;            // owned, stacking order
    ObjectList m_backgroundObjects;  // owned, never stored
    VariableList m_variables;        // owned
    FontCatalog m_fontCatalog;       // fonts usable on this label
    CScriptHost m_scriptHost;        // the label script of design-time refreshes
    CUndoManager m_undoManager{CUndoManager::kDocumentDepth};
    int m_bShowObjectRemark = 1;

    // A database password typed in the database setup: used for this
    // session's connections, never stored.
    void SetSessionPassword(const std::string& password) { m_strSessionPassword = password; }

    // Whether the loader takes `bytes` (a written document) back; `reason`
    // gets the loader's complaint when it does not.
    bool CanReadBack(const std::vector<uint8_t>& bytes, std::string* reason);

private:
    struct LoadedContents;
    // Reads the whole file into `out` (throws on any error).
    void ReadFile(CArchive& ar, LoadedContents& out);
    void WriteFile(CArchive& ar);
    void AdoptContents(LoadedContents& loaded);
    void ClearObjectsAndVariables();
    void DeleteDriver();
    void BindPrinterForNewDocument(const DocPrinterEntry* entry);
    // The printer's resident fonts into the font list.
    void AddPrinterFonts(const std::string& makerWord);
    // "%s,%s,%s": computer name, user name, local time.
    static std::string MakeStamp();
    // The base class's steps: write the file safely / read it.
    bool SaveToFile(const std::string& path);
    bool LoadFromFile(const std::string& path);
    std::string ProposedSaveName() const;
    std::string DocumentFolder() const;

    bool OpenDataSourceOnce(bool redraw);
    std::string m_strDataSourceError;
    std::string m_strSessionPassword;  // a database password asked for, never stored
    int m_nOpeningSource = 0;          // an open is running (the repair reopens inside it)

    std::string m_strPathName;
    std::string m_strTitle;
    bool m_bModified = false;
    std::vector<DocumentView*> m_views;  // not owned
    // Lives as long as the document: late answers of the remark dialog test it.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
