#pragma once
// Window timers: each owner keeps its timers by id and gets its one handler
// called with the id, as a window's timer handler is. Starting an id that
// runs restarts it with the new interval; a single shot fires once and is gone.
// Owners get their timers from a source: the Qt one in the program, the fake
// clock in tests, which fires due timers in time order when advanced.
// UI thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class IWindowTimers {
public:
    using Handler = std::function<void(int id)>;
    virtual ~IWindowTimers() = default;
    // Fires every intervalMs from now on; restarts the id when it runs.
    virtual void Start(int id, int intervalMs) = 0;
    // Fires once after delayMs; restarts the id when it runs.
    virtual void StartSingleShot(int id, int delayMs) = 0;
    // False when the id was not running.
    virtual bool Kill(int id) = 0;
    virtual bool IsActive(int id) const = 0;
};

class IWindowTimerSource {
public:
    virtual ~IWindowTimerSource() = default;
    // The timers of one owner; they stop when the returned object goes.
    virtual std::unique_ptr<IWindowTimers> Create(IWindowTimers::Handler onTimer) = 0;
};

// QTimer on the thread that creates the timers.
class QtWindowTimerSource final : public IWindowTimerSource {
public:
    std::unique_ptr<IWindowTimers> Create(IWindowTimers::Handler onTimer) override;
};

// A clock that moves only when told. Advance fires every timer that falls due
// on the way, earliest first (equal times in the order they were started),
// with the clock standing at that timer's due time while its handler runs;
// a handler may start, restart or kill any timer, which counts from there.
// An interval or delay below 1 ms counts as 1 ms.
class FakeTimerClock final : public IWindowTimerSource {
public:
    FakeTimerClock() = default;
    FakeTimerClock(const FakeTimerClock&) = delete;
    FakeTimerClock& operator=(const FakeTimerClock&) = delete;
    ~FakeTimerClock() override;

    std::unique_ptr<IWindowTimers> Create(IWindowTimers::Handler onTimer) override;
    std::int64_t NowMs() const { return m_nowMs; }
    void Advance(std::int64_t ms);
    // Timers that run, of all owners.
    std::size_t ActiveCount() const { return m_due.size(); }

private:
    class Owner;
    struct Key {
        std::int64_t dueMs;
        std::uint64_t order;
        bool operator<(const Key& o) const { return dueMs != o.dueMs ? dueMs < o.dueMs : order < o.order; }
    };
    struct Entry {
        Owner* owner;
        int id;
        int intervalMs; // < 0: single shot
    };
    void Schedule(Owner* owner, int id, int intervalMs, std::int64_t dueMs);
    bool Remove(const Owner* owner, int id);
    bool Has(const Owner* owner, int id) const;
    void RemoveAll(const Owner* owner);

    std::int64_t m_nowMs = 0;
    std::uint64_t m_order = 0;
    std::map<Key, Entry> m_due;
    std::vector<Owner*> m_owners;
};
