#pragma once
// Section writes that a kill cannot tear. A section written in place by one
// pwrite can be cut where it crosses a page edge (SIGKILL stops the kernel's
// copy between pages), leaving the first page new and the rest old. So a
// section is first saved whole into a redo journal beside its file
// (".NAME.journal", through a temporary file and a rename), then written in
// place and synced, and the journal removed. A journal left by a kill names the
// file it belongs to (device and inode) and is finished, rolled forward, by the
// next section write of that file, by a whole-file replacement of it and at the
// program's start; until then BinaryFile shows every reader the file as the
// journal leaves it. Saving the journal costs a few hundred bytes, not a copy of
// the job file's history behind the sections.
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <optional>
#include <span>
#include <sys/types.h>
#include <vector>

// The journal of a file: ".NAME.journal" beside the file the path names (after links).
QString SectionJournalPath(const QString& path);

// A journaled write that a kill cut short: what the file is to hold at `offset`.
struct PendingSection {
    qint64 offset = 0;
    std::vector<std::uint8_t> bytes;

    // The file's size once the write is finished (it may extend the file).
    qint64 SizeAfter(qint64 size) const;
    // `got` holds what the file gives from `from` on (up to n bytes, fewer at its
    // end); it becomes what the finished file gives there.
    void Overlay(qint64 size, qint64 from, std::size_t n, std::vector<std::uint8_t>& got) const;
};

// The journal pending for the open regular file `fd` whose path is `path`: nullopt
// when there is none, when it is damaged, or when it was written for another file
// (one that has since replaced this one, or was emptied in its place).
std::optional<PendingSection> PendingSectionOf(const QString& path, int fd);

enum class SectionWriteResult {
    Written,
    Missing,     // no file there (nor its folder)
    NotWritable, // there, but may not be written (read-only, no permission)
    NotRegular, // a folder, FIFO, socket or device (also behind a link): never written
    Failed,     // nothing changed: the file keeps every byte and its size
    // The write failed and could not be taken back: the journal stays, every reader
    // finds the new bytes through it and the next write or start finishes them.
    Journaled,
};

// Writes bytes at offset of an existing regular file, never creating or cutting
// it. A kill at any instant leaves the old bytes or the new ones whole (through
// the journal); a write that fails (file size limit, full disk) is taken back.
// On Failed and Journaled, `error` (when given) gets the errno of the step that failed, 0 when unknown.
SectionWriteResult WriteSectionJournaled(const QString& path, qint64 offset,
                                         std::span<const std::uint8_t> bytes, int* error = nullptr);

// Finishes a journaled write a kill cut short: the file gets the journal's bytes
// and the journal goes. True when no journal is left pending (none was there, it
// was applied, or it was another file's and was removed); false when the file
// could not be written and the journal stays for the next try.
bool FinishSectionWrite(const QString& path);

// Tests only (kills, a full disk): the call that writes a section's bytes in place (pwrite).
using SectionPwrite = ssize_t (*)(int fd, const void* buffer, std::size_t n, off_t offset);
void SetSectionPwriteForTests(SectionPwrite write);
