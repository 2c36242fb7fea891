// A next joint refused because the rename onto DepthTempdata.dat failed once (the
// shim's marker frees the disk after that one failure), through hxmwd-tool depth:
// the joint of 9.5 m from 1000 m drilled to 1009.3 m, block 5, 1# used, 2# (9.6 m)
// waiting at the kelly-down depth, 3# (9.4 m) after it. What the refusal promised is
// kept through the panel's close and open, a restart and File>New: the run ends as
// the run without the failure, or the dropping is said. And the snapshot's failures
// at readings: each run of them is said.
#include "depthfixture.h"
#include "store/depthrecords.h"
#include "store/siderecords.h"
#include "testsupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

using namespace depthtest;

namespace {

const QString kReading = QStringLiteral("10000\t%1").arg(RawFor(200.0));

struct Case {
    const char* name;
    std::vector<QStringList> runs; // the tool's runs in turn; the failure at the first "nextjoint"
};

const Case kCases[] = {
    {"the panel closed and opened", {{"joint 9.5", "nextjoint", "close", "open", "read", kReading}}},
    {"a restart", {{"joint 9.5", "nextjoint"}, {kReading}}},
    {"a restart, then the block", {{"joint 9.5", "nextjoint"}, {"block 3"}}},
    {"a restart, then the reference hook load", {{"joint 9.5", "nextjoint"}, {"ref 610"}}},
    // The joint goes into the old job's files, then they are emptied.
    {"File>New", {{"joint 9.5", "nextjoint", "newjob", kReading}}},
    {"File>New with the panel closed", {{"joint 9.5", "nextjoint", "close", "newjob", "open", "read", kReading}}},
};

class PendingTool : public ToolRootFixture {
protected:
    void Seed() const
    {
        QFile::remove(Marker());
        QFile::remove(m_depth);
        std::vector<DepthData> kept;
        for (int i = 1; i <= 3; ++i)
            kept.push_back({KoraDateTime::FromQDateTime(QDateTime(QDate(2026, 3, 1), QTime(7, 0, i))),
                            1000.0f + 3.1f * static_cast<float>(i), 0.0f, 1});
        WriteJointSnapshot(1009.3f, kept);
        ASSERT_TRUE(SideRecords::SaveDrillToolTable(ComDat("ZJDATA.dat"),
                                                    {{1, QStringLiteral("1#"), 9.5f, 39.5f, 1004.8f},
                                                     {0, QStringLiteral("2#"), 9.6f, 49.1f, 1014.3f},
                                                     {0, QStringLiteral("3#"), 9.4f, 58.5f, 1023.7f},
                                                     {0, QStringLiteral("4#"), 9.5f, 68.0f, 1033.2f}},
                                                    30.0f, 0.5f)
                        .ok);
    }
    QString ComDat(const char* name) const { return QFileInfo(m_snapshot).absolutePath() + QLatin1Char('/') + name; }
    QString Marker() const { return m_dir.filePath(QStringLiteral("disk-fails")); }

    struct Outcome {
        QString state;   // the last state line
        QStringList said;
        QByteArray depth;
        QByteArray table;
        DepthSnapshot snapshot;
    };

    Outcome Run(const Case& c, bool fail, int language) const
    {
        Outcome o;
        bool failed = false;
        for (const QStringList& lines : c.runs) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(HXMWD_FAIL_RENAME));
            env.insert(QStringLiteral("HXMWD_FAIL_FILE"), m_snapshot);
            env.insert(QStringLiteral("HXMWD_FAIL_CALL"), QStringLiteral("rename"));
            env.insert(QStringLiteral("HXMWD_FAIL_WHILE"), Marker());
            QProcess tool;
            tool.setProcessEnvironment(env);
            tool.start(QStringLiteral(HXMWD_TOOL_PATH), Args() + QStringList{"--lang", QString::number(language)});
            EXPECT_TRUE(tool.waitForStarted(30000));
            for (const QString& line : lines) {
                // One failure, at the next joint's snapshot: the disk is back after it.
                if (fail && !failed && line == QLatin1String("nextjoint")) {
                    EXPECT_TRUE(testsupport::writeAll(Marker(), "1"));
                    failed = true;
                }
                tool.write((line + QLatin1Char('\n')).toUtf8());
                // One state line answers each line.
                while (!tool.canReadLine() && tool.waitForReadyRead(60000)) {
                }
                EXPECT_TRUE(tool.canReadLine()) << line.toStdString();
                o.state = QString::fromUtf8(tool.readLine()).trimmed();
            }
            tool.closeWriteChannel();
            EXPECT_TRUE(tool.waitForFinished(60000));
            EXPECT_EQ(tool.exitCode(), 0);
            for (const QString& said : QString::fromUtf8(tool.readAllStandardError()).split(QLatin1Char('\n')))
                if (said.startsWith(QLatin1String("MSG\t")))
                    o.said << said;
        }
        o.depth = testsupport::readAll(m_depth);
        o.table = testsupport::readAll(ComDat("ZJDATA.dat"));
        // A clear leaves it empty: the new job's start.
        if (QFileInfo(m_snapshot).size() > 0) {
            EXPECT_TRUE(SideRecords::LoadDepthSnapshot(m_snapshot, o.snapshot).ok);
        }
        return o;
    }
};

} // namespace

