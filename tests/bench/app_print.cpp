// The whole print road: `mervantix -p` of a label of a serial Code 128, a
// text in the printer's scalable font and a QR code of the serial, through a
// raw queue of a private cupsd (socket backend without its SNMP probe) to a
// listener, against a plain generator of the same job (bench_zpl_generator,
// with zint's QR codes) piped to `lp -o raw` into the same queue. A direct print takes at most 32,767
// labels, so 100,000 labels are four runs of 25,000 (each run's peak memory
// is reported beside the 1,000-label run's). Also the time from a one-label
// job's arrival at the listener to the end of the program.
#include "drivers/driverfamily.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/drawtext.h"
#include "model/labelformat.h"
#include "model/variable.h"
#include "print/prndriver.h"
#include "support/cupsd_fixture.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kQueue = "zbench";

class ZplCatalogue : public DocumentPrinting {
public:
    std::optional<DocPrinterEntry> FindPrinter(const std::string& name) override
    {
        DocPrinterEntry e;
        e.name = name;
        e.language = 1;
        e.xDpi = e.yDpi = 203;
        e.makerWord = "Zebra";
        return e;
    }
    std::optional<DocPrinterEntry> DefaultPrinter() override { return FindPrinter(kQueue); }
    void EnsureCustomForm(const std::string&) override {}
    CPrnDriver* CreateDriver(CMXDoc& doc, int languageId) override { return CreateLanguageDriver(doc, languageId); }
};

bool WriteLabel(const std::string& path, int quantity)
{
    ZplCatalogue catalogue;
    DocumentPrinting* old = SetDocumentPrinting(&catalogue);
    bool ok = false;
    {
        CMXDoc doc;
        CLabelFormat& f = doc.GetLabelFormat();
        f.m_nPrinterLanguage = 1;
        f.m_strPrinterName = kQueue;
        f.m_nResolutionX = f.m_nResolutionY = 203;
        f.m_nLabelWidth = 6000;
        f.m_nLabelHeight = 4000;
        f.m_nVGap = 300;
        f.m_nQuantity = quantity;
        doc.OnPrinterChanged();
        auto* serial = new CVariable(int(SourceSerial));
        serial->m_strValue = "100000";
        doc.AddVariable(serial);
        auto* prefix = new CVariable(std::string("https://example.com/item/"));
        doc.AddVariable(prefix);
        auto* code = new CDrawBarcode(CRect(300, 300, 1300, 1300));
        doc.AddObject(code);
        code->m_nSymbology = barcode::SymbologyId::Code128;
        code->m_nModuleWidth = 1000;
        code->m_nBarHeight = 1000;
        code->m_nPlacement = PlacementDefault;
        code->m_strFace = "Zebra Font A";
        code->LinkVariable(serial);
        auto* text = new CDrawText(CRect(300, 1900, 3000, 2400));
        doc.AddObject(text);
        text->m_strFace = "Zebra Scalable";
        text->m_nSize = 1200;
        text->LinkVariable(serial);
        auto* qr = new CDrawBarcode(CRect(3500, 1500, 4500, 2500));
        doc.AddObject(qr);
        qr->m_nSymbology = barcode::SymbologyId::QrCode;
        qr->m_nModuleWidth = 1000;
        qr->m_nPlacement = PlacementNone;
        qr->LinkVariable(prefix);
        qr->LinkVariable(serial);
        ok = doc.OnSaveDocument(path);
    }
    SetDocumentPrinting(old);
    return ok;
}

// A ZPL job with the hex data of its ~DG graphics left out.
std::string WithoutGraphicData(const std::string& job)
{
    std::string out;
    size_t at = 0;
    for (size_t dg; (dg = job.find("~DG", at)) != std::string::npos;) {
        size_t data = dg;
        for (int commas = 0; data < job.size() && commas < 3; ++data)
            commas += job[data] == ',';
        out.append(job, at, data - at);
        at = data;
        while (at < job.size() && std::isxdigit(static_cast<unsigned char>(job[at])))
            ++at;
    }
    out.append(job, at, std::string::npos);
    return out;
}

struct Run {
    double ms = -1;        // start to the last byte at the listener (and the program's end)
    double tailMs = -1;    // the listener's last byte to the program's end
    long peakKb = 0;       // peak resident size of the program
    size_t bytes = 0;
};

Run Spawn(const std::vector<std::string>& argv, ByteSink& sink)
{
    Run r;
    sink.Clear();
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    auto arrived = std::async(std::launch::async, [&sink] {
        return sink.WaitForDocuments(1, 600000) ? Clock::now() : Clock::time_point{};
    });
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return r;
    int status = 0;
    waitpid(pid, &status, 0);
    const Clock::time_point ended = Clock::now();
    const Clock::time_point at = arrived.get();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == Clock::time_point{})
        return r;
    r.ms = std::chrono::duration<double, std::milli>(std::max(at, ended) - start).count();
    r.tailMs = std::chrono::duration<double, std::milli>(ended - at).count();
    r.bytes = sink.Documents().front().size();
    return r;
}

