// Which display value frame each answer of the driller's display is taken
// for, over timelines of frames written and answers read: in order, lost,
// late, read late by a slow program, and after a silent spell.
#include "link/commandframes.h"
#include "link/displayvalueanswers.h"

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <map>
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

constexpr int kPump = 2; // the display index of the pump pressure the link writes after each block

// One step of a timeline, at `ms` from its start.
struct Step {
    enum Kind {
        ValueFrame,    // a value frame `id` went out
        SamplesFrame,  // a samples frame went out
        ValueAnswer,   // a value answer read then: `told` is the frame it counts for
        SamplesAnswer, // a samples answer read then
    } kind;
    int ms;
    Id id{};
    std::optional<Id> told{};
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
Step Answer(int ms, std::optional<Id> told = std::nullopt)
{
    return {Step::ValueAnswer, ms, {}, told};
}
Step SamplesAnswer(int ms)
{
    return {Step::SamplesAnswer, ms};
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
            case Step::ValueAnswer:
                EXPECT_EQ(answers.TakeAnswered(at(s.ms)), s.told);
                break;
            case Step::SamplesAnswer:
                answers.TakeSamplesAnswered(at(s.ms));
                break;
            }
        }
}

} // namespace

TEST(DisplayValueAnswers, EachAnswerIsTakenForItsOwnFrame)
{
    const Id tilt{2, 16}, resent{2, 16}, azimuth{4, 17};
    // While the pane waits for its frame's answer the link writes samples frames only.
    const Timeline timelines[] = {
        {"every frame answered at once",
         {Block(0, 1),
          {Answer(10, Pump(1)), SamplesAnswer(11), Value(20, 2, 16), Answer(30, tilt)},
          Block(330, 3),
          {Answer(340, Pump(3)), SamplesAnswer(341)}}},
        {"a lost pump-pressure answer is ended by its samples answer",
         {Block(0, 1),
          {Answer(10, Pump(1)), SamplesAnswer(11)},
          Block(20, 3),
          {SamplesAnswer(30), Value(40, 2, 16), Answer(50, tilt)},
          Block(330, 5),
          {Answer(340, Pump(5)), SamplesAnswer(341), Value(350, 4, 17), Answer(360, azimuth)}}},
        {"the first pump-pressure answer lost, before the answer times are known",
         {Block(0, 1),
          {SamplesAnswer(10)},
          Block(30, 3),
          {Answer(40, Pump(1)), SamplesAnswer(41), Value(50, 2, 16), Answer(60, tilt)}}},
        // The pane's answer lost: the samples answer after it ends its frame,
        // and the answer to its resend is the one told.
        {"a lost value answer: nobody is told, the resend is",
         {Block(0, 1),
          {Answer(10, Pump(1)), SamplesAnswer(11), Value(20, 2, 16), Samples(330), SamplesAnswer(335),
           Value(1020, 2, 16), Answer(1030, resent)},
          Block(1330, 5),
          {Answer(1340, Pump(5)), SamplesAnswer(1341)}}},
        {"an answer read late is its frame's still",
         {Block(0, 1),
          {Answer(10, Pump(1)), SamplesAnswer(11), Value(20, 2, 16), Samples(330), Answer(700, tilt),
           SamplesAnswer(701)},
          Block(710, 5),
          {Answer(720, Pump(5)), SamplesAnswer(721)}}},
        // The display answers values 400 ms late, samples at once: a samples
        // answer says nothing of the value frames before it.
        {"value answers late, samples answers at once",
         {Block(0, 1),
          {SamplesAnswer(5), Answer(400, Pump(1))},
          Block(420, 3),
          {SamplesAnswer(425), Value(700, 4, 16), Samples(701), SamplesAnswer(706), Answer(820, Pump(3)),
           Answer(1100, Id{4, 16})},
          Block(1200, 7),
          {SamplesAnswer(1205), Answer(1600, Pump(7))}}},
        // Its lost answer is not made up by the samples answers; the resend's is taken.
        {"value answers late, the pane's lost",
         {Block(0, 1),
          {SamplesAnswer(5), Answer(400, Pump(1)), Value(500, 4, 16), Samples(520), SamplesAnswer(525),
           Samples(820), SamplesAnswer(825), Value(1500, 4, 16), Answer(1900, Id{4, 16})}}},
        // A display that answers 1.2 s after each frame: several are on their way.
        {"a late display: frames on their way keep their own answers",
         {Block(0, 1),
          {Value(100, 2, 16), Samples(400), Samples(700), Value(1100, 2, 16), Answer(1200, Pump(1)),
           SamplesAnswer(1200), Answer(1300, tilt), SamplesAnswer(1600), SamplesAnswer(1900),
           Answer(2300, resent)}}},
        // Silent for 15 s while blocks and the pane's value with its resends went out.
        {"after a silent spell answers count for the frames that follow it",
         {Block(0, 1),
          {Answer(10, Pump(1)), SamplesAnswer(11)},
          Block(5000, 3),
          Block(5300, 5),
          {Value(5400, 4, 17), Samples(5700), Value(6400, 4, 17), Value(7400, 4, 17)},
          Block(14500, 7),
          Block(15000, 11),
          {Answer(15010, Pump(11)), SamplesAnswer(15011), Value(15020, 12, 16), Answer(15030, Id{12, 16})}}},
        // Both answers of a block lost: each later answer counts for the frame
        // before its own until the samples answers end the pane's frame, which
        // costs it a resend; then the counts agree again.
        {"a block's answers lost cost one resend",
         {Block(0, 1),
          {Answer(10, Pump(1)), SamplesAnswer(11)},
          Block(40, 3),
          Block(400, 5),
          {Answer(410, Pump(3)), SamplesAnswer(411), Value(420, 6, 16), Answer(430, Pump(5)), Samples(730),
           SamplesAnswer(735), Samples(1030), SamplesAnswer(1035), Value(1420, 6, 16), Answer(1430, Id{6, 16})},
          Block(1730, 7),
          {Answer(1740, Pump(7)), SamplesAnswer(1741)}}},
        // No stream: the pane's value alone, its first send unanswered; the
        // answer fits its resend, written a second later.
        {"a resend's answer ends the value; the next value keeps its own",
         {{Value(0, 1, 16), Answer(5, Id{1, 16}), Value(100, 2, 17), Value(1100, 2, 17), Answer(1105, Id{2, 17}),
           Value(1500, 3, 16), Answer(1505, Id{3, 16})}}},
        // Half the answers read 400 ms late, then a lost answer: the resend's
        // answer still ends the value, and the next value is told at once.
        {"answers read late for a spell: a resend's answer still ends its value",
         {{Value(0, 1, 16), Answer(5, Id{1, 16}), Value(100, 2, 17), Answer(105, Id{2, 17}),
           Value(200, 3, 16), Answer(205, Id{3, 16}), Value(300, 4, 17), Answer(305, Id{4, 17})},
          {Value(400, 5, 16), Answer(800, Id{5, 16}), Value(900, 6, 17), Answer(1300, Id{6, 17}),
           Value(1400, 7, 16), Answer(1800, Id{7, 16}), Value(1900, 8, 17), Answer(2300, Id{8, 17})},
          {Value(2400, 9, kPump), Value(2410, 10, 16), Answer(2415, Pump(9)), Value(3410, 10, 16),
           Answer(3415, Id{10, 16}), Value(3500, 11, 17), Answer(3505, Id{11, 17})}}},
        // Read before the frame went out, handled after: an answer of no frame outstanding.
        {"an answer read before a frame went out is not its",
         {{Value(0, 1, 16), Answer(5, Id{1, 16}), Value(100, 2, 17), Answer(95), Answer(110, Id{2, 17})}}},
        {"nothing outstanding: nothing told",
         {{Answer(0), SamplesAnswer(1), Value(10, 1, 16), Answer(15, Id{1, 16}), Answer(20)}}},
    };
    for (const Timeline& t : timelines)
        Play(t);
}

