// What the program says of a file that is there but cannot be used, through the
// program in both languages: the job file registered at the last start, a wave
// file given to the replay, a damaged database and File>New onto a read-only
// file. Each says what is wrong with the file, never that it cannot be found.
#include "../../depth/sidefilecases.h"
#include "base/bilingualtext.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using depthtest::Spoil;

namespace
{

const char* const kLanguages[] = {"0", "1"};

class FileMessages : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid() && QDir().mkpath(Path("root/Data"))); }

    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QString Path(const char* name) const { return Path(QString::fromUtf8(name)); }

    // The program on the test's root in `language` with the script, the file dialogs
    // answered in order by `dialogs`; `child` runs in its process before it starts.
    testsupport::ProcessResult Run(const QString& script, const char* language, const QString& dialogs,
                                   const std::function<void()>& child = {}) const
    {
        const QString file = Path("script.txt");
        if (!testsupport::writeAll(file, script.toUtf8()))
            return {};
        return testsupport::runProgram(
            QStringLiteral(HXMWD_APP_PATH),
            {QStringLiteral("--root"), Path("root"), QStringLiteral("--lang"), QString::fromLatin1(language),
             QStringLiteral("--script"), file},
            {QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("HXMWD_MESSAGES=stderr"),
             QStringLiteral("XDG_CONFIG_HOME=") + Path("config"),
             QStringLiteral("XDG_RUNTIME_DIR=") + Path("runtime"), QStringLiteral("HXMWD_ANSWERS=no"),
             QStringLiteral("HXMWD_FILE_DIALOG=") + dialogs},
            {}, 120000, child);
    }

    // The next start is a first one: no job registered, none at root/Data/job.dat,
    // which its job-file dialog takes without a question.
    void FirstStart() const
    {
        QDir(Path("root/settings")).removeRecursively();
        QFile::remove(Path("root/Data/job.dat"));
    }

    // The message box lines the run printed, without their "MSG\t".
    static QStringList Messages(const testsupport::ProcessResult& r)
    {
        QStringList lines;
        for (const QByteArray& line : r.err.split('\n'))
            if (line.startsWith("MSG\t"))
                lines << QString::fromUtf8(line.mid(4));
        return lines;
    }

    QTemporaryDir m_dir;
};

// The one line of `messages` that names `path`, or nothing.
QString LineNaming(const QStringList& messages, const QString& path)
{
    const QStringList naming = messages.filter(path);
    return naming.size() == 1 ? naming.front() : QString();
}

// Why a file made as `spoil` cannot be read, as the program says it in `language`.
QString Why(const QString& path, Spoil spoil, const char* language)
{
    const BilingualText why =
        spoil == Spoil::Unreadable
            ? BilingualText{QStringLiteral("%1不能读取（没有读取权限）！").arg(path),
                            QStringLiteral("%1 can not be read (no permission to read it)!").arg(path)}
            : BilingualText{QStringLiteral("%1不是普通文件！").arg(path),
                            QStringLiteral("%1 is not a regular file!").arg(path)};
    return why.For(language[0] == '0' ? 0 : 1);
}

const depthtest::SpoilCase kThere[] = {
    {"a folder", Spoil::Folder},
    {"a FIFO", Spoil::Fifo},
    {"unreadable", Spoil::Unreadable},
    {"a link to a FIFO", Spoil::LinkToFifo},
};

} // namespace

