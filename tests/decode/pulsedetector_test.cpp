#include "decode/decodemath.h"
#include "decode/pulsedetector.h"
#include "sim/signalgenerator.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <tuple>
#include <vector>

namespace
{

// Window positions count from an absolute sample number the full window ahead of the signal.
constexpr double kOrigin = CPulseDetector::kWindowSize;

using Report = DetectorResult;

enum class Path { Fixed, Adaptive };

// Feeds the samples block by block; returns every block's result.
std::vector<Report> Feed(CPulseDetector& detector, const std::vector<float>& samples, Path path)
{
    std::vector<Report> reports;
    for (std::size_t i = 0; i + 10 <= samples.size(); i += 10)
        reports.push_back(path == Path::Fixed ? detector.AddSamplesFixedThreshold(0, samples.data() + i, 10)
                                              : detector.AddSamplesAdaptiveThreshold(0, samples.data() + i, 10));
    return reports;
}

std::vector<Report> Pulses(const std::vector<Report>& reports)
{
    std::vector<Report> out;
    for (const auto& r : reports)
        if (r.IsPulse())
            out.push_back(r);
    return out;
}

int CountResult(const std::vector<Report>& reports, PulseResult code)
{
    int n = 0;
    for (const auto& r : reports)
        n += r.Code == code;
    return n;
}

// Pulse-test signal: pulses from a zero baseline well above the 181 kPa level.
SignalOptions FixedOptions(int mode)
{
    SignalOptions o;
    o.PulseWidthMode = mode;
    o.Baseline = 0.0;
    o.Amplitude = 600.0;
    return o;
}

CPulseDetector Detector(int mode, const SequenceTables& tables = DefaultSequenceTables())
{
    CPulseDetector d;
    d.SetPulseWidth(static_cast<unsigned>(PulseWidthSamples(mode)));
    d.SetFrameLengths(tables);
    d.m_dLevel = 181.0;
    return d;
}

} // namespace

TEST(DecodeMath, RoundToIntTiesToEvenAndTotal)
{
    const struct {
        double in;
        int out;
    } cases[] = {
        {0.5, 0},    {1.5, 2},  {2.5, 2},    {-0.5, 0},        {-1.5, -2},
        {1.4999, 1}, {2.51, 3}, {-2.51, -3}, {1e300, INT_MAX}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundToInt(c.in), c.out) << c.in;
    EXPECT_EQ(TruncToInt(-2.9), -2);
    EXPECT_EQ(TruncToInt(-1e300), INT_MIN);
}

TEST(PulseDetector, AdaptivePathFiltersWithTheLowPassAndClipsBelowZero)
{
    CPulseDetector d;
    std::vector<float> impulse(100, 0.0f);
    impulse[0] = 1000.0f;
    Feed(d, impulse, Path::Adaptive);
    // Output k of a unit impulse is tap k; negative taps come out as 0.
    const float* out = d.m_window.data() + CPulseDetector::kWindowSize - 100;
    EXPECT_NEAR(out[33], 99.9552093378, 1e-4);
    EXPECT_NEAR(out[32], 98.11431639276, 1e-4);
    EXPECT_NEAR(out[34], 98.11431639276, 1e-4);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[66], 0.0f);
    EXPECT_NEAR(out[3], 0.0, 1e-9);
    EXPECT_EQ(out[67], 0.0f);
    EXPECT_EQ(d.m_nSampleBase, 100);
    EXPECT_EQ(d.m_nSampleClock, 100);
}

TEST(PulseDetector, FilteredWindowDoesNotDependOnTheBlockSize)
{
    // Twenty thousand samples, past the point where the filter's inputs and the
    // window move back in their buffers: in blocks of ten, and of 1 to 25.
    SignalOptions o;
    o.NoiseSigma = 50.0;
    o.DriftAmplitude = 300.0;
    SignalGenerator gen(o, DefaultDecodeSettings(), DefaultSequenceTables());
    std::vector<float> samples(20000);
    gen.Generate(samples.data(), static_cast<int>(samples.size()));
    CPulseDetector tens;
    CPulseDetector mixed;
    std::size_t done = 0;
    for (int n = 1; done < samples.size(); n = n % 25 + 1) {
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(n), samples.size() - done);
        mixed.AddSamplesAdaptiveThreshold(0, samples.data() + done, static_cast<int>(count));
        done += count;
    }
    Feed(tens, samples, Path::Adaptive);
    EXPECT_TRUE(std::ranges::equal(tens.m_window.View(), mixed.m_window.View()));
    EXPECT_EQ(tens.m_nSampleBase, mixed.m_nSampleBase);
}

