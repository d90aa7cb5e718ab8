// Printing from the design view: sheet arithmetic, header codes and the
// print command's job through the label's driver.
#include "app/mxview_print.h"

#include "app/action_base.h"
#include "app/action_dialogs.h"
#include "app/cmdline.h"
#include "app/platformui.h"
#include "app/printstatus.h"
#include "dialogs/databasesetupdlg.h"
#include "dialogs/datadialogs.h"
#include "dialogs/objectsheet.h"
#include "dialogs/pagehelpers.h"
#include "dialogs/promptdlg.h"
#include "drivers/driverfamily.h"
#include "model/scripthost.h"
#include "model/document.h"
#include "model/labelformat.h"
#include "model/labelsettings.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"
#include "print/prndriver.h"


#include "app/designer.h"
#include "app/mxview.h"
#include "dialogs/printdlg.h"
#include "dialogs/simpleprintdlg.h"
#include "model/mxapp.h"
#include "platform/dc.h"
#include "print/docprinting.h"
#include "print/printerlist.h"
#include "print/prndriverwin.h"

#include <QApplication>
#include <QInputDialog>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QLineEdit>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <cstdlib>

// ---- Sheet arithmetic ----

int SheetPageCount(int totalLabels, int startLabel, int labelsPerPage)
{
    // A count below 1 would divide by zero further down, so it is taken as one label per page.
    if (labelsPerPage < 1)
        labelsPerPage = 1;
    // Slots skipped at the start use up room like labels do. With 10 labels, start 3 and 4 per
    // page, 13 slots round up to 4 pages. The sum is made in 64 bits so it cannot overflow, and
    // even an empty job yields one page.
    const long long labels = std::max(0LL, (long long)totalLabels + std::max(0, startLabel));
    const long long pages = (labels + labelsPerPage - 1) / labelsPerPage;
    return int(std::clamp(pages, 1LL, 1000000000LL));
}

int SheetSlotLabelIndex(int page, int firstPage, int slotsPerPage, int startLabel, int slot)
{
    // Gives the zero-based label for a slot, counting the skipped slots as negative. With 6 slots
    // and start 2, slot 0 of page 2 holds label 6 - 2 = 4, while slot 0 of page 1 gives -2, held
    // to -1. PrintSheetPage leaves negative slots blank.
    const long long i = (long long)(page - firstPage) * slotsPerPage - startLabel + slot;
    return int(std::clamp(i, -1LL, 2147483647LL));
}

int NextStartLabel(int copies, int quantity, int startLabel, int slotCount)
{
    if (slotCount < 1)
        return 0;
    // The job's labels are added to the old start and wrapped at the sheet: 2 copies of 5 from
    // start 3 on 8 slots make 13, so the next job starts at 5. The remainder of a negative sum is
    // negative in C++, hence the shift back into 0 to slotCount - 1.
    const long long next = (long long)copies * quantity + startLabel;
    const long long r = next % slotCount;
    return int(r < 0 ? r + slotCount : r);
}

SheetCell SlotRowColumn(int slot, int rows, int columns, bool columnsFirst)
{
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    slot = std::max(slot, 0);
    // Rows and columns are counted from 1. On 3 rows by 2 columns, slot 4 is row 2, column 2 when
    // columns are filled first, and row 3, column 1 otherwise.
    if (columnsFirst)
        return {slot % rows + 1, slot / rows + 1};
    return {slot / columns + 1, slot % columns + 1};
}

std::string ExpandHeaderCodes(const std::string& templ, int page, const std::string& title,
                              const std::string& path, std::time_t now)
{
    std::string out;
    const size_t n = templ.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = (unsigned char)templ[i];
        if (c != '&') {
            out += char(c);
            // A double-byte character is copied as a pair, so its trail byte is never examined as
            // the start of a code. A lead byte at the very end is copied alone.
            if (IsDBCSLeadByte(c) && i + 1 < n)
                out += templ[++i];
            continue;
        }
        if (i + 1 >= n)
            break;  // a lone ampersand at the end is dropped
        const char code = templ[++i];
        char buf[64];
        std::tm tm{};
        switch (code) {
        case '&':
            out += '&';
            break;
        case 'D':
        case 'T':
            // Date and time both come from the caller's single moment, shown in local time, so a
            // template using both cannot mix two days around midnight.
            localtime_r(&now, &tm);
            std::strftime(buf, sizeof buf, code == 'D' ? "%Y-%m-%d" : "%H:%M:%S", &tm);
            out += buf;
            break;
        case 'F':
            out += title;
            break;
        case 'H':
            out += path;
            break;
        // The page is printed as given; adding the label's start number is the caller's work. "&F
        // - &P" with title "Box" and page 3 becomes "Box - 3".
        case 'P':
            std::snprintf(buf, sizeof buf, "%d", page);
            out += buf;
            break;
        default:
            // An unknown code is dropped; a lead byte takes its trail byte along.
            if (IsDBCSLeadByte((unsigned char)code) && i + 1 < n)
                ++i;
            break;
        }
    }
    return out;
}

// ---- Print marks ----

PageMarksRecord EffectivePageMarks(const PageMarksRecord& stored)
{
    PageMarksRecord m = stored;
    // With marks switched off every flag is cleared, so the drawing code needs to test only the
    // single flags and not printMarks.
    if (!m.printMarks) {
        m.labelOutline = m.blockSplit = 0;
        m.labelHCenter = m.labelVCenter = m.blockHCenter = m.blockVCenter = 0;
        return m;
    }
    // Types 0 to 2 are presets that override the stored flags: 0 gives the label outline, 1 the
    // block split, 2 both, and none has centre marks. Any other type keeps the flags as stored.
    if (m.markType >= 0 && m.markType <= 2) {
        m.labelOutline = m.markType != 1;
        m.blockSplit = m.markType != 0;
        m.labelHCenter = m.labelVCenter = m.blockHCenter = m.blockVCenter = 0;
    }
    return m;
}

