// 100,000 blocks of a long mixed signal through the decode step, as sampling
// (adaptive path), stick-slip mode and the pulse test (fixed path) feed it;
// prints one digest of every block's result, the detector's state and its
// windows, and the time taken. Two builds whose digests differ decode
// differently: run it before and after a change that must keep the output.
//
//   decode_trace [--dump FILE]   (--dump writes one line per block)
#include "decode/decodestep.h"
#include "decode/pulsedetector.h"
#include "decode/pwmdecode.h"
#include "sim/signalgenerator.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

namespace
{

// Runs 100,000 blocks of ten samples from one mixed trace through RunDecodeStep, in four segments:
// adaptive, adaptive with stick-slip, adaptive again, then the fixed path. The same detector and
// decoder carry over from one segment to the next. Each block's result and detector fields are
// hashed into a per-block Digest, and those values are folded into one run digest. The run digest
// is printed with the time spent inside the decode step alone.
constexpr int kBlocks = 100000;
constexpr int kBlock = 10;

class Digest
{
  public:
    // Hashes the raw bytes of the value, so float bit patterns count exactly: 0.0f and -0.0f give
    // different digests.
    template <typename T> void Add(const T& value)
    {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char b : bytes)
            m_hash = (m_hash ^ b) * 1099511628211ull;
    }
    // Floats are hashed in order, so both the order and the length of the span change the result.
    void Add(std::span<const float> values)
    {
        for (float v : values)
            Add(v);
    }
    std::uint64_t Value() const { return m_hash; }

  private:
    // An empty digest returns this starting value unchanged.
    std::uint64_t m_hash = 14695981039346656037ull;
};

// The numbers the detector's results had when they were floats (the digest of
// older builds was taken over them).
int LegacyCode(PulseResult code)
{
    switch (code) {
    case PulseResult::Pulse:
    case PulseResult::StickSlipTooShort: // a negative time, truncated
        return 0;
    case PulseResult::Nothing:
        return -1;
    case PulseResult::FrameEnd:
    case PulseResult::StickSlipTooLong:
        return -2;
    case PulseResult::SyncLost:
        return -3;
    case PulseResult::HeadFound:
        return -10;
    case PulseResult::PulseRemoved:
        return -100;
    case PulseResult::PulsesUnranked:
        return -101;
    case PulseResult::NoHead:
    case PulseResult::StickSlipEarly:
        return -1000;
    }
    // Reached only for a value outside the listed cases.
    return 1;
}

struct Segment {
    int blocks;
    DetectorPath path;
    bool stickSlip;
};

} // namespace

int main(int argc, char** argv)
{
    std::FILE* dump = nullptr;
    // Any other arguments run without a dump. A failed fopen leaves dump null, so the dump is
    // skipped without a message.
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0)
        dump = std::fopen(argv[2], "w");

    const DecodeSettings settings = DefaultDecodeSettings();
    const SequenceTables tables = DefaultSequenceTables();
    const std::vector<float> signal = MixedTrace(static_cast<std::size_t>(kBlocks) * kBlock, 7);
    const Segment segments[] = {
        {60000, DetectorPath::AdaptiveThreshold, false},
        {8000, DetectorPath::AdaptiveThreshold, true},
        {22000, DetectorPath::AdaptiveThreshold, false},
        {10000, DetectorPath::FixedThreshold, false},
    };

    CPulseDetector detector;
    detector.m_dLevel = 181.0;
    pwmDecode decoder(settings, tables);
    Digest digest;
    std::int64_t busy = 0;
    int block = 0;
    for (const Segment& seg : segments) {
        // Only this flag and the level change between segments; the rest of the detector's state
        // carries over.
        detector.m_bStickSlipDecode = seg.stickSlip ? 1 : 0;
        if (seg.path == DetectorPath::FixedThreshold)
            detector.m_dLevel = 8600.0; // the pulse test's level on the raw pressure
        for (int b = 0; b < seg.blocks; ++b, ++block) {
            // Re-arms on the segment's first block and every 500 blocks after it, 16 times over
            // 8000 blocks.
            if (seg.stickSlip && b % 500 == 0)
                detector.m_bStickSlipArmed = 1;
            // Falls inside the first segment, so a wave reset happens in the middle of the
            // adaptive stream.
            if (block == 45000)
                detector.ResetWave();
            const float* samples = signal.data() + static_cast<std::ptrdiff_t>(block) * kBlock;
            // Only the decode step is timed; the hashing and the dump are left out.
            const auto t0 = std::chrono::steady_clock::now();
            const DecodeStepResult step =
                RunDecodeStep(detector, decoder, settings, tables, seg.path, samples, kBlock);
            busy +=
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0)
                    .count();
            const int code = LegacyCode(step.Code);
            const std::span<const float> window(detector.m_window.data(), CPulseDetector::kWindowSize);
            const std::span<const float> shape(detector.m_shape.data(), CPulseDetector::kWindowSize);
            Digest line;
            line.Add(code);
            line.Add(step.PulseIndex);
            line.Add(step.Interval);
            line.Add(step.Ready);
            line.Add(step.Value.ParamId);
            line.Add(step.Value.Value);
            line.Add(step.Value.Resolution);
            line.Add(decoder.m_bPulseError);
            line.Add(detector.m_nSyncState);
            line.Add(detector.m_nPulseIndex);
            line.Add(detector.m_nFrameType);
            line.Add(detector.m_nStatus);
            line.Add(detector.m_nSearchPos);
            line.Add(detector.m_nLastPeak);
            line.Add(detector.m_nSampleBase);
            line.Add(detector.m_dAdaptiveThreshold);
            line.Add(detector.m_dSlotStart);
            line.Add(window.last(kBlock));
            // This span ends at index 4096, so it needs kWindowSize of at least 4096.
            line.Add(shape.subspan(3900, 196));
            // Whole windows are hashed only on blocks 0, 50, 100 and so on, which keeps the
            // hashing cost down.
            if (block % 50 == 0) {
                line.Add(window);
                line.Add(shape);
            }
            // The flag is cleared after hashing, so each block's digest shows only the errors
            // raised in that block.
            decoder.m_bPulseError = 0;
            // Each line value also goes to the dump, where the first differing block between two
            // builds can be found.
            digest.Add(line.Value());
            if (dump)
                std::fprintf(dump, "%d\t%d\t%d\t%.9g\t%d\t%d\t%.9g\t%d\t%016llx\n", block, code,
                             step.PulseIndex, static_cast<double>(step.Interval), step.Ready,
                             step.Value.ParamId, static_cast<double>(step.Value.Value), detector.m_nSyncState,
                             static_cast<unsigned long long>(line.Value()));
        }
    }
    if (dump)
        std::fclose(dump);
    // Per block time is nanoseconds / 1e3 / blocks: for example, 250 ms over 100,000 blocks prints
    // 2.50 us.
    std::printf("%d blocks: digest %016llx; %.1f ms in the decode step (%.2f us per block)\n", block,
                static_cast<unsigned long long>(digest.Value()), static_cast<double>(busy) / 1e6,
                static_cast<double>(busy) / 1e3 / block);
    return 0;
}
