/*
 * Formats the decoded-record viewer's cells and writes its text export. The formatting helpers
 * choose decimals and angle folding by parameter name, and DecodedCellText routes each of the
 * eight columns to them. DecodedLogPages counts whole records from the log's size when opened, and
 * At reads and parses only the fixed-size page holding the requested row, folding its values as it
 * caches them. ExportDecodedLog writes the head, then one page of rows at a time, through
 * GbkTextWriter into a QSaveFile. It commits only at the end, so a cancelled or failed export
 * leaves the target as it was.
 */
#include "probe/decodedview.h"

#include "base/binaryfile.h"
#include "base/linkpath.h"
#include "base/paramcodes.h"
#include "probe/gbktextwriter.h"
#include "store/recordfile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cmath>

namespace {
const QString kStickSlip = QStringLiteral("蹩钻时间");

bool IsAngle(const QString& name)
{
    return name == QStringLiteral("重力工具面") || name == QStringLiteral("磁性工具面")
        || name == QStringLiteral("重力高边") || name == QStringLiteral("磁性高边");
}

// Single precision, shifted by 3600 before fmod so negatives land in range: -30 gives 3570 mod 360
// = 330, and 725 gives 4325 mod 360 = 5.
float Fold(double v)
{
    return std::fmod(static_cast<float>(v) + 3600.0f, 360.0f);
}

QString Fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

const char16_t kTitleZh[] = u"解码数据记录表          数据来源：解码记录\r\n\r\n";
const char16_t kTitleEn[] = u"Decode data table        data souce：decode record\r\n\r\n";
const char16_t kHeaderZh[] =
    u"序号      时间                      测深          数据名            解码值        补偿值        解码误差\r\n";
const char16_t kHeaderEn[] =
    u"No        Time                       MD          Data Name        Decode Value   Compensation  Decode Error\r\n";
// Count of "=" in the ruler line under the header.
constexpr std::size_t kRuler = 104;
// Widths count GBK bytes, so a Chinese character takes two; column 6 ends the line and is written
// unpadded.
constexpr std::array<std::size_t, 6> kWidths = {10, 26, 14, 18, 14, 14}; // columns 0 to 5; 6 unpadded
// Reserved per row when sizing a writer.
constexpr std::size_t kRowBytes = 112; // about a row's length, so a writer is not moved as it grows
const BilingualText kReadError{QStringLiteral("读取文件异常！"), QStringLiteral("Reading files abnormal!")};
} // namespace

const std::array<DecodedColumn, kDecodedColumnCount>& DecodedColumns()
{
    // Built once, on the first call; each entry holds both titles and a width.
    static const std::array<DecodedColumn, kDecodedColumnCount> columns = {{
        {{QStringLiteral("序号"), QStringLiteral("No.")}, 40},
        {{QStringLiteral("时间"), QStringLiteral("Time")}, 140},
        {{QStringLiteral("测深"), QStringLiteral("MD")}, 90},
        {{QStringLiteral("数据名"), QStringLiteral("Name")}, 90},
        {{QStringLiteral("解码值"), QStringLiteral("Decode Value")}, 90},
        {{QStringLiteral("补偿值"), QStringLiteral("Compensate")}, 90},
        {{QStringLiteral("解码误差"), QStringLiteral("Decode Error")}, 90},
        {{QStringLiteral("脉冲错"), QStringLiteral("Pulse Error")}, 90},
    }};
    return columns;
}

double DecodedValueKept(const QString& name, double value)
{
    // Azimuth is folded here like the toolfaces and high sides, but its correction text treats it
    // differently.
    return IsAngle(name) || name == QStringLiteral("方位") ? static_cast<double>(Fold(value)) : value;
}

QString DecodedValueText(const QString& name, double value)
{
    static const QStringList kAxes = {QStringLiteral("Gx"), QStringLiteral("Gy"), QStringLiteral("Gz"),
                                      QStringLiteral("Gt"), QStringLiteral("Mx"), QStringLiteral("My"),
                                      QStringLiteral("Mz"), QStringLiteral("Mt")};
    // Inclinations get two decimals, Gamma three, the sensor axes four, and any other name one:
    // 12.345 under an unlisted name shows "12.3".
    if (name == QStringLiteral("井斜") || name == QStringLiteral("井斜(近)"))
        return Fixed(value, 2);
    if (name == QStringLiteral("Gamma"))
        return Fixed(value, 3);
    if (kAxes.contains(name))
        return Fixed(value, 4);
    return Fixed(value, 1);
}

