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
    RunState idle;
    RunState busy;
    busy.m_bConnected = busy.m_bSamplingOn = busy.m_bPulseTestOn = busy.m_bRealTimeTestOn = 1;
    busy.m_bReplaying = busy.m_bRecordingWave = busy.m_bProbeModeWait = 1;
    busy.m_bProbeHistoOpen = busy.m_bGammaHistOpen = busy.m_bDepthCtrlOpen = 1;
    busy.m_bWorkSetEnabled = 0;
    RunState english;
    english.m_nLanguage = 1;
    english.m_nViewMode = 1;
    RunState present;
    present.m_bProbePresent = present.m_bDirChannelPresent = present.m_bDisplayPresent = 1;
    present.m_bDepthUnitPresent = present.m_bDirChannelExPresent = present.m_bGammaChannelPresent = 1;
    return {idle, busy, english, present};
}

} // namespace

TEST(CommandState, ViewModeCommandsAreAlwaysEnabledAndUnmarked)
{
    for (const RunState& state : SomeRunStates())
        for (unsigned id : {ID_VIEW_DIAL, ID_VIEW_GAMMA})
            EXPECT_EQ(EvaluateCommand(id, state), (CommandState{true, false, std::nullopt})) << id;
}

TEST(CommandState, CommandsWithoutTheirHandlerYetAreDisabled)
{
    const std::set<unsigned> built{ID_VIEW_DIAL,  ID_VIEW_GAMMA,  ID_CONNECT,         ID_PORT_SELECT,
                                   ID_SYSTEM_SET, ID_DISPLAY_SET, ID_DISPLAY_MESSAGE, ID_COMM_TEST,
                                   ID_REPLAY_WAVE, ID_PAUSE_WAVE, ID_STOP_WAVE,       ID_SAMPLING,
                                   ID_PULSE_TEST, ID_RECORD_WAVE, ID_REAL_TIME_TEST,  ID_PRESSURE_CALIB,
                                   ID_WORK_SET,   ID_PROBE_CLOCK, ID_FLOW_TEST,       ID_PROBE_INFO,
                                   ID_DEPTH_CONTROL, ID_GAMMA_HISTORY};
    for (const RunState& state : SomeRunStates()) {
        for (const CommandText& command : MainCommands()) {
            if (!built.count(command.id)) {
                EXPECT_FALSE(EvaluateCommand(command.id, state).enabled) << command.id;
            }
        }
    }
    EXPECT_FALSE(EvaluateCommand(12345, RunState{}).enabled);
}

// Depth control: with the probe present, while neither the probe history nor the panel is open.
TEST(CommandState, DepthControlRow)
{
    const struct {
        int probe, histo, open;
        bool enabled;
    } cases[] = {{1, 0, 0, true}, {0, 0, 0, false}, {1, 1, 0, false}, {1, 0, 1, false}};
    for (const auto& c : cases) {
        RunState s;
        s.m_bProbePresent = c.probe;
        s.m_bProbeHistoOpen = c.histo;
        s.m_bDepthCtrlOpen = c.open;
        s.m_bDepthUnitPresent = 0; // the missing unit only warns
        const CommandState state = EvaluateCommand(ID_DEPTH_CONTROL, s);
        EXPECT_EQ(state.enabled, c.enabled);
        EXPECT_FALSE(state.marked);
    }
}

// The gamma history manager: disabled and checked while it is open.
TEST(CommandState, GammaHistoryRow)
{
    RunState open;
    open.m_bGammaHistOpen = 1;
    EXPECT_EQ(EvaluateCommand(ID_GAMMA_HISTORY, RunState{}), (CommandState{true, false, std::nullopt}));
    EXPECT_EQ(EvaluateCommand(ID_GAMMA_HISTORY, open), (CommandState{false, true, std::nullopt}));
}

