#pragma once
// Which display value frame an answer of the driller's display belongs to.
//
// Two writers put value frames on the line: the link thread (the pump
// pressure after a sampling block) and the decoded-data pane. The display
// answers every value frame with the same one-byte frame, so an answer says
// nothing about which frame it answers, and it comes late by an amount that
// changes. So the line carries at most one value frame at a time, and an
// answer is credited only to a frame it can belong to:
//
//   free --TryClaim(F)--> F claimed --F written--> F waits
//   F waits --answer read--> F answered (the answer is F's)
//   F answered --an answer for each of F's sends--> free
//   F waits or answered --Hold() after F's last send--> free
//
// The two writers take turns, so that neither keeps the line: the pump
// pressure is tried once a block and has no queue, the pane's values queue
// and would take the line again the moment an answer frees it. So a pump
// pressure refused while a pane value held the line, and not answered for
// kPumpTurnAfter, has the next turn: the pane's next value waits for the next
// block's pump pressure, as long as that is expected (twice the pump's period,
// at most kLeastHold). A late display then gets the pump pressure at least
// every kPumpTurnAfter, its lateness twice and a block (or a burst of them).
//
// The pump's period is the longest gap between its tries over the last
// kLeastHold. The instrument may hand the blocks over in bursts, and the link
// then tries the pump pressure more than once a burst, close together: the
// gap inside a burst is not the period, the gap between bursts is.
//
// - A writer claims the line before it writes. While F waits, another value
//   frame is refused (the pump pressure is skipped, the pane's value queues);
//   F itself may go again (the pane's resends: the same counter, index and
//   value, so an answer to any of its sends is F's).
// - An F sent more than once keeps the line after its first answer until the
//   answers of its other sends came too: a late one would be taken for the
//   next frame's.
// - An F not answered for every send holds the line for Hold() past its last
//   send: the longest lateness the display has shown, with a margin, and never
//   less than kLeastHold. Its answer, however late within that, still finds F.
// - An answer read while no frame waits belongs to a frame already given up:
//   the display was later than any answer showed, and the hold lengthens.
// - The lateness the display has shown is the longest of its last
//   kAnswersKept answers: a lateness one answer taught comes back down once
//   that many answers came sooner. No answer teaches more than kMostLate.
// - An answer later than kMostLate after the last send it can be the answer
//   of could be any earlier frame's: had another frame been on the line, it
//   would have been taken for that one's. It teaches nothing. Where a send
//   had no answer yet, the display is too late to be told apart (TakeTooLate,
//   once a connection); where every send had its answer, it was a stray one.
// - An answer later than the hold is still credited to the frame on the line
//   then: a one-byte answer cannot tell.
//
// Any thread: NoteWritten runs under the frame writer's lock, so the send
// time kept is the frame's time on the wire.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>

// The display index of the pump pressure the link writes after each sampling
// block; every other value frame is the decoded-data pane's.
inline constexpr int kPumpPressureIndex = 2;

struct DisplayValueFrameId {
    std::uint8_t counter = 0; // the sequence byte the frame carried
    std::uint8_t index = 0;   // the display parameter index

    friend bool operator==(const DisplayValueFrameId&, const DisplayValueFrameId&) = default;
};

class DisplayValueAnswers {
public:
    using Clock = std::chrono::steady_clock;

    // The least a frame holds the line unanswered: the pane's three sends a
    // second apart. A display that turns later than it has shown so far, by
    // less than this, still has its answer credited to its own frame.
    static constexpr std::chrono::milliseconds kLeastHold{3000};
    // The pump pressure not answered this long since it went has the next turn;
    // until then the pane's values may follow one another (a burst of them
    // from one telemetry frame).
    static constexpr std::chrono::milliseconds kPumpTurnAfter{2000};
    // Past the longest lateness shown: reading and handling an answer take time too.
    static constexpr std::chrono::milliseconds kHoldMargin{300};
    // The most lateness one answer can show: a later one is too late to be told apart.
    static constexpr std::chrono::milliseconds kMostLate{10000};
    // The answers whose lateness the hold and the resend wait follow.
    static constexpr std::size_t kAnswersKept = 8;

