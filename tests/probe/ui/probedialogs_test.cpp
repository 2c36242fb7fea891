// The probe's service windows against the simulated devices on a pty: what
// the engineer types reaches the probe, what the probe answers reaches the
// windows; bad input sends nothing; timers and tones are fakes where a test
// would otherwise wait seconds.
#include "proberig.h"
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "link/commandframes.h"
#include "link/sendstate.h"
#include "link/ui/readcompensatefiledlg.h"
#include "mainframe/probestream.h"
#include "probe/toneplayer.h"
#include "probe/ui/dialog_workset.h"
#include "probe/ui/histimesetting.h"
#include "probe/ui/probeservicedialogs.h"
#include "probe/ui/qttoneplayer.h"
#include "sim/devicesimulator.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

using linktest::PumpEventsFor;
using linktest::WaitUntil;

namespace {

using probetest::kDisplay;
using probetest::kInstrument;
using probetest::kSubProbe;
using probetest::Rig;
using probetest::Target;

// Looks the id up as an object name, first among the dialog's labels and then among its line
// edits. If neither holds it, the test gets a non-fatal failure and an empty string, so the test
// runs on and later checks report too.
QString TextOf(QWidget& dialog, const char* id)
{
    if (auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(id)))
        return label->text();
    if (auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(id)))
        return edit->text();
    ADD_FAILURE() << "no control " << id;
    return {};
}

// --- Recording timing ---

TEST(RecordTimingDialog, WrittenThenReadBackAndClosingFreesTheOwnersButtons)
{
    // The second argument is the language, as the probe-information test shows with 0 and 1; 1
    // gives the English texts that the assertions below expect.
    Rig rig({}, 1);
    ASSERT_TRUE(rig.ok);
    Target owner;
    // The owner is set before the dialog is built, so the close at the end has a window to tell.
    rig.app.m_hHistoSettingsParentWnd = &owner;
    HisTimeSetting dialog(rig.app);
    dialog.show();
    // Initialize fills both edits from the probe; with the default script they read 1 and 10.
    dialog.Initialize();
    EXPECT_EQ(dialog.m_editDelay->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.m_editInterval->text(), QStringLiteral("10"));

    dialog.m_editDelay->setText(QStringLiteral("90"));
    dialog.m_editInterval->setText(QStringLiteral("30"));
    dialog.OnWrite();
    EXPECT_TRUE(rig.Said(QStringLiteral("Setting success!"))) << rig.messages.Texts().join('|').toStdString();

    dialog.m_editDelay->clear();
    dialog.m_editInterval->clear();
    // The app's copies are zeroed so the 90 and 30 after the read can only have come from the
    // probe.
    rig.app.m_nRecordDelayMinutes = rig.app.m_nRecordInterval = 0;
    dialog.OnRead();
    EXPECT_TRUE(rig.Said(QStringLiteral("Read success!")));
    EXPECT_EQ(dialog.m_editDelay->text(), QStringLiteral("90"));
    EXPECT_EQ(dialog.m_editInterval->text(), QStringLiteral("30"));

    dialog.close(); // the title bar's close box
    EXPECT_FALSE(dialog.isVisible());
    // Exactly one message reached the owner: the one that enables its history buttons again.
    EXPECT_EQ(owner.messages, std::vector<unsigned>{WM_ENABLE_HISTORY_BUTTONS});
}

// One refused row: the two texts typed and the only message the write may show.
struct BadTiming {
    const char* delay;
    const char* interval;
    const char* message;
};

