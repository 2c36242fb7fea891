#include "store/spreadsheetsource.h"

#include "base/bytecodec.h"
#include "store/xlsxreader.h"

#include <QFile>
#include <QFileInfo>
#include <freexl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define HXMWD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HXMWD_SANITIZED 1
#endif
#endif
#if HXMWD_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// The legacy reader runs in a child process: a crafted .xls can overrun its
// buffers, and that must cost only the child, as must its memory, which is
// bounded. The child opens the workbook once and sends (little-endian):
//   u32 sheets; per sheet: u32 name length, name (UTF-8), u8 readable; kLegacyEnd.
// Then for every u32 sheet index it is sent, that sheet's rows as it reads them:
//   u32 row + 1 (0 ends the sheet), u32 cells, per cell u32 column, u8 kind,
//   u32 text length, text.
// Neither side holds more than a row: the rows go on to the sink, and from there
// to the row store, as they come.
constexpr std::uint32_t kLegacyEnd = 0x21444E45;
// A child that sends nothing and works not at all for this long is stuck and is
// stopped; one that works but sends nothing for kLegacySlowMs is too slow. Whoever
// reads may give up between looks, every kLegacyLookMs.
constexpr int kLegacyIdleMs = 30000;
constexpr int kLegacySlowMs = 300000;
constexpr int kLegacyLookMs = 200;
// How the child ends when it did not end well.
constexpr int kLegacyDamaged = 1;
constexpr int kLegacyNoMemory = 2;
constexpr std::size_t kLegacyChunk = 65536;

// Child side: bytes to the parent in chunks; a parent that has gone ends the child.
class ChildOut {
public:
    explicit ChildOut(int fd) : m_fd(fd) {}
    ByteWriter& Writer() { return m_w; }
    void FlushIfFull()
    {
        if (m_w.size() >= kLegacyChunk)
            Flush();
    }
    void Flush()
    {
        const auto& bytes = m_w.data();
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                _exit(kLegacyDamaged);
            done += static_cast<std::size_t>(n);
        }
        m_w = ByteWriter();
    }

private:
    int m_fd;
    ByteWriter m_w;
};

void PutText(ByteWriter& w, const char* text)
{
    const std::size_t n = text ? std::strlen(text) : 0;
    w.u32(static_cast<std::uint32_t>(n));
    w.bytes(std::span(reinterpret_cast<const std::uint8_t*>(text ? text : ""), n));
}

// The child's exit for a reader call that failed.
[[noreturn]] void LegacyFailed(int result)
{
    _exit(result == FREEXL_INSUFFICIENT_MEMORY ? kLegacyNoMemory : kLegacyDamaged);
}

// The child's memory: what it shares with the parent now and `bytes` more.
void BoundChildMemory(std::uint64_t bytes)
{
#if HXMWD_SANITIZED
    (void)bytes; // the sanitizer's shadow memory does not fit any bound
#else
    unsigned long pages[7] = {};
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu %lu %lu %lu %lu %lu", &pages[0], &pages[1], &pages[2], &pages[3], &pages[4],
                        &pages[5]) != 6)
            pages[5] = 0;
        std::fclose(statm);
    }
    const rlim_t limit = static_cast<rlim_t>(pages[5]) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + bytes;
    const rlimit bound{limit, limit};
    ::setrlimit(RLIMIT_DATA, &bound);
#endif
}

