#pragma once
// Dialog 221 "Gamma设置": the gamma scale settings, the PC clock each second,
// the probe's clock set or read again and again, and the probe's recording
// timing and sampling interval written and read. OK saves the gamma section
// of the job file; answers for a closed dialog go nowhere.
#include "base/clock.h"
#include "probe/ui/servicedialog.h"

class QLineEdit;

class CGammaSetup : public ServiceDialog {
    Q_OBJECT
public:
    static constexpr int kClockTimer = 1;
    static constexpr int kClockPeriodMs = 1000;

    explicit CGammaSetup(CKoraApp& app, QWidget* parent = nullptr);
    // The PC clock it shows and sends (tests fix it); must outlive the dialog.
    void SetClock(const IClock* clock) { m_clock = clock ? clock : &m_systemClock; }

    void accept() override;
    void OnCheckTable();          // 1180
    void OnSetClock();            // 1063
    void OnReadClock();           // 1064
    void OnWriteTiming();         // 1065
    void OnReadTiming();          // 1066
    void OnWriteSampleInterval(); // 1067
    void OnReadSampleInterval();  // 1070
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    int m_bClockReading = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void OnTimer(int id) override;

private:
    void StopClockRead();
    void EnableLinkButtons(bool enable);

    SystemClock m_systemClock;
    const IClock* m_clock = &m_systemClock;
    QLineEdit* m_base = nullptr;           // 1128
    QLineEdit* m_scaleDiv = nullptr;       // 1129
    QLineEdit* m_sensorOffset = nullptr;   // 1130
    QLineEdit* m_delay = nullptr;          // 1131
    QLineEdit* m_store = nullptr;          // 1132
    QLineEdit* m_sampleInterval = nullptr; // 1133
    QLabel* m_pcDate = nullptr;            // 1184
    QLabel* m_pcTime = nullptr;            // 1185
    QLabel* m_probeDate = nullptr;         // 1186
    QLabel* m_probeTime = nullptr;         // 1187
    QPushButton* m_linkButtons[4] = {};    // 1065, 1066, 1067, 1070
};
