#include "link/displayvalueanswers.h"

#include "base/deviceframe.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kCmdDisplaySamples = 0x08;
constexpr std::uint8_t kCmdDisplayValue = 0x0C;
constexpr std::size_t kValueDataSize = 6; // counter, index, float value

// The time of an answer to a frame that was not yet written.
constexpr DisplayValueAnswers::Clock::duration kNoFrame = DisplayValueAnswers::Clock::duration::max();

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
    if (m_outstanding.size() == kMaxOutstanding)
        m_outstanding.pop_front();
    Written w{!value, {}, at};
    if (value)
        w.id = {frame[header + 4], frame[header + 5]};
    m_outstanding.push_back(w);
}

std::optional<DisplayValueFrameId> DisplayValueAnswers::TakeAnswered(Clock::time_point read)
{
    const std::lock_guard lock(m_lock);
    DropLost(read);
    Iter taken = FirstOf(Value, read);
    if (taken == m_outstanding.end())
        return std::nullopt;
    const bool known = AnswerTimeKnown(Value);
    const Clock::duration usual = known ? UsualAnswerTime(Value) : Clock::duration::zero();
    if (known) {
        // Long overdue, with a frame written long after them that the answer
        // fits: their own answers were lost (several, when lost answers went
        // on making the answers count for the frames before their own). Only
        // frames that far apart are told apart by time; a later answer of a
        // closer one still counts for it.
        const Clock::duration stale = usual + kStale;
        Iter before = taken;
        for (Iter next = std::next(taken); next != m_outstanding.end() && next->at <= read; ++next) {
            if (next->samples)
                continue;
            if (read - next->at <= stale) {
                if (next->at - before->at >= kStale && read - before->at > stale)
                    taken = next;
                break;
            }
            before = next;
        }
    }
    // The answer times as counted, and as they would be were the answer the next value frame's.
    const Iter after = NextValue(taken, read);
    const Clock::duration time = read - taken->at;
    NoteAnswerTime(Value, time);
    NoteAnswerTime(ValueShifted, after != m_outstanding.end() ? read - after->at : kNoFrame);
    if (after != m_outstanding.end() &&
        OneBehind(time, known ? std::optional(usual) : std::nullopt, *taken, *after)) {
        // The answer of the frame taken was lost: the answers counted since were each the next frame's.
        m_answerTimes[Value] = m_answerTimes[ValueShifted];
        std::rotate(
            m_answerTimes[Value].begin(),
            m_answerTimes[Value].begin() +
                static_cast<std::ptrdiff_t>((m_answers[ValueShifted] - kShiftEvidence) % kAnswerTimesKept),
            m_answerTimes[Value].end());
        m_answers[Value] = kShiftEvidence;
        m_answers[ValueShifted] = 0;
        taken = after;
    }
    const DisplayValueFrameId id = taken->id;
    // In order, every frame before it went unanswered; else the value frames before it.
    if (InOrder())
        m_outstanding.erase(m_outstanding.begin(), std::next(taken));
    else
        m_outstanding.erase(std::remove_if(m_outstanding.begin(), std::next(taken),
                                           [](const Written& w) { return !w.samples; }),
                            std::next(taken));
    return id;
}

bool DisplayValueAnswers::OneBehind(Clock::duration time, std::optional<Clock::duration> usual,
                                    const Written& taken, const Written& after) const
{
    // The last answers, each taken for the next frame, came as regularly as a
    // display answers its frames; as counted, they did not.
    const auto shifted = Spread(ValueShifted);
    if (!shifted || *shifted > kInOrder)
        return false;
    // This one came sooner than the display ever answered the frames they
    // were counted for: never an answer read late, which only comes later.
    if (usual && time + kLate < *usual)
        return true;
    // Or they came irregularly, and the two frames are far enough apart to be told apart by time.
    const auto counted = Spread(Value);
    return counted && *counted > kInOrder && after.at - taken.at >= kStale;
}

