// The driver of printers programmed in IPL. A job is the printer set-up
// block, then for each row of labels one format (format 3) defined in program
// mode with a numbered field per object, its counter data when the printer
// counts serials, and the print block; the format is erased again after it
// printed. Graphics are stored in the printer as numbered user graphics.
#pragma once

#include "drivers/driverfamily.h"

#include <string>

// The driver library's entry for IPL (LanguageIpl).
extern const LanguageDriverEntry kIplDriver;

// Field data as IPL data: the command characters that the printer's data
// shift lets a field hold are preceded by SUB (or DLE for DC1, DC3, STX and
// ETX; DLE itself as SUB DLE DLE). False for data the printer cannot take as
// data at all (the byte 0x7F).
bool IplFieldData(const std::string& data, std::string& out);

// The columns text of a user graphic: for each column from the left, groups
// of six rows from the top, each one character 0x40 + (bit 0 the group's
// first row ... bit 5 its sixth), a bit set for a dark dot.
std::string EncodeIplGraphicColumns(const MonoBitmap& bitmap);

class CPrnDriverIpl : public CLanguageDriver {
public:
    // The largest field number of a format.
    static constexpr int kMaxField = 199;

    explicit CPrnDriverIpl(CMXDoc* doc);
    ~CPrnDriverIpl() override;

    int GetCapability(int capability, int kind) override;
    int GetDevModeSetting(int what) override;
    int PrintRows(CPrnChannel* channel, PrintPosition* first, int labels, int values, int rowsPerValue,
                  int rowMode) override;
    int DownloadGraphic(CPrnChannel* channel, const char* name, const MonoBitmap& bitmap) override;
    int WriteJobHeader(CPrnChannel* channel) override;
    // `data` is the barcode's data text, `charset` its Code128Charset.
    std::string& TranslateCode128(std::string& out, const char* data, int charset) override;
    int EmitLine(CPrnChannel* channel, int x, int y, int width, int height, int direction) override;
    int EmitBox(CPrnChannel* channel, int x, int y, int width, int height, int thickness) override;
    int EmitGraphic(CPrnChannel* channel, CDrawObj* obj, int x, int y, std::string name) override;

    // The orientation of a rotation 0-3: (rotation + 3) mod 4.
    static int MapRotation(int rotation);
    // A point on the label (dots) as IPL's origin: from the label's bottom
    // edge, then across.
    CPoint ToIplPosition(int x, int y) const;
    // The barcode field definition of a native kind; empty for another kind.
    static std::string FormatBarcodeField(int field, int orientation, int first, int second, int symbology,
                                          int narrow, int wide, int height);
    // The ratio code of a narrow and wide bar: 1 for 3:1 and more, 0 for 2.5:1
    // up to 3:1, 2 below.
    static int RatioCode(int narrow, int wide);

    // The stored graphics of the job: the number of a name, or -1.
    int FindGraphicNumber(const std::string& name) const;
    int AddGraphicName(const std::string& name);

    // The next field number of the format being defined.
    int GetFieldNumber() const { return m_nField; }

protected:
    int WriteBarcode(CPrnChannel* channel, BarcodeField& field, int x, int y) override;
    int WriteText(CPrnChannel* channel, TextField& field, int x, int y) override;

private:
    // The number for the next field, or 0 (the channel refused) when the
    // format is full.
    int TakeField(CPrnChannel* channel);
    // The field's data, or false (the channel refused) for data IPL cannot hold.
    bool FieldData(CPrnChannel* channel, const std::string& data, std::string& out);
    // The fixed data of a field, or its counter record.
    void WriteFieldData(CPrnChannel* channel, int field, const std::string& data, bool serial, int increment);

    // The job state, per driver object.
    int m_nField = 1;
    bool m_bCounters = false;
    std::string m_strCounterData;
    std::string m_strGraphicNames;  // 8 characters a name
    int m_nGraphics = 0;
};
