// The panel's steps are in the depth snapshot when they are taken, through the
// program against the simulated depth unit:
// - entries typed while reading is stopped survive a SIGKILL before the next Read
//   or close;
// - on a full disk (the rename onto DepthTempdata.dat failing with ENOSPC, a
//   preloaded shim) every entry and 校正 is refused in the panel's language and
//   changes no readout and no file;
// - 校正 refused on a full disk, the panel closed and opened again: once there is
//   space, 校正 writes each record once.
#include "depthunitrun.h"
#include "store/depthrecords.h"
#include "store/siderecords.h"
#include "testsupport.h"

#include <QDateTime>
#include <QProcess>
#include <csignal>
#include <future>
#include <gtest/gtest.h>

using namespace depthtest;

namespace {

// 0.45 m in three readings of 36 counts, then standing.
QStringList JointReadings()
{
    QStringList lines;
    Reading(lines, kTop);
    Reading(lines, kTop);
    for (int i = 1; i <= 3; ++i)
        Reading(lines, kTop - 36 * i);
    return lines;
}

struct Entry {
    int edit; // 0: a button alone
    const char* typed;
    int button;
};

// The entries typed after the stop, in order, and the readouts that show them.
const Entry kEntries[] = {{1134, "1005", 1077}, {1133, "1005", 1080}, {1131, "20", 1073},
                          {1132, "9", 1075},    {1130, "320", 1072}};
const int kReadouts[] = {1210, 1209, 1197, 1207, 1198};

QString Dumps(std::initializer_list<int> ids)
{
    QString lines;
    for (int id : ids)
        lines += QStringLiteral("dump CDepthcontrol %1\n").arg(id);
    return lines;
}

QString ReadoutDumps()
{
    QString lines;
    for (int id : kReadouts)
        lines += Dumps({id});
    return lines;
}

QString Typed(const Entry& e)
{
    return (e.edit ? QStringLiteral("set CDepthcontrol %1 %2\n").arg(e.edit).arg(QLatin1String(e.typed)) : QString()) +
        QStringLiteral("click CDepthcontrol %1\n").arg(e.button);
}

// The messages of a run, each checked to be in `language`.
QStringList Said(const testsupport::ProcessResult& r, int language)
{
    QStringList said;
    for (const QString& line : QString::fromUtf8(r.err).split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() != 4 || f[0] != QLatin1String("MSG") ||
            (f[2] != QLatin1String("info") && f[2] != QLatin1String("error")))
            continue;
        EXPECT_EQ(f[1], language == 0 ? QLatin1String("zh") : QLatin1String("en")) << line.toStdString();
        said << f[3];
    }
    return said;
}

// A job whose snapshot keeps 0.45 m drilled on a 9.6 m joint from 1000 m with its
// three records; Depth.dat holds one record of the joint before.
void SeedOpenJoint(const DepthUnitRun& run)
{
    DepthState s;
    s.RefHookLoad = 300.0f;
    s.HookLoad = 250.0f;
    s.BlockHeight = s.KellyIn = 5.0f;
    s.JointLength = 9.6f;
    s.JointValue2 = 1000.0f;
    s.BitDepth = s.HoleDepth = 1000.45f;
    std::vector<DepthData> kept;
    for (int i = 1; i <= 3; ++i)
        kept.push_back({KoraDateTime::FromQDateTime(QDateTime(QDate(2026, 3, 1), QTime(8, 0, i))),
                        1000.0f + 0.15f * static_cast<float>(i), 0.0f, 1});
    ASSERT_TRUE(SideRecords::SaveDepthSnapshot(run.ComDat("DepthTempdata.dat"),
                                               MakeDepthSnapshot(s, -0.45, 1000.0f, kept))
                    .ok);
    const DepthData before{KoraDateTime::FromQDateTime(QDateTime(QDate(2026, 3, 1), QTime(7, 0))), 990.4f, 0.0f, 1};
    ASSERT_TRUE(DepthRecords::Rewrite(run.ComDat("Depth.dat"), std::vector<DepthData>{before}).ok);
}

