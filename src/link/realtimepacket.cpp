/*
 * Decodes one real-time packet, whose type follows from its length alone, into the caller's survey
 * record and raw sample. Types 1, 2, 5 and 6 carry the survey floats. Types 5 and 6 also end in an
 * 8-byte gamma field that is deciphered with the given key and kept only when both of its values
 * lie in range. The survey is then recomputed from the raw counts with the compensation block.
 * Type 3 is a short survey, type 4 carries gamma only, and any other length gives no packet.
 */
#include "link/realtimepacket.h"

#include "decode/surveycomputation.h"
#include "base/bytecodec.h"
#include "link/descipher.h"

#include <cmath>
#include <limits>

namespace {

// Worked sizes: 22 floats are 88 bytes (type 1) and 21 floats are 84 (type 2). Adding the 8-byte
// gamma field gives 96 (type 5) and 92 (type 6). Type 3 is 4 + 3×2 + 2 = 12 bytes and type 4 is 8
// + 4 + 2 = 14.
constexpr std::size_t kLengths[] = {88, 84, 12, 14, 96, 92}; // types 1..6

// Types 1, 2, 5, 6: floats in SurveyRecord order, 21 without and 22 with near-bit inclination.
void ReadSurveyFloats(ByteReader& r, SurveyRecord& s, bool nearBit)
{
    s.Inclination = r.f32();
    s.Azimuth = r.f32();
    s.Temperature = r.f32();
    s.GravityToolface = r.f32();
    s.MagneticToolface = r.f32();
    s.Dip = r.f32();
    s.Gt = r.f32();
    s.Mt = r.f32();
    for (double& v : s.RawCounts)
        v = r.f32();
    for (double& v : s.Axes)
        v = r.f32();
    s.Voltage = r.f32();
    if (nearBit)
        s.NearBitInclination = r.f32();
}

} // namespace

int RealTimePacketType(std::size_t length)
{
    // The type is the index plus one, so a length of 84 bytes, found at index 1, gives type 2.
    for (std::size_t i = 0; i < std::size(kLengths); ++i) {
        if (kLengths[i] == length)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// Non-finite values and values outside the int32 range give 0. Other values are truncated to int32
// and keep their low 16 bits, so -1.0 gives 65535 and 70000.0 gives 4464.
std::uint16_t RawCountFromFloat(float value)
{
    constexpr double kLimit = 2147483648.0;
    if (!std::isfinite(value) || std::fabs(static_cast<double>(value)) >= kLimit)
        return 0;
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(value));
}

std::optional<RealTimePacket> DecodeRealTimePacket(std::span<const std::uint8_t> data,
                                                   const CompensationBlock& block, const QByteArray& key,
                                                   SurveyRecord& survey, SurveyRawSample& raw)
{
    RealTimePacket packet;
    packet.Type = RealTimePacketType(data.size());
    ByteReader r(data);
    switch (packet.Type) {
    case 1:
    case 2:
    case 5:
    case 6: {
        const bool nearBit = packet.Type == 1 || packet.Type == 5;
        ReadSurveyFloats(r, survey, nearBit);
        if (packet.Type >= 5) {
            // The enciphered field is the last 8 bytes. For type 5 that is offset 88, right after
            // the 22 floats.
            const std::size_t fieldAt = data.size() - 8;
            CDesCipher cipher;
            cipher.InitializeKey(std::span(reinterpret_cast<const std::uint8_t*>(key.constData()),
                                           static_cast<std::size_t>(key.size())));
            // A refused field shows no count: never the one of an earlier packet.
            survey.GammaCount = 0.0f;
            packet.GammaFieldRefused = true;
            if (cipher.DecryptBlock(data.subspan(fieldAt).first<8>())) {
                ByteReader plain(std::span(cipher.GetPlaintext()).first(8));
                const float count = plain.f32();
                const float calibration = plain.f32();
                // A key other than the devices' deciphers to noise; keep none of it.
                // The comparisons are false for NaN.
                if (count >= 0.0f && count <= kMaxGammaCount && calibration >= kMinGammaCalibration
                    && calibration <= kMaxGammaCalibration) {
                    survey.GammaCount = count;
                    packet.GammaCalibration = calibration;
                    packet.GammaFieldRefused = false;
                }
            }
        }
        raw.Temperature = survey.Temperature;
        for (std::size_t i = 0; i < 6; ++i)
            raw.Counts[i] = RawCountFromFloat(static_cast<float>(survey.RawCounts[i]));
        // ComputeSurvey overwrites these two values, so the packet's own temperature and gravity
        // toolface are saved and put back afterwards.
        const double temperature = survey.Temperature;
        const double toolface = survey.GravityToolface;
        ComputeSurvey(raw, survey, block);
        survey.Temperature = temperature;
        survey.GravityToolface = toolface;
        packet.ToDialWindow = true;
        return packet;
    }
    case 3: {
        survey.Inclination = r.f32();
        // Counts 3 to 5 are zeroed so that they never keep an earlier packet's values; only three
        // counts arrive.
        raw.Counts.fill(0);
        for (std::size_t i = 0; i < 3; ++i) {
            raw.Counts[i] = r.u16();
            survey.RawCounts[i] = raw.Counts[i];
        }
        survey.Temperature = r.i16();
        raw.Temperature = survey.Temperature;
        const double temperature = survey.Temperature;
        ComputeSurvey(raw, survey, block);
        survey.Temperature = temperature;
        return packet;
    }
    case 4:
        // The first 8 bytes are not read. The raw sample is left as it was.
        r.skip(8);
        survey.GammaCount = r.f32();
        survey.Temperature = r.i16();
        packet.HasRawSample = false;
        return packet;
    // For an unknown length, neither the survey nor the raw sample is touched.
    default:
        return std::nullopt;
    }
}
