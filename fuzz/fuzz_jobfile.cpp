// Every job-file section decoder over arbitrary bytes: no read outside the
// input, no allocation from a count, and a loaded block re-encodes to its size.
#include "store/jobfile.h"
#include "store/probemodeblock.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);

    ProbeModeBlock block;
    if (block.Decode(bytes).status == ProbeModeBlock::Status::Loaded) {
        if (block.Encode().size() != ProbeModeBlock::kSize)
            std::abort();
        if (block.ActiveLayout() < 0 || block.ActiveLayout() > 2)
            std::abort();
    }

    SystemSettings s;
    DecodeSystemSettings(bytes, s);
    PressureParams p;
    DecodePressureParams(bytes, p);
    GammaParams g;
    DecodeGammaParams(bytes, g);
    DepthInitParams d;
    DecodeDepthInitParams(bytes, d);
    CompensationDepth c;
    DecodeCompensationDepth(bytes, c);
    GammaFitCoefficients f;
    DecodeGammaFitCoefficients(bytes, f);
    return 0;
}
