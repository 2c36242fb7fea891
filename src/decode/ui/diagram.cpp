#include "decode/ui/diagram.h"

#include "decode/decodemodel.h"
#include "link/replyrecords.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Pulse width in samples by the settings' PulseWidth (0 for none of 0, 1, 2).
int PulseWidthSamples(const DecodeModel& app)
{
    switch (app.m_decodeSettings.PulseWidth) {
    case 0: return 10;
    case 1: return 15;
    case 2: return 20;
    default: return 0;
    }
}

} // namespace

CDiagram::CDiagram(IDecodeHost& host, IDecodeStatusSink* status, QWidget* parent)
    : KoraView(parent), m_decoder(host, status), m_host(host)
{
    setObjectName(QStringLiteral("CDiagram"));
    m_panel.SetGridColor(QColor(192, 192, 192));
    m_panel.SetBackColor(QColor(72, 36, 0));
    m_panel.SetTrace1Color(QColor(255, 255, 0));
    m_panel.SetTrace2Color(QColor(255, 255, 0));
    m_panel.SetYAxisColor(QColor(192, 192, 192));
    m_panel.SetXAxisColor(QColor(192, 192, 192));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CDiagram::OnInitialUpdate()
{
    m_decoder.LoadFrameLayouts();
    m_panel.SetThresholdColor(QColor(0, 255, 0));
}

PanelRect CDiagram::PlotOf(const QRect& client)
{
    return {client.left() + 45, client.top() + 2, client.left() + client.width() - 16,
            client.top() + client.height() - 16};
}

void CDiagram::Layout()
{
    const QRect client = rect();
    m_panel.Create({0, 0, client.width(), client.height()}, PlotOf(client));
    m_decoder.OnFirstPaint();
    const int w = m_panel.m_rcPlot.Width();
    m_panel.SetYRange(m_decoder.m_fLower, m_decoder.m_fUpper, QStringLiteral(" "), 4);
    m_panel.SetXRange(0, w / 10, QString(), w / 20);
}

void CDiagram::DrawBlock()
{
    // The chart is rendered when the window paints, so that blocks coming
    // faster than paints cost one render. A view never painted has no chart
    // yet: its first paint lays out and draws the whole window.
    if (!m_panel.Image().isNull())
        m_bBlockDrawn = true;
    update();
}

qintptr CDiagram::OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam)
{
    switch (msg) {
    case WM_PULSE_TEST_SAMPLES:
    case WM_PRESSURE_SAMPLES: {
        // Both carry a PressureBlock; the driver scales its own copy.
        const PressureBlock* block = KoraWParam<WM_PRESSURE_SAMPLES>(wParam);
        if (block == nullptr)
            return 0;
        std::array<float, DiagramDecoder::kBlockSamples> samples{};
        std::copy_n(block->Samples.begin(), samples.size(), samples.begin());
        // A window never painted (headless, or hidden) still starts from the first paint's scale.
        m_decoder.OnFirstPaint();
        if (msg == WM_PULSE_TEST_SAMPLES) {
            m_decoder.OnPulseTestSamples(block->BlockNumber, samples);
            m_panel.SetYRange(m_decoder.m_fLower, m_decoder.m_fUpper, QStringLiteral(" "), 4);
            m_panel.SetThreshold(m_decoder.m_fThreshold);
            m_shown = Shown::PulseTest;
        } else {
            m_decoder.OnPressureSamples(block->BlockNumber, samples);
            m_shown = Shown::Sampling;
        }
        SetShownData();
        DrawBlock();
        return 0;
    }
    case WM_REPLAY_SAMPLES: {
        const float* volts = KoraWParam<WM_REPLAY_SAMPLES>(wParam);
        if (volts == nullptr)
            return 0;
        m_decoder.OnFirstPaint();
        m_decoder.OnReplaySamples(volts, static_cast<long>(lParam));
        m_shown = Shown::Replay;
        SetShownData();
        DrawBlock();
        return 0;
    }
    case WM_WAVE_SCALE:
        if (const WaveScale* scale = KoraWParam<WM_WAVE_SCALE>(wParam))
            OnWaveScale(*scale);
        return 0;
    case WM_RESET_WAVE:
        OnResetWave();
        return 0;
    default:
        return 0;
    }
}

void CDiagram::OnWaveScale(const WaveScale& scale)
{
    m_decoder.OnWaveScale(scale);
    m_panel.SetYRange(m_decoder.m_fLower, m_decoder.m_fUpper, QStringLiteral(" "), 4);
    m_panel.SetThreshold(m_decoder.m_fThreshold);
    DrawBlock();
}

void CDiagram::SetShownData()
{
    CPulseDetector& d = m_decoder.m_detector;
    switch (m_shown) {
    case Shown::PulseTest:
        m_panel.SetData(d.m_window.data(), d.m_shape.data(), CPulseDetector::kWindowSize);
        break;
    case Shown::Sampling:
        m_panel.SetData(d.m_shape.data(), nullptr, CPulseDetector::kWindowSize - PulseWidthSamples(m_host.DecodeState()));
        break;
    case Shown::Replay:
        m_panel.SetData(d.m_shape.data(), nullptr, 4081);
        break;
    case Shown::Nothing:
        m_panel.SetData(d.m_shape.data(), d.m_window.data(), 4081);
        break;
    }
}

void CDiagram::OnResetWave()
{
    m_decoder.OnResetWave();
    m_shown = Shown::Nothing;
    m_bBlockDrawn = false;
    update();
}

void CDiagram::ResetDisplay()
{
    m_decoder.ResetDisplay();
}

void CDiagram::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool sized = m_panel.Image().size() == size();
    if (!m_bBlockDrawn || !sized) {
        // A repaint of its own: the chart laid out anew for the client and the whole window shown.
        Layout();
        // What was drawn stays drawn until the next block or a reset.
        m_panel.SetThreshold(m_shown == Shown::PulseTest ? m_decoder.m_fThreshold
                                                         : static_cast<float>(m_decoder.m_detector.m_dLevel));
        SetShownData();
    }
    m_bBlockDrawn = false;
    m_panel.Draw(p);
}