// Child side: sends one sheet's rows.
void SendLegacyRows(const void* handle, unsigned int index, ChildOut& out)
{
    unsigned int rows = 0;
    unsigned short columns = 0;
    int result = freexl_select_active_worksheet(handle, static_cast<unsigned short>(index));
    if (result == FREEXL_OK)
        result = freexl_worksheet_dimensions(handle, &rows, &columns);
    if (result != FREEXL_OK)
        LegacyFailed(result);
    ByteWriter row;
    std::string number;
    for (unsigned int r = 0; r < rows; ++r) {
        row = ByteWriter();
        std::uint32_t used = 0;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value{};
            result = freexl_get_cell_value(handle, r, c, &value);
            if (result != FREEXL_OK)
                LegacyFailed(result);
            SheetCell::Kind kind = SheetCell::Kind::Text;
            const char* text = nullptr;
            switch (value.type) {
            case FREEXL_CELL_INT:
                number = std::to_string(value.value.int_value);
                kind = SheetCell::Kind::Number;
                text = number.c_str();
                break;
            case FREEXL_CELL_DOUBLE:
                number = SheetNumberText(value.value.double_value);
                kind = SheetCell::Kind::Number;
                text = number.c_str();
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = value.value.text_value ? value.value.text_value : "";
                break;
            default:
                continue;
            }
            // Cells are sent with their column; empty ones are left out.
            row.u32(c);
            row.u8(static_cast<std::uint8_t>(kind));
            PutText(row, text);
            ++used;
        }
        if (used == 0)
            continue;
        out.Writer().u32(r + 1);
        out.Writer().u32(used);
        out.Writer().bytes(row.data());
        out.FlushIfFull();
    }
    out.Writer().u32(0);
    out.Flush();
}

// Child side: opens the workbook, sends its sheets, then the rows of each sheet
// asked for until the parent closes its end; never returns.
[[noreturn]] void LegacyChild(const char* path, int in, int outFd, std::uint64_t memoryBytes)
{
#if HXMWD_SANITIZED
    // A fault in the reader ends only this child; it must not run the
    // harness's crash handling that the parent installed.
    __sanitizer_set_death_callback(nullptr);
#endif
    BoundChildMemory(memoryBytes);
    try {
        const void* handle = nullptr;
        unsigned int count = 0;
        int result = freexl_open(path, &handle);
        if (result == FREEXL_OK)
            result = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
        if (result != FREEXL_OK)
            LegacyFailed(result);
        count = std::min(count, 0xFFFFu);
        ChildOut out(outFd);
        out.Writer().u32(count);
        for (unsigned int i = 0; i < count; ++i) {
            const char* name = nullptr;
            result = freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name);
            if (result != FREEXL_OK)
                LegacyFailed(result);
            PutText(out.Writer(), name);
            unsigned int rows = 0;
            unsigned short columns = 0;
            const bool readable = freexl_select_active_worksheet(handle, static_cast<unsigned short>(i)) == FREEXL_OK
                                  && freexl_worksheet_dimensions(handle, &rows, &columns) == FREEXL_OK
                                  && rows <= kSheetMaxRows && columns <= kSheetMaxColumns;
            out.Writer().u8(readable ? 1 : 0);
        }
        out.Writer().u32(kLegacyEnd);
        out.Flush();
        for (;;) {
            std::uint8_t asked[4];
            std::size_t got = 0;
            while (got < sizeof asked) {
                const ssize_t n = ::read(in, asked + got, sizeof asked - got);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    _exit(0); // the parent is done with the workbook
                got += static_cast<std::size_t>(n);
            }
            ByteReader r(asked);
            const std::uint32_t index = r.u32();
            if (index >= count)
                _exit(kLegacyDamaged);
            SendLegacyRows(handle, index, out);
        }
    } catch (const std::bad_alloc&) {
        _exit(kLegacyNoMemory);
    }
}

} // namespace

// The parent's side of a legacy reader child: asks it for sheets and takes what
// it sends a piece at a time, saying why when it stops.
class LegacyReader {
public:
    LegacyReader() = default;
    LegacyReader(const LegacyReader&) = delete;
    LegacyReader& operator=(const LegacyReader&) = delete;
    ~LegacyReader() { Stop(); }

    bool Start(const QString& path, std::uint64_t memoryBytes, const ReadProgress& progress)
    {
        m_progress = progress;
        const QByteArray encoded = QFile::encodeName(path);
        int down[2];
        int up[2];
        // The asking end is a socket: one sent to a child that has gone fails with
        // EPIPE instead of ending this process by SIGPIPE.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, down) != 0)
            return Fail(Failure::Damaged);
        if (::pipe2(up, O_CLOEXEC) != 0) {
            ::close(down[0]);
            ::close(down[1]);
            return Fail(Failure::Damaged);
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(down[1]);
            ::close(up[0]);
            LegacyChild(encoded.constData(), down[0], up[1], memoryBytes);
        }
        ::close(down[0]);
        ::close(up[1]);
        m_to = down[1];
        m_from = up[0];
        if (m_pid < 0)
            return Fail(Failure::Damaged);
        return true;
    }

