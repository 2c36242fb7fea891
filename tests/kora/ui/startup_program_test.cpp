// The program's start-up driven headless: the job-file choice through the
// file-dialog and answer hooks, the single-instance lock and the settings
// written at close.
#include "kora/startup.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <sys/resource.h>

namespace {

class StartupProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid() && m_runtime.isValid() && m_root.isValid());
    }

    testsupport::ProcessResult Run(const QString& fileDialog, const QString& answers,
                                   const QStringList& extraArgs = {})
    {
        return testsupport::runProgram(QStringLiteral(HXMWD_APP_PATH), Args(extraArgs),
                                       Env(fileDialog, answers));
    }
    QStringList Env(const QString& fileDialog, const QString& answers) const
    {
        QStringList env{QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("HXMWD_MESSAGES=stderr"),
                        QStringLiteral("XDG_CONFIG_HOME=") + m_config.path(),
                        QStringLiteral("XDG_RUNTIME_DIR=") + m_runtime.path(),
                        QStringLiteral("HXMWD_ANSWERS=") + answers};
        if (!fileDialog.isNull())
            env << QStringLiteral("HXMWD_FILE_DIALOG=") + fileDialog;
        return env;
    }
    QStringList Args(const QStringList& extraArgs) const
    {
        return QStringList{QStringLiteral("--root"), m_root.path(), QStringLiteral("--quit-after-start")} +
               extraArgs;
    }
    // Registers `path` as the last job, as a later run finds it.
    void Register(const QString& path)
    {
        QSettings s(SettingsFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("DatFilePathName"), path);
        s.setValue(QStringLiteral("LastWorkTime"), QStringLiteral("2011/10/12"));
        s.setValue(QStringLiteral("LastLang"), QStringLiteral("1"));
    }
    // A job file with distinct values in every section, from its layout tables.
    QByteArray ScriptJobFile(const QString& path)
    {
        const auto made = testsupport::runProgram(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(HXMWD_SOURCE_DIR "/tests/store/fixtures/make_jobfile.py"), path});
        EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
        return testsupport::readAll(path);
    }
    QString SettingsFile() const { return m_config.filePath(QStringLiteral("my Application2/Settings.ini")); }
    QString Setting(const char* name) const
    {
        return QSettings(SettingsFile(), QSettings::IniFormat).value(QLatin1String(name)).toString();
    }
    QString DataFile(const char* name) const { return m_root.path() + QStringLiteral("/Data/") + QLatin1String(name); }
    static QStringList Messages(const testsupport::ProcessResult& r)
    {
        QStringList lines;
        for (const QByteArray& line : r.err.split('\n'))
            if (line.startsWith("MSG\t"))
                lines << QString::fromUtf8(line);
        return lines;
    }

    QTemporaryDir m_config;
    QTemporaryDir m_runtime;
    QTemporaryDir m_root;
};

// Job file as start-up leaves a new one: pressure, gamma and depth sections written.
constexpr qint64 kNewJobFileSize = 0x3C00 + 44;

} // namespace

TEST_F(StartupProgram, FirstRunThenContinueThenNewFileThenCancel)
{
    // First run: Chinese, the dialog answered with a name without suffix, data cleared.
    auto r = Run(DataFile("job1"), QStringLiteral("yes"));
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(Messages(r), QStringList{QStringLiteral("MSG\tzh\tyesno\t是否清空先前解码及井深数据")});
    EXPECT_EQ(QFileInfo(DataFile("job1.dat")).size(), kNewJobFileSize);
    EXPECT_EQ(Setting("DatFilePathName"), DataFile("job1.dat"));
    EXPECT_EQ(Setting("DocumentPath"), m_root.path() + QStringLiteral("/Data/"));
    EXPECT_EQ(Setting("LastWorkTime"), FormatLastWorkTime(QDate::currentDate()));
    EXPECT_EQ(Setting("LastLang"), QStringLiteral("0"));
    EXPECT_EQ(Setting("IniFilePathName"), QString());

    // Continue the last job: the file stays as it is.
    const QByteArray job1 = testsupport::readAll(DataFile("job1.dat"));
    r = Run(QString(), QStringLiteral("yes"));
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(Messages(r), QStringList{QStringLiteral("MSG\tzh\tokcancel\t是否继续%1的工作")
                                           .arg(FormatLastWorkTime(QDate::currentDate()))});
    EXPECT_EQ(testsupport::readAll(DataFile("job1.dat")), job1);

    // Decline, choose a new file, keep the earlier data; English from the settings.
    QSettings(SettingsFile(), QSettings::IniFormat).setValue(QStringLiteral("LastLang"), QStringLiteral("1"));
    r = Run(DataFile("job2.dat"), QStringLiteral("no,no"));
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    ASSERT_EQ(Messages(r).size(), 2);
    EXPECT_TRUE(Messages(r)[0].startsWith(QStringLiteral("MSG\ten\tokcancel\tWhether to continue the ")));
    EXPECT_TRUE(Messages(r)[1].startsWith(QStringLiteral("MSG\ten\tyesno\tDo you want to  clear")));
    EXPECT_EQ(QFileInfo(DataFile("job2.dat")).size(), kNewJobFileSize);
    EXPECT_EQ(Setting("DatFilePathName"), DataFile("job2.dat"));
    EXPECT_EQ(Setting("LastLang"), QStringLiteral("1"));

    // Decline and cancel the dialog: the program ends, nothing is written.
    r = Run(QStringLiteral("cancel"), QStringLiteral("no"));
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(Messages(r).size(), 1);
    EXPECT_EQ(Setting("DatFilePathName"), DataFile("job2.dat"));
}

