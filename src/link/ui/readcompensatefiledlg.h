#pragma once
// Progress of the coefficient-file read (dialog 196), shown modally by the
// frame after it asked the link for the file: blocks 0..30 move the bar over
// 0..200, block 31 tells the frame the table is loaded and closes. A 2-second
// tick without a new block fails the read with a message; the dialog then
// stays open, and closable, until the engineer closes it. While the read runs
// it cannot be closed.
#include "base/messages.h"
#include "probe/probeservice.h"

#include <QDialog>
#include <QTimer>

class CKoraApp;
class QProgressBar;

class ReadCompensateFileDlg : public QDialog, public KoraMessageTarget {
    Q_OBJECT
public:
    static constexpr int kStallMs = 2000;

    // WM_COMPENSATION_LOADED goes to `frame`.
    ReadCompensateFileDlg(CKoraApp& app, QObject* frame, QWidget* parent = nullptr);

    // WM_COMPENSATION_PROGRESS with the block index.
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;
    bool IsKoraTargetOpen() const override { return isVisible(); }
    void OnTimer();
    bool CanClose() const { return m_bCloseEnabled; }

    QProgressBar* m_progress = nullptr; // 1062
    QTimer m_timer;                     // timer 0

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    CKoraApp& m_app;
    QObject* m_frame;
    CompensationProgress m_read;
    bool m_bCloseEnabled = true;
};
