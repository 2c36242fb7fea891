// A hole depth typed while reading runs, through the program against the
// simulated depth unit: drill from 1000 m, type the hole depth back to 1000 m,
// drill again and correct the joint. Whether reading is stopped around the
// entry or not, Depth.dat holds the same records and none lies below the hole.
#include "../depthfixture.h"
#include "store/depthrecords.h"
#include "store/siderecords.h"
#include "testsupport.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace depthtest;

namespace {

// 22 counts a reading: 0.0917 m of block travel in the first layer of the example drum.
// Eight of them leave 8.867 m of the joint shown, rounded up from 8.8666.
constexpr int kCountsPerReading = 22;
constexpr int kDrillReadings = 8;
constexpr int kTop = 10000;
constexpr int kPause = kTop - kDrillReadings * kCountsPerReading;   // 9824: first stretch drilled
constexpr int kBottom = kPause - kDrillReadings * kCountsPerReading; // 9648: second stretch drilled
// The unit stands still this many reads after the first stretch while the engineer
// types the hole depth: the script acts at once, so this only bounds a very slow machine.
constexpr int kPauseReadings = 20;

QByteArray Readings()
{
    QStringList lines;
    const auto at = [&](int count) { lines << QStringLiteral("%1\t2500").arg(count); }; // 250 kN
    at(kTop); // the baseline
    at(kTop);
    for (int i = 1; i <= kDrillReadings; ++i)
        at(kTop - i * kCountsPerReading);
    for (int i = 0; i < kPauseReadings; ++i)
        at(kPause);
    for (int i = 1; i <= kDrillReadings; ++i)
        at(kPause - i * kCountsPerReading); // the last one is kept
    return lines.join(QLatin1Char('\n')).toUtf8();
}

enum class Order { StopTypeStart, TypeWhileReading };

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
    testsupport::ProgramRun run;
    EXPECT_TRUE(run.isValid());
    const QString job = run.path("root/job.dat");
    const auto first = run.runScript(QStringLiteral("quit\n"), {QStringLiteral("HXMWD_FILE_DIALOG=") + job,
                                                                 QStringLiteral("HXMWD_PORT_COM1=/dev/null")});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(SaveExampleSetupIn(run.path("root"), job));
    EXPECT_TRUE(testsupport::writeAll(run.path("readings.txt"), Readings()));
    QProcess sim;
    const QString pty = testsupport::startSimulator(
        sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe,depth"),
              QStringLiteral("--depth-readings"), run.path("readings.txt")});
    EXPECT_FALSE(pty.isEmpty());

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
    const QString script = testsupport::connectScript(0) +
        QStringLiteral("command 32972\n"
                       "waitfor CDepthcontrol\n"
                       "set CDepthcontrol 1134 1000\n"
                       "click CDepthcontrol 1077\n"
                       "set CDepthcontrol 1133 1000\n"
                       "click CDepthcontrol 1080\n"
                       "click CDepthcontrol 1059\n"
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
    const auto r = run.runScript(script, {QStringLiteral("HXMWD_ANSWERS=yes,yes,yes"),
                                          QStringLiteral("HXMWD_FILE_DIALOG=") + job,
                                          QStringLiteral("HXMWD_PORT_COM1=") + pty},
                                 QStringLiteral("0"), {}, 300000);
    sim.terminate();
    sim.waitForFinished(10000);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    outcome.dumps = testsupport::scriptDumps(r);

    EXPECT_TRUE(DepthRecords::Load(run.path("root/com_dat/Depth.dat"), outcome.records).ok);
    DepthSnapshot snap;
    EXPECT_TRUE(SideRecords::LoadDepthSnapshot(run.path("root/com_dat/DepthTempdata.dat"), snap).ok);
    outcome.hole = snap.HoleDepth;
    return outcome;
}

TEST(HoleDepthScript, AHoleDepthTypedWhileReadingLeavesTheRecordsAsAStopAndStartDoes)
{
    const Outcome stopped = RunOrder(Order::StopTypeStart);
    const Outcome reading = RunOrder(Order::TypeWhileReading);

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

} // namespace
