// What the gamma history window says of its files, through the program in both
// languages: a history file or decode database that cannot be read is named with
// why, and a Depth.dat that can take no import is refused with why before any
// question; a workbook that cannot be read says why in the window's language.
#include "../../depth/sidefilecases.h"
#include "messagelines.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace
{

using depthtest::Spoil;

// The message lines of a run, without "MSG\t".
QStringList Messages(const testsupport::ProcessResult& r)
{
    return testsupport::messageLines(r.err);
}

QString Line(int language, const char* kind, const QString& text)
{
    return testsupport::messageLine(language, kind, text);
}

// The depth import clicked; the sheet is read aside, and the buttons come back once it has been taken.
QString ClickDepthImport(int language)
{
    return QStringLiteral("click CGAMMAHISTODATA 1068\n"
                          "waitdump CGAMMAHISTODATA 1068 60000 %1\t1\t0\n")
        .arg(language == 0 ? QStringLiteral("井深数据导入") : QStringLiteral("Import Depth Data"));
}

class GammaFileMessages : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_run.isValid() && QDir().mkpath(m_run.path("root/com_dat")));
    }
    QString ComDat(const char* name) const { return m_run.path("root/com_dat/") + QLatin1String(name); }

    // The gamma history window opened, then `steps`; the file dialogs answered by a new
    // job file, then `dialogs`; the start's question whether to clear answered No.
    testsupport::ProcessResult Run(int language, const QString& steps, const QStringList& dialogs = {},
                                   const std::function<void()>& child = {}) const
    {
        // Each run a first start: the job-file dialog takes `job` without a question.
        const QString job = m_run.path("job.dat");
        QDir(m_run.path("root/settings")).removeRecursively();
        QFile::remove(job);
        return m_run.runScript(QStringLiteral("command 32962\nwaitfor CGAMMAHISTODATA\n") + steps +
                                   QStringLiteral("close CGAMMAHISTODATA\nquit\n"),
                               {QStringLiteral("HXMWD_FILE_DIALOG=") + (QStringList{job} + dialogs).join(QLatin1Char(',')),
                                QStringLiteral("HXMWD_ANSWERS=no")},
                               QString::number(language), {}, 120000, child);
    }

    testsupport::ProgramRun m_run;
};

// "Read file error!" goes on with why the history file could not be read.
TEST_F(GammaFileMessages, AnUnreadableHistoryFileIsReadWithWhy)
{
    const QString hist = ComDat("GammaHistData.dat");
    ASSERT_TRUE(depthtest::SpoilFile(hist, Spoil::Unreadable, m_run.path("")));
    const BilingualText said{QStringLiteral("读取文件异常！（%1没有读取权限）").arg(hist),
                             QStringLiteral("Read file error! (%1 may not be read (no permission))").arg(hist)};
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        const auto r = Run(language, QStringLiteral("click CGAMMAHISTODATA 1186\n"), {},
                           testsupport::withoutFileModeOverride);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(Messages(r).contains(Line(language, "info", said.For(language)))) << r.err.constData();
    }
}

// The decode database that cannot be read is said with why at the start, and again
// when the gamma list comes up without its records; never that none is connected.
TEST_F(GammaFileMessages, AnUnreadableDecodeDatabaseIsNeverSaidToBeMissing)
{
    const QString db = ComDat("GammaDecodeData.db");
    ASSERT_TRUE(depthtest::SpoilFile(db, Spoil::Unreadable, m_run.path("")));
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        const auto r = Run(language, QStringLiteral("command 32926\n"), {}, testsupport::withoutFileModeOverride);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QStringList naming = Messages(r).filter(db);
        ASSERT_EQ(naming.size(), 2) << r.err.constData();
        const QString why = language == 0 ? QStringLiteral("%1不能读取（没有读取权限）！").arg(db)
                                          : QStringLiteral("%1 can not be read (no permission to read it)!").arg(db);
        for (const QString& line : naming)
            EXPECT_TRUE(line.contains(why)) << r.err.constData();
        EXPECT_FALSE(r.err.contains("Can't find the connected database") || r.err.contains("找不到已连接数据库"))
            << r.err.constData();
    }
}

