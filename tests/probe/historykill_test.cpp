// The probe history save under SIGKILL, and a damaged history section: what the
// job-file readers (hxmwd-tool job and history) find afterwards.
#include "killloop.h"
#include "testsupport.h"

#include "probe/historyfile.h"
#include "store/jobfile.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The two histories differ in length, so the line count of the history output shows which one is
// on disk: 4000 lines for the long one, 1000 for the short one.
constexpr int kLong = 4000;
constexpr int kShort = 1000;

// Makes a fresh job file by running the fixture script with python3. A nonzero exit is reported,
// but the path is still returned, so the later steps fail on their own.
QString Fixture(const QTemporaryDir& dir)
{
    const QString out = dir.filePath(QStringLiteral("job.dat"));
    const auto made = testsupport::runProgram(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(HXMWD_SOURCE_DIR "/tests/store/fixtures/make_jobfile.py"), out});
    EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
    return out;
}

// Every line of `hxmwd-tool job` but the history's: the settings as read.
QByteArray Settings(const QString& job)
{
    const auto r = testsupport::runTool({QStringLiteral("job"), job});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QByteArray out;
    for (const QByteArray& line : r.out.split('\n'))
        if (!line.startsWith("History"))
            out += line + '\n';
    return out;
}

// Runs the tool's history command and returns its exit code, stdout and stderr as they are.
// Callers compare whole outputs, not parts.
testsupport::ProcessResult History(const QString& job)
{
    return testsupport::runTool({QStringLiteral("history"), job});
}

// Runs the save loop until it has done `saves` saves, then kills it a random moment later.
void KillDuringSaves(const QString& job, int saves)
{
    // The loop prints one "saved N" line per save. killAfterLines is handed the wanted line count,
    // and the ASSERT catches a loop that stopped early, for example after a failed save.
    const testsupport::KillResult r = testsupport::killAfterLines(
        QStringLiteral(HXMWD_HISTORY_SAVE_LOOP), {job, QString::number(kLong), QString::number(kShort)}, saves, 20000);
    ASSERT_GE(r.linesSeen, saves) << r.err.toStdString();
    EXPECT_TRUE(r.killed);
}

} // namespace

TEST(HistorySaveKill, AKilledSaveLeavesTheOldOrTheNewHistoryWholeAndTheSettingsAsTheyWere)
{
    QTemporaryDir dir;
    const QString job = Fixture(dir);
    const QByteArray settingsBefore = Settings(job);
    // The two histories the loop saves by turns, saved whole once each for their outputs.
    std::vector<HistoRecord> longer(kLong), shorter(kShort);
    const auto fill = [](std::vector<HistoRecord>& v, const char* tag) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            v[i].PumpState = QStringLiteral("开");
            v[i].TimeText = QStringLiteral("%1 %2").arg(QString::fromLatin1(tag)).arg(i);
            v[i].Depth = 1000.0 + static_cast<double>(i);
            v[i].Dip = static_cast<double>(i) * 0.5;
        }
    };
    fill(longer, "long");
    fill(shorter, "short");
    ASSERT_TRUE(SaveHistorySection(job, longer));
    // Everything before the history section. Every later save and kill must leave these bytes
    // exactly as they are.
    const QByteArray fixedBefore = testsupport::readAll(job).left(JobFileLayout::kHistoryOffset);
    const QByteArray longOut = History(job).out;
    ASSERT_TRUE(SaveHistorySection(job, shorter));
    const QByteArray shortOut = History(job).out;
    // One line per record, so these counts confirm that the two reference outputs are whole
    // histories. They are then the only results accepted after a kill.
    ASSERT_EQ(longOut.count('\n'), kLong);
    ASSERT_EQ(shortOut.count('\n'), kShort);
    // The loop's first save (n = 0) writes the long history, so the file starts from the same
    // content that save overwrites.
    ASSERT_TRUE(SaveHistorySection(job, longer)); // the loop starts over the longer history

    // HXMWD_KILL_LOOPS sets the number of kills (a few by default, 50 for a soak).
    const int kills = qEnvironmentVariableIntValue("HXMWD_KILL_LOOPS") > 0 ? qEnvironmentVariableIntValue("HXMWD_KILL_LOOPS") : 6;
    int seenLong = 0;
    int seenShort = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE(kill);
        // The loop restarts at n = 0 on each run. After 1, 2 or 3 saves the file holds long, short
        // or long, and the kill lands on the save after that.
        KillDuringSaves(job, 1 + kill % 3);
        const auto history = History(job);
        EXPECT_EQ(history.exitCode, 0) << history.err.toStdString();
        EXPECT_TRUE(history.err.isEmpty()) << history.err.toStdString();
        // Bytes are compared with both reference outputs. A mixed, cut or empty history matches
        // neither and fails the next check.
        const bool isLong = history.out == longOut;
        const bool isShort = history.out == shortOut;
        EXPECT_TRUE(isLong || isShort) << history.out.count('\n') << " lines";
        seenLong += isLong ? 1 : 0;
        seenShort += isShort ? 1 : 0;
        EXPECT_EQ(testsupport::readAll(job).left(JobFileLayout::kHistoryOffset), fixedBefore);
        EXPECT_EQ(Settings(job), settingsBefore);
    }
    // The long and short counts are tallied, but only their sum is checked: every kill must have
    // left one of the two whole.
    EXPECT_EQ(seenLong + seenShort, kills);

    // The next save removes what a killed one left beside the job file, and nothing else.
    const QDir folder(dir.path());
    // One file named like the job's own hidden leftover, a backup, and a leftover of another job.
    // Only the first may disappear, so cleanup must match on the job's name.
    ASSERT_TRUE(testsupport::writeAll(folder.filePath(QStringLiteral(".job.dat.kQzWxe")), QByteArray(300, 'k')));
    ASSERT_TRUE(testsupport::writeAll(folder.filePath(QStringLiteral("job.dat.backup")), QByteArray(30, 'b')));
    ASSERT_TRUE(testsupport::writeAll(folder.filePath(QStringLiteral(".other.dat.kQzWxe")), QByteArray(30, 'o')));
    ASSERT_TRUE(SaveHistorySection(job, shorter));
    EXPECT_EQ(History(job).out, shortOut);
    // With QDir::Hidden the dot files are listed too. QDir::Name sorts them, so the expected list
    // is in name order.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({QStringLiteral(".other.dat.kQzWxe"), QStringLiteral("job.dat"), QStringLiteral("job.dat.backup")}));
}

