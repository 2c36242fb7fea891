// The main frame's command rules, the guard that runs a handler only while its
// rule allows, and the command table the menu bar and toolbar are built from.
#include "mainframe/commanddispatch.h"
#include "mainframe/commandids.h"
#include "mainframe/commandstate.h"
#include "mainframe/commandtable.h"

#include <gtest/gtest.h>
#include <set>

namespace
{

// Run states that other rules depend on: the view commands must not care.
std::vector<RunState> SomeRunStates()
{
    // A default RunState is the idle case. The rows below expect it to leave the status bar shown
    // and the work settings enabled, because they clear those two flags to reach the other branch.
    RunState idle;
    RunState busy;
    // Chained assignment turns every activity flag on at once. A command that stays enabled in
    // this state therefore ignores all of them.
    busy.m_bConnected = busy.m_bSamplingOn = busy.m_bPulseTestOn = busy.m_bRealTimeTestOn = 1;
    busy.m_bReplaying = busy.m_bRecordingWave = busy.m_bProbeModeWait = 1;
    // The open-window flags go on too, so rules that stop while a history or the depth panel is
    // open are covered.
    busy.m_bProbeHistoOpen = busy.m_bGammaHistOpen = busy.m_bDepthCtrlOpen = 1;
    // The work settings' gate is taken away. It is on in the idle state, so only an explicit 0
    // reaches its disabled branch.
    busy.m_bWorkSetEnabled = 0;
    RunState english;
    // Language 1 and view mode 1 are the non-default choices. The view commands must give the same
    // result under them as under the idle state.
    english.m_nLanguage = 1;
    english.m_nViewMode = 1;
    RunState present;
    // Every device the connect sequence can find is marked present, but nothing is connected.
    // Rules that need the link as well as a device still fail here.
    present.m_bProbePresent = present.m_bDirChannelPresent = present.m_bDisplayPresent = 1;
    present.m_bDepthUnitPresent = present.m_bDirChannelExPresent = present.m_bGammaChannelPresent = 1;
    // The order of this list is fixed: Busy() takes index 1.
    return {idle, busy, english, present};
}

RunState Busy()
{
    // Each call builds a fresh vector and returns a copy of its second state, so callers may
    // change the result freely.
    return SomeRunStates()[1];
}

// Every window of the other tools built.
RunState Built()
{
    // Starts from the idle state and marks every window flag in the list. m_bGammaCalibBuilt is
    // not in the list, so the gamma calibration rows set it themselves.
    RunState s;
    // The loop walks pointers to the fields, so writing through *flag changes s itself.
    for (int* flag : {&s.m_bWorkSetBuilt, &s.m_bDepthPanelBuilt, &s.m_bProbeInfoBuilt, &s.m_bProbeClockBuilt,
                      &s.m_bFlowTestBuilt, &s.m_bGammaHistoBuilt, &s.m_bPreviewBuilt, &s.m_bGammaPrintSetBuilt,
                      &s.m_bProbeModeBuilt, &s.m_bProbeHistoBuilt, &s.m_bDecodeRecordBuilt, &s.m_bGammaSetupBuilt,
                      &s.m_bGammaInfoBuilt, &s.m_bGammaDrawSetBuilt})
        *flag = 1;
    return s;
}

// Connected to a directional probe that does nothing else.
RunState ProbeOnLink(RunState s)
{
    // The argument is taken by value, so ProbeOnLink(Built()) extends a copy by only the link and
    // the plain directional channel. Other probe flags such as m_bProbePresent stay as given.
    s.m_bConnected = s.m_bDirChannelPresent = 1;
    return s;
}

} // namespace

// The expected value is compared whole. A mark or a label on a view command fails just as a
// disabled state would.
TEST(CommandState, ViewModeCommandsAreAlwaysEnabledAndUnmarked)
{
    // Each of the four states from SomeRunStates is tried. The id is streamed into the failure
    // message to tell the two commands apart.
    for (const RunState& state : SomeRunStates())
        for (unsigned id : {ID_VIEW_DIAL, ID_VIEW_GAMMA})
            EXPECT_EQ(EvaluateCommand(id, state), (CommandState{true, false, std::nullopt})) << id;
}

