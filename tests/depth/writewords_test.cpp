// What the engine says of a write that fails after its step was taken, through
// hxmwd-tool depth with the file-failure shim, in each language: ZJDATA.dat that
// cannot take a taken single's mark is said as a write (the single was taken, its
// mark kept for later), never as a file not found; a start of reading refused with
// no record waiting says nothing is kept.
#include "failingtool.h"

using namespace depthtest;

namespace {

class WriteWords : public JointOnDiskFixture {
protected:
    QString Table() const { return QFileInfo(Snapshot()).absolutePath() + QStringLiteral("/ZJDATA.dat"); }

    // `before` answered, then `step` with `file`'s renames failing: what the tool said.
    QStringList Said(const QString& file, const QStringList& before, const QString& step, int language)
    {
        Prepare(false);
        FailingTool tool(ToolArgs(language), file, Marker(), DiskFailure{"rename", "ENOSPC"});
        EXPECT_TRUE(tool.Started());
        EXPECT_EQ(tool.Feed(before).size(), before.size());
        const QStringList earlier = tool.Messages();
        EXPECT_TRUE(testsupport::writeAll(Marker(), "100"));
        EXPECT_EQ(tool.Feed({step}).size(), 1);
        QFile::remove(Marker());
        QStringList said = tool.Messages().mid(earlier.size());
        EXPECT_TRUE(tool.End());
        return said;
    }
};

} // namespace

TEST_F(WriteWords, ADrillTableThatCannotTakeATakenSinglesMarkSaysSo)
{
    const BilingualText expected{
        QStringLiteral("写钻具表文件失败!（磁盘已满）该单根已接入；其在钻具表中的已用标记已保留，稍后写入。"),
        QStringLiteral("Can not write the drill table data file! (the disk is full) The single was taken; its used "
                       "mark in the drill table is kept and will be written later.")};
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        const QStringList said = Said(Table(), {QStringLiteral("override 0")}, QStringLiteral("nextjoint"), language);
        EXPECT_EQ(said, QStringList{QStringLiteral("MSG\t%1\terror\t%2")
                                        .arg(language == 0 ? QStringLiteral("zh") : QStringLiteral("en"),
                                             expected.For(language))});
    }
}

TEST_F(WriteWords, AStartOfReadingRefusedWithNoRecordWaitingKeepsNothing)
{
    const BilingualText nothing{QStringLiteral("没有待写入深度文件的深度记录，未作任何改变。"),
                                QStringLiteral("No depth record was waiting for the depth data file; nothing was changed.")};
    const BilingualText kept{QStringLiteral("仍保留"), QStringLiteral("they are kept")};
    // The kept records go at the first start; the second has none to write.
    const QStringList before{QStringLiteral("stop"), QStringLiteral("hole 1010"), QStringLiteral("read"),
                             QStringLiteral("stop"), QStringLiteral("hole 1011")};
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        const QStringList said = Said(Snapshot(), before, QStringLiteral("read"), language);
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].endsWith(nothing.For(language))) << said[0].toStdString();
        EXPECT_FALSE(said[0].contains(kept.For(language))) << said[0].toStdString();
    }
}
