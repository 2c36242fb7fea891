/*
 * Scales each block from live sampling, replay or the pulse test to kPa, runs it through the
 * shared decode step and passes the result on. Decode copies the application's stick-slip and
 * pulse-error flags into the detector and decoder before the step, and copies the armed flag and
 * the error mark back afterwards. HandOn sends values to the pane targets by column and logs only
 * live sampling. ShowStatus writes the status panes in the chosen language. An invalid pulse width
 * skips decoding, but the empty result is still handed on and the refusal is shown.
 */
#include "decode/diagramdecoder.h"

#include "decode/decodemath.h"
#include "decode/decodestatussink.h"
#include "base/deviceframe.h"
#include "base/messages.h"

namespace
{

const BilingualText kWaveWriteFailed{QStringLiteral("波形文件写入失败，记录不完整!"),
                                     QStringLiteral("Can not write the wave file, the recording is incomplete!")};

} // namespace

DiagramDecoder::DiagramDecoder(IDecodeHost& host, IDecodeStatusSink* status)
    : m_host(host), m_app(host.DecodeState()), m_pStatus(status)
{
    // Loaded at construction so the decoder has layouts before the first frame-id pulse reloads
    // them.
    LoadFrameLayouts();
}

void DiagramDecoder::SetPaneTarget(int column, QPointer<QObject> target)
{
    // A column out of range is ignored, so m_panes is written only within its bounds.
    if (column >= 0 && column < kPaneColumns)
        m_panes[static_cast<std::size_t>(column)] = std::move(target);
}

void DiagramDecoder::LoadFrameLayouts()
{
    m_decoder.LoadFrameLayouts(m_app.m_decodeSettings, m_app.m_seqTables);
}

bool DiagramDecoder::PulseWidthValid() const
{
    return PulseWidthSamples(m_app.m_decodeSettings.PulseWidth) > 0;
}

DecodeStepResult DiagramDecoder::Decode(DetectorPath path, const float* samples)
{
    // The application's flags are the shared state of the original chain: the
    // mode flags come in, the armed flag and the pulse-error mark go back out,
    // so that the decoded-data pane's consumption of the mark holds here too.
    m_detector.m_bStickSlipDecode = m_app.m_bStickSlipDecode;
    m_detector.m_bStickSlipArmed = m_app.m_bStickSlipArmed;
    m_decoder.m_bPulseError = m_app.m_bPulseError;
    DecodeStepResult step = RunDecodeStep(m_detector, m_decoder, m_app.m_decodeSettings, m_app.m_seqTables, path,
                                          samples, kBlockSamples);
    m_app.m_bPulseError = m_decoder.m_bPulseError;
    m_app.m_bStickSlipArmed = m_detector.m_bStickSlipArmed;
    return step;
}

void DiagramDecoder::OnPulseTestSamples(int /*blockNumber*/, std::span<float, kBlockSamples> samples)
{
    // Scales by 1800/5: a reading of 2.5 becomes 900.
    for (float& s : samples)
        s = s / 5 * 1800;
    const bool valid = PulseWidthValid();
    DecodeStepResult step;
    if (valid)
        step = Decode(DetectorPath::FixedThreshold, samples.data());
    // Sets the detector's level back to the view's threshold after every block, whether or not
    // decoding ran.
    m_detector.m_dLevel = m_fThreshold;
    HandOn(Source::PulseTest, step, samples.data());
    ShowStatus(Source::PulseTest, step, !valid);
}

void DiagramDecoder::OnPressureSamples(int /*blockNumber*/, std::span<float, kBlockSamples> samples)
{
    if (m_app.m_bWaveRecording == 1) {
        RecordWaveLine(samples);
    } else {
        m_nWaveLine = 0;
        m_bWaveWriteFailed = false;
    }
    for (float& s : samples)
        s = static_cast<float>(RawToScaled(s) / 5 * 40000);
    const bool valid = PulseWidthValid();
    DecodeStepResult step;
    if (valid) {
        step = Decode(DetectorPath::AdaptiveThreshold, samples.data());
        // The newest ten samples of the shape that are no longer changed by later blocks.
        const int from = 4050 - PulseWidthSamples(m_app.m_decodeSettings.PulseWidth);
        for (std::size_t k = 0; k < m_app.m_fDisplaySamples.size(); ++k)
            m_app.m_fDisplaySamples[k] = m_detector.m_shape[static_cast<std::size_t>(from) + k];
    }
    HandOn(Source::Sampling, step, samples.data());
    ShowStatus(Source::Sampling, step, !valid);
}

