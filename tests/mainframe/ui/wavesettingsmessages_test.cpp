// Through the program in both languages: a wave file given to the replay that is a
// link to nothing or no wave file is said as such, naming it, and no job data file
// section is said of its bytes; settings that cannot be saved at close are said
// with what the settings file kept still holds.
#include "../../depth/sidefilecases.h"
#include "messagelines.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace
{

QStringList Messages(const testsupport::ProcessResult& r)
{
    return testsupport::messageLines(r.err);
}

QString Line(int language, const char* kind, const QString& text)
{
    return testsupport::messageLine(language, kind, text);
}

class WaveAndSettingsMessages : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(m_run.isValid() && QDir().mkpath(m_run.path("root/Data"))); }

    // The file dialogs answered by `dialogs`, the questions by `answers` (at a first start
    // "no": the data are not cleared; at a later one "yes": the last job goes on).
    testsupport::ProcessResult Run(int language, const QString& script, const QStringList& dialogs,
                                   const std::function<void()>& child = {}, const char* answers = "no") const
    {
        return m_run.runScript(script,
                               {QStringLiteral("HXMWD_FILE_DIALOG=") + dialogs.join(QLatin1Char(',')),
                                QStringLiteral("HXMWD_ANSWERS=") + QLatin1String(answers)},
                               QString::number(language), {}, 120000, child);
    }
    QString SettingsFile() const { return m_run.path("root/settings/my Application2/Settings.ini"); }
    // The next start is a first one: no job registered, none at root/Data/job.dat.
    void FirstStart() const
    {
        QDir(m_run.path("root/settings")).removeRecursively();
        QFile::remove(m_run.path("root/Data/job.dat"));
    }

    testsupport::ProgramRun m_run;
};

TEST_F(WaveAndSettingsMessages, AWaveFileThatIsALinkToNothingOrNoWaveFileIsSaidAsSuch)
{
    const QString link = m_run.path("link.mft");
    const QString gone = m_run.path("gone.mft");
    ASSERT_TRUE(QFile::link(gone, link));
    const QString noise = m_run.path("noise.mft");
    QByteArray bytes(64 * 1024, '\0');
    std::mt19937 random(65);
    for (char& b : bytes)
        b = static_cast<char>(random() & 0xFF);
    ASSERT_TRUE(testsupport::writeAll(noise, bytes));
    const struct {
        const char* what;
        QString path;
        BilingualText said;
    } cases[] = {
        {"a link to nothing", link,
         {QStringLiteral("文件不能打开!（%1是链接，其目标%2不存在）").arg(link, gone),
          QStringLiteral("Can not open this file! (%1 is a link to %2, which does not exist)").arg(link, gone)}},
        {"random bytes", noise,
         {QStringLiteral("%1不是波形文件！").arg(noise), QStringLiteral("%1 is not a wave file!").arg(noise)}},
    };
    for (const auto& c : cases)
        for (const int language : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.what << ", language " << language);
            FirstStart();
            const auto r = Run(language, QStringLiteral("command 32913\nquit\n"),
                               {m_run.path("root/Data/job.dat"), c.path});
            ASSERT_EQ(r.exitCode, 0) << r.err.constData();
            // The one message besides the start's question is the wave file's: nothing of the
            // job data file's sections.
            EXPECT_EQ(Messages(r).filter(QRegularExpression(QStringLiteral("^\\w+\\t(info|error)\\t"))),
                      QStringList{Line(language, "info", c.said.For(language))})
                << r.err.constData();
        }
}

// A settings file that may not be written keeps the job it named: the message says so.
TEST_F(WaveAndSettingsMessages, SettingsThatCannotBeSavedSayWhatTheKeptFileStillNames)
{
    const QString job = m_run.path("root/Data/job.dat");
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        FirstStart();
        // The first run registers the job in its language; the second cannot save at close.
        const auto first = Run(language, QStringLiteral("quit\n"), {job});
        ASSERT_EQ(first.exitCode, 0) << first.err.constData();
        ASSERT_EQ(QSettings(SettingsFile(), QSettings::IniFormat).value("DatFilePathName").toString(), job);
        const QByteArray kept = testsupport::readAll(SettingsFile());
        ASSERT_TRUE(QFile::setPermissions(SettingsFile(), QFileDevice::ReadOwner));
        const auto same = Run(language, QStringLiteral("quit\n"), {}, testsupport::withoutFileModeOverride, "yes");
        ASSERT_EQ(same.exitCode, 0) << same.err.constData();
        const BilingualText still{
            QStringLiteral("设置无法保存到%1！该文件仍记录本次的数据文件%2和语言，下次启动仍将继续这项工作。")
                .arg(SettingsFile(), job),
            QStringLiteral("The settings could not be saved to %1! It still names this data file %2 and language, "
                           "so the next start goes on with this job.")
                .arg(SettingsFile(), job)};
        EXPECT_TRUE(Messages(same).contains(Line(language, "error", still.For(language)))) << same.err.constData();
        // In the other language, the language is the one thing not kept.
        const int other = 1 - language;
        const auto switched = Run(other, QStringLiteral("quit\n"), {}, testsupport::withoutFileModeOverride, "yes");
        ASSERT_EQ(switched.exitCode, 0) << switched.err.constData();
        const BilingualText notLanguage{
            QStringLiteral("设置无法保存到%1！该文件仍记录本次的数据文件%2，但没有记录本次的语言。").arg(SettingsFile(), job),
            QStringLiteral("The settings could not be saved to %1! It still names this data file %2, but not the "
                           "language of this run.")
                .arg(SettingsFile(), job)};
        EXPECT_TRUE(Messages(switched).contains(Line(other, "error", notLanguage.For(other))))
            << switched.err.constData();
        EXPECT_EQ(testsupport::readAll(SettingsFile()), kept);
        QFile::setPermissions(SettingsFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

} // namespace
