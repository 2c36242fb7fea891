// The program driven by UI scripts with scripted file dialogs and answers:
// new and open job files, the settings written at quit, the language switch
// that restarts the program on the same job, files that are no regular files,
// the file-size limit, and kills while a new job clears the old job's data.
#include "testsupport.h"

#include "store/gammadatabase.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QDateTime>
#include <QProcess>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
        return QSettings(Path("root/settings/my Application2/Settings.ini"), QSettings::IniFormat)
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
        QFile::remove(Path("root/settings/my Application2/Settings.ini"));
        QFile::remove(DataFile("job.dat"));
        SeedHistory();
        QFile::remove(DataFile("new.dat"));
        const auto r = Run(QStringLiteral("command 57600\nquit\n"), DataFile("job.dat") + QLatin1Char(',') + DataFile("new"),
                           clear ? QStringLiteral("no,yes") : QStringLiteral("no,no"));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList questions = Lines(r.err, "MSG\tzh\tyesno");
        ASSERT_EQ(questions.size(), 2) << r.err.toStdString();
        // At start the stores hold records: the clearing question's default is No.
        EXPECT_EQ(questions[0], QStringLiteral("MSG\tzh\tyesno-default-no\t是否清空先前解码及井深数据"));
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
    QLockFile lock(Path("root/hxmwd.lock"));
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

// A FIFO or a socket chosen where a job file (or a wave file) is expected is
// refused at once with a message; it never blocks the program or becomes the job.
TEST_F(JobFileScript, FifosAndSocketsAreRefusedNotOpened)
{
    const QString fifo = DataFile("fifo.dat");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString wave = DataFile("fifo.mft");
    ASSERT_EQ(::mkfifo(QFile::encodeName(wave).constData(), 0600), 0);
    const QString socket = DataFile("socket.dat"); // the file dialog shows it as a file
    ASSERT_TRUE(testsupport::makeSocket(socket));
    const struct {
        const char* name;
        const char* command;
        QString chosen;
        const char* message;
    } cases[] = {
        {"open a FIFO", "57601", fifo, "不是普通文件！"},
        {"open a socket", "57601", socket, "不是普通文件！"},
        {"new onto a FIFO", "57600", fifo, "不是普通文件！"},
        {"replay a FIFO", "32913", wave, "不是普通文件！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = Run(QStringLiteral("command %1\nquit\n").arg(QLatin1String(c.command)),
                           DataFile("job.dat") + QLatin1Char(',') + c.chosen, QStringLiteral("no"));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_EQ(Setting("DatFilePathName"), DataFile("job.dat"));
        QFile::remove(Path("config/my Application2/Settings.ini"));
    }
}