    bool Ask(std::uint32_t index)
    {
        ByteWriter w;
        w.u32(index);
        const auto& bytes = w.data();
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(m_to, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return Fail(Failure::Ended);
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The next n bytes the child sends; empty and failed when it sent no more.
    std::span<const std::uint8_t> Take(std::size_t n)
    {
        if (m_failure)
            return {};
        if (m_pos > 0 && m_pos + n > m_buffer.size()) {
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_pos));
            m_pos = 0;
        }
        int idleMs = 0;
        int quietMs = 0;
        std::optional<unsigned long long> worked = ChildCpuTicks();
        while (m_buffer.size() - m_pos < n) {
            if (m_progress.Cancelled()) {
                Fail(Failure::Cancelled);
                return {};
            }
            pollfd p{m_from, POLLIN, 0};
            const int ready = ::poll(&p, 1, kLegacyLookMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                // Quiet while it works (a large workbook opening) is slowness, not a stall.
                const std::optional<unsigned long long> now = ChildCpuTicks();
                idleMs = now && worked && *now != *worked ? 0 : idleMs + kLegacyLookMs;
                quietMs += kLegacyLookMs;
                worked = now;
                if (idleMs >= kLegacyIdleMs || quietMs >= kLegacySlowMs) {
                    Fail(idleMs >= kLegacyIdleMs ? Failure::Stalled : Failure::Slow);
                    return {};
                }
                continue;
            }
            if (ready < 0) {
                Fail(Failure::Stalled);
                return {};
            }
            const std::size_t had = m_buffer.size();
            m_buffer.resize(had + kLegacyChunk);
            const ssize_t got = ::read(m_from, m_buffer.data() + had, kLegacyChunk);
            m_buffer.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                Fail(Failure::Ended);
                return {};
            }
        }
        const std::span<const std::uint8_t> out(m_buffer.data() + m_pos, n);
        m_pos += n;
        return out;
    }
    std::uint32_t U32()
    {
        const auto b = Take(4);
        return b.empty() ? 0 : ByteReader(b).u32();
    }
    std::uint8_t U8()
    {
        const auto b = Take(1);
        return b.empty() ? 0 : b[0];
    }
    bool Failed() const { return m_failure.has_value(); }
    // What the child sent was not the layout: it is stopped.
    bool Malformed() { return Fail(Failure::Malformed); }

    // Why the child stopped sending, once it is stopped; `damaged` when it sent
    // what is no workbook's.
    BilingualText Why(const BilingualText& damaged)
    {
        Stop();
        if (m_failure == Failure::Cancelled)
            return {QStringLiteral("读取已停止"), QStringLiteral("reading stopped")};
        if (m_failure == Failure::Stalled)
            return {QStringLiteral("旧格式工作簿的读取%1秒没有进展，已停止").arg(kLegacyIdleMs / 1000),
                    QStringLiteral("the legacy workbook's reader made no progress for %1 s and was stopped")
                        .arg(kLegacyIdleMs / 1000)};
        if (m_failure == Failure::Slow)
            return {QStringLiteral("旧格式工作簿读取过慢，%1分钟没有读出一行，已停止").arg(kLegacySlowMs / 60000),
                    QStringLiteral("the legacy workbook is read too slowly: no row in %1 min, stopped")
                        .arg(kLegacySlowMs / 60000)};
        if (m_failure == Failure::Ended && m_status
            && ((WIFEXITED(*m_status) && WEXITSTATUS(*m_status) == kLegacyNoMemory)
                || (WIFSIGNALED(*m_status) && WTERMSIG(*m_status) == SIGKILL)))
            return {QStringLiteral("旧格式工作簿过大，读取它的内存不足"),
                    QStringLiteral("the legacy workbook is too large for the memory its reader may use")};
        return damaged;
    }

    // Ends the child: at once, unless it ended by itself.
    void Stop()
    {
        if (m_to >= 0)
            ::close(m_to);
        if (m_from >= 0)
            ::close(m_from);
        m_to = m_from = -1;
        if (m_pid <= 0)
            return;
        int status = 0;
        pid_t ended = 0;
        if (m_failure == Failure::Ended) {
            while ((ended = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
            }
        } else {
            ::kill(m_pid, SIGKILL);
            while ((ended = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
            }
        }
        if (ended == m_pid)
            m_status = status;
        m_pid = -1;
    }

private:
    enum class Failure { Stalled, Slow, Cancelled, Ended, Malformed, Damaged };
    // The child's processor time so far (clock ticks); nullopt when it cannot be read.
    std::optional<unsigned long long> ChildCpuTicks() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
        if (m_pid <= 0 || !stat.open(QIODevice::ReadOnly))
            return std::nullopt;
        // The name in parentheses may hold spaces: the fields are counted after it.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return std::nullopt;
        return fields[11].toULongLong() + fields[12].toULongLong(); // utime, stime
    }

    bool Fail(Failure why)
    {
        if (!m_failure)
            m_failure = why;
        return false;
    }

    pid_t m_pid = -1;
    int m_to = -1;
    int m_from = -1;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_pos = 0;
    std::optional<Failure> m_failure;
    std::optional<int> m_status;
    ReadProgress m_progress;
};

