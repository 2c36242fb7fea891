// Which display value frame each answer of the driller's display is taken
// for, over timelines of frames written and answers read: in order, lost,
// late, read late by a slow program, and after a silent spell.
#include "link/commandframes.h"
#include "link/displayvalueanswers.h"

#include <gtest/gtest.h>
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

constexpr int kPump = 2; // the display index of the pump pressure the link writes after each block

// One step of a timeline, at `ms` from its start.
struct Step {
    enum Kind {
        ValueFrame,    // a value frame `id` went out
        SamplesFrame,  // a samples frame went out
        ValueAnswer,   // a value answer was read: `told` is what it is taken for now
        SamplesAnswer, // a samples answer was read: `told` are the value frames it confirms
    } kind;
    int ms;
    Id id{};
    std::vector<Id> told{};
};

Step Value(int ms, int counter, int index)
{
    return {Step::ValueFrame, ms, Id{std::uint8_t(counter), std::uint8_t(index)}};
}
Step Samples(int ms)
{
    return {Step::SamplesFrame, ms};
}
// The link's pump pressure and samples frames after a block.
std::vector<Step> Block(int ms, int counter)
{
    return {Value(ms, counter, kPump), Samples(ms)};
}
Step Answer(int ms, std::vector<Id> told = {})
{
    return {Step::ValueAnswer, ms, {}, std::move(told)};
}
Step SamplesAnswer(int ms, std::vector<Id> told = {})
{
    return {Step::SamplesAnswer, ms, {}, std::move(told)};
}
Id Pump(int counter)
{
    return {std::uint8_t(counter), kPump};
}

struct Timeline {
    std::string name;
    std::vector<std::vector<Step>> parts;
};

void Play(const Timeline& t)
{
    SCOPED_TRACE(t.name);
    CCommandFrames frames;
    DisplayValueAnswers answers;
    const Clock::time_point start = Clock::now();
    auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
    int n = 0;
    for (const auto& part : t.parts)
        for (const Step& s : part) {
            SCOPED_TRACE("step " + std::to_string(++n) + " at " + std::to_string(s.ms) + " ms");
            switch (s.kind) {
            case Step::ValueFrame:
                frames.BuildDisplayValueFrame(s.id.index, 1.5f, s.id.counter);
                answers.NoteWritten(frames.m_frmDisplayValue, at(s.ms));
                break;
            case Step::SamplesFrame:
                frames.BuildDisplaySamplesFrame(std::array<float, CCommandFrames::kDisplaySampleCount>{});
                answers.NoteWritten(frames.m_frmDisplaySamples, at(s.ms));
                break;
            case Step::ValueAnswer: {
                EXPECT_EQ(answers.TakeAnswered(at(s.ms)), s.told);
                break;
            }
            case Step::SamplesAnswer:
                EXPECT_EQ(answers.TakeSamplesAnswered(at(s.ms)), s.told);
                break;
            }
        }
}

} // namespace