    struct Claim {
        bool granted = false;
        Clock::duration retryIn{}; // refused: when the frame waiting lets go of the line
    };

    enum class Send { First, Again };
    // The line for the value frame `frame`: granted when free, when the frame
    // waiting has held it Hold(), or for Send::Again of the frame waiting; a
    // pane value's first send only when the pump pressure has no turn due.
    Claim TryClaim(const DisplayValueFrameId& frame, Send send, Clock::time_point now = Clock::now());
    // A block after which the pump pressure was not tried: the transmit state
    // was taken (a frame just written, or one pending for the transmit step).
    // It counts as a try refused, and gives the turn when a pane value held the line.
    void NotePumpKeptOff(Clock::time_point now = Clock::now());
    // A claimed frame that was not written after all: the line is free again.
    void Release(const DisplayValueFrameId& frame);
    // Notes a display value frame going out; other frames are ignored. One
    // nobody claimed still takes the line: it is on the wire.
    void NoteWritten(std::span<const std::uint8_t> frame, Clock::time_point at = Clock::now());
    // A value answer read at `read`: the frame on the line, if one was written by
    // then and not yet answered for each of its sends.
    std::optional<DisplayValueFrameId> TakeAnswered(Clock::time_point read = Clock::now());
    // How long an unanswered frame holds the line after its last send.
    Clock::duration Hold() const;
    // How long the display may take to answer, as far as it has shown: its
    // longest lateness with a margin; zero while it has shown none. A sender
    // waits at least this long before it sends a frame again.
    Clock::duration AnswerWait() const;
    // True once a connection, the first time after an answer came later than
    // kMostLate after the last send it can be the answer of.
    bool TakeTooLate();
    // A new connection: the line is free and the display's lateness unknown.
    void Clear();

private:
    struct Waiting {
        DisplayValueFrameId id;
        bool written = false;
        Clock::time_point claimed;
        Clock::time_point firstSent; // an answer read before it is not this frame's
        Clock::time_point lastSent;
        int sends = 0;   // a resend is the same frame again
        int answers = 0; // answers credited to it so far
    };

    static bool AllAnswered(const Waiting& w);
    // Under m_lock: when the frame waiting lets go of the line, if it still holds it at `now`.
    std::optional<Clock::time_point> HeldUntil(Clock::time_point now) const;
    static bool IsPumpPressure(const DisplayValueFrameId& frame) { return frame.index == kPumpPressureIndex; }
    // Under m_lock.
    Clock::duration HoldLocked() const;
    // An answer that came `late` after the last send it can be the answer of;
    // ofASend: a send had no answer yet.
    void NoteAnswer(Clock::duration late, bool ofASend);
    Clock::duration LongestLate() const;
    void NotePumpTry(Clock::time_point now);
    // The longest gap between the pump pressure's tries kept: its period.
    Clock::duration PumpPeriod() const;
    // Until when the pump pressure that has the turn is expected to try again.
    Clock::time_point PumpExpectedBy() const;

    mutable std::mutex m_lock;
    std::optional<Waiting> m_waiting;
    std::optional<Clock::time_point> m_lastSent; // of any value frame, for an answer nothing waits for
    int m_unanswered = 0;                        // sends of value frames no answer came for yet
    std::deque<Clock::duration> m_lateness; // of the last kAnswersKept answers that taught one, oldest first
    bool m_tooLate = false;                 // an answer came later than kMostLate
    bool m_tooLateTaken = false;            // and TakeTooLate said so
    // When the pump pressure's first sends were asked for, oldest first: those
    // of the last kLeastHold before the latest, and the one before them.
    std::deque<Clock::time_point> m_pumpTries;
    bool m_pumpTurn = false;                     // refused while a pane value held the line
    std::optional<Clock::time_point> m_pumpReached; // when the latest pump frame answered went out
};
