#pragma once
// One block of pressure samples through the pulse detector and the frame
// decoder: the decode step every sample path of the waveform view shares
// (live, replay and pulse test differ only in the detector path and in what
// they do with the result).
#include "base/decodedparam.h"
#include "base/defaulttables.h"
#include "base/records.h"
#include "decode/pulsedetector.h"

class pwmDecode;

enum class DetectorPath {
    FixedThreshold,    // pulse test: raw samples against the fixed level
    AdaptiveThreshold, // sampling and replay: filtered samples, pulse-shape analysis
};

// The detector's result (Nothing when the block was not decoded), then the decoder's.
struct DecodeStepResult : DetectorResult {
    int Ready = 0;        // 1 when Value holds a finished value
    DecodedParam Value{}; // all zero unless Ready; a magnetic toolface comes as code 8
};

// Sets the pulse width of the settings' PulseWidth (an invalid mode keeps the
// detector's width and the decoder's layouts), feeds the block, hands a
// removed-pulse error on to decoder.m_bPulseError, reloads the layouts at a
// frame-id pulse and decodes the reported pulse unless the detector is in
// stick-slip mode. The samples are already in kPa.
DecodeStepResult RunDecodeStep(CPulseDetector& detector, pwmDecode& decoder, const DecodeSettings& settings,
                               const SequenceTables& tables, DetectorPath path, const float* samples,
                               int count);