std::vector<SheetBlock> SheetBlocks(const CLabelFormat& f)
{
    const LabelBlockLayout& b = f.m_blockLayout;
    const int rows = f.SafeRows(), columns = f.SafeColumns();
    const int rpb = b.SafeRows(), cpb = b.SafeColumns();
    // A run of n labels has n - 1 gaps: 3 labels of 50 with a gap of 2 measure 154. 64-bit sums
    // keep large settings from overflowing before the final clamp.
    auto span = [](long long count, long long length, long long gap) { return count * length + (count - 1) * gap; };
    const long long fullW = span(cpb, f.m_nLabelWidth, f.m_nHGap);
    const long long fullH = span(rpb, f.m_nLabelHeight, f.m_nVGap);
    // The block at the end of a row or column may be short. 7 columns in blocks of 3 make 3
    // blocks, the short one 1 wide; 6 columns leave no remainder, so that block keeps its full 3.
    const int remCols = columns % cpb ? columns % cpb : cpb;
    const int remRows = rows % rpb ? rows % rpb : rpb;
    const long long remW = span(remCols, f.m_nLabelWidth, f.m_nHGap);
    const long long remH = span(remRows, f.m_nLabelHeight, f.m_nVGap);
    const int blockCols = (columns - 1) / cpb + 1, blockRows = (rows - 1) / rpb + 1;
    // Corners 0 and 3 start at the left, 0 and 1 at the top. The short block lies at the side away
    // from the start corner.
    const bool fromLeft = f.m_nStartCorner == 0 || f.m_nStartCorner == 3;
    const bool fromTop = f.m_nStartCorner == 0 || f.m_nStartCorner == 1;
    auto place = [](bool fromStart, int i, int last, long long origin, long long full, long long rem, long long gap,
                     long long& start, long long& size) {
        if (fromStart) {
            start = origin + i * (full + gap);
            size = i == last ? rem : full;
        } else {
            // Index 0 is still the leftmost or topmost block, but here it is the short one and
            // pushes the others along. With full 100, remainder 30, gap 10 and origin 0 the blocks
            // start at 0, 40 and 150; counted from the start side they would be at 0, 110 and 220.
            start = i == 0 ? origin : origin + rem + gap + (i - 1) * (full + gap);
            size = i == 0 ? rem : full;
        }
    };
    auto clamp = [](long long v) { return int(std::clamp(v, -1000000000LL, 1000000000LL)); };
    std::vector<SheetBlock> out;
    // Blocks are stored row by row and DrawBlockMarks reads the row and column counts off the last
    // one, so this order must stay. The limit of 1000 each way bounds the work for extreme
    // settings.
    for (int r = 0; r < blockRows && r < 1000; ++r)
        for (int c = 0; c < blockCols && c < 1000; ++c) {
            long long x, w, y, h;
            place(fromLeft, c, blockCols - 1, (long long)f.m_nLeftMargin + f.m_nOffsetX, fullW, remW, b.blockHGap, x,
                  w);
            place(fromTop, r, blockRows - 1, (long long)f.m_nTopMargin + f.m_nOffsetY, fullH, remH, b.blockVGap, y, h);
            out.push_back({r, c, clamp(x), clamp(y), clamp(x + w), clamp(y + h)});
        }
    return out;
}

BlockCornerShapes BlockSplitShapes(int row, int column, int rows, int columns)
{
    BlockCornerShapes s;
    // Each block marks its bottom right corner; the other corners are marked only along the
    // sheet's top row or left column. In a 2 by 2 layout, block (0,0) gets 9, 5, 6 and 13, while
    // block (1,1) gets just 12 at the bottom right. Corners not assigned keep the struct's
    // default, and DrawBlockMarks skips negative values.
    const bool lastRow = row == rows - 1, lastColumn = column == columns - 1;
    if (row == 0 && column == 0)
        s.topLeft = 9;
    else if (column == 0)
        s.topLeft = 6;
    if (row == 0)
        s.topRight = lastColumn ? 10 : 5;
    if (column == 0)
        s.bottomLeft = lastRow ? 11 : 6;
    // The shapes turn their short arms towards the outside of the layout and their long arms along
    // the cuts. Only 13, where four blocks meet, has four long arms.
    s.bottomRight = lastRow && lastColumn ? 12 : lastRow ? 8 : lastColumn ? 7 : 13;
    return s;
}

