// Pump-pressure samples through the pulse detector and the frame decoder, as
// live sampling feeds them: blocks of ten samples at ten samples a second.
// 864,000 samples are 24 hours. Reports the time per run, per-block latency
// percentiles and the peak resident memory after runs of 1, 6 and 24 hours,
// which must not grow with the length; and six hours of a silent probe, when
// every block searches the whole window (goal: p99 under 10 us with the
// machine loaded). HXMWD_BENCH_LOAD=N runs N busy threads beside the
// benchmark, so the loaded figure can be taken on a quiet machine
// (N = the number of cores).
#include "decode/decodestep.h"
#include "decode/pulsedetector.h"
#include "decode/pwmdecode.h"
#include "sim/signalgenerator.h"

#include <algorithm>
#include <atomic>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int kBlock = 10;
constexpr int kSamplesPerHour = 36000;

// Peak resident set of the process, kB.
long PeakRssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Fixed-size latency histogram: 50 ns buckets up to 500 us, then one overflow bucket.
class LatencyHistogram
{
  public:
    void Add(std::int64_t ns)
    {
        const std::int64_t bucket = std::min<std::int64_t>(ns / kStep, kBuckets - 1);
        ++m_counts[static_cast<std::size_t>(bucket)];
        ++m_total;
    }
    double Percentile(double p) const
    {
        const auto target =
            std::min(m_total - 1, static_cast<std::int64_t>(p / 100.0 * static_cast<double>(m_total)));
        std::int64_t seen = 0;
        for (std::size_t i = 0; i < m_counts.size(); ++i) {
            seen += m_counts[i];
            if (seen > target)
                return static_cast<double>((static_cast<std::int64_t>(i) + 1) * kStep) / 1000.0;
        }
        return static_cast<double>(kBuckets * kStep) / 1000.0;
    }

  private:
    static constexpr std::int64_t kStep = 50;
    static constexpr std::int64_t kBuckets = 10000;
    std::array<std::int64_t, kBuckets> m_counts{};
    std::int64_t m_total = 0;
};

void BM_DecodeChain(benchmark::State& state)
{
    const long hours = state.range(0);
    const bool frames = state.range(1) != 0; // 0: pumps running, probe silent
    const long samples = hours * kSamplesPerHour;
    DecodeSettings settings = DefaultDecodeSettings();
    const SequenceTables tables = DefaultSequenceTables();
    const std::vector<float> survey{10.5f, 200.25f, 60.0f, 1.0f, 0.5f, 24.0f};
    const std::vector<float> toolfaces{0.0f, 45.0f, 90.0f, 180.0f, 270.0f, 359.0f, 12.0f, 100.0f};

    LatencyHistogram latency;
    long values = 0;
    long wrong = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SignalOptions options;
        options.NoiseSigma = frames ? 50.0 : 5.0; // a quiet line makes the most candidates
        options.DriftAmplitude = 300.0;
        options.AmplitudeJitter = 0.1;
        options.FrameGapSlots = 1.0;
        SignalGenerator generator(options, settings, tables);
        CPulseDetector detector;
        detector.m_dLevel = 181.0;
        pwmDecode decoder(settings, tables);
        std::vector<float> chunk(static_cast<std::size_t>(kSamplesPerHour / 10));
        std::vector<DecodedParam> expected; // a few frames ahead of the decoder at most
        std::size_t next = 0;
        int type = 0;
        state.ResumeTiming();

        for (long done = 0; done < samples; done += static_cast<long>(chunk.size())) {
            state.PauseTiming();
            // Keep frames queued ahead of the samples, then make the next chunk.
            while (frames && generator.QueuedEnd() <
                                 static_cast<double>(done + static_cast<long>(chunk.size()) + 4096)) {
                const int t = 6 - (type++ % 3);
                const FramePlan plan = generator.PlanFrame(t, t == 6 ? survey : toolfaces);
                generator.QueueFrame(plan);
                expected.insert(expected.end(), plan.Expected.begin(), plan.Expected.end());
            }
            if (next > 1000) {
                expected.erase(expected.begin(), expected.begin() + static_cast<long>(next));
                next = 0;
            }
            generator.Generate(chunk.data(), static_cast<int>(chunk.size()));
            state.ResumeTiming();

            for (std::size_t i = 0; i < chunk.size(); i += kBlock) {
                const auto start = std::chrono::steady_clock::now();
                const DecodeStepResult step =
                    RunDecodeStep(detector, decoder, settings, tables, DetectorPath::AdaptiveThreshold,
                                  chunk.data() + i, kBlock);
                latency.Add(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count());
                if (step.Ready) {
                    ++values;
                    if (next >= expected.size() || step.Value.Value != expected[next].Value ||
                        step.Value.ParamId != expected[next].ParamId)
                        ++wrong;
                    ++next;
                    decoder.m_bPulseError = 0;
                }
            }
        }
        benchmark::DoNotOptimize(values);
    }
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["values"] = static_cast<double>(values) / static_cast<double>(state.iterations());
    state.counters["wrong"] = static_cast<double>(wrong);
    state.counters["p50_us"] = latency.Percentile(50.0);
    state.counters["p99_us"] = latency.Percentile(99.0);
    state.counters["p999_us"] = latency.Percentile(99.9);
    state.counters["max_us"] = latency.Percentile(100.0);
    state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
    std::printf("%ld h (%ld samples%s): p50 %.2f us, p99 %.2f us, p99.9 %.2f us per block%s; peak RSS %ld kB\n",
                hours, samples, frames ? "" : ", no pulses", latency.Percentile(50.0),
                latency.Percentile(99.0), latency.Percentile(99.9), frames ? "" : " (goal: p99 under 10 us loaded)",
                PeakRssKb());
}

// Busy threads for the life of the process, as asked by HXMWD_BENCH_LOAD.
class BackgroundLoad
{
  public:
    BackgroundLoad()
    {
        const char* env = std::getenv("HXMWD_BENCH_LOAD");
        const int n = env ? std::atoi(env) : 0;
        for (int i = 0; i < n; ++i)
            m_threads.emplace_back([this] {
                volatile double x = 1.0;
                while (!m_stop.load(std::memory_order_relaxed))
                    x = x * 1.0000001 + 1e-9;
            });
        if (n > 0)
            std::printf("%d busy threads beside the benchmark\n", n);
    }
    ~BackgroundLoad()
    {
        m_stop = true;
        for (auto& t : m_threads)
            t.join();
    }

  private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

const BackgroundLoad g_load;

} // namespace

BENCHMARK(BM_DecodeChain)
    ->ArgNames({"hours", "frames"})
    ->Args({1, 1})
    ->Args({6, 1})
    ->Args({24, 1})
    ->Args({6, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

BENCHMARK_MAIN();
