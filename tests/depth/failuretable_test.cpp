// One table over the depth engine's steps, through hxmwd-tool depth: each step
// (the panel's entries, 校正, the next joint, the hole entry while reading and
// while stopped, the start of reading's flush, reset, the close) with one of the
// file calls it makes failing (ENOSPC for the rest of the step, EIO once, EIO once
// with the take-back of Depth.dat's append failing too, or a kill there: the
// preloaded shim of common/failrename.c), then what comes next (the step again,
// Stop and Read, 校正, the next joint, the panel closed and opened, the
// drill-table dialog, a restart, a kill, File>New; after the next joint, each of
// the crew's steps while the joint is due), then a common tail (reading,
// drilling a little, 校正, the next connection's joint). Depth.dat, the snapshot,
// table Gamma and ZJDATA.dat must then read as after the same script with no
// failure, or with the step never asked: a failed step may be taken or not,
// never half, and nothing built on it later may go wrong. A step the tool said
// refused must read as never asked (unless asked again); one whose refusal said
// it is tried again (the next joint) must read as taken: what comes next takes
// it first, a restart or a kill before it included; a 校正 while it is due may
// be that joint's own correction.
// Which occurrences of a call a step makes is found by trying: a call the shim
// never saw fail ends that call's list. A listed call a step never makes is a
// fault of the table. HXMWD_FAILURE_TABLE_ROWS=N runs every N-th row only.
// Every row starts from one root per case, the common start drilled on it once
// through the tool, and runs one tool (two with a kill or a restart).
#include "failingtool.h"
#include "mainframe/decodedpane.h"
#include "store/depthrecords.h"
#include "store/siderecords.h"
#include "testsupport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <sqlite3.h>

using namespace depthtest;

