// The program driven by UI scripts with scripted file dialogs and answers:
// new and open job files, the settings written at quit, and the language
// switch that restarts the program on the same job.
#include "testsupport.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kNewJobFileSize = 0x3C00 + 44;

class JobFileScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_run.isValid());
        for (const char* folder : {"config", "root/Data", "root/com_dat"})
            ASSERT_TRUE(QDir().mkpath(Path(folder)));
    }
    QString Path(const char* name) const { return m_run.path(name); }
    QString DataFile(const char* name) const { return Path("root/Data/") + QLatin1String(name); }
    QStringList Env(const QString& fileDialog, const QString& answers) const
    {
        return {QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("HXMWD_MESSAGES=stderr"),
                QStringLiteral("XDG_CONFIG_HOME=") + Path("config"),
                QStringLiteral("XDG_RUNTIME_DIR=") + Path("runtime"),
                QStringLiteral("HXMWD_FILE_DIALOG=") + fileDialog, QStringLiteral("HXMWD_ANSWERS=") + answers};
    }
    QStringList Args() const
    {
        return {QStringLiteral("--root"), Path("root"), QStringLiteral("--script"), Path("script.txt")};
    }
    testsupport::ProcessResult Run(const QString& script, const QString& fileDialog, const QString& answers)
    {
        EXPECT_TRUE(testsupport::writeAll(Path("script.txt"), script.toUtf8()));
        return testsupport::runProgram(QStringLiteral(HXMWD_APP_PATH), Args(), Env(fileDialog, answers), {}, 120000);
    }
    QString Setting(const char* name) const
    {
        return QSettings(Path("config/my Application2/Settings.ini"), QSettings::IniFormat)
            .value(QLatin1String(name))
            .toString();
    }
    static QStringList Lines(const QByteArray& text, const char* start)
    {
        QStringList lines;
        for (const QByteArray& line : text.split('\n'))
            if (line.startsWith(start))
                lines << QString::fromUtf8(line);
        return lines;
    }
    void SeedHistory()
    {
        ASSERT_TRUE(testsupport::writeAll(Path("root/com_dat/DeCode.dat"), QByteArray(96, 'd')));
        ASSERT_TRUE(testsupport::writeAll(Path("root/com_dat/Depth.dat"), QByteArray(28, 'p')));
    }

    // Runs without --lang: the language comes from the stored settings.
    testsupport::ProgramRun m_run;
};

} // namespace

// The first run makes job.dat (its clearing question answered No); then New.
TEST_F(JobFileScript, NewMakesTheJobFileWithItsThreeSectionsAndClearsOnYes)
{
    for (const bool clear : {true, false}) {
        // Each a first run again.
        QFile::remove(Path("config/my Application2/Settings.ini"));
        SeedHistory();
        QFile::remove(DataFile("new.dat"));
        const auto r = Run(QStringLiteral("command 57600\nquit\n"), DataFile("job.dat") + QLatin1Char(',') + DataFile("new"),
                           clear ? QStringLiteral("no,yes") : QStringLiteral("no,no"));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList questions = Lines(r.err, "MSG\tzh\tyesno\t");
        ASSERT_EQ(questions.size(), 2) << r.err.toStdString();
        EXPECT_EQ(questions[1], QStringLiteral("MSG\tzh\tyesno\t是否清空先前解码及井深数据"));
        // The new file holds the pressure, gamma and depth sections of a new job, as start-up writes them.
        const QByteArray made = testsupport::readAll(DataFile("new.dat"));
        EXPECT_EQ(made.size(), kNewJobFileSize) << clear;
        EXPECT_EQ(made, testsupport::readAll(DataFile("job.dat"))) << clear;
        EXPECT_EQ(QFileInfo(Path("root/com_dat/DeCode.dat")).size(), clear ? 0 : 96);
        EXPECT_EQ(QFileInfo(Path("root/com_dat/Depth.dat")).size(), clear ? 0 : 28);
        // Quitting registers the new job.
        EXPECT_EQ(Setting("DatFilePathName"), DataFile("new.dat"));
    }
}

