// One replay block through the waveform view's handler and the repaint it
// asks for, at 1920 x 300: the decode step, the chart drawn into its image and
// shown. Goal: under 2 ms per block.
#include "decode/ui/diagram.h"
#include "kora/koraapp.h"
#include "sim/signalgenerator.h"
#include "base/defaulttables.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

constexpr double kGoalMs = 2.0;

void BM_ReplayBlockWithPaint(benchmark::State& state)
{
    CKoraApp app;
    app.InitSequenceTables();
    app.InitDecodeSettings();
    CDiagram view(app, nullptr);
    view.resize(1920, 300);
    view.OnInitialUpdate();
    // The paint the block asks for, into a surface of the view's size.
    QImage screen(view.size(), QImage::Format_RGB32);
    view.render(&screen);
    SignalOptions o;
    o.NoiseSigma = 30.0;
    SignalGenerator gen(o, app.m_decodeSettings, DefaultSequenceTables());
    std::vector<float> kPa(100000);
    gen.Generate(kPa.data(), static_cast<int>(kPa.size()));
    std::size_t at = 0;
    long line = 0;
    for (auto _ : state) {
        float volts[10];
        for (float& v : volts) {
            v = kPa[at] / 8000.0f;
            at = (at + 1) % kPa.size();
        }
        SendKoraMessage<WM_REPLAY_SAMPLES>(&view, volts, line++);
        view.render(&screen);
    }
    state.counters["goal_ms"] = kGoalMs;
}
BENCHMARK(BM_ReplayBlockWithPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("goal: under %.1f ms per block with its paint (the Time column)\n", kGoalMs);
    return 0;
}
