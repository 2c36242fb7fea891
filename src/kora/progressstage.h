#pragma once
// One stage of a long read or rewrite, told to whoever watches the whole of it.
#include "base/bilingualtext.h"
#include "store/readprogress.h"

#include <QString>
#include <algorithm>
#include <functional>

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

// Stages of a whole that goes through files one after another, each stage the
// share of its file's bytes in `total`. Lives no longer than `whole`.
class ByteStages {
public:
    ByteStages(const ReadProgress& whole, qint64 total) : m_whole(whole), m_total(std::max<qint64>(total, 1)) {}
    // The stage of the next file, of `bytes` bytes; lives no longer than this.
    ReadProgress Next(qint64 bytes)
    {
        const qint64 from = m_through;
        m_through = std::min(m_through + std::max<qint64>(bytes, 0), m_total);
        return ProgressStage(m_whole, static_cast<int>(from * ReadProgress::kRange / m_total),
                             static_cast<int>(m_through * ReadProgress::kRange / m_total));
    }

private:
    const ReadProgress& m_whole;
    qint64 m_total;
    qint64 m_through = 0;
};

// How a step over many bytes of files is run on this thread: `run(bytes, doing,
// step)` runs step, saying `doing` first when the bytes are many (RunSayingFirst
// in kora/ui/readaside.h). An empty one runs the step in place, unsaid.
using SayingStep = std::function<void(qint64 bytes, const BilingualText& doing,
                                      const std::function<void(const ReadProgress&)>& step)>;
inline void RunStep(const SayingStep& run, qint64 bytes, const BilingualText& doing,
                    const std::function<void(const ReadProgress&)>& step)
{
    if (run)
        run(bytes, doing, step);
    else
        step(ReadProgress());
}
// Bytes in whole megabytes, rounded up, as the long steps say them.
inline QString MegabytesText(qint64 bytes)
{
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}