TEST(RecordTimingDialog, BadInputIsRefusedWithTheMessageAndNothingIsSent)
{
    Rig rig({}, 1);
    ASSERT_TRUE(rig.ok);
    HisTimeSetting dialog(rig.app);
    dialog.show();
    const char* notInteger = "Please enter an integer!";
    const char* delayRange = "Recording delay setting in the 1 - 14,400 minutes, please check your settings!";
    const char* intervalRange = "Interval time setting in the 1 - 240 second, please check your settings!";
    // Some rows need care. "-5", "1.5" and " 10" fail as integers before any range check. "" and
    // "0" are read as numbers and fail the range. "99999999999" overflows an int and must still be
    // a range error.
    const BadTiming cases[] = {
        {"14401", "10", delayRange},
        {"10", "241", intervalRange},
        {"-5", "10", notInteger},
        {"1.5", "10", notInteger},
        {" 10", "10", notInteger},
        {"0", "10", delayRange},
        {"", "10", delayRange},
        {"10", "0", intervalRange},
        // Digits too many for an int are out of range, not the 0 a conversion gives.
        {"99999999999", "10", delayRange},
        {"10", "4294967297", intervalRange},
        {"abc", "10", notInteger},
        {"inf", "10", notInteger},
    };
    // Each row starts from empty messages and a known delay value, so one row's output cannot pass
    // for the next row's.
    for (const BadTiming& c : cases) {
        rig.messages.Clear();
        // -7 is outside 1 to 14,400, so any value taken by a refused write would show here.
        rig.app.m_nRecordDelayMinutes = -7;
        dialog.m_editDelay->setText(QString::fromUtf8(c.delay));
        dialog.m_editInterval->setText(QString::fromUtf8(c.interval));
        dialog.OnWrite();
        EXPECT_EQ(rig.messages.Texts(), QStringList{QString::fromUtf8(c.message)}) << c.delay << "/" << c.interval;
        // A refused write takes neither value, also where both are numbers.
        EXPECT_EQ(rig.app.m_nRecordDelayMinutes, -7) << c.delay;
        // The request flag stays 0, so the link was never asked to write.
        EXPECT_EQ(rig.app.m_link.m_bReqWriteRecordTiming.load(), 0) << c.delay << ": nothing raised";
    }
    rig.messages.Clear();
    dialog.m_editDelay->setText(QStringLiteral("14400"));
    dialog.m_editInterval->setText(QStringLiteral("240"));
    dialog.OnWrite();
    EXPECT_TRUE(rig.Said(QStringLiteral("Setting success!")));
    // Requests are never reset in the loop, so a count of 1 also proves that none of the twelve
    // refused rows reached the wire. The limits 14,400 and 240 are themselves accepted.
    EXPECT_EQ(rig.Requests(kInstrument, 0x05), 1) << "only the accepted values reached the probe";
}

TEST(RecordTimingDialog, ClearingAsksFirstAndNoLeavesTheMemory)
{
    // Language 0, so the question and the success text are the Chinese ones.
    Rig rig({}, 0);
    ASSERT_TRUE(rig.ok);
    HisTimeSetting dialog(rig.app);
    dialog.show();
    // The queued answer is used by the next question; false answers No.
    rig.messages.AddAnswer(false);
    dialog.OnClear();
    ASSERT_EQ(rig.messages.Entries().size(), 1u);
    // One question was asked, and it defaults to No.
    EXPECT_EQ(rig.messages.Entries()[0].kind, MessageKind::YesNoDefaultNo);
    // After No, the clear request was never raised.
    EXPECT_EQ(rig.app.m_link.m_bReqClearProbeMemory.load(), 0);

    rig.messages.AddAnswer(true);
    dialog.OnClear();
    EXPECT_TRUE(rig.Said(QStringLiteral("清空历史数据成功!")));
    // Command 0x02 reached the probe exactly once, after Yes.
    EXPECT_EQ(rig.Requests(kInstrument, 0x02), 1);
}

// --- Probe clock ---

