// The probe history's binary forms byte by byte, and the viewer's file
// operations over them: what they store, what they read back, and that bad
// input changes nothing.
#include "../depth/sidefilecases.h"
#include "base/binaryfile.h"
#include "base/gbk.h"
#include "probe/histofileops.h"
#include "probe/historyfile.h"
#include "probe/histoview.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {
// This is the capacity of the full and view tables; the count of 90001 in the cases below is one
// more than it and is refused.
constexpr std::size_t kCapacity = 90000;

HistoRecord Record(const char* pump, const char* time, double first = 1.0)
{
    HistoRecord r;
    r.PumpState = QString::fromUtf8(pump);
    r.TimeText = QString::fromUtf8(time);
    // The order of these pointers is the order of the values in the file, since the layout test
    // finds the value first + i at byte 40 + 8i.
    std::array<double*, 19> values = {&r.Depth, &r.Inclination, &r.NearBitInclination, &r.Azimuth,
                                      &r.GravityToolface, &r.MagneticToolface, &r.ToolfaceCorrection,
                                      &r.Declination, &r.Gt, &r.Mt, &r.Temperature, &r.Voltage, &r.Axes[0],
                                      &r.Axes[1], &r.Axes[2], &r.Axes[3], &r.Axes[4], &r.Axes[5], &r.Dip};
    for (std::size_t i = 0; i < values.size(); ++i)
        *values[i] = first + static_cast<double>(i);
    return r;
}

std::vector<std::uint8_t> Encoded(const HistoRecord& r)
{
    ByteWriter w;
    WriteHistoryFileRecord(w, r);
    return w.take();
}

HistoRecord Decoded(const std::vector<std::uint8_t>& bytes)
{
    // The reader starts at offset 0, so this helper decodes one record from the front of the
    // bytes.
    ByteReader r(bytes);
    return ReadHistoryFileRecord(r);
}

double DoubleAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    ByteReader r(bytes);
    // It reads the little-endian double that starts at the given byte offset, such as 40 for
    // Depth.
    r.seek(offset);
    return r.f64();
}

std::int32_t IntAt(const QByteArray& bytes, qint64 offset)
{
    std::int32_t v = 0;
    // memcpy avoids an unaligned read at the odd offsets used by the tests, and the value is taken
    // in the host's byte order.
    std::memcpy(&v, bytes.constData() + offset, 4);
    return v;
}

// The viewer's state and tables, with a full list already loaded.
struct Viewer {
    // The points table holds only 1000 records, while the full and view tables use kCapacity.
    Viewer() : full(kCapacity), view(kCapacity), points(1000), ops(state, full, view, points)
    {
        // Three records with depths 100, 101 and 102 act as the earlier list, which a failed read
        // has to leave as it was.
        for (int i = 0; i < 3; ++i)
            full.Append(Record("开", "2012-05-06 08:00:00", 100.0 + i));
        state.m_nTotal = 3;
        // m_nSource starts at 1, the value ReadFile sets, and tests that need to see the change
        // reset it to 0 first.
        state.m_nSource = 1;
    }
    HistoViewerState state;
    FixedTable<HistoRecord> full, view, points;
    HistoFileOps ops;
};

// A job file whose sections end at 0xC800, and the history section after it.
QString JobFile(const QTemporaryDir& dir, const std::vector<std::uint8_t>& section, qint64 sizeBefore = 0xC800)
{
    const QString path = dir.filePath(QStringLiteral("job.dat"));
    // The 0x11 filler makes it possible to check that a save leaves every byte before the history
    // section unchanged.
    QByteArray bytes(static_cast<qsizetype>(sizeBefore), '\x11');
    bytes.append(reinterpret_cast<const char*>(section.data()), static_cast<qsizetype>(section.size()));
    EXPECT_TRUE(testsupport::writeAll(path, bytes));
    return path;
}
} // namespace

