// The decoded-data report: its kept table, the texts of a row, the page layout
// in device pixels, and what the print command decides to preview.
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "print/decodereport.h"
#include "print/previewpaging.h"
#include "print/reportlaunch.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

// Builds a record with a fixed time text; resolution defaults to 0.4, and correction and pulse
// error default to zero, so a case sets only what it checks.
DecodeRecord Named(const char* name, double value, double correction = 0.0, double resolution = 0.4,
                   double pulse = 0.0)
{
    DecodeRecord r;
    r.TimeText = QStringLiteral("2026-12-14 09:10:11");
    r.Name = QString::fromUtf8(name);
    r.Value = value;
    r.Correction = correction;
    r.Resolution = resolution;
    r.PulseError = pulse;
    return r;
}

// The expected texts show angles folded into 0..360 (-10 and -370 both give 350) and deviation as
// half the resolution (0.4 gives ±0.20, 0.5 gives ±0.25, 0.1 gives ±0.05). A pulse error of 1.0 on
// temperature shows the error word, while 0.5 and 2.0 on other names show "--".
TEST(DecodeReportCells, FormatsFollowTheParameterName)
{
    const struct {
        DecodeRecord record;
        int language;
        const char* name;
        const char* value;
        const char* correction;
        const char* deviation;
        const char* pulse;
    } cases[] = {
        {Named("重力工具面", -10.0, 370.0), 0, "重力工具面", "350.0", "10.0", "±0.20", "--"},
        {Named("磁性高边", -370.0, -3970.0), 0, "磁性高边", "350.0", "-10.0", "±0.20", "--"},
        {Named("方位", 123.456, 3.5), 0, "方位", "123.5", "3.50", "±0.20", "--"},
        {Named("井斜", 12.345, 7.0, 0.5), 0, "井斜", "12.35", "--", "±0.25", "--"},
        {Named("Gx", 0.12345, 0.0, 0.1), 0, "Gx", "0.1235", "--", "±0.05", "--"},
        {Named("温度", 85.26, 0.0, 0.4, 1.0), 0, "温度", "85.3", "--", "±0.20", "错"},
        {Named("温度", 85.26, 0.0, 0.4, 1.0), 1, "Temperature", "85.3", "--", "±0.20", "Error"},
        {Named("井斜(近)", 3.0, 0.0, 0.4, 0.5), 1, "Tilt(near)", "3.00", "--", "±0.20", "--"},
        {Named("蹩钻时间", 12.34, 0.0, 0.4, 2.0), 1, "Skip-slip time", "12.3", "--", "±0.20", "--"},
    };
    for (const auto& c : cases) {
        // Row number 7 comes back padded to nine characters in cell 0, and cell 2 is "0.00" in
        // every case whatever the record holds.
        const auto cells = DecodeReport::Cells(c.record, 7, c.language);
        SCOPED_TRACE(c.record.Name.toStdString());
        EXPECT_EQ(cells[0], QStringLiteral("7        "));
        EXPECT_EQ(cells[1], c.record.TimeText);
        EXPECT_EQ(cells[2], QStringLiteral("0.00"));
        EXPECT_EQ(cells[3], QString::fromUtf8(c.name));
        EXPECT_EQ(cells[4], QString::fromUtf8(c.value));
        EXPECT_EQ(cells[5], QString::fromUtf8(c.correction));
        EXPECT_EQ(cells[6], QString::fromUtf8(c.deviation));
        EXPECT_EQ(cells[7], QString::fromUtf8(c.pulse));
    }
}