TEST(PulseDetector, RefusesAPulseWidthThatCannotFit)
{
    CPulseDetector d;
    EXPECT_FALSE(d.SetPulseWidth(0));
    EXPECT_FALSE(d.SetPulseWidth(2000));
    EXPECT_EQ(d.m_dPulseWidth, 15.0);
    EXPECT_TRUE(d.SetPulseWidth(20));
    EXPECT_EQ(d.m_dPulseWidth, 20.0);
}

TEST(PulseDetector, HeadOfThreeClosePulsesSynchronisesOnTheFourth)
{
    for (Path path : {Path::Fixed, Path::Adaptive}) {
        SignalOptions o = path == Path::Fixed ? FixedOptions(1) : SignalOptions{};
        SignalGenerator gen(o, DefaultDecodeSettings(), DefaultSequenceTables());
        gen.QueueFrame(gen.PlanDigits(4, std::vector<int>{}));
        CPulseDetector d = Detector(1);
        const auto samples = gen.GenerateAll(300);
        std::vector<Report> reports;
        for (std::size_t i = 0; i + 10 <= samples.size() && d.m_nSyncState != 1; i += 10)
            reports = Feed(d,
                           std::vector<float>(samples.begin() + static_cast<long>(i),
                                              samples.begin() + static_cast<long>(i) + 10),
                           path);
        ASSERT_EQ(CountResult(reports, PulseResult::HeadFound), 1);
        EXPECT_EQ(d.m_nPulseIndex, 0);
        EXPECT_EQ(d.m_pulses.size(), 3u);
        // Slot starts one pulse width after the third head pulse; the filter delays by 33 samples.
        // The fixed path resumes one width after a pulse, inside the next head pulse, so its centres run
        // late.
        const double delay = path == Path::Adaptive ? 33.0 : 0.0;
        EXPECT_NEAR(d.m_dSlotStart - delay - kOrigin, o.LeadSamples + 5 * 15, 2.0);
    }
}

TEST(PulseDetector, FrameIdDigitNamesTypeAndLength)
{
    // PW 10: an interval of 1.0 s is type 2 (14 pulses); 3.5 s is type 7, which has no layout.
    const struct {
        int type;
        float interval;
        int length;
    } cases[] = {{2, 1.0f, 14}, {4, 2.0f, 13}, {6, 3.0f, 16}, {7, 3.5f, 0}};
    for (const auto& c : cases) {
        SignalGenerator gen(FixedOptions(0), DefaultDecodeSettings(), DefaultSequenceTables());
        gen.QueueFrame(gen.PlanDigits(c.type, std::vector<int>{3, 3, 3}));
        CPulseDetector d = Detector(0);
        const auto reports = Feed(d, gen.GenerateAll(0), Path::Fixed);
        const auto pulses = Pulses(reports);
        ASSERT_FALSE(pulses.empty()) << c.type;
        EXPECT_EQ(pulses[0].PulseIndex, 1);
        EXPECT_NEAR(pulses[0].Interval, c.interval, 0.051);
        EXPECT_EQ(d.m_nFrameType, c.type);
        if (c.length == 0) {
            // The call after the frame-id pulse ends the frame.
            EXPECT_EQ(pulses.size(), 1u);
            EXPECT_EQ(CountResult(reports, PulseResult::FrameEnd), 1);
        } else {
            EXPECT_EQ(d.m_nFrameLength, c.length);
        }
    }
}

