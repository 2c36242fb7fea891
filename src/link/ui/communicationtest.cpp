/*
 * Runs a repeated link test against one of three devices and shows how many tries were answered,
 * succeeded after a retry or failed. Showing the dialog resets the counts. Test starts the trial,
 * and each ping arms a single-shot timer whose timeout asks the trial for the next step and pings
 * again until it reports Done. Closing by either route stops the timer, clears the link's test
 * requests and stops the trial.
 */
#include "link/ui/communicationtest.h"
#include "base/controlid.h"
#include "kora/koraapp.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CCommunicationTest::CCommunicationTest(CKoraApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("CCommunicationTest"));
    // Language 0 selects the Chinese texts; any other value selects the English ones.
    const bool zh = m_app.m_nLanguage == 0;
    auto text = [zh](const char* c, const char* e) { return QString::fromUtf8(zh ? c : e); };
    setWindowTitle(text("通讯测试", "Link test"));
    m_list = WithControlId(new QComboBox, 1144);
    m_answered = WithControlId(new QLabel(QStringLiteral("0")), 1141);
    m_retried = WithControlId(new QLabel(QStringLiteral("0")), 1142);
    m_failed = WithControlId(new QLabel(QStringLiteral("0")), 1143);
    m_test = WithControlId(new QPushButton(text("测试", "Test")), 1139);
    auto* close = WithControlId(new QPushButton(text("关闭", "Close")), 1140);
    connect(m_test, &QPushButton::clicked, this, &CCommunicationTest::OnTest);
    // As the close box: a dialog closed with its button must not go on pinging.
    connect(close, &QPushButton::clicked, this, [this] {
        OnClose();
        // reject hides the dialog, which also stops the timer in hideEvent.
        reject();
    });

    auto* device = new QHBoxLayout;
    device->addWidget(WithControlId(new QLabel(text("选择设备", "Select device")), 1133));
    device->addWidget(m_list, 1);
    auto* result = WithControlId(new QGroupBox(text("结果", "Result")), 1135);
    auto* grid = new QGridLayout(result);
    grid->addWidget(WithControlId(new QLabel(text("未发生任何问题", "No problem")), 1136), 0, 0);
    grid->addWidget(m_answered, 0, 1);
    grid->addWidget(WithControlId(new QLabel(text("重试后成功", "Succeeded after a retry")), 1137), 1, 0);
    grid->addWidget(m_retried, 1, 1);
    grid->addWidget(WithControlId(new QLabel(text("彻底失败", "Failed")), 1138), 2, 0);
    grid->addWidget(m_failed, 2, 1);
    grid->setColumnStretch(0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_test);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(device);
    layout->addWidget(result);
    layout->addLayout(buttons);
    setMinimumWidth(280);

    m_timer.setTimerType(Qt::PreciseTimer); // the trial's period counts milliseconds
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CCommunicationTest::OnTimer);
}

void CCommunicationTest::OnInitDialog()
{
    const bool zh = m_app.m_nLanguage == 0;
    m_list->clear();
    if (zh)
        m_list->addItems({QStringLiteral("数据处理仪"), QStringLiteral("MWD探管"), QStringLiteral("司钻显示仪")});
    else
        m_list->addItems({QStringLiteral("Process instrument"), QStringLiteral("MWD probe"), QStringLiteral("Driller Monitor")});
    // Index 1, the probe, is preselected; the indices must match the cases in Ping.
    m_list->setCurrentIndex(1);
    // Counts are zeroed here without starting a trial, so reopening the dialog shows zeros.
    m_trial.m_nAnsweredCount = m_trial.m_nRetriedCount = m_trial.m_nFailedCount = 0;
    ShowCounts();
}

void CCommunicationTest::ShowCounts()
{
    m_answered->setText(QString::number(m_trial.m_nAnsweredCount));
    m_retried->setText(QString::number(m_trial.m_nRetriedCount));
    m_failed->setText(QString::number(m_trial.m_nFailedCount));
}

void CCommunicationTest::Ping()
{
    // The device is read at every trial: a new choice takes effect from the next one.
    switch (m_list->currentIndex()) {
    case 0: m_app.m_link.TestProcessorLink(this); break;
    case 1: m_app.m_link.TestProbeLink(this); break;
    case 2: m_app.m_link.TestDisplayLink(this); break;
    default: break;
    }
    // The timer is single-shot, so it fires once per ping and OnTimer must ping again to continue.
    m_timer.start(LinkTrial::kPeriodMs);
}

void CCommunicationTest::OnTest()
{
    m_trial.Start(m_app);
    ShowCounts();
    // Test stays disabled until the trial reports Done or the dialog is shown again.
    m_test->setEnabled(false);
    Ping();
}

void CCommunicationTest::OnTimer()
{
    m_timer.stop();
    // On Done no further ping is sent, so the timer stays stopped.
    if (m_trial.OnTimer(m_app) == LinkTrial::Step::Done) {
        m_app.ShowMessage({QStringLiteral("测试完成!"), QStringLiteral("Test done!")});
        m_test->setEnabled(true);
        return;
    }
    ShowCounts();
    Ping();
}

void CCommunicationTest::OnClose()
{
    m_timer.stop();
    // All three requests are cleared, whichever device was tested.
    m_app.m_link.m_bReqTestProcessor = 0;
    m_app.m_link.m_bReqTestDisplay = 0;
    m_app.m_link.m_bReqTestProbe = 0;
    m_trial.Stop(m_app);
    ShowCounts();
}

void CCommunicationTest::showEvent(QShowEvent* event)
{
    OnInitDialog();
    // Re-enabled here because a dialog closed mid-trial leaves Test disabled.
    m_test->setEnabled(true);
    QDialog::showEvent(event);
}

void CCommunicationTest::hideEvent(QHideEvent* event)
{
    // A closed window's timer ends with it, however it closed.
    m_timer.stop();
    QDialog::hideEvent(event);
}

void CCommunicationTest::closeEvent(QCloseEvent* event)
{
    // The close box reaches OnClose here; the Close button calls it itself before reject.
    OnClose();
    QDialog::closeEvent(event);
}
