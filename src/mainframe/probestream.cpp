/*
 * Runs one step of the probe data stream's transmit gap, and formats the pump-time text and the
 * zero-corrected calibration voltages. TransmitStep reads and rewrites the application's shared
 * send state and sends the frames through its command-frame builder and link. When the state is
 * waiting, it first returns to the pulse-test or sampling state, then sends whatever frame is
 * pending.
 */
#include "mainframe/probestream.h"

#include "decode/decodemath.h"
#include "kora/koraapp.h"
#include "link/commandframes.h"
#include "link/sendstate.h"

void TransmitStep(CKoraApp& app)
{
    // If both pulse test and sampling are flagged, sampling wins because it is checked last.
    if (app.m_nSendState == kSendLineBusy) {
        if (app.m_bPulseTest == 1)
            app.m_nSendState = kSendPulseTest;
        if (app.m_bSampling == 1)
            app.m_nSendState = kSendSampling;
    }
    CCommandFrames& frames = *app.m_pCommandFrames;
    auto written = [&app](std::span<const std::uint8_t> frame) { app.m_link.WriteFrame(frame); };
    // Only the pending states listed below send anything; running stream states and every other
    // value fall to default and are left unchanged.
    switch (app.m_nSendState) {
    case kSendPendingDisplayText:
        app.m_nSendState = kSendLineBusy;
        frames.BuildDisplayTextFrame(app.m_strDisplayMessage, app.m_nDisplayFrameCounter);
        // The display text frame may not have been built, so the pointer is checked, and the frame
        // is freed in either case.
        if (frames.m_pDisplayText)
            written(*frames.m_pDisplayText);
        frames.FreeDisplayTextFrame();
        break;
    case kSendPendingDisplayClock:
        app.m_nSendState = kSendLineBusy;
        frames.BuildDisplayClockFrame(QDateTime::currentDateTime());
        written(frames.m_frmDisplayClock);
        break;
    case kSendPendingDisplayValue:
        app.m_nSendState = kSendLineBusy;
        frames.BuildDisplayValueFrame(app.m_nResendParamId, app.m_fResendValue, app.m_nResendCounter);
        written(frames.m_frmDisplayValue);
        break;
    case kSendPendingDisplayRange:
        app.m_nSendState = kSendLineBusy;
        frames.BuildDisplayRangeFrame(app.m_waveScale.Upper, app.m_waveScale.Lower);
        written(frames.m_frmDisplayRange);
        break;
    case kSendPendingMessagePage:
    case kSendPendingDialPage:
        // Message page sends mode 1 and dial page sends mode 0. The mode is read from the state
        // before the state is overwritten on the next line.
        frames.BuildDisplayModeFrame(app.m_nSendState == kSendPendingMessagePage ? 1 : 0);
        app.m_nSendState = kSendLineBusy;
        written(frames.m_frmDisplayMode);
        break;
    case kSendPendingDepthRead:
        app.m_nSendState = kSendLineBusy;
        // The state goes busy even when there is no depth window, in which case no read is
        // started.
        if (app.m_hDepthCtrlWnd)
            app.m_link.ReadDepthSensors(app.m_hDepthCtrlWnd);
        break;
    default:
        break;
    }
}

QString PumpTimeText(bool pumpOn, int seconds, int language)
{
    // Example: 3725 seconds gives 1 h, 2 min, 5 s, shown as "01:02:05".
    const int h = seconds / 3600;
    const int m = (seconds - 3600 * h) / 60;
    const int s = seconds - 3600 * h - 60 * m;
    const QString prefix = language == 0 ? (pumpOn ? QStringLiteral("开泵：") : QStringLiteral("关泵："))
                                         : (pumpOn ? QStringLiteral("Open pump：") : QStringLiteral("Off pump："));
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return prefix + two(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(s);
}

std::optional<std::pair<float, float>> ZeroCorrectedVoltages(float offsetMpa, int voltageHigh, int voltageLow,
                                                             int pressureHigh, int pressureLow)
{
    if (pressureHigh == pressureLow)
        return std::nullopt;
    // This is the same shift as PressureVoltageShift but computed in double. E.g. 0.5 MPa, 5..1 V,
    // 40..0 MPa gives {5.05, 1.05}.
    const double delta = RoundToInt(static_cast<double>(offsetMpa) * (voltageHigh - voltageLow) /
                                    (pressureHigh - pressureLow) * 1000.0) /
                         1000.0;
    return std::pair{static_cast<float>(voltageHigh + delta), static_cast<float>(voltageLow + delta)};
}