TEST_F(StartupProgram, ClearingAnswerDecidesWhetherTheEarlierDataStay)
{
    const QString log = m_root.path() + QStringLiteral("/com_dat/DeCode.dat");
    ASSERT_TRUE(QDir().mkpath(m_root.path() + QStringLiteral("/com_dat")));
    ASSERT_TRUE(testsupport::writeAll(log, QByteArray(96 * 2, 'x')));
    // Keep: the first run's clearing question answered no.
    auto r = Run(DataFile("keep.dat"), QStringLiteral("no"));
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(QFileInfo(log).size(), 96 * 2);
    // Both databases are there once the program has started.
    EXPECT_TRUE(QFile::exists(m_root.path() + QStringLiteral("/Message.db")));
    EXPECT_TRUE(QFile::exists(m_root.path() + QStringLiteral("/com_dat/GammaDecodeData.db")));
    // Clear: decline to continue, choose a new file, answer yes.
    r = Run(DataFile("clear.dat"), QStringLiteral("no,yes"));
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(QFileInfo(log).size(), 0);
}

TEST_F(StartupProgram, RegisteredFileGoneOpensTheDialogWithoutAsking)
{
    ASSERT_EQ(Run(DataFile("a.dat"), QStringLiteral("no")).exitCode, 0);
    ASSERT_TRUE(QFile::remove(DataFile("a.dat")));
    const auto r = Run(DataFile("b.dat"), QStringLiteral("no"));
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    ASSERT_EQ(Messages(r).size(), 1); // only the clearing question
    EXPECT_TRUE(Messages(r)[0].contains(QStringLiteral("yesno")));
    EXPECT_EQ(Setting("DatFilePathName"), DataFile("b.dat"));
}