TEST(PulseDetector, ReportsEachSlotPositionWithItsIndex)
{
    for (int mode : {0, 1, 2}) {
        SignalOptions o;
        o.PulseWidthMode = mode;
        o.NoiseSigma = 20.0;
        SignalGenerator gen(o, DefaultDecodeSettings(), DefaultSequenceTables());
        const std::vector<int> digits{0, 15, 0, 7, 15, 1, 8, 2, 9, 3, 10, 4};
        gen.QueueFrame(gen.PlanDigits(4, digits)); // type 4: 13 pulses
        CPulseDetector d = Detector(mode);
        const auto reports = Feed(d, gen.GenerateAll(4000), Path::Adaptive);
        const auto pulses = Pulses(reports);
        ASSERT_EQ(pulses.size(), digits.size() + 1) << mode;
        const double step = PulseWidthSamples(mode) / 20.0; // seconds per digit
        for (std::size_t i = 0; i < digits.size(); ++i) {
            EXPECT_EQ(pulses[i + 1].PulseIndex, static_cast<int>(i) + 2);
            EXPECT_NEAR(pulses[i + 1].Interval, digits[i] * step, 0.45 * step) << mode << " slot " << i;
        }
        // The last pulse went out after two silent slots; the next search ends the frame.
        EXPECT_EQ(CountResult(reports, PulseResult::FrameEnd), 1);
        EXPECT_EQ(d.m_nSyncState, 0);
    }
}

TEST(PulseDetector, MendsASlotWithTwoPulsesByKeepingTheStronger)
{
    // The weaker pulse before or after the real one in the same slot.
    for (double extraDigit : {0.0, 12.0}) {
        SignalGenerator gen(SignalOptions{}, DefaultDecodeSettings(), DefaultSequenceTables());
        const std::vector<int> digits{4, 4, 6, 6, 4, 4, 6, 6, 4, 4, 6, 6};
        FramePlan plan = gen.PlanDigits(4, digits);
        plan.Slots[3].push_back(SlotPulse{extraDigit, 0.6});
        gen.QueueFrame(plan);
        CPulseDetector d = Detector(1);
        int errors = 0;
        std::vector<Report> reports;
        const auto samples = gen.GenerateAll(4000);
        for (std::size_t i = 0; i + 10 <= samples.size(); i += 10) {
            reports.push_back(d.AddSamplesAdaptiveThreshold(0, samples.data() + i, 10));
            if (reports.back().Code == PulseResult::PulseRemoved) {
                EXPECT_EQ(d.m_nStatus, -2);
                errors += d.m_bPulseError;
                d.m_bPulseError = 0;
            }
        }
        EXPECT_EQ(CountResult(reports, PulseResult::PulseRemoved), 1) << extraDigit;
        EXPECT_EQ(errors, 1);
        const auto pulses = Pulses(reports);
        ASSERT_EQ(pulses.size(), digits.size() + 1);
        EXPECT_NEAR(pulses[3].Interval, digits[2] * 0.75, 0.3) << extraDigit;
    }
}

TEST(PulseDetector, EmptySlotIsCountedAndTwoLoseTheFrame)
{
    const std::vector<int> digits{4, 4, 6, 6, 4, 4, 6, 6, 4, 4, 6, 6};
    // One empty slot: the pulse after it carries an index one higher.
    {
        SignalGenerator gen(SignalOptions{}, DefaultDecodeSettings(), DefaultSequenceTables());
        FramePlan plan = gen.PlanDigits(4, digits);
        plan.Slots[5].clear();
        gen.QueueFrame(plan);
        CPulseDetector d = Detector(1);
        const auto pulses = Pulses(Feed(d, gen.GenerateAll(4000), Path::Adaptive));
        std::vector<int> indices;
        for (const auto& p : pulses)
            indices.push_back(p.PulseIndex);
        EXPECT_EQ(indices, (std::vector<int>{1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13}));
    }
    // Two empty slots in a row: synchronisation lost.
    {
        SignalGenerator gen(SignalOptions{}, DefaultDecodeSettings(), DefaultSequenceTables());
        FramePlan plan = gen.PlanDigits(4, digits);
        plan.Slots[5].clear();
        plan.Slots[6].clear();
        gen.QueueFrame(plan);
        CPulseDetector d = Detector(1);
        const auto reports = Feed(d, gen.GenerateAll(4000), Path::Adaptive);
        // The pulse before the gap goes out on its own once the gap is too long for a frame.
        EXPECT_EQ(Pulses(reports).size(), 5u);
        EXPECT_GE(CountResult(reports, PulseResult::SyncLost), 1);
        EXPECT_EQ(CountResult(reports, PulseResult::FrameEnd), 0);
    }
}

