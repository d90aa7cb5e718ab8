// Helpers of the IPL, EZPL and TPCL driver tests: a label document on a
// printer of one language, whole jobs run into memory in the order the print
// job runs them, golden files, the serial labels every language counts, and
// small readers of the jobs' bytes.
#pragma once

#include "driver_support.h"
#include "drivers/driverfamily.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/drawshapes.h"
#include "model/drawtext.h"
#include "model/labelformat.h"
#include "model/variable.h"
#include "platform/numbers.h"
#include "print/channel.h"
#include "support/qt_text_renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace nativetest {

// The printing services of the designer as far as the documents use them:
// one printer of a language.
using LanguagePrinting = drivertest::OnePrinter;

using drivertest::ExpectGoldenJobs;
using drivertest::LinkFixedData;
using drivertest::ReadFile;
using drivertest::WriteFile;

// A document being built on the printer of a LanguagePrinting: its texts,
// barcodes and lines take the settings of these languages; boxes and serials
// are the shared builder's.
class LabelBuilder : public drivertest::LabelBuilder {
public:
    LabelBuilder(CMXDoc& doc, const LanguagePrinting& printer) : drivertest::LabelBuilder(doc), m_printer(printer) {}

    // A label width x height in 0.01 mm with a 3 mm gap below and 2 mm beside.
    void Format(int width, int height, int columns, int copies, int quantity)
    {
        CLabelFormat& f = Doc().GetLabelFormat();
        drivertest::SetLabelFormat(f, m_printer.Name(), m_printer.Language(), m_printer.Dpi(), width, height, 300, 200,
                                   columns, copies, quantity);
        f.m_nSpeed = 40;
        f.m_nDarkness = 12;
        Doc().SetTitle("Shelf");
        Doc().OnPrinterChanged();
    }
    CDrawText* Text(const CRect& where, const char* face, int size, const std::string& data, int rotation = 0,
                    int stretch = 0)
    {
        return AddText(where, face, size, data, [&](CDrawText& t) {
            t.m_nLayoutMode = TextSingleLine;
            t.m_nRotation = rotation;
            t.m_nWidthStretch = stretch;
        });
    }
    // 10 mil modules, 8 mm bars, ratio 3:1.
    CDrawBarcode* Barcode(const CPoint& at, int symbology, const std::string& data, int placement, const char* face,
                          int rotation = 0)
    {
        return AddBarcode(at, symbology, data, placement, [&](CDrawBarcode& b) {
            b.m_nRatio = 300;
            b.m_strFace = face;
            b.m_nSize = 900;
            b.m_nRotation = rotation;
        });
    }
    CDrawLine* Line(const CRect& where, int direction)
    {
        auto* l = new CDrawLine(where);
        Doc().AddObject(l);
        l->m_nDirection = direction;
        return l;
    }

private:
    const LanguagePrinting& m_printer;
};

// A whole job of the document's own driver into memory: begin, the settings,
// the header, the mode loop, the end. `adjust` runs after the settings were
// loaded (to set entries of the printer settings block).
inline std::string RunDocumentJob(CMXDoc& doc, const DevModeBlock* devMode = nullptr,
                                  const std::function<void(CPrnDriver&)>& adjust = {}, std::string* error = nullptr)
{
    return drivertest::RunOwnDriverJob(doc, devMode, adjust, error);
}

// A label of a language's table built on the printer, and its job through
// the document's own driver.
inline std::string LabelJob(const LanguagePrinting& printing, const std::function<void(LabelBuilder&)>& build,
                            const DevModeBlock* devMode = nullptr, const std::function<void(CPrnDriver&)>& adjust = {})
{
    CMXDoc doc;
    LabelBuilder b(doc, printing);
    build(b);
    return RunDocumentJob(doc, devMode, adjust);
}

// The golden files of a language: tests/data/<folder>/<name>.<folder>.
inline drivertest::GoldenFiles GoldenFilesOf(const std::string& folder)
{
    return {folder, "." + folder};
}

// A 50 x 30 mm label, `copies` of each of `quantity`, with one text of 10
// points in `face`: `data`, or where that is empty a serial from
// `serialStart`.
struct OneText {
    const char* face;
    int copies = 1;
    int quantity = 1;
    std::string data;
    std::string serialStart = "1";
};

// Its job; `error` takes the channel's error.
inline std::string OneTextJob(const LanguagePrinting& printing, const OneText& label, std::string* error = nullptr)
{
    CMXDoc doc;
    LabelBuilder b(doc, printing);
    b.Format(5000, 3000, 1, label.copies, label.quantity);
    CVariable* serial = label.data.empty() ? b.Serial(label.serialStart) : nullptr;
    CDrawText* text = b.Text(CRect(300, 200, 3000, 600), label.face, 1000, label.data);
    if (serial)
        b.Linked(text, serial);
    return RunDocumentJob(doc, nullptr, {}, error);
}

// The values of `count` counted labels from 1: every value once, in order
// (every 997th label and the last are looked at).
inline void ExpectCountedFromOne(const std::vector<std::string>& values, size_t count)
{
    ASSERT_EQ(values.size(), count);
    for (size_t i = 0; i < values.size(); i += 997)
        EXPECT_EQ(values[i], std::to_string(i + 1));
    EXPECT_EQ(values.back(), std::to_string(count));
}

inline bool Contains(const std::string& job, const std::string& part)
{
    return job.find(part) != std::string::npos;
}

inline size_t Count(const std::string& job, const std::string& part)
{
    size_t n = 0;
    for (size_t at = job.find(part); at != std::string::npos; at = job.find(part, at + part.size()))
        ++n;
    return n;
}

// A picture of width x height with a few shapes, dark where the picture is set.
inline MonoBitmap TestPicture(int width, int height)
{
    MonoBitmap b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x * 7 + y * 3) % 11 < 4 || x == y || (y > height / 2 && x < 5))
                b.setDark(x, y);
    return b;
}

}  // namespace nativetest
