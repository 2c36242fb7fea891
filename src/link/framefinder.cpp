#include "link/framefinder.h"

#include "base/deviceframe.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    {49, 4},  {49, 34}, {50, 9},  {50, 23}, {51, 4},
    // The gamma probe's count normalisation read and write, and its calibration-information write.
    {7, 4},   {6, 0},   {50, 0}};

// Each source's answers as one bit per (command, length): the finder asks for
// every header it meets. Commands are below 64.
using AnswerTable = std::array<std::array<std::uint64_t, 4>, 64>;

template <std::size_t N> constexpr AnswerTable TableOf(const Answer (&list)[N])
{
    AnswerTable t{};
    for (const Answer& a : list)
        t[a.Command][a.Length >> 6] |= std::uint64_t{1} << (a.Length & 63);
    return t;
}

constexpr AnswerTable kProbeTable = TableOf(kProbeAnswers);
constexpr AnswerTable kDisplayTable = TableOf(kDisplayAnswers);
constexpr AnswerTable kDepthUnitTable = TableOf(kDepthUnitAnswers);
constexpr AnswerTable kInstrumentTable = TableOf(kInstrumentAnswers);

bool Listed(const AnswerTable& table, std::uint8_t command, std::uint8_t length)
{
    return command < table.size() && ((table[command][length >> 6] >> (length & 63)) & 1) != 0;
}

// Whether the n bytes at p (5 or 11) are all 0xFF, read as two overlapping words.
bool AllPreamble(const std::uint8_t* p, std::size_t n)
{
    if (n >= 8) {
        std::uint64_t first, last;
        std::memcpy(&first, p, 8);
        std::memcpy(&last, p + n - 8, 8);
        return (first & last) == ~std::uint64_t{0};
    }
    std::uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    return (first & last) == ~std::uint32_t{0};
}

constexpr std::size_t kProbeRun = 11;
constexpr std::size_t kAnswerRun = 5;

// How many 0xFF come before a header byte: 11 before E1, 5 before C6, none before others.
std::size_t RunBefore(std::uint8_t header)
{
    return header == kProbeAnswerHeader ? kProbeRun : header == kAnswerHeader ? kAnswerRun : 0;
}

// The first E1 or C6 byte in [p, end), or end: one pass for both bytes, 32 at a time.
const std::uint8_t* FindHeaderByte(const std::uint8_t* p, const std::uint8_t* end)
{
#if defined(__SSE2__)
    const __m128i probe = _mm_set1_epi8(static_cast<char>(kProbeAnswerHeader));
    const __m128i answer = _mm_set1_epi8(static_cast<char>(kAnswerHeader));
    auto hits = [&](const std::uint8_t* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, probe), _mm_cmpeq_epi8(v, answer))));
    };
    for (; end - p >= 32; p += 32) {
        const unsigned mask = hits(p) | hits(p + 16) << 16;
        if (mask != 0)
            return p + __builtin_ctz(mask);
    }
    if (end - p >= 16) {
        if (const unsigned mask = hits(p))
            return p + __builtin_ctz(mask);
        p += 16;
    }
#endif
    for (; p < end; ++p)
        if (*p == kProbeAnswerHeader || *p == kAnswerHeader)
            return p;
    return end;
}

// The history answers the gate lets through, one bit each.
unsigned OpenHistories(const DownloadGate& gate)
{
    return (gate.ProbeDownload && gate.ProbeRecordsLeft >= 0 ? 1u : 0u) |
           (gate.GammaDownload && gate.GammaRecordsLeft >= 0 ? 2u : 0u);
}

} // namespace

bool FrameFinder::IsAcceptedAnswer(FrameSource source, std::uint8_t command, std::uint8_t length,
                                    const DownloadGate& gate)
{
    switch (source) {
    case FrameSource::Probe:
        return Listed(kProbeTable, command, length);
    case FrameSource::Display:
        return Listed(kDisplayTable, command, length);
    case FrameSource::DepthUnit:
        return Listed(kDepthUnitTable, command, length);
    case FrameSource::Instrument:
        if (command == 3 && (length == 30 || length == 34))
            return gate.ProbeDownload && gate.ProbeRecordsLeft >= 0;
        if (command == 3 && length == 10)
            return gate.GammaDownload && gate.GammaRecordsLeft >= 0;
        return Listed(kInstrumentTable, command, length);
    }
    return false;
}

std::optional<AnswerFrame> FrameFinder::FindFrame(std::span<const std::uint8_t> buffer,
                                                  const DownloadGate& gate)
{
    FrameFinder finder;
    return finder.Next(buffer, gate);
}

