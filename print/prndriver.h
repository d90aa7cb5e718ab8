// The base of every printer output driver. One driver belongs to each
// document; it turns the label into a print job: it collects the printable
// objects, decides for each whether the printer draws it with its own command
// or receives it as a bitmap, chooses one print mode for the job, loops over
// rows, labels, records and copies, and writes through a CPrnChannel. The
// command-language drivers derive from it and replace the operations that
// produce commands.
#pragma once

#include "model/document_driver.h"
#include "model/drawobj.h"
#include "platform/devmode.h"
#include "platform/geometry.h"
#include "print/bitmapenc.h"
#include "print/settingblock.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CMXDoc;
class CLabelFormat;
class CPrnChannel;
class CDrawBarcode;
class CScriptHost;

// How the job's labels differ (chosen by ChoosePrintMode).
enum PrintMode : int32_t {
    PrintModeIdentical = 0,         // every label is the same
    PrintModeCounters = 1,          // only printer-side counters with one common step differ
    PrintModeComputed = 2,          // the host computes every label
    PrintModeRecordCopies = 3,      // as 2, the copies of each record from a field
    PrintModeEachLabel = 4,         // a serial steps within the copies: every label sent by itself
    PrintModeEachLabelRecords = 5,  // 4 with copies per record
};

// What kind of rows PrintRows and EmitLabelObjects are given.
enum RowMode : int32_t {
    RowIdentical = 0,     // print mode 0
    RowCounters = 1,      // rows that differ only by printer-side counters
    RowComputed = 2,      // a row whose labels are computed one by one
    RowWholeCopies = 3,   // whole rows that are copies of one label or one record
    RowEachLabel = 4,     // the label-by-label rows of print mode 4
    RowEachLabelRecords = 5,
};

// Answers of RunJob.
enum RunJobResult : int {
    RunJobFailed = 0,     // the output did not open or did not take the job (message 11006 shown)
    RunJobDone = 1,
    RunJobCancelled = 2,  // the user cancelled the file dialog or the job
};

// Copies of one database record and the running index of its first label.
struct RecordCopies {
    int32_t m_nCopies = 0;
    int32_t m_nFirstLabel = 0;
    bool operator==(const RecordCopies&) const = default;
};

// ---- Object classification as a function of the object's facts ----

// The face of a text or of a barcode's human-readable text in the font catalogue.
// Outline: TrueType or OpenType; device: printer-resident; other: any other kind of entry.
enum FaceKind : int { FaceNotFound = 0, FaceOutline = 1, FaceDevice = 2, FaceOther = 3 };

struct ObjectFacts {
    int type = 0;           // DrawObjType
    int dataVariation = 0;  // the object's own answer (GetDataVariation)
    int outputMethod = 0;   // the method it has now (kept where no rule applies)
    int mirror = 0;         // mirror mode (0 none)
    // Barcodes.
    int symbology = 0;      // the effective SymbologyId
    int placement = 0;      // HumanReadablePlacement
    int face = FaceNotFound;
    int moduleWidth = 0;    // 0.01 mil
    bool reverseText = false;
    bool code39StartStopShown = false;
    int checkOption = 0;    // a host-computed check character when not 0
    // Texts.
    int textLayoutMode = 1;  // TextLayoutMode: 0 multi line, 1 single line, 2 circle
    // Lines.
    int lineDirection = 0;   // LineDirection
};

struct ObjectClass {
    int outputMethod = 0;
    int dataVariation = 0;
    bool operator==(const ObjectClass&) const = default;
};

using CapabilityQuery = std::function<int(int capability, int kind)>;
// The placement of a barcode's human-readable text as the printer is to
// print it: the object's own, except that an EAN/UPC symbol placed Above or
// Below without a face of its own draws its digits in the symbol (the design
// view shows them so), which is the printer's own digits under the bars:
// PlacementDefault.
int PrintedTextPlacement(const CDrawBarcode& code);

// The output method and data variation of an object at a printer resolution.
ObjectClass ClassifyObjectFacts(const ObjectFacts& facts, int xResolution, const CapabilityQuery& capability);

