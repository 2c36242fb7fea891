// The drawworks calibration dialogs in process: the parameter method with the
// example drum, reopened, loaded and refused, and the engine's travel with the
// stored drum; the method choice; the tape method's polling, samples and
// request time-outs.
#include "../calibrationfixture.h"
#include "calibrationui.h"
#include "depth/ui/depthinit.h"
#include "depth/ui/jcbdcsf.h"
#include "depth/ui/jcbdczf.h"
#include "depth/ui/jiaochebdmethod.h"
#include "depth/ui/my_grid1.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

using namespace calibrationtest;

namespace {

// Types the example drum into the parameter dialog's edits in the array's order. From the checks
// below, 1130 is N and 1132 the rope count K. 1129 is shown as N minus the first layer's turns, so
// "12" with N 40 means 28 first-layer turns. 1133 is the team number.
void TypeExample(QWidget& d)
{
    const std::pair<int, const char*> entries[] = {{1128, "28"},   {1129, "12"}, {1130, "40"},
                                                   {1131, "2000"}, {1132, "10"}, {1133, "70158"},
                                                   {1134, "W-2"}};
    for (const auto& [id, text] : entries)
        Type(d, id, QString::fromLatin1(text));
}

// Shares CalibrationFixture's application, job directory and message log with the other dialog
// tests.
class ParameterMethod : public CalibrationFixture {};

TEST_F(ParameterMethod, TheExampleIsStoredShownAgainAndMovesTheBlockFourMetres)
{
    {
        // The inner scope destroys the dialog before the stored section is read back.
        CJCBDCSF d(m_app);
        d.show();
        TypeExample(d);
        // Button 1 is Apply.
        Click(d, 1);
        EXPECT_TRUE(d.isVisible()); // Apply leaves the dialog open
        EXPECT_TRUE(m_messages.Entries().empty());
    }
    const JCCSBDF stored = JobWinch();
    EXPECT_EQ(stored.FirstLayerTurns, 28.0f);
    // The two layers differ by the same 152.359 mm, which is where these expected values come
    // from.
    EXPECT_NEAR(stored.LayerCircumference[1], 2152.359, 1e-3);
    EXPECT_NEAR(stored.LayerCircumference[2], 2304.718, 1e-3);
    EXPECT_EQ(stored.TeamNo, QStringLiteral("70158"));
    // Apply alone does not add the record to the saved list; only Save (1064) does, as
    // SaveListsFirstAndEnterApplies shows.
    EXPECT_TRUE(WinchList().empty());

    // Clearing the in-memory record means the reopened dialog can only show what the job file
    // holds.
    m_app.m_winchCalib = JCCSBDF{};
    CJCBDCSF again(m_app);
    EXPECT_EQ(again.ControlText(1129), QStringLiteral("12"));
    // Apply's reopened dialog shows K with one decimal, while a record chosen with Load shows it
    // whole ("6" below).
    EXPECT_EQ(again.ControlText(1132), QStringLiteral("10.0"));

    // The depth engine with that drum and a straight hook-load line: count 10960 is 4.0 m of travel.
    m_app.m_hookLoadCalib.Points = {{0.0f, 0.0f}, {1000.0f, 10000.0f}};
    // The depth tool needs a saved hook-load calibration and a drill-tool table besides the drum
    // before it can compute travel.
    ASSERT_TRUE(m_app.SaveHookLoadCalibration());
    ASSERT_TRUE(m_app.SaveDrillToolTable({}, 0.0f, 0.5f));
    // Each stdin line is a count and a second value (2000 here). The tool prints one line per
    // input line.
    const auto r = testsupport::runTool(
        {QStringLiteral("depth"), QStringLiteral("--root"), m_dir.path(), QStringLiteral("--job"), m_job},
        QByteArray("10000\t2000\n10960\t2000\n"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The fourth field of the second line is the travel from count 10000 to 10960, 960 counts.
    EXPECT_EQ(lines[1].split(QLatin1Char('\t'))[3], QStringLiteral("4.000")) << lines[1].toStdString();
}

// Opening a dialog and taking it unchanged stores every value exactly as it was,
// fractions included (a rope of 28.575 mm, 27.5 outer turns, 0.255 kN/m).
TEST_F(ParameterMethod, AnUnchangedDialogStoresEveryValueAsItWas)
{
    JCCSBDF drum;
    drum.TeamNo = QStringLiteral("70158");
    drum.WellNo = QStringLiteral("W-2");
    drum.RopeDiameter = 28.575f;
    drum.FirstLayerTurns = 12.5f;
    drum.TurnsPerLayer = 40.0f;
    drum.Circumference = 2000.4f;
    drum.Lines = 10.25f; // "%0.1f" would show 10.2
    // Stores the drum as if its shown texts had been applied, so the first dialog opens on these
    // fractional values.
    WinchCalibration::Apply(m_app, WinchCalibration::Shown(drum), drum.Date, false);
    const JCCSBDF stored = JobWinch();
    ASSERT_EQ(stored.RopeDiameter, 28.575f);
    {
        CJCBDCSF d(m_app);
        d.show();
        // An Apply with no edits must parse the shown texts back to the same floats, as the
        // field-by-field comparison checks.
        Click(d, 1);
    }
    const JCCSBDF again = JobWinch();
    EXPECT_EQ(again.RopeDiameter, stored.RopeDiameter);
    EXPECT_EQ(again.FirstLayerTurns, stored.FirstLayerTurns);
    EXPECT_EQ(again.TurnsPerLayer, stored.TurnsPerLayer);
    EXPECT_EQ(again.Circumference, stored.Circumference);
    EXPECT_EQ(again.LayerCircumference, stored.LayerCircumference);
    EXPECT_EQ(again.Lines, stored.Lines);

    m_app.m_fKellyLength = 12.345f;
    m_app.m_fHookLoadPerMeter = 0.255f;
    m_app.m_fWobThreshold = 20.0f;
    m_app.m_fSlipsThreshold = 160.125f;
    m_app.m_nWinchCalibMethod = 1;
    // Fractional depth-init values are saved first so the grid's rounded display can be compared
    // with the stored bytes.
    ASSERT_TRUE(m_app.SaveDepthInitParams());
    const QByteArray before = Job();
    {
        CDepthInit d(m_app);
        d.show();
        // Grid column 1 holds the values, row 0 the Kelly length with three decimals.
        EXPECT_EQ(d.Grid()->item(0, 1)->text(), QStringLiteral("12.345"));
        EXPECT_EQ(d.Grid()->item(2, 1)->text(), QStringLiteral("20.00")); // whole values as before
        Click(d, 1);
    }
    // OK on an untouched grid leaves the whole job file byte-identical.
    EXPECT_EQ(Job(), before);
    // The in-memory hook load per metre keeps 0.255, not a value re-read from the grid's text.
    EXPECT_EQ(m_app.m_fHookLoadPerMeter, 0.255f);
}

// The first layer's turns of 3.3 with N 40 (N1 shown as 36.7, and 40 - 36.7 is
// 3.2999992 in floats) and fractions in every field: an untouched Apply writes the
// section back byte for byte but for the date, which is the Apply's own. A changed
// N1 is taken.
TEST_F(ParameterMethod, AnUntouchedApplyKeepsTheSectionByteForByteButItsDate)
{
    JCCSBDF drum = WinchRecord(QStringLiteral("70158"), 2, 10.25f);
    drum.RopeDiameter = 28.575f;
    drum.FirstLayerTurns = 3.3f;
    drum.TurnsPerLayer = 40.0f;
    drum.Circumference = 2000.4f;
    m_app.m_winchCalib = drum;
    // Compute builds the record from the shown texts without a dialog. The first layer's turns
    // must still come out as 3.3, not 40 − 36.7.
    WinchCalibration::Compute(m_app.m_winchCalib, WinchCalibration::Shown(drum), drum.Date);
    ASSERT_TRUE(m_app.SaveWinchCalibration());
    ASSERT_EQ(JobWinch().FirstLayerTurns, 3.3f);
    // Job file offsets of the drawworks section's date.
    constexpr int kDateAt = 0x5C00 + 40;
    constexpr int kDateBytes = 12;
    // The lambda works on a copy of the job bytes and zeroes the 12 date bytes, so the comparison
    // ignores only the date.
    auto withoutDate = [](QByteArray job) { return job.replace(kDateAt, kDateBytes, QByteArray(kDateBytes, '\0')); };
    const QByteArray before = Job();
    {
        CJCBDCSF d(m_app);
        d.show();
        EXPECT_EQ(d.ControlText(1129), QStringLiteral("36.7"));
        Click(d, 1);
        EXPECT_TRUE(m_messages.Entries().empty());
    }
    const QByteArray after = Job();
    // Comparing hex strings makes a failure show where the bytes differ.
    EXPECT_EQ(withoutDate(after).toHex(' '), withoutDate(before).toHex(' '));
    // The Apply writes its own date, so those bytes must differ from the earlier save.
    EXPECT_NE(after.mid(kDateAt, kDateBytes), before.mid(kDateAt, kDateBytes));
    EXPECT_EQ(JobWinch().FirstLayerTurns, 3.3f);

    CJCBDCSF d(m_app);
    d.show();
    // An edited N1 of 36 is taken as typed: 40 − 36 gives 4 first-layer turns.
    Type(d, 1129, QStringLiteral("36"));
    Click(d, 1);
    EXPECT_EQ(JobWinch().FirstLayerTurns, 4.0f);
}

TEST_F(ParameterMethod, SaveListsFirstAndEnterApplies)
{
    CJCBDCSF d(m_app);
    d.show();
    TypeExample(d);
    // Save (1064) appends the record to the list and also writes it to the job.
    Click(d, 1064);
    EXPECT_EQ(WinchList(), std::vector<JCCSBDF>{m_app.m_winchCalib});
    EXPECT_EQ(JobWinch(), m_app.m_winchCalib);
    Type(d, 1132, QStringLiteral("8"));
    // Return acts as Apply: the dialog stays open, K 8 is stored and the list keeps its single
    // entry.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&d, &enter);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(JobWinch().Lines, 8.0f);
    EXPECT_EQ(WinchList().size(), 1u);
}

TEST_F(ParameterMethod, AZeroSectionShowsZerosAndCloseWritesBackWhatWasLoaded)
{
    // The in-memory record differs from the job's all-zero section, so the dialog shows the file's
    // values, not memory's.
    m_app.m_winchCalib = WinchRecord(QStringLiteral("memory"), 1, 4.0f); // not what the job file holds
    const QByteArray job = Job();
    CJCBDCSF d(m_app);
    d.show();
    for (int id : {1128, 1129, 1130, 1131})
        EXPECT_EQ(d.ControlText(id), QStringLiteral("0")) << id;
    EXPECT_EQ(d.ControlText(1132), QStringLiteral("0.0"));
    Type(d, 1128, QStringLiteral("33")); // the edits are not taken by Close
    // Button 2 is Close. It hides the dialog and leaves the job bytes exactly as loaded.
    Click(d, 2);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(Job(), job);
}

TEST_F(ParameterMethod, ZeroLinesOrTurnsChangeNothingStored)
{
    CJCBDCSF d(m_app);
    d.show();
    TypeExample(d);
    Click(d, 1064);
    const QByteArray job = Job();
    const QByteArray history = WinchHistory();
    for (const auto& [id, message] :
         {std::pair{1132, "有效绳数K不能为0!"}, std::pair{1130, "每层总匝数N不能为0!"}}) {
        // Retyping the example each pass makes the one zeroed field the only invalid value.
        TypeExample(d);
        Type(d, id, QStringLiteral("0"));
        // Clearing the log first means the check below sees only the messages from this pass's
        // Apply and Save, one each.
        m_messages.Clear();
        Click(d, 1);
        Click(d, 1064);
        EXPECT_EQ(m_messages.Texts(), QStringList(2, QString::fromUtf8(message)));
        EXPECT_EQ(Job(), job);
        EXPECT_EQ(WinchHistory(), history);
    }
}

TEST_F(ParameterMethod, LoadShowsTheChosenRecordWithWholeLines)
{
    const JCCSBDF record = WinchRecord(QStringLiteral("B2"), 3, 6.0f);
    WriteWinchHistory({WinchRecord(QStringLiteral("A1"), 1, 8.0f), record});
    CJCBDCSF d(m_app);
    d.show();
    // The callback runs when Load opens the chooser. Mode 3 is the drawworks list; row 1 (B2) is
    // selected and button "1" takes it.
    OnChooser([](CChooseBiaoDingData& chooser) {
        EXPECT_EQ(chooser.m_nMode, 3);
        chooser.List()->selectRow(1);
        chooser.findChild<QPushButton*>(QStringLiteral("1"))->click();
    });
    Click(d, 1063);
    EXPECT_EQ(m_app.m_winchCalib, record);
    EXPECT_EQ(d.ControlText(1129), QStringLiteral("10")); // 30 - 20
    EXPECT_EQ(d.ControlText(1132), QStringLiteral("6"));
    EXPECT_EQ(d.ControlText(1133), QStringLiteral("B2"));
}

// --- The method choice ---

class MethodChoice : public CalibrationFixture {};

TEST_F(MethodChoice, OkStoresTheCheckedMethodAndCancelNothing)
{
    CJiaocheBDMethod d(m_app);
    // The method must be set before OnInitDialog so the matching radio button is checked (1 →
    // 1092, 2 → 1093).
    d.m_nMethod = 1;
    d.OnInitDialog();
    d.show();
    auto* tape = d.findChild<QRadioButton*>(QStringLiteral("1093"));
    EXPECT_TRUE(d.findChild<QRadioButton*>(QStringLiteral("1092"))->isChecked());
    tape->click();
    Click(d, 1);
    EXPECT_EQ(d.m_nMethod, 2);
    EXPECT_EQ(m_app.m_nWinchCalibMethod, 2);
    // Resetting memory and reloading proves OK wrote method 2 to the job file.
    m_app.m_nWinchCalibMethod = 0;
    ASSERT_TRUE(m_app.LoadDepthInitParams());
    EXPECT_EQ(m_app.m_nWinchCalibMethod, 2);

    const QByteArray job = Job();
    CJiaocheBDMethod cancelled(m_app);
    cancelled.m_nMethod = 2;
    cancelled.OnInitDialog();
    cancelled.show();
    // After Cancel, neither memory nor the job reflects the radio change.
    cancelled.findChild<QRadioButton*>(QStringLiteral("1092"))->click();
    Click(cancelled, 2);
    EXPECT_EQ(m_app.m_nWinchCalibMethod, 2);
    EXPECT_EQ(Job(), job);
}

// --- The tape method ---

class TapeMethod : public CalibrationFixture {
protected:
    // The fake clock is set before show so any timer the dialog starts runs on it and advances
    // only through m_timers.
    std::unique_ptr<CJCBDCZF> Open()
    {
        auto d = std::make_unique<CJCBDCZF>(m_app);
        d->SetTimerSource(m_timers);
        d->show();
        return d;
    }
    // Packs the count little-endian into the first four of eight zeroed bytes and delivers it as a
    // sensor message. For example, −5 becomes FB FF FF FF.
    static void Count(CJCBDCZF& d, std::int32_t count)
    {
        std::uint8_t bytes[8] = {};
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(count) >> (8 * i));
        int raw = 0;
        SendKoraMessage<WM_DEPTH_SENSORS>(&d, bytes, &raw);
    }
    FakeTimerClock m_timers;
};

TEST_F(TapeMethod, SamplesGiveCountsPerMetreToThePreviousRow)
{
    auto d = Open();
    for (int id : {1067, 1068, 1071})
        EXPECT_FALSE(d->Control(id)->isEnabled()) << id;
    // Start (1066) begins polling with one timer and disables itself.
    Click(*d, 1066);
    EXPECT_FALSE(d->Control(1066)->isEnabled());
    EXPECT_EQ(m_timers.ActiveCount(), 1u);
    Count(*d, 1000);
    EXPECT_EQ(d->ControlText(1200), QStringLiteral("1000"));
    // Sample (1068) with no grid row changes nothing and leaves 1071 disabled.
    Click(*d, 1068); // no row: nothing
    EXPECT_EQ(d->Grid()->RowCount(), 0);
    EXPECT_FALSE(d->Control(1071)->isEnabled());

    d->Grid()->OnInsertKey();
    d->Grid()->SetText(0, 1, QStringLiteral("10.0"));
    Click(*d, 1068);
    EXPECT_EQ(d->Grid()->Text(0, 2), QStringLiteral("1000"));
    // The first sampled row has no earlier row to compare with, so it shows dashes.
    EXPECT_EQ(d->Grid()->Text(0, 3), QStringLiteral("-.--"));
    EXPECT_TRUE(d->Control(1071)->isEnabled());
    d->Grid()->OnInsertKey();
    d->Grid()->SetText(1, 1, QStringLiteral("12.5"));
    Count(*d, -5); // a negative count shows as such
    EXPECT_EQ(d->ControlText(1200), QStringLiteral("-5"));
    Count(*d, 1500);
    Click(*d, 1068);
    // Row 1 gets (1500 − 1000) counts over (12.5 − 10.0) m: 200.000 counts per metre.
    EXPECT_EQ(d->Grid()->Text(1, 3), QStringLiteral("200.000"));
    d->Grid()->OnInsertKey();
    d->Grid()->SetText(2, 1, QStringLiteral("12.5"));
    Click(*d, 1068);
    // A zero height difference shows dashes instead of dividing by zero.
    EXPECT_EQ(d->Grid()->Text(2, 3), QStringLiteral("-.--")); // equal heights

    // Stop (1067) ends polling and re-enables Start.
    Click(*d, 1067);
    EXPECT_EQ(m_timers.ActiveCount(), 0u);
    EXPECT_TRUE(d->Control(1066)->isEnabled());
    // The buttons with no action change nothing; Enter neither.
    for (int id : {1065, 1069, 1070, 1071, 1})
        Click(*d, id);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(d.get(), &enter);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->Grid()->RowCount(), 3);
    EXPECT_TRUE(m_messages.Entries().empty());
    // Close hides the dialog and empties the grid.
    Click(*d, 2);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->Grid()->RowCount(), 0);
}