TEST(CommandState, AnIdWithoutARuleIsDisabled)
{
    // 12345u has no rule. File-save, copy and next-pane own shortcuts in the table (see
    // KeysReachTheirCommands) but have no rule either, so all four must come back as
    // CommandState{}: disabled, unmarked, no label.
    for (const RunState& state : SomeRunStates())
        for (unsigned id : {12345u, unsigned(ID_FILE_SAVE), unsigned(ID_EDIT_COPY), unsigned(ID_NEXT_PANE)})
            EXPECT_EQ(EvaluateCommand(id, state), CommandState{}) << id;
}

// Every command of the frame over run states that reach each branch of its
// rule: enabled, mark and label (both languages).
TEST(CommandState, EveryCommandOverRunStates)
{
    // These are the two plain outcomes. off is CommandState{} and equals {false, false,
    // std::nullopt}, so rows may use either form.
    const CommandState on{true, false, std::nullopt};
    const CommandState off{};
    // Shared by the rows for commands that must stay enabled while everything runs.
    const RunState busy = Busy();
    // The connect command's label pair: start while idle, stop once connected. A label holds both
    // languages, so m_nLanguage does not change the expected value.
    const BilingualText start{QStringLiteral("开始连接"), QStringLiteral("Start to connect")};
    const BilingualText stop{QStringLiteral("断开连接"), QStringLiteral("Disconnect")};
    // Builds an idle RunState and lets a row's lambda change it. Because it is generic, it accepts
    // each row's distinct lambda type.
    auto with = [](auto change) {
        RunState s;
        change(s);
        return s;
    };
    // One row per case: a name for the failure message, the command, the state and the whole
    // expected CommandState. A nullopt label means the rule sets no text, as in the disabled
    // connect and real-time rows. The pause rows take their label from m_bReplayPaused even while
    // disabled.
    const struct {
        const char* name;
        unsigned id;
        // Each row's state is built once, when the array is initialised, from the helpers above or
        // the with lambda.
        RunState state;
        CommandState expected;
    } rows[] = {
        {"connect idle", ID_CONNECT, RunState{}, {true, false, start}},
        {"connect connected", ID_CONNECT, with([](RunState& s) { s.m_bConnected = 1; }), {true, true, stop}},
        {"connect connected and replaying", ID_CONNECT,
         with([](RunState& s) { s.m_bConnected = s.m_bReplaying = 1; }), {true, true, stop}},
        {"connect replaying", ID_CONNECT, with([](RunState& s) { s.m_bReplaying = 1; }), {false, false, std::nullopt}},
        {"connect depth panel open", ID_CONNECT, with([](RunState& s) { s.m_bDepthCtrlOpen = 1; }),
         {false, false, std::nullopt}},
        {"port select idle", ID_PORT_SELECT, RunState{}, {true, false, std::nullopt}},
        {"port select connected", ID_PORT_SELECT, with([](RunState& s) { s.m_bConnected = 1; }),
         {false, false, std::nullopt}},
        {"system set", ID_SYSTEM_SET, RunState{}, {true, false, std::nullopt}},
        {"system set open", ID_SYSTEM_SET, with([](RunState& s) { s.m_bSystemSetOpen = 1; }),
         {true, true, std::nullopt}},
        {"display set absent", ID_DISPLAY_SET, RunState{}, {false, false, std::nullopt}},
        {"display set present", ID_DISPLAY_SET, with([](RunState& s) { s.m_bDisplayPresent = 1; }),
         {true, false, std::nullopt}},
        {"display set, depth panel open", ID_DISPLAY_SET,
         with([](RunState& s) { s.m_bDisplayPresent = s.m_bDepthCtrlOpen = 1; }), {false, false, std::nullopt}},
        {"message, depth panel open", ID_DISPLAY_MESSAGE,
         with([](RunState& s) { s.m_bDisplayPresent = s.m_bDepthCtrlOpen = 1; }), {true, false, std::nullopt}},
        {"link test not connected", ID_COMM_TEST, RunState{}, {false, false, std::nullopt}},
        {"link test connected", ID_COMM_TEST, with([](RunState& s) { s.m_bConnected = 1; }),
         {true, false, std::nullopt}},
        {"link test while sampling", ID_COMM_TEST, with([](RunState& s) { s.m_bConnected = s.m_bSamplingOn = 1; }),
         {false, false, std::nullopt}},
        {"link test, probe busy", ID_COMM_TEST, with([](RunState& s) { s.m_bConnected = s.m_bProbeModeWait = 1; }),
         {false, false, std::nullopt}},
        {"sampling, no probe", ID_SAMPLING, RunState{}, {false, false, std::nullopt}},
        {"sampling, probe", ID_SAMPLING, with([](RunState& s) { s.m_bProbePresent = 1; }), {true, false, std::nullopt}},
        {"sampling on", ID_SAMPLING, with([](RunState& s) { s.m_bProbePresent = s.m_bSamplingOn = 1; }),
         {true, true, std::nullopt}},
        {"sampling, pulse test on", ID_SAMPLING, with([](RunState& s) { s.m_bProbePresent = s.m_bPulseTestOn = 1; }),
         {false, false, std::nullopt}},
        {"pulse test, probe only", ID_PULSE_TEST, with([](RunState& s) { s.m_bProbePresent = 1; }),
         {false, false, std::nullopt}},
        {"pulse test, probe and channel", ID_PULSE_TEST,
         with([](RunState& s) { s.m_bProbePresent = s.m_bDirChannelPresent = 1; }), {true, false, std::nullopt}},
        {"pulse test on", ID_PULSE_TEST,
         with([](RunState& s) { s.m_bProbePresent = s.m_bDirChannelPresent = s.m_bPulseTestOn = 1; }),
         {true, true, std::nullopt}},
        {"pulse test while sampling", ID_PULSE_TEST,
         with([](RunState& s) { s.m_bProbePresent = s.m_bDirChannelPresent = s.m_bSamplingOn = 1; }),
         {false, false, std::nullopt}},
        {"real-time, extended channel and probe, sampling", ID_REAL_TIME_TEST,
         with([](RunState& s) { s.m_bDirChannelExPresent = s.m_bProbePresent = s.m_bSamplingOn = 1; }),
         {true, false, BilingualText{QStringLiteral("探管实时测试"), QStringLiteral("Probe real-time test")}}},
        {"real-time on, gamma channel and probe", ID_REAL_TIME_TEST,
         with([](RunState& s) { s.m_bGammaChannelPresent = s.m_bProbePresent = s.m_bRealTimeTestOn = 1; }),
         {true, true, BilingualText{QStringLiteral("停止探管测试"), QStringLiteral("Stop probe test")}}},
        {"real-time, plain channel and probe", ID_REAL_TIME_TEST,
         with([](RunState& s) { s.m_bDirChannelPresent = s.m_bProbePresent = 1; }),
         {true, false, BilingualText{QStringLiteral("探管实时测试"), QStringLiteral("Probe real-time test")}}},
        {"real-time, plain channel, probe busy", ID_REAL_TIME_TEST,
         with([](RunState& s) { s.m_bDirChannelPresent = s.m_bProbePresent = s.m_bProbeModeWait = 1; }),
         {false, false, std::nullopt}},
        {"real-time, no probe", ID_REAL_TIME_TEST, with([](RunState& s) { s.m_bDirChannelPresent = 1; }),
         {false, false, std::nullopt}},
        {"calibration idle", ID_PRESSURE_CALIB, RunState{}, {false, false, std::nullopt}},
        {"calibration while replaying", ID_PRESSURE_CALIB, with([](RunState& s) { s.m_bReplaying = 1; }),
         {true, false, std::nullopt}},
        {"calibration while sampling, history open", ID_PRESSURE_CALIB,
         with([](RunState& s) { s.m_bSamplingOn = s.m_bProbeHistoOpen = 1; }), {false, false, std::nullopt}},
        {"replay idle", ID_REPLAY_WAVE, RunState{}, {true, false, std::nullopt}},
        {"replay connected", ID_REPLAY_WAVE, with([](RunState& s) { s.m_bConnected = 1; }),
         {false, false, std::nullopt}},
        {"replay replaying", ID_REPLAY_WAVE, with([](RunState& s) { s.m_bReplaying = 1; }),
         {false, false, std::nullopt}},
        {"pause playing", ID_PAUSE_WAVE, with([](RunState& s) { s.m_bReplaying = 1; }),
         {true, false, BilingualText{QStringLiteral("暂停回放"), QStringLiteral("Pause Play")}}},
        {"pause paused", ID_PAUSE_WAVE, with([](RunState& s) { s.m_bReplaying = s.m_bReplayPaused = 1; }),
         {true, true, BilingualText{QStringLiteral("开始回放"), QStringLiteral("Start Play")}}},
        {"pause idle: labelled as while playing", ID_PAUSE_WAVE, RunState{},
         {false, false, BilingualText{QStringLiteral("暂停回放"), QStringLiteral("Pause Play")}}},
        {"pause idle, pause set", ID_PAUSE_WAVE, with([](RunState& s) { s.m_bReplayPaused = 1; }),
         {false, true, BilingualText{QStringLiteral("开始回放"), QStringLiteral("Start Play")}}},
        {"stop playing", ID_STOP_WAVE, with([](RunState& s) { s.m_bReplaying = 1; }), {true, false, std::nullopt}},
        {"stop idle", ID_STOP_WAVE, RunState{}, {false, false, std::nullopt}},
        {"link test, history open", ID_COMM_TEST,
         with([](RunState& s) { s.m_bConnected = s.m_bProbeHistoOpen = 1; }), {false, false, std::nullopt}},
        {"connect replaying, depth panel open: label kept", ID_CONNECT,
         with([](RunState& s) { s.m_bReplaying = s.m_bDepthCtrlOpen = 1; s.m_nLanguage = 1; }),
         {false, false, std::nullopt}},
        {"real-time: extended channel wins over a busy probe", ID_REAL_TIME_TEST,
         with([](RunState& s) { s.m_bDirChannelExPresent = s.m_bProbePresent = s.m_bProbeHistoOpen = 1; }),
         {true, false, BilingualText{QStringLiteral("探管实时测试"), QStringLiteral("Probe real-time test")}}},
        {"real-time: gamma channel without probe falls to the plain rule", ID_REAL_TIME_TEST,
         with([](RunState& s) { s.m_bGammaChannelPresent = s.m_bDirChannelPresent = 1; }),
         {false, false, std::nullopt}},
        {"real-time: gamma history open", ID_REAL_TIME_TEST,
         with([](RunState& s) { s.m_bDirChannelPresent = s.m_bProbePresent = s.m_bGammaHistOpen = 1; }),
         {false, false, std::nullopt}},
        {"record idle", ID_RECORD_WAVE, RunState{},
         {false, false, BilingualText{QStringLiteral("记录波形"), QStringLiteral("Record wave")}}},
        {"record while sampling, recording", ID_RECORD_WAVE,
         with([](RunState& s) { s.m_bSamplingOn = s.m_bRecordingWave = 1; }),
         {true, true, BilingualText{QStringLiteral("停止记录"), QStringLiteral("Stop record")}}},
        {"dial view, busy", ID_VIEW_DIAL, with([](RunState& s) { s.m_bConnected = s.m_bSamplingOn = 1; }), on},
        {"gamma view, gamma mode", ID_VIEW_GAMMA, with([](RunState& s) { s.m_nViewMode = 1; }), on},
        // Job file and the platform's commands.
        {"new idle", ID_FILE_NEW, RunState{}, on},
        {"new connected", ID_FILE_NEW, with([](RunState& s) { s.m_bConnected = 1; }), off},
        {"open idle", ID_FILE_OPEN, RunState{}, on},
        {"open connected", ID_FILE_OPEN, with([](RunState& s) { s.m_bConnected = 1; }), off},
        {"print setup", ID_FILE_PRINT_SETUP, busy, on},
        {"exit while busy", ID_APP_EXIT, busy, on},
        {"about", ID_APP_ABOUT, busy, on},
        {"customize toolbar", ID_TOOLBAR_CUSTOMIZE, busy, on},
        {"recent files: none kept", ID_FILE_MRU_FILE1, RunState{}, off},
        {"help topics never", ID_HELP_FINDER, RunState{}, off},
        {"status bar shown", ID_VIEW_STATUS_BAR, RunState{}, {true, true, std::nullopt}},
        {"status bar hidden", ID_VIEW_STATUS_BAR, with([](RunState& s) { s.m_bStatusBarShown = 0; }), on},
        {"stick-slip off", ID_STICK_SLIP, RunState{}, on},
        {"stick-slip on, busy", ID_STICK_SLIP, with([](RunState& s) { s = Busy(); s.m_bStickSlipOn = 1; }),
         {true, true, std::nullopt}},
        {"chinese idle", ID_LANGUAGE_CHINESE, RunState{}, on},
        {"english connected", ID_LANGUAGE_ENGLISH, with([](RunState& s) { s.m_bConnected = 1; }), on},
        {"english, depth panel open", ID_LANGUAGE_ENGLISH, with([](RunState& s) { s.m_bDepthCtrlOpen = 1; }), off},
        {"chinese while sampling", ID_LANGUAGE_CHINESE, with([](RunState& s) { s.m_bSamplingOn = 1; }), off},
        {"english, pulse test", ID_LANGUAGE_ENGLISH, with([](RunState& s) { s.m_bPulseTestOn = 1; }), off},
        // Windows of the other tools: their rule, and disabled until the window exists.
        {"print preview not built", ID_FILE_PRINT_PREVIEW, RunState{}, off},
        {"print preview", ID_FILE_PRINT_PREVIEW, Built(), on},
        {"gamma print settings not built", ID_GAMMA_PRINT_SET, RunState{}, off},
        {"gamma print settings", ID_GAMMA_PRINT_SET, Built(), on},
        {"work settings not built", ID_WORK_SET, with([](RunState& s) { s.m_bWorkSetOpen = 1; }),
         {false, true, std::nullopt}},
        {"work settings open", ID_WORK_SET, with([](RunState& s) { s = Built(); s.m_bWorkSetOpen = 1; }),
         {true, true, std::nullopt}},
        {"work settings during the real-time test", ID_WORK_SET,
         with([](RunState& s) { s = Built(); s.m_bWorkSetEnabled = 0; }), off},
        {"depth control not built", ID_DEPTH_CONTROL, with([](RunState& s) { s.m_bProbePresent = 1; }), off},
        {"depth control", ID_DEPTH_CONTROL, with([](RunState& s) { s = Built(); s.m_bProbePresent = 1; }), on},
        {"depth control, no probe", ID_DEPTH_CONTROL, Built(), off},
        {"depth control open", ID_DEPTH_CONTROL,
         with([](RunState& s) { s = Built(); s.m_bProbePresent = s.m_bDepthCtrlOpen = 1; }), off},
        {"depth control, history open", ID_DEPTH_CONTROL,
         with([](RunState& s) { s = Built(); s.m_bProbePresent = s.m_bProbeHistoOpen = 1; }), off},
        {"probe info not built", ID_PROBE_INFO, ProbeOnLink(RunState{}), off},
        {"probe info on the link", ID_PROBE_INFO, ProbeOnLink(Built()), on},
        {"probe info, probe busy", ID_PROBE_INFO, with([](RunState& s) { s = ProbeOnLink(Built()); s.m_bProbeModeWait = 1; }),
         off},
        {"probe info by the gamma channel's answer while sampling", ID_PROBE_INFO,
         with([](RunState& s) { s = Built(); s.m_bGammaChannelAnswered = s.m_bSamplingOn = 1; }), on},
        {"probe info by the extended channel's answer, real-time test", ID_PROBE_INFO,
         with([](RunState& s) { s = Built(); s.m_bDirChannelExAnswered = s.m_bRealTimeTestOn = 1; }), off},
        {"probe mode not built", ID_PROBE_MODE, busy, off},
        {"probe mode", ID_PROBE_MODE, with([](RunState& s) { s = Busy(); s.m_bProbeModeBuilt = 1; }), on},
        {"history not built", ID_HISTORY_DATA, ProbeOnLink(RunState{}), off},
        {"history", ID_HISTORY_DATA, ProbeOnLink(Built()), on},
        {"history, gamma history open", ID_HISTORY_DATA,
         with([](RunState& s) { s = ProbeOnLink(Built()); s.m_bGammaHistOpen = 1; }), off},
        {"history while sampling", ID_HISTORY_DATA,
         with([](RunState& s) { s = ProbeOnLink(Built()); s.m_bSamplingOn = 1; }), off},
        {"history, not connected", ID_HISTORY_DATA, with([](RunState& s) { s = ProbeOnLink(Built()); s.m_bConnected = 0; }),
         off},
        {"probe clock not built", ID_PROBE_CLOCK, ProbeOnLink(RunState{}), off},
        {"probe clock", ID_PROBE_CLOCK, ProbeOnLink(Built()), on},
        {"probe clock, history open", ID_PROBE_CLOCK,
         with([](RunState& s) { s = ProbeOnLink(Built()); s.m_bProbeHistoOpen = 1; }), on},
        {"probe clock, pulse test", ID_PROBE_CLOCK,
         with([](RunState& s) { s = ProbeOnLink(Built()); s.m_bPulseTestOn = 1; }), off},
        {"flow test not built", ID_FLOW_TEST, ProbeOnLink(RunState{}), off},
        {"flow test", ID_FLOW_TEST, ProbeOnLink(Built()), on},
        {"flow test, history open", ID_FLOW_TEST,
         with([](RunState& s) { s = ProbeOnLink(Built()); s.m_bProbeHistoOpen = 1; }), off},
        {"decode records not built", ID_VIEW_DECODE_RECORD, RunState{}, off},
        {"decode records", ID_VIEW_DECODE_RECORD, with([](RunState& s) { s = Busy(); s.m_bDecodeRecordBuilt = 1; }), on},
        {"gamma setup not built", ID_GAMMA_SETUP, with([](RunState& s) { s.m_bProbePresent = 1; }), off},
        {"gamma setup", ID_GAMMA_SETUP, with([](RunState& s) { s = Built(); s.m_bProbePresent = 1; }), on},
        {"gamma setup, gamma history open", ID_GAMMA_SETUP,
         with([](RunState& s) { s = Built(); s.m_bProbePresent = s.m_bGammaHistOpen = 1; }),
         {true, true, std::nullopt}},
        {"gamma setup, real-time test, gamma history open", ID_GAMMA_SETUP,
         with([](RunState& s) { s = Built(); s.m_bProbePresent = s.m_bRealTimeTestOn = s.m_bGammaHistOpen = 1; }),
         {false, true, std::nullopt}},
        {"gamma info", ID_GAMMA_INFO, with([](RunState& s) { s = Built(); s.m_bProbePresent = 1; }), on},
        {"gamma info, history open", ID_GAMMA_INFO,
         with([](RunState& s) { s = Built(); s.m_bProbePresent = s.m_bProbeHistoOpen = 1; }), off},
        {"gamma info not built", ID_GAMMA_INFO, with([](RunState& s) { s.m_bProbePresent = 1; }), off},
        {"gamma calibration", ID_GAMMA_CALIBRATION,
         with([](RunState& s) { s = Built(); s.m_bGammaCalibBuilt = s.m_bProbePresent = 1; }), on},
        {"gamma calibration not built", ID_GAMMA_CALIBRATION, with([](RunState& s) { s.m_bProbePresent = 1; }), off},
        {"gamma calibration while sampling", ID_GAMMA_CALIBRATION,
         with([](RunState& s) { s.m_bGammaCalibBuilt = s.m_bProbePresent = s.m_bSamplingOn = 1; }), off},
        {"gamma plot settings not built", ID_GAMMA_DRAW_SET, RunState{}, off},
        {"gamma plot settings", ID_GAMMA_DRAW_SET, Built(), on},
        {"gamma history not built", ID_GAMMA_HISTORY, RunState{}, off},
        {"gamma history", ID_GAMMA_HISTORY, Built(), on},
        {"gamma history waiting for the coefficient", ID_GAMMA_HISTORY,
         with([](RunState& s) { s = Built(); s.m_bGammaCalibWait = 1; }), off},
        {"gamma history open", ID_GAMMA_HISTORY, with([](RunState& s) { s = Built(); s.m_bGammaHistOpen = 1; }),
         {false, true, std::nullopt}},
    };
    // Holds the ids reached by at least one row. It is used below to find table commands that were
    // left without a row.
    std::set<unsigned> covered;
    for (const auto& r : rows) {
        // The row's name goes into the failure message because ids repeat across rows.
        EXPECT_EQ(EvaluateCommand(r.id, r.state), r.expected) << r.name;
        covered.insert(r.id);
    }
    // Every command in the main table needs a row unless it is reachable only by a key. Adding a
    // command to the table without a row fails here.
    for (const CommandText& command : MainCommands())
        EXPECT_TRUE(command.accelOnly || covered.count(command.id)) << "no row for " << command.id;
}

