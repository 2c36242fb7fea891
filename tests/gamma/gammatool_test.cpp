// hxmwd-tool gamma: the merged, filtered and smoothed records of given files.
#include "gamma/gammahistfile.h"
#include "gammafixture.h"
#include "store/depthrecords.h"
#include "testsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

class GammaTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Six gamma samples a minute apart with values 100, 110, up to 150, and five depth points;
        // the expectations below are traced from these numbers.
        std::vector<GammaData> gamma;
        std::vector<DepthData> depth;
        // Depths 10.00, 10.05, 10.03, 10.08, 10.10 a second after each sample; the
        // sixth sample has no depth point near it.
        const float mds[] = {10.00f, 10.05f, 10.03f, 10.08f, 10.10f};
        for (int k = 0; k < 6; ++k) {
            gamma.push_back(gammafixture::FromProbe(60 * k, 100.0f + 10.0f * static_cast<float>(k)));
            if (k < 5) {
                DepthData d;
                // Each depth point is stamped one second after its sample by reusing the fixture's
                // time for an offset of 60*k+1 seconds; the sample at 300 s has no point after it.
                d.Time = gammafixture::FromProbe(60 * k + 1, 0).Time;
                d.Depth = mds[k];
                d.State = 1;
                depth.push_back(d);
            }
        }
        // A failed write stops SetUp, so no test runs against half-written files.
        ASSERT_TRUE(GammaHistFile::Replace(Path("g.dat"), gamma).ok);
        ASSERT_TRUE(DepthRecords::Append(Path("d.dat"), depth).ok);
    }
    // Files live in the fixture's temporary directory, so each test starts from the same two
    // files.
    QString Path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    QTemporaryDir m_dir;
};

