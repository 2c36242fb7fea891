// A clear at File>New that could not empty the history files, finished by a
// later start: a start killed while it took the old records away, before it
// dropped the mark, leaves files that hold only the new job's records or nothing,
// and the start after it keeps them without a word; a file that still holds an
// old record is said to have changed and is left alone.
#include "nodisplay.h"
#include "store/depthrecords.h"
#include "store/gammadatabase.h"
#include "linkfiles.h"
#include "lockeddatabase.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

namespace
{

class PendingDepthClear : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    QString Root() const { return m_home.filePath(QStringLiteral("root")); }
    QString Data(const char* name) const { return Root() + QStringLiteral("/Data/") + QLatin1String(name); }
    QString ComDat(const char* name) const
    {
        return Root() + QStringLiteral("/com_dat/") + QLatin1String(name);
    }

    static QByteArray Records(const QDateTime& from, float depth, int count)
    {
        QByteArray bytes;
        for (int i = 0; i < count; ++i) {
            const DepthData d{KoraDateTime::FromQDateTime(from.addSecs(i)), depth + static_cast<float>(i),
                              0.0f, 1};
            const std::vector<std::uint8_t> r = DepthRecords::Encode(d);
            bytes.append(reinterpret_cast<const char*>(r.data()), static_cast<qsizetype>(r.size()));
        }
        return bytes;
    }

    testsupport::ProcessResult Start(const char* language, const QStringList& args = {},
                                     const QStringList& env = {})
    {
        return nodisplay::Run(Root(), m_home.path(),
                              QStringList{QStringLiteral("--lang"), QLatin1String(language)} + args, env,
                              testsupport::withoutFileModeOverride);
    }

