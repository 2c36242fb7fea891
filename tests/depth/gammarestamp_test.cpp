// Table Gamma cannot be written at 校正 or the automatic next joint (its journal's
// open or write on a full disk, an I/O error at a sync), through hxmwd-tool depth
// with the file-failure shim: the correction is taken, says the database's file and
// the first failure's reason, and keeps the gamma depths. Once the disk serves again,
// the next reading, a restart after a kill, or the next 校正 leaves table Gamma,
// Depth.dat and the snapshot as the run without the failure does.
#include "failingtool.h"

using namespace depthtest;

namespace {

enum class Next { Reading, RestartAfterKill, NextCorrection };

class GammaRestamp : public JointOnDiskFixture {
protected:
    // The step, with the disk failing during it when `failure` is given; then what comes next.
    QStringList Run(const QString& step, Next next, int language, const std::optional<DiskFailure>& failure,
                    QStringList& said)
    {
        Prepare(true);
        const QStringList args = ToolArgs(language);
        {
            FailingTool tool(args, Database(), Marker(), failure);
            EXPECT_TRUE(tool.Started());
            EXPECT_EQ(tool.Feed(DecodedGamma() << "joint 9.5").size(), 4);
            EXPECT_TRUE(testsupport::writeAll(Marker(), {}));
            EXPECT_EQ(tool.Feed({step}).size(), 1);
            QFile::remove(Marker());
            said = tool.Messages();
            switch (next) {
            case Next::Reading:
                // No weight on the bit: nothing drilled, nothing kept.
                EXPECT_EQ(tool.Feed({"10000\t4000", "10000\t4000"}).size(), 2);
                EXPECT_TRUE(tool.End());
                break;
            case Next::RestartAfterKill: {
                tool.Kill();
                const auto restart = testsupport::runProgram(QStringLiteral(HXMWD_TOOL_PATH), args, {}, {});
                EXPECT_EQ(restart.exitCode, 0) << restart.err.toStdString();
                break;
            }
            case Next::NextCorrection:
                EXPECT_EQ(tool.Feed({"joint 0.5", "correct"}).size(), 2);
                EXPECT_TRUE(tool.End());
                break;
            }
        }
        return Outcome();
    }

    BilingualText NotUpdated(const BilingualText& why) const
    {
        const QString path = Database();
        return {QStringLiteral("MSG\tzh\terror\t更新伽马解码数据库%1出错!（%2）校正后的伽马深度已保留，将在伽马解码数据库可以写入时写入。")
                    .arg(path, why.zh),
                QStringLiteral("MSG\ten\terror\tCan't update the gamma decode database %1! (%2) The corrected gamma "
                               "depths are kept and will be written once the gamma decode database can be written "
                               "again.")
                    .arg(path, why.en)};
    }
};

} // namespace

TEST_F(GammaRestamp, AFailedRestampIsKeptAndWrittenOnceTheDatabaseServesAgain)
{
    const BilingualText full{QStringLiteral("磁盘已满"), QStringLiteral("the disk is full")};
    const BilingualText io{QStringLiteral("磁盘读写错误"), QStringLiteral("an input/output error of the disk")};
    const struct {
        DiskFailure failure;
        BilingualText why;
    } failures[] = {
        {{"open", "ENOSPC"}, full}, // the journal cannot be made
        {{"write", "ENOSPC"}, full},
        {{"sync", "EIO"}, io},
    };
    const Next nexts[] = {Next::Reading, Next::RestartAfterKill, Next::NextCorrection};
    for (const QString& step : {QStringLiteral("correct"), QStringLiteral("nextjoint")}) {
        for (const Next next : nexts) {
            QStringList unused;
            const QStringList expected = Run(step, next, 1, std::nullopt, unused);
            ASSERT_EQ(expected.size(), 7);
            // The rows of the joint took the records' depths; the old one kept its own.
            EXPECT_EQ(expected[0], QStringLiteral("row 1 5.000"));
            EXPECT_NE(expected[1], QStringLiteral("row 2 5.000"));
            for (const auto& f : failures) {
                const int language = static_cast<int>(next) % 2;
                SCOPED_TRACE(testing::Message() << step.toStdString() << ", " << f.failure.call << " "
                                                << f.failure.error << ", next " << static_cast<int>(next)
                                                << ", language " << language);
                QStringList said;
                const QStringList outcome = Run(step, next, language, f.failure, said);
                EXPECT_EQ(said, QStringList{NotUpdated(f.why).For(language)}) << said.join(QLatin1Char('\n')).toStdString();
                EXPECT_EQ(outcome, expected);
            }
        }
    }
}
