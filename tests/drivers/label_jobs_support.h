// Helpers of the whole-job tests of the command-language drivers: the
// designer's printing services for one printer of a language, a builder of
// label documents, a label of a language's table run into memory in the
// order the print job runs it, the tables as named labels for the spooler
// tests, golden files per language, the PCX decoder of netpbm, and a check
// that a quoted EPL data field is well formed.
#pragma once

#include "driver_support.h"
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

using drivertest::ExpectGoldenJobs;
using drivertest::GoldenFiles;
using drivertest::JobLines;
using drivertest::LabelBuilder;
using drivertest::LinkFixedData;
using drivertest::OnePrinter;
using drivertest::ReadFile;
using drivertest::WriteFile;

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

// The document's job through its own driver, with the settings of its
// label format.
inline std::string RunDocumentJob(CMXDoc& doc)
{
    return drivertest::RunOwnDriverJob(doc, &doc.GetLabelFormat().GetDevMode());
}

// A label of a language's table built on a printer of the language, and
// its job through the document's own driver.
inline std::string LabelJob(const std::string& printer, int language, int dpi,
                            const std::function<void(LabelBuilder&)>& build)
{
    ScopedPrinter installed(printer, language, dpi);
    CMXDoc doc;
    LabelBuilder b(doc);
    build(b);
    return RunDocumentJob(doc);
}

// The fixture of a language's whole-job tests: texts are measured with the
// application's fonts.
class LabelJobsTest : public ::testing::Test {
protected:
    void SetUp() override { mxtest::InstallQtTextRenderer(); }
};

// A label of a test's table, by the name of its golden file.
struct NamedLabel {
    std::string name;
    int dpi = 203;
    std::function<void(LabelBuilder&)> build;
};

// A language's table (cases with a name and a build) as named labels at
// `dpi`, or at each case's own where the cases have one.
template <class Cases>
std::vector<NamedLabel> NamedLabels(const Cases& cases, int dpi = 0)
{
    std::vector<NamedLabel> labels;
    for (const auto& c : cases) {
        if constexpr (requires { c.dpi; })
            labels.push_back({c.name, c.dpi, c.build});
        else
            labels.push_back({c.name, dpi, c.build});
    }
    return labels;
}
// The tables of the language tests (each defined beside its test).
std::vector<NamedLabel> EplLabels();
std::vector<NamedLabel> EplArgoxLabels();
std::vector<NamedLabel> EplPostekLabels();
std::vector<NamedLabel> EscRasterLabels();

// ---- Golden files ----

// tests/data/<folder>/<name>.<ext>.
inline std::string GoldenPath(const std::string& folder, const std::string& name, const std::string& ext)
{
    return GoldenFiles{folder, "." + ext}.Path(name);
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

}  // namespace jobtest
