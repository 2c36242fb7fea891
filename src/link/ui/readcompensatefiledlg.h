#pragma once
// Progress of the compensation-table read: 32 blocks move the bar over 0..200;
// the last one tells the frame the table is loaded; a period without a new
// block ends the read with a message.
#include "base/messages.h"

#include <QDialog>
#include <QTimer>

class CKoraApp;
class QProgressBar;

class ReadCompensateFileDlg : public QDialog, public KoraMessageTarget {
    Q_OBJECT
public:
    static constexpr int kStallMs = 2000;
    static constexpr int kLastBlock = 31;

    // WM_COMPENSATION_LOADED goes to `frame`.
    ReadCompensateFileDlg(CKoraApp& app, QObject* frame, QWidget* parent = nullptr);

    // WM_COMPENSATION_PROGRESS with the block index.
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;
    bool IsKoraTargetOpen() const override { return isVisible(); }
    void OnTimer();

    QProgressBar* m_progress = nullptr; // 1062
    QTimer m_timer;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    CKoraApp& m_app;
    QObject* m_frame;
    int m_nBlocks = 0;      // blocks since the read began
    int m_nBlocksSeen = 0;  // at the previous tick
};
