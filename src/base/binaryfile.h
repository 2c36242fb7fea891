#pragma once
// One binary file opened for one operation, in the open modes the stores use.
#include "base/bilingualtext.h"
#include "base/sectionjournal.h"

#include <QFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class BinaryFile {
public:
    enum class Mode {
        Read,          // existing file, read only
        WriteExisting, // existing file, read and write; never created or truncated
        CreateReplace, // created, or emptied when it exists
        Append,        // written at the end; created when missing
    };

    BinaryFile() = default;
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // A file opened for reading reads as a journaled section write that a kill cut
    // short leaves it once finished (sectionjournal.h): never a torn section.
    bool Open(const QString& path, Mode mode);
    void Close()
    {
        m_file.close();
        m_pending.reset();
    }
    bool IsOpen() const { return m_file.isOpen(); }
    qint64 Size() const { return m_pending ? m_pending->SizeAfter(m_file.size()) : m_file.size(); }

    // Reads exactly n bytes at offset; nullopt when the file holds fewer.
    std::optional<std::vector<std::uint8_t>> ReadAt(qint64 offset, std::size_t n);
    // Reads up to n bytes at offset (fewer at the end of the file).
    std::vector<std::uint8_t> ReadUpTo(qint64 offset, std::size_t n);
    std::vector<std::uint8_t> ReadAll();
    // Writes the bytes at offset in one call; true when all were written.
    bool WriteAt(qint64 offset, std::span<const std::uint8_t> bytes);
    // Appends the bytes in one call.
    bool Append(std::span<const std::uint8_t> bytes);
    bool Flush() { return m_file.flush(); }
    bool Resize(qint64 size) { return m_file.resize(size); }
    QString ErrorString() const { return m_file.errorString(); }

private:
    QFile m_file;
    std::unique_ptr<const PendingSection> m_pending; // read mode only
};

// True when the path names something that is there but is no regular file
// (a directory, FIFO, device or socket), following symbolic links.
bool IsNonRegularFile(const QString& path);
// "PATH is not a regular file!" in both languages.
BilingualText NotRegularFileText(const QString& path);
// Why a file that is there cannot be read: it is no regular file (a folder, FIFO,
// socket or device, also behind a link) or it may not be read. Nothing when the
// path names no file (the caller says its own "can not find") or a readable one.
std::optional<BilingualText> UnreadableFileText(const QString& path);
// What to say of a file that could not be opened for reading: why, where it is
// there (UnreadableFileText), else `missing`, the caller's own "can not find".
BilingualText CannotOpenFileText(const QString& path, const BilingualText& missing);
// "PATH is damaged and was not read!" in both languages: a file that opened but
// whose contents are not what it should hold.
BilingualText DamagedFileText(const QString& path);
// True when the path names a file that is there but may not be written
// (read-only, no permission).
bool IsUnwritableFile(const QString& path);
// "PATH cannot be written (read-only, or no permission)!" in both languages.
BilingualText NotWritableFileText(const QString& path);
// Why a write failed, by its errno: the disk is full, the file-size limit, no
// permission, a read-only file system, else the system's own words. Nothing for 0.
std::optional<BilingualText> WriteErrorText(int error);
// What a replacement of a whole file did. `replaced`: the new contents took the
// file's place (the rename was done). `error`: the errno of the first step that
// failed, 0 when none did; a later step's, or a cleanup's, never replaces it.
// Replaced with an error: a sync after the rename failed. Every reader, a restart
// too, finds the new contents, so the caller counts them as written and warns that
// a power cut may lose them (ReplacementNotSyncedText); putting the old file back
// would be one more write on the disk that just failed.
struct FileReplacement {
    bool replaced = false;
    int error = 0;
    bool Durable() const { return replaced && error == 0; }
    explicit operator bool() const { return replaced; }
};
// Replaces a whole file through a temporary file and a rename, so a crash
// leaves either the old or the new contents. Creates missing parent folders.
// Not replaced, with the old file untouched, when any byte could not be written, and
// when the path names (also through a link) a folder, FIFO, socket or device:
// only a regular file is ever replaced.
FileReplacement SaveFileAtomic(const QString& path, std::span<const std::uint8_t> bytes);
// As SaveFileAtomic, with the new contents written by `write` into the temporary
// piece by piece (a file larger than memory); not replaced, the file untouched, when
// `write` returns false.
FileReplacement SaveFileAtomicWith(const QString& path, const std::function<bool(QIODevice& out)>& write);
// Replaces everything of an existing file from offset on with the bytes, through a
// temporary file and a rename: a kill leaves the old file or the new one, whole.
// The bytes before offset stay as they are (zeros where the file was shorter);
// a section write a kill cut short is finished first.
// Not replaced, with the file untouched, when it does not exist or cannot be replaced.
FileReplacement ReplaceFileTail(const QString& path, qint64 offset, std::span<const std::uint8_t> bytes);
// Writes bytes at offset into an existing regular file without creating or
// truncating it, whole or not at all, also across a kill (WriteSectionJournaled).
bool WriteSection(const QString& path, qint64 offset, std::span<const std::uint8_t> bytes);
// Reads n bytes at offset of a file; nullopt when missing or too short.
std::optional<std::vector<std::uint8_t>> ReadSection(const QString& path, qint64 offset, std::size_t n);
// Whole file; nullopt when it cannot be opened.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const QString& path);
// Appends to a regular file, creating it (and its folder) when missing; on the
// disk when it returns true (MakeDurable).
bool AppendToFile(const QString& path, std::span<const std::uint8_t> bytes);
// Puts a finished step on the disk before the next one may record it as done: the
// file's written bytes and its entry in its folder (a creation, a rename onto it,
// a removal beside it). A write the kernel only holds in memory is lost by a power
// cut while a later file that says it was written survives: each writer that a
// later write relies on calls this first. False when either sync fails, errno
// then the first one's.
bool MakeDurable(const QString& path);
