/*
 * Tests that hook-load and drawworks calibration records round-trip through three places: the
 * history list files, fixed sections inside a job file, and the raw Encode/Parse codec. Expected
 * bytes come from checked-in fixtures, so writers are compared byte for byte, and readers are
 * checked against HookA, HookB, WinchA and WinchB, which match those fixtures. Each test works in
 * its own temporary directory; fixtures are only read or copied. Load cases cover truncated,
 * negative, oversized and unwritten data, and check that a failed load leaves its target
 * untouched.
 */
#include "base/binaryfile.h"
#include "store/calibrationrecords.h"
#include "store/recordfile.h"
#include "filesizelimit.h"
#include "testsupport.h"

#include <cerrno>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::readAll;
using testsupport::writeAll;

namespace {
// Adjacent-literal concatenation with the source directory means the fixtures are read from the
// source tree; the trailing slash lets callers append a bare file name.
const QString kFixtures = QStringLiteral(HXMWD_SOURCE_DIR "/tests/store/fixtures/stores/");

// The records that make_fixtures.py writes.
HookLoadBiaoDing HookA()
{
    // These values must equal the first record of the hook-load list fixture and the job fixture's
    // hook section; changing one breaks both the read and the byte-for-byte write tests.
    HookLoadBiaoDing c;
    c.TeamNo = QStringLiteral("渤海5队");
    c.WellNo = QStringLiteral("BZ-12");
    c.Date = KoraDateTime::FromParts(2011, 3, 5, 14, 7, 9);
    c.Range = 1200.0f;
    c.UnderloadLimit = 50.0f;
    c.OverloadLimit = 1000.0f;
    // With these three points the encoded record is 92 bytes, and the point count sits at byte
    // offset 64 of that encoding.
    c.Points = {{0.0f, 102.0f}, {250.0f, 1530.5f}, {500.0f, 2911.25f}};
    return c;
}

HookLoadBiaoDing HookB()
{
    HookLoadBiaoDing c;
    c.TeamNo = QStringLiteral("32105");
    c.WellNo = QStringLiteral("井A-1");
    c.Date = KoraDateTime::FromParts(2012, 1, 2, 8, 0, 0);
    c.Range = 900.0f;
    c.UnderloadLimit = 20.0f;
    c.OverloadLimit = 800.0f;
    c.Points = {{100.0f, 400.0f}};
    return c;
}

// Fills the ten layer circumferences as a series from l1: for WinchA they are 1500, 1674, 1848 and
// so on, up to 1500 + 9 × 174 = 3066.
JCCSBDF Winch(const QString& team, const QString& well, const KoraDateTime& date, float d, float first,
              float perLayer, float l1, float lines, float step)
{
    JCCSBDF c;
    c.TeamNo = team;
    c.WellNo = well;
    c.Date = date;
    c.RopeDiameter = d;
    c.FirstLayerTurns = first;
    c.TurnsPerLayer = perLayer;
    c.Circumference = l1;
    c.Lines = lines;
    for (int i = 0; i < 10; ++i)
        c.LayerCircumference[i] = l1 + static_cast<float>(i) * step;
    return c;
}

JCCSBDF WinchA()
{
    return Winch(QStringLiteral("渤海5队"), QStringLiteral("BZ-12"), KoraDateTime::FromParts(2011, 3, 5, 15, 0, 0),
                 32.0f, 20.0f, 24.0f, 1500.0f, 10.0f, 174.0f);
}

JCCSBDF WinchB()
{
    return Winch(QStringLiteral("70158"), QStringLiteral("W-2"), KoraDateTime::FromParts(2013, 6, 30, 23, 59, 59),
                 28.5f, 18.0f, 22.0f, 1400.0f, 8.0f, 155.5f);
}

// Each test gets a fresh QTemporaryDir, removed with the fixture, so files written by one test
// never reach another.
class CalibrationFiles : public ::testing::Test {
protected:
    QString Path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    // Setting owner read-write lets tests write to the copy even when the fixture itself is
    // read-only.
    QString CopyFixture(const char* name) const
    {
        const QString to = Path(name);
        QFile::copy(kFixtures + QLatin1String(name), to);
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return to;
    }
    // A job file of `size` zero bytes with `bytes` at `offset`.
    QString JobFile(qsizetype size, qsizetype offset = 0, const QByteArray& bytes = {}) const
    {
        // With empty bytes nothing is replaced, so JobFile(size) alone gives size zero bytes.
        QByteArray b(size, '\0');
        b.replace(offset, bytes.size(), bytes);
        writeAll(Path("job.dat"), b);
        return Path("job.dat");
    }
    QTemporaryDir m_dir;
};

// Copies the codec's byte vector into a QByteArray so it can be compared with file contents and
// spliced into job files.
QByteArray Bytes(const std::vector<std::uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}
} // namespace