namespace {

const char* const kSnapshotFile = "DepthTempdata.dat";
const char* const kDepthFile = "Depth.dat";
const char* const kTableFile = "ZJDATA.dat";
const char* const kGammaFile = "GammaDecodeData.db";
const char* const kJournalFile = "GammaDecodeData.db-journal";

struct FileCall {
    const char* file;
    const char* call;
};

// The calls of a snapshot written in place (a temporary synced, then put in its place).
const std::vector<FileCall> kSnapshotCalls{{kSnapshotFile, "open"},
                                           {kSnapshotFile, "write"},
                                           {kSnapshotFile, "sync"},
                                           {kSnapshotFile, "link"},
                                           {kSnapshotFile, "rename"},
                                           {kSnapshotFile, "dirsync"}};
const std::vector<FileCall> kDepthCalls{{kDepthFile, "open"}, {kDepthFile, "write"}, {kDepthFile, "sync"}};
const std::vector<FileCall> kTableCalls{
    {kTableFile, "open"}, {kTableFile, "write"}, {kTableFile, "sync"}, {kTableFile, "link"}, {kTableFile, "rename"}};
// The re-stamp's transaction: its journal, then the database's pages.
const std::vector<FileCall> kGammaCalls{{kJournalFile, "open"}, {kJournalFile, "write"}, {kJournalFile, "sync"},
                                        {kGammaFile, "write"},  {kGammaFile, "sync"}};

std::vector<FileCall> Calls(std::initializer_list<const std::vector<FileCall>*> parts)
{
    std::vector<FileCall> all;
    for (const auto* part : parts)
        all.insert(all.end(), part->begin(), part->end());
    return all;
}

// The panel's state that decides which lines may come.
struct Panel {
    bool open = true;
    bool reading = true;
};

enum class Needs { Either, Reading, Stopped };

struct Step {
    const char* name;
    QStringList pre; // after the common start, before the step
    QString line;
    Needs needs;
    std::vector<FileCall> calls;
};

// The common start: 0.45 m drilled on the seeded joint, its readouts shown. All but
// its last reading run once a case on the seeded root; each row's tool opens on what
// they left, forces drilling again, decodes a gamma count at each kept record's time
// (rows table Gamma holds at a start count as re-stamped: these are the rows a
// correction re-stamps), and takes the last reading after one where the drum stands.
const QStringList kDrill{QStringLiteral("override 1"), QStringLiteral("10000\t2000"), QStringLiteral("9964\t2000"),
                         QStringLiteral("9928\t2000")};
const QStringList kLastDrill{QStringLiteral("9928\t2000"), QStringLiteral("9892\t2000")};

const std::vector<Step>& Steps()
{
    static const std::vector<Step> steps{
        {"ref", {}, "ref 310", Needs::Either, kSnapshotCalls},
        {"block", {}, "block 4.6", Needs::Either, kSnapshotCalls},
        {"joint", {}, "joint 9.6", Needs::Either, kSnapshotCalls},
        {"bit", {}, "bit 1009.5", Needs::Either, kSnapshotCalls},
        {"holeReading", {}, "hole 1010", Needs::Reading, Calls({&kSnapshotCalls, &kDepthCalls})},
        {"holeStopped", {"stop"}, "hole 1010", Needs::Stopped, kSnapshotCalls},
        {"readStart", {"stop", "hole 1010"}, "read", Needs::Stopped, Calls({&kSnapshotCalls, &kDepthCalls})},
        {"correct", {}, "correct", Needs::Either, Calls({&kSnapshotCalls, &kDepthCalls, &kGammaCalls})},
        {"nextJoint", {}, "nextjoint", Needs::Either,
         Calls({&kSnapshotCalls, &kDepthCalls, &kGammaCalls, &kTableCalls})},
        {"reset", {}, "reset", Needs::Either, kSnapshotCalls},
        {"close", {}, "close", Needs::Either, kSnapshotCalls},
    };
    return steps;
}

enum class NextKind { Again, StopRead, Line, Reopen, DrillTable, Restart, Kill };

struct Next {
    const char* name;
    NextKind kind;
    const char* line = ""; // NextKind::Line
};

// After every step.
const std::vector<Next> kNexts{{"the step again", NextKind::Again},
                               {"Stop and Read", NextKind::StopRead},
                               {"correct", NextKind::Line, "correct"},
                               {"the next joint", NextKind::Line, "nextjoint"},
                               {"the panel closed and opened", NextKind::Reopen},
                               {"the drill-table dialog", NextKind::DrillTable},
                               {"a restart", NextKind::Restart},
                               {"a kill", NextKind::Kill},
                               {"File>New", NextKind::Line, "newjob"}};
// After a step whose refusal leaves it due (the next joint): each of the crew's
// steps that moves or reads depth, which takes the due joint first.
const std::vector<Next> kCrewNexts{{"block", NextKind::Line, "block 3.0"},
                                   {"add block", NextKind::Line, "addblock 0.5"},
                                   {"reset", NextKind::Line, "reset"},
                                   {"bit", NextKind::Line, "bit 1007.0"},
                                   {"ref hook load", NextKind::Line, "ref 610"},
                                   {"joint", NextKind::Line, "joint 9.5"},
                                   {"hole", NextKind::Line, "hole 1010"}};

std::vector<Next> NextsOf(const Step& step)
{
    std::vector<Next> all = kNexts;
    if (step.line == QLatin1String("nextjoint"))
        all.insert(all.end(), kCrewNexts.begin(), kCrewNexts.end());
    return all;
}

// The first run ends there and the rest runs on a tool started again.
bool Restarts(const Next& next)
{
    return next.kind == NextKind::Restart || next.kind == NextKind::Kill;
}

// What the lines do to the panel's state.
void Follow(Panel& panel, const QStringList& lines)
{
    for (const QString& l : lines) {
        if (l == QLatin1String("close"))
            panel.open = false;
        else if (l == QLatin1String("open"))
            panel = {true, false};
        else if (l == QLatin1String("stop"))
            panel.reading = false;
        else if (l == QLatin1String("read"))
            panel.reading = true;
    }
}

// The lines that bring the panel to what `needs` asks, the panel open.
QStringList Ready(Panel panel, Needs needs)
{
    QStringList lines;
    if (!panel.open) {
        lines << QStringLiteral("open");
        panel = {true, false};
    }
    if (needs == Needs::Reading && !panel.reading)
        lines << QStringLiteral("read");
    if (needs == Needs::Stopped && panel.reading)
        lines << QStringLiteral("stop");
    return lines;
}

// What comes after the step; a restart or a kill is a split, not lines.
QStringList NextLines(const Step& step, const Next& next, const Panel& panel)
{
    switch (next.kind) {
    case NextKind::Again: return Ready(panel, step.needs) << step.line;
    case NextKind::StopRead: {
        QStringList lines = Ready(panel, Needs::Either);
        Panel ready = panel;
        Follow(ready, lines);
        if (!ready.open)
            ready = {true, false};
        if (ready.reading)
            lines << QStringLiteral("stop");
        return lines << QStringLiteral("read");
    }
    case NextKind::Line: return Ready(panel, Needs::Either) << QLatin1String(next.line);
    case NextKind::Reopen:
        return panel.open ? QStringList{QStringLiteral("close"), QStringLiteral("open")} : QStringList{"open"};
    case NextKind::DrillTable: return Ready(panel, Needs::Either) << QStringLiteral("drilltable");
    case NextKind::Restart:
    case NextKind::Kill: return {};
    }
    return {};
}

// The tail every row ends with: reading, 0.45 m drilled, 校正, then the block
// put on the kelly-down depth of the table's 3# and the next joint taken.
QStringList Tail(const Panel& panel)
{
    QStringList lines = Ready(panel, Needs::Reading);
    lines << QStringLiteral("override 1") << QStringLiteral("9892\t2000") << QStringLiteral("9856\t2000")
          << QStringLiteral("9820\t2000") << QStringLiteral("9784\t2000") << QStringLiteral("correct")
          << QStringLiteral("block 4.6") << QStringLiteral("nextjoint");
    return lines;
}

// A whole script: the first run's lines up to and with the step, the rest of
// the first run, and the run after a restart (empty when there is none).
struct Script {
    QStringList before;
    QString step; // empty: the step never asked
    QStringList after;
    QStringList restarted;
};

// `start`: the lines every row starts with on the drilled root.
Script MakeScript(const QStringList& start, const Step& step, const Next& next, bool killed, bool withStep,
                  bool withNext = true)
{
    Script s;
    s.before = start + step.pre;
    Panel panel;
    Follow(panel, s.before);
    if (withStep) {
        s.step = step.line;
        Follow(panel, {step.line});
    }
    if (killed || Restarts(next)) {
        panel = {};
        // After a kill, what comes next is done on the restarted tool.
        const QStringList nextLines = killed && withNext ? NextLines(step, next, panel) : QStringList{};
        Follow(panel, nextLines);
        s.restarted = nextLines + Tail(panel);
    } else {
        if (withNext)
            s.after = NextLines(step, next, panel);
        Follow(panel, s.after);
        s.after += Tail(panel);
    }
    return s;
}

// What a row leaves, as compared: records by depth and state (their times are
// the clock's), the snapshot's values, the table's bytes, the gamma depths.
struct Outcome {
    QStringList depth;
    QString snapshot;
    QByteArray table;
    QStringList gamma;
    QString order; // empty, or where Depth.dat runs back in time or holds a record twice
    QStringList messages; // what the run said, shown with a difference, not compared

