#include "link/receivepath.h"

#include <algorithm>
#include <array>
#include <optional>

ReceivePath::Received ReceivePath::Receive(std::size_t most, const Read& read, bool once, const Gate& gate,
                                           const Deliver& deliver)
{
    const std::size_t room = std::min({Room(), most, ReceiveBuffer::kMaxChunk});
    if (room == 0)
        return Dispatch(once, gate, deliver) ? Received::Data : Received::Stopped;
    std::array<std::uint8_t, ReceiveBuffer::kMaxChunk> chunk{};
    const long n = read(std::span(chunk).first(room));
    const auto readAt = std::chrono::steady_clock::now();
    // More than was asked for is a fault of the reader, not data.
    if (n <= 0 || static_cast<std::size_t>(n) > room)
        return Received::Nothing;
    Append(std::span(chunk).first(static_cast<std::size_t>(n)));
    {
        const std::lock_guard lock(m_lock);
        m_lastRead = readAt;
    }
    return Dispatch(once, gate, deliver) ? Received::Data : Received::Stopped;
}

std::size_t ReceivePath::Room() const
{
    const std::lock_guard lock(m_lock);
    return m_buffer.Room();
}

std::size_t ReceivePath::Append(std::span<const std::uint8_t> chunk)
{
    const std::lock_guard lock(m_lock);
    // Bytes only join at the end: the finder carries on from where it stopped.
    return m_buffer.Append(chunk);
}

bool ReceivePath::Dispatch(bool once, const Gate& gate, const Deliver& deliver)
{
    do {
        std::optional<ReceivedFrame> found;
        {
            const std::lock_guard lock(m_lock);
            const auto bytes = m_buffer.Bytes();
            const auto f = m_finder.Next(bytes.first(m_buffer.Fill()), gate());
            if (!f) {
                // No answer is whole: what is too old to begin one can go.
                const std::size_t before = m_buffer.Fill();
                m_buffer.DropStale();
                FrontMoved(before);
                return true;
            }
            const auto data = bytes.subspan(f->DataOffset, f->Length);
            found = ReceivedFrame{f->Consumed, static_cast<std::uint8_t>(f->Source), f->Command,
                                  std::vector<std::uint8_t>(data.begin(), data.end()), m_lastRead};
        }
        const std::size_t consumed = found->consumed;
        const bool goOn = deliver(std::move(*found));
        {
            // Only this thread moves the front, so the frame still lies where
            // it was found (its bytes may have been zeroed meanwhile).
            const std::lock_guard lock(m_lock);
            const std::size_t before = m_buffer.Fill();
            m_buffer.Consume(consumed);
            FrontMoved(before);
        }
        if (!goOn)
            return false;
    } while (!once);
    return true;
}

void ReceivePath::ZeroBytes()
{
    const std::lock_guard lock(m_lock);
    m_buffer.ZeroBytes();
    m_finder.Reset();
}

std::vector<std::uint8_t> ReceivePath::Contents() const
{
    const std::lock_guard lock(m_lock);
    const auto bytes = m_buffer.Bytes().first(m_buffer.Fill());
    return {bytes.begin(), bytes.end()};
}

std::size_t ReceivePath::Fill() const
{
    const std::lock_guard lock(m_lock);
    return m_buffer.Fill();
}

std::uint64_t ReceivePath::Dropped() const
{
    const std::lock_guard lock(m_lock);
    return m_dropped;
}

void ReceivePath::FrontMoved(std::size_t fillBefore)
{
    const std::size_t gone = fillBefore - m_buffer.Fill();
    m_finder.Drop(gone);
    m_dropped += gone;
}
