// The program's start-up driven headless: the job-file choice through the
// file-dialog and answer hooks, the single-instance lock and the settings
// written at close.
#include "base/dataroot.h"
#include "kora/startup.h"
#include "nodisplay.h"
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
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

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
    // As Run, with `child` called in the child process just before the program starts.
    testsupport::ProcessResult RunWith(const std::function<void()>& child, const QString& fileDialog,
                                       const QString& answers, const QStringList& extraArgs = {})
    {
        return testsupport::runProgram(QStringLiteral(HXMWD_APP_PATH), Args(extraArgs), Env(fileDialog, answers),
                                       {}, 60000, child);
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
    // A root given at start keeps its settings and its instance lock.
    QString SettingsFile() const { return m_root.filePath(QStringLiteral("settings/my Application2/Settings.ini")); }
    QString LockFile() const { return m_root.filePath(QStringLiteral("hxmwd.lock")); }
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

// In a child process: writes past `bytes` fail with EFBIG as on a full disk,
// instead of the signal ending the process.
template <rlim_t bytes> void FileSizeLimit()
{
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Job file as start-up leaves a new one: pressure, gamma and depth sections written.
constexpr qint64 kNewJobFileSize = 0x3C00 + 44;
// A start without a display that ends without a job file.
constexpr int kNoJobFileStatus = 2;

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

    // Decline and cancel the dialog: the program ends without a display, says so and fails; nothing is
    // written.
    r = Run(QStringLiteral("cancel"), QStringLiteral("no"));
    EXPECT_EQ(r.exitCode, kNoJobFileStatus) << r.err.constData();
    EXPECT_TRUE(r.err.contains("hxmwd: not started: ")) << r.err.constData();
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
    // The missing job named, then the clearing question: no continue question.
    ASSERT_EQ(Messages(r).size(), 2);
    EXPECT_EQ(Messages(r)[0], QStringLiteral("MSG\tzh\terror\t找不到上次的数据文件%1，请重新选择数据文件！")
                                  .arg(DataFile("a.dat")));
    EXPECT_TRUE(Messages(r)[1].contains(QStringLiteral("yesno")));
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

// Without the instance lock the start is refused before any choice, and says
// why: another instance holds the lock, or the lock file cannot be made (a full
// disk, a folder the program may not write in). Nothing is written.
TEST_F(StartupProgram, AStartWithoutTheInstanceLockIsRefusedAndSaysWhy)
{
    ASSERT_TRUE(DataRoot(m_root.path()).EnsureFolders());
    const QString lock = QDir::toNativeSeparators(LockFile());
    const QString full = QStringLiteral("无法创建锁文件%1：磁盘已满或该文件夹无法写入，程序不能启动！").arg(lock);
    const struct {
        const char* what;
        bool held;     // the lock is held by another process
        bool readOnly; // the root may not be written
        std::function<void()> child;
        QStringList args;
        QString message;
    } cases[] = {
        {"another instance", true, false, [] {}, {}, QStringLiteral("MSG\tzh\tinfo\t已经有一个程序在运行！")},
        {"another instance, English", true, false, [] {}, {QStringLiteral("--lang"), QStringLiteral("1")},
         QStringLiteral("MSG\ten\tinfo\tAlready have a program running!")},
        {"full disk", false, false, FileSizeLimit<0>, {}, QStringLiteral("MSG\tzh\terror\t") + full},
        {"full disk, English", false, false, FileSizeLimit<0>, {QStringLiteral("--lang"), QStringLiteral("1")},
         QStringLiteral("MSG\ten\terror\tCan not make the lock file %1: the disk is full or its folder can not "
                        "be written; the program can not start!")
             .arg(lock)},
        {"read-only root", false, true, testsupport::withoutFileModeOverride, {},
         QStringLiteral("MSG\tzh\terror\t无法创建锁文件%1：没有在该文件夹中写文件的权限，程序不能启动！").arg(lock)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QLockFile running(LockFile());
        if (c.held) {
            ASSERT_TRUE(running.tryLock(0));
        }
        const QFileDevice::Permissions permissions = QFile::permissions(m_root.path());
        if (c.readOnly) {
            ASSERT_TRUE(QFile::setPermissions(m_root.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        const auto r = RunWith(c.child, DataFile("job.dat"), QStringLiteral("yes"), c.args);
        QFile::setPermissions(m_root.path(), permissions);
        EXPECT_EQ(r.exitCode, 1) << r.err.constData();
        EXPECT_EQ(Messages(r), QStringList{c.message}) << r.err.constData();
        EXPECT_FALSE(QFile::exists(DataFile("job.dat")));
        EXPECT_FALSE(QFile::exists(SettingsFile()) && !Setting("DatFilePathName").isEmpty());
        EXPECT_EQ(QFile::exists(LockFile()), c.held);
    }
    // None of them leaves anything in the way of the next start.
    const auto r = Run(DataFile("job.dat"), QStringLiteral("yes"));
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(QFile::exists(DataFile("job.dat")));
}

TEST_F(StartupProgram, RestartedProcessWaitsForTheClosingOne)
{
    QLockFile closing(LockFile());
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
    EXPECT_EQ(r.exitCode, kNoJobFileStatus) << r.err.constData();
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
    const auto r = RunWith(FileSizeLimit<4096>, DataFile("job.dat"), QStringLiteral("yes"),
                           {QStringLiteral("--lang"), QStringLiteral("1")});
    // The dialog is offered again after the failure; cancelled, the program ends.
    EXPECT_EQ(r.exitCode, kNoJobFileStatus) << r.err.constData();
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

// A chosen file that already holds something is never emptied unasked: the
// question says what it holds; declined, the dialog comes again.
TEST_F(StartupProgram, AnExistingFileChosenIsTakenOrEmptiedOnlyWhenTheEngineerSaysSo)
{
    ASSERT_TRUE(QDir().mkpath(m_root.path() + QStringLiteral("/Data")));
    const QByteArray job = ScriptJobFile(DataFile("old.dat"));
    ASSERT_FALSE(job.isEmpty());
    const QByteArray note("This is a note, not a job file.\r\n");
    struct Case {
        const char* name;
        const char* file;      // chosen in the dialog after the continue question is declined
        const char* answers;   // past the list each question gets its default
        const char* questions; // the start of each message's text, in order, separated by '|'
        bool emptied;
        bool registered;
    };
    const Case cases[] = {
        {"job taken as it is", "old.dat", "no", "Whether to continue the |The file |Do you want to  clear", false, true},
        {"job kept, dialog again", "old.dat", "no,no,no",
         "Whether to continue the |The file |Empty the file ", false, false},
        {"job emptied on yes", "old.dat", "no,no,yes,no",
         "Whether to continue the |The file |Empty the file |Do you want to  clear", true, true},
        {"not a job file: kept", "note.dat", "no", "Whether to continue the |The file ", false, false},
        {"not a job file: emptied on yes", "note.dat", "no,yes,no",
         "Whether to continue the |The file |Do you want to  clear", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::writeAll(DataFile("old.dat"), job));
        ASSERT_TRUE(testsupport::writeAll(DataFile("note.dat"), note));
        ASSERT_TRUE(QFile::exists(DataFile("current.dat")) ||
                    testsupport::writeAll(DataFile("current.dat"), job));
        Register(DataFile("current.dat"));
        const QByteArray before = testsupport::readAll(DataFile(c.file));
        const auto r = Run(DataFile(c.file), QLatin1String(c.answers));
        // A file not taken leaves no job: the dialog's list is at its end.
        ASSERT_EQ(r.exitCode, c.registered ? 0 : kNoJobFileStatus) << r.err.constData();
        const QStringList messages = Messages(r);
        const QStringList expected = QString::fromLatin1(c.questions).split(QLatin1Char('|'));
        ASSERT_EQ(messages.size(), expected.size()) << r.err.constData();
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(messages[i].section(QLatin1Char('\t'), 3).startsWith(expected[i])) << messages[i].toStdString();
        // The question about the file names it, its size and what it is.
        EXPECT_TRUE(messages[1].contains(DataFile(c.file)) && messages[1].contains(QString::number(before.size())))
            << messages[1].toStdString();
        EXPECT_EQ(messages[1].contains(QStringLiteral("holds a job")), before == job) << messages[1].toStdString();
        const QByteArray after = testsupport::readAll(DataFile(c.file));
        if (c.emptied)
            EXPECT_EQ(after.size(), kNewJobFileSize);
        else
            EXPECT_EQ(after, before);
        EXPECT_EQ(Setting("DatFilePathName"), c.registered ? DataFile(c.file) : DataFile("current.dat"));
    }
}

// What start-up cannot use it says, in the chosen language, before the dialog.
TEST_F(StartupProgram, AFolderPipeOrUnreadableSettingsAreNamedBeforeTheDialog)
{
    ASSERT_TRUE(QDir().mkpath(m_root.path() + QStringLiteral("/Data/folder.dat")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(DataFile("pipe.dat")).constData(), 0600), 0);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* en; // the start of the first message's text
        const char* zh;
    };
    const Case cases[] = {
        {"folder", [&] { Register(DataFile("folder.dat")); }, "The data file ", "数据文件"},
        {"pipe", [&] { Register(DataFile("pipe.dat")); }, "The data file ", "数据文件"},
        {"binary settings",
         [&] {
             QByteArray bytes;
             for (int i = 0; i < 512; ++i)
                 bytes.append(static_cast<char>(i * 37));
             ASSERT_TRUE(testsupport::writeAll(SettingsFile(), bytes));
         },
         "The settings file ", "设置文件"},
    };
    for (const Case& c : cases) {
        for (const char* language : {"1", "0"}) {
            SCOPED_TRACE(std::string(c.name) + " " + language);
            QFile::remove(SettingsFile());
            c.arrange();
            const auto r = Run(QStringLiteral("cancel"), QString(), {QStringLiteral("--lang"), QLatin1String(language)});
            EXPECT_EQ(r.exitCode, kNoJobFileStatus) << r.err.constData();
            const QStringList messages = Messages(r);
            ASSERT_EQ(messages.size(), 1) << r.err.constData();
            const bool english = QLatin1String(language) == QLatin1String("1");
            EXPECT_TRUE(messages[0].startsWith(QStringLiteral("MSG\t") + (english ? QStringLiteral("en\terror\t") + QLatin1String(c.en)
                                                                                : QStringLiteral("zh\terror\t") + QString::fromUtf8(c.zh))))
                << messages[0].toStdString();
        }
    }
}

// Settings that cannot be written at close are not lost without a word.
TEST_F(StartupProgram, SettingsThatCannotBeSavedAtCloseAreReported)
{
    // A file where the settings folder would be: nothing can be written there.
    ASSERT_TRUE(testsupport::writeAll(m_root.filePath(QStringLiteral("settings")), "x"));
    const auto r = Run(DataFile("job.dat"), QStringLiteral("no"), {QStringLiteral("--lang"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QStringList messages = Messages(r);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("MSG\ten\terror\tThe settings could not be saved to ")))
        << r.err.constData();
    EXPECT_EQ(messages.filter(QStringLiteral("could not be saved")).size(), 1) << r.err.constData();

    // The same through the main window's own closing.
    testsupport::ProgramRun run;
    ASSERT_TRUE(run.isValid());
    ASSERT_TRUE(QDir().mkpath(run.path("root")));
    ASSERT_TRUE(testsupport::writeAll(run.path("root/settings"), "x"));
    const auto closed = run.runScript(QStringLiteral("quit\n"),
                                      {QStringLiteral("HXMWD_FILE_DIALOG=") + run.path("root/Data/job.dat"),
                                       QStringLiteral("HXMWD_ANSWERS=no")},
                                      QStringLiteral("0"));
    ASSERT_EQ(closed.exitCode, 0) << closed.err.constData();
    const QStringList atClose = Messages(closed).filter(QStringLiteral("设置无法保存到"));
    ASSERT_EQ(atClose.size(), 1) << closed.err.constData();
    EXPECT_TRUE(atClose[0].startsWith(QStringLiteral("MSG\tzh\terror\t"))) << closed.err.constData();
}

using NoDisplayRun = nodisplay::RunningProgram;

TEST(NoDisplay, TwoStartsReachTheWindowAndEndWithZeroOnSigterm)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString root = home.filePath(QStringLiteral("root"));
    const QString job = root + QStringLiteral("/Data/job.dat");
    {
        NoDisplayRun first(root, home.path());
        EXPECT_EQ(first.JobFile(), job) << first.Err().constData();
        EXPECT_EQ(first.Terminate(), 0) << first.Err().constData();
        EXPECT_TRUE(first.Err().contains("no display")) << first.Err().constData();
        // Qt's offscreen platform says nothing of its size hints.
        EXPECT_FALSE(first.Err().contains("propagateSizeHints")) << first.Err().constData();
    }
    EXPECT_EQ(QFileInfo(job).size(), kNewJobFileSize);
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/settings/my Application2/Settings.ini")));
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("config/my Application2/Settings.ini"))));
    const QByteArray made = testsupport::readAll(job);
    {
        NoDisplayRun second(root, home.path());
        EXPECT_EQ(second.JobFile(), job) << second.Err().constData();
        EXPECT_EQ(second.Terminate(), 0) << second.Err().constData();
        // The continue question on stderr, answered by its default: the job goes on.
        EXPECT_TRUE(second.Err().contains(QStringLiteral("MSG\tzh\tokcancel\t是否继续").toUtf8()))
            << second.Err().constData();
    }
    EXPECT_EQ(testsupport::readAll(job), made);
}

TEST(NoDisplay, RunsOnDifferentRootsAtOnceKeepTheirOwnJobs)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString root1 = home.filePath(QStringLiteral("r1"));
    const QString root2 = home.filePath(QStringLiteral("r2"));
    NoDisplayRun one(root1, home.path());
    ASSERT_EQ(one.JobFile(), root1 + QStringLiteral("/Data/job.dat")) << one.Err().constData();
    NoDisplayRun two(root2, home.path());
    // A first start on its own root: no question about the other root's job.
    EXPECT_EQ(two.JobFile(), root2 + QStringLiteral("/Data/job.dat")) << two.Err().constData();
    EXPECT_EQ(two.Terminate(), 0) << two.Err().constData();
    EXPECT_EQ(one.Terminate(), 0) << one.Err().constData();
    for (const QByteArray& err : {one.Err(), two.Err()}) {
        EXPECT_FALSE(err.contains("okcancel")) << err.constData();
        EXPECT_FALSE(err.contains("已经有一个程序在运行")) << err.constData();
    }
}

// Without a display, a start that ends without a job file says why and fails;
// the same line in either language.
TEST(NoDisplay, AStartThatEndsWithoutAJobFileSaysWhyAndFails)
{
    const struct {
        const char* name;
        const char* jobDat; // Data/job.dat before the start; nullptr: none (a fresh root)
        const char* dialog; // HXMWD_FILE_DIALOG; nullptr: unset
        const char* language;
        const char* line; // %1: Data/job.dat
    } cases[] = {
        {"job.dat not a job file, not emptied", "This is a note, not a job file.\n", nullptr, "1",
         "hxmwd: not started: %1 was not taken as the data file and no other was chosen\n"},
        {"job.dat not a job file, not emptied", "This is a note, not a job file.\n", nullptr, "0",
         "hxmwd: 程序未启动：%1未被采用，也没有选择其他数据文件\n"},
        {"dialog cancelled on a fresh root", nullptr, "cancel", "1",
         "hxmwd: not started: the data file dialog was cancelled, no data file was chosen\n"},
        {"dialog cancelled on a fresh root", nullptr, "cancel", "0",
         "hxmwd: 程序未启动：数据文件对话框已取消，没有选择数据文件\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", --lang " + c.language);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString root = home.filePath(QStringLiteral("root"));
        const QString job = root + QStringLiteral("/Data/job.dat");
        if (c.jobDat) {
            ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Data")) &&
                        testsupport::writeAll(job, c.jobDat));
        }
        QStringList env;
        if (c.dialog)
            env << QStringLiteral("HXMWD_FILE_DIALOG=") + QLatin1String(c.dialog);
        const auto r =
            nodisplay::Run(root, home.path(), {QStringLiteral("--lang"), QLatin1String(c.language)}, env);
        EXPECT_EQ(r.exitCode, 2) << r.err.constData();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.line).arg(job).toUtf8())) << r.err.constData();
        EXPECT_FALSE(r.err.contains("hxmwd: job file")) << r.err.constData();
        if (c.jobDat) {
            EXPECT_EQ(testsupport::readAll(job), QByteArray(c.jobDat));
        }
    }
}

