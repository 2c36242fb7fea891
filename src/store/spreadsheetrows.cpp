/*
 * Holds a sheet's rows as encoded payloads in a spool, so the rows cost little memory however many
 * there are. A caller builds a row in m_row with AddCell, which stores each nonempty cell as a
 * column varint, a length varint and its UTF-8 bytes. Append then writes the row's length and
 * payload to an unnamed temporary file through a write buffer, and keeps the offset of every 256th
 * row so that Read can find any row by skipping forward from there. When the file cannot be made
 * or written, the bytes move to a size-limited memory spool. Replace keeps new rows in a map over
 * the spool, while Insert first moves every row into a vector, where all later changes are made.
 */
#include "store/spreadsheetrows.h"

#include "base/binaryfile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A row's spool offset is kept for every kStride-th row; the rows between
// are found by skipping from there (or from where the last read ended).
constexpr long kStride = 256;
// Size at which the write buffer is flushed, and the size of the read window SpoolRead fills; a
// larger read goes straight into the caller's buffer.
constexpr std::size_t kBufferBytes = 256 * 1024;

// Writes v at `out` (room for 10 bytes); returns the bytes written.
std::size_t EncodeVarint(char* out, std::uint64_t v)
{
    std::size_t n = 0;
    // Seven bits per byte, lowest first, with the top bit set on every byte but the last: 300
    // gives 0xAC then 0x02, and a 64-bit value takes at most 10 bytes.
    while (v >= 0x80) {
        out[n++] = static_cast<char>(v | 0x80);
        v >>= 7;
    }
    out[n++] = static_cast<char>(v);
    return n;
}

// A cell's column and length, ahead of its text.
void PutCellHead(std::string& out, std::uint32_t column, std::size_t bytes)
{
    // Room for two varints of at most 10 bytes each.
    char buf[20];
    std::size_t n = EncodeVarint(buf, column);
    n += EncodeVarint(buf + n, bytes);
    out.append(buf, n);
}

// Reads a varint from [p, end); null when it is cut short or too long.
const char* GetVarint(const char* p, const char* end, std::uint64_t& v)
{
    v = 0;
    // Gives up after ten bytes (shift 63 is the last), so a run of continuation bytes fails
    // instead of shifting past 64 bits.
    for (int shift = 0; p < end && shift < 64; shift += 7) {
        const auto byte = static_cast<unsigned char>(*p++);
        v |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return p;
    }
    return nullptr;
}

int OpenUnnamedFile()
{
    const QByteArray dir = QFile::encodeName(QDir::tempPath());
    // An O_TMPFILE file has no name in the folder and is removed when the descriptor is closed.
    int fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // A file system without unnamed files: make one and unlink it at once.
    QByteArray pattern = dir + "/.hxmwd-sheet-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    // Once unlinked, the file lasts only as long as this descriptor; if both ways fail, -1 reaches
    // SpoolWrite with errno set.
    if (fd >= 0)
        ::unlink(pattern.constData());
    return fd;
}

} // namespace

SpreadSheetRows::SpreadSheetRows() = default;

SpreadSheetRows::~SpreadSheetRows()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void SpreadSheetRows::Clear()
{
    // Closing the descriptor drops the unnamed file and every spooled row in it.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_spoolInMemory = false;
    m_spoolErrno = 0;
    m_memorySpool.clear();
    m_flushed = 0;
    m_writeBuffer.clear();
    m_readBuffer.clear();
    m_readOffset = 0;
    m_count = 0;
    m_sealed = 0;
    m_checkpoints.clear();
    m_cursorIndex = 0;
    m_cursorOffset = 0;
    m_replaced.clear();
    m_inMemory = false;
    m_rows.clear();
    m_error = {};
}

namespace {
// Why a row could not be given back, in both languages.
const BilingualText kNotReadBack{QStringLiteral("工作表行的临时文件无法读回"), QStringLiteral("the temporary file of the rows cannot be read back")};
const BilingualText kRowCut{QStringLiteral("临时文件中有一行不完整"), QStringLiteral("a row is cut short in the temporary file")};
const BilingualText kNotRead{QStringLiteral("工作表行的临时文件无法读取"), QStringLiteral("the temporary file of the rows cannot be read")};
const BilingualText kNoSuchRow{QStringLiteral("没有该行"), QStringLiteral("no such row")};
const BilingualText kRowDamaged{QStringLiteral("临时文件中有一行已损坏"), QStringLiteral("a row is damaged in the temporary file")};
} // namespace