// A job file that may not be written: a section save says so, naming the file,
// in the program's language, and never that the file cannot be found; the file
// keeps every byte. Root runs without the override of file modes.
TEST_F(JobFileScript, ASectionSaveIntoAReadOnlyJobFileSaysItCannotBeWritten)
{
    const auto first = Run(QStringLiteral("quit\n"), DataFile("job.dat"), QStringLiteral("no"));
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    ASSERT_TRUE(QFile::setPermissions(DataFile("job.dat"), QFileDevice::ReadOwner | QFileDevice::ReadOther));
    const QByteArray before = testsupport::readAll(DataFile("job.dat"));
    const QString job = DataFile("job.dat");
    const struct {
        const char* language;
        QString message;
    } cases[] = {
        {"0", QStringLiteral("MSG\tzh\terror\t%1不能写入（文件只读或没有写入权限）！").arg(job)},
        {"1", QStringLiteral("MSG\ten\terror\t%1 can not be written (the file is read-only or may not be written)!")
                  .arg(job)},
    };
    ASSERT_TRUE(testsupport::writeAll(Path("script.txt"), QByteArray("command 32881\n"
                                                                     "waitfor Systemset\n"
                                                                     "set Systemset 1086 7\n"
                                                                     "click Systemset 1100\n"
                                                                     "quit\n")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const auto r = testsupport::runProgram(QStringLiteral(HXMWD_APP_PATH),
                                               Args() + QStringList{QStringLiteral("--lang"), QLatin1String(c.language)},
                                               Env(job, QStringLiteral("yes")), {}, 120000,
                                               testsupport::withoutFileModeOverride);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList errors = Lines(r.err, "MSG\t").filter(QStringLiteral("\terror\t"));
        EXPECT_EQ(errors, QStringList{c.message}) << r.err.toStdString();
        EXPECT_EQ(testsupport::readAll(job), before);
    }
}

// Past the file-size limit a write fails and is reported; the signal that
// limit raises does not end the program in the middle of File>New.
TEST_F(JobFileScript, NewPastTheFileSizeLimitIsReportedAndTheProgramGoesOn)
{
    const auto first = Run(QStringLiteral("quit\n"), DataFile("job.dat"), QStringLiteral("no"));
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    ASSERT_TRUE(testsupport::writeAll(Path("script.txt"), QByteArray("command 57600\nquit\n")));
    // The new job file's sections reach past 8 KiB.
    const auto r = testsupport::runProgram(
        QStringLiteral("/usr/bin/prlimit"),
        QStringList{QStringLiteral("--fsize=8192"), QStringLiteral(HXMWD_APP_PATH)} + Args(),
        Env(DataFile("new.dat"), QStringLiteral("yes,no")), {}, 120000);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(Lines(r.err, "MSG\tzh\terror\t").isEmpty()) << r.err.toStdString();
}

namespace {

constexpr int kGammaRows = 40;
const char* const kStores[] = {"DeCode.dat", "GammaHistData.dat", "Depth.dat", "ParamOfVeticalDepth.dat",
                               "DepthTempdata.dat"};

// Kills of the program while it makes a new job and clears the old job's data
// (File>New, and the first run): whenever it dies, the next start finds either
// the old job registered with all its data, or the new job with none of it.
// HXMWD_KILL_LOOPS sets the kills per case (a few by default, 50 for a soak).
class KillSafety : public JobFileScript {
protected:
    QString Path(const QString& name) const { return m_run.path(name); }
    QString Path(const char* name) const { return m_run.path(name); }
    QString Settings() const { return Path("root/settings/my Application2/Settings.ini"); }
    QString Registered() const { return Setting("DatFilePathName"); }

    // The old job's data: a few bytes in every record store and rows in the gamma database.
    void SeedOldJob()
    {
        for (const char* name : kStores)
            ASSERT_TRUE(testsupport::writeAll(Path(QStringLiteral("root/com_dat/") + QLatin1String(name)),
                                              QByteArray(120, name[0])));
        GammaDatabase db;
        ASSERT_TRUE(db.Open(Path("root/com_dat/GammaDecodeData.db")).ok);
        ASSERT_TRUE(db.DeleteAll().ok);
        for (int i = 0; i < kGammaRows; ++i)
            ASSERT_TRUE(db.Insert(QStringLiteral("2026-01-01 00:00:%1").arg(i % 60, 2, 10, QLatin1Char('0')),
                                  100.0f + i, 10.0f, 20.0f, i, QStringLiteral("Drilling"), 1)
                            .ok);
    }
    int GammaRows() const
    {
        GammaDatabase db;
        std::vector<GammaDecodeData> rows;
        if (!db.Open(Path("root/com_dat/GammaDecodeData.db")).ok || !db.Load(rows).ok)
            return -1;
        return static_cast<int>(rows.size());
    }
    // "whole", "empty", or what is mixed.
    QString StoresState() const
    {
        int whole = 0;
        int empty = 0;
        for (const char* name : kStores) {
            const QByteArray bytes = testsupport::readAll(Path(QStringLiteral("root/com_dat/") + QLatin1String(name)));
            whole += bytes == QByteArray(120, name[0]) ? 1 : 0;
            empty += bytes.isEmpty() ? 1 : 0;
        }
        const int rows = GammaRows();
        if (whole == 5 && rows == kGammaRows)
            return QStringLiteral("whole");
        if (empty == 5 && rows == 0)
            return QStringLiteral("empty");
        return QStringLiteral("%1 stores whole, %2 empty, %3 gamma rows").arg(whole).arg(empty).arg(rows);
    }

    // Starts the program, kills it when trigger() first holds plus extraMs, and
    // returns whether it was killed (false: it ended by itself first).
    bool RunAndKill(const QString& script, const QString& fileDialog, const QString& answers,
                    const std::function<bool()>& trigger, int extraMs)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : Env(fileDialog, answers))
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        p.setProcessEnvironment(env);
        testsupport::writeAll(Path("script.txt"), script.toUtf8());
        p.start(QStringLiteral(HXMWD_APP_PATH), Args());
        if (!p.waitForStarted(30000))
            return false;
        QElapsedTimer limit;
        limit.start();
        // Polls the files the program changes; the kill lands just after the change.
        // waitForFinished also notices a program that ended by itself.
        while (!trigger() && !p.waitForFinished(1) && limit.elapsed() < 60000) {
        }
        if (extraMs > 0)
            QThread::msleep(static_cast<unsigned long>(extraMs));
        p.waitForFinished(0); // brings the state up to date
        const bool running = p.state() == QProcess::Running;
        p.kill();
        p.waitForFinished(30000);
        return running;
    }

    // After a kill: a plain start (continuing the registered job) and quit, then
    // the registered job must match its data.
    void ExpectConsistent(const QString& oldJob, const QString& newJob, const QString& what)
    {
        const QString registered = Registered();
        if (!registered.isEmpty()) {
            const auto r = Run(QStringLiteral("quit\n"), QStringLiteral("cancel"), QStringLiteral("yes"));
            EXPECT_EQ(r.exitCode, 0) << what.toStdString() << r.err.toStdString();
        }
        const QString state = StoresState();
        if (registered == newJob)
            EXPECT_EQ(state, QStringLiteral("empty")) << "new job registered after " << what.toStdString();
        else if (registered.isEmpty() || registered == oldJob)
            EXPECT_EQ(state, QStringLiteral("whole")) << "old job registered after " << what.toStdString();
        else
            ADD_FAILURE() << "registered " << registered.toStdString() << " after " << what.toStdString();
    }

    // The moments worth a kill: the new file made, the settings written, the first store emptied.
    std::vector<std::pair<QString, std::function<bool()>>> Triggers(const QString& newJob) const
    {
        const QString decode = Path("root/com_dat/DeCode.dat");
        const QString depth = Path("root/com_dat/Depth.dat");
        const QString settings = Settings();
        const QDateTime settingsBefore = QFileInfo(settings).lastModified();
        return {{QStringLiteral("new file made"), [newJob] { return QFileInfo::exists(newJob); }},
                {QStringLiteral("settings written"),
                 [settings, settingsBefore] {
                     const QFileInfo info(settings);
                     return info.exists() && info.lastModified() != settingsBefore;
                 }},
                {QStringLiteral("decoded log emptied"), [decode] { return QFileInfo(decode).size() == 0; }},
                {QStringLiteral("depth log emptied"), [depth] { return QFileInfo(depth).size() == 0; }}};
    }

    static int Loops()
    {
        const int n = qEnvironmentVariableIntValue("HXMWD_KILL_LOOPS");
        return n > 0 ? n : 4;
    }

};

} // namespace

