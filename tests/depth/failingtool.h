#pragma once
// hxmwd-tool depth run line by line with the file-failure shim preloaded: one file's
// calls (open, write, sync, link, rename, ...) fail while a marker file in the
// test's folder exists, so that a test fails the disk just before one step.
#include "depthfixture.h"
#include "testsupport.h"

#include "store/gammadatabase.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QProcessEnvironment>

namespace depthtest {

// Writes the lines to a running tool and reads as many state lines back.
inline QStringList FeedLines(QProcess& tool, const QStringList& lines)
{
    if (lines.isEmpty())
        return {};
    tool.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    QStringList read;
    while (read.size() < lines.size() && tool.state() == QProcess::Running) {
        if (!tool.canReadLine() && !tool.waitForReadyRead(60000))
            break;
        while (tool.canReadLine())
            read << QString::fromUtf8(tool.readLine()).trimmed();
    }
    return read;
}

struct DiskFailure {
    const char* call;  // HXMWD_FAIL_CALL
    const char* error; // HXMWD_FAIL_ERRNO
    int skip = 0;      // HXMWD_FAIL_SKIP: matching calls let through first
};

class FailingTool {
public:
    // `file`: the file whose calls fail; `marker`: while it exists. No failure: nothing preloaded.
    FailingTool(const QStringList& args, const QString& file, const QString& marker,
                const std::optional<DiskFailure>& failure)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (failure) {
            env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(HXMWD_FAIL_RENAME));
            env.insert(QStringLiteral("HXMWD_FAIL_FILE"), file);
            env.insert(QStringLiteral("HXMWD_FAIL_CALL"), QString::fromLatin1(failure->call));
            env.insert(QStringLiteral("HXMWD_FAIL_ERRNO"), QString::fromLatin1(failure->error));
            env.insert(QStringLiteral("HXMWD_FAIL_WHILE"), marker);
            env.insert(QStringLiteral("HXMWD_FAIL_SKIP"), QString::number(failure->skip));
        }
        m_tool.setProcessEnvironment(env);
        m_tool.start(QStringLiteral(HXMWD_TOOL_PATH), args);
        m_started = m_tool.waitForStarted(30000);
    }
    ~FailingTool()
    {
        if (m_tool.state() != QProcess::NotRunning) {
            m_tool.kill();
            m_tool.waitForFinished(30000);
        }
    }
    bool Started() const { return m_started; }

    QStringList Feed(const QStringList& lines) { return FeedLines(m_tool, lines); }
    // The messages said so far, one a line; the log's lines (a driver's words) are not messages.
    QStringList Messages()
    {
        // Said before the state line that answered its step, but on a pipe of its own:
        // what is in it yet may not have been read.
        m_tool.setReadChannel(QProcess::StandardError);
        if (m_tool.bytesAvailable() == 0)
            m_tool.waitForReadyRead(500);
        m_tool.setReadChannel(QProcess::StandardOutput);
        m_err += QString::fromUtf8(m_tool.readAllStandardError());
        return m_err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            .filter(QRegularExpression(QStringLiteral("^MSG\t")));
    }
    // Ends it as a kill would: nothing more is written.
    void Kill()
    {
        m_tool.kill();
        m_tool.waitForFinished(30000);
        Messages();
    }
    bool End()
    {
        m_tool.closeWriteChannel();
        const bool ended = m_tool.waitForFinished(60000) && m_tool.exitCode() == 0;
        Messages();
        return ended;
    }

private:
    QProcess m_tool;
    bool m_started = false;
    QString m_err;
};

// A joint of 9.5 m from 1000 m drilled to 1009.3 m with three records, no weight on
// the bit, in the snapshot; Depth.dat with an older record; the next single of the
// drill table waiting at the block's place; with a database, table Gamma with an
// old row. The rows at each record's time are decoded by the tool (DecodedGamma):
// rows the table holds at a start count as re-stamped, as in the program.
class JointOnDiskFixture : public ToolRootFixture {
protected:
    QString Database() const { return DataRoot(DataRoot::Resolve(m_dir.path(), {})).ComDat("GammaDecodeData.db"); }
    QString Snapshot() const { return DataRoot(DataRoot::Resolve(m_dir.path(), {})).ComDat("DepthTempdata.dat"); }
    QString Marker() const { return m_dir.filePath(QStringLiteral("disk-fails")); }
    static KoraDateTime At(int seconds)
    {
        return KoraDateTime::FromQDateTime(QDateTime(QDate(2026, 3, 1), QTime(7, 0, 0)).addSecs(seconds));
    }

    void Prepare(bool withDatabase)
    {
        QFile::remove(Marker());
        ASSERT_TRUE(DepthRecords::Rewrite(m_depth, std::vector<DepthData>{{At(-200), 990.0f, 0.0f, 1}}).ok);
        std::vector<DepthData> kept;
        for (int i = 0; i < 3; ++i)
            kept.push_back({At(i), 1003.1f + 3.1f * static_cast<float>(i), 0.0f, 1});
        DepthState s;
        s.RefHookLoad = s.HookLoad = 300.0f;
        s.BlockHeight = s.KellyIn = 5.0f;
        s.BitDepth = s.HoleDepth = 1009.3f;
        s.JointValue2 = 1000.0f;
        ASSERT_TRUE(SideRecords::SaveDepthSnapshot(m_snapshot, MakeDepthSnapshot(s, 0.0, 1000.0f, kept)).ok);
        ASSERT_TRUE(SideRecords::SaveDrillToolTable(QFileInfo(m_depth).absolutePath() + "/ZJDATA.dat",
                                                    {{1, QStringLiteral("1"), 9.5f, 9.5f, 1000.0f},
                                                     {0, QStringLiteral("2"), 9.4f, 18.9f, 1014.3f}},
                                                    0.0f, 0.5f)
                        .ok);
        for (const QString& name : {Database(), Database() + "-journal"})
            QFile::remove(name);
        if (!withDatabase)
            return;
        GammaDatabase db;
        ASSERT_TRUE(db.Open(Database()).ok);
        ASSERT_TRUE(db.Insert(GammaDatabase::TimeKey(At(-100)), 5.0f, 10.0f, 20.0f, 16, "钻进", 1).ok);
    }

    // The tool's lines that decode a gamma count at each kept record's time (the
    // decoded pane looks the depth up 25 s before it decodes).
    static QStringList DecodedGamma()
    {
        QStringList lines;
        for (const int seconds : {0, 1, 2})
            lines << QStringLiteral("gamma 16 ")
                         + QDateTime(QDate(2026, 3, 1), QTime(7, 0, 25)).addSecs(seconds).toString(Qt::ISODate);
        return lines;
    }

    // What the run left: table Gamma's rows and depths, Depth.dat, the snapshot and ZJDATA.dat.
    QStringList Outcome() const
    {
        QStringList all;
        if (QFile::exists(Database())) {
            GammaDatabase db;
            EXPECT_TRUE(db.Open(Database()).ok);
            EXPECT_TRUE(db.Load([&](const GammaDecodeData& row) {
                              all << QStringLiteral("row %1 %2").arg(row.RowId).arg(DepthEngine::Number(row.Depth));
                          }).ok);
        }
        for (const QString& file : {m_depth, m_snapshot, QFileInfo(m_depth).absolutePath() + "/ZJDATA.dat"})
            all << QString::fromLatin1(testsupport::readAll(file).toHex());
        return all;
    }

    QStringList ToolArgs(int language) const
    {
        return Args() + QStringList{QStringLiteral("--lang"), QString::number(language)};
    }
};

} // namespace depthtest
