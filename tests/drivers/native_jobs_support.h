// Helpers of the TSPL and SBPL driver tests: a label document being built,
// a whole job run into memory in the order the print job runs it, golden
// files, and the Pillow decoder of PCX payloads.
#pragma once

#include "driver_support.h"
#include "drivers/driverfamily.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/drawobj.h"
#include "model/drawshapes.h"
#include "model/drawtext.h"
#include "model/fontcatalog.h"
#include "model/labelformat.h"
#include "model/variable.h"
#include "platform/numbers.h"
#include "print/channel.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tsplsbpltest {

// A label document being built: its format, texts and barcodes take the
// settings of these languages; boxes, lines and serials are the shared
// builder's.
class LabelBuilder : public drivertest::LabelBuilder {
public:
    explicit LabelBuilder(CMXDoc& doc) : drivertest::LabelBuilder(doc) {}

    void Format(int language, int dpi, int width, int height, int columns, int copies, int quantity)
    {
        // A 2 mm gap below and 3 mm beside.
        drivertest::SetLabelFormat(Doc().GetLabelFormat(), "label", language, dpi, width, height, 200, 300, columns,
                                   copies, quantity);
        Doc().SetTitle("Shelf");
        Doc().GetFontCatalog().AddDeviceFonts(language, dpi, "");
    }
    CDrawText* Text(const CRect& where, const char* face, int size, const std::string& data, int rotation = 0)
    {
        return AddText(where, face, size, data, [&](CDrawText& t) {
            t.m_nLayoutMode = TextSingleLine;
            t.m_nRotation = rotation;
        });
    }
    // 10 mil modules, 8 mm bars, ratio 3:1.
    CDrawBarcode* Barcode(const CPoint& at, int symbology, const std::string& data, int placement = PlacementDefault,
                          int rotation = 0)
    {
        return AddBarcode(at, symbology, data, placement, [&](CDrawBarcode& b) {
            b.m_nRatio = 300;
            b.m_nRotation = rotation;
        });
    }
};

// A whole native job of the document's label into memory: begin, the
// settings, the header, the mode loop, the end of the job.
template <class Driver>
std::string RunJob(CMXDoc& doc, const DevModeBlock* devMode = nullptr)
{
    Driver driver(&doc);
    // An empty block stands for no block at all.
    return drivertest::RunDriverJob(driver, devMode && !devMode->empty() ? devMode : nullptr);
}

using drivertest::ExpectGoldenJobs;
using drivertest::GoldenFiles;
using drivertest::ReadFile;
using drivertest::WriteFile;

// Compares a job with tests/data/<folder>/<name> (MX_UPDATE_GOLDEN=1 rewrites
// it); the name is the whole file name, with no extension added.
inline void ExpectGolden(const std::string& folder, const std::string& name, const std::string& bytes)
{
    drivertest::ExpectGoldenFile(drivertest::DataFile(folder, name), name, bytes);
}

// The lines of a TSPL job (without their CR LF).
inline std::vector<std::string> Lines(const std::string& job)
{
    return drivertest::JobLines(job);
}

// A PCX file decoded by Pillow: one text row per pixel row, '1' for black
// and '0' for white; empty when Pillow cannot read it.
inline std::vector<std::string> DecodePcxWithPillow(const std::string& pcx)
{
    char dir[] = "/tmp/mx_pcx_XXXXXX";
    if (!mkdtemp(dir))
        return {};
    const std::string base = dir;
    WriteFile(base + "/g.pcx", pcx);
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1])\n"
        "assert im.format == 'PCX', im.format\n"
        "g = im.convert('L')\n"
        "w, h = g.size\n"
        "px = g.load()\n"
        "for y in range(h):\n"
        "    print(''.join('1' if px[x, y] < 128 else '0' for x in range(w)))\n";
    WriteFile(base + "/decode.py", script);
    const std::string cmd = "/usr/bin/python3 '" + base + "/decode.py' '" + base + "/g.pcx' > '" + base + "/out' 2> '" +
                            base + "/err'";
    std::vector<std::string> rows;
    if (std::system(cmd.c_str()) == 0) {
        std::istringstream in(ReadFile(base + "/out"));
        for (std::string line; std::getline(in, line);)
            rows.push_back(line);
    } else {
        ADD_FAILURE() << "Pillow: " << ReadFile(base + "/err");
    }
    std::system(("rm -rf '" + base + "'").c_str());
    return rows;
}

// The rows of a bitmap in the same text form (0 = black in its bits).
inline std::vector<std::string> BitmapRows(const MonoBitmap& bitmap)
{
    std::vector<std::string> rows;
    for (int y = 0; y < bitmap.height(); ++y) {
        std::string row;
        for (int x = 0; x < bitmap.width(); ++x)
            row += (bitmap.row(y)[x / 8] & (0x80 >> (x % 8))) ? '0' : '1';
        rows.push_back(row);
    }
    return rows;
}

// A small test picture: a frame with a diagonal, width x height.
inline MonoBitmap TestPicture(int width, int height)
{
    MonoBitmap b(width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (y == 0 || x == 0 || y == height - 1 || x == width - 1 || x == y)
                b.row(y)[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    return b;
}

}  // namespace tsplsbpltest
