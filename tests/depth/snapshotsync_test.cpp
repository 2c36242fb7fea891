// The snapshot's write fails at one call of its own (the temporary's sync, its link
// into the folder, the file's or the folder's sync after the rename), through
// hxmwd-tool depth with the file-failure shim. Before the rename the step is refused
// with the first failure's reason and taken once the disk serves again; after it the
// file holds the step, so it is taken and the failed sync said as a warning. Either
// way a kill and a restart then show what the run without the failure shows.
#include "failingtool.h"

#include "base/messages_files.h"

#include <cerrno>

using namespace depthtest;

namespace {

class SnapshotSync : public JointOnDiskFixture {
protected:
    // The step with the disk failing once during it when `failure` is given, the same
    // step again when it was refused, then a kill and a restart: the restart's state line.
    QStringList Run(const QStringList& before, const QString& step, int language,
                    const std::optional<DiskFailure>& failure, bool refused, QStringList& said)
    {
        Prepare(false);
        const QStringList args = ToolArgs(language);
        {
            FailingTool tool(args, Snapshot(), Marker(), failure);
            EXPECT_TRUE(tool.Started());
            // A line answered first: the tool's own start is over before the disk fails.
            const QStringList first = QStringList{QStringLiteral("override 0")} + before;
            EXPECT_EQ(tool.Feed(first).size(), first.size());
            // Once; a full disk stays full for the step: a link is tried again by the library.
            const bool staysFull = failure && QByteArray(failure->error) == "ENOSPC";
            EXPECT_TRUE(testsupport::writeAll(Marker(), staysFull ? "100" : "1"));
            EXPECT_EQ(tool.Feed({step}).size(), 1);
            QFile::remove(Marker());
            said = tool.Messages();
            if (refused) {
                EXPECT_EQ(tool.Feed({step}).size(), 1);
            }
            tool.Kill();
        }
        const auto restart = testsupport::runProgram(QStringLiteral(HXMWD_TOOL_PATH), args, {}, "override 0\n");
        EXPECT_EQ(restart.exitCode, 0) << restart.err.toStdString();
        return QStringList{QString::fromUtf8(restart.out).trimmed()} + Outcome();
    }
};

} // namespace

TEST_F(SnapshotSync, WhatTheProgramHoldsAfterAFailedSnapshotIsWhatTheRestartFinds)
{
    const BilingualText full{QStringLiteral("（磁盘已满）"), QStringLiteral("(the disk is full)")};
    const BilingualText io{QStringLiteral("（磁盘读写错误）"), QStringLiteral("(an input/output error of the disk)")};
    const struct {
        const char* name;
        DiskFailure failure;
        bool refused; // else taken, with a warning
        BilingualText why;
    } failures[] = {
        {"the temporary's sync", {"sync", "EIO"}, true, io},
        {"the temporary's link into the folder", {"link", "ENOSPC"}, true, full},
        {"the file's sync after the rename", {"sync", "EIO", 1}, false, io},
        {"the folder's sync after the rename", {"dirsync", "EIO"}, false, io},
    };
    const struct {
        QStringList before;
        QString step;
    } steps[] = {
        {{}, QStringLiteral("block 7")},
        {{"10000\t4000"}, QStringLiteral("reset")},
        {{"joint 9.5"}, QStringLiteral("correct")},
        {{"joint 9.5"}, QStringLiteral("nextjoint")},
    };
    int runs = 0;
    for (const auto& s : steps) {
        QStringList none;
        const QStringList expected = Run(s.before, s.step, 1, std::nullopt, false, none);
        EXPECT_TRUE(none.isEmpty()) << none.join('\n').toStdString();
        for (const auto& f : failures) {
            const int language = runs++ % 2;
            SCOPED_TRACE(testing::Message() << s.step.toStdString() << ", " << f.name << ", language " << language);
            QStringList said;
            EXPECT_EQ(Run(s.before, s.step, language, f.failure, f.refused, said), expected);
            ASSERT_FALSE(said.isEmpty());
            const QString prefix = QStringLiteral("MSG\t%1\terror\t").arg(language == 0 ? "zh" : "en");
            if (f.refused) {
                // Why is the failure's own reason, not what a cleanup after it found.
                EXPECT_TRUE(said[0].startsWith(prefix)) << said[0].toStdString();
                EXPECT_TRUE(said[0].contains(f.why.For(language))) << said[0].toStdString();
            } else {
                EXPECT_EQ(said[0], prefix + ReplacedNotSyncedText(Snapshot(), EIO).For(language));
            }
        }
    }
}