TEST(HistoryFileRecord, HoldsPumpTimeAndValuesAtTheirOffsets)
{
    const std::vector<std::uint8_t> bytes = Encoded(Record("开", "2012-05-06 08:09:10"));
    // Each record is 192 bytes: a 3-byte pump field at 0, a 30-byte time field at 3, 7 zero bytes
    // at 33, then 19 doubles from 40 to 191.
    ASSERT_EQ(bytes.size(), 192u);
    EXPECT_EQ(testsupport::toHex({bytes.begin(), bytes.begin() + 3}), QStringLiteral("BF AA 00"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.data()) + 3, 19), QByteArray("2012-05-06 08:09:10"));
    // The 19-byte time ends at byte 21, so bytes 22 to 32 are the 11 unused bytes of the time
    // field, and bytes 33 to 39 are the 7 zero bytes.
    for (std::size_t i = 22; i < 40; ++i) // 11 zeros after the time, then 7 more
        EXPECT_EQ(bytes[i], 0) << i;
    for (std::size_t i = 0; i < 19; ++i)
        EXPECT_EQ(DoubleAt(bytes, 40 + 8 * i), 1.0 + static_cast<double>(i)) << i;
}

TEST(HistoryFileRecord, PumpFieldKeepsThreeBytesAndReadsBackToTheFirstZero)
{
    struct Case {
        const char* pump;
        const char* hex;
        const char* readBack;
        PumpKind kind;
    };
    // The pump text is stored in GBK and cut to three bytes, so "Open" fills all three with no
    // terminating zero, and an empty text stores three zeros.
    const Case cases[] = {
        {"开", "BF AA 00", "开", PumpKind::On},
        {"关", "B9 D8 00", "关", PumpKind::Off},
        {"Open", "4F 70 65", "Ope", PumpKind::On}, // no terminator
        {"Close", "43 6C 6F", "Clo", PumpKind::Off},
        {"", "00 00 00", "", PumpKind::Unknown},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = Encoded(Record(c.pump, "2012-05-06 08:09:10"));
        EXPECT_EQ(testsupport::toHex({bytes.begin(), bytes.begin() + 3}), QString::fromLatin1(c.hex)) << c.pump;
        const HistoRecord back = Decoded(bytes);
        EXPECT_EQ(back.PumpState, QString::fromUtf8(c.readBack)) << c.pump;
        // The time still reads back correctly when the pump field has no terminator, because each
        // field is read at its own fixed offset.
        EXPECT_EQ(back.TimeText, QStringLiteral("2012-05-06 08:09:10")) << c.pump; // the pump field does not run on
        // The pump views still show a record cut to three letters.
        EXPECT_EQ(PumpOf(back.PumpState), c.kind) << c.pump;
        // A pump text cut to "Ope" or "Clo" is still classed as on or off, so the pump-on and
        // pump-off grids keep these rows.
        EXPECT_EQ(HistoRowShown(HistoGridMode::PumpOn, back), c.kind == PumpKind::On) << c.pump;
        EXPECT_EQ(HistoRowShown(HistoGridMode::PumpOff, back), c.kind == PumpKind::Off) << c.pump;
    }
}

TEST(HistoryFileRecord, ATimeOfThirtyBytesFillsItsFieldWithoutRunningIntoTheZeros)
{
    const QString time(30, QLatin1Char('9'));
    const std::vector<std::uint8_t> bytes = Encoded(Record("关", time.toLatin1().constData()));
    // A time of exactly 30 bytes fills its field and reads back whole, without running into the
    // zero bytes that follow.
    EXPECT_EQ(Decoded(bytes).TimeText, time);
    // A longer time is cut to the 30 bytes its field can hold.
    EXPECT_EQ(Decoded(Encoded(Record("关", "2012-05-06 08:09:10 and more than thirty bytes"))).TimeText.size(), 30);
}