// Run returns true only when the id has a handler and EvaluateCommand enables it in the given
// state, and only then does the handler run.
TEST(CommandDispatch, AHandlerRunsOnlyWhileItsRuleEnablesIt)
{
    // The dispatch starts with no handlers. ID_APP_ABOUT is never given one below.
    CommandDispatch dispatch;
    std::vector<unsigned> ran;
    // Each handler captures its own id by value and appends it to ran. ran therefore shows which
    // calls ran and in what order.
    for (unsigned id : {ID_FILE_NEW, ID_COMM_TEST, ID_VIEW_GAMMA, ID_VIEW_DIAL, ID_DEPTH_CONTROL})
        dispatch.SetHandler(id, [&ran, id] { ran.push_back(id); });
    RunState state;
    // A probe is present, but nothing is connected and no window is built.
    state.m_bProbePresent = 1;
    // The link test needs a connection, so its handler does not run.
    EXPECT_FALSE(dispatch.Run(ID_COMM_TEST, state)); // not connected
    EXPECT_TRUE(dispatch.Run(ID_VIEW_GAMMA, state));
    EXPECT_FALSE(dispatch.Run(ID_APP_ABOUT, state)); // enabled or not, it has no handler
    // Depth control needs both the probe and its panel built. m_bDepthPanelBuilt is off until the
    // next line.
    EXPECT_FALSE(dispatch.Run(ID_DEPTH_CONTROL, state)); // its window is not there
    state.m_bDepthPanelBuilt = 1;
    EXPECT_TRUE(dispatch.Run(ID_DEPTH_CONTROL, state));
    // Connecting disables new-file but leaves the dial view enabled.
    state.m_bConnected = 1;
    EXPECT_FALSE(dispatch.Run(ID_FILE_NEW, state));
    EXPECT_TRUE(dispatch.Run(ID_VIEW_DIAL, state));
    // Only the three calls that returned true left a trace, in call order.
    EXPECT_EQ(ran, (std::vector<unsigned>{ID_VIEW_GAMMA, ID_DEPTH_CONTROL, ID_VIEW_DIAL}));
}

