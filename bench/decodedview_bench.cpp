// The decoded-record viewer over a long DeCode.dat: 30 days at a record a
// second (2,592,000 records, 249 MB) and the largest log a job keeps (180
// days, 1.49 GB, sparse). Opening counts the records and the list reads the
// page of the rows it shows, so opening and a jump anywhere in the list cost
// the same whatever the log's length; the export streams the log a page at a
// time. Each prints the peak memory of the process so far (peak_rss_mb).
// Goal: opening and a screenful well under 1 s, memory independent of the log.
#include "base/binaryfile.h"
#include "probe/decodedview.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <vector>

namespace
{

constexpr int kThirtyDays = 30 * 24 * 3600;
constexpr int kScreenRows = 40;

double PeakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// A log of real records, written once for every benchmark that reads one.
const QString& ThirtyDayLog()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("DeCode.dat"));
        const char* names[] = {"井斜", "重力工具面", "方位", "温度", "Gx", "蹩钻时间"};
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        DecodeRecord r;
        r.TimeText = QStringLiteral("2012-05-06 08:09:10");
        r.Resolution = 0.1;
        std::vector<std::uint8_t> chunk;
        for (int i = 0; i < kThirtyDays; ++i) {
            r.Name = QString::fromUtf8(names[i % 6]);
            r.Value = static_cast<double>(i % 400) - 30.0;
            const std::vector<std::uint8_t> one = DecodeLog::Encode(r);
            chunk.insert(chunk.end(), one.begin(), one.end());
            if (chunk.size() >= (std::size_t(1) << 22) || i == kThirtyDays - 1) {
                f.write(reinterpret_cast<const char*>(chunk.data()), static_cast<qint64>(chunk.size()));
                chunk.clear();
            }
        }
        return p;
    }();
    return path;
}

// The largest log a job keeps, sparse: what opening costs at the cap.
const QString& CapLog()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("DeCode.dat"));
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly) ||
            !f.resize(DecodeLog::kMaxRecords * qint64(DecodeLog::kRecordSize)))
            return QString();
        return p;
    }();
    return path;
}

void Screenful(benchmark::State& state, DecodedLogPages& pages, int first)
{
    for (int row = first; row < first + kScreenRows; ++row) {
        const DecodeRecord* rec = pages.At(row);
        if (!rec) {
            state.SkipWithError("a row could not be read");
            return;
        }
        for (int column = 0; column < kDecodedColumnCount; ++column)
            benchmark::DoNotOptimize(DecodedCellText(*rec, row, column, 0));
    }
}

// Opening the viewer: the count, then the first and the last screenful.
void OpenAndShow(benchmark::State& state, const QString& log)
{
    if (log.isEmpty()) {
        state.SkipWithError("the log could not be written");
        return;
    }
    for (auto _ : state) {
        DecodedLogPages pages;
        if (!pages.Open(log).message.zh.isEmpty()) {
            state.SkipWithError("the log was refused");
            return;
        }
        Screenful(state, pages, 0);
        Screenful(state, pages, pages.Count() - kScreenRows);
    }
    state.counters["peak_rss_mb"] = PeakRssMb();
}

void DecodedOpenThirtyDays(benchmark::State& state)
{
    OpenAndShow(state, ThirtyDayLog());
}
BENCHMARK(DecodedOpenThirtyDays)->Unit(benchmark::kMillisecond);

void DecodedOpenAtTheCap(benchmark::State& state)
{
    OpenAndShow(state, CapLog());
}
BENCHMARK(DecodedOpenAtTheCap)->Unit(benchmark::kMillisecond);

// A jump of the scroll bar: a screenful somewhere else in the log.
void DecodedJump(benchmark::State& state)
{
    DecodedLogPages pages;
    pages.Open(ThirtyDayLog());
    int first = 0;
    for (auto _ : state) {
        first = (first + 7919 * DecodedLogPages::kPageRecords / 3) % (pages.Count() - kScreenRows);
        Screenful(state, pages, first);
    }
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(DecodedJump)->Unit(benchmark::kMicrosecond);

// The export of all 30 days, which the viewer runs in the background.
void DecodedExportThirtyDays(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("decoded.txt"));
    DecodedLogPages pages;
    pages.Open(ThirtyDayLog());
    for (auto _ : state) {
        if (!ExportDecodedLog(ThirtyDayLog(), pages.Count(), out, 0))
            state.SkipWithError("export failed");
    }
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(DecodedExportThirtyDays)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
