/*
 * Checks the decoding of the instrument's real-time packets, whose type follows from their length
 * alone. The helpers build packets as the instrument does. FullPacket writes the heading floats,
 * the raw counts, filler and the voltage, and then, by type, a near-bit inclination and the
 * eight-byte field that Encipher enciphers with DES. Each test hands the bytes to
 * DecodeRealTimePacket with IdealBlock() and the default key, then compares the survey record and
 * raw sample it fills and the packet description it returns. Together they cover the
 * length-to-type table, the key the enciphered field needs, short survey and gamma packets,
 * sixteen-bit count truncation and the plausibility checks on the gamma field.
 */
#include "base/bytecodec.h"
#include "link/descipher.h"
#include "link/realtimepacket.h"
#include "surveyfixture.h"

#include <gtest/gtest.h>
#include <nettle/des.h>

#include <limits>

using namespace surveyfixture;

namespace {

// The instrument's enciphered field: gamma count and API per count.
std::vector<std::uint8_t> Encipher(float count, float calibration, const char* key)
{
    // The two floats fill exactly one eight-byte DES block, so a single des_encrypt call enciphers
    // the whole field.
    ByteWriter w;
    w.f32(count);
    w.f32(calibration);
    des_ctx ctx;
    // The key is passed as raw bytes, so a different key string yields different ciphertext, which
    // the key test depends on.
    des_set_key(&ctx, reinterpret_cast<const std::uint8_t*>(key));
    std::vector<std::uint8_t> out(8);
    des_encrypt(&ctx, 8, out.data(), w.data().data());
    return out;
}

// A full-survey packet of the given type whose raw counts are those of raw.
std::vector<std::uint8_t> FullPacket(int type, const SurveyRawSample& raw, const char* key = kDefaultRealTimeKey,
                                     float gammaCount = 321.0f, float calibration = 1.25f)
{
    ByteWriter w;
    // Inclination, azimuth, raw temperature, gravity toolface, magnetic toolface, dip, Gt, Mt.
    const float head[] = {11.0f, 22.0f, static_cast<float>(kRawTemperature), 123.0f, 44.0f, 55.0f, 0.9f, 0.4f};
    for (float f : head)
        w.f32(f);
    // The expected lengths imply six raw counts. The 32 head bytes, 24 count bytes, 24 filler
    // bytes and 4 voltage bytes make 84 for type 2. The near-bit float makes 88 for type 1, and
    // the eight enciphered bytes make 92 for type 6 and 96 for type 5.
    for (auto c : raw.Counts)
        w.f32(static_cast<float>(c));
    for (int i = 0; i < 6; ++i)
        w.f32(0.5f);
    w.f32(24.2f); // voltage
    if (type == 1 || type == 5)
        w.f32(7.5f); // near-bit inclination
    if (type >= 5)
        w.bytes(Encipher(gammaCount, calibration, key));
    return w.take();
}

} // namespace

TEST(RealTimePacket, TypeFromLength)
{
    // The short types are 4 + 3*2 + 2 = 12 bytes for type 3 and 8 + 4 + 2 = 14 for type 4. Every
    // other length, such as 13 between them or 97 past the longest, gives type 0.
    const std::pair<std::size_t, int> cases[] = {{88, 1}, {84, 2}, {12, 3}, {14, 4}, {96, 5},
                                                 {92, 6}, {0, 0},  {13, 0}, {97, 0}, {255, 0}};
    for (auto [length, type] : cases)
        EXPECT_EQ(RealTimePacketType(length), type) << length;
}

