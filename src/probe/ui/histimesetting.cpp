/*
 * Drives three probe requests through the application's link, clearing the probe's memory, reading
 * the recording timing and writing it, and reports successful answers in OnKoraMessage. Delay and
 * interval pass through the application's fields m_nRecordDelayMinutes and m_nRecordInterval: a
 * write puts the checked values there before its request, and a read answer copies them from there
 * into the edits. Closing, by accept or reject, tells the owner window to enable its history
 * buttons again.
 */
#include "probe/ui/histimesetting.h"
#include "base/controlid.h"
#include "kora/koraapp.h"
#include "probe/probeservice.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

HisTimeSetting::HisTimeSetting(CKoraApp& app, QWidget* parent) : ServiceDialog(app, "HisTimeSetting", parent)
{
    setWindowTitle(Text("井下数据记录", "Downhole data recording"));
    m_editDelay = WithControlId(new QLineEdit, 1106);
    m_editInterval = WithControlId(new QLineEdit, 1112);
    for (QLineEdit* edit : {m_editDelay, m_editInterval})
        edit->setAlignment(Qt::AlignCenter);
    auto* delayLabel = WithControlId(Label("延时定时(分)", "Delay time (min)"), 1107);
    auto* clear = Button(1108, "清空", "Clear");
    auto* read = Button(1109, "读取", "Read");
    auto* write = Button(1110, "写回", "Write");
    m_close = Button(1111, "关闭", "Close");
    connect(clear, &QPushButton::clicked, this, &HisTimeSetting::OnClear);
    connect(read, &QPushButton::clicked, this, &HisTimeSetting::OnRead);
    connect(write, &QPushButton::clicked, this, &HisTimeSetting::OnWrite);
    m_close->setDefault(true); // Enter closes
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(delayLabel, 0, 0);
    layout->addWidget(m_editDelay, 0, 1);
    layout->addWidget(Label("井下记录间隔(秒)", "Record interval (s)"), 1, 0);
    layout->addWidget(m_editInterval, 1, 1);
    layout->addWidget(clear, 0, 2);
    layout->addWidget(read, 1, 2);
    layout->addWidget(write, 2, 2);
    layout->addWidget(m_close, 2, 1);
}

void HisTimeSetting::Initialize()
{
    // Fixed start values, not the application's current timing.
    m_editDelay->setText(QStringLiteral("1"));
    m_editInterval->setText(QStringLiteral("10"));
    m_close->setFocus();
}

void HisTimeSetting::OnClear()
{
    // The probe's records are gone for good once it clears them.
    if (!m_app.Ask({QStringLiteral("确定要清空探管内的历史数据吗?"),
                    QStringLiteral("Are you sure to clear the history data in the probe?")},
                   MessageKind::YesNoDefaultNo))
        return;
    m_app.m_link.ClearProbeMemory(this);
}

void HisTimeSetting::OnRead()
{
    m_app.m_link.ReadProbeRecordTiming(this);
}

void HisTimeSetting::OnWrite()
{
    const RecordTimingCheck check = CheckRecordTiming(m_editDelay->text(), m_editInterval->text());
    // Both values are taken only when both pass: a refused write changes nothing.
    if (check.verdict != RecordTimingVerdict::Accepted) {
        Show(RecordTimingMessage(check.verdict));
        return;
    }
    // The request starts only after the application fields hold the new values.
    m_app.m_nRecordDelayMinutes = check.delayMinutes;
    m_app.m_nRecordInterval = check.intervalSeconds;
    m_app.m_link.WriteProbeRecordTiming(this);
}

qintptr HisTimeSetting::OnKoraMessage(unsigned msg, quintptr wParam, qintptr)
{
    // Only answers with wParam 1 are reported; any other value leaves the dialog silent.
    if (wParam != 1)
        return 0;
    switch (msg) {
    case WM_MEMORY_CLEARED:
        Show({QStringLiteral("清空历史数据成功!"), QStringLiteral("Clear history data success!")});
        break;
    case WM_RECORD_TIMING_READ:
        // The read answer has already placed the values in the application's fields.
        m_editDelay->setText(QString::number(m_app.m_nRecordDelayMinutes));
        m_editInterval->setText(QString::number(m_app.m_nRecordInterval));
        Show({QStringLiteral("读取成功!"), QStringLiteral("Read success!")});
        break;
    case WM_RECORD_TIMING_SET:
        Show({QStringLiteral("设定成功!"), QStringLiteral("Setting success!")});
        break;
    default:
        break;
    }
    return 0;
}

void HisTimeSetting::done(int result)
{
    QDialog::done(result);
    // Sent after the base done(), for every result.
    SendKoraMessage(m_app.m_hHistoSettingsParentWnd, WM_ENABLE_HISTORY_BUTTONS);
}
