// The records kept since the last correction, through the program against the
// simulated depth unit. Depth.dat's last record is an hour ahead of the run's
// clock (the flush before the clock was set back an hour): the run drills a
// stretch and quits with its records kept; the next start opens the panel on
// them and corrects the joint. Every record drilled is written once, in order.
#include "depthunitrun.h"
#include "store/siderecords.h"

#include <QDateTime>

using namespace depthtest;

TEST(DepthFlushProgram, RecordsKeptOnAClockSetBackSurviveTheNextOpeningAndAreWrittenOnceInOrder)
{
    constexpr int kCounts = 44; // 0.1833 m of block travel a reading
    constexpr int kReadings = 4;
    constexpr int kBottom = kTop - kReadings * kCounts;
    QStringList readings;
    Reading(readings, kTop); // the baseline
    Reading(readings, kTop);
    for (int i = 1; i <= kReadings; ++i)
        Reading(readings, kTop - i * kCounts);
    const DepthUnitRun run(readings);

    const DepthData last{KoraDateTime::FromQDateTime(QDateTime::currentDateTime().addSecs(3600)), 990.0f, 0.0f, 1};
    ASSERT_TRUE(DepthRecords::Rewrite(run.ComDat("Depth.dat"), std::vector<DepthData>{last}).ok);

    // Drilled with drilling forced, reading stopped, the program closed.
    auto r = run.Run(OpenAt1000() + QStringLiteral("click CDepthcontrol 1059\n"
                                                   "click CDepthcontrol 1070\n"
                                                   "waitdump CDepthcontrol 1200 90000 %1\n"
                                                   "click CDepthcontrol 1070\n"
                                                   "quit\n")
                                        .arg(kBottom));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    DepthSnapshot kept;
    ASSERT_TRUE(SideRecords::LoadDepthSnapshot(run.ComDat("DepthTempdata.dat"), kept).ok);
    ASSERT_GE(kept.Records.size(), 2u);
    for (const DepthData& d : kept.Records)
        ASSERT_LT(d.Time.m_dt, last.Time.m_dt); // stamped before Depth.dat's last record

    // The next start: the panel opened on the kept records, a joint of 9.6 m corrected.
    r = run.Run(testsupport::connectScript(0) + QStringLiteral("command 32972\n"
                                                               "waitfor CDepthcontrol\n"
                                                               "set CDepthcontrol 1132 9.6\n"
                                                               "click CDepthcontrol 1075\n"
                                                               "click CDepthcontrol 1078\n"
                                                               "dump CDepthcontrol 1210\n"
                                                               "quit\n"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(testsupport::scriptDumps(r), QStringList{"1009.600"});

    // Depth.dat: its record, then each kept record once, in order, stretched onto the joint.
    const std::vector<DepthData> records = run.DepthFile();
    ASSERT_EQ(records.size(), 1 + kept.Records.size());
    EXPECT_EQ(records[0].Time, last.Time);
    for (std::size_t i = 0; i < kept.Records.size(); ++i) {
        EXPECT_EQ(records[i + 1].Time, kept.Records[i].Time) << i;
        EXPECT_GT(records[i + 1].Depth, i == 0 ? 1000.0f : records[i].Depth) << i;
    }
    EXPECT_NEAR(records.back().Depth, 1009.6, 1e-3);
    DepthSnapshot after;
    ASSERT_TRUE(SideRecords::LoadDepthSnapshot(run.ComDat("DepthTempdata.dat"), after).ok);
    EXPECT_TRUE(after.Records.empty());
    EXPECT_TRUE(after.Unwritten.empty());
}
