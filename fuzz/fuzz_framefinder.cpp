// Frame finder over arbitrary received bytes, fed in reads of varying size:
// every frame it takes must lie inside the buffer and carry a good check byte.
#include "link/deviceframe.h"
#include "link/framefinder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const DownloadGate gate{(data[0] & 1) != 0, (data[0] & 2) ? -1 : 3, (data[0] & 4) != 0, (data[0] & 8) ? -1 : 3};
    const std::size_t chunk = 1 + data[1] % 64;
    std::vector<std::uint8_t> buffer;
    for (std::size_t at = 2; at < size; at += chunk) {
        const std::size_t n = std::min(chunk, size - at);
        buffer.insert(buffer.end(), data + at, data + at + n);
        while (const auto f = CFrameFinder::FindFrame(buffer, gate)) {
            if (f->Consumed > buffer.size() || f->DataOffset + f->Length + 1 != f->Consumed || f->DataOffset < 4)
                __builtin_trap();
            if (FrameChecksum(buffer.data() + f->DataOffset - 4, 4u + f->Length) != buffer[f->Consumed - 1])
                __builtin_trap();
            if (!CFrameFinder::IsAcceptedAnswer(f->Source, f->Command, f->Length, gate))
                __builtin_trap();
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(f->Consumed));
        }
        // The link keeps at most its newest 1280 bytes.
        if (buffer.size() > 1280)
            buffer.erase(buffer.begin(), buffer.end() - 1280);
    }
    return 0;
}
