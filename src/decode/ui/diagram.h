#pragma once
// The waveform view, the lower pane of the main window: it owns the decode
// driver, hands it every block of pressure samples, and shows the detector's
// window on its strip chart. Each block is drawn into the chart's image and
// one repaint is asked for; painting happens only in the paint event.
#include "base/ui/koraview.h"
#include "decode/diagramdecoder.h"
#include "decode/ui/wavepanel.h"

class CDiagram : public KoraView {
    Q_OBJECT
public:
    // The host and the status sink must outlive the view; the sink may be null.
    CDiagram(IDecodeHost& host, IDecodeStatusSink* status, QWidget* parent = nullptr);

    // WM_PULSE_TEST_SAMPLES, WM_PRESSURE_SAMPLES, WM_REPLAY_SAMPLES,
    // WM_WAVE_SCALE and WM_RESET_WAVE.
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;
    // The decoder's layouts from the application's settings; the threshold line's colour.
    void OnInitialUpdate() override;
    void OnWaveScale(const WaveScale& scale);
    void OnResetWave();
    // End of a replay and the replay slider: as OnResetWave, level kept, no repaint.
    void ResetDisplay();

    // Plot = client less 45 left, 2 top, 16 right, 16 bottom.
    static PanelRect PlotOf(const QRect& client);

    DiagramDecoder m_decoder;
    CWavePanel m_panel;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Layout();
    void DrawBlock();

    IDecodeHost& m_host;
    bool m_bBlockDrawn = false; // the chart's image holds a block not shown yet
    // What the last block put on the chart, so that a repaint of its own shows the same
    // traces (the pulse test's window, not the shape it leaves with gaps).
    enum class Shown { Nothing, PulseTest, Sampling, Replay };
    Shown m_shown = Shown::Nothing;
    void SetShownData();
};
