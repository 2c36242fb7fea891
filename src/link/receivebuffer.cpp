#include "link/receivebuffer.h"

#include <algorithm>
#include <cstring>

void ReceiveBuffer::Append(std::span<const std::uint8_t> chunk)
{
    const std::size_t r = std::min(chunk.size(), kMaxChunk);
    if (m_fill + r >= kLimit)
        Consume(m_fill + r - kLimit);
    std::memcpy(m_bytes.data() + m_fill, chunk.data(), r);
    m_fill += r;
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

void ReceiveBuffer::ZeroBytes()
{
    m_bytes.fill(0);
}