namespace
{

// A sampling run on the line: a block each `blockMs` while the line is free,
// its pump pressure (not while a value waits for its answer) and its samples
// frame; the pane's values, each resent after a second without its answer,
// twice at most; the display answering value frames `valueLateMs` and samples
// frames 5 ms after they went out, or with `spreadMs` each answer up to that
// much later, varying, in the order the frames went out; this program reading
// each 2 ms later.
struct SamplingRun {
    std::string name;
    int valueLateMs = 5;
    bool firstValueAnswerLost = false;
    int everyNthPumpAnswerLost = 0; // 0: none
    std::vector<int> values;        // when the pane has a value for the display
    int blockMs = 20;
    int spreadMs = 0;
};

struct Outcome {
    std::vector<int> sends; // by value
    std::vector<int> told;  // by value: answers told for its frame
    int toldUnshown = 0;    // answers told for a value the display had answered no frame of
};

Outcome Simulate(const SamplingRun& run)
{
    constexpr int kSamplesLateMs = 5, kReadMs = 2, kResendMs = 1000, kMaxSends = 3, kLineBackMs = 300;
    CCommandFrames frames;
    DisplayValueAnswers answers;
    const Clock::time_point start = Clock::now();
    auto at = [&](double ms) { return start + std::chrono::microseconds(static_cast<long>(ms * 1000)); };
    std::multimap<double, std::function<void()>> events; // equal times in the order scheduled
    double now = 0;
    auto later = [&](double ms, std::function<void()> f) { events.emplace(now + ms, std::move(f)); };

    Outcome out;
    out.sends.assign(run.values.size(), 0);
    out.told.assign(run.values.size(), 0);
    bool lineBusy = false; // from a block's frames to their samples answer (or 300 ms)
    int counter = 0, valueAnswers = 0, pumpAnswers = 0, spreadStep = 0;
    double lastAnswer = 0;
    // When the display answers a frame `lateMs` after it went out.
    auto answerIn = [&](int lateMs) {
        if (run.spreadMs == 0)
            return double(lateMs);
        lastAnswer = std::max(lastAnswer, now + lateMs + (spreadStep++ * 7) % (run.spreadMs + 1));
        return lastAnswer - now;
    };
    int waiting = -1; // the value whose answer the pane waits for
    long waitGeneration = 0;
    std::deque<int> queued;
    std::vector<bool> shown(run.values.size()); // by value: the display answered a frame of it

    std::function<void(int)> send;
    auto endWait = [&] {
        waiting = -1;
        ++waitGeneration;
        if (!queued.empty()) {
            const int next = queued.front();
            queued.pop_front();
            send(next);
        }
    };
    auto write = [&](bool value, int c, int index, bool pump) {
        if (!value) {
            frames.BuildDisplaySamplesFrame(std::array<float, CCommandFrames::kDisplaySampleCount>{});
            answers.NoteWritten(frames.m_frmDisplaySamples, at(now));
            later(answerIn(kSamplesLateMs) + kReadMs, [&] {
                answers.TakeSamplesAnswered(at(now));
                lineBusy = false;
            });
            return;
        }
        frames.BuildDisplayValueFrame(index, 1.5f, c);
        answers.NoteWritten(frames.m_frmDisplayValue, at(now));
        const bool lost =
            (run.firstValueAnswerLost && ++valueAnswers == 1) ||
            (pump && run.everyNthPumpAnswerLost > 0 && ++pumpAnswers % run.everyNthPumpAnswerLost == 0);
        if (lost)
            return;
        later(answerIn(run.valueLateMs) + kReadMs, [&, index] {
            if (index != kPump)
                shown[index - 16] = true;
            const auto told = answers.TakeAnswered(at(now));
            if (!told || told->index == kPump)
                return;
            const int value = told->index - 16;
            ++out.told[value];
            out.toldUnshown += !shown[value];
            if (value == waiting && told->counter == counter)
                endWait();
        });
    };
    std::function<void(long)> resend = [&](long generation) {
        if (generation != waitGeneration)
            return;
        if (out.sends[waiting] == kMaxSends) {
            endWait();
            return;
        }
        ++out.sends[waiting];
        write(true, counter, 16 + waiting, false);
        later(kResendMs, [&, generation] { resend(generation); });
    };
    send = [&](int value) {
        waiting = value;
        counter = counter > 255 ? 1 : counter + 1;
        ++out.sends[value];
        lineBusy = true;
        write(true, counter, 16 + value, false);
        const long generation = ++waitGeneration;
        later(kLineBackMs, [&] { lineBusy = false; });
        later(kResendMs, [&, generation] { resend(generation); });
    };
    std::function<void()> block = [&] {
        if (!lineBusy) {
            lineBusy = true;
            if (waiting < 0) {
                if (counter % 2 == 0)
                    counter = counter > 255 ? 1 : counter + 1;
                write(true, counter, kPump, true);
            }
            write(false, 0, 0, false);
            later(kLineBackMs, [&] { lineBusy = false; });
        }
        later(run.blockMs, block);
    };
    later(0, block);
    for (std::size_t v = 0; v < run.values.size(); ++v)
        later(run.values[v], [&, v] {
            if (waiting >= 0)
                queued.push_back(int(v));
            else
                send(int(v));
        });
    const double end = run.values.back() + 4 * kResendMs;
    while (!events.empty() && events.begin()->first <= end) {
        auto f = std::move(events.begin()->second);
        now = events.begin()->first;
        events.erase(events.begin());
        f();
    }
    return out;
}

} // namespace