// One classified object as the print-mode choice sees it.
struct ModeVote {
    int dataVariation = 0;
    int rowsPerValue = 0;
};
// The print mode of a job; *counterStep receives the common counter step of mode 1.
int ChoosePrintModeFor(int language, const std::vector<ModeVote>& objects, bool copiesFromField, bool noCounters,
                       int* counterStep);

// The rectangle (printer dots) of line k of a multi-line text laid out in R at
// a rotation 0-3: lines `height` high with `gap` between them, `width` long,
// aligned 0 at the start, 1 at the end, 2 and 3 centred along the line.
CRect MultiLineTextRect(const CRect& r, int rotation, int k, int width, int height, int gap, int alignment);
// The gap between the lines of a text: 0, half a line, a line, or the text's
// own gap (already in dots) for kinds 0-3; 0 for any other kind.
int MultiLineTextGap(int gapKind, int lineHeight, int customGapDots);

// ---- Job status ----

// The "Printing" status dialog and the main window, as the mode loops use them.
// The designer installs the real ones; without any the loops run unseen.
class PrintStatusUi {
public:
    virtual ~PrintStatusUi();
    // Disables the main window and shows the dialog: document title, printer, "on <port>".
    virtual void Begin(const std::string& title, const std::string& printer, const std::string& port) = 0;
    // The page line.
    virtual void SetPageText(const std::string& text) = 0;
    // Handles the waiting user-interface events; false when the application is ending.
    virtual bool PumpMessages() = 0;
    // Enables the main window and destroys the dialog.
    virtual void End() = 0;
};
PrintStatusUi* SetPrintStatusUi(PrintStatusUi* ui);
PrintStatusUi* GetPrintStatusUi();

// The process-wide user-abort flag (Cancel of the status dialog sets it).
void SetUserAbort(bool abort);
bool IsUserAbort();
// 1 go on, 0 stop: handles waiting events while the flag is clear, then answers by the flag.
int PrintAbortProc();

class CPrnDriver;
// The document's driver as the print engine's driver base; null without one.
CPrnDriver* GetPrnDriver(const CMXDoc& doc);

class CPrnDriver : public DocumentDriver {
public:
    explicit CPrnDriver(CMXDoc* doc);
    ~CPrnDriver() override;
    CPrnDriver(const CPrnDriver&) = delete;
    CPrnDriver& operator=(const CPrnDriver&) = delete;

