#pragma once
// Why a file could not be read or written, as the detail after a message's own
// words: "Can not write the depth data file!（磁盘已满）". The message keeps its
// text; the reason tells the engineer what to mend.
#include "base/bilingualtext.h"

#include <QString>
#include <optional>

// Why `path` cannot be read as it is: not a regular file (a folder, FIFO, socket or
// device, also behind a link), a link that cannot be followed (UnfollowableLinkWords)
// or whose target is missing, or no permission to
// read it. Nothing for a missing path (the caller's own "can not find") or a readable file.
std::optional<BilingualText> ReadReason(const QString& path);
// Why a write to `path` failed: what stands at the path first (not a regular file,
// read-only or no permission), else `error`, the errno the failed write left: a
// missing folder or a path through a file, or WriteErrorText (the disk is full, the file-size limit). Nothing
// when neither tells.
std::optional<BilingualText> WriteReason(const QString& path, int error);
// WriteReason said of one file in a list, always naming it: "PATH: the disk is full",
// a link as "PATH (a link to TARGET): ...", one that cannot be followed as such.
// Where neither the path nor `error` tells why, `otherwise` does (a library's own
// words), else the path stands alone.
BilingualText FileWriteReason(const QString& path, int error,
                              const std::optional<BilingualText>& otherwise = std::nullopt);
// The warning of a file whose new contents took its place while a sync after
// the rename failed (FileReplacement): written, kept as written, said with why.
BilingualText ReplacedNotSyncedText(const QString& path, int error);
// `text` with the reason as its detail; `text` alone without one.
BilingualText WithReason(const BilingualText& text, const std::optional<BilingualText>& reason);
// "PATH is not a wave file!": a file given to the replay whose header is none.
BilingualText NotWaveFileText(const QString& path);