void DiagramDecoder::OnReplaySamples(const float* volts, long /*line*/)
{
    // Replay samples need no RawToScaled step and are never recorded; 2.5 becomes 20000.
    for (std::size_t i = 0; i < m_replayBlock.size(); ++i)
        m_replayBlock[i] = volts[i] / 5 * 40000;
    const bool valid = PulseWidthValid();
    DecodeStepResult step;
    if (valid)
        step = Decode(DetectorPath::AdaptiveThreshold, m_replayBlock.data());
    HandOn(Source::Replay, step, m_replayBlock.data());
    ShowStatus(Source::Replay, step, !valid);
}

void DiagramDecoder::HandOn(Source source, DecodeStepResult& step, float* samples)
{
    DecodedParam& v = step.Value;
    const bool stickSlip = m_app.m_bStickSlipDecode == 1;
    // In stick-slip mode the detector's interval is the stick-slip time, and only a positive time
    // is sent or logged.
    float stickSlipTime = step.Interval;
    if (source == Source::PulseTest) {
        // Nothing is logged or corrected, and a block without a value sends nothing.
        if (stickSlip) {
            if (stickSlipTime > 0)
                Send<WM_STICK_SLIP_TIME>(kDecodedPaneColumn, &stickSlipTime);
        } else if (step.Ready == 1) {
            for (int column = 0; column < kPaneColumns; ++column)
                Send<WM_DECODED_VALUE>(column, &v);
        }
        return;
    }

    const bool log = source == Source::Sampling;
    if (stickSlip) {
        // In stick-slip mode the gauge and dial get the value and samples on every block, finished
        // or not.
        Send<WM_DECODED_VALUE>(kPumpGaugeColumn, &v, samples);
        Send<WM_DECODED_VALUE>(kDialColumn, &v, samples);
        if (stickSlipTime > 0) {
            if (log)
                LogStickSlip(stickSlipTime);
            Send<WM_STICK_SLIP_TIME>(kDecodedPaneColumn, &stickSlipTime);
        }
    } else if (step.Ready == 1) {
        if (log)
            LogValue(v);
        Send<WM_DECODED_VALUE>(kPumpGaugeColumn, &v, samples);
        Send<WM_DECODED_VALUE>(kDialColumn, &v, samples);
        Send<WM_DECODED_VALUE>(kDecodedPaneColumn, &v);
    } else {
        // Without a finished value the gauge and dial still get the all-zero value together with
        // the samples.
        Send<WM_DECODED_VALUE>(kPumpGaugeColumn, &v, samples);
        Send<WM_DECODED_VALUE>(kDialColumn, &v, samples);
    }
    // Runs after every block that is not from the pulse test, even with a zero value, using the
    // detector's frame type as the layout.
    m_host.ApplyValueCorrections(m_detector.m_nFrameType, v.ParamId, v.Value, v.Resolution);
}

void DiagramDecoder::ShowStatus(Source source, const DecodeStepResult& step, bool refused)
{
    if (!m_pStatus)
        return;
    const bool en = m_app.m_nLanguage == 1;
    const bool pulseTest = source == Source::PulseTest;
    if (refused) {
        m_pStatus->SetSyncText(en ? QStringLiteral("Invalid pulse width, not decoded")
                                  : QStringLiteral("脉宽设置无效，未解码"));
        return;
    }
    const int s = m_detector.m_nSyncState;
    // A stick-slip code shows the text of the head-search code it stands in for.
    const PulseResult r = step.Code;
    const bool frameEnd = r == PulseResult::FrameEnd || r == PulseResult::StickSlipTooLong;
    const bool noHead = r == PulseResult::NoHead || r == PulseResult::StickSlipEarly;
    // Each test below may overwrite the sync pane. A missing head comes last and sets all four
    // panes.
    if (r == PulseResult::Nothing && s == 0)
        m_pStatus->SetSyncText(en ? QStringLiteral("Non synchronous") : QStringLiteral("未同步"));
    if (r == PulseResult::HeadFound)
        m_pStatus->SetSyncText(en ? QStringLiteral("Synchronous") : QStringLiteral("已同步"));
    if (s == 1 && frameEnd) {
        m_pStatus->SetSyncText(!en       ? QStringLiteral("已找到同步头")
                               : pulseTest ? QStringLiteral("find synchronous point")
                                           : QStringLiteral("Find synchronous point"));
    }
    if (s == 1 && step.IsPulse()) {
        const DecodeSettings& d = m_app.m_decodeSettings;
        const int f = m_detector.m_nFrameType;
        // The frame type is known when f - 1 equals one of the three chosen sequences: type 3 is
        // known when SequenceA is 2.
        const bool known = f <= 6 && (f - 1 == d.SequenceA || f - 1 == d.SequenceB || f - 1 == d.SequenceOff);
        QString sequence;
        if (!en)
            sequence = known ? QStringLiteral("序列：#%1").arg(f) : QStringLiteral("序列：--");
        else if (pulseTest)
            sequence = known ? QStringLiteral("sec：#%1").arg(f) : QStringLiteral("Serial：--");
        else
            sequence = known ? QStringLiteral("serial：#%1").arg(f) : QStringLiteral("serial：--");
        m_pStatus->SetSequenceText(sequence);
        m_pStatus->SetPulseCount(m_detector.m_nPulseIndex - 1);
        const double u = d.PulseWidth == 0 ? 1.0 : d.PulseWidth == 1 ? 1.5 : 2.0;
        // The interval is counted in half pulse widths: mode 1 is 1.5 s, so an interval of 2.25
        // divided by 0.75 gives 3.
        const int digit = RoundToInt(step.Interval / (u / 2));
        m_pStatus->SetPulseDecodeText(
            (!en ? QStringLiteral("脉冲解码：%1") : pulseTest ? QStringLiteral("Pulse decode：%1")
                                                              : QStringLiteral("pulse decode：%1"))
                .arg(digit));
    }
    if (noHead) {
        m_pStatus->SetSequenceText(en ? QStringLiteral("Serial：None") : QStringLiteral("序列：无"));
        m_pStatus->SetPulseCount(-1);
        m_pStatus->SetPulseDecodeText(en ? QStringLiteral("Pulse decode：None") : QStringLiteral("脉冲解码：无"));
        m_pStatus->SetSyncText(en ? QStringLiteral("Non synchronous") : QStringLiteral("未同步"));
    }
}

