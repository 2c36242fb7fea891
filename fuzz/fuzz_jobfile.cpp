// Every job-file section decoder over arbitrary bytes, the hook-load (0x4C00) and
// drawworks (0x5C00) sections and the wave file's scale among them: no read
// outside the input, no allocation from a count, a loaded record holds only
// finite numbers and re-encodes to no more bytes than its section held.
#include "store/calibrationrecords.h"
#include "store/jobfile.h"
#include "store/probemodeblock.h"
#include "store/wavefile.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {
void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// A section that loaded holds only finite numbers; one that was refused left the record as it was.
template <class L> void Section(std::span<const std::uint8_t> bytes)
{
    typename L::Record record{};
    const auto before = EncodeFields<L>(record);
    if (DecodeSection<L>(bytes, record).Ok)
        Check(!FirstNonFinite<L>(record));
    else
        Check(EncodeFields<L>(record) == before);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);

    ProbeModeBlock block;
    if (block.Decode(bytes).status == ProbeModeBlock::Status::Loaded) {
        Check(block.Encode().size() == ProbeModeBlock::kSize);
        Check(block.ActiveLayout() >= 0 && block.ActiveLayout() <= 2);
        Check(!FirstNonFinite<ProbeModeBlockLayout>(block));
    }

    Section<SystemSettingsLayout>(bytes);
    Section<PressureParamsLayout>(bytes);
    Section<GammaParamsLayout>(bytes);
    Section<DepthInitParamsLayout>(bytes);
    Section<CompensationDepthLayout>(bytes);
    Section<GammaFitCoefficientsLayout>(bytes);

    WaveScale scale{400.0f, -20.0f, 181.0f};
    if (DecodeWaveScale(bytes, scale).Ok)
        Check(!FirstNonFinite<WaveScaleLayout>(scale));

    HookLoadBiaoDing hook;
    hook.Points = {{1.0f, 2.0f}};
    const HookLoadBiaoDing hookBefore = hook;
    if (CalibrationRecords::DecodeHookLoadSection(bytes, hook)) {
        Check(hook.Points.size() <= static_cast<std::size_t>(CalibrationRecords::kMaxSectionPoints));
        Check(CalibrationRecords::Encode(hook).size() <= size);
        Check(!FirstNonFinite<HookLoadBiaoDingLayout>(hook));
    } else {
        Check(hook == hookBefore);
    }

    JCCSBDF winch;
    const JCCSBDF winchBefore = winch;
    if (CalibrationRecords::DecodeWinchSection(bytes, winch)) {
        Check(size >= CalibrationRecords::kWinchRecordSize);
        Check(!FirstNonFinite<JCCSBDFLayout>(winch));
    } else {
        Check(winch == winchBefore);
    }
    return 0;
}
