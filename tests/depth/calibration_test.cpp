// The calibration logic: the chart's geometry, the parameter method, the tape
// method's counts per metre, the hook-load checks and the record chooser.
#include "../store/filesizelimit.h"
#include "calibrationfixture.h"
#include "base/binaryfile.h"
#include "depth/calibrationchart.h"
#include "depth/calibrationchooser.h"
#include "depth/depthmodel.h"
#include "depth/hookloadcalibration.h"
#include "depth/winchcalibration.h"

#include <cerrno>
#include <cmath>

using namespace calibrationtest;

namespace {

// The frame is two pixels larger than the size each way, and the axes meet at (20, 201). The 40
// grid lines alternate horizontal and vertical, 20 of each. Horizontal lines start at x 22 and
// vertical ones stop at y 199, two pixels off the axes. Without points there is no zero label and
// no curve.
TEST(CalibrationChart, FrameAxesAndGridFollowTheWholeNumberDivisions)
{
    // 300 x 221: a plot of 280 x 201, cells of 14 x 10 pixels.
    const CalibrationChart::Layout g = CalibrationChart::Compute(300, 221);
    EXPECT_EQ(g.frame, QRect(0, 0, 302, 223));
    EXPECT_EQ(g.axes, (std::vector<QLine>{QLine(20, 0, 20, 201), QLine(20, 201, 300, 201)}));
    ASSERT_EQ(g.grid.size(), 40u);
    EXPECT_EQ(g.grid[0], QLine(22, 10, 300, 10));
    EXPECT_EQ(g.grid[1], QLine(34, 0, 34, 199));
    EXPECT_EQ(g.grid[38], QLine(22, 200, 300, 200));
    EXPECT_EQ(g.grid[39], QLine(300, 0, 300, 199));
    EXPECT_FALSE(g.zeroLabel);
    EXPECT_TRUE(g.curve.empty());
}

// A point is a load, then a sample value. x follows the sample value from 1000 (x 20) to 3000 (x
// 420), and y follows the load from 100 (y 200) to 500 (y 0). The third point, sample 2600 and
// load 400, is 0.8 and 0.75 of the way, which gives (340, 50).
TEST(CalibrationChart, CurveRunsFromTheOriginToTheTopRightCorner)
{
    const std::vector<GouazaiData> points{
        {100.0f, 1000.0f}, {300.0f, 2000.0f}, {400.0f, 2600.0f}, {500.0f, 3000.0f}};
    const CalibrationChart::Layout g = CalibrationChart::Compute(420, 220, points);
    ASSERT_TRUE(g.zeroLabel);
    // The zero label is the 20 by 20 square left of the origin, with its top on the plot bottom.
    EXPECT_EQ(*g.zeroLabel, QRect(0, 200, 20, 20));
    ASSERT_EQ(g.curve.size(), 3u);
    EXPECT_EQ(g.curve[0].p1(), QPointF(20.0, 200.0));
    EXPECT_EQ(g.curve[0].p2(), QPointF(220.0, 100.0));
    EXPECT_EQ(g.curve[1].p2(), QPointF(340.0, 50.0));
    EXPECT_EQ(g.curve[2].p2(), QPointF(420.0, 0.0));
}

// When an axis's first and last values are equal, that axis is scaled by the lowest and highest of
// all points: loads 100, 300, 100 put 300 at the top. With no span at all the points sit mid-plot,
// and a single point draws nothing.
TEST(CalibrationChart, EndsOnOneValueScaleByThePointsLowestAndHighest)
{
    // 300 x 220: a plot of 280 x 200 from (20, 200).
    const struct {
        const char* name;
        std::vector<GouazaiData> points;
        std::vector<QPointF> drawn;
    } cases[] = {
        {"one point", {{100.0f, 1000.0f}}, {}},
        {"last load equals the first",
         {{100.0f, 1000.0f}, {300.0f, 2000.0f}, {100.0f, 3000.0f}},
         {{20.0, 200.0}, {160.0, 0.0}, {300.0, 200.0}}},
        {"last sample value equals the first",
         {{100.0f, 1000.0f}, {300.0f, 2000.0f}, {500.0f, 1000.0f}},
         {{20.0, 200.0}, {300.0, 100.0}, {20.0, 0.0}}},
        {"one load throughout", {{200.0f, 1000.0f}, {200.0f, 3000.0f}}, {{20.0, 100.0}, {300.0, 100.0}}},
        {"one point twice", {{200.0f, 1000.0f}, {200.0f, 1000.0f}}, {{160.0, 100.0}, {160.0, 100.0}}},
    };
    for (const auto& c : cases) {
        const CalibrationChart::Layout g = CalibrationChart::Compute(300, 220, c.points);
        EXPECT_TRUE(g.zeroLabel) << c.name;
        // Rebuilds the vertex list from the segments, each of which starts where the previous one
        // ends.
        std::vector<QPointF> drawn;
        for (const QLineF& line : g.curve) {
            if (drawn.empty())
                drawn.push_back(line.p1());
            drawn.push_back(line.p2());
        }
        EXPECT_EQ(drawn, c.drawn) << c.name;
    }
}

// --- The parameter method ---

WinchCalibration::Parameters Example()
{
    // From the checks below: a 28 mm rope, 40 turns per layer, a 2000 mm outer circumference L1
    // and 10 lines K, for team 70158 and well W-2.
    return {28.0f, 12.0f, 40.0f, 2000.0f, 10.0f, QStringLiteral("70158"), QStringLiteral("W-2")};
}

TEST(WinchParameters, LayerCircumferencesOfTheExample)
{
    JCCSBDF c;
    const KoraDateTime now = KoraDateTime::FromParts(2026, 5, 1, 8, 0, 0);
    WinchCalibration::Compute(c, Example(), now);
    // 28 is N = 40 less the example's 12, which Shown turns back into 12 below.
    EXPECT_EQ(c.FirstLayerTurns, 28.0f);
    EXPECT_EQ(c.TurnsPerLayer, 40.0f);
    EXPECT_EQ(c.LayerCircumference[0], 2000.0f);
    EXPECT_NEAR(c.LayerCircumference[1], 2152.3591, 1e-3);
    EXPECT_NEAR(c.LayerCircumference[2], 2304.718, 1e-3);
    EXPECT_NEAR(c.LayerCircumference[9], 3371.2324, 1e-3);
    // Computed in double, then rounded once to float.
    EXPECT_EQ(c.LayerCircumference[5],
              static_cast<float>(std::sqrt(3.0) * 5 * 3.141592653589793 * 28.0 + 2000.0));
    EXPECT_EQ(c.Date, now);
    EXPECT_EQ(c.TeamNo, QStringLiteral("70158"));
    // Shown again: N1 from N less the first layer's turns.
    EXPECT_EQ(WinchCalibration::Shown(c), Example());
    // With that drum a count of 10960 is 20 turns on the first layer: 4.0 m of travel.
    const auto travel = DepthModel::Travel(c, 1.0f, 10960);
    ASSERT_TRUE(travel);
    EXPECT_NEAR(*travel, 4.0, 1e-9);

    // A zero rope diameter makes every layer as long as L1.
    WinchCalibration::Parameters bare = Example();
    bare.RopeDiameter = 0.0f;
    WinchCalibration::Compute(c, bare, now);
    for (float layer : c.LayerCircumference)
        EXPECT_EQ(layer, 2000.0f);
}

class WinchApply : public CalibrationFixture {};

// Without the history flag, Apply writes the job file's section and leaves the history list empty.
// With the flag, the record also goes to the list. Neither call shows a message.
TEST_F(WinchApply, SaveListsFirstAndWritesTheJobFile)
{
    const KoraDateTime now = KoraDateTime::FromParts(2026, 5, 1, 8, 0, 0);
    ASSERT_TRUE(WinchCalibration::Apply(m_app, Example(), now, false));
    EXPECT_EQ(JobWinch(), m_app.m_winchCalib);
    EXPECT_TRUE(WinchList().empty());
    ASSERT_TRUE(WinchCalibration::Apply(m_app, Example(), now, true));
    EXPECT_EQ(WinchList(), std::vector<JCCSBDF>{m_app.m_winchCalib});
    EXPECT_TRUE(m_messages.Entries().empty());
}

// Each bad parameter is refused for both history flags, with the English text shown once per
// attempt. The current calibration, the job file and the history stay byte for byte as they were.
TEST_F(WinchApply, ZeroTurnsOrLinesOrNumbersBeyondADrumAreRefusedAndNothingChanges)
{
    ASSERT_TRUE(
        WinchCalibration::Apply(m_app, Example(), KoraDateTime::FromParts(2026, 5, 1, 8, 0, 0), true));
    const JCCSBDF current = m_app.m_winchCalib;
    const QByteArray job = Job();
    const QByteArray history = WinchHistory();
    struct Case {
        float turns;
        float lines;
        float diameter;
        float circumference;
        const char* message;
    };
    // 3e38 and 1e30 are finite floats, yet out of range, and are shown as 3e+38 and 1e+30. NaN is
    // reported as no number, and a zero N or K has its own text.
    for (const Case& c :
         {Case{0.0f, 10.0f, 28.0f, 2000.0f, "Total turns per layer N can not be 0!"},
          Case{40.0f, 0.0f, 28.0f, 2000.0f, "Effective lines K can not be 0!"},
          Case{40.0f, 10.0f, 3e38f, 2000.0f,
               "Rope diameter d: \"3e+38\" is not from 0 to 100 mm; please re-enter!"},
          Case{40.0f, 10.0f, 28.0f, 1e30f,
               "Outer layer circumference L1: \"1e+30\" is not from 0 to 20000 mm; please re-enter!"},
          Case{40.0f, 10.0f, NAN, 2000.0f, "Rope diameter d: \"nan\" is not a number; please re-enter!"},
          Case{40.0f, 1e30f, 28.0f, 2000.0f,
               "Effective lines K: \"1e+30\" is not from 0 to 100; please re-enter!"}}) {
        WinchCalibration::Parameters p = Example();
        p.TurnsPerLayer = c.turns;
        p.Lines = c.lines;
        p.RopeDiameter = c.diameter;
        p.Circumference = c.circumference;
        m_app.m_nLanguage = 1;
        m_messages.Clear();
        for (bool toHistory : {false, true})
            EXPECT_FALSE(
                WinchCalibration::Apply(m_app, p, KoraDateTime::FromParts(2026, 6, 1, 8, 0, 0), toHistory));
        EXPECT_EQ(m_messages.Texts(),
                  (QStringList{QString::fromUtf8(c.message), QString::fromUtf8(c.message)}));
        EXPECT_EQ(m_app.m_winchCalib, current);
        EXPECT_EQ(Job(), job);
        EXPECT_EQ(WinchHistory(), history);
    }
}

// The quotient is (count Q - count P) / (height Q - height P), shown with three decimals: (1500 -
// 1000) / (12.5 - 10.0) = 200.000 and (1001 - 1000) / 3 = 0.333. Equal heights give "-.--"
// instead.
TEST(TapeMethod, CountsPerMetreBetweenTwoSamples)
{
    struct Case {
        const char* countQ;
        const char* countP;
        const char* heightQ;
        const char* heightP;
        const char* shown; // nullptr: refused, naming the cell
        const char* refusal = "";
    };
    // Heights "10.0" and "10" count as equal, a comma is no decimal point, an empty cell has its
    // own refusal, and a count must fit a 32-bit int, which 3e10 does not.
    const Case cases[] = {
        {"1500", "1000", "12.5", "10.0", "200.000"},
        {"1000", "1500", "12.5", "10.0", "-200.000"},
        {"1700", "1000", "10", "12", "-350.000"},
        {"1500", "1000", "10.0", "10", "-.--"}, // equal heights: no quotient
        {"1001", "1000", "13", "10", "0.333"},
        {"1500", "1000", "abc", "0", nullptr, "Ride high(m) (No. 3): \"abc\" is not a number; please re-enter!"},
        {"1500", "1000", "12,5", "10", nullptr, "Ride high(m) (No. 3): \"12,5\" is not a number; please re-enter!"},
        {"1500", "1000", "12", "", nullptr, "Ride high(m) (No. 2): no number was entered; please re-enter!"},
        {"1500", "x", "12", "10", nullptr, "Sampling value (No. 2): \"x\" is not a number; please re-enter!"},
        {"1500", "3e10", "12", "10", nullptr,
         "Sampling value (No. 2): \"3e10\" is not from -2147483648 to 2147483647; please re-enter!"},
    };
    for (const Case& c : cases) {
        BilingualText refusal;
        const std::optional<QString> shown =
            WinchCalibration::CountsPerMetre(QString::fromLatin1(c.countQ), QString::fromLatin1(c.countP),
                                             QString::fromLatin1(c.heightQ), QString::fromLatin1(c.heightP), 3,
                                             &refusal);
        if (c.shown) {
            EXPECT_EQ(shown, QString::fromLatin1(c.shown)) << c.countQ << " " << c.heightQ;
        } else {
            EXPECT_FALSE(shown) << c.heightQ;
            EXPECT_EQ(refusal.en, QString::fromLatin1(c.refusal));
        }
    }
}

TEST(HookLoadPoints, GridCellsAndSharedSampleValues)
{
    const std::array<QString, 2> rows[] = {{QStringLiteral("12.5"), QStringLiteral("300")},
                                           {QStringLiteral(" 4 "), QStringLiteral("1e3")}};
    // Cells are trimmed and may use exponents (" 4 ", "1e3"), and a null refusal pointer is
    // accepted when no text is needed.
    EXPECT_EQ(HookLoadCalibration::PointsFromCells(rows, nullptr),
              (std::vector<GouazaiData>{{12.5f, 300.0f}, {4.0f, 1000.0f}}));
    // A cell that is no number, or a load or sensor value beyond what a rig's hook
    // or the 16-bit sensor can mean, refuses the grid, naming the first such cell.
    const struct {
        // An empty load next to a bad sample value is refused for the load, so the load cell is
        // checked first.
        std::array<QString, 2> bad;
        const char* zh;
    } refused[] = {{{QStringLiteral(""), QStringLiteral("x")}, "钩载(千牛)（序号 1）：没有输入数字，请重新输入！"},
                   {{QStringLiteral("5"), QStringLiteral("9,3")}, "采样值（序号 1）：“9,3”不是数字，请重新输入！"},
                   {{QStringLiteral("inf"), QStringLiteral("3")}, "钩载(千牛)（序号 1）：“inf”不是数字，请重新输入！"},
                   {{QStringLiteral("1e30"), QStringLiteral("3")},
                    "钩载(千牛)（序号 1）：“1e30”不在0到20000千牛之间，请重新输入！"},
                   {{QStringLiteral("-4"), QStringLiteral("3")}, "钩载(千牛)（序号 1）：“-4”不在0到20000千牛之间，请重新输入！"},
                   {{QStringLiteral("5"), QStringLiteral("65536")}, "采样值（序号 1）：“65536”不在0到65535之间，请重新输入！"}};
    for (const auto& r : refused) {
        // The bad row sits between two good ones at index 1, the number the refusal shows.
        const std::array<QString, 2> grid[] = {rows[0], r.bad, rows[1]};
        BilingualText refusal;
        EXPECT_FALSE(HookLoadCalibration::PointsFromCells(grid, &refusal));
        EXPECT_EQ(refusal.zh, QString::fromUtf8(r.zh));
    }
    // True when two points share a second value, here 1. No points give false.
    EXPECT_FALSE(HookLoadCalibration::SharesSampleValue(std::vector<GouazaiData>{{0, 1}, {1, 2}, {2, 3}}));
    EXPECT_TRUE(HookLoadCalibration::SharesSampleValue(std::vector<GouazaiData>{{0, 1}, {1, 2}, {2, 1}}));
    EXPECT_FALSE(HookLoadCalibration::SharesSampleValue(std::vector<GouazaiData>{}));
}

// --- The record chooser ---

class Chooser : public CalibrationFixture {
protected:
    // Four records on days 1 to 4: team A1 twice, one record without points and one with three.
    std::vector<HookLoadBiaoDing> Hooks() const
    {
        return {HookRecord(QStringLiteral("A1"), 1, {{0, 10}, {100, 20}}),
                HookRecord(QStringLiteral("B2"), 2, {{5, 7}}), HookRecord(QStringLiteral("A1"), 3, {}),
                HookRecord(QStringLiteral("C3"), 4, {{1, 2}, {3, 4}, {5, 6}})};
    }
    // The number column of every listed row, in order.
    QStringList Numbers(const CalibrationChooser& c) const
    {
        QStringList n;
        for (const auto& row : c.Rows())
            n << row.number;
        return n;
    }
};

// Each mode reads only its own history file, with one row per record in file order. A row holds
// the record's number, its team and its date as yyyy-MM-dd hh:mm:ss.
TEST_F(Chooser, ListsTheHistoryOfItsModeInFileOrder)
{
    WriteHookHistory(Hooks());
    WriteWinchHistory({WinchRecord(QStringLiteral("70158"), 2, 10.0f)});
    CalibrationChooser hooks(m_app, CalibrationChooser::kHookLoad);
    hooks.Open();
    ASSERT_EQ(hooks.Rows().size(), 4u);
    // The second record shows number 1, so numbers count from 0.
    EXPECT_EQ(hooks.Rows()[1], (CalibrationChooser::Row{QStringLiteral("1"), QStringLiteral("B2"),
                                                        QStringLiteral("2026-03-02 09:30:15")}));
    CalibrationChooser winches(m_app, CalibrationChooser::kWinch);
    winches.Open();
    ASSERT_EQ(winches.Rows().size(), 1u);
    EXPECT_EQ(winches.Rows()[0].date, QStringLiteral("2026-04-02 10:00:00"));
    // Any other mode lists nothing and chooses nothing.
    CalibrationChooser other(m_app, 2);
    other.Open();
    EXPECT_TRUE(other.Rows().empty());
    EXPECT_FALSE(other.Remove(0));
}

// Without a selection, Ok asks a Yes/No question, default No. Yes closes the dialog with nothing
// chosen and No keeps it open, and the current calibration is unchanged either way.
TEST_F(Chooser, OkCopiesTheWholeRecordOrAsksWithoutOne)
{
    WriteHookHistory(Hooks());
    CalibrationChooser c(m_app, CalibrationChooser::kHookLoad);
    c.Open();
    const HookLoadBiaoDing before = m_app.m_hookLoadCalib;
    m_app.m_nLanguage = 1;
    m_messages.AddAnswer(true);
    m_messages.AddAnswer(false);
    EXPECT_TRUE(c.Ok(std::nullopt));  // Yes: the dialog ends, nothing chosen
    EXPECT_FALSE(c.Ok(std::nullopt)); // No: it stays open
    EXPECT_EQ(m_app.m_hookLoadCalib, before);
    ASSERT_EQ(m_messages.Entries().size(), 2u);
    EXPECT_EQ(m_messages.Entries()[0].kind, MessageKind::YesNoDefaultNo);
    EXPECT_EQ(m_messages.Entries()[0].text, QStringLiteral("No record has been selected, continue?"));

    // With an index, Ok copies that whole record over the current calibration.
    EXPECT_TRUE(c.Ok(3));
    EXPECT_EQ(m_app.m_hookLoadCalib, Hooks()[3]); // points included

    WriteWinchHistory(
        {WinchRecord(QStringLiteral("1"), 1, 8.0f), WinchRecord(QStringLiteral("2"), 2, 10.0f)});
    CalibrationChooser w(m_app, CalibrationChooser::kWinch);
    w.Open();
    EXPECT_TRUE(w.Ok(1));
    EXPECT_EQ(m_app.m_winchCalib, WinchRecord(QStringLiteral("2"), 2, 10.0f));
}

// Delete asks first and Remove does not. Neither touches the current calibration, even when the
// deleted record belongs to the current team.
TEST_F(Chooser, DeletingRecordsLeavesTheCurrentCalibrationAndKeepsTheOthersInOrder)
{
    WriteHookHistory(Hooks());
    // A fresh job's team "0" matches records of the history: it stays all the same.
    m_app.m_hookLoadCalib = Hooks()[0];
    m_app.m_hookLoadCalib.TeamNo = Hooks()[1].TeamNo;
    const HookLoadBiaoDing current = m_app.m_hookLoadCalib;
    CalibrationChooser c(m_app, CalibrationChooser::kHookLoad);
    c.Open();
    m_messages.AddAnswer(true);
    ASSERT_TRUE(c.Delete(1)); // the record of the current team
    EXPECT_EQ(m_app.m_hookLoadCalib, current);
    // The remaining rows keep the numbers they were listed with: deleting row 1 leaves 0, 2 and 3.
    EXPECT_EQ(Numbers(c), (QStringList{QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("3")}));
    // Remove takes a position in the current list, and position 1 is now the row numbered 2.
    ASSERT_TRUE(c.Remove(1));
    EXPECT_EQ(m_app.m_hookLoadCalib, current);
    EXPECT_EQ(Numbers(c), (QStringList{QStringLiteral("0"), QStringLiteral("3")}));
    // The history holds the others in their old order, byte for byte as the layout has them.
    const std::vector<HookLoadBiaoDing> left{Hooks()[0], Hooks()[3]};
    EXPECT_EQ(HookList(), left);
    QByteArray expected;
    for (const auto& r : left) {
        const auto bytes = CalibrationRecords::Encode(r);
        expected.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    EXPECT_EQ(HookHistory(), expected);
    // 68 bytes per record plus 8 per point: two records with 2 and 3 points make 176.
    EXPECT_EQ(HookHistory().size(), 2 * 68 + 2 * 8 + 3 * 8);
}

TEST_F(Chooser, DeletingTheLastRecordLeavesAnEmptyHistoryAndTheCurrentCalibration)
{
    const JCCSBDF only = WinchRecord(QStringLiteral("70158"), 2, 10.0f);
    WriteWinchHistory({only});
    m_app.m_winchCalib = only;
    CalibrationChooser c(m_app, CalibrationChooser::kWinch);
    c.Open();
    m_messages.AddAnswer(true);
    ASSERT_TRUE(c.Delete(0));
    EXPECT_TRUE(c.Rows().empty());
    // The history file stays on disk with no bytes, and a new chooser lists nothing.
    EXPECT_TRUE(QFileInfo::exists(ComDat("JCCSBDF.dat")));
    EXPECT_EQ(WinchHistory().size(), 0);
    EXPECT_EQ(m_app.m_winchCalib, only);
    CalibrationChooser again(m_app, CalibrationChooser::kWinch);
    again.Open();
    EXPECT_TRUE(again.Rows().empty());
}

// Nothing is deleted unless a question is answered Yes, and without a selection nothing is deleted
// at all.
TEST_F(Chooser, QuestionsComeBeforeAnyDelete)
{
    WriteHookHistory(Hooks());
    const QByteArray history = HookHistory();
    CalibrationChooser c(m_app, CalibrationChooser::kHookLoad);
    c.Open();
    // English: no selection is a notice; the question is a Yes/No box, No keeps the record.
    m_app.m_nLanguage = 1;
    // The single queued No is for the delete question; the English no-selection notice takes no
    // answer.
    m_messages.AddAnswer(false);
    EXPECT_FALSE(c.Delete(std::nullopt));
    EXPECT_FALSE(c.Delete(0));
    ASSERT_EQ(m_messages.Entries().size(), 2u);
    EXPECT_EQ(m_messages.Entries()[0].kind, MessageKind::Info);
    EXPECT_EQ(m_messages.Entries()[0].text, QStringLiteral("No data selected!"));
    EXPECT_EQ(m_messages.Entries()[1].kind, MessageKind::YesNoDefaultNo);
    EXPECT_EQ(m_messages.Entries()[1].text, QStringLiteral("Do you want to delete the selected data"));
    // Chinese: strings 138 and 139.
    m_app.m_nLanguage = 0;
    m_messages.Clear();
    // In Chinese the no-selection text takes the first queued answer, Yes, yet Delete still
    // returns false.
    m_messages.AddAnswer(true);
    m_messages.AddAnswer(false);
    EXPECT_FALSE(c.Delete(std::nullopt)); // Yes changes nothing either
    EXPECT_FALSE(c.Delete(2));
    EXPECT_EQ(m_messages.Texts(), (QStringList{QStringLiteral("尚未选择任何记录，是否继续？"),
                                               QStringLiteral("确定要删除选中的数据吗?")}));
    // All four rows and the history file are unchanged.
    EXPECT_EQ(c.Rows().size(), 4u);
    EXPECT_EQ(HookHistory(), history);
}

// Rewriting the three remaining records takes 3 × 68 + 4 × 8 = 236 bytes, past the 100-byte limit.
// The old file survives and a Chinese write error naming EFBIG is shown, while the list still
// drops the row.
TEST_F(Chooser, AHistoryThatCannotBeWrittenStaysWhole)
{
    WriteHookHistory(Hooks());
    const QByteArray history = HookHistory();
    CalibrationChooser c(m_app, CalibrationChooser::kHookLoad);
    c.Open();
    {
        // The limit lasts only for this scope, so the history can be read back afterwards.
        const FileSizeLimit full(100);
        EXPECT_FALSE(c.Remove(0));
    }
    EXPECT_EQ(HookHistory(), history);
    EXPECT_EQ(m_messages.Texts(),
              QStringList{QStringLiteral("写文件异常！（") + WriteErrorText(EFBIG)->zh + QStringLiteral("）")});
    EXPECT_EQ(c.Rows().size(), 3u); // the list has lost the record all the same
}

} // namespace
