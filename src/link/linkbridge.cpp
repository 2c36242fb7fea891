/*
 * Runs work handed over by the link thread on the thread that built the bridge, blocking the
 * caller until it has run. Call puts a shared Job on the queue under the lock, posts a queued
 * RunPending to the receiver on that thread and waits on the condition variable. RunPending takes
 * jobs one at a time, runs each outside the lock, then marks it Done and wakes every waiter.
 * Cancel drops the queued jobs, counts a cancel and wakes all waiters; Reset only lifts the
 * refusal of new calls.
 */
#include "link/linkbridge.h"

#include <QMetaObject>

namespace {

// Receives the wake-up posted by the link thread. The work itself waits in the
// bridge's own queue under its lock rather than inside the posted call, so
// that all state handed over is guarded by one lock the link code owns.
class BridgeReceiver : public QObject {
    Q_OBJECT
public:
    explicit BridgeReceiver(LinkBridge& bridge) : m_bridge(bridge) {}
    Q_INVOKABLE void RunPending() { m_bridge.RunPending(); }

private:
    LinkBridge& m_bridge;
};

} // namespace

struct LinkBridge::Job {
    enum class State { Pending, Running, Done, Dropped };
    std::function<void()> work;
    State state = State::Pending;
};

LinkBridge::LinkBridge()
    : m_uiThread(QThread::currentThread()), m_receiver(std::make_unique<BridgeReceiver>(*this))
{
}

LinkBridge::~LinkBridge() = default;

bool LinkBridge::Call(std::function<void()> work)
{
    // On the user-interface thread the work runs inline, because waiting here would block the
    // event loop that has to run RunPending.
    if (QThread::currentThread() == m_uiThread) {
        {
            const std::lock_guard lock(m_lock);
            if (m_cancelled)
                return false;
        }
        work();
        return true;
    }
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    std::unique_lock lock(m_lock);
    if (m_cancelled)
        return false;
    // A Cancel followed by a Reset before this waiter wakes still changes the count, so the wait
    // ends and Call returns false.
    const std::uint64_t cancels = m_cancels;
    m_pending.push_back(job);
    // When posting fails, the job is taken back out so that no later RunPending runs work whose
    // caller was already told false.
    if (!QMetaObject::invokeMethod(m_receiver.get(), "RunPending", Qt::QueuedConnection)) {
        m_pending.pop_back();
        return false;
    }
    m_done.wait(lock, [&] { return job->state == Job::State::Done || m_cancels != cancels; });
    return job->state == Job::State::Done;
}

void LinkBridge::RunPending()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            const std::lock_guard lock(m_lock);
            if (m_pending.empty())
                return;
            job = std::move(m_pending.front());
            m_pending.pop_front();
            if (job->state != Job::State::Pending)
                continue;
            job->state = Job::State::Running;
        }
        // The lock is released first, so the work may itself call Call or Cancel on this thread
        // without blocking on the same non-recursive mutex.
        job->work();
        const std::lock_guard lock(m_lock);
        job->state = Job::State::Done;
        m_done.notify_all();
    }
}

std::size_t LinkBridge::Waiting() const
{
    const std::lock_guard lock(m_lock);
    return m_pending.size();
}

void LinkBridge::Cancel()
{
    const std::lock_guard lock(m_lock);
    m_cancelled = true;
    ++m_cancels;
    for (const auto& job : m_pending)
        job->state = Job::State::Dropped;
    m_pending.clear();
    m_done.notify_all();
}

void LinkBridge::Reset()
{
    const std::lock_guard lock(m_lock);
    m_cancelled = false;
}

#include "linkbridge.moc"
