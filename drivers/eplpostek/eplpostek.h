// The driver of Postek printers, whose language follows EPL2 with its own
// print command "W" and darkness command "H". Every setting comes from the
// system driver's DEVMODE; the text fields of a row reach the printer after
// its other fields; the printer's clock gives dates and times.
#pragma once

#include "drivers/driverfamily.h"
#include "drivers/epl/eplfields.h"
#include "model/datetime_format.h"
#include "print/prndriver.h"

#include <string>
#include <vector>

// What GetDevModeSetting answers.
enum PostekDevModeQuestion : int { PostekSpeed = 0, PostekDarkness = 1, PostekMedia = 2 };
// Media answers.
enum PostekMedia : int { PostekContinuous = 0, PostekGap = 1, PostekMark = 3 };

enum class PostekDevModeLayout { Layout0, Layout1, Layout2, Layout3 };
// The layout of a DEVMODE; `currentSystem` stands for a system of the
// generation that reads every other DEVMODE as layout 1 (this one).
PostekDevModeLayout ChoosePostekDevModeLayout(const DevModeBlock* devMode, bool currentSystem);
// A setting of the DEVMODE read by a layout; -1 for no value. A media field
// the block does not hold answers gap.
int ReadPostekDevModeSetting(const DevModeBlock* devMode, PostekDevModeLayout layout, int what, int yDpi);
// The printer's speed of a speed index at a vertical resolution.
int PostekSpeedFromIndex(int index, int yDpi);

// The printer-clock texts of a date (index 0-11) or time (0-3) format; any
// other index is format 0. Dates carry the format's name after a line feed.
std::string PostekClockDate(LocalSeconds t, int index);
std::string PostekClockTime(LocalSeconds t, int index);

// The driver library's entry for Postek (LanguageEplPostek).
extern const LanguageDriverEntry kEplPostekDriver;

// Its placement (offsets and left margin), anchor rule (by rotation) and the
// fixed answers (stored forms, printer clock, 16-character graphic names) are
// its language row's.
class CPrnDriverEplPostek : public CLanguageDriver {
public:
    explicit CPrnDriverEplPostek(CMXDoc* doc);
    ~CPrnDriverEplPostek() override;

    std::string& FormatClockTime(std::string& out, std::time_t time, int formatIndex) override;
    std::string& FormatClockDate(std::string& out, std::time_t date, int formatIndex) override;
    int ListClockFormats(std::vector<std::string>& list, int kind) override;
    std::string& GetDefaultFormName(std::string& out) override;
    int GetCapability(int capability, int kind) override;
    int GetDevModeSetting(int what) override;
    int ClassifyObject(CDrawObj* obj) override;
    int ChoosePrintMode() override;
    int PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                  int rowMode) override;
    int DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap) override;
    // The row's placement, less the part of the print offset that the
    // printer's reference point carries.
    void ToPrinterPoint(CPoint& point, int column) override;
    int WriteJobHeader(CPrnChannel* channel) override;
    std::string& TranslateCode128(std::string& out, const char* data, int charset) override;
    int EmitLine(CPrnChannel* channel, int x, int y, int width, int height, int direction) override;
    int EmitBox(CPrnChannel* channel, int x, int y, int width, int height, int thickness) override;
    int EmitGraphic(CPrnChannel* channel, CDrawObj* obj, int x, int y, std::string name) override;

    // The "B" command without its data; the Code 128 type by the Code128Charset.
    std::string BuildBarcodeCommand(int rotation, int x, int y, int kind, int charset, int narrow, int wide, int height,
                                    bool humanReadable) const;
    static int MapRotation(int rotation);

protected:
    // "FK", "FS" for a row of counters, else "N".
    void BeginRow(CPrnChannel* channel) override;
    // The row's text commands, the end of a form, "W<rows>,<repeat>".
    void EndRow(CPrnChannel* channel, int formats, int repeat) override;
    int WriteBarcode(CPrnChannel* channel, BarcodeField& field, int x, int y) override;
    // Kept for the end of the row.
    int WriteText(CPrnChannel* channel, TextField& field, int x, int y) override;

private:
    int m_nRowMode = 0;
    int m_nRowValues = 0;
    // The row's text commands, sent after its other fields.
    std::vector<std::string> m_textLines;
    // The row stored as a form "MXFORM" with its counters' start values:
    // kept per driver, so that two documents printing at once share nothing.
    EplForm m_form{"MXFORM"};
};