TEST_F(TapeMethod, RequestsWaitThreeSecondsThenPollingRunsEitherWay)
{
    auto d = Open();
    // Language 1 gives the English message texts checked below.
    m_app.m_nLanguage = 1;
    Click(*d, 1064); // counter reset, no answer
    // An unanswered counter reset reports its error only once the full 3000 ms have passed.
    m_timers.Advance(2999);
    EXPECT_TRUE(m_messages.Entries().empty());
    m_timers.Advance(1);
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("Error when Winch sensor counter cleared!")});
    // After the time-out, the one remaining timer is the polling. Five more seconds add no
    // messages.
    EXPECT_EQ(m_timers.ActiveCount(), 1u); // only polling, every second
    m_timers.Advance(5000);
    EXPECT_EQ(m_messages.Entries().size(), 1u);

    m_messages.Clear();
    Click(*d, 1063);                       // reversal, answered
    // A request stops polling while it waits, so the single active timer is its time-out.
    EXPECT_EQ(m_timers.ActiveCount(), 1u); // polling stopped, the time-out runs
    SendKoraMessage(d.get(), WM_DRAWWORKS_REVERSED);
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("Reverse success!")});
    // The answer cancels the time-out, so no error follows later.
    m_timers.Advance(10000);
    EXPECT_EQ(m_messages.Entries().size(), 1u);

    m_messages.Clear();
    Click(*d, 1064);
    SendKoraMessage(d.get(), WM_DEPTH_COUNTER_RESET);
    Click(*d, 1063);
    // The reset is answered, but the reversal that follows is not, so its error appears after 3000
    // ms.
    m_timers.Advance(3000);
    EXPECT_EQ(m_messages.Texts(),
              (QStringList{QStringLiteral("Reset counter success!"),
                           QStringLiteral("Error when change the direction of the winch sensor counter!")}));
    Click(*d, 2);
    // Closing stops every timer, the polling included.
    EXPECT_EQ(m_timers.ActiveCount(), 0u);
}

} // namespace
