#include "store/jobfile.h"
#include "store/probemodeblock.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using testsupport::fromHex;
using testsupport::toHex;

TEST(JobFileSections, ByteLayouts)
{
    SystemSettings s{1.0, 2.0, -1.0, 0.5, 180.0, 1, 0};
    EXPECT_EQ(toHex(EncodeSystemSettings(s)),
              "00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40 00 00 00 00 00 00 F0 BF "
              "00 00 00 00 00 00 E0 3F 00 00 00 00 00 80 66 40 01 00 00 00 00 00 00 00");
    EXPECT_EQ(toHex(EncodePressureParams({0.0f, 1, 40, 0, 5, 1})),
              "00 00 00 00 01 00 00 00 28 00 00 00 00 00 00 00 05 00 00 00 01 00 00 00");
    EXPECT_EQ(toHex(EncodeGammaParams({1.0f, 0.5f, 1.0f, 12, 0.0f, 3, 2.0f, 16, 60})),
              "00 00 80 3F 00 00 00 3F 00 00 80 3F 0C 00 00 00 00 00 00 00 03 00 00 00 "
              "00 00 00 40 10 00 00 00 3C 00 00 00");
    EXPECT_EQ(toHex(EncodeDepthInitParams({0.01f, 1, 0, 0, 10.0f, 0.26f, 0, 0, 20.0f, 160.0f, 2})),
              "0A D7 23 3C 01 00 00 00 00 00 00 00 00 00 00 00 00 00 20 41 B8 1E 85 3E "
              "00 00 00 00 00 00 00 00 00 00 A0 41 00 00 20 43 02 00 00 00");
    EXPECT_EQ(toHex(EncodeCompensationDepth({1.0f, 2.0f})), "00 00 80 3F 00 00 00 40");
    EXPECT_EQ(toHex(EncodeGammaFitCoefficients({{1.0f, 2.0f, 0.0f, -2.0f}})),
              "00 00 80 3F 00 00 00 40 00 00 00 00 00 00 00 C0");
}

TEST(JobFileSections, ShortSectionKeepsFieldsTheFileDoesNotReach)
{
    // Offset and calibrated flag whole, pressure high cut in half.
    const auto bytes = fromHex("00 00 80 3F 01 00 00 00 28 00");
    PressureParams p{9.0f, 0, 7, 6, 5, 4};
    ASSERT_TRUE(DecodePressureParams(bytes, p).Ok);
    EXPECT_EQ(p.Offset, 1.0f);
    EXPECT_EQ(p.Calibrated, 1);
    EXPECT_EQ(p.PressureHigh, 7);
    EXPECT_EQ(p.VoltageLow, 4);

    DepthInitParams d{0.5f, 3, 1, 1, 12.0f, 0.3f, 0, 0, 25.0f, 150.0f, 2};
    const DepthInitParams before = d;
    ASSERT_TRUE(DecodeDepthInitParams({}, d).Ok);
    EXPECT_EQ(d.KellyLength, before.KellyLength);
    EXPECT_EQ(d.WinchCalibMethod, 2);
}

TEST(JobFileSections, EmptyFileRules)
{
    SystemSettings s{1, 2, 3, 4, 5, 1, 1};
    ASSERT_TRUE(DecodeSystemSettings({}, s).Ok);
    EXPECT_EQ(s.PumpThreshold, 0.0);
    EXPECT_EQ(s.CompensateAzimuth, 0);

    GammaParams g{2.0f, 0.25f, 3.0f, 77, 1.5f, 9, 4.0f, 20, 30};
    ASSERT_TRUE(DecodeGammaParams({}, g).Ok);
    EXPECT_EQ(g.ProbeNumber, 0);
    EXPECT_EQ(g.Calibration, 2.0f);
    EXPECT_EQ(g.DelayMinutes, 30);
}

