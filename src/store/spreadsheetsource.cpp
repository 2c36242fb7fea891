#include "store/spreadsheetsource.h"

#include "base/bytecodec.h"
#include "store/xlsxreader.h"

#include <QFile>
#include <QFileInfo>
#include <freexl.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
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
// buffers, and that must cost only the child. The child sends the whole
// workbook back through a pipe in this layout (little-endian):
//   u32 sheets; per sheet: u32 name length, name (UTF-8), u8 readable,
//   then rows: u32 row + 1 (0 ends the sheet), u32 cells, per cell u8 kind,
//   u32 text length, text; finally kLegacyEnd.
constexpr std::uint32_t kLegacyEnd = 0x21444E45;
// A child that sends nothing for this long is stuck and is stopped.
constexpr int kLegacyIdleMs = 30000;

void PutText(ByteWriter& w, const char* text)
{
    const std::size_t n = text ? std::strlen(text) : 0;
    w.u32(static_cast<std::uint32_t>(n));
    w.bytes(std::span(reinterpret_cast<const std::uint8_t*>(text ? text : ""), n));
}

// Child side: reads every sheet and writes the layout above; never returns.
[[noreturn]] void LegacyChild(const char* path, int fd)
{
#if HXMWD_SANITIZED
    // A fault in the reader ends only this child; it must not run the
    // harness's crash handling that the parent installed.
    __sanitizer_set_death_callback(nullptr);
#endif
    const void* handle = nullptr;
    unsigned int count = 0;
    if (freexl_open(path, &handle) != FREEXL_OK || freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        _exit(1);
    count = std::min(count, 0xFFFFu);
    ByteWriter w;
    w.u32(count);
    for (unsigned int i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) != FREEXL_OK)
            _exit(1);
        PutText(w, name);
        unsigned int rows = 0;
        unsigned short columns = 0;
        const bool readable = freexl_select_active_worksheet(handle, static_cast<unsigned short>(i)) == FREEXL_OK
                              && freexl_worksheet_dimensions(handle, &rows, &columns) == FREEXL_OK
                              && rows <= kSheetMaxRows && columns <= kSheetMaxColumns;
        w.u8(readable ? 1 : 0);
        for (unsigned int r = 0; readable && r < rows; ++r) {
            ByteWriter row;
            std::uint32_t used = 0;
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value{};
                if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK)
                    _exit(1);
                std::string number;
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
            w.u32(r + 1);
            w.u32(used);
            w.bytes(row.data());
        }
        w.u32(0);
    }
    w.u32(kLegacyEnd);
    freexl_close(handle);
    const auto& bytes = w.data();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(1);
        done += static_cast<std::size_t>(n);
    }
    _exit(0);
}

// Parent side: runs the child and collects what it sends; nullopt when the
// child failed, crashed or stalled.
std::optional<std::vector<std::uint8_t>> RunLegacyChild(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        LegacyChild(encoded.constData(), fds[1]);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    bool stalled = false;
    std::uint8_t buf[65536];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, kLegacyIdleMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            stalled = true;
            break;
        }
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fds[0]);
    if (stalled)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (stalled || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

// Reads one sheet's rows from the layout at the reader's position; with a
// sink, hands them over. False when the layout is broken.
bool ParseLegacyRows(ByteReader& r, const SheetRowSink* sink)
{
    std::vector<SheetCell> cells;
    for (;;) {
        const std::uint32_t row = r.u32();
        if (r.failed())
            return false;
        if (row == 0)
            return true;
        const std::uint32_t used = r.u32();
        if (row > kSheetMaxRows || used > kSheetMaxColumns)
            return false;
        cells.clear();
        std::uint32_t next = 0;
        for (std::uint32_t i = 0; i < used; ++i) {
            const std::uint32_t col = r.u32();
            const std::uint8_t kind = r.u8();
            const std::uint32_t len = r.u32();
            const auto text = r.bytes(len);
            if (r.failed() || col >= kSheetMaxColumns || col < next
                || kind > static_cast<std::uint8_t>(SheetCell::Kind::Boolean))
                return false;
            next = col + 1;
            if (!sink || text.empty())
                continue;
            SheetCell& cell = cells.emplace_back();
            cell.column = col;
            cell.kind = static_cast<SheetCell::Kind>(kind);
            cell.text.assign(reinterpret_cast<const char*>(text.data()), text.size());
        }
        if (sink && !(*sink)(row - 1, cells))
            return false;
    }
}

} // namespace
SpreadSheetSource::SpreadSheetSource() = default;
SpreadSheetSource::~SpreadSheetSource() = default;

SpreadSheetSource::Status SpreadSheetSource::Open(const QString& path)
{
    m_path = path;
    m_xlsx.reset();
    m_legacy = false;
    m_legacyBook.clear();
    m_legacyRows.clear();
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

    auto bytes = RunLegacyChild(path);
    if (!bytes) {
        m_reason = {QStringLiteral("旧格式工作簿已损坏"), QStringLiteral("damaged legacy workbook")};
        return Status::Unreadable;
    }
    m_legacyBook = std::move(*bytes);
    ByteReader r(m_legacyBook);
    const std::uint32_t count = r.u32();
    for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
        const std::uint32_t len = r.u32();
        const auto name = r.bytes(len);
        const bool readable = r.u8() != 0;
        m_sheetNames.emplace_back(reinterpret_cast<const char*>(name.data()), name.size());
        m_legacyRows.push_back(readable ? r.pos() : kNoRows);
        if (!ParseLegacyRows(r, nullptr))
            break;
    }
    if (r.failed() || m_sheetNames.size() != count || r.u32() != kLegacyEnd) {
        m_sheetNames.clear();
        m_legacyRows.clear();
        m_legacyBook.clear();
        m_reason = {QStringLiteral("旧格式工作簿已损坏"), QStringLiteral("damaged legacy workbook")};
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
    if (index >= m_legacyRows.size() || m_legacyRows[index] == kNoRows) {
        m_reason = {QStringLiteral("旧格式工作表已损坏"), QStringLiteral("damaged legacy sheet")};
        return false;
    }
    ByteReader r(m_legacyBook);
    r.seek(m_legacyRows[index]);
    if (!ParseLegacyRows(r, &sink)) {
        m_reason = {QStringLiteral("读取已停止"), QStringLiteral("reading stopped")};
        return false;
    }
    return true;
}