    // ---- Virtual operations, in their fixed order ----
    virtual std::string& GetCommandText(std::string& out, int code);
    std::string& FormatClockTime(std::string& out, std::time_t time, int formatIndex) override;
    std::string& FormatClockDate(std::string& out, std::time_t date, int formatIndex) override;
    virtual int ListClockFormats(std::vector<std::string>& list, int kind);
    virtual int PrepareDevMode(DevModeBlock* devMode);
    // Label setting 290 when set, else GetDefaultFormName.
    virtual std::string& GetFormName(std::string& out);
    virtual std::string& GetDefaultFormName(std::string& out);
    // Clears the printer settings block; 0.
    virtual int LoadPrinterSettings(int portFlag);
    // RunJobDone, RunJobFailed or RunJobCancelled.
    virtual int RunJob(std::string printerName, int toFile);
    // Label number and copy from the running index.
    virtual PrintPosition* ResolvePrintPosition(PrintPosition* pos, int unused = 0);
    // 1: the job can run; 0: stop (EndPrint has run).
    virtual int BeginPrint(int printing);
    int GetCapability(int capability, int kind) override;
    // -1: not available.
    virtual int GetDevModeSetting(int what);
    virtual std::string& MakeGraphicName(std::string& out, int objectId, int labelIndex, int unused = 0);
    virtual int AdjustPrinterSettings(int portFlag);
    // The printable objects of a list (groups flattened) that lie inside the label.
    virtual int CollectObjects(std::vector<CDrawObj*>& out, const std::vector<CDrawObj*>& list);
    // The object's data variation; sets its output method.
    virtual int ClassifyObject(CDrawObj* obj);
    virtual int ChoosePrintMode();
    virtual int PrintByMode(CPrnChannel* channel);
    virtual int PrintIdenticalLabels(CPrnChannel* channel);
    virtual int PrintCounterLabels(CPrnChannel* channel);
    virtual int PrintVariableLabels(CPrnChannel* channel);
    virtual int PrintRecordCopies(CPrnChannel* channel);
    virtual int PrintEachLabel(CPrnChannel* channel);
    virtual int EmitLabelObjects(CPrnChannel* channel, PrintPosition* pos, int column, int rowMode, int unused = 0);
    virtual int EndJob(CPrnChannel* channel);
    virtual int PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                          int rowMode);
    virtual int DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap);
    virtual void ToPrinterPoint(CPoint& point, int column);
    virtual void DotsToCommandUnits(CPoint& point);
    virtual void ReservedHook1(int, int);
    virtual void ReservedHook2(int);
    virtual void ReservedHook3(int, int);
    virtual void LengthToCommandUnits(CPoint& lengths);
    virtual CPoint& GetAnchorPoint(CPoint& out, int left, int top, int right, int bottom, int rotation);
    virtual int WriteJobHeader(CPrnChannel* channel);
    virtual std::string& TranslateCode128(std::string& out, const char* control, int unused);
    // A PCX (format 0) or BMP (1) file of the bitmap; empty on failure.
    virtual std::vector<uint8_t> EncodeBitmap(const MonoBitmap& bitmap, int* byteCount, int format);
    virtual std::string& EncodeGraphicText(std::string& out, const MonoBitmap& bitmap, int unused);
    virtual int EmitBarcode(CPrnChannel* channel, CDrawBarcode* barcode, int x, int y, CDrawObj* data,
                            PrintPosition* pos, int rowMode);
    virtual int EmitText(CPrnChannel* channel, int x, int y, CDrawObj* obj, std::string text, int rowMode);
    virtual int EmitLine(CPrnChannel* channel, int x, int y, int width, int height, int direction);
    virtual int EmitBox(CPrnChannel* channel, int x, int y, int width, int height, int thickness);
    virtual int EmitGraphic(CPrnChannel* channel, CDrawObj* obj, int x, int y, std::string name);

    // ---- Non-virtual operations ----
    // Undoes BeginPrint: objects turned back to the view rotation, collected
    // objects and downloaded graphics released, the script engine closed. 1.
    int EndPrint(int printing);
    // The script's variables of one label: V_PAGE, V_COPY (the copies of the
    // label), V_ROW, V_COL, V_LABELNO (label number + 1), V_PRINTTOTAL (the
    // printed count + the label number) and the texts of the share-named
    // variables at the position.
    void SetLabelVariables(int page, int row, int column, const PrintPosition* pos);
    // As CollectObjects without the label-area check.
    int CollectGroupObjects(std::vector<CDrawObj*>& out, const std::vector<CDrawObj*>& list);
    CRect GetObjectsBounds() const;
    // Labels of the job: the end of the copies table in modes 3 and 5, else copies x quantity.
    int GetTotalLabels() const;
    // Copies of the label at a position.
    int GetCopiesAt(const PrintPosition* pos) const;
    int IsScriptActive() const { return m_bScriptActive; }
    CScriptHost* GetScriptHost() const override { return m_scriptHost.get(); }
    const std::vector<CDrawObj*>& GetObjectList() const { return m_objects; }
    std::vector<uint8_t> ReadBitmapBits(const MonoBitmap& bitmap, int* byteCount, int* width, int* height,
                                        int unused = 0) const;
    int DrawBitmapIntoBand(RasterBand& band, const StoredGraphic& graphic, int x, int y, bool transparent,
                           int orientation) const;

    // Accessors used by the job, the drivers and tests.
    CMXDoc* GetDocument() const { return m_pDocument; }
    CLabelFormat* GetLabelFormat() const { return m_pLabelFormat; }
    int GetPrintMode() const { return m_nPrintMode; }
    int GetCounterStep() const { return m_nCounterStep; }
    int GetLanguage() const { return m_nLanguage; }
    const std::vector<RecordCopies>& GetCopiesTable() const { return m_copies; }
    CPrnSettingBlock& GetPrinterSettings() { return *m_pSettings; }
    // What ClassifyObject reads of an object.
    ObjectFacts ReadObjectFacts(CDrawObj& obj);
    // The label format's copies and quantity as the loops use them (copies at least 1).
    int GetCopies() const;
    int GetQuantity() const;