TEST_F(PendingTool, ADueNextJointIsTakenAfterTheOpeningARestartAndFileNewAsWithoutTheFailure)
{
    const BilingualText refused{
        QStringLiteral("未接入下一单根：井深、深度记录和钻具表均未改变，将在下次读数时再试。"),
        QStringLiteral("The next single was not taken: the depths, the depth records and the drill-string table are "
                       "as they were; it is tried again at the next reading.")};
    for (const int language : {1, 0}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.name << ", language " << language);
            Seed();
            const Outcome expected = Run(c, false, language);
            Seed();
            const Outcome o = Run(c, true, language);
            EXPECT_EQ(o.state.toStdString(), expected.state.toStdString());
            EXPECT_TRUE(o.depth == expected.depth);
            EXPECT_TRUE(o.table == expected.table);
            EXPECT_FALSE(o.snapshot.NextJointDue);
            // The refusal is the only word more: nothing was dropped.
            ASSERT_FALSE(o.said.isEmpty());
            EXPECT_TRUE(o.said[0].endsWith(refused.For(language))) << o.said[0].toStdString();
            EXPECT_EQ(o.said.mid(1), expected.said) << o.said.join(QLatin1Char('\n')).toStdString();
        }
    }
    // 2# taken: its length, ZJDATA.dat's marks, and a typed value as typed.
    Seed();
    EXPECT_TRUE(Run(kCases[3], true, 1).state.contains(QStringLiteral("610.000\t")));
    std::vector<ZJTableCell> rows;
    float bha = 0.0f;
    float tolerance = 0.0f;
    ASSERT_TRUE(SideRecords::LoadDrillToolTable(ComDat("ZJDATA.dat"), rows, bha, tolerance).ok);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ((std::vector<int>{rows[0].Flag, rows[1].Flag, rows[2].Flag, rows[3].Flag}),
              (std::vector<int>{1, 1, 0, 0}));
    DepthSnapshot after;
    ASSERT_TRUE(SideRecords::LoadDepthSnapshot(m_snapshot, after).ok);
    EXPECT_FLOAT_EQ(after.JointLength, 9.6f);
    EXPECT_FLOAT_EQ(after.RefHookLoad, 610.0f);
}

// The snapshot failing at readings (EIO): at the file's sync it is not written, at
// its folder's sync it is written with a warning. Each run of either is said once,
// the next run again.
TEST_F(PendingTool, EachRunOfSnapshotFailuresAndSyncWarningsIsSaid)
{
    const struct {
        const char* call;
        const char* said; // how the message begins
    } cases[] = {{"sync", "MSG\ten\tinfo\tCan not create the depth snapshot file! "},
                 {"dirsync", "MSG\ten\tinfo\t"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        Seed();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(HXMWD_FAIL_RENAME));
        env.insert(QStringLiteral("HXMWD_FAIL_FILE"), m_snapshot);
        env.insert(QStringLiteral("HXMWD_FAIL_CALL"), QString::fromLatin1(c.call));
        env.insert(QStringLiteral("HXMWD_FAIL_ERRNO"), QStringLiteral("EIO"));
        env.insert(QStringLiteral("HXMWD_FAIL_WHILE"), Marker());
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(HXMWD_TOOL_PATH), Args());
        ASSERT_TRUE(tool.waitForStarted(30000));
        const auto readings = [&](int n) {
            for (int i = 0; i < n; ++i) {
                tool.write((kReading + QLatin1Char('\n')).toUtf8());
                while (!tool.canReadLine() && tool.waitForReadyRead(60000)) {
                }
                ASSERT_TRUE(tool.canReadLine());
                tool.readLine();
            }
        };
        for (int run = 0; run < 2; ++run) {
            ASSERT_TRUE(testsupport::writeAll(Marker(), {}));
            readings(3);
            ASSERT_TRUE(QFile::remove(Marker()));
            readings(1);
        }
        tool.closeWriteChannel();
        ASSERT_TRUE(tool.waitForFinished(60000));
        QStringList said;
        for (const QString& line : QString::fromUtf8(tool.readAllStandardError()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("MSG\t")))
                said << line;
        ASSERT_EQ(said.size(), 2) << said.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(said[0], said[1]);
        EXPECT_TRUE(said[0].startsWith(QLatin1String(c.said))) << said[0].toStdString();
    }
}
