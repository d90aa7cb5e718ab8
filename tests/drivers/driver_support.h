// Helpers shared by the driver tests: the designer's printing services for
// one printer of a language and a test fixture that installs them, a builder
// of label documents, whole jobs run into memory in the order the print job
// runs them, golden files and the run of a language's table of labels
// against them (in memory and through a spooler), and the lines of a CR LF
// job. The helpers of each language family build on these in their own
// namespaces.
#pragma once

#include "drivers/driverfamily.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/drawobj.h"
#include "model/drawshapes.h"
#include "model/drawtext.h"
#include "model/labelformat.h"
#include "model/variable.h"
#include "print/channel.h"
#include "print/prndriver.h"
#include "support/qt_text_renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace drivertest {

// ---- Files ----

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

// tests/data/<folder>/<fileName>; the caller names the file in full, with
// the extension its folder uses (or none).
inline std::string DataFile(const std::string& folder, const std::string& fileName)
{
    return std::string(MX_TEST_DATA_DIR) + "/" + folder + "/" + fileName;
}

// Compares a job with the golden file at `path`, or rewrites the file when
// MX_UPDATE_GOLDEN is set; `what` names the job in the failure message.
inline void ExpectGoldenFile(const std::string& path, const std::string& what, const std::string& bytes)
{
    if (std::getenv("MX_UPDATE_GOLDEN")) {
        WriteFile(path, bytes);
        return;
    }
    const std::string golden = ReadFile(path);
    ASSERT_FALSE(golden.empty()) << path;
    EXPECT_EQ(EncodeCommandNotation(bytes), EncodeCommandNotation(golden)) << what;
}

// The golden files of a language: tests/data/<folder>/<name><extension>.
struct GoldenFiles {
    std::string folder;
    std::string extension;  // with its dot, or empty
    std::string Path(const std::string& name) const { return DataFile(folder, name + extension); }
};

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

// ---- Documents ----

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
    const std::string& Name() const { return m_name; }
    int Language() const { return m_language; }
    int Dpi() const { return m_dpi; }
    // A queue whose language a test changes between jobs.
    void SetLanguage(int language) { m_language = language; }

private:
    std::string m_name;
    int m_language;
    int m_dpi;
};

// A label of a language's table: its name (that of its golden file) and how
// a builder of the language builds it.
template <class Builder>
struct BuiltLabel {
    const char* name;
    std::function<void(Builder&)> build;
};

// A test on one printer of a language: the printer is the designer's for the
// test, and texts are measured with the application's fonts. `Base` is the
// test's own base where it has one (the private spooler's).
template <class Base = ::testing::Test>
class OnePrinterTest : public Base {
protected:
    OnePrinterTest(std::string name, int language, int dpi) : m_printing(std::move(name), language, dpi) {}
    void SetUp() override
    {
        Base::SetUp();
        mxtest::InstallQtTextRenderer();
        m_previous = SetDocumentPrinting(&m_printing);
    }
    void TearDown() override
    {
        SetDocumentPrinting(m_previous);
        Base::TearDown();
    }

    OnePrinter m_printing;
    DocumentPrinting* m_previous = nullptr;
};

// A label of one row on the printer: width x height in 0.01 mm, `vGap`
// below and `hGap` beside it, no margins or offsets.
inline void SetLabelFormat(CLabelFormat& f, const std::string& printer, int language, int dpi, int width, int height,
                           int vGap, int hGap, int columns, int copies, int quantity)
{
    f.m_nPrinterLanguage = language;
    f.m_strPrinterName = printer;
    f.m_nResolutionX = f.m_nResolutionY = dpi;
    f.m_nLabelWidth = width;
    f.m_nLabelHeight = height;
    f.m_nVGap = vGap;
    f.m_nHGap = hGap;
    f.m_nLeftMargin = f.m_nTopMargin = 0;
    f.m_nOffsetX = f.m_nOffsetY = 0;
    f.m_nColumns = columns;
    f.m_nRows = 1;
    f.m_nCopies = copies;
    f.m_nQuantity = quantity;
}

inline CVariable* LinkFixedData(CMXDoc& doc, CDrawObj* obj, const std::string& data)
{
    auto* var = new CVariable(data);
    doc.AddVariable(var);
    obj->LinkVariable(var);
    return var;
}

// A document being built: its label format, objects and variables. Barcodes
// print their text in `barcodeFace` unless a call names another face.
class LabelBuilder {
public:
    explicit LabelBuilder(CMXDoc& doc, std::string barcodeFace = "") : m_doc(doc), m_barcodeFace(std::move(barcodeFace))
    {}

