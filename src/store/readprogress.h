#pragma once
// How far a long file read has got, told to whoever started it, and whether
// they still want its result.
#include <QtGlobal>
#include <algorithm>
#include <functional>
#include <utility>

// What a read reports to while it runs. A default one (a read run in place)
// reports nowhere and is never cancelled.
class ReadProgress {
public:
    static constexpr int kRange = 1000;

    ReadProgress() = default;
    ReadProgress(std::function<void(int)> report, std::function<bool()> cancelled)
        : m_report(std::move(report)), m_cancelled(std::move(cancelled))
    {
    }
    // done of total (bytes or records); shown as a share of kRange.
    void Report(qint64 done, qint64 total) const
    {
        if (m_report && total > 0)
            m_report(static_cast<int>(static_cast<double>(std::min(done, total)) / static_cast<double>(total) * kRange));
    }
    // True once whoever started the read no longer wants its result: the read may stop.
    bool Cancelled() const { return m_cancelled && m_cancelled(); }

private:
    std::function<void(int)> m_report;
    std::function<bool()> m_cancelled;
};