// A lost answer makes the answers after it count for the frames before their
// own. The next value may go out once more for it; after that the counts agree
// again, and every value is told once, its resends' answers too: with a block
// each 20 ms and at the probe's own pace of a block each 0.5 to 1.3 s.
TEST(DisplayValueAnswers, ALostAnswerCostsOneResendAtMost)
{
    const SamplingRun runs[] = {
        {"the first answer lost, the display on time", 5, true, 0, {1000, 1700, 2400, 3100}},
        {"the first answer lost, value answers 400 ms late", 400, true, 0, {1000, 2700, 4400, 6100}},
        {"the first answer lost, the display answering in 5 to 25 ms", 5, true, 0,
         {2500, 3300, 4100, 6900, 7300, 9950, 12100, 13000}, 20, 20},
        // Several answers lost before each value.
        {"every seventh pump pressure's answer lost, value answers 400 ms late", 400, false, 7,
         {1000, 2700, 4400, 6100, 7800}},
    };
    for (const int blockMs : {20, 500, 1000, 1300})
        for (SamplingRun run : runs) {
            run.blockMs = blockMs;
            SCOPED_TRACE(run.name + ", a block each " + std::to_string(blockMs) + " ms");
            const Outcome out = Simulate(run);
            int resent = 0;
            for (std::size_t v = 0; v < run.values.size(); ++v) {
                EXPECT_GE(out.told[v], 1) << "value " << v;
                EXPECT_LE(out.sends[v], 2) << "value " << v;
                resent += out.sends[v] - 1;
            }
            if (run.everyNthPumpAnswerLost == 0) {
                EXPECT_LE(resent, 1);
            }
            EXPECT_EQ(out.toldUnshown, 0) << "values taken for shown whose answers were lost";
        }
}

