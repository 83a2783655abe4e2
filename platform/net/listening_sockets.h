#pragma once
// The listening sockets of one start of the server: every local IPv4 address and,
// where the system has IPv6, every local IPv6 address, on one port.

#include <cstdint>
#include <vector>

#include "platform/core/unique_fd.h"

namespace net {

struct ListeningSockets {
    std::vector<core::UniqueFd> sockets;  // IPv4 first, then IPv6 when the system has it
    std::uint16_t port = 0;         // the port all of them are bound to
};

// Main thread. Binds, without listening yet, the IPv4 wildcard address and the IPv6
// wildcard address (IPv6 only, so both can share the port) on `port`; port 0 binds a
// port the system chooses and uses that one for IPv6 too. The sockets are
// non-blocking, reuse addresses whose connections linger in TIME_WAIT (so a restart
// on the same port works right after a stop), and have Nagle's algorithm off.
// Throws EIdCouldNotBindSocket if any socket cannot be bound; nothing stays bound then.
ListeningSockets bindEveryAddress(std::uint16_t port);

// Main thread. Starts listening with a queue of `backlog` connections.
// Throws EIdCouldNotBindSocket.
void listenOn(const ListeningSockets& sockets, int backlog);

}  // namespace net