// The disk full for the snapshot: `failures` renames onto it fail, then there is
// space again; none for a full disk for the whole run.
QStringList FullDisk(const DepthUnitRun& run, std::optional<int> failures)
{
    const QString marker = run.Path("disk-full");
    EXPECT_TRUE(testsupport::writeAll(marker, failures ? QByteArray::number(*failures) : QByteArray()));
    return {QStringLiteral("LD_PRELOAD=") + QStringLiteral(HXMWD_FAIL_RENAME),
            QStringLiteral("HXMWD_FAIL_RENAME_ONTO=") + run.ComDat("DepthTempdata.dat"),
            QStringLiteral("HXMWD_FAIL_WHILE=") + marker};
}

const BilingualText kDiskFull{QStringLiteral("无法创建深度临时存储文件!（磁盘已满）"),
                              QStringLiteral("Can not create the depth snapshot file! (the disk is full)")};
const BilingualText kNotCorrected{
    QStringLiteral("未校正：井深、深度记录和伽马深度均未改变。"),
    QStringLiteral("Nothing was corrected: the depths, the depth records and the gamma depths are as they were.")};

BilingualText Refusal(const BilingualText& what)
{
    return {kDiskFull.zh + what.zh, kDiskFull.en + QLatin1Char(' ') + what.en};
}

} // namespace

// Drilled to 1000.450, stopped; hole, bit, block, joint and total hook load typed;
// killed before anything else: the restart shows every entry.
TEST(SnapshotStepProgram, EntriesTypedWhileStoppedSurviveAKill)
{
    const DepthUnitRun run(JointReadings());
    QString script = OpenAt1000() + QStringLiteral("click CDepthcontrol 1059\n"
                                                   "click CDepthcontrol 1070\n"
                                                   "waitdump CDepthcontrol 1200 90000 %1\n"
                                                   "click CDepthcontrol 1070\n")
                                        .arg(kTop - 108) +
        Dumps({1210});
    for (const Entry& e : kEntries)
        script += Typed(e);
    // Shown, then nothing more until the kill.
    script += ReadoutDumps() + QStringLiteral("waitdump CDepthcontrol 1200 600000 never\n");

    QProcess program;
    ASSERT_TRUE(run.Start(program, script));
    QStringList dumps;
    while (dumps.size() < 1 + static_cast<int>(std::size(kReadouts)) && program.state() == QProcess::Running) {
        if (!program.canReadLine() && !program.waitForReadyRead(300000))
            break;
        while (program.canReadLine()) {
            const QString line = QString::fromUtf8(program.readLine()).trimmed();
            if (line.startsWith(QLatin1String("DUMP\t")))
                dumps << line.mid(5);
        }
    }
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    program.waitForFinished(30000);
    // The hole readout shows the typed text until a reading or opening writes it.
    ASSERT_EQ(dumps, (QStringList{"1000.450", "1005", "1005.000", "20.000", "9.000", "320.000"}))
        << program.readAllStandardError().toStdString();

    const auto restart = run.Run(testsupport::connectScript(0) +
                                 QStringLiteral("command 32972\nwaitfor CDepthcontrol\n") + ReadoutDumps() +
                                 QStringLiteral("quit\n"));
    ASSERT_EQ(restart.exitCode, 0) << restart.err.toStdString();
    EXPECT_EQ(testsupport::scriptDumps(restart), (QStringList{"1005.000", "1005.000", "20.000", "9.000", "320.000"}));
}

