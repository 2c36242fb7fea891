// Export and re-import of a full gamma history (900,000 records) through the
// spreadsheet class, as the gamma history manager does it. Each step runs in a
// child process so that its own peak memory can be read (wait4's rusage).
#include "store/spreadsheet.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr long kRecords = 900000;
const QString kSheet = QStringLiteral("gammaDataRecord");

QStringList GammaRow(long i)
{
    // Validate, Num, Time, Status, MD, TVD, gamma CPS, gamma API, Sample Interval
    char time[32];
    const long s = i * 20;
    std::snprintf(time, sizeof time, "2026-%02ld-%02ld %02ld:%02ld:%02ld", 1 + s / 2592000 % 12, 1 + s / 86400 % 28,
                  s / 3600 % 24, s / 60 % 60, s % 60);
    return {i % 17 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
            QString::number(i),
            QString::fromLatin1(time),
            i % 5 ? QStringLiteral("Drilling") : QStringLiteral("UnDrilling"),
            QString::number(100.0 + i * 0.0125, 'f', 3),
            QString::number(98.0 + i * 0.0121, 'f', 3),
            QString::number(40.0 + (i * 7919 % 1000) / 10.0, 'f', 1),
            QString::number(35.0 + (i * 104729 % 1200) / 10.0, 'f', 1),
            QStringLiteral("20")};
}

void Export(const QString& file)
{
    CSpreadSheet sheet(file, kSheet, true);
    sheet.BeginTransaction();
    sheet.AddHeaders({"Validate", "Num", "Time", "Status", "MD", "TVD", "gamma CPS", "gamma API", "Sample Interval"});
    for (long i = 0; i < kRecords; ++i)
        sheet.AddRow(GammaRow(i));
    if (!sheet.Commit()) {
        std::fprintf(stderr, "export failed: %s", qPrintable(sheet.GetLastError()));
        _exit(1);
    }
}

void Import(const QString& file)
{
    CSpreadSheet sheet(file, kSheet, true);
    QStringList cells;
    double depth = 0.0;
    for (long i = 1; i <= sheet.GetTotalRows(); ++i) {
        sheet.ReadRow(cells, i == 1 ? 0 : i);
        if (i > 1)
            depth += cells.value(4).toDouble();
    }
    benchmark::DoNotOptimize(depth);
    if (sheet.GetTotalRows() != kRecords + 1) {
        std::fprintf(stderr, "import read %ld rows\n", sheet.GetTotalRows());
        _exit(1);
    }
}

struct StepResult {
    double seconds = 0.0;
    long peakKb = 0;
    bool ok = false;
};

// Runs one step in a child process: its wall time and its peak resident size.
StepResult RunStep(const std::function<void()>& step)
{
    StepResult result;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        step();
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peakKb = usage.ru_maxrss;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

void BM_GammaHistoryExportImport(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gamma.xlsx"));
    for (auto _ : state) {
        QFile::remove(file);
        const StepResult out = RunStep([&] { Export(file); });
        const StepResult in = RunStep([&] { Import(file); });
        if (!out.ok || !in.ok) {
            state.SkipWithError("export or import failed");
            return;
        }
        state.SetIterationTime(out.seconds + in.seconds);
        state.counters["export_s"] = out.seconds;
        state.counters["export_peak_MB"] = out.peakKb / 1024.0;
        state.counters["import_s"] = in.seconds;
        state.counters["import_peak_MB"] = in.peakKb / 1024.0;
        state.counters["file_MB"] = QFileInfo(file).size() / 1048576.0;
        std::printf("%ld records: export %.2f s, peak %.0f MB; import %.2f s, peak %.0f MB; file %.1f MB\n", kRecords,
                    out.seconds, out.peakKb / 1024.0, in.seconds, in.peakKb / 1024.0,
                    QFileInfo(file).size() / 1048576.0);
    }
}
BENCHMARK(BM_GammaHistoryExportImport)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