TEST(HistoryFileOps, ShorterSaveReplacesTheLongerHistoryWholeAndReadsBackItsOwnCount)
{
    QTemporaryDir dir;
    const QString job = JobFile(dir, {});
    Viewer v;
    v.full.Clear();
    for (int i = 0; i < 12; ++i)
        v.full.Append(Record(i % 2 ? "关" : "开", "2012-05-06 08:09:10", 1000.0 * i));
    v.state.m_nTotal = 12;
    EXPECT_FALSE(v.ops.SaveFile(job).failed);
    // The second save stores only the first 10 of the 12 records, over a section that was written
    // longer.
    v.state.m_nTotal = 10;
    const HistoFileStep saved = v.ops.SaveFile(job);
    EXPECT_FALSE(saved.failed);
    EXPECT_EQ(saved.message.en, QStringLiteral("Save file success!"));

    const QByteArray bytes = testsupport::readAll(job);
    // The expected size is 0xC800 + 4 + 1920: the file is cut to the new length instead of keeping
    // the tail of the 12-record save.
    ASSERT_EQ(bytes.size(), 0xC800 + 4 + 10 * 192); // nothing of the older list is left behind
    EXPECT_EQ(IntAt(bytes, 0xC800), 10);
    EXPECT_EQ(bytes.left(0xC800), QByteArray(0xC800, '\x11')); // the other sections stay
    // Record 9 starts at 0xC804 + 9 × 192; byte 40 within it is Depth.
    std::vector<std::uint8_t> last(bytes.begin() + 0xC804 + 9 * 192, bytes.end());
    EXPECT_EQ(DoubleAt(last, 40), 9000.0);

    v.full.Clear();
    v.state.m_nTotal = 0;
    const HistoFileStep read = v.ops.ReadFile(job);
    EXPECT_FALSE(read.failed);
    EXPECT_EQ(read.message.en, QStringLiteral("Read file success!"));
    EXPECT_EQ(v.state.m_nTotal, 10);
    EXPECT_EQ(v.full.Size(), 10u);
    EXPECT_EQ(v.state.m_nSource, 1);
    EXPECT_EQ(read.event, HistoEvent::JobFileRead);
    EXPECT_EQ(read.grid, HistoGridMode::All);
    EXPECT_EQ(read.rows, 10);
    EXPECT_EQ(read.totalText->zh, QStringLiteral("10组"));
    EXPECT_TRUE(read.checkAllBoxes && read.clearGrid);
    EXPECT_EQ(v.full.At(9)->Depth, 9000.0);
    EXPECT_EQ(v.full.At(1)->PumpState, QStringLiteral("关"));
    // Selected is not part of the job-file record and reads back as 0.
    EXPECT_EQ(v.full.At(1)->Selected, 0);
}