TEST_F(CalibrationFiles, ReadsListsWrittenFromTheLayout)
{
    std::vector<HookLoadBiaoDing> hooks;
    EXPECT_TRUE(CalibrationRecords::LoadHookLoadList(kFixtures + "GouzaiBiaoding.dat", hooks));
    ASSERT_EQ(hooks.size(), 2u);
    EXPECT_EQ(hooks[0], HookA());
    EXPECT_EQ(hooks[1], HookB());

    std::vector<JCCSBDF> winches;
    EXPECT_TRUE(CalibrationRecords::LoadWinchList(kFixtures + "JCCSBDF.dat", winches));
    ASSERT_EQ(winches.size(), 2u);
    EXPECT_EQ(winches[0], WinchA());
    EXPECT_EQ(winches[1], WinchB());
}

TEST_F(CalibrationFiles, WritesListsByteForByte)
{
    // Create starts the list with one record and Append adds the next; together they must
    // reproduce the fixture exactly.
    ASSERT_TRUE(CalibrationRecords::CreateHookLoadList(Path("GouzaiBiaoding.dat"), HookA()));
    ASSERT_TRUE(CalibrationRecords::AppendHookLoadList(Path("GouzaiBiaoding.dat"), HookB()));
    EXPECT_EQ(readAll(Path("GouzaiBiaoding.dat")), readAll(kFixtures + "GouzaiBiaoding.dat"));

    ASSERT_TRUE(CalibrationRecords::CreateWinchList(Path("JCCSBDF.dat"), WinchA()));
    ASSERT_TRUE(CalibrationRecords::AppendWinchList(Path("JCCSBDF.dat"), WinchB()));
    EXPECT_EQ(readAll(Path("JCCSBDF.dat")), readAll(kFixtures + "JCCSBDF.dat"));
}

TEST_F(CalibrationFiles, SectionsMatchTheLayoutAndLeaveTheRestOfTheFile)
{
    const QByteArray golden = readAll(kFixtures + "job_calibration.dat");
    // Bytes outside the two sections must survive the writes.
    QByteArray start(golden.size(), '\0');
    // 0x1400 lies before both sections (hook at 0x4C00, drawworks at 0x5C00) and the last byte
    // lies after them; matching the marked golden file also shows the writes keep the file's
    // length.
    start[0x1400] = '\x5A';
    start[golden.size() - 1] = '\x7E';
    writeAll(Path("job.dat"), start);
    ASSERT_TRUE(CalibrationRecords::SaveHookLoadSection(Path("job.dat"), HookA()));
    ASSERT_TRUE(CalibrationRecords::SaveWinchSection(Path("job.dat"), WinchA()));
    QByteArray expected = golden;
    expected[0x1400] = '\x5A';
    expected[golden.size() - 1] = '\x7E';
    EXPECT_EQ(readAll(Path("job.dat")), expected);
    EXPECT_EQ(Bytes(CalibrationRecords::Encode(HookA())).size(), 92);

    HookLoadBiaoDing hook;
    JCCSBDF winch;
    EXPECT_TRUE(CalibrationRecords::LoadHookLoadSection(kFixtures + "job_calibration.dat", hook));
    EXPECT_TRUE(CalibrationRecords::LoadWinchSection(kFixtures + "job_calibration.dat", winch));
    EXPECT_EQ(hook, HookA());
    EXPECT_EQ(winch, WinchA());
}