TEST_F(GammaTool, PrintsTheMergedRecordsThenFilteredAndSmoothed)
{
    const auto merged = testsupport::runTool({QStringLiteral("gamma"), Path("g.dat"), Path("d.dat")});
    ASSERT_EQ(merged.exitCode, 0) << merged.err.toStdString();
    const QStringList rows = QString::fromUtf8(merged.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 6);
    // Sample k=1 shows gamma 110.0 and its depth 10.05 from the point one second later.
    EXPECT_EQ(rows[1], QStringLiteral("1\t1\t2010-01-01 00:01:00\t10.050\t10.050\t1\t110.0\t55.0\t16"));
    // The sixth sample has no depth point near it, so its depths print as 0.000 and its state
    // field reads 2.
    EXPECT_EQ(rows[5], QStringLiteral("5\t1\t2010-01-01 00:05:00\t0.000\t0.000\t2\t150.0\t75.0\t16"));

    const auto filtered =
        testsupport::runTool({QStringLiteral("gamma"), Path("g.dat"), Path("d.dat"), QStringLiteral("--filter")});
    QStringList marks;
    for (const QString& row : QString::fromUtf8(filtered.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        marks << row.section(QLatin1Char('\t'), 1, 1);
    // Five rows come back with --filter, and the second, at 10.05, is the only one marked 2.
    EXPECT_EQ(marks,
              (QStringList{"1", "2", "1", "1", "1"})); // 10.03 set back by the triple in order after it

    const auto smoothed = testsupport::runTool(
        {QStringLiteral("gamma"), Path("g.dat"), Path("d.dat"), QStringLiteral("--filter"), QStringLiteral("--smooth")});
    const QStringList s = QString::fromUtf8(smoothed.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Only four rows survive smoothing once the row marked 2 is dropped.
    ASSERT_EQ(s.size(), 4); // 10.05 is not valid
    // The first smoothed value is the mean of the valid samples within 0.15 m: (100+120+130+140)/4
    // = 490/4 = 122.5.
    EXPECT_EQ(s[0].section(QLatin1Char('\t'), 6, 6),
              QStringLiteral("122.5")); // 100, 120, 130, 140: within 0.15 m
}

// A damaged history file (random bytes): no value that is no finite number reaches
// the output; the damaged records and the cut last one are said on stderr.
TEST_F(GammaTool, DamagedRecordsAreSkippedAndCounted)
{
    // A fixed seed gives the same bytes on every run, so the damaged count is repeatable.
    std::mt19937 random(52);
    // 260000 bytes split into 6500 records of 40 bytes, and the 7 extra bytes form a cut last
    // record.
    QByteArray bytes(260000 + 7, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random());
    ASSERT_TRUE(testsupport::writeAll(Path("random.dat"), bytes));
    // The same run is checked in both message languages, "0" giving Chinese and "1" giving
    // English.
    for (const char* language : {"0", "1"}) {
        SCOPED_TRACE(language);
        const auto r = testsupport::runTool({QStringLiteral("gamma"), Path("random.dat"), Path("d.dat"),
                                             QStringLiteral("--filter"), QStringLiteral("--lang"),
                                             QLatin1String(language)});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString err = QString::fromUtf8(r.err);
        const QRegularExpressionMatch damaged =
            QRegularExpression(*language == '1' ? QStringLiteral("Skipped (\\d+) damaged gamma records")
                                                : QStringLiteral("已跳过(\\d+)条损坏的gamma记录"))
                .match(err);
        // The count of damaged records must be reported on stderr and must be above zero.
        ASSERT_TRUE(damaged.hasMatch()) << err.toStdString();
        EXPECT_GT(damaged.captured(1).toInt(), 0);
        // Every whole record is either printed (drilling ones only, as filtered) or skipped.
        const auto all = testsupport::runTool({QStringLiteral("gamma"), Path("random.dat"), Path("d.dat")});
        for (const QByteArray& out : {r.out, all.out})
            EXPECT_FALSE(out.toLower().contains("nan") || out.toLower().contains("inf"));
        // Printed lines plus damaged records must add up to all 6500 whole records, with none lost
        // or counted twice.
        EXPECT_EQ(QString::fromUtf8(all.out).count(QLatin1Char('\n')) + damaged.captured(1).toInt(), 6500);
        // The 7 leftover bytes must be reported separately from the damaged records.
        EXPECT_TRUE(err.contains(*language == '1' ? QStringLiteral("The last 7 bytes")
                                                  : QStringLiteral("末尾的7字节")))
            << err.toStdString();
    }
}

// A history file larger than any read-out is refused at once with the limit,
// however large (a sparse 2 GiB file was read whole before).
TEST_F(GammaTool, AHistoryFileLargerThanTheFormatHoldsIsRefusedUnread)
{
    QFile big(Path("big.dat"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Resizing gives a 2 GiB file, 2147483648 bytes, without writing any data to it.
    ASSERT_TRUE(big.resize(qint64(2) << 30));
    big.close();
    const auto r = testsupport::runTool({QStringLiteral("gamma"), Path("big.dat"), Path("d.dat")});
    EXPECT_EQ(r.exitCode, 1);
    // The tool must name both the file's size and the limit, exit with code 1 and print nothing on
    // stdout.
    EXPECT_TRUE(r.err.contains("holds 2147483648 bytes, more than the 36000039 bytes this file can hold"))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

TEST_F(GammaTool, AFileItCannotReadIsAnErrorWithItsMessage)
{
    // A missing gamma file reports that it was not found and then the empty-gamma message too.
    const auto r = testsupport::runTool({QStringLiteral("gamma"), Path("none.dat"), Path("d.dat")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Do not found the Gamma history records file!")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Gamma Data is Empty! Can not Merge Data")) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

// An empty depth or gamma file stops the merge with the manager's message, as the window does.
TEST_F(GammaTool, AnEmptyFileStopsTheMergeWithItsMessage)
{
    ASSERT_TRUE(testsupport::writeAll(Path("empty.dat"), QByteArray()));
    // Each case names the gamma file, the depth file, any extra arguments and the text expected on
    // stderr.
    const struct {
        const char* gamma;
        const char* depth;
        QStringList extra;
        QString message;
    } cases[] = {
        {"g.dat", "empty.dat", {}, QStringLiteral("Depth Data is Empty! Can not Merge Data")},
        {"empty.dat", "d.dat", {}, QStringLiteral("Gamma Data is Empty! Can not Merge Data")},
        {"empty.dat", "empty.dat", {QStringLiteral("--filter")}, QStringLiteral("Depth Data is Empty! Can not Merge Data")},
        {"g.dat", "empty.dat", {QStringLiteral("--lang"), QStringLiteral("0")}, QStringLiteral("井深数据为空,无法合成!")},
        {"empty.dat", "d.dat", {QStringLiteral("--lang"), QStringLiteral("0")}, QStringLiteral("Gamma数据为空,无法合成!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // The extra arguments are appended after the two file paths.
        const auto r = testsupport::runTool(QStringList{QStringLiteral("gamma"), Path(c.gamma), Path(c.depth)} + c.extra);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(c.message)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

} // namespace
