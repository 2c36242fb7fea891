/*
 * Turns the wave files' settings and samples into bytes and back. The writer side builds the
 * header and one fixed-width text line per ten samples, while ParseWaveLine reads a line back and
 * ParseSoundWaveLine also judges it. WaveLineIndex serves any line after a single Build pass,
 * using sparse marks, a 64 KiB read-ahead and the remembered start of the next line.
 * WaveLineStream only reads forward, through one 64 KiB buffer. Both open the file read-only and
 * non-blocking, refuse anything but a regular file, and count lines that did not parse whole.
 */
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
#include <utility>

std::vector<std::uint8_t> EncodeWaveHeader(const ProbeModeBlock& probeMode, const PressureParams& pressure,
                                           const SystemSettings& system, const WaveScale& scale)
{
    // Bytes that no section covers stay zero. out is never resized, so each encoded section must
    // fit before the next section's offset.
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
    // Decoding goes into a copy that starts from the caller's scale. A refused scale therefore
    // leaves the caller's untouched, and fields DecodeFields does not overwrite keep their values.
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
    // Only spaces and a trailing CR are trimmed, and from_chars must use every other character. So
    // "1,5" fails, as does a value beyond float's range. "nan" and "inf" do parse and are left to
    // ParseSoundWaveLine.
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
        // The first field that is not a number ends the parse. "7\t\t1.000\tabc" returns 1, and
        // values from index 1 on keep the caller's contents. Every empty field is skipped, not
        // only the one after the line number.
        if (!ParseFloat(f, v))
            break;
        values[static_cast<std::size_t>(parsed++)] = v;
    }
    return parsed;
}

bool ParseSoundWaveLine(std::string_view line, std::span<float> values)
{
    const int parsed = ParseWaveLine(line, values);
    // A line is sound only when every slot of values was filled, so a short line is bad even if
    // everything it held was finite.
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
constexpr std::size_t kIndexChunk = 1 << 20;
// A mark every so many lines, and at the first line start this far past the last mark.
constexpr long kMarkLines = 4096;
// With 65-byte lines, 4,096 lines take 266,240 bytes, so the byte rule places the marks: one every
// 4,033 lines, since 4,033 × 65 ≥ 262,144.
constexpr qint64 kMarkBytes = 256 * 1024;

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

WaveLineIndex::WaveLineIndex(WaveLineIndex&& other) noexcept
{
    *this = std::move(other);
}

WaveLineIndex& WaveLineIndex::operator=(WaveLineIndex&& other) noexcept
{
    if (this == &other)
        return *this;
    Close();
    m_badLines = other.m_badLines;
    m_path = std::move(other.m_path);
    m_fd = std::exchange(other.m_fd, -1);
    m_count = std::exchange(other.m_count, -1);
    m_device = other.m_device;
    m_inode = other.m_inode;
    m_size = other.m_size;
    m_modifiedNs = other.m_modifiedNs;
    m_marks = std::move(other.m_marks);
    m_end = other.m_end;
    m_nextLine = other.m_nextLine;
    m_nextStart = other.m_nextStart;
    m_ahead = std::move(other.m_ahead);
    m_aheadFrom = other.m_aheadFrom;
    m_aheadLength = std::exchange(other.m_aheadLength, 0);
    return *this;
}

void WaveLineIndex::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_aheadLength = 0;
}

bool WaveLineIndex::Build(const QString& path, const ReadProgress& progress)
{
    Close();
    m_path = path;
    m_count = -1;
    m_size = -1;
    m_badLines = 0;
    m_marks.clear();
    m_marks.shrink_to_fit();
    m_end = 0;
    m_nextLine = 0;
    m_nextStart = -1;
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
    // Below 0x1C00 bytes the header is incomplete: Build succeeds with the file open and Count()
    // stays −1. With at most 0x1C02 bytes there is a header but no samples, so the count is 0.
    if (m_size < kWaveLineBreakOffset)
        return true;
    m_count = 0;
    if (m_size <= kWaveLinesOffset)
        return true;
    std::vector<char> chunk(kIndexChunk);
    long lines = 0;
    Mark last{1, kWaveLinesOffset};
    m_marks.push_back(last);
    qint64 pos = kWaveLinesOffset;
    qint64 lineStart = pos;
    bool full = false;
    while (!full) {
        if (progress.Cancelled()) {
            Close();
            m_count = -1;
            return false;
        }
        progress.Report(pos, m_size);
        const ssize_t got = ::pread(m_fd, chunk.data(), chunk.size(), pos);
        if (got <= 0)
            break;
        const char* const end = chunk.data() + got;
        for (const char* p = chunk.data();
             (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))); ++p) {
            ++lines;
            lineStart = pos + (p - chunk.data()) + 1;
            if (lines == kWaveMostLines) {
                full = true;
                break;
            }
            // A mark goes at the start of line lines + 1 once that line is kMarkLines lines or
            // kMarkBytes bytes past the last mark. Every line start between two marks is therefore
            // less than 256 KiB past the mark before it, which bounds the scan in StartOf.
            if (lines + 1 - last.line >= kMarkLines || lineStart - last.start >= kMarkBytes) {
                last = {lines + 1, lineStart};
                m_marks.push_back(last);
            }
        }
        if (!full)
            pos += got;
    }
    if (full)
        pos = lineStart;
    else if (lineStart < pos) // a last line without its line end
        ++lines;
    // A failed pread ends the scan just as the end of the file does, keeping the lines read so
    // far. m_end bounds every Read, so bytes appended after Build are never served.
    m_count = lines;
    m_end = pos;
    return true;
}

