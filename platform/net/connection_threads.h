#pragma once
// The threads of one start of the server's connections: one thread per connection,
// which runs the connect event once and then the execute event again and again until
// the connection ends. A failure of either event ends that connection silently.

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <thread>

#include "platform/net/context.h"
#include "platform/threads/mutex.h"

namespace net {

struct ConnectionHandlers {
    std::function<void(TIdContext&)> onConnect;
    std::function<void(TIdContext&)> onExecute;  // empty: lines are read and dropped
};

class ConnectionThreads {
public:
    explicit ConnectionThreads(ConnectionHandlers handlers);
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;
    // Stops all with the default bound.
    ~ConnectionThreads();

    // Accepting threads. Starts the thread of a new connection, and joins the threads
    // of connections that have ended meanwhile. After stopAll() the connection is
    // ended at once instead.
    void start(std::shared_ptr<TIdContext> context);

    // Main thread. Ends every connection and joins every thread: none outlives this
    // call, since the handlers reach into their owner (the window), which may go next.
    // Whatever a handler blocks on must be released by the end of the connection or by
    // something closed before this call (the hand-over to the main thread); a thread
    // still busy after `patience` is reported once and then still waited for.
    void stopAll(std::chrono::milliseconds patience = std::chrono::seconds(5));

    // Any thread. Connections still open: each holds a descriptor until its thread
    // has closed it and finished.
    std::size_t count() const;

private:
    struct Entry {
        std::shared_ptr<TIdContext> context;
        std::thread thread;     // set under Shared::lock before the thread can finish
        // With Shared::lock held, which the analysis cannot name from here (the lock
        // belongs to the Shared that lists the entry).
        bool finished = false;
    };
    struct Shared {
        mutable threads::Mutex lock;
        threads::CondVar finished;
        std::list<std::shared_ptr<Entry>> entries GUARDED_BY(lock);
        bool stopped GUARDED_BY(lock) = false;
    };

    static void serve(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Entry>& entry,
                      const std::shared_ptr<const ConnectionHandlers>& handlers);

    const std::shared_ptr<const ConnectionHandlers> handlers_;
    const std::shared_ptr<Shared> shared_;
};

}  // namespace net
