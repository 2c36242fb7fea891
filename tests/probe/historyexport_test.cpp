// The text exports of the history viewer and the decoded-record viewer
// against golden files (everything after the export's own path), and the
// decoded viewer's cell formats.
#include "base/binaryfile.h"
#include "base/gbk.h"
#include "decodedfixture.h"
#include "probe/decodedview.h"
#include "probe/histofileops.h"
#include "probe/historyexport.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QByteArray Golden(const char* name)
{
    // Golden files are read from the source tree through the HXMWD_SOURCE_DIR macro, so the test
    // does not depend on the folder it runs from.
    return testsupport::readAll(QStringLiteral(HXMWD_SOURCE_DIR "/tests/probe/golden/") + QLatin1String(name));
}

QByteArray Bytes(const std::vector<std::uint8_t>& v)
{
    // Wraps the exact bytes of the vector, including any zero bytes, so a comparison against a
    // golden file sees every byte the export wrote.
    return {reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size())};
}

// The export's path in GBK, then the golden file.
QByteArray Expected(const QString& path, const char* golden)
{
    // Each text export begins with its own path in GBK, and the golden files hold only what
    // follows it, so the path is prefixed here before comparing.
    return Bytes(ToGbk(path)) + Golden(golden);
}

bool EveryLineEndsInCrLf(const QByteArray& text)
{
    // Fails on the first '\n' that is not preceded by '\r', including a '\n' at position 0; a lone
    // '\r' is not checked.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
    // Empty text returns false, so an export that wrote nothing fails this check as well as the
    // golden comparison.
    return text.endsWith("\r\n");
}

HistoRecord SurveyRecord(const char* pump)
{
    // The pump text is set by the caller so that the pump views can keep or blank the row; Depth,
    // corrections and Selected keep their default values.
    HistoRecord r;
    r.PumpState = QString::fromUtf8(pump);
    r.TimeText = QStringLiteral("2012-05-06 08:09:10");
    r.Inclination = 5.25;
    r.NearBitInclination = 5.5;
    r.Azimuth = 100.0;
    r.GravityToolface = 30.0;
    r.MagneticToolface = 40.0;
    r.Gt = 1.0001;
    r.Mt = 0.5;
    // 85.26 is chosen so that rounding to one decimal shows in the exports, as "85.3" in the
    // decoded view case.
    r.Temperature = 85.26;
    r.Voltage = 24.5;
    r.Axes = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    r.Dip = 60.0;
    return r;
}

SystemSettings Offsets()
{
    // ProbeOffset, ToolOffset and Declination are passed to every export; with a declination of
    // 3.5, an azimuth of 100.0 is written as 103.5.
    SystemSettings s;
    s.ProbeOffset = 10.0;
    s.ToolOffset = 5.0;
    s.Declination = 3.5;
    return s;
}

} // namespace

TEST(HistoryTableText, MatchesTheGoldenFiles)
{
    const QString path = QStringLiteral("/数据/表.txt");
    struct Case {
        const char* golden;
        std::vector<HistoRecord> records;
        HistoGridMode mode;
        int language;
    };
    // Each case pairs one golden file with a record list, a grid mode and a language, where 0 is
    // Chinese and 1 is English.
    const Case cases[] = {
        {"history_table_empty_zh.txt", {}, HistoGridMode::All, 0},
        {"history_table_empty_en.txt", {}, HistoGridMode::All, 1},
        // The pump-on view leaves the pump-off row a line of blanks.
        {"history_table_pumpon_zh.txt", {SurveyRecord("开"), SurveyRecord("关")}, HistoGridMode::PumpOn, 0},
    };
    for (const Case& c : cases) {
        // Each case gets its own copy of the records so that the call takes a list that is local
        // to the case.
        std::vector<HistoRecord> records = c.records;
        // The row count given to the view is the size of the full list, so the pump-on case counts
        // both rows even though it shows only one.
        HistoryExportView view{c.mode, static_cast<int>(records.size()), {}, Offsets(), c.language};
        const QByteArray text = Bytes(HistoryTableText(path, records, view));
        // Streaming the golden name makes a failure report which case differed.
        EXPECT_EQ(text, Expected(path, c.golden)) << c.golden;
        EXPECT_TRUE(EveryLineEndsInCrLf(text)) << c.golden;
    }
}

