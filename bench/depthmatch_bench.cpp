// Depth matching as the re-depth after a connection does it: one look-up per gamma
// sample, in time order, the running index carried from look-up to look-up, over a
// depth-time list as long as the gamma list. The figure is the index built once and
// N look-ups through it; the reference is the same look-ups scanning the list, whose
// time grows with the square of N (run at sizes where it ends in seconds).
#include "store/depthrecords.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const KoraDateTime kStart = KoraDateTime::FromQDateTime(QDateTime(QDate(2026, 3, 1), QTime(8, 0)));

// A record every 0.36 s (10 m an hour at 1 cm a record); with outOfOrder the clock is
// set back an hour half-way through.
std::vector<DepthData> DepthList(long n, bool outOfOrder)
{
    std::vector<DepthData> records(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        double seconds = i * 0.36;
        if (outOfOrder && i >= n / 2)
            seconds -= 3600.0;
        records[i].Time = DepthRecords::Shift(kStart, -seconds);
        records[i].Depth = 1000.0f + i * 0.01f;
        records[i].State = 1;
    }
    return records;
}

// Gamma sample times: as many as records, spread over the same hours.
std::vector<KoraDateTime> SampleTimes(long n)
{
    std::vector<KoraDateTime> times(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i)
        times[i] = DepthRecords::Shift(kStart, -(i * 0.36 + 0.1));
    return times;
}

void Redepth(benchmark::State& state, bool indexed, bool outOfOrder)
{
    const long n = state.range(0);
    const std::vector<DepthData> records = DepthList(n, outOfOrder);
    const std::vector<KoraDateTime> times = SampleTimes(n);
    long matched = 0;
    const auto lookUps = [&](const auto& list) {
        int index = 0;
        for (const KoraDateTime& t : times) {
            float depth = 0.0f;
            int st = 0;
            matched += DepthRecords::FindDepthAtTime(list, t, 0.0, depth, st, index) ? 1 : 0;
        }
    };
    for (auto _ : state) {
        if (indexed)
            lookUps(DepthTimeIndex(records));
        else
            lookUps(records);
    }
    // With the clock set back, samples of the second hour find nothing behind the running index.
    if (!outOfOrder && matched != static_cast<long>(state.iterations()) * n)
        state.SkipWithError("a sample found no depth");
    state.counters["look-ups"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RedepthThroughTheIndex(benchmark::State& state)
{
    Redepth(state, true, false);
}
BENCHMARK(BM_RedepthThroughTheIndex)->Arg(10000)->Arg(100000)->Arg(900000)->Unit(benchmark::kMillisecond);

void BM_RedepthThroughTheIndexClockSetBack(benchmark::State& state)
{
    Redepth(state, true, true);
}
BENCHMARK(BM_RedepthThroughTheIndexClockSetBack)->Arg(900000)->Unit(benchmark::kMillisecond);

// The reference: the look-ups scanning the list from the running index.
void BM_RedepthScanningTheList(benchmark::State& state)
{
    Redepth(state, false, false);
}
BENCHMARK(BM_RedepthScanningTheList)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
