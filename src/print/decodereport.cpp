/*
 * Keeps one process-wide table over the decode log and formats and places its printed rows.
 * Loading opens the file, counts its whole records and only then swaps the open file and the count
 * into the table, so any failure leaves the table as it was. Records are read later by index
 * range, one read per call, so a page parses only its own rows. The DecodeReport functions turn a
 * record into eight cell texts, split the records into pages of 34 rows on page 1 and 35 on each
 * later page, and place the title, heading and rows in device pixels from millimetre sizes.
 */
#include "print/decodereport.h"

#include "base/binaryfile.h"
#include "base/paramcodes.h"
#include "store/recordfile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

DecodeReportTable& g_DecodeReport()
{
    // Built on the first call and kept for the rest of the run.
    static DecodeReportTable table;
    return table;
}

DecodeRecord DecodeReportTable::Record(int index) const
{
    const std::vector<DecodeRecord> one = Records(index, 1);
    // An index at or past the count gets a default-constructed record.
    return one.empty() ? DecodeRecord{} : one.front();
}

std::vector<DecodeRecord> DecodeReportTable::Records(int first, int count) const
{
    first = std::max(first, 0);
    // Cuts the range to the table; with 100 records, first 90 and count 35 give 10 records, and
    // first 120 gives none.
    count = std::min(count, m_nRecordCount - first);
    if (count <= 0)
        return {};
    std::vector<DecodeRecord> records;
    // With no file loaded nothing is parsed, and the resize below fills the result with default
    // records.
    if (File)
        DecodeLog::Parse(File->ReadUpTo(static_cast<qint64>(first) * DecodeLog::kRecordSize,
                                        static_cast<std::size_t>(count) * DecodeLog::kRecordSize),
                         records);
    // The result always has count entries, so records the read no longer returned come back
    // default-constructed.
    records.resize(static_cast<std::size_t>(count));
    return records;
}

StoreStatus LoadDecodeReport(const QString& path, DecodeReportTable& table)
{
    // Missing, or there but no file that can be read (a folder, FIFO, no permission): said as such.
    if (!QFile::exists(path) || UnreadableFileText(path)) {
        const BilingualText why =
            CannotOpenFileText(path, {QStringLiteral("找不到当前数据文件!"),
                                      QStringLiteral("Can not find the current data file!")});
        return StoreStatus::Fail(why.zh, why.en);
    }
    const qint64 size = QFileInfo(path).size();
    // Only a regular file is refused by size; any other file is still capped below by the min on
    // its opened size.
    if (QFileInfo(path).isFile() && size > DecodeLog::kMaxFileBytes)
        return TooLargeStatus(path, size, DecodeLog::kMaxFileBytes);
    auto file = std::make_shared<BinaryFile>();
    if (!file->Open(path, BinaryFile::Mode::Read))
        return StoreStatus::Fail(QStringLiteral("读取文件异常！"));
    // The size as opened: records appended after it are the next load's. A
    // trailing partial record is no record: ignored, and said once.
    const qint64 opened = std::min(file->Size(), DecodeLog::kMaxFileBytes);
    // Whole records only: a file of ten and a half records counts 10, and the half record becomes
    // the notice's ignored tail.
    const qint64 records = opened / static_cast<qint64>(DecodeLog::kRecordSize);
    StoreStatus status = StoreStatus::Ok();
    if (const qint64 tail = opened - records * static_cast<qint64>(DecodeLog::kRecordSize); tail > 0)
        status.notice = IgnoredBytesNotice(path, static_cast<std::size_t>(tail));
    // The table changes only here, after every check has passed.
    table.File = std::move(file);
    table.m_nRecordCount = static_cast<int>(records);
    return status;
}