// Cross-checks the command table, the menus and the toolbar against each other.
TEST(CommandTable, EveryShownCommandExistsOnceWithBothTexts)
{
    std::set<unsigned> ids;
    for (const CommandText& command : MainCommands()) {
        // insert().second is false for an id already seen, which catches a duplicate.
        EXPECT_TRUE(ids.insert(command.id).second) << "twice: " << command.id;
        // Both the Chinese and the English text must be non-empty.
        EXPECT_FALSE(command.text.zh.isEmpty() || command.text.en.isEmpty()) << command.id;
    }
    // A multiset counts an id placed twice in the menus twice, so the exactly-once check below
    // catches it.
    std::multiset<unsigned> inMenu;
    for (const MenuLayout& menu : MainMenu())
        for (const MenuEntry& entry : menu.entries) {
            // An entry with id 0 adds no command of its own, but any ids in its items are still
            // counted.
            if (entry.id != 0)
                inMenu.insert(entry.id);
            inMenu.insert(entry.items.begin(), entry.items.end());
        }
    // Key-only and toolbarMenu commands must be absent from the menus; every other command must
    // appear exactly once.
    for (const CommandText& command : MainCommands())
        EXPECT_EQ(inMenu.count(command.id), command.accelOnly || command.toolbarMenu ? 0u : 1u) << command.id;
    // The menus may reference no id that is missing from the table.
    for (unsigned id : inMenu)
        EXPECT_TRUE(ids.count(id)) << id;
    // The toolbar shows menu commands only, each once.
    const auto& toolbar = ToolbarCommands();
    // The set drops duplicates, so a repeated toolbar id makes the size differ from
    // kToolbarButtons.
    EXPECT_EQ(std::set<unsigned>(toolbar.begin(), toolbar.end()).size(), kToolbarButtons);
    // Each toolbar button must also appear exactly once in the menus.
    for (unsigned id : toolbar)
        EXPECT_EQ(inMenu.count(id), 1u) << id;
    // The toolbar starts with new-file and ends with about.
    EXPECT_EQ(toolbar.front(), ID_FILE_NEW);
    EXPECT_EQ(toolbar.back(), ID_APP_ABOUT);
}

