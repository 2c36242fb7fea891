#pragma once
// One stage of a long read or rewrite, told to whoever watches the whole of it.
#include "store/readprogress.h"

// The progress of a stage that makes the share from..to (of ReadProgress::kRange)
// of the whole; it stops when the whole is cancelled. Lives no longer than `whole`.
inline ReadProgress ProgressStage(const ReadProgress& whole, int from, int to)
{
    return ReadProgress(
        [&whole, from, to](int share) {
            whole.Report(from + static_cast<qint64>(share) * (to - from) / ReadProgress::kRange,
                         ReadProgress::kRange);
        },
        [&whole] { return whole.Cancelled(); });
}