    bool operator==(const Outcome& o) const
    {
        return depth == o.depth && snapshot == o.snapshot && table == o.table && gamma == o.gamma && order.isEmpty()
            && o.order.isEmpty();
    }
    // The parts that differ from `o`, named.
    QString Differences(const Outcome& o) const
    {
        QStringList parts;
        if (depth != o.depth)
            parts << QStringLiteral("Depth.dat [%1] / [%2]").arg(depth.join(' '), o.depth.join(' '));
        if (snapshot != o.snapshot)
            parts << QStringLiteral("snapshot {%1} / {%2}").arg(snapshot, o.snapshot);
        if (table != o.table)
            parts << QStringLiteral("ZJDATA.dat");
        if (gamma != o.gamma)
            parts << QStringLiteral("gamma [%1] / [%2]").arg(gamma.join(' '), o.gamma.join(' '));
        if (!order.isEmpty())
            parts << order;
        if (!parts.isEmpty())
            parts << QStringLiteral("said [%1] / [%2]").arg(messages.join(QStringLiteral(" | ")), o.messages.join(QStringLiteral(" | ")));
        return parts.join(QStringLiteral("; "));
    }
};

// Table Gamma's depths in row order, read as another program would read the file.
QStringList GammaDepths(const QString& path)
{
    QStringList depths;
    sqlite3* db = nullptr;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, "SELECT printf('%.3f', Depth) FROM Gamma ORDER BY rowid", -1, &q, nullptr)
               != SQLITE_OK) {
        depths << QStringLiteral("unreadable: ") + QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        int step;
        while ((step = sqlite3_step(q)) == SQLITE_ROW)
            depths << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
        if (step != SQLITE_DONE)
            depths << QStringLiteral("unreadable: ") + QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    return depths;
}