// Each key must reach exactly one command. A key with no owner fails the comparison, and so does a
// key with two.
TEST(CommandTable, KeysReachTheirCommands)
{
    // Ctrl+C belongs to connect here; copy is reached by Ctrl+Ins.
    const struct {
        const char* key;
        unsigned id;
    } keys[] = {{"Ctrl+N", ID_FILE_NEW},    {"Ctrl+O", ID_FILE_OPEN},   {"Ctrl+C", ID_CONNECT},
                {"Ctrl+S", ID_FILE_SAVE},   {"Ctrl+P", ID_FILE_PRINT},  {"Alt+Backspace", ID_EDIT_UNDO},
                {"Shift+Del", ID_EDIT_CUT}, {"Ctrl+Ins", ID_EDIT_COPY}, {"Shift+Ins", ID_EDIT_PASTE},
                {"F6", ID_NEXT_PANE},       {"Shift+F6", ID_PREV_PANE}};
    for (const auto& k : keys) {
        std::vector<unsigned> owners;
        // Scans the whole table, collecting every command whose shortcuts contain the key.
        for (const CommandText& command : MainCommands())
            if (command.shortcuts.contains(QLatin1String(k.key)))
                owners.push_back(command.id);
        // The comparison is against a one-element vector, so the order of the scan does not
        // matter.
        EXPECT_EQ(owners, std::vector<unsigned>{k.id}) << k.key;
    }
}