TEST(HistoryFileOps, DamagedSectionsSayWhatIsReadAndUnreadableOnesChangeNothing)
{
    // Builds a section with a declared count n followed by the given number of whole records, with
    // depths 700 + i.
    auto counted = [](std::int32_t n, std::size_t records) {
        ByteWriter w;
        w.i32(n);
        for (std::size_t i = 0; i < records; ++i)
            WriteHistoryFileRecord(w, Record("开", "2012-05-06 08:09:10", 700.0 + static_cast<double>(i)));
        return w.take();
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> section;
        qint64 sizeBefore;
        const char* zh; // the message's words in each language
        const char* en;
        int read; // -1: nothing read, the list unchanged
    };
    const Case cases[] = {
        {"count -1", counted(-1, 2), 0xC800, "已损坏", "record count -1 is out of range", -1},
        {"count 90,001", counted(90001, 2), 0xC800, "已损坏", "record count 90001 is out of range", -1},
        {"file of 0xC802 bytes", {0x05, 0x00}, 0xC800, "已损坏", "ends inside its record count", -1},
        {"file ending before the section", {}, 0x1000, "读取文件异常!", "Read file abnormal!", -1},
        {"count past the file's end", counted(3, 2), 0xC800, "只含2条完整记录", "only 2 whole records", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString job = JobFile(dir, c.section, c.sizeBefore);
        Viewer v;
        // m_nSource is reset to 0 so the check below shows that ReadFile sets it to 1 in every
        // case, even when the read fails.
        v.state.m_nSource = 0;
        const HistoFileStep step = v.ops.ReadFile(job);
        EXPECT_TRUE(step.message.zh.contains(QString::fromUtf8(c.zh))) << step.message.zh.toStdString();
        EXPECT_TRUE(step.message.en.contains(QString::fromUtf8(c.en))) << step.message.en.toStdString();
        EXPECT_EQ(v.state.m_nSource, 1);
        EXPECT_TRUE(step.clearGrid);
        if (c.read < 0) {
            EXPECT_TRUE(step.failed);
            EXPECT_EQ(v.state.m_nTotal, 3);
            ASSERT_EQ(v.full.Size(), 3u);
            // A depth of 102.0 is the third preloaded record, which shows that the earlier list
            // was kept.
            EXPECT_EQ(v.full.At(2)->Depth, 102.0);
            // On failure the step carries no grid mode and no event, so the view has nothing to
            // show.
            EXPECT_FALSE(step.grid); // the grid stays empty
            EXPECT_FALSE(step.event);
        } else {
            EXPECT_FALSE(step.failed);
            EXPECT_EQ(v.state.m_nTotal, c.read);
            ASSERT_EQ(v.full.Size(), static_cast<std::size_t>(c.read));
            // 701.0 is the depth of the second counted record, which shows the partial read came
            // from the file.
            EXPECT_EQ(v.full.At(1)->Depth, 701.0);
            EXPECT_EQ(step.rows, c.read);
        }
    }
}

TEST(HistoryFileOps, AMissingJobFileIsNamedAndNeitherReadNorCreated)
{
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("gone.dat"));
    Viewer v;
    const HistoFileStep read = v.ops.ReadFile(job);
    EXPECT_EQ(read.message.zh, QStringLiteral("找不到当前数据文件!"));
    EXPECT_EQ(read.message.en, QStringLiteral("Can not find the current data file!"));
    EXPECT_EQ(v.full.Size(), 3u);
    const HistoFileStep saved = v.ops.SaveFile(job);
    EXPECT_TRUE(saved.failed);
    // Both languages name the missing path inside the brackets that follow the write error.
    EXPECT_EQ(saved.message.en, QStringLiteral("Write file abnormal! (%1 does not exist)").arg(job));
    EXPECT_EQ(saved.message.zh, QStringLiteral("写入文件异常!（%1不存在）").arg(job));
    // Saving to a missing job file does not create it.
    EXPECT_FALSE(QFile::exists(job));
}

