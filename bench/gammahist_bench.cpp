// The gamma history manager's heavy steps at the table's full size: the merge of
// 900,000 gamma records with 300,000 depth records (depth times in order, and with
// the clock set back once, which needs the sorted copy), the smoothing of 900,000
// records (rising depths, and depths that stand still for long runs), and writing
// and loading a history file of 900,000 records. Each prints the peak memory of
// the process so far (peak_rss_mb).
#include "gamma/gammahistfile.h"
#include "gamma/gammamerge.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <vector>

namespace {

constexpr std::size_t kGamma = 900000;
constexpr std::size_t kDepth = 300000;
const KoraDateTime kStart{46000.0, 0};

double PeakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

KoraDateTime At(double seconds)
{
    return {kStart.m_dt + seconds / 86400.0, 0};
}

// A gamma sample every 4 s; a depth point every 12 s, 1 cm apart.
std::vector<GammaData> GammaList()
{
    std::vector<GammaData> g(kGamma);
    for (std::size_t i = 0; i < kGamma; ++i) {
        g[i].Validate = 1;
        g[i].Time = At(static_cast<double>(i) * 4.0);
        g[i].State = 3;
        g[i].Cnt = static_cast<float>(50 + i % 70);
        g[i].API = g[i].Cnt * 0.8f;
        g[i].Sample = 4;
    }
    return g;
}

std::vector<DepthData> DepthList(bool clockSetBack)
{
    std::vector<DepthData> d(kDepth);
    for (std::size_t i = 0; i < kDepth; ++i) {
        double seconds = static_cast<double>(i) * 12.0 + 1.0;
        if (clockSetBack && i >= kDepth / 2)
            seconds -= 3600.0;
        d[i].Time = At(seconds);
        d[i].Depth = 1000.0f + static_cast<float>(i) * 0.01f;
        d[i].State = 1;
    }
    return d;
}

void Merge(benchmark::State& state)
{
    const std::vector<GammaData> gamma = GammaList();
    std::vector<DepthData> depth = DepthList(state.range(0) != 0);
    std::vector<CalcVeticalDepth> stations{{1500.0f, 10.0f, 30.0f}, {3000.0f, 25.0f, 40.0f}};
    for (auto _ : state) {
        std::vector<GammaData> g = gamma;
        MergeGammaWithDepth(g, depth, stations);
        benchmark::DoNotOptimize(g.data());
    }
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(Merge)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Smooth(benchmark::State& state)
{
    std::vector<GammaData> records = GammaList();
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i].Depth = state.range(0) == 0 ? 1000.0f + static_cast<float>(i) * 0.003f
                                               : 1000.0f + static_cast<float>(i / 100000) * 0.1f;
    for (auto _ : state) {
        std::vector<GammaData> r = records;
        SmoothByDepth(r);
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(Smooth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void WriteAndLoad(benchmark::State& state)
{
    const std::vector<GammaData> records = GammaList();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("GammaHistData.dat"));
    for (auto _ : state) {
        if (!GammaHistFile::Replace(path, records).ok)
            state.SkipWithError("write failed");
        std::vector<GammaData> loaded;
        if (!GammaHistFile::Load(path, loaded).ok || loaded.size() != records.size())
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(loaded.data());
    }
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(WriteAndLoad)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
