#pragma once
// Generated signals shared by the decode tests: the values the frames carry,
// the noise cases every decoding path must read back exactly, and the mangled
// frames that must come back marked or dropped.
#include "base/decodedparam.h"
#include "base/defaulttables.h"
#include "sim/signalgenerator.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace decodecases
{

inline const std::vector<float> kSurvey{10.5f, 200.25f, 60.0f, 1.0f, 0.5f, 24.0f}; // frame type 6
inline const std::vector<float> kToolfaces{0.0f, 45.0f, 90.0f, 180.0f, 270.0f, 359.0f, 12.0f, 100.0f};

inline DecodeSettings SettingsFor(int mode, int performance = 0)
{
    DecodeSettings s = DefaultDecodeSettings();
    s.PulseWidth = mode;
    s.Performance = performance;
    return s;
}

// Queues frames of the types (6 carries kSurvey, the others kToolfaces) and
// returns the values a decoder should report.
inline std::vector<DecodedParam> QueueFrames(SignalGenerator& gen, std::initializer_list<int> types)
{
    std::vector<DecodedParam> expected;
    for (int type : types) {
        const FramePlan plan = gen.PlanFrame(type, type == 6 ? kSurvey : kToolfaces);
        gen.QueueFrame(plan);
        expected.insert(expected.end(), plan.Expected.begin(), plan.Expected.end());
    }
    return expected;
}

// Frames of types 6, 5, 4, 6 that every path decodes back exactly. Moderate
// noise: 5 % of the pulse height, with drift and 10 % height jitter; low: 2 %.
struct NoiseCase {
    const char* what;
    int mode;
    int performance;
    double noise;
    double gapSlots; // quiet slots between frames
};
inline constexpr NoiseCase kNoiseCases[] = {
    {"1.5 s moderate", 1, 0, 50.0, 4.0},          {"1.5 s moderate, frames close", 1, 0, 50.0, 0.5},
    {"2.0 s moderate", 2, 0, 50.0, 4.0},          {"2.0 s moderate, frames close", 2, 0, 50.0, 0.5},
    {"1.5 s moderate, base 8", 1, 1, 50.0, 2.0},  {"1.0 s low", 0, 0, 20.0, 4.0},
    {"1.0 s low, frames close", 0, 0, 20.0, 0.5},
};
inline constexpr std::uint32_t kNoiseSeeds[] = {1, 2, 3};
inline constexpr std::initializer_list<int> kNoiseFrames{6, 5, 4, 6};

inline SignalOptions OptionsFor(const NoiseCase& c, std::uint32_t seed)
{
    SignalOptions o;
    o.PulseWidthMode = c.mode;
    o.NoiseSigma = c.noise;
    o.DriftAmplitude = 300.0;
    o.AmplitudeJitter = 0.1;
    o.FrameGapSlots = c.gapSlots;
    o.Seed = seed;
    return o;
}

// A type 6 frame (inclination in slots 1-3, azimuth 4-6, dip 7-9, Gt, Mt and
// voltage 2 each) with one fault, at pulse width 1.5 s.
struct MangledFrame {
    const char* what;
    int performance;
    void (*mangle)(FramePlan&);
    int dropped; // position of the value that is lost, -1 none
    int marked;  // position among the reported values that carries the pulse-error mark
};
inline const MangledFrame kMangledFrames[] = {
    {"missing pulse", 0, [](FramePlan& p) { p.Slots[5].clear(); }, 1, 1},
    {"missing first digit", 0, [](FramePlan& p) { p.Slots[7].clear(); }, 2, 2},
    {"extra weaker pulse", 0, [](FramePlan& p) { p.Slots[3].push_back(SlotPulse{10.0, 0.6}); }, -1, 0},
    {"digit beyond base 8", 1, [](FramePlan& p) { p.Slots[4][0].Digit = 9.0; }, 1, 1},
};

// Queues the mangled frame and a clean one after it (the mark must not leak
// into it); returns the values a decoder should report.
inline std::vector<DecodedParam> QueueMangled(SignalGenerator& gen, const MangledFrame& c)
{
    FramePlan plan = gen.PlanFrame(6, kSurvey);
    std::vector<DecodedParam> expected = plan.Expected;
    c.mangle(plan);
    gen.QueueFrame(plan);
    if (c.dropped >= 0)
        expected.erase(expected.begin() + c.dropped);
    const auto next = QueueFrames(gen, {6});
    expected.insert(expected.end(), next.begin(), next.end());
    return expected;
}

} // namespace decodecases
