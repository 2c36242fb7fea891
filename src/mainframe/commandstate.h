#pragma once
// The main frame's command rules: for every command id, whether it is enabled,
// whether it is marked, and the label it shows, from the run-state flags. The
// frame applies the result in one update routine and asks again right before
// a command runs, so a handler never runs while its rule says no.
#include "base/bilingualtext.h"

#include <optional>

// The flags the command rules read: the frame's run-state switches and the
// application's device and tool flags. Copied, never owned.
struct RunState {
    int m_nLanguage = 0;
    // Frame switches.
    int m_bConnected = 0;
    int m_bSamplingOn = 0;
    int m_bPulseTestOn = 0;
    int m_bRealTimeTestOn = 0;
    int m_bReplaying = 0;
    int m_bReplayPaused = 0;
    int m_bReplayStarted = 0;
    int m_bRecordingWave = 0;
    int m_bSystemSetOpen = 0;
    int m_bWorkSetOpen = 0;
    int m_bHistoPending = 0;
    int m_bStickSlipOn = 0;
    int m_bProbeModeWait = 0;
    int m_bGammaCalibWait = 0; // the gamma history command waits for the gamma coefficient
    int m_nViewMode = 2; // 2 dial, 1 gamma
    // Application flags.
    int m_bDirChannelPresent = 0;
    int m_bProbePresent = 0;
    int m_bDisplayPresent = 0;
    int m_bDepthUnitPresent = 0;
    int m_bDirChannelExPresent = 0;
    int m_bGammaChannelPresent = 0;
    int m_bDirChannelExAnswered = 0;
    int m_bGammaChannelAnswered = 0;
    int m_bProbeHistoOpen = 0;
    int m_bGammaHistOpen = 0;
    int m_bDepthCtrlOpen = 0;
    int m_bWorkSetEnabled = 1;
    int m_bCompensationLoaded = 0;
    int m_bGammaCalibRead = 0;
    // Frame chrome.
    int m_bStatusBarShown = 1;
    // Windows of other subsystems that a command opens: each command stays
    // disabled until the code that builds its window sets its flag in the frame.
    int m_bWorkSetBuilt = 0;        // 32880, CDialog_WorkSet
    int m_bDepthPanelBuilt = 0;     // 32972, CDepthcontrol
    int m_bProbeInfoBuilt = 0;      // 32882, DisplayTginfo
    int m_bProbeClockBuilt = 0;     // 32899, CDialog_TimeJY
    int m_bFlowTestBuilt = 0;       // 32887, CDialog_LiuLiangTest
    int m_bGammaHistoBuilt = 0;     // 32962, CGAMMAHISTODATA
    int m_bPreviewBuilt = 0;        // 57609, CPreviewDemoDlg
    int m_bGammaPrintSetBuilt = 0;  // 32991, GammaPrintSet
    int m_bProbeModeBuilt = 0;      // 32883, CDialogTab
    int m_bProbeHistoBuilt = 0;     // 32884, CDiaglogShowHisto
    int m_bDecodeRecordBuilt = 0;   // 32895, DeCodeDataRecord
    int m_bGammaSetupBuilt = 0;     // 32959, CGammaSetup
    int m_bGammaInfoBuilt = 0;      // 32960, CGammaInfo
    int m_bGammaCalibBuilt = 0;     // 32963, CGammaBiaoding
    int m_bGammaDrawSetBuilt = 0;   // 32961, CGammaDrawSeting
};

struct CommandState {
    bool enabled = false;
    bool marked = false;
    // A label that replaces the command's text; none keeps the text as it is.
    std::optional<BilingualText> label;

    friend bool operator==(const CommandState&, const CommandState&) = default;
};

// The rule of one command. A command whose rule is not built yet is disabled.
CommandState EvaluateCommand(unsigned id, const RunState& state);
