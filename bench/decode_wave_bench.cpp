// A day of pump pressure (864,000 samples, 86,400 wave lines) decoded headless
// through the replay chain, parsing included: total time, the latency of each
// block through the driver, and peak memory for two file lengths (it must not
// grow with the file: the lines are streamed, never loaded whole).
#include "decode/diagramdecoder.h"
#include "kora/wavereplay.h"
#include "sim/signalgenerator.h"
#include "sim/wavewriter.h"
#include "kora/koraapp.h"
#include "store/wavefile.h"
#include "base/messages.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr long kDayLines = 86400;
constexpr long kShortLines = 8640;
const WaveScale kScale{400.0f, -20.0f, 181.0f};
const std::vector<float> kSurvey{10.5f, 200.25f, 60.0f, 1.0f, 0.5f, 24.0f};
const std::vector<float> kToolfaces{0.0f, 45.0f, 90.0f, 180.0f, 270.0f, 359.0f, 12.0f, 100.0f};

// Frames back to back over the whole length, moderate noise, streamed to disk.
bool WriteDayFile(const QString& path, long lines)
{
    const DecodeSettings settings = DefaultDecodeSettings();
    const SequenceTables tables = DefaultSequenceTables();
    SignalOptions o;
    o.NoiseSigma = 50.0;
    o.DriftAmplitude = 300.0;
    o.AmplitudeJitter = 0.1;
    SignalGenerator gen(o, settings, tables);
    WaveWriter writer;
    if (!writer.Open(path, settings, tables, kScale))
        return false;
    std::vector<float> chunk(1000);
    const double total = static_cast<double>(lines) * kWaveSamplesPerLine;
    int type = 0;
    for (double done = 0; done < total; done += static_cast<double>(chunk.size())) {
        while (gen.QueuedEnd() < done + 4000) {
            const int t = (type++ % 3) + 4;
            gen.QueueFrame(gen.PlanFrame(t, t == 6 ? kSurvey : kToolfaces));
        }
        gen.Generate(chunk.data(), static_cast<int>(chunk.size()));
        writer.Append(chunk);
    }
    return writer.Close();
}

struct Files {
    QTemporaryDir dir;
    QString day = dir.filePath(QStringLiteral("day.mft"));
    QString part = dir.filePath(QStringLiteral("part.mft"));
    Files()
    {
        if (!WriteDayFile(day, kDayLines) || !WriteDayFile(part, kShortLines))
            std::fprintf(stderr, "cannot write the wave files in %s\n", qPrintable(dir.path()));
    }
};

const Files& TheFiles()
{
    static const Files files;
    return files;
}

// The decoded-data pane's place: counts the values, so the run shows it decoded.
class ValueCounter : public QObject, public KoraMessageTarget
{
  public:
    long m_nValues = 0;
    qintptr OnKoraMessage(unsigned msg, quintptr, qintptr) override
    {
        m_nValues += msg == WM_DECODED_VALUE ? 1 : 0;
        return 0;
    }
};

struct DecodeRun {
    long lines = 0;
    long values = 0;
    std::vector<double> blockMicros; // only when asked
};

// The tool's chain: header readers, then every line streamed into the driver.
DecodeRun DecodeFile(const QString& path, bool timeBlocks)
{
    CKoraApp app;
    app.InitSequenceTables();
    app.InitDecodeSettings();
    DiagramDecoder decoder(app);
    PrepareWaveReplay(app, decoder, path);
    ValueCounter counter;
    decoder.SetPaneTarget(DiagramDecoder::kDecodedPaneColumn, &counter);
    DecodeRun run;
    if (timeBlocks)
        run.blockMicros.reserve(kDayLines);
    WaveLineStream stream;
    stream.Open(path);
    std::array<float, kWaveSamplesPerLine> values{};
    long line = 0;
    while (stream.Next(line, values)) {
        ++run.lines;
        if (timeBlocks) {
            const auto t0 = std::chrono::steady_clock::now();
            decoder.OnReplaySamples(values.data(), line);
            const auto t1 = std::chrono::steady_clock::now();
            run.blockMicros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        } else {
            decoder.OnReplaySamples(values.data(), line);
        }
    }
    run.values = counter.m_nValues;
    return run;
}

void BM_DecodeDayWaveFile(benchmark::State& state)
{
    const QString& path = TheFiles().day; // written before the clock runs
    DecodeRun run;
    for (auto _ : state) {
        run = DecodeFile(path, false);
        benchmark::DoNotOptimize(run.lines);
    }
    state.counters["lines"] = static_cast<double>(run.lines);
    state.counters["samples"] = static_cast<double>(run.lines * kWaveSamplesPerLine);
    state.counters["values"] = static_cast<double>(run.values);
}
BENCHMARK(BM_DecodeDayWaveFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BlockLatency(benchmark::State& state)
{
    const QString& path = TheFiles().day;
    DecodeRun run;
    for (auto _ : state)
        run = DecodeFile(path, true);
    std::vector<double>& t = run.blockMicros;
    std::sort(t.begin(), t.end());
    auto at = [&](double q) { return t.empty() ? 0.0 : t[static_cast<std::size_t>(q * static_cast<double>(t.size() - 1))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p90_us"] = at(0.90);
    state.counters["p99_us"] = at(0.99);
    state.counters["p99.9_us"] = at(0.999);
    state.counters["max_us"] = at(1.0);
}
BENCHMARK(BM_BlockLatency)->Unit(benchmark::kMillisecond)->Iterations(1);

// Peak resident memory of a child that decodes the file and nothing else: the
// short and the full-day file must come out alike.
void BM_PeakMemory(benchmark::State& state)
{
    const QString path = state.range(0) == kDayLines ? TheFiles().day : TheFiles().part;
    long maxRssKb = 0;
    for (auto _ : state) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            DecodeFile(path, false);
            ::_exit(0);
        }
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        maxRssKb = usage.ru_maxrss;
    }
    state.counters["lines"] = static_cast<double>(state.range(0));
    state.counters["max_rss_kB"] = static_cast<double>(maxRssKb);
    std::printf("peak memory decoding %ld lines: %ld kB (getrusage max RSS)\n", static_cast<long>(state.range(0)),
                maxRssKb);
}
BENCHMARK(BM_PeakMemory)->Arg(kShortLines)->Arg(kDayLines)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
