// A deterministic mutation run over label files: small label files (the
// stored fixtures and labels built here) are damaged by seeded mutations and
// each result is loaded, laid out, saved, loaded again and printed as ZPL
// into memory. Whatever loads must save into a file that loads again, and
// that file saved once more as well; nothing may crash (the sanitizer build
// stops at any memory or arithmetic fault).
//
// CI runs a short, fixed run. A long run (any seed, any count):
//   MX_FUZZ_RUNS=200000 MX_FUZZ_SEED=7 build-test/tests/test_mx_drivers --gtest_filter='DocumentFuzz.*'
// A failing input is written to MX_FUZZ_KEEP (a folder) when that is set;
// put it into tests/data/fuzz/ as a regression fixture.
#include "drivers/driverfamily.h"
#include "zpl_support.h"

#include "platform/archive.h"
#include "platform/msgbox.h"

#include <QDir>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace {

namespace Sym = barcode::SymbologyId;
using namespace zpltest;

constexpr int kCiRuns = 3000;
constexpr unsigned kCiSeed = 20261219;

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> Store(CMXDoc& doc)
{
    CArchive ar;
    ar.m_pDocument = &doc;
    doc.Serialize(ar);
    return ar.GetBuffer();
}

bool Load(CMXDoc& doc, const std::vector<uint8_t>& bytes)
{
    try {
        CArchive ar(bytes.data(), bytes.size());
        doc.Serialize(ar);
        return true;
    } catch (...) {
        return false;
    }
}

// Labels built here: texts, the linear and two-dimensional symbologies with
// their options, a serial and a group.
std::vector<uint8_t> BuiltSeed(int which)
{
    CMXDoc doc;
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nPrinterLanguage = LanguageZpl;
    f.m_nResolutionX = f.m_nResolutionY = 203;
    f.m_nLabelWidth = 6000;
    f.m_nLabelHeight = 4000;
    f.m_nColumns = which % 2 + 1;
    switch (which) {
    case 0:
        AddTextObject(doc, "Fixed text", CRect(200, 200, 4000, 800), "Arial", 1000);
        AddTextObject(doc, "Zebra", CRect(200, 1000, 4000, 1600), "Zebra Font F", 1000, 120);
        AddBarcodeObject(doc, Sym::Code128, "AB1234567", CRect(200, 2000, 3000, 3000));
        break;
    case 1: {
        CDrawBarcode* pdf = AddBarcodeObject(doc, Sym::Pdf417, "PDF417 seed data", CRect(200, 200, 3000, 2000));
        pdf->m_nPdfLevel = 3;
        pdf->m_nPdfColumns = 4;
        AddBarcodeObject(doc, Sym::QrCode, "https://example.org/q", CRect(3200, 200, 5000, 2000), PlacementNone);
        AddBarcodeObject(doc, Sym::Ean13, "400638133393", CRect(200, 2200, 3000, 3600));
        break;
    }
    default: {
        auto* serial = new CVariable(int(SourceSerial));
        serial->m_strValue = "000100";
        doc.AddVariable(serial);
        CDrawText* t = AddTextObject(doc, "", CRect(200, 200, 3000, 800), "Zebra Font A", 900);
        t->LinkVariable(serial);
        AddBarcodeObject(doc, Sym::Code39, "CODE39", CRect(200, 1000, 3000, 2000), PlacementAbove);
        AddBarcodeObject(doc, Sym::DataMatrix, "DM 1234", CRect(3200, 1000, 4500, 2300), PlacementNone);
        break;
    }
    }
    return Store(doc);
}

// Values that sit at the edges of the stored numbers.
const int32_t kEdges[] = {0,       -1,      1,        2,          9,          255,         256,     32767,
                          65535,   100000,  1000000,  100000000,  100000001,  1140850688,  INT_MAX, INT_MIN,
                          INT_MAX - 7, -100000000};

