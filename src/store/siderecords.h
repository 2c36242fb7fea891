#pragma once
// The side files of the depth and gamma tools: the drill-string table ZJDATA.dat,
// the depth snapshot DepthTempdata.dat, the survey stations ParamOfVeticalDepth.dat
// and the gamma scratch files. Each has its own field order on disk.
#include "base/records.h"
#include "store/depthrecords.h"
#include "store/fieldlayout.h"
#include "store/gammadecodedata.h"
#include "store/spreadsheetcell.h"
#include "store/storestatus.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

// One row of the drill-string table (36 bytes on disk, text first).
struct ZJTableCell {
    std::int32_t Flag = 0; // 0 no mark, 1 "√", 2 "×"
    QString DrillNumber;
    float SingleLength = 0.0f; // m
    float DrillLength = 0.0f;  // m, cumulative
    float Depth = 0.0f;        // m, kelly-down depth
    friend bool operator==(const ZJTableCell&, const ZJTableCell&) = default;
};

// One survey station (12 bytes on disk).
struct CalcVeticalDepth {
    float MD = 0.0f;          // m
    float Inclination = 0.0f; // degrees
    float Azimuth = 0.0f;     // degrees
    friend bool operator==(const CalcVeticalDepth&, const CalcVeticalDepth&) = default;
};

// The depth snapshot, in the file's order (48 + 24 x n bytes).
struct DepthSnapshot {
    float RefHookLoad = 0.0f;
    float HookLoad = 0.0f;
    float BlockHeight = 0.0f;
    float KellyIn = 0.0f;
    float JointLength = 0.0f;
    float BitDepth = 0.0f;
    float HoleDepth = 0.0f;
    double Travel = 0.0; // drawworks travel
    float JointValue2 = 0.0f;
    float HoleDepthMark = 0.0f;
    std::vector<DepthData> Records; // on disk: TVD, Depth, State, Time
    // Drilling records, already corrected, that Depth.dat is not known to hold:
    // the flush notes them before it appends them, and they stay when the append
    // fails.
    std::vector<DepthData> Unwritten;
    // Where the flush puts them: Depth.dat's size in whole records before its
    // append. None in a snapshot written before the size was noted.
    std::optional<qint64> UnwrittenAt;
    // The engine's state block, only when one of its values is not 0
    // (DepthSnapshotStateLayout); a snapshot without it reads them as 0.
    // How many of Records, from the first, were kept before a hole depth was typed:
    // they are written as they are at the next start of reading or correction.
    std::int32_t RecordsBeforeHoleEntry = 0;
    // The drill-string rows the next joint is taking: its first row and the row
    // count (0: none). Set while ZJDATA.dat may not yet hold them as used.
    std::int32_t NextJointRow = 0;
    std::int32_t NextJointRows = 0;
    // Gamma depths a correction found that table Gamma may not hold yet: written
    // again until the database takes them. A block of its own after the others,
    // only when there are any; a reader that knows no such block skips it.
    std::vector<GammaDepthStamp> GammaStamps{};
    // Those rows' lengths added up, to tell them in a table replaced since.
    float NextJointLength = 0.0f;
    // False for a state block written before the length was noted: its rows are
    // marked whatever they add up to, as they were then.
    bool NextJointLengthKnown = true;
    // A next joint refused because its snapshot could not be written: taken at the
    // first reading or step after the opening. In the pending block (-0x504B).
    bool NextJointDue = false;
    // The correction that joint runs first (the remaining length when it was refused):
    // none when the joint length was 0.
    std::optional<float> NextJointCorrection{};
    // The gamma rows already stamped when it was refused: its correction re-stamps those
    // after them, also when a restart has loaded them as rows of earlier joints.
    std::optional<std::int32_t> NextJointGammaFrom{};
    // The job data file the pending work (unwritten records, gamma stamps, the next
    // joint's rows, a due next joint) belongs to; empty in a snapshot that holds
    // none, or written before it was noted (then it is the current job's).
    QString Job{};
};

// The snapshot of a depth state with the drawworks travel, the last-joint
// depth and the depth points.
DepthSnapshot MakeDepthSnapshot(const DepthState& state, double travel, float holeDepthMark,
                                std::vector<DepthData> records);

// ZJDATA.dat: BHA length, call tolerance and the row count, then the rows.
struct DrillToolTableHead {
    float BhaLength = 0.0f;
    float CallTolerance = 0.0f;
    std::int32_t Count = 0;
};

struct DrillToolTableHeadLayout {
    using Record = DrillToolTableHead;
    static constexpr std::size_t kSize = 12;
    template <class V, class R> static void Visit(V& v, R& h)
    {
        v("BhaLength", h.BhaLength);
        v("CallTolerance", h.CallTolerance);
        v("Count", h.Count);
    }
};