TEST_F(JobFileScript, OpenShowsTheJobFilesSystemSettings)
{
    const auto made = testsupport::runProgram(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(HXMWD_SOURCE_DIR "/tests/store/fixtures/make_jobfile.py"), DataFile("fixture.dat")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QByteArray fixture = testsupport::readAll(DataFile("fixture.dat"));
    const auto r = Run(QStringLiteral("command 57601\n"
                                      "command 32881\n"
                                      "waitfor Systemset\n"
                                      "dump Systemset 1083\n"
                                      "dump Systemset 1089\n"
                                      "close Systemset\n"
                                      "quit\n"),
                       DataFile("job.dat") + QLatin1Char(',') + DataFile("fixture.dat"), QStringLiteral("no"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Lines(r.out, "DUMP"), (QStringList{QStringLiteral("DUMP\t1500"), QStringLiteral("DUMP\t3.75")}))
        << r.out.toStdString();
    EXPECT_EQ(Setting("DatFilePathName"), DataFile("fixture.dat"));
    // Opening reads; it writes nothing into the job file.
    EXPECT_EQ(testsupport::readAll(DataFile("fixture.dat")), fixture);
}

TEST_F(JobFileScript, QuittingWritesTheSettingsAndChineseWhileChineseAsksNothing)
{
    const auto r = Run(QStringLiteral("command 32995\nquit\n"), DataFile("job.dat"), QStringLiteral("no"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Lines(r.err, "MSG").size(), 1) << r.err.toStdString(); // start-up's clearing question only
    EXPECT_EQ(Setting("DatFilePathName"), DataFile("job.dat"));
    EXPECT_EQ(Setting("DocumentPath"), Path("root/Data/"));
    EXPECT_EQ(Setting("LastLang"), QStringLiteral("0"));
    const QDate today = QDate::currentDate();
    EXPECT_EQ(Setting("LastWorkTime"), QStringLiteral("%1/%2/%3")
                                           .arg(today.year())
                                           .arg(today.month(), 2, 10, QLatin1Char('0'))
                                           .arg(today.day(), 2, 10, QLatin1Char('0')));
}

// The restarted program inherits the output files of a shell that starts the first.
TEST_F(JobFileScript, EnglishRestartsTheProgramInEnglishOnTheSameJob)
{
    ASSERT_TRUE(testsupport::writeAll(Path("script.txt"), QByteArray("command 32996\n"
                                                                      "dump CMainFrame 57600\n"
                                                                      "quit\n")));
    const QString out = Path("out.txt");
    const QString err = Path("err.txt");
    // First run: clearing question yes (nothing to clear), then the language question.
    // The restart: the continue question yes; English is already set.
    const auto r = testsupport::runProgram(
        QStringLiteral("/bin/sh"),
        QStringList{QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" >>'%1' 2>>'%2'").arg(out, err),
                    QStringLiteral(HXMWD_APP_PATH)} +
            Args(),
        Env(DataFile("job.dat"), QStringLiteral("yes,yes")), {}, 120000);
    ASSERT_EQ(r.exitCode, 0) << testsupport::readAll(err).toStdString();
    const QByteArray job = testsupport::readAll(DataFile("job.dat"));
    ASSERT_EQ(job.size(), kNewJobFileSize);

    // The new process: its English menu text shows, then it quits and lets the lock go.
    QElapsedTimer since;
    since.start();
    while (!testsupport::readAll(out).contains("DUMP\tNew dat data file") && since.elapsed() < 60000)
        QThread::msleep(100);
    ASSERT_TRUE(testsupport::readAll(out).contains("DUMP\tNew dat data file"))
        << testsupport::readAll(out).toStdString() << testsupport::readAll(err).toStdString();
    QLockFile lock(Path("runtime/hxmwd.lock"));
    ASSERT_TRUE(lock.tryLock(60000));
    lock.unlock();

    const QByteArray messages = testsupport::readAll(err);
    const QStringList asked = Lines(messages, "MSG");
    ASSERT_EQ(asked.size(), 3) << messages.toStdString();
    EXPECT_EQ(asked[1], QStringLiteral("MSG\tzh\townbox\t是否将语言切换到英文？程序将进行重启以生效"));
    EXPECT_TRUE(asked[2].startsWith(QStringLiteral("MSG\ten\tokcancel\tWhether to continue the "))) << asked[2].toStdString();
    EXPECT_EQ(Setting("LastLang"), QStringLiteral("1"));
    EXPECT_EQ(Setting("DatFilePathName"), DataFile("job.dat"));
    EXPECT_EQ(testsupport::readAll(DataFile("job.dat")), job);
}