bool SpreadSheetRows::Fail(const BilingualText& why)
{
    m_error = why;
    return false;
}

bool SpreadSheetRows::SpoolInMemory(int error, std::uint64_t bytes)
{
    if (!m_spoolInMemory)
        m_spoolErrno = error != 0 ? error : ENOSPC; // a write of nothing: no room
    m_spoolInMemory = true;
    // bytes is the size the memory spool would reach, so callers append only after this returns
    // true.
    if (bytes <= kMemorySpoolBytes)
        return true;
    // Memory without bound would end the program: the rows are refused, saying where they could not go.
    m_memorySpool.clear();
    m_memorySpool.shrink_to_fit();
    const QString folder = QDir::toNativeSeparators(QDir::tempPath());
    const BilingualText why = WriteErrorText(m_spoolErrno).value_or(BilingualText{});
    m_error = {QStringLiteral("临时文件夹%1无法存放工作表的行：%2").arg(folder, why.zh),
               QStringLiteral("the temporary folder %1 cannot hold the sheet's rows: %2").arg(folder, why.en)};
    return false;
}

long SpreadSheetRows::Count() const
{
    return m_inMemory ? static_cast<long>(m_rows.size()) : m_count;
}

void SpreadSheetRows::AddCell(std::uint32_t column, std::string_view utf8)
{
    // Empty cells are never stored, so a decoded row lists only the columns that held text.
    if (utf8.empty())
        return;
    PutCellHead(m_row, column, utf8.size());
    m_row.append(utf8);
}