protected:
    // The script events around one label of the mode loops (while the job runs them).
    void BeginLabelScript(const PrintPosition& pos, int column);
    void EndLabelScript();
    // Constant graphics: every bitmap object whose data never changes, rendered
    // once and downloaded under its name for label index 0.
    void DownloadConstantGraphics(CPrnChannel* channel);
    // Downloads an object's bitmap under its name for a label index and
    // keeps the name as downloaded; a null bitmap downloads nothing and ends
    // what an earlier download under the name held.
    void SendGraphic(CPrnChannel* channel, const CDrawObj& obj, const MonoBitmap& bitmap, int labelIndex);
    // Whether a graphic of the name was downloaded in this job and still
    // holds its object's picture.
    bool WasGraphicDownloaded(const std::string& name) const;
    // Per-label graphics of the label at a running index in a column (named
    // for `labelIndex`); constant objects are left out when the printer keeps them.
    void DownloadLabelGraphics(CPrnChannel* channel, int index, int labelIndex);
    // One label of a label-by-label loop: its OnBeginLabel script at the
    // column, its graphics (named for the column), then OnEndLabel.
    void PrepareLabel(CPrnChannel* channel, int index, int column);
    // The job's labels a row at a time, each label prepared before its row:
    // the full rows, then the last part row. 0 when the job was stopped.
    int PrintLabelRows(CPrnChannel* channel, int columns, int mode);
    // The loops' frame: status dialog shown / closed, the page line.
    void BeginStatus();
    void EndStatus();
    void ShowPage(int page);
    // The abort check after a call: true when the job is to stop (the user's
    // Cancel, or a channel that has failed and takes nothing more); the frame
    // is then ended.
    bool StopRequested(CPrnChannel* channel);
    // One step of a loop: PrintRows from the label at `first`, the page line
    // for `page`, then the abort check; false when the job is to stop.
    bool PrintRowsShowPage(CPrnChannel* channel, int first, int labels, int values, int rowsPerValue, int mode,
                           int page);

public:
    // ---- Members, in order ----
    CMXDoc* m_pDocument = nullptr;                 // not owned
    std::vector<CDrawObj*> m_objects;              // the job's printable objects; not owned
    const DevModeBlock* m_pJobDevMode = nullptr;   // the job's printer settings
    DevModeBlock m_jobDevModeCopy;                 // a copy of the printer's defaults, when used
    int32_t m_nCounterStep = 0;
    int32_t m_nLanguage = 0;
    int32_t m_nPrintMode = 0;
    int32_t m_bScriptActive = 0;
    CPrnSettingBlock m_printerSettings;
    CPrnSettingBlock* m_pSettings = nullptr;
    int32_t m_nReserved = 0;
    int32_t m_nLabelWidth = 0;
    int32_t m_nLabelHeight = 0;
    CLabelFormat* m_pLabelFormat = nullptr;
    CRect m_bounds;
    int32_t m_nJobCounterA = 0;
    int32_t m_nJobCounterB = 0;
    int32_t m_nPrinterModelIndex = 0;
    int32_t m_nPrinterModelGroup = 0;
    int32_t m_nJobCounterC = 0;
    std::unique_ptr<CScriptHost, void (*)(CScriptHost*)> m_scriptHost{nullptr, nullptr};
    std::vector<std::unique_ptr<StoredGraphic>> m_graphics;  // owned
    std::map<int64_t, int32_t> m_graphicOrdinals;  // key: label index + object id x columns
    std::vector<RecordCopies> m_copies;
    RasterBand m_band;
    // The graphics downloaded in this job under their names, each holding
    // what its object's last download gave; a field recalls no other.
    std::set<std::string> m_downloadedGraphics;

private:
    std::string m_strPageFormat;
};