TEST(PulseDetector, LastPulseOfAnUnfinishedFrameGoesOutAndTheFrameIsLost)
{
    SignalGenerator gen(SignalOptions{}, DefaultDecodeSettings(), DefaultSequenceTables());
    FramePlan plan = gen.PlanDigits(4, std::vector<int>{4, 4, 6, 6, 4, 4, 6, 6, 4, 4, 6, 6});
    plan.Slots.pop_back(); // the frame stops one pulse short
    gen.QueueFrame(plan);
    CPulseDetector d = Detector(1);
    const auto reports = Feed(d, gen.GenerateAll(4000), Path::Adaptive);
    const auto pulses = Pulses(reports);
    ASSERT_EQ(pulses.size(), 12u);
    EXPECT_EQ(pulses.back().PulseIndex, 12);
    EXPECT_EQ(CountResult(reports, PulseResult::SyncLost), 1);
    EXPECT_EQ(CountResult(reports, PulseResult::FrameEnd), 0);
}

TEST(PulseDetector, ResetNeedsANewHead)
{
    SignalGenerator gen(SignalOptions{}, DefaultDecodeSettings(), DefaultSequenceTables());
    const std::vector<int> digits{4, 4, 6, 6, 4, 4, 6, 6, 4, 4, 6, 6};
    gen.QueueFrame(gen.PlanDigits(4, digits));
    gen.QueueFrame(gen.PlanDigits(4, digits));
    auto samples = gen.GenerateAll(4000);
    CPulseDetector d = Detector(1);
    // Reset in the middle of the first frame: its remaining pulses report nothing.
    const std::size_t cut = static_cast<std::size_t>(SignalOptions{}.LeadSamples) + 1200;
    const std::vector<float> first(samples.begin(), samples.begin() + static_cast<long>(cut));
    const std::vector<float> rest(samples.begin() + static_cast<long>(cut), samples.end());
    const auto before = Pulses(Feed(d, first, Path::Adaptive));
    d.ResetWave();
    EXPECT_EQ(d.m_nSyncState, -1);
    EXPECT_TRUE(d.m_pulses.empty());
    EXPECT_EQ(d.m_window[100], CPulseDetector::kEmptySample);
    EXPECT_EQ(d.m_shape[4000], CPulseDetector::kEmptySample);
    const auto reports = Feed(d, rest, Path::Adaptive);
    const auto after = Pulses(reports);
    EXPECT_EQ(before.size() + after.size(), digits.size() + 1 + before.size());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front().PulseIndex, 1);
    EXPECT_EQ(CountResult(reports, PulseResult::HeadFound), 1);
}

TEST(PulseDetector, StickSlipMeasuresPulseSpacing)
{
    // Spacing in pulse widths -> time: RoundToInt(2 * (D - 1) - 4) * 0.2; too long beyond 17 widths.
    const struct {
        double spacing;
        PulseResult code;
        float time;
    } cases[] = {{5.0, PulseResult::Pulse, 0.8f},
                 {10.0, PulseResult::Pulse, 2.8f},
                 {3.0, PulseResult::Pulse, 0.0f},
                 {2.4, PulseResult::StickSlipTooShort, 0.0f},
                 {20.0, PulseResult::StickSlipTooLong, 0.0f}};
    for (const auto& c : cases) {
        SignalGenerator gen(FixedOptions(1), DefaultDecodeSettings(), DefaultSequenceTables());
        for (int k = 0; k < 6; ++k)
            gen.QueuePulseAt(400.0 + k * c.spacing * 15.0);
        const auto samples = gen.GenerateAll(600);
        // Arming after the third pulse is listed: the next block discards it.
        const auto cut = static_cast<long>(400.0 + 2.5 * c.spacing * 15.0) / 10 * 10;
        CPulseDetector d = Detector(1);
        d.m_bStickSlipDecode = 1;
        auto reports = Feed(d, std::vector<float>(samples.begin(), samples.begin() + cut), Path::Fixed);
        ASSERT_EQ(d.m_pulses.size(), 1u);
        d.m_bStickSlipArmed = 1;
        const auto later = Feed(d, std::vector<float>(samples.begin() + cut, samples.end()), Path::Fixed);
        EXPECT_EQ(later.front().Code, PulseResult::Nothing);
        EXPECT_EQ(d.m_bStickSlipArmed, 0);
        reports.insert(reports.end(), later.begin(), later.end());
        std::vector<Report> measured;
        for (const auto& r : reports)
            if (r.Code != PulseResult::Nothing)
                measured.push_back(r);
        // Pairs (1,2), (2,3), then (4,5), (5,6).
        ASSERT_EQ(measured.size(), 4u) << c.spacing;
        for (const Report& m : measured) {
            EXPECT_EQ(m.Code, c.code) << c.spacing;
            EXPECT_NEAR(m.Interval, c.time, 1e-6) << c.spacing;
        }
    }
}