QString Records(const std::vector<DepthData>& records)
{
    QStringList cells;
    for (const DepthData& d : records)
        cells << DepthEngine::Number(d.Depth) + QLatin1Char('/') + QString::number(d.State);
    return cells.join(QLatin1Char(' '));
}

QString SnapshotText(const QString& path)
{
    DepthSnapshot s;
    if (!SideRecords::LoadDepthSnapshot(path, s).ok)
        return QStringLiteral("unreadable");
    QStringList cells;
    for (float v : {s.RefHookLoad, s.HookLoad, s.BlockHeight, s.KellyIn, s.JointLength, s.BitDepth, s.HoleDepth,
                    s.JointValue2, s.HoleDepthMark})
        cells << DepthEngine::Number(v);
    cells << DepthEngine::Number(s.Travel) << QStringLiteral("kept %1").arg(Records(s.Records))
          << QStringLiteral("unwritten %1 at %2")
                 .arg(Records(s.Unwritten))
                 .arg(s.UnwrittenAt ? QString::number(*s.UnwrittenAt) : QStringLiteral("-"))
          << QStringLiteral("before hole %1 next rows %2+%3 of %4 gamma kept %5")
                 .arg(s.RecordsBeforeHoleEntry)
                 .arg(s.NextJointRow)
                 .arg(s.NextJointRows)
                 .arg(DepthEngine::Number(s.NextJointLength))
                 .arg(s.GammaStamps.size());
    return cells.join(QLatin1Char(' '));
}

bool SaidAny(const QStringList& messages, const QRegularExpression& what)
{
    return std::any_of(messages.begin(), messages.end(), [&](const QString& m) { return what.match(m).hasMatch(); });
}

// Whether the run said a step was refused, its snapshot not written (the tool speaks English).
bool SaidRefused(const QStringList& messages)
{
    static const QRegularExpression refusal(
        QStringLiteral("was not entered; nothing was changed|Nothing was corrected:|Nothing was reset:|"
                       "The next single was not taken"));
    return SaidAny(messages, refusal);
}

// Whether a refusal promised that the step is tried again: then it must be taken.
bool SaidTriedAgain(const QStringList& messages)
{
    static const QRegularExpression again(QStringLiteral("it is tried again"));
    return SaidAny(messages, again);
}

// The files a step's calls fail, one ctest case each with an error: a case stays
// short on a busy machine. The gamma journal goes with its database.
const char* FilePart(const char* file)
{
    if (file == kSnapshotFile)
        return "snapshot";
    if (file == kDepthFile)
        return "records";
    if (file == kTableFile)
        return "table";
    return "gamma";
}