// The link commands and the settings dialogs: enabled, mark and label by the run state.
TEST(CommandState, LinkAndSettingsRows)
{
    const BilingualText start{QStringLiteral("开始连接"), QStringLiteral("Start to connect")};
    const BilingualText stop{QStringLiteral("断开连接"), QStringLiteral("Disconnect")};
    auto with = [](auto change) {
        RunState s;
        change(s);
        return s;
    };
    const struct {
        const char* name;
        unsigned id;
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
        {"pause idle", ID_PAUSE_WAVE, RunState{}, {false, false, std::nullopt}},
        {"pause idle, pause set", ID_PAUSE_WAVE, with([](RunState& s) { s.m_bReplayPaused = 1; }),
         {false, true, std::nullopt}},
        {"stop playing", ID_STOP_WAVE, with([](RunState& s) { s.m_bReplaying = 1; }), {true, false, std::nullopt}},
        {"stop idle", ID_STOP_WAVE, RunState{}, {false, false, std::nullopt}},
        {"link test, history open", ID_COMM_TEST,
         with([](RunState& s) { s.m_bConnected = s.m_bProbeHistoOpen = 1; }), {false, false, std::nullopt}},
        {"work settings", ID_WORK_SET, RunState{}, {true, false, std::nullopt}},
        {"work settings shown", ID_WORK_SET, with([](RunState& s) { s.m_bWorkSetOpen = 1; }),
         {true, true, std::nullopt}},
        {"work settings during the real-time test", ID_WORK_SET,
         with([](RunState& s) { s.m_bWorkSetEnabled = 0; }), {false, false, std::nullopt}},
        {"probe clock, connected with the channel", ID_PROBE_CLOCK,
         with([](RunState& s) { s.m_bConnected = s.m_bDirChannelPresent = 1; }), {true, false, std::nullopt}},
        {"probe clock, not connected", ID_PROBE_CLOCK, with([](RunState& s) { s.m_bDirChannelPresent = 1; }),
         {false, false, std::nullopt}},
        {"probe clock while sampling", ID_PROBE_CLOCK,
         with([](RunState& s) { s.m_bConnected = s.m_bDirChannelPresent = s.m_bSamplingOn = 1; }),
         {false, false, std::nullopt}},
        {"probe clock, probe busy", ID_PROBE_CLOCK,
         with([](RunState& s) { s.m_bConnected = s.m_bDirChannelPresent = s.m_bProbeModeWait = 1; }),
         {false, false, std::nullopt}},
        {"probe clock, history open", ID_PROBE_CLOCK,
         with([](RunState& s) { s.m_bConnected = s.m_bDirChannelPresent = s.m_bProbeHistoOpen = 1; }),
         {true, false, std::nullopt}},
        {"flow test, history open", ID_FLOW_TEST,
         with([](RunState& s) { s.m_bConnected = s.m_bDirChannelPresent = s.m_bProbeHistoOpen = 1; }),
         {false, false, std::nullopt}},
        {"flow test during the pulse test", ID_FLOW_TEST,
         with([](RunState& s) { s.m_bConnected = s.m_bDirChannelPresent = s.m_bPulseTestOn = 1; }),
         {false, false, std::nullopt}},
        {"flow test", ID_FLOW_TEST, with([](RunState& s) { s.m_bConnected = s.m_bDirChannelPresent = 1; }),
         {true, false, std::nullopt}},
        {"probe info, extended channel answered", ID_PROBE_INFO,
         with([](RunState& s) { s.m_bDirChannelExAnswered = s.m_bSamplingOn = 1; }), {true, false, std::nullopt}},
        {"probe info, gamma channel answered, real-time test", ID_PROBE_INFO,
         with([](RunState& s) { s.m_bGammaChannelAnswered = s.m_bRealTimeTestOn = 1; }), {false, false, std::nullopt}},
        {"probe info, probe busy", ID_PROBE_INFO,
         with([](RunState& s) { s.m_bConnected = s.m_bDirChannelPresent = s.m_bProbeModeWait = 1; }),
         {false, false, std::nullopt}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(EvaluateCommand(r.id, r.state), r.expected) << r.name;
}

TEST(CommandDispatch, AHandlerRunsOnlyWhileItsRuleEnablesIt)
{
    CommandDispatch dispatch;
    std::vector<unsigned> ran;
    for (unsigned id : {ID_FILE_NEW, ID_COMM_TEST, ID_VIEW_GAMMA, ID_VIEW_DIAL})
        dispatch.SetHandler(id, [&ran, id] { ran.push_back(id); });
    const RunState state;
    EXPECT_FALSE(dispatch.Run(ID_FILE_NEW, state));
    EXPECT_FALSE(dispatch.Run(ID_COMM_TEST, state)); // not connected
    EXPECT_TRUE(dispatch.Run(ID_VIEW_GAMMA, state));
    EXPECT_FALSE(dispatch.Run(ID_APP_ABOUT, state)); // enabled or not, it has no handler
    EXPECT_TRUE(dispatch.Run(ID_VIEW_DIAL, state));
    EXPECT_EQ(ran, (std::vector<unsigned>{ID_VIEW_GAMMA, ID_VIEW_DIAL}));
}

TEST(CommandTable, EveryShownCommandExistsOnceWithBothTexts)
{
    std::set<unsigned> ids;
    for (const CommandText& command : MainCommands()) {
        EXPECT_TRUE(ids.insert(command.id).second) << "twice: " << command.id;
        EXPECT_FALSE(command.text.zh.isEmpty() || command.text.en.isEmpty()) << command.id;
    }
    std::multiset<unsigned> inMenu;
    for (const MenuLayout& menu : MainMenu())
        for (const MenuEntry& entry : menu.entries) {
            if (entry.id != 0)
                inMenu.insert(entry.id);
            inMenu.insert(entry.items.begin(), entry.items.end());
        }
    for (const CommandText& command : MainCommands())
        EXPECT_EQ(inMenu.count(command.id), command.accelOnly ? 0u : 1u) << command.id;
    for (unsigned id : inMenu)
        EXPECT_TRUE(ids.count(id)) << id;
    // The toolbar shows menu commands only, each once.
    const auto& toolbar = ToolbarCommands();
    EXPECT_EQ(std::set<unsigned>(toolbar.begin(), toolbar.end()).size(), kToolbarButtons);
    for (unsigned id : toolbar)
        EXPECT_EQ(inMenu.count(id), 1u) << id;
    EXPECT_EQ(toolbar.front(), ID_FILE_NEW);
    EXPECT_EQ(toolbar.back(), ID_APP_ABOUT);
}

TEST(CommandTable, KeysReachTheirCommands)
{
    const struct {
        const char* key;
        unsigned id;
    } keys[] = {{"Ctrl+N", ID_FILE_NEW},    {"Ctrl+O", ID_FILE_OPEN},   {"Ctrl+C", ID_CONNECT},
                {"Ctrl+S", ID_FILE_SAVE},   {"Ctrl+P", ID_FILE_PRINT},  {"Alt+Backspace", ID_EDIT_UNDO},
                {"Shift+Del", ID_EDIT_CUT}, {"Ctrl+Ins", ID_EDIT_COPY}, {"Shift+Ins", ID_EDIT_PASTE},
                {"F6", ID_NEXT_PANE},       {"Shift+F6", ID_PREV_PANE}};
    for (const auto& k : keys) {
        std::vector<unsigned> owners;
        for (const CommandText& command : MainCommands())
            if (command.shortcuts.contains(QLatin1String(k.key)))
                owners.push_back(command.id);
        EXPECT_EQ(owners, std::vector<unsigned>{k.id}) << k.key;
    }
}
