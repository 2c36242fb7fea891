// Record files and databases that are symbolic links, through the program: every
// writer writes through a link, the file it names there or not, and the link
// stays; a link loop is said, naming the file and why, and left as it was. The
// links and the files they name are made in the test's own folder.
#include "../../gamma/openpyxlsheets.h"
#include "base/linkpath.h"
#include "store/depthrecords.h"
#include "store/gammadatabase.h"
#include "store/messagedatabase.h"
#include "linkfiles.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using testsupport::linkText;
using testsupport::makeLink;

class LinkedFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_run.isValid());
        for (const char* folder : {"root/Data", "root/com_dat", "elsewhere"})
            ASSERT_TRUE(QDir().mkpath(m_run.path(folder)));
    }
    QString Root(const char* name) const { return m_run.path("root/") + QLatin1String(name); }
    QString ComDat(const char* name) const { return m_run.path("root/com_dat/") + QLatin1String(name); }
    QString Elsewhere(const char* name) const { return m_run.path("elsewhere/") + QLatin1String(name); }
    // A run whose first start makes root/Data/job.dat; the later dialogs are answered in order.
    testsupport::ProcessResult Run(const QString& script, const QStringList& laterDialogs, const char* answers,
                                   const QString& language = QStringLiteral("1"))
    {
        const QStringList dialogs = QStringList{m_run.path("root/Data/job.dat")} + laterDialogs;
        return m_run.runScript(script,
                               {QStringLiteral("HXMWD_FILE_DIALOG=") + dialogs.join(QLatin1Char(',')),
                                QStringLiteral("HXMWD_ANSWERS=") + QLatin1String(answers)},
                               language);
    }

    testsupport::ProgramRun m_run;
};

// File>New with the clearing answered Yes empties the files the five record-file
// links name, present or not, and leaves every link a link.
TEST_F(LinkedFiles, FileNewWithClearingEmptiesTheFilesTheRecordLinksNameAndKeepsTheLinks)
{
    const struct {
        const char* name;
        const char* target;
        QByteArray held; // empty: the link names nothing
    } files[] = {
        {"DeCode.dat", "decode.dat", QByteArray(96, 'd')},
        {"Depth.dat", "depth.dat", QByteArray(28, 'p')},
        {"GammaHistData.dat", "gammahist.dat", {}},
        {"ParamOfVeticalDepth.dat", "stations.dat", {}},
        {"DepthTempdata.dat", "snapshot.dat", {}},
    };
    for (const auto& f : files) {
        ASSERT_TRUE(makeLink(Elsewhere(f.target), ComDat(f.name)));
        if (!f.held.isEmpty()) {
            ASSERT_TRUE(testsupport::writeAll(Elsewhere(f.target), f.held));
        }
    }
    const auto r = Run(QStringLiteral("command 57600\nquit\n"), {m_run.path("root/Data/new.dat")}, "no,yes");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("Can not clear")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("could not all be cleared")) << r.err.toStdString();
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(linkText(ComDat(f.name)), Elsewhere(f.target));
        EXPECT_TRUE(QFileInfo(Elsewhere(f.target)).isFile());
        EXPECT_EQ(QFileInfo(Elsewhere(f.target)).size(), 0);
    }
    EXPECT_EQ(QFileInfo(m_run.path("root/Data/new.dat")).size(), 0x3C00 + 44);
}

// File>New through a job-file link to nothing makes the new job at the file it
// names, the link kept; through a link loop it makes nothing, says so naming the
// file and why, and leaves the loop.
TEST_F(LinkedFiles, FileNewThroughALinkToNothingMakesTheJobThereAndALoopIsRefused)
{
    const QString link = m_run.path("root/Data/new.dat");
    ASSERT_TRUE(makeLink(Elsewhere("new.dat"), link));
    const QString loop = m_run.path("root/Data/loop.dat");
    ASSERT_TRUE(makeLink(Elsewhere("loop.dat"), loop));
    ASSERT_TRUE(makeLink(loop, Elsewhere("loop.dat")));
    // The first New names the loop, the second the link to nothing.
    const auto r = Run(QStringLiteral("command 57600\ncommand 57600\nquit\n"), {loop, link}, "no,no");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Can not create the data file " + loop.toUtf8() +
                               "! (its links form a loop or too long a chain)"))
        << r.err.toStdString();
    EXPECT_EQ(linkText(loop), Elsewhere("loop.dat"));
    EXPECT_EQ(linkText(Elsewhere("loop.dat")), loop);
    EXPECT_EQ(linkText(link), Elsewhere("new.dat"));
    EXPECT_EQ(QFileInfo(Elsewhere("new.dat")).size(), 0x3C00 + 44) << r.err.toStdString();
}

