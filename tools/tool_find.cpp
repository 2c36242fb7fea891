// hxmwd-tool find < BYTES: the answer frames the frame finder recognises in a
// raw byte stream, SOURCE<TAB>COMMAND<TAB>LENGTH<TAB>DATAHEX. History records are
// accepted as during a read-out.
#include "link/framefinder.h"
#include "toolcommand.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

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
            std::memmove(m_bytes.data(), m_bytes.data() + m_at, m_end - m_at);
            m_end -= m_at;
            m_at = 0;
        }
        while (m_end < wanted && !m_eof) {
            const ssize_t n = ::read(STDIN_FILENO, m_bytes.data() + m_end, m_bytes.size() - m_end);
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
        return std::span<const std::uint8_t>(m_bytes).subspan(m_at, std::min(most, m_end - m_at));
    }
    void Skip(std::size_t n) { m_at += n; }
    bool AtEnd() const { return m_eof && m_at >= m_end; }

private:
    std::vector<std::uint8_t> m_bytes = std::vector<std::uint8_t>(1 << 20);
    std::size_t m_at = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
};

// Lines gathered and written in large pieces.
class LineWriter {
public:
    static char* Decimal(char* p, std::uint8_t v)
    {
        if (v >= 100)
            *p++ = static_cast<char>('0' + v / 100);
        if (v >= 10)
            *p++ = static_cast<char>('0' + v / 10 % 10);
        *p++ = static_cast<char>('0' + v % 10);
        return p;
    }
    // One frame's line; data holds at most 255 bytes.
    void Frame(std::uint8_t source, std::uint8_t command, std::span<const std::uint8_t> data)
    {
        static constexpr char kHex[] = "0123456789ABCDEF";
        char line[16 + 3 * 256];
        char* p = line;
        *p++ = kHex[source >> 4];
        *p++ = kHex[source & 15];
        *p++ = '\t';
        p = Decimal(p, command);
        *p++ = '\t';
        p = Decimal(p, static_cast<std::uint8_t>(data.size()));
        *p++ = '\t';
        for (std::size_t i = 0; i < data.size(); ++i) {
            if (i)
                *p++ = ' ';
            *p++ = kHex[data[i] >> 4];
            *p++ = kHex[data[i] & 15];
        }
        *p++ = '\n';
        m_out.append(line, p);
        if (m_out.size() >= (1 << 16))
            Flush();
    }
    // False when standard output refused bytes.
    bool Flush()
    {
        std::size_t at = 0;
        while (at < m_out.size() && m_ok) {
            const ssize_t n = ::write(STDOUT_FILENO, m_out.data() + at, m_out.size() - at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                m_ok = false;
            else
                at += static_cast<std::size_t>(n);
        }
        m_out.clear();
        return m_ok;
    }

private:
    std::string m_out;
    bool m_ok = true;
};

int RunFind(const QStringList& args)
{
    if (!args.isEmpty())
        return ToolError(QStringLiteral("usage: hxmwd-tool find < BYTES"));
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

ToolCommandRegistration reg("find", RunFind);

} // namespace
