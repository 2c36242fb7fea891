/*
 * Shows the progress of a compensation-parameter read and keeps the dialog from closing until the
 * read ends. Each progress message passes its block index to the CompensationProgress state, which
 * returns a bar position, or a negative value once the read is complete. A repeating timer asks
 * the same state whether the read has stalled. Both endings set m_bCloseEnabled, which closeEvent
 * and reject check.
 */
#include "link/ui/readcompensatefiledlg.h"
#include "base/controlid.h"
#include "kora/koraapp.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

ReadCompensateFileDlg::ReadCompensateFileDlg(CKoraApp& app, QObject* frame, QWidget* parent)
    : QDialog(parent), m_app(app), m_frame(frame)
{
    setObjectName(QStringLiteral("ReadCompensateFileDlg"));
    const bool zh = m_app.m_nLanguage == 0;
    setWindowTitle(zh ? QStringLiteral("读取补偿参数") : QStringLiteral("Read compensation parameters"));
    m_progress = WithControlId(new QProgressBar, 1062);
    m_progress->setRange(0, CompensationProgress::kRange);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(zh ? QStringLiteral("正在读取补偿参数……") : QStringLiteral("Reading compensation parameters……")));
    layout->addWidget(m_progress);
    setMinimumWidth(300);
    m_timer.setTimerType(Qt::PreciseTimer); // the stall limit counts milliseconds
    connect(&m_timer, &QTimer::timeout, this, &ReadCompensateFileDlg::OnTimer);
}

void ReadCompensateFileDlg::showEvent(QShowEvent* event)
{
    // Every showing starts a fresh read: the bar goes to zero, closing is locked, the state
    // restarts and the stall timer runs.
    m_progress->setValue(0);
    m_bCloseEnabled = false;
    m_read.Start();
    m_timer.start(kStallMs);
    QDialog::showEvent(event);
}

void ReadCompensateFileDlg::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    QDialog::hideEvent(event);
}

void ReadCompensateFileDlg::closeEvent(QCloseEvent* event)
{
    if (!m_bCloseEnabled) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ReadCompensateFileDlg::reject()
{
    // While the read runs, Escape and any other reject do nothing.
    if (m_bCloseEnabled)
        QDialog::reject();
}

qintptr ReadCompensateFileDlg::OnKoraMessage(unsigned msg, quintptr wParam, qintptr)
{
    if (msg != WM_COMPENSATION_PROGRESS)
        return 0;
    const int position = m_read.OnBlock(static_cast<int>(wParam));
    // A negative value means the last block came: the stall timer stops, the frame is told, and
    // the dialog unlocks and closes.
    if (position < 0) {
        m_timer.stop();
        SendKoraMessage(m_frame, WM_COMPENSATION_LOADED);
        m_bCloseEnabled = true;
        QDialog::reject();
        return 0;
    }
    m_progress->setValue(position);
    return 0;
}

void ReadCompensateFileDlg::OnTimer()
{
    // OnTick returning false changes nothing. On a stall the timer stops so the message shows
    // once, and the dialog stays open but can now be closed.
    if (!m_read.OnTick())
        return;
    m_timer.stop();
    m_app.ShowMessage({QStringLiteral("通讯失败，请重新读取！"), QStringLiteral("Communication failed, please retreat!")});
    m_bCloseEnabled = true;
}