QString DecodedCorrectionText(const QString& name, double correction)
{
    // Toolfaces and high sides are folded, then shown with one decimal. Azimuth is not folded and
    // shows two decimals. Any other name shows "--".
    if (IsAngle(name))
        return Fixed(Fold(correction), 1);
    if (name == QStringLiteral("方位"))
        return Fixed(correction, 2);
    return QStringLiteral("--");
}

QString DecodedErrorText(const QString& name, double resolution)
{
    // Resolution 3 gives "±1.5" for stick-slip time and "±1.50" for every other name.
    return QStringLiteral("±") + Fixed(resolution / 2.0, name == kStickSlip ? 1 : 2);
}

QString DecodedCellText(const DecodeRecord& rec, int row, int column, int language)
{
    switch (column) {
    case 0:
        // The row as passed by the caller; the export numbers rows from 0.
        return QString::number(row);
    case 1:
        return rec.TimeText;
    case 2:
        return Fixed(rec.Depth, 2);
    case 3:
        // Language 0 keeps the stored name; any other value translates it.
        return language == 0 ? rec.Name : TranslateParamName(rec.Name);
    case 4:
        return DecodedValueText(rec.Name, rec.Value);
    case 5:
        return DecodedCorrectionText(rec.Name, rec.Correction);
    case 6:
        return DecodedErrorText(rec.Name, rec.Resolution);
    case 7:
        // Only a pulse error of exactly 1.0 marks the row; this column is never written to the
        // export.
        return rec.PulseError == 1.0 ? (language == 0 ? QStringLiteral("错") : QStringLiteral("Error"))
                                     : QStringLiteral("--");
    default:
        return {};
    }
}

namespace
{
void WriteHead(GbkTextWriter& w, const QString& path, int language)
{
    const bool zh = language == 0;
    // Written without a line end, so the title follows the path on the same line.
    w.Text(path);
    w.Text(QString::fromUtf16(zh ? kTitleZh : kTitleEn));
    w.Text(QString::fromUtf16(zh ? kHeaderZh : kHeaderEn));
    w.Ruler(kRuler);
}

void WriteRow(GbkTextWriter& w, const DecodeRecord& rec, int row, int language)
{
    // Columns 0 to 5 are padded and column 6 closes the line, so column 7 is left out of the text.
    for (int column = 0; column < 6; ++column)
        w.Cell(DecodedCellText(rec, row, column, language), kWidths[static_cast<std::size_t>(column)]);
    w.Text(DecodedCellText(rec, row, 6, language));
    w.EndLine();
}
} // namespace

DecodedLogPages::Opened DecodedLogPages::Open(const QString& path)
{
    // Closing first means any early return below leaves no rows and no cached page from an earlier
    // log.
    Close();
    Opened load;
    if (!QFileInfo::exists(path)) {
        load.message = CannotOpenFileText(
            path, {QStringLiteral("找不到当前数据文件!"), QStringLiteral("Can not find the current data file!")});
        return load;
    }
    if (const std::optional<BilingualText> unreadable = UnreadableFileText(path)) {
        load.message = *unreadable;
        return load;
    }
    // A log larger than a job keeps says so; one that cannot be read, this.
    if (const qint64 size = QFileInfo(path).size(); size > DecodeLog::kMaxFileBytes) {
        load.message = TooLargeStatus(path, size, DecodeLog::kMaxFileBytes).message;
        return load;
    }
    if (!m_file.Open(path, BinaryFile::Mode::Read)) {
        load.message = kReadError;
        return load;
    }
    const qint64 size = m_file.Size();
    m_path = path;
    // Only whole records count: with record size R, a file of 10R + 3 bytes gives 10 rows and a
    // notice of 3 ignored bytes.
    m_count = static_cast<int>(size / static_cast<qint64>(DecodeLog::kRecordSize));
    if (const qint64 tail = size % static_cast<qint64>(DecodeLog::kRecordSize))
        load.notice = IgnoredBytesNotice(path, static_cast<std::size_t>(tail));
    return load;
}

void DecodedLogPages::Close()
{
    m_file.Close();
    m_path.clear();
    m_count = 0;
    // -1 matches no page start, so the next At always reads.
    m_first = -1;
    m_page.clear();
    // Releases the page's memory, not just its contents.
    m_page.shrink_to_fit();
}

