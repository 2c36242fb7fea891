// hxmwd-tool find < BYTES: the answer frames the frame finder recognises in a
// raw byte stream, SOURCE<TAB>COMMAND<TAB>LENGTH<TAB>DATAHEX. History records are
// accepted as during a read-out.
#include "link/framefinder.h"
#include "toolcommand.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

const char kUsage[] = "usage: hxmwd-tool find < BYTES";

// Taken before main: once the program runs, a closed descriptor 0 is soon
// reused by one of its own files.
const bool g_stdinOpen = ::fcntl(STDIN_FILENO, F_GETFD) != -1;

// Standard input, kept at least one finder window ahead of the scan.
class InputStream {
public:
    // False with errno set when reading failed.
    bool Fill(std::size_t wanted)
    {
        if (m_end - m_at >= wanted || m_eof)
            return true;
        if (m_at > 0) {
            std::memmove(m_bytes.get(), m_bytes.get() + m_at, m_end - m_at);
            m_end -= m_at;
            m_at = 0;
        }
        while (m_end < wanted && !m_eof) {
            const ssize_t n = ::read(STDIN_FILENO, m_bytes.get() + m_end, kSize - m_end);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            m_eof = n == 0;
            m_end += static_cast<std::size_t>(n);
        }
        return true;
    }
    std::span<const std::uint8_t> Window(std::size_t most) const
    {
        return {m_bytes.get() + m_at, std::min(most, m_end - m_at)};
    }
    void Skip(std::size_t n) { m_at += n; }
    bool AtEnd() const { return m_eof && m_at >= m_end; }

private:
    static constexpr std::size_t kSize = 1 << 18;
    // Left unset: only bytes read are ever looked at.
    std::unique_ptr<std::uint8_t[]> m_bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kSize);
    std::size_t m_at = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
};

// Lines gathered and written in large pieces.
class LineWriter {
public:
    // One frame's line; data holds at most 255 bytes.
    void Frame(std::uint8_t source, std::uint8_t command, std::span<const std::uint8_t> data)
    {
        char* p = m_bytes.get() + m_used;
        std::memcpy(p, kHexSpace[source].data(), 2);
        p += 2;
        *p++ = '\t';
        p = Decimal(p, command);
        *p++ = '\t';
        p = Decimal(p, static_cast<std::uint8_t>(data.size()));
        *p++ = '\t';
        // Four bytes stored, three kept: the pair and its space.
        for (const std::uint8_t v : data) {
            std::memcpy(p, kHexSpace[v].data(), 4);
            p += 3;
        }
        if (!data.empty())
            --p; // no space after the last pair
        *p++ = '\n';
        m_used = static_cast<std::size_t>(p - m_bytes.get());
        if (m_used >= kFlushAt)
            Flush();
    }
    // False when standard output refused bytes.
    bool Flush()
    {
        std::size_t at = 0;
        while (at < m_used && m_ok) {
            const ssize_t n = ::write(STDOUT_FILENO, m_bytes.get() + at, m_used - at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                m_ok = false;
            else
                at += static_cast<std::size_t>(n);
        }
        m_used = 0;
        return m_ok;
    }

private:
    static constexpr std::size_t kFlushAt = 1 << 16;
    static constexpr std::size_t kLongestLine = 16 + 3 * 256;
    // "XX " for every byte value, four wide for one store.
    static constexpr auto kHexSpace = [] {
        constexpr char hex[] = "0123456789ABCDEF";
        std::array<std::array<char, 4>, 256> t{};
        for (std::size_t v = 0; v < t.size(); ++v)
            t[v] = {hex[v >> 4], hex[v & 15], ' ', '\0'};
        return t;
    }();

    static char* Decimal(char* p, std::uint8_t v)
    {
        if (v >= 100)
            *p++ = static_cast<char>('0' + v / 100);
        if (v >= 10)
            *p++ = static_cast<char>('0' + v / 10 % 10);
        *p++ = static_cast<char>('0' + v % 10);
        return p;
    }

    std::unique_ptr<char[]> m_bytes = std::make_unique_for_overwrite<char[]>(kFlushAt + kLongestLine);
    std::size_t m_used = 0;
    bool m_ok = true;
};

int RunFind(const QStringList& args)
{
    if (!args.isEmpty())
        return ToolUsageError(kUsage);
    if (!g_stdinOpen)
        return ToolError(QStringLiteral("find: standard input is closed"));
    const DownloadGate gate{true, 0, true, 0};
    InputStream in;
    LineWriter out;
    FrameFinder finder;
    // The finder looks no further than its buffer limit, as the link's buffer holds.
    while (!in.AtEnd()) {
        if (!in.Fill(FrameFinder::kBufferLimit))
            return ToolError(QStringLiteral("find: cannot read standard input: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
        const auto window = in.Window(FrameFinder::kBufferLimit);
        const auto frame = finder.Next(window, gate);
        if (!frame) {
            if (window.size() < FrameFinder::kBufferLimit)
                break;
            // Nothing whole in this window: move on, keeping a frame's overlap.
            const std::size_t half = window.size() / 2;
            finder.Drop(half);
            in.Skip(half);
            continue;
        }
        out.Frame(static_cast<std::uint8_t>(frame->Source), frame->Command,
                  window.subspan(frame->DataOffset, frame->Length));
        finder.Drop(frame->Consumed);
        in.Skip(frame->Consumed);
    }
    if (!out.Flush())
        return ToolError(QStringLiteral("find: cannot write standard output: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno))));
    return 0;
}

ToolCommandRegistration reg("find", kUsage, RunFind);

} // namespace
