#pragma once
// The history viewer's state, kept by its owner for the whole run so a closed
// and reopened viewer finds its lists as it left them, and the enabling of the
// viewer's controls per event, as data.
#include "probe/histoformat.h"

#include <span>

struct HistoViewerState {
    int m_nTotal = 0;          // records in the full list
    int m_nReceived = 0;       // records received so far in a read-out
    int m_bReadComplete = 0;   // 1 once the last announced record arrived
    int m_nLastTickCount = -1000; // m_nReceived at the previous watchdog tick, kept across read-outs
    int m_nSource = 0;         // 0 nothing, 1 full list, 2 view list from a multi-point file
    int m_nViewState = 1;      // 1 full list, 2 multi-point set, 3 view list from a start point, 5 view list of a file
    int m_nStartRow = -1;      // timing start in the full list, -1 none
    int m_nViewCount = 0;
    int m_nPointCount = 0;
    int m_bNormalOrder = 1;    // 0 while the multi-point set is reversed
    HistoDisplaySwitches Switches;
};

// The viewer's controls by id; kHistoMenuItem is the item at position 1 of its system menu.
namespace HistoCtl {
constexpr int PumpOn = 1057, PumpOff = 1059, CompHighSide = 1060, CompAzimuth = 1061;
constexpr int Settings = 1063, ReadProbe = 1064, SaveFile = 1065, ReadFile = 1066, ExportAll = 1067, Close = 1068;
constexpr int ExportPoints = 1069, SavePoints = 1071, ReadPoints = 1072, AutoDepth = 1073, ViewCombo = 1134;
constexpr int MenuItem = -1;
} // namespace HistoCtl

enum class HistoEvent {
    DialogCreated,
    ReadStarted,
    CountZero,
    ReadComplete,
    ReadFailed,
    JobFileRead,
    SettingsOpened,
    SettingsClosed,
    StartChosen,
    TimeAnomaly,
    ShowAllFullList,
    ShowAllPointsFile,
    ShowSelected,
    ShowSelectedPointsFile,
    Reverse,
    PointsFileRead,
};

// Controls not named keep their state.
struct HistoEnableRule {
    HistoEvent event;
    std::span<const int> enabled;
    std::span<const int> disabled;
};
const HistoEnableRule& HistoEnableRuleFor(HistoEvent event);