struct Bench {
    std::unique_ptr<PrivateCupsd> cupsd;
    ByteSink sink;
    QTemporaryDir dir;
    std::string Path(const std::string& name) const { return (dir.path() + "/" + name.c_str()).toStdString(); }
    bool Start(std::string* error)
    {
        cupsd = PrivateCupsd::Start(error);
        if (!cupsd || !cupsd->AddRawQueue(kQueue, sink.Uri() + "/?snmp=false", {}, error))
            return false;
        std::ofstream(Path("mervantix.ini")) << "[Printers]\n" << kQueue << "=1,Zebra,203\n";
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("MX_SETTINGS_FILE", Path("mervantix.ini").c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        return true;
    }
    Run Designer(int quantity)
    {
        const std::string label = Path("bench" + std::to_string(quantity) + ".mxd");
        if (!WriteLabel(label, quantity))
            return {};
        // MX_BENCH_QUANTITY runs one print of that many labels only;
        // MX_BENCH_WRAPPER (e.g. "heaptrack") runs the designer under a tool.
        if (const char* wrap = std::getenv("MX_BENCH_WRAPPER"); wrap && *wrap)
            return Spawn({wrap, MX_APP_BINARY, "-p", label}, sink);
        // The peak resident size comes from time(1): a process spawned from
        // this one would count this one's size as its own.
        const std::string peakFile = Path("peak.txt");
        Run r = Spawn({"/usr/bin/time", "-f", "%M", "-o", peakFile, MX_APP_BINARY, "-p", label}, sink);
        std::ifstream in(peakFile);
        long kb = 0;
        r.peakKb = in >> kb ? kb : 0;
        return r;
    }
    // The plain generator of the same job (zint's QR codes), piped to lp.
    Run Generator(int quantity)
    {
        const std::string generator = std::string(MX_BENCH_DIR) + "/bench_zpl_generator";
        return Spawn({"sh", "-c",
                      "'" + generator + "' 100000 " + std::to_string(quantity) + " | lp -s -d " + kQueue + " -o raw"},
                     sink);
    }
};

void BM_PrintRoad(benchmark::State& state)
{
    Bench b;
    std::string error;
    if (!b.Start(&error)) {
        state.SkipWithError(("no private cupsd: " + error).c_str());
        return;
    }
    if (const char* q = std::getenv("MX_BENCH_QUANTITY"); q && std::atoi(q) > 0) {
        for (auto _ : state) {
            const Run r = b.Designer(std::atoi(q));
            state.counters["ms"] = r.ms;
            state.counters["peak kB"] = double(r.peakKb);
            // MX_BENCH_DUMP names a file that gets the job's bytes.
            if (const char* dump = std::getenv("MX_BENCH_DUMP"); dump && *dump && !b.sink.Documents().empty())
                std::ofstream(dump, std::ios::binary) << b.sink.Documents().front();
        }
        return;
    }
    for (auto _ : state) {
        const Run small = b.Designer(1000);
        double designer = 0, generator = 0;
        long peak = 0;
        size_t bytes = 0;
        for (int i = 0; i < 4; ++i) {
            const Run d = b.Designer(25000);
            const std::string job = b.sink.Documents().empty() ? std::string() : b.sink.Documents().front();
            const Run g = b.Generator(25000);
            const std::string generated = b.sink.Documents().empty() ? std::string() : b.sink.Documents().front();
            if (small.ms < 0 || d.ms < 0 || g.ms < 0) {
                state.SkipWithError("a run failed");
                return;
            }
            // zint picks another mask for some of the QR codes; everything
            // else is the same.
            if (g.bytes != d.bytes || WithoutGraphicData(generated) != WithoutGraphicData(job)) {
                state.SkipWithError("the generator's job is not the designer's");
                return;
            }
            designer += d.ms;
            generator += g.ms;
            peak = std::max(peak, d.peakKb);
            bytes += d.bytes;
        }
        std::vector<double> tails;
        for (int i = 0; i < 7; ++i)
            tails.push_back(b.Designer(1).tailMs);
        std::sort(tails.begin(), tails.end());
        state.counters["designer 100k ms"] = designer;
        state.counters["generator 100k ms"] = generator;
        state.counters["designer labels/s"] = 100000 / (designer / 1000);
        state.counters["generator labels/s"] = 100000 / (generator / 1000);
        state.counters["peak kB 1k"] = double(small.peakKb);
        state.counters["peak kB 25k"] = double(peak);
        state.counters["job MB 100k"] = double(bytes) / 1e6;
        state.counters["one label: arrival to end ms"] = tails[tails.size() / 2];
    }
}
BENCHMARK(BM_PrintRoad)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