TEST_F(StartupProgram, FileThatCannotBeCreatedIsOfferedAgain)
{
    const auto r = Run(m_root.path() + QStringLiteral("/missing/x.dat,") + DataFile("y.dat"), QStringLiteral("no"),
                       {QStringLiteral("--lang"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    ASSERT_EQ(Messages(r).size(), 2);
    EXPECT_TRUE(Messages(r)[0].startsWith(QStringLiteral("MSG\ten\terror\tCan not create the data file ")));
    EXPECT_EQ(Setting("DatFilePathName"), DataFile("y.dat"));
}

TEST_F(StartupProgram, SecondInstanceIsRefusedBeforeAnyChoice)
{
    QLockFile running(m_runtime.filePath(QStringLiteral("hxmwd.lock")));
    ASSERT_TRUE(running.tryLock(0));
    auto r = Run(DataFile("job.dat"), QStringLiteral("yes"));
    EXPECT_EQ(Messages(r), QStringList{QStringLiteral("MSG\tzh\tinfo\t已经有一个程序在运行！")});
    EXPECT_FALSE(QFile::exists(DataFile("job.dat")));
    EXPECT_FALSE(QFile::exists(SettingsFile()) && !Setting("DatFilePathName").isEmpty());

    running.unlock();
    r = Run(DataFile("job.dat"), QStringLiteral("yes"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(QFile::exists(DataFile("job.dat")));
}

TEST_F(StartupProgram, RestartedProcessWaitsForTheClosingOne)
{
    QLockFile closing(m_runtime.filePath(QStringLiteral("hxmwd.lock")));
    ASSERT_TRUE(closing.tryLock(0));
    QProcess restarted;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HXMWD_MESSAGES"), QStringLiteral("stderr"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.insert(QStringLiteral("HXMWD_FILE_DIALOG"), DataFile("job.dat"));
    env.insert(QStringLiteral("HXMWD_RESTARTED"), QStringLiteral("1"));
    restarted.setProcessEnvironment(env);
    restarted.start(QStringLiteral(HXMWD_APP_PATH),
                    {QStringLiteral("--root"), m_root.path(), QStringLiteral("--quit-after-start")});
    ASSERT_TRUE(restarted.waitForStarted());
    // Let the new process reach the lock while the old one still holds it.
    QThread::msleep(500);
    closing.unlock();
    ASSERT_TRUE(restarted.waitForFinished(60000));
    EXPECT_EQ(restarted.exitCode(), 0);
    EXPECT_FALSE(restarted.readAllStandardError().contains("MSG\tzh\tinfo"));
    EXPECT_TRUE(QFile::exists(DataFile("job.dat")));
}

TEST_F(StartupProgram, ARefusedDepthSectionLeavesEveryByteOfTheJobFile)
{
    ASSERT_TRUE(QDir().mkpath(m_root.path() + QStringLiteral("/Data")));
    QByteArray job = ScriptJobFile(DataFile("job.dat"));
    ASSERT_FALSE(job.isEmpty());
    const std::int32_t method = 3; // drawworks calibration method: 1 or 2
    std::memcpy(job.data() + 0x3C00 + 40, &method, sizeof method);
    ASSERT_TRUE(testsupport::writeAll(DataFile("job.dat"), job));
    Register(DataFile("job.dat"));
    const auto r = Run(QString(), QStringLiteral("yes"));
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QStringList messages = Messages(r);
    ASSERT_EQ(messages.size(), 2) << r.err.constData();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("MSG\ten\tokcancel\t")));
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("MSG\ten\terror\t")) &&
                messages[1].contains(QStringLiteral("0x3C00")));
    const QByteArray after = testsupport::readAll(DataFile("job.dat"));
    EXPECT_EQ(after.size(), job.size());
    EXPECT_TRUE(after == job);
}

TEST_F(StartupProgram, ARegisteredFileThatIsNotAJobFileIsNotWrittenTo)
{
    ASSERT_TRUE(QDir().mkpath(m_root.path() + QStringLiteral("/Data")));
    const QByteArray note("This is a note, not a job file.\r\n");
    ASSERT_TRUE(testsupport::writeAll(DataFile("note.dat"), note));
    Register(DataFile("note.dat"));
    // Cancelled: the program ends and the file stays as it is.
    auto r = Run(QStringLiteral("cancel"), QStringLiteral("yes"));
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    ASSERT_EQ(Messages(r).size(), 1) << r.err.constData();
    EXPECT_TRUE(Messages(r)[0].startsWith(QStringLiteral("MSG\ten\terror\tThe data file ")));
    EXPECT_TRUE(Messages(r)[0].contains(QStringLiteral("it is not a job data file")));
    EXPECT_EQ(testsupport::readAll(DataFile("note.dat")), note);
    EXPECT_EQ(Setting("DatFilePathName"), DataFile("note.dat"));

    // Another file chosen: it becomes the job.
    r = Run(DataFile("job.dat"), QStringLiteral("no"));
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    ASSERT_EQ(Messages(r).size(), 2) << r.err.constData();
    EXPECT_TRUE(Messages(r)[1].startsWith(QStringLiteral("MSG\ten\tyesno\t")));
    EXPECT_EQ(testsupport::readAll(DataFile("note.dat")), note);
    EXPECT_EQ(Setting("DatFilePathName"), DataFile("job.dat"));
    EXPECT_EQ(QFileInfo(DataFile("job.dat")).size(), kNewJobFileSize);
}

TEST_F(StartupProgram, AFullDiskRegistersNoJobFileAndSpeaksTheChosenLanguage)
{
    // The file-size limit stands in for a full disk: every write past 4 KiB fails.
    QProcess p;
    p.setChildProcessModifier([] {
        ::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of ending the process
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& e : Env(DataFile("job.dat"), QStringLiteral("yes")))
        env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(HXMWD_APP_PATH), Args({QStringLiteral("--lang"), QStringLiteral("1")}));
    ASSERT_TRUE(p.waitForFinished(60000));
    testsupport::ProcessResult r;
    r.exitCode = p.exitCode();
    r.err = p.readAllStandardError();
    // The dialog is offered again after the failure; cancelled, the program ends.
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    const QStringList messages = Messages(r);
    EXPECT_TRUE(messages.contains(
        QStringLiteral("MSG\ten\terror\tCan not write the data file %1, please choose another!")
            .arg(DataFile("job.dat"))))
        << r.err.constData();
    for (const QString& m : messages) {
        EXPECT_TRUE(m.startsWith(QStringLiteral("MSG\ten\t"))) << m.toStdString();
        EXPECT_FALSE(m.contains(QStringLiteral("Do not found"))) << m.toStdString();
        EXPECT_FALSE(m.contains(QStringLiteral("写"))) << m.toStdString();
    }
    EXPECT_FALSE(QFile::exists(DataFile("job.dat")));
    EXPECT_EQ(Setting("DatFilePathName"), QString());
}
