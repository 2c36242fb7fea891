#pragma once
// Stand-in for the waveform view: it draws no waveform yet, but it owns the
// decode driver and hands it the five block messages, so decoded values reach
// the top-row panes and the status texts reach the frame.
#include "decode/diagramdecoder.h"
#include "mainframe/ui/standinview.h"

class CDiagram : public StandInView
{
    Q_OBJECT
  public:
    // The host and the status sink must outlive the view; the sink may be null.
    CDiagram(IDecodeHost& host, IDecodeStatusSink* status, QWidget* parent = nullptr);

    // WM_PULSE_TEST_SAMPLES, WM_PRESSURE_SAMPLES, WM_REPLAY_SAMPLES,
    // WM_WAVE_SCALE and WM_RESET_WAVE go to the decode driver.
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;
    // The decoder's layouts from the application's settings.
    void OnInitialUpdate() override;

    DiagramDecoder m_decoder;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
