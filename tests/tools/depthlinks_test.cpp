// hxmwd-tool depth writes its snapshot through a link as the program does: a link
// to nothing gets the snapshot at the file it names and stays a link; a link loop
// is said, naming the file and why, and left as it was. In the test's own folder.
#include "../depth/depthfixture.h"
#include "base/linkpath.h"
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "store/siderecords.h"
#include "linkfiles.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::linkText;
using testsupport::makeLink;

class DepthToolLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(DataRoot(Root()).EnsureFolders());
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("elsewhere"))));
        // A job with the drawworks set-up of the depth examples: readings move the bit.
        ASSERT_TRUE(testsupport::writeAll(Job(), QByteArray(0x8000, '\0')));
        RecordingMessenger messages;
        CKoraApp app;
        app.SetMessenger(&messages);
        app.m_dataRoot = DataRoot(Root());
        app.SetDataFilePath(Job());
        ASSERT_TRUE(depthtest::SaveExampleSetup(app));
    }
    QString Job() const { return Root() + QStringLiteral("/Data/job.dat"); }
    QString Root() const { return m_dir.filePath(QStringLiteral("root")); }
    QString Snapshot() const { return Root() + QStringLiteral("/com_dat/DepthTempdata.dat"); }
    testsupport::ProcessResult Run(const QByteArray& input)
    {
        return testsupport::runTool(
            {QStringLiteral("depth"), QStringLiteral("--root"), Root(), QStringLiteral("--job"), Job()}, input);
    }

    QTemporaryDir m_dir;
};

TEST_F(DepthToolLinks, ASnapshotLinkToNothingGetsTheSnapshotAtItsFileAndStays)
{
    const QString target = m_dir.filePath(QStringLiteral("elsewhere/snapshot.dat"));
    ASSERT_TRUE(makeLink(target, Snapshot()));
    const auto r = Run("hole 1000\nbit 1000\noverride 1\n10000\t2500\n10000\t2500\n9978\t2500\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(linkText(Snapshot()), target);
    ASSERT_TRUE(QFileInfo(target).isFile());
    DepthSnapshot snapshot;
    ASSERT_TRUE(SideRecords::LoadDepthSnapshot(target, snapshot).ok);
    // The hole the tool printed last is the one in the snapshot.
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    EXPECT_EQ(QString::number(snapshot.HoleDepth, 'f', 3), QString::fromUtf8(lines.last().split('\t').value(8)));
    // Only that no snapshot was there to read is said of it: nothing of a write.
    EXPECT_FALSE(r.err.contains("write") || r.err.contains("followed")) << r.err.toStdString();
}

TEST_F(DepthToolLinks, ASnapshotLinkLoopIsSaidAndLeftAsItWas)
{
    const QString other = m_dir.filePath(QStringLiteral("elsewhere/other.dat"));
    ASSERT_TRUE(makeLink(other, Snapshot()));
    ASSERT_TRUE(makeLink(Snapshot(), other));
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        const auto r = testsupport::runTool({QStringLiteral("depth"), QStringLiteral("--root"), Root(),
                                             QStringLiteral("--job"), Job(), QStringLiteral("--lang"),
                                             QString::number(language)},
                                            "hole 1000\nbit 1000\noverride 1\n10000\t2500\n10000\t2500\n9978\t2500\n");
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const BilingualText said = *UnfollowableLinkText(Snapshot());
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(said.For(language))) << r.err.toStdString();
        // At the start the loop is said as a loop, never as a snapshot that is missing.
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(UnfollowableLinkReadText(Snapshot())->For(language)))
            << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("Can not find the depth temporary data file")) << r.err.toStdString();
        EXPECT_EQ(linkText(Snapshot()), other);
        EXPECT_EQ(linkText(other), Snapshot());
        EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("elsewhere"))).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                  1);
    }
}

} // namespace