TEST(JobFileSections, RoundTrips)
{
    const GammaParams g{1.25f, 0.5f, 1.0f, -12, 0.75f, 30, 12.5f, 16, 60};
    GammaParams back;
    ASSERT_TRUE(DecodeGammaParams(EncodeGammaParams(g), back).Ok);
    EXPECT_EQ(EncodeGammaParams(back), EncodeGammaParams(g));

    const DepthInitParams d{0.01f, 1, 2, 3, 10, 0.26f, 0, 0, 20, 160, 1};
    DepthInitParams dback;
    ASSERT_TRUE(DecodeDepthInitParams(EncodeDepthInitParams(d), dback).Ok);
    EXPECT_EQ(EncodeDepthInitParams(dback), EncodeDepthInitParams(d));
}

TEST(JobFileSections, RejectsOutOfRangeModesAndKeepsTheRecord)
{
    SystemSettings s{1, 2, 3, 4, 5, 0, 0};
    const SystemSettings keptS = s;
    auto bytes = EncodeSystemSettings({9, 9, 9, 9, 9, 2, 0});
    const SectionLoad ls = DecodeSystemSettings(bytes, s);
    EXPECT_FALSE(ls.Ok);
    EXPECT_FALSE(ls.Message.zh.isEmpty());
    EXPECT_FALSE(ls.Message.en.isEmpty());
    EXPECT_EQ(EncodeSystemSettings(s), EncodeSystemSettings(keptS));

    PressureParams p{};
    EXPECT_FALSE(DecodePressureParams(EncodePressureParams({1.0f, 7, 40, 0, 5, 1}), p).Ok);
    EXPECT_EQ(p.PressureHigh, 0);

    DepthInitParams d{};
    d.KellyLength = 9.0f;
    EXPECT_FALSE(DecodeDepthInitParams(EncodeDepthInitParams({0.01f, 1, 0, 0, 10, 0.26f, 0, 0, 20, 160, 3}), d).Ok);
    EXPECT_EQ(d.KellyLength, 9.0f);
    // A section never written (all zero) is not corrupt: start-up fills it.
    EXPECT_TRUE(DecodeDepthInitParams(std::vector<std::uint8_t>(44, 0), d).Ok);
    EXPECT_EQ(d.KellyLength, 0.0f);
}

TEST(JobFileSections, GammaProbeNumberText)
{
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"12ab", 12}, {"ab12", 0}, {"  -7", -7}, {"+15x", 15}, {"", 0}, {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1}, {"0012", 12}, {"\t3", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeadingInt(QString::fromUtf8(c.text)), c.value) << c.text;
}

namespace {
ProbeModeBlock DefaultBlock()
{
    ProbeModeBlock b;
    b.Settings = DefaultDecodeSettings();
    b.Tables = DefaultSequenceTables();
    return b;
}
} // namespace

TEST(ProbeModeBlock, Layout)
{
    const auto bytes = DefaultBlock().Encode();
    ASSERT_EQ(bytes.size(), 2228u);
    // Settings: PulseWidth 1 at 12, SequenceOff 5 at 40, threshold 8.0 at 44, two zero bytes at 54.
    EXPECT_EQ(toHex({bytes.begin() + 12, bytes.begin() + 16}), "01 00 00 00");
    EXPECT_EQ(toHex({bytes.begin() + 40, bytes.begin() + 56}), "05 00 00 00 00 00 00 41 00 00 80 3F 00 00 00 00");
    // Table 1 entry 0 at 56: "工具面" in GBK, code 7, digits 2, repeat 6, verify "否".
    EXPECT_EQ(toHex({bytes.begin() + 56, bytes.begin() + 92}),
              "B9 A4 BE DF C3 E6 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
              "07 00 00 00 02 00 00 00 06 00 00 00 B7 F1 00 00");
    // Counts at 56 + 720, 780 + 720, 1504 + 720.
    EXPECT_EQ(toHex({bytes.begin() + 776, bytes.begin() + 780}), "01 00 00 00");
    EXPECT_EQ(toHex({bytes.begin() + 1500, bytes.begin() + 1504}), "01 00 00 00");
    EXPECT_EQ(toHex({bytes.begin() + 2224, bytes.begin() + 2228}), "06 00 00 00");
    // Table 3 entry 5 at 1504 + 180: "电池电压".
    EXPECT_EQ(toHex({bytes.begin() + 1684, bytes.begin() + 1692}), "B5 E7 B3 D8 B5 E7 D1 B9");
}

