/*
 * Decides, for each command id, whether the main frame's command is enabled, whether it is marked,
 * and which label it shows, reading only the copied RunState flags. One switch holds every rule,
 * and two helpers bundle the idle conditions that several device rules share. Rules for commands
 * that open a tool window also need that window's Built flag, so they stay grey until it is set. A
 * label, when one is given, names the action the next press takes. Ids with no case get a
 * default-constructed result: disabled, unmarked, text unchanged.
 */
#include "mainframe/commandstate.h"

#include "mainframe/commandids.h"

namespace
{

// Connected to a directional probe that is neither streaming, testing nor busy taking new settings.
bool ProbeIdleOnLink(const RunState& s)
{
    // Shared by the history, clock and flow-test rules, and each of them adds its own window
    // checks. Any running stream or test, or a pending probe-mode change, makes it false.
    return s.m_bConnected && s.m_bDirChannelPresent && !s.m_bRealTimeTestOn && !s.m_bPulseTestOn &&
           !s.m_bSamplingOn && !s.m_bProbeModeWait;
}

// A probe present and no stream, test or probe history running.
bool GammaProbeIdle(const RunState& s)
{
    // Needs no link, only the probe flag; shared by the gamma setup, info and calibration rules.
    return s.m_bProbePresent && !s.m_bSamplingOn && !s.m_bPulseTestOn && !s.m_bRealTimeTestOn &&
           !s.m_bProbeHistoOpen;
}

} // namespace