namespace {

// Draws mark `shape` at a device point: arms of 3 mm (long) and 1 mm (short).
void DrawPrintMark(CMXDoc& doc, DeviceContext& dc, int x, int y, int shape)
{
    // Arm lengths are converted separately for x and y, so a mark keeps its size where the two
    // resolutions differ.
    CSize longArm(300, 300), shortArm(100, 100);
    doc.LengthToDevice(longArm, &dc);
    doc.LengthToDevice(shortArm, &dc);
    const int L = 2, S = 1;
    // left, right, up, down
    static const int arms[14][4] = {
        {L, L, L, L}, {0, L, 0, L}, {L, 0, 0, L}, {0, L, L, 0}, {L, 0, L, 0}, {L, L, S, L}, {S, L, L, L},
        {L, S, L, L}, {L, L, L, S}, {S, L, S, L}, {L, S, S, L}, {S, L, L, S}, {L, S, L, S}, {L, L, L, L},
    };
    // The shape indexes the table directly, so a number outside its 14 rows must stop here.
    if (shape < 0 || shape > 13)
        return;
    auto lenX = [&](int k) { return k == L ? longArm.cx : k == S ? shortArm.cx : 0; };
    auto lenY = [&](int k) { return k == L ? longArm.cy : k == S ? shortArm.cy : 0; };
    const int* a = arms[shape];
    if (a[0]) { dc.MoveTo(x, y); dc.LineTo(x - lenX(a[0]), y); }
    if (a[1]) { dc.MoveTo(x, y); dc.LineTo(x + lenX(a[1]), y); }
    if (a[2]) { dc.MoveTo(x, y); dc.LineTo(x, y - lenY(a[2])); }
    if (a[3]) { dc.MoveTo(x, y); dc.LineTo(x, y + lenY(a[3])); }
    if (shape == 0) {
        // The centre mark gets two rings of 1 mm and 1.75 mm radius. Ellipse fills with the
        // selected brush, so callers must have a hollow brush selected or the rings would cover
        // the cross.
        for (int r : {100, 175}) {
            CSize radius(r, r);
            doc.LengthToDevice(radius, &dc);
            dc.Ellipse(CRect(x - radius.cx, y - radius.cy, x + radius.cx, y + radius.cy));
        }
    }
}

void DrawLabelMarks(CMXDoc& doc, DeviceContext& dc, const PageMarksRecord& m, const CRect& box)
{
    // The distance goes through the document's conversion for each axis, because box is already in
    // device units while the record's distances are not.
    auto dx = [&](int units) {
        CSize s(units, units);
        doc.LengthToDevice(s, &dc);
        return s;
    };
    if (m.labelOutline) {
        const CSize d = dx(m.outlineDistance);
        // The outline marks stand outside the label at the set distance, their arms pointing
        // inwards along the edges: shape 1 at the top left draws only right and down.
        DrawPrintMark(doc, dc, box.left - d.cx, box.top - d.cy, 1);
        DrawPrintMark(doc, dc, box.right + d.cx, box.top - d.cy, 2);
        DrawPrintMark(doc, dc, box.left - d.cx, box.bottom + d.cy, 3);
        DrawPrintMark(doc, dc, box.right + d.cx, box.bottom + d.cy, 4);
    }
    const CPoint c = box.CenterPoint();
    if (m.labelHCenter) {
        const CSize d = dx(m.labelHCenterDistance);
        DrawPrintMark(doc, dc, box.left - d.cx, c.y, 0);
        DrawPrintMark(doc, dc, box.right + d.cx, c.y, 0);
    }
    if (m.labelVCenter) {
        const CSize d = dx(m.labelVCenterDistance);
        DrawPrintMark(doc, dc, c.x, box.top - d.cy, 0);
        DrawPrintMark(doc, dc, c.x, box.bottom + d.cy, 0);
    }
}

void DrawBlockMarks(CMXDoc& doc, DeviceContext& dc, const PageMarksRecord& m)
{
    if (!m.blockSplit && !m.blockHCenter && !m.blockVCenter)
        return;
    const CLabelFormat& f = doc.GetLabelFormat();
    const std::vector<SheetBlock> blocks = SheetBlocks(f);
    if (blocks.empty())
        return;
    // The counts come from the last block, as SheetBlocks fills row by row; they tell
    // BlockSplitShapes which blocks are at the edge.
    const int rows = blocks.back().row + 1, columns = blocks.back().column + 1;
    const int offX = dc.GetDeviceCaps(PHYSICALOFFSETX), offY = dc.GetDeviceCaps(PHYSICALOFFSETY);
    // Split marks sit half a block gap outside each block, so facing corners of two neighbours
    // meet in the middle of the gap, where the cut runs.
    CSize half(f.m_blockLayout.blockHGap / 2, f.m_blockLayout.blockVGap / 2);
    doc.LengthToDevice(half, &dc);
    for (const SheetBlock& b : blocks) {
        CRect r(b.left, b.top, b.right, b.bottom);
        doc.RectToDevice(r, &dc);
        // Block positions are measured from the paper's edge, but device coordinates begin at the
        // printable area, so the physical offset is taken off. PrintSheetPage passes the same
        // offsets when it asks for label origins.
        r.OffsetRect(-offX, -offY);
        if (m.blockSplit) {
            const BlockCornerShapes s = BlockSplitShapes(b.row, b.column, rows, columns);
            if (s.topLeft >= 0)
                DrawPrintMark(doc, dc, r.left - half.cx, r.top - half.cy, s.topLeft);
            if (s.topRight >= 0)
                DrawPrintMark(doc, dc, r.right + half.cx, r.top - half.cy, s.topRight);
            if (s.bottomLeft >= 0)
                DrawPrintMark(doc, dc, r.left - half.cx, r.bottom + half.cy, s.bottomLeft);
            DrawPrintMark(doc, dc, r.right + half.cx, r.bottom + half.cy, s.bottomRight);
        }
        const CPoint c = r.CenterPoint();
        if (m.blockHCenter) {
            CSize d(m.blockHCenterDistance, m.blockHCenterDistance);
            doc.LengthToDevice(d, &dc);
            DrawPrintMark(doc, dc, r.left - d.cx, c.y, 0);
            DrawPrintMark(doc, dc, r.right + d.cx, c.y, 0);
        }
        if (m.blockVCenter) {
            CSize d(m.blockVCenterDistance, m.blockVCenterDistance);
            doc.LengthToDevice(d, &dc);
            DrawPrintMark(doc, dc, c.x, r.top - d.cy, 0);
            DrawPrintMark(doc, dc, c.x, r.bottom + d.cy, 0);
        }
    }
}

}  // namespace

// ---- The job ----

void AfterPrintDone(CMXDoc& doc, DocumentView* view, bool countLabels, int totalLabels)
{
    CLabelFormat& format = doc.GetLabelFormat();
    doc.SetModifiedFlag();
    if (countLabels) {
        // Setting 313 keeps a running count as text. A missing or non-numeric value reads as 0,
        // and the sum is held to the range of int before it is stored.
        const long long printed = std::atoll(format.GetSetting(313).c_str()) + format.m_nQuantity;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%d", int(std::clamp(printed, 0LL, 2147483647LL)));
        format.SetSetting(313, buf);
        // The scripts run after the counter is stored, so they can see the new value. Objects they
        // changed need fresh bounds before the views are redrawn.
        CMXDoc::ObjectList changed;
        doc.RunScriptEvents(&changed);
        for (CDrawObj* obj : changed)
            obj->UpdateBounds();
        doc.UpdateAllViews(nullptr);
    }
    // Bit 0 of the format flags asks for the serial numbers to advance. That goes through the undo
    // manager, and a print without a view uses the action built on the document instead.
    if (format.m_nFormatFlags & 1) {
        const int code = UndoActionCodes::AutoChangeSerial;
        if (view)
            doc.GetUndoManager().Do(new CSerialAdvanceAction(20318, code, view, format.m_nQuantity, totalLabels));
        else
            doc.GetUndoManager().Do(new CSerialAdvanceAction(20318, code, &doc, format.m_nQuantity, totalLabels));
    }
    // Only a label printed through GDI with setting 264 on "Y" moves its start slot, so that the
    // next job carries on along a partly used sheet.
    if (format.PrintsThroughGdi() && format.GetSetting(264) == "Y")
        format.m_nStartLabel = NextStartLabel(format.m_nCopies, format.m_nQuantity, format.m_nStartLabel,
                                              format.SafeRows() * format.SafeColumns());
}