std::vector<uint8_t> Mutate(std::vector<uint8_t> in, std::mt19937& rng)
{
    auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
    const int ops = 1 + int(rng() % 4);
    for (int op = 0; op < ops && !in.empty(); ++op) {
        switch (rng() % 7) {
        case 0:  // flip a bit
            in[pick(in.size())] ^= uint8_t(1u << (rng() % 8));
            break;
        case 1:  // a random byte
            in[pick(in.size())] = uint8_t(rng());
            break;
        case 2: {  // an edge value over four bytes
            const size_t at = pick(in.size() > 4 ? in.size() - 4 : 1);
            const int32_t v = kEdges[pick(std::size(kEdges))];
            for (int i = 0; i < 4 && at + size_t(i) < in.size(); ++i)
                in[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
            break;
        }
        case 3:  // cut the end
            in.resize(pick(in.size()));
            break;
        case 4: {  // drop a run
            const size_t at = pick(in.size());
            const size_t n = std::min(in.size() - at, 1 + pick(16));
            in.erase(in.begin() + long(at), in.begin() + long(at + n));
            break;
        }
        case 5: {  // repeat a run
            const size_t at = pick(in.size());
            const size_t n = std::min(in.size() - at, 1 + pick(32));
            const std::vector<uint8_t> run(in.begin() + long(at), in.begin() + long(at + n));
            in.insert(in.begin() + long(pick(in.size())), run.begin(), run.end());
            break;
        }
        default: {  // an edge value over one byte
            in[pick(in.size())] = uint8_t(kEdges[pick(std::size(kEdges))]);
            break;
        }
        }
    }
    return in;
}

// Small enough to print quickly: labels and objects of at most a metre
// (the loader admits a kilometre; a job of that size is a test of patience).
bool Printable(CMXDoc& doc)
{
    const CLabelFormat& f = doc.GetLabelFormat();
    if (f.m_nLabelWidth < 0 || f.m_nLabelWidth > 100000 || f.m_nLabelHeight < 0 || f.m_nLabelHeight > 100000)
        return false;
    for (CDrawObj* obj : doc.GetObjects()) {
        const CRect r = obj->GetPosition();
        for (int v : {int(r.left), int(r.top), int(r.right), int(r.bottom)})
            if (v < -100000 || v > 100000)
                return false;
    }
    return true;
}

class DocumentFuzz : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldBox = SetMessageBoxHandler([](const std::string&, unsigned type, const std::string&) {
            return DefaultMessageBoxAnswer(type);
        });
    }
    void TearDown() override { SetMessageBoxHandler(m_oldBox); }
    void Keep(const std::vector<uint8_t>& bytes, int run)
    {
        const char* keep = std::getenv("MX_FUZZ_KEEP");
        if (!keep)
            return;
        QDir().mkpath(QString::fromLocal8Bit(keep));
        std::ofstream out(std::string(keep) + "/fuzz-" + std::to_string(run) + ".mxd", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    MessageBoxHandler m_oldBox;
};

}  // namespace

TEST_F(DocumentFuzz, LoadLayoutSaveReloadAndPrint)
{
    std::vector<std::vector<uint8_t>> seeds;
    const std::string data = MX_TEST_DATA_DIR;
    for (const std::string& path : {data + "/mxd/sample.mxd", data + "/app/sample.mxd"})
        seeds.push_back(ReadAll(path));
    for (const QString& name : QDir(QString::fromStdString(data + "/fuzz")).entryList({QStringLiteral("*.mxd")}))
        seeds.push_back(ReadAll(data + "/fuzz/" + name.toStdString()));
    for (int i = 0; i < 3; ++i)
        seeds.push_back(BuiltSeed(i));
    for (const auto& s : seeds)
        ASSERT_FALSE(s.empty());

    const char* runsText = std::getenv("MX_FUZZ_RUNS");
    const char* seedText = std::getenv("MX_FUZZ_SEED");
    const int runs = runsText ? std::atoi(runsText) : kCiRuns;
    std::mt19937 rng(seedText ? unsigned(std::strtoul(seedText, nullptr, 10)) : kCiSeed);

    int loaded = 0, printed = 0, failures = 0;
    for (int run = 0; run < runs && failures < 5; ++run) {
        // The seeds themselves first, then their mutants.
        const std::vector<uint8_t> input =
            run < int(seeds.size()) ? seeds[size_t(run)] : Mutate(seeds[rng() % seeds.size()], rng);
        CMXDoc doc;
        if (!Load(doc, input))
            continue;
        ++loaded;
        for (CDrawObj* obj : doc.GetObjects())
            obj->Refresh();
        // What loaded and was laid out saves into a file that loads again...
        const std::vector<uint8_t> saved = Store(doc);
        std::string why;
        if (!doc.CanReadBack(saved, &why)) {
            ADD_FAILURE() << "run " << run << ": the saved file would not open: " << why;
            Keep(input, run);
            ++failures;
            continue;
        }
        // ... and so does that file saved once more.
        CMXDoc again;
        if (!Load(again, saved) || !again.CanReadBack(Store(again), &why)) {
            ADD_FAILURE() << "run " << run << ": the file saved a second time would not open: " << why;
            Keep(input, run);
            ++failures;
            continue;
        }
        // The label on a ZPL printer, one label of one copy.
        CLabelFormat& f = doc.GetLabelFormat();
        f.m_nPrinterLanguage = LanguageZpl;
        f.m_nResolutionX = f.m_nResolutionY = 203;
        f.m_nQuantity = f.m_nCopies = 1;
        if (Printable(doc)) {
            const std::string job = RunJobToMemory(doc);
            printed += job.find("^XA") != std::string::npos;
        }
    }
    // The run reached the paths it is meant for.
    EXPECT_GT(loaded, runs / 50) << "mutants that loaded";
    EXPECT_GT(printed, 0);
    std::printf("document fuzz: %d runs, %d loaded, %d printed\n", runs, loaded, printed);
}
