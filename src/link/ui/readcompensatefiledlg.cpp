#include "link/ui/readcompensatefiledlg.h"
#include "base/controlid.h"
#include "kora/koraapp.h"

#include <QProgressBar>
#include <QVBoxLayout>

ReadCompensateFileDlg::ReadCompensateFileDlg(CKoraApp& app, QObject* frame, QWidget* parent)
    : QDialog(parent), m_app(app), m_frame(frame)
{
    setObjectName(QStringLiteral("ReadCompensateFileDlg"));
    setWindowTitle(m_app.m_nLanguage == 0 ? QStringLiteral("读取补偿文件") : QStringLiteral("Reading the compensation file"));
    m_progress = WithControlId(new QProgressBar, 1062);
    m_progress->setRange(0, 200);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_progress);
    setMinimumWidth(300);
    connect(&m_timer, &QTimer::timeout, this, &ReadCompensateFileDlg::OnTimer);
}

void ReadCompensateFileDlg::showEvent(QShowEvent* event)
{
    m_progress->setValue(0);
    m_nBlocks = m_nBlocksSeen = 0;
    m_timer.start(kStallMs);
    QDialog::showEvent(event);
}

void ReadCompensateFileDlg::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    QDialog::hideEvent(event);
}

qintptr ReadCompensateFileDlg::OnKoraMessage(unsigned msg, quintptr wParam, qintptr)
{
    if (msg != WM_COMPENSATION_PROGRESS)
        return 0;
    const int index = static_cast<int>(wParam);
    ++m_nBlocks;
    if (index == kLastBlock) {
        m_timer.stop();
        SendKoraMessage(m_frame, WM_COMPENSATION_LOADED);
        accept();
        return 0;
    }
    m_progress->setValue(index * 200 / 32);
    return 0;
}

void ReadCompensateFileDlg::OnTimer()
{
    if (m_nBlocks != m_nBlocksSeen) {
        m_nBlocksSeen = m_nBlocks;
        return;
    }
    m_timer.stop();
    reject();
    m_app.ShowMessage({QStringLiteral("通讯失败，请重新读取！"), QStringLiteral("Communication failed, please retreat!")});
}
