// The gamma history sheet at the table's full size: 900,000 merged records
// exported to a new workbook and imported back, every row converted, as the
// history manager's buttons 1063 and 1066 do it. Prints wall time per step
// and the peak memory of the process (peak_rss_mb); the goal is a round trip
// within 1.3 times that of spreadsheet_bench at 900,000 rows (the class alone).
#include "gamma/gammasheets.h"
#include "kora/koraapp.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <vector>

namespace {

constexpr std::size_t kRecords = 900000;

double PeakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

std::vector<GammaData> Merged()
{
    std::vector<GammaData> g(kRecords);
    const KoraDateTime start = KoraDateTime::FromParts(2026, 3, 1, 0, 0, 0);
    for (std::size_t i = 0; i < kRecords; ++i) {
        g[i].Validate = static_cast<int>(i % 4);
        g[i].Time = {start.m_dt + static_cast<double>(i) * 4.0 / 86400.0, 0};
        g[i].State = 1 + static_cast<int>(i % 2);
        g[i].Depth = 1000.0f + static_cast<float>(i) * 0.003f;
        g[i].TVD = g[i].Depth * 0.98f;
        g[i].Cnt = static_cast<float>(50 + i % 70);
        g[i].API = g[i].Cnt * 0.8f;
        g[i].Sample = 4;
    }
    return g;
}

void ExportImport(benchmark::State& state)
{
    const std::vector<GammaData> records = Merged();
    CKoraApp app;
    app.m_nLanguage = 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("merged.xlsx"));
    double exportSeconds = 0.0, importSeconds = 0.0;
    for (auto _ : state) {
        QFile::remove(path);
        const auto t0 = std::chrono::steady_clock::now();
        if (!WriteNewWorkbook(app, path, GammaHistSheetName(1), GammaHistSheetHeadings(1), records.size(),
                              [&](std::size_t i) { return GammaHistSheetCells(records[i], static_cast<int>(i), 1); }))
            state.SkipWithError("export failed");
        const auto t1 = std::chrono::steady_clock::now();
        std::vector<GammaData> back;
        // As the history manager's import does it.
        const SheetReadResult read = ReadWorkbook(
            path, GammaHistSheetName(1),
            [&](const QStringList& cells) {
                const std::optional<GammaData> g = GammaHistFromCells(cells, 1);
                if (g)
                    back.push_back(*g);
                return g.has_value();
            },
            [&](std::size_t rows) { back.reserve(rows); });
        const auto t2 = std::chrono::steady_clock::now();
        if (!read.opened || back.size() != records.size())
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(back.data());
        exportSeconds = std::chrono::duration<double>(t1 - t0).count();
        importSeconds = std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["export_s"] = exportSeconds;
    state.counters["import_s"] = importSeconds;
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(ExportImport)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
