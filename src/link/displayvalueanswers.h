#pragma once
// Which display value frame an answer of the driller's display belongs to.
//
// Two writers put value frames on the line: the link thread (the pump pressure
// after each sampling block, followed by the samples frame) and the
// decoded-data pane. The display answers every value frame with the same
// one-byte frame, so an answer says nothing about which frame it answers. It
// does answer the frames of a kind in the order they reached it, and drops an
// answer now and then; its answer time, and this program's reading, vary by
// more than the frames are apart. So the answers are counted, not timed:
//
// - A value answer belongs to the oldest value frame still outstanding.
// - While the display answers both kinds in about the same time (InOrder), a
//   samples answer also ends every value frame written before its samples
//   frame: their answers would have come before it, so they were lost. A value
//   answer likewise ends the samples frames before its frame.
// - Otherwise a samples answer ends samples frames only.
// - A frame written after the answer was read is not its.
// - Value frames overdue by more than kStale, followed more than kStale later
//   by one the answer fits, are taken for lost: the answer is the newer one's.
// - A frame more than kLost past its kind's answer time is no longer outstanding.
// - After the display was silent for kLost, a frame more than kLate past its
//   kind's answer time is not: it went out while the display was not answering.
//
// A lost answer not yet ended so makes the next answers count for the frame
// before their own. That costs a resend, never a value: no pump pressure goes
// out while the pane waits for its frame's answer, so an answer counted for
// that frame is its own, a resend's (the same value) or that of the pane's next
// value, whose frame the pane then waits for instead.
//
// The answer time learned from answers so counted is off by the frames'
// distance: at blocks a second apart it is about a block, the two kinds no
// longer look in order, and nothing above would end the lost frame. So each
// value answer's time is also kept as the next value frame's (ValueShifted),
// and the answers are taken as one frame behind when the last kShiftEvidence
// of those times lie within kInOrder of one another while the counted ones do
// not: either this answer came more than kLate sooner than the display ever
// answered as counted (reading late only lengthens a time), or the counted
// times spread by more than kInOrder and the two frames lie kStale apart. The
// frame counted is then taken for lost, the answer is the next one's, and the
// answer time is learned again from those kShiftEvidence times. The pump
// pressures of a steady stream, a block apart, look alike either way; the
// pane's value, written at any instant of a block, or its resend a second
// later shows it, so the lost answer costs that value one resend at most. A
// late display answered as counted has no frame after the one counted by the
// time it answers, or its counted times are as regular as the shifted ones:
// its answers stay as counted, and none is taken for a later frame than its own.
//
// A kind's answer time is the first quarter of its last answers' times.
//
// Any thread: NoteWritten runs under the frame writer's lock, so the order
// kept is the order on the wire.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>

struct DisplayValueFrameId {
    std::uint8_t counter = 0; // the sequence byte the frame carried
    std::uint8_t index = 0;   // the display parameter index

    friend bool operator==(const DisplayValueFrameId&, const DisplayValueFrameId&) = default;
};

class DisplayValueAnswers {
public:
    using Clock = std::chrono::steady_clock;

    // Frames kept at most; older ones are taken as never answered. A display
    // answering seconds late has a pump-pressure and a samples frame of every
    // block on its way (blocks come as often as every 10 ms).
    static constexpr std::size_t kMaxOutstanding = 2048;
    // The two kinds' answer times differ by no more than this when the display answers them in order.
    static constexpr std::chrono::milliseconds kInOrder{50};
    // Past the answer time by this much, a frame is no longer waited for; no
    // answer read for this long is a silent display.
    static constexpr std::chrono::milliseconds kLost{2000};
    // Frames further apart than this are told apart by the answer time, however late this program reads.
    static constexpr std::chrono::milliseconds kStale{700};
    // After a silent display, past the answer time by this much.
    static constexpr std::chrono::milliseconds kLate{250};
    // Answers the answer time is taken over.
    static constexpr std::size_t kAnswerTimesKept = 8;
    // Answers that show a lost one by their times.
    static constexpr std::size_t kShiftEvidence = 3;

    // Notes the frame when it is a display value or samples frame; other frames are ignored.
    void NoteWritten(std::span<const std::uint8_t> frame, Clock::time_point at = Clock::now());
    // A value answer read at `read`: the frame it counts for, if any is outstanding.
    std::optional<DisplayValueFrameId> TakeAnswered(Clock::time_point read = Clock::now());
    // A samples answer read at `read`.
    void TakeSamplesAnswered(Clock::time_point read = Clock::now());
    // A new connection: nothing is outstanding and the answer times are unknown.
    void Clear();

private:
    struct Written {
        bool samples = false;
        DisplayValueFrameId id;
        Clock::time_point at;
    };
    using Iter = std::deque<Written>::iterator;

    // ValueShifted: each value answer's time as the next value frame's, had the one counted lost its own.
    enum Kind { Value, Samples, ValueShifted };

    // Under m_lock, for every step below.
    bool AnswerTimeKnown(Kind kind) const { return m_answers[kind] > 0; }
    Clock::duration UsualAnswerTime(Kind kind) const;
    bool InOrder() const;
    void NoteAnswerTime(Kind kind, Clock::duration time);
    // Of the last kShiftEvidence answer times of the kind; none while fewer,
    // or when an answer had no frame written after the one counted.
    std::optional<Clock::duration> Spread(Kind kind) const;
    // The answers since the lost one of `taken` count for the frames before their own: this one is `after`'s.
    bool OneBehind(Clock::duration time, std::optional<Clock::duration> usual, const Written& taken,
                   const Written& after) const;
    // Before an answer read at `read` is counted.
    void DropLost(Clock::time_point read);
    // The first frame of the kind written by `read`.
    Iter FirstOf(Kind kind, Clock::time_point read);
    // The value frame after `from` written by `read`.
    Iter NextValue(Iter from, Clock::time_point read);

    std::mutex m_lock;
    std::deque<Written> m_outstanding;
    std::array<std::array<Clock::duration, kAnswerTimesKept>, 3> m_answerTimes{}; // by Kind
    std::array<std::size_t, 3> m_answers{}; // answer times kept since Clear, by Kind
    Clock::time_point m_lastRead{};          // of the last answer of either kind
};
