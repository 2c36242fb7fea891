/*
 * Checks the job file's fixed-size sections: their exact byte layouts, and how decoders handle
 * short, empty, out-of-range and non-finite input. It also covers the probe-mode block with its
 * three sequence tables, and how a job file's length is judged. Decoders take bytes and a record
 * to fill. A refused input leaves the record as it was and gives a message in both languages,
 * while input that merely ends early fills only the fields it wholly covers. Records are compared
 * through their encoded bytes, which also serves as the round-trip check.
 */
#include "store/calibrationrecords.h"
#include "store/jobfile.h"
#include "store/probemodeblock.h"
#include "store/wavefile.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using testsupport::fromHex;
using testsupport::toHex;

// Each encoder writes the fields in the order the braces list them, as fixed-width little-endian
// values with no padding. Section sizes therefore follow from the field widths: system settings 48
// bytes, pressure 24, gamma 36, depth init 44.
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
    // The cut value and every field after it keep the record's values, and the load still counts
    // as Ok.
    ASSERT_TRUE(DecodePressureParams(bytes, p).Ok);
    EXPECT_EQ(p.Offset, 1.0f);
    EXPECT_EQ(p.Calibrated, 1);
    EXPECT_EQ(p.PressureHigh, 7);
    EXPECT_EQ(p.VoltageLow, 4);

    DepthInitParams d{0.5f, 3, 1, 1, 12.0f, 0.3f, 0, 0, 25.0f, 150.0f, 2};
    const DepthInitParams before = d;
    // An empty section is Ok and leaves every depth-init field as it was, checked here through
    // KellyLength and WinchCalibMethod.
    ASSERT_TRUE(DecodeDepthInitParams({}, d).Ok);
    EXPECT_EQ(d.KellyLength, before.KellyLength);
    EXPECT_EQ(d.WinchCalibMethod, 2);
}

TEST(JobFileSections, EmptyFileRules)
{
    SystemSettings s{1, 2, 3, 4, 5, 1, 1};
    // Sections differ on empty input. System settings come back with PumpThreshold and
    // CompensateAzimuth at 0 where they were set, while gamma params zero only ProbeNumber and
    // keep Calibration and DelayMinutes.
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
    // The structs are compared through their encodings, so a field the decoder drops or misplaces
    // shows as differing bytes.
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
    // A switch of 2, where 0 or 1 is held, refuses the whole section: Ok is false, both message
    // texts are set, and the settings keep their earlier bytes.
    const SectionLoad ls = DecodeSystemSettings(bytes, s);
    EXPECT_FALSE(ls.Ok);
    EXPECT_FALSE(ls.Message.zh.isEmpty());
    EXPECT_FALSE(ls.Message.en.isEmpty());
    EXPECT_EQ(EncodeSystemSettings(s), EncodeSystemSettings(keptS));

    PressureParams p{};
    // Calibrated 7 is refused too, so the zeroed record keeps PressureHigh 0 instead of taking 40.
    EXPECT_FALSE(DecodePressureParams(EncodePressureParams({1.0f, 7, 40, 0, 5, 1}), p).Ok);
    EXPECT_EQ(p.PressureHigh, 0);

    DepthInitParams d{};
    d.KellyLength = 9.0f;
    // WinchCalibMethod 3 is refused, while 1 and 2 load elsewhere in this file, so KellyLength
    // stays 9.
    EXPECT_FALSE(DecodeDepthInitParams(EncodeDepthInitParams({0.01f, 1, 0, 0, 10, 0.26f, 0, 0, 20, 160, 3}), d).Ok);
    EXPECT_EQ(d.KellyLength, 9.0f);
    // A section never written (all zero) is not corrupt: start-up fills it.
    EXPECT_TRUE(DecodeDepthInitParams(std::vector<std::uint8_t>(44, 0), d).Ok);
    // The 44 zero bytes, WinchCalibMethod 0 included, load and overwrite KellyLength with 0.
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
    // LeadingInt skips leading spaces and tabs, takes an optional sign and the digits after it,
    // and stops at the first other character. "12ab" gives 12, "ab12" and "" give 0, and values
    // outside the 32-bit range clamp to its ends.
    for (const auto& c : cases)
        EXPECT_EQ(LeadingInt(QString::fromUtf8(c.text)), c.value) << c.text;
}