TEST_F(CalibrationFiles, HookLoadSectionLoadCases)
{
    // Each variant below changes only the four-byte count at offset 64 of the 92-byte HookA
    // encoding, which is then placed at 0x4C00.
    const QByteArray a = Bytes(CalibrationRecords::Encode(HookA()));
    QByteArray fourPoints = a;
    fourPoints[64] = 4; // count 4, file ends after the third point
    QByteArray negative = a;
    negative.replace(64, 4, QByteArray("\xFF\xFF\xFF\xFF", 4));
    QByteArray tooMany = a; // 504 points would run into the drawworks section
    tooMany.replace(64, 4, QByteArray("\xF8\x01\x00\x00", 4));
    // Only bad counts give this read-error message; a file too short for the section or its header
    // fails with no message, and an all-zero section loads as an empty record.
    const QString rangeError = QStringLiteral("读取错误！");
    const struct {
        const char* name;
        qsizetype size;
        QByteArray bytes;
        bool changed;
        QString message;
    } cases[] = {
        {"count beyond the end of the file", 0x4C00 + 92, fourPoints, false, rangeError},
        {"negative count", 0x6000, negative, false, rangeError},
        {"count above the section's room", 0x6000, tooMany, false, rangeError},
        {"file ends before the section", 0x4000, {}, false, {}},
        {"header cut short", 0x4C00 + 40, a.left(40), false, {}},
        {"unwritten section", 0x6000, {}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString job = JobFile(c.size, 0x4C00, c.bytes);
        // Starting from HookB shows whether a load touched the target: every failing case must
        // leave it equal to HookB.
        HookLoadBiaoDing calib = HookB();
        const StoreStatus s = CalibrationRecords::LoadHookLoadSection(job, calib);
        EXPECT_EQ(s.ok, c.changed);
        EXPECT_EQ(s.message.zh, c.message);
        EXPECT_EQ(calib == HookB(), !c.changed);
        // An all-zero section is a valid record: it replaces the target with empty texts, a zero
        // range, no points and a zero date marked Valid.
        if (c.changed) {
            EXPECT_TRUE(calib.TeamNo.isEmpty());
            EXPECT_EQ(calib.Date, (KoraDateTime{0.0, KoraDateTime::Valid}));
            EXPECT_EQ(calib.Range, 0.0f);
            EXPECT_TRUE(calib.Points.empty());
        }
    }
}

TEST_F(CalibrationFiles, WinchSectionLoadCases)
{
    JCCSBDF calib = WinchB();
    // 0x5C00 + 111 is one byte short of the 112-byte drawworks record, so the load fails with no
    // message and keeps WinchB; one byte more lets the all-zero record load as a default JCCSBDF.
    EXPECT_FALSE(CalibrationRecords::LoadWinchSection(JobFile(0x5C00 + 111), calib).HasMessage());
    EXPECT_EQ(calib, WinchB());
    EXPECT_TRUE(CalibrationRecords::LoadWinchSection(JobFile(0x5C00 + 112), calib));
    EXPECT_EQ(calib, JCCSBDF{});
}

TEST_F(CalibrationFiles, MissingJobFileIsReportedAndNotCreated)
{
    HookLoadBiaoDing hook = HookA();
    JCCSBDF winch = WinchA();
    // The loaders and savers word the missing-file message differently, and each wording is pinned
    // here.
    EXPECT_EQ(CalibrationRecords::LoadHookLoadSection(Path("none.dat"), hook).message.en,
              QStringLiteral("Can't find current data files!"));
    EXPECT_EQ(CalibrationRecords::LoadWinchSection(Path("none.dat"), winch).message.en,
              QStringLiteral("Can not find the current data file!"));
    EXPECT_EQ(CalibrationRecords::SaveHookLoadSection(Path("none.dat"), hook).message.zh,
              QStringLiteral("找不到当前数据文件!"));
    EXPECT_FALSE(CalibrationRecords::SaveWinchSection(Path("none.dat"), winch));
    // None of the four calls may create the job file, and the failed hook load must leave its
    // target as HookA.
    EXPECT_FALSE(QFile::exists(Path("none.dat")));
    EXPECT_EQ(hook, HookA());
}

TEST_F(CalibrationFiles, MorePointsThanTheSectionHoldsAreRefused)
{
    // The drawworks section is written first so that the bytes from 0x5C00 on can be checked after
    // the hook writes.
    const QString job = JobFile(0x6000);
    ASSERT_TRUE(CalibrationRecords::SaveWinchSection(job, WinchA()));
    const QByteArray before = readAll(job);

    HookLoadBiaoDing calib = HookA();
    // One point over kMaxSectionPoints is refused with a message before anything is written, so
    // the file stays equal to before.
    calib.Points.assign(CalibrationRecords::kMaxSectionPoints + 1, GouazaiData{1.0f, 2.0f});
    const StoreStatus refused = CalibrationRecords::SaveHookLoadSection(job, calib);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.HasMessage());
    EXPECT_EQ(readAll(job), before);

    // 503 points end exactly where the drawworks section begins, and load back.
    calib.Points.pop_back();
    ASSERT_TRUE(CalibrationRecords::SaveHookLoadSection(job, calib));
    EXPECT_EQ(readAll(job).mid(0x5C00), before.mid(0x5C00));
    HookLoadBiaoDing back;
    EXPECT_TRUE(CalibrationRecords::LoadHookLoadSection(job, back));
    EXPECT_EQ(back, calib);
    // The history list has no such limit.
    calib.Points.resize(600, GouazaiData{3.0f, 4.0f});
    ASSERT_TRUE(CalibrationRecords::CreateHookLoadList(Path("list.dat"), calib));
    std::vector<HookLoadBiaoDing> list;
    EXPECT_TRUE(CalibrationRecords::LoadHookLoadList(Path("list.dat"), list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], calib);
}