// Each case gives the heading box, the eight column right edges, the first row's top and the row
// pitch for one resolution and page; pages after the first move the heading up by 7 mm.
TEST(DecodeReportLayout, RowsAndEdgesInDevicePixels)
{
    const struct {
        int dpi;
        int page;
        DecodeReport::Box heading;
        std::array<int, 8> right;
        int firstRowTop;
        int rowStep;
    } cases[] = {
        // 96 dpi: 3.7795 px a mm; 25 mm -> 94, 32 mm -> 120, 18 mm -> 68; each edge
        // truncated from the one before (263 + 75.59 -> 338).
        {96, 1, {75, 94, 718, 120}, {112, 263, 338, 413, 488, 563, 638, 718}, 120, 26},
        {96, 2, {75, 68, 718, 94}, {112, 263, 338, 413, 488, 563, 638, 718}, 94, 26},
        // 600 dpi: 23.622 px a mm.
        {600, 1, {472, 590, 4488, 755}, {708, 1652, 2124, 2596, 3068, 3540, 4012, 4488}, 755, 165},
        {600, 3, {472, 425, 4488, 590}, {708, 1652, 2124, 2596, 3068, 3540, 4012, 4488}, 590, 165},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, page " << c.page);
        // Pixels per millimetre from dots per inch: 96 * 10 / 254 = 3.7795, and 600 gives 23.622.
        const double perMm = c.dpi * 10 / 254.0;
        // The last argument false lays the page out for a printer; the screen case below passes
        // true.
        const auto l = DecodeReport::Layout(c.page, perMm, perMm, false);
        EXPECT_EQ(l.Heading, c.heading);
        EXPECT_EQ(l.Right, c.right);
        EXPECT_EQ(l.FirstRowTop, c.firstRowTop);
        EXPECT_EQ(l.RowStep, c.rowStep);
        // The inset is 1.5 mm truncated to whole pixels: 5 at 96 dpi and 35 at 600 dpi.
        EXPECT_EQ(l.Inset, static_cast<int>(1.5 * perMm));
        // The footer lies right under the last row.
        const int rows = DecodeReport::RowsDrawn(c.page, 34);
        EXPECT_EQ(DecodeReport::RowBox(l, rows).Top, c.firstRowTop + rows * c.rowStep);
    }
    // On screen the title takes whole pixels a millimetre: 10 x 3 .. 20 x 3 at 96 dpi.
    const auto screen = DecodeReport::Layout(1, 96 / 25.4, 96 / 25.4, true);
    // The border is the sheet in truncated pixels: 210 mm * 3.7795 = 793.7 gives 793, and 297 mm
    // gives 1122.
    EXPECT_EQ(screen.Title, (DecodeReport::Box{0, 30, 793, 60}));
    EXPECT_EQ(screen.Border, (DecodeReport::Box{0, 0, 793, 1122}));
}

// Page 1 holds 34 records and each later page 35, so page 3 starts at 34 + 35 = 69 and page 5 at
// 139. Past the records, as for 105 records on page 5, no rows are drawn, and an empty log draws
// none on page 1.
TEST(DecodeReportLayout, PagesTakeTheirOwnRecords)
{
    const struct {
        int records;
        int page;
        int first;
        int rows;
    } cases[] = {{0, 1, 0, 0},    {34, 1, 0, 34},  {35, 1, 0, 34},  {35, 2, 34, 1},
                 {105, 3, 69, 35}, {105, 4, 104, 1}, {105, 5, 139, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeReport::FirstIndex(c.page), c.first) << c.records << " p" << c.page;
        EXPECT_EQ(DecodeReport::RowsDrawn(c.page, c.records), c.rows) << c.records << " p" << c.page;
    }
    // Language 0 gives the Chinese page and date texts, 1 the English ones.
    EXPECT_EQ(DecodeReport::PageText(0, 1, 4), QStringLiteral("第 1 页/共 4 页"));
    EXPECT_EQ(DecodeReport::PageText(1, 2, 4), QStringLiteral("Page 2/Total 4"));
    EXPECT_EQ(DecodeReport::DateText(0, QDate(2026, 3, 4)), QStringLiteral("报表日期:2026-03-04"));
    EXPECT_EQ(DecodeReport::DateText(1, QDate(2026, 3, 4)), QStringLiteral("Report Time:2026-03-04"));
}

