// Helpers of the whole-job tests of the command-language drivers: the
// designer's printing services for one printer of a language, a builder of
// label documents, a job run into memory in the order the print job runs it,
// golden files per language, the PCX decoder of netpbm, and a check that a
// quoted EPL data field is well formed.
#pragma once

#include "drivers/driverfamily.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/drawobj.h"
#include "model/drawshapes.h"
#include "model/drawtext.h"
#include "model/labelformat.h"
#include "model/variable.h"
#include "platform/numbers.h"
#include "print/channel.h"
#include "print/prndriver.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace jobtest {

// The printing services of the designer as far as the documents use them:
// one printer of a language, and the drivers of the driver family.
class OnePrinter : public DocumentPrinting {
public:
    OnePrinter(std::string name, int language, int dpi) : m_name(std::move(name)), m_language(language), m_dpi(dpi) {}
    std::optional<DocPrinterEntry> FindPrinter(const std::string& name) override
    {
        if (name != m_name)
            return std::nullopt;
        DocPrinterEntry e;
        e.name = m_name;
        e.language = m_language;
        e.xDpi = e.yDpi = m_dpi;
        return e;
    }
    std::optional<DocPrinterEntry> DefaultPrinter() override { return FindPrinter(m_name); }
    void EnsureCustomForm(const std::string&) override {}
    CPrnDriver* CreateDriver(CMXDoc& doc, int languageId) override
    {
        CPrnDriver* d = CreateLanguageDriver(doc, languageId);
        return d ? d : new CPrnDriver(&doc);
    }

private:
    std::string m_name;
    int m_language;
    int m_dpi;
};

// Installs a printer for the life of the object.
class ScopedPrinter {
public:
    ScopedPrinter(const std::string& name, int language, int dpi) : m_printer(name, language, dpi)
    {
        m_previous = SetDocumentPrinting(&m_printer);
    }
    ~ScopedPrinter() { SetDocumentPrinting(m_previous); }

private:
    OnePrinter m_printer;
    DocumentPrinting* m_previous = nullptr;
};

inline CVariable* LinkFixedData(CMXDoc& doc, CDrawObj* obj, const std::string& data)
{
    auto* var = new CVariable(data);
    doc.AddVariable(var);
    obj->LinkVariable(var);
    return var;
}

// A document being built: its label format, objects and variables.
class LabelBuilder {
public:
    explicit LabelBuilder(CMXDoc& doc) : m_doc(doc) {}

    // A label of the printer, width x height in 0.01 mm; the document then
    // takes the printer's fonts and driver.
    void Format(const std::string& printer, int language, int dpi, int width, int height, int columns, int copies,
                int quantity)
    {
        CLabelFormat& f = m_doc.GetLabelFormat();
        f.m_nPrinterLanguage = language;
        f.m_strPrinterName = printer;
        f.m_nResolutionX = f.m_nResolutionY = dpi;
        f.m_nLabelWidth = width;
        f.m_nLabelHeight = height;
        f.m_nVGap = 300;
        f.m_nHGap = 200;
        f.m_nLeftMargin = f.m_nTopMargin = 0;
        f.m_nOffsetX = f.m_nOffsetY = 0;
        f.m_nColumns = columns;
        f.m_nRows = 1;
        f.m_nCopies = copies;
        f.m_nQuantity = quantity;
        m_doc.SetTitle("Shelf");
        m_doc.OnPrinterChanged();
    }
    CDrawText* Text(const CRect& where, const char* face, int size, const std::string& data,
                    int layout = TextSingleLine, int rotation = 0)
    {
        auto* t = new CDrawText(where);
        m_doc.AddObject(t);
        t->m_nLayoutMode = layout;
        t->m_nRotation = rotation;
        t->m_strFace = face;
        t->m_nSize = size;
        if (!data.empty())
            LinkFixedData(m_doc, t, data);
        t->Refresh();
        return t;
    }
    // 10 mil modules, 8 mm bars.
    CDrawBarcode* Barcode(const CPoint& at, int symbology, const std::string& data, int placement = PlacementDefault,
                          const char* face = "")
    {
        auto* b = new CDrawBarcode(CRect(at.x, at.y, at.x + 1000, at.y + 1000));
        m_doc.AddObject(b);
        b->m_nSymbology = symbology;
        b->m_nModuleWidth = 1000;
        b->m_nBarHeight = 800;
        b->m_nPlacement = placement;
        b->m_strFace = face;
        b->m_nSize = 900;
        if (!data.empty())
            LinkFixedData(m_doc, b, data);
        b->Refresh();
        return b;
    }
    CDrawRect* Box(const CRect& r, int thickness)
    {
        auto* box = new CDrawRect(r);
        box->m_nThickness = thickness;
        m_doc.AddObject(box);
        return box;
    }
    CDrawLine* Line(const CRect& r, int direction, int thickness)
    {
        auto* line = new CDrawLine(r);
        line->m_nDirection = direction;
        line->m_nThickness = thickness;
        m_doc.AddObject(line);
        return line;
    }
    // A numeric serial counted by the label number.
    CVariable* Serial(const std::string& start, int step = 1)
    {
        auto* v = new CVariable(int(SourceSerial));
        v->m_strValue = start;
        v->m_nStep = step;
        m_doc.AddVariable(v);
        return v;
    }
    CMXDoc& Doc() { return m_doc; }

private:
    CMXDoc& m_doc;
};

