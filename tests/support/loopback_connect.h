#pragma once
// A blocking TCP connection to a listener on the loopback address. Any thread. Needs
// only POSIX sockets and the descriptor owner, so the benchmarks use it as well as the
// tests' peers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>

#include "platform/core/unique_fd.h"

namespace testsupport {

// Connects to 127.0.0.1 (AF_INET) or ::1 (AF_INET6) on `port`. Returns the connected
// socket, or an invalid one with the failing call's errno in `*error` when given.
inline core::UniqueFd connectLoopback(std::uint16_t port, int family = AF_INET, int* error = nullptr) {
    core::UniqueFd socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_storage address{};
    socklen_t length = 0;
    if (family == AF_INET6) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        v6.sin6_addr = in6addr_loopback;
        v6.sin6_port = htons(port);
        length = sizeof v6;
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address);
        v4.sin_family = AF_INET;
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        v4.sin_port = htons(port);
        length = sizeof v4;
    }
    if (!socket.valid() || ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        if (error) *error = errno;
        socket.reset();
    }
    return socket;
}

}  // namespace testsupport
