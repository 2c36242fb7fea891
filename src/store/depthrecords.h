#pragma once
// The depth record file Depth.dat (24-byte DepthData records: time, MD, TVD,
// state) and the time-to-depth matching against the depth-time list.
#include "base/datetime.h"
#include "base/records.h"
#include "store/fieldlayout.h"
#include "store/readprogress.h"
#include "store/storestatus.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class DepthTimeIndex;

// Depth.dat's record: time, measured depth, vertical depth, state.
struct DepthRecordLayout {
    using Record = DepthData;
    static constexpr std::size_t kSize = 24;
    template <class V, class R> static void Visit(V& v, R& d)
    {
        v("Time", d.Time);
        v("Depth", d.Depth);
        v("TVD", d.TVD);
        v("State", d.State);
    }
};

class DepthRecords {
public:
    static constexpr std::size_t kRecordSize = DepthRecordLayout::kSize;
    // A match lies closer than this to the target.
    static constexpr int kMatchLimitSeconds = 25;
    static constexpr int kNearestLimitSeconds = 9999;
    // The most records a job keeps: one per record interval of new hole, at the
    // finest interval the record-interval dialog takes (0.001 m) over a hole
    // deeper than any drilled (15,000 m). A larger Depth.dat is refused unread.
    static constexpr qint64 kMaxRecords = 15'000'000;
    // Those records and a record cut short at the end (ignored).
    static constexpr qint64 kMaxFileBytes = kMaxRecords * kRecordSize + kRecordSize - 1;

    static std::vector<std::uint8_t> Encode(const DepthData& record);
    // Appends one record, creating a missing file.
    static StoreStatus Append(const QString& path, const DepthData& record);
    // Appends the records in one write (a flush after a connection holds thousands).
    static StoreStatus Append(const QString& path, std::span<const DepthData> records);
    // Where the next Append puts its records: the file's size in whole records (a
    // record cut short at the end is cut off first); 0 when there is no file to read.
    static qint64 WholeRecordsEnd(const QString& path);
    // Replaces the whole file with the records at once (temporary file and rename).
    static StoreStatus Rewrite(const QString& path, std::span<const DepthData> records);
    // The file's bytes for the records, as Rewrite writes them: made on any thread.
    static std::vector<std::uint8_t> Encode(std::span<const DepthData> records);
    // Rewrite with the records already encoded.
    static StoreStatus RewriteEncoded(const QString& path, std::span<const std::uint8_t> bytes);
    // Whether Rewrite may replace what is at the path: a folder, FIFO, socket or device
    // (also behind a link) or a read-only file is refused with the write error and why,
    // before anything is read or asked.
    static StoreStatus CanRewrite(const QString& path);
    // Appends every whole record of the file to `out`; a trailing partial record is ignored.
    // A file larger than kMaxFileBytes is refused unread, with a message that says the limit.
    static StoreStatus Load(const QString& path, std::vector<DepthData>& out);
    // The same file handed to `piece` a piece of whole records at a time, in file order,
    // for a reader that keeps less than the whole list; refused as Load refuses. A
    // cancelled read stops between pieces.
    static StoreStatus LoadInPieces(const QString& path,
                                    const std::function<void(std::span<const DepthData>)>& piece,
                                    const ReadProgress& progress);
    // Returns the bytes after the last whole record.
    static std::size_t Parse(std::span<const std::uint8_t> bytes, std::vector<DepthData>& out);

    // Nearest record to time - lag within 25 s, scanning from `index`; the earliest of equally
    // near records wins. Found: depth, state and index of the record. None: depth 0, state 2,
    // index unchanged. Returns whether a record was found.
    static bool FindDepthAtTime(const std::vector<DepthData>& records, const KoraDateTime& time,
                                double lagSeconds, float& depth, int& state, int& index);
    // The same answer from an index built once over the list: for a loop over many times.
    static bool FindDepthAtTime(const DepthTimeIndex& records, const KoraDateTime& time, double lagSeconds,
                                float& depth, int& state, int& index);

    // Nearest record to time - lag within 9999 s over the whole list. drillState is the
    // application's (2 drilling). When none is found and the list is empty while drilling,
    // a record at the hole depth, now - lag, is added. `time` becomes time - lag except when
    // a non-empty list has no match while drilling.
    static void FindNearestDepthAtTime(std::vector<DepthData>& records, KoraDateTime& time, double lagSeconds,
                                       float& depth, int& state, int& index, int drillState, float holeDepth,
                                       const KoraDateTime& now);

    // time - seconds, on the day-count scale of the files.
    static KoraDateTime Shift(const KoraDateTime& time, double seconds);
};

// A depth-time list sorted by time, for many look-ups over a list that does not change
// meanwhile (the list is referenced, not copied). A look-up is a binary search and finds
// the record the scan of FindDepthAtTime finds, whatever order the list is kept in: the
// clock can go back between records, and a snapshot file can hold any order.
class DepthTimeIndex {
public:
    explicit DepthTimeIndex(std::span<const DepthData> records);
    // Over times alone, for a list too long to keep: Add each record's time with its
    // position, then Sort once before the look-ups. Records() stays empty.
    DepthTimeIndex() = default;
    void Reserve(std::size_t records) { m_entries.reserve(records); }
    void Add(const KoraDateTime& time, std::int32_t position);
    void Sort();

    std::span<const DepthData> Records() const { return m_records; }
    // Position of the record nearest to `target` (a continuous day number) among those at
    // `from` or later, closer than limitSeconds in whole seconds; the first listed of equally
    // near ones. -1 when there is none.
    int Nearest(std::size_t from, double target, long long limitSeconds) const;
    // The same for a date-time value.
    int Nearest(std::size_t from, const KoraDateTime& target, long long limitSeconds) const;

private:
    struct Entry {
        double days;
        std::int32_t position;
    };
    std::span<const DepthData> m_records;
    std::vector<Entry> m_entries; // records with a finite time, by time, then position
};
