/*
 * Turns chosen values or digits into frame plans, lays plans out as timed pulses on a queue sorted
 * by centre, and renders that queue sample by sample into a pressure signal. PlanFrame or
 * PlanDigits builds the slots. QueueFrame, QueueSilence and QueuePulseAt move m_dCursor, where the
 * queued signal ends. Generate then renders from m_nSample on and drops pulses it has passed. One
 * mt19937 seeded from the options supplies the drift phase, jitter and noise, so the same seed and
 * the same order of calls give the same samples.
 */
#include "sim/signalgenerator.h"

#include "decode/decodemath.h"
#include "decode/pwmdecode.h"

#include <algorithm>
#include <cmath>
#include <numbers>

SignalGenerator::SignalGenerator(const SignalOptions& options, const DecodeSettings& settings,
                                   const SequenceTables& tables)
    : m_options(options), m_settings(settings), m_tables(tables), m_random(options.Seed)
{
    m_nPulseWidth = PulseWidthSamples(options.PulseWidthMode);
    // PulseShape divides by the width, so a zero width from PulseWidthSamples is replaced by 15
    // samples.
    if (m_nPulseWidth == 0)
        m_nPulseWidth = 15;
    m_settings.PulseWidth = options.PulseWidthMode;
    m_dCursor = options.LeadSamples;
    // This takes the engine's first draw, so every later jitter and noise value depends on it
    // being drawn here.
    m_dDriftPhase = 2.0 * std::numbers::pi * NextUniform();
}

FramePlan SignalGenerator::PlanFrame(int frameType, std::span<const float> values) const
{
    FramePlan plan;
    plan.Slots.push_back({SlotPulse{static_cast<double>(frameType)}});
    FrameLayout items{};
    const int count = pwmDecode::FrameLayoutOf(frameType, m_tables, items);
    const int base = pwmDecode::DigitBase(m_settings.Performance);
    pwmDecode decoder; // rebuilds the expected values exactly as decoding will
    std::size_t next = 0;
    for (int i = 0; i < count; ++i) {
        const FrameItem& item = items[static_cast<std::size_t>(i)];
        // A skipped item consumes no value from the list.
        if (item.Digits <= 0 || item.Repeat <= 0)
            continue;
        for (int rep = 0; rep < item.Repeat; ++rep) {
            // Values that run out encode as 0, while next still advances so each repeat stays
            // paired with its own position.
            const double v = next < values.size() ? values[next] : 0.0;
            ++next;
            double min = 0.0;
            double max = 0.0;
            // The scale is capped at four digits: base 4 with 3 digits gives 64 steps.
            const double full = std::pow(static_cast<double>(base), std::min(item.Digits, 4));
            double n = 0.0;
            if (pwmDecode::ParameterRange(item.Code, min, max)) {
                // Code 7 spans its range with half the digit values; the top bit marks the kind.
                const double steps = item.Code == 7 ? full / 2.0 : full;
                const double lowest = item.Code == 7 ? 0.0 : min;
                // With min 0, max 100 and 64 steps, 50 gives round(32) = 32, and 100 gives 64,
                // clamped to 63. For code 7, n counts up from 0 over half the steps.
                n = std::clamp(std::round((v - lowest) / (max - min) * steps), 0.0, steps - 1.0);
            }
            std::vector<int> digits;
            auto rest = static_cast<std::int64_t>(n);
            // Digits go out least significant first: 27 in base 4 gives 3, 2, 1.
            for (int d = 0; d < item.Digits; ++d) {
                digits.push_back(static_cast<int>(rest % base));
                rest /= base;
            }
            for (int d : digits)
                plan.Slots.push_back({SlotPulse{static_cast<double>(d)}});
            DecodedParam expected;
            expected.ParamId = item.Code;
            // The decoder sees at most four digits, matching the cap used to encode.
            expected.Value = decoder.ValueOfParameter(digits.data(), std::min<int>(item.Digits, 4),
                                                      m_settings.Performance, 0, item.Code);
            // Items wider than four digits are expected as 0.
            if (item.Digits > 4)
                expected.Value = 0.0f;
            expected.Resolution =
                pwmDecode::ResolutionOfParameter(item.Code, item.Digits, m_settings.Performance);
            plan.Expected.push_back(expected);
        }
    }
    return plan;
}

