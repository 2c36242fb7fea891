#pragma once
// Real-time packets of the processing instrument: the data of a command-25
// answer, whose length tells the packet type, decoded into the link's survey
// records, with the survey computed from the packet's raw counts.
#include "decode/compensationblock.h"
#include "decode/surveyrecord.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Packet type 1..6 for a data length of 88, 84, 12, 14, 96, 92; 0 for any other.
int RealTimePacketType(std::size_t length);

// What the caller does with a decoded packet.
struct RealTimePacket {
    int Type = 0;
    // Type 4 carries no raw sample: the message goes with wParam 0.
    bool HasRawSample = true;
    // Full surveys (types 1, 2, 5, 6) go to the dial view as well as the pane.
    bool ToDialWindow = false;
    // Deciphered API per count of types 5 and 6.
    std::optional<float> GammaCalibration;
    // The deciphered field of a type 5 or 6 packet held no plausible count and
    // coefficient (a key other than the devices'): neither was kept, and the
    // survey's gamma count is 0.
    bool GammaFieldRefused = false;
};

// A raw count as the packet sends it (a float) in the probe's 16 bits:
// truncated toward zero, then kept modulo 2^16; 0 for values no 32-bit integer holds.
std::uint16_t RawCountFromFloat(float value);

// Bounds of a deciphered gamma field worth keeping: the count the probe keeps in
// 16 bits and a coefficient of API per count. Noise from another key deciphers
// mostly to huge or tiny magnitudes, hence the lower bound on the coefficient.
inline constexpr float kMaxGammaCount = 65535.0f;
inline constexpr float kMinGammaCalibration = 0.001f;
inline constexpr float kMaxGammaCalibration = 100.0f;

// Decodes one packet into survey and raw. The survey's temperature and (for the
// full surveys) gravity toolface stay as the packet sent them; the other
// computed fields come from the compensation block. nullopt, touching nothing,
// when the length is not one of a real-time packet.
std::optional<RealTimePacket> DecodeRealTimePacket(std::span<const std::uint8_t> data,
                                                   const CompensationBlock& block, const QByteArray& key,
                                                   SurveyRecord& survey, SurveyRawSample& raw);