// However late the display answers the values, and whichever answers it
// loses, no value is taken for shown before the display answered a frame of
// it: the answers are taken for a later frame than counted only when their
// times show the one counted lost.
TEST(DisplayValueAnswers, NoValueIsTakenForShownBeforeItsAnswer)
{
    for (const int blockMs : {20, 200, 500, 1000, 1300})
        for (int late = 5; late <= 2605; late += 50)
            for (const int nth : {0, 7}) {
                SamplingRun run{"", late, nth == 0, nth, {1000, 2700, 4400, 6100, 7800, 9100, 9800}, blockMs};
                run.name = "value answers " + std::to_string(late) + " ms late, a block each " +
                           std::to_string(blockMs) + " ms, " +
                           (nth == 0 ? "the first answer lost" : "every seventh pump pressure's lost");
                SCOPED_TRACE(run.name);
                EXPECT_EQ(Simulate(run).toldUnshown, 0);
            }
}

TEST(DisplayValueAnswers, OtherFramesAndANewConnection)
{
    CCommandFrames frames;
    DisplayValueAnswers answers;
    frames.BuildDisplayClockFrame(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    answers.NoteWritten(frames.m_frmDisplayClock);
    frames.BuildDisplayRangeFrame(10.0f, 0.0f);
    answers.NoteWritten(frames.m_frmDisplayRange);
    EXPECT_EQ(answers.TakeAnswered(), std::nullopt) << "only value and samples frames are kept";

    frames.BuildDisplayValueFrame(16, 1.0f, 9);
    answers.NoteWritten(frames.m_frmDisplayValue);
    answers.Clear();
    EXPECT_EQ(answers.TakeAnswered(), std::nullopt);

    // A display that never answers, a frame each 200 ms: the oldest frames go first.
    const int written = int(DisplayValueAnswers::kMaxOutstanding) + 3;
    const Clock::time_point now = Clock::now();
    for (int n = 1; n <= written; ++n) {
        frames.BuildDisplayValueFrame(16, 1.0f, n % 256);
        answers.NoteWritten(frames.m_frmDisplayValue, now - std::chrono::milliseconds(200 * (written - n)));
    }
    EXPECT_EQ(answers.TakeAnswered(now), (Id{4, 16}));
}
