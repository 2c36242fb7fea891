#pragma once
// File steps shared by the record stores, each turning a failed step into the
// store's own message. Every call opens, does its one read or write and closes.
#include "base/bilingualtext.h"
#include "base/binaryfile.h"
#include "store/storestatus.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class StoreFiles {
public:
    // Writes bytes at offset of an existing file; never creates or cuts it. A kill
    // at any instant leaves the old bytes or the new ones whole (a journal beside
    // the file, base/sectionjournal.h). A write that fails (file size limit, full
    // disk) is taken back: the file keeps every byte and its size, and writeError
    // is returned, with its cause after it (the disk is full, WriteErrorText), as
    // it is for a folder, FIFO, socket or device at the path (WriteReason).
    // missing: no file there; a file there that may not be written (read-only,
    // no permission) is said as such, naming it (NotWritableFileText).
    static StoreStatus WriteSection(const QString& path, qint64 offset, std::span<const std::uint8_t> bytes,
                                    const StoreStatus& missing, const StoreStatus& writeError);
    // Reads up to n bytes at offset (fewer at the end of the file); nullopt when it cannot be opened.
    static std::optional<std::vector<std::uint8_t>> ReadSection(const QString& path, qint64 offset,
                                                                std::size_t n);
    // Replaces the whole file (temporary file and rename); creates a missing folder.
    // A folder, FIFO, socket or device at the path (also behind a link) stays:
    // cannotCreate, with why after it, as for a write that failed (the disk is full).
    // So does a file that may not be written, said as such (NotWritableFileText); so
    // also for Append. Replaced.
    static StoreStatus Rewrite(const QString& path, std::span<const std::uint8_t> bytes,
                               const StoreStatus& cannotCreate);
    // What a whole-file replacement is to the store: Ok once on the disk; ok with a
    // warning as its notice when the file was replaced but a sync after failed
    // (it counts as written: every reader, a restart too, finds it); else
    // `refused` with the first failure's reason after it (WriteReason), a file
    // that may not be written or a link that cannot be followed said as such.
    static StoreStatus Replaced(const QString& path, const FileReplacement& replacement, const StoreStatus& refused);
    // Empties the file (a temporary file and rename), creating a missing one.
    // nullopt when done (replaced, a sync after it failing or not); else why not, naming the path (a folder or device there,
    // a link that cannot be followed, read-only, a full disk), or the path alone
    // when nothing tells.
    static std::optional<BilingualText> Clear(const QString& path);
    // Appends one record, creating a missing file, so no record is silently lost.
    // A folder, FIFO, socket or device at the path (also behind a link), or a write
    // that failed: writeError, with why after it (WriteReason).
    // With a recordSize, a cut record at the end (a kill in mid-append; no reader
    // takes it) is dropped first, so the new records do not follow it misaligned.
    // Ok only once the bytes are on the disk (MakeDurable); one that cannot be
    // synced is taken back. A take-back that fails leaves the file as it is: every
    // byte appended (only the sync failed) counts as written, ok with a warning as
    // its notice (ReplacedNotSyncedText); part of them there is writeError, saying
    // so, and a caller that writes them again looks first at where the file ends.
    static StoreStatus Append(const QString& path, std::span<const std::uint8_t> bytes,
                              const StoreStatus& cannotOpen, const StoreStatus& writeError,
                              std::size_t recordSize = 0);
};
