#pragma once
// Deterministic pump-pressure signals for tests, benchmarks and fuzzing: chosen
// values encoded by the frame layouts into pulse trains as the probe sends them
// (a head of three pulses two pulse widths apart, then one pulse per slot of
// 9.5 pulse widths, placed 1 + digit / 2 pulse widths into its slot), on a
// baseline with slow drift, white noise and pulse-height jitter, all drawn
// from one seed. Samples are in kPa at ten samples a second (a wave file
// holds them in volts: kPa / 8000).
#include "base/decodedparam.h"
#include "base/defaulttables.h"
#include "base/records.h"

#include <cstdint>
#include <deque>
#include <random>
#include <span>
#include <vector>

struct SignalOptions {
    int PulseWidthMode = 1;       // PulseWidth of the decode settings: 0, 1, 2 = 10, 15, 20 samples
    double Baseline = 8000.0;     // kPa
    double Amplitude = 1000.0;    // kPa, nominal pulse height
    double NoiseSigma = 0.0;      // kPa, white Gaussian noise
    double DriftAmplitude = 0.0;  // kPa, slow sinusoidal baseline wander
    double DriftPeriod = 6000.0;  // samples
    double AmplitudeJitter = 0.0; // each pulse height varies uniformly by up to this fraction
    double LeadSamples = 400.0;   // quiet signal before the first frame
    double FrameGapSlots = 4.0;   // quiet signal after each frame, in slot lengths
    std::uint32_t Seed = 1;
};

// One pulse inside its slot.
struct SlotPulse {
    double Digit = 0.0;  // position: centre at 1 + Digit / 2 pulse widths into the slot
    double Height = 1.0; // times the nominal amplitude
};

// The pulses of one frame, slot by slot (slot 0 holds the frame-id pulse; an
// empty slot is a missing pulse), and the values a decoder should report.
struct FramePlan {
    std::vector<std::vector<SlotPulse>> Slots;
    std::vector<DecodedParam> Expected;
};

class SignalGenerator
{
  public:
    SignalGenerator(const SignalOptions& options, const DecodeSettings& settings,
                     const SequenceTables& tables);

    int PulseWidth() const { return m_nPulseWidth; }
    // Encodes the values, one per value slot of the frame type's layout in
    // order (missing ones are 0), into the nearest digits of the settings'
    // base. Expected holds the values as the decoder rebuilds them (code 7 as
    // gravity toolface; items without a range as 0).
    FramePlan PlanFrame(int frameType, std::span<const float> values) const;
    // A frame of the given digits, one pulse per slot after the frame-id pulse;
    // Expected stays empty.
    FramePlan PlanDigits(int frameType, std::span<const int> digits) const;

    // Appends the frame after the previous one (and its gap).
    void QueueFrame(const FramePlan& plan);
    void QueueSilence(double samples);
    // One pulse centred at an absolute sample number, outside any frame.
    void QueuePulseAt(double centre, double height = 1.0);
    // Sample number at which the queued signal ends.
    double QueuedEnd() const { return m_dCursor; }

    // The next count samples; after the queue the signal stays quiet.
    void Generate(float* out, int count);
    // Everything queued plus tailSamples of quiet signal, from the current position.
    std::vector<float> GenerateAll(int tailSamples);

  private:
    struct Pulse {
        double centre;
        double height;
    };
    double NextUniform(); // [0, 1)
    double NextGaussian();
    double Jittered(double height);
    double PulseShape(double offset) const;

    SignalOptions m_options;
    DecodeSettings m_settings;
    SequenceTables m_tables;
    int m_nPulseWidth = 15;
    std::mt19937 m_random;
    std::deque<Pulse> m_queued; // by centre
    double m_dCursor = 0.0;     // where the next frame may begin
    std::int64_t m_nSample = 0; // number of the next sample generated
    double m_dDriftPhase = 0.0;
};

// A long signal for comparing decoder runs: frames of types 4 to 6 with
// varied gaps, some mangled (a missing slot pulse, an extra weak pulse, a lost
// tail), stretches of silence, noise and drift, all from the seed. Samples in kPa.
std::vector<float> MixedTrace(std::size_t samples, std::uint32_t seed);
