#pragma once
// Which display value frame an answer of the driller's display belongs to.
//
// Two writers put value frames on the line: the link thread (the pump pressure
// after each sampling block, followed by the samples frame) and the
// decoded-data pane. The display answers every value frame with the same
// one-byte frame, so an answer says nothing about which frame it answers. It
// does answer in the order the frames reached it, and in about the same time
// each time. So the value and samples frames written and not yet answered are
// kept in wire order with the time each went out, and:
//
// The display may answer value frames later than samples frames (or the
// other way round), so each kind has its own answer time, and:
//
// - While it answers both kinds in about the same time (InOrder), a value
//   answer belongs to the oldest value frame before the next samples frame.
//   When that one is overdue (older than the answer time plus kLate: its
//   answer was lost, or this program was slow to read it), or when another
//   value's frame before that samples frame fits the answer as well, the
//   samples answer tells: it settles its frame and every value frame before
//   it, and the value answers left to it are told when every one of those
//   frames got one; when fewer came, none is. If the samples frame is overdue
//   too (the display was silent a while), the answer is taken for the value
//   frame past it that fits best.
// - Otherwise the kinds are answered apart: a value answer belongs to the
//   oldest value frame, or, when that one is overdue, to the newer one that
//   fits the answer time best; a samples answer settles samples frames only.
// - Frames of other values written within kTwins of the one taken are told
//   only once each of them has had an answer: no answer time tells them apart.
// - A frame more than kLost older than its kind's answer time is no longer
//   outstanding.
// So an answer is taken only for a frame it can belong to; a lost answer
// costs at most the resend of the pane's value.
//
// A kind's answer time is the median of its last answers; before its first
// answer the oldest frame is taken.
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
#include <vector>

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
    // How much later than its usual time the display may answer a frame.
    // Shorter than the 300 ms the pane holds the line after its value frame,
    // so that an unanswered one never fits as well as the frame written after it.
    static constexpr std::chrono::milliseconds kLate{250};
    // How much sooner: a frame newer than that cannot have been answered yet.
    static constexpr std::chrono::milliseconds kEarly{50};
    // Frames written closer together than this are told apart by no answer time
    // (the display's answer times vary by as much).
    static constexpr std::chrono::milliseconds kTwins{150};
    // Past the answer time by this much, a frame is no longer waited for.
    static constexpr std::chrono::milliseconds kLost{2000};
    // Answers the answer time is taken over.
    static constexpr std::size_t kAnswerTimesKept = 8;

    // Notes the frame when it is a display value or samples frame; other frames are ignored.
    void NoteWritten(std::span<const std::uint8_t> frame, Clock::time_point at = Clock::now());
    // A value answer received at `at`: the frames it tells answered, when that is known now.
    std::vector<DisplayValueFrameId> TakeAnswered(Clock::time_point at = Clock::now());
    // A samples answer received at `at`: the value frames whose answers were left to it
    // and all came, oldest first.
    std::vector<DisplayValueFrameId> TakeSamplesAnswered(Clock::time_point at = Clock::now());
    // A new connection: nothing is outstanding and the answer time is unknown.
    void Clear();

private:
    struct Written {
        bool samples = false;
        DisplayValueFrameId id;
        Clock::time_point at;
    };
    using Iter = std::deque<Written>::iterator;

    enum Kind { Value, Samples };

    // Under m_lock, for every step below.
    bool AnswerTimeKnown(Kind kind) const { return m_answers[kind] > 0; }
    Clock::duration UsualAnswerTime(Kind kind) const;
    // The display answers both kinds in about the same time: in the order they went out.
    bool InOrder() const;
    // A value answer while the kinds are answered apart: among the value frames only.
    std::vector<DisplayValueFrameId> TakeValueAnswer(Clock::time_point at);
    // Takes `pick`, or with the value frames written right after it once each has had an answer.
    std::vector<DisplayValueFrameId> TakeWithTwins(Iter pick, Clock::time_point at);
    void DropLost(Clock::time_point at);
    // Takes `taken` and the frames before it (InOrder: of either kind, else of
    // its own); its answer time is kept for its kind.
    void Settle(Iter taken, Clock::time_point at);

    std::mutex m_lock;
    std::deque<Written> m_outstanding;
    // Value answers received for the value frames before the first samples
    // frame, left to that frame's answer.
    std::size_t m_leftToSamples = 0;
    // Answers received for the frames TakeWithTwins waits on: those written with the one written at
    // m_twinsOf.
    std::size_t m_twinAnswers = 0;
    Clock::time_point m_twinsOf{};
    std::array<std::array<Clock::duration, kAnswerTimesKept>, 2> m_answerTimes{}; // by Kind
    std::array<std::size_t, 2> m_answers{}; // answer times kept since Clear, by Kind
};
