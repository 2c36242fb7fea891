/*
 * Tests for pwmDecode: how digits become parameter values, how long each frame type is, how frame
 * layouts load from the settings, and how DecodePulse walks a frame pulse by pulse. Frame builds a
 * frame's pulse list with each interval set exactly to its digit times half the mode's digit unit.
 * DecodeAll feeds that list through DecodePulse and keeps only the calls that report a finished
 * value. The decoder keeps state from one pulse to the next, so the tests read m_bPulseError and
 * m_bFrameInvalid after a run as well as the values returned.
 */
#include "decode/pwmdecode.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// One finished value as DecodePulse hands it out through its output parameters.
struct Decoded {
    int code;
    float value;
    float resolution;
};

// One decoder call per pulse: index 0 the frame id, then the data pulses.
struct Pulse {
    // Pulse index within the frame: 0 is the frame id, 1 and up are data pulses in slot order.
    int index;
    float interval;
    // Pulse quality passed straight to DecodePulse. The tests use 0 for a clean pulse, 1 to
    // abandon a value or frame, and -2 or 2 to force a mark.
    int quality = 0;
};

std::vector<Decoded> DecodeAll(pwmDecode& d, const std::vector<Pulse>& pulses)
{
    std::vector<Decoded> out;
    for (const auto& p : pulses) {
        // The outputs start as -1 so a stale value can't pass for a real one. Only a call that
        // sets ready to 1 counts.
        int ready = 0;
        int code = -1;
        float value = -1.0f;
        float resolution = -1.0f;
        d.DecodePulse(p.index, p.interval, p.quality, ready, code, value, resolution);
        if (ready == 1)
            out.push_back({code, value, resolution});
    }
    return out;
}

// A whole frame of exact slot positions for the digit unit of the mode.
std::vector<Pulse> Frame(int type, const std::vector<int>& digits, int mode = 1)
{
    // Interval = digit times half the digit unit. Mode 1 has a 1.5 s unit (see the tolerance
    // test), so digit 5 sits at 3.75 s and the type-4 frame id at 3.0 s.
    const float half = pwmDecode::DigitUnit(mode) / 2.0f;
    // Pulse 0 carries the frame type the same way the data pulses carry digits.
    std::vector<Pulse> pulses{{0, type * half}};
    for (std::size_t i = 0; i < digits.size(); ++i)
        pulses.push_back({static_cast<int>(i) + 1, digits[i] * half});
    return pulses;
}

// Performance is the only setting changed. The loss test passes its base here, and 1 there gives
// base-8 digits.
pwmDecode Decoder(int performance = 0, SequenceTables tables = DefaultSequenceTables())
{
    DecodeSettings s = DefaultDecodeSettings();
    s.Performance = performance;
    return pwmDecode(s, tables);
}

} // namespace

// Values are digits read least significant first, times the parameter's resolution. Code 1 {3,
// 10}: 3 + 10*16 = 163, times 0.703125 = 114.609375. For code 7 {5, 12} the sum 197 has its top
// bit set; dropping it leaves 69, times 2.8125 = 194.0625, and the magnetic flag is raised.
TEST(PwmDecode, DigitsFormValuesInTheParameterRange)
{
    const struct {
        int code;
        std::vector<int> digits;
        int base;
        float value;
        float resolution;
        int magnetic;
    } cases[] = {
        {1, {3, 10}, 0, 114.609375f, 0.703125f, 0},
        {7, {5, 12}, 0, 194.0625f, 2.8125f, 1}, // top bit marks a magnetic toolface
        {7, {5, 3}, 1, 326.25f, 11.25f, 0},     // base 8: never marked
        {10, {0, 8}, 0, 0.0f, 3.0f / 256, 0},
        {9, {15, 15}, 0, 40.0f * 255 / 256, 40.0f / 256, 0},
        {3, {1, 0, 0}, 1, 360.0f / 512, 360.0f / 512, 0},
        {19, {0, 0, 0, 8}, 0, 150.0f, 300.0f / 65536, 0},
        {8, {4, 4}, 0, 0.0f, 0.0f, 0},                      // no range
        {1, {1, 1, 1, 1, 1}, 0, 0.0f, 180.0f / 1048576, 0}, // more than four digits
    };
    // Each case uses a fresh decoder, so m_bMagneticToolface shows only what that case's call set.
    for (const auto& c : cases) {
        pwmDecode d;
        const int k = static_cast<int>(c.digits.size());
        EXPECT_FLOAT_EQ(d.ValueOfParameter(c.digits.data(), k, c.base, 0, c.code), c.value) << c.code;
        EXPECT_FLOAT_EQ(pwmDecode::ResolutionOfParameter(c.code, k, c.base), c.resolution) << c.code;
        EXPECT_EQ(d.m_bMagneticToolface, c.magnetic) << c.code;
    }
    pwmDecode d;
    const int digits[] = {3, 10};
    // Same digits as the code 1 case above, but the fourth argument is set, so 0 comes back
    // instead of 114.609375.
    EXPECT_EQ(d.ValueOfParameter(digits, 2, 0, 1, 1), 0.0f); // reserved field set
}

