// Start-up to the designer's window against an empty Qt Widgets window:
// both programs run with the offscreen platform, alternately, and end as
// soon as their window is shown and the event loop runs. Times are wall
// clock from the start of the process to its end (median of the runs); the
// designer's runs after the first find the font cache of the earlier ones.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

double RunMs(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_StartToWindow(benchmark::State& state)
{
    QTemporaryDir dir;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("MX_SETTINGS_FILE", (dir.path() + "/mervantix.ini").toUtf8().constData(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    const std::string empty = std::string(MX_BENCH_DIR) + "/bench_empty_window";
    const std::string designer = MX_APP_BINARY;
    RunMs({designer, "--quit-when-shown"});  // fills the font cache once
    std::vector<double> e, d;
    for (auto _ : state) {
        const double a = RunMs({empty});
        const double b = RunMs({designer, "--quit-when-shown"});
        if (a < 0 || b < 0) {
            state.SkipWithError("a program did not start and end cleanly");
            break;
        }
        e.push_back(a);
        d.push_back(b);
    }
    state.counters["empty window ms"] = Median(e);
    state.counters["designer ms"] = Median(d);
    state.counters["ratio"] = Median(e) > 0 ? Median(d) / Median(e) : 0;
}
BENCHMARK(BM_StartToWindow)->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace
