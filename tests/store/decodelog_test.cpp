/*
 * Checks the decode log and depth record stores against fixture files, and the two time-to-depth
 * look-ups over depth record lists. Each file test appends records into a fresh temporary folder
 * and compares the bytes with the stored fixture. It then loads a copy with junk appended, to show
 * that a trailing partial record is dropped. The look-up tests build lists with times counted in
 * seconds from 14:00. They check the depth, state and running index each call leaves, and also the
 * time and any record that the nearest look-up adds.
 */
#include "store/decodelog.h"
#include "store/depthrecords.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::readAll;
using testsupport::writeAll;

namespace {
// HXMWD_SOURCE_DIR is pasted in as a string literal at build time; the trailing slash lets fixture
// names be appended directly.
const QString kFixtures = QStringLiteral(HXMWD_SOURCE_DIR "/tests/store/fixtures/stores/");

// Every record time falls in minute 14:07, so At(9) reads back as "2011-03-05 14:07:09", the text
// the fixture holds.
QDateTime At(int second)
{
    return QDateTime(QDate(2011, 3, 5), QTime(14, 7, second));
}

SystemSettings Settings(bool toolface, bool azimuth, double probe = 15.0, double tool = 5.0,
                        double declination = 3.25)
{
    SystemSettings s;
    s.ProbeOffset = probe;
    s.ToolOffset = tool;
    s.Declination = declination;
    s.CompensateToolface = toolface ? 1 : 0;
    s.CompensateAzimuth = azimuth ? 1 : 0;
    return s;
}

DepthData Depth(const KoraDateTime& t, float md, float tvd, int state)
{
    DepthData d;
    d.Time = t;
    d.Depth = md;
    d.TVD = tvd;
    d.State = state;
    return d;
}

// Offsets may run past a minute or go negative because addSecs carries across fields: 1000 gives
// 14:16:40, and 125 gives 14:02:05.
KoraDateTime Second(int s)
{
    return KoraDateTime::FromQDateTime(QDateTime(QDate(2011, 3, 5), QTime(14, 0)).addSecs(s));
}

// Each test gets its own temporary folder, removed with the fixture, so appends never meet a file
// left by another test.
class RecordFiles : public ::testing::Test {
protected:
    QString Path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    QTemporaryDir m_dir;
};
} // namespace

TEST_F(RecordFiles, DecodeLogMatchesTheLayout)
{
    const QString path = m_dir.filePath(QStringLiteral("com_dat/DeCode.dat")); // created when missing
    const SystemSettings on = Settings(true, false);
    // With toolface compensation on, 10 less the 20 of offsets is -10, which wraps to the 350 read
    // back below.
    ASSERT_TRUE(DecodeLog::Append(path, DecodeLog::BuildRecord(QStringLiteral("重力工具面"), 10.0f, 0.5f, false, on, At(9))));
    ASSERT_TRUE(DecodeLog::Append(path, DecodeLog::BuildRecord(QStringLiteral("方位"), 100.0f, 0.25f, true, on, At(21))));
    ASSERT_TRUE(DecodeLog::Append(path, DecodeLog::BuildStickSlipRecord(12.5f, false, At(30))));
    // Byte equality with the fixture pins the whole record layout, including how the names and
    // times are written.
    EXPECT_EQ(readAll(path), readAll(kFixtures + "DeCode.dat"));

    // Read back, a trailing partial record ignored.
    writeAll(Path("DeCode.dat"), readAll(kFixtures + "DeCode.dat") + QByteArray(95, '\x20'));
    std::vector<DecodeRecord> records;
    // The copy has 95 spaces after the three records; Load still succeeds and yields only the
    // whole records.
    ASSERT_TRUE(DecodeLog::Load(Path("DeCode.dat"), records));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].TimeText, QStringLiteral("2011-03-05 14:07:09"));
    EXPECT_EQ(records[0].Name, QStringLiteral("重力工具面"));
    EXPECT_EQ(records[0].Value, 350.0);
    EXPECT_EQ(records[0].Correction, 20.0);
    // The true passed as the fourth argument when the second record was built reads back as a
    // pulse error of 1.0.
    EXPECT_EQ(records[1].PulseError, 1.0);
    EXPECT_EQ(records[2].Name, QStringLiteral("蹩钻时间"));
    EXPECT_EQ(records[2].Resolution, 0.2);
}

TEST(DecodeLogRecord, CorrectionsFollowTheSettings)
{
    const struct {
        const char* name;
        float value;
        SystemSettings settings;
        double logged;
        double correction;
    } cases[] = {
        {"重力工具面", 10.0f, Settings(true, false), 350.0, 20.0},
        {"磁性高边", 10.0f, Settings(false, true), 10.0, 20.0},
        {"磁性工具面", 10.0f, Settings(true, false, 370.0, 20.0), 340.0, 390.0},
        {"方位", 100.0f, Settings(false, false), 100.0, 3.25},
        {"方位", 359.0f, Settings(false, true), 2.25, 3.25},
        {"方位", 1.0f, Settings(true, true, 15.0, 5.0, -3.0), 358.0, -3.0},
        {"井斜", 12.5f, Settings(true, true), 12.5, 0.0},
    };
    // The first three names subtract probe plus tool offset only when the toolface switch is on,
    // azimuth adds the declination only when its switch is on, and results wrap into 0 to 360. For
    // example, 10 - 390 = -380 gives 340, 359 + 3.25 = 362.25 gives 2.25, and 1 - 3 = -2 gives
    // 358. Correction reports the offset sum or the declination even when the switch is off, and 0
    // for the inclination name.
    for (const auto& c : cases) {
        const DecodeRecord r = DecodeLog::BuildRecord(QString::fromUtf8(c.name), c.value, 0.1f, false, c.settings, At(0));
        EXPECT_NEAR(r.Value, c.logged, 1e-9) << c.name;
        EXPECT_EQ(r.Correction, c.correction) << c.name;
        EXPECT_EQ(r.Depth, 0.0);
    }
}

TEST_F(RecordFiles, DepthFileMatchesTheLayout)
{
    // The two records are 30 s apart with different states, so a swapped or repeated record would
    // not compare equal.
    const std::vector<DepthData> expected{Depth(KoraDateTime::FromQDateTime(At(9)), 1500.0f, 1400.5f, 1),
                                          Depth(KoraDateTime::FromQDateTime(At(39)), 1500.5f, 1401.0f, 2)};
    const QString path = m_dir.filePath(QStringLiteral("com_dat/Depth.dat"));
    for (const auto& d : expected)
        ASSERT_TRUE(DepthRecords::Append(path, d));
    EXPECT_EQ(readAll(path), readAll(kFixtures + "Depth.dat"));

    // 50 bytes: two whole records; the two bytes after them are not a record.
    writeAll(path, readAll(kFixtures + "Depth.dat") + QByteArray("\x01\x02", 2));
    // Load appends after what the vector already holds rather than replacing it, so the file's
    // records land at 1 and 2, behind the pre-filled one.
    std::vector<DepthData> loaded{expected[1]};
    ASSERT_TRUE(DepthRecords::Load(path, loaded));
    ASSERT_EQ(loaded.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded[i + 1].Time, expected[i].Time);
        EXPECT_EQ(loaded[i + 1].Depth, expected[i].Depth);
        EXPECT_EQ(loaded[i + 1].TVD, expected[i].TVD);
        EXPECT_EQ(loaded[i + 1].State, expected[i].State);
    }
    // A missing file gives a status whose message is checked word for word in both languages.
    const StoreStatus missing = DepthRecords::Load(Path("none.dat"), loaded);
    EXPECT_EQ(missing.message.zh, QStringLiteral("没有找到深度文件!"));
    EXPECT_EQ(missing.message.en, QStringLiteral("Can not find the depth data file!"));
}