// Each test gets a fresh temporary data root with its folders made, and a messenger that keeps
// every text the app says so the tests can compare them.
class ReportLaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app.m_dataRoot = DataRoot(m_dir.path());
        ASSERT_TRUE(m_app.m_dataRoot.EnsureFolders());
        m_app.SetMessenger(&m_messages);
    }
    // The decode log the report reads, under the data root.
    QString Log() const { return m_app.m_dataRoot.ComDat(QStringLiteral("DeCode.dat")); }
    // Writes `records` encoded records back to back, record i holding value i, then `extraBytes`
    // bytes of 'x' as a partial record at the end.
    void Write(int records, int extraBytes = 0)
    {
        QByteArray bytes;
        for (int i = 0; i < records; ++i) {
            const auto one = DecodeLog::Encode(Named("温度", i));
            bytes.append(reinterpret_cast<const char*>(one.data()), qsizetype(one.size()));
        }
        bytes.append(QByteArray(extraBytes, 'x'));
        ASSERT_TRUE(testsupport::writeAll(Log(), bytes));
    }

    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    CKoraApp m_app;
    DecodeReportTable m_table;
};

// With no log the launch still picks the decode report, with no rows and one message.
TEST_F(ReportLaunchTest, AMissingLogKeepsTheTableOfTheLoadBefore)
{
    ReportLaunch launch = PrepareReport(m_app, m_table);
    EXPECT_EQ(launch.Report, ReportLaunch::DecodeData);
    EXPECT_EQ(launch.Job.nCount, 0);
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("找不到当前数据文件!")});

    Write(3);
    EXPECT_EQ(PrepareReport(m_app, m_table).Job.nCount, 3);
    // Removing the log after a load leaves the table and the count of that load, with one message
    // and the preview opening at page 1.
    ASSERT_TRUE(QFile::remove(Log()));
    m_messages.Clear();
    launch = PrepareReport(m_app, m_table);
    EXPECT_EQ(launch.Job.nCount, 3);
    EXPECT_EQ(m_table.m_nRecordCount, 3);
    EXPECT_EQ(m_table.Record(2).Value, 2.0);
    EXPECT_EQ(m_messages.Texts().size(), 1);
    EXPECT_EQ(launch.Job.nCurPage, 1);
}

TEST_F(ReportLaunchTest, ATrailingPartialRecordIsIgnoredAndSaidOnce)
{
    // One whole record plus four stray bytes: one row, one message naming the 4 bytes, and the
    // file left as it was, not cut.
    Write(1, 4); // 100 bytes
    const QByteArray before = testsupport::readAll(Log());
    const ReportLaunch launch = PrepareReport(m_app, m_table);
    EXPECT_EQ(launch.Job.nCount, 1);
    ASSERT_EQ(m_messages.Texts().size(), 1);
    EXPECT_TRUE(m_messages.Texts()[0].contains(QStringLiteral("4字节"))) << m_messages.Texts()[0].toStdString();
    EXPECT_EQ(testsupport::readAll(Log()), before);

    // An empty log loads as zero rows and says nothing.
    Write(0);
    m_messages.Clear();
    EXPECT_EQ(PrepareReport(m_app, m_table).Job.nCount, 0);
    EXPECT_TRUE(m_messages.Texts().isEmpty());
}

// A log at its cap, sparse: only the records named are written, the rest reads as zeros.
void WriteSparseLog(const QString& path, qint64 records,
                    const std::vector<std::pair<qint64, DecodeRecord>>& written)
{
    // Setting the size without writing leaves every unwritten record as zero bytes; only the
    // listed indices are encoded into place.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(f.resize(records * qint64(DecodeLog::kRecordSize)));
    for (const auto& [index, record] : written) {
        const auto bytes = DecodeLog::Encode(record);
        ASSERT_TRUE(f.seek(index * qint64(DecodeLog::kRecordSize)));
        ASSERT_EQ(f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())),
                  qint64(bytes.size()));
    }
}

// Peak resident size of this process, which getrusage gives in kilobytes on Linux; it only grows,
// so a difference bounds what a call added.
long PeakResidentKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

