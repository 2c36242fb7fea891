#include "link/framewriter.h"

void FrameWriter::Attach(Sink sink)
{
    const std::lock_guard lock(m_lock);
    m_sink = std::move(sink);
}

void FrameWriter::Detach()
{
    const std::lock_guard lock(m_lock);
    m_sink = nullptr;
}

bool FrameWriter::Write(std::span<const std::uint8_t> frame)
{
    const std::lock_guard lock(m_lock);
    if (!m_sink || frame.empty())
        return false;
    return m_sink(frame);
}
