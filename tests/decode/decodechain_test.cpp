#include "decode/decodemath.h"
#include "decode/decodestep.h"
#include "decode/pulsedetector.h"
#include "decode/pwmdecode.h"
#include "sim/signalgenerator.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

struct Value {
    DecodedParam param;
    int pulseError;
};

// Signal through detector and decoder block by block; each reported value takes
// the pulse-error mark with it, as the decoded-data pane does.
std::vector<Value> Decode(const std::vector<float>& samples, const DecodeSettings& settings,
                          const SequenceTables& tables, DetectorPath path)
{
    CPulseDetector detector;
    detector.m_dLevel = 181.0;
    pwmDecode decoder(settings, tables);
    std::vector<Value> values;
    for (std::size_t i = 0; i + 10 <= samples.size(); i += 10) {
        const auto step = RunDecodeStep(detector, decoder, settings, tables, path, samples.data() + i, 10);
        if (step.Ready) {
            values.push_back({step.Value, decoder.m_bPulseError});
            decoder.m_bPulseError = 0;
        }
    }
    return values;
}

void ExpectExact(const std::vector<Value>& got, const std::vector<DecodedParam>& expected, const char* what)
{
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].param.ParamId, expected[i].ParamId) << what << " value " << i;
        EXPECT_EQ(got[i].param.Value, expected[i].Value) << what << " value " << i;
        EXPECT_EQ(got[i].param.Resolution, expected[i].Resolution) << what << " value " << i;
        EXPECT_EQ(got[i].pulseError, 0) << what << " value " << i;
    }
}

const std::vector<float> kSurvey{10.5f, 200.25f, 60.0f, 1.0f, 0.5f, 24.0f}; // type 6
const std::vector<float> kToolfaces{0.0f, 45.0f, 90.0f, 180.0f, 270.0f, 359.0f, 12.0f, 100.0f};

DecodeSettings Settings(int mode, int performance = 0)
{
    DecodeSettings s = DefaultDecodeSettings();
    s.PulseWidth = mode;
    s.Performance = performance;
    return s;
}

} // namespace

TEST(DecodeChain, GeneratedSignalsDecodeToTheEncodedValues)
{
    // Moderate noise: 5 % of the pulse height, with drift and 10 % height jitter; low: 2 %.
    const struct {
        const char* what;
        int mode;
        int performance;
        double noise;
        double gapSlots;
    } cases[] = {
        {"1.5 s moderate", 1, 0, 50.0, 4.0},          {"1.5 s moderate, frames close", 1, 0, 50.0, 0.5},
        {"2.0 s moderate", 2, 0, 50.0, 4.0},          {"2.0 s moderate, frames close", 2, 0, 50.0, 0.5},
        {"1.5 s moderate, base 8", 1, 1, 50.0, 2.0},  {"1.0 s low", 0, 0, 20.0, 4.0},
        {"1.0 s low, frames close", 0, 0, 20.0, 0.5},
    };
    const SequenceTables tables = DefaultSequenceTables();
    for (const auto& c : cases) {
        for (std::uint32_t seed : {1u, 2u, 3u}) {
            SignalOptions o;
            o.PulseWidthMode = c.mode;
            o.NoiseSigma = c.noise;
            o.DriftAmplitude = 300.0;
            o.AmplitudeJitter = 0.1;
            o.FrameGapSlots = c.gapSlots;
            o.Seed = seed;
            const DecodeSettings settings = Settings(c.mode, c.performance);
            SignalGenerator gen(o, settings, tables);
            std::vector<DecodedParam> expected;
            for (int type : {6, 5, 4, 6}) {
                const FramePlan plan = gen.PlanFrame(type, type == 6 ? kSurvey : kToolfaces);
                gen.QueueFrame(plan);
                expected.insert(expected.end(), plan.Expected.begin(), plan.Expected.end());
            }
            ExpectExact(Decode(gen.GenerateAll(1000), settings, tables, DetectorPath::AdaptiveThreshold),
                        expected, c.what);
        }
    }
}

