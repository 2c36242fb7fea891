// The program driven by UI scripts over its real main frame: dumps of panes
// and commands, a pane screenshot, each kind of failure with status 3.
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FrameScript : public ::testing::Test {
protected:
    testsupport::ProcessResult Run(const QString& script, int language = 1)
    {
        const QString path = m_dir.filePath(QStringLiteral("s%1.txt").arg(++m_scripts));
        EXPECT_TRUE(testsupport::writeAll(path, script.toUtf8()));
        const QStringList env{QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("HXMWD_MESSAGES=stderr"),
                              QStringLiteral("XDG_CONFIG_HOME=") + m_dir.filePath(QStringLiteral("config")),
                              QStringLiteral("XDG_RUNTIME_DIR=") + m_dir.filePath(QStringLiteral("runtime")),
                              QStringLiteral("HXMWD_FILE_DIALOG=") + m_dir.filePath(QStringLiteral("job.dat"))};
        // A runtime folder others can read is refused for a shared one, where the
        // single-instance lock of a parallel test would stop this program.
        QDir().mkpath(m_dir.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return testsupport::runProgram(QStringLiteral(HXMWD_APP_PATH),
                                       {QStringLiteral("--root"), m_dir.filePath(QStringLiteral("root")),
                                        QStringLiteral("--lang"), QString::number(language),
                                        QStringLiteral("--script"), path},
                                       env);
    }
    QTemporaryDir m_dir;
    int m_scripts = 0;
};

TEST_F(FrameScript, DumpsCommandsAndPanesAndSavesAPane)
{
    const QString shot = m_dir.filePath(QStringLiteral("pane.png"));
    const auto r = Run(QStringLiteral("dump CMainFrame 130\n"
                                      "dump CMainFrame 131\n"
                                      "dump CMainFrame 32926\n"
                                      "dump CMainFrame 57600\n"
                                      "command 32926\n"
                                      "screenshot %1 pane:1,0\n"
                                      "quit\n")
                           .arg(shot));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.out.split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QByteArray("DUMP\tNot Connect"));
    EXPECT_EQ(lines[1], QByteArray("DUMP\tPulse counter：none"));
    EXPECT_TRUE(lines[2].startsWith("DUMP\t") && lines[2].endsWith("\t1\t0")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith("\t0\t0")) << lines[3].toStdString(); // disabled until its issue
    const QImage pane(shot);
    ASSERT_FALSE(pane.isNull());
    EXPECT_GT(pane.width(), 100);
}

TEST_F(FrameScript, EachFailureStopsWithStatusThree)
{
    struct Case {
        const char* script;
        const char* why; // part of the reason printed
    };
    const Case cases[] = {
        {"frobnicate\n", "line 1"},
        {"dump CMainFrame 130\ndump NoSuchDialog 1\n", "line 2"},
        {"dump CMainFrame 99999\n", "line 1"},
        {"command 57600\n", "line 1"},          // present, disabled
        {"waitfor PortSelect 200\n", "line 1"}, // never opens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const auto r = Run(QString::fromLatin1(c.script));
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_TRUE(r.err.contains(QByteArray("SCRIPT\t") + c.why)) << r.err.toStdString();
    }
}

} // namespace
