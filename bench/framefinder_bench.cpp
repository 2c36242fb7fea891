// Frame finder throughput on three kinds of stream (mixed answers, idle markers
// and noise; random noise; idle 0xFF bytes) through the link's receive path,
// fed in USB- and serial-sized reads as the link threads do, beside the
// finder's own share of that work, memchr over the same bytes and a scan from
// the buffer's start after every read. Then `hxmwd-tool find`
// end to end on 64 MiB of each stream, beside cat over the same file.
//
//   framefinder_bench [--tool=PATH | --no-tool] [benchmark flags]
// PATH defaults to the hxmwd-tool built beside the bench folder.
#include "benchprocess.h"
#include "base/deviceframe.h"
#include "link/framefinder.h"
#include "link/receivepath.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void AppendAnswer(Bytes& out, std::uint8_t source, std::uint8_t command, std::size_t length, std::mt19937& rng)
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

Bytes MixedStream(std::size_t approxBytes)
{
    std::mt19937 rng(1);
    Bytes s;
    s.reserve(approxBytes + 512);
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

Bytes NoiseStream(std::size_t bytes)
{
    std::mt19937 rng(2);
    Bytes s(bytes);
    for (auto& b : s)
        b = static_cast<std::uint8_t>(rng());
    return s;
}

Bytes IdleStream(std::size_t bytes) { return Bytes(bytes, 0xFF); }

struct Stream {
    const char* name;
    Bytes (*make)(std::size_t);
};
const Stream kStreams[] = {{"mixed", MixedStream}, {"noise", NoiseStream}, {"idle", IdleStream}};

// The link's receive path over the stream, as the link thread runs it: reads
// of at most the given size (and the buffer's room) are appended, every whole
// answer is handed on and dropped, and the bytes too old to begin a frame go.
void LinkPath(benchmark::State& state, const Bytes& stream)
{
    const std::size_t most = static_cast<std::size_t>(state.range(0));
    const DownloadGate gate{};
    std::size_t frames = 0;
    for (auto _ : state) {
        ReceivePath path;
        std::size_t at = 0;
        const ReceivePath::Read read = [&](std::span<std::uint8_t> into) {
            const std::size_t n = std::min(into.size(), stream.size() - at);
            std::memcpy(into.data(), stream.data() + at, n);
            at += n;
            return static_cast<long>(n);
        };
        while (at < stream.size())
            path.Receive(most, read, false, [&] { return gate; }, [&](ReceivedFrame&&) {
                ++frames;
                return true;
            });
    }
    benchmark::DoNotOptimize(frames);
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

// The finder's own work, without the buffer's copies and the answers' hand-over:
// the same reads and drops on a window of the stream, with the resumed scan or,
// for comparison, the scan from the window's start after every read that the
// link made before.
template <bool Resume> void Window(benchmark::State& state, const Bytes& stream)
{
    const std::size_t read = static_cast<std::size_t>(state.range(0));
    const DownloadGate gate{};
    std::size_t frames = 0;
    for (auto _ : state) {
        FrameFinder finder;
        std::size_t origin = 0;
        for (std::size_t end = 0; end < stream.size();) {
            end = std::min(end + std::min(read, ReceiveBuffer::kLimit - (end - origin)), stream.size());
            for (;;) {
                const std::span<const std::uint8_t> buffer(stream.data() + origin, end - origin);
                const auto f = Resume ? finder.Next(buffer, gate) : FrameFinder::FindFrame(buffer, gate);
                if (!f) {
                    const std::size_t stale = end - origin - std::min(end - origin, ReceiveBuffer::kLongestFrame - 1);
                    finder.Drop(stale);
                    origin += stale;
                    break;
                }
                ++frames;
                finder.Drop(f->Consumed);
                origin += f->Consumed;
            }
        }
    }
    benchmark::DoNotOptimize(frames);
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

// The reference: memchr finding every C6 byte of the same stream.
void Memchr(benchmark::State& state, const Bytes& stream)
{
    std::size_t hits = 0;
    for (auto _ : state) {
        const auto* p = stream.data();
        const auto* end = p + stream.size();
        while (p < end) {
            const void* hit = std::memchr(p, kAnswerHeader, static_cast<std::size_t>(end - p));
            if (!hit)
                break;
            ++hits;
            p = static_cast<const std::uint8_t*>(hit) + 1;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

// `hxmwd-tool find` on 64 MiB of each stream, best of three, beside cat.
void TimeTool(const std::string& tool)
{
    constexpr std::size_t kSize = std::size_t(64) << 20;
    const auto folder = std::filesystem::temp_directory_path() / ("framefinder_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::printf("\n64 MiB through `hxmwd-tool find` and through cat, stdout to /dev/null, best of 3 (MB/s)\n");
    std::printf("%-8s %12s %12s %12s %12s\n", "stream", "find wall", "find cpu", "cat wall", "cat cpu");
    for (const Stream& s : kStreams) {
        const std::string path = (folder / s.name).string();
        {
            const Bytes bytes = s.make(kSize);
            FILE* f = std::fopen(path.c_str(), "wb");
            if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
                std::printf("%-8s cannot write %s\n", s.name, path.c_str());
                continue;
            }
        }
        const double mb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
        auto rate = [&](double seconds) { return seconds > 0 ? mb / seconds : 0.0; };
        const RunTime find = BestRun({tool, "find"}, 3, path);
        const RunTime cat = BestRun({"/bin/cat"}, 3, path);
        std::printf("%-8s %12.0f %12.0f %12.0f %12.0f\n", s.name, rate(find.wall), rate(find.cpu), rate(cat.wall),
                    rate(cat.cpu));
        std::filesystem::remove(path);
    }
    std::filesystem::remove_all(folder);
}

} // namespace

int main(int argc, char** argv)
{
    std::string tool = ToolBesideBench();
    bool runTool = true;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--tool=", 7) == 0)
            tool = argv[i] + 7;
        else if (std::strcmp(argv[i], "--no-tool") == 0)
            runTool = false;
        else
            rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());

    static std::vector<Bytes> streams;
    for (const Stream& s : kStreams)
        streams.push_back(s.make(1 << 20));
    for (std::size_t i = 0; i < std::size(kStreams); ++i) {
        const std::string name = kStreams[i].name;
        const Bytes& bytes = streams[i];
        benchmark::RegisterBenchmark((name + "/memchr").c_str(), Memchr, bytes);
        benchmark::RegisterBenchmark((name + "/link").c_str(), LinkPath, bytes)->Arg(200)->Arg(1279);
        benchmark::RegisterBenchmark((name + "/finder").c_str(), Window<true>, bytes)->Arg(200)->Arg(1279);
        benchmark::RegisterBenchmark((name + "/rescan").c_str(), Window<false>, bytes)->Arg(200);
    }
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (runTool) {
        if (access(tool.c_str(), X_OK) == 0)
            TimeTool(tool);
        else
            std::printf("\nno %s: pass --tool=PATH to time it\n", tool.c_str());
    }
    return 0;
}
