// The driller's display's value line over a sampling run, with the pane's own
// logic and the link's own pump-pressure writer on one simulated clock: blocks
// at the probe's rates, one at a time or in bursts, decoded values at random,
// a simulated display that answers late, jittered, stepping, silent for a
// spell, or not at all. No value the display never answered may be taken as
// delivered; every such value goes out three times; the pump pressure keeps
// reaching a display that answers every frame, late or not, within the line's
// bound. The resends each display costs and the longest time without an
// answered pump frame are printed.
#include "base/deviceframe.h"
#include "base/paramcodes.h"
#include "base/windowtimers.h"
#include "kora/koraapp.h"
#include "link/commandframes.h"
#include "link/sendstate.h"
#include "link/transmitwrite.h"
#include "mainframe/decodedpane.h"
#include "mainframe/probestream.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = DisplayValueAnswers::Clock;

// How the simulated display answers a value frame that reached it at `ms`.
struct Display {
    std::string name;
    std::function<int(std::int64_t ms)> lateMs; // its lateness then
    int jitterMs = 0;                          // each answer up to this much later, at random
    int samplesJitterMs = 0;                   // the samples answers' own jitter
    double lossRate = 0.03;                    // answers lost one at a time
    int burstEvery = 0;                        // > 0: about every n-th answer starts a burst of 2 to 4 lost
    std::int64_t silentFromMs = -1, silentMs = 0; // unplugged: nothing reaches it meanwhile
};

int Constant(int ms)
{
    return ms;
}

// Between `low` and `high`, changing every `periodMs`.
std::function<int(std::int64_t)> Steps(int low, int high, int periodMs)
{
    return [=](std::int64_t ms) { return (ms / periodMs) % 2 == 0 ? low : high; };
}

std::vector<Display> Displays()
{
    auto fixed = [](int ms) { return [ms](std::int64_t) { return Constant(ms); }; };
    return {
        {"on time", fixed(5)},
        {"0.4 s late", fixed(400)},
        {"0.9 s late", fixed(900)},
        {"1.2 s late", fixed(1200)},
        {"2.5 s late", fixed(2500)},
        {"jitter 0-300 ms", fixed(5), 300},
        {"0.9 s late, jitter 0-600 ms", fixed(600), 600},
        {"steps 5 ms <-> 1.2 s", Steps(5, 1200, 7000)},
        {"steps 0.4 s <-> 2.5 s", Steps(400, 2500, 11000)},
        {"samples jittered apart", fixed(5), 300, 300},
        {"silent 5 s, twice", fixed(5), 50, 0, 0.03, 0, 20000, 5000},
        {"single losses 15%", fixed(5), 100, 0, 0.15},
        {"repeated losses", fixed(400), 100, 0, 0.03, 12},
        // Every answer comes: the pump pressure's turns are what is looked at.
        {"on time, every answer", fixed(5), 0, 0, 0.0},
        {"1.2 s late, every answer", fixed(1200), 0, 0, 0.0},
        {"2.5 s late, every answer", fixed(2500), 0, 0, 0.0},
        {"5 ms, 1.2 s from 35 s, every answer", [](std::int64_t ms) { return ms < 35000 ? 5 : 1200; }, 0, 0, 0.0},
    };
}

// How the link gets the probe's blocks: one each period, or a burst of them
// each period, the instrument handing them over together and the link taking
// them one after another.
struct Blocks {
    int periodMs;
    int burst = 1;      // blocks a period
    int burstGapMs = 0; // between two blocks of a burst, as the link takes them
};

constexpr Blocks kBlocks[] = {{200}, {500}, {1000}, {1300}, {2000}, {1000, 4, 100}, {1500, 2, 300}, {1500, 4, 100},
                              {2000, 2, 300}, {2000, 4, 100}};

std::string Name(const Blocks& b)
{
    const std::string period = std::to_string(b.periodMs) + " ms";
    return b.burst == 1 ? period : std::to_string(b.burst) + " each " + period;
}

// The longest time without a pump-pressure frame the display answered, for a
// display that answers every frame: the pump pressure's turn comes once it
// has gone kPumpTurnAfter unanswered, the value on the line then still takes
// up to twice the display's lateness (its own answer, then the pump frame's),
// and the pump pressure tries again at the next block or burst.
std::int64_t PumpGapBoundMs(int lateMs, const Blocks& blocks)
{
    return DisplayValueAnswers::kPumpTurnAfter.count() + 2 * std::int64_t(lateMs) + blocks.periodMs;
}