namespace {
// The default settings and tables form the reference block whose byte offsets the tests below
// check.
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
    // 56 bytes of settings, then three tables of 20 entries of 36 bytes plus a 4-byte count, 724
    // bytes each: 56 + 3 × 724 = 2228.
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
    // Table 2 starts at 780 and table 3 at 1504, each 724 bytes after the one before, so their
    // counts fall at 1500 and 2224.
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
    // Entry 19 with code 19 is the top of both ranges; code 20 is refused in the corrupt-block
    // cases.
    b.Tables[1].Entries[19].Code = 19;
    ProbeModeBlock back;
    // A block built in memory decodes back to the same bytes with status Loaded.
    ASSERT_EQ(back.Decode(b.Encode()).status, ProbeModeBlock::Status::Loaded);
    EXPECT_EQ(back.Encode(), b.Encode());
    // ConfigSet 1 selects layout 2; with ConfigSet 0 and ProbeMode 1 it is 1.
    EXPECT_EQ(back.ActiveLayout(), 2);
    back.Settings.ConfigSet = 0;
    back.Settings.ProbeMode = 1;
    EXPECT_EQ(back.ActiveLayout(), 1);
}

TEST(ProbeModeBlock, FullNameFieldReadsAllTwentyBytes)
{
    auto bytes = DefaultBlock().Encode();
    // Twenty 'N' bytes fill the first name field of table 1 with no NUL; the decoder stops at the
    // field's end and keeps all 20 characters.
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
    // With the third count 0 the block is NotHeld, and nothing loads, not even the changed
    // PulseWidth that comes before the tables.
    std::fill_n(bytes.begin() + 2224, 4, 0); // third table count 0
    EXPECT_EQ(b.Decode(bytes).status, ProbeModeBlock::Status::NotHeld);
    EXPECT_EQ(b.Encode(), before.Encode());
    // Empty input is NotHeld too; since NotHeld leaves the block untouched, the final compare
    // still holds.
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
    // Settings fields sit at 0 ConfigSet, 4 ProbeMode, 12 PulseWidth, 32 SequenceA, 36 SequenceB
    // and 40 SequenceOff. 56 + 36 × 3 + 20 is the code field of table 1 entry 3.
    const ProbeModeBlock before = DefaultBlock();
    for (const auto& c : cases) {
        auto bytes = before.Encode();
        // Writes the value little-endian over the 4 bytes at the offset of a fresh encoding, so
        // each case changes exactly one field.
        for (int i = 0; i < 4; ++i)
            bytes[c.offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(c.value) >> (8 * i));
        ProbeModeBlock b = before;
        const auto d = b.Decode(bytes);
        // Every case must come back Rejected with an English message, and leave the block's
        // encoding as it was.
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
    // The first 36 bytes hold four whole doubles and half of the declination at offset 32. The
    // decoder stops at the cut value and still reports Ok, so Declination keeps 5 and the switches
    // keep 1 and 0.
    ASSERT_TRUE(DecodeSystemSettings(std::span(bytes).first(36), s).Ok);
    EXPECT_EQ(s.ToolOffset, 9.0);
    EXPECT_EQ(s.Declination, 5.0);
    EXPECT_EQ(s.CompensateToolface, 1);
    EXPECT_EQ(s.CompensateAzimuth, 0);
}

namespace {
// A decoder run on bytes: whether it refused them, what it said, and whether the
// record it was given is as it was.
struct Refusal {
    // refused is the decoder's negated success, message its English text, and unchanged whether
    // the record still encodes as the start value did.
    bool refused = false;
    QString message;
    bool unchanged = false;
};

template <class Record, class Decode, class Encode>
std::function<Refusal(std::span<const std::uint8_t>)> Decoder(Record start, Decode decode, Encode encode)
{
    // start is captured by copy and each call decodes into a fresh copy, so one case can be run
    // once per replaced number.
    return [=](std::span<const std::uint8_t> bytes) {
        Record r = start;
        const auto [ok, message] = decode(bytes, r);
        return Refusal{!ok, message, encode(r) == encode(start)};
    };
}

// FromSection reads a section load's Ok and Message, and FromStatus a StoreStatus's ok and
// message; both keep only the English text that the test searches.
template <class Load> std::pair<bool, QString> FromSection(const Load& load) { return {load.Ok, load.Message.en}; }
std::pair<bool, QString> FromStatus(const StoreStatus& s) { return {s.ok, s.message.en}; }

// Two calibration points give the hook-load encoding a second point whose sample value is
// overwritten below.
HookLoadBiaoDing Hook()
{
    HookLoadBiaoDing h;
    h.TeamNo = QStringLiteral("T1");
    h.Range = 1200.0f;
    h.Points = {{0.0f, 100.0f}, {250.0f, 1500.0f}};
    return h;
}
} // namespace

TEST(JobFileSections, NonFiniteNumbersAreRefusedLikeOutOfRangeValues)
{
    const SystemSettings system{1500, 5, 1.25, -2.5, 3.75, 1, 1};
    const PressureParams pressure{0.5f, 1, 25, 2, 5, 1};
    const GammaParams gamma{1.5f, 0.25f, 2.0f, 12, 0.75f, 12, 13.5f, 20, 30};
    const DepthInitParams depth{0.05f, 1, 100, 50, 12, 0.3f, 0, 0, 25, 150, 2};
    const GammaFitCoefficients fit{{0.5f, 1.25f, -0.125f, 0.0625f}};
    ProbeModeBlock block;
    block.Settings = DefaultDecodeSettings();
    block.Tables = DefaultSequenceTables();
    JCCSBDF winch;
    winch.LayerCircumference.fill(1400.0f);
    const WaveScale scale{400.0f, -20.0f, 181.0f};

    // Offsets: the declination is the fifth double, at 32. Hook-load Range is at 52, with points
    // from 68 at 8 bytes each, so Points[1].SampleValue, its second float, is at 80. The winch
    // Date is a double at 40.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::size_t offset; // of the number made not finite
        std::size_t width;  // 4 float, 8 double
        const char* field;  // as the message names it
        std::function<Refusal(std::span<const std::uint8_t>)> decode;
    } cases[] = {
        {"system declination", EncodeSystemSettings(system), 32, 8, "Declination",
         Decoder(system, [](auto b, auto& r) { return FromSection(DecodeSystemSettings(b, r)); }, EncodeSystemSettings)},
        {"pressure offset", EncodePressureParams(pressure), 0, 4, "m_fPressureOffset",
         Decoder(pressure, [](auto b, auto& r) { return FromSection(DecodePressureParams(b, r)); }, EncodePressureParams)},
        {"gamma scale divisor", EncodeGammaParams(gamma), 4, 4, "m_fGammaScaleDiv",
         Decoder(gamma, [](auto b, auto& r) { return FromSection(DecodeGammaParams(b, r)); }, EncodeGammaParams)},
        {"kelly length", EncodeDepthInitParams(depth), 16, 4, "m_fKellyLength",
         Decoder(depth, [](auto b, auto& r) { return FromSection(DecodeDepthInitParams(b, r)); }, EncodeDepthInitParams)},
        {"compensation k2", EncodeCompensationDepth({1.02f, 0.98f}), 4, 4, "m_fDepthCompTape",
         Decoder(CompensationDepth{1.02f, 0.98f},
                 [](auto b, auto& r) { return FromSection(DecodeCompensationDepth(b, r)); }, EncodeCompensationDepth)},
        {"gamma fit c3", EncodeGammaFitCoefficients(fit), 12, 4, "c3",
         Decoder(fit, [](auto b, auto& r) { return FromSection(DecodeGammaFitCoefficients(b, r)); },
                 EncodeGammaFitCoefficients)},
        {"toolface threshold", block.Encode(), 44, 4, "m_decodeSettings.ToolfaceThreshold",
         Decoder(block,
                 [](auto b, ProbeModeBlock& r) {
                     // For the probe-mode block only Rejected counts as a refusal, so a NotHeld
                     // result would pass as a load.
                     const auto d = r.Decode(b);
                     return std::pair{d.status != ProbeModeBlock::Status::Rejected, d.Message.en};
                 },
                 [](const ProbeModeBlock& b) { return b.Encode(); })},
        {"hook-load range", CalibrationRecords::Encode(Hook()), 52, 4, "Range",
         Decoder(Hook(), [](auto b, auto& r) { return FromStatus(CalibrationRecords::DecodeHookLoadSection(b, r)); },
                 [](const HookLoadBiaoDing& h) { return CalibrationRecords::Encode(h); })},
        {"hook-load point", CalibrationRecords::Encode(Hook()), 68 + 12, 4, "Points[1].SampleValue",
         Decoder(Hook(), [](auto b, auto& r) { return FromStatus(CalibrationRecords::DecodeHookLoadSection(b, r)); },
                 [](const HookLoadBiaoDing& h) { return CalibrationRecords::Encode(h); })},
        {"calibration date", CalibrationRecords::Encode(winch), 40, 8, "Date",
         Decoder(winch, [](auto b, auto& r) { return FromStatus(CalibrationRecords::DecodeWinchSection(b, r)); },
                 [](const JCCSBDF& w) { return CalibrationRecords::Encode(w); })},
        {"last layer circumference", CalibrationRecords::Encode(winch), 108, 4, "LayerCircumference[9]",
         Decoder(winch, [](auto b, auto& r) { return FromStatus(CalibrationRecords::DecodeWinchSection(b, r)); },
                 [](const JCCSBDF& w) { return CalibrationRecords::Encode(w); })},
        {"wave scale lower", EncodeFields<WaveScaleLayout>(scale), 4, 4, "Lower",
         Decoder(scale, [](auto b, auto& r) { return FromSection(DecodeWaveScale(b, r)); },
                 [](const WaveScale& s) { return EncodeFields<WaveScaleLayout>(s); })},
    };
    const struct {
        const char* name;
        double value;
    } numbers[] = {{"NaN", std::numeric_limits<double>::quiet_NaN()},
                   {"+inf", std::numeric_limits<double>::infinity()},
                   {"-inf", -std::numeric_limits<double>::infinity()}};
    for (const auto& c : cases) {
        // The untouched bytes must load first, so a refusal below can only come from the replaced
        // number.
        ASSERT_FALSE(c.decode(c.bytes).refused) << c.what; // the valid bytes load
        for (const auto& n : numbers) {
            SCOPED_TRACE(std::string(c.what) + " " + n.name);
            // ByteWriter produces width bytes for the number, which then replace the field's bytes
            // at offset.
            ByteWriter w;
            if (c.width == 4)
                w.f32(static_cast<float>(n.value));
            else
                w.f64(n.value);
            std::vector<std::uint8_t> bytes = c.bytes;
            std::copy(w.data().begin(), w.data().end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.offset));
            const Refusal r = c.decode(bytes);
            EXPECT_TRUE(r.refused);
            // The message must name the field, e.g. "Declination" or "LayerCircumference[9]", and
            // the record must keep its start values.
            EXPECT_TRUE(r.message.contains(QLatin1String(c.field))) << r.message.toStdString();
            EXPECT_TRUE(r.unchanged);
        }
    }
}

