/*
 * Attaching, detaching and every write share one mutex, so frames go out whole; the observer hears
 * only of frames the sink accepted, stamped before the write.
 */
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
    const auto at = std::chrono::steady_clock::now();
    const bool written = m_sink(frame);
    if (written && m_observer)
        m_observer(frame, at);
    return written;
}
