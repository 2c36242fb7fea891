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
// - A value answer belongs to the oldest value frame before the next samples
//   frame. When that one went out longer ago than the display takes to answer
//   (plus kLate) it is overdue: its answer was lost, or this program was slow
//   to read it. If another value frame waits before that samples frame, the
//   samples answer tells which was answered (below); with no samples frame
//   after them, a newer one that fits the time is taken. If the samples frame
//   is overdue too and nothing else waits before it (the display was silent a
//   while), the answer is taken for the value frame past it that fits best.
// - A samples answer settles its frame and every value frame before it: the
//   display answered those first or not at all. The value answers left to it
//   are told when every one of those frames got one; when fewer came, none is.
// - A frame more than kLost older than the display's answer time is no longer
//   outstanding.
// Taking a frame settles every frame written before it. So a lost answer costs
// at most the resend of the pane's value, and no later answer is taken for the
// frame before its own.
//
// The display's answer time is the shortest it took over its last answers (a
// slow moment of this program only adds to it); before its first answer the
// oldest frame is taken.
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

    // Frames kept at most; older ones are taken as never answered.
    static constexpr std::size_t kMaxOutstanding = 64;
    // How much later than its shortest time the display may answer a frame.
    // Shorter than the 300 ms the pane holds the line after its value frame,
    // so that an unanswered one never fits as well as the frame written after it.
    static constexpr std::chrono::milliseconds kLate{250};
    // How much sooner: a frame newer than that cannot have been answered yet.
    static constexpr std::chrono::milliseconds kEarly{50};
    // Past the answer time by this much, a frame is no longer waited for.
    static constexpr std::chrono::milliseconds kLost{2000};
    // Answers the answer time is taken over.
    static constexpr std::size_t kAnswerTimesKept = 8;

    // Notes the frame when it is a display value or samples frame; other frames are ignored.
    void NoteWritten(std::span<const std::uint8_t> frame, Clock::time_point at = Clock::now());
    // A value answer received at `at`: the frame it belongs to, when that is known now.
    std::optional<DisplayValueFrameId> TakeAnswered(Clock::time_point at = Clock::now());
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

    // Under m_lock, for every step below.
    bool AnswerTimeKnown() const { return m_answers > 0; }
    Clock::duration ShortestAnswerTime() const;
    void DropLost(Clock::time_point at);
    // Takes `taken` and every frame before it; its answer time is kept.
    void Settle(Iter taken, Clock::time_point at);

    std::mutex m_lock;
    std::deque<Written> m_outstanding;
    // Value answers received for the value frames before the first samples
    // frame, left to that frame's answer.
    std::size_t m_leftToSamples = 0;
    std::array<Clock::duration, kAnswerTimesKept> m_answerTimes{};
    std::size_t m_answers = 0; // answer times kept since Clear
};