TEST(ProbeClockDialog, SetCarriesThePcTimeOfThePressAndTheRepeatedReadStops)
{
    Rig rig;
    ASSERT_TRUE(rig.ok);
    // Fake timers drive the dialog's clock refresh, and the fixed clock gives the PC time. Both
    // are set before show, so the first display uses them.
    FakeTimerClock timers;
    FixedClock pc(QDateTime(QDate(2027, 3, 7), QTime(9, 5, 1)));
    CDialog_TimeJY dialog(rig.app);
    dialog.SetTimerSource(timers);
    dialog.SetClock(&pc);
    dialog.show();
    // Controls 1121 and 1122 show the PC date and time.
    EXPECT_EQ(TextOf(dialog, "1121"), QStringLiteral("2027/03/07"));
    EXPECT_EQ(TextOf(dialog, "1122"), QStringLiteral("09:05:01"));
    pc.AdvanceSecs(1);
    // One second and one refresh period later, the shown time moves by one second.
    timers.Advance(CDialog_TimeJY::kClockPeriodMs);
    EXPECT_EQ(TextOf(dialog, "1122"), QStringLiteral("09:05:02"));

    // The frame is built at the press; the clock moving on after it changes nothing sent.
    dialog.findChild<QPushButton*>(QStringLiteral("1127"))->click();
    pc.AdvanceSecs(3600);
    timers.Advance(CDialog_TimeJY::kClockPeriodMs);
    // Controls 1123 and 1124 show the probe's date and time as read back. The hour added after the
    // press does not appear in them.
    EXPECT_TRUE(WaitUntil([&] { return TextOf(dialog, "1124") == QStringLiteral("09:05:02"); }))
        << TextOf(dialog, "1124").toStdString();
    EXPECT_EQ(TextOf(dialog, "1123"), QStringLiteral("2027/03/07"));

    // 读探管时间 twice: reads come again and again, then stop.
    dialog.OnReadToggle();
    EXPECT_TRUE(WaitUntil([&] { return rig.Requests(kInstrument, 0x21) >= 3; }));
    dialog.OnReadToggle();
    // The second toggle clears the repeat flag at once, without waiting for a reply.
    EXPECT_EQ(rig.app.m_link.m_bRepeatProbeClock.load(), 0);
    PumpEventsFor(500); // a read written before the press may still arrive
    const int afterStop = rig.Requests(kInstrument, 0x21);
    PumpEventsFor(300);
    // No further reads come in the next 300 ms.
    EXPECT_EQ(rig.Requests(kInstrument, 0x21), afterStop);

    // Running when the dialog closes: the close cancels it.
    dialog.OnReadToggle();
    EXPECT_TRUE(WaitUntil([&] { return rig.app.m_link.m_bRepeatProbeClock == 1; }));
    dialog.close();
    // Closing cleared the repeat and left no fake timer running.
    EXPECT_EQ(rig.app.m_link.m_bRepeatProbeClock.load(), 0);
    EXPECT_EQ(timers.ActiveCount(), 0u);
}

// --- Flow switch test ---

class RecordingTones final : public ITonePlayer {
public:
    // Records each tone instead of sounding it.
    void Play(int hz, int ms) override { tones.push_back({hz, ms}); }
    std::vector<Tone> tones;
};

// The dialog on fake timers and tones, with no link open: its requests are only raised.
class FlowSwitchDialog : public ::testing::Test {
protected:
    // The fakes are handed in before show, so what the dialog starts on showing runs on them.
    void SetUp() override
    {
        dialog.SetTimerSource(timers);
        dialog.SetTonePlayer(&tones);
        dialog.show();
    }
    // A bare app with no link open. Requests are only raised as flags, never sent.
    CKoraApp app;
    FakeTimerClock timers;
    RecordingTones tones;
    // Declared after app, timers and tones, so the dialog is built after them and destroyed before
    // them.
    CDialog_LiuLiangTest dialog{app};
};

