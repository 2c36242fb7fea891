/*
 * Holds the 1024-byte block in a fixed array. Chunks, whole copies and single doubles can be
 * written, and doubles read, with bounds checks.
 */
#include "decode/compensationblock.h"

#include "base/bytecodec.h"

#include <algorithm>

bool CompensationBlock::StoreChunk(int index, std::span<const std::uint8_t> chunk)
{
    if (index < 0 || index >= kChunks || chunk.size() != kChunkSize)
        return false;
    std::copy(chunk.begin(), chunk.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(index * kChunkSize));
    return true;
}

bool CompensationBlock::Assign(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != kSize)
        return false;
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin());
    return true;
}

double CompensationBlock::ValueAt(std::size_t offset) const
{
    // Offsets up to 1016 leave room for eight bytes. A larger offset reads 0 instead of reading
    // past the array.
    if (offset > kSize - sizeof(double))
        return 0.0;
    ByteReader r(std::span<const std::uint8_t>(m_bytes).subspan(offset, sizeof(double)));
    return r.f64();
}

void CompensationBlock::SetValueAt(std::size_t offset, double value)
{
    // Same bound as ValueAt: a write out of range is dropped.
    if (offset > kSize - sizeof(double))
        return;
    ByteWriter w(sizeof(double));
    w.f64(value);
    std::copy(w.data().begin(), w.data().end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}