namespace {
class JobFileShape : public ::testing::Test {
protected:
    // Writes the bytes as job.dat and returns JobFileShapeProblem's verdict: no value for a usable
    // shape, and otherwise a message in both languages.
    std::optional<BilingualText> Problem(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("job.dat"));
        EXPECT_TRUE(testsupport::writeAll(path, bytes));
        return JobFileShapeProblem(path);
    }
    QTemporaryDir m_dir;
};

// A zero-filled file; when countAt is given, count is written there as a 4-byte little-endian
// value, the form the hook-load and history counts take.
QByteArray Zeros(qsizetype size, qsizetype countAt = -1, std::int32_t count = 0)
{
    QByteArray b(size, '\0');
    if (countAt >= 0)
        for (int i = 0; i < 4; ++i)
            b[countAt + i] = static_cast<char>(static_cast<std::uint32_t>(count) >> (8 * i));
    return b;
}
} // namespace

// Each fixed section must be whole. A file ending inside one, such as 10 bytes into the section at
// 0x1C00, is no job file, while one ending at 0x3C00 + 44, the end of the 44-byte depth section,
// is fine. An empty file passes as new. For hook-load, a count of 2 at 0x4C00 + 64 needs 16 bytes
// of points from 68, so 12 leaves the second point cut. History counts and records from 0xC800
// never make a shape problem.
TEST_F(JobFileShape, AFileThatEndsInsideAFixedSectionIsNoJobFile)
{
    const struct {
        const char* what;
        QByteArray bytes;
        const char* problem; // empty: a job file's shape
    } cases[] = {
        {"new, empty job file", {}, ""},
        {"six bytes of garbage", QByteArray("\x13\x37\xFE\x00\x41\x42", 6), "ends inside section 0x0000"},
        {"after start-up: up to the depth section", Zeros(0x3C00 + 44), ""},
        {"cut inside the pressure section", Zeros(0x1C00 + 10), "ends inside section 0x1C00"},
        {"hook-load points cut", Zeros(0x4C00 + 68 + 12, 0x4C00 + 64, 2), "ends inside section 0x4C00"},
        {"hook-load points whole", Zeros(0x4C00 + 68 + 16, 0x4C00 + 64, 2), ""},
        // A damaged history is said by JobFileHistoryDamage; the settings before it stay usable.
        {"history count beyond the file", Zeros(0xC800 + 4, 0xC800, 0x7FFFFFFF), ""},
        {"negative history count", Zeros(0xC800 + 4, 0xC800, -1), ""},
        {"one history record", Zeros(0xC800 + 4 + 192, 0xC800, 1), ""},
        {"cut inside the history count", Zeros(0xC800 + 2), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto problem = Problem(c.bytes);
        // An empty expected text means no problem. Otherwise, the English message must name the
        // section and the Chinese one must be set.
        if (*c.problem == '\0') {
            EXPECT_FALSE(problem) << problem->en.toStdString();
        } else {
            ASSERT_TRUE(problem);
            EXPECT_TRUE(problem->en.contains(QLatin1String(c.problem))) << problem->en.toStdString();
            EXPECT_FALSE(problem->zh.isEmpty());
        }
    }
}