// The depth import through a Depth.dat link to nothing writes the file it names.
TEST_F(LinkedFiles, TheDepthImportWritesTheFileADepthLinkNames)
{
    ASSERT_TRUE(makeLink(Elsewhere("depth.dat"), ComDat("Depth.dat")));
    const QString book = m_run.path("depth.xlsx");
    ASSERT_TRUE(openpyxlsheets::Write(book, QStringLiteral("Depth_Data"),
                                      {QStringLiteral("Time\tMD\tTVD\tStatus"),
                                       QStringLiteral("2026-03-01 08:00:00\t100.5\t0.000\tDrilling"),
                                       QStringLiteral("2026-03-01 08:00:10\t101.5\t0.000\tUnDrilling")}));
    const auto r = Run(QStringLiteral("command 32962\n"
                                      "waitfor CGAMMAHISTODATA\n"
                                      "click CGAMMAHISTODATA 1068\n"
                                      "waitdump CGAMMAHISTODATA 1068 60000 Import Depth Data\t1\t0\n"
                                      "close CGAMMAHISTODATA\n"
                                      "quit\n"),
                       {book}, "no,no");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Import success!")) << r.err.toStdString();
    EXPECT_EQ(linkText(ComDat("Depth.dat")), Elsewhere("depth.dat"));
    std::vector<DepthData> depth;
    ASSERT_TRUE(DepthRecords::Load(Elsewhere("depth.dat"), depth).ok);
    ASSERT_EQ(depth.size(), 2u);
    EXPECT_EQ(depth[0].Depth, 100.5f);
    EXPECT_EQ(depth[1].Depth, 101.5f);
}

// The gamma and message databases through links to nothing are made where the links
// name, without a word, and serve; a database link loop is said and left.
TEST_F(LinkedFiles, DatabaseLinksToNothingGetTheirDatabasesAndALoopIsSaid)
{
    ASSERT_TRUE(makeLink(Elsewhere("gamma.db"), ComDat("GammaDecodeData.db")));
    ASSERT_TRUE(makeLink(Elsewhere("message.db"), Root("Message.db")));
    const auto r = Run(QStringLiteral("quit\n"), {}, "no");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Nothing is said of either database.
    for (const QByteArray& line : r.err.split('\n'))
        EXPECT_FALSE(line.startsWith("MSG") && (line.contains("database") || line.contains(".db")))
            << line.toStdString();
    for (const auto& [link, target] : {std::pair{ComDat("GammaDecodeData.db"), Elsewhere("gamma.db")},
                                       std::pair{Root("Message.db"), Elsewhere("message.db")}}) {
        SCOPED_TRACE(link.toStdString());
        EXPECT_EQ(linkText(link), target);
        EXPECT_TRUE(testsupport::readAll(target).startsWith(QByteArray("SQLite format 3", 16)));
    }
    // What the program made serves through the links.
    {
        GammaDatabase gamma;
        ASSERT_TRUE(gamma.Open(ComDat("GammaDecodeData.db")).ok);
        ASSERT_TRUE(gamma.Insert(QStringLiteral("2026-03-01 08:00:01"), 100.0f, 10.0f, 20.0f, 16,
                                 QStringLiteral("钻进"), 1)
                        .ok);
        EXPECT_EQ(gamma.Count(), 1);
        MessageDatabase messages;
        ASSERT_TRUE(messages.Open(Root("Message.db")).ok);
        ASSERT_TRUE(messages.Add(QStringLiteral("through the link")).ok);
        EXPECT_EQ(messages.Count(), 1);
    }

    // A loop in place of the message database: said, naming it and why, in the run's language.
    ASSERT_TRUE(QFile::remove(Root("Message.db")));
    ASSERT_TRUE(makeLink(Elsewhere("loop.db"), Root("Message.db")));
    ASSERT_TRUE(makeLink(Root("Message.db"), Elsewhere("loop.db")));
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        // The job of the first run is continued.
        const auto loop = Run(QStringLiteral("quit\n"), {}, "ok", QString::number(language));
        ASSERT_EQ(loop.exitCode, 0) << loop.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(loop.err).contains(UnfollowableLinkText(Root("Message.db"))->For(language)))
            << loop.err.toStdString();
        EXPECT_EQ(linkText(Root("Message.db")), Elsewhere("loop.db"));
        EXPECT_EQ(linkText(Elsewhere("loop.db")), Root("Message.db"));
    }
}

} // namespace
