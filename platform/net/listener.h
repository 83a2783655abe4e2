#pragma once
// One start of the TCP server up to its stop: the bound sockets, one accepting thread
// per socket, the connections' threads and their hand-over to the main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/net/connection_threads.h"
#include "platform/net/listening_sockets.h"
#include "platform/net/main_thread_gate.h"
#include "platform/core/unique_fd.h"

namespace net {

class Listener {
public:
    // Main thread. Binds every local address on `port` (see bindEveryAddress), without
    // listening yet. Throws EIdCouldNotBindSocket; nothing stays bound then.
    explicit Listener(std::uint16_t port);
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    // Main thread. Stops.
    ~Listener();

    // Any thread: set at construction.
    std::vector<std::uint16_t> ports() const;

    // Main thread, once. Listens with a queue of `backlog` and starts accepting
    // connections, each served by `handlers` on a thread of its own. No connection is
    // accepted while that would leave fewer descriptors free than descriptorReserve().
    // Throws EIdCouldNotBindSocket.
    void start(int backlog, ConnectionHandlers handlers);

    // Main thread. Closes the listening sockets, ends every connection, cancels the
    // hand-overs to the main thread, and joins every thread.
    void stop();

private:
    void accept(int socket);  // an accepting thread's loop
    // An accepting thread: returns once `allowance` (connections that may still be
    // accepted) is above 0, recounting the free descriptors and waiting while fewer than
    // the reserve are left; false when stop() asks the thread to end meanwhile.
    bool waitForDescriptors(std::size_t& allowance);

    ListeningSockets sockets_;                  // closed by stop() after the accepting threads ended
    core::UniqueFd wakeRead_;                   // readable once stop() asks the accepting threads to end
    core::UniqueFd wakeWrite_;
    std::shared_ptr<MainThreadGate> gate_;      // shared with the connections
    std::unique_ptr<ConnectionThreads> connections_;  // set before the accepting threads start
    std::vector<std::thread> acceptThreads_;    // main thread only
};

}  // namespace net