int PrintLabelJob(CMXDoc& doc, DocumentView* view, bool countLabels, bool toFile)
{
    CLabelFormat& format = doc.GetLabelFormat();
    if (format.m_nQuantity < 1)
        format.m_nQuantity = 1;
    CPrnDriver* driver = GetPrnDriver(doc);
    if (!driver) {
        // No driver could be made for the label's printer.
        AfxMessageBox(11006u, MB_OK | MB_ICONEXCLAMATION);
        return PrintJobFailed;
    }
    // A refused start leaves nothing to end, so EndPrint is not called on this path.
    if (driver->BeginPrint(1) == 0)
        return PrintJobFailed;
    // The total is read while the print is open, because AfterPrintDone needs it after EndPrint
    // has run.
    const int total = driver->GetTotalLabels();
    const int result = driver->RunJob(format.m_strPrinterName, toFile ? 1 : 0);
    // EndPrint follows whatever RunJob returned, so a cancelled or failed job is closed too. Only
    // a finished one reaches AfterPrintDone, which leaves counter, serials and start slot alone
    // otherwise.
    driver->EndPrint(1);
    if (result != RunJobDone)
        return result == RunJobCancelled ? PrintJobCancelled : PrintJobFailed;
    AfterPrintDone(doc, view, countLabels, total);
    return PrintJobDone;
}

// ---- The designer's printing services ----

namespace {
// These hold what InstallDesignerPrinting put in place and what was there before, so that
// RemoveDesignerPrinting can hand the earlier services back.
std::unique_ptr<CQtPrintStatusUi> g_statusUi;
PrintStatusUi* g_previousStatusUi = nullptr;
SpoolerWaitObserver g_previousWaitObserver;
CScriptHost::InputBoxHandler g_previousInputBox;
bool g_installed = false;
bool g_unattended = false;

// The designer's dialogs of the undo actions, where no other set has been
// installed: the object property sheet, Prompt Input Data and the colours.
class PromptDialogs : public ActionDialogs {
public:
    bool RunObjectSheet(CDrawObj& object, DocumentView*) override { return ::RunObjectSheet(object); }
    bool RunDatabaseSetup(CMXDoc& doc, DataSourceBinding& binding) override
    {
        std::string password;
        const bool ok = RunDatabaseSetupDialog(binding, &password);
        // The password comes back apart from the binding and goes to the document for the session.
        // A blank one leaves the present session password as it was.
        if (ok && !password.empty())
            doc.SetSessionPassword(password);
        return ok;
    }
    bool RunPromptInput(CMXDoc&, std::vector<PromptInputEntry>& entries) override
    {
        // Unattended, the stored values are the answer.
        return g_unattended || RunPromptInputDialog(entries);
    }
    bool RunChangeData(CDrawObj& object, std::vector<VarOrderEntry>& entries) override
    {
        return RunChangeDataDialog(object, entries);
    }
    bool RunVarOrder(std::vector<VarOrderEntry>& entries) override { return RunVarOrderDialog(entries); }
    bool RunColorDialog(COLORREF& colour) override { return RunColourDialog(colour, QApplication::activeWindow()); }
};
std::unique_ptr<PromptDialogs> g_promptDialogs;

bool RunInputBox(const std::string& prompt, const std::string& title, const std::string& def, std::string& out)
{
    // With nobody to answer, the prompt goes to stderr and the default counts as the reply, so a
    // script asking for input does not hold up the job.
    if (g_unattended) {
        std::fprintf(stderr, "mervantix: %s\n", prompt.c_str());
        out = def;
        return true;
    }
    QInputDialog dlg;
    dlg.setWindowTitle(ToUi(title));
    dlg.setLabelText(ToUi(prompt));
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setTextEchoMode(QLineEdit::Normal);
    dlg.setTextValue(ToUi(def));
    // A cancelled box returns false and leaves out untouched.
    if (RunModalDialog(dlg) != QDialog::Accepted)
        return false;
    out = FromUi(dlg.textValue());
    return true;
}
}  // namespace

void InstallDesignerPrinting(QWidget* mainWindow)
{
    // A second call only hands the status window its new main window. Installing twice would save
    // our own handlers as the previous ones and lose the real ones.
    if (g_installed) {
        g_statusUi->SetMainWindow(mainWindow);
        return;
    }
    g_installed = true;
    // The factory wiring: the driver library fills in the language table,
    // then documents get the print engine's services.
    RegisterLanguageDrivers();
    InstallDocumentPrinting();
    g_statusUi = std::make_unique<CQtPrintStatusUi>(mainWindow);
    g_previousStatusUi = SetPrintStatusUi(g_statusUi.get());
    // The observer looks g_statusUi up on each call and answers true when there is none, so it
    // never reaches a destroyed window.
    g_previousWaitObserver = SetSpoolerWaitObserver([](const SpoolerWaitNotice& notice) {
        return g_statusUi ? g_statusUi->ShowWait(notice) : true;
    });
    g_previousInputBox = CScriptHost::SetInputBoxHandler(RunInputBox);
    // Dialogs installed earlier by someone else take precedence; g_promptDialogs then stays empty
    // and removal leaves theirs in place.
    if (!GetActionDialogs()) {
        g_promptDialogs = std::make_unique<PromptDialogs>();
        SetActionDialogs(g_promptDialogs.get());
    }
}

