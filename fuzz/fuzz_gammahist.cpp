// The gamma history file reader over arbitrary bytes: only whole records taken,
// every one finite, in the file's order, each re-encoding to the bytes it came from
// except its TVD, which reads as 0; the records skipped as damaged and the bytes left
// over are exactly the ones said to be. Then the merge, filter and smoothing run over
// what was read without fault.
#include "gamma/gammahistfile.h"
#include "gamma/gammamerge.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {
void Check(bool ok)
{
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    std::vector<GammaData> records;
    const GammaHistParse parsed = GammaHistFile::Parse(bytes, records);
    const std::size_t whole = size / GammaHistFile::kRecordSize;
    Check(records.size() + parsed.damaged == whole);
    Check(parsed.restBytes == size % GammaHistFile::kRecordSize);
    std::size_t from = 0; // the file's record each kept record came from, in order
    for (const GammaData& g : records) {
        Check(std::isfinite(g.Time.m_dt) && std::isfinite(g.Depth) && g.TVD == 0.0f && std::isfinite(g.Cnt) &&
              std::isfinite(g.API));
        const std::vector<std::uint8_t> again = GammaHistFile::Encode(g);
        const auto same = [&](std::size_t k) {
            const std::uint8_t* at = data + k * GammaHistFile::kRecordSize;
            return std::memcmp(again.data(), at, 20) == 0 && std::memcmp(again.data() + 24, at + 24, 16) == 0;
        };
        while (from < whole && !same(from))
            ++from;
        Check(from < whole);
        ++from;
    }

    // The same records as depth points and as stations: the merge's own walk over them.
    std::vector<DepthData> depth;
    std::vector<CalcVeticalDepth> stations;
    for (const GammaData& g : records) {
        depth.push_back({g.Time, g.Depth, 0.0f, g.State});
        stations.push_back({g.Cnt, g.API, g.Depth});
    }
    std::vector<GammaData> merged = records;
    MergeGammaWithDepth(merged, depth, stations);
    std::vector<GammaData> kept = FilterValid(merged);
    SmoothByDepth(kept);
    return 0;
}
