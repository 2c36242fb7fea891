// The gamma history manager's merge over files as a job leaves them: a Depth.dat
// of 1.5 and 15 million records (36 and 360 MB, the second at its cap), a record
// every 0.5 s, and a gamma history every 12 s over the same hours, so that every
// depth record lies near a gamma time (the most the merge keeps). MergeFiles is
// the manager's merge, read in pieces; MergeLoaded loads both files whole and
// merges the lists, as the merge once did, for comparison. Each run is a child
// process, whose peak memory is peak_rss_mb.
#include "gamma/gammahistfile.h"
#include "gamma/gammamerge.h"
#include "store/depthrecords.h"
#include "store/siderecords.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

const KoraDateTime kStart{46000.0, 0};

KoraDateTime At(double seconds)
{
    return {kStart.m_dt + seconds / 86400.0, 0};
}

// The files of one size, written once for the whole run.
const GammaMergeFiles& Files(std::size_t depthRecords)
{
    static QTemporaryDir dir;
    static std::map<std::size_t, GammaMergeFiles> made;
    if (const auto it = made.find(depthRecords); it != made.end())
        return it->second;
    const QString tag = QString::number(depthRecords);
    GammaMergeFiles files{dir.filePath(tag + QStringLiteral("-Depth.dat")),
                          dir.filePath(tag + QStringLiteral("-GammaHistData.dat")),
                          dir.filePath(tag + QStringLiteral("-ParamOfVeticalDepth.dat"))};
    constexpr std::size_t kPiece = 1'000'000;
    std::vector<DepthData> piece;
    for (std::size_t i = 0; i < depthRecords; i += kPiece) {
        piece.clear();
        for (std::size_t k = i; k < std::min(depthRecords, i + kPiece); ++k)
            piece.push_back(
                {At(static_cast<double>(k) * 0.5), 1000.0f + static_cast<float>(k) * 0.0005f, 0.0f, 1});
        DepthRecords::Append(files.depth, piece);
    }
    std::vector<GammaData> gamma(depthRecords / 24);
    for (std::size_t k = 0; k < gamma.size(); ++k) {
        gamma[k].Validate = 1;
        gamma[k].Time = At(static_cast<double>(k) * 12.0 + 0.3);
        gamma[k].State = 3;
        gamma[k].Cnt = static_cast<float>(50 + k % 70);
        gamma[k].API = gamma[k].Cnt * 0.8f;
        gamma[k].Sample = 12;
    }
    GammaHistFile::Replace(files.gamma, gamma);
    SideRecords::CreateVerticalDepthFile(files.stations);
    SideRecords::AppendSurveyStation(files.stations, {1500.0f, 10.0f, 30.0f});
    SideRecords::AppendSurveyStation(files.stations, {6000.0f, 25.0f, 40.0f});
    return made.emplace(depthRecords, files).first->second;
}

// Runs work in a child process; its peak resident memory in MB, or -1 when it failed.
double PeakOfChild(const std::function<bool()>& work)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(work() ? 0 : 1);
    int status = -1;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || status != 0)
        return -1.0;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Run(benchmark::State& state, const std::function<bool(const GammaMergeFiles&)>& merge)
{
    const GammaMergeFiles& files = Files(static_cast<std::size_t>(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        const double p = PeakOfChild([&] { return merge(files); });
        if (p < 0) {
            state.SkipWithError("merge failed");
            return;
        }
        peak = std::max(peak, p);
    }
    state.counters["peak_rss_mb"] = peak;
}

void MergeFiles(benchmark::State& state)
{
    Run(state, [](const GammaMergeFiles& files) {
        const GammaMergeRun run = MergeGammaFiles(files);
        return run.depthStatus.ok && !run.gamma.empty() && run.gamma.back().State == 1;
    });
}

void MergeLoaded(benchmark::State& state)
{
    Run(state, [](const GammaMergeFiles& files) {
        std::vector<DepthData> depth;
        std::vector<GammaData> gamma;
        std::vector<CalcVeticalDepth> stations;
        const bool read = DepthRecords::Load(files.depth, depth).ok &&
                          GammaHistFile::Load(files.gamma, gamma).ok &&
                          SideRecords::LoadSurveyStations(files.stations, stations).ok;
        MergeGammaWithDepth(gamma, depth, stations);
        return read && !gamma.empty() && gamma.back().State == 1;
    });
}

} // namespace

BENCHMARK(MergeFiles)
    ->Arg(1'500'000)
    ->Arg(15'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(MergeLoaded)
    ->Arg(1'500'000)
    ->Arg(15'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

BENCHMARK_MAIN();
