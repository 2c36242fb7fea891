// Hole depths and remaining lengths typed into edit 1134, through the program
// against the simulated depth unit.
// - A hole depth typed while reading runs: drill from 1000 m, type the hole depth
//   back to 1000 m, drill again and correct the joint. Whether reading is stopped
//   around the entry or not, Depth.dat holds the same records and none lies below
//   the hole.
// - A remaining length typed for the correction: below, at and above the drum's,
//   the kept records go onto the corrected advance; one beyond the joint either
//   way (a hole depth pressed into 校正) is refused and changes no file.
// - Text that is no number at ← or 校正, and a length that would put the hole
//   above the last joint, are refused in the panel's language; the joint stays
//   open for the length typed next.
// - A length that puts the hole back on the last correction is judged as the
//   readouts show the depths, also at 3000 m where the hole carries a quarter
//   millimetre of float rounding; a depth typed beyond any well is refused at
//   every ← and written nowhere.
// - A hole depth typed while reading is stopped, then the panel closed and the
//   program quit, or quit with the panel open: after the restart the next
//   correction writes the records kept before the entry as they are, as one run does.
#include "depthunitrun.h"
#include "base/typednumber.h"
#include "store/depthrecords.h"
#include "store/siderecords.h"
#include "testsupport.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QProcess>
#include <future>
#include <gtest/gtest.h>

using namespace depthtest;