TEST(PwmDecode, FrameLengthsOfEveryType)
{
    SequenceTables tables = DefaultSequenceTables();
    // Indexed by frame type. Types 0 and 7 have no layout and give 0. Each other length counts the
    // frame-id pulse plus the data digits.
    const int expected[] = {0, 11, 14, 8, 13, 17, 16, 0};
    for (int type = 0; type <= 7; ++type)
        EXPECT_EQ(pwmDecode::GetFrameLength(type, tables), expected[type]) << type;
    tables[0].Entries[1] = SequenceEntry{QStringLiteral("井斜"), 1, 3, 0, QStringLiteral("否")};
    tables[0].Count = 2; // an entry repeated 0 times adds nothing
    EXPECT_EQ(pwmDecode::GetFrameLength(4, tables), 13);
}

// Each case decodes a whole clean frame and compares the parameter codes in the order they come
// out. A clean frame must leave no pulse error.
TEST(PwmDecode, DecodesEveryFrameLayout)
{
    // Fixed types 1..3 through the selectors, user tables 4..6 through the defaults.
    DecodeSettings fixed = DefaultDecodeSettings();
    // These selectors place fixed layouts 1 to 3 in slots A, B and off, so frames of types 1 to 3
    // can be decoded.
    fixed.SequenceA = 0;
    fixed.SequenceB = 1;
    fixed.SequenceOff = 2;
    const struct {
        DecodeSettings settings;
        int type;
        std::vector<int> digits;
        std::vector<int> codes;
    } cases[] = {
        {fixed, 1, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0}, {7, 7, 7, 7, 7}},
        {fixed, 2, {1, 0, 2, 0, 1, 1, 0, 3, 0, 4, 0, 5, 0}, {7, 1, 7, 3, 7, 7}},
        {fixed, 3, {2, 0, 1, 3, 0, 4, 0}, {1, 3, 7}},
        {DefaultDecodeSettings(), 4, std::vector<int>(12, 1), {7, 7, 7, 7, 7, 7}},
        {DefaultDecodeSettings(), 5, std::vector<int>(16, 1), {7, 7, 7, 7, 7, 7, 7, 7}},
        {DefaultDecodeSettings(), 6, std::vector<int>(15, 1), {1, 3, 6, 16, 17, 9}},
    };
    for (const auto& c : cases) {
        pwmDecode d(c.settings, DefaultSequenceTables());
        const auto values = DecodeAll(d, Frame(c.type, c.digits));
        std::vector<int> codes;
        for (const auto& v : values)
            codes.push_back(v.code);
        EXPECT_EQ(codes, c.codes) << c.type;
        EXPECT_EQ(d.m_bPulseError, 0);
    }
    // Type 2 spelled out: toolface 2/256 of 360 * 2, inclination 1 + 16 + 256 of 4096 * 180.
    pwmDecode d(fixed, DefaultSequenceTables());
    // Type 2 opens with a two-digit code 7 and then a three-digit code 1. The trailing 0 is one
    // digit more than that layout holds.
    const auto values = DecodeAll(d, Frame(2, {2, 0, 1, 1, 1, 0, 3, 0, 4, 0, 5, 0, 0}));
    ASSERT_EQ(values.size(), 6u);
    EXPECT_FLOAT_EQ(values[0].value, 5.625f);
    EXPECT_FLOAT_EQ(values[1].value, 273 * 180.0f / 4096);
    EXPECT_FLOAT_EQ(values[1].resolution, 180.0f / 4096);
}

