#include "store/wavefile.h"

#include "base/bytecodec.h"
#include "store/jobfile.h"
#include "store/probemodeblock.h"

#include <QFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::vector<std::uint8_t> EncodeWaveHeader(const ProbeModeBlock& probeMode, const PressureParams& pressure,
                                           const SystemSettings& system, const WaveScale& scale)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kWaveLinesOffset), 0);
    auto put = [&out](qint64 offset, const std::vector<std::uint8_t>& bytes) {
        std::copy(bytes.begin(), bytes.end(), out.begin() + offset);
    };
    put(kWaveProbeModeOffset, probeMode.Encode());
    put(kWavePressureOffset, EncodePressureParams(pressure));
    put(kWaveSystemOffset, EncodeSystemSettings(system));
    put(kWaveScaleOffset, EncodeFields<WaveScaleLayout>(scale));
    out[kWaveLineBreakOffset] = '\r';
    out[kWaveLineBreakOffset + 1] = '\n';
    return out;
}

SectionLoad DecodeWaveScale(std::span<const std::uint8_t> bytes, WaveScale& scale)
{
    WaveScale read = scale;
    ByteReader r(bytes.first(std::min(bytes.size(), WaveScaleLayout::kSize)));
    DecodeFields<WaveScaleLayout>(r, read);
    if (const auto field = FirstNonFinite<WaveScaleLayout>(read))
        return {false,
                {QStringLiteral("波形文件的波形范围%1不是有效数值，保留当前设置！").arg(*field),
                 QStringLiteral("The %1 of the wave file's scale is not a finite number; the current settings are "
                                "kept!")
                     .arg(*field)}};
    scale = read;
    return {};
}

QByteArray FormatWaveLine(long line, std::span<const float> scaled)
{
    char buf[48];
    QByteArray out;
    out.reserve(80);
    int n = std::snprintf(buf, sizeof buf, "%ld\t\t", line);
    out.append(buf, n);
    for (std::size_t i = 0; i < static_cast<std::size_t>(kWaveSamplesPerLine); ++i) {
        const double v = i < scaled.size() ? static_cast<double>(scaled[i]) : 0.0;
        n = std::snprintf(buf, sizeof buf, "%.3f\t", v);
        out.append(buf, n);
    }
    out.append("\r\n", 2);
    return out;
}

qint64 FixedWaveLineOffset(long line)
{
    static constexpr qint64 c[] = {0, 9, 108, 1107, 11106};
    const qint64 k = line - 1;
    int d = 0;
    for (qint64 v = k; v >= 10 && d < 4; v /= 10)
        ++d;
    return kWaveLinesOffset + (65 + d) * k - c[d];
}

namespace {

// Next tab-separated field from p; advances p past the tab.
std::string_view NextField(std::string_view s, std::size_t& p)
{
    const std::size_t start = p;
    const std::size_t tab = s.find('\t', p);
    const std::size_t end = tab == std::string_view::npos ? s.size() : tab;
    p = tab == std::string_view::npos ? s.size() : tab + 1;
    return s.substr(start, end - start);
}

bool ParseFloat(std::string_view f, float& v)
{
    while (!f.empty() && (f.front() == ' '))
        f.remove_prefix(1);
    while (!f.empty() && (f.back() == ' ' || f.back() == '\r'))
        f.remove_suffix(1);
    if (f.empty())
        return false;
    const auto r = std::from_chars(f.data(), f.data() + f.size(), v);
    return r.ec == std::errc() && r.ptr == f.data() + f.size();
}

} // namespace

int ParseWaveLine(std::string_view line, std::span<float> values)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::size_t p = 0;
    NextField(line, p); // line number
    int parsed = 0;
    while (p < line.size() && static_cast<std::size_t>(parsed) < values.size()) {
        const std::string_view f = NextField(line, p);
        if (f.empty())
            continue; // the empty field after the line number
        float v = 0.0f;
        if (!ParseFloat(f, v))
            break;
        values[static_cast<std::size_t>(parsed++)] = v;
    }
    return parsed;
}

bool ParseSoundWaveLine(std::string_view line, std::span<float> values)
{
    const int parsed = ParseWaveLine(line, values);
    bool sound = parsed == static_cast<int>(values.size());
    for (float& v : values.first(static_cast<std::size_t>(parsed)))
        if (!std::isfinite(v)) {
            v = 0.0f;
            sound = false;
        }
    return sound;
}

namespace {

// A line longer than this is read (and parsed) only so far.
constexpr qint64 kLongestLine = 4096;
constexpr std::size_t kReadAhead = 1 << 16;

struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
};

FileStamp StampOf(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<qint64>(st.st_size),
            static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + static_cast<qint64>(st.st_mtim.tv_nsec)};
}

} // namespace

WaveLineIndex::~WaveLineIndex()
{
    Close();
}

void WaveLineIndex::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_aheadLength = 0;
}

