/*
 * Binds the server's listening sockets in two steps. bindEveryAddress opens and binds one IPv4
 * wildcard socket and, where the system allows, one IPv6-only wildcard socket on the same port.
 * listenOn later makes each of them listen. Every socket sits in a UniqueFd from the moment it
 * opens, so a throw at any step closes what was opened so far. With port 0 the IPv4 bind picks the
 * port, and localPort reads it back for the IPv6 bind.
 */
#include "platform/net/listening_sockets.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/net/exceptions.h"

namespace net {
namespace {

// Each option is switched on with the value 1; any refusal fails the whole bind.
void enable(int socket, int level, int option) {
    const int on = 1;
    if (::setsockopt(socket, level, option, &on, sizeof on) != 0) throw EIdCouldNotBindSocket();
}

core::UniqueFd openSocket(int family) {
    core::UniqueFd socket(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.valid()) return socket;
    enable(socket.get(), SOL_SOCKET, SO_REUSEADDR);
    enable(socket.get(), IPPROTO_TCP, TCP_NODELAY);
    // IPv6-only keeps the IPv6 wildcard from also claiming IPv4, so this socket and the IPv4 one
    // bound first can share the port.
    if (family == AF_INET6) enable(socket.get(), IPPROTO_IPV6, IPV6_V6ONLY);
    return socket;
}

core::UniqueFd bindIPv4(std::uint16_t port) {
    core::UniqueFd socket = openSocket(AF_INET);
    if (!socket.valid()) throw EIdCouldNotBindSocket();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw EIdCouldNotBindSocket();
    return socket;
}

std::uint16_t localPort(int socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) throw EIdCouldNotBindSocket();
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

enum class IPv6Outcome { Bound, Unsupported, PortTaken };

// The IPv6 socket, or why there is none.
IPv6Outcome bindIPv6(std::uint16_t port, core::UniqueFd& socket) {
    socket = openSocket(AF_INET6);
    if (!socket.valid()) {
        // errno here still comes from the failed socket() call; these codes mean the system has no
        // IPv6, which does not fail the start.
        if (errno == EAFNOSUPPORT || errno == EPROTONOSUPPORT) return IPv6Outcome::Unsupported;
        throw EIdCouldNotBindSocket();
    }
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_any;
    address.sin6_port = htons(port);
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return IPv6Outcome::Bound;
    // errno is saved before reset(), whose close may overwrite it.
    const int error = errno;
    socket.reset();
    if (error == EADDRNOTAVAIL) return IPv6Outcome::Unsupported;  // IPv6 switched off on this system
    if (error == EADDRINUSE) return IPv6Outcome::PortTaken;
    throw EIdCouldNotBindSocket();
}

}  // namespace

ListeningSockets bindEveryAddress(std::uint16_t port) {
    // With port 0 the IPv4 socket picks the port; should another program hold that
    // port on IPv6, try again with a new one instead of failing a start that asked
    // for any free port.
    const int attempts = port == 0 ? 8 : 1;
    for (int attempt = 1;; ++attempt) {
        ListeningSockets result;
        result.sockets.push_back(bindIPv4(port));
        result.port = localPort(result.sockets.front().get());
        core::UniqueFd v6;
        // Example: with port 0, IPv4 gets a system-chosen port and IPv6 finds it taken. This
        // attempt is dropped and the next one binds IPv4 anew, up to 8 tries. With a fixed port
        // such as 6000, the first PortTaken throws.
        switch (bindIPv6(result.port, v6)) {
            case IPv6Outcome::Bound:
                result.sockets.push_back(std::move(v6));
                return result;
            case IPv6Outcome::Unsupported:
                return result;
            case IPv6Outcome::PortTaken:
                if (attempt >= attempts) throw EIdCouldNotBindSocket();
                break;  // result's IPv4 socket closes here
        }
    }
}

void listenOn(const ListeningSockets& sockets, int backlog) {
    for (const core::UniqueFd& socket : sockets.sockets) {
        if (::listen(socket.get(), backlog) != 0) throw EIdCouldNotBindSocket();
    }
}

}  // namespace net