TEST_F(ReportLaunchTest, ALogAtItsCapOpensUnreadAndAPageReadsOnlyItsOwnRecords)
{
    const qint64 records = DecodeLog::kMaxRecords;
    const qint64 last = records - 1;
    WriteSparseLog(Log(), records,
                   {{0, Named("井斜", 1.5)},
                    {33, Named("方位", 33.0)},
                    {34, Named("温度", 34.0)},
                    {last, Named("Gamma", 99.0)}});
    const long before = PeakResidentKb();
    const ReportLaunch launch = PrepareReport(m_app, m_table);
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('\n')).toStdString();
    // The whole capped log is counted and nothing is said.
    EXPECT_EQ(launch.Job.nCount, records);
    EXPECT_EQ(m_table.Record(0), Named("井斜", 1.5));
    // Page 2 starts with record 34; the last page ends with the last record.
    const auto page2 = m_table.Records(DecodeReport::FirstIndex(2), DecodeReport::RowsOn(2));
    ASSERT_EQ(page2.size(), 35u);
    EXPECT_EQ(page2.front(), Named("温度", 34.0));
    EXPECT_EQ(page2.back(), DecodeRecord{});
    const int lastPage = PreviewPaging::ListPageCount(launch.Job.nCount);
    EXPECT_EQ(lastPage, 444343);
    const int first = DecodeReport::FirstIndex(lastPage);
    const int rows = DecodeReport::RowsDrawn(lastPage, launch.Job.nCount);
    ASSERT_GT(rows, 0);
    // The last page ends exactly at the log's last record, which is the one written at index
    // `last`.
    ASSERT_EQ(first + rows, records);
    const auto tail = m_table.Records(first, rows);
    ASSERT_EQ(tail.size(), std::size_t(rows));
    EXPECT_EQ(tail.back(), Named("Gamma", 99.0));
    // A page's records, not the log's 1.49 GB.
    EXPECT_LT(PeakResidentKb() - before, 64 * 1024);

    // One byte over the cap is refused unread; the table stays.
    ASSERT_TRUE(QFile::resize(Log(), DecodeLog::kMaxFileBytes + 1));
    m_messages.Clear();
    EXPECT_EQ(PrepareReport(m_app, m_table).Job.nCount, records);
    ASSERT_EQ(m_messages.Texts().size(), 1);
    EXPECT_EQ(m_table.Record(int(last)), Named("Gamma", 99.0));
}

// The table reads its rows from the log when they are asked for, so records cut from the file
// after loading come back as default records while the count stays 3.
TEST_F(ReportLaunchTest, RecordsTheLogNoLongerHoldsComeBackEmpty)
{
    Write(3);
    EXPECT_EQ(PrepareReport(m_app, m_table).Job.nCount, 3);
    // Cut short after the load (emptied in place): the rows are there, empty.
    ASSERT_TRUE(QFile::resize(Log(), qint64(DecodeLog::kRecordSize) + 10));
    const auto rows = m_table.Records(0, 34);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], Named("温度", 0));
    EXPECT_EQ(rows[1], DecodeRecord{});
    EXPECT_EQ(rows[2], DecodeRecord{});
    // A start at the count gives nothing, while a negative start still gives the two rows asked
    // for.
    EXPECT_EQ(m_table.Records(3, 35).size(), 0u);
    EXPECT_EQ(m_table.Records(-5, 2).size(), 2u);
}

TEST_F(ReportLaunchTest, GammaModeSpansTheSetOrTurnsBackWhenItIsEmpty)
{
    GammaData first;
    first.Depth = 1234.5f;
    GammaData last;
    last.Depth = 1456.2f;
    // A ready flag with a non-empty set turns the print into the gamma trend report.
    m_app.m_bGammaPrintReady = 1;
    m_app.m_vecGammaPrint = {first, last};
    ReportLaunch launch = PrepareReport(m_app, m_table);
    EXPECT_EQ(launch.Report, ReportLaunch::GammaTrend);
    EXPECT_EQ(launch.Job.nCount, 225);

    // An empty set clears the ready flag and says so, and the next launch falls back to the decode
    // report.
    m_app.m_vecGammaPrint.clear();
    launch = PrepareReport(m_app, m_table);
    EXPECT_EQ(launch.Report, ReportLaunch::None);
    EXPECT_EQ(m_app.m_bGammaPrintReady, 0);
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("没有正确选择数据")});
    EXPECT_EQ(PrepareReport(m_app, m_table).Report, ReportLaunch::DecodeData);
}

} // namespace