// The document's job through its own driver: begin, the settings, the
// header, the mode loop, the end of the job, into memory.
inline std::string RunDocumentJob(CMXDoc& doc)
{
    CPrnDriver* driver = GetPrnDriver(doc);
    if (!driver)
        return "(no driver)";
    if (!driver->BeginPrint(1))
        return "(not begun)";
    auto channel = CPrnChannel::MakeMemory();
    channel->Open();
    driver->m_pJobDevMode = &doc.GetLabelFormat().GetDevMode();
    driver->LoadPrinterSettings(0);
    driver->WriteJobHeader(channel.get());
    driver->PrintByMode(channel.get());
    driver->EndJob(channel.get());
    driver->m_pJobDevMode = nullptr;
    channel->Close();
    driver->EndPrint(1);
    return channel->GetBytes();
}

// A label of a test's table, by the name of its golden file.
struct NamedLabel {
    std::string name;
    int dpi = 203;
    std::function<void(LabelBuilder&)> build;
};
// The tables of the language tests (each defined beside its test).
std::vector<NamedLabel> EplLabels();
std::vector<NamedLabel> EplArgoxLabels();
std::vector<NamedLabel> EplPostekLabels();
std::vector<NamedLabel> EscRasterLabels();

// ---- Golden files ----

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string GoldenPath(const std::string& folder, const std::string& name, const std::string& ext)
{
    return std::string(MX_TEST_DATA_DIR) + "/" + folder + "/" + name + "." + ext;
}

// Compares a job with its golden file (or rewrites the file when MX_UPDATE_GOLDEN is set).
inline void ExpectGolden(const std::string& path, const std::string& bytes)
{
    if (std::getenv("MX_UPDATE_GOLDEN")) {
        WriteFile(path, bytes);
        return;
    }
    const std::string golden = ReadFile(path);
    ASSERT_FALSE(golden.empty()) << path;
    EXPECT_EQ(EncodeCommandNotation(bytes), EncodeCommandNotation(golden)) << path;
}

// ---- PCX payloads, decoded by netpbm ----

inline bool HavePcxToPpm()
{
    return std::system("command -v pcxtoppm >/dev/null 2>&1") == 0;
}

// A picture as rows of dark flags.
using DarkRows = std::vector<std::vector<bool>>;

// A PCX file decoded by pcxtoppm; empty when it fails.
inline DarkRows DecodePcx(const std::string& pcx)
{
    char dir[] = "/tmp/mx_pcx_XXXXXX";
    if (!mkdtemp(dir))
        return {};
    const std::string base = dir;
    WriteFile(base + "/g.pcx", pcx);
    DarkRows rows;
    if (std::system(("pcxtoppm '" + base + "/g.pcx' > '" + base + "/g.ppm' 2>/dev/null").c_str()) == 0) {
        const std::string ppm = ReadFile(base + "/g.ppm");
        std::istringstream in(ppm);
        std::string magic;
        int w = 0, h = 0, maxval = 0;
        in >> magic >> w >> h >> maxval;
        in.get();
        const size_t at = size_t(in.tellg());
        if (magic == "P6" && w > 0 && h > 0 && ppm.size() >= at + size_t(w) * h * 3) {
            for (int y = 0; y < h; ++y) {
                std::vector<bool> row(static_cast<size_t>(w));
                for (int x = 0; x < w; ++x) {
                    const auto* p = reinterpret_cast<const unsigned char*>(ppm.data() + at + (size_t(y) * w + x) * 3);
                    row[size_t(x)] = int(p[0]) + p[1] + p[2] < 3 * maxval / 2;
                }
                rows.push_back(std::move(row));
            }
        }
    }
    std::system(("rm -rf '" + base + "'").c_str());
    return rows;
}

// The dark pixels of a monochrome bitmap (0 bits are dark).
inline DarkRows BitmapRows(const MonoBitmap& bitmap)
{
    DarkRows rows;
    for (int y = 0; y < bitmap.height(); ++y) {
        std::vector<bool> row(size_t(bitmap.width()));
        const uint8_t* bits = bitmap.row(y);
        for (int x = 0; x < bitmap.width(); ++x)
            row[size_t(x)] = (bits[x / 8] & (0x80 >> (x % 8))) == 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

// The PCX payloads of a job's "GM" downloads, by graphic name.
struct PcxDownload {
    std::string name;
    std::string bytes;
};
inline std::vector<PcxDownload> PcxDownloads(const std::string& job)
{
    std::vector<PcxDownload> out;
    for (size_t at = job.find("GM\""); at != std::string::npos; at = job.find("GM\"", at + 3)) {
        const size_t close = job.find('"', at + 3);
        const size_t lf = job.find('\n', close);
        if (close == std::string::npos || lf == std::string::npos)
            break;
        const int count = MxAtoi(job.substr(close + 1, lf - close - 1));
        if (count <= 0 || lf + 1 + size_t(count) > job.size())
            break;
        out.push_back({job.substr(at + 3, close - at - 3), job.substr(lf + 1, size_t(count))});
        at = lf + size_t(count);
    }
    return out;
}

// ---- Field syntax ----

// Reads a quoted EPL field at `at` (the opening quote): the bytes it stands
// for, with `*end` after the closing quote; nothing when no closing quote
// ends it on its line.
inline std::optional<std::string> ReadQuotedField(const std::string& line, size_t at, size_t* end)
{
    if (at >= line.size() || line[at] != '"')
        return std::nullopt;
    std::string out;
    for (size_t i = at + 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\r' || c == '\n' || c == '\0')
            return std::nullopt;
        if (c == '\\') {
            if (++i >= line.size())
                return std::nullopt;
            out += line[i];
            continue;
        }
        if (c == '"') {
            *end = i + 1;
            return out;
        }
        out += c;
    }
    return std::nullopt;
}

// The lines of a job ended by CR LF (a line that is not ended so is the last).
inline std::vector<std::string> JobLines(const std::string& job)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < job.size()) {
        const size_t end = job.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(job.substr(at));
            break;
        }
        lines.push_back(job.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

}  // namespace jobtest