// A job file there that may not be written: the save says so by name, and the
// file keeps every byte. Root runs it without the override of file modes.
TEST(HistoryFileOps, AReadOnlyJobFileIsSaidToBeUnwritable)
{
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("job.dat"));
    const QByteArray before(0xC800, 'j');
    ASSERT_TRUE(testsupport::writeAll(job, before));
    // The file is made read-only for owner and others, with no write bit set.
    ASSERT_TRUE(QFile::setPermissions(job, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    Viewer v;
    // The save runs in a child process under withoutFileModeOverride, and its result comes back as
    // UTF-8 text: either the failure message or "saved".
    const QByteArray said = testsupport::runInChild(testsupport::withoutFileModeOverride, [&] {
        const HistoFileStep saved = v.ops.SaveFile(job);
        return saved.failed ? saved.message.en.toUtf8() : QByteArray("saved");
    });
    EXPECT_EQ(QString::fromUtf8(said), NotWritableFileText(job).en);
    // The refused save leaves all 0xC800 bytes of the file as they were.
    EXPECT_EQ(testsupport::readAll(job), before);
}

TEST(MultiPointFile, StartPointAndMarkedRecordsRoundTripIntoTheMultiPointSet)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("points"));
    Viewer v;
    // A start point and 4 records, records 2 and 4 marked.
    const int marks[] = {1, 0, 1, 0, 1};
    for (int i = 0; i < 5; ++i) {
        HistoRecord r = Record("开", "00:00:00", 10.0 * i);
        r.Selected = marks[i];
        v.view.Append(r);
    }
    v.state.m_nViewCount = 5;
    ScriptedFileChooser saveTo({file});
    // Given "points" with no suffix, the save writes points.DAT, using the DAT default suffix that
    // the request asked for.
    const HistoFileStep saved = v.ops.SaveMultiPoint(saveTo, 0);
    EXPECT_EQ(saved.message.zh, QStringLiteral("保存文件成功!"));
    ASSERT_EQ(saveTo.Requests().size(), 1u);
    EXPECT_EQ(saveTo.Requests()[0].DefaultSuffix, QStringLiteral("DAT"));
    EXPECT_TRUE(saveTo.Requests()[0].Save);

    const QByteArray bytes = testsupport::readAll(file + QStringLiteral(".DAT"));
    // The file is a 10240-byte zero head, a four-byte count, and 200 bytes for each entry, which
    // gives 11244 bytes for five entries.
    ASSERT_EQ(bytes.size(), 10240 + 4 + 5 * 200);
    EXPECT_EQ(bytes.left(10240), QByteArray(10240, '\0'));
    EXPECT_EQ(IntAt(bytes, 10240), 5);
    for (int i = 0; i < 5; ++i) {
        // Byte 192 of each 200-byte entry holds that entry's mark, and bytes 193 to 199 are zero.
        EXPECT_EQ(bytes[10244 + 200 * i + 192], static_cast<char>(marks[i])) << i;
        EXPECT_EQ(bytes.mid(10244 + 200 * i + 193, 7), QByteArray(7, '\0')) << i;
    }

    v.view.Clear();
    v.state.m_nViewCount = 0;
    ScriptedFileChooser openFrom({file + QStringLiteral(".DAT")});
    const HistoFileStep read = v.ops.ReadMultiPoint(openFrom, 1);
    EXPECT_EQ(read.message.en, QStringLiteral("Read muti-point data success!"));
    EXPECT_FALSE(openFrom.Requests()[0].Save);
    EXPECT_EQ(read.event, HistoEvent::PointsFileRead);
    EXPECT_EQ(read.grid, HistoGridMode::View);
    EXPECT_EQ(read.rows, 5);
    EXPECT_EQ(read.totalText->en, QStringLiteral("Total:5"));
    EXPECT_EQ(v.state.m_nSource, 2);
    EXPECT_EQ(v.state.m_nViewState, 5);
    EXPECT_EQ(v.state.m_nViewCount, 5);
    // The read counts three marked entries, the start point included.
    EXPECT_EQ(v.state.m_nPointCount, 3);
    EXPECT_EQ(v.full.Size(), 3u); // the full list is not touched

    HistoViews views(v.state, v.full, v.view, v.points);
    const HistoViewStep selected = views.OnViewCombo(1);
    // Choosing view 1 lists the marked records without the start point: depths 20 and 40, the
    // records at indexes 2 and 4.
    EXPECT_EQ(selected.rows, 2);
    ASSERT_EQ(v.points.Size(), 2u);
    EXPECT_EQ(v.points.At(0)->Depth, 20.0);
    EXPECT_EQ(v.points.At(1)->Depth, 40.0);
}

