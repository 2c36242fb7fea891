/*
 * Routes the framework's sample, scale and reset messages into the owned DiagramDecoder and asks
 * for a repaint after each one it handles. Actual painting is left to the base view. The decoder
 * hears of a first paint on every paint and before each sample block. It reads its frame layouts
 * once the view's initial update has run.
 */
#include "mainframe/ui/diagram.h"

#include "link/replyrecords.h"

#include <algorithm>

CDiagram::CDiagram(IDecodeHost& host, IDecodeStatusSink* status, QWidget* parent)
    : StandInView(parent), m_decoder(host, status)
{
}

qintptr CDiagram::OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam)
{
    // The base handler always runs first; its result is discarded, and this handler always returns
    // 0.
    StandInView::OnKoraMessage(msg, wParam, lParam);
    switch (msg) {
    case WM_PULSE_TEST_SAMPLES:
    case WM_PRESSURE_SAMPLES: {
        // Both carry a PressureBlock; the driver scales its own copy.
        const PressureBlock* block = KoraWParam<WM_PRESSURE_SAMPLES>(wParam);
        if (block == nullptr)
            return 0;
        // Exactly kBlockSamples values are copied, so the block's array must hold at least that
        // many.
        std::array<float, DiagramDecoder::kBlockSamples> samples{};
        std::copy_n(block->Samples.begin(), samples.size(), samples.begin());
        // A window never painted (headless, or hidden) still starts from the first paint's scale.
        m_decoder.OnFirstPaint();
        // Both sample messages share the copy; only the driver entry point differs.
        if (msg == WM_PULSE_TEST_SAMPLES)
            m_decoder.OnPulseTestSamples(block->BlockNumber, samples);
        else
            m_decoder.OnPressureSamples(block->BlockNumber, samples);
        break;
    }
    case WM_REPLAY_SAMPLES: {
        const float* volts = KoraWParam<WM_REPLAY_SAMPLES>(wParam);
        if (volts == nullptr)
            return 0;
        m_decoder.OnFirstPaint();
        // lParam carries the number of replay values behind the pointer.
        m_decoder.OnReplaySamples(volts, static_cast<long>(lParam));
        break;
    }
    case WM_WAVE_SCALE:
        if (const WaveScale* scale = KoraWParam<WM_WAVE_SCALE>(wParam))
            m_decoder.OnWaveScale(*scale);
        break;
    case WM_RESET_WAVE:
        m_decoder.OnResetWave();
        break;
    // Unhandled messages return before update(), so they cause no repaint.
    default:
        return 0;
    }
    update();
    return 0;
}

void CDiagram::OnInitialUpdate()
{
    StandInView::OnInitialUpdate();
    m_decoder.LoadFrameLayouts();
}

void CDiagram::paintEvent(QPaintEvent* event)
{
    m_decoder.OnFirstPaint();
    StandInView::paintEvent(event);
}