std::optional<AnswerFrame> FrameFinder::Next(std::span<const std::uint8_t> buffer, const DownloadGate& gate)
{
    // A frame must end before the limit, so no byte at or past it is ever needed.
    const std::size_t avail = std::min(buffer.size(), kBufferLimit - 1);
    const auto b = buffer.first(avail);
    // History answers rejected while the gate was shut must be looked at again
    // once it opens; a buffer that lost bytes at its end is scanned afresh.
    const unsigned open = OpenHistories(gate);
    if ((open & ~m_gateOpen) != 0 || m_origin + buffer.size() < m_seenEnd || m_frontier > m_origin + avail)
        Reset();
    m_gateOpen = open;
    m_seenEnd = m_origin + buffer.size();
    AnswerFrame frame;
    std::uint64_t end = 0;

    // Frames still arriving lie before the frontier, in stream order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_pendingCount; ++i) {
        const Pending p = m_pending[i];
        Verdict v = Verdict::Pending;
        if (p.end - m_origin <= avail)
            v = Examine(b, p.header, gate, frame, end);
        if (v == Verdict::Accept) {
            // It stays listed: until it is dropped it is the answer.
            std::copy(m_pending.begin() + static_cast<std::ptrdiff_t>(i),
                      m_pending.begin() + static_cast<std::ptrdiff_t>(m_pendingCount),
                      m_pending.begin() + static_cast<std::ptrdiff_t>(kept));
            m_pendingCount -= i - kept;
            return frame;
        }
        if (v == Verdict::Pending)
            m_pending[kept++] = p;
    }
    m_pendingCount = kept;

    for (;;) {
        const std::uint64_t header = NextHeader(b);
        m_frontier = header;
        // Command and length must be there to judge the header; wait for them.
        if (header - m_origin + 3 >= avail)
            return std::nullopt;
        const Verdict v = Examine(b, header, gate, frame, end);
        if (v == Verdict::Accept)
            return frame;
        if (v == Verdict::Pending) {
            if (m_pendingCount == kMaxPending) {
                // Only bytes rewritten in place can leave so many; start afresh.
                Reset();
                return Next(buffer, gate);
            }
            m_pending[m_pendingCount++] = {header - RunBefore(b[header - m_origin]), header, end};
        }
        m_frontier = header + 1;
    }
}

void FrameFinder::Drop(std::size_t n)
{
    m_origin += n;
    m_frontier = std::max(m_frontier, m_origin);
    std::size_t gone = 0;
    while (gone < m_pendingCount && m_pending[gone].start < m_origin)
        ++gone;
    std::copy(m_pending.begin() + static_cast<std::ptrdiff_t>(gone),
              m_pending.begin() + static_cast<std::ptrdiff_t>(m_pendingCount), m_pending.begin());
    m_pendingCount -= gone;
}

void FrameFinder::Reset()
{
    m_frontier = m_seenEnd = m_origin;
    m_pendingCount = 0;
}

FrameFinder::Verdict FrameFinder::Examine(std::span<const std::uint8_t> b, std::uint64_t header,
                                          const DownloadGate& gate, AnswerFrame& frame,
                                          std::uint64_t& end) const
{
    const std::size_t h = header - m_origin;
    const std::size_t run = RunBefore(b[h]);
    if (run == 0 || h < run)
        return Verdict::Reject;
    FrameSource source = FrameSource::Probe;
    if (b[h] == kProbeAnswerHeader) {
        if (b[h + 1] != 0x00)
            return Verdict::Reject;
    } else {
        const std::uint8_t src = b[h + 1];
        if (src != kAddrInstrument && src != kAddrDisplay && src != kAddrDepthUnit)
            return Verdict::Reject;
        source = static_cast<FrameSource>(src);
    }
    if (!AllPreamble(b.data() + h - run, run))
        return Verdict::Reject;
    // The gate can only reject: when it opens, the scan starts again.
    const std::uint8_t command = b[h + 2];
    const std::uint8_t length = b[h + 3];
    if (!IsAcceptedAnswer(source, command, length, gate))
        return Verdict::Reject;
    const std::size_t e = h + 4 + length + 1;
    end = m_origin + e;
    if (e > b.size())
        return Verdict::Pending;
    if (FrameChecksum(b.data() + h, 4u + length) != b[e - 1])
        return Verdict::Reject;
    frame = AnswerFrame{source, command, length, h + 4, e};
    return Verdict::Accept;
}

std::uint64_t FrameFinder::NextHeader(std::span<const std::uint8_t> b) const
{
    const std::uint8_t* begin = b.data() + (m_frontier - m_origin);
    return m_frontier + static_cast<std::uint64_t>(FindHeaderByte(begin, b.data() + b.size()) - begin);
}