void RemoveDesignerPrinting()
{
    if (!g_installed)
        return;
    g_installed = false;
    // The earlier status window is put back only if ours is still the current one, so a later
    // replacement survives. This must precede the reset below, since the setter was given a plain
    // pointer to our object.
    if (GetPrintStatusUi() == g_statusUi.get())
        SetPrintStatusUi(g_previousStatusUi);
    SetSpoolerWaitObserver(std::move(g_previousWaitObserver));
    // A moved-from observer has no defined content, so it is cleared explicitly.
    g_previousWaitObserver = nullptr;
    g_statusUi.reset();
    CScriptHost::SetInputBoxHandler(g_previousInputBox);
    g_previousInputBox = nullptr;
    // As with the status window, the pointer is withdrawn before the object behind it is
    // destroyed.
    if (g_promptDialogs && GetActionDialogs() == g_promptDialogs.get())
        SetActionDialogs(nullptr);
    g_promptDialogs.reset();
}

void SetUnattendedPrinting(bool unattended)
{
    g_unattended = unattended;
}

bool IsUnattendedPrinting()
{
    return g_unattended;
}

namespace {
// A count of the label held to the bounds the Print dialog gives it.
void HoldToDialogBounds(int& value, int low, int high, const char* what)
{
    // The change is reported on stderr and written back to the label: a quantity of 40000 becomes
    // 32767.
    const int held = std::clamp(value, low, high);
    if (held == value)
        return;
    std::fprintf(stderr, "mervantix: the %s %d is outside %d to %d; %d is used\n", what, value, low, high, held);
    value = held;
}
}  // namespace

bool DirectPrintDocument(CMXDoc& doc, const CMXCommandLineInfo& info)
{
    CLabelFormat& format = doc.GetLabelFormat();
    // -1 means the command line named no quantity, and the label's own value stands.
    if (info.m_nQuantity != -1)
        format.m_nQuantity = info.m_nQuantity;
    if (format.m_nQuantity < 1)
        format.m_nQuantity = 1;  // as every print does, without a note
    HoldToDialogBounds(format.m_nQuantity, 1, 32767, "quantity");
    HoldToDialogBounds(format.m_nCopies, 1, 256, "copies");
    HoldToDialogBounds(format.m_nRepeat, 1, 256, "repeat count");
    // The printer is switched only for a print-to command naming a different one. The name is set
    // first so that OnPrinterChanged finds the new printer in the label.
    if (info.m_nShellCommand == CMXCommandLineInfo::FilePrintTo && !info.m_strPrinterName.empty() &&
        info.m_strPrinterName != format.m_strPrinterName) {
        format.m_strPrinterName = info.m_strPrinterName;
        doc.OnPrinterChanged();
    }
    if (!doc.GetDriver())
        doc.CreatePrinterDriver();
    // The first view is used if there is one. Without any, the undo actions and the job work on
    // the document alone.
    DocumentView* view = doc.GetViews().empty() ? nullptr : doc.GetViews().front();
    // The print command's prompt step runs for a direct print as well.
    const CMXApp& app = MxApp();
    // The prompt step is left out only when print-only mode and the quick print dialog are both
    // on, the same test as in OnFilePrint. It runs before the job so that the entered values are
    // printed.
    if (!(app.m_bPrintOnly && app.m_bSPrintDlg)) {
        const int code = UndoActionCodes::InputPromptVariable;
        doc.GetUndoManager().Do(view ? new CPromptInputAction(20317, code, view)
                                     : new CPromptInputAction(20317, code, &doc));
    }
    return PrintLabelJob(doc, view) == PrintJobDone;
}

// ---- Printing through the system driver ----

namespace {
constexpr int kCustomPaperCode = 256;

bool DriverPrintsItself(CMXDoc& doc)
{
    CPrnDriver* driver = GetPrnDriver(doc);
    return driver && driver->GetCapability(CapPrintsOwnLabels, 0) == 1;
}

// A label made to print through the system driver, on a printer whose
// language is known, has that language's driver (the entry's preset language):
// CUPS has no driver that speaks it, so the driver's own job prints the label.
bool PresetDriverPrints(CMXDoc& doc)
{
    // Any driver other than CPrnDriverWin counts here; a document without a driver gives false.
    return doc.GetDriver() && !dynamic_cast<CPrnDriverWin*>(doc.GetDriver());
}

bool PrintsThroughSystem(CMXDoc& doc)
{
    // All three must hold: the label is made for GDI, its driver does not print its own labels,
    // and no language driver has taken over.
    return doc.GetLabelFormat().PrintsThroughGdi() && !DriverPrintsItself(doc) && !PresetDriverPrints(doc);
}
}  // namespace

