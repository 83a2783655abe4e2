#pragma once
// Hands functions from a server's threads to the main thread (the thread of the
// application object, through queued calls on it, so they run in the order posted).
// Closing the gate drops every hand-over that has not started yet and releases every
// thread waiting in call(): whoever closes it on the main thread never waits on a
// thread that waits for the main thread.
// A waited-for hand-over may run nested inside another one (its action dispatches the
// main thread's messages, as an event's wait does), so the waited-for hand-overs posted
// and not yet finished are limited: beyond the limit a caller waits on its own thread
// for one to finish before posting. However many peers send at once, the main thread's
// stack holds at most that many of them.
// A QCoreApplication must exist while hand-overs are posted.

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "platform/threads/mutex.h"

namespace net {

class MainThreadGate : public std::enable_shared_from_this<MainThreadGate> {
public:
    static constexpr std::size_t kMaxCallsOnMain = 32;

    // `maxCallsOnMain`: the waited-for hand-overs that may be posted or running at once.
    static std::shared_ptr<MainThreadGate> create(std::size_t maxCallsOnMain = kMaxCallsOnMain);

    // Any thread. Runs `action` later on the main thread unless the gate is closed
    // first; a failure of `action` goes to the application's failure handler.
    void post(std::function<void()> action);

    // Any thread. Runs `action` on the main thread and waits until it has finished,
    // then rethrows what it threw. Waits first, before posting, while the limit of
    // calls on the main thread is reached; callers waiting so are let through as calls
    // finish, in no particular order. Throws EIdConnClosedGracefully when the gate is
    // closed before `action` finished (it may still be running, or be dropped).
    // Called on the main thread it runs `action` at once.
    void call(std::function<void()> action) EXCLUDES(lock_);

    // Any thread; closing twice is harmless.
    void close() EXCLUDES(lock_);
    bool isOpen() const EXCLUDES(lock_);

    // Any thread. Waited-for hand-overs posted and not yet finished or dropped.
    std::size_t callsOnMain() const EXCLUDES(lock_);

private:
    explicit MainThreadGate(std::size_t maxCallsOnMain) : maxCallsOnMain_(maxCallsOnMain) {}

    // Read and written with the gate's lock_ held, which the analysis cannot name from
    // here (it belongs to the gate, not to the call).
    struct Pending {
        bool finished = false;
        bool cancelled = false;
        std::exception_ptr failure;
    };

    const std::size_t maxCallsOnMain_;
    mutable threads::Mutex lock_;
    threads::CondVar changed_;  // a call finished or was dropped, or the gate closed
    threads::CondVar room_;     // a place on the main thread came free, or the gate closed
    bool open_ GUARDED_BY(lock_) = true;
    std::size_t callsOnMain_ GUARDED_BY(lock_) = 0;
    std::vector<std::shared_ptr<Pending>> waiting_ GUARDED_BY(lock_);
};

}  // namespace net