constexpr unsigned kSeeds[] = {1, 2, 3};
constexpr std::int64_t kRunMs = 60000;   // decoded values come this long
constexpr std::int64_t kDrainMs = 45000; // then the queue and the waits run out, a display 2.5 s late's too
constexpr int kReadMs = 2;               // this program reads an answer this much after it came

struct Outcome {
    int values = 0;           // decoded values forwarded
    int sent = 0;             // of them, sent (the others were replaced by newer ones while queued)
    int sends = 0;            // the pane's value frames
    int neverAnswered = 0;    // values the display answered no frame of
    int takenUnanswered = 0;  // of those, taken as delivered
    int wrongCredit = 0;      // answers credited to another frame than their own
    int shortOfThree = 0;     // never answered, yet sent fewer than three times
    int notSent = 0;          // forwarded, never sent, and no newer value of its parameter came
    std::int64_t pumpGapMs = 0; // while values came: the longest time without a pump frame the display answered
    int lateMostMs = 0;         // the display's longest lateness
};

class LineRun {
public:
    LineRun(const Display& display, const Blocks& blocks, unsigned seed)
        : m_display(display), m_blocks(blocks), m_random(seed)
    {
        m_app.m_dataRoot = DataRoot(m_dir.path());
        m_app.m_bDisplayPresent = 1;
        m_app.m_bSampling = 1;
        m_app.m_nSendState = kSendSampling;
        m_events = m_timers.Create([this](int id) { Fire(id); });
        m_logic.SetTimerSource(m_timers);
    }

    Outcome Run()
    {
        At(0, [this] { Block(); });
        // A decoded value each 0.3 to 3 s, of one of five parameters.
        const int codes[] = {1, 3, 7, 8, 9};
        std::uniform_int_distribution<int> gap(300, 3000), which(0, 4);
        for (std::int64_t t = gap(m_random); t < kRunMs; t += gap(m_random)) {
            const int code = codes[which(m_random)];
            At(t, [this, code] {
                ++m_out.values;
                m_forwarded.push_back({GetDisplayIndex(GetParamNameCn(code)), float(m_out.values)});
                m_logic.OnDecodedValue(DecodedParam{code, float(m_out.values), 0.1f, 0});
            });
        }
        m_timers.Advance(kRunMs + kDrainMs);
        return Finish();
    }

private:
    struct Frame {
        int serial; // the pane's value it carries; -1: a pump pressure
        DisplayValueFrameId id;
    };

    std::int64_t Now() const { return m_timers.NowMs(); }
    Clock::time_point ClockNow() const { return m_start + std::chrono::milliseconds(Now()); }

    void At(std::int64_t ms, std::function<void()> f)
    {
        const int id = m_nextEvent++;
        m_pending.emplace(id, std::move(f));
        m_events->StartSingleShot(id, static_cast<int>(std::max<std::int64_t>(ms - Now(), 0)));
    }
    void Fire(int id)
    {
        m_events->Kill(id);
        const auto it = m_pending.find(id);
        if (it == m_pending.end())
            return;
        const std::function<void()> f = std::move(it->second);
        m_pending.erase(it);
        f();
    }

    // The link after a block, as OnSamplingBlock: the pump pressure when the
    // line is free, the samples frame, then the transmit step. `next` is the
    // block's place in its burst.
    void Block(int next = 0)
    {
        if (m_app.m_nSendState == kSendSampling) {
            m_app.m_nSendState = kSendLineBusy;
            WritePumpPressure(m_app, m_line, [this](std::span<const std::uint8_t> f) { Wire(f); }, ClockNow());
            Samples();
            At(Now() + 300, [this] { TransmitStepNow(); });
        } else {
            m_line.NotePumpKeptOff(ClockNow());
        }
        if (next + 1 < m_blocks.burst)
            At(Now() + m_blocks.burstGapMs, [this, next] { Block(next + 1); });
        else if (const std::int64_t start = Now() - std::int64_t(next) * m_blocks.burstGapMs;
                 start + m_blocks.periodMs < kRunMs + kDrainMs)
            At(start + m_blocks.periodMs, [this] { Block(); });
    }

