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
    for (const RunState& state : SomeRunStates()) {
        for (const CommandText& command : MainCommands()) {
            if (command.id != ID_VIEW_DIAL && command.id != ID_VIEW_GAMMA) {
                EXPECT_FALSE(EvaluateCommand(command.id, state).enabled) << command.id;
            }
        }
    }
    EXPECT_FALSE(EvaluateCommand(12345, RunState{}).enabled);
}

TEST(CommandDispatch, AHandlerRunsOnlyWhileItsRuleEnablesIt)
{
    CommandDispatch dispatch;
    std::vector<unsigned> ran;
    for (unsigned id : {ID_FILE_NEW, ID_CONNECT, ID_VIEW_GAMMA, ID_VIEW_DIAL})
        dispatch.SetHandler(id, [&ran, id] { ran.push_back(id); });
    const RunState state;
    EXPECT_FALSE(dispatch.Run(ID_FILE_NEW, state));
    EXPECT_FALSE(dispatch.Run(ID_CONNECT, state));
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
    for (const MenuSpec& menu : MainMenu())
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
