#include "mainframe/commandstate.h"

#include "mainframe/commandids.h"

CommandState EvaluateCommand(unsigned id, const RunState& state)
{
    const RunState& s = state;
    switch (id) {
    case ID_VIEW_DIAL:
    case ID_VIEW_GAMMA:
        return {true, false, std::nullopt};
    case ID_CONNECT:
        if (s.m_bConnected)
            return {true, true, BilingualText{QStringLiteral("断开连接"), QStringLiteral("Disconnect")}};
        if (s.m_bReplaying || s.m_bDepthCtrlOpen)
            return {false, false, std::nullopt};
        return {true, false, BilingualText{QStringLiteral("开始连接"), QStringLiteral("Start to connect")}};
    case ID_DEPTH_CONTROL:
        return {s.m_bProbePresent && !s.m_bProbeHistoOpen && !s.m_bDepthCtrlOpen, false, std::nullopt};
    case ID_PORT_SELECT:
        return {!s.m_bConnected, false, std::nullopt};
    case ID_SYSTEM_SET:
        return {true, s.m_bSystemSetOpen != 0, std::nullopt};
    case ID_DISPLAY_SET:
        return {s.m_bDisplayPresent && !s.m_bDepthCtrlOpen, false, std::nullopt};
    case ID_DISPLAY_MESSAGE:
        return {s.m_bDisplayPresent != 0, false, std::nullopt};
    case ID_SAMPLING:
        return {s.m_bProbePresent && !s.m_bPulseTestOn && !s.m_bRealTimeTestOn && !s.m_bProbeHistoOpen &&
                    !s.m_bGammaHistOpen,
                s.m_bSamplingOn != 0, std::nullopt};
    case ID_PULSE_TEST:
        return {s.m_bProbePresent && s.m_bDirChannelPresent && !s.m_bSamplingOn && !s.m_bRealTimeTestOn &&
                    !s.m_bProbeHistoOpen && !s.m_bGammaHistOpen,
                s.m_bPulseTestOn != 0, std::nullopt};
    case ID_RECORD_WAVE:
        if (s.m_bRecordingWave)
            return {s.m_bSamplingOn != 0, true, BilingualText{QStringLiteral("停止记录"), QStringLiteral("Stop record")}};
        return {s.m_bSamplingOn != 0, false, BilingualText{QStringLiteral("记录波形"), QStringLiteral("Record wave")}};
    case ID_REAL_TIME_TEST: {
        const BilingualText label = s.m_bRealTimeTestOn
                                        ? BilingualText{QStringLiteral("停止探管测试"), QStringLiteral("Stop probe test")}
                                        : BilingualText{QStringLiteral("探管实时测试"), QStringLiteral("Probe real-time test")};
        const CommandState on{true, s.m_bRealTimeTestOn != 0, label};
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
        return {!s.m_bSamplingOn && !s.m_bPulseTestOn && !s.m_bReplaying && !s.m_bRealTimeTestOn && !s.m_bConnected,
                false, std::nullopt};
    case ID_PAUSE_WAVE:
        if (!s.m_bReplaying)
            return {false, s.m_bReplayPaused != 0, std::nullopt};
        if (s.m_bReplayPaused)
            return {true, true, BilingualText{QStringLiteral("开始回放"), QStringLiteral("Start Play")}};
        return {true, false, BilingualText{QStringLiteral("暂停回放"), QStringLiteral("Pause Play")}};
    case ID_STOP_WAVE:
        return {s.m_bReplaying != 0, false, std::nullopt};
    case ID_COMM_TEST:
        return {s.m_bConnected && !s.m_bSamplingOn && !s.m_bRealTimeTestOn && !s.m_bPulseTestOn &&
                    !s.m_bProbeHistoOpen && !s.m_bProbeModeWait,
                false, std::nullopt};
    case ID_WORK_SET:
        return {s.m_bWorkSetEnabled != 0, s.m_bWorkSetOpen != 0, std::nullopt};
    case ID_PROBE_CLOCK:
    case ID_FLOW_TEST:
    case ID_PROBE_INFO: {
        const bool probeFree = s.m_bConnected && s.m_bDirChannelPresent && !s.m_bRealTimeTestOn && !s.m_bPulseTestOn &&
                               !s.m_bSamplingOn && !s.m_bProbeModeWait;
        if (id == ID_FLOW_TEST)
            return {probeFree && !s.m_bProbeHistoOpen, false, std::nullopt};
        if (id == ID_PROBE_INFO)
            return {probeFree || ((s.m_bDirChannelExAnswered || s.m_bGammaChannelAnswered) && !s.m_bRealTimeTestOn),
                    false, std::nullopt};
        return {probeFree, false, std::nullopt};
    }
    case ID_GAMMA_HISTORY:
        return {!s.m_bGammaHistOpen, s.m_bGammaHistOpen != 0, std::nullopt};
    default:
        // Present but not runnable until its handler is built.
        return {};
    }
}
