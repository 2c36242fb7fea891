// The decoded-data report over DeCode.dat: what the print command costs before
// the preview opens (the log opened and its records counted) and what one page
// costs (its 35 records read and decoded), for a log of 30 days at a record a
// second (written whole) and one at its cap (1.49 GB, sparse). Neither should
// grow with the log; peak resident memory is a counter. For comparison, the
// whole read of the 30-day log that the print command made before.
#include "print/decodereport.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace
{

double PeakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

constexpr qint64 kThirtyDays = 30LL * 24 * 3600;

// A log of `records` records in `dir`: written record by record up to 30 days,
// beyond that sized sparse with its last record written.
QString Log(const QTemporaryDir& dir, qint64 records)
{
    const QString path = dir.filePath(QStringLiteral("DeCode.dat"));
    DecodeRecord r;
    r.TimeText = QStringLiteral("2026-12-14 09:10:11");
    r.Name = QStringLiteral("重力工具面");
    r.Value = 123.4;
    r.Resolution = 0.4;
    const auto one = DecodeLog::Encode(r);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    if (records > kThirtyDays) {
        f.resize(records * qint64(DecodeLog::kRecordSize));
        f.seek(f.size() - qint64(one.size()));
        f.write(reinterpret_cast<const char*>(one.data()), qint64(one.size()));
        return path;
    }
    QByteArray block;
    for (int i = 0; i < 10000; ++i)
        block.append(reinterpret_cast<const char*>(one.data()), qsizetype(one.size()));
    for (qint64 done = 0; done < records; done += 10000)
        f.write(block.constData(), qint64(std::min<qint64>(10000, records - done) * qint64(one.size())));
    return path;
}

void BM_OpenLog(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = Log(dir, state.range(0));
    for (auto _ : state) {
        DecodeReportTable table;
        const StoreStatus status = LoadDecodeReport(path, table);
        if (!status || table.m_nRecordCount != state.range(0))
            state.SkipWithError("the log did not open");
        benchmark::DoNotOptimize(table.m_nRecordCount);
    }
    state.counters["peak_MB"] = PeakMb();
}
BENCHMARK(BM_OpenLog)->Arg(kThirtyDays)->Arg(DecodeLog::kMaxRecords)->Unit(benchmark::kMillisecond);

void BM_LastPage(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = Log(dir, state.range(0));
    DecodeReportTable table;
    if (!LoadDecodeReport(path, table))
        state.SkipWithError("the log did not open");
    const int last = table.m_nRecordCount - 1;
    for (auto _ : state) {
        const std::vector<DecodeRecord> page = table.Records(last - 34, 35);
        benchmark::DoNotOptimize(page.data());
        // Each row's texts, as the page draws them.
        for (std::size_t r = 0; r < page.size(); ++r)
            benchmark::DoNotOptimize(DecodeReport::Cells(page[r], last - 34 + int(r), 0));
    }
    state.counters["peak_MB"] = PeakMb();
}
BENCHMARK(BM_LastPage)->Arg(kThirtyDays)->Arg(DecodeLog::kMaxRecords)->Unit(benchmark::kMicrosecond);

// What the print command did before a page read only its own records: the
// whole log read into memory (30 days only; last, as it raises the peak).
void BM_WholeReadBefore(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = Log(dir, state.range(0));
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes;
        if (!DecodeLog::LoadBytes(path, bytes, StoreStatus::Silent()))
            state.SkipWithError("the log was not read");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["peak_MB"] = PeakMb();
}
BENCHMARK(BM_WholeReadBefore)->Arg(kThirtyDays)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