    // The main frame's transmit step: the samples answer or its timer.
    void TransmitStepNow()
    {
        const bool paneValue = m_app.m_nSendState == kSendPendingDisplayValue;
        TransmitStep(m_app);
        if (!paneValue)
            return;
        Wire(m_app.m_pCommandFrames->m_frmDisplayValue);
        m_logic.OnPendingFrameWritten();
    }

    void Samples()
    {
        if (Silent(Now()))
            return;
        std::uniform_int_distribution<int> jitter(0, m_display.samplesJitterMs);
        At(Now() + 5 + jitter(m_random) + kReadMs, [this] { TransmitStepNow(); });
    }

    bool Silent(std::int64_t ms) const
    {
        if (m_display.silentFromMs < 0)
            return false;
        for (std::int64_t from : {m_display.silentFromMs, m_display.silentFromMs + 25000})
            if (ms >= from && ms < from + m_display.silentMs)
                return true;
        return false;
    }

    bool Lost()
    {
        if (m_burstLeft > 0) {
            --m_burstLeft;
            return true;
        }
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        if (m_display.burstEvery > 0 && chance(m_random) < 1.0 / m_display.burstEvery) {
            m_burstLeft = std::uniform_int_distribution<int>(1, 3)(m_random);
            return true;
        }
        return chance(m_random) < m_display.lossRate;
    }

    // A value frame on the wire: the line notes it; the display answers it, or not.
    void Wire(std::span<const std::uint8_t> bytes)
    {
        m_line.NoteWritten(bytes, ClockNow());
        const DisplayValueFrameId id{bytes[kFramePreambleSize + 4], bytes[kFramePreambleSize + 5]};
        Frame frame{-1, id};
        if (id.index != kPumpPressureIndex) {
            if (m_serials.empty() || !(m_lastPaneFrame == id)) {
                m_serials.push_back(0);
                m_lastPaneFrame = id;
            }
            frame.serial = int(m_serials.size()) - 1;
            ++m_serials.back();
            float value = 0;
            std::memcpy(&value, bytes.data() + kFramePreambleSize + 6, sizeof value);
            m_sentValues.insert(value);
            ++m_out.sends;
        }
        if (Silent(Now()) || Lost())
            return;
        if (frame.serial < 0)
            m_pumpReached.push_back(Now());
        std::uniform_int_distribution<int> jitter(0, m_display.jitterMs);
        const int late = m_display.lateMs(Now()) + jitter(m_random);
        m_out.lateMostMs = std::max(m_out.lateMostMs, late);
        const std::int64_t answered = Now() + late;
        if (frame.serial >= 0)
            m_answered.resize(m_serials.size(), false);
        At(answered, [this, frame] {
            if (frame.serial >= 0)
                m_answered[std::size_t(frame.serial)] = true;
            At(Now() + kReadMs, [this, frame] { Read(frame); });
        });
    }

    // This program reads the answer to `frame`: the line credits it.
    void Read(const Frame& truth)
    {
        const auto credited = m_line.TakeAnswered(ClockNow());
        if (!credited)
            return;
        if (!(*credited == truth.id) || (credited->index != kPumpPressureIndex && truth.serial < 0))
            ++m_out.wrongCredit;
        if (credited->index != kPumpPressureIndex)
            m_taken.push_back(int(m_serials.size()) - 1); // the pane's value on the line
        m_logic.OnDisplayValueAck(*credited);
    }

    Outcome Finish()
    {
        std::int64_t last = 0;
        for (std::int64_t at : m_pumpReached) {
            if (last >= kRunMs)
                break;
            m_out.pumpGapMs = std::max(m_out.pumpGapMs, at - last);
            last = at;
        }
        if (last < kRunMs)
            m_out.pumpGapMs = std::max(m_out.pumpGapMs, kRunMs - last);
        m_answered.resize(m_serials.size(), false);
        m_out.sent = int(m_serials.size());
        for (std::size_t s = 0; s < m_serials.size(); ++s) {
            if (m_answered[s])
                continue;
            ++m_out.neverAnswered;
            if (m_serials[s] < 3)
                ++m_out.shortOfThree;
        }
        for (int s : m_taken)
            if (!m_answered[std::size_t(s)])
                ++m_out.takenUnanswered;
        // A value never sent is one a newer value of its parameter replaced while it was queued.
        for (std::size_t i = 0; i < m_forwarded.size(); ++i) {
            if (m_sentValues.count(m_forwarded[i].second))
                continue;
            bool replaced = false;
            for (std::size_t j = i + 1; j < m_forwarded.size() && !replaced; ++j)
                replaced = m_forwarded[j].first == m_forwarded[i].first;
            m_out.notSent += replaced ? 0 : 1;
        }
        return m_out;
    }