// A language given at start speaks every start message, the settings' warning
// about the real-time key too.
TEST_F(StartupProgram, EveryStartMessageSpeaksTheLanguageGivenAtStart)
{
    for (const char* language : {"1", "0"}) {
        SCOPED_TRACE(language);
        QFile::remove(DataFile("job.dat"));
        Register(DataFile("gone.dat"));
        QSettings s(SettingsFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("LastLang"), QLatin1String(language) == QLatin1String("1") ? "0" : "1");
        s.setValue(QStringLiteral("RealTimeKey"), QStringLiteral("short"));
        s.sync();
        const auto r = Run(DataFile("job.dat"), QStringLiteral("no"),
                           {QStringLiteral("--lang"), QLatin1String(language)});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QStringList messages = Messages(r);
        // The key's warning, the missing job, the clearing question.
        ASSERT_EQ(messages.size(), 3) << r.err.constData();
        EXPECT_TRUE(messages[0].contains(QStringLiteral("RealTimeKey"))) << r.err.constData();
        for (const QString& m : messages)
            EXPECT_TRUE(m.startsWith(QStringLiteral("MSG\t") + (QLatin1String(language) == QLatin1String("1")
                                                                    ? QStringLiteral("en\t")
                                                                    : QStringLiteral("zh\t"))))
                << m.toStdString();
    }
}
