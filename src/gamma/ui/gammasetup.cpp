/*
 * Builds and runs the gamma settings dialog. The scale and timing edits are filled from the app's
 * gamma params at construction, and OK applies them all or none through ApplyGammaSetup and
 * SaveGammaParams. While the dialog is shown, a one-second timer writes the PC clock into
 * m_app.m_pcClock and its labels. The clock, timing and sampling buttons send requests over
 * m_app.m_link with this dialog as receiver. Their answers come back as Kora messages to
 * OnKoraMessage, which fills the probe labels and edits. done cancels a running clock read and
 * kills the timer before closing.
 */
#include "gamma/ui/gammasetup.h"

#include "base/controlid.h"
#include "base/numbertext.h"
#include "base/records.h"
#include "gamma/gammasetup.h"
#include "gamma/ui/checktable.h"
#include "kora/koraapp.h"
#include "probe/probeservice.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

ClockFields FieldsOf(const QDateTime& t)
{
    // The year is taken whole, as QDate gives it.
    const QDate d = t.date();
    const QTime c = t.time();
    return ClockFields{d.year(), d.month(), d.day(), c.hour(), c.minute(), c.second()};
}

// Digits only, as the template's number-only edits.
QLineEdit* DigitsEdit(int id)
{
    auto* edit = WithControlId(new QLineEdit, id);
    // The pattern also matches the empty text, so an emptied edit still reaches the apply
    // functions, which decide whether to refuse it.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

} // namespace

CGammaSetup::CGammaSetup(CKoraApp& app, QWidget* parent) : ServiceDialog(app, "CGammaSetup", parent)
{
    setWindowTitle(Text("Gamma设置", "Gamma Settings"));
    // The params are loaded before GammaSetupFieldsOf reads them back out of m_app, so the edits
    // show what LoadGammaParams put there.
    m_app.LoadGammaParams();

    m_base = DigitsEdit(1128);
    m_scaleDiv = WithControlId(new QLineEdit, 1129);
    m_sensorOffset = WithControlId(new QLineEdit, 1130);
    m_delay = DigitsEdit(1131);
    m_store = DigitsEdit(1132);
    m_sampleInterval = WithControlId(new QLineEdit, 1133);
    const GammaSetupFields shown = GammaSetupFieldsOf(m_app);
    m_base->setText(shown.base);
    m_scaleDiv->setText(shown.scaleDiv);
    m_sensorOffset->setText(shown.sensorOffset);
    m_delay->setText(shown.delayMinutes);
    m_store->setText(shown.storeInterval);
    m_sampleInterval->setText(shown.sampleInterval);
    m_pcDate = ValueLabel(1184);
    m_pcTime = ValueLabel(1185);
    m_probeDate = ValueLabel(1186);
    m_probeTime = ValueLabel(1187);

    auto* checkTable = Button(1180, "查表", "Look up");
    auto* setClock = Button(1063, "校准时间", "Set clock");
    auto* readClock = Button(1064, "读gamma管时间", "Read gamma clock");
    auto* writeTiming = Button(1065, "写回", "Write");
    auto* readTiming = Button(1066, "读取", "Read");
    auto* writeSample = Button(1067, "写回", "Write");
    auto* readSample = Button(1070, "读取", "Read");
    // The four timing and sampling buttons are kept together so a clock read can disable them all
    // and its stop can enable them again. The clock buttons and Look up are not among them.
    m_linkButtons[0] = writeTiming;
    m_linkButtons[1] = readTiming;
    m_linkButtons[2] = writeSample;
    m_linkButtons[3] = readSample;
    connect(checkTable, &QPushButton::clicked, this, &CGammaSetup::OnCheckTable);
    connect(setClock, &QPushButton::clicked, this, &CGammaSetup::OnSetClock);
    connect(readClock, &QPushButton::clicked, this, &CGammaSetup::OnReadClock);
    connect(writeTiming, &QPushButton::clicked, this, &CGammaSetup::OnWriteTiming);
    connect(readTiming, &QPushButton::clicked, this, &CGammaSetup::OnReadTiming);
    connect(writeSample, &QPushButton::clicked, this, &CGammaSetup::OnWriteSampleInterval);
    connect(readSample, &QPushButton::clicked, this, &CGammaSetup::OnReadSampleInterval);

    auto* scale = new QGroupBox(Text("刻度设置", "Scale settings"));
    auto* scaleGrid = new QGridLayout(scale);
    scaleGrid->addWidget(Label("泥浆附加计数", "Mud extra count"), 0, 0);
    scaleGrid->addWidget(m_base, 0, 1);
    scaleGrid->addWidget(Label("环境补偿系数", "Environment coefficient"), 1, 0);
    scaleGrid->addWidget(m_scaleDiv, 1, 1);
    scaleGrid->addWidget(checkTable, 1, 2);
    scaleGrid->addWidget(Label("与钻头相距(米)", "Distance to bit (m)"), 2, 0);
    scaleGrid->addWidget(m_sensorOffset, 2, 1);

    auto* clock = new QGroupBox(Text("时间", "Clock"));
    auto* clockGrid = new QGridLayout(clock);
    clockGrid->addWidget(Label("当前时间：", "PC time:"), 0, 0);
    clockGrid->addWidget(m_pcDate, 0, 1);
    clockGrid->addWidget(m_pcTime, 0, 2);
    clockGrid->addWidget(Label("gamma管时间：", "Gamma clock:"), 1, 0);
    clockGrid->addWidget(m_probeDate, 1, 1);
    clockGrid->addWidget(m_probeTime, 1, 2);
    clockGrid->addWidget(setClock, 2, 1);
    clockGrid->addWidget(readClock, 2, 2);

    auto* probe = new QGroupBox(Text("井下记录", "Downhole recording"));
    auto* probeGrid = new QGridLayout(probe);
    probeGrid->addWidget(Label("延时定时(分)：", "Start delay (min):"), 0, 0);
    probeGrid->addWidget(m_delay, 0, 1);
    probeGrid->addWidget(writeTiming, 0, 2);
    probeGrid->addWidget(Label("井下存储间隔(秒)：", "Storage interval (s):"), 1, 0);
    probeGrid->addWidget(m_store, 1, 1);
    probeGrid->addWidget(readTiming, 1, 2);
    probeGrid->addWidget(Label("采样间隔(秒)：", "Sampling interval (s):"), 2, 0);
    probeGrid->addWidget(m_sampleInterval, 2, 1);
    auto* sampleButtons = new QHBoxLayout;
    sampleButtons->addWidget(writeSample);
    sampleButtons->addWidget(readSample);
    probeGrid->addLayout(sampleButtons, 2, 2);

    // Ids 1 and 2 are given to the OK and Cancel buttons.
    auto* ok = WithControlId(new QPushButton(Text("确定", "OK")), 1);
    auto* cancel = WithControlId(new QPushButton(Text("取消", "Cancel")), 2);
    // As the default button, OK is pressed by Enter in any edit, which runs accept and its checks.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CGammaSetup::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scale);
    layout->addWidget(clock);
    layout->addWidget(probe);
    layout->addLayout(buttons);
}