FramePlan SignalGenerator::PlanDigits(int frameType, std::span<const int> digits) const
{
    FramePlan plan;
    plan.Slots.push_back({SlotPulse{static_cast<double>(frameType)}});
    for (int d : digits)
        plan.Slots.push_back({SlotPulse{static_cast<double>(d)}});
    return plan;
}

void SignalGenerator::QueueFrame(const FramePlan& plan)
{
    const double pw = m_nPulseWidth;
    // g is the slot length: with a 15-sample width it is 142.5 samples.
    const double g = 9.5 * pw;
    std::vector<Pulse> pulses;
    const double head = m_dCursor;
    for (int k = 0; k < 3; ++k)
        pulses.push_back({head + 2.0 * pw * k, Jittered(1.0)});
    // Slot 0 starts one pulse width after the last head pulse, which sits at head + 4 pw.
    const double firstSlot = head + 4.0 * pw + pw;
    for (std::size_t slot = 0; slot < plan.Slots.size(); ++slot)
        for (const SlotPulse& p : plan.Slots[slot])
            pulses.push_back({firstSlot + g * slot + pw + p.Digit * pw / 2.0, Jittered(p.Height)});
    // Extra pulses in a slot can be out of order, and Generate needs the queue sorted by centre.
    std::sort(pulses.begin(), pulses.end(),
              [](const Pulse& a, const Pulse& b) { return a.centre < b.centre; });
    m_queued.insert(m_queued.end(), pulses.begin(), pulses.end());
    // Empty slots still count toward the frame's length.
    m_dCursor = firstSlot + g * (plan.Slots.size() + m_options.FrameGapSlots);
}

void SignalGenerator::QueueSilence(double samples)
{
    m_dCursor += std::max(0.0, samples);
}

void SignalGenerator::QueuePulseAt(double centre, double height)
{
    const Pulse pulse{centre, Jittered(height)};
    // upper_bound places the pulse after any with an equal centre, so the queue stays sorted.
    const auto at = std::upper_bound(m_queued.begin(), m_queued.end(), centre,
                                     [](double c, const Pulse& p) { return c < p.centre; });
    m_queued.insert(at, pulse);
    // The next frame starts after the pulse's foot, and a pulse placed before the cursor leaves
    // the cursor unchanged.
    m_dCursor = std::max(m_dCursor, centre + m_nPulseWidth);
}

double SignalGenerator::Jittered(double height)
{
    // With jitter 0.1, a height of 1 becomes a value from 0.9 up to, but not including, 1.1.
    return height * (1.0 + m_options.AmplitudeJitter * (2.0 * NextUniform() - 1.0));
}

double SignalGenerator::NextUniform()
{
    // The top 24 bits of the 32-bit draw are scaled by 2^-24, giving [0, 1).
    return (m_random() >> 8) * (1.0 / 16777216.0);
}

