#include "link/displayvalueanswers.h"

#include "base/deviceframe.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kCmdDisplaySamples = 0x08;
constexpr std::uint8_t kCmdDisplayValue = 0x0C;
constexpr std::size_t kValueDataSize = 6; // counter, index, float value

} // namespace

void DisplayValueAnswers::NoteWritten(std::span<const std::uint8_t> frame, Clock::time_point at)
{
    constexpr std::size_t header = kFramePreambleSize;
    if (frame.size() < kFrameOverhead || frame[header] != kAddrDisplay ||
        frame[header + 1] != kSubDirectional)
        return;
    const std::uint8_t command = frame[header + 2];
    const bool value = command == kCmdDisplayValue && frame.size() == kFrameOverhead + kValueDataSize &&
                       frame[header + 3] == kValueDataSize;
    if (!value && command != kCmdDisplaySamples)
        return;
    const std::lock_guard lock(m_lock);
    if (m_outstanding.size() == kMaxOutstanding) {
        m_outstanding.pop_front();
        m_leftToSamples = 0;
    }
    Written w{!value, {}, at};
    if (value)
        w.id = {frame[header + 4], frame[header + 5]};
    m_outstanding.push_back(w);
}

std::optional<DisplayValueFrameId> DisplayValueAnswers::TakeAnswered(Clock::time_point at)
{
    const std::lock_guard lock(m_lock);
    DropLost(at);
    // Samples frames before every value frame: their answers would have come first.
    while (!m_outstanding.empty() && m_outstanding.front().samples) {
        m_outstanding.pop_front();
        m_leftToSamples = 0;
    }
    if (m_outstanding.empty())
        return std::nullopt;
    const Iter first = m_outstanding.begin();
    const Iter anchor = std::find_if(first, m_outstanding.end(), [](const Written& w) { return w.samples; });
    const bool anchored = anchor != m_outstanding.end();
    if (m_leftToSamples > 0 && anchored) {
        ++m_leftToSamples;
        return std::nullopt;
    }
    Iter pick = first;
    if (AnswerTimeKnown()) {
        const Clock::duration shortest = ShortestAnswerTime();
        auto overdue = [&](const Written& w) { return at - w.at > shortest + kLate; };
        auto fits = [&](const Written& w) { return !overdue(w) && at - w.at >= shortest - kEarly; };
        if (overdue(*first)) {
            const Iter newer = std::find_if(std::next(first), anchor, fits);
            const bool oneValue =
                std::all_of(first, anchor, [&](const Written& w) { return w.id == first->id; });
            if (anchored && !oneValue) {
                // Lost, or only read late: the samples answer will tell.
                m_leftToSamples = 1;
                return std::nullopt;
            }
            if (newer != anchor) {
                pick = newer;
            } else if (anchored && overdue(*anchor)) {
                // The samples frame after it went unanswered too (the display
                // was silent a while): the frame past them the answer fits best.
                auto off = [&](const Written& w) { return std::chrono::abs((at - w.at) - shortest); };
                for (Iter w = std::next(anchor); w != m_outstanding.end(); ++w)
                    if (!w->samples && fits(*w) && (pick == first || off(*w) < off(*pick)))
                        pick = w;
            }
        }
    }
    const DisplayValueFrameId id = pick->id;
    Settle(pick, at);
    return id;
}

std::vector<DisplayValueFrameId> DisplayValueAnswers::TakeSamplesAnswered(Clock::time_point at)
{
    const std::lock_guard lock(m_lock);
    DropLost(at);
    std::vector<DisplayValueFrameId> answered;
    const Iter anchor =
        std::find_if(m_outstanding.begin(), m_outstanding.end(), [](const Written& w) { return w.samples; });
    if (anchor == m_outstanding.end())
        return answered;
    if (m_leftToSamples == static_cast<std::size_t>(anchor - m_outstanding.begin()))
        for (Iter w = m_outstanding.begin(); w != anchor; ++w)
            answered.push_back(w->id);
    Settle(anchor, at);
    return answered;
}

DisplayValueAnswers::Clock::duration DisplayValueAnswers::ShortestAnswerTime() const
{
    const std::size_t kept = std::min(m_answers, kAnswerTimesKept);
    return *std::min_element(m_answerTimes.begin(),
                             m_answerTimes.begin() + static_cast<std::ptrdiff_t>(kept));
}

void DisplayValueAnswers::DropLost(Clock::time_point at)
{
    if (!AnswerTimeKnown())
        return;
    const Clock::duration limit = ShortestAnswerTime() + kLost;
    const auto kept = std::find_if(m_outstanding.begin(), m_outstanding.end(),
                                   [&](const Written& w) { return at - w.at <= limit; });
    if (kept == m_outstanding.begin())
        return;
    m_outstanding.erase(m_outstanding.begin(), kept);
    m_leftToSamples = 0;
}

void DisplayValueAnswers::Settle(Iter taken, Clock::time_point at)
{
    m_answerTimes[m_answers % kAnswerTimesKept] = std::max(Clock::duration::zero(), at - taken->at);
    ++m_answers;
    m_outstanding.erase(m_outstanding.begin(), std::next(taken));
    m_leftToSamples = 0;
}

void DisplayValueAnswers::Clear()
{
    const std::lock_guard lock(m_lock);
    m_outstanding.clear();
    m_leftToSamples = 0;
    m_answers = 0;
}