// On a disk full for the whole run, in `language`: 校正 and every entry refused,
// each saying why and what it did not do; the readouts as they were, the typed
// text kept in its edit, the snapshot and Depth.dat untouched.
void RefuseOnAFullDisk(int language)
{
    SCOPED_TRACE(language);
    const DepthUnitRun run({QStringLiteral("%1\t2500").arg(kTop)});
    SeedOpenJoint(run);
    const QByteArray snapshot = testsupport::readAll(run.ComDat("DepthTempdata.dat"));
    const QByteArray depth = testsupport::readAll(run.ComDat("Depth.dat"));

    const auto notEntered = [](const char* zh, const char* en) {
        return BilingualText{QStringLiteral("%1未输入，未作任何改变。").arg(QString::fromUtf8(zh)),
                             QStringLiteral("%1 was not entered; nothing was changed.").arg(QLatin1String(en))};
    };
    const struct {
        Entry entry;
        BilingualText refused;
    } steps[] = {
        {{0, "", 1078}, kNotCorrected},
        {kEntries[0], notEntered("井眼深", "Hole depth")},
        {kEntries[1], notEntered("钻头深", "Bit depth")},
        {kEntries[2], notEntered("游车高", "Block height")},
        {kEntries[3], notEntered("单根长度", "Single length")},
        {kEntries[4], notEntered("总钩载", "Total hook")},
        {{0, "", 1076},
         {QStringLiteral("钻头深未同步为井眼深，未作任何改变。"),
          QStringLiteral("The bit depth was not set to the hole depth; nothing was changed.")}},
        {{0, "", 1069},
         {QStringLiteral("未复位：游车高和计数基准均未改变，也未向深度单元发送复位。"),
          QStringLiteral("Nothing was reset: the block height and the count reference are as they were, and no "
                         "reset was sent to the depth unit.")}},
    };
    QString script = testsupport::connectScript(language) + QStringLiteral("command 32972\nwaitfor CDepthcontrol\n") +
        ReadoutDumps();
    QStringList said;
    QStringList edits;
    for (const auto& s : steps) {
        script += Typed(s.entry);
        if (s.entry.edit) {
            script += Dumps({s.entry.edit});
            edits << QLatin1String(s.entry.typed);
        }
        said << Refusal(s.refused).For(language);
    }
    // SIGKILL-free end: the program's close writes the snapshot too, and says it cannot.
    script += ReadoutDumps() + QStringLiteral("quit\n");
    const auto r = run.Run(script, QString::number(language),
                           FullDisk(run, std::nullopt) + QStringList{QStringLiteral("HXMWD_ANSWERS=yes,yes,yes,yes,yes")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList readouts{"1000.450", "1000.450", "5.000", "9.600", "300.000"};
    EXPECT_EQ(testsupport::scriptDumps(r), readouts + edits + readouts);
    EXPECT_EQ(Said(r, language), said + QStringList{kDiskFull.For(language)});
    EXPECT_TRUE(testsupport::readAll(run.ComDat("DepthTempdata.dat")) == snapshot);
    EXPECT_TRUE(testsupport::readAll(run.ComDat("Depth.dat")) == depth);
}

TEST(SnapshotStepProgram, OnAFullDiskEveryEntryAndTheCorrectionAreRefusedInEitherLanguageAndChangeNothing)
{
    auto english = std::async(std::launch::async, RefuseOnAFullDisk, 1);
    RefuseOnAFullDisk(0);
    english.get();
}

// The disk full for three snapshot writes: 校正, the panel's close, and 校正 after
// the panel opened again are refused, or said; the next 校正 finds space and
// writes the joint's three records once, after the record before them.
TEST(SnapshotStepProgram, ACorrectionRefusedOnAFullDiskThenThePanelClosedAndOpenedWritesEachRecordOnce)
{
    const DepthUnitRun run({QStringLiteral("%1\t2500").arg(kTop)});
    SeedOpenJoint(run);
    DepthSnapshot seeded;
    ASSERT_TRUE(SideRecords::LoadDepthSnapshot(run.ComDat("DepthTempdata.dat"), seeded).ok);
    const QString open = QStringLiteral("command 32972\nwaitfor CDepthcontrol\n");
    const auto r = run.Run(testsupport::connectScript(1) + open +
                               QStringLiteral("click CDepthcontrol 1078\n"
                                              "dump CDepthcontrol 1210\n"
                                              "click CDepthcontrol 2\n") +
                               open +
                               QStringLiteral("click CDepthcontrol 1078\n"
                                              "dump CDepthcontrol 1210\n"
                                              "click CDepthcontrol 1078\n"
                                              "dump CDepthcontrol 1210\n"
                                              "quit\n"),
                           QStringLiteral("1"), FullDisk(run, 3));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(testsupport::scriptDumps(r), (QStringList{"1000.450", "1000.450", "1009.600"}));
    EXPECT_EQ(Said(r, 1), (QStringList{Refusal(kNotCorrected).en, kDiskFull.en, Refusal(kNotCorrected).en}));

    const std::vector<DepthData> records = run.DepthFile();
    ASSERT_EQ(records.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(records[1 + i].Time, seeded.Records[i].Time) << i;
    EXPECT_EQ(ShownDepths(run.ComDat("Depth.dat")), (QStringList{"990.400", "1003.200", "1006.400", "1009.600"}));
}