    class Host final : public IDecodedPaneHost {
    public:
        explicit Host(LineRun& run) : m_run(run) {}
        void WriteFrame(std::span<const std::uint8_t> frame) override { m_run.Wire(frame); }
        DisplayValueAnswers::Claim ClaimDisplayLine(const DisplayValueFrameId& frame,
                                                    DisplayValueAnswers::Send send) override
        {
            return m_run.m_line.TryClaim(frame, send, m_run.ClockNow());
        }
        void ReleaseDisplayLine(const DisplayValueFrameId& frame) override { m_run.m_line.Release(frame); }
        DisplayValueAnswers::Clock::duration DisplayAnswerWait() override { return m_run.m_line.AnswerWait(); }
        void AnnounceGammaRecord(const GammaData&) override {}

    private:
        LineRun& m_run;
    };

    const Display& m_display;
    const Blocks m_blocks;
    std::mt19937 m_random;
    QTemporaryDir m_dir;
    CKoraApp m_app;
    FakeTimerClock m_timers;
    FixedClock m_clock{QDateTime(QDate(2026, 3, 14), QTime(10, 20, 30))};
    DisplayValueAnswers m_line;
    Host m_host{*this};
    QObject m_pane;
    DecodedPaneLogic m_logic{m_app, m_host, m_clock, &m_pane};
    std::unique_ptr<IWindowTimers> m_events;
    std::map<int, std::function<void()>> m_pending;
    int m_nextEvent = 1;
    const Clock::time_point m_start = Clock::now();
    int m_burstLeft = 0;
    DisplayValueFrameId m_lastPaneFrame;
    std::vector<int> m_serials;   // by the pane's value, in the order sent: its frames
    std::vector<bool> m_answered; // by the pane's value: the display answered a frame of it
    std::vector<int> m_taken;     // the pane's values an answer was credited to
    std::vector<std::pair<int, float>> m_forwarded; // each decoded value: display index, value
    std::set<float> m_sentValues;                    // the values the pane's frames carried
    std::vector<std::int64_t> m_pumpReached;         // when each pump frame the display answered went out
    Outcome m_out;
};

} // namespace

TEST(DisplayLineSimulation, NoValueTheDisplayNeverAnsweredIsTakenAsDelivered)
{
    std::string table = "resends / values sent (never answered), longest without an answered pump frame";
    for (const Blocks& blocks : kBlocks)
        table += " | " + Name(blocks);
    table += "\n";
    for (const Display& display : Displays()) {
        char row[64];
        std::snprintf(row, sizeof row, "%-36s", display.name.c_str());
        table += row;
        for (const Blocks& blocks : kBlocks) {
            Outcome sum;
            for (unsigned seed : kSeeds) {
                SCOPED_TRACE(display.name + ", blocks " + Name(blocks) + ", seed " + std::to_string(seed));
                const Outcome o = LineRun(display, blocks, seed).Run();
                EXPECT_EQ(o.takenUnanswered, 0) << "values taken as delivered the display never answered";
                EXPECT_EQ(o.shortOfThree, 0) << "values never answered sent fewer than three times";
                EXPECT_EQ(o.notSent, 0) << "values dropped unsent";
                EXPECT_EQ(o.wrongCredit, 0) << "answers credited to another frame than their own";
                EXPECT_GT(o.sent, 0);
                if (display.lossRate == 0.0) {
                    EXPECT_LE(o.pumpGapMs, PumpGapBoundMs(o.lateMostMs, blocks)) << "ms without the pump pressure";
                }
                sum.values += o.values;
                sum.sent += o.sent;
                sum.sends += o.sends;
                sum.neverAnswered += o.neverAnswered;
                sum.wrongCredit += o.wrongCredit;
                sum.pumpGapMs = std::max(sum.pumpGapMs, o.pumpGapMs);
            }
            std::snprintf(row, sizeof row, " | %3d/%3d (%2d) %4.1f s", sum.sends - sum.sent, sum.sent,
                          sum.neverAnswered, double(sum.pumpGapMs) / 1000.0);
            table += row;
        }
        table += "\n";
    }
    std::printf("%s", table.c_str());
}
