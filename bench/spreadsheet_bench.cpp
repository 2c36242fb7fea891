// Export and re-import of a gamma history (9 columns) through the spreadsheet
// class, as the gamma history manager does it, at 225k, 450k and 900k rows.
// Each step runs in a child process so that its own peak memory and CPU time
// can be read (wait4's rusage); the summary compares the peaks of the largest
// and the smallest run, which stay level when the class streams its rows. The
// caller's own share (formatting the rows, reading a number back) is timed
// alone for reference.
#include "store/spreadsheet.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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

void Export(const QString& file, long records)
{
    CSpreadSheet sheet(file, kSheet, true);
    sheet.BeginTransaction();
    sheet.AddHeaders({"Validate", "Num", "Time", "Status", "MD", "TVD", "gamma CPS", "gamma API", "Sample Interval"});
    for (long i = 0; i < records; ++i)
        sheet.AddRow(GammaRow(i));
    if (!sheet.Commit()) {
        std::fprintf(stderr, "export failed: %s", qPrintable(sheet.GetLastError()));
        _exit(1);
    }
}

void Import(const QString& file, long records)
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
    if (sheet.GetTotalRows() != records + 1 || cells.value(1) != QString::number(records - 1)) {
        std::fprintf(stderr, "import read %ld rows\n", sheet.GetTotalRows());
        _exit(1);
    }
}

struct StepResult {
    double seconds = 0.0;
    double cpuSeconds = 0.0; // user + system: less swayed by a busy machine than the wall time
    long peakKb = 0;
    bool ok = false;
};

// What the caller does besides the class, for reference: format every row
// and read one number back from it.
void CallerOnly(long records)
{
    double depth = 0.0;
    for (long i = 0; i < records; ++i)
        depth += GammaRow(i).value(4).toDouble();
    benchmark::DoNotOptimize(depth);
}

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
    result.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
                        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.peakKb = usage.ru_maxrss;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// Peak of export and import (MB) per row count, for the summary.
std::map<long, std::pair<double, double>> g_peaks;

void BM_GammaHistoryExportImport(benchmark::State& state)
{
    const long records = static_cast<long>(state.range(0));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gamma.xlsx"));
    for (auto _ : state) {
        QFile::remove(file);
        const StepResult out = RunStep([&] { Export(file, records); });
        const StepResult in = RunStep([&] { Import(file, records); });
        const StepResult caller = RunStep([&] { CallerOnly(records); });
        if (!out.ok || !in.ok || !caller.ok) {
            state.SkipWithError("export or import failed");
            return;
        }
        state.SetIterationTime(out.seconds + in.seconds);
        state.counters["export_s"] = out.seconds;
        state.counters["export_peak_MB"] = out.peakKb / 1024.0;
        state.counters["export_cpu_s"] = out.cpuSeconds;
        state.counters["import_s"] = in.seconds;
        state.counters["import_cpu_s"] = in.cpuSeconds;
        state.counters["import_peak_MB"] = in.peakKb / 1024.0;
        state.counters["file_MB"] = QFileInfo(file).size() / 1048576.0;
        state.counters["caller_s"] = caller.seconds;
        g_peaks[records] = {out.peakKb / 1024.0, in.peakKb / 1024.0};
        std::printf("%ld records: export %.2f s (cpu %.2f s), peak %.0f MB; import %.2f s (cpu %.2f s), peak %.0f MB; "
                    "together %.2f s (cpu %.2f s); file %.1f MB\n",
                    records, out.seconds, out.cpuSeconds, out.peakKb / 1024.0, in.seconds, in.cpuSeconds,
                    in.peakKb / 1024.0, out.seconds + in.seconds, out.cpuSeconds + in.cpuSeconds,
                    QFileInfo(file).size() / 1048576.0);
        std::printf("%ld records: of that, the rows formatted and a number read back from each without the class: "
                    "%.2f s (cpu %.2f s)\n",
                    records, caller.seconds, caller.cpuSeconds);
    }
}
BENCHMARK(BM_GammaHistoryExportImport)
    ->Arg(225000)
    ->Arg(450000)
    ->Arg(900000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_peaks.size() >= 2) {
        const auto& [fewest, low] = *g_peaks.begin();
        const auto& [most, high] = *g_peaks.rbegin();
        std::printf("peak memory from %ld to %ld rows: export %.0f -> %.0f MB (x%.2f), import %.0f -> %.0f MB (x%.2f)\n",
                    fewest, most, low.first, high.first, high.first / low.first, low.second, high.second,
                    high.second / low.second);
    }
    return 0;
}
