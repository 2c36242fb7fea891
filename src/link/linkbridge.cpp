#include "link/linkbridge.h"

#include <QMetaObject>
#include <QThread>

struct CLinkBridge::Job {
    enum class State { Pending, Running, Done, Dropped };
    std::function<void()> work;
    State state = State::Pending;
};

CLinkBridge::CLinkBridge() : m_receiver(std::make_unique<QObject>()) {}

CLinkBridge::~CLinkBridge() = default;

bool CLinkBridge::Call(std::function<void()> work)
{
    if (QThread::currentThread() == m_receiver->thread()) {
        work();
        return true;
    }
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    std::unique_lock lock(m_lock);
    if (m_cancelled)
        return false;
    const bool posted = QMetaObject::invokeMethod(
        m_receiver.get(), [this, job] { Run(job); }, Qt::QueuedConnection);
    if (!posted)
        return false;
    m_done.wait(lock, [&] { return job->state == Job::State::Done || m_cancelled; });
    if (job->state == Job::State::Done)
        return true;
    if (job->state == Job::State::Pending)
        job->state = Job::State::Dropped;
    return false;
}

void CLinkBridge::Run(const std::shared_ptr<Job>& job)
{
    {
        const std::lock_guard lock(m_lock);
        if (job->state != Job::State::Pending)
            return;
        job->state = Job::State::Running;
    }
    job->work();
    const std::lock_guard lock(m_lock);
    job->state = Job::State::Done;
    m_done.notify_all();
}

void CLinkBridge::Cancel()
{
    const std::lock_guard lock(m_lock);
    m_cancelled = true;
    m_done.notify_all();
}

void CLinkBridge::Reset()
{
    const std::lock_guard lock(m_lock);
    m_cancelled = false;
}
