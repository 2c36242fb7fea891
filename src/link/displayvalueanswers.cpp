#include "link/displayvalueanswers.h"

#include "base/deviceframe.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kCmdDisplayValue = 0x0C;
constexpr std::size_t kValueDataSize = 6; // counter, index, float value

} // namespace

DisplayValueAnswers::Claim DisplayValueAnswers::TryClaim(const DisplayValueFrameId& frame, Send send,
                                                         Clock::time_point now)
{
    const std::lock_guard lock(m_lock);
    const bool pump = IsPumpPressure(frame);
    if (pump && send == Send::First)
        NotePumpTry(now);
    // The pump pressure may carry the counter of the one before it: only a resend says it is the same frame.
    if (m_waiting && (send == Send::First || m_waiting->id != frame)) {
        if (const auto free = HeldUntil(now)) {
            if (pump && !IsPumpPressure(m_waiting->id))
                m_pumpTurn = true; // a pane value kept it from this block
            return {false, *free - now};
        }
        m_waiting.reset(); // an answer of it now would be taken for the next frame's
    }
    if (pump) {
        m_pumpTurn = false;
    } else if (m_pumpTurn && send == Send::First && (!m_pumpReached || now - *m_pumpReached >= kPumpTurnAfter)) {
        // The pump pressure's turn: the pane's next value goes after it, or
        // once it no longer comes (the stream stopped, or its blocks went by).
        const Clock::time_point until = PumpExpectedBy();
        if (now < until)
            return {false, until - now};
        m_pumpTurn = false;
    }
    if (!m_waiting || m_waiting->id != frame)
        m_waiting = Waiting{frame, false, now, {}, {}};
    return {true, {}};
}

std::optional<DisplayValueAnswers::Clock::time_point> DisplayValueAnswers::HeldUntil(Clock::time_point now) const
{
    // Every send answered, the line is free; else an answer may still come
    // until the hold has passed (a claimed frame not yet written: from its claim).
    if (!m_waiting || AllAnswered(*m_waiting))
        return std::nullopt;
    const Clock::time_point free = (m_waiting->written ? m_waiting->lastSent : m_waiting->claimed) + HoldLocked();
    return now < free ? std::optional{free} : std::nullopt;
}

void DisplayValueAnswers::NotePumpKeptOff(Clock::time_point now)
{
    const std::lock_guard lock(m_lock);
    NotePumpTry(now);
    if (HeldUntil(now) && !IsPumpPressure(m_waiting->id))
        m_pumpTurn = true;
}

void DisplayValueAnswers::Release(const DisplayValueFrameId& frame)
{
    const std::lock_guard lock(m_lock);
    if (m_waiting && m_waiting->id == frame && !m_waiting->written)
        m_waiting.reset();
}

void DisplayValueAnswers::NoteWritten(std::span<const std::uint8_t> frame, Clock::time_point at)
{
    constexpr std::size_t header = kFramePreambleSize;
    if (frame.size() != kFrameOverhead + kValueDataSize || frame[header] != kAddrDisplay ||
        frame[header + 1] != kSubDirectional || frame[header + 2] != kCmdDisplayValue ||
        frame[header + 3] != kValueDataSize)
        return;
    const DisplayValueFrameId id{frame[header + 4], frame[header + 5]};
    const std::lock_guard lock(m_lock);
    m_lastSent = at;
    if (!m_waiting || m_waiting->id != id)
        m_waiting = Waiting{id, false, at, at, at};
    if (!m_waiting->written) {
        m_waiting->written = true;
        m_waiting->firstSent = at;
    }
    m_waiting->lastSent = at;
    ++m_waiting->sends;
    ++m_unanswered;
}

bool DisplayValueAnswers::AllAnswered(const Waiting& w)
{
    return w.written && w.answers >= w.sends;
}