TEST(DecodeChain, PulseTestPathDecodesRawSamples)
{
    SignalOptions o;
    o.Baseline = 0.0;
    o.Amplitude = 600.0;
    o.NoiseSigma = 10.0;
    const DecodeSettings settings = Settings(1);
    const SequenceTables tables = DefaultSequenceTables();
    SignalGenerator gen(o, settings, tables);
    std::vector<DecodedParam> expected;
    for (int type : {6, 4}) {
        const FramePlan plan = gen.PlanFrame(type, type == 6 ? kSurvey : kToolfaces);
        gen.QueueFrame(plan);
        expected.insert(expected.end(), plan.Expected.begin(), plan.Expected.end());
    }
    ExpectExact(Decode(gen.GenerateAll(1000), settings, tables, DetectorPath::FixedThreshold), expected,
                "pulse test");
}

TEST(DecodeChain, MarkedToolfaceComesAsMagnetic)
{
    const DecodeSettings settings = Settings(1);
    const SequenceTables tables = DefaultSequenceTables();
    SignalGenerator gen(SignalOptions{}, settings, tables);
    // Toolface digits 5 then 12: the top bit is the magnetic mark.
    gen.QueueFrame(gen.PlanDigits(4, std::vector<int>{5, 12, 5, 4, 0, 0, 0, 0, 0, 0, 0, 0}));
    const auto values = Decode(gen.GenerateAll(1000), settings, tables, DetectorPath::AdaptiveThreshold);
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[0].param.ParamId, 8);
    EXPECT_EQ(values[0].param.Value, 194.0625f);
    EXPECT_EQ(values[1].param.ParamId, 7);
    EXPECT_EQ(values[1].param.Value, 194.0625f);
}

TEST(DecodeChain, MangledFramesGiveMarkedOrDroppedValues)
{
    // Type 6 carries inclination (slots 1-3), azimuth (4-6), dip (7-9), Gt, Mt, voltage (2 each).
    const struct {
        const char* what;
        int performance;
        void (*mangle)(FramePlan&);
        int dropped; // position of the value that is lost, -1 none
        int marked;  // position (among the reported values) that carries the mark
    } cases[] = {
        {"missing pulse", 0, [](FramePlan& p) { p.Slots[5].clear(); }, 1, 1},
        {"missing first digit", 0, [](FramePlan& p) { p.Slots[7].clear(); }, 2, 2},
        {"extra weaker pulse", 0,
         [](FramePlan& p) {
             p.Slots[3].push_back(SlotPulse{10.0, 0.6});
         },
         -1, 0},
        {"digit beyond base 8", 1, [](FramePlan& p) { p.Slots[4][0].Digit = 9.0; }, 1, 1},
    };
    const SequenceTables tables = DefaultSequenceTables();
    for (const auto& c : cases) {
        SignalOptions o;
        o.NoiseSigma = 20.0;
        const DecodeSettings settings = Settings(1, c.performance);
        SignalGenerator gen(o, settings, tables);
        FramePlan plan = gen.PlanFrame(6, kSurvey);
        std::vector<DecodedParam> expected = plan.Expected;
        c.mangle(plan);
        gen.QueueFrame(plan);
        if (c.dropped >= 0)
            expected.erase(expected.begin() + c.dropped);
        const auto got = Decode(gen.GenerateAll(1000), settings, tables, DetectorPath::AdaptiveThreshold);
        ASSERT_EQ(got.size(), expected.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].param.ParamId, expected[i].ParamId) << c.what << " value " << i;
            EXPECT_EQ(got[i].param.Value, expected[i].Value) << c.what << " value " << i;
            EXPECT_EQ(got[i].pulseError, static_cast<int>(i) == c.marked ? 1 : 0) << c.what << " value " << i;
        }
    }
}

TEST(DecodeChain, InvalidPulseWidthModeIsRefused)
{
    const SequenceTables tables = DefaultSequenceTables();
    CPulseDetector detector;
    pwmDecode decoder(Settings(2), tables);
    DecodeSettings bad = Settings(2);
    bad.PulseWidth = 7;
    std::vector<float> block(10, 8000.0f);
    RunDecodeStep(detector, decoder, bad, tables, DetectorPath::AdaptiveThreshold, block.data(), 10);
    EXPECT_EQ(detector.m_dPulseWidth, 15.0);
    EXPECT_EQ(decoder.m_nPulseWidthMode, 2);
    EXPECT_EQ(PulseWidthSamples(7), 0);
}
