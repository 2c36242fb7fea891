/*
 * Three modal dialogs that ask the probe through the application's link, each passing itself as
 * the reply target and taking the answers in OnKoraMessage. The clock dialog refreshes the PC
 * clock on a 100 ms timer and stores it in the application, where the link's set command reads it;
 * a checkable button starts and cancels a continuous read of the probe's clock. The flow test
 * dialog starts the link's flow test when shown, ticks a stopwatch every second with a tone that
 * tells the switch state, and restarts the stopwatch on each change of state. The information
 * dialog reads the number and calibration date, and that answer then starts the working-time read.
 * Each dialog stops its link work and kills its timer in done, the one path every way of closing
 * takes.
 */
#include "probe/ui/probeservicedialogs.h"
#include "base/controlid.h"
#include "kora/koraapp.h"
#include "probe/toneplayer.h"
#include "probe/ui/qttoneplayer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Keeps whole seconds only; the milliseconds of the QDateTime are dropped.
ClockFields FieldsOf(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime c = t.time();
    return ClockFields{d.year(), d.month(), d.day(), c.hour(), c.minute(), c.second()};
}

} // namespace

// --- CDialog_TimeJY ---

CDialog_TimeJY::CDialog_TimeJY(CKoraApp& app, QWidget* parent) : ServiceDialog(app, "CDialog_TimeJY", parent)
{
    setWindowTitle(Text("测量探管时间校准", "Probe clock calibration"));
    m_pcDate = ValueLabel(1121);
    m_pcTime = ValueLabel(1122);
    m_probeDate = ValueLabel(1123);
    m_probeTime = ValueLabel(1124);
    m_recordStart =
        WithControlId(new QCheckBox(Text("校准时设置井下记录时间起点", "Set the recording start when calibrating")), 1125);
    auto* set = Button(1127, "校准时间", "Calibrate");
    m_read = Button(1128, "读探管时间", "Read probe time");
    // The button is checkable so that its pressed look shows that a continuous read is running.
    m_read->setCheckable(true);
    auto* close = Button(1130, "关闭", "Close");
    connect(set, &QPushButton::clicked, this, &CDialog_TimeJY::OnSetClock);
    connect(m_read, &QPushButton::clicked, this, &CDialog_TimeJY::OnReadToggle);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* group = new QGroupBox(Text("时间：", "Time:"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(Label("当前时间：", "PC:"), 0, 0);
    grid->addWidget(m_pcDate, 0, 1);
    grid->addWidget(m_pcTime, 0, 2);
    grid->addWidget(Label("探管：", "Probe:"), 1, 0);
    grid->addWidget(m_probeDate, 1, 1);
    grid->addWidget(m_probeTime, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(set);
    buttons->addWidget(m_read);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_recordStart);
    layout->addLayout(buttons);
}

void CDialog_TimeJY::showEvent(QShowEvent* event)
{
    // The dialog object can be shown again after done, so every show starts clean: timer running,
    // probe labels empty, no read running.
    Timers().Start(kClockTimer, kClockPeriodMs);
    // The record-start option is hidden again on every show, whatever was done with it before.
    m_recordStart->hide();
    m_probeDate->clear();
    m_probeTime->clear();
    m_bReading = 0;
    m_read->setChecked(false);
    OnTimer(kClockTimer); // the PC clock shows from the first paint
    ServiceDialog::showEvent(event);
}

void CDialog_TimeJY::OnTimer(int id)
{
    if (id != kClockTimer)
        return;
    // m_clock is the system clock unless SetClock replaced it. Storing the value in
    // m_app.m_pcClock on every 100 ms tick keeps the time the set command sends at most one tick
    // old.
    const ClockFields now = FieldsOf(m_clock->Now());
    m_app.m_pcClock = now;
    m_pcDate->setText(ClockDateText(now));
    m_pcTime->setText(ClockTimeText(now));
}

void CDialog_TimeJY::OnReadToggle()
{
    // m_bReading 1 means a continuous read is running, so a second press cancels it. setChecked
    // afterwards keeps the button's look in step with m_bReading, not just with the click that
    // already toggled it.
    if (m_bReading == 1) {
        m_bReading = 0;
        m_app.m_link.CancelReadProbeClock();
    } else {
        m_bReading = 1;
        m_app.m_link.ReadProbeClock(this);
    }
    m_read->setChecked(m_bReading == 1);
}

void CDialog_TimeJY::OnSetClock()
{
    // The link builds the frame from m_pcClock here, on this thread, and writes a copy.
    m_app.m_link.SetProbeClock(this);
}

qintptr CDialog_TimeJY::OnKoraMessage(unsigned msg, quintptr wParam, qintptr)
{
    // Any other message is left alone and returns 0.
    if (msg != WM_PROBE_CLOCK_READ && msg != WM_PROBE_CLOCK_SET)
        return 0;
    // Both messages carry a ClockFields.
    if (const ClockFields* clock = KoraWParam<WM_PROBE_CLOCK_READ>(wParam)) {
        m_probeDate->setText(ClockDateText(*clock));
        m_probeTime->setText(ClockTimeText(*clock));
    }
    return 0;
}

void CDialog_TimeJY::done(int result)
{
    // Close, Escape and the title bar all end in done, so a running read is cancelled and the
    // clock timer killed before the base class closes the dialog.
    if (m_bReading == 1) {
        m_bReading = 0;
        m_app.m_link.CancelReadProbeClock();
    }
    Timers().Kill(kClockTimer);
    ServiceDialog::done(result);
}

// --- CDialog_LiuLiangTest ---

CDialog_LiuLiangTest::CDialog_LiuLiangTest(CKoraApp& app, QWidget* parent)
    : ServiceDialog(app, "CDialog_LiuLiangTest", parent)
{
    setWindowTitle(Text("流量开关测试", "Flow switch test"));
    m_state = ValueLabel(1084);
    m_watch = ValueLabel(1085);
    m_watch->setAlignment(Qt::AlignCenter);
    // The stopwatch text is drawn at twice the dialog's font size.
    QFont big = m_watch->font();
    big.setPointSize(big.pointSize() * 2);
    m_watch->setFont(big);
    m_autoZero = WithControlId(new QCheckBox(Text("状态改变时自动清零", "Reset on state change")), 1145);
    auto* close = Button(1, "关闭", "Close");
    // Close is the default button, so Enter closes the dialog; Button turned autoDefault off on
    // both.
    close->setDefault(true);
    auto* zero = Button(2, "清零", "Reset");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(zero, &QPushButton::clicked, this, &CDialog_LiuLiangTest::RestartStopwatch);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(zero);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_state);
    layout->addWidget(m_watch);
    layout->addWidget(m_autoZero);
    layout->addLayout(buttons);
}

CDialog_LiuLiangTest::~CDialog_LiuLiangTest() = default;

ITonePlayer& CDialog_LiuLiangTest::Tones()
{
    // The Qt player is built only on the first tone and only when no player was handed in; the
    // dialog owns just the one it built.
    if (!m_tones) {
        m_ownTones = std::make_unique<QtTonePlayer>();
        m_tones = m_ownTones.get();
    }
    return *m_tones;
}

void CDialog_LiuLiangTest::showEvent(QShowEvent* event)
{
    // Each show assumes the switch is off and zeroes the stopwatch before asking the link to start
    // the flow test, so the first answer is measured from zero.
    m_autoZero->setChecked(true);
    m_bSwitchOn = 0;
    m_state->setText(FlowSwitchText(false).For(m_app.m_nLanguage));
    m_stopwatch.Reset();
    m_watch->setText(m_stopwatch.Text());
    m_app.m_link.StartFlowTest(this);
    Timers().Start(kStopwatchTimer, kSecondMs);
    ServiceDialog::showEvent(event);
}

void CDialog_LiuLiangTest::OnTimer(int id)
{
    if (id != kStopwatchTimer)
        return;
    m_stopwatch.Tick();
    m_watch->setText(m_stopwatch.Text());
    // A tone is played on every tick, so the tone for the current state repeats once a second.
    const Tone tone = FlowSwitchTone(m_bSwitchOn == 1);
    Tones().Play(tone.hz, tone.ms);
}

void CDialog_LiuLiangTest::RestartStopwatch()
{
    // Killing and restarting the timer makes the next tick come a full second after the reset, not
    // at the old timer's phase.
    Timers().Kill(kStopwatchTimer);
    m_stopwatch.Reset();
    m_watch->setText(m_stopwatch.Text());
    Timers().Start(kStopwatchTimer, kSecondMs);
}

qintptr CDialog_LiuLiangTest::OnKoraMessage(unsigned msg, quintptr wParam, qintptr)
{
    if (msg != WM_FLOW_SWITCH)
        return 0;
    // ApplyFlowSwitch updates m_bSwitchOn from the raw word. A word it does not know leaves the
    // label and the stopwatch alone; a change of state restarts the stopwatch, so the display
    // counts the time spent in the new state.
    const FlowSwitchStep step = ApplyFlowSwitch(m_bSwitchOn, static_cast<unsigned>(wParam));
    if (!step.known)
        return 0;
    if (step.changed)
        RestartStopwatch();
    m_state->setText(FlowSwitchText(m_bSwitchOn == 1).For(m_app.m_nLanguage));
    return 0;
}

void CDialog_LiuLiangTest::reject()
{
    RestartStopwatch(); // Escape is 清零 here
}

void CDialog_LiuLiangTest::closeEvent(QCloseEvent* event)
{
    // The title bar's close would otherwise call reject, which only resets the stopwatch here;
    // routing it through done stops the flow test and closes.
    event->accept();
    done(QDialog::Accepted);
}

void CDialog_LiuLiangTest::done(int result)
{
    // The link's flow test and the timer are stopped before the base class closes, so no tick or
    // tone comes after closing.
    m_app.m_link.StopFlowTest();
    Timers().Kill(kStopwatchTimer);
    ServiceDialog::done(result);
}

// --- DisplayTginfo ---

DisplayTginfo::DisplayTginfo(CKoraApp& app, QWidget* parent) : ServiceDialog(app, "DisplayTginfo", parent)
{
    setWindowTitle(Text("测量探管信息", "Probe information"));
    m_calibDate = ValueLabel(1169);
    m_number = ValueLabel(1170);
    m_workingTime = ValueLabel(1171);
    auto* read = Button(1, "读取", "Read");
    read->setDefault(true);
    auto* exit = Button(2, "退出", "Exit");
    connect(read, &QPushButton::clicked, this, &DisplayTginfo::OnRead);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label("探管标定日期", "Calibration date"), 0, 0);
    grid->addWidget(m_calibDate, 0, 1);
    grid->addWidget(Label("探管编号", "Probe number"), 1, 0);
    grid->addWidget(m_number, 1, 1);
    grid->addWidget(Label("探管工作时间", "Working time"), 2, 0);
    grid->addWidget(m_workingTime, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(read);
    buttons->addWidget(exit);
    grid->addLayout(buttons, 3, 0, 1, 2);
}

void DisplayTginfo::showEvent(QShowEvent* event)
{
    // Cleared on every show so values from an earlier read are never shown as the current probe's.
    for (QLabel* label : {m_calibDate, m_number, m_workingTime})
        label->clear();
    ServiceDialog::showEvent(event);
}

void DisplayTginfo::OnRead()
{
    m_app.m_link.ReadProbeInfo(this);
}

qintptr DisplayTginfo::OnKoraMessage(unsigned msg, quintptr wParam, qintptr)
{
    switch (msg) {
    // By the time this message arrives the link has stored the number and date in the application.
    // The working-time read is asked only now, so the two reads run one after the other.
    case WM_PROBE_INFO:
        m_calibDate->setText(m_app.m_strProbeCalibDate);
        m_number->setText(m_app.m_strProbeNumber);
        m_app.m_link.ReadProbeWorkingTime();
        break;
    case WM_PROBE_WORKING_TIME:
        // The working time arrives in wParam; its low 32 bits are taken as a signed value before
        // formatting.
        m_workingTime->setText(WorkingTimeText(static_cast<qint32>(static_cast<quint32>(wParam)), m_app.m_nLanguage));
        break;
    default:
        break;
    }
    return 0;
}