TEST(ProbeModeBlock, RoundTripAndActiveLayout)
{
    ProbeModeBlock b = DefaultBlock();
    b.Settings.ConfigSet = 1;
    b.Tables[1].Entries[19].Name = QStringLiteral("ABCDEFGHIJKLMNOPQRS"); // 19 bytes, the widest that keeps a NUL
    b.Tables[1].Entries[19].Code = 19;
    ProbeModeBlock back;
    ASSERT_EQ(back.Decode(b.Encode()).status, ProbeModeBlock::Status::Loaded);
    EXPECT_EQ(back.Encode(), b.Encode());
    EXPECT_EQ(back.ActiveLayout(), 2);
    back.Settings.ConfigSet = 0;
    back.Settings.ProbeMode = 1;
    EXPECT_EQ(back.ActiveLayout(), 1);
}

TEST(ProbeModeBlock, FullNameFieldReadsAllTwentyBytes)
{
    auto bytes = DefaultBlock().Encode();
    std::fill_n(bytes.begin() + 56, 20, 'N');
    ProbeModeBlock b;
    ASSERT_EQ(b.Decode(bytes).status, ProbeModeBlock::Status::Loaded);
    EXPECT_EQ(b.Tables[0].Entries[0].Name, QString(20, QLatin1Char('N')));
}

TEST(ProbeModeBlock, ChangesNothingUnlessAllThreeTablesAreHeld)
{
    const ProbeModeBlock before = DefaultBlock();
    ProbeModeBlock b = before;
    auto bytes = before.Encode();
    bytes[12] = 2; // PulseWidth 2 would load if the block were held
    std::fill_n(bytes.begin() + 2224, 4, 0); // third table count 0
    EXPECT_EQ(b.Decode(bytes).status, ProbeModeBlock::Status::NotHeld);
    EXPECT_EQ(b.Encode(), before.Encode());
    EXPECT_EQ(b.Decode({}).status, ProbeModeBlock::Status::NotHeld);
    // Cut inside table 3: its count reads as zero.
    EXPECT_EQ(b.Decode(std::span(bytes).first(2000)).status, ProbeModeBlock::Status::NotHeld);
    EXPECT_EQ(b.Encode(), before.Encode());
}

TEST(ProbeModeBlock, RejectsCorruptBlocks)
{
    const struct {
        const char* what;
        std::size_t offset;
        std::int32_t value;
    } cases[] = {
        {"count above 20", 776, 21},        {"negative count", 2224, -1},
        {"huge count", 1500, 0x7FFFFFFF},   {"code 20", 56 + 36 * 3 + 20, 20},
        {"negative code", 1504 + 20, -5},   {"ConfigSet 2", 0, 2},
        {"ProbeMode 3", 4, 3},              {"PulseWidth 3", 12, 3},
        {"SequenceA 6", 32, 6},             {"SequenceB -1", 36, -1},
        {"SequenceOff 9", 40, 9},
    };
    const ProbeModeBlock before = DefaultBlock();
    for (const auto& c : cases) {
        auto bytes = before.Encode();
        for (int i = 0; i < 4; ++i)
            bytes[c.offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(c.value) >> (8 * i));
        ProbeModeBlock b = before;
        const auto d = b.Decode(bytes);
        EXPECT_EQ(d.status, ProbeModeBlock::Status::Rejected) << c.what;
        EXPECT_FALSE(d.Message.en.isEmpty()) << c.what;
        EXPECT_EQ(b.Encode(), before.Encode()) << c.what;
    }
}

TEST(JobFileSections, AValueCutShortEndsTheSection)
{
    // 36 bytes: four doubles whole, the declination cut in half. The switches after it
    // must keep their values rather than take the declination's bytes.
    SystemSettings s{1, 2, 3, 4, 5, 1, 0};
    const auto bytes = EncodeSystemSettings({9, 9, 9, 9, 9, 0, 1});
    ASSERT_TRUE(DecodeSystemSettings(std::span(bytes).first(36), s).Ok);
    EXPECT_EQ(s.ToolOffset, 9.0);
    EXPECT_EQ(s.Declination, 5.0);
    EXPECT_EQ(s.CompensateToolface, 1);
    EXPECT_EQ(s.CompensateAzimuth, 0);
}
