// A day of pump pressure (864,000 samples, 86,400 wave lines) decoded headless
// through the replay chain, parsing included, each figure beside its reference
// in the same run: decoding against parsing the lines alone; the latency of
// each block through the driver; the window path's replay (the application's
// line reader called line after line, as the replay timer does) against the
// streaming reader hxmwd-tool decode uses; and peak memory for two file
// lengths (it must not grow with the file: the lines are streamed, never
// loaded whole). Last, the whole `hxmwd-tool decode` process on the day file
// beside the tool's start-up alone (`hxmwd-tool frames`).
#include "benchprocess.h"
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

// Every line of the file through the streaming reader, parsed and nothing else.
long ParseOnly(const QString& path)
{
    WaveLineStream stream;
    stream.Open(path);
    std::array<float, kWaveSamplesPerLine> values{};
    long line = 0;
    long lines = 0;
    float sum = 0.0f;
    while (stream.Next(line, values)) {
        ++lines;
        sum += values[0];
    }
    benchmark::DoNotOptimize(sum);
    return lines;
}

double MillisSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Decoding the day against parsing it: the decoder should cost less than the parse again.
void BM_DecodeVsParse(benchmark::State& state)
{
    const QString& path = TheFiles().day; // written before the clock runs
    DecodeRun run;
    double decodeMs = 1e300;
    double parseMs = 1e300;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        run = DecodeFile(path, false);
        decodeMs = std::min(decodeMs, MillisSince(t0));
        t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ParseOnly(path));
        parseMs = std::min(parseMs, MillisSince(t0));
    }
    state.counters["lines"] = static_cast<double>(run.lines);
    state.counters["values"] = static_cast<double>(run.values);
    state.counters["decode_ms"] = decodeMs;
    state.counters["parse_only_ms"] = parseMs;
    state.counters["ratio"] = decodeMs / parseMs;
    std::printf("24 h wave file, best of %ld: decode (parse included) %.1f ms; parse only %.1f ms; ratio %.2f "
                "(goal: under 2)\n",
                static_cast<long>(state.iterations()), decodeMs, parseMs, decodeMs / parseMs);
}
BENCHMARK(BM_DecodeVsParse)->Unit(benchmark::kMillisecond)->Iterations(3);

// The replay through the window path: the count, then ReadWaveSampleLine line
// after line into the driver, against the streaming chain of hxmwd-tool
// decode; and the line reading alone on both sides.
void BM_ReplayWindowPath(benchmark::State& state)
{
    const QString& path = TheFiles().day;
    double windowMs = 1e300;
    double streamMs = 1e300;
    double readMs = 1e300;
    double streamReadMs = 1e300;
    long lines = 0;
    long values = 0;
    for (auto _ : state) {
        CKoraApp app;
        app.InitSequenceTables();
        app.InitDecodeSettings();
        DiagramDecoder decoder(app);
        PrepareWaveReplay(app, decoder, path);
        ValueCounter counter;
        decoder.SetPaneTarget(DiagramDecoder::kDecodedPaneColumn, &counter);
        float line[kWaveSamplesPerLine] = {};
        auto t0 = std::chrono::steady_clock::now();
        lines = app.ReadWaveSampleLine(path, kWaveCountLine, nullptr);
        for (long n = 1; n <= lines; ++n) {
            app.ReadWaveSampleLine(path, n, line);
            decoder.OnReplaySamples(line, n);
        }
        windowMs = std::min(windowMs, MillisSince(t0));
        values = counter.m_nValues;

        t0 = std::chrono::steady_clock::now();
        DecodeFile(path, false);
        streamMs = std::min(streamMs, MillisSince(t0));

        CKoraApp reader;
        t0 = std::chrono::steady_clock::now();
        const long count = reader.ReadWaveSampleLine(path, kWaveCountLine, nullptr);
        float sum = 0.0f;
        for (long n = 1; n <= count; ++n) {
            reader.ReadWaveSampleLine(path, n, line);
            sum += line[0];
        }
        benchmark::DoNotOptimize(sum);
        readMs = std::min(readMs, MillisSince(t0));

        t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ParseOnly(path));
        streamReadMs = std::min(streamReadMs, MillisSince(t0));
    }
    const double perLine = readMs * 1000.0 / static_cast<double>(std::max(1L, lines));
    const double streamPerLine = streamReadMs * 1000.0 / static_cast<double>(std::max(1L, lines));
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["values"] = static_cast<double>(values);
    state.counters["window_path_ms"] = windowMs;
    state.counters["stream_ms"] = streamMs;
    state.counters["read_us_per_line"] = perLine;
    state.counters["stream_read_us_per_line"] = streamPerLine;
    std::printf("replay of %ld lines: window path %.1f ms, streaming chain %.1f ms; reading alone %.3f us per "
                "line through ReadWaveSampleLine, %.3f us through the stream (goal: under 1 us)\n",
                lines, windowMs, streamMs, perLine, streamPerLine);
}
BENCHMARK(BM_ReplayWindowPath)->Unit(benchmark::kMillisecond)->Iterations(2);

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
    std::printf("per block through the driver, %zu blocks: p50 %.2f us, p90 %.2f us, p99 %.2f us, p99.9 %.2f us, "
                "max %.1f us\n",
                t.size(), at(0.50), at(0.90), at(0.99), at(0.999), at(1.0));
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

// The whole process as the engineer runs it: start-up, header, every line, output.
void BM_ToolProcess(benchmark::State& state)
{
    const std::string tool = ToolBesideBench();
    const std::string day = TheFiles().day.toStdString();
    RunTime decode;
    RunTime startup;
    double parseMs = 1e300;
    for (auto _ : state) {
        decode = BestRun({tool, "decode", day}, 5);
        startup = BestRun({tool, "frames"}, 5);
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ParseOnly(TheFiles().day));
        parseMs = std::min(parseMs, MillisSince(t0));
    }
    if (decode.wall < 0 || startup.wall < 0) {
        state.SkipWithError(("cannot run " + tool).c_str());
        return;
    }
    state.counters["decode_process_ms"] = decode.wall * 1e3;
    state.counters["startup_ms"] = startup.wall * 1e3;
    state.counters["parse_only_ms"] = parseMs;
    std::printf("hxmwd-tool decode of the 24 h file, whole process, best of 5: %.1f ms wall (%.1f ms cpu); the "
                "tool's start-up alone %.1f ms; parse only in process %.1f ms (goal: under 80 ms whole process)\n",
                decode.wall * 1e3, decode.cpu * 1e3, startup.wall * 1e3, parseMs);
}
BENCHMARK(BM_ToolProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