TEST_F(CalibrationFiles, ListReadersStopAtTheFirstBrokenRecord)
{
    // The second hook-load record cut inside its points.
    QByteArray hooks = readAll(kFixtures + "GouzaiBiaoding.dat");
    // Dropping the last four bytes cuts the second record inside its points; the reader reports an
    // error yet keeps the first, whole record.
    writeAll(Path("hooks.dat"), hooks.left(hooks.size() - 4));
    std::vector<HookLoadBiaoDing> hookList{HookB()};
    const StoreStatus s = CalibrationRecords::LoadHookLoadList(Path("hooks.dat"), hookList);
    EXPECT_EQ(s.message.en, QStringLiteral("Read files error!"));
    EXPECT_EQ(s.message.zh, QStringLiteral("读取错误!"));
    ASSERT_EQ(hookList.size(), 2u); // the reader appends to what the vector held
    EXPECT_EQ(hookList[1], HookA());

    // 224 + 50 bytes: two records; the partial third is not taken, and is only noted.
    writeAll(Path("winches.dat"), readAll(kFixtures + "JCCSBDF.dat") + QByteArray(50, '\x11'));
    std::vector<JCCSBDF> winches;
    const StoreStatus partial = CalibrationRecords::LoadWinchList(Path("winches.dat"), winches);
    EXPECT_TRUE(partial);
    EXPECT_FALSE(partial.HasMessage());
    EXPECT_TRUE(partial.notice.en.contains(QStringLiteral("last 50 bytes")));
    EXPECT_EQ(winches.size(), 2u);

    // An empty file is a valid empty list, not an error.
    writeAll(Path("empty.dat"), {});
    std::vector<HookLoadBiaoDing> none;
    EXPECT_TRUE(CalibrationRecords::LoadHookLoadList(Path("empty.dat"), none));
    EXPECT_TRUE(none.empty());

    EXPECT_EQ(CalibrationRecords::LoadHookLoadList(Path("missing.dat"), none).message.en,
              QStringLiteral("Can not find the hook load calibration data file!"));
    EXPECT_EQ(CalibrationRecords::LoadWinchList(Path("missing.dat"), winches).message.en,
              QStringLiteral("Can not find the winch calibration data file!"));
}

