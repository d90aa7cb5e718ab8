// The driver of printers programmed in EZPL. A job is the set-up commands
// taken from the private settings of the printer's system driver, then one
// label format ("^L" ... "E") per row of labels with one command line per
// object; serial numbers are counted by the printer's counters, as many in
// one format as the printer holds.
#pragma once

#include "drivers/driverfamily.h"

#include <string>

// The driver library's entry for EZPL (LanguageEzpl).
extern const LanguageDriverEntry kEzplDriver;

// The private settings of the printer's system driver, by the layout of its
// dmSpecVersion (0x400 or 0x401): each field when the DEVMODE holds it.
struct EzplDevModeSettings {
    bool known = false;  // a DEVMODE of one of the two layouts
    std::optional<int> flags, darkness, speed, feed, media, blackMark, cut, m, b;
};
EzplDevModeSettings ReadEzplDevMode(const DevModeBlock* devMode);

// A counter's start value split off the end of a field's data: the trailing
// digits (at most 12) and what stands before them.
struct EzplCounterSplit {
    std::string prefix;
    std::string start;
};
EzplCounterSplit SplitEzplCounter(const std::string& data);

// The font letter and multipliers of a text in the printer's sized font:
// letters "A" to "H" for 6, 8, 10, 12, 14, 18, 24 and 30 points. A whole
// point size that none of them divides takes the nearest size at
// magnification 1.
struct EzplScaledFont {
    char letter = 'A';
    int wm = 1, hm = 1;
};
EzplScaledFont ChooseEzplScaledFont(int size, int stretch);

class CPrnDriverEzpl : public CLanguageDriver {
public:
    // The counters a format holds.
    static constexpr int kMaxCounters = 10;

    explicit CPrnDriverEzpl(CMXDoc* doc);
    ~CPrnDriverEzpl() override;

    int LoadPrinterSettings(int portFlag) override;
    int GetCapability(int capability, int kind) override;
    int ChoosePrintMode() override;
    int PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                  int rowMode) override;
    int DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap) override;
    int WriteJobHeader(CPrnChannel* channel) override;
    std::string& TranslateCode128(std::string& out, const char* data, int charset) override;
    int EmitLine(CPrnChannel* channel, int x, int y, int width, int height, int direction) override;
    int EmitBox(CPrnChannel* channel, int x, int y, int width, int height, int thickness) override;
    int EmitGraphic(CPrnChannel* channel, CDrawObj* obj, int x, int y, std::string name) override;

    // Object rotation 0-3 as EZPL's: 0, 3, 2, 1 (others unchanged).
    static int MapRotation(int rotation);
    // "B<type>,x,y,narrow,wide,height,rotation,readable,data\r\n"; empty for
    // a kind without a type code.
    static std::string FormatBarcodeCommand(int rotation, int x, int y, int symbology, int narrow, int wide,
                                            int height, char readable, const std::string& data);
    // The counter fields one label takes (a text 1, a barcode 1, or 2 with
    // its text above or below).
    int CountLabelCounters() const;

protected:
    int WriteBarcode(CPrnChannel* channel, BarcodeField& field, int x, int y) override;
    int WriteText(CPrnChannel* channel, TextField& field, int x, int y) override;

private:
    // False (the channel refused) for data holding control bytes: a line
    // break would end the command.
    bool CheckData(CPrnChannel* channel, const std::string& data);
    // Writes the counter line of a field and answers the field's data.
    std::string WriteCounter(CPrnChannel* channel, const std::string& data, int increment);

    int m_nCounter = 0;  // the next counter of the format
};
