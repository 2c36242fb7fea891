#include "link/framefinder.h"

#include "base/deviceframe.h"

#include <algorithm>

namespace {

struct Answer {
    std::uint8_t Command;
    std::uint8_t Length;
};

constexpr Answer kProbeAnswers[] = {{1, 0}, {2, 0}, {3, 64}, {4, 0}};
constexpr Answer kDisplayAnswers[] = {{0, 25}, {4, 11}, {5, 11}, {6, 3}, {7, 1},
                                      {8, 1},  {11, 1}, {12, 1}, {20, 0}};
constexpr Answer kDepthUnitAnswers[] = {{0, 0}, {1, 8}, {2, 0}, {3, 0}};
constexpr Answer kInstrumentAnswers[] = {
    {0, 0},   {0, 12},  {2, 0},   {2, 18},  {3, 4},   {4, 4},   {4, 33},  {5, 0},   {5, 33},
    {8, 0},   {9, 1},   {14, 6},  {14, 10}, {17, 38}, {18, 38}, {20, 26}, {21, 26}, {23, 2},
    {25, 12}, {25, 14}, {25, 84}, {25, 88}, {25, 92}, {25, 96}, {32, 12}, {33, 6},  {33, 14},
    {49, 4},  {49, 34}, {50, 9},  {50, 23}, {51, 4}};

template <std::size_t N> bool Listed(const Answer (&list)[N], std::uint8_t command, std::uint8_t length)
{
    return std::any_of(std::begin(list), std::end(list),
                       [&](const Answer& a) { return a.Command == command && a.Length == length; });
}

constexpr std::uint8_t kIdleEnd = 0x03;
constexpr std::size_t kIdleSize = 6;
constexpr std::size_t kProbeRun = 11;
constexpr std::size_t kAnswerRun = 5;

bool FfRunAt(std::span<const std::uint8_t> b, std::size_t q, std::size_t run)
{
    if (b.size() - q < run)
        return false;
    return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(q), b.begin() + static_cast<std::ptrdiff_t>(q + run),
                       [](std::uint8_t v) { return v == kFramePreambleByte; });
}

// The frame from header byte h (E1 or C6) on: command, N, data, check. nullopt
// unless it lies within the fill and the limit and its check byte holds.
std::optional<AnswerFrame> FrameAt(std::span<const std::uint8_t> b, std::size_t h, FrameSource source)
{
    if (b.size() - h < 4)
        return std::nullopt;
    const std::uint8_t command = b[h + 2];
    const std::uint8_t length = b[h + 3];
    const std::size_t end = h + 4 + length + 1;
    if (end >= FrameFinder::kBufferLimit || end > b.size())
        return std::nullopt;
    if (FrameChecksum(b.data() + h, 4u + length) != b[end - 1])
        return std::nullopt;
    return AnswerFrame{source, command, length, h + 4, end};
}

} // namespace

bool FrameFinder::IsAcceptedAnswer(FrameSource source, std::uint8_t command, std::uint8_t length,
                                    const DownloadGate& gate)
{
    switch (source) {
    case FrameSource::Probe:
        return Listed(kProbeAnswers, command, length);
    case FrameSource::Display:
        return Listed(kDisplayAnswers, command, length);
    case FrameSource::DepthUnit:
        return Listed(kDepthUnitAnswers, command, length);
    case FrameSource::Instrument:
        if (command == 3 && (length == 30 || length == 34))
            return gate.ProbeDownload && gate.ProbeRecordsLeft >= 0;
        if (command == 3 && length == 10)
            return gate.GammaDownload && gate.GammaRecordsLeft >= 0;
        return Listed(kInstrumentAnswers, command, length);
    }
    return false;
}

std::optional<AnswerFrame> FrameFinder::FindFrame(std::span<const std::uint8_t> buffer, const DownloadGate& gate)
{
    const std::size_t size = std::min(buffer.size(), kBufferLimit);
    const auto b = buffer.first(size);
    std::size_t q = 0;
    while (q < size) {
        if (FfRunAt(b, q, kAnswerRun) && size - q >= kIdleSize && b[q + kAnswerRun] == kIdleEnd) {
            q += kIdleSize;
            continue;
        }
        if (FfRunAt(b, q, kProbeRun) && size - q >= kProbeRun + 2 && b[q + kProbeRun] == kProbeAnswerHeader &&
            b[q + kProbeRun + 1] == 0x00) {
            const auto f = FrameAt(b, q + kProbeRun, FrameSource::Probe);
            if (f && IsAcceptedAnswer(f->Source, f->Command, f->Length, gate))
                return f;
        } else if (FfRunAt(b, q, kAnswerRun) && size - q >= kAnswerRun + 2 && b[q + kAnswerRun] == kAnswerHeader) {
            const std::uint8_t src = b[q + kAnswerRun + 1];
            if (src == kAddrInstrument || src == kAddrDisplay || src == kAddrDepthUnit) {
                const auto f = FrameAt(b, q + kAnswerRun, static_cast<FrameSource>(src));
                if (f && IsAcceptedAnswer(f->Source, f->Command, f->Length, gate))
                    return f;
            }
        }
        ++q;
    }
    return std::nullopt;
}
