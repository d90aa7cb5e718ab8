// Printing a label document from the designer: the sheet arithmetic of
// printing through the system driver, the header codes of the page-number
// stamp, and the print command's job through the label's driver.
#pragma once

#include <ctime>
#include <string>
#include <vector>

class CMXDoc;
class CLabelFormat;
class DocumentView;
class QWidget;
class CMXCommandLineInfo;

// ---- Sheet arithmetic ----

// Pages of a job of `totalLabels` labels that starts at sheet slot
// `startLabel` on sheets of `labelsPerPage` slots (at least 1 page).
int SheetPageCount(int totalLabels, int startLabel, int labelsPerPage);
// The job's running label index that sheet slot k of a page gets; below 0 or
// not below the job's label count, the slot stays empty.
int SheetSlotLabelIndex(int page, int firstPage, int slotsPerPage, int startLabel, int slot);
// The start slot after a job of copies x quantity labels (slotCount = rows x columns).
int NextStartLabel(int copies, int quantity, int startLabel, int slotCount);

// Row and column (from 1) of sheet slot k in the fill order.
struct SheetCell {
    int row = 1;
    int column = 1;
    bool operator==(const SheetCell&) const = default;
};
SheetCell SlotRowColumn(int slot, int rows, int columns, bool columnsFirst);

// The page-number stamp's template with its codes replaced: && "&", &D the
// date, &T the time, &F the title, &H the full path, &P the page number; "&"
// with any other character is dropped with it, and a lone "&" at the end is
// dropped. A double-byte character takes its trail byte along.
std::string ExpandHeaderCodes(const std::string& templ, int page, const std::string& title,
                              const std::string& path, std::time_t now);

// ---- Print marks ----

struct PageMarksRecord;
struct CRect;
// The marks a page gets: with print marks on, mark types 0, 1 and 2 decide
// the outline and block split marks and turn the centre marks off; any other
// type keeps the stored flags; with print marks off there is none.
PageMarksRecord EffectivePageMarks(const PageMarksRecord& stored);

// A block of labels on the sheet (label units from the page's top-left).
struct SheetBlock {
    int row = 0;
    int column = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const SheetBlock&) const = default;
};
// The blocks of the label's block layout, row by row; the remainder block is
// the last column (row) for a start on the left (top), the first otherwise.
std::vector<SheetBlock> SheetBlocks(const CLabelFormat& format);

// The mark shapes of the corners of a block between `rows` x `columns` blocks.
struct BlockCornerShapes {
    int topLeft = -1;  // -1: no mark
    int topRight = -1;
    int bottomLeft = -1;
    int bottomRight = -1;
    bool operator==(const BlockCornerShapes&) const = default;
};
BlockCornerShapes BlockSplitShapes(int row, int column, int rows, int columns);

// ---- The job ----

// Answers of PrintLabelJob.
enum PrintJobResult : int {
    PrintJobFailed = 0,
    PrintJobDone = 1,
    PrintJobCancelled = 2,
};

// Prints the document through its driver (BeginPrint, RunJob to the label's
// printer, EndPrint) and, only when the job was done, runs what follows a
// print: the document marked modified, the printed-labels counter (when
// `countLabels`), the script refresh, the serial advance step in the history
// (when the label format says so) and the next start label of sheet printing.
// The quantity is raised to 1 first.
int PrintLabelJob(CMXDoc& doc, DocumentView* view, bool countLabels = true, bool toFile = false);
// The steps after a done job (exposed for the system-driver path).
void AfterPrintDone(CMXDoc& doc, DocumentView* view, bool countLabels, int totalLabels);

// ---- The designer's printing services ----

// Installs the document printing services (printer lookup and drivers), the
// "Printing" status dialog over the main window and the script's InputBox.
void InstallDesignerPrinting(QWidget* mainWindow);
void RemoveDesignerPrinting();

// A print from the command line or the shell: the command line's quantity
// (when given) and printer (print to), the label's counts held to the Print
// dialog's bounds (a note on the error output for each one held), the prompt
// step of the print command, then the job without any other dialog. True
// when the job was done.
bool DirectPrintDocument(CMXDoc& doc, const CMXCommandLineInfo& info);

// A print nobody attends (started from the command line without a display):
// script input boxes answer their default text with the prompt on the error
// output, and the prompted variables keep their stored values.
void SetUnattendedPrinting(bool unattended);
bool IsUnattendedPrinting();

// ---- Printing through the system driver ----

class QPrinter;
class DeviceContext;

// The printer set from the label: printer name, orientation, paper (a custom
// page size for the user-defined paper), the repeat count as copies and full
// page margins. False when the label's driver refuses the job.
bool PrepareSheetPrinter(CMXDoc& doc, QPrinter& printer);
// Pages of the job the driver has begun.
int SheetJobPages(CMXDoc& doc);
// One sheet page (from 1) on a printer context: the label slots with their
// objects and scripts, outlines and holes, and the page-number stamp.
void PrintSheetPage(CMXDoc& doc, DeviceContext& dc, int page, bool preview);
// The whole job on the label's system driver (CPrnDriverWin): BeginPrint, the
// pages painted by PrintSheetPage and handed to the label's queue (or, with
// `toFile`, a file) by RunJob, EndPrint. A job the queue did not take reports
// message 11006 and answers PrintJobFailed; only a done job advances the page
// numbers and does what follows a print.
int PrintSystemSheetJob(CMXDoc& doc, DocumentView* view, bool countLabels = true, bool toFile = false);
// The whole job on the printer (BeginPrint, the pages, EndPrint) and, when
// done, what follows a print. A printer of native format with a system-driver
// label goes through PrintSystemSheetJob, so that a failed submission says so.
int PrintSheetJob(CMXDoc& doc, DocumentView* view, QPrinter& printer, bool countLabels = true);
