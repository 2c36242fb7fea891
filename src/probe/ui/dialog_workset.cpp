/*
 * Lets the user edit the upper and lower pulse ranges and the detection threshold, checks them
 * through ApplyWorkSettings and applies the result. Applying stores the scale and the auto flag in
 * the app, sends the range frame to the display at once or leaves it to the send sequence, starts
 * the acknowledgement timer and posts the scale to the view window. OnKoraMessage notes the
 * display's acknowledgement in m_bAcked, and when the timer fires it restores the send state and
 * reports success or failure from that flag. done stops the timer and runs the close callback
 * before the base class finishes.
 */
#include "probe/ui/dialog_workset.h"
#include "base/controlid.h"
#include "kora/koraapp.h"
#include "link/commandframes.h"
#include "link/sendstate.h"
#include "link/transmitwrite.h"
#include "probe/worksettings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CDialog_WorkSet::CDialog_WorkSet(CKoraApp& app, QWidget* parent) : ServiceDialog(app, "CDialog_WorkSet", parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Text("工作设置", "Work settings"));
    m_editUpper = WithControlId(new QLineEdit, 1128);
    m_editLower = WithControlId(new QLineEdit, 1129);
    m_editThreshold = WithControlId(new QLineEdit, 1130);
    m_auto = WithControlId(new QCheckBox(Text("自动", "Auto")), 1131);
    auto* apply = Button(1, "应用", "Apply");
    apply->setDefault(true);
    connect(apply, &QPushButton::clicked, this, &CDialog_WorkSet::OnApply);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label("上脉冲范围(KPa)", "Upper pulse range (KPa)"), 0, 0);
    grid->addWidget(m_editUpper, 0, 1);
    grid->addWidget(Label("下脉冲范围(KPa)", "Lower pulse range (KPa)"), 1, 0);
    grid->addWidget(m_editLower, 1, 1);
    grid->addWidget(Label("检测门限(KPa)", "Detection threshold (KPa)"), 2, 0);
    grid->addWidget(m_editThreshold, 2, 1);
    grid->addWidget(m_auto, 3, 0);
    grid->addWidget(apply, 3, 1);

    // Opening: the applied values once there are any, else the defaults.
    m_auto->setChecked(m_app.m_bAutoThreshold == 1);
    // Until a set has been applied, the fields show the default ranges and threshold rather than
    // m_waveScale.
    const WaveScale shown = m_app.m_bWorkSetSent ? m_app.m_waveScale
                                                 : WaveScale{kDefaultUpperRange, kDefaultLowerRange, kDefaultThreshold};
    m_editUpper->setText(WorkSetText(shown.Upper));
    m_editLower->setText(WorkSetText(shown.Lower));
    m_editThreshold->setText(WorkSetText(shown.Threshold));
}

void CDialog_WorkSet::OnApply()
{
    const bool automatic = m_auto->isChecked();
    const WorkSetApply applied =
        ApplyWorkSettings(m_editUpper->text(), m_editLower->text(), m_editThreshold->text(), automatic);
    // A refusal is recognised by its Chinese text alone; when refused, the fields and the app keep
    // their values.
    if (!applied.refusal.zh.isEmpty()) {
        Show(applied.refusal);
        return;
    }
    const WaveScale& scale = applied.scale;
    m_app.m_bAutoThreshold = automatic ? 1 : 0;
    // The fields are rewritten from the accepted scale, so they show the values exactly as
    // applied.
    m_editUpper->setText(WorkSetText(scale.Upper));
    m_editLower->setText(WorkSetText(scale.Lower));
    m_editThreshold->setText(WorkSetText(scale.Threshold));
    m_app.m_waveScale = scale;

    if (m_app.m_bDisplayPresent == 1) {
        // The display's acknowledgement is routed to this dialog.
        m_app.m_hDisplayWorkSetAckWnd = this;
        switch (RangeFrameSendFor(m_app.m_nSendState)) {
        case RangeFrameSend::WriteNow: {
            // Through the link's one writer, so that it reaches either transport whole.
            CCommandFrames& frames = *m_app.m_pCommandFrames;
            frames.BuildDisplayRangeFrame(scale.Upper, scale.Lower);
            m_app.m_link.WriteFrame(frames.m_frmDisplayRange);
            Timers().Start(kAckTimer, m_app.m_nAckWaitMs);
            break;
        }
        case RangeFrameSend::LeaveToStep:
            // The frame is not written here: the send state is set so that the send sequence
            // writes it, and the same timer waits for the acknowledgement.
            m_app.m_nSendState = kSendPendingDisplayRange;
            Timers().Start(kAckTimer, m_app.m_nAckWaitMs);
            break;
        case RangeFrameSend::None:
            // None starts no frame and no timer, so no success or failure notice follows.
            break;
        }
    }
    // This is set even with no display present, so the next opening shows m_waveScale.
    m_app.m_bWorkSetSent = 1;
    SendKoraMessage<WM_WAVE_SCALE>(m_hViewWnd, &m_app.m_waveScale);
}

qintptr CDialog_WorkSet::OnKoraMessage(unsigned msg, quintptr, qintptr)
{
    if (msg == WM_DISPLAY_RANGE_ACK)
        m_bAcked = 1;
    return 0;
}

void CDialog_WorkSet::OnTimer(int id)
{
    if (id != kAckTimer)
        return;
    Timers().Kill(kAckTimer);
    RestoreSendState(m_app);
    // m_bAcked is reset only on success, ready for the next apply.
    if (m_bAcked == 1) {
        m_bAcked = 0;
        m_app.ShowNotice(FixedNotice::My_SetSuccess);
    } else {
        m_app.ShowNotice(FixedNotice::My_SetFail);
    }
}

void CDialog_WorkSet::done(int result)
{
    // Killing the timer first keeps OnTimer from reporting after the window has closed.
    Timers().Kill(kAckTimer);
    if (m_onClosed)
        m_onClosed();
    ServiceDialog::done(result);
}