namespace {

// Reads one sheet's rows as the child sends them and hands them to the sink.
// False when the child stopped, sent what is no sheet, or the sink stopped.
bool TakeLegacyRows(LegacyReader& in, const SheetRowSink& sink)
{
    std::vector<SheetCell> cells;
    for (;;) {
        const std::uint32_t row = in.U32();
        if (in.Failed())
            return false;
        if (row == 0)
            return true;
        const std::uint32_t used = in.U32();
        if (row > kSheetMaxRows || used > kSheetMaxColumns)
            return in.Malformed();
        cells.clear();
        std::uint32_t next = 0;
        std::size_t bytes = 0;
        for (std::uint32_t i = 0; i < used; ++i) {
            const std::uint32_t col = in.U32();
            const std::uint8_t kind = in.U8();
            const std::uint32_t len = in.U32();
            bytes += len;
            if (in.Failed())
                return false;
            if (col >= kSheetMaxColumns || col < next || kind > static_cast<std::uint8_t>(SheetCell::Kind::Boolean)
                || bytes > kSheetMaxRowBytes)
                return in.Malformed();
            const auto text = in.Take(len);
            if (in.Failed())
                return false;
            next = col + 1;
            if (text.empty())
                continue;
            SheetCell& cell = cells.emplace_back();
            cell.column = col;
            cell.kind = static_cast<SheetCell::Kind>(kind);
            cell.text.assign(reinterpret_cast<const char*>(text.data()), text.size());
        }
        if (!sink(row - 1, cells))
            return false;
    }
}

const BilingualText kDamagedBook{QStringLiteral("旧格式工作簿已损坏"), QStringLiteral("damaged legacy workbook")};

} // namespace
SpreadSheetSource::SpreadSheetSource(std::uint64_t legacyMemoryBytes) : m_legacyMemoryBytes(legacyMemoryBytes) {}
SpreadSheetSource::~SpreadSheetSource() = default;