TEST(PulseDetector, NoiseAndDriftAloneGiveNoHeadAndNoPulse)
{
    // Noise up to the moderate noise of the decoding tests (5 % of the pulse
    // height), on a baseline drifting by 300 kPa over ten minutes or one.
    for (double noise : {5.0, 20.0, 50.0}) {
        for (double driftPeriod : {6000.0, 600.0}) {
            SignalOptions o;
            o.NoiseSigma = noise;
            o.DriftAmplitude = 300.0;
            o.DriftPeriod = driftPeriod;
            o.Seed = 11;
            SignalGenerator gen(o, DefaultDecodeSettings(), DefaultSequenceTables());
            std::vector<float> samples(72000); // two hours
            gen.Generate(samples.data(), static_cast<int>(samples.size()));
            CPulseDetector d = Detector(1);
            const auto reports = Feed(d, samples, Path::Adaptive);
            EXPECT_EQ(CountResult(reports, PulseResult::HeadFound), 0) << noise << " " << driftPeriod;
            EXPECT_TRUE(Pulses(reports).empty()) << noise << " " << driftPeriod;
            EXPECT_NE(d.m_nSyncState, 1) << noise << " " << driftPeriod;
        }
    }
}

TEST(PulseDetector, FailureCacheChangesNothing)
{
    // A long mixed trace (frames, mangled frames, silence, stray pulses) through
    // a detector that remembers failed candidates and one that searches every
    // candidate afresh, with a reset and a change of pulse width on the way:
    // block by block the same result, state and pulse shape.
    constexpr std::size_t kBlocks = 40000;
    const std::vector<float> samples = MixedTrace(kBlocks * 10, 3);
    CPulseDetector cached = Detector(1);
    CPulseDetector fresh = Detector(1);
    fresh.UseFailureCache(false);
    auto state = [](const CPulseDetector& d) {
        return std::tuple(d.m_nSearchPos, d.m_nLastPeak, d.m_nSyncState, d.m_nPulseIndex, d.m_nFrameType,
                          d.m_nBaseRef, d.m_nAmpRef, d.m_nRefClock, d.m_dAdaptiveThreshold, d.m_dSlotStart,
                          d.m_pulses, d.m_peaks);
    };
    int pulses = 0;
    for (std::size_t b = 0; b < kBlocks; ++b) {
        if (b == 18000) {
            cached.ResetWave();
            fresh.ResetWave();
        }
        const unsigned width = b >= 24000 && b < 26000 ? 20 : 15;
        cached.SetPulseWidth(width);
        fresh.SetPulseWidth(width);
        const Report a = cached.AddSamplesAdaptiveThreshold(0, samples.data() + b * 10, 10);
        const Report f = fresh.AddSamplesAdaptiveThreshold(0, samples.data() + b * 10, 10);
        ASSERT_EQ(a.Code, f.Code) << "block " << b;
        ASSERT_EQ(a.PulseIndex, f.PulseIndex) << "block " << b;
        ASSERT_EQ(a.Interval, f.Interval) << "block " << b;
        ASSERT_EQ(state(cached), state(fresh)) << "block " << b;
        ASSERT_TRUE(std::ranges::equal(cached.m_shape.View(), fresh.m_shape.View())) << "block " << b;
        pulses += a.IsPulse();
    }
    EXPECT_GT(pulses, 1000); // the trace decoded, it did not merely stay silent
}