void DisplayValueAnswers::TakeSamplesAnswered(Clock::time_point read)
{
    const std::lock_guard lock(m_lock);
    DropLost(read);
    const Iter taken = FirstOf(Samples, read);
    if (taken == m_outstanding.end())
        return;
    NoteAnswerTime(Samples, read - taken->at);
    if (InOrder()) {
        // The value frames before it went unanswered: the answers of both kinds come in wire order.
        m_outstanding.erase(m_outstanding.begin(), std::next(taken));
        return;
    }
    m_outstanding.erase(taken);
}

DisplayValueAnswers::Iter DisplayValueAnswers::FirstOf(Kind kind, Clock::time_point read)
{
    const bool samples = kind == Samples;
    const Iter first = std::find_if(m_outstanding.begin(), m_outstanding.end(),
                                    [samples](const Written& w) { return w.samples == samples; });
    // A frame written after the answer came in (it waited for the answers before
    // it to be handled) cannot be the one answered.
    return first != m_outstanding.end() && first->at <= read ? first : m_outstanding.end();
}

DisplayValueAnswers::Iter DisplayValueAnswers::NextValue(Iter from, Clock::time_point read)
{
    const Iter next =
        std::find_if(std::next(from), m_outstanding.end(), [](const Written& w) { return !w.samples; });
    return next != m_outstanding.end() && next->at <= read ? next : m_outstanding.end();
}

bool DisplayValueAnswers::InOrder() const
{
    if (!AnswerTimeKnown(Value) || !AnswerTimeKnown(Samples))
        return false;
    return std::chrono::abs(UsualAnswerTime(Value) - UsualAnswerTime(Samples)) <= kInOrder;
}

void DisplayValueAnswers::NoteAnswerTime(Kind kind, Clock::duration time)
{
    m_answerTimes[kind][m_answers[kind] % kAnswerTimesKept] = std::max(Clock::duration::zero(), time);
    ++m_answers[kind];
}

std::optional<DisplayValueAnswers::Clock::duration> DisplayValueAnswers::Spread(Kind kind) const
{
    if (m_answers[kind] < kShiftEvidence)
        return std::nullopt;
    Clock::duration low = Clock::duration::max(), high = Clock::duration::min();
    for (std::size_t n = 1; n <= kShiftEvidence; ++n) {
        const Clock::duration t = m_answerTimes[kind][(m_answers[kind] - n) % kAnswerTimesKept];
        if (t == kNoFrame)
            return std::nullopt;
        low = std::min(low, t);
        high = std::max(high, t);
    }
    return high - low;
}

DisplayValueAnswers::Clock::duration DisplayValueAnswers::UsualAnswerTime(Kind kind) const
{
    // The first quarter. An answer counted for the frame before its own (a
    // lost answer not yet ended), a resend's answer counted for its first send
    // and an answer read late each note a longer time than the display took,
    // never a shorter one: a median that a few of them lengthen would no
    // longer tell a resend from its first send, nor the kinds in order.
    std::array<Clock::duration, kAnswerTimesKept> times = m_answerTimes[kind];
    const std::size_t kept = std::min(m_answers[kind], kAnswerTimesKept);
    const auto quarter = times.begin() + static_cast<std::ptrdiff_t>(kept / 4);
    std::nth_element(times.begin(), quarter, times.begin() + static_cast<std::ptrdiff_t>(kept));
    return *quarter;
}

void DisplayValueAnswers::DropLost(Clock::time_point read)
{
    const bool silent = (m_answers[Value] > 0 || m_answers[Samples] > 0) && read - m_lastRead > kLost;
    m_lastRead = std::max(m_lastRead, read);
    // Each frame by the answer time of its kind; one not yet known keeps it.
    const Clock::duration past = silent ? Clock::duration(kLate) : Clock::duration(kLost);
    std::erase_if(m_outstanding, [&](const Written& w) {
        const Kind kind = w.samples ? Samples : Value;
        return AnswerTimeKnown(kind) && read - w.at > UsualAnswerTime(kind) + past;
    });
}

void DisplayValueAnswers::Clear()
{
    const std::lock_guard lock(m_lock);
    m_outstanding.clear();
    m_answers = {};
    m_lastRead = {};
}
