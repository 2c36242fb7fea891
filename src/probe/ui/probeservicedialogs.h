#pragma once
// The probe's modal service dialogs of the main frame: its clock, the flow
// switch test and its information. Each asks the probe through the link with
// itself as the reply window.
#include "base/clock.h"
#include "probe/probeservice.h"
#include "probe/ui/servicedialog.h"

#include <memory>

class ITonePlayer;
class QCheckBox;

// Dialog 178: the PC clock every 100 ms, the probe's clock read once or
// continuously, and the probe's clock set to the PC's.
class CDialog_TimeJY : public ServiceDialog {
    Q_OBJECT
public:
    static constexpr int kClockTimer = 1;
    static constexpr int kClockPeriodMs = 100;

    explicit CDialog_TimeJY(CKoraApp& app, QWidget* parent = nullptr);
    // The PC clock it shows and sends (tests fix it); must outlive the dialog.
    void SetClock(const IClock* clock) { m_clock = clock ? clock : &m_systemClock; }

    void OnReadToggle();  // 1128
    void OnSetClock();    // 1127
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    int m_bReading = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void OnTimer(int id) override;

private:
    SystemClock m_systemClock;
    const IClock* m_clock = &m_systemClock;
    QLabel* m_pcDate = nullptr;    // 1121
    QLabel* m_pcTime = nullptr;    // 1122
    QLabel* m_probeDate = nullptr; // 1123
    QLabel* m_probeTime = nullptr; // 1124
    QCheckBox* m_recordStart = nullptr; // 1125, hidden
    QPushButton* m_read = nullptr;      // 1128
};

// Dialog 181: the probe's flow switch asked again and again; a stopwatch of
// how long it has been in its state, and a tone each second that tells the
// state without looking.
class CDialog_LiuLiangTest : public ServiceDialog {
    Q_OBJECT
public:
    static constexpr int kStopwatchTimer = 0;
    static constexpr int kSecondMs = 1000;

    explicit CDialog_LiuLiangTest(CKoraApp& app, QWidget* parent = nullptr);
    ~CDialog_LiuLiangTest() override;
    // Tests hand in a recording player; must outlive the dialog. Null: the sound card.
    void SetTonePlayer(ITonePlayer* player) { m_tones = player; }

    void RestartStopwatch(); // 清零, Escape and every change of state
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    int m_bSwitchOn = 0;
    Stopwatch m_stopwatch;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void OnTimer(int id) override;

private:
    ITonePlayer& Tones();

    QLabel* m_state = nullptr;     // 1084
    QLabel* m_watch = nullptr;     // 1085
    QCheckBox* m_autoZero = nullptr; // 1145
    ITonePlayer* m_tones = nullptr;
    std::unique_ptr<ITonePlayer> m_ownTones;
};

// Dialog 195: the probe's number and calibration date, then its working time.
class DisplayTginfo : public ServiceDialog {
    Q_OBJECT
public:
    explicit DisplayTginfo(CKoraApp& app, QWidget* parent = nullptr);

    void OnRead(); // 读取, also Enter
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_calibDate = nullptr;   // 1169
    QLabel* m_number = nullptr;      // 1170
    QLabel* m_workingTime = nullptr; // 1171
};
