// The driller's display's value line: one value frame on it at a time, each
// answer credited to the frame on the line, an unanswered frame holding the
// line past the longest lateness the display has shown, the pump pressure and
// the pane's values taking turns, over timelines of claims, frames written and
// answers read.
#include "link/commandframes.h"
#include "link/displayvalueanswers.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

void PrintTo(const DisplayValueFrameId& id, std::ostream* os)
{
    *os << "counter " << int(id.counter) << " index " << int(id.index);
}

namespace
{

using Id = DisplayValueFrameId;
using Clock = DisplayValueAnswers::Clock;
using Send = DisplayValueAnswers::Send;

constexpr Id kPump1{1, 2}, kPump3{3, 2}, kTilt{2, 16}, kAzimuth{4, 17};
constexpr int kLeast = int(DisplayValueAnswers::kLeastHold.count());
constexpr int kMargin = int(DisplayValueAnswers::kHoldMargin.count());
constexpr int kMostLate = int(DisplayValueAnswers::kMostLate.count());

// One step of a timeline, at `ms` from its start.
struct Step {
    enum Kind {
        Claim,   // a writer asks for the line for `id`: `granted` is the answer
        Release, // a claimed frame not written after all
        Written, // the frame `id` went out
        Answer,  // a value answer read then: `told` is the frame it is credited to
        KeptOff, // a block whose pump pressure was not tried: the transmit state was taken
        Waits,   // a sender then waits `waitMs` before it sends a frame again (AnswerWait)
    } kind;
    int ms;
    Id id{};
    bool granted = false;
    Send send = Send::First;
    std::optional<Id> told{};
    int waitMs = 0;
};

Step Claims(int ms, Id id, bool granted, Send send = Send::First)
{
    return {Step::Claim, ms, id, granted, send};
}
Step Releases(int ms, Id id)
{
    return {Step::Release, ms, id};
}
Step Writes(int ms, Id id)
{
    return {Step::Written, ms, id};
}
Step KeptOff(int ms)
{
    return {Step::KeptOff, ms};
}
Step Answer(int ms, std::optional<Id> told = std::nullopt)
{
    return {Step::Answer, ms, {}, false, Send::First, told};
}
Step Waits(int ms, int waitMs)
{
    return {Step::Waits, ms, {}, false, Send::First, {}, waitMs};
}

struct Timeline {
    std::string name;
    std::vector<Step> steps;
};

void Play(const Timeline& t, DisplayValueAnswers& line)
{
    SCOPED_TRACE(t.name);
    CCommandFrames frames;
    const Clock::time_point start = Clock::now();
    auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
    int n = 0;
    for (const Step& s : t.steps) {
        SCOPED_TRACE("step " + std::to_string(++n) + " at " + std::to_string(s.ms) + " ms");
        switch (s.kind) {
        case Step::Claim:
            EXPECT_EQ(line.TryClaim(s.id, s.send, at(s.ms)).granted, s.granted);
            break;
        case Step::Release:
            line.Release(s.id);
            break;
        case Step::Written:
            frames.BuildDisplayValueFrame(s.id.index, 1.5f, s.id.counter);
            line.NoteWritten(frames.m_frmDisplayValue, at(s.ms));
            break;
        case Step::Answer:
            EXPECT_EQ(line.TakeAnswered(at(s.ms)), s.told);
            break;
        case Step::KeptOff:
            line.NotePumpKeptOff(at(s.ms));
            break;
        case Step::Waits:
            EXPECT_EQ(line.AnswerWait(), std::chrono::milliseconds(s.waitMs));
            break;
        }
    }
}

void Play(const Timeline& t)
{
    DisplayValueAnswers line;
    Play(t, line);
}

} // namespace

