/*
 * Implements a test peer that opens one blocking TCP connection to the loopback address of the
 * chosen family, then sends, half-closes or waits for the server to end it. The constructor keeps
 * the socket only when connect succeeds and otherwise stores errno, so callers check connected()
 * before using the other methods, which all work on socket_.
 */
#include "tests/net/loopback_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>

#include <cerrno>

#include "tests/support/pump.h"

namespace nettest {

LoopbackClient::LoopbackClient(std::uint16_t port, int family) {
    net::UniqueFd socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    int result;
    if (family == AF_INET6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        address.sin6_port = htons(port);
        result = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        result = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    // errno is read right after the failing connect, before any other call can overwrite it; on
    // failure socket_ stays as default-constructed.
    if (result == 0)
        socket_ = std::move(socket);
    else
        connectError_ = errno;
}

std::uint16_t LoopbackClient::localPort() const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &length);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

bool LoopbackClient::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE, so
        // send() reports false rather than killing the test process.
        const ssize_t sent = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void LoopbackClient::shutdownWrite() { ::shutdown(socket_.get(), SHUT_WR); }

bool LoopbackClient::waitClosedByServer() {
    return testsupport::pumpUntil([this] {
        char discard[4096];
        const ssize_t received = ::recv(socket_.get(), discard, sizeof discard, MSG_DONTWAIT);
        // MSG_DONTWAIT keeps each check from blocking the pump. Incoming data is discarded, and
        // only end of stream (0) or a real error other than would-block or interrupt counts as
        // closed.
        return received == 0 || (received < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    });
}

}  // namespace nettest
