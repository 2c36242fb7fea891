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
    m_fill -= n;
    std::fill(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_fill), m_bytes.end(), 0);
}

void ReceiveBuffer::DropStale()
{
    constexpr std::size_t keep = kLongestFrame - 1;
    if (m_fill > keep)
        Consume(m_fill - keep);
}

void ReceiveBuffer::ZeroBytes()
{
    m_bytes.fill(0);
}
