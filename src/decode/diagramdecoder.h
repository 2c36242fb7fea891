#pragma once
// The decoding half of the waveform view: every block of ten pressure samples
// (live sampling, pulse test, replay) is scaled to kPa, fed to the pulse
// detector and the frame decoder, and the result handed on: decoded values and
// stick-slip times to the panes of the window's top row as sent messages, to
// the value log, into the value corrections, and four status texts to the
// main frame. The waveform view owns one and forwards its messages; drawing
// stays with the view, which reads m_detector's windows after each block.
//
// Runs on the UI thread only (the link thread waits while a block is handled).
#include "decode/decodestep.h"
#include "decode/pulsedetector.h"
#include "decode/pwmdecode.h"
#include "base/messages.h"
#include "base/records.h"
#include "decode/decodemodel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <span>

class IDecodeStatusSink;

class DiagramDecoder
{
  public:
    // Columns of the top-row splitter that receive decoded values.
    enum PaneColumn {
        kPumpGaugeColumn = 0,
        kGammaColumn = 1,
        kDialColumn = 2,
        kDecodedPaneColumn = 3,
        kPaneColumns = 4,
    };
    static constexpr int kBlockSamples = 10;

    // The host and the sink must outlive the decoder; the sink may be null.
    explicit DiagramDecoder(IDecodeHost& host, IDecodeStatusSink* status = nullptr);

    void SetStatusSink(IDecodeStatusSink* status) { m_pStatus = status; }
    // A null or closed target receives nothing.
    void SetPaneTarget(int column, QPointer<QObject> target);
    QObject* PaneTarget(int column) const
    {
        return column >= 0 && column < kPaneColumns ? m_panes[static_cast<std::size_t>(column)].data() : nullptr;
    }

    // The view's initial update: the decoder's layouts from the application's settings.
    void LoadFrameLayouts();

    // WM_PULSE_TEST_SAMPLES: raw samples, scaled in place (sample / 5 * 1800).
    void OnPulseTestSamples(int blockNumber, std::span<float, kBlockSamples> samples);
    // WM_PRESSURE_SAMPLES: raw samples; recorded while recording, then scaled in place to kPa.
    void OnPressureSamples(int blockNumber, std::span<float, kBlockSamples> samples);
    // WM_REPLAY_SAMPLES: ten samples in volts from a wave file line; not written to.
    void OnReplaySamples(const float* volts, long line);
    // WM_WAVE_SCALE: limits and the detection level.
    void OnWaveScale(const WaveScale& scale);
    // WM_RESET_WAVE: empty windows, no synchronisation, the level from the threshold.
    void OnResetWave();
    // End of a replay and the replay slider: as OnResetWave, level kept.
    void ResetDisplay();
    // The view's first paint of the process: the scale back to -20..400 kPa and
    // the detection level to 181, whatever a scale message set before. A
    // headless run calls it once before the first block.
    void OnFirstPaint();

    // Latest kPa block handed to the panes (the replay's own block).
    const std::array<float, kBlockSamples>& ReplayBlock() const { return m_replayBlock; }
    // A wave line could not be written since recording started; reported once.
    bool WaveWriteFailed() const { return m_bWaveWriteFailed; }

    pwmDecode m_decoder;
    CPulseDetector m_detector;
    float m_fUpper = 400.0f;
    float m_fLower = -20.0f;
    float m_fThreshold = 181.0f;
    int m_nWaveLine = 0; // number of the last wave line written

  private:
    enum class Source { PulseTest, Sampling, Replay };

    // False when the settings' pulse width mode is none of 0, 1, 2 (the block is
    // then not decoded and the sync pane says so).
    bool PulseWidthValid() const;
    DecodeStepResult Decode(DetectorPath path, const float* samples);
    void HandOn(Source source, DecodeStepResult& step, float* samples);
    void ShowStatus(Source source, const DecodeStepResult& step, bool refused);
    void ShowNoSync(const QString& englishSync);
    template <unsigned Msg> void Send(int column, KoraWParamArg<Msg> wParam, KoraLParamArg<Msg> lParam = {});
    void RecordWaveLine(std::span<const float> rawSamples);
    // The value log (DeCode.dat); the replay writes nothing there.
    void LogValue(const DecodedParam& value);
    void LogStickSlip(float seconds);

    IDecodeHost& m_host;
    DecodeModel& m_app;
    IDecodeStatusSink* m_pStatus = nullptr;
    std::array<QPointer<QObject>, kPaneColumns> m_panes{};
    std::array<float, kBlockSamples> m_replayBlock{};
    bool m_bWaveWriteFailed = false;
    bool m_bPainted = false;
};