double SignalGenerator::NextGaussian()
{
    // Box-Muller on the engine's own bits, so every library draws the same noise.
    const double u1 = 1.0 - NextUniform();
    const double u2 = NextUniform();
    // u1 lies in (0, 1], so the log stays finite.
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

double SignalGenerator::PulseShape(double offset) const
{
    // Raised cosine: one pulse width wide at half height, two at the foot.
    const double pw = m_nPulseWidth;
    // At an offset of half a width this gives 0.5, and at the width or beyond it gives 0.
    if (std::fabs(offset) >= pw)
        return 0.0;
    return 0.5 * (1.0 + std::cos(std::numbers::pi * offset / pw));
}

void SignalGenerator::Generate(float* out, int count)
{
    const double reach = m_nPulseWidth;
    // m_nSample carries over between calls, so a signal can be rendered in chunks.
    for (int i = 0; i < count; ++i, ++m_nSample) {
        const double t = static_cast<double>(m_nSample);
        // Every pulse has the same reach, so once the front pulse is still live, no later pulse
        // has ended.
        while (!m_queued.empty() && m_queued.front().centre + reach < t)
            m_queued.pop_front();
        double v = m_options.Baseline;
        if (m_options.DriftAmplitude != 0.0)
            v += m_options.DriftAmplitude *
                 std::sin(2.0 * std::numbers::pi * t / m_options.DriftPeriod + m_dDriftPhase);
        for (const Pulse& p : m_queued) {
            // The queue is sorted by centre, so every later pulse also starts after t.
            if (p.centre - reach > t)
                break;
            v += m_options.Amplitude * p.height * PulseShape(t - p.centre);
        }
        // A zero sigma skips the draw, so turning noise on shifts the random sequence that later
        // jitter uses.
        if (m_options.NoiseSigma != 0.0)
            v += m_options.NoiseSigma * NextGaussian();
        out[i] = static_cast<float>(v);
    }
}

std::vector<float> SignalGenerator::GenerateAll(int tailSamples)
{
    const double end = std::max<double>(m_dCursor, static_cast<double>(m_nSample));
    // With the cursor at 1000.5, m_nSample at 0 and a tail of 50, this gives 1001 + 50 = 1051
    // samples; past the cursor, only the tail is rendered.
    const auto count = static_cast<std::size_t>(std::ceil(end) - static_cast<double>(m_nSample)) +
                       static_cast<std::size_t>(std::max(0, tailSamples));
    std::vector<float> samples(count);
    Generate(samples.data(), static_cast<int>(count));
    return samples;
}

std::vector<float> MixedTrace(std::size_t samples, std::uint32_t seed)
{
    const DecodeSettings settings = DefaultDecodeSettings();
    const SequenceTables tables = DefaultSequenceTables();
    SignalOptions o;
    o.NoiseSigma = 40.0;
    o.DriftAmplitude = 300.0;
    o.AmplitudeJitter = 0.1;
    o.FrameGapSlots = 1.0;
    o.Seed = seed;
    SignalGenerator gen(o, settings, tables);
    std::mt19937 pick(seed);
    const std::vector<float> values{10.5f, 200.25f, 60.0f, 1.0f, 0.5f, 24.0f, 100.0f, 12.0f};
    std::vector<float> out(samples);
    std::size_t done = 0;
    while (done < samples) {
        // Frames are queued at least 8192 samples ahead of the rendered part, so no pulse is
        // queued after Generate has passed its place.
        while (gen.QueuedEnd() < static_cast<double>(done) + 8192.0) {
            // 0 is silence, 1 clears a slot, 2 adds a weak pulse, 3 drops the last slot, 4 adds a
            // stray pulse, and any other value leaves the frame intact.
            const unsigned what = pick() % 16;
            if (what == 0) {
                gen.QueueSilence(2000.0 + pick() % 20000); // pumps on, probe silent
                continue;
            }
            FramePlan plan = gen.PlanFrame(4 + static_cast<int>(pick() % 3), values);
            // Slot 0, the frame-id pulse, is never chosen; this needs a plan of at least two
            // slots.
            const std::size_t slot = 1 + pick() % (plan.Slots.size() - 1);
            if (what == 1)
                plan.Slots[slot].clear();
            else if (what == 2)
                plan.Slots[slot].push_back(SlotPulse{static_cast<double>(pick() % 16), 0.6});
            else if (what == 3)
                plan.Slots.pop_back();
            gen.QueueFrame(plan);
            if (what == 4)
                gen.QueuePulseAt(gen.QueuedEnd() + 3.0 * gen.PulseWidth()); // a stray pulse
        }
        const std::size_t n = std::min<std::size_t>(samples - done, 4096);
        gen.Generate(out.data() + done, static_cast<int>(n));
        done += n;
    }
    return out;
}