void CGammaSetup::showEvent(QShowEvent* event)
{
    // The timer is started at each show and killed in done.
    Timers().Start(kClockTimer, kClockPeriodMs);
    // The call also sets m_app.m_pcClock, so Set clock sends a current time even before the first
    // tick.
    OnTimer(kClockTimer); // the PC clock shows from the first paint
    ServiceDialog::showEvent(event);
}

void CGammaSetup::OnTimer(int id)
{
    // Ids of other timers are ignored.
    if (id != kClockTimer)
        return;
    const ClockFields now = FieldsOf(m_clock->Now());
    // The shown time is the one Set clock sends, since the link builds its frame from m_pcClock.
    m_app.m_pcClock = now;
    m_pcDate->setText(ClockDateText(now));
    m_pcTime->setText(ClockTimeText(now));
}

void CGammaSetup::accept()
{
    const BilingualText refused =
        ApplyGammaSetup(m_app, {m_base->text(), m_scaleDiv->text(), m_sensorOffset->text(), m_delay->text(),
                                m_store->text(), m_sampleInterval->text()});
    // A non-empty Chinese text marks a refusal: it is shown, nothing is saved and the dialog stays
    // open.
    if (!refused.zh.isEmpty()) {
        Show(refused);
        return;
    }
    // The job file is written only after every field has been applied.
    m_app.SaveGammaParams();
    ServiceDialog::accept();
}

void CGammaSetup::done(int result)
{
    // A running clock read is cancelled before the timer is killed and the base class closes the
    // dialog.
    StopClockRead();
    Timers().Kill(kClockTimer);
    ServiceDialog::done(result);
}

void CGammaSetup::OnCheckTable()
{
    // The coefficient goes into the edit only: it is taken with the other fields
    // by OK, and Cancel drops it as it drops them.
    CCheckTable table(m_app, this, CCheckTable::OnOk::OnlyShow);
    // Only an accepted table that has a coefficient changes the edit. The value is written with
    // RoundTripNumber at 2.
    if (table.exec() == QDialog::Accepted)
        if (const std::optional<float> coefficient = table.Coefficient())
            m_scaleDiv->setText(RoundTripNumber(*coefficient, 2));
}