TEST(HistoryTableText, WidthsCountGbkBytes)
{
    std::vector<HistoRecord> records = {SurveyRecord("开"), SurveyRecord("Open")};
    HistoryExportView view{HistoGridMode::All, 2, {}, Offsets(), 0};
    const QByteArray text = Bytes(HistoryTableText(QString(), records, view));
    // Splitting on '\n' leaves each '\r' at the end of its line, so every counted length includes
    // it, and the text after the last CRLF becomes an empty seventh element.
    const QList<QByteArray> lines = text.split('\n');
    // Title, blank, header, ruler, then the two rows: the same byte length whatever the pump text.
    ASSERT_EQ(lines.size(), 7);
    // A two-byte pump text and the four-byte "Open" give rows of the same byte length only if the
    // column widths are measured in GBK bytes rather than in characters.
    EXPECT_EQ(lines[4].size(), 249);
    EXPECT_EQ(lines[5].size(), 249);
    // Bytes 8 to 17 of the first row are the pump column: the two bytes of "开" followed by eight
    // spaces of padding, ten bytes in all.
    EXPECT_EQ(lines[4].mid(8, 10), QByteArray("\xBF\xAA        "));
}

TEST(MultiPointText, MatchesTheGoldenFiles)
{
    // Only Depth, Inclination and Azimuth are set, since the multi-point text is made from those
    // three values.
    std::vector<HistoRecord> points(3);
    const double depths[] = {1940.0, 1970.0, 2000.0};
    const double tilts[] = {5.25, 6.5, 7.75};
    const double azimuths[] = {119.9, 120.5, 122.0}; // shown with the declination of 3.5
    for (std::size_t i = 0; i < 3; ++i) {
        points[i].Depth = depths[i];
        points[i].Inclination = tilts[i];
        points[i].Azimuth = azimuths[i];
    }
    // The comma and space separators each have their own golden file; the space case uses just the
    // first point, taken through std::span::first(1).
    EXPECT_EQ(Bytes(MultiPointText(points, PointSeparator::Comma, {}, Offsets())), Golden("multipoint_comma.txt"));
    EXPECT_EQ(Bytes(MultiPointText(std::span(points).first(1), PointSeparator::Space, {}, Offsets())),
              Golden("multipoint_space.txt"));
}