struct Shard {
    std::size_t step;
    const char* part; // FilePart
    const char* error;
};

// EIO once, and the append that failed cannot be taken back (Depth.dat only).
const char* const kNoTakeBack = "EIO_NOTAKEBACK";

std::vector<Shard> Shards()
{
    std::vector<Shard> shards;
    for (std::size_t i = 0; i < Steps().size(); ++i) {
        std::vector<const char*> parts;
        for (const FileCall& fc : Steps()[i].calls)
            if (std::find(parts.begin(), parts.end(), FilePart(fc.file)) == parts.end())
                parts.push_back(FilePart(fc.file));
        for (const char* part : parts) {
            for (const char* error : {"ENOSPC", "EIO", "KILL"})
                shards.push_back({i, part, error});
            if (std::strcmp(part, "records") == 0)
                shards.push_back({i, part, kNoTakeBack});
        }
    }
    return shards;
}

class FailureTable : public ::testing::TestWithParam<Shard>
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QDateTime joint = Seed(Root("seed"));
        m_start = QStringList{QStringLiteral("override 1")};
        for (int i = 0; i < 3; ++i)
            m_start << QStringLiteral("gamma 16 ")
                           + joint.addSecs(10 * i + static_cast<int>(DecodedPaneLogic::kGammaDepthLagSeconds))
                                 .toString(Qt::ISODate);
        m_start << kLastDrill;
        // The common start once, on the root every row copies.
        const auto drilled = RunTool(Root("seed"), Input(kDrill));
        ASSERT_EQ(drilled.exitCode, 0) << drilled.err.toStdString();
    }

    QString Root(const QString& name) const { return m_dir.filePath(name); }
    QString Marker() const { return m_dir.filePath(QStringLiteral("failing")); }
    static QString ComDat(const QString& root, const char* name)
    {
        return root + QStringLiteral("/com_dat/") + QLatin1String(name);
    }
    static QStringList Args(const QString& root)
    {
        return {QStringLiteral("depth"), QStringLiteral("--root"), root, QStringLiteral("--job"),
                root + QStringLiteral("/Data/job.dat")};
    }

    // The example job; the joint from 1000 m drilled to 1009.3 m with three records
    // kept, Depth.dat with three of the joints before; the drill table with 1# used,
    // 2# waiting at the kelly-down depth the drilling leaves; a gamma row before the
    // joint. The joint's start is returned.
    QDateTime Seed(const QString& root) const
    {
        QDateTime joint;
        [&] {
        RecordingMessenger messages;
        CKoraApp app;
        app.SetMessenger(&messages);
        app.m_dataRoot = DataRoot(root);
        ASSERT_TRUE(app.m_dataRoot.EnsureFolders());
        const QString job = app.m_dataRoot.Data(QStringLiteral("job.dat"));
        ASSERT_TRUE(testsupport::writeAll(job, QByteArray(0x8000, '\0')));
        app.SetDataFilePath(job);
        app.m_fHookLoadPerMeter = 0.26f;
        ASSERT_TRUE(SaveExampleSetup(app));

        // Whole seconds, as the decoded gamma counts' times are given.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        joint = now.addSecs(-600);
        std::vector<DepthData> old;
        std::vector<DepthData> kept;
        for (int i = 0; i < 3; ++i) {
            old.push_back({KoraDateTime::FromQDateTime(now.addSecs(-3000 + i)), 900.0f + 30.0f * static_cast<float>(i),
                           0.0f, 1});
            kept.push_back({KoraDateTime::FromQDateTime(joint.addSecs(10 * i)),
                            1000.0f + 3.1f * static_cast<float>(i + 1), 0.0f, 1});
        }
        ASSERT_TRUE(DepthRecords::Rewrite(app.m_dataRoot.ComDat(QStringLiteral("Depth.dat")), old).ok);
        ASSERT_TRUE(app.SaveDepthTempData(MakeDepthSnapshot(ExampleJoint(), 0.0, 1000.0f, kept)));
        ASSERT_TRUE(app.SaveDrillToolTable({{1, QStringLiteral("1"), 9.5f, 9.5f, 1004.8f},
                                            {0, QStringLiteral("2"), 9.6f, 19.1f, 1014.3f},
                                            {0, QStringLiteral("3"), 9.4f, 28.5f, 1023.7f}},
                                           30.0f, 0.5f));
        ASSERT_TRUE(app.OpenGammaDatabase());
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        ASSERT_NE(app.InsertGammaRecord(now.addSecs(-4000).toString(format), 950.0f, 10.0f, 20.0f, 16,
                                        QStringLiteral("钻进"), 1),
                  0);
        }();
        return joint;
    }

    void Fresh(const QString& root) const
    {
        std::filesystem::remove_all(root.toStdString());
        std::filesystem::copy(Root("seed").toStdString(), root.toStdString(), std::filesystem::copy_options::recursive);
    }

    static Outcome Read(const QString& root)
    {
        Outcome o;
        std::vector<DepthData> records;
        if (!DepthRecords::Load(ComDat(root, kDepthFile), records).ok)
            o.depth << QStringLiteral("unreadable");
        for (std::size_t i = 0; i < records.size(); ++i) {
            o.depth << DepthEngine::Number(records[i].Depth) + QLatin1Char('/') + QString::number(records[i].State);
            if (i > 0 && records[i].Time.m_dt < records[i - 1].Time.m_dt && o.order.isEmpty())
                o.order = QStringLiteral("Depth.dat goes back in time at record %1").arg(i);
            for (std::size_t j = 0; j < i && o.order.isEmpty(); ++j)
                if (records[j].Time.m_dt == records[i].Time.m_dt && records[j].Depth == records[i].Depth)
                    o.order = QStringLiteral("Depth.dat holds record %1 twice").arg(i);
        }
        o.snapshot = SnapshotText(ComDat(root, kSnapshotFile));
        o.table = testsupport::readAll(ComDat(root, kTableFile));
        o.gamma = GammaDepths(ComDat(root, kGammaFile));
        return o;
    }

    static QByteArray Input(const QStringList& lines)
    {
        return lines.isEmpty() ? QByteArray() : (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    }

    static testsupport::ProcessResult RunTool(const QString& root, const QByteArray& input)
    {
        return testsupport::runTool(Args(root), input);
    }

    static QStringList Said(const QByteArray& err)
    {
        return QString::fromUtf8(err)
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            .filter(QRegularExpression(QStringLiteral("^MSG\t")))
            .replaceInStrings(QRegularExpression(QStringLiteral("^MSG\t")), QString());
    }

    // The script without any failure, on a fresh root.
    Outcome Reference(const Script& s)
    {
        const QString root = Root(QStringLiteral("reference"));
        Fresh(root);
        QStringList first = s.before;
        if (!s.step.isEmpty())
            first << s.step;
        first += s.after;
        const auto r = RunTool(root, Input(first));
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QStringList said = Said(r.err);
        if (!s.restarted.isEmpty()) {
            const auto again = RunTool(root, Input(s.restarted));
            EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
            said << QStringLiteral("(restart)") << Said(again.err);
        }
        Outcome o = Read(root);
        o.messages = said;
        return o;
    }

    // The references, made once a script.
    const Outcome& ReferenceOf(const Step& step, const Next& next, bool killed, bool withStep, bool withNext = true)
    {
        const Script s = MakeScript(m_start, step, next, killed, withStep, withNext);
        const QString key = (QStringList{s.before.join('|'), s.step, s.after.join('|'), s.restarted.join('|')})
                                .join(QStringLiteral("#"));
        auto it = m_references.find(key);
        if (it == m_references.end())
            it = m_references.emplace(key, Reference(s)).first;
        return it->second;
    }

    struct RowRun {
        bool fired = false;  // the shim failed the call
        bool killed = false; // the tool ended there
        Outcome outcome;
    };

    // The script with the call failing from its `skip`-th match on while the step runs.
    RowRun RunRow(const Step& step, const Next& next, const FileCall& fc, const QString& error, int skip)
    {
        const bool kill = error == QLatin1String("KILL");
        const bool noTakeBack = error == QLatin1String(kNoTakeBack);
        const Script s = MakeScript(m_start, step, next, kill, true);
        const QString root = Root(QStringLiteral("row"));
        const QString takeBackMarker = m_dir.filePath(QStringLiteral("no-take-back"));
        Fresh(root);
        QFile::remove(Marker());
        QFile::remove(takeBackMarker);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(HXMWD_FAIL_RENAME));
        env.insert(QStringLiteral("HXMWD_FAIL_FILE"), ComDat(root, fc.file));
        env.insert(QStringLiteral("HXMWD_FAIL_CALL"), QLatin1String(fc.call));
        env.insert(QStringLiteral("HXMWD_FAIL_ERRNO"), noTakeBack ? QStringLiteral("EIO") : error);
        env.insert(QStringLiteral("HXMWD_FAIL_SKIP"), QString::number(skip));
        env.insert(QStringLiteral("HXMWD_FAIL_WHILE"), Marker());
        if (noTakeBack)
            env.insert(QStringLiteral("HXMWD_FAIL_TAKEBACK"), takeBackMarker);
        RowRun row;
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(HXMWD_TOOL_PATH), Args(root));
        if (!tool.waitForStarted(30000)) {
            ADD_FAILURE() << "the tool did not start";
            return row;
        }
        EXPECT_EQ(FeedLines(tool, s.before).size(), s.before.size());
        // A full disk stays full to the step's end; an I/O error is once.
        const QByteArray failures = error == QLatin1String("ENOSPC") ? "1000\n" : "1\n";
        EXPECT_TRUE(testsupport::writeAll(Marker(), failures));
        if (noTakeBack) {
            EXPECT_TRUE(testsupport::writeAll(takeBackMarker, ""));
        }
        const qsizetype answered = FeedLines(tool, {s.step}).size();
        row.fired = !QFile::exists(Marker()) || testsupport::readAll(Marker()) != failures;
        QFile::remove(Marker());
        QFile::remove(takeBackMarker);
        if (!row.fired) {
            // Nothing failed: the row is not one, and nothing more of it is run.
            tool.kill();
            tool.waitForFinished(30000);
            return row;
        }
        QByteArray err;
        if (answered == 0) {
            tool.waitForFinished(30000);
            err = tool.readAllStandardError();
            row.killed = tool.exitStatus() == QProcess::CrashExit;
            EXPECT_TRUE(kill && row.killed) << "the tool ended at the step: " << err.toStdString();
        } else if (next.kind == NextKind::Kill) {
            // Killed once the step has answered: nothing more of the first run is written.
            tool.kill();
            tool.waitForFinished(30000);
            err = tool.readAllStandardError();
        } else {
            FeedLines(tool, s.after);
            tool.closeWriteChannel();
            tool.waitForFinished(60000);
            err = tool.readAllStandardError();
            EXPECT_EQ(tool.exitCode(), 0) << err.toStdString();
        }
        QStringList said = Said(err);
        if (!s.restarted.isEmpty()) {
            const auto again = RunTool(root, Input(s.restarted));
            EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
            said << QStringLiteral("(restart)") << Said(again.err);
        }
        row.outcome = Read(root);
        row.outcome.messages = said;
        return row;
    }

    QTemporaryDir m_dir;
    QStringList m_start; // each row's first lines
    std::map<QString, Outcome> m_references;
};