TEST(PwmDecode, LayoutsFollowTheSettings)
{
    // Default settings map layouts A, B and C to frame types 4, 5 and 6, with six items in C.
    pwmDecode d = Decoder();
    EXPECT_EQ(d.m_nTypeA, 4);
    EXPECT_EQ(d.m_nTypeB, 5);
    EXPECT_EQ(d.m_nTypeC, 6);
    EXPECT_EQ(d.m_nCountC, 6);
    DecodeSettings s = DefaultDecodeSettings();
    s.SequenceB = 9; // no such sequence: layout B stays
    s.SequenceA = 0;
    // The load still succeeds when only one selector names a sequence that doesn't exist.
    ASSERT_TRUE(d.LoadFrameLayouts(s, DefaultSequenceTables()));
    EXPECT_EQ(d.m_nCountA, 1);
    EXPECT_EQ(d.m_itemsA[0].Repeat, 5);
    EXPECT_EQ(d.m_nCountB, 1);
    EXPECT_EQ(d.m_itemsB[0].Repeat, 8);
    // An unknown pulse-width mode is refused whole.
    s.PulseWidth = 3;
    s.SequenceA = 5;
    EXPECT_FALSE(d.LoadFrameLayouts(s, DefaultSequenceTables()));
    // The failed load changed nothing. Type 1 and mode 1 are left from the successful load with
    // SequenceA 0.
    EXPECT_EQ(d.m_nTypeA, 1);
    EXPECT_EQ(d.m_nPulseWidthMode, 1);
}

TEST(PwmDecode, TableLongerThanSixteenEntriesDecodesWhole)
{
    SequenceTables tables = DefaultSequenceTables();
    // Fills every entry of the table. Each entry is one single-digit value of code 9, so the frame
    // is 21 pulses: the frame id plus 20 digits.
    tables[0].Count = kSequenceEntries;
    for (auto& e : tables[0].Entries)
        e = SequenceEntry{QStringLiteral("电池电压"), 9, 1, 1, QStringLiteral("否")};
    pwmDecode d = Decoder(0, tables);
    EXPECT_EQ(pwmDecode::GetFrameLength(4, tables), 21);
    std::vector<int> digits(20, 8);
    const auto values = DecodeAll(d, Frame(4, digits));
    ASSERT_EQ(values.size(), 20u);
    // A single digit 8 out of 16 steps of a 40 range gives 20.
    EXPECT_FLOAT_EQ(values.back().value, 20.0f);
}

TEST(PwmDecode, PulsesOutsideTheirToleranceMarkAPulseError)
{
    // Digit unit 1.5 s: 3.9 s is digit 5 within tolerance, 4.1 s is digit 5 outside it.
    const struct {
        float interval;
        int quality;
        int error;
    } cases[] = {{3.9f, 0, 0}, {4.1f, 0, 1}, {3.4f, 0, 1}, {3.75f, -2, 1}, {3.75f, 2, 1}};
    for (const auto& c : cases) {
        pwmDecode d = Decoder();
        auto pulses = Frame(4, std::vector<int>(12, 1));
        // Pulse 5 is the first digit of the third two-digit value.
        pulses[5] = {5, c.interval, c.quality};
        const auto values = DecodeAll(d, pulses);
        EXPECT_EQ(values.size(), 6u) << c.interval; // the value is still reported
        // 5 + 1*16 = 21 steps of 360/128. The value is reported even when marked.
        EXPECT_FLOAT_EQ(values[2].value, (5 + 1 * 16) * 360.0f / 128) << c.interval;
        EXPECT_EQ(d.m_bPulseError, c.error) << c.interval;
    }
    EXPECT_EQ(pwmDecode::IntervalToDigit(3.9f, 1), 5);
    EXPECT_EQ(pwmDecode::IntervalToDigit(4.1f, 1), 5);
    // Mode 0 has a 0.5 s half unit and mode 2 a 1.0 s half unit, so 1.0 s and 3.0 s both fall on
    // whole digits.
    EXPECT_EQ(pwmDecode::IntervalToDigit(1.0f, 0), 2);
    EXPECT_EQ(pwmDecode::IntervalToDigit(3.0f, 2), 3);
}

TEST(PwmDecode, UnknownFrameIdSilencesTheFrame)
{
    pwmDecode d = Decoder();
    // Under the default settings type 2 belongs to none of layouts A, B or C, so every pulse of
    // the frame is ignored.
    EXPECT_TRUE(DecodeAll(d, Frame(2, std::vector<int>(12, 1))).empty());
    EXPECT_EQ(d.m_bFrameInvalid, 1);
    // The next good frame-id revives decoding.
    EXPECT_EQ(DecodeAll(d, Frame(4, std::vector<int>(12, 1))).size(), 6u);
}

