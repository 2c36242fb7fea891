// The gamma curve pane's drawing with 200,000 and 900,000 gamma records (one
// every 10 cm, a few invalid; the window at the top, in the middle and at the
// end of the log; goal 100 ms a paint), and the zero-phase smoothing of
// 900,000 samples with the preview's FIR (goal under 1 s). Each prints the
// peak memory of the process so far (peak_rss_mb).
#include "gamma/gammaplot.h"
#include "gamma/ui/gammadraw.h"
#include "gamma/zerophasefilter.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kPaneWidth = 500;
constexpr int kPaneHeight = 800;

double PeakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

std::vector<GammaData> Log(std::size_t n)
{
    std::vector<GammaData> g(n);
    for (std::size_t i = 0; i < n; ++i) {
        g[i].Validate = i % 97 == 0 ? 0 : 1;
        g[i].Depth = static_cast<float>(i) * 0.1f;
        g[i].API = static_cast<float>(80.0 + 60.0 * std::sin(static_cast<double>(i) * 0.01) + (i * 7919 % 31));
        g[i].Cnt = 2.0f * g[i].API;
    }
    return g;
}

void BM_CurvePanePaint(benchmark::State& state)
{
    const std::vector<GammaData> records = Log(static_cast<std::size_t>(state.range(0)));
    const float last = records.back().Depth;
    const float top = static_cast<float>(state.range(1)) / 2.0f * last; // 0: top, 1: middle, 2: end
    const float shown = std::min(top, last - kPaneHeight / 5.0f);
    GammaDraw draw;
    for (auto _ : state) {
        // As the pane draws: a new image of the client size every time.
        draw.Release();
        draw.Create(QRect(0, 0, kPaneWidth, kPaneHeight));
        draw.SetTitle(gammaplot::kScale, 0, 300);
        draw.SetGrid(gammaplot::kGridColumns, gammaplot::kLabelSpacing);
        draw.Paint(shown, records);
        benchmark::DoNotOptimize(draw.Image().constBits());
    }
    state.counters["goal_ms"] = 100;
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_CurvePanePaint)
    ->ArgsProduct({{200000, 900000}, {0, 1, 2}})
    ->ArgNames({"records", "window"})
    ->Unit(benchmark::kMillisecond);

void BM_ZeroPhaseFilter(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = 100.0 + 40.0 * std::sin(static_cast<double>(i) * 0.003) + static_cast<double>(i * 7919 % 37);
    for (auto _ : state) {
        std::array<double, kPreviewSmoothingFir.size()> a{1.0};
        auto b = kPreviewSmoothingFir;
        if (ZeroPhaseFilter(x, y, a, b) != kZeroPhaseDone)
            state.SkipWithError("filter declined");
        benchmark::DoNotOptimize(y.data());
    }
    state.counters["goal_ms"] = 1000;
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_ZeroPhaseFilter)->Arg(900000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv); // fonts need the GUI application
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