// On disk the text comes first.
struct ZJTableCellLayout {
    using Record = ZJTableCell;
    static constexpr std::size_t kSize = 36;
    template <class V, class R> static void Visit(V& v, R& c)
    {
        v.Text("DrillNumber", c.DrillNumber, 20);
        v("Flag", c.Flag);
        v("SingleLength", c.SingleLength);
        v("DrillLength", c.DrillLength);
        v("Depth", c.Depth);
    }
};

// The leading values of the depth snapshot; the record count follows them.
struct DepthSnapshotHeadLayout {
    using Record = DepthSnapshot;
    static constexpr std::size_t kSize = 44;
    template <class V, class R> static void Visit(V& v, R& s)
    {
        v("RefHookLoad", s.RefHookLoad);
        v("HookLoad", s.HookLoad);
        v("BlockHeight", s.BlockHeight);
        v("KellyIn", s.KellyIn);
        v("JointLength", s.JointLength);
        v("BitDepth", s.BitDepth);
        v("HoleDepth", s.HoleDepth);
        v("Travel", s.Travel);
        v("JointValue2", s.JointValue2);
        v("HoleDepthMark", s.HoleDepthMark);
    }
};

// The snapshot's state block: a tag that no record count can be, the size of
// its values, then the values. Values a shorter block lacks read as 0; values a
// longer block adds after these are skipped.
struct DepthSnapshotStateLayout {
    using Record = DepthSnapshot;
    static constexpr std::int32_t kTag = -0x5354; // negative: never a count of unwritten records
    static constexpr std::size_t kSize = 16;
    template <class V, class R> static void Visit(V& v, R& s)
    {
        v("RecordsBeforeHoleEntry", s.RecordsBeforeHoleEntry);
        v("NextJointRow", s.NextJointRow);
        v("NextJointRows", s.NextJointRows);
        v("NextJointLength", s.NextJointLength);
    }
};

// A depth record in the snapshot: vertical depth first, unlike Depth.dat.
struct SnapshotRecordLayout {
    using Record = DepthData;
    static constexpr std::size_t kSize = 24;
    template <class V, class R> static void Visit(V& v, R& d)
    {
        v("TVD", d.TVD);
        v("Depth", d.Depth);
        v("State", d.State);
        v("Time", d.Time);
    }
};

struct CalcVeticalDepthLayout {
    using Record = CalcVeticalDepth;
    static constexpr std::size_t kSize = 12;
    template <class V, class R> static void Visit(V& v, R& s)
    {
        v("MD", s.MD);
        v("Inclination", s.Inclination);
        v("Azimuth", s.Azimuth);
    }
};

struct GammaTempLayout {
    using Record = GammaDecodeData;
    static constexpr std::size_t kSize = 52;
    template <class V, class R> static void Visit(V& v, R& g)
    {
        v.Text("State", g.State, 20);
        v("Time", g.Time);
        v("Depth", g.Depth);
        v("Cnt", g.Cnt);
        v("API", g.API);
        float sample = static_cast<float>(g.Sample); // a float in the file
        v("Sample", sample);
        if constexpr (!std::is_const_v<R>)
            g.Sample = sample;
        v("Validate", g.Validate);
    }
};

class SideRecords {
public:
    static constexpr std::size_t kDrillRowSize = ZJTableCellLayout::kSize;
    static constexpr std::size_t kSnapshotHeaderSize = DepthSnapshotHeadLayout::kSize + 4;
    static constexpr std::size_t kSnapshotRecordSize = SnapshotRecordLayout::kSize;
    static constexpr std::size_t kStationSize = CalcVeticalDepthLayout::kSize;
    static constexpr std::size_t kGammaTempRecordSize = GammaTempLayout::kSize;

    // The largest files a job can hold; a larger one is refused unread, with a
    // message that says the limit. Each allows a record cut short at the end.
    // The drill-string table is typed or imported from a sheet, which holds at
    // most kSheetMaxRows rows: a million singles, a string longer than any hole.
    static constexpr qint64 kMaxDrillTableBytes = qint64{DrillToolTableHeadLayout::kSize} +
                                                  qint64{kSheetMaxRows} * qint64{kDrillRowSize} +
                                                  kDrillRowSize - 1;
    // The snapshot's records are those of the job not yet in Depth.dat and those an
    // append could not write: together at most the records a job keeps, the latter
    // in their block (tag, length, place, count); then the state block.
    static constexpr qint64 kUnwrittenBlockOverhead = 4 + 4 + 8 + 4;
    static constexpr qint64 kSnapshotStateBlockSize = 8 + DepthSnapshotStateLayout::kSize;
    // The gamma stamps' block (tag, length, count, then rowid, time and depth each):
    // at most one a gamma record, no more of them than a job keeps depth records.
    static constexpr std::size_t kGammaStampSize = 8 + 12 + 4;
    static constexpr qint64 kMaxGammaStamps = DepthRecords::kMaxRecords;
    static constexpr qint64 kGammaStampBlockMax = 4 + 4 + 4 + kMaxGammaStamps * qint64{kGammaStampSize};
    // The pending block (tag, length, flags, correction, the job file's path in UTF-8).
    static constexpr qint64 kMaxJobPathBytes = 64 * 1024;
    static constexpr qint64 kPendingBlockMax = 4 + 4 + 4 + 4 + kMaxJobPathBytes;
    static constexpr qint64 kMaxSnapshotBytes = qint64{kSnapshotHeaderSize} + kUnwrittenBlockOverhead +
                                                DepthRecords::kMaxRecords * qint64{kSnapshotRecordSize} +
                                                kSnapshotStateBlockSize + kGammaStampBlockMax + kPendingBlockMax +
                                                kSnapshotRecordSize - 1;
    // No job surveys more often than it keeps depth records.
    static constexpr qint64 kMaxStationsBytes =
        DepthRecords::kMaxRecords * qint64{kStationSize} + kStationSize - 1;