namespace DecodeReport {

namespace {

bool IsOneOf(const QString& name, std::initializer_list<const char16_t*> names)
{
    for (const char16_t* n : names)
        if (name == QString::fromUtf16(n))
            return true;
    return false;
}

// Adding 3600 before the modulo turns moderate negative angles positive: -30 gives 330.0, and 370
// gives 10.0.
QString Degrees(float value) { return QString::asprintf("%.1f", double(std::fmod(value + 3600.0f, 360.0f))); }
QString Degrees(double value) { return QString::asprintf("%.1f", std::fmod(value + 3600.0, 360.0)); }

const QString kNone = QStringLiteral("--");

} // namespace

QString Title(int language)
{
    return language == 0 ? QStringLiteral("解码数据记录") : QStringLiteral("Decode Data Record");
}

QString DateText(int language, const QDate& date)
{
    return (language == 0 ? QStringLiteral("报表日期:") : QStringLiteral("Report Time:")) +
           date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString PageText(int language, int page, int pageCount)
{
    return language == 0 ? QStringLiteral("第 %1 页/共 %2 页").arg(page).arg(pageCount)
                         : QStringLiteral("Page %1/Total %2").arg(page).arg(pageCount);
}

BilingualText PagesQuestion(int pages)
{
    return {QStringLiteral("解码数据记录将打印%1页，是否全部打印?").arg(pages),
            QStringLiteral("The decoded data record takes %1 pages. Print them all?").arg(pages)};
}

Row Headings(int language)
{
    if (language == 0)
        return {QStringLiteral("序 号"), QStringLiteral("时 间"), QStringLiteral("测深"), QStringLiteral("数据名"),
                QStringLiteral("解码值"), QStringLiteral("补偿值"), QStringLiteral("解码误差"), QStringLiteral("脉冲错")};
    return {QStringLiteral("No."),   QStringLiteral("Time"),       QStringLiteral("Depth"),
            QStringLiteral("Name"),  QStringLiteral("Value"),      QStringLiteral("Compensate"),
            QStringLiteral("Deviation"), QStringLiteral("Pulse Error")};
}

Row Cells(const DecodeRecord& record, int index, int language)
{
    const QString& name = record.Name;
    QString value;
    QString correction = kNone;
    // The record's name selects both the number format and whether a correction is shown; any
    // other name gets one decimal and "--".
    if (IsOneOf(name, {u"井斜", u"井斜(近)"})) {
        value = QString::asprintf("%.2f", record.Value);
    } else if (IsOneOf(name, {u"Gx", u"Gy", u"Gz", u"Gt", u"Mx", u"My", u"Mz", u"Mt"})) {
        value = QString::asprintf("%.4f", record.Value);
    } else if (IsOneOf(name, {u"重力工具面", u"磁性工具面", u"重力高边", u"磁性高边"})) {
        value = Degrees(static_cast<float>(record.Value));
        correction = Degrees(record.Correction);
    } else if (name == QStringLiteral("方位")) {
        value = Degrees(static_cast<float>(record.Value));
        correction = QString::asprintf("%.2f", record.Correction);
    } else {
        value = QString::asprintf("%.1f", record.Value);
    }
    // Only a pulse error of exactly 1.0 prints as an error.
    const QString pulse = record.PulseError == 1.0 ? (language == 0 ? QStringLiteral("错") : QStringLiteral("Error"))
                                                   : kNone;
    // The deviation column shows half the resolution, so a resolution of 0.5 prints ±0.25.
    return {QString::asprintf("%-9d", index),
            record.TimeText,
            QString::asprintf("%.2f", record.Depth),
            language == 0 ? name : TranslateParamName(name),
            value,
            correction,
            QString::asprintf("±%.2f", record.Resolution / 2.0),
            pulse};
}

// Page 2 starts at index 34 and page 3 at 69.
int FirstIndex(int page) { return page <= 1 ? 0 : 34 + 35 * (page - 2); }

int RowsOn(int page) { return page <= 1 ? 34 : 35; }

PageLayout Layout(int page, double px, double py, bool screen)
{
    PageLayout l;
    const double h = 7.0 * py;
    const double left = 20.0 * px;
    const double right = 190.0 * px;
    // Later pages have no title, so their heading sits one row height (7 mm) higher.
    const double top = page <= 1 ? 25.0 * py : 25.0 * py - h;
    if (screen) {
        const int wholePy = static_cast<int>(py);
        l.Title = {0, 10 * wholePy, static_cast<int>(210.0 * px), 20 * wholePy};
    } else {
        l.Title = {0, static_cast<int>(10.0 * py), static_cast<int>(210.0 * px), static_cast<int>(20.0 * py)};
    }
    l.Border = {0, 0, static_cast<int>(210.0 * px), static_cast<int>(297.0 * py)};
    l.Heading = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(top + h)};
    l.Left = l.Heading.Left;
    l.TableTop = l.Heading.Top;
    // These widths total 150 mm, so the last column runs from 170 mm to the heading's right edge
    // at 190 mm.
    static constexpr double kWidths[kColumns - 1] = {10, 40, 20, 20, 20, 20, 20};
    int edge = l.Left;
    for (int c = 0; c < kColumns - 1; ++c) {
        edge = static_cast<int>(edge + kWidths[c] * px);
        l.Right[c] = edge;
    }
    l.Right[kColumns - 1] = l.Heading.Right;
    l.Inset = static_cast<int>(1.5 * px);
    l.FirstRowTop = static_cast<int>(top + h);
    // Taken from truncated edges, so it can differ from RowStep; with py 3.78 and a top of 94.5 it
    // gives 27 against a step of 26.
    l.RowHeight = static_cast<int>(top + 2.0 * h) - l.FirstRowTop;
    l.RowStep = static_cast<int>(h);
    return l;
}

int RowsDrawn(int page, int records)
{
    const int first = FirstIndex(page);
    // With 40 records, page 2 draws 6 rows and page 3 draws none.
    if (records <= 0 || first >= records)
        return 0;
    return std::min(RowsOn(page), records - first);
}

Box RowBox(const PageLayout& layout, int r)
{
    // With r equal to the rows drawn, this gives the footer's box.
    const int top = layout.FirstRowTop + r * layout.RowStep;
    return {layout.Left, top, layout.Heading.Right, top + layout.RowHeight};
}

} // namespace DecodeReport
