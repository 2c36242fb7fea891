/*
 * Runs generated pressure signals through the pulse detector and the PWM decoder and checks the
 * decoded values against the values the generator encoded. Decode cuts the samples into blocks of
 * ten, passes each block to RunDecodeStep, and collects every ready value together with the
 * decoder's pulse-error mark. ExpectValues then compares codes, values, resolutions and marks one
 * by one. The cases cover noisy signals, the fixed-threshold pulse-test path, the magnetic
 * toolface mark, mangled frames, and a pulse-width mode the step refuses.
 */
#include "decode/decodemath.h"
#include "decode/decodestep.h"
#include "decode/pulsedetector.h"
#include "decode/pwmdecode.h"
#include "signal_cases.h"

#include <gtest/gtest.h>
#include <vector>

using namespace decodecases;

namespace
{

// A decoded value paired with the decoder's pulse-error mark as it stood when the value became
// ready.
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
    // Only whole blocks are decoded, so a tail shorter than ten samples is dropped: 1005 samples
    // give 100 blocks, and the last five samples are never seen.
    for (std::size_t i = 0; i + 10 <= samples.size(); i += 10) {
        const auto step = RunDecodeStep(detector, decoder, settings, tables, path, samples.data() + i, 10);
        if (step.Ready) {
            values.push_back({step.Value, decoder.m_bPulseError});
            // The mark is cleared after each value so that it sticks to one value only, as the
            // decoded-data pane clears it when it takes a value.
            decoder.m_bPulseError = 0;
        }
    }
    return values;
}

// Every expected value, in order; the value at markedAt (and no other) carries the mark.
void ExpectValues(const std::vector<Value>& got, const std::vector<DecodedParam>& expected, int markedAt,
                  const char* what)
{
    // ASSERT stops here on a count mismatch, so the loop below never indexes past either vector.
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].param.ParamId, expected[i].ParamId) << what << " value " << i;
        EXPECT_EQ(got[i].param.Value, expected[i].Value) << what << " value " << i;
        EXPECT_EQ(got[i].param.Resolution, expected[i].Resolution) << what << " value " << i;
        // A markedAt of -1 matches no index, so every value must then come without the mark.
        EXPECT_EQ(got[i].pulseError, static_cast<int>(i) == markedAt ? 1 : 0) << what << " value " << i;
    }
}

} // namespace

TEST(DecodeChain, GeneratedSignalsDecodeToTheEncodedValues)
{
    const SequenceTables tables = DefaultSequenceTables();
    for (const NoiseCase& c : kNoiseCases) {
        for (std::uint32_t seed : kNoiseSeeds) {
            const DecodeSettings settings = SettingsFor(c.mode, c.performance);
            SignalGenerator gen(OptionsFor(c, seed), settings, tables);
            const auto expected = QueueFrames(gen, kNoiseFrames);
            ExpectValues(Decode(gen.GenerateAll(1000), settings, tables, DetectorPath::AdaptiveThreshold), expected,
                         -1, c.what);
        }
    }
}

TEST(DecodeChain, PulseTestPathDecodesRawSamples)
{
    SignalOptions o;
    o.Baseline = 0.0;
    o.Amplitude = 600.0;
    o.NoiseSigma = 10.0;
    const DecodeSettings settings = SettingsFor(1);
    const SequenceTables tables = DefaultSequenceTables();
    SignalGenerator gen(o, settings, tables);
    // Frames of types 6 and 4, decoded on the fixed-threshold path, which takes the raw samples as
    // they are.
    const auto expected = QueueFrames(gen, {6, 4});
    ExpectValues(Decode(gen.GenerateAll(1000), settings, tables, DetectorPath::FixedThreshold), expected, -1,
                 "pulse test");
}

TEST(DecodeChain, MarkedToolfaceComesAsMagnetic)
{
    const DecodeSettings settings = SettingsFor(1);
    const SequenceTables tables = DefaultSequenceTables();
    SignalGenerator gen(SignalOptions{}, settings, tables);
    // Toolface digits 5 then 12: the top bit is the magnetic mark.
    gen.QueueFrame(gen.PlanDigits(4, std::vector<int>{5, 12, 5, 4, 0, 0, 0, 0, 0, 0, 0, 0}));
    const auto values = Decode(gen.GenerateAll(1000), settings, tables, DetectorPath::AdaptiveThreshold);
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[0].param.ParamId, 8);
    // The digit sequence yields the same value under code 8 and then under code 7.
    EXPECT_EQ(values[0].param.Value, 194.0625f);
    EXPECT_EQ(values[1].param.ParamId, 7);
    EXPECT_EQ(values[1].param.Value, 194.0625f);
}

TEST(DecodeChain, MangledFramesGiveMarkedOrDroppedValues)
{
    const SequenceTables tables = DefaultSequenceTables();
    for (const MangledFrame& c : kMangledFrames) {
        SignalOptions o;
        o.NoiseSigma = 20.0;
        const DecodeSettings settings = SettingsFor(1, c.performance);
        SignalGenerator gen(o, settings, tables);
        const auto expected = QueueMangled(gen, c);
        ExpectValues(Decode(gen.GenerateAll(1000), settings, tables, DetectorPath::AdaptiveThreshold), expected,
                     c.marked, c.what);
    }
}

// The decoder is built with valid settings of mode 2, and only the settings passed to the step
// carry the unknown width 7.
TEST(DecodeChain, InvalidPulseWidthModeIsRefused)
{
    const SequenceTables tables = DefaultSequenceTables();
    CPulseDetector detector;
    pwmDecode decoder(SettingsFor(2), tables);
    DecodeSettings bad = SettingsFor(2);
    bad.PulseWidth = 7;
    std::vector<float> block(10, 8000.0f);
    RunDecodeStep(detector, decoder, bad, tables, DetectorPath::AdaptiveThreshold, block.data(), 10);
    // After the refused step, the detector's pulse width and the decoder's mode are still 15.0 and
    // 2, and width 7 maps to 0 samples.
    EXPECT_EQ(detector.m_dPulseWidth, 15.0);
    EXPECT_EQ(decoder.m_nPulseWidthMode, 2);
    EXPECT_EQ(PulseWidthSamples(7), 0);
}
