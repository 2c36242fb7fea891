/*
 * Keeps the unread bytes packed at the front of the storage: Consume shifts the rest down and
 * zeroes the tail, so everything past the fill stays zero.
 */
#include "link/receivebuffer.h"

#include <algorithm>
#include <cstring>

std::size_t ReceiveBuffer::Room() const
{
    return std::min(kLimit - m_fill, kMaxChunk);
}

std::size_t ReceiveBuffer::Append(std::span<const std::uint8_t> chunk)
{
    const std::size_t r = std::min(chunk.size(), Room());
    std::memcpy(m_bytes.data() + m_fill, chunk.data(), r);
    m_fill += r;
    return r;
}

void ReceiveBuffer::Consume(std::size_t n)
{
    n = std::min(n, m_fill);
    if (n == 0)
        return;
    std::memmove(m_bytes.data(), m_bytes.data() + n, m_fill - n);
    // Behind the old fill everything is zero already.
    std::memset(m_bytes.data() + m_fill - n, 0, n);
    m_fill -= n;
}

void ReceiveBuffer::DropStale()
{
    // Example: with a fill of 400 and keep of 270, the 130 oldest bytes go.
    constexpr std::size_t keep = kLongestFrame - 1;
    if (m_fill > keep)
        Consume(m_fill - keep);
}

void ReceiveBuffer::ZeroBytes()
{
    m_bytes.fill(0);
}