bool PrepareSheetPrinter(CMXDoc& doc, QPrinter& printer)
{
    CLabelFormat& f = doc.GetLabelFormat();
    // A printer already made to write a file keeps doing so.
    if (!f.m_strPrinterName.empty() && printer.outputFormat() == QPrinter::NativeFormat)
        printer.setPrinterName(ToUi(f.m_strPrinterName));
    // Full page puts the origin at the paper's edge, which suits positions measured from there.
    printer.setFullPage(true);
    // The repeat count becomes the spooler's copies. The label's m_nCopies is not used here
    // because it is already part of the label total.
    printer.setCopyCount(std::max(1, f.m_nRepeat));
    printer.setDocName(ToUi(doc.GetTitle()));
    // The label may ask for the printer's own default settings.
    PrinterOptionRecord options;
    options.Parse(f.GetSetting(267));
    // With the printer's own defaults wanted, orientation, paper and margins stay untouched; name,
    // full page, repeat count and title are already set.
    if (options.driverDefaultSetup == 1)
        return true;
    printer.setPageOrientation(f.m_nOrientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QPageSize::PageSizeId id = QPageSize::id(f.m_nPaperCode);
    // A paper code Qt does not know is handled like user-defined paper. Measures are hundredths of
    // a millimetre, so 10000 gives 100 mm, and without a positive width and height the printer
    // keeps its present size.
    if (f.m_nPaperCode == kCustomPaperCode || id == QPageSize::Custom) {
        // The user-defined paper goes to the spooler as a custom page size
        // (portrait measures; the orientation turns it).
        if (f.m_nPageWidth > 0 && f.m_nPageHeight > 0)
            printer.setPageSize(QPageSize(QSizeF(f.m_nPageWidth / 100.0, f.m_nPageHeight / 100.0),
                                          QPageSize::Millimeter, QStringLiteral("Custom"), QPageSize::ExactMatch));
    } else {
        printer.setPageSize(QPageSize(id));
    }
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    return true;
}

int SheetJobPages(CMXDoc& doc)
{
    CLabelFormat& f = doc.GetLabelFormat();
    CPrnDriver* driver = GetPrnDriver(doc);
    // Without a driver the total is copies times quantity, each at least 1. PrintSheetPage works
    // it out the same way, and the two must agree or labels would be lost or blank pages added.
    const int total = driver ? driver->GetTotalLabels() : std::max(1, f.m_nCopies) * std::max(1, f.m_nQuantity);
    return SheetPageCount(total, f.m_nStartLabel, f.SafeRows() * f.SafeColumns());
}

void PrintSheetPage(CMXDoc& doc, DeviceContext& dc, int page, bool preview)
{
    CLabelFormat& f = doc.GetLabelFormat();
    CPrnDriver* driver = GetPrnDriver(doc);
    PageMarksRecord stored;
    stored.Parse(f.GetSetting(262));
    const PageMarksRecord marks = EffectivePageMarks(stored);
    const int rows = f.SafeRows(), columns = f.SafeColumns();
    const int n = rows * columns;
    const int total = driver ? driver->GetTotalLabels() : std::max(1, f.m_nCopies) * std::max(1, f.m_nQuantity);
    const int lpx = dc.GetDeviceCaps(LOGPIXELSX), lpy = dc.GetDeviceCaps(LOGPIXELSY);
    const int offX = dc.GetDeviceCaps(PHYSICALOFFSETX), offY = dc.GetDeviceCaps(PHYSICALOFFSETY);
    CSize labelSize(f.m_nLabelWidth, f.m_nLabelHeight);
    doc.LengthToDevice(labelSize, &dc);
    CSize corner(200, 200);
    doc.LengthToDevice(corner, &dc);
    const std::vector<CDrawObj*> objects =
        driver ? driver->GetObjectList() : doc.GetObjects();
    // Objects marked as not printing appear only when this application option is on.
    const bool printNoPrint = MxApp().m_bPrintNoprintObjects != 0;
    for (int k = 0; k < n; ++k) {
        // The index runs through the whole job, so slots before the start label or past the total
        // are left blank.
        const int i = SheetSlotLabelIndex(page, 1, n, f.m_nStartLabel, k);
        if (i < 0 || i >= total)
            continue;
        const CPoint origin = f.GetLabelOriginOnDevice(k, lpx, lpy, offX, offY);
        PrintPosition pos(i, 0, 0);
        if (driver)
            driver->ResolvePrintPosition(&pos);
        const bool scripts = driver && driver->IsScriptActive() && driver->GetScriptHost();
        if (scripts) {
            const SheetCell cell = SlotRowColumn(k, rows, columns, f.m_nFillOrder != 0);
            // The variables are set before OnBeginLabel so that the script sees this label's page,
            // row and column. The objects are printed between the two script calls.
            driver->SetLabelVariables(page, cell.row, cell.column, &pos);
            std::string ignored;
            driver->GetScriptHost()->CallScriptFunction("OnBeginLabel", ignored);
        }
        for (CDrawObj* obj : objects) {
            CRect r = obj->m_position;
            r.NormalizeRect();
            // An object lying wholly outside the label is skipped.
            if (obj->GetClippedRect(f.GetLabelRect()).IsRectEmpty())
                continue;
            if (obj->IsNoPrint() && !printNoPrint)
                continue;
            obj->Print(&dc, pos, origin, preview);
        }
        // Bit 1 of the format flags prints the label's outline. Pen and brush are chosen again for
        // each label, as printing the objects may have left others selected and a solid brush
        // would paint over them.
        if (f.m_nFormatFlags & 2) {
            dc.SelectStockObject(NULL_BRUSH);
            dc.SelectStockObject(BLACK_PEN);
            const CRect box(origin.x, origin.y, origin.x + labelSize.cx, origin.y + labelSize.cy);
            if (f.m_nLabelShape == 1)
                dc.RoundRect(box, CPoint(corner.cx, corner.cy));
            else if (f.m_nLabelShape == 2)
                dc.Ellipse(box);
            else
                dc.Rectangle(box);
            // The hole is drawn only if it is smaller than both sides of the label.
            if ((f.m_nHoleShape == 1 || f.m_nHoleShape == 2) && f.m_nHoleSize > 0 &&
                f.m_nHoleSize < f.m_nLabelWidth && f.m_nHoleSize < f.m_nLabelHeight) {
                CSize hole(f.m_nHoleSize, f.m_nHoleSize);
                doc.LengthToDevice(hole, &dc);
                const CPoint c = box.CenterPoint();
                // The far edge is the near edge plus the full size, not plus half, so odd sizes
                // survive the division: 7 runs from c - 3 to c + 4.
                const CRect h(c.x - hole.cx / 2, c.y - hole.cy / 2, c.x - hole.cx / 2 + hole.cx,
                              c.y - hole.cy / 2 + hole.cy);
                if (f.m_nHoleShape == 1)
                    dc.Ellipse(h);
                else
                    dc.Rectangle(h);
            }
        }
        {
            // Selected again because the outline step above may not have run.
            dc.SelectStockObject(NULL_BRUSH);
            dc.SelectStockObject(BLACK_PEN);
            const CRect box(origin.x, origin.y, origin.x + labelSize.cx, origin.y + labelSize.cy);
            DrawLabelMarks(doc, dc, marks, box);
        }
        if (scripts) {
            std::string ignored;
            driver->GetScriptHost()->CallScriptFunction("OnEndLabel", ignored);
        }
    }
    // The last slots may have been skipped, or the whole page may hold no label, so the block
    // marks cannot count on the pen and brush of the loop.
    dc.SelectStockObject(NULL_BRUSH);
    dc.SelectStockObject(BLACK_PEN);
    DrawBlockMarks(doc, dc, marks);
    const PageNumberStyle& style = f.m_pageNumberStyle;
    if (style.enabled) {
        LOGFONT font{};
        std::string face = style.face;
        if (face.empty())
            face = MxDesigner() ? MxDesigner()->m_strGuiFontFace : std::string("Sans Serif");
        // The face name field holds 32 characters, one of them the closing zero.
        face = face.substr(0, 31);
        std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", face.c_str());
        // The size is in hundredths of a point: 1200 at 600 dots per inch gives 1200 * 600 / 7200
        // = 100 device units.
        font.lfHeight = MulDiv(style.size, lpy, 7200);
        font.lfWeight = (style.style & 1) ? 700 : 400;
        font.lfItalic = (style.style & 2) ? 1 : 0;
        font.lfCharSet = 1;
        // Rotation counts quarter turns, as font angles are given in tenths of a degree: 1 becomes
        // 900, or 90 degrees.
        font.lfEscapement = font.lfOrientation = style.rotation * 900;
        dc.SelectFont(font);
        dc.SetBkMode(TRANSPARENT);
        // An empty template falls back to title and page. Numbers run on from the label's start
        // number, so page 2 with start 5 shows 6.
        const std::string text = ExpandHeaderCodes(style.templ.empty() ? std::string("&F - &P") : style.templ,
                                                   style.startNumber + page - 1, doc.GetTitle(), doc.GetPathName(),
                                                   std::time(nullptr));
        CPoint at(style.x, style.y);
        doc.LengthToDevice(at, &dc);
        dc.TextOut(at.x - offX, at.y - offY, text);
    }
}

namespace {
// A done sheet job moves the page numbers on past its pages, when asked to.
void AdvancePageNumbers(CLabelFormat& f, int pages)
{
    PageNumberStyle& style = f.m_pageNumberStyle;
    if (style.enabled && style.autoUpdate) {
        // A job of 3 pages that started at 5 leaves 8. The style is also written back to its
        // setting, so the stored text matches the number in use.
        style.startNumber += pages;
        f.SetSetting(257, style.Format());
    }
}

CPrnDriverWin* SystemDriverOf(CMXDoc& doc)
{
    return dynamic_cast<CPrnDriverWin*>(doc.GetDriver());
}

// Holds the view's sheet printing as the system driver's page painter for
// the life of one job, then puts the previous painter back.
class ScopedSheetPainter {
public:
    // The painter refers to the document without owning it, so the document must outlive this
    // object. The painter set before is kept for the destructor.
    explicit ScopedSheetPainter(CMXDoc& doc)
        : m_previous(SetSystemPagePainter([&doc](CPrnDriverWin&, DeviceContext& dc, int page) {
              PrintSheetPage(doc, dc, page, false);
          }))
    {
    }
    ~ScopedSheetPainter() { SetSystemPagePainter(std::move(m_previous)); }
    // A copy would put the previous painter back twice, so copying is ruled out.
    ScopedSheetPainter(const ScopedSheetPainter&) = delete;
    ScopedSheetPainter& operator=(const ScopedSheetPainter&) = delete;

private:
    SystemPagePainter m_previous;
};
}  // namespace

int PrintSystemSheetJob(CMXDoc& doc, DocumentView* view, bool countLabels, bool toFile)
{
    CLabelFormat& f = doc.GetLabelFormat();
    if (f.m_nQuantity < 1)
        f.m_nQuantity = 1;
    CPrnDriverWin* driver = SystemDriverOf(doc);
    if (!driver) {
        AfxMessageBox(11006u, MB_OK | MB_ICONEXCLAMATION);
        return PrintJobFailed;
    }
    if (driver->BeginPrint(1) == 0)
        return PrintJobFailed;
    // Both counts are taken before RunJob, while the print is open, and used only after a finished
    // job.
    const int total = driver->GetTotalLabels();
    const int pages = driver->GetPageCount();
    int result = RunJobFailed;
    {
        // The driver confirms the hand-over to the queue and says why a job
        // did not print (message 11006).
        ScopedSheetPainter painter(doc);
        result = driver->RunJob(f.m_strPrinterName, toFile ? 1 : 0);
    }
    // The inner block has ended by now, so the previous page painter is back whatever RunJob
    // returned.
    driver->EndPrint(1);
    if (result != RunJobDone)
        return result == RunJobCancelled ? PrintJobCancelled : PrintJobFailed;
    AdvancePageNumbers(f, pages);
    AfterPrintDone(doc, view, countLabels, total);
    return PrintJobDone;
}

int PrintSheetJob(CMXDoc& doc, DocumentView* view, QPrinter& printer, bool countLabels)
{
    // A printer job on the system driver goes the driver's checked way: the
    // printer's own spooling reports no failed submission.
    if (printer.outputFormat() == QPrinter::NativeFormat && SystemDriverOf(doc))
        return PrintSystemSheetJob(doc, view, countLabels, false);
    CLabelFormat& f = doc.GetLabelFormat();
    if (f.m_nQuantity < 1)
        f.m_nQuantity = 1;
    CPrnDriver* driver = GetPrnDriver(doc);
    if (!driver) {
        AfxMessageBox(11006u, MB_OK | MB_ICONEXCLAMATION);
        return PrintJobFailed;
    }
    if (driver->BeginPrint(1) == 0)
        return PrintJobFailed;
    // This comes before the device context, because Qt refuses changes such as the printer's name
    // once the printer is active.
    PrepareSheetPrinter(doc, printer);
    const int total = driver->GetTotalLabels();
    const int pages = SheetJobPages(doc);
    bool ok = true;
    {
        // The context lives only in this block, so it is gone before EndPrint and before the
        // printer's state is read.
        DeviceContext dc(&printer, true);
        ok = dc.IsValid();
        for (int page = 1; ok && page <= pages; ++page) {
            // The printer starts on its first page, so a new one is asked for from page 2 on. A
            // refusal ends the loop and the job counts as failed.
            if (page > 1)
                ok = printer.newPage();
            if (ok)
                PrintSheetPage(doc, dc, page, false);
        }
    }
    driver->EndPrint(1);
    if (!ok || printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        AfxMessageBox(11006u, MB_OK | MB_ICONEXCLAMATION);
        return PrintJobFailed;
    }
    AdvancePageNumbers(f, pages);
    AfterPrintDone(doc, view, countLabels, total);
    return PrintJobDone;
}

// ---- The view's print commands ----

bool CMXView::CanPrintPreview() const
{
    return m_pDoc && PrintsThroughSystem(*m_pDoc) && !MxPrinters().m_bNoPrinterInstalled;
}

void CMXView::OnFilePrintPreview()
{
    if (!m_pDoc || !CanPrintPreview())
        return;
    CMXDoc& doc = *m_pDoc;
    CLabelFormat& f = doc.GetLabelFormat();
    // The preview's own Print button would send its pages to the queue.
    if (const CPrinterInfo* info = MxPrinters().FindByName(f.m_strPrinterName)) {
        // A printer the system driver refuses is reported before the preview opens.
        if (const std::string refusal = SystemDriverRefusal(*info); !refusal.empty()) {
            AfxMessageBox(refusal, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    // A label without a quantity is previewed with one full sheet of labels, at least one. The
    // value stays in the label afterwards.
    if (f.m_nQuantity <= 0)
        f.m_nQuantity = std::max(1, f.GetLabelsPerPage());
    CPrnDriver* driver = GetPrnDriver(doc);
    // The preview opens the print with 0 where the jobs use 1, and EndPrint below must get the
    // same value.
    if (!driver || driver->BeginPrint(0) == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    PrepareSheetPrinter(doc, printer);
    QPrintPreviewDialog dlg(&printer, this);
    // The dialog asks for painting again whenever its layout changes, so each call counts the
    // pages afresh and makes its own context. The driver has to stay open until the dialog closes.
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [&doc](QPrinter* target) {
        const int pages = SheetJobPages(doc);
        DeviceContext dc(target, true);
        if (!dc.IsValid())
            return;
        for (int page = 1; page <= pages; ++page) {
            if (page > 1 && !target->newPage())
                break;
            PrintSheetPage(doc, dc, page, true);
        }
    });
    RunModalDialog(dlg);
    driver->EndPrint(0);
}

namespace {
int RunPrint(CMXDoc& doc, DocumentView* view, bool countLabels, bool toFile)
{
    // Sheets go to the system driver's checked job if the document has that driver, otherwise
    // straight to a QPrinter. All other labels are printed by their own language driver.
    if (PrintsThroughSystem(doc)) {
        if (SystemDriverOf(doc))
            return PrintSystemSheetJob(doc, view, countLabels, toFile);
        QPrinter printer(QPrinter::HighResolution);
        return PrintSheetJob(doc, view, printer, countLabels);
    }
    return PrintLabelJob(doc, view, countLabels, toFile);
}
}  // namespace

void CMXView::OnFilePrint(bool direct)
{
    if (!m_pDoc)
        return;
    CMXDoc& doc = *m_pDoc;
    CLabelFormat& f = doc.GetLabelFormat();
    CMXDesignerApp* app = MxDesigner();
    bool toFile = false;
    if (direct) {
        // As in DirectPrintDocument, -1 stands for no quantity on the command line.
        if (app && app->m_cmdInfo.m_nQuantity != -1)
            f.m_nQuantity = app->m_cmdInfo.m_nQuantity;
    } else if (MxApp().m_bSPrintDlg) {
        // Quick printing: the dialog prints from its own Print button while
        // it stays open, and ends only with Cancel.
        CPrnSimplePrintDlg dlg(this);
        dlg.m_pDoc = &doc;
        dlg.m_pLabelFormat = &f;
        dlg.m_pView = this;
        // The dialog prints through this callback, possibly several times while it is open, so no
        // job is run after DoModal returns.
        dlg.m_print = [this] { PrintWithStoredQuantity(); };
        dlg.DoModal();
        doc.GetUndoManager().RemoveAll();
        doc.SetModifiedFlag();
        return;
    } else {
        CPrnPrintDlg dlg(this);
        dlg.m_pDoc = &doc;
        dlg.m_pLabelFormat = &f;
        const int outcome = dlg.DoModal();
        if (app)
            app->m_bPrintOnlyOverride = doc.IsEditInPrintOnlyAllowed() ? 1 : 0;
        // Choosing preview in the dialog opens it in place of the job; nothing is printed or
        // counted here.
        if (outcome == CPrnPrintDlg::kResultPreview) {
            OnFilePrintPreview();
            return;
        }
        if (outcome != 1)
            return;
        toFile = dlg.m_bPrintToFile != 0;
    }
    // The prompts come after the dialog and before the job, so a cancelled dialog asks for nothing
    // and the labels carry the entered values.
    if (!(app && app->m_bPrintOnly && app->m_bSPrintDlg))
        doc.GetUndoManager().Do(new CPromptInputAction(20317, UndoActionCodes::InputPromptVariable, this));
    RunPrint(doc, this, true, toFile);
}

void CMXView::PrintWithStoredQuantity()
{
    // A quantity below 1 prints nothing here, whereas the job functions would raise it to 1.
    if (!m_pDoc || m_pDoc->GetLabelFormat().m_nQuantity < 1)
        return;
    // Counting is off, so AfterPrintDone leaves the running count alone and runs no script events;
    // serials and start slot still move on.
    RunPrint(*m_pDoc, this, false, false);
}