TEST_F(FlowSwitchDialog, StopwatchRollsOverAndRestartsOnlyOnAChange)
{
    // It starts with the switch shown off, box 1145 checked, and the flow-test request raised.
    EXPECT_EQ(TextOf(dialog, "1084"), QStringLiteral("流量开关：关"));
    EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("1145"))->isChecked());
    EXPECT_EQ(app.m_link.m_bReqFlowTest.load(), 1);

    // 59 s, then the carry to one minute, then 00:59:59 rolling into the hours field at 3600 s.
    timers.Advance(59 * 1000);
    EXPECT_EQ(TextOf(dialog, "1085"), QStringLiteral("00:00:59"));
    timers.Advance(1000);
    EXPECT_EQ(TextOf(dialog, "1085"), QStringLiteral("00:01:00"));
    timers.Advance((59 * 60 - 1) * 1000);
    EXPECT_EQ(TextOf(dialog, "1085"), QStringLiteral("00:59:59"));
    timers.Advance(1000);
    EXPECT_EQ(TextOf(dialog, "1085"), QStringLiteral("01:00:00"));
    // The last tone recorded is 500 Hz for 500 ms.
    EXPECT_EQ(tones.tones.back(), (Tone{500, 500}));

    // A change to On restarts the stopwatch and updates the label.
    SendKoraMessage(&dialog, WM_FLOW_SWITCH, kFlowSwitchOn);
    EXPECT_EQ(TextOf(dialog, "1085"), QStringLiteral("00:00:00"));
    EXPECT_EQ(TextOf(dialog, "1084"), QStringLiteral("流量开关：开"));
    timers.Advance(5000);
    SendKoraMessage(&dialog, WM_FLOW_SWITCH, kFlowSwitchOn);
    // Neither the repeated On nor the value 5 restarts it, so five seconds since the one restart
    // remain.
    SendKoraMessage(&dialog, WM_FLOW_SWITCH, 5);
    EXPECT_EQ(TextOf(dialog, "1085"), QStringLiteral("00:00:05")) << "the same state twice restarts once";
    EXPECT_EQ(tones.tones.back(), (Tone{700, 100}));
    SendKoraMessage(&dialog, WM_FLOW_SWITCH, kFlowSwitchOff);
    EXPECT_EQ(TextOf(dialog, "1085"), QStringLiteral("00:00:00"));
    // Two half-second steps make one second counted from the Off restart.
    timers.Advance(500);
    timers.Advance(500);
    EXPECT_EQ(TextOf(dialog, "1085"), QStringLiteral("00:00:01")) << "the second counts from the restart";

    // 清零 and Escape restart it and keep the dialog open.
    timers.Advance(3000);
    // Button 2 sets the stopwatch back to zero.
    dialog.findChild<QPushButton*>(QStringLiteral("2"))->click();
    EXPECT_EQ(TextOf(dialog, "1085"), QStringLiteral("00:00:00"));
    timers.Advance(3000);
    // Escape also restarts it, and the dialog stays open.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(TextOf(dialog, "1085"), QStringLiteral("00:00:00"));

    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    // Closing cleared the repeat flag and stopped every fake timer.
    EXPECT_EQ(app.m_link.m_bRepeatFlowTest.load(), 0);
    EXPECT_EQ(timers.ActiveCount(), 0u);
}