TEST(DisplayValueLine, AnAnswerIsCreditedOnlyToTheFrameOnTheLine)
{
    const Timeline timelines[] = {
        {"the pump pressure holds the line until its answer; the pane's value then goes",
         {Claims(0, kPump1, true), Writes(0, kPump1), Claims(10, kTilt, false), Answer(20, kPump1),
          Claims(25, kTilt, true), Writes(25, kTilt), Claims(30, kPump3, false), Answer(40, kTilt),
          Claims(50, kPump3, true)}},
        // Each send's answer is the frame's; the next frame waits for both, lest
        // the second be taken for its own.
        {"a resend is the same frame: the answer to either send is its own",
         {Claims(0, kTilt, true), Writes(0, kTilt), Claims(1000, kTilt, true, Send::Again), Writes(1000, kTilt),
          Answer(1100, kTilt), Claims(1120, kPump3, false), Answer(1150, kTilt), Answer(1160),
          Claims(1170, kPump3, true)}},
        {"the pump pressure's next frame may carry its counter: still another frame",
         {Claims(0, kPump1, true), Writes(0, kPump1), Claims(500, kPump1, false)}},
        {"an answer read before the frame went out is not its",
         {Claims(0, kTilt, true), Answer(5), Writes(10, kTilt), Answer(8), Answer(15, kTilt)}},
        {"a claimed frame not written frees the line when released",
         {Claims(0, kTilt, true), Claims(5, kAzimuth, false), Releases(6, kAzimuth), Claims(7, kAzimuth, false),
          Releases(8, kTilt), Claims(9, kAzimuth, true)}},
        {"an unanswered frame holds the line for the least hold after its last send",
         {Claims(0, kTilt, true), Writes(0, kTilt), Claims(1000, kTilt, true, Send::Again), Writes(1000, kTilt),
          Claims(1000 + kLeast - 1, kPump3, false), Claims(1000 + kLeast, kPump3, true)}},
        // An answer 3.5 s after the last frame with nothing waiting: the display
        // was that late, and the next unanswered frame holds the line that much longer.
        {"an answer nothing waits for lengthens the hold",
         {Claims(0, kPump1, true), Writes(0, kPump1), Answer(10, kPump1), Answer(3500), Claims(4000, kTilt, true),
          Writes(4000, kTilt),
          Claims(4000 + 3500 + kMargin - 1, kAzimuth, false), Claims(4000 + 3500 + kMargin, kAzimuth, true)}},
        {"a long lateness shown by a credited answer lengthens the hold too",
         {Claims(0, kTilt, true), Writes(0, kTilt), Answer(2900, kTilt), Claims(3000, kPump3, true),
          Writes(3000, kPump3), Claims(3000 + 2900 + kMargin - 1, kAzimuth, false),
          Claims(3000 + 2900 + kMargin, kAzimuth, true)}},
        {"a frame nobody claimed still takes the line: it is on the wire",
         {Writes(0, kPump1), Claims(10, kTilt, false), Answer(20, kPump1)}},
        {"nothing on the line: nothing credited", {{Answer(0), Writes(10, kTilt), Answer(15, kTilt), Answer(20)}}},
    };
    for (const Timeline& t : timelines)
        Play(t);
}

// `n` pump-pressure frames a second apart from `ms` on, each answered `lateMs`
// after it went (before the next goes).
std::vector<Step> PumpFrames(int ms, int n, int lateMs)
{
    std::vector<Step> steps;
    for (int k = 0; k < n; ++k) {
        const int at = ms + k * std::max(1000, lateMs + 1);
        const Id id{static_cast<std::uint8_t>(101 + 2 * k), 2};
        steps.insert(steps.end(), {Claims(at, id, true), Writes(at, id), Answer(at + lateMs, id)});
    }
    return steps;
}

