// The probe service windows' logic: the recording timing check, the flow
// switch stopwatch, its tones, the texts, the coefficient-read progress and
// the work settings.
#include "link/sendstate.h"
#include "probe/probeservice.h"
#include "probe/worksettings.h"

#include <gtest/gtest.h>

namespace {

// One timing case: the delay and interval as typed, the expected verdict, whether a parsed value
// is stored, and the delay expected in store.
struct TimingCase {
    const char* name;
    const char* delay;
    const char* interval;
    RecordTimingVerdict verdict;
    bool stored;
    int delayStored;
};

TEST(RecordTiming, DigitsThenStoredThenRanges)
{
    using V = RecordTimingVerdict;
    // Any character other than an ASCII digit gives NotInteger and stores nothing. An empty field
    // reads as 0. A value too large for an int is out of range with nothing stored. The delay must
    // be 1–14400 minutes and the interval 1–240 seconds.
    const TimingCase cases[] = {
        {"the largest values", "14400", "240", V::Accepted, true, 14400},
        {"the smallest values", "1", "1", V::Accepted, true, 1},
        {"delay one too many", "14401", "10", V::DelayOutOfRange, true, 14401},
        {"interval one too many", "10", "241", V::IntervalOutOfRange, true, 10},
        {"delay 0 is stored yet refused", "0", "10", V::DelayOutOfRange, true, 0},
        {"empty delay passes the digits, reads 0", "", "10", V::DelayOutOfRange, true, 0},
        {"empty interval", "10", "", V::IntervalOutOfRange, true, 10},
        {"too many digits for an int: out of range, nothing stored", "99999999999", "10", V::DelayOutOfRange,
         false, 0},
        {"an interval too long for an int", "10", "4294967297", V::IntervalOutOfRange, false, 0},
        {"a sign", "-5", "10", V::NotInteger, false, 0},
        {"a fraction", "1.5", "10", V::NotInteger, false, 0},
        {"a leading blank", " 10", "10", V::NotInteger, false, 0},
        {"the interval is checked too", "10", "1e2", V::NotInteger, false, 0},
        {"full-width digits are no digits", "１０", "10", V::NotInteger, false, 0},
    };
    for (const TimingCase& c : cases) {
        const RecordTimingCheck check = CheckRecordTiming(QString::fromUtf8(c.delay), QString::fromUtf8(c.interval));
        EXPECT_EQ(check.verdict, c.verdict) << c.name;
        EXPECT_EQ(check.stored, c.stored) << c.name;
        // The delay is compared only when the case expects a stored value; otherwise delayMinutes
        // is not looked at.
        if (c.stored) {
            EXPECT_EQ(check.delayMinutes, c.delayStored) << c.name;
        }
    }
    EXPECT_EQ(RecordTimingMessage(V::NotInteger).en, QStringLiteral("Please enter an integer!"));
    EXPECT_EQ(RecordTimingMessage(V::DelayOutOfRange).zh,
              QStringLiteral("记录延时设置在 1 - 14400 分钟, 请检查您的设置!"));
    EXPECT_EQ(RecordTimingMessage(V::IntervalOutOfRange).en,
              QStringLiteral("Interval time setting in the 1 - 240 second, please check your settings!"));
    EXPECT_TRUE(RecordTimingMessage(V::Accepted).en.isEmpty());
}

TEST(FlowSwitchStopwatch, CarriesSecondsIntoMinutesAndMinutesIntoHours)
{
    // Each Tick adds one second, and Text shows the elapsed time as two-digit hours, minutes and
    // seconds.
    Stopwatch watch;
    EXPECT_EQ(watch.Text(), QStringLiteral("00:00:00"));
    for (int i = 0; i < 59; ++i)
        watch.Tick();
    EXPECT_EQ(watch.Text(), QStringLiteral("00:00:59"));
    watch.Tick();
    EXPECT_EQ(watch.Text(), QStringLiteral("00:01:00"));
    // The loop runs 3539 more ticks, bringing the total to 3599. One more gives 3600, and the next
    // loop's 32400 ticks reach 36000 seconds, shown as 10:00:00.
    for (int i = 60; i < 3599; ++i)
        watch.Tick();
    EXPECT_EQ(watch.Text(), QStringLiteral("00:59:59"));
    watch.Tick();
    EXPECT_EQ(watch.Text(), QStringLiteral("01:00:00"));
    for (int i = 0; i < 9 * 3600; ++i)
        watch.Tick();
    EXPECT_EQ(watch.Text(), QStringLiteral("10:00:00"));
    watch.Reset();
    EXPECT_EQ(watch.Text(), QStringLiteral("00:00:00"));
}

TEST(FlowSwitchStopwatch, OnlyAChangeOfStateRestartsIt)
{
    // ApplyFlowSwitch sets the state to 1 or 0 for the on and off readings. It reports `changed`
    // only when the state actually flips.
    int on = 0;
    EXPECT_TRUE(ApplyFlowSwitch(on, kFlowSwitchOn).changed);
    EXPECT_EQ(on, 1);
    const FlowSwitchStep again = ApplyFlowSwitch(on, kFlowSwitchOn);
    EXPECT_TRUE(again.known);
    EXPECT_FALSE(again.changed);
    // The reading 5 is neither on nor off. It gives `known` false and leaves the state at 1.
    EXPECT_FALSE(ApplyFlowSwitch(on, 5).known);
    EXPECT_EQ(on, 1);
    EXPECT_TRUE(ApplyFlowSwitch(on, kFlowSwitchOff).changed);
    EXPECT_EQ(on, 0);
    EXPECT_FALSE(ApplyFlowSwitch(on, kFlowSwitchOff).changed);

    // The on and off states each have their own tone and their own bilingual text.
    EXPECT_EQ(FlowSwitchTone(true), (Tone{700, 100}));
    EXPECT_EQ(FlowSwitchTone(false), (Tone{500, 500}));
    EXPECT_EQ(FlowSwitchText(true).zh, QStringLiteral("流量开关：开"));
    EXPECT_EQ(FlowSwitchText(false).en, QStringLiteral("Flow switch：OFF"));
}

TEST(ProbeTexts, ClockAndWorkingTime)
{
    // The date and time parts are padded to two digits. WorkingTimeText takes minutes and a
    // language: 125 minutes gives 2 hours and 05 minutes, and the hours are not padded, as 6000
    // minutes giving 100 shows.
    EXPECT_EQ(ClockDateText({2026, 3, 7, 9, 5, 1}), QStringLiteral("2026/03/07"));
    EXPECT_EQ(ClockTimeText({2026, 3, 7, 9, 5, 1}), QStringLiteral("09:05:01"));
    EXPECT_EQ(ClockTimeText({2026, 12, 31, 23, 59, 59}), QStringLiteral("23:59:59"));
    EXPECT_EQ(WorkingTimeText(125, 0), QStringLiteral("2小时05分钟"));
    EXPECT_EQ(WorkingTimeText(125, 1), QStringLiteral("2Hour05Min"));
    EXPECT_EQ(WorkingTimeText(59, 1), QStringLiteral("0Hour59Min"));
    EXPECT_EQ(WorkingTimeText(6000, 0), QStringLiteral("100小时00分钟"));
}

TEST(CompensationProgress, BlocksMoveTheBarTheLastEndsAndAStallIsSeen)
{
    // OnBlock gives the bar position i * 200 / 32 for block i; for block 30 that is 6000 / 32,
    // truncated to 187. The last block gives -1 to end the read.
    CompensationProgress read;
    read.Start();
    for (int i = 0; i <= 30; ++i)
        EXPECT_EQ(read.OnBlock(i), i * 200 / 32) << i;
    // The position depends on the block index alone, so an earlier, larger block does not hold the
    // bar up.
    EXPECT_EQ(read.OnBlock(1), 6);
    EXPECT_EQ(read.OnBlock(30), 187);
    EXPECT_EQ(read.OnBlock(CompensationProgress::kLastBlock), -1);

    // OnTick returns true when no new block has arrived since the previous tick, which marks a
    // stall.
    read.Start();
    EXPECT_TRUE(read.OnTick()) << "block 0 or none: index 0 either way";
    read.Start();
    read.OnBlock(3);
    // Block 3 differs from what the previous tick saw, so there is no stall. Block 4 differs
    // again. The next tick, with no block in between, reports the stall.
    EXPECT_FALSE(read.OnTick());
    read.OnBlock(4);
    EXPECT_FALSE(read.OnTick());
    EXPECT_TRUE(read.OnTick());
    EXPECT_TRUE(read.OnTick()) << "both indexes back at 0";
}

// One work settings case: the upper, lower and threshold texts, the 自动 flag, and the three texts
// expected after applying.
struct WorkSetCase {
    const char* name;
    const char* upper;
    const char* lower;
    const char* threshold;
    bool automatic;
    const char* shown[3];
};

// Upper is clamped into 1–40000 and lower into -9999–0. A manual threshold is first pulled to just
// below upper and then to just above lower. With upper 1 and lower 0, a threshold of 5 becomes 0
// and then 1.
TEST(WorkSettings, ApplyClampsAndDerivesTheThreshold)
{
    const WorkSetCase cases[] = {
        {"automatic from the defaults", "400", "-20", "181", true, {"400", "-20", "181"}},
        {"automatic with upper 1000", "1000", "0", "0", true, {"1000", "-50", "452"}},
        {"threshold moved below the upper range", "400", "-20", "500", false, {"400", "-20", "399"}},
        {"threshold moved above the lower range", "400", "0", "0", false, {"400", "0", "1"}},
        {"the second rule has the last word", "1", "0", "5", false, {"1", "0", "1"}},
        {"upper above the limit", "50000", "-20", "100", false, {"40000", "-20", "100"}},
        {"upper below 1", "0", "-20", "0", false, {"1", "-20", "0"}},
        {"lower above 0", "400", "10", "100", false, {"400", "0", "100"}},
        {"lower below the limit", "400", "-20000", "100", false, {"400", "-9999", "100"}},
        {"blanks around a number", " 300 ", "-10", "50", false, {"300", "-10", "50"}},
    };
    for (const WorkSetCase& c : cases) {
        const WorkSetApply applied = ApplyWorkSettings(QString::fromUtf8(c.upper), QString::fromUtf8(c.lower),
                                                       QString::fromUtf8(c.threshold), c.automatic);
        EXPECT_TRUE(applied.refusal.zh.isEmpty()) << c.name;
        const WaveScale& s = applied.scale;
        EXPECT_EQ(WorkSetText(s.Upper), QString::fromUtf8(c.shown[0])) << c.name;
        EXPECT_EQ(WorkSetText(s.Lower), QString::fromUtf8(c.shown[1])) << c.name;
        EXPECT_EQ(WorkSetText(s.Threshold), QString::fromUtf8(c.shown[2])) << c.name;
    }
}

// Text that is no number is refused naming the first such field, also where
// 自动 would replace it; nothing is applied.
TEST(WorkSettings, TextThatIsNoNumberIsRefused)
{
    const struct {
        const char* upper;
        const char* lower;
        const char* threshold;
        bool automatic;
        const char* said;
    } cases[] = {
        {"abc", "-20", "181", false, "Upper pulse range: \"abc\" is not a number; please re-enter!"},
        {"300kPa", "-20", "181", true, "Upper pulse range: \"300kPa\" is not a number; please re-enter!"},
        {"4,5", "-20", "181", false, "Upper pulse range: \"4,5\" is not a number; please re-enter!"},
        {"", "-20", "181", false, "Upper pulse range: no number was entered; please re-enter!"},
        {"400", "x", "y", false, "Lower pulse range: \"x\" is not a number; please re-enter!"},
        {"400", "-20", "inf", true, "Detection threshold: \"inf\" is not a number; please re-enter!"},
        {"400", "-20", "nan", false, "Detection threshold: \"nan\" is not a number; please re-enter!"},
        {"1e39", "-20", "181", false, "Upper pulse range: \"1e39\" is not a number; please re-enter!"},
    };
    // inf and nan are refused as text. 1e39 is refused too, although it is written like a number.
    // When two fields are bad, as with x and y, only the lower range is named.
    for (const auto& c : cases) {
        const WorkSetApply applied = ApplyWorkSettings(QString::fromUtf8(c.upper), QString::fromUtf8(c.lower),
                                                       QString::fromUtf8(c.threshold), c.automatic);
        EXPECT_EQ(applied.refusal.en, QString::fromUtf8(c.said));
        EXPECT_FALSE(applied.refusal.zh.isEmpty()) << c.said;
    }
}

// RangeFrameSendFor maps a transmit state to a send decision. Sampling, pulse test and idle write
// the range frame at once. A busy line leaves it to the send step. Each pending state sends
// nothing.
TEST(WorkSettings, RangeFrameByTransmitState)
{
    EXPECT_EQ(RangeFrameSendFor(kSendSampling), RangeFrameSend::WriteNow);
    EXPECT_EQ(RangeFrameSendFor(kSendPulseTest), RangeFrameSend::WriteNow);
    EXPECT_EQ(RangeFrameSendFor(kSendIdle), RangeFrameSend::WriteNow);
    EXPECT_EQ(RangeFrameSendFor(kSendLineBusy), RangeFrameSend::LeaveToStep);
    for (int pending : {kSendPendingDisplayText, kSendPendingDisplayRange, kSendPendingDepthRead})
        EXPECT_EQ(RangeFrameSendFor(pending), RangeFrameSend::None) << pending;
}

} // namespace