// A Depth.dat that is a folder or a FIFO, or read-only, is refused with why at once:
// no workbook is asked for, no question about its records comes, and it stays.
TEST_F(GammaFileMessages, ADepthFileThatCanTakeNoImportIsRefusedBeforeAnyQuestion)
{
    const QString depth = ComDat("Depth.dat");
    const QString book = m_run.path("depth.xlsx");
    ASSERT_TRUE(testsupport::writeAll(book, "unused"));
    const BilingualText notRegular{QStringLiteral("写深度文件失败!（%1不是普通文件）").arg(depth),
                                   QStringLiteral("Can not write the depth data file! (%1 is not a regular file)").arg(depth)};
    const struct {
        const char* what;
        Spoil spoil;
        BilingualText said;
    } cases[] = {
        {"a folder", Spoil::Folder, notRegular},
        {"a FIFO", Spoil::Fifo, notRegular},
        {"read-only", Spoil::Unreadable,
         {QStringLiteral("写深度文件失败!（%1只读或没有写入权限）").arg(depth),
          QStringLiteral("Can not write the depth data file! (%1 is read-only, or may not be written)").arg(depth)}},
    };
    for (const auto& c : cases)
        for (const int language : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.what << ", language " << language);
            ASSERT_TRUE(depthtest::SpoilFile(depth, c.spoil, m_run.path("")));
            const auto r = Run(language, ClickDepthImport(language), {book},
                               testsupport::withoutFileModeOverride);
            ASSERT_EQ(r.exitCode, 0) << r.err.constData();
            const QStringList messages = Messages(r);
            EXPECT_TRUE(messages.contains(Line(language, "info", c.said.For(language)))) << r.err.constData();
            // The one question is the start's, whether to clear the previous data.
            EXPECT_EQ(messages.filter(QRegularExpression(QStringLiteral("^\\w+\\t(yesno|okcancel)"))).size(), 1)
                << r.err.constData();
            EXPECT_TRUE(QFileInfo::exists(depth));
            EXPECT_NE(QFileInfo(depth).isFile(), depthtest::NotRegular(c.spoil));
        }
}

// The reasons the program gives for a workbook it cannot read stand in the
// window's language inside its message.
TEST_F(GammaFileMessages, AWorkbookThatCannotBeReadSaysWhyInTheWindowsLanguage)
{
    const QString junk = m_run.path("junk.xlsx");
    const QString zip = m_run.path("zip.xlsx");
    const QString folder = m_run.path("folder.xlsx");
    ASSERT_TRUE(testsupport::writeAll(junk, "neither a zip package nor an old workbook"));
    ASSERT_TRUE(testsupport::writeAll(zip, QByteArray("PK\x03\x04", 4) + QByteArray(60, 'z')));
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        QString path;
        BilingualText reason;
    } cases[] = {
        {junk, {QStringLiteral("不是工作簿"), QStringLiteral("not a workbook")}},
        {zip, {QStringLiteral("不是zip压缩包"), QStringLiteral("not a zip package")}},
        {folder, {QStringLiteral("不是文件"), QStringLiteral("not a file")}},
    };
    for (const auto& c : cases)
        for (const int language : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.path.toStdString() << ", language " << language);
            const auto r = Run(language, ClickDepthImport(language), {c.path});
            ASSERT_EQ(r.exitCode, 0) << r.err.constData();
            const QString name = QFileInfo(c.path).fileName();
            const QString said = language == 0 ? QStringLiteral("无法读取文件 %1（%2）！").arg(name, c.reason.zh)
                                               : QStringLiteral("The file %1 cannot be read (%2).").arg(name, c.reason.en);
            EXPECT_TRUE(Messages(r).filter(said).size() == 1) << r.err.constData();
        }
}

} // namespace
