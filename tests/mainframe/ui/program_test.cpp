// The program starts and quits headless, creating its data folders, and
// reports a start-up failure as a headless message in the chosen language.
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QStringList kHeadless{QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("HXMWD_MESSAGES=stderr")};

TEST(Program, StartsAndQuitsOnAnEmptyDataRoot)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("root"));
    const auto r = testsupport::runProgram(QStringLiteral(HXMWD_APP_PATH),
                                           {QStringLiteral("--root"), root, QStringLiteral("--quit-after-start")},
                                           kHeadless);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // No dialog can be shown and none is answered: the job file is Data/job.dat,
    // and the clearing question is the only message.
    EXPECT_EQ(r.err.count("MSG\t"), 1) << r.err.constData();
    EXPECT_TRUE(r.err.contains("MSG\tzh\tyesno\t")) << r.err.constData();
    EXPECT_TRUE(r.err.contains(("hxmwd: job file " + root + QStringLiteral("/Data/job.dat\n")).toLocal8Bit()))
        << r.err.constData();
    for (const char* folder : {"com_dat", "Wave", "Data"})
        EXPECT_TRUE(QDir(root).exists(QString::fromLatin1(folder))) << folder;
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/Data/job.dat")));
}

TEST(Program, DataRootThatCannotBeMadeIsReportedInTheChosenLanguage)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(testsupport::writeAll(blocker, "x"));
    const struct {
        const char* lang;
        QByteArray prefix;
    } cases[] = {{"0", "MSG\tzh\terror\t"}, {"1", "MSG\ten\terror\tCan not create the data folders in "}};
    for (const auto& c : cases) {
        const auto r = testsupport::runProgram(
            QStringLiteral(HXMWD_APP_PATH),
            {QStringLiteral("--root"), blocker, QStringLiteral("--lang"), QString::fromLatin1(c.lang),
             QStringLiteral("--quit-after-start")},
            kHeadless);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(c.prefix)) << r.err.constData();
    }
}

} // namespace
