// Records per second of opening a data source and walking every record's
// fields as database variables read them: a text file of 1,000,000 records
// and a PostgreSQL table of 100,000 rows through psqlODBC. Each benchmark
// also reports the peak resident memory it reached.
#include "model/document.h"
#include "support/datasource_fixture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Peak resident set size (VmHWM) in MiB, and its reset.
double PeakMiB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void Walk(benchmark::State& state, CMXDoc& doc, int fields)
{
    int64_t records = 0;
    size_t bytes = 0;
    ResetPeak();
    for (auto _ : state) {
        doc.OpenDataSource(false);
        const int count = doc.GetRecordCount();
        if (count <= 0) {
            state.SkipWithError(("no records: " + doc.GetDataSourceError()).c_str());
            return;
        }
        for (int r = 1; r <= count; ++r)
            for (int f = 0; f < fields; ++f)
                bytes += doc.GetRecordFieldText(r, "f" + std::to_string(f), f).size();
        records += count;
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["records/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
    state.counters["peak_MiB"] = PeakMiB();
}

void BM_TextFileMillionRecords(benchmark::State& state)
{
    static mxtest::TempFolder folder("mxbench");
    const std::string path = folder.File("million.txt");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs("f0,f1,f2,f3\r\n", f);
        for (int i = 0; i < 1000000; ++i)
            std::fprintf(f, "C%07d,Name of item %d,%d,%d.%02d\r\n", i, i, i % 1000, i % 977, i % 100);
        std::fclose(f);
    }
    CMXDoc doc;
    DataSourceBinding& b = doc.GetLabelFormat().m_dataSource;
    b.kind = 1;
    b.textFilePath = path;
    b.textOptions = "0\n0\n0\n,\n";
    Walk(state, doc, 4);
}
BENCHMARK(BM_TextFileMillionRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PostgresHundredThousandRows(benchmark::State& state)
{
    std::string error;
    std::unique_ptr<mxtest::PrivatePostgres> pg = mxtest::PrivatePostgres::Start(&error);
    if (!pg) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (!pg->Sql("CREATE TABLE rows100k AS SELECT 'C' || lpad(i::text, 7, '0') AS f0, 'Name of item ' || i AS f1, "
                 "i % 1000 AS f2, (i % 977) + (i % 100) / 100.0 AS f3 FROM generate_series(1, 100000) AS i",
                 &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    static mxtest::PrivateOdbc odbc;
    odbc.AddDataSource("mx_bench", "PostgreSQL Unicode",
                       {{"Servername", pg->SocketFolder()}, {"Port", "5432"}, {"Database", "postgres"},
                        {"Username", "mx"}});
    odbc.Install();
    CMXDoc doc;
    DataSourceBinding& b = doc.GetLabelFormat().m_dataSource;
    b.kind = 0;
    b.connectString = "DSN=mx_bench;";
    b.tableName = "rows100k";
    Walk(state, doc, 4);
}
BENCHMARK(BM_PostgresHundredThousandRows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
