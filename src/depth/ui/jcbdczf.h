#pragma once
// The drawworks calibration by tape (dialog 230): polling the depth unit's
// encoder count (timer 1, every second), Sample puts the count into the last
// grid row with its counts per metre to the row before, and the counter reset
// and count reversal wait 3 s for their answers (timers 2 and 3), polling
// again afterwards either way. Nothing is stored: Load, Save, Clear, Apply and
// the second reversal button do nothing, and Enter does nothing.
#include "depth/ui/calibrationdialog.h"

class CMy_Grid1;
class QImage;

class CJCBDCZF : public CalibrationDialog {
    Q_OBJECT
public:
    static constexpr int kPollTimer = 1;
    static constexpr int kPollMs = 1000;
    static constexpr int kResetTimer = 2;
    static constexpr int kReverseTimer = 3;
    static constexpr int kAnswerMs = 3000;
    static constexpr int kGrid = 1192;
    static constexpr int kCount = 1200;
    static constexpr int kPicture = 1224;

    explicit CJCBDCZF(CKoraApp& app, QWidget* parent = nullptr);

    // Frame, axes and grid over the whole image.
    static void DrawChart(QImage& image);

    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    void OnInitDialog();
    void OnStart();   // 1066
    void OnStop();    // 1067
    void OnSample();  // 1068
    void OnReset();   // 1064
    void OnReverse(); // 1063
    void OnClose();   // 2 and the close box

    CMy_Grid1* Grid() const { return m_grid; }

protected:
    void OnTimer(int id) override;
    void reject() override { OnClose(); }
    void accept() override {}
    void OnEnter() override {}

private:
    // An answer or a time-out of a request: its timer ends, polling runs again.
    void EndRequest(int timer, const BilingualText& message);

    CMy_Grid1* m_grid = nullptr;
};