TEST(PwmDecode, AbandonedValueIsDroppedAndClearsTheMark)
{
    pwmDecode d = Decoder();
    auto pulses = Frame(4, std::vector<int>(12, 1));
    // Quality 1 drops the value made of pulses 3 and 4. The tolerance mark pulse 3 set goes with
    // it, so no error remains.
    pulses[4].quality = 1;     // second digit of the second value
    pulses[3].interval = 1.1f; // out of tolerance, earlier in the same value
    const auto values = DecodeAll(d, pulses);
    EXPECT_EQ(values.size(), 5u);
    EXPECT_EQ(d.m_bPulseError, 0);
    // A first data pulse of quality 1 abandons the whole frame.
    pwmDecode first = Decoder();
    auto bad = Frame(4, std::vector<int>(12, 1));
    bad[1].quality = 1;
    EXPECT_TRUE(DecodeAll(first, bad).empty());
}

TEST(PwmDecode, LostOrImpossibleDigitsDropTheirValueWithAMark)
{
    // Frame type 6: inclination 1-3, azimuth 4-6, dip 7-9, Gt 10-11, Mt 12-13, voltage 14-15.
    const struct {
        const char* what;
        int base;
        std::vector<int> skip; // pulse indices never received
        int badIndex;          // pulse index given a digit of 16 (0: none)
        std::vector<int> codes;
        int marks;
    } cases[] = {
        {"first digit skipped", 0, {4}, 0, {1, 6, 16, 17, 9}, 1},
        {"middle digit skipped", 0, {8}, 0, {1, 3, 16, 17, 9}, 1},
        {"last digit skipped", 0, {11}, 0, {1, 3, 6, 17, 9}, 1},
        {"first data pulse skipped", 0, {1}, 0, {3, 6, 16, 17, 9}, 1},
        {"digit of base 16 at 16", 0, {}, 5, {1, 6, 16, 17, 9}, 1},
        {"digit of base 8 at 8", 1, {}, 14, {1, 3, 6, 16, 17}, 1},
        // Nothing follows to show the gap; the detector reports the frame lost.
        {"last pulse of frame missing", 0, {15}, 0, {1, 3, 6, 16, 17}, 0},
    };
    for (const auto& c : cases) {
        pwmDecode d = Decoder(c.base);
        std::vector<int> digits(15, 1);
        // Index 5 is the middle digit of the azimuth. Index 14 is the first voltage digit, where 8
        // can't be a base-8 digit.
        if (c.badIndex)
            digits[static_cast<std::size_t>(c.badIndex - 1)] = c.base == 0 ? 16 : 8;
        std::vector<Pulse> pulses;
        // Skipped indices are simply never passed in, so the decoder has to notice the gap from
        // the next index it gets.
        for (const auto& p : Frame(6, digits))
            if (std::find(c.skip.begin(), c.skip.end(), p.index) == c.skip.end())
                pulses.push_back(p);
        std::vector<int> codes;
        int marks = 0;
        for (const auto& p : pulses) {
            int ready = 0;
            int code = 0;
            float value = 0.0f;
            float resolution = 0.0f;
            d.DecodePulse(p.index, p.interval, 0, ready, code, value, resolution);
            if (ready) {
                codes.push_back(code);
                marks += d.m_bPulseError;
                d.m_bPulseError = 0; // consumed with the value
            }
        }
        EXPECT_EQ(codes, c.codes) << c.what;
        // The mark travels with the next value reported, or waits for one.
        EXPECT_EQ(marks + d.m_bPulseError, c.marks) << c.what;
    }
}

TEST(PwmDecode, PulsePastTheLastItemCarriesNothing)
{
    pwmDecode d = Decoder();
    auto pulses = Frame(4, std::vector<int>(12, 1));
    // The type-4 layout ends at pulse 12, so pulses 13 and 14 fall past its last item.
    pulses.push_back({13, 0.75f});
    pulses.push_back({14, 0.75f});
    EXPECT_EQ(DecodeAll(d, pulses).size(), 6u);
    EXPECT_EQ(d.m_bPulseError, 0);
}

TEST(PwmDecode, ItemWithoutARangeIsReportedAsZero)
{
    SequenceTables tables = DefaultSequenceTables();
    // Replaces the first entry with a two-digit code 8 item. The frame then holds only that value.
    tables[0].Entries[0] = SequenceEntry{QStringLiteral("磁性工具面"), 8, 2, 1, QStringLiteral("否")};
    pwmDecode d = Decoder(0, tables);
    const auto values = DecodeAll(d, Frame(4, {3, 4}));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].code, 8);
    // Code 8 has no range, so both the value and the resolution come back 0 however the digits
    // read.
    EXPECT_EQ(values[0].value, 0.0f);
    EXPECT_EQ(values[0].resolution, 0.0f);
}
