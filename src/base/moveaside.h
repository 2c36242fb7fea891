#pragma once
// Keeping a file that was refused unread: it is renamed beside itself, never
// copied, emptied or written over.
#include <QString>

// Renames the entry itself (a link stays a link) to PATH.damaged, or to
// PATH.damaged2 … PATH.damaged100 when the names before are taken: a name in
// use is never replaced. The new name, or empty when it cannot be moved.
QString MoveAside(const QString& path);
