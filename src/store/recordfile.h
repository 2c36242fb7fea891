#pragma once
// The one skeleton of the record files: a record is appended in one write, a
// file is loaded whole and parsed, and a load says once how many bytes at the
// end of the file were not a whole record and were ignored.
#include "store/fieldlayout.h"
#include "store/readprogress.h"
#include "store/storefiles.h"
#include "store/storestatus.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <vector>

// What a parser made of a file's bytes.
struct RecordParse {
    StoreStatus status = StoreStatus::Ok();
    std::size_t ignoredBytes = 0; // at the end of the file
};

// "The last N bytes of PATH are not a whole record and were ignored."
BilingualText IgnoredBytesNotice(const QString& path, std::size_t bytes);

// Reads the whole file and parses it; ignored bytes become the status's notice.
// A file larger than maxBytes (what its format can hold) is refused unread, with
// a message that says the limit.
StoreStatus LoadRecordFile(const QString& path, const StoreStatus& cannotOpen,
                           const std::function<RecordParse(std::span<const std::uint8_t>)>& parse,
                           qint64 maxBytes = std::numeric_limits<qint64>::max());
// The whole records of a file of fixed-size records, as bytes, into `out`; a
// trailing partial record is dropped and said as the notice. Refused unread, as
// LoadRecordFile, above maxBytes. On failure `out` is left as it was.
StoreStatus LoadWholeRecords(const QString& path, const StoreStatus& cannotOpen, std::size_t recordSize,
                             qint64 maxBytes, std::vector<std::uint8_t>& out);
// As LoadRecordFile for a file of fixed-size records, read and parsed a piece of
// whole records at a time, saying how far it got. A read that is cancelled
// stops between pieces; what it parsed so far is of no use.
StoreStatus LoadRecordFileInPieces(const QString& path, const StoreStatus& cannotOpen, std::size_t recordSize,
                                   const std::function<void(std::span<const std::uint8_t>)>& parse,
                                   qint64 maxBytes, const ReadProgress& progress);
// "PATH holds N bytes, more than the LIMIT bytes this file can hold; it was not read!"
StoreStatus TooLargeStatus(const QString& path, qint64 size, qint64 limit);
// What a reader that could not open `path` says: why, where something is there
// that cannot be read (no regular file, no permission; UnreadableFileText),
// else `missing`, the store's own "can not find".
StoreStatus CannotOpenStatus(const QString& path, const StoreStatus& missing);

// A file (or a part of one) of fixed-size records laid out by L.
template <class L> class FixedRecordFile {
public:
    using Record = typename L::Record;
    static constexpr std::size_t kSize = L::kSize;

    static std::vector<std::uint8_t> Encode(const Record& record) { return EncodeFields<L>(record); }
    static void Write(ByteWriter& w, const Record& record)
    {
        FieldWriter f(w);
        L::Visit(f, record);
    }
    // Appends up to maxRecords whole records from the reader to `out`.
    static void Parse(ByteReader& r, std::vector<Record>& out,
                      std::size_t maxRecords = std::numeric_limits<std::size_t>::max())
    {
        for (std::size_t i = 0; i < maxRecords && r.remaining() >= kSize; ++i) {
            Record record{};
            DecodeFields<L>(r, record);
            out.push_back(std::move(record));
        }
    }
    // Appends every whole record to `out`; returns the bytes left after them.
    static std::size_t Parse(std::span<const std::uint8_t> bytes, std::vector<Record>& out)
    {
        ByteReader r(bytes);
        out.reserve(out.size() + bytes.size() / kSize);
        Parse(r, out);
        return r.remaining();
    }
    static StoreStatus Append(const QString& path, const Record& record, const StoreStatus& cannotOpen,
                              const StoreStatus& writeError)
    {
        return StoreFiles::Append(path, Encode(record), cannotOpen, writeError, kSize);
    }
    // A file larger than maxBytes is refused unread (LoadRecordFile).
    static StoreStatus Load(const QString& path, std::vector<Record>& out, const StoreStatus& cannotOpen,
                            qint64 maxBytes = std::numeric_limits<qint64>::max())
    {
        return LoadRecordFile(
            path, cannotOpen,
            [&out](std::span<const std::uint8_t> bytes) {
                return RecordParse{StoreStatus::Ok(), Parse(bytes, out)};
            },
            maxBytes);
    }
};