TEST_F(FlowSwitchDialog, TonesNeverHoldTheEventLoop)
{
    // The fake records each second's tone while posted work still runs between ticks.
    int delivered = 0;
    // Each pass posts zero-delay work, lets a second pass and runs the event loop. The count then
    // shows that the posted work ran beside each tone.
    for (int second = 0; second < 2; ++second) {
        QTimer::singleShot(0, &dialog, [&] { ++delivered; });
        timers.Advance(1000);
        QCoreApplication::processEvents();
        // The second On repeats the state of the first.
        SendKoraMessage(&dialog, WM_FLOW_SWITCH, kFlowSwitchOn);
    }
    EXPECT_EQ(delivered, 2);
    // Exactly two tones over the two passes.
    EXPECT_EQ(tones.tones, (std::vector<Tone>{{500, 500}, {700, 100}}));

    // The sound card's player returns at once, silent or not.
    QtTonePlayer player;
    // The real player is called, and the posted lambda still runs afterwards.
    player.Play(500, 500);
    bool ran = false;
    QTimer::singleShot(0, &dialog, [&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
    dialog.close();
}

TEST(FlowSwitchAgainstTheProbe, ShowsTheProbesSwitch)
{
    DeviceSimulator::Script script;
    // The simulated probe reports its flow switch as 1.
    script.FlowSwitchState = 1;
    Rig rig(script, 1);
    ASSERT_TRUE(rig.ok);
    RecordingTones tones;
    CDialog_LiuLiangTest dialog(rig.app);
    dialog.SetTonePlayer(&tones);
    dialog.show();
    // Language 1, so the English label for the probe's switch state.
    EXPECT_TRUE(WaitUntil([&] { return TextOf(dialog, "1084") == QStringLiteral("Flow switch：ON"); }));
    // Three or more 0x20 requests show the dialog asking again after answers.
    EXPECT_TRUE(WaitUntil([&] { return rig.Requests(kInstrument, 0x20) >= 3; })) << "asked again after every answer";
    dialog.close();
    // Closing ends the repeated flow test.
    EXPECT_EQ(rig.app.m_link.m_bRepeatFlowTest.load(), 0);
}

// --- Probe information ---

TEST(ProbeInfoDialog, InformationThenWorkingTimeAsHoursAndMinutes)
{
    // Both languages are run, each on its own rig and dialog.
    for (int language : {0, 1}) {
        DeviceSimulator::Script script;
        // 125 minutes is 2 hours and 5 minutes, shown with the minutes padded to two digits.
        script.WorkingMinutes = 125;
        Rig rig(script, language);
        ASSERT_TRUE(rig.ok);
        DisplayTginfo dialog(rig.app);
        dialog.show();
        // Button 1 asks for the information; the working time comes in afterwards.
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
        const QString expected = language == 0 ? QStringLiteral("2小时05分钟") : QStringLiteral("2Hour05Min");
        EXPECT_TRUE(WaitUntil([&] { return TextOf(dialog, "1171") == expected; })) << TextOf(dialog, "1171").toStdString();
        EXPECT_EQ(TextOf(dialog, "1170"), QStringLiteral("1234"));
        // The calibration date shown is the app's, and it is not empty.
        EXPECT_EQ(TextOf(dialog, "1169"), rig.app.m_strProbeCalibDate);
        EXPECT_FALSE(TextOf(dialog, "1169").isEmpty());
        dialog.close();
        dialog.show();
        // Closing and showing the same object again clears the working time.
        EXPECT_TRUE(TextOf(dialog, "1171").isEmpty()) << "each opening starts empty";
    }
}

// --- Coefficient file ---

TEST(CompensationReadDialog, BlocksMoveTheBarAndTheLastNotifiesTheFrame)
{
    // No rig and no link. Progress messages are sent to the dialog by hand.
    RecordingMessenger messages;
    CKoraApp app;
    app.SetMessenger(&messages);
    Target frame;
    ReadCompensateFileDlg dialog(app, &frame);
    dialog.show();
    // While the read runs, CanClose is false and close() is ignored.
    EXPECT_FALSE(dialog.CanClose());
    dialog.close();
    EXPECT_TRUE(dialog.isVisible()) << "no closing while the read runs";
    // Block i sets the bar to i/32·200, truncated: 16 gives 100, 30 gives 187.5, so 187.
    for (int i = 0; i <= 30; ++i) {
        SendKoraMessage(&dialog, WM_COMPENSATION_PROGRESS, static_cast<quintptr>(i));
        EXPECT_EQ(dialog.m_progress->value(), static_cast<int>(i / 32.0 * 200)) << i;
    }
    EXPECT_EQ(dialog.m_progress->value(), 187);
    EXPECT_TRUE(frame.messages.empty());
    // Block 31 is the last: the dialog hides and tells the frame once.
    SendKoraMessage(&dialog, WM_COMPENSATION_PROGRESS, 31);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(frame.messages, std::vector<unsigned>{WM_COMPENSATION_LOADED});
    SendKoraMessage(&dialog, WM_COMPENSATION_PROGRESS, 32); // the link's final index comes too late
    // Index 32 after the close adds nothing.
    EXPECT_EQ(frame.messages.size(), 1u);
    // A clean read shows no message.
    EXPECT_TRUE(messages.Texts().isEmpty());
}

TEST(CompensationReadDialog, ADroppedBlockStallsWithTheMessageAndTheDialogStaysClosable)
{
    DeviceSimulator::Script script;
    // The 32nd coefficient answer is block 31.
    script.Faults.push_back({kInstrument, 49, 32, DeviceSimulator::Fault::Drop, 0});
    Rig rig(script, 0);
    ASSERT_TRUE(rig.ok);
    ReadCompensateFileDlg dialog(rig.app, &rig.main);
    rig.main.forward = &dialog; // as the frame forwards the link's blocks
    // The read is started before the dialog shows, as the frame would start it.
    rig.app.m_link.ReadCompensationFile();
    dialog.show();
    // Block 30, then the final index 32: the bar reaches its end but the table is not loaded.
    ASSERT_TRUE(WaitUntil([&] { return dialog.m_progress->value() == 200; }));
    // OnTimer is called directly. The first call sees progress since the opening; the second sees
    // none and shows the failure text.
    dialog.OnTimer(); // blocks came since the opening
    EXPECT_TRUE(rig.messages.Texts().isEmpty());
    dialog.OnTimer(); // none since the last tick
    EXPECT_EQ(rig.messages.Texts(), QStringList{QStringLiteral("通讯失败，请重新读取！")});
    EXPECT_TRUE(dialog.isVisible());
    // After the failure the check timer has stopped and the dialog can close.
    EXPECT_FALSE(dialog.m_timer.isActive());
    EXPECT_TRUE(dialog.CanClose());
    // The frame was never told that the table loaded.
    EXPECT_EQ(std::ranges::count(rig.main.messages, WM_COMPENSATION_LOADED), 0);
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
}

// --- Work settings ---

class WorkSetRig : public Rig {
public:
    // A rig with the display and depth unit simulated as well.
    static DeviceSimulator::Script Devices()
    {
        DeviceSimulator::Script s;
        s.Display = true;
        s.DepthUnit = true;
        return s;
    }
    WorkSetRig() : Rig(Devices(), 0)
    {
        // The display is marked present before the dialog is built.
        app.m_bDisplayPresent = 1;
        // A QPointer holds the dialog because closing it deletes it; the destructor closes only a
        // dialog that still exists.
        dialog = new CDialog_WorkSet(app);
        dialog->SetTimerSource(timers);
        dialog->SetViewWnd(&view);
        dialog->show();
    }
    ~WorkSetRig()
    {
        if (dialog)
            dialog->close();
    }
    // Counts command 0x05 requests the simulator logged for the display's sub-probe.
    int RangeFrames() const { return sim.RequestCount(kDisplay, kSubProbe, 0x05); }

    FakeTimerClock timers;
    Target view;
    QPointer<CDialog_WorkSet> dialog;
};

TEST(WorkSettingsDialog, OpensWithTheDefaultsUntilAppliedAndTellsTheView)
{
    CKoraApp app;
    // Set before the dialog opens; the boxes below still show 400, -20 and 181, not these.
    app.m_waveScale = {1.0f, 2.0f, 3.0f}; // the job file's, not yet applied here
    Target view;
    QPointer<CDialog_WorkSet> dialog = new CDialog_WorkSet(app);
    dialog->SetViewWnd(&view);
    dialog->show();
    EXPECT_EQ(dialog->m_editUpper->text(), QStringLiteral("400"));
    EXPECT_EQ(dialog->m_editLower->text(), QStringLiteral("-20"));
    EXPECT_EQ(dialog->m_editThreshold->text(), QStringLiteral("181"));
    EXPECT_TRUE(dialog->m_auto->isChecked());

    dialog->m_auto->setChecked(false);
    dialog->m_editUpper->setText(QStringLiteral("50000"));
    dialog->m_editThreshold->setText(QStringLiteral("x"));
    RecordingMessenger said;
    app.SetMessenger(&said);
    // The threshold "x" is refused with its message. Nothing is applied, the 50000 stays as typed,
    // and the view hears nothing.
    QTest::keyClick(dialog->m_editUpper, Qt::Key_Return); // refused: nothing applied, nothing told
    EXPECT_EQ(said.Texts(), QStringList{QStringLiteral("检测门限：“x”不是数字，请重新输入！")});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->m_editUpper->text(), QStringLiteral("50000"));
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(app.m_bWorkSetSent, 0);
    // The app's scale is untouched by the refused apply.
    EXPECT_EQ(app.m_waveScale.Upper, 1.0f);

    dialog->m_editThreshold->setText(QStringLiteral("0"));
    QTest::keyClick(dialog->m_editUpper, Qt::Key_Return); // Enter applies and the window stays
    app.SetMessenger(nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // Apply turned 50000 into 40000, sent that upper limit to the view once, and stored automatic
    // threshold off.
    EXPECT_EQ(dialog->m_editUpper->text(), QStringLiteral("40000"));
    EXPECT_EQ(dialog->m_editThreshold->text(), QStringLiteral("0"));
    EXPECT_EQ(view.messages, std::vector<unsigned>{WM_WAVE_SCALE});
    EXPECT_EQ(view.scale.Upper, 40000.0f);
    EXPECT_EQ(app.m_bWorkSetSent, 1);
    EXPECT_EQ(app.m_bAutoThreshold, 0);

    bool closed = false;
    dialog->SetOnClosed([&] { closed = true; });
    dialog->close();
    // Deferred deletes are flushed so that the close's deletion happens now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(dialog.isNull()) << "closing destroys the window";

    // A new dialog opens on the values applied before: 40000 and automatic off.
    auto* again = new CDialog_WorkSet(app);
    EXPECT_EQ(again->m_editUpper->text(), QStringLiteral("40000")) << "the applied values from now on";
    EXPECT_FALSE(again->m_auto->isChecked());
    // Never shown or closed, so it is deleted by hand.
    delete again;
}

TEST(WorkSettingsDialog, TheRangeFrameReachesTheDisplayInEveryWritingState)
{
    // Each writing state is run on its own rig: sampling, pulse test and idle.
    for (int state : {kSendSampling, kSendPulseTest, kSendIdle}) {
        WorkSetRig rig;
        ASSERT_TRUE(rig.ok);
        // The activity flags are set to match the state.
        rig.app.m_bSampling = state == kSendSampling;
        rig.app.m_bPulseTest = state == kSendPulseTest;
        rig.app.m_nSendState = state;
        rig.dialog->m_editUpper->setText(QStringLiteral("1000"));
        rig.dialog->OnApply();
        // Applying upper 1000 rewrote the threshold box to 452.
        EXPECT_EQ(rig.dialog->m_editThreshold->text(), QStringLiteral("452"));
        ASSERT_TRUE(WaitUntil([&] { return rig.dialog->m_bAcked == 1; })) << state;
        EXPECT_EQ(rig.RangeFrames(), 1);
        // The display got the 23-byte frame of the applied range.
        const auto requests = rig.sim.Requests();
        // Finds the first display request with command 5 in the simulator's log.
        const auto range =
            std::ranges::find_if(requests, [](const auto& r) { return r.Address == kDisplay && r.Command == 5; });
        ASSERT_NE(range, requests.end());
        CCommandFrames expected;
        expected.BuildDisplayRangeFrame(1000.0f, -50.0f);
        ASSERT_EQ(expected.m_frmDisplayRange.size(), 23u);
        EXPECT_FALSE(range->Data.empty());
        // The logged data must appear as one run inside the 23-byte frame built for 1000 and -50.
        EXPECT_NE(std::search(expected.m_frmDisplayRange.begin(), expected.m_frmDisplayRange.end(), range->Data.begin(),
                              range->Data.end()),
                  expected.m_frmDisplayRange.end());
        rig.app.m_nSendState = kSendPendingDisplayValue; // whatever happened meanwhile
        // Once the acknowledgement wait runs out, the success notice shows and the state returns
        // to the one set for this pass.
        rig.timers.Advance(rig.app.m_nAckWaitMs);
        EXPECT_EQ(rig.messages.Texts(), QStringList{QStringLiteral("司显设置成功")}) << state;
        EXPECT_EQ(rig.app.m_nSendState, state) << "back to the running activity's state";
    }
}

TEST(WorkSettingsDialog, AfterABlockTheTransmitStepWritesItAndWithoutAnswerItFails)
{
    WorkSetRig rig;
    ASSERT_TRUE(rig.ok);
    rig.app.m_bSampling = 1;
    rig.app.m_nSendState = kSendLineBusy;
    // On a busy line, apply only marks the range frame as pending.
    rig.dialog->OnApply();
    EXPECT_EQ(rig.app.m_nSendState, kSendPendingDisplayRange);
    PumpEventsFor(100);
    EXPECT_EQ(rig.RangeFrames(), 0) << "nothing written until the transmit step";
    // The transmit step writes the pending frame and the display acknowledges it.
    TransmitStep(rig.app);
    ASSERT_TRUE(WaitUntil([&] { return rig.dialog->m_bAcked == 1; }));
    EXPECT_EQ(rig.RangeFrames(), 1);
    rig.timers.Advance(rig.app.m_nAckWaitMs);
    EXPECT_EQ(rig.messages.Texts(), QStringList{QStringLiteral("司显设置成功")});
    // Back to sampling, because m_bSampling is set.
    EXPECT_EQ(rig.app.m_nSendState, kSendSampling);

    // Another frame pending: no frame, no notice, the waveform all the same.
    rig.messages.Clear();
    rig.app.m_nSendState = kSendPendingDisplayText;
    rig.dialog->OnApply();
    // With another frame pending, no wait timer starts. The view still gets its scale message, its
    // second in this test.
    EXPECT_EQ(rig.timers.ActiveCount(), 0u);
    EXPECT_EQ(rig.view.messages.size(), 2u);

    // No display: no frame, no notice.
    rig.app.m_bDisplayPresent = 0;
    rig.app.m_nSendState = kSendIdle;
    rig.dialog->OnApply();
    EXPECT_EQ(rig.timers.ActiveCount(), 0u);
    // With no display, no timer starts and no range frame is added.
    EXPECT_EQ(rig.RangeFrames(), 1);

    // The display says nothing: the failure notice.
    rig.sim.Update([](DeviceSimulator::Script& sc) { sc.Faults.push_back({kDisplay, 5, 0, DeviceSimulator::Fault::Drop, 0}); });
    rig.app.m_bDisplayPresent = 1;
    rig.dialog->OnApply();
    ASSERT_TRUE(WaitUntil([&] { return rig.RangeFrames() == 2; }));
    PumpEventsFor(200);
    rig.timers.Advance(rig.app.m_nAckWaitMs);
    EXPECT_EQ(rig.messages.Texts(), QStringList{QStringLiteral("设置失败")});
    // The wait ends with the failure text, and the flag stays unacknowledged.
    EXPECT_EQ(rig.dialog->m_bAcked, 0);
}

TEST(WorkSettingsDialog, TheAcknowledgementComesThroughWhileTheDepthUnitIsPolled)
{
    WorkSetRig rig;
    ASSERT_TRUE(rig.ok);
    Target depthPanel;
    int polls = 0;
    QTimer poll;
    // Every 20 ms the depth sensors are read on the same link, to the panel.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        rig.app.m_link.ReadDepthSensors(&depthPanel);
        ++polls;
    });
    poll.start(20);
    // Two depth answers before the apply show the polling is running.
    ASSERT_TRUE(WaitUntil([&] { return std::ranges::count(depthPanel.messages, WM_DEPTH_SENSORS) >= 2; }));
    rig.app.m_nSendState = kSendIdle;
    rig.dialog->OnApply();
    ASSERT_TRUE(WaitUntil([&] { return rig.dialog->m_bAcked == 1; }));
    // Two more after the acknowledgement show polling and the acknowledgement both got through.
    EXPECT_TRUE(WaitUntil([&] { return std::ranges::count(depthPanel.messages, WM_DEPTH_SENSORS) >= 4; }));
    // Polling stops before the fake wait is advanced.
    poll.stop();
    rig.timers.Advance(rig.app.m_nAckWaitMs);
    EXPECT_EQ(rig.messages.Texts(), QStringList{QStringLiteral("司显设置成功")});
}

} // namespace