TEST(MultiPointFile, BadFilesGiveTheReadErrorAndLeaveTheViewList)
{
    // With a head size other than 10240, only the zero head is written, with no count and no
    // records.
    auto file = [](std::int32_t n, std::size_t records, std::size_t head = 10240) {
        ByteWriter w;
        w.zeros(head);
        if (head == 10240) {
            w.i32(n);
            w.zeros(records * 200);
        }
        return w.take();
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"count past the file's end", file(3, 2)},
        {"count -1", file(-1, 0)},
        {"count 90,001", file(90001, 1)},
        {"file shorter than its head", file(0, 0, 100)},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.DAT"));
        // Each case writes its own file, and a failing read has to leave the single preloaded view
        // record, at depth 7.0, untouched.
        ASSERT_TRUE(SaveFileAtomic(path, c.bytes));
        Viewer v;
        v.view.Append(Record("开", "00:00:00", 7.0));
        v.state.m_nViewCount = 1;
        ScriptedFileChooser chooser({path});
        const HistoFileStep step = v.ops.ReadMultiPoint(chooser, 0);
        EXPECT_TRUE(step.failed) << c.what;
        EXPECT_EQ(step.message.zh, QStringLiteral("读取文件异常!")) << c.what;
        EXPECT_EQ(step.message.en, QStringLiteral("Read file abnormal!")) << c.what;
        EXPECT_EQ(v.state.m_nViewCount, 1) << c.what;
        ASSERT_EQ(v.view.Size(), 1u) << c.what;
        EXPECT_EQ(v.view.At(0)->Depth, 7.0) << c.what;
    }
}

TEST(MultiPointFile, CancelledOpenLeavesTheFileViewEmptyAndAMissingFileIsNamed)
{
    Viewer v;
    ScriptedFileChooser cancel({QStringLiteral("cancel")});
    // Cancelling the open still clears the grid, checks all boxes and switches the source to the
    // file view, with no message.
    const HistoFileStep cancelled = v.ops.ReadMultiPoint(cancel, 0);
    EXPECT_TRUE(cancelled.changed);
    EXPECT_TRUE(cancelled.message.zh.isEmpty());
    EXPECT_TRUE(cancelled.clearGrid && cancelled.checkAllBoxes);
    EXPECT_EQ(v.state.m_nSource, 2);
    EXPECT_EQ(v.state.m_nViewState, 5);

    ScriptedFileChooser missing({QStringLiteral("/nonexistent/p.DAT")});
    // A path that does not exist gets its own message, different from the read error for a damaged
    // file.
    EXPECT_EQ(v.ops.ReadMultiPoint(missing, 1).message.en, QStringLiteral("Can't find data file!"));
}

