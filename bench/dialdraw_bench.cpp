// The orientation dial redraws its whole 800 x 800 canvas for every decoded
// value and every paint. Times Update with data (five marks, three needles,
// all texts) and the no-data picture; goal: under 5 ms per picture.
#include "kora/koraapp.h"
#include "mainframe/ui/dialdraw.h"

#include <QGuiApplication>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{

constexpr double kGoalMs = 5.0;

void Picture(benchmark::State& state, bool withData)
{
    CKoraApp app;
    app.m_bSurveyDataValid = withData ? 1 : 0;
    FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)));
    DialDraw dial(app, &clock);
    dial.Init(QRect(0, 0, 1000, 800), nullptr);
    // Large sectors: the marks' polygons near their longest.
    std::array<double, 5> toolfaces{359.7, 300.2, 250.5, 180.1, 90.4};
    const std::array<int, 5> kinds{1, 0, 1, 0, 1};
    for (auto _ : state) {
        app.m_nLastDialItem = 1;
        toolfaces[0] = toolfaces[0] > 359 ? 10.3 : 359.7;
        dial.Update(toolfaces, 12.5, 123.4, 8.7, kinds);
        benchmark::DoNotOptimize(dial.Canvas()->constBits());
    }
    state.counters["goal_ms"] = kGoalMs;
}

void BM_DialUpdateWithData(benchmark::State& state)
{
    Picture(state, true);
}
void BM_DialNoDataPicture(benchmark::State& state)
{
    Picture(state, false);
}
BENCHMARK(BM_DialUpdateWithData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DialNoDataPicture)->Unit(benchmark::kMillisecond);

// One plain line beside the goal, after the table.
void Summary()
{
    CKoraApp app;
    app.m_bSurveyDataValid = 1;
    FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)));
    DialDraw dial(app, &clock);
    dial.Init(QRect(0, 0, 800, 800), nullptr);
    const std::array<double, 5> toolfaces{359.7, 300.2, 250.5, 180.1, 90.4};
    const std::array<int, 5> kinds{1, 0, 1, 0, 1};
    constexpr int kRuns = 200;
    double best = 1e9;
    double total = 0;
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        dial.Update(toolfaces, 12.5, 123.4, 8.7, kinds);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        best = ms < best ? ms : best;
        total += ms;
    }
    std::printf("\nDialDraw::Update with data, 800 x 800: mean %.2f ms, best %.2f ms (goal < %.0f ms): %s\n",
                total / kRuns, best, kGoalMs, total / kRuns < kGoalMs ? "met" : "MISSED");
}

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
    Summary();
    return 0;
}