TEST(DepthMatching, FindDepthAtTime)
{
    // Records 3 s before and 3 s after the target (second 100), then others.
    const std::vector<DepthData> records{Depth(Second(97), 10.0f, 0, 1), Depth(Second(103), 11.0f, 0, 2),
                                         Depth(Second(125), 12.0f, 0, 1), Depth(Second(200), 13.0f, 0, 1)};
    // indexAfter is the running index the call leaves: the matched record's position on success,
    // and the caller's start index unchanged on failure. Target 224 is exactly 24 s from the
    // record at 200 and target 225 is 25 s from it, which brackets the limit.
    const struct {
        const char* name;
        int second;
        double lag;
        int index;
        bool found;
        float depth;
        int state;
        int indexAfter;
    } cases[] = {
        {"equally near: the first wins", 100, 0.0, 0, true, 10.0f, 1, 0},
        {"lag moves the target", 130, 30.0, 0, true, 10.0f, 1, 0},
        {"scan starts at the index", 100, 0.0, 1, true, 11.0f, 2, 1},
        {"24 s away matches", 224, 0.0, 0, true, 13.0f, 1, 3},
        {"25 s away never matches", 225, 0.0, 3, false, 0.0f, 2, 3},
        {"index past the end", 100, 0.0, 9, false, 0.0f, 2, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Depth and state start at -1 so that an output the call never wrote would show; a failed
        // look-up sets depth 0 and state 2.
        float depth = -1.0f;
        int state = -1;
        int index = c.index;
        EXPECT_EQ(DepthRecords::FindDepthAtTime(records, Second(c.second), c.lag, depth, state, index), c.found);
        EXPECT_EQ(depth, c.depth);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(index, c.indexAfter);
    }
}

TEST(DepthMatching, FindNearestDepthAtTime)
{
    const KoraDateTime now = Second(1000); // 14:16:40
    const struct {
        const char* name;
        std::vector<DepthData> records;
        double lag;
        int drillState;
        float holeDepth;
        float depth; // before and after
        int state;
        int index;
        float depthAfter;
        int stateAfter;
        int indexAfter;
        std::size_t recordsAfter;
        const char* timeAfter; // empty: unchanged
    } cases[] = {
        {"empty list while drilling adds a record at the hole depth, lag in the past", {}, 25.0, 2, 1502.75f,
         0.0f, 0, 0, 1502.75f, 1, 1, 1, "14:16:15"},
        {"nearest over the whole list, index ignored",
         {Depth(Second(10), 5.0f, 0, 1), Depth(Second(5000), 6.0f, 0, 2)}, 0.0, 3, 0.0f, 0.0f, 0, 1, 5.0f, 1, 0, 2,
         "14:16:40"},
        {"no match in a list while drilling: depth 0, time unchanged", {Depth(Second(-20000), 5.0f, 0, 1)}, 5.0, 2,
         100.0f, 9.0f, 0, 7, 0.0f, 2, 7, 1, ""},
        {"empty list while not drilling keeps the caller's depth", {}, 5.0, 3, 100.0f, 9.0f, 0, 7, 9.0f, 2, 0, 0,
         "14:16:35"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is copied for each case because a drilling look-up on an empty list appends to
        // it.
        std::vector<DepthData> records = c.records;
        KoraDateTime t = now;
        float depth = c.depth;
        int state = c.state;
        int index = c.index;
        DepthRecords::FindNearestDepthAtTime(records, t, c.lag, depth, state, index, c.drillState, c.holeDepth, now);
        EXPECT_EQ(depth, c.depthAfter);
        EXPECT_EQ(state, c.stateAfter);
        EXPECT_EQ(index, c.indexAfter);
        ASSERT_EQ(records.size(), c.recordsAfter);
        // An empty expected time means t must come back equal to now; the third case shows that a
        // failed drilling look-up on a non-empty list does not apply the lag.
        if (*c.timeAfter == '\0')
            EXPECT_EQ(t, now);
        else
            EXPECT_EQ(t.Format("%H:%M:%S"), QString::fromLatin1(c.timeAfter));
        // Only the first case grows the list; the added record must carry the same time that the
        // look-up wrote into t.
        if (records.size() > c.records.size()) {
            // The record added: at the hole depth, drilling, now - lag.
            EXPECT_EQ(records.back().Time.Format("%H:%M:%S"), QString::fromLatin1(c.timeAfter));
            EXPECT_EQ(records.back().Depth, c.holeDepth);
            EXPECT_EQ(records.back().State, 1);
        }
    }
}

TEST(DepthMatching, ShiftCrossesTheEpochBackwards)
{
    // Day 0 at 03:00 less six hours is day -1 at 21:00, held as -1.875.
    const KoraDateTime t = DepthRecords::Shift(KoraDateTime{0.125, KoraDateTime::Valid}, 6 * 3600.0);
    EXPECT_NEAR(t.m_dt, -1.875, 1e-12);
    EXPECT_EQ(t.Format("%Y-%m-%d %H:%M"), QStringLiteral("1899-12-29 21:00"));
}