TEST(HistoryFileOps, ExportsWriteWhereTheDialogSaysOrReportTheWriteError)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(testsupport::writeAll(blocker, "x"));
    HistoViewerState state;
    // The full list, the view list and the multi-point list each have a capacity of 10, and
    // HistoFileOps works on all three along with the state.
    FixedTable<HistoRecord> full(10), view(10), points(10);
    HistoFileOps ops(state, full, view, points);
    full.Append(SurveyRecord("开"));
    // The counts in the state are set by hand next to each Append, because the operations read the
    // number of records from m_nTotal and m_nPointCount.
    state.m_nTotal = 1;
    points.Append(SurveyRecord("开"));
    state.m_nPointCount = 1;
    const HistoryExportView shown{HistoGridMode::All, 1, {}, Offsets(), 0};

    const QString table = dir.filePath(QStringLiteral("table"));
    // The scripted chooser answers dialogs in order: the first path goes to ExportAll and the
    // second to ExportMultiPoint.
    ScriptedFileChooser good({table, dir.filePath(QStringLiteral("points.txt"))});
    EXPECT_EQ(ops.ExportAll(good, shown).message.zh, QStringLiteral("记录已保存！"));
    // The path given as "table" has no suffix, and the export is found at table.txt, whose first
    // bytes are that full path in GBK.
    EXPECT_TRUE(testsupport::readAll(table + QStringLiteral(".txt")).startsWith(Bytes(ToGbk(table + QStringLiteral(".txt")))));
    EXPECT_EQ(ops.ExportMultiPoint(good, PointSeparator::Comma, Offsets(), 1).message.en,
              QStringLiteral("Multi-point data record saved!"));
    EXPECT_EQ(testsupport::readAll(dir.filePath(QStringLiteral("points.txt"))),
              QByteArray("0.0,0.0,0.0\r\n0.00, 5.25, 103.5\r\n"));
    // The filter is checked on the first dialog request, the one made by ExportAll.
    EXPECT_EQ(good.Requests()[0].Filter, QStringLiteral("数据文件 (*.txt)"));

    // A folder that cannot be made (a file stands in its way).
    const QString unwritable = blocker + QStringLiteral("/out.txt");
    // Three copies of the path are given, one for each of the three operations below that ask for
    // a file.
    ScriptedFileChooser bad({unwritable, unwritable, unwritable});
    // Elements of a braced list are evaluated left to right, so ExportAll uses the first scripted
    // path and ExportMultiPoint the second.
    for (const HistoFileStep& step : {ops.ExportAll(bad, shown), ops.ExportMultiPoint(bad, PointSeparator::Space, Offsets(), 0)}) {
        EXPECT_TRUE(step.failed);
        // The message's own words, then why, naming the path.
        EXPECT_TRUE(step.message.zh.startsWith(QStringLiteral("写入文件异常!（"))) << step.message.zh.toStdString();
        EXPECT_TRUE(step.message.en.startsWith(QStringLiteral("Write file abnormal! ("))) << step.message.en.toStdString();
        EXPECT_TRUE(step.message.en.contains(unwritable)) << step.message.en.toStdString();
    }
    // This is the third request on the bad chooser, and it fails on the same blocked folder.
    const HistoFileStep savePoints = ops.SaveMultiPoint(bad, 1);
    // With why: the first failure's reason.
    EXPECT_TRUE(savePoints.message.en.startsWith(QStringLiteral("Save data file abnormal! ("))) << savePoints.message.en.toStdString();

    ScriptedFileChooser cancel({QStringLiteral("cancel")});
    // When the dialog is cancelled, the export reports that nothing changed.
    EXPECT_FALSE(ops.ExportAll(cancel, shown).changed);
}

TEST(DecodedView, CellsFollowTheParameterName)
{
    struct Case {
        DecodeRecord rec;
        int language;
        const char* name;
        const char* value;
        const char* correction;
        const char* error;
        const char* pulse;
    };
    // Columns: 0 is the row number, 3 the name, 4 the value, 5 the correction, 6 the error and 7
    // the pulse mark. The error cell shows half of the fifth argument, for example 0.4 shows as
    // ±0.20, and "--" stands for no data.
    const Case cases[] = {
        {Decoded("t", "重力工具面", -30.0, 0.0, 0.4), 0, "重力工具面", "330.0", "0.0", "±0.20", "--"},
        {Decoded("t", "重力高边", 10.0, 370.0, 0.4), 0, "重力高边", "10.0", "10.0", "±0.20", "--"},
        {Decoded("t", "方位", 123.3, 4.5, 0.1), 0, "方位", "123.3", "4.50", "±0.05", "--"},
        {Decoded("t", "井斜", 5.257, 1.0, 0.1), 0, "井斜", "5.26", "--", "±0.05", "--"},
        {Decoded("t", "蹩钻时间", 12.34, 0.0, 0.4, 1.0), 0, "蹩钻时间", "12.3", "--", "±0.2", "错"},
        {Decoded("t", "Gamma", 55.5, 0.0, 1.0), 0, "Gamma", "55.500", "--", "±0.50", "--"},
        {Decoded("t", "Gx", 0.12345, 0.0, 0.001), 0, "Gx", "0.1235", "--", "±0.00", "--"},
        {Decoded("t", "重力工具面", 20.0, 0.0, 0.4, 1.0), 1, "GTF", "20.0", "0.0", "±0.20", "Error"},
        {Decoded("t", "温度", 85.26, 0.0, 0.5), 1, "Temperature", "85.3", "--", "±0.25", "--"},
    };
    for (const Case& c : cases) {
        DecodeRecord rec = c.rec;
        // The value is passed through DecodedValueKept first, the same step that turns -30 into
        // 330, so the cells are formatted from the value the log keeps.
        rec.Value = DecodedValueKept(rec.Name, rec.Value);
        EXPECT_EQ(DecodedCellText(rec, 4, 0, c.language), QStringLiteral("4"));
        // Column 2 reads "0.00" for every case whatever the record holds, so it does not depend on
        // these fixtures.
        EXPECT_EQ(DecodedCellText(rec, 4, 2, c.language), QStringLiteral("0.00"));
        EXPECT_EQ(DecodedCellText(rec, 4, 3, c.language), QString::fromUtf8(c.name)) << c.name;
        EXPECT_EQ(DecodedCellText(rec, 4, 4, c.language), QString::fromUtf8(c.value)) << c.name;
        EXPECT_EQ(DecodedCellText(rec, 4, 5, c.language), QString::fromUtf8(c.correction)) << c.name;
        EXPECT_EQ(DecodedCellText(rec, 4, 6, c.language), QString::fromUtf8(c.error)) << c.name;
        EXPECT_EQ(DecodedCellText(rec, 4, 7, c.language), QString::fromUtf8(c.pulse)) << c.name;
    }
    EXPECT_EQ(DecodedColumns()[4].title.en, QStringLiteral("Decode Value"));
}