namespace {

// --- A hole depth typed while reading ---

// 44 counts a reading: 0.1833 m of block travel in the first layer of the example drum.
// Four of them leave 8.867 m of the joint shown, rounded up from 8.8666.
constexpr int kCountsPerReading = 44;
constexpr int kDrillReadings = 4;
constexpr int kPause = kTop - kDrillReadings * kCountsPerReading;   // 9824: first stretch drilled
constexpr int kBottom = kPause - kDrillReadings * kCountsPerReading; // 9648: second stretch drilled

enum class Order { StopTypeStart, TypeWhileReading };

QStringList HoleDepthReadings(Order order)
{
    QStringList lines;
    Reading(lines, kTop); // the baseline
    Reading(lines, kTop);
    for (int i = 1; i <= kDrillReadings; ++i)
        Reading(lines, kTop - i * kCountsPerReading);
    // Stopped, the panel asks for nothing while the hole depth is typed. Reading on,
    // the unit stands while the state turns and the entry is made: one reading,
    // the others only bound a slow machine.
    for (int i = 0; i < (order == Order::TypeWhileReading ? 4 : 0); ++i)
        Reading(lines, kPause);
    for (int i = 1; i <= kDrillReadings; ++i)
        Reading(lines, kPause - i * kCountsPerReading); // the last one is kept
    return lines;
}

struct Outcome {
    std::vector<DepthData> records; // Depth.dat
    float hole = 0.0f;              // the snapshot's hole depth after the correction
    QStringList dumps;
};

// Hole and bit 1000 m, drilling forced, reading started; the first stretch drilled;
// the hole depth typed back to 1000 m in the given order; the second stretch drilled;
// the joint of 9.6 m corrected.
Outcome RunOrder(Order order)
{
    Outcome outcome;
    const DepthUnitRun run(HoleDepthReadings(order));
    const QString entry = order == Order::StopTypeStart
        ? QStringLiteral("click CDepthcontrol 1070\n"
                         "set CDepthcontrol 1134 1000\n"
                         "click CDepthcontrol 1077\n"
                         "click CDepthcontrol 1070\n")
        // 1077 is enabled at the first reading not drilling.
        : QStringLiteral("click CDepthcontrol 1060\n"
                         "waitdump CDepthcontrol 1128 30000 非钻进\n"
                         "set CDepthcontrol 1134 1000\n"
                         "click CDepthcontrol 1077\n"
                         "click CDepthcontrol 1059\n");
    const QString script = OpenAt1000() +
        QStringLiteral("click CDepthcontrol 1059\n"
                       "click CDepthcontrol 1070\n"
                       "waitdump CDepthcontrol 1200 90000 %1\n"
                       "dump CDepthcontrol 1210\n")
            .arg(kPause) +
        entry +
        QStringLiteral("dump CDepthcontrol 1200\n"
                       "waitdump CDepthcontrol 1200 90000 %1\n"
                       "dump CDepthcontrol 1210\n"
                       "set CDepthcontrol 1132 9.6\n"
                       "click CDepthcontrol 1075\n"
                       "click CDepthcontrol 1060\n"
                       "waitdump CDepthcontrol 1128 30000 非钻进\n"
                       "click CDepthcontrol 1078\n"
                       "dump CDepthcontrol 1210\n"
                       "quit\n")
            .arg(kBottom);
    const auto r = run.Run(script);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    outcome.dumps = testsupport::scriptDumps(r);
    outcome.records = run.DepthFile();
    DepthSnapshot snap;
    EXPECT_TRUE(SideRecords::LoadDepthSnapshot(run.ComDat("DepthTempdata.dat"), snap).ok);
    outcome.hole = snap.HoleDepth;
    return outcome;
}

TEST(HoleDepthScript, AHoleDepthTypedWhileReadingLeavesTheRecordsAsAStopAndStartDoes)
{
    // Each order on its own root and unit; the program mostly waits for the unit, so side by side.
    auto stoppedRun = std::async(std::launch::async, RunOrder, Order::StopTypeStart);
    const Outcome reading = RunOrder(Order::TypeWhileReading);
    const Outcome stopped = stoppedRun.get();

    // Drilled to 1000.733, the entry made while the unit stood at the pause, drilled to
    // 1000.733 again, corrected onto 1000 + 9.6.
    const std::string dumps = QStringLiteral("1000.733|%1|1000.733|1009.600").arg(kPause).toStdString();
    EXPECT_EQ(stopped.dumps.join(QLatin1Char('|')).toStdString(), dumps);
    EXPECT_EQ(reading.dumps.join(QLatin1Char('|')).toStdString(), dumps);
    EXPECT_NEAR(stopped.hole, 1009.6, 1e-3);
    EXPECT_EQ(reading.hole, stopped.hole);

    // The first stretch as measured, written when the hole depth was entered; the
    // second stretched by the joint onto the corrected depth. Drilling records only.
    const double stretch = kCountsPerReading / 240.0;
    std::vector<double> expected;
    for (int i = 1; i <= kDrillReadings; ++i)
        expected.push_back(1000.0 + i * stretch);
    for (int i = 1; i <= kDrillReadings; ++i)
        expected.push_back(1000.0 + i * stretch * 9.6 / (kDrillReadings * stretch));
    for (const Outcome* o : {&stopped, &reading}) {
        ASSERT_EQ(o->records.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(o->records[i].Depth, expected[i], 1e-3) << i;
            EXPECT_EQ(o->records[i].State, 1) << i;
            EXPECT_LE(o->records[i].Depth, o->hole) << i;
        }
        EXPECT_EQ(o->records.back().Depth, o->hole);
    }
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(reading.records[i].Depth, stopped.records[i].Depth) << i;
}

// --- A remaining length typed for the correction ---

// 0.45 m a joint in three readings of 36 counts; the drum leaves 9.150 m of 9.6.
constexpr int kStretchReadings = 3;
constexpr int kStretchCounts = 36;
constexpr double kAdvance = kStretchReadings * kStretchCounts / 240.0;
// Standing readings after a stretch: one turns the state, the rest bound a slow machine.
constexpr int kStand = 4;

int StretchEnd(int joint)
{
    return kTop - (joint + 1) * kStretchReadings * kStretchCounts;
}

QStringList TypedLengthReadings(int joints)
{
    QStringList lines;
    Reading(lines, kTop);
    Reading(lines, kTop);
    for (int j = 0; j < joints; ++j) {
        for (int i = 1; i <= kStretchReadings; ++i)
            Reading(lines, StretchEnd(j - 1) - i * kStretchCounts);
        for (int i = 0; i < (j + 1 < joints ? kStand : 1); ++i) // the last one is kept
            Reading(lines, StretchEnd(j));
    }
    return lines;
}

// A joint of 9.6 m drilled with drilling forced, then reading on without drilling.
QString DrillJoint(int joint, int language = 0)
{
    return QStringLiteral("set CDepthcontrol 1132 9.6\n"
                          "click CDepthcontrol 1075\n"
                          "click CDepthcontrol 1059\n"
                          "%1"
                          "waitdump CDepthcontrol 1200 90000 %2\n"
                          "click CDepthcontrol 1060\n"
                          "waitdump CDepthcontrol 1128 30000 %3\n")
        .arg(joint == 0 ? QStringLiteral("click CDepthcontrol 1070\n") : QString())
        .arg(StretchEnd(joint))
        .arg(language == 0 ? QStringLiteral("非钻进") : QStringLiteral("UnDrilling"));
}

QString Correct(const char* length)
{
    return QStringLiteral("set CDepthcontrol 1134 %1\n"
                          "click CDepthcontrol 1078\n")
        .arg(QLatin1String(length));
}

// The messages of a run, "KIND<TAB>TEXT", checking that each came in `language`.
QStringList Said(const testsupport::ProcessResult& r, int language)
{
    QStringList said;
    for (const QString& line : QString::fromUtf8(r.err).split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() != 4 || f[0] != QLatin1String("MSG"))
            continue;
        EXPECT_EQ(f[1], language == 0 ? QLatin1String("zh") : QLatin1String("en")) << line.toStdString();
        if (f[2] == QLatin1String("info") || f[2] == QLatin1String("error"))
            said << f[2] + QLatin1Char('\t') + f[3];
    }
    return said;
}

