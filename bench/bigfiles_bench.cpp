// Big files where the program must not hold them in memory: the pending clear at
// start over a Depth.dat at its cap (360 MB, the old job's 300 MB taken away,
// the new job's 60 MB kept), a 2 GiB text sheet given to an import (refused
// unread), and a text sheet of a full sheet's rows read as an import reads it.
// Each prints the peak memory of the process so far (peak_rss_mb); the file is
// made through a small buffer, so the peak is the work's own.
// Goals: the clear at disk speed in under 50 MB; the refusal in under 10 ms.
#include "kora/pendingclear.h"
#include "store/depthrecords.h"
#include "store/spreadsheet.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <optional>
#include <sys/resource.h>

namespace
{

double PeakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// `bytes` of records numbered from `from` (so the old and new parts differ) at the end of the file.
bool AppendRecords(const QString& path, qint64 bytes, qint64 from)
{
    QFile f(path);
    if (!f.open(QIODevice::Append))
        return false;
    QByteArray chunk(1 << 20, '\0');
    for (qint64 done = 0; done < bytes;) {
        const qint64 n = std::min<qint64>(chunk.size(), bytes - done);
        for (qint64 i = 0; i < n; i += 8) {
            const qint64 v = from + (done + i) / 8;
            std::memcpy(chunk.data() + i, &v, 8);
        }
        if (f.write(chunk.constData(), n) != n)
            return false;
        done += n;
    }
    return true;
}

void PendingClearAtTheCap(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Depth.dat"));
    const qint64 total = DepthRecords::kMaxRecords * static_cast<qint64>(DepthRecords::kRecordSize);
    const qint64 oldBytes = total / 6 * 5;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        std::optional<OldRecords> old;
        if (AppendRecords(path, oldBytes, 0))
            old = FileRecords(path, QStringLiteral("Depth.dat"), false);
        if (!old || !AppendRecords(path, total - oldBytes, oldBytes)) {
            state.SkipWithError("no file");
            break;
        }
        state.ResumeTiming();
        if (RemoveFileRecords(path, *old) != OldRecordsRemoval::Removed ||
            QFile(path).size() != total - oldBytes)
            state.SkipWithError("clear failed");
    }
    state.SetBytesProcessed(state.iterations() * total);
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(PendingClearAtTheCap)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void TextSheetTooLarge(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("depth.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64{2} << 30))
        state.SkipWithError("no file");
    f.close();
    for (auto _ : state) {
        CSpreadSheet sheet(path, QStringLiteral(","), true);
        if (sheet.IsOpen())
            state.SkipWithError("read");
    }
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(TextSheetTooLarge)->Unit(benchmark::kMicrosecond);

void TextSheetOfAFullSheet(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("depth.csv"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            state.SkipWithError("no file");
        QByteArray rows;
        for (long r = 0; r < CSpreadSheet::kMaxRows; ++r) {
            rows += "\"2026-03-01 08:00:00\",\"" +
                    QByteArray::number(1000.0 + 0.001 * static_cast<double>(r), 'f', 3) +
                    "\",\"0.000\",\"Drilling\"\r\n";
            if (rows.size() > (1 << 20)) {
                f.write(rows);
                rows.clear();
            }
        }
        f.write(rows);
    }
    for (auto _ : state) {
        // As an import reads it: with the backup beside it, every row read back.
        CSpreadSheet sheet(path, QStringLiteral(","), true);
        QStringList cells;
        long read = 0;
        for (long r = 1; r <= sheet.GetTotalRows(); ++r)
            read += sheet.ReadRow(cells, r) ? 1 : 0;
        if (read != CSpreadSheet::kMaxRows)
            state.SkipWithError("not read");
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(TextSheetOfAFullSheet)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
