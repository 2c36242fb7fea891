/*
 * Provides two timer sources. The Qt source makes one QTimer per id. The fake clock keeps every
 * owner's pending timers in one map, ordered by due time and then start order. An owner from
 * FakeTimerClock::Create registers with the clock, routes Start, Kill and IsActive through it and
 * deregisters in its destructor. The clock's destructor detaches any owners still alive, so their
 * later calls do nothing.
 */
#include "base/windowtimers.h"

#include <QTimer>
#include <algorithm>

namespace {

class QtWindowTimers final : public IWindowTimers {
public:
    explicit QtWindowTimers(Handler onTimer) : m_onTimer(std::move(onTimer)) {}

    void Start(int id, int intervalMs) override { Run(id, intervalMs, false); }
    void StartSingleShot(int id, int delayMs) override { Run(id, delayMs, true); }
    bool Kill(int id) override
    {
        // Stopped, not deleted: Kill may come from the timer's own handler.
        const auto it = m_timers.find(id);
        if (it == m_timers.end() || !it->second->isActive())
            return false;
        it->second->stop();
        return true;
    }
    bool IsActive(int id) const override
    {
        const auto it = m_timers.find(id);
        return it != m_timers.end() && it->second->isActive();
    }

private:
    void Run(int id, int ms, bool singleShot)
    {
        // The QTimer for an id is made once and then reused, so a restart changes only its mode
        // and interval.
        auto& timer = m_timers[id];
        if (!timer) {
            timer = std::make_unique<QTimer>();
            // Coarse timers may fire up to 5 % early: the link's timings count milliseconds.
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer.get(), &QTimer::timeout, [this, id] {
                const Handler handler = m_onTimer; // the owner may go in its handler
                handler(id);
            });
        }
        timer->setSingleShot(singleShot);
        // A negative time is clamped to 0, which QTimer fires as soon as the event loop is free.
        timer->start(std::max(ms, 0));
    }

    Handler m_onTimer;
    std::map<int, std::unique_ptr<QTimer>> m_timers;
};

} // namespace

std::unique_ptr<IWindowTimers> QtWindowTimerSource::Create(IWindowTimers::Handler onTimer)
{
    return std::make_unique<QtWindowTimers>(std::move(onTimer));
}

class FakeTimerClock::Owner final : public IWindowTimers {
public:
    Owner(FakeTimerClock* clock, Handler onTimer) : m_clock(clock), m_onTimer(std::move(onTimer)) {}
    ~Owner() override
    {
        if (m_clock)
            m_clock->RemoveAll(this);
    }

    void Start(int id, int intervalMs) override
    {
        if (m_clock)
            m_clock->Schedule(this, id, std::max(intervalMs, 1), m_clock->m_nowMs + std::max(intervalMs, 1));
    }
    void StartSingleShot(int id, int delayMs) override
    {
        if (m_clock)
            m_clock->Schedule(this, id, -1, m_clock->m_nowMs + std::max(delayMs, 1));
    }
    bool Kill(int id) override { return m_clock && m_clock->Remove(this, id); }
    bool IsActive(int id) const override { return m_clock && m_clock->Has(this, id); }

    void Fire(int id) const
    {
        const Handler handler = m_onTimer;
        handler(id);
    }
    void Detach() { m_clock = nullptr; }

private:
    FakeTimerClock* m_clock;
    Handler m_onTimer;
};

FakeTimerClock::~FakeTimerClock()
{
    for (Owner* owner : m_owners)
        owner->Detach();
}

std::unique_ptr<IWindowTimers> FakeTimerClock::Create(IWindowTimers::Handler onTimer)
{
    auto owner = std::make_unique<Owner>(this, std::move(onTimer));
    m_owners.push_back(owner.get());
    return owner;
}

void FakeTimerClock::Advance(std::int64_t ms)
{
    // A negative step counts as 0, so the clock never goes back.
    const std::int64_t target = m_nowMs + std::max<std::int64_t>(ms, 0);
    // Handlers may change the timers: take the earliest afresh each time.
    while (!m_due.empty() && m_due.begin()->first.dueMs <= target) {
        const auto first = m_due.begin();
        const Key key = first->first;
        // The entry is copied before it is erased, because the handler below may change the map.
        const Entry entry = first->second;
        m_due.erase(first);
        m_nowMs = key.dueMs;
        if (entry.intervalMs > 0)
            Schedule(entry.owner, entry.id, entry.intervalMs, key.dueMs + entry.intervalMs);
        entry.owner->Fire(entry.id);
    }
    m_nowMs = target;
}

void FakeTimerClock::Schedule(Owner* owner, int id, int intervalMs, std::int64_t dueMs)
{
    // Removing first keeps at most one entry per owner and id, so a restart replaces the old due
    // time.
    Remove(owner, id);
    m_due.emplace(Key{dueMs, m_order++}, Entry{owner, id, intervalMs});
}

bool FakeTimerClock::Remove(const Owner* owner, int id)
{
    const auto it = std::find_if(m_due.begin(), m_due.end(),
                                 [&](const auto& e) { return e.second.owner == owner && e.second.id == id; });
    if (it == m_due.end())
        return false;
    m_due.erase(it);
    return true;
}

bool FakeTimerClock::Has(const Owner* owner, int id) const
{
    return std::any_of(m_due.begin(), m_due.end(),
                       [&](const auto& e) { return e.second.owner == owner && e.second.id == id; });
}

void FakeTimerClock::RemoveAll(const Owner* owner)
{
    std::erase_if(m_due, [&](const auto& e) { return e.second.owner == owner; });
    // Erased from m_owners as well, so the clock's destructor never touches an owner that is gone.
    std::erase(m_owners, owner);
}