bool WaveLineIndex::Build(const QString& path)
{
    Close();
    m_path = path;
    m_count = -1;
    m_size = -1;
    m_badLines = 0;
    m_starts.clear();
    // Non-blocking, so that a FIFO cannot hold the opening thread; it is then refused.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return false;
    }
    const FileStamp stamp = StampOf(st);
    m_device = stamp.device;
    m_inode = stamp.inode;
    m_size = stamp.size;
    m_modifiedNs = stamp.modifiedNs;
    if (m_size < kWaveLineBreakOffset)
        return true;
    m_count = 0;
    if (m_size <= kWaveLinesOffset)
        return true;
    m_ahead.resize(kReadAhead);
    qint64 pos = kWaveLinesOffset;
    qint64 lineStart = pos;
    for (;;) {
        const ssize_t got = ::pread(m_fd, m_ahead.data(), m_ahead.size(), pos);
        if (got <= 0)
            break;
        for (const char* p = m_ahead.data(); (p = static_cast<const char*>(std::memchr(
                                                    p, '\n', static_cast<std::size_t>(m_ahead.data() + got - p))));
             ++p) {
            m_starts.push_back(lineStart);
            lineStart = pos + (p - m_ahead.data()) + 1;
        }
        pos += got;
    }
    if (lineStart < pos) // a last line without its line end
        m_starts.push_back(lineStart);
    m_count = static_cast<long>(m_starts.size());
    m_starts.push_back(pos);
    return true;
}

bool WaveLineIndex::IsCurrent() const
{
    struct stat st {};
    if (m_fd < 0 || ::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return false;
    const FileStamp now = StampOf(st);
    return now.device == m_device && now.inode == m_inode && now.size == m_size && now.modifiedNs == m_modifiedNs;
}

bool WaveLineIndex::Read(long line, std::span<float> values)
{
    if (line < 1 || line > m_count || m_fd < 0)
        return false;
    const qint64 start = m_starts[static_cast<std::size_t>(line - 1)];
    const qint64 length = std::min<qint64>(m_starts[static_cast<std::size_t>(line)] - start, kLongestLine);
    if (start < m_aheadFrom || start + length > m_aheadFrom + static_cast<qint64>(m_aheadLength)) {
        m_ahead.resize(kReadAhead);
        const ssize_t got = ::pread(m_fd, m_ahead.data(), m_ahead.size(), start);
        m_aheadFrom = start;
        m_aheadLength = got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    const std::size_t offset = static_cast<std::size_t>(start - m_aheadFrom);
    std::string_view text(m_ahead.data() + offset,
                          std::min(static_cast<std::size_t>(length), m_aheadLength - std::min(offset, m_aheadLength)));
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    if (!ParseSoundWaveLine(text, values))
        ++m_badLines;
    return true;
}

bool WaveLineStream::Open(const QString& path)
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Non-blocking, so that a FIFO cannot hold the opening thread; it is then refused.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    m_buf.assign(1 << 16, 0);
    m_pos = m_end = 0;
    m_eof = false;
    struct stat st {};
    if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_fd < 0)
        return false;
    if (::lseek(m_fd, kWaveLinesOffset, SEEK_SET) != kWaveLinesOffset)
        m_eof = true;
    return true;
}

WaveLineStream::~WaveLineStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool WaveLineStream::Fill()
{
    if (m_eof || m_fd < 0)
        return false;
    if (m_pos > 0) {
        std::copy(m_buf.begin() + static_cast<std::ptrdiff_t>(m_pos),
                  m_buf.begin() + static_cast<std::ptrdiff_t>(m_end), m_buf.begin());
        m_end -= m_pos;
        m_pos = 0;
    }
    if (m_end == m_buf.size())
        m_buf.resize(m_buf.size() * 2); // a line longer than the buffer
    const ssize_t got = ::read(m_fd, m_buf.data() + m_end, m_buf.size() - m_end);
    if (got <= 0) {
        m_eof = true;
        return false;
    }
    m_end += static_cast<std::size_t>(got);
    return true;
}

bool WaveLineStream::Next(long& lineNumber, std::span<float> values)
{
    for (;;) {
        const char* begin = m_buf.data() + m_pos;
        const char* nl = static_cast<const char*>(std::memchr(begin, '\n', m_end - m_pos));
        if (nl || (m_eof && m_pos < m_end)) {
            const std::size_t len = nl ? static_cast<std::size_t>(nl - begin) : m_end - m_pos;
            std::string_view line(begin, len);
            m_pos += nl ? len + 1 : len;
            long n = 0;
            std::from_chars(line.data(), line.data() + line.size(), n);
            lineNumber = n;
            if (!ParseSoundWaveLine(line, values))
                ++m_badLines;
            return true;
        }
        if (!Fill() && !(m_eof && m_pos < m_end))
            return false;
    }
}
