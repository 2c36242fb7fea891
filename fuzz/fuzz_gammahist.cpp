// The gamma history file reader over arbitrary bytes: only whole records taken,
// each re-encoding to the bytes it came from except its TVD, which reads as 0,
// and the bytes left over are exactly the ones said to be ignored. Then the
// merge, filter and smoothing run over what was read without fault.
#include "gamma/gammahistfile.h"
#include "gamma/gammamerge.h"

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
    const std::size_t rest = GammaHistFile::Parse(bytes, records);
    Check(records.size() == size / GammaHistFile::kRecordSize);
    Check(rest == size % GammaHistFile::kRecordSize);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::vector<std::uint8_t> again = GammaHistFile::Encode(records[i]);
        const std::uint8_t* from = data + i * GammaHistFile::kRecordSize;
        Check(std::memcmp(again.data(), from, 20) == 0);          // up to the TVD
        Check(std::memcmp(again.data() + 24, from + 24, 16) == 0); // after it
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
