#pragma once
// Which display value frame an answer of the driller's display belongs to.
//
// Two writers put value frames on the line: the link thread (the pump pressure
// after each sampling block) and the decoded-data pane. The display answers
// each with the same one-byte frame, so an answer says nothing about which
// frame it answers. The display answers in the order the frames reached it, so
// the frames written and not yet answered are kept in that order and each
// answer is matched to the oldest. A frame whose answer was lost shifts the
// match by one for a single answer: the waiting writer then resends, and the
// resend is matched again.
//
// Any thread: NoteWritten runs under the frame writer's lock, so the order
// kept is the order on the wire.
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
    // Frames kept unanswered at most; older ones are taken as never answered.
    static constexpr std::size_t kMaxOutstanding = 8;

    // Notes the frame when it is a display value frame; other frames are ignored.
    void NoteWritten(std::span<const std::uint8_t> frame);
    // The frame an answer just received belongs to; none when nothing is outstanding.
    std::optional<DisplayValueFrameId> TakeAnswered();
    // A new connection: nothing is outstanding.
    void Clear();

private:
    std::mutex m_lock;
    std::deque<DisplayValueFrameId> m_outstanding;
};
