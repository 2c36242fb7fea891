/*
 * Runs one block through CPulseDetector and then pwmDecode. Before each block it sets the
 * detector's pulse width and frame lengths from the current settings and tables.
 */
#include "decode/decodestep.h"

#include "decode/decodemath.h"
#include "decode/pulsedetector.h"
#include "decode/pwmdecode.h"

DecodeStepResult RunDecodeStep(CPulseDetector& detector, pwmDecode& decoder, const DecodeSettings& settings,
                               const SequenceTables& tables, DetectorPath path, const float* samples,
                               int count)
{
    if (const int pw = PulseWidthSamples(settings.PulseWidth); pw > 0)
        detector.SetPulseWidth(static_cast<unsigned>(pw));
    detector.SetFrameLengths(tables);
    DecodeStepResult step{path == DetectorPath::FixedThreshold
                              ? detector.AddSamplesFixedThreshold(0, samples, count)
                              : detector.AddSamplesAdaptiveThreshold(0, samples, count)};

    // One pulse-error mark for the frame, whichever of the two found the fault.
    if (detector.m_bPulseError) {
        decoder.m_bPulseError = 1;
        detector.m_bPulseError = 0;
    }
    // Reloads the layouts here so that the frame this pulse begins is decoded with the current
    // settings and tables.
    if (step.PulseIndex == 1)
        decoder.LoadFrameLayouts(settings, tables);
    if (detector.m_bStickSlipDecode)
        return step;
    // The decoder takes the pulse number counted from 0, hence PulseIndex - 1. It fills Ready and
    // Value in place.
    decoder.DecodePulse(step.PulseIndex - 1, step.Interval, detector.m_nStatus, step.Ready,
                        step.Value.ParamId, step.Value.Value, step.Value.Resolution);
    // When the decoder's magnetic-toolface flag is set, a finished code 7 is passed on as code 8.
    if (step.Ready == 1 && step.Value.ParamId == 7 && decoder.m_bMagneticToolface == 1)
        step.Value.ParamId = 8;
    return step;
}