std::vector<Step> Then(std::vector<Step> steps, const std::vector<Step>& more)
{
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// What the display's answers taught: the longest lateness of its last answers,
// none of them later than the most lateness; an answer nothing can be told
// apart for teaches nothing, and is said once.
struct LearnedCase {
    Timeline timeline;
    int waitMs;   // AnswerWait at the end
    int holdMs;   // Hold at the end
    bool tooLate; // the display said too late to be told apart
};

TEST(DisplayValueLine, TheLatenessLearnedFollowsTheLastAnswers)
{
    constexpr int kMinute = 60000, kPrompt = 5, kKept = int(DisplayValueAnswers::kAnswersKept);
    const LearnedCase cases[] = {
        // The pump frame at 0 was given up; the tilt frame answered; a minute later one more answer.
        {{"an answer a minute after the last send, one send unanswered: too late, teaches nothing",
          {Claims(0, kPump1, true), Writes(0, kPump1), Claims(kLeast, kTilt, true), Writes(kLeast, kTilt),
           Answer(kLeast + kPrompt, kTilt), Answer(kLeast + kMinute),
           Waits(kLeast + kMinute, kPrompt + kMargin)}},
         kPrompt + kMargin,
         kLeast,
         true},
        {{"a stray answer a minute after the last send, every send answered: teaches nothing, says nothing",
          {Claims(0, kPump1, true), Writes(0, kPump1), Answer(kPrompt, kPump1), Answer(kMinute)}},
         kPrompt + kMargin,
         kLeast,
         false},
        {{"the frame on the line answered a minute after it went: too late, teaches nothing",
          {Claims(0, kTilt, true), Writes(0, kTilt), Answer(kMinute, kTilt)}},
         0,
         kLeast,
         true},
        {{"answers just within the most lateness are learned, not said",
          Then({Claims(0, kTilt, true), Writes(0, kTilt), Answer(kMostLate, kTilt)},
               PumpFrames(kMostLate, 3, 0))},
         kMostLate + kMargin,
         kMostLate + kMargin,
         false},
        // The pump frame at 0 was given up, the tilt frame answered; 5 s later
        // one more answer: the pump frame's, the display that late. Then it answers at once.
        {{"an answer 5 s after the last send, one send unanswered: back to the prompt answers within the "
          "answers kept",
          Then(Then({Claims(0, kPump1, true), Writes(0, kPump1), Claims(kLeast, kTilt, true),
                     Writes(kLeast, kTilt), Answer(kLeast + kPrompt, kTilt), Answer(kLeast + 5000),
                     Waits(kLeast + 5000, 5000 + kMargin)},
                    PumpFrames(9000, kKept - 1, kPrompt)),
               Then({Waits(9000 + (kKept - 1) * 1000, 5000 + kMargin)},
                    PumpFrames(9000 + (kKept - 1) * 1000, 1, kPrompt)))},
         kPrompt + kMargin,
         kLeast,
         false},
        {{"a frame answered 9.5 s late: back to the prompt answers within the answers kept",
          Then({Claims(0, kTilt, true), Writes(0, kTilt), Answer(9500, kTilt)},
               PumpFrames(10000, kKept, kPrompt))},
         kPrompt + kMargin,
         kLeast,
         false},
        {{"answers 4 s late, steadily: learned, and kept", PumpFrames(0, 3 * kKept, 4000)},
         4000 + kMargin,
         4000 + kMargin,
         false},
        {{"prompt answers with one 2 s late among them: the longest of the last answers",
          Then(Then(PumpFrames(0, 3, kPrompt), PumpFrames(3000, 1, 2000)),
               PumpFrames(6000, kKept - 1, kPrompt))},
         2000 + kMargin,
         kLeast,
         false},
    };
    for (const LearnedCase& c : cases) {
        DisplayValueAnswers line;
        Play(c.timeline, line);
        SCOPED_TRACE(c.timeline.name);
        EXPECT_EQ(line.AnswerWait(), std::chrono::milliseconds(c.waitMs));
        EXPECT_EQ(line.Hold(), std::chrono::milliseconds(c.holdMs));
        EXPECT_EQ(line.TakeTooLate(), c.tooLate);
        EXPECT_FALSE(line.TakeTooLate()) << "said once";
    }
}

// Later than the most lateness again and again: said once a connection.
TEST(DisplayValueLine, ADisplayTooLateToBeToldApartIsSaidOnceAConnection)
{
    DisplayValueAnswers line;
    Play({"answers 11 s late", PumpFrames(0, 4, 11000)}, line);
    EXPECT_TRUE(line.TakeTooLate());
    Play({"answers 11 s late, still", PumpFrames(60000, 4, 11000)}, line);
    EXPECT_FALSE(line.TakeTooLate());
    EXPECT_EQ(line.AnswerWait(), Clock::duration::zero()) << "nothing learned from them";
    line.Clear();
    Play({"a new connection, answers 11 s late", PumpFrames(0, 1, 11000)}, line);
    EXPECT_TRUE(line.TakeTooLate());
}

// The pump pressure tries once a block (here each second); the pane's values
// would take the line the moment an answer frees it. Where no pump frame was
// answered yet, the pump pressure's turn is due at once.
TEST(DisplayValueLine, APumpPressureKeptOffByAValueGoesBeforeTheNextValue)
{
    constexpr Id kPump5{5, 2}, kToolface{6, 18};
    constexpr int kTurnAfter = int(DisplayValueAnswers::kPumpTurnAfter.count());
    const Timeline timelines[] = {
        {"refused while a value held the line: the next value waits for the next block's pump pressure",
         {Claims(0, kPump1, true), Writes(0, kPump1), Answer(1200, kPump1), Claims(1200, kTilt, true),
          Writes(1200, kTilt), Claims(2000, kPump3, false), Answer(2400, kTilt), Claims(2400, kAzimuth, false),
          Claims(3000, kPump5, true), Writes(3000, kPump5), Claims(3010, kAzimuth, false), Answer(4200, kPump5),
          Claims(4200, kAzimuth, true)}},
        {"refused by its own frame: no turn over a value",
         {Claims(0, kPump1, true), Writes(0, kPump1), Claims(1000, kPump3, false), Answer(1200, kPump1),
          Claims(1200, kTilt, true)}},
        {"a value's resends go while the pump pressure waits for its turn",
         {Claims(0, kTilt, true), Writes(0, kTilt), Claims(500, kPump1, false),
          Claims(1000, kTilt, true, Send::Again), Writes(1000, kTilt), Answer(1100, kTilt), Answer(1200, kTilt),
          Claims(1200, kAzimuth, false), Claims(1500, kPump3, true)}},
        // Tries a second apart: the turn lapses two seconds after the last.
        {"a pump pressure that no longer comes (the stream stopped) gives its turn up",
         {Claims(0, kPump1, true), Writes(0, kPump1), Answer(10, kPump1), Claims(20, kTilt, true),
          Writes(20, kTilt), Claims(1000, kPump3, false), Answer(2500, kTilt), Claims(2500, kAzimuth, false),
          Claims(2999, kAzimuth, false), Claims(3000, kAzimuth, true)}},
        // The pump frame sent at 0 was answered: values may follow one another
        // until it has gone kPumpTurnAfter without reaching the display.
        {"values from one telemetry frame follow one another while the pump pressure reached the display lately",
         {Claims(0, kPump1, true), Writes(0, kPump1), Answer(400, kPump1), Claims(400, kTilt, true),
          Writes(400, kTilt), Claims(500, kPump3, false), Answer(800, kTilt), Claims(800, kAzimuth, true),
          Writes(800, kAzimuth), Claims(1500, kPump3, false), Answer(kTurnAfter, kAzimuth),
          Claims(kTurnAfter, kToolface, false), Claims(kTurnAfter + 100, kPump5, true)}},
        {"with one try seen, it is awaited for the least hold",
         {Claims(0, kTilt, true), Writes(0, kTilt), Claims(100, kPump1, false), Answer(200, kTilt),
          Claims(200, kAzimuth, false), Claims(100 + kLeast, kAzimuth, true)}},
        // Bursts each 2 s, the link trying the pump pressure twice in each,
        // 0.3 s apart: its period is the 1.7 s between bursts, not the 0.3 s.
        {"blocks in bursts: the next value waits for the next burst's pump pressure",
         {Claims(0, kPump1, true), Writes(0, kPump1), Claims(300, kPump1, false), Answer(1200, kPump1),
          Claims(1200, kTilt, true), Writes(1200, kTilt), Claims(2000, kPump3, false), Claims(2300, kPump3, false),
          Answer(2400, kTilt), Claims(2400, kAzimuth, false), Claims(3999, kAzimuth, false), Claims(4000, kPump5, true),
          Writes(4000, kPump5), Answer(5200, kPump5), Claims(5200, kAzimuth, true)}},
        // The pane's value had just gone: the block came while the transmit
        // state waited for that frame, and the pump pressure was not tried.
        {"a block whose pump pressure a value's transmit state kept off: its turn too",
         {Claims(0, kPump1, true), Writes(0, kPump1), Answer(1200, kPump1), Claims(1200, kTilt, true),
          Writes(1200, kTilt), KeptOff(1300), Answer(2400, kTilt), Claims(2400, kAzimuth, false),
          Claims(2600, kPump3, true)}},
        {"a block kept off by the pump pressure's own frame: no turn",
         {Claims(0, kPump1, true), Writes(0, kPump1), KeptOff(300), Answer(1200, kPump1),
          Claims(1200, kTilt, true)}},
        {"bursts that stop: the turn lapses the least hold after the last try",
         {Claims(0, kPump1, true), Writes(0, kPump1), Claims(300, kPump1, false), Answer(1200, kPump1),
          Claims(1200, kTilt, true), Writes(1200, kTilt), Claims(2000, kPump3, false), Claims(2300, kPump3, false),
          Answer(2400, kTilt), Claims(2300 + kLeast - 1, kAzimuth, false), Claims(2300 + kLeast, kAzimuth, true)}},
        {"blocks come late under load: awaited for at most the least hold",
         {Claims(0, kPump1, true), Writes(0, kPump1), Answer(10, kPump1), Claims(20, kTilt, true), Writes(20, kTilt),
          Claims(2500, kPump3, false), Answer(2600, kTilt), Claims(2600, kAzimuth, false),
          Claims(2500 + kLeast - 1, kAzimuth, false), Claims(2500 + kLeast, kAzimuth, true)}},
    };
    for (const Timeline& t : timelines)
        Play(t);
}

TEST(DisplayValueLine, OnlyValueFramesAndANewConnection)
{
    CCommandFrames frames;
    DisplayValueAnswers line;
    frames.BuildDisplayClockFrame(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    line.NoteWritten(frames.m_frmDisplayClock);
    frames.BuildDisplaySamplesFrame(std::array<float, CCommandFrames::kDisplaySampleCount>{});
    line.NoteWritten(frames.m_frmDisplaySamples);
    EXPECT_EQ(line.TakeAnswered(), std::nullopt) << "only value frames take the line";
    EXPECT_EQ(line.AnswerWait(), Clock::duration::zero()) << "no lateness shown yet";

    // A display shown 5 s late, then a new connection: the line is free and the hold back to its least.
    const Clock::time_point now = Clock::now();
    frames.BuildDisplayValueFrame(16, 1.0f, 9);
    line.NoteWritten(frames.m_frmDisplayValue, now - std::chrono::seconds(5));
    EXPECT_EQ(line.TakeAnswered(now), (Id{9, 16}));
    EXPECT_EQ(line.Hold(), std::chrono::seconds(5) + DisplayValueAnswers::kHoldMargin);
    EXPECT_EQ(line.AnswerWait(), std::chrono::seconds(5) + DisplayValueAnswers::kHoldMargin);
    line.NoteWritten(frames.m_frmDisplayValue, now);
    line.Clear();
    EXPECT_EQ(line.TakeAnswered(now), std::nullopt);
    EXPECT_EQ(line.Hold(), DisplayValueAnswers::kLeastHold);
    EXPECT_EQ(line.AnswerWait(), Clock::duration::zero());
}