TEST_F(KillSafety, FileNewWithClearNeverLeavesAJobWithTheWrongData)
{
    const QString oldJob = DataFile("a.dat");
    const QString newJob = DataFile("b.dat");
    int killed = 0;
    for (int i = 0; i < Loops(); ++i) {
        // Job A registered, its data in the stores.
        QFile::remove(Settings());
        QFile::remove(oldJob);
        QFile::remove(newJob);
        const auto first = Run(QStringLiteral("quit\n"), oldJob, QStringLiteral("no"));
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
        ASSERT_EQ(Registered(), oldJob);
        SeedOldJob();
        const auto triggers = Triggers(newJob);
        const auto& [name, trigger] = triggers[static_cast<std::size_t>(i) % triggers.size()];
        const int extraMs = static_cast<int>(i / triggers.size()) % 4;
        killed += RunAndKill(QStringLiteral("command 57600\nquit\n"), newJob, QStringLiteral("yes"), trigger, extraMs)
            ? 1
            : 0;
        ExpectConsistent(oldJob, newJob,
                         QStringLiteral("File>New killed at \"%1\" + %2 ms").arg(name).arg(extraMs));
    }
    EXPECT_GT(killed, 0);
}

TEST_F(KillSafety, FirstRunWithClearNeverLeavesAJobWithTheWrongData)
{
    const QString newJob = DataFile("b.dat");
    int killed = 0;
    for (int i = 0; i < Loops(); ++i) {
        // A first run (no settings) over data left in the stores.
        QFile::remove(Settings());
        QFile::remove(newJob);
        SeedOldJob();
        const auto triggers = Triggers(newJob);
        const auto& [name, trigger] = triggers[static_cast<std::size_t>(i) % triggers.size()];
        const int extraMs = static_cast<int>(i / triggers.size()) % 4;
        killed += RunAndKill(QStringLiteral("quit\n"), newJob, QStringLiteral("yes"), trigger, extraMs) ? 1 : 0;
        ExpectConsistent(QString(), newJob, QStringLiteral("first run killed at \"%1\" + %2 ms").arg(name).arg(extraMs));
    }
    EXPECT_GT(killed, 0);
}