void DiagramDecoder::OnWaveScale(const WaveScale& scale)
{
    m_fUpper = scale.Upper;
    m_fLower = scale.Lower;
    m_fThreshold = scale.Threshold;
    m_detector.m_dLevel = m_fThreshold;
}

void DiagramDecoder::OnFirstPaint()
{
    if (m_bPainted)
        return;
    // Only the first paint sets these limits; later paints keep whatever OnWaveScale has set
    // since.
    m_bPainted = true;
    m_fLower = -20.0f;
    m_fUpper = 400.0f;
    m_detector.m_dLevel = 181.0;
}

void DiagramDecoder::OnResetWave()
{
    m_detector.ResetWave();
    m_detector.m_dLevel = m_fThreshold;
    // Unlike ResetDisplay, this also restores the detector's level to the threshold.
    ShowNoSync(QStringLiteral("Non synchronous"));
}

void DiagramDecoder::ResetDisplay()
{
    m_detector.ResetWave();
    ShowNoSync(QStringLiteral("non synchronous"));
}

void DiagramDecoder::ShowNoSync(const QString& englishSync)
{
    if (!m_pStatus)
        return;
    const bool en = m_app.m_nLanguage == 1;
    m_pStatus->SetSequenceText(en ? QStringLiteral("Serial：None") : QStringLiteral("序列：无"));
    m_pStatus->SetPulseCount(-1);
    m_pStatus->SetPulseDecodeText(en ? QStringLiteral("Pulse decode：None") : QStringLiteral("脉冲解码：无"));
    m_pStatus->SetSyncText(en ? englishSync : QStringLiteral("未同步"));
}

template <unsigned Msg> void DiagramDecoder::Send(int column, KoraWParamArg<Msg> wParam, KoraLParamArg<Msg> lParam)
{
    // QPointer's data() gives null once the pane object has been destroyed.
    SendKoraMessage<Msg>(m_panes[static_cast<std::size_t>(column)].data(), wParam, lParam);
}

void DiagramDecoder::RecordWaveLine(std::span<const float> rawSamples)
{
    // Lines are numbered from 1 in each recording.
    ++m_nWaveLine;
    // A failing disk must not raise a box per block: the first failure of a
    // recording is shown, the rest only keep the flag.
    if (!m_host.WriteWaveSampleLine(rawSamples, m_nWaveLine) && !m_bWaveWriteFailed) {
        m_bWaveWriteFailed = true;
        m_host.ShowMessage(kWaveWriteFailed, MessageKind::Error);
    }
}

void DiagramDecoder::LogValue(const DecodedParam& value)
{
    // The result is ignored because the log reports its own failures.
    m_host.AppendDecodeRecord(value);
}

void DiagramDecoder::LogStickSlip(float seconds)
{
    m_host.AppendStickSlipRecord(seconds);
}