std::optional<DisplayValueFrameId> DisplayValueAnswers::TakeAnswered(Clock::time_point read)
{
    const std::lock_guard lock(m_lock);
    // Each send of the frame may have its answer: the line stays the frame's until all came.
    if (m_waiting && m_waiting->written && !AllAnswered(*m_waiting) && read >= m_waiting->firstSent) {
        // Of its sends, the last before the answer: the shortest lateness it can have had.
        const Clock::time_point sent = read >= m_waiting->lastSent ? m_waiting->lastSent : m_waiting->firstSent;
        NoteAnswer(read - sent, true);
        ++m_waiting->answers;
        if (IsPumpPressure(m_waiting->id))
            m_pumpReached = m_waiting->firstSent;
        return m_waiting->id;
    }
    // The answer of a frame already given up, at least as late as the last
    // send; or, every send answered, of none.
    if (m_lastSent && read >= *m_lastSent)
        NoteAnswer(read - *m_lastSent, m_unanswered > 0);
    return std::nullopt;
}

void DisplayValueAnswers::NoteAnswer(Clock::duration late, bool ofASend)
{
    if (ofASend)
        --m_unanswered;
    if (late > kMostLate) {
        m_tooLate = m_tooLate || ofASend;
        return;
    }
    m_lateness.push_back(late);
    if (m_lateness.size() > kAnswersKept)
        m_lateness.pop_front();
}

DisplayValueAnswers::Clock::duration DisplayValueAnswers::LongestLate() const
{
    return m_lateness.empty() ? Clock::duration::zero()
                              : *std::max_element(m_lateness.begin(), m_lateness.end());
}

bool DisplayValueAnswers::TakeTooLate()
{
    const std::lock_guard lock(m_lock);
    if (!m_tooLate || m_tooLateTaken)
        return false;
    m_tooLateTaken = true;
    return true;
}

void DisplayValueAnswers::NotePumpTry(Clock::time_point now)
{
    m_pumpTries.push_back(now);
    // A period up to kLeastHold long is still among the gaps kept.
    while (m_pumpTries.size() > 2 && now - m_pumpTries[1] > kLeastHold)
        m_pumpTries.pop_front();
}

DisplayValueAnswers::Clock::duration DisplayValueAnswers::PumpPeriod() const
{
    Clock::duration longest{};
    for (std::size_t i = 1; i < m_pumpTries.size(); ++i)
        longest = std::max(longest, m_pumpTries[i] - m_pumpTries[i - 1]);
    return longest;
}

DisplayValueAnswers::Clock::time_point DisplayValueAnswers::PumpExpectedBy() const
{
    if (m_pumpTries.empty())
        return {};
    // A block late under load, or one whose gap another frame took, is still awaited.
    const Clock::duration period = PumpPeriod();
    const Clock::duration wait = period > Clock::duration::zero() ? std::min<Clock::duration>(2 * period, kLeastHold)
                                                                  : Clock::duration(kLeastHold);
    return m_pumpTries.back() + wait;
}

DisplayValueAnswers::Clock::duration DisplayValueAnswers::Hold() const
{
    const std::lock_guard lock(m_lock);
    return HoldLocked();
}

DisplayValueAnswers::Clock::duration DisplayValueAnswers::AnswerWait() const
{
    const std::lock_guard lock(m_lock);
    return m_lateness.empty() ? Clock::duration::zero() : LongestLate() + kHoldMargin;
}

DisplayValueAnswers::Clock::duration DisplayValueAnswers::HoldLocked() const
{
    return std::max<Clock::duration>(kLeastHold, LongestLate() + kHoldMargin);
}

void DisplayValueAnswers::Clear()
{
    const std::lock_guard lock(m_lock);
    m_waiting.reset();
    m_lastSent.reset();
    m_unanswered = 0;
    m_lateness.clear();
    m_tooLate = false;
    m_tooLateTaken = false;
    m_pumpTries.clear();
    m_pumpTurn = false;
    m_pumpReached.reset();
}
