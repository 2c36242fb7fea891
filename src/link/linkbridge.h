#pragma once
// Hands work from the link thread to the user-interface thread and waits until
// it ran there, as a synchronous window message always made the link wait.
//
//   link thread: Call(work) --post--> UI thread runs work --done--> Call returns true
//                     \--- Cancel() from any thread: Call returns false at once;
//                          work not yet started never runs (not even after a
//                          Reset), work already running finishes on its own (it
//                          owns copies of what it reads).
//
// Cancel is what lets the user-interface thread stop and join the link thread,
// even from inside a handler that the link thread is waiting for.
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class LinkBridge {
public:
    // Work runs on the thread that constructs the bridge.
    LinkBridge();
    ~LinkBridge();
    LinkBridge(const LinkBridge&) = delete;
    LinkBridge& operator=(const LinkBridge&) = delete;

    // Any thread: true once work has run on the user-interface thread; false
    // when the bridge is or becomes cancelled. Called on the user-interface
    // thread itself it runs work directly (waiting for its own event loop would
    // never end).
    bool Call(std::function<void()> work);
    // Any thread: ends every wait, drops the work not yet started and refuses
    // further calls until Reset.
    void Cancel();
    void Reset();

    // User-interface thread: runs the work handed over so far.
    void RunPending();
    // Work handed over and not yet started.
    std::size_t Waiting() const;

private:
    struct Job;

    QThread* const m_uiThread;
    std::unique_ptr<QObject> m_receiver;
    mutable std::mutex m_lock;
    std::deque<std::shared_ptr<Job>> m_pending;
    std::condition_variable m_done;
    bool m_cancelled = false;
    // Counts cancels, so that a caller woken only after a Cancel and a Reset
    // still sees that its wait was ended.
    std::uint64_t m_cancels = 0;
};
