#pragma once
// The pump-pressure gauge pane: the pressure of every block without a decoded
// value, drawn by the gauge painter into its image and shown at every paint.
#include "base/ui/koraview.h"
#include "mainframe/ui/pumpdraw.h"

#include <memory>

class CpumpView : public KoraView {
    Q_OBJECT
public:
    Q_INVOKABLE explicit CpumpView(QWidget* parent = nullptr);

    // WM_DECODED_VALUE and WM_RESET_DISPLAYS.
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    std::unique_ptr<PumpDraw> m_painter;
    double m_dPressure = 0.0; // MPa, the pressure drawn

protected:
    void OnModelSet() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();
};
