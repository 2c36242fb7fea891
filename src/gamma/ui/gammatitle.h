#pragma once
// Pane (0,0) of the main window's gamma column: the band above the gamma curve
// with the depth heading, the scale 1:500 and the x-axis range.
#include "base/ui/koraview.h"
#include "gamma/ui/gammadraw.h"

class GammaTitle : public KoraView
{
    Q_OBJECT
  public:
    Q_INVOKABLE explicit GammaTitle(QWidget* parent = nullptr);

    // WM_GAMMA_RANGE_CHANGED: repaints at once.
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    // The image of the last drawing (for tests).
    const QImage& Picture() const { return m_draw.Image(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    GammaDraw m_draw;
};
