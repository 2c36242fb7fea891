// Frame finder throughput over a long stream of mixed answers, idle markers and
// noise, fed in serial-sized reads as the link thread does.
#include "base/deviceframe.h"
#include "link/framefinder.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

void AppendAnswer(std::vector<std::uint8_t>& out, std::uint8_t source, std::uint8_t command, std::size_t length,
                  std::mt19937& rng)
{
    const bool probe = source == 0xE1;
    out.insert(out.end(), probe ? 11 : 5, 0xFF);
    const std::size_t h = out.size();
    out.push_back(probe ? 0xE1 : 0xC6);
    out.push_back(probe ? 0x00 : source);
    out.push_back(command);
    out.push_back(static_cast<std::uint8_t>(length));
    for (std::size_t i = 0; i < length; ++i)
        out.push_back(static_cast<std::uint8_t>(rng() % 255));
    out.push_back(FrameChecksum(out.data() + h, 4 + length));
}

std::vector<std::uint8_t> MixedStream(std::size_t approxBytes)
{
    std::mt19937 rng(1);
    std::vector<std::uint8_t> s;
    while (s.size() < approxBytes) {
        AppendAnswer(s, 0xE1, 3, 64, rng);
        s.insert(s.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03});
        AppendAnswer(s, 0x01, 25, 96, rng);
        for (int i = 0; i < 30; ++i)
            s.push_back(static_cast<std::uint8_t>(rng()));
        AppendAnswer(s, 0x41, 1, 8, rng);
        AppendAnswer(s, 0x40, 8, 1, rng);
    }
    return s;
}

void BM_FrameFinderMixedStream(benchmark::State& state)
{
    const auto stream = MixedStream(1 << 20);
    const std::size_t read = static_cast<std::size_t>(state.range(0));
    const DownloadGate gate{};
    std::size_t frames = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> buffer;
        buffer.reserve(4096);
        for (std::size_t at = 0; at < stream.size(); at += read) {
            buffer.insert(buffer.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                          stream.begin() + static_cast<std::ptrdiff_t>(std::min(at + read, stream.size())));
            while (const auto f = FrameFinder::FindFrame(buffer, gate)) {
                ++frames;
                buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(f->Consumed));
            }
            if (buffer.size() > 1280)
                buffer.erase(buffer.begin(), buffer.end() - 1280);
        }
    }
    benchmark::DoNotOptimize(frames);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_FrameFinderMixedStream)->Arg(200)->Arg(1279);

} // namespace

BENCHMARK_MAIN();