    // A label of the printer, width x height in 0.01 mm with a 3 mm gap below
    // and 2 mm beside; the document then takes the printer's fonts and driver.
    void Format(const std::string& printer, int language, int dpi, int width, int height, int columns, int copies,
                int quantity)
    {
        SetLabelFormat(m_doc.GetLabelFormat(), printer, language, dpi, width, height, 300, 200, columns, copies,
                       quantity);
        m_doc.SetTitle("Shelf");
        m_doc.OnPrinterChanged();
    }
    CDrawText* Text(const CRect& where, const char* face, int size, const std::string& data,
                    int layout = TextSingleLine, int rotation = 0)
    {
        return AddText(where, face, size, data, [&](CDrawText& t) {
            t.m_nLayoutMode = layout;
            t.m_nRotation = rotation;
        });
    }
    // 10 mil modules, 8 mm bars.
    CDrawBarcode* Barcode(const CPoint& at, int symbology, const std::string& data, int placement = PlacementDefault,
                          const char* face = nullptr)
    {
        return AddBarcode(at, symbology, data, placement, [&](CDrawBarcode& b) {
            b.m_strFace = face ? face : m_barcodeFace.c_str();
            b.m_nSize = 900;
        });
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
    // The object shows the variable's data in place of its own.
    template <class Obj>
    Obj* Linked(Obj* obj, CVariable* var)
    {
        obj->LinkVariable(var);
        obj->Refresh();
        return obj;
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

protected:
    // A text object in a face and size (1/100 pt) whose data, where there is
    // any, is one fixed variable; `set` gives the rest of its settings.
    CDrawText* AddText(const CRect& where, const char* face, int size, const std::string& data,
                       const std::function<void(CDrawText&)>& set)
    {
        auto* t = new CDrawText(where);
        m_doc.AddObject(t);
        t->m_strFace = face;
        t->m_nSize = size;
        set(*t);
        if (!data.empty())
            LinkFixedData(m_doc, t, data);
        t->Refresh();
        return t;
    }
    // A barcode of 10 mil modules and 8 mm bars whose data, where there is
    // any, is one fixed variable; `set` gives the rest of its settings.
    CDrawBarcode* AddBarcode(const CPoint& at, int symbology, const std::string& data, int placement,
                             const std::function<void(CDrawBarcode&)>& set)
    {
        auto* b = new CDrawBarcode(CRect(at.x, at.y, at.x + 1000, at.y + 1000));
        m_doc.AddObject(b);
        b->m_nSymbology = symbology;
        b->m_nModuleWidth = 1000;
        b->m_nBarHeight = 800;
        b->m_nPlacement = placement;
        set(*b);
        if (!data.empty())
            LinkFixedData(m_doc, b, data);
        b->Refresh();
        return b;
    }

private:
    CMXDoc& m_doc;
    std::string m_barcodeFace;
};

// ---- Jobs ----

// A whole job of a driver into a memory channel: begin, the settings (of
// `devMode`, nothing for the defaults), the header, the mode loop, the end of
// the job. `adjust` runs after the settings were loaded (to set entries of
// the printer settings block); `error` takes the channel's error. The channel
// comes back closed, with its documents; null when the driver did not begin.
inline std::unique_ptr<CPrnChannel> RunDriverJobIntoMemory(CPrnDriver& driver, const DevModeBlock* devMode,
                                                           const std::function<void(CPrnDriver&)>& adjust = {},
                                                           std::string* error = nullptr)
{
    if (!driver.BeginPrint(1))
        return nullptr;
    auto channel = CPrnChannel::MakeMemory();
    channel->Open();
    driver.m_pJobDevMode = devMode;
    driver.LoadPrinterSettings(0);
    if (adjust)
        adjust(driver);
    driver.WriteJobHeader(channel.get());
    driver.PrintByMode(channel.get());
    driver.EndJob(channel.get());
    driver.m_pJobDevMode = nullptr;
    if (error)
        *error = channel->GetError();
    channel->Close();
    driver.EndPrint(1);
    return channel;
}

// The bytes of that job.
inline std::string RunDriverJob(CPrnDriver& driver, const DevModeBlock* devMode,
                                const std::function<void(CPrnDriver&)>& adjust = {}, std::string* error = nullptr)
{
    const std::unique_ptr<CPrnChannel> channel = RunDriverJobIntoMemory(driver, devMode, adjust, error);
    return channel ? channel->GetBytes() : "(not begun)";
}

// The same job through the document's own driver.
inline std::string RunOwnDriverJob(CMXDoc& doc, const DevModeBlock* devMode,
                                   const std::function<void(CPrnDriver&)>& adjust = {}, std::string* error = nullptr)
{
    CPrnDriver* driver = GetPrnDriver(doc);
    if (!driver)
        return "(no driver)";
    return RunDriverJob(*driver, devMode, adjust, error);
}

// ---- A language's table of labels against its golden files ----

// Every case of `cases` (each with a `name`) is run into a job by `run`,
// compared with its golden file (MX_UPDATE_GOLDEN=1 rewrites the file) and
// handed with its job to `check`, for what the language holds of every job.
// The jobs come back by case name, for the checks of single labels.
template <class Cases, class Run, class Check>
std::map<std::string, std::string> ExpectGoldenJobs(const Cases& cases, const GoldenFiles& files, Run run, Check check)
{
    std::map<std::string, std::string> jobs;
    for (const auto& c : cases) {
        const std::string name = c.name;
        SCOPED_TRACE(name);
        const std::string job = run(c);
        ExpectGoldenFile(files.Path(name), name, job);
        check(c, job);
        jobs[name] = job;
    }
    return jobs;
}

template <class Cases, class Run>
std::map<std::string, std::string> ExpectGoldenJobs(const Cases& cases, const GoldenFiles& files, Run run)
{
    return ExpectGoldenJobs(cases, files, run, [](const auto&, const std::string&) {});
}

// The same job through a spooler: `driver` prints to `queue`, a raw queue
// whose bytes `sink` keeps, and the sink's next document (its `jobs`-th,
// counted on) is the golden file at `path`.
template <class Sink>
void ExpectSpooledGolden(CPrnDriver* driver, const std::string& queue, Sink& sink, size_t& jobs,
                         const std::string& path)
{
    ASSERT_NE(driver, nullptr);
    ASSERT_EQ(driver->BeginPrint(1), 1);
    EXPECT_EQ(driver->RunJob(queue, 0), RunJobDone);
    driver->EndPrint(1);
    ASSERT_TRUE(sink.WaitForDocuments(++jobs));
    EXPECT_EQ(EncodeCommandNotation(sink.Documents().back()), EncodeCommandNotation(ReadFile(path)));
}

}  // namespace drivertest