const DecodeRecord* DecodedLogPages::At(int row)
{
    if (row < 0 || row >= m_count)
        return nullptr;
    // Page start by whole pages: with 1024 records a page, row 2500 gives first 2048 and index 452
    // within the page.
    const int first = row - row % kPageRecords;
    if (first != m_first) {
        // The last page may be short: a count of 2100 with first 2048 reads 52 records.
        const int n = std::min(kPageRecords, m_count - first);
        // If the log shrank since Open, fewer bytes come back and Parse yields fewer records,
        // which the index check below turns into nullptr.
        const std::vector<std::uint8_t> bytes =
            m_file.ReadUpTo(static_cast<qint64>(first) * static_cast<qint64>(DecodeLog::kRecordSize),
                            static_cast<std::size_t>(n) * DecodeLog::kRecordSize);
        m_page.clear();
        DecodeLog::Parse(bytes, m_page);
        for (DecodeRecord& rec : m_page)
            rec.Value = DecodedValueKept(rec.Name, rec.Value);
        m_first = first;
    }
    const std::size_t at = static_cast<std::size_t>(row - first);
    return at < m_page.size() ? &m_page[at] : nullptr;
}

std::vector<std::uint8_t> DecodedExportText(const QString& path, std::span<const DecodeRecord> records,
                                            int language)
{
    // 512 bytes for the head, plus kRowBytes for each row.
    GbkTextWriter w(512 + records.size() * kRowBytes);
    WriteHead(w, path, language);
    for (std::size_t row = 0; row < records.size(); ++row)
        WriteRow(w, records[row], static_cast<int>(row), language);
    return w.Take();
}

StoreStatus ExportDecodedLog(const QString& logPath, int count, const QString& path, int language,
                             const ReadProgress& progress)
{
    // "Write file abnormal!" and why: what is at the path, else the errno the write left.
    const auto writeError = [&path](int error) { return WriteFileAbnormal(path, error); };
    // As every export: only a regular file is replaced, a link's target and not the
    // link, and a read-only file stays as it is.
    if (IsNonRegularFile(path))
        return writeError(0);
    // Resolves a link to its target file; a refusal carries its own message.
    const WritePath resolved = ResolveWritePath(path);
    if (resolved.refused)
        return StoreStatus::Fail(resolved.refused->zh, resolved.refused->en);
    const QFileInfo target(resolved.file);
    if (target.exists() && !target.isWritable())
        return writeError(0);
    // QSaveFile writes aside and replaces the target only on commit; an uncommitted one is
    // discarded when destroyed.
    QSaveFile out(target.absoluteFilePath());
    // Cleared so the errno reported after a failed open or write comes from that call.
    errno = 0;
    if (!out.open(QIODevice::WriteOnly))
        return writeError(errno);
    const auto write = [&out](const GbkTextWriter& w) {
        const std::vector<std::uint8_t>& b = w.Bytes();
        return out.write(reinterpret_cast<const char*>(b.data()), static_cast<qint64>(b.size())) ==
               static_cast<qint64>(b.size());
    };
    // The head is written even when count is 0, so an empty export still has its title and header.
    GbkTextWriter head;
    WriteHead(head, path, language);
    if (!write(head))
        return writeError(errno);
    DecodedLogPages pages;
    // The log is opened only when there are rows. Only a non-empty message stops the export; a
    // notice about trailing bytes does not.
    if (count > 0 && !pages.Open(logPath).message.zh.isEmpty()) {
        out.cancelWriting();
        return StoreStatus::Fail(kReadError.zh, kReadError.en);
    }
    // Rows are taken in page order, so At reads each page once and only one page's text is in
    // memory.
    for (int first = 0; first < count; first += DecodedLogPages::kPageRecords) {
        // Checked before each page; a cancel gives a silent status and discards the partial file.
        if (progress.Cancelled()) {
            out.cancelWriting();
            return StoreStatus::Silent();
        }
        const int end = std::min(count, first + DecodedLogPages::kPageRecords);
        GbkTextWriter w(static_cast<std::size_t>(end - first) * kRowBytes);
        for (int row = first; row < end; ++row) {
            const DecodeRecord* rec = pages.At(row);
            if (!rec) { // the log was cut short since the list was opened
                out.cancelWriting();
                return StoreStatus::Fail(kReadError.zh, kReadError.en);
            }
            WriteRow(w, *rec, row, language);
        }
        if (!write(w))
            return writeError(errno);
        // For a count of 2100, this reports 1024, 2048 and then 2100.
        progress.Report(end, count);
    }
    // The export replaces the target only here.
    return out.commit() ? StoreStatus::Ok() : writeError(errno);
}