bool WaveLineIndex::Load(qint64 pos, qint64 want)
{
    const qint64 aheadEnd = m_aheadFrom + static_cast<qint64>(m_aheadLength);
    // A hit needs pos inside the window and either all `want` bytes there or a window shorter than
    // kReadAhead, whose pread reached the end of the file. Example: with a 65,536-byte window from
    // 10,000, Load(75,000, 4,096) misses because 79,096 > 75,536, and rereads from 75,000.
    if (pos >= m_aheadFrom && pos < aheadEnd && (pos + want <= aheadEnd || m_aheadLength < kReadAhead))
        return true;
    m_ahead.resize(kReadAhead);
    const ssize_t got = ::pread(m_fd, m_ahead.data(), m_ahead.size(), pos);
    m_aheadFrom = pos;
    m_aheadLength = got > 0 ? static_cast<std::size_t>(got) : 0;
    return m_aheadLength > 0;
}

qint64 WaveLineIndex::StartOf(long line)
{
    const auto after = std::upper_bound(m_marks.begin(), m_marks.end(), line,
                                        [](long n, const Mark& m) { return n < m.line; });
    if (after == m_marks.begin())
        return -1;
    Mark at = *(after - 1);
    // The start kept by the last Read is used when it lies between that mark and the line. Reading
    // line n + 1 after line n therefore scans nothing.
    if (m_nextStart >= 0 && m_nextLine <= line && m_nextLine > at.line)
        at = {m_nextLine, m_nextStart};
    while (at.line < line) {
        if (!Load(at.start, 1))
            return -1;
        const std::size_t offset = static_cast<std::size_t>(at.start - m_aheadFrom);
        const char* const from = m_ahead.data() + offset;
        const char* nl = static_cast<const char*>(std::memchr(from, '\n', m_aheadLength - offset));
        if (!nl) {
            // With no '\n' in the window, the position moves to the window's end and the next pass
            // reloads from there, so a line longer than 64 KiB is crossed in several loads.
            at.start += static_cast<qint64>(m_aheadLength - offset);
            continue;
        }
        at.start += nl - from + 1;
        ++at.line;
    }
    return at.start;
}

bool WaveLineIndex::IsCurrent() const
{
    struct stat st {};
    // stat looks the path up again, so a file replaced or renamed away shows another device or
    // inode. Any change of size, an append included, also makes the index stale.
    if (m_fd < 0 || ::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return false;
    const FileStamp now = StampOf(st);
    return now.device == m_device && now.inode == m_inode && now.size == m_size && now.modifiedNs == m_modifiedNs;
}

bool WaveLineIndex::Read(long line, std::span<float> values)
{
    if (line < 1 || line > m_count || m_fd < 0)
        return false;
    const qint64 start = StartOf(line);
    if (start < 0)
        return false;
    const qint64 length = std::min<qint64>(m_end - start, kLongestLine);
    if (length <= 0 || !Load(start, length))
        return false;
    const std::size_t offset = static_cast<std::size_t>(start - m_aheadFrom);
    std::string_view text(m_ahead.data() + offset, std::min(static_cast<std::size_t>(length), m_aheadLength - offset));
    // A '\n' within the loaded bytes gives the next line's start for StartOf. Without one, the
    // line is either over 4 KiB or the last line without a line end, and only its first 4 KiB are
    // parsed.
    if (const std::size_t nl = text.find('\n'); nl != std::string_view::npos) {
        text = text.substr(0, nl);
        m_nextLine = line + 1;
        m_nextStart = start + static_cast<qint64>(nl) + 1;
    } else {
        m_nextStart = -1; // a long line: the marks find the next one
    }
    // A bad line still counts as read (true). Each such read, a repeated one included, adds one to
    // BadLines.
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
    m_skipping = false;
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
    // Next calls this only while the buffer has room left, because a zero-length read would return
    // 0 and be taken as the end of the file.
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
        if (m_skipping) {
            // The rest of a line too long for the buffer, returned already.
            m_pos = nl ? static_cast<std::size_t>(nl - m_buf.data()) + 1 : m_end;
            m_skipping = !nl;
            if (!nl && !Fill())
                return false;
            continue;
        }
        const bool whole = nl || (m_eof && m_pos < m_end);
        // A buffer that is full from its start without a '\n' holds a line over 64 KiB. Its first
        // bytes are returned now and the rest is skipped on later calls.
        if (whole || (m_pos == 0 && m_end == m_buf.size())) {
            const std::size_t len = nl ? static_cast<std::size_t>(nl - begin) : m_end - m_pos;
            const std::string_view line(begin, std::min(len, static_cast<std::size_t>(kLongestLine)));
            m_pos += nl ? len + 1 : len;
            m_skipping = !whole;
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