void SpreadSheetRows::AddCell(std::uint32_t column, QStringView text)
{
    if (text.isEmpty())
        return;
    // UTF-8 straight into the row: two passes over the text, no allocation.
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    // The first pass sizes the text so the head, which needs the length, can go before it: U+00E9
    // counts 2 bytes, a surrogate pair 4, any other unit from U+0800 up 3.
    std::size_t bytes = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (u < 0x80) {
            bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3; // a lone surrogate is written as U+FFFD
        }
    }
    PutCellHead(m_row, column, bytes);
    const std::size_t at = m_row.size();
    m_row.resize(at + bytes);
    char* out = m_row.data() + at;
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = p[i];
        if (cp < 0x80) {
            *out++ = static_cast<char>(cp);
            continue;
        }
        if (QChar::isHighSurrogate(cp) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            cp = QChar::surrogateToUcs4(p[i], p[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(cp))
            cp = 0xFFFD;
        // Every multi-byte form ends with the continuation byte written after the branches: U+00E9
        // gives 0xC3 then 0xA9.
        if (cp < 0x800) {
            *out++ = static_cast<char>(0xC0 | (cp >> 6));
        } else if (cp < 0x10000) {
            *out++ = static_cast<char>(0xE0 | (cp >> 12));
            *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        } else {
            *out++ = static_cast<char>(0xF0 | (cp >> 18));
            *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        }
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool SpreadSheetRows::SpoolWrite(const char* data, std::size_t size)
{
    // The spool file is opened on the first write; if that fails, the rows go to memory from the
    // start.
    if (!m_spoolInMemory && m_fd < 0) {
        m_fd = OpenUnnamedFile();
        if (m_fd < 0)
            SpoolInMemory(errno, 0);
    }
    if (m_spoolInMemory) {
        if (!SpoolInMemory(m_spoolErrno, std::uint64_t{m_memorySpool.size()} + size))
            return false;
        m_memorySpool.append(data, size);
        return true;
    }
    // Bytes wait in the buffer until it reaches kBufferBytes, so the file lags behind Append until
    // FromSpool flushes.
    m_writeBuffer.append(data, size);
    return m_writeBuffer.size() < kBufferBytes || Flush();
}

bool SpreadSheetRows::Flush()
{
    if (m_spoolInMemory || m_writeBuffer.empty())
        return true;
    std::size_t done = 0;
    int error = 0;
    while (done < m_writeBuffer.size()) {
        // Each pwrite goes just after the bytes already written; EINTR retries, and a return of 0
        // counts as a failure with no errno.
        const ssize_t n = ::pwrite(m_fd, m_writeBuffer.data() + done, m_writeBuffer.size() - done,
                                   static_cast<off_t>(m_flushed + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : 0;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (done == m_writeBuffer.size()) {
        m_flushed += done;
        m_writeBuffer.clear();
        return true;
    }
    // The temporary file is full or broken: go on with the rows in memory, while they fit.
    if (!SpoolInMemory(error, m_flushed + m_writeBuffer.size())) {
        m_writeBuffer.clear();
        m_readBuffer.clear();
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    // The flushed bytes are copied back at the same offsets, so the checkpoints and the cursor
    // still point at the same rows.
    m_memorySpool.resize(m_flushed);
    std::size_t got = 0;
    while (got < m_flushed) {
        const ssize_t n = ::pread(m_fd, m_memorySpool.data() + got, m_flushed - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(kNotReadBack);
        got += static_cast<std::size_t>(n);
    }
    m_memorySpool += m_writeBuffer;
    m_writeBuffer.clear();
    m_readBuffer.clear();
    ::close(m_fd);
    m_fd = -1;
    return true;
}

bool SpreadSheetRows::SpoolRead(std::uint64_t offset, char* data, std::size_t size)
{
    const std::uint64_t total = m_spoolInMemory ? m_memorySpool.size() : m_flushed;
    // Written as size > total - offset so that offset + size cannot overflow; in the file only
    // flushed bytes count.
    if (offset > total || size > total - offset)
        return Fail(kRowCut);
    if (m_spoolInMemory) {
        std::copy_n(m_memorySpool.data() + offset, size, data);
        return true;
    }
    // Reads go through a window of the file, so that rows read in order cost
    // one read per window.
    if (offset < m_readOffset || offset + size > m_readOffset + m_readBuffer.size()) {
        if (size > kBufferBytes) {
            std::size_t got = 0;
            while (got < size) {
                const ssize_t n = ::pread(m_fd, data + got, size - got, static_cast<off_t>(offset + got));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return Fail(kNotRead);
                got += static_cast<std::size_t>(n);
            }
            return true;
        }
        // Near the end of the spool the window holds only what total - offset leaves.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBufferBytes, total - offset));
        m_readBuffer.resize(want);
        std::size_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(m_fd, m_readBuffer.data() + got, want - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_readBuffer.clear();
                return Fail(kNotRead);
            }
            got += static_cast<std::size_t>(n);
        }
        m_readOffset = offset;
    }
    std::copy_n(m_readBuffer.data() + (offset - m_readOffset), size, data);
    return true;
}

bool SpreadSheetRows::FromSpool(long index, std::string& payload)
{
    if (index < 0 || index >= m_count)
        return Fail(kNoSuchRow);
    // Rows still in the write buffer become readable only once written to the file.
    if (!Flush())
        return false;
    // Starts at the checkpoint at or before index: row 600 starts at row 512 with
    // m_checkpoints[2]. If the last read ended between there and index, it starts there instead,
    // so reading 600 then 601 skips nothing.
    long at = index / kStride * kStride;
    std::uint64_t offset = m_checkpoints[static_cast<std::size_t>(index / kStride)];
    if (m_cursorIndex <= index && m_cursorIndex > at) {
        at = m_cursorIndex;
        offset = m_cursorOffset;
    }
    const std::uint64_t total = m_spoolInMemory ? m_memorySpool.size() : m_flushed;
    for (;;) {
        char head[10];
        // The length varint takes at most 10 bytes, but the last row may have fewer after it, so
        // the read is capped at the bytes left.
        const std::size_t headBytes = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof head, total - offset));
        std::uint64_t size = 0;
        const char* after = nullptr;
        if (!SpoolRead(offset, head, headBytes) || !(after = GetVarint(head, head + headBytes, size)))
            return Fail(kRowDamaged);
        offset += static_cast<std::uint64_t>(after - head);
        if (at == index) {
            payload.resize(static_cast<std::size_t>(size));
            if (!SpoolRead(offset, payload.data(), payload.size()))
                return false;
            m_cursorIndex = index + 1;
            m_cursorOffset = offset + size;
            return true;
        }
        // Earlier rows are skipped by their length alone, without reading their payload.
        offset += size;
        ++at;
    }
}

bool SpreadSheetRows::Decode(const std::string& payload, std::vector<SheetRowCell>& cells)
{
    cells.clear();
    const char* p = payload.data();
    const char* const end = p + payload.size();
    while (p < end) {
        std::uint64_t column = 0;
        std::uint64_t size = 0;
        // A column or length that is cut short, or a length running past the payload's end, marks
        // the whole row as damaged.
        if (!(p = GetVarint(p, end, column)) || !(p = GetVarint(p, end, size)) || size > static_cast<std::uint64_t>(end - p))
            return Fail(kRowDamaged);
        cells.push_back({static_cast<std::uint32_t>(column), std::string_view(p, static_cast<std::size_t>(size))});
        p += size;
    }
    return true;
}

bool SpreadSheetRows::Read(long index, std::vector<SheetRowCell>& cells)
{
    if (index < 0 || index >= Count())
        return Fail(kNoSuchRow);
    if (m_inMemory)
        return Decode(m_rows[static_cast<std::size_t>(index)], cells);
    // A row replaced while the rows are spooled lives in m_replaced and shadows the spooled one.
    if (!m_replaced.empty()) {
        const auto it = m_replaced.find(index);
        if (it != m_replaced.end())
            return Decode(it->second, cells);
    }
    return FromSpool(index, m_payload) && Decode(m_payload, cells);
}

bool SpreadSheetRows::ReadSealed(long index, std::vector<SheetRowCell>& cells)
{
    // Only the first m_sealed rows, read as they were appended; a replacement held in m_replaced
    // is not seen here.
    if (index < 0 || index >= m_sealed)
        return Fail(kNoSuchRow);
    return FromSpool(index, m_payload) && Decode(m_payload, cells);
}

bool SpreadSheetRows::Append()
{
    if (m_inMemory) {
        m_rows.push_back(m_row);
        return true;
    }
    // The checkpoint is the spool's size before this row, buffered bytes included, which is where
    // the row's length varint will sit; rows 0, 256, 512 and so on get one.
    if (m_count % kStride == 0)
        m_checkpoints.push_back(m_spoolInMemory ? m_memorySpool.size() : m_flushed + m_writeBuffer.size());
    char head[10];
    // Each row is its payload length as a varint, then the payload, which is the layout FromSpool
    // walks.
    if (!SpoolWrite(head, EncodeVarint(head, m_row.size())) || !SpoolWrite(m_row.data(), m_row.size()))
        return false;
    ++m_count;
    return true;
}

bool SpreadSheetRows::Replace(long index)
{
    if (index < 0 || index >= Count())
        return Fail(kNoSuchRow);
    // In the spool no bytes are rewritten, so offsets stay valid; the new row is kept whole in
    // memory instead.
    if (m_inMemory)
        m_rows[static_cast<std::size_t>(index)] = m_row;
    else
        m_replaced[index] = m_row;
    return true;
}

bool SpreadSheetRows::MoveIntoMemory()
{
    if (m_inMemory)
        return true;
    // An insertion shifts every later row's index, which neither the checkpoints nor the
    // m_replaced keys can follow, so all rows, replacements first, are copied into a vector built
    // aside that leaves the rows unchanged if a spool read fails.
    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(m_count));
    for (long i = 0; i < m_count; ++i) {
        const auto it = m_replaced.find(i);
        if (it != m_replaced.end()) {
            rows.push_back(it->second);
        } else {
            if (!FromSpool(i, m_payload))
                return false;
            rows.push_back(m_payload);
        }
    }
    m_rows = std::move(rows);
    m_replaced.clear();
    m_inMemory = true;
    return true;
}

bool SpreadSheetRows::Insert(long index)
{
    // index may equal Count(), which appends the row at the end.
    if (index < 0 || index > Count())
        return Fail(kNoSuchRow);
    if (!MoveIntoMemory())
        return false;
    m_rows.insert(m_rows.begin() + index, m_row);
    return true;
}