TEST(DisplayValueAnswers, EachAnswerIsTakenForItsOwnFrame)
{
    const Id tilt{2, 16}, resent{2, 16}, azimuth{4, 17};
    const Timeline timelines[] = {
        {"every frame answered at once",
         {Block(0, 1),
          {Answer(10, {Pump(1)}), SamplesAnswer(11), Value(20, 2, 16), Answer(30, {tilt})},
          Block(330, 3),
          {Answer(340, {Pump(3)}), SamplesAnswer(341)}}},
        // The fault this mends: the first pump pressure's answer was lost, and
        // every later answer was taken for the frame before its own.
        {"a lost pump-pressure answer is settled by its samples answer",
         {Block(0, 1),
          {Answer(10, {Pump(1)}), SamplesAnswer(11)},
          Block(20, 1),
          {SamplesAnswer(30), Value(40, 2, 16), Answer(50, {tilt})},
          Block(330, 3),
          {Answer(340, {Pump(3)}), SamplesAnswer(341), Value(350, 4, 17), Answer(360, {azimuth})}}},
        // The display answers values 400 ms late, samples at once: a samples
        // answer says nothing of the value frames before it, and a late pump
        // answer is not taken for the pane's frame written right before it.
        {"value answers late, samples answers at once",
         {Block(0, 1),
          {SamplesAnswer(5), Answer(400, {Pump(1)})},
          Block(420, 3),
          {SamplesAnswer(425), Value(700, 4, 16)},
          Block(701, 5),
          {SamplesAnswer(706), Answer(820, {Pump(3)})},
          // The pane's answer lost; the pump pressure's, 1 ms after it, tells neither.
          {Answer(1101)},
          Block(1200, 7),
          {SamplesAnswer(1205), Answer(1600, {Pump(7)}), Value(1700, 4, 16), Answer(2100, {Id{4, 16}})}}},
        // The pane's frame went unanswered; the line went back to the stream
        // 300 ms later. The next block's answer is the pump pressure's own, and
        // the pane's value is resent: one lost answer, one resend.
        {"a lost value answer: nobody is told, the resend is",
         {Block(0, 1),
          {Answer(10, {Pump(1)}), SamplesAnswer(11), Value(20, 2, 16)},
          Block(330, 3),
          {Answer(340), SamplesAnswer(341), Value(1020, 2, 16), Answer(1030, {resent})},
          Block(1330, 5),
          {Answer(1340, {Pump(5)}), SamplesAnswer(1341)}}},
        // Answered in time, read only after the next block's frames went out.
        {"answers read late are told with the samples answer",
         {Block(0, 1),
          {Answer(10, {Pump(1)}), SamplesAnswer(11), Value(20, 2, 16)},
          Block(400, 3),
          {Answer(420), Answer(421), SamplesAnswer(422, {tilt, Pump(3)})},
          Block(430, 5),
          {Answer(440, {Pump(5)}), SamplesAnswer(441)}}},
        {"all read late, none fitting the time: told with the samples answer too",
         {Block(0, 1),
          {Answer(10, {Pump(1)}), SamplesAnswer(11), Value(20, 2, 16)},
          Block(330, 3),
          {Answer(700), Answer(701), SamplesAnswer(702, {tilt, Pump(3)})}}},
        {"a lost value answer read late",
         {Block(0, 1),
          {Answer(10, {Pump(1)}), SamplesAnswer(11), Value(20, 2, 16)},
          Block(330, 3),
          {Answer(700), SamplesAnswer(702)}}},
        // A display that answers 1.2 s after each frame: several are on their way.
        {"a late display: frames on their way keep their own answers",
         {Block(0, 1),
          {Value(100, 2, 16)},
          Block(400, 3),
          Block(700, 5),
          {Value(1100, 2, 16)},
          // The pump pressure and the value 100 ms after it: told once both were answered.
          {Answer(1200), SamplesAnswer(1200), Answer(1300, {Pump(1), tilt}), Answer(1600, {Pump(3)}),
           SamplesAnswer(1600), Answer(1900, {Pump(5)}), SamplesAnswer(1900), Answer(2300, {resent})}}},
        // Silent for 15 s while blocks and the pane's value with its resends went out.
        {"after a silent spell answers are taken for the frames that follow it",
         {Block(0, 1),
          {Answer(10, {Pump(1)}), SamplesAnswer(11)},
          Block(5000, 3),
          {Value(5020, 4, 17)},
          Block(5330, 5),
          {Value(6020, 4, 17), Value(7020, 4, 17)},
          Block(14500, 7),
          Block(14800, 9),
          Block(15000, 11),
          {Answer(15010, {Pump(11)}), SamplesAnswer(15011), Value(15020, 12, 16)},
          {Answer(15030, {Id{12, 16}})}}},
        // Silent for half a second: too short for its frames to be dropped for age.
        {"after a short silent spell too",
         {Block(0, 1),
          {Answer(10, {Pump(1)}), SamplesAnswer(11)},
          Block(40, 3),
          Block(400, 5),
          {Answer(410, {Pump(5)}), SamplesAnswer(411), Value(420, 6, 16), Answer(430, {Id{6, 16}})}}},
        // No stream: the pane's value alone, its first send unanswered.
        {"a resend's answer ends the value; the next value keeps its own",
         {{Value(0, 1, 16), Answer(5, {Id{1, 16}}), Value(100, 2, 17), Value(1100, 2, 17),
           Answer(1105, {Id{2, 17}}), Value(1500, 3, 16), Answer(1505, {Id{3, 16}})}}},
        {"nothing outstanding: nothing told",
         {{Answer(0), SamplesAnswer(1), Value(10, 1, 16), Answer(15, {Id{1, 16}}), Answer(20)}}},
    };
    for (const Timeline& t : timelines)
        Play(t);
}

TEST(DisplayValueAnswers, OtherFramesAndANewConnection)
{
    CCommandFrames frames;
    DisplayValueAnswers answers;
    frames.BuildDisplayClockFrame(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    answers.NoteWritten(frames.m_frmDisplayClock);
    frames.BuildDisplayRangeFrame(10.0f, 0.0f);
    answers.NoteWritten(frames.m_frmDisplayRange);
    EXPECT_TRUE(answers.TakeAnswered().empty()) << "only value and samples frames are kept";
    EXPECT_TRUE(answers.TakeSamplesAnswered().empty());

    frames.BuildDisplayValueFrame(16, 1.0f, 9);
    answers.NoteWritten(frames.m_frmDisplayValue);
    answers.Clear();
    EXPECT_TRUE(answers.TakeAnswered().empty());

    // A display that never answers, a frame each 200 ms: the oldest frames go first.
    const int written = int(DisplayValueAnswers::kMaxOutstanding) + 3;
    const Clock::time_point now = Clock::now();
    for (int n = 1; n <= written; ++n) {
        frames.BuildDisplayValueFrame(16, 1.0f, n % 256);
        answers.NoteWritten(frames.m_frmDisplayValue, now - std::chrono::milliseconds(200 * (written - n)));
    }
    EXPECT_EQ(answers.TakeAnswered(now), (std::vector{Id{4, 16}}));
}