TEST(RealTimePacket, FullSurveyKeepsPacketTemperatureAndToolfaceAndComputesTheRest)
{
    const SurveyRawSample sample = ForwardSample({30, 40, 60, 60}, 0.5);
    // Types 1 and 5 carry the near-bit inclination and types 5 and 6 the gamma field, so these
    // four types cover each combination.
    for (int type : {1, 2, 5, 6}) {
        SCOPED_TRACE(type);
        SurveyRecord survey;
        // A sentinel that only a packet carrying a near-bit inclination overwrites.
        survey.NearBitInclination = -1.0;
        SurveyRawSample raw;
        const auto data = FullPacket(type, sample);
        const auto packet = DecodeRealTimePacket(data, IdealBlock(), kDefaultRealTimeKey, survey, raw);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->Type, type);
        EXPECT_TRUE(packet->ToDialWindow);
        EXPECT_TRUE(packet->HasRawSample);
        // Temperature and gravity toolface are taken straight from the packet, while inclination,
        // azimuth and Gt are computed from the raw counts, so those match the sample's angles only
        // within a tolerance.
        EXPECT_EQ(survey.Temperature, kRawTemperature);
        EXPECT_EQ(survey.GravityToolface, 123.0);
        EXPECT_NEAR(survey.Inclination, 30.0, 0.01);
        EXPECT_NEAR(survey.Azimuth, 40.0, 0.02);
        EXPECT_NEAR(survey.Gt, 1.0, 1e-3);
        EXPECT_EQ(raw.Counts, sample.Counts);
        EXPECT_EQ(raw.Temperature, kRawTemperature);
        EXPECT_FLOAT_EQ(static_cast<float>(survey.Voltage), 24.2f);
        EXPECT_EQ(survey.NearBitInclination, type == 1 || type == 5 ? 7.5 : -1.0);
        if (type >= 5) {
            EXPECT_EQ(survey.GammaCount, 321.0f);
            ASSERT_TRUE(packet->GammaCalibration);
            EXPECT_EQ(*packet->GammaCalibration, 1.25f);
        } else {
            EXPECT_FALSE(packet->GammaCalibration);
        }
    }
}

TEST(RealTimePacket, EncipheredFieldNeedsTheDevicesKey)
{
    // Enciphered with a key other than the default, so decoding with the default key must not
    // recover the count, while decoding with the same key must.
    const auto data = FullPacket(6, ForwardSample({30, 40, 60, 60}, 0.5), "97531246ab");
    SurveyRecord survey;
    SurveyRawSample raw;
    DecodeRealTimePacket(data, IdealBlock(), kDefaultRealTimeKey, survey, raw);
    EXPECT_NE(survey.GammaCount, 321.0f);
    // The same survey is reused, so this decode has to overwrite the wrong count left by the first
    // one.
    DecodeRealTimePacket(data, IdealBlock(), "97531246ab", survey, raw);
    EXPECT_EQ(survey.GammaCount, 321.0f);
}

TEST(RealTimePacket, ShortSurveyAndGammaPackets)
{
    const SurveyRawSample sample = ForwardSample({20, 0, 0, 60}, 0.5);
    // A type 3 packet: one float, three sixteen-bit counts and a signed sixteen-bit temperature.
    ByteWriter w;
    w.f32(99.0f);
    for (int i = 0; i < 3; ++i)
        w.u16(sample.Counts[i]);
    w.i16(static_cast<std::int16_t>(kRawTemperature));
    SurveyRecord survey;
    SurveyRawSample raw;
    // Prefilled with 7, so the checks show that the decoder writes the three counts and zeroes the
    // fourth rather than leaving it.
    raw.Counts.fill(7);
    auto packet = DecodeRealTimePacket(w.data(), IdealBlock(), kDefaultRealTimeKey, survey, raw);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->Type, 3);
    EXPECT_FALSE(packet->ToDialWindow);
    EXPECT_NEAR(survey.Inclination, 20.0, 0.01);
    EXPECT_EQ(survey.Temperature, kRawTemperature);
    EXPECT_EQ(raw.Counts[2], sample.Counts[2]);
    EXPECT_EQ(raw.Counts[3], 0);
    EXPECT_EQ(survey.RawCounts[1], sample.Counts[1]);

    SurveyRecord before;
    before.Inclination = 5.0;
    before.Azimuth = 6.0;
    SurveyRecord gamma = before;
    // A type 4 packet: eight zero bytes, the gamma count and a signed temperature. Only count and
    // temperature change, so inclination and azimuth keep the values copied from before.
    ByteWriter g;
    g.zeros(8);
    g.f32(150.0f);
    g.i16(-25);
    packet = DecodeRealTimePacket(g.data(), IdealBlock(), kDefaultRealTimeKey, gamma, raw);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->Type, 4);
    EXPECT_FALSE(packet->HasRawSample);
    EXPECT_FALSE(packet->ToDialWindow);
    EXPECT_EQ(gamma.GammaCount, 150.0f);
    EXPECT_EQ(gamma.Temperature, -25.0);
    EXPECT_EQ(gamma.Inclination, 5.0);
    EXPECT_EQ(gamma.Azimuth, 6.0);
}