const BilingualText kRefused{
    QStringLiteral("info\t剩余长度不能超过单根长度（9.600 米），未校正！输入井眼深请按 ←。"),
    QStringLiteral("info\tThe remaining length cannot be beyond the single length (9.600 m) either way; nothing "
                   "corrected! To enter a hole depth press ←.")};

// A job whose snapshot keeps the records of 0.45 m drilled on a 9.6 m joint from
// 1000 m: a remaining length beyond the joint, typed in English, changes no file.
void RefuseBeyondTheJoint()
{
    const DepthUnitRun run({QStringLiteral("%1\t2500").arg(kTop)});
    DepthState s;
    s.RefHookLoad = 300.0f;
    s.HookLoad = 250.0f;
    s.JointLength = 9.6f;
    s.JointValue2 = 1000.0f;
    s.BitDepth = s.HoleDepth = 1000.45f;
    std::vector<DepthData> kept;
    for (int i = 1; i <= kStretchReadings; ++i)
        kept.push_back({KoraDateTime::FromQDateTime(QDateTime(QDate(2026, 3, 1), QTime(8, 0, i))),
                        1000.0f + 0.15f * static_cast<float>(i), 0.0f, 1});
    ASSERT_TRUE(SideRecords::SaveDepthSnapshot(run.ComDat("DepthTempdata.dat"),
                                               MakeDepthSnapshot(s, -kAdvance, 1000.0f, kept))
                    .ok);
    const QStringList files{run.Job(), run.ComDat("DepthTempdata.dat"), run.ComDat("Depth.dat")};
    QList<QByteArray> before;
    for (const QString& f : files)
        before << testsupport::readAll(f);

    const auto r = run.Run(testsupport::connectScript(1) + QStringLiteral("command 32972\n"
                                                                            "waitfor CDepthcontrol\n") +
                               Correct("1000") + Correct("-1000") + QStringLiteral("dump CDepthcontrol 1210\nquit\n"),
                           QStringLiteral("1"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(testsupport::scriptDumps(r), QStringList{"1000.450"});
    EXPECT_EQ(Said(r, 1), (QStringList{kRefused.en, kRefused.en}));
    for (int i = 0; i < files.size(); ++i)
        EXPECT_TRUE(testsupport::readAll(files[i]) == before[i]) << files[i].toStdString();
}

TEST(HoleDepthScript, ATypedRemainingLengthKeepsTheRecordsAboveTheHoleOneBeyondTheJointChangesNothing)
{
    auto refusal = std::async(std::launch::async, RefuseBeyondTheJoint);

    // Three joints drilled with the unit in Chinese: the first refuses 1000 and -1000,
    // then takes 9.0, below the drum's 9.150; the second 9.15; the third 9.3.
    const struct {
        const char* typed;
        double hole; // after the correction
    } lengths[] = {{"9.0", 1009.45}, {"9.15", 1019.05}, {"9.3", 1028.8}};
    const DepthUnitRun run(TypedLengthReadings(3));
    QString script = OpenAt1000() + DrillJoint(0) + Correct("1000") + Correct("-1000") +
        QStringLiteral("dump CDepthcontrol 1210\n"
                       "dump CDepthcontrol 1207\n");
    for (int j = 0; j < 3; ++j)
        script += (j > 0 ? DrillJoint(j) : QString()) + Correct(lengths[j].typed) +
            QStringLiteral("dump CDepthcontrol 1210\n");
    const auto r = run.Run(script + QStringLiteral("quit\n"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(testsupport::scriptDumps(r), (QStringList{"1000.450", "9.600", "1009.450", "1019.050", "1028.800"}));
    EXPECT_EQ(Said(r, 0), (QStringList{kRefused.zh, kRefused.zh}));

    // Each joint's records stretched from the hole before it onto the hole after it:
    // the last on the hole, none past it, none running backwards.
    const std::vector<DepthData> records = run.DepthFile();
    ASSERT_EQ(records.size(), std::size(lengths) * kStretchReadings);
    double from = 1000.0;
    for (std::size_t j = 0; j < std::size(lengths); ++j) {
        SCOPED_TRACE(lengths[j].typed);
        for (int i = 1; i <= kStretchReadings; ++i) {
            const DepthData& d = records[j * kStretchReadings + i - 1];
            EXPECT_NEAR(d.Depth, from + (lengths[j].hole - from) * i / kStretchReadings, 2e-3) << i;
            EXPECT_LE(d.Depth, lengths[j].hole + 1e-3) << i; // the hole as shown, to the millimetre
            EXPECT_EQ(d.State, 1);
        }
        EXPECT_EQ(DepthEngine::Number(records[(j + 1) * kStretchReadings - 1].Depth),
                  DepthEngine::Number(lengths[j].hole));
        from = lengths[j].hole;
    }
    for (std::size_t i = 1; i < records.size(); ++i)
        EXPECT_GE(records[i].Depth, records[i - 1].Depth) << i;
    // The last joint's last record is the hole itself.
    DepthSnapshot snap;
    ASSERT_TRUE(SideRecords::LoadDepthSnapshot(run.ComDat("DepthTempdata.dat"), snap).ok);
    EXPECT_EQ(records.back().Depth, snap.HoleDepth);
    refusal.get();
}

// --- A hole depth typed while stopped, then a restart ---

enum class Between { Nothing, CloseAndQuit, QuitWithThePanelOpen };

// Block 20 m, a joint of 9.6 m from 1000 m read for three records, stopped; hole and
// bit typed to 1005 m; then `between` (a restart after a quit), a joint of 9.6 m and 校正.
QStringList HoleEntryThenCorrect(Between between)
{
    const DepthUnitRun run(TypedLengthReadings(1));
    const QString entry = OpenAt1000() +
        QStringLiteral("set CDepthcontrol 1131 20\n"
                       "click CDepthcontrol 1073\n") +
        DrillJoint(0) +
        QStringLiteral("click CDepthcontrol 1070\n"
                       "set CDepthcontrol 1134 1005\n"
                       "click CDepthcontrol 1077\n"
                       "set CDepthcontrol 1133 1005\n"
                       "click CDepthcontrol 1080\n");
    const QString correct = QStringLiteral("set CDepthcontrol 1132 9.6\n"
                                           "click CDepthcontrol 1075\n"
                                           "click CDepthcontrol 1078\n"
                                           "dump CDepthcontrol 1210\n"
                                           "quit\n");
    QStringList dumps;
    if (between == Between::Nothing) {
        const auto r = run.Run(entry + correct);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        dumps = testsupport::scriptDumps(r);
    } else {
        const auto first = run.Run(entry + (between == Between::CloseAndQuit ? QStringLiteral("click CDepthcontrol 2\n"
                                                                                              "quit\n")
                                                                             : QStringLiteral("quit\n")));
        EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
        const auto second = run.Run(testsupport::connectScript(0) + QStringLiteral("command 32972\n"
                                                                                 "waitfor CDepthcontrol\n") +
                                    correct);
        EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
        dumps = testsupport::scriptDumps(second);
    }
    return dumps + ShownDepths(run.ComDat("Depth.dat"));
}

TEST(HoleDepthScript, RecordsKeptBeforeAHoleDepthTypedWhileStoppedAreWrittenAsTheyAreAfterARestart)
{
    auto closed = std::async(std::launch::async, HoleEntryThenCorrect, Between::CloseAndQuit);
    auto open = std::async(std::launch::async, HoleEntryThenCorrect, Between::QuitWithThePanelOpen);
    const QStringList oneRun = HoleEntryThenCorrect(Between::Nothing);
    // The hole corrected onto 1005 + 9.6; the three records as measured, not
    // stretched from the typed depth.
    const QStringList expected{"1014.600", "1000.150", "1000.300", "1000.450"};
    EXPECT_EQ(oneRun, expected);
    EXPECT_EQ(closed.get(), expected);
    EXPECT_EQ(open.get(), expected);
}

// --- The tool runs the engine as the program does ---

// The job's gamma sensor 2.5 m above the bit: a joint of 9.6 m drilled 0.45 m from
// 1000 m and corrected by 9.15 m, through the program and through hxmwd-tool depth
// on a copy of the job. Both write the records on the corrected advance at the sensor.
TEST(HoleDepthScript, TheDepthToolWritesWhatTheProgramWritesWithTheJobsGammaOffset)
{
    const DepthUnitRun run(TypedLengthReadings(1));
    {
        RecordingMessenger messages;
        CKoraApp app;
        app.SetMessenger(&messages);
        app.SetDataFilePath(run.Job());
        ASSERT_TRUE(app.LoadGammaParams());
        app.m_fGammaSensorOffset = 2.5f;
        ASSERT_TRUE(app.SaveGammaParams());
    }
    QTemporaryDir toolRoot;
    ASSERT_TRUE(toolRoot.isValid());
    const QString toolJob = toolRoot.filePath(QStringLiteral("job.dat"));
    ASSERT_TRUE(QFile::copy(run.Job(), toolJob));

    const auto r = run.Run(OpenAt1000() + DrillJoint(0) + Correct("9.15") + QStringLiteral("quit\n"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines{"hole 1000", "bit 1000", "joint 9.6", "override 1", "10000\t2500", "10000\t2500",
                            "9964\t2500", "9928\t2500", "9892\t2500", "override 2", "9892\t2500", "correct"};
    const auto tool = testsupport::runTool({QStringLiteral("depth"), QStringLiteral("--root"), toolRoot.path(),
                                            QStringLiteral("--job"), toolJob},
                                           (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    ASSERT_EQ(tool.exitCode, 0) << tool.err.toStdString();

    const QStringList expected{"1000.700", "1003.900", "1007.100"};
    EXPECT_EQ(ShownDepths(run.ComDat("Depth.dat")), expected);
    EXPECT_EQ(ShownDepths(toolRoot.filePath(QStringLiteral("com_dat/Depth.dat"))), expected);
}

// --- Text that is no number, and a length above the last joint ---

// In `language`: a joint of 9.6 m drilled from 1000 m. "abc" and "1,005" at ←, then
// "9,3", "abc", an empty edit and "inf" at 校正, are each refused in the panel's
// language, the hole and the joint as they were; 9.15 then corrects the joint. On
// the second joint -9.0, which would put the hole above the first one's corrected
// depth, is refused, and 9.15 corrects it. Depth.dat runs in order.
void RefuseWhatCannotBeTaken(int language)
{
    SCOPED_TRACE(language);
    const DepthUnitRun run(TypedLengthReadings(2));
    auto dump = [](std::initializer_list<int> ids) {
        QString lines;
        for (int id : ids)
            lines += QStringLiteral("dump CDepthcontrol %1\n").arg(id);
        return lines;
    };
    const char* const holeTexts[] = {"abc", "1,005"};
    const char* const lengthTexts[] = {"9,3", "abc", "", "inf"};
    QString script = OpenAt1000(language) + DrillJoint(0, language);
    QStringList dumps;
    QStringList said;
    const BilingualText holeField{QStringLiteral("井眼深"), QStringLiteral("Hole depth")};
    const BilingualText lengthField{QStringLiteral("剩余长度"), QStringLiteral("Remaining length")};
    for (const char* typed : holeTexts) {
        script += QStringLiteral("set CDepthcontrol 1134 %1\nclick CDepthcontrol 1077\n").arg(QLatin1String(typed)) +
            dump({1210, 1207});
        dumps << "1000.450" << "9.600";
        said << QStringLiteral("info\t") + NotANumberText(holeField, QString::fromLatin1(typed)).For(language);
    }
    for (const char* typed : lengthTexts) {
        script += Correct(typed) + dump({1210, 1207});
        dumps << "1000.450" << "9.600";
        said << QStringLiteral("info\t") + NotANumberText(lengthField, QString::fromLatin1(typed)).For(language);
    }
    script += Correct("9.15") + dump({1210, 1207}) + DrillJoint(1, language) + Correct("-9.0") + dump({1210, 1207}) +
        Correct("9.15") + dump({1210}) + QStringLiteral("quit\n");
    dumps << "1009.600" << "0.000" << "1010.050" << "9.600" << "1019.200";
    const BilingualText above{
        QStringLiteral("剩余长度会使井眼深（1001.050 米）浅于上次校正的井深（1009.600 米），未校正！"),
        QStringLiteral("The remaining length would put the hole (1001.050 m) above the depth of the last correction "
                       "(1009.600 m); nothing corrected!")};
    said << QStringLiteral("info\t") + above.For(language);

    const auto r = run.Run(script, QString::number(language));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(testsupport::scriptDumps(r), dumps);
    EXPECT_EQ(Said(r, language), said);

    // Each joint's records on its own advance, the second's all below the first's hole.
    const std::vector<DepthData> records = run.DepthFile();
    ASSERT_EQ(records.size(), 2u * kStretchReadings);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const double from = i < kStretchReadings ? 1000.0 : 1009.6;
        const double to = i < kStretchReadings ? 1009.6 : 1019.2;
        EXPECT_GT(records[i].Depth, from - 1e-3) << i;
        EXPECT_LE(records[i].Depth, to + 1e-3) << i;
        if (i > 0) {
            EXPECT_GE(records[i].Depth, records[i - 1].Depth) << i;
        }
    }
    EXPECT_EQ(DepthEngine::Number(records.back().Depth), QStringLiteral("1019.200"));
}

TEST(HoleDepthScript, TextThatIsNoNumberAndALengthAboveTheLastJointAreRefusedInEitherLanguage)
{
    auto english = std::async(std::launch::async, RefuseWhatCannotBeTaken, 1);
    RefuseWhatCannotBeTaken(0);
    english.get();
}

// --- Judged as the readouts show the depths ---

// 0.45 m drilled from 3000 m in three readings: the hole is 3000.4497 in single
// precision and shows 3000.450. −0.451 would put it above the correction and is
// refused; −0.450 puts it back exactly on 3000 m with the joint's records.
TEST(HoleDepthScript, ALengthBackOnTheLastCorrectionIsJudgedAsTheReadoutsShowIt)
{
    const DepthUnitRun run(TypedLengthReadings(1));
    const auto r = run.Run(OpenAt("3000") + DrillJoint(0) +
                           QStringLiteral("dump CDepthcontrol 1210\n"
                                          "dump CDepthcontrol 1134\n") +
                           Correct("-0.451") + QStringLiteral("dump CDepthcontrol 1210\n") + Correct("-0.450") +
                           QStringLiteral("dump CDepthcontrol 1210\n"
                                          "quit\n"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(testsupport::scriptDumps(r), (QStringList{"3000.450", "9.150", "3000.450", "3000.000"}));
    EXPECT_EQ(Said(r, 0), QStringList{QStringLiteral("info\t剩余长度会使井眼深（2999.999 米）浅于上次校正的井深（3000.000 米），"
                                                     "未校正！")});

    // The joint's records all on the correction, which the hole did not pass.
    const std::vector<DepthData> records = run.DepthFile();
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kStretchReadings));
    for (const DepthData& d : records)
        EXPECT_EQ(d.Depth, records.front().Depth);
    DepthSnapshot snap;
    ASSERT_TRUE(SideRecords::LoadDepthSnapshot(run.ComDat("DepthTempdata.dat"), snap).ok);
    EXPECT_EQ(snap.HoleDepth, 3000.0f);
    EXPECT_EQ(snap.HoleDepthMark, 3000.0f);
}

// "1e30" and depths just past the limit at every ← of a depth or length: refused
// naming the row, the readouts and the snapshot as they were; the limit itself is
// taken. The panel is closed with Yes, which writes the snapshot.
TEST(HoleDepthScript, ADepthTypedBeyondAnyWellIsRefusedAtEveryEntry)
{
    const DepthUnitRun run({QStringLiteral("%1\t2500").arg(kTop)});
    const struct {
        int edit;
        int button;
        int readout;
        BilingualText field;
    } entries[] = {
        {1131, 1073, 1197, {QStringLiteral("游车高"), QStringLiteral("Block height")}},
        {1132, 1075, 1207, {QStringLiteral("单根长度"), QStringLiteral("Single length")}},
        {1133, 1080, 1209, {QStringLiteral("钻头深"), QStringLiteral("Bit depth")}},
        {1134, 1077, 1210, {QStringLiteral("井眼深"), QStringLiteral("Hole depth")}},
    };
    // The readouts as the panel opens, to which every refusal leaves them.
    QString script = testsupport::connectScript(0) + QStringLiteral("command 32972\nwaitfor CDepthcontrol\n");
    for (const auto& e : entries)
        script += QStringLiteral("dump CDepthcontrol %1\n").arg(e.readout);
    QStringList dumps;
    QStringList said;
    for (const auto& e : entries) {
        for (const char* typed : {"1e30", "20000.001", "-20000.5"}) {
            script += QStringLiteral("set CDepthcontrol %1 %2\nclick CDepthcontrol %3\ndump CDepthcontrol %4\n")
                          .arg(e.edit)
                          .arg(QLatin1String(typed))
                          .arg(e.button)
                          .arg(e.readout);
            dumps << QStringLiteral("0.000");
            said << QStringLiteral("info\t") +
                    OutOfRangeText(e.field, QString::fromLatin1(typed),
                                   {QStringLiteral("超出任何井的深度（±20000 米）"), QString()})
                        .zh;
        }
    }
    // The limit itself, at the hole depth.
    script += QStringLiteral("set CDepthcontrol 1134 -20000\nclick CDepthcontrol 1077\ndump CDepthcontrol 1210\n"
                             "click CDepthcontrol 2\nquit\n");
    dumps << QStringLiteral("-20000");
    const auto r = run.Run(script);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(testsupport::scriptDumps(r), QStringList(4, QStringLiteral("0.000")) + dumps);
    // The refusals, besides what the opening says of the files of a new job.
    QStringList refusals;
    for (const QString& line : Said(r, 0))
        if (line.contains(QStringLiteral("请重新输入")))
            refusals << line;
    EXPECT_EQ(refusals, said);

    DepthSnapshot snap;
    ASSERT_TRUE(SideRecords::LoadDepthSnapshot(run.ComDat("DepthTempdata.dat"), snap).ok);
    EXPECT_EQ(snap.BlockHeight, 0.0f);
    EXPECT_EQ(snap.JointLength, 0.0f);
    EXPECT_EQ(snap.BitDepth, 0.0f);
    EXPECT_EQ(snap.HoleDepth, -20000.0f);
}

} // namespace
