// Helpers of the ZPL driver tests: text and barcode objects with fixed data,
// private DEVMODE blocks of both layouts, a job run into memory in the order
// the print job runs it, golden files, and the independent renderer.
#pragma once

#include "driver_support.h"
#include "drivers/driverfamily.h"
#include "drivers/zpl/zpl.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/drawobj.h"
#include "model/drawtext.h"
#include "model/labelformat.h"
#include "model/variable.h"
#include "platform/numbers.h"
#include "print/channel.h"

#include <QImage>
#include <QRect>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace zpltest {

using drivertest::ExpectGoldenJobs;
using drivertest::ExpectSpooledGolden;
using drivertest::LinkFixedData;
using drivertest::ReadFile;
using drivertest::WriteFile;

// A text object of the document in a face and size (1/100 pt), whose data is
// one fixed variable.
inline CDrawText* AddTextObject(CMXDoc& doc, const std::string& data, const CRect& where, const std::string& face,
                                int size, int stretch = 0)
{
    auto* text = new CDrawText(where);
    doc.AddObject(text);
    text->m_strFace = face;
    text->m_nSize = size;
    text->m_nWidthStretch = stretch;
    LinkFixedData(doc, text, data);
    return text;
}

// A barcode object of the document: 10 mil modules, 10 mm bars, ratio 3:1,
// whose data is one fixed variable.
inline CDrawBarcode* AddBarcodeObject(CMXDoc& doc, int symbology, const std::string& data, const CRect& where,
                                      int placement = PlacementDefault)
{
    auto* code = new CDrawBarcode(where);
    doc.AddObject(code);
    code->m_nSymbology = symbology;
    code->m_nModuleWidth = 1000;
    code->m_nBarHeight = 1000;
    code->m_nRatio = 300;
    code->m_nPlacement = placement;
    LinkFixedData(doc, code, data);
    return code;
}

// The private layouts of the printer's system driver.
enum class Layout { A, B400, B401 };
inline DevModeBlock MakeDevMode(Layout layout)
{
    switch (layout) {
    case Layout::A: {
        DevModeBlock b = DevModeBlock::Create("ZDesigner", 0x508);
        b.SetDriverVersion(0x701);
        return b;
    }
    case Layout::B400: {
        DevModeBlock b = DevModeBlock::Create("ZDesigner", 0x4B0);
        b.SetSpecVersion(0x400);
        return b;
    }
    case Layout::B401:
    default: {
        DevModeBlock b = DevModeBlock::Create("ZDesigner", 0x520);
        b.SetDriverVersion(0x600);
        return b;
    }
    }
}

// The system driver's settings of layout A: a cutter that cuts every 5
// labels, compressed graphics.
inline DevModeBlock CutterEveryFiveLabels()
{
    DevModeBlock dm = MakeDevMode(Layout::A);
    dm.SetShort(0x564, -1);
    dm.SetShort(0x566, 2);
    dm.SetShort(0x58C, 3);
    dm.SetShort(0x590, 2);
    dm.SetShort(0x594, 5);
    dm.SetDword(0x598, 0);
    return dm;
}

// Runs a whole native job of the document's label into memory: begin, the
// settings, the set-up format, the mode loop, the end of the job.
inline std::string RunJobToMemory(CMXDoc& doc, const DevModeBlock* devMode = nullptr)
{
    CPrnDriverZpl driver(&doc);
    return drivertest::RunDriverJob(driver, devMode);
}

// ---- Golden files ----

inline const drivertest::GoldenFiles kGolden{"zpl", ".zpl"};

inline std::string GoldenPath(const std::string& name) { return kGolden.Path(name); }

// Compares a job with its golden file (or rewrites the file when asked to).
inline void ExpectGolden(const std::string& name, const std::string& bytes)
{
    drivertest::ExpectGoldenFile(GoldenPath(name), name, bytes);
}

// What every job of labels holds: each field on the wire starts with the
// byte 15 and "^FO", and the job with the same set-up.
inline void ExpectFramedFields(const std::string& job)
{
    for (size_t at = job.find("^FO"); at != std::string::npos; at = job.find("^FO", at + 1))
        EXPECT_EQ(job[at - 1], '\x0F') << at;
    EXPECT_EQ(job.rfind("^XA^SZ2^MCY", 0), 0u);
}

// ---- The independent renderer ----

inline std::string RenderScript() { return std::string(MX_SOURCE_DIR) + "/tests/tools/zpl/render.js"; }

inline bool HaveNode() { return std::system("command -v node >/dev/null 2>&1") == 0; }

// What the renderer is given in place of two forms it does not take: the
// one-byte field separator (SI, byte 15) spelt "^FS", and a stored graphic
// recalled by its full name with the printer's default extension ".GRF". The
// printer itself takes both forms as the job writes them.
inline std::string ForRenderer(const std::string& job)
{
    std::string out;
    out.reserve(job.size() + job.size() / 8);
    for (size_t i = 0; i < job.size(); ++i) {
        if (job[i] == '\x0F') {
            out += "^FS";
            continue;
        }
        out += job[i];
        if (job.compare(i, 3, "^XG") == 0) {
            size_t end = i + 3;
            while (end < job.size() && job[end] != '^' && job[end] != '\x0F' && job[end] != ',')
                ++end;
            const std::string name = job.substr(i + 3, end - i - 3);
            out += "XG" + name;
            if (!name.empty() && name.find('.') == std::string::npos)
                out += ".GRF";
            i = end - 1;
        }
    }
    return out;
}

// Renders a job at the label's size: a picture for every format that draws
// something (the set-up format draws nothing).
inline std::vector<QImage> Render(const std::string& job, double widthMm, double heightMm, int dotsPerMm)
{
    char dir[] = "/tmp/mx_zplrender_XXXXXX";
    if (!mkdtemp(dir))
        return {};
    const std::string base = dir;
    WriteFile(base + "/job.zpl", ForRenderer(job));
    const std::string cmd = MxFormat("node '%s' '%s/job.zpl' '%s/label' %.2f %.2f %d > '%s/count' 2> '%s/err'",
                                     RenderScript().c_str(), dir, dir, widthMm, heightMm, dotsPerMm, dir, dir);
    std::vector<QImage> pictures;
    if (std::system(cmd.c_str()) == 0) {
        const int count = MxAtoi(ReadFile(base + "/count"));
        for (int i = 0; i < count; ++i)
            pictures.emplace_back(QString::fromStdString(MxFormat("%s/label-%d.png", dir, i)));
    } else {
        ADD_FAILURE() << "renderer: " << ReadFile(base + "/err");
    }
    std::system(("rm -rf '" + base + "'").c_str());
    return pictures;
}

// The bounding box of the dark pixels of a region of a picture.
inline QRect DarkBounds(const QImage& picture, const QRect& region)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    QRect bounds;
    const QRect r = region.intersected(grey.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = r.left(); x <= r.right(); ++x)
            if (line[x] < 128)
                bounds |= QRect(x, y, 1, 1);
    }
    return bounds;
}

}  // namespace zpltest