TEST(HistorySaveKill, ADamagedHistoryLeavesTheSettingsReadableAndSaysWhatIsRead)
{
    QTemporaryDir dir;
    const QString job = Fixture(dir);
    const QByteArray settings = Settings(job);
    std::vector<HistoRecord> records(10);
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i].Depth = 500.0 + static_cast<double>(i);
    ASSERT_TRUE(SaveHistorySection(job, records));
    const QByteArray whole = testsupport::readAll(job);
    const auto withCount = [&](std::int32_t n, qsizetype size) {
        QByteArray b = whole.left(size);
        for (int i = 0; i < 4 && JobFileLayout::kHistoryOffset + i < size; ++i)
            b[JobFileLayout::kHistoryOffset + i] = static_cast<char>(static_cast<std::uint32_t>(n) >> (8 * i));
        return b;
    };
    const qsizetype head = JobFileLayout::kHistoryOffset + 4;
    const struct {
        const char* what;
        QByteArray bytes;
        int readable;    // records `history` prints
        const char* why; // in its warning or error
    } cases[] = {
        {"count past the end, 7.5 records present", withCount(4000, head + 7 * 192 + 96), 7, "only 7 whole records"},
        {"count cut", whole.left(JobFileLayout::kHistoryOffset + 2), 0, "ends inside its record count"},
        {"negative count", withCount(-3, whole.size()), 0, "record count -3 is out of range"},
        {"count above the capacity", withCount(90001, whole.size()), 0, "record count 90001 is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::writeAll(job, c.bytes));
        EXPECT_EQ(Settings(job), settings);
        const auto read = testsupport::runTool({QStringLiteral("job"), job});
        EXPECT_EQ(read.exitCode, 0);
        EXPECT_TRUE(read.err.contains(c.why)) << read.err.toStdString();
        EXPECT_TRUE(read.out.contains("HistoryReadable\t" + QByteArray::number(c.readable)));
        const auto history = History(job);
        EXPECT_TRUE(history.err.contains(c.why)) << history.err.toStdString();
        EXPECT_EQ(history.out.count('\n'), c.readable);
        EXPECT_EQ(history.exitCode, c.readable > 0 ? 0 : 1);
        if (c.readable > 0) {
            EXPECT_TRUE(history.out.startsWith("0\t0\t\t\t500\t")) << history.out.left(80).toStdString();
        }
        // Chinese too, and the shape check no longer refuses the file.
        const auto damage = JobFileHistoryDamage(job);
        ASSERT_TRUE(damage);
        EXPECT_TRUE(damage->text.zh.contains(QStringLiteral("历史记录段已损坏")));
        EXPECT_FALSE(JobFileShapeProblem(job));
    }
}