TEST(RealTimePacket, RawCountsTruncateIntoSixteenBits)
{
    // Truncation toward zero, then the wrap into sixteen bits. For example, -3.7 becomes -3,
    // stored as 65533, and 70000.5 becomes 70000 - 65536 = 4464. 1e20 and NaN must both give 0.
    const std::pair<float, std::uint16_t> cases[] = {
        {1234.9f, 1234}, {-3.7f, 65533}, {65536.0f, 0}, {70000.5f, 4464}, {1e20f, 0}, {std::nanf(""), 0}};
    for (auto [value, count] : cases)
        EXPECT_EQ(RawCountFromFloat(value), count) << value;
}

TEST(RealTimePacket, OtherLengthsTouchNothing)
{
    SurveyRecord survey;
    survey.Inclination = 3.0;
    SurveyRawSample raw;
    // Fifty bytes match no packet type, so decoding returns nothing and the survey keeps its
    // inclination.
    const std::vector<std::uint8_t> data(50, 0x41);
    EXPECT_FALSE(DecodeRealTimePacket(data, IdealBlock(), kDefaultRealTimeKey, survey, raw));
    EXPECT_EQ(survey.Inclination, 3.0);
}

TEST(RealTimePacket, AnImplausibleGammaFieldIsNotKept)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The kept cases mark the bounds: counts 0 to 65535 and calibrations 0.001 to 100. NaN,
    // infinity, a negative or zero calibration and anything past those bounds is refused.
    const struct {
        float count;
        float calibration;
        bool kept;
    } cases[] = {
        {0.0f, 0.001f, true},       {65535.0f, 100.0f, true},  {55.0f, 15.116f, true},
        {nan, 1.25f, false},       {321.0f, nan, false},      {inf, 1.25f, false},
        {321.0f, inf, false},      {-1.0f, 1.25f, false},     {65536.0f, 1.25f, false},
        {321.0f, 0.0f, false},     {321.0f, -1.25f, false},   {321.0f, 100.5f, false},
        {321.0f, 3.0e25f, false},  {321.0f, 2.2e-26f, false}, {321.0f, 0.0009f, false},
    };
    const SurveyRawSample sample = ForwardSample({30, 40, 60, 60}, 0.5);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.calibration);
        SurveyRecord survey;
        // Set beforehand, so a refused field shows up as a count cleared to 0 rather than one left
        // from the previous packet.
        survey.GammaCount = 7.0f; // the previous packet's
        SurveyRawSample raw;
        const auto packet = DecodeRealTimePacket(FullPacket(5, sample, kDefaultRealTimeKey, c.count, c.calibration),
                                                 IdealBlock(), kDefaultRealTimeKey, survey, raw);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->GammaFieldRefused, !c.kept);
        EXPECT_EQ(packet->GammaCalibration.has_value(), c.kept);
        EXPECT_EQ(survey.GammaCount, c.kept ? c.count : 0.0f) << "never the previous packet's count";
        // The survey itself is decoded either way.
        EXPECT_NEAR(survey.Inclination, 30.0, 0.01);
    }
}