    // ZJDATA.dat. Load puts the two floats into the places given and appends every whole row.
    static std::vector<std::uint8_t> EncodeDrillToolTable(const std::vector<ZJTableCell>& rows, float bhaLength,
                                                          float callTolerance);
    static StoreStatus SaveDrillToolTable(const QString& path, const std::vector<ZJTableCell>& rows,
                                          float bhaLength, float callTolerance);
    // The same with the file's bytes made already (EncodeDrillToolTable).
    static StoreStatus SaveDrillToolTable(const QString& path, std::span<const std::uint8_t> bytes);
    static StoreStatus LoadDrillToolTable(const QString& path, std::vector<ZJTableCell>& rows, float& bhaLength,
                                          float& callTolerance);
    // Returns the bytes after the last row taken.
    static std::size_t ParseDrillToolTable(std::span<const std::uint8_t> bytes, std::vector<ZJTableCell>& rows,
                                           float& bhaLength, float& callTolerance);

    // DepthTempdata.dat. A file that is empty, ends inside its leading values or its
    // count, or holds fewer records than its count is refused whole ("读文件异常！"):
    // a part of a snapshot is no state to resume from. A refused file leaves
    // `snapshot` as it was.
    // After the records come blocks, each a negative tag, its payload's length in
    // bytes (int32) and the payload; a reader skips a tag it does not know:
    //   -1  the unwritten records: Depth.dat's offset for them (int64, -1 when
    //       not known), their count (int32), them in the records' form.
    //   -0x5354  the engine's state (DepthSnapshotStateLayout), after any -1 block.
    //   -0x4753  the gamma stamps.
    //   -0x504B  what is pending and for which job: flags (int32, 1 a due next
    //            joint, 2 with a correction), the correction (float), then the
    //            job file's path in UTF-8 to the block's end.
    // Written only when there is something to say; nothing after the records then.
    // An older snapshot holds instead only the unwritten records' count (never
    // negative) and them, with no offset, possibly followed by the state block.
    // Bytes after the records that are none of these are ignored and said.
    static std::vector<std::uint8_t> EncodeDepthSnapshot(const DepthSnapshot& snapshot);
    static StoreStatus SaveDepthSnapshot(const QString& path, const DepthSnapshot& snapshot);
    static StoreStatus LoadDepthSnapshot(const QString& path, DepthSnapshot& snapshot);
    // Returns the bytes after the last record taken; nullopt for a refused file
    // (`snapshot` may then be changed in part).
    static std::optional<std::size_t> ParseDepthSnapshot(std::span<const std::uint8_t> bytes,
                                                         DepthSnapshot& snapshot);

    // ParamOfVeticalDepth.dat: a plain array of stations.
    static StoreStatus CreateVerticalDepthFile(const QString& path);
    static StoreStatus AppendSurveyStation(const QString& path, const CalcVeticalDepth& station);
    // Replaces the file with these stations, whole (temporary file and rename).
    static StoreStatus SaveSurveyStations(const QString& path, const std::vector<CalcVeticalDepth>& stations);
    static StoreStatus LoadSurveyStations(const QString& path, std::vector<CalcVeticalDepth>& out);
    // Returns the bytes after the last whole station.
    static std::size_t ParseSurveyStations(std::span<const std::uint8_t> bytes, std::vector<CalcVeticalDepth>& out);

    // t_GammaDecodeData.dat and temp_t_GammaDecodeData.dat: plain arrays of 52-byte records.
    static std::vector<std::uint8_t> EncodeGammaTemp(const GammaDecodeData& row);
    static StoreStatus CreateGammaTempFile(const QString& path);
    static StoreStatus AppendGammaTempRecord(const QString& path, const GammaDecodeData& row);
};
