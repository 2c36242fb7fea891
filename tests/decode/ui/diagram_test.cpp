// The waveform view: blocks to the panes through its driver, its chart drawn
// at each block, the first paint's scale, and the status texts of its resets.
#include "../driver_fixture.h"
#include "decode/ui/diagram.h"
#include "link/replyrecords.h"
#include "sim/signalgenerator.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

using namespace driverfixture;

namespace {

const QColor kThresholdColour(0, 255, 0);

class DiagramView : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app.InitSequenceTables();
        m_app.InitDecodeSettings();
        m_app.m_nLanguage = 1;
        m_view.resize(900, 300);
        m_view.OnInitialUpdate();
        for (int c = 0; c < DiagramDecoder::kPaneColumns; ++c)
            m_view.m_decoder.SetPaneTarget(c, &m_panes[static_cast<std::size_t>(c)]);
    }
    // The row of a threshold on the chart as it is drawn now.
    int ThresholdRow(float threshold, float lower, float upper) const
    {
        const PanelRect plot = CDiagram::PlotOf(m_view.rect());
        return plot.bottom - static_cast<int>(std::trunc(plot.Height() * (threshold - lower) / (upper - lower) + 0.5));
    }
    bool ThresholdAt(const QImage& img, int row) const
    {
        const PanelRect plot = CDiagram::PlotOf(m_view.rect());
        int n = 0;
        for (int x = plot.left; x < plot.right; ++x)
            n += img.pixelColor(x, row) == kThresholdColour;
        return n > plot.Width() * 9 / 10;
    }
    void Replay(const std::vector<float>& kPa, long firstLine)
    {
        for (std::size_t i = 0; i + 10 <= kPa.size(); i += 10) {
            float volts[10];
            for (int k = 0; k < 10; ++k)
                volts[k] = kPa[i + static_cast<std::size_t>(k)] / 8000.0f;
            SendKoraMessage<WM_REPLAY_SAMPLES>(&m_view, volts, firstLine + static_cast<long>(i / 10));
        }
    }

    CKoraApp m_app;
    RecordingStatus m_status;
    CDiagram m_view{m_app, &m_status};
    std::vector<Sent> m_log;
    std::array<RecordingPane, 4> m_panes{RecordingPane{0, m_log, m_app}, RecordingPane{1, m_log, m_app},
                                         RecordingPane{2, m_log, m_app}, RecordingPane{3, m_log, m_app, true}};
};

TEST_F(DiagramView, FirstPaintResetsTheScaleAndTheLevelThenAScaleMessageMovesTheLine)
{
    const WaveScale early{500.0f, -50.0f, 300.0f};
    SendKoraMessage<WM_WAVE_SCALE>(&m_view, &early);
    QImage first = m_view.grab().toImage();
    EXPECT_EQ(m_view.m_decoder.m_fUpper, 400.0f);
    EXPECT_EQ(m_view.m_decoder.m_fLower, -20.0f);
    EXPECT_EQ(m_view.m_decoder.m_detector.m_dLevel, 181.0);
    EXPECT_TRUE(ThresholdAt(first, ThresholdRow(181, -20, 400)));

    const WaveScale file{600.0f, 0.0f, 300.0f};
    SendKoraMessage<WM_WAVE_SCALE>(&m_view, &file);
    Replay(std::vector<float>(10, 100.0f), 0);
    const QImage during = m_view.grab().toImage();
    EXPECT_TRUE(ThresholdAt(during, ThresholdRow(300, 0, 600)));
    EXPECT_FALSE(ThresholdAt(during, ThresholdRow(181, -20, 400)));
}

TEST_F(DiagramView, ReplayedFramesReachThePanesInOrderAndShowAsATrace)
{
    m_view.grab(); // the first paint
    SignalOptions o;
    SignalGenerator gen(o, m_app.m_decodeSettings, DefaultSequenceTables());
    const std::vector<DecodedParam> expected = QueueFrames(gen, {6});
    std::vector<float> kPa(static_cast<std::size_t>(gen.QueuedEnd() + 4000));
    gen.Generate(kPa.data(), static_cast<int>(kPa.size()));
    Replay(kPa, 0);

    ASSERT_EQ(m_panes[3].m_values.size(), expected.size());
    // A block with a value: the gauge and the dial with the samples, then the pane without.
    for (std::size_t i = 0; i + 2 < m_log.size(); ++i) {
        if (m_log[i + 2].column != 3)
            continue;
        EXPECT_EQ(m_log[i].column, 0);
        EXPECT_TRUE(m_log[i].withSamples);
        EXPECT_EQ(m_log[i + 1].column, 2);
        EXPECT_TRUE(m_log[i + 1].withSamples);
        EXPECT_FALSE(m_log[i + 2].withSamples);
    }
    // The chart shows the detector's shape as a trace across the plot.
    const QImage img = m_view.grab().toImage();
    const PanelRect plot = CDiagram::PlotOf(m_view.rect());
    int trace = 0;
    for (int y = plot.top; y < plot.bottom; ++y)
        for (int x = plot.left + 1; x < plot.right; ++x)
            trace += img.pixelColor(x, y) == QColor(255, 255, 0);
    EXPECT_GT(trace, plot.Width() / 2);
}

// The pulse test's chart shows the pressure window; a repaint of the view's own
// (not right after a block: an uncovered window, a grab) shows the same until
// the next block or a reset.
TEST_F(DiagramView, APulseTestChartStaysDrawnOnRepaint)
{
    m_view.grab(); // the first paint
    PressureBlock block;
    block.Samples.fill(0.25); // 90 kPa on the chart
    for (int i = 0; i < 500; ++i) {
        block.BlockNumber = i;
        SendKoraMessage<WM_PULSE_TEST_SAMPLES>(&m_view, &block);
    }
    const PanelRect plot = CDiagram::PlotOf(m_view.rect());
    const auto traced = [&](const QImage& img) {
        int n = 0;
        for (int y = plot.top; y < plot.bottom; ++y)
            for (int x = plot.left + 1; x < plot.right; ++x)
                n += img.pixelColor(x, y) == QColor(255, 255, 0);
        return n;
    };
    EXPECT_GT(traced(m_view.grab().toImage()), plot.Width() / 2) << "right after the block";
    EXPECT_GT(traced(m_view.grab().toImage()), plot.Width() / 2) << "a repaint of its own";
    m_view.OnResetWave();
    EXPECT_LT(traced(m_view.grab().toImage()), plot.Width() / 10) << "a reset empties the chart";
}

TEST_F(DiagramView, ResetsWriteTheStatusPanes)
{
    m_view.OnResetWave();
    EXPECT_EQ(m_status.m_sync.last(), QStringLiteral("Non synchronous"));
    EXPECT_EQ(m_status.m_sequence.last(), QStringLiteral("Serial：None"));
    EXPECT_EQ(m_status.m_count.last(), QStringLiteral("-1"));
    EXPECT_EQ(m_status.m_decode.last(), QStringLiteral("Pulse decode：None"));
    m_view.ResetDisplay();
    EXPECT_EQ(m_status.m_sync.last(), QStringLiteral("non synchronous"));
}

// Degenerate sizes: a view too small for a plot draws without trouble.
TEST_F(DiagramView, TinyViewsPaint)
{
    for (const QSize size : {QSize(10, 10), QSize(60, 18), QSize(1, 300)}) {
        m_view.resize(size);
        Replay(std::vector<float>(10, 100.0f), 0);
        EXPECT_FALSE(m_view.grab().isNull());
    }
}

} // namespace
