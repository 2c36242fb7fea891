#pragma once
// A pane whose real view is not built yet: it draws its class name on the
// live-display background and takes every program message without acting.
#include "base/ui/koraview.h"

class StandInView : public KoraView
{
    Q_OBJECT
  public:
    explicit StandInView(QWidget* parent = nullptr);

    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;
    void OnInitialUpdate() override { ++m_nInitialUpdates; }

    int m_nMessages = 0; // program messages received
    unsigned m_nLastMessage = 0;
    int m_nInitialUpdates = 0;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