TEST(DecodedView, PagesKeepFoldedValuesAndSayOnceWhatWasIgnored)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DeCode.dat"));
    DecodedLogPages pages;
    // Opening a log that does not exist reports the missing file and leaves the page count at 0.
    EXPECT_EQ(pages.Open(path).message.en, QStringLiteral("Can not find the current data file!"));
    EXPECT_EQ(pages.Count(), 0);

    for (const DecodeRecord& r : {Decoded("2012-05-06 08:09:10", "磁性高边", -30.0, 0.0, 0.4),
                                  Decoded("2012-05-06 08:09:20", "井斜", 3.0, 0.0, 0.1)})
        ASSERT_TRUE(DecodeLog::Append(path, r));
    QByteArray bytes = testsupport::readAll(path);
    // The two appended records take 250 - 58 = 192 bytes, so the 58 trailing bytes do not make up
    // a whole record.
    bytes.append(QByteArray(58, 'x')); // 250 bytes in all
    ASSERT_TRUE(testsupport::writeAll(path, bytes));

    const DecodedLogPages::Opened opened = pages.Open(path);
    // The trailing bytes do not make the open fail: the message stays empty and the ignored bytes
    // are reported once, through the notice.
    EXPECT_TRUE(opened.message.zh.isEmpty());
    ASSERT_EQ(pages.Count(), 2);
    ASSERT_NE(pages.At(0), nullptr);
    // A magnetic toolface of -30.0 is written raw and reads back folded to 330.0.
    EXPECT_EQ(pages.At(0)->Value, 330.0);
    EXPECT_EQ(pages.At(1)->TimeText, QStringLiteral("2012-05-06 08:09:20"));
    // Row 2 is one past the count and row -1 is below zero; both give nullptr rather than a
    // record.
    EXPECT_EQ(pages.At(2), nullptr);
    EXPECT_EQ(pages.At(-1), nullptr);
    EXPECT_TRUE(opened.notice.en.contains(QStringLiteral("58 bytes"))) << opened.notice.en.toStdString();

    // Emptied while open (a new job): the rows it counted read as none, not as junk.
    DecodedLogPages stale;
    stale.Open(path);
    ASSERT_TRUE(testsupport::writeAll(path, {}));
    // The stale pages still count two rows, but after the file is emptied, reading row 1 gives
    // nullptr instead of bytes from beyond the end.
    EXPECT_EQ(stale.At(1), nullptr);

    const DecodedLogPages::Opened empty = pages.Open(path);
    EXPECT_EQ(pages.Count(), 0);
    EXPECT_TRUE(empty.message.zh.isEmpty() && empty.notice.zh.isEmpty());
}