CommandState EvaluateCommand(unsigned id, const RunState& state)
{
    const RunState& s = state;
    switch (id) {
    case ID_VIEW_DIAL:
    case ID_VIEW_GAMMA:
        return {true, false, std::nullopt};
    // Once connected, the command is always enabled and marked with the Disconnect label, even
    // during a replay or with depth control open; those two only block starting a connection.
    case ID_CONNECT:
        if (s.m_bConnected)
            return {true, true, BilingualText{QStringLiteral("断开连接"), QStringLiteral("Disconnect")}};
        if (s.m_bReplaying || s.m_bDepthCtrlOpen)
            return {false, false, std::nullopt};
        return {true, false, BilingualText{QStringLiteral("开始连接"), QStringLiteral("Start to connect")}};
    case ID_PORT_SELECT:
        return {!s.m_bConnected, false, std::nullopt};
    case ID_SYSTEM_SET:
        return {true, s.m_bSystemSetOpen != 0, std::nullopt};
    case ID_DISPLAY_SET:
        return {s.m_bDisplayPresent && !s.m_bDepthCtrlOpen, false, std::nullopt};
    case ID_DISPLAY_MESSAGE:
        return {s.m_bDisplayPresent != 0, false, std::nullopt};
    case ID_SAMPLING:
        // Sampling excludes both probe tests and both history windows. It is marked while on, so
        // the same command stops it.
        return {s.m_bProbePresent && !s.m_bPulseTestOn && !s.m_bRealTimeTestOn && !s.m_bProbeHistoOpen &&
                    !s.m_bGammaHistOpen,
                s.m_bSamplingOn != 0, std::nullopt};
    case ID_PULSE_TEST:
        // Like sampling, but it also needs the directional channel. A pulse test cannot start
        // during sampling, and sampling cannot start during a pulse test.
        return {s.m_bProbePresent && s.m_bDirChannelPresent && !s.m_bSamplingOn && !s.m_bRealTimeTestOn &&
                    !s.m_bProbeHistoOpen && !s.m_bGammaHistOpen,
                s.m_bPulseTestOn != 0, std::nullopt};
    case ID_RECORD_WAVE:
        // Enabled only while sampling, so a recording can be started or stopped only while the
        // stream runs; the label follows the recording flag.
        if (s.m_bRecordingWave)
            return {s.m_bSamplingOn != 0, true, BilingualText{QStringLiteral("停止记录"), QStringLiteral("Stop record")}};
        return {s.m_bSamplingOn != 0, false, BilingualText{QStringLiteral("记录波形"), QStringLiteral("Record wave")}};
    case ID_REAL_TIME_TEST: {
        const BilingualText label = s.m_bRealTimeTestOn
                                        ? BilingualText{QStringLiteral("停止探管测试"), QStringLiteral("Stop probe test")}
                                        : BilingualText{QStringLiteral("探管实时测试"), QStringLiteral("Probe real-time test")};
        const CommandState on{true, s.m_bRealTimeTestOn != 0, label};
        // With a probe plus an extended or gamma channel, the test is enabled whatever else runs:
        // probe and gamma present with sampling on gives enabled. With only the plain directional
        // channel, sampling on gives disabled and no label.
        if ((s.m_bDirChannelExPresent && s.m_bProbePresent) || (s.m_bGammaChannelPresent && s.m_bProbePresent))
            return on;
        if (!s.m_bDirChannelPresent || !s.m_bProbePresent || s.m_bSamplingOn || s.m_bPulseTestOn ||
            s.m_bProbeHistoOpen || s.m_bProbeModeWait || s.m_bGammaHistOpen)
            return {false, false, std::nullopt};
        return on;
    }
    case ID_PRESSURE_CALIB:
        return {(s.m_bSamplingOn || s.m_bReplaying) && !s.m_bProbeHistoOpen, false, std::nullopt};
    case ID_REPLAY_WAVE:
        // Needs no link. The connect rule refuses to start a connection during a replay, so
        // neither can be started while the other runs.
        return {!s.m_bSamplingOn && !s.m_bPulseTestOn && !s.m_bReplaying && !s.m_bRealTimeTestOn && !s.m_bConnected,
                false, std::nullopt};
    case ID_PAUSE_WAVE:
        // The label follows the pause whether or not a replay runs.
        if (s.m_bReplayPaused)
            return {s.m_bReplaying != 0, true, BilingualText{QStringLiteral("开始回放"), QStringLiteral("Start Play")}};
        return {s.m_bReplaying != 0, false, BilingualText{QStringLiteral("暂停回放"), QStringLiteral("Pause Play")}};
    case ID_STOP_WAVE:
        return {s.m_bReplaying != 0, false, std::nullopt};
    case ID_COMM_TEST:
        return {s.m_bConnected && !s.m_bSamplingOn && !s.m_bRealTimeTestOn && !s.m_bPulseTestOn &&
                    !s.m_bProbeHistoOpen && !s.m_bProbeModeWait,
                false, std::nullopt};
    // Job file, printing and the platform's commands.
    case ID_FILE_NEW:
    case ID_FILE_OPEN:
        return {!s.m_bConnected, false, std::nullopt};
    case ID_FILE_PRINT_PREVIEW:
        return {s.m_bPreviewBuilt != 0, false, std::nullopt};
    case ID_GAMMA_PRINT_SET:
        return {s.m_bGammaPrintSetBuilt != 0, false, std::nullopt};
    case ID_FILE_PRINT_SETUP:
    case ID_APP_EXIT:
    case ID_APP_ABOUT:
    case ID_TOOLBAR_CUSTOMIZE:
        return {true, false, std::nullopt};
    case ID_VIEW_STATUS_BAR:
        return {true, s.m_bStatusBarShown != 0, std::nullopt};
    case ID_STICK_SLIP:
        return {true, s.m_bStickSlipOn != 0, std::nullopt};
    case ID_LANGUAGE_CHINESE:
    case ID_LANGUAGE_ENGLISH:
        // Both language commands share one rule and are never marked, so the current language
        // shows no check.
        return {!s.m_bDepthCtrlOpen && !s.m_bSamplingOn && !s.m_bPulseTestOn, false, std::nullopt};
    // Windows of the depth, probe, gamma and printing tools.
    case ID_WORK_SET:
        // Needs the enable flag, which starts at 1, and the built window; marked while the work
        // settings window is open.
        return {s.m_bWorkSetEnabled && s.m_bWorkSetBuilt, s.m_bWorkSetOpen != 0, std::nullopt};
    case ID_DEPTH_CONTROL:
        return {s.m_bProbePresent && !s.m_bProbeHistoOpen && !s.m_bDepthCtrlOpen && s.m_bDepthPanelBuilt, false,
                std::nullopt};
    case ID_PROBE_INFO: {
        // There are two routes. The first is the idle link, as in ProbeIdleOnLink. The second is
        // an extended or gamma channel that has answered, which only a running real-time test
        // blocks. For example, not connected and gamma answered gives enabled once the window is
        // built.
        const bool viaLink = s.m_bConnected && s.m_bDirChannelPresent && !s.m_bRealTimeTestOn && !s.m_bPulseTestOn &&
                             !s.m_bSamplingOn && !s.m_bProbeModeWait;
        const bool viaAnswer = (s.m_bDirChannelExAnswered || s.m_bGammaChannelAnswered) && !s.m_bRealTimeTestOn;
        return {(viaLink || viaAnswer) && s.m_bProbeInfoBuilt, false, std::nullopt};
    }
    case ID_PROBE_MODE:
        return {s.m_bProbeModeBuilt != 0, false, std::nullopt};
    case ID_HISTORY_DATA:
        // History also needs the gamma history closed; the flow test below needs the probe history
        // closed instead.
        return {ProbeIdleOnLink(s) && !s.m_bGammaHistOpen && s.m_bProbeHistoBuilt, false, std::nullopt};
    case ID_PROBE_CLOCK:
        return {ProbeIdleOnLink(s) && s.m_bProbeClockBuilt, false, std::nullopt};
    case ID_FLOW_TEST:
        return {ProbeIdleOnLink(s) && !s.m_bProbeHistoOpen && s.m_bFlowTestBuilt, false, std::nullopt};
    case ID_VIEW_DECODE_RECORD:
        return {s.m_bDecodeRecordBuilt != 0, false, std::nullopt};
    case ID_GAMMA_SETUP:
        return {GammaProbeIdle(s) && s.m_bGammaSetupBuilt, s.m_bGammaHistOpen != 0, std::nullopt};
    case ID_GAMMA_INFO:
        return {GammaProbeIdle(s) && s.m_bGammaInfoBuilt, s.m_bGammaHistOpen != 0, std::nullopt};
    case ID_GAMMA_CALIBRATION:
        return {GammaProbeIdle(s) && s.m_bGammaCalibBuilt, false, std::nullopt};
    case ID_GAMMA_DRAW_SET:
        return {s.m_bGammaDrawSetBuilt != 0, false, std::nullopt};
    case ID_GAMMA_HISTORY:
        // Disabled while its own window is open, yet marked then. It is also disabled while the
        // gamma coefficient is awaited.
        return {!s.m_bGammaHistOpen && !s.m_bGammaCalibWait && s.m_bGammaHistoBuilt, s.m_bGammaHistOpen != 0,
                std::nullopt};
    case ID_FILE_MRU_FILE1: // the job files never enter the recent-file list: its placeholder stays grey
    case ID_HELP_FINDER:
    default:
        // The platform's standard keys reach no handler; an unknown id has none.
        return {};
    }
}
