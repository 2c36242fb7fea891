#pragma once
// Pane (1,0) of the main window's gamma column: the depth track, 5 px a metre,
// scrolled vertically, with the API curve of the valid records of
// m_vecGammaData against measured depth. A new record does not scroll it.
#include "base/ui/koraview.h"
#include "gamma/gammaplot.h"
#include "gamma/ui/gammadraw.h"

class QScrollBar;

class CGAMMAScrollView : public KoraView
{
    Q_OBJECT
  public:
    Q_INVOKABLE explicit CGAMMAScrollView(QWidget* parent = nullptr);

    void OnInitialUpdate() override { OnUpdate(); }
    // WM_GAMMA_RECORD (the payload is not read) and WM_GAMMA_RANGE_CHANGED: repaints at once.
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    float TopDepth() const { return m_fTopDepth; }
    QScrollBar* VerticalBar() const { return m_bar; }
    // The image of the last drawing (for tests).
    const QImage& Picture() const { return m_draw.Image(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The scroll sizes from the client size and the last record's depth.
    void OnUpdate();
    void OnScroll(int position);
    QRect ClientRect() const;

    GammaDraw m_draw;
    QScrollBar* m_bar = nullptr;
    float m_fTopDepth = 0.0f; // m
};