// Rows across pages read as the records at their place in the log, and the
// streamed export equals the export of the same records made whole.
TEST(DecodedView, PagesAndTheStreamedExportFollowTheLog)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DeCode.dat"));
    // Two full pages plus three records, so the rows checked fall on three different pages.
    const int n = DecodedLogPages::kPageRecords * 2 + 3;
    std::vector<DecodeRecord> records;
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < n; ++i) {
        // Names alternate between the two parameters and values run from -30 upward, so the
        // odd-numbered gravity toolface records with negative values are the ones that fold.
        records.push_back(Decoded("2012-05-06 08:09:10", i % 2 ? "重力工具面" : "井斜", i - 30.0, 0.0, 0.1));
        const std::vector<std::uint8_t> one = DecodeLog::Encode(records.back());
        bytes.insert(bytes.end(), one.begin(), one.end());
        // The raw value is encoded first, and only then is the expected record changed to the kept
        // value that the pages return.
        records.back().Value = DecodedValueKept(records.back().Name, records.back().Value);
    }
    ASSERT_TRUE(SaveFileAtomic(path, bytes));
    DecodedLogPages pages;
    pages.Open(path);
    ASSERT_EQ(pages.Count(), n);
    // The rows are visited out of order, including both sides of the first page boundary, so a
    // read depends on where the row sits in the log and not on the previous read.
    for (int row : {n - 1, 0, DecodedLogPages::kPageRecords, DecodedLogPages::kPageRecords - 1, 1})
        EXPECT_EQ(*pages.At(row), records[static_cast<std::size_t>(row)]) << row;

    const QString out = dir.filePath(QStringLiteral("out.txt"));
    for (int language : {0, 1}) {
        ASSERT_TRUE(ExportDecodedLog(path, n, out, language));
        // Both languages are compared against the whole-list export of the same records to the
        // same path, so the streamed file has to match byte for byte.
        EXPECT_EQ(testsupport::readAll(out), Bytes(DecodedExportText(out, records, language))) << language;
    }
    // A list counted longer than the log now is: refused, the export left as it was.
    const QByteArray before = testsupport::readAll(out);
    // Asking for one record more than the log holds is refused with the read error, before
    // anything is written to the output.
    const StoreStatus cut = ExportDecodedLog(path, n + 1, out, 0);
    EXPECT_EQ(cut.message.en, QStringLiteral("Reading files abnormal!"));
    EXPECT_EQ(testsupport::readAll(out), before);
}

TEST(DecodedExportText, MatchesTheGoldenFiles)
{
    const std::vector<DecodeRecord> records = {
        Decoded("2012-05-06 08:09:10", "重力工具面", 330.0, 370.0, 0.4),
        Decoded("2012-05-06 08:09:20", "蹩钻时间", 12.34, 0.0, 0.4, 1.0),
        Decoded("2012-05-06 08:09:30", "井斜", 5.257, 0.0, 0.1),
        Decoded("2012-05-06 08:09:40", "方位", 123.3, 4.5, 0.1),
        Decoded("2012-05-06 08:09:50", "温度", 85.26, 0.0, 0.5),
    };
    const QString path = QStringLiteral("/导出/decode.txt");
    for (int language : {0, 1}) {
        const QByteArray text = Bytes(DecodedExportText(path, records, language));
        EXPECT_EQ(text, Expected(path, language == 0 ? "decoded_export_zh.txt" : "decoded_export_en.txt"));
        EXPECT_TRUE(EveryLineEndsInCrLf(text));
    }
    EXPECT_EQ(Bytes(DecodedExportText(path, {}, 0)),
              Bytes(ToGbk(path)) + Golden("decoded_export_zh.txt").left(Golden("decoded_export_zh.txt").indexOf("\r\n0 ") + 2));
}
