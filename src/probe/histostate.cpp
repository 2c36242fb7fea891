/*
 * Holds the data table that says which viewer controls each event enables and disables. Each event
 * has one row listing the enabled and the disabled control ids, and HistoEnableRuleFor looks a row
 * up by the event's numeric value. Callers apply both lists, and controls that appear in neither
 * keep their state.
 */
#include "probe/histostate.h"

#include <array>

namespace {
using namespace HistoCtl;

// C++ forbids zero-length arrays, so this one-element array gives kEmpty something to point at.
constexpr int kNone[] = {0};

// After creation only settings, the two reads, close and the points read are enabled; everything
// that needs data stays off.
constexpr int kCreatedOn[] = {Settings, ReadProbe, ReadFile, Close, ReadPoints};
constexpr int kCreatedOff[] = {PumpOn, PumpOff, CompHighSide, CompAzimuth, SaveFile, ExportAll,
                               ExportPoints, SavePoints, AutoDepth, ViewCombo};
// While a read-out runs, every control is disabled except ReadProbe, which is named in neither
// list.
constexpr int kReadOff[] = {PumpOn, PumpOff, CompHighSide, CompAzimuth, Settings, SaveFile, ReadFile,
                            ExportAll, Close, ExportPoints, ReadPoints, AutoDepth, ViewCombo, MenuItem};
// An empty read-out keeps file reading and settings usable but leaves the pump and compensation
// boxes alone.
constexpr int kZeroOn[] = {Settings, SaveFile, ReadFile, ExportAll, Close, MenuItem};
constexpr int kPointsOff[] = {ExportPoints, AutoDepth};
constexpr int kCompleteOn[] = {PumpOn, PumpOff, CompHighSide, CompAzimuth, Settings, SaveFile,
                               ReadFile, ExportAll, Close, ViewCombo, MenuItem};
constexpr int kFailedOn[] = {Settings, ReadFile, Close, MenuItem};
constexpr int kJobOn[] = {PumpOn, PumpOff, CompHighSide, CompAzimuth, SaveFile, ExportAll, ViewCombo};
constexpr int kJobOff[] = {ExportPoints, ReadPoints, AutoDepth};
// ViewCombo, the four boxes and MenuItem are absent here, so they keep their state while settings
// are open.
constexpr int kSettingsOff[] = {Settings, ReadProbe, SaveFile, ReadFile, ExportAll, Close,
                                ExportPoints, SavePoints, ReadPoints, AutoDepth};
constexpr int kSavePoints[] = {SavePoints};
constexpr int kStartOff[] = {PumpOn, PumpOff, CompHighSide, CompAzimuth, Settings, ReadProbe, SaveFile,
                             ReadFile, ExportAll, ExportPoints, ReadPoints, AutoDepth};
constexpr int kFullListOn[] = {PumpOn, PumpOff, CompHighSide, CompAzimuth, Settings, ReadProbe,
                               SaveFile, ReadFile, ExportAll};
constexpr int kFullListOff[] = {ExportPoints, SavePoints, AutoDepth};
constexpr int kFileAllOn[] = {SavePoints, ReadPoints};
constexpr int kSelectedOff[] = {PumpOn, PumpOff, CompHighSide, CompAzimuth, Settings, ReadProbe,
                                SaveFile, ReadFile, ExportAll, SavePoints};
constexpr int kSelectedFileOff[] = {PumpOn, PumpOff, CompHighSide, CompAzimuth, Settings, ReadProbe,
                                    SaveFile, ReadFile, ExportAll, SavePoints, ReadPoints};
constexpr int kReverseOff[] = {Settings, ReadProbe, SaveFile, ReadFile, ExportAll};
constexpr int kPointsFileOn[] = {SavePoints, ViewCombo};
constexpr int kPointsFileOff[] = {ReadProbe, ReadFile};

// A zero-length span over kNone, so the rows can name no controls without a null span.
const std::span<const int> kEmpty(kNone, 0);

// The array size must equal the number of HistoEvent values, and each row must sit at its event's
// index, since the lookup trusts that order and checks nothing.
const std::array<HistoEnableRule, 16> kRules = {{
    {HistoEvent::DialogCreated, kCreatedOn, kCreatedOff},
    {HistoEvent::ReadStarted, kEmpty, kReadOff},
    {HistoEvent::CountZero, kZeroOn, kPointsOff},
    {HistoEvent::ReadComplete, kCompleteOn, kPointsOff},
    {HistoEvent::ReadFailed, kFailedOn, kEmpty},
    {HistoEvent::JobFileRead, kJobOn, kJobOff},
    {HistoEvent::SettingsOpened, kEmpty, kSettingsOff},
    {HistoEvent::SettingsClosed, kCreatedOn, kEmpty},
    {HistoEvent::StartChosen, kSavePoints, kStartOff},
    {HistoEvent::TimeAnomaly, kFullListOn, kFullListOff},
    {HistoEvent::ShowAllFullList, kFullListOn, kFullListOff},
    {HistoEvent::ShowAllPointsFile, kFileAllOn, kPointsOff},
    {HistoEvent::ShowSelected, kPointsOff, kSelectedOff},
    {HistoEvent::ShowSelectedPointsFile, kPointsOff, kSelectedFileOff},
    {HistoEvent::Reverse, kPointsOff, kReverseOff},
    {HistoEvent::PointsFileRead, kPointsFileOn, kPointsFileOff},
}};
} // namespace

const HistoEnableRule& HistoEnableRuleFor(HistoEvent event)
{
    // The rows stand in the order of the events.
    return kRules[static_cast<std::size_t>(event)];
}