void CGammaSetup::OnSetClock()
{
    // The link builds the frame from m_pcClock here, on this thread, and queues a copy.
    m_app.m_link.SetGammaClock(this);
}

void CGammaSetup::StopClockRead()
{
    // m_bClockReading is 1 only from the start of a read until a stop, so a second stop sends no
    // second cancel.
    if (m_bClockReading != 1)
        return;
    m_bClockReading = 0;
    m_app.m_link.CancelReadGammaClock();
}

void CGammaSetup::EnableLinkButtons(bool enable)
{
    for (QPushButton* b : m_linkButtons)
        b->setEnabled(enable);
}

void CGammaSetup::OnReadClock()
{
    // The same button toggles: pressed during a read, it stops the read and gives the link buttons
    // back.
    if (m_bClockReading == 1) {
        StopClockRead();
        EnableLinkButtons(true);
        return;
    }
    m_bClockReading = 1;
    m_app.m_link.ReadGammaClock(this);
    // While the read runs, the four timing and sampling buttons stay disabled until this button is
    // pressed again.
    EnableLinkButtons(false);
}

void CGammaSetup::OnWriteTiming()
{
    // The delay and store values are applied to m_app first. On a refusal, no request is sent and
    // the edits keep their text.
    const BilingualText refused = ApplyGammaRecordTiming(m_app, m_delay->text(), m_store->text());
    if (!refused.zh.isEmpty()) {
        Show(refused);
        return;
    }
    m_app.m_link.WriteGammaRecordTiming(this);
    // The edits are emptied only after the request has been made. A later timing read fills them
    // again.
    m_delay->clear();
    m_store->clear();
}

void CGammaSetup::OnReadTiming()
{
    m_app.m_link.ReadGammaRecordTiming(this);
}

void CGammaSetup::OnWriteSampleInterval()
{
    const GammaSampleIntervalCheck check = ApplyGammaSampleInterval(m_app, m_sampleInterval->text());
    if (!check.message.zh.isEmpty()) {
        Show(check.message);
        return;
    }
    // There are two refusals, each shown with the edit kept: the text check above, and the link's
    // own when the request cannot be made.
    const RequestResult sent = m_app.m_link.WriteGammaSampleInterval(this, check.seconds);
    if (!sent) {
        Show(sent.refusal);
        return;
    }
    m_sampleInterval->clear();
}

void CGammaSetup::OnReadSampleInterval()
{
    m_app.m_link.ReadGammaSampleInterval(this);
}

qintptr CGammaSetup::OnKoraMessage(unsigned msg, quintptr wParam, qintptr)
{
    switch (msg) {
    case WM_GAMMA_CLOCK_READ:
    case WM_GAMMA_CLOCK_SET:
        // Both carry a ClockFields whose year counts from 2000.
        if (const ClockFields* clock = KoraWParam<WM_GAMMA_CLOCK_READ>(wParam)) {
            m_probeDate->setText(GammaProbeDateText(*clock));
            m_probeTime->setText(GammaProbeTimeText(*clock));
        }
        break;
    case WM_RECORD_TIMING_SET:
        // Only wParam 1 counts as success; any other value shows nothing.
        if (wParam == 1)
            Show({QStringLiteral("设定成功"), QStringLiteral("Setting success!")});
        break;
    case WM_RECORD_TIMING_READ:
        if (wParam == 1) {
            // The values are taken from m_app, where the read put them, not from the message.
            m_delay->setText(QString::number(m_app.m_nGammaDelayMinutes));
            m_store->setText(QString::number(m_app.m_nGammaStoreInterval));
            Show({QStringLiteral("读取成功"), QStringLiteral("Read success!")});
        }
        break;
    case WM_GAMMA_SAMPLE_INTERVAL_SET:
        // This answer is shown whatever wParam holds.
        Show({QStringLiteral("设定采样间隔时间成功!"), QStringLiteral("Sapling time interval setting success!")});
        break;
    case WM_GAMMA_SAMPLE_INTERVAL:
        if (const std::uint8_t* seconds = KoraWParam<WM_GAMMA_SAMPLE_INTERVAL>(wParam)) {
            // The probe's interval replaces the app's value at once, without OK. "%2.0f" pads one
            // digit with a space, so 5 becomes " 5".
            m_app.m_nGammaSampleInterval = *seconds;
            m_sampleInterval->setText(QString::asprintf("%2.0f", static_cast<double>(*seconds)));
        }
        break;
    default:
        break;
    }
    return 0;
}