// A history larger than any job keeps (a damaged or planted file) is refused
// unread, whatever its size, with a message naming the limit; one at the limit is read.
TEST_F(CalibrationFiles, ListsLargerThanAnyJobKeepsAreRefusedUnread)
{
    constexpr qint64 kTwoGiB = qint64(2) << 30;
    // The files are sized by resize without writing data, so the loaders must refuse by size alone
    // and leave both vectors empty.
    const auto sparse = [this](const char* name, qint64 size) {
        QFile f(Path(name));
        return f.open(QIODevice::WriteOnly) && f.resize(size);
    };
    ASSERT_TRUE(sparse("hooks.dat", kTwoGiB));
    ASSERT_TRUE(sparse("winches.dat", kTwoGiB));
    std::vector<HookLoadBiaoDing> hooks;
    std::vector<JCCSBDF> winches;
    const StoreStatus hook = CalibrationRecords::LoadHookLoadList(Path("hooks.dat"), hooks);
    const StoreStatus winch = CalibrationRecords::LoadWinchList(Path("winches.dat"), winches);
    EXPECT_FALSE(hook);
    EXPECT_FALSE(winch);
    EXPECT_TRUE(hooks.empty());
    EXPECT_TRUE(winches.empty());
    // Each refusal must match what TooLargeStatus builds from the path, the actual size and that
    // list's own limit.
    EXPECT_EQ(winch.message.en, TooLargeStatus(Path("winches.dat"), kTwoGiB,
                                               CalibrationRecords::kMaxWinchListBytes).message.en);
    EXPECT_EQ(hook.message.zh, TooLargeStatus(Path("hooks.dat"), kTwoGiB,
                                              CalibrationRecords::kMaxHookLoadListBytes).message.zh);

    // At the limit the drawworks list is read: zero bytes are records of zero values.
    ASSERT_TRUE(sparse("winches.dat", CalibrationRecords::kMaxWinchListBytes));
    EXPECT_TRUE(CalibrationRecords::LoadWinchList(Path("winches.dat"), winches).message.en.isEmpty());
    // Ten thousand records from a file exactly at the limit mean kMaxWinchListBytes is 10,000
    // records of 112 bytes.
    EXPECT_EQ(winches.size(), 10'000u);
}

TEST_F(CalibrationFiles, AppendCreatesAMissingListAndDeletionRewritesIt)
{
    // The com_dat subdirectory does not exist yet, so the first append succeeds only by creating
    // both the directory and the file.
    const QString path = m_dir.filePath(QStringLiteral("com_dat/JCCSBDF.dat"));
    JCCSBDF third = WinchB();
    third.WellNo = QStringLiteral("W-3");
    for (const JCCSBDF& w : {WinchA(), WinchB(), third})
        ASSERT_TRUE(CalibrationRecords::AppendWinchList(path, w));
    std::vector<JCCSBDF> list;
    ASSERT_TRUE(CalibrationRecords::LoadWinchList(path, list));
    ASSERT_EQ(list.size(), 3u);

    // The chooser deletes the first record: the first remaining one is created, the rest appended.
    ASSERT_TRUE(CalibrationRecords::CreateWinchList(path, list[1]));
    ASSERT_TRUE(CalibrationRecords::AppendWinchList(path, list[2]));
    // 224 bytes is two 112-byte records: Create truncated the old three-record list rather than
    // writing over its start.
    EXPECT_EQ(readAll(path).size(), 224);
    std::vector<JCCSBDF> after;
    ASSERT_TRUE(CalibrationRecords::LoadWinchList(path, after));
    EXPECT_EQ(after, (std::vector<JCCSBDF>{WinchB(), third}));
}

TEST_F(CalibrationFiles, RewriteReplacesTheWholeListOrNothing)
{
    // The same bytes as the list written record by record.
    const std::vector<HookLoadBiaoDing> hooks{HookA(), HookB()};
    ASSERT_TRUE(CalibrationRecords::RewriteHookLoadList(Path("GouzaiBiaoding.dat"), hooks));
    EXPECT_EQ(readAll(Path("GouzaiBiaoding.dat")), readAll(kFixtures + "GouzaiBiaoding.dat"));
    const std::vector<JCCSBDF> winches{WinchA(), WinchB()};
    ASSERT_TRUE(CalibrationRecords::RewriteWinchList(Path("JCCSBDF.dat"), winches));
    EXPECT_EQ(readAll(Path("JCCSBDF.dat")), readAll(kFixtures + "JCCSBDF.dat"));

    // A write that fails half way leaves the old list whole, and says so.
    const QByteArray before = readAll(Path("JCCSBDF.dat"));
    {
        // While full is in scope, writing beyond 150 bytes fails with EFBIG, so the second record
        // is cut part way.
        const FileSizeLimit full(150); // one record and a half
        const StoreStatus failed =
            CalibrationRecords::RewriteWinchList(Path("JCCSBDF.dat"), std::vector{winches[1], winches[0]});
        EXPECT_FALSE(failed);
        EXPECT_EQ(failed.message.zh,
                  QStringLiteral("写文件异常！（") + WriteErrorText(EFBIG)->zh + QStringLiteral("）"));
    }
    EXPECT_EQ(readAll(Path("JCCSBDF.dat")), before);
    // Only the two list files may remain after the failure, which shows the temporary file of the
    // rewrite was removed.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2); // no temporary file left

    // No record left: an empty file that reads as an empty list.
    ASSERT_TRUE(CalibrationRecords::RewriteHookLoadList(Path("GouzaiBiaoding.dat"), {}));
    EXPECT_TRUE(QFileInfo::exists(Path("GouzaiBiaoding.dat")));
    EXPECT_EQ(readAll(Path("GouzaiBiaoding.dat")).size(), 0);
    std::vector<HookLoadBiaoDing> none;
    EXPECT_TRUE(CalibrationRecords::LoadHookLoadList(Path("GouzaiBiaoding.dat"), none));
    EXPECT_TRUE(none.empty());
}

TEST(CalibrationRecordsCodec, LongTextsStayInsideTheirFields)
{
    HookLoadBiaoDing c = HookA();
    c.TeamNo = QStringLiteral("一二三四五六七八九十十一");
    c.WellNo = QString(40, QLatin1Char('W'));
    const auto bytes = CalibrationRecords::Encode(c);
    // Over-long texts are cut on encode, so the record stays 92 bytes; TeamNo keeps its first nine
    // characters and WellNo its first 19.
    ASSERT_EQ(bytes.size(), 92u);
    std::vector<HookLoadBiaoDing> back;
    EXPECT_TRUE(CalibrationRecords::ParseHookLoadList(bytes, back).status);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].TeamNo, QStringLiteral("一二三四五六七八九"));
    EXPECT_EQ(back[0].WellNo, QString(19, QLatin1Char('W')));
    EXPECT_EQ(back[0].Points, c.Points);
}
