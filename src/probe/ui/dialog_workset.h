#pragma once
// Work settings (dialog 179), modeless beside the main window: the waveform's
// pressure range and the pulse detector's threshold, applied to the waveform
// view and passed on to the driller's display, whose acknowledgement is
// awaited m_nAckWaitMs. 应用 keeps the window open; closing it destroys it.
#include "probe/ui/servicedialog.h"

#include <QPointer>
#include <functional>

class QCheckBox;
class QLineEdit;

class CDialog_WorkSet : public ServiceDialog {
    Q_OBJECT
public:
    static constexpr int kAckTimer = 0;

    explicit CDialog_WorkSet(CKoraApp& app, QWidget* parent = nullptr);
    // The window that gets WM_WAVE_SCALE; set before the dialog shows.
    void SetViewWnd(QObject* view) { m_hViewWnd = view; }
    // Runs when the window closes, before it is destroyed.
    void SetOnClosed(std::function<void()> onClosed) { m_onClosed = std::move(onClosed); }

    void OnApply(); // button 1, also Enter
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    int m_bAcked = 0;
    QLineEdit* m_editUpper = nullptr;     // 1128
    QLineEdit* m_editLower = nullptr;     // 1129
    QLineEdit* m_editThreshold = nullptr; // 1130
    QCheckBox* m_auto = nullptr;          // 1131

protected:
    void done(int result) override;
    void OnTimer(int id) override;

private:
    QPointer<QObject> m_hViewWnd;
    std::function<void()> m_onClosed;
};