SpreadSheetSource::Status SpreadSheetSource::Open(const QString& path, const ReadProgress& progress)
{
    m_path = path;
    m_xlsx.reset();
    m_legacy = false;
    m_legacyReader.reset();
    m_legacyReadable.clear();
    m_sheetNames.clear();
    m_reason = {};

    const Format format = Probe(path, &m_reason);
    switch (format) {
    case Format::Missing:
        return Status::Missing;
    case Format::Empty:
        return Status::Empty;
    case Format::Unreadable:
        return Status::Unreadable;
    case Format::Other:
        m_reason = {QStringLiteral("不是工作簿"), QStringLiteral("not a workbook")};
        return Status::Unreadable;
    case Format::Xlsx:
    case Format::Legacy:
        break;
    }

    if (format == Format::Xlsx) {
        m_xlsx = std::make_unique<XlsxReader>();
        if (!m_xlsx->Open(path)) {
            m_reason = m_xlsx->Reason();
            m_xlsx.reset();
            return Status::Unreadable;
        }
        m_sheetNames = m_xlsx->SheetNames();
        return Status::Opened;
    }

    m_legacyReader = std::make_unique<LegacyReader>();
    LegacyReader& in = *m_legacyReader;
    bool ok = in.Start(path, m_legacyMemoryBytes, progress);
    const std::uint32_t count = ok ? in.U32() : 0;
    for (std::uint32_t i = 0; i < count && !in.Failed(); ++i) {
        const std::uint32_t len = in.U32();
        if (len > kSheetMaxRowBytes) {
            in.Malformed();
            break;
        }
        const auto name = in.Take(len);
        m_sheetNames.emplace_back(reinterpret_cast<const char*>(name.data()), name.size());
        m_legacyReadable.push_back(in.U8() != 0);
    }
    ok = ok && !in.Failed() && in.U32() == kLegacyEnd;
    if (!ok) {
        m_reason = in.Why(kDamagedBook);
        m_sheetNames.clear();
        m_legacyReadable.clear();
        m_legacyReader.reset();
        return Status::Unreadable;
    }
    m_legacy = true;
    return Status::Opened;
}

SpreadSheetSource::Format SpreadSheetSource::Probe(const QString& path, BilingualText* error)
{
    QFile file(path);
    if (!QFileInfo(file).isFile()) {
        if (!QFileInfo::exists(path))
            return Format::Missing;
        if (error)
            *error = {QStringLiteral("不是文件"), QStringLiteral("not a file")};
        return Format::Unreadable;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QFileInfo(file).isReadable()
                         ? BilingualText::ChineseOnly(file.errorString())
                         : BilingualText{QStringLiteral("没有读取权限"), QStringLiteral("no permission to read it")};
        return Format::Unreadable;
    }
    const QByteArray magic = file.read(8);
    if (magic.isEmpty())
        return Format::Empty;
    if (magic.startsWith("PK\x03\x04"))
        return Format::Xlsx;
    if (magic == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return Format::Legacy;
    return Format::Other;
}

int SpreadSheetSource::FindSheet(const QString& name) const
{
    for (std::size_t i = 0; i < m_sheetNames.size(); ++i)
        if (QString::fromStdString(m_sheetNames[i]).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

bool SpreadSheetSource::ReadSheet(std::size_t index, const SheetRowSink& sink)
{
    if (m_xlsx) {
        if (m_xlsx->ReadSheet(index, sink))
            return true;
        m_reason = m_xlsx->Reason();
        return false;
    }
    if (m_legacy)
        return ReadLegacySheet(index, sink);
    m_reason = {QStringLiteral("没有该工作表"), QStringLiteral("no such sheet")};
    return false;
}

bool SpreadSheetSource::ReadLegacySheet(std::size_t index, const SheetRowSink& sink)
{
    if (index >= m_legacyReadable.size() || !m_legacyReadable[index] || !m_legacyReader
        || m_legacyReader->Failed()) {
        m_reason = {QStringLiteral("旧格式工作表已损坏"), QStringLiteral("damaged legacy sheet")};
        return false;
    }
    LegacyReader& in = *m_legacyReader;
    if (in.Ask(static_cast<std::uint32_t>(index)) && TakeLegacyRows(in, sink))
        return true;
    // Stopped by the sink: the child is of no more use, and its rows half sent.
    m_reason = in.Failed() ? in.Why(kDamagedBook)
                           : BilingualText{QStringLiteral("读取已停止"), QStringLiteral("reading stopped")};
    m_legacyReader.reset();
    return false;
}
