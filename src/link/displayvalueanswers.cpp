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

std::vector<DisplayValueFrameId> DisplayValueAnswers::TakeAnswered(Clock::time_point at)
{
    const std::lock_guard lock(m_lock);
    DropLost(at);
    if (!InOrder())
        return TakeValueAnswer(at);
    // Samples frames before every value frame: their answers would have come first.
    while (!m_outstanding.empty() && m_outstanding.front().samples) {
        m_outstanding.pop_front();
        m_leftToSamples = 0;
    }
    if (m_outstanding.empty())
        return {};
    const Iter first = m_outstanding.begin();
    const Iter anchor = std::find_if(first, m_outstanding.end(), [](const Written& w) { return w.samples; });
    const bool anchored = anchor != m_outstanding.end();
    if (m_leftToSamples > 0 && anchored) {
        ++m_leftToSamples;
        return {};
    }
    Iter pick = first;
    if (!AnswerTimeKnown(Value)) {
        const DisplayValueFrameId id = first->id;
        Settle(pick, at);
        return {id};
    }
    const Clock::duration usual = UsualAnswerTime(Value);
    auto overdue = [&](const Written& w) { return at - w.at > usual + kLate; };
    auto fits = [&](const Written& w) { return !overdue(w) && at - w.at >= usual - kEarly; };
    // Another value's frame before the samples frame: the answer may be its; the
    // time cannot tell when this program reads late (its usual time grows).
    const bool twin = std::any_of(std::next(first), anchor, [&](const Written& w) { return w.id != first->id; });
    if (anchored && twin && !overdue(*first)) {
        m_leftToSamples = 1;
        return {};
    }
    if (overdue(*first)) {
        const Iter newer = std::find_if(std::next(first), anchor, fits);
        const bool oneValue = std::all_of(first, anchor, [&](const Written& w) { return w.id == first->id; });
        if (anchored && !oneValue) {
            // Lost, or only read late: the samples answer will tell.
            m_leftToSamples = 1;
            return {};
        }
        if (newer != anchor) {
            pick = newer;
        } else if (anchored && overdue(*anchor)) {
            // The samples frame after it went unanswered too (the display
            // was silent a while): the frame past them the answer fits best.
            auto off = [&](const Written& w) { return std::chrono::abs((at - w.at) - usual); };
            for (Iter w = std::next(anchor); w != m_outstanding.end(); ++w)
                if (!w->samples && fits(*w) && (pick == first || off(*w) < off(*pick)))
                    pick = w;
        }
    }
    const DisplayValueFrameId id = pick->id;
    Settle(pick, at);
    return {id};
}

std::vector<DisplayValueFrameId> DisplayValueAnswers::TakeValueAnswer(Clock::time_point at)
{
    auto isValue = [](const Written& w) { return !w.samples; };
    const Iter first = std::find_if(m_outstanding.begin(), m_outstanding.end(), isValue);
    if (first == m_outstanding.end())
        return {};
    Iter pick = first;
    if (AnswerTimeKnown(Value)) {
        // The oldest, unless it is overdue and a newer one fits the answer time better.
        const Clock::duration usual = UsualAnswerTime(Value);
        auto off = [&](const Written& w) { return std::chrono::abs((at - w.at) - usual); };
        if (at - first->at > usual + kLate)
            for (Iter w = std::next(first); w != m_outstanding.end(); ++w)
                if (isValue(*w) && at - w->at >= usual - kEarly && off(*w) < off(*pick))
                    pick = w;
    }
    return TakeWithTwins(pick, at);
}

std::vector<DisplayValueFrameId> DisplayValueAnswers::TakeWithTwins(Iter pick, Clock::time_point at)
{
    // Value frames of other values written right after it: no answer time
    // tells their answers apart, so only all of them answered settles them.
    Iter last = pick;
    for (Iter w = std::next(pick); w != m_outstanding.end() && w->at - pick->at <= kTwins; ++w)
        if (!w->samples && w->id != pick->id)
            last = w;
    // Every value frame up to the last of them needs its answer.
    const auto frames = static_cast<std::size_t>(
        std::count_if(pick, std::next(last), [](const Written& w) { return !w.samples; }));
    if (frames > 1) {
        if (m_twinsOf != pick->at) {
            m_twinsOf = pick->at;
            m_twinAnswers = 0;
        }
        if (++m_twinAnswers < frames)
            return {};
    }
    std::vector<DisplayValueFrameId> answered;
    for (Iter w = pick; w != std::next(last); ++w)
        if (!w->samples && (w == pick || w->id != pick->id))
            answered.push_back(w->id);
    Settle(last, at);
    return answered;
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
    if (InOrder() && m_leftToSamples == static_cast<std::size_t>(anchor - m_outstanding.begin()))
        for (Iter w = m_outstanding.begin(); w != anchor; ++w)
            answered.push_back(w->id);
    Settle(anchor, at);
    return answered;
}

bool DisplayValueAnswers::InOrder() const
{
    // Not before a value answer showed its time: a display answering values
    // late has its samples answers in before them.
    if (!AnswerTimeKnown(Value))
        return false;
    if (!AnswerTimeKnown(Samples))
        return true;
    return std::chrono::abs(UsualAnswerTime(Value) - UsualAnswerTime(Samples)) <= kEarly;
}

DisplayValueAnswers::Clock::duration DisplayValueAnswers::UsualAnswerTime(Kind kind) const
{
    // The median: an answer taken for a frame too new or too old moves it no
    // further, where the usual would only ever shrink.
    std::array<Clock::duration, kAnswerTimesKept> times = m_answerTimes[kind];
    const std::size_t kept = std::min(m_answers[kind], kAnswerTimesKept);
    const auto middle = times.begin() + static_cast<std::ptrdiff_t>(kept / 2);
    std::nth_element(times.begin(), middle, times.begin() + static_cast<std::ptrdiff_t>(kept));
    return *middle;
}

void DisplayValueAnswers::DropLost(Clock::time_point at)
{
    // Each frame by the answer time of its kind; one not yet known keeps it.
    const auto lost = [&](const Written& w) {
        const Kind kind = w.samples ? Samples : Value;
        return AnswerTimeKnown(kind) && at - w.at > UsualAnswerTime(kind) + kLost;
    };
    const auto before = m_outstanding.size();
    std::erase_if(m_outstanding, lost);
    if (m_outstanding.size() != before)
        m_leftToSamples = 0;
}

void DisplayValueAnswers::Settle(Iter taken, Clock::time_point at)
{
    // A samples answer settles the frames before it, a value answer the value
    // frames before it; the other kind's only where the display answers both in order.
    const Kind kind = taken->samples ? Samples : Value;
    m_answerTimes[kind][m_answers[kind] % kAnswerTimesKept] =
        std::max(Clock::duration::zero(), at - taken->at);
    ++m_answers[kind];
    const bool both = InOrder();
    const bool samples = taken->samples;
    std::deque<Written> kept;
    for (Iter w = m_outstanding.begin(); w != taken; ++w)
        if (!both && w->samples != samples)
            kept.push_back(*w);
    kept.insert(kept.end(), std::next(taken), m_outstanding.end());
    m_outstanding.swap(kept);
    m_leftToSamples = 0;
}

void DisplayValueAnswers::Clear()
{
    const std::lock_guard lock(m_lock);
    m_outstanding.clear();
    m_leftToSamples = 0;
    m_twinAnswers = 0;
    m_answers = {};
}
