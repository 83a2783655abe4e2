#pragma once
// Hands functions from a server's threads to the main thread (the thread of the
// application object, through queued calls on it, so they run in the order posted).
// Closing the gate drops every hand-over that has not started yet and releases every
// thread waiting in call(): whoever closes it on the main thread never waits on a
// thread that waits for the main thread.
// A QCoreApplication must exist while hand-overs are posted.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace net {

class MainThreadGate : public std::enable_shared_from_this<MainThreadGate> {
public:
    static std::shared_ptr<MainThreadGate> create();

    // Any thread. Runs `action` later on the main thread unless the gate is closed
    // first; a failure of `action` goes to the application's failure handler.
    void post(std::function<void()> action);

    // Any thread. Runs `action` on the main thread and waits until it has finished,
    // then rethrows what it threw. Throws EIdConnClosedGracefully when the gate is
    // closed before `action` finished (it may still be running, or be dropped).
    // Called on the main thread it runs `action` at once.
    void call(std::function<void()> action);

    // Any thread; closing twice is harmless.
    void close();
    bool isOpen() const;

private:
    MainThreadGate() = default;

    struct Pending {
        bool finished = false;  // guarded by lock_
        bool cancelled = false; // guarded by lock_
        std::exception_ptr failure;  // guarded by lock_
    };

    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = true;                               // guarded by lock_
    std::vector<std::shared_ptr<Pending>> waiting_;  // guarded by lock_
};

}  // namespace net