// The job file of the last start, there but not readable, is named with why; the
// engineer chooses another.
TEST_F(FileMessages, ARegisteredJobFileThatCannotBeReadIsSaidAsSuch)
{
    const QString job = Path("root/Data/last.dat");
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        QSettings settings(Path("root/settings/my Application2/Settings.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("DatFilePathName"), job);
        settings.setValue(QStringLiteral("LastWorkTime"), QStringLiteral("2011/10/12"));
        settings.sync();
        const QString unusable =
            language[0] == '0'
                ? QStringLiteral(
                      "zh\terror\t数据文件%1不能使用：%1不能读取（没有读取权限）！请重新选择数据文件！")
                      .arg(job)
                : QStringLiteral(
                      "en\terror\tThe data file %1 cannot be used: %1 can not be read (no permission to "
                      "read it)! Please choose a data file!")
                      .arg(job);
        ASSERT_TRUE(depthtest::SpoilFile(job, Spoil::Unreadable, m_dir.path()));
        // A new job file each run, so that no question about an existing one comes.
        const QString next = Path(QStringLiteral("root/Data/next%1.dat").arg(QLatin1String(language)));
        const auto r = Run(QStringLiteral("quit\n"), language, next, testsupport::withoutFileModeOverride);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(LineNaming(Messages(r), job), unusable) << r.err.constData();
        EXPECT_EQ(QSettings(settings.fileName(), QSettings::IniFormat).value("DatFilePathName").toString(),
                  next);
    }
}

// A wave file given to the replay that is there but cannot be read says why, not
// that it holds no data.
TEST_F(FileMessages, AWaveFileThatCannotBeReadIsSaidAsSuch)
{
    const QString wave = Path("root/w.mft");
    for (const char* language : kLanguages)
        for (const auto& c : kThere) {
            SCOPED_TRACE(testing::Message() << language << ", " << c.name);
            ASSERT_TRUE(depthtest::SpoilFile(wave, c.spoil, m_dir.path()));
            const QString why = Why(wave, c.spoil, language);
            FirstStart();
            const auto r = Run(QStringLiteral("command 32913\nquit\n"), language,
                               Path("root/Data/job.dat,") + wave, testsupport::withoutFileModeOverride);
            EXPECT_EQ(r.exitCode, 0) << r.err.constData();
            EXPECT_TRUE(LineNaming(Messages(r), wave).endsWith(QLatin1Char('\t') + why)) << r.err.constData();
            EXPECT_FALSE(r.err.contains("No data in this file") || r.err.contains("文件没有数据"));
        }
}

// A database file that is no database, or no regular file, is said to be so, in the
// window's language, with SQLite's own words after the sentence; the program starts.
TEST_F(FileMessages, ADamagedDatabaseIsSaidToBeDamagedWithTheDriversWordsAfter)
{
    const QString gamma = Path("root/com_dat/GammaDecodeData.db");
    const QString messages = Path("root/Message.db");
    ASSERT_TRUE(QDir().mkpath(Path("root/com_dat")));
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(testsupport::writeAll(gamma, QByteArray(4096, 'x')));
        ASSERT_TRUE(depthtest::SpoilFile(messages, Spoil::Fifo, m_dir.path()));
        FirstStart();
        const auto r = Run(QStringLiteral("quit\n"), language, Path("root/Data/job.dat"));
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        const bool zh = language[0] == '0';
        EXPECT_TRUE(
            LineNaming(Messages(r), gamma)
                .endsWith(zh ? QStringLiteral("%1已损坏，没有读取！（不是数据库文件）").arg(gamma)
                             : QStringLiteral("%1 is damaged and was not read! (it is not a database file)")
                                   .arg(gamma)))
            << r.err.constData();
        EXPECT_TRUE(LineNaming(Messages(r), messages).endsWith(Why(messages, Spoil::Fifo, language)))
            << r.err.constData();
        // The driver's translated sentence stands nowhere in a message.
        EXPECT_FALSE(r.err.contains("无法执行语句")) << r.err.constData();
    }
}

// File>New onto a file that may not be written says why it could not be made; the
// job stays as it was.
TEST_F(FileMessages, FileNewOntoAReadOnlyFileSaysWhyItCannotBeMade)
{
    const QString target = Path("root/Data/readonly.dat");
    ASSERT_TRUE(testsupport::writeAll(target, QByteArray("kept")));
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner));
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        FirstStart();
        const auto r = Run(QStringLiteral("command 57600\nquit\n"), language,
                           Path("root/Data/job.dat,") + target, testsupport::withoutFileModeOverride);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(LineNaming(Messages(r), target),
                  language[0] == '0'
                      ? QStringLiteral("zh\terror\t无法创建数据文件%1！（只读或没有写入权限）").arg(target)
                      : QStringLiteral(
                            "en\terror\tCan not create the data file %1! (read-only, or no permission to "
                            "write)")
                            .arg(target))
            << r.err.constData();
        EXPECT_EQ(testsupport::readAll(target), QByteArray("kept"));
    }
}
