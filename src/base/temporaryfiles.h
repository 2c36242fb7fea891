#pragma once
// The hidden temporaries through which whole files are replaced (SaveFileAtomic,
// workbook commits): named ".NAME.XXXXXX" beside their target, written whole,
// then renamed over it. A kill between the two leaves one behind; the next
// replacement of the same file removes it.
#include <QFileInfo>
#include <QString>
#include <functional>

// The template of the temporary for target: ".NAME.XXXXXX" in its folder.
QString TemporaryTemplateFor(const QFileInfo& target);
// Removes the temporaries a killed replacement left beside the target (".NAME.XXXXXX",
// or ".NAME.XXXXXX.XXXXXX" of a workbook's skeleton), and those of every other NAME
// that alsoOf accepts. Only one program writes a root's files (its instance lock),
// so none of them belongs to a replacement still under way.
void RemoveStaleTemporaries(const QFileInfo& target, const std::function<bool(const QString&)>& alsoOf = {});
// Whether the name a temporary of target gave is one of target's temporaries that is
// there: a temporary without a name (O_TMPFILE) that could not be linked into the
// folder gives none.
bool TemporaryIsNamed(const QString& tempPath, const QFileInfo& target);
// Makes a written temporary the target: synced to disk, with the target's
// permissions (a new file's: rw-r--r--), renamed over it, the rename synced
// too (MakeDurable). Not replaced when a step before the rename fails, and when
// the target is (or links to) anything but a regular file; replaced with the
// error when a sync after it fails (FileReplacement).
struct FileReplacement;
FileReplacement ReplaceWithTemporary(const QString& tempPath, const QString& target);