    // A root whose job a.dat was left by File>New for b.dat with the clear, while
    // the history files given (holding their old job's bytes) could not be written:
    // the mark lists them. The mark's bytes.
    QByteArray LeaveClearPending(const char* language, const std::vector<std::pair<const char*, QByteArray>>& held)
    {
        QDir(Root()).removeRecursively();
        auto r =
            Start(language, {},
                  {QStringLiteral("HXMWD_FILE_DIALOG=") + Data("a.dat"), QStringLiteral("HXMWD_ANSWERS=no")});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        for (const auto& [name, bytes] : held) {
            EXPECT_TRUE(testsupport::writeAll(ComDat(name), bytes));
            EXPECT_TRUE(QFile::setPermissions(ComDat(name), QFileDevice::ReadOwner));
        }
        const QString script = m_home.filePath(QStringLiteral("new.txt"));
        EXPECT_TRUE(testsupport::writeAll(script, "command 57600\nquit\n"));
        r = Start(
            language, {QStringLiteral("--script"), script},
            {QStringLiteral("HXMWD_FILE_DIALOG=") + Data("b.dat"), QStringLiteral("HXMWD_ANSWERS=yes,yes")});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(r.err.contains(language[0] == '1' ? "could not all be cleared (" : "未能全部清空（"))
            << r.err.constData();
        for (const auto& [name, bytes] : held)
            EXPECT_TRUE(QFile::setPermissions(ComDat(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        return testsupport::readAll(ComDat("NewJobClear.pending"));
    }
    QByteArray LeaveClearPending(const char* language, const QByteArray& oldJob)
    {
        return LeaveClearPending(language, {{"Depth.dat", oldJob}});
    }

    QTemporaryDir m_home;
};

TEST_F(PendingDepthClear, TheOldRecordsGoAndAFileChangedSinceIsSaid)
{
    const QString depth = ComDat("Depth.dat");
    const QString mark = ComDat("NewJobClear.pending");
    const QByteArray oldJob = Records(QDateTime(QDate(2024, 3, 1), QTime(10, 0)), 1000.0f, 40);
    for (const char* language : {"1", "0"}) {
        SCOPED_TRACE(language);
        const bool english = language[0] == '1';
        const QByteArray pending = LeaveClearPending(language, oldJob);
        ASSERT_FALSE(pending.isEmpty());

        // The new job runs and appends its records behind the old job's.
        const QByteArray newJob = Records(QDateTime::currentDateTime().addSecs(2), 2000.0f, 5);
        ASSERT_TRUE(testsupport::writeAll(depth, oldJob + newJob));
        auto r = Start(language);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(nodisplay::Messages(r.err).size(), 1) << r.err.constData(); // the continue question
        EXPECT_EQ(testsupport::readAll(depth), newJob);
        EXPECT_FALSE(QFile::exists(mark));

        // A file that holds a record older than the clear did change: it is said and left alone.
        const QByteArray mixed = oldJob.right(24) + newJob;
        ASSERT_TRUE(testsupport::writeAll(depth, mixed));
        ASSERT_TRUE(testsupport::writeAll(mark, pending));
        r = Start(language);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(r.err.contains(english ? "Depth.dat changed after the clear failed"
                                           : "Depth.dat在清空失败后已改变"))
            << r.err.constData();
        EXPECT_EQ(testsupport::readAll(depth), mixed);
    }
}

// The start that finishes the clear is killed once it has emptied DeCode.dat
// and GammaHistData.dat (nothing of the new job in them), at a later moment each
// time, while it takes Depth.dat's old part away or after. The start after it
// says nothing of a store that was not cleared, and ends with the new job's
// records alone in each store.
TEST_F(PendingDepthClear, AStartKilledWhileClearingLeavesNothingFalseToSay)
{
    const QByteArray decode(96 * 20, 'D');
    const QByteArray gamma(64 * 20, 'G');
    const QByteArray oldDepth = Records(QDateTime(QDate(2024, 3, 1), QTime(10, 0)), 1000.0f, 1'500'000);
    const QByteArray pending =
        LeaveClearPending("1", {{"DeCode.dat", decode}, {"GammaHistData.dat", gamma}, {"Depth.dat", oldDepth}});
    ASSERT_FALSE(pending.isEmpty());
    ASSERT_TRUE(pending.contains("DeCode.dat") && pending.contains("GammaHistData.dat")) << pending.constData();
    // The new job ran: it decoded nothing, drilled a few records.
    const QByteArray newJob = Records(QDateTime::currentDateTime(), 2000.0f, 5);
    const QString depth = ComDat("Depth.dat");
    const QString mark = ComDat("NewJobClear.pending");
    const auto sizeOf = [this](const char* name) { return QFileInfo(ComDat(name)).size(); };

    constexpr int kKills = 8;
    int killedPending = 0; // kills that left the mark with DeCode.dat already emptied
    for (int kill = 0; kill < kKills; ++kill) {
        const char* language = kill % 2 == 0 ? "1" : "0";
        SCOPED_TRACE(testing::Message() << "kill " << kill << ", language " << language);
        ASSERT_TRUE(testsupport::writeAll(ComDat("DeCode.dat"), decode));
        ASSERT_TRUE(testsupport::writeAll(ComDat("GammaHistData.dat"), gamma));
        ASSERT_TRUE(testsupport::writeAll(depth, oldDepth + newJob));
        ASSERT_TRUE(testsupport::writeAll(mark, pending));

        QProcess victim;
        victim.setProcessEnvironment(nodisplay::Environment(m_home.path()));
        victim.start(QStringLiteral(HXMWD_APP_PATH), {QStringLiteral("--root"), Root(),
                                                      QStringLiteral("--quit-after-start"), QStringLiteral("--lang"),
                                                      QLatin1String(language)});
        ASSERT_TRUE(victim.waitForStarted());
        // Aimed by the files: once the two small stores are empty, the clear is in Depth.dat.
        while (victim.state() == QProcess::Running && (sizeOf("DeCode.dat") != 0 || sizeOf("GammaHistData.dat") != 0))
            QThread::usleep(200);
        QThread::usleep(static_cast<unsigned long>(kill) * 15'000);
        ::kill(static_cast<pid_t>(victim.processId()), SIGKILL);
        victim.waitForFinished(30000);
        if (QFile::exists(mark) && sizeOf("DeCode.dat") == 0)
            ++killedPending;

        const auto r = Start(language);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        for (const char* word : {"changed after", "已改变", "could not", "未能", "DeCode.dat", "GammaHistData.dat"})
            EXPECT_FALSE(r.err.contains(word)) << word << "\n" << r.err.constData();
        EXPECT_EQ(sizeOf("DeCode.dat"), 0);
        EXPECT_EQ(sizeOf("GammaHistData.dat"), 0);
        EXPECT_TRUE(testsupport::readAll(depth) == newJob);
        EXPECT_FALSE(QFile::exists(mark));
    }
    // Most kills landed where aimed: the mark still there, behind stores already emptied.
    EXPECT_GE(killedPending, kKills / 2);
}

// A clear over many bytes says what the start is doing before it does it, as a
// message without a display; then the old records go and the new job's stay.
TEST_F(PendingDepthClear, AStartThatClearsManyBytesSaysSoFirst)
{
    const QByteArray oldJob = Records(QDateTime(QDate(2024, 3, 1), QTime(10, 0)), 1000.0f, 60000);
    const struct {
        const char* language;
        const char* doing;
    } cases[] = {
        {"1",
         "MSG\ten\tinfo\tClearing what is left of the previous job's decoded and depth data (2 MB); please "
         "wait..."},
        {"0", "MSG\tzh\tinfo\t正在清除先前工作剩余的解码及井深数据（2 MB），请稍候……"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_FALSE(LeaveClearPending(c.language, oldJob).isEmpty());
        const QByteArray newJob = Records(QDateTime::currentDateTime().addSecs(2), 2000.0f, 5);
        ASSERT_TRUE(testsupport::writeAll(ComDat("Depth.dat"), oldJob + newJob));
        const auto r = Start(c.language);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QStringList messages = nodisplay::Messages(r.err);
        ASSERT_EQ(messages.size(), 2) << r.err.constData();
        EXPECT_EQ(messages[0], QString::fromUtf8(c.doing));
        EXPECT_EQ(testsupport::readAll(ComDat("Depth.dat")), newJob);
        EXPECT_FALSE(QFile::exists(ComDat("NewJobClear.pending")));
    }
}

// File>New over a store it cannot empty: the engineer is told why it stayed, and
// the measure of what it still holds, over many bytes, is said before it is taken.
TEST_F(PendingDepthClear, FileNewOverAStoreItCannotClearSaysWhyAndMeasuresSayingSoFirst)
{
    const QByteArray oldJob = Records(QDateTime(QDate(2024, 3, 1), QTime(10, 0)), 1000.0f, 60000);
    const struct {
        const char* language;
        const char* why;
        const char* measuring;
        const char* left;
    } cases[] = {
        {"1", "Can not clear the history data files: %1 is read-only, or may not be written!",
         "Measuring the previous decoded and depth data that could not be cleared (2 MB); please wait...",
         "could not all be cleared (Depth.dat)"},
        {"0", "无法清空历史数据文件：%1只读或没有写入权限！", "正在检查未能清空的先前解码及井深数据（2 MB），请稍候……",
         "未能全部清空（Depth.dat）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        QDir(Root()).removeRecursively();
        auto r = Start(c.language, {},
                       {QStringLiteral("HXMWD_FILE_DIALOG=") + Data("a.dat"), QStringLiteral("HXMWD_ANSWERS=no")});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QString depth = ComDat("Depth.dat");
        ASSERT_TRUE(testsupport::writeAll(depth, oldJob));
        ASSERT_TRUE(QFile::setPermissions(depth, QFileDevice::ReadOwner));
        const QString script = m_home.filePath(QStringLiteral("new.txt"));
        ASSERT_TRUE(testsupport::writeAll(script, "command 57600\nquit\n"));
        r = Start(c.language, {QStringLiteral("--script"), script},
                  {QStringLiteral("HXMWD_FILE_DIALOG=") + Data("b.dat"), QStringLiteral("HXMWD_ANSWERS=yes,yes")});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QStringList messages = nodisplay::Messages(r.err);
        const auto at = [&messages](const QString& text) {
            for (qsizetype i = 0; i < messages.size(); ++i)
                if (messages[i].contains(text))
                    return i;
            return qsizetype{-1};
        };
        const qsizetype why = at(QString::fromUtf8(c.why).arg(depth));
        const qsizetype measuring = at(QString::fromUtf8(c.measuring));
        const qsizetype left = at(QString::fromUtf8(c.left));
        EXPECT_GE(why, 0) << r.err.constData();
        EXPECT_GT(measuring, why) << r.err.constData();
        EXPECT_GT(left, measuring) << r.err.constData();
        EXPECT_TRUE(testsupport::readAll(depth) == oldJob);
        EXPECT_TRUE(QFile::setPermissions(depth, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
}

// File>New over stores that are links it cannot write through: each file, the
// gamma database among them, is named with its own reason, in the window's
// language (the links into a read-only folder, a read-only file, a loop), not one
// reason said five times; the summary then names every store whose old records stay.
TEST_F(PendingDepthClear, FileNewOverStoresItCannotClearNamesEachFileWithItsOwnReason)
{
    const QString ro = m_home.filePath(QStringLiteral("ro"));
    const std::pair<const char*, QByteArray> intoFolder[] = {
        {"DeCode.dat", QByteArray(96 * 3, 'D')}, {"GammaHistData.dat", QByteArray(64 * 2, 'G')}, {"DepthTempdata.dat", {}}};
    const struct {
        const char* language;
        const char* said; // %1 com_dat, %2 the read-only folder
        const char* left;
    } cases[] = {
        {"1", "Can not clear the history data files: "
              "%1/DeCode.dat (a link to %2/DeCode.dat): read-only, or no permission to write; "
              "%1/GammaHistData.dat (a link to %2/GammaHistData.dat): read-only, or no permission to write; "
              "%1/Depth.dat is read-only, or may not be written; "
              "%1/ParamOfVeticalDepth.dat is a symbolic link that cannot be followed (its links form a loop or "
              "too long a chain); "
              "%1/DepthTempdata.dat (a link to %2/DepthTempdata.dat): read-only, or no permission to write; "
              "%1/GammaDecodeData.db (a link to %2/GammaDecodeData.db): read-only, or no permission to write!",
         "could not all be cleared (DeCode.dat, GammaHistData.dat, Depth.dat, GammaDecodeData.db);"},
        {"0", "无法清空历史数据文件："
              "%1/DeCode.dat（链接到%2/DeCode.dat）：只读或没有写入权限；"
              "%1/GammaHistData.dat（链接到%2/GammaHistData.dat）：只读或没有写入权限；"
              "%1/Depth.dat只读或没有写入权限；"
              "%1/ParamOfVeticalDepth.dat是无法跟随的符号链接（链接构成循环或链接层数过多）；"
              "%1/DepthTempdata.dat（链接到%2/DepthTempdata.dat）：只读或没有写入权限；"
              "%1/GammaDecodeData.db（链接到%2/GammaDecodeData.db）：只读或没有写入权限！",
         "未能全部清空（DeCode.dat, GammaHistData.dat, Depth.dat, GammaDecodeData.db）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const bool english = c.language[0] == '1';
        QDir(Root()).removeRecursively();
        QDir(ro).removeRecursively();
        auto r = Start(c.language, {},
                       {QStringLiteral("HXMWD_FILE_DIALOG=") + Data("a.dat"), QStringLiteral("HXMWD_ANSWERS=no")});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        // The stores become links: three into a folder that may not be written, one to a
        // read-only file there, one a loop.
        ASSERT_TRUE(QDir().mkpath(ro));
        for (const auto& [name, bytes] : intoFolder) {
            QFile::remove(ComDat(name));
            ASSERT_TRUE(testsupport::writeAll(ro + QLatin1Char('/') + QLatin1String(name), bytes));
            ASSERT_TRUE(testsupport::makeLink(ro + QLatin1Char('/') + QLatin1String(name), ComDat(name)));
        }
        // The gamma database with the old job's rows: no journal can be made beside it.
        const QString gamma = ro + QStringLiteral("/GammaDecodeData.db");
        ASSERT_TRUE(QFile::rename(ComDat("GammaDecodeData.db"), gamma));
        {
            GammaDatabase db;
            ASSERT_TRUE(db.Open(gamma));
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(db.Insert(QStringLiteral("2024-03-01 10:00:0%1").arg(i), 1000.0f + static_cast<float>(i),
                                      60.0f, 50.0f, 1, QStringLiteral("钻进"), 1));
        }
        ASSERT_TRUE(testsupport::makeLink(gamma, ComDat("GammaDecodeData.db")));
        const QString depth = ro + QStringLiteral("/Depth.dat");
        ASSERT_TRUE(testsupport::writeAll(depth, Records(QDateTime(QDate(2024, 3, 1), QTime(10, 0)), 1000.0f, 4)));
        QFile::remove(ComDat("Depth.dat"));
        ASSERT_TRUE(testsupport::makeLink(depth, ComDat("Depth.dat")));
        ASSERT_TRUE(QFile::setPermissions(depth, QFileDevice::ReadOwner));
        QFile::remove(ComDat("ParamOfVeticalDepth.dat"));
        ASSERT_TRUE(testsupport::makeLink(ComDat("loop"), ComDat("ParamOfVeticalDepth.dat")));
        ASSERT_TRUE(testsupport::makeLink(ComDat("ParamOfVeticalDepth.dat"), ComDat("loop")));
        ASSERT_TRUE(QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

        const QString script = m_home.filePath(QStringLiteral("new.txt"));
        ASSERT_TRUE(testsupport::writeAll(script, "command 57600\nquit\n"));
        r = Start(c.language, {QStringLiteral("--script"), script},
                  {QStringLiteral("HXMWD_FILE_DIALOG=") + Data("b.dat"), QStringLiteral("HXMWD_ANSWERS=yes,yes")});
        EXPECT_TRUE(QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner));
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QString said = QString::fromUtf8(c.said).arg(Root() + QStringLiteral("/com_dat"), ro);
        const QStringList messages = nodisplay::Messages(r.err);
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                                [&said](const QString& line) { return line.endsWith(QLatin1Char('\t') + said); }))
            << said.toStdString() << "\n" << r.err.constData();
        // The gamma database has no word of its own: it is in the list above.
        EXPECT_FALSE(r.err.contains(english ? "gamma decode database" : "伽马解码数据库")) << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.left)) << c.left << "\n" << r.err.constData();
        for (const auto& [name, bytes] : intoFolder)
            EXPECT_EQ(testsupport::linkText(ComDat(name)), ro + QLatin1Char('/') + QLatin1String(name));
        EXPECT_EQ(testsupport::linkText(ComDat("GammaDecodeData.db")), gamma);
    }
}

// File>New with table Gamma held by another program (BEGIN EXCLUSIVE in a child):
// said in use in the window's language, never damaged nor in SQLite's words, and
// marked; a start while it is still held says so and keeps the mark; the first
// start after the release takes the old job's rows.
TEST_F(PendingDepthClear, FileNewWithTheGammaTableHeldByAnotherProgramClearsItAtTheNextStart)
{
    const struct {
        const char* language;
        const char* inUse;   // %1 the database
        const char* cleared; // %1 the database
        const char* left;
    } cases[] = {
        {"1", "%1 is in use by another program", "Can not clear the history data files: %1 is in use by another program!",
         "could not all be cleared (GammaDecodeData.db)"},
        {"0", "%1被其他程序占用", "无法清空历史数据文件：%1被其他程序占用！", "未能全部清空（GammaDecodeData.db）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        QDir(Root()).removeRecursively();
        auto r = Start(c.language, {},
                       {QStringLiteral("HXMWD_FILE_DIALOG=") + Data("a.dat"), QStringLiteral("HXMWD_ANSWERS=no")});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QString gamma = ComDat("GammaDecodeData.db");
        {
            GammaDatabase db;
            ASSERT_TRUE(db.Open(gamma));
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(db.Insert(QStringLiteral("2024-03-01 10:00:0%1").arg(i), 1000.0f + static_cast<float>(i),
                                      60.0f, 50.0f, 1, QStringLiteral("钻进"), 1));
        }
        const QString inUse = QString::fromUtf8(c.inUse).arg(gamma);
        // The driver's own words go to the log only.
        const auto noLibraryWords = [](const QByteArray& err) {
            const QString said = nodisplay::Messages(err).join(QLatin1Char('\n'));
            return !said.contains(QLatin1String("database is locked")) && !said.contains(QStringLiteral("已损坏")) &&
                   !said.contains(QLatin1String("damaged"));
        };
        const QString script = m_home.filePath(QStringLiteral("new.txt"));
        ASSERT_TRUE(testsupport::writeAll(script, "command 57600\nquit\n"));
        {
            LockedDatabase lock(gamma);
            ASSERT_TRUE(lock.Held());
            r = Start(c.language, {QStringLiteral("--script"), script},
                      {QStringLiteral("HXMWD_FILE_DIALOG=") + Data("b.dat"), QStringLiteral("HXMWD_ANSWERS=yes,yes")});
            ASSERT_EQ(r.exitCode, 0) << r.err.constData();
            EXPECT_TRUE(QString::fromUtf8(r.err).contains(inUse)) << r.err.constData();
            const QStringList messages = nodisplay::Messages(r.err);
            const QString cleared = QString::fromUtf8(c.cleared).arg(gamma);
            EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                                    [&](const QString& line) { return line.endsWith(QLatin1Char('\t') + cleared); }))
                << cleared.toStdString() << "\n" << r.err.constData();
            EXPECT_TRUE(r.err.contains(c.left)) << r.err.constData();
            EXPECT_TRUE(noLibraryWords(r.err)) << r.err.constData();
            EXPECT_TRUE(testsupport::readAll(ComDat("NewJobClear.pending")).contains("\nGammaDecodeData.db"));

            // Still held at the next start: said in use, the mark kept.
            r = Start(c.language);
            ASSERT_EQ(r.exitCode, 0) << r.err.constData();
            EXPECT_TRUE(QString::fromUtf8(r.err).contains(inUse)) << r.err.constData();
            EXPECT_TRUE(noLibraryWords(r.err)) << r.err.constData();
            EXPECT_TRUE(QFileInfo::exists(ComDat("NewJobClear.pending")));
        }
        r = Start(c.language);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_FALSE(QString::fromUtf8(r.err).contains(inUse)) << r.err.constData();
        EXPECT_FALSE(r.err.contains(c.left)) << r.err.constData();
        EXPECT_FALSE(QFileInfo::exists(ComDat("NewJobClear.pending")));
        GammaDatabase db;
        ASSERT_TRUE(db.Open(gamma));
        EXPECT_EQ(db.Count(), 0);
    }
}

// File>New whose clear cannot make the gamma journal: the errno it met is said (an
// I/O error is no full disk), in the window's language. The start's check that the
// table can be written makes the journal once first.
TEST_F(PendingDepthClear, FileNewSaysWhyTheGammaJournalCouldNotBeMade)
{
    const struct {
        const char* language;
        const char* error;
        const char* said; // %1 the database
    } cases[] = {
        {"1", "EIO", "Can not clear the history data files: %1: an input/output error of the disk!"},
        {"0", "EIO", "无法清空历史数据文件：%1：磁盘读写错误！"},
        {"1", "ENOSPC", "Can not clear the history data files: %1: the disk is full!"},
        {"0", "ENOSPC", "无法清空历史数据文件：%1：磁盘已满！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.error);
        QDir(Root()).removeRecursively();
        auto r = Start(c.language, {},
                       {QStringLiteral("HXMWD_FILE_DIALOG=") + Data("a.dat"), QStringLiteral("HXMWD_ANSWERS=no")});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QString gamma = ComDat("GammaDecodeData.db");
        {
            GammaDatabase db;
            ASSERT_TRUE(db.Open(gamma));
            ASSERT_TRUE(db.Insert(QStringLiteral("2024-03-01 10:00:00"), 1000.0f, 60.0f, 50.0f, 1,
                                  QStringLiteral("钻进"), 1));
        }
        const QString script = m_home.filePath(QStringLiteral("new.txt"));
        ASSERT_TRUE(testsupport::writeAll(script, "command 57600\nquit\n"));
        r = Start(c.language, {QStringLiteral("--script"), script},
                  {QStringLiteral("HXMWD_FILE_DIALOG=") + Data("b.dat"), QStringLiteral("HXMWD_ANSWERS=yes,yes"),
                   QStringLiteral("LD_PRELOAD=") + QStringLiteral(HXMWD_FAIL_RENAME),
                   QStringLiteral("HXMWD_FAIL_FILE=") + gamma + QStringLiteral("-journal"),
                   QStringLiteral("HXMWD_FAIL_CALL=open"), QStringLiteral("HXMWD_FAIL_ERRNO=") + QLatin1String(c.error),
                   QStringLiteral("HXMWD_FAIL_SKIP=1")});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QString said = QString::fromUtf8(c.said).arg(gamma);
        const QStringList messages = nodisplay::Messages(r.err);
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                                [&](const QString& line) { return line.endsWith(QLatin1Char('\t') + said); }))
            << said.toStdString() << "\n" << r.err.constData();
    }
}

} // namespace
