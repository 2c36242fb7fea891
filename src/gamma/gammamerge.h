#pragma once
// Turning downhole gamma records into a depth log: vertical depth of the depth
// records from the survey stations, the nearest-time match of each gamma record
// to a depth record, the validity filter and the depth smoothing.
#include "base/bilingualtext.h"
#include "base/records.h"
#include "store/depthrecords.h"
#include "store/readprogress.h"
#include "store/siderecords.h"
#include "store/storestatus.h"

#include <QStringList>
#include <span>
#include <vector>

// Validity codes of GammaData.
enum GammaValidity : int { kGammaInvalid = 0, kGammaValid = 1, kGammaDepthOutOfOrder = 2, kGammaCountSpike = 3 };

// The texts of the grid's nine columns for table record `index` (language 1 English).
QStringList GammaGridCells(const GammaData& g, int index, int language);

// The mark of a validity code in the first grid column.
QString GammaValidityMark(int validity);
// The double click on a record: 1 -> 0, 0 -> 1, 2 -> 1, 3 stays.
int ToggledValidity(int validity);

// True when a's MD is smaller than b's; a station with a MD that is not a number sorts last.
bool CompareStationMd(const CalcVeticalDepth& a, const CalcVeticalDepth& b);
// Stable sort by CompareStationMd.
void SortStations(std::vector<CalcVeticalDepth>& stations);

// Vertical depth along the stations (sorted by MD), for depths asked in any order
// with a station cursor that only moves forward: a depth is interpolated in the
// first interval, from the current base point on, whose upper station lies more
// than 0.01 m below it; beyond the last station the hole goes on straight. The
// base point starts at the surface, vertical, azimuth 0. Each azimuth step is
// taken the short way round, and an interval of zero length only moves the base.
class StationWalk {
public:
    static constexpr float kStationMargin = 0.01f;
    explicit StationWalk(std::span<const CalcVeticalDepth> sortedStations);
    float TvdAtMd(float md);

private:
    void Advance(); // the base point moves to the next station
    void Rates();   // of the interval from the base point to the next station

    std::span<const CalcVeticalDepth> m_stations;
    std::size_t m_next = 0;
    CalcVeticalDepth m_base{};
    float m_baseTvd = 0.0f;
    float m_incRate = 0.0f;
    float m_aziRate = 0.0f;
};

// ComputeDepthTvd: fills the TVD of every depth record, in file order.
void ComputeDepthTvd(std::vector<DepthData>& depth, std::span<const CalcVeticalDepth> sortedStations);

// The nearest-time search over the depth records: a binary search over the times,
// sorted once when they are not in order already, that gives the plain scan's answer:
// the record from the start index on with the smallest whole-second distance below
// the tolerance, the first in the file of equally near ones.
class GammaDepthMatcher {
public:
    static constexpr int kToleranceSeconds = 10;
    explicit GammaDepthMatcher(std::span<const DepthData> depth) : m_index(depth) {}
    // FindNearestDepth: with a match, *startIndex becomes it and md, state and tvd are set
    // (tvd = MD without stations); none: MD 0, state 2, TVD 0, *startIndex unchanged.
    bool FindNearestDepth(int* startIndex, const KoraDateTime& time, int toleranceSeconds, float* md, int* state,
                          float* tvd, bool stationsLoaded) const;

private:
    DepthTimeIndex m_index;
};

// MatchGammaToDepth: MD, TVD and state of every gamma record from its nearest depth record.
void MatchGammaToDepth(std::vector<GammaData>& gamma, std::span<const DepthData> depth, bool stationsLoaded);

// The merge's refusals, in the manager and in the tool: no depth records, no gamma records.
BilingualText MergeDepthEmptyText();
BilingualText MergeGammaEmptyText();

// The merge of the manager and of the tool: with stations (sorted here) the depth
// records get their TVD first and the gamma records take it; without, TVD = MD.
void MergeGammaWithDepth(std::vector<GammaData>& gamma, std::vector<DepthData>& depth,
                         std::vector<CalcVeticalDepth>& stations);

// The files of a merge, and what reading them gave. The records of Depth.dat are
// not kept: the first pass keeps, of each record within the tolerance of a gamma
// time, its time and position (16 bytes); the second fills the matched gamma
// records from the file, walking the vertical depth along it as ComputeDepthTvd
// does. So a Depth.dat of millions of records is neither held whole nor copied.
struct GammaMergeFiles {
    QString depth;
    QString gamma;
    QString stations;
};
struct GammaMergeRun {
    StoreStatus depthStatus = StoreStatus::Ok();
    std::size_t depthRecords = 0;
    StoreStatus gammaStatus = StoreStatus::Ok();
    StoreStatus stationsStatus = StoreStatus::Ok();
    std::vector<CalcVeticalDepth> stations; // sorted by MD
    std::vector<GammaData> gamma;           // merged
};
// The same records as MergeGammaWithDepth over the loaded files. A cancelled run
// stops between pieces; what it gives then is of no use.
GammaMergeRun MergeGammaFiles(const GammaMergeFiles& files, const ReadProgress& progress = {});

// The validity marks of the filter over records already reduced to the drilling ones;
// a count spike, once marked, keeps its mark; a depth out of order is cleared by the
// next triple in order.
void MarkValidity(std::span<GammaData> records);
// Drilling records (state 1) of `merged`, in order, marked.
std::vector<GammaData> FilterValid(std::span<const GammaData> merged);

// Count and API of each record replaced by their means over the records around it whose
// MD lies within 0.15 m of its own (a run that stops at the first record further off).
void SmoothByDepth(std::vector<GammaData>& records);