TEST(HistoryTool, PrintsTheSectionAndTheMultiPointFile)
{
    QTemporaryDir dir;
    std::vector<HistoRecord> records = {Record("开", "2012-05-06 08:09:10", 0.5), Record("Close", "2012-05-06 08:09:20")};
    // The job file is written before any record is marked, so its records read back with Selected
    // 0.
    const QString job = JobFile(dir, EncodeHistorySection(records));
    // Only the second record is marked, and only the multi-point file is written after this.
    records[1].Selected = 1;
    const QString points = dir.filePath(QStringLiteral("p.DAT"));
    ASSERT_TRUE(SaveFileAtomic(points, EncodeMultiPointFile(records)));

    const auto section = testsupport::runTool({QStringLiteral("history"), job});
    ASSERT_EQ(section.exitCode, 0) << section.err.toStdString();
    const QStringList lines = QString::fromUtf8(section.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // Each tool line holds the index, the mark, the pump text, the time, then the 19 values; with
    // first = 0.5 they run from 0.5 to 18.5.
    EXPECT_EQ(lines[0], QStringLiteral("0\t0\t开\t2012-05-06 08:09:10\t0.5\t1.5\t2.5\t3.5\t4.5\t5.5\t6.5\t7.5\t8.5\t9.5\t"
                                       "10.5\t11.5\t12.5\t13.5\t14.5\t15.5\t16.5\t17.5\t18.5"));
    // "Close" is printed as "Clo", cut by the three-byte pump field, and its values start at the
    // default first value of 1.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1\t0\tClo\t2012-05-06 08:09:20\t1\t2\t")));

    const auto multi = testsupport::runTool({QStringLiteral("history"), QStringLiteral("--multipoint"), points});
    ASSERT_EQ(multi.exitCode, 0) << multi.err.toStdString();
    const QStringList multiLines = QString::fromUtf8(multi.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(multiLines.size(), 2);
    // The second multi-point line carries the mark 1 that was set before the file was written.
    EXPECT_TRUE(multiLines[1].startsWith(QStringLiteral("1\t1\tClo\t")));

    // The job file read as a multi-point file: its count does not fit.
    const auto bad = testsupport::runTool({QStringLiteral("history"), QStringLiteral("--multipoint"), job});
    // Read as a multi-point file, the job file's bytes at the count offset do not give a count
    // that fits, so the tool prints nothing and exits with 1.
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.out.isEmpty());
    EXPECT_TRUE(bad.err.contains("Read file abnormal!"));

    // A new job file ends before its history section: no history yet, which is no fault.
    const QString fresh = dir.filePath(QStringLiteral("fresh.dat"));
    // This file of zeros ends well before 0xC800, so the tool reports that there is no history yet
    // and exits with 0.
    ASSERT_TRUE(testsupport::writeAll(fresh, QByteArray(0x3C00 + 44, '\0')));
    const auto none = testsupport::runTool({QStringLiteral("history"), fresh});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_TRUE(none.err.contains("holds no probe history yet")) << none.err.toStdString();
}

// A file that is there but cannot be read is said as what is wrong with it, never
// as missing; a file that holds no record prints nothing and says so, with status 0.
TEST(HistoryTool, SaysWhatIsWrongWithAFileThatIsThereAndWhenItHoldsNoRecord)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.dat"));
    const auto run = [&](bool multiPoint) {
        QStringList args{QStringLiteral("history")};
        if (multiPoint)
            args << QStringLiteral("--multipoint");
        // The tool is run straight from HXMWD_TOOL_PATH with the history command, adding
        // --multipoint when asked, and the path comes last.
        return testsupport::runProgram(QStringLiteral(HXMWD_TOOL_PATH), args << path);
    };
    // A folder, a FIFO, and a link to a FIFO all get the same "not a regular file" message, and
    // none of them is reported as missing.
    const QString notRegular = QStringLiteral("%1 is not a regular file!").arg(path);
    const struct {
        const char* what;
        std::function<bool()> make;
        int exitCode;
        QString said;
    } cases[] = {
        {"a folder", [&] { return depthtest::SpoilFile(path, depthtest::Spoil::Folder, dir.path()); }, 1,
         notRegular},
        {"a FIFO", [&] { return depthtest::SpoilFile(path, depthtest::Spoil::Fifo, dir.path()); }, 1,
         notRegular},
        {"a link to a FIFO",
         [&] { return depthtest::SpoilFile(path, depthtest::Spoil::LinkToFifo, dir.path()); }, 1, notRegular},
        // A list saved empty; a multi-point file of zeros has a count of 0.
        {"no record",
         [&] {
             QFile::remove(path);
             // 0xC804 zero bytes give a job count of 0 at 0xC800, and because 10240 is inside
             // these bytes, the multi-point count at 10240 is zero as well.
             QByteArray bytes(0xC800 + 4, '\0');
             return testsupport::writeAll(path, bytes);
         },
         0, QString()},
    };
    for (const auto& c : cases)
        for (const bool multiPoint : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (multiPoint ? ", multi-point" : ", job file"));
            // Each case rebuilds the file before both runs, so the job-file run and the
            // multi-point run see the same file.
            ASSERT_TRUE(c.make());
            const auto r = run(multiPoint);
            EXPECT_EQ(r.exitCode, c.exitCode) << r.err.constData();
            EXPECT_TRUE(r.out.isEmpty());
            // An empty expected message selects the no-record wording, which differs between the
            // multi-point file and the job file.
            const QString said = !c.said.isEmpty() ? c.said
                                 : multiPoint ? QStringLiteral("%1 holds no multi-point record").arg(path)
                                              : QStringLiteral("%1 holds no probe history yet").arg(path);
            EXPECT_TRUE(QString::fromUtf8(r.err).contains(said)) << r.err.constData();
            // No message uses the missing-file wording for a file that is there.
            EXPECT_FALSE(r.err.contains("find")) << r.err.constData();
        }
}
