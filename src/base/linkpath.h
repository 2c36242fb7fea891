#pragma once
// Where a write to a path lands. A symbolic link is written through, whether the
// file it names is there or not, as open(O_CREAT) writes through it: the named
// file is created or replaced, the link stays. A link that cannot be followed (a
// loop, a chain too long) is never replaced by a regular file: nothing is written.
#include "base/bilingualtext.h"

#include <QString>
#include <optional>

struct WritePath {
    QString file;                        // absolute, no link; empty when refused
    std::optional<BilingualText> why;     // why the links cannot be followed (a loop, a chain too long)
    std::optional<BilingualText> refused; // ... said as the refusal of a write, naming the path
};

// Follows the links the path's last name leads through, to the file a write
// creates or replaces there; a relative link from the folder that holds it.
WritePath ResolveWritePath(const QString& path);
// The refusal alone: set only for a link that cannot be followed.
std::optional<BilingualText> UnfollowableLinkText(const QString& path);
// "is a symbolic link that cannot be followed (WHY)", said after the path's name by
// one that tells what stands there; nothing for any other path.
std::optional<BilingualText> UnfollowableLinkWords(const QString& path);
// "PATH is a symbolic link that cannot be followed (WHY)!", for a reader; nothing
// for any other path.
std::optional<BilingualText> UnfollowableLinkReadText(const QString& path);