int EveryNthRow()
{
    const int n = qEnvironmentVariableIntValue("HXMWD_FAILURE_TABLE_ROWS");
    return n > 0 ? n : 1;
}

constexpr int kMostOccurrences = 3; // of one call within one step

} // namespace

TEST_P(FailureTable, EachRowLeavesTheFilesOfTheRunWithoutTheFailureOrWithoutTheStep)
{
    const Step& step = Steps()[GetParam().step];
    const QString error = QLatin1String(GetParam().error);
    const bool kill = error == QLatin1String("KILL");
    const std::vector<Next> nexts = NextsOf(step);
    QElapsedTimer took;
    took.start();
    int rows = 0;
    int failed = 0;
    int counter = 0;
    for (const FileCall& fc : step.calls) {
        if (std::strcmp(FilePart(fc.file), GetParam().part) != 0)
            continue;
        for (int k = 0; k < kMostOccurrences; ++k) {
            bool made = true;
            for (const Next& next : nexts) {
                // After a kill the tool restarts anyway.
                if (kill && Restarts(next))
                    continue;
                // Only the first next action finds whether the call is made.
                if (&next != &nexts.front() && ++counter % EveryNthRow() != 0)
                    continue;
                const QString row = QStringLiteral("%1: %2 %3 #%4 %5, then %6")
                                        .arg(QLatin1String(step.name), QLatin1String(fc.file), QLatin1String(fc.call))
                                        .arg(k + 1)
                                        .arg(error, QLatin1String(next.name));
                SCOPED_TRACE(row.toStdString());
                const RowRun run = RunRow(step, next, fc, error, k);
                if (!run.fired) {
                    // The step makes this call k times only.
                    made = false;
                    EXPECT_GT(k, 0) << "the step never makes this call";
                    break;
                }
                ++rows;
                const Outcome& taken = ReferenceOf(step, next, kill, true);
                const Outcome& notAsked = ReferenceOf(step, next, kill, false);
                const bool refused = SaidRefused(run.outcome.messages);
                const bool triedAgain = SaidTriedAgain(run.outcome.messages);
                if (triedAgain) {
                    // Promised: what comes next takes it first. A 校正 while it is due is
                    // that joint's own correction, as the next reading would have taken it.
                    // A kill while the disk is still full: the promise could reach no
                    // file and ends with the program, leaving the files as without the step.
                    if (run.outcome == taken
                        || (next.kind == NextKind::Line && std::strcmp(next.line, "correct") == 0
                            && run.outcome == ReferenceOf(step, next, kill, true, false))
                        || (next.kind == NextKind::Kill && error == QLatin1String("ENOSPC")
                            && run.outcome == notAsked))
                        continue;
                } else if (refused && next.kind != NextKind::Again) {
                    // A step said refused is not on the disk, unless asked again.
                    if (run.outcome == notAsked)
                        continue;
                } else if (run.outcome == taken || run.outcome == notAsked) {
                    continue;
                }
                ++failed;
                const Script script = MakeScript(m_start, step, next, kill, true);
                ADD_FAILURE() << row.toStdString() << "\n  lines: "
                              << (QStringList{script.before.join(" | "), script.step, script.after.join(" | "),
                                              script.restarted.join(" | ")}
                                      .join(QStringLiteral(" || ")))
                                     .toStdString()
                              << (triedAgain ? "\n  said tried again: as with the step"
                                             : refused ? "\n  said refused: as without the step" : "")
                              << "\n  against the run without the failure: "
                              << run.outcome.Differences(taken).toStdString()
                              << "\n  against the run without the step: "
                              << run.outcome.Differences(notAsked).toStdString();
            }
            if (!made)
                break;
        }
    }
    std::fprintf(stderr, "%s %s %s: %d rows, %d failed, %lld s\n", step.name, GetParam().part,
                 qPrintable(error), rows, failed, static_cast<long long>(took.elapsed() / 1000));
}

INSTANTIATE_TEST_SUITE_P(Steps, FailureTable, ::testing::ValuesIn(Shards()),
                         [](const ::testing::TestParamInfo<Shard>& info) {
                             return std::string(Steps()[info.param.step].name) + "_" + info.param.part + "_" +
                                    info.param.error;
                         });
