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
    } kind;
    int ms;
    Id id{};
    bool granted = false;
    Send send = Send::First;
    std::optional<Id> told{};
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

// An answer a minute late, whether a frame was still on the line for it or
// not: the display is taken to be at most kMostLate late, for every frame after.
TEST(DisplayValueLine, OneLateAnswerLengthensTheHoldAtMostToTheMostLateness)
{
    constexpr int kMinute = 60000, kHold = kMostLate + kMargin;
    const Timeline timelines[] = {
        {"a stray answer a minute after the last frame",
         {Claims(0, kPump1, true), Writes(0, kPump1), Answer(10, kPump1), Answer(kMinute), Claims(kMinute, kTilt, true),
          Writes(kMinute, kTilt), Claims(kMinute + kHold - 1, kAzimuth, false),
          Claims(kMinute + kHold, kAzimuth, true)}},
        {"the frame on the line answered a minute after it went",
         {Claims(0, kTilt, true), Writes(0, kTilt), Answer(kMinute, kTilt), Claims(kMinute, kPump3, true),
          Writes(kMinute, kPump3), Claims(kMinute + kHold - 1, kAzimuth, false),
          Claims(kMinute + kHold, kAzimuth, true)}},
    };
    for (const Timeline& t : timelines) {
        DisplayValueAnswers line;
        Play(t, line);
        EXPECT_EQ(line.Hold(), DisplayValueAnswers::kMostLate + DisplayValueAnswers::kHoldMargin) << t.name;
        EXPECT_EQ(line.AnswerWait(), DisplayValueAnswers::kMostLate + DisplayValueAnswers::kHoldMargin) << t.name;
    }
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
