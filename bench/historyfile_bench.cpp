// The probe history files at full size: 90,000 records saved to and read from
// the job file's section 0xC800 and exported as the text table (the
// decoded-record viewer's log is in decodedview_bench). Each prints the peak
// memory of the process so far (peak_rss_mb). Goal: under 1 s each.
#include "base/binaryfile.h"
#include "probe/gbktextwriter.h"
#include "probe/historyexport.h"
#include "probe/historyfile.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <vector>

namespace {

// Used both as the number of records built and as the count the load is asked for and checked
// against.
constexpr std::size_t kHistory = 90000;

// On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes; it is a high-water mark
// and never falls between benchmarks.
double PeakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Fields cycle with the index: i = 3725 gives the time 01:02:05, inclination 37.25, and azimuth
// and toolface 125; the pump text is the second literal only when i is a multiple of 3. The clock
// wraps after 86,400 records, so the last 3,600 times repeat.
std::vector<HistoRecord> History()
{
    std::vector<HistoRecord> records(kHistory);
    for (std::size_t i = 0; i < kHistory; ++i) {
        HistoRecord& r = records[i];
        r.PumpState = i % 3 ? QStringLiteral("开") : QStringLiteral("关");
        r.TimeText = QStringLiteral("2012-05-06 %1:%2:%3")
                         .arg(i / 3600 % 24, 2, 10, QLatin1Char('0'))
                         .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                         .arg(i % 60, 2, 10, QLatin1Char('0'));
        r.Inclination = 0.01 * static_cast<double>(i % 9000);
        r.Azimuth = static_cast<double>(i % 360);
        r.GravityToolface = static_cast<double>(i % 360);
        r.Temperature = 85.0;
        r.Axes = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    }
    return records;
}

void SectionSaveAndLoad(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("job.dat"));
    // The job file starts as kHistoryOffset zero bytes, so it exists and reaches the section's
    // offset before the first save.
    SaveFileAtomic(job, std::vector<std::uint8_t>(static_cast<std::size_t>(JobFileLayout::kHistoryOffset), 0));
    const std::vector<HistoRecord> records = History();
    for (auto _ : state) {
        std::vector<HistoRecord> back;
        // Each stage runs only if the one before succeeded; back is new each iteration, so the
        // size check counts only this iteration's load.
        if (!SaveHistorySection(job, records) || !LoadHistorySection(job, kHistory, back) || back.size() != kHistory)
            state.SkipWithError("section round trip failed");
        benchmark::DoNotOptimize(back.data());
    }
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(SectionSaveAndLoad)->Unit(benchmark::kMillisecond);

void TableExport(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.txt"));
    std::vector<HistoRecord> records = History();
    SystemSettings settings;
    settings.ProbeOffset = 10.0;
    settings.Declination = 3.5;
    // Shows every record: the All mode with all 90,000 rows.
    const HistoryExportView view{HistoGridMode::All, static_cast<int>(kHistory), {}, settings, 0};
    for (auto _ : state) {
        // Both building the text and writing it to the file are timed.
        if (!SaveTextExport(path, HistoryTableText(path, records, view)))
            state.SkipWithError("export failed");
    }
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(TableExport)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
