#include "platform/net/listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/net/exceptions.h"
#include "platform/net/open_files.h"

namespace net {
namespace {

struct PeerAddress {
    QString ip;
    std::uint16_t port = 0;
};

PeerAddress peerAddress(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    PeerAddress peer;
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        peer.port = ntohs(v6.sin6_port);
    } else {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        peer.port = ntohs(v4.sin_port);
    }
    peer.ip = QString::fromLatin1(text);
    return peer;
}

bool temporaryShortage(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

}  // namespace

Listener::Listener(std::uint16_t port) : sockets_(bindEveryAddress(port)) {}

Listener::~Listener() { stop(); }

std::vector<std::uint16_t> Listener::ports() const {
    return std::vector<std::uint16_t>(sockets_.sockets.size(), sockets_.port);
}

void Listener::start(int backlog, ConnectionHandlers handlers) {
    listenOn(sockets_, backlog);
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) throw EIdSocketError("Could not create the listener's wake-up pipe");
    wakeRead_.reset(pipe[0]);
    wakeWrite_.reset(pipe[1]);
    gate_ = MainThreadGate::create();
    connections_ = std::make_unique<ConnectionThreads>(std::move(handlers));
    for (const core::UniqueFd& socket : sockets_.sockets)
        acceptThreads_.emplace_back(&Listener::accept, this, socket.get());
}

bool Listener::waitForDescriptors(std::size_t& allowance) {
    while (allowance == 0) {
        const std::size_t free = freeDescriptors();
        const std::size_t reserve = descriptorReserve(free, connections_->count());
        if (free > reserve) {
            // Half of what lies above the reserve, shared among the accepting threads, may
            // be accepted before counting again (a count lists every open descriptor): what
            // the rest of the station opens meanwhile then still finds the reserve.
            const std::size_t share = 2 * sockets_.sockets.size();
            allowance = std::max<std::size_t>(1, (free - reserve) / share);
            return true;
        }
        // Too few left: wait for connections to end (or anything else to close), and
        // let peers wait in the listen queue meanwhile.
        pollfd wake{wakeRead_.get(), POLLIN, 0};
        if (::poll(&wake, 1, 100) > 0) return false;
    }
    return true;
}

void Listener::accept(int socket) {
    std::size_t allowance = 0;  // connections that may be accepted before the free descriptors are counted again
    for (;;) {
        if (!waitForDescriptors(allowance)) return;
        pollfd waits[2] = {{socket, POLLIN, 0}, {wakeRead_.get(), POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (waits[1].revents != 0) return;
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        core::UniqueFd connection(::accept4(socket, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC));
        if (!connection.valid()) {
            // Out of descriptors or memory: give the system a moment instead of spinning
            // on a socket that stays readable. Anything else (a peer that gave up before
            // it was accepted) just waits for the next connection.
            if (temporaryShortage(errno)) {
                pollfd wake{wakeRead_.get(), POLLIN, 0};
                ::poll(&wake, 1, 100);
            }
            continue;
        }
        --allowance;
        const int on = 1;
        ::setsockopt(connection.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        try {
            PeerAddress peer = peerAddress(address);
            connections_->start(
                std::make_shared<TIdContext>(std::move(connection), std::move(peer.ip), peer.port, gate_));
        } catch (const std::exception&) {
            // No thread could be had for it: this connection is dropped, the next may fare better.
        }
    }
}

void Listener::stop() {
    if (wakeWrite_.valid()) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeWrite_.get(), &wake, 1);
    }
    for (std::thread& thread : acceptThreads_) thread.join();
    acceptThreads_.clear();
    sockets_.sockets.clear();
    // Release every connection thread that waits for the main thread before waiting for
    // them: this runs on the main thread, which cannot take their hand-overs now.
    if (gate_) gate_->close();
    if (connections_) connections_->stopAll();
}

}  // namespace net
