#include "link/displayvalueanswers.h"

#include "base/deviceframe.h"

namespace {

constexpr std::uint8_t kCmdDisplayValue = 0x0C;
constexpr std::size_t kValueDataSize = 6; // counter, index, float value

} // namespace

void DisplayValueAnswers::NoteWritten(std::span<const std::uint8_t> frame)
{
    constexpr std::size_t header = kFramePreambleSize;
    if (frame.size() != kFrameOverhead + kValueDataSize || frame[header] != kAddrDisplay ||
        frame[header + 1] != kSubDirectional || frame[header + 2] != kCmdDisplayValue ||
        frame[header + 3] != kValueDataSize)
        return;
    const std::lock_guard lock(m_lock);
    if (m_outstanding.size() == kMaxOutstanding)
        m_outstanding.pop_front();
    m_outstanding.push_back({frame[header + 4], frame[header + 5]});
}

std::optional<DisplayValueFrameId> DisplayValueAnswers::TakeAnswered()
{
    const std::lock_guard lock(m_lock);
    if (m_outstanding.empty())
        return std::nullopt;
    const DisplayValueFrameId id = m_outstanding.front();
    m_outstanding.pop_front();
    return id;
}

void DisplayValueAnswers::Clear()
{
    const std::lock_guard lock(m_lock);
    m_outstanding.clear();
}
