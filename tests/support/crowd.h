#pragma once
// Crowds of peers on a listener, and a lowered limit on open files for them to run
// into. Main thread of the test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <QDir>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/unique_fd.h"
#include "tests/support/pump.h"

namespace testsupport {

// Descriptors this process has open now.
inline std::size_t openDescriptors() {
    // The listing's own descriptor is among the entries.
    return static_cast<std::size_t>(
               QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size()) -
           1;
}

// Sets the soft limit on open files for its lifetime, and restores the old one after.
class SoftFileLimit {
public:
    explicit SoftFileLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        rlimit changed = old_;
        changed.rlim_cur = soft;
        set_ = ::setrlimit(RLIMIT_NOFILE, &changed) == 0;
    }
    ~SoftFileLimit() { ::setrlimit(RLIMIT_NOFILE, &old_); }
    SoftFileLimit(const SoftFileLimit&) = delete;
    SoftFileLimit& operator=(const SoftFileLimit&) = delete;

    bool set() const { return set_; }
    static rlimit current() {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        return limit;
    }

private:
    rlimit old_{};
    bool set_ = false;
};

// Peers that connect without blocking and each send one line once their connection is
// established: a listener that holds back its accepting leaves the later ones waiting
// in the listen queue (or retrying it) without stalling the test.
class PeerCrowd {
public:
    // Starts a connection to 127.0.0.1:port that sends `line` (empty: stays silent).
    // False when no socket could be had.
    bool add(std::uint16_t port, std::string line) {
        core::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!socket.valid()) return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
            errno != EINPROGRESS)
            return false;
        peers_.push_back({std::move(socket), std::move(line), false});
        return true;
    }

    // Sends the line of every peer whose connection has been established since; returns
    // how many peers have sent theirs (silent peers count once established).
    std::size_t sendWhereConnected() {
        std::size_t done = 0;
        for (Peer& peer : peers_) {
            if (!peer.sent && peer.socket.valid()) {
                pollfd writable{peer.socket.get(), POLLOUT, 0};
                int error = 0;
                socklen_t length = sizeof error;
                if (::poll(&writable, 1, 0) == 1 &&
                    ::getsockopt(peer.socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
                    peer.sent = peer.line.empty() ||
                                ::send(peer.socket.get(), peer.line.data(), peer.line.size(), MSG_NOSIGNAL) ==
                                    static_cast<ssize_t>(peer.line.size());
            }
            if (peer.sent) ++done;
        }
        return done;
    }

    std::size_t size() const { return peers_.size(); }
    std::uint16_t localPort(std::size_t index) const {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(peers_[index].socket.get(), reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }
    void close(std::size_t index) { peers_[index].socket.reset(); }
    void clear() { peers_.clear(); }

private:
    struct Peer {
        core::UniqueFd socket;
        std::string line;
        bool sent = false;
    };
    std::vector<Peer> peers_;
};

// Adds peers one at a time, each connected before the next, until `waiting` of them in
// a row are not accepted within a short while (`accepted` tells whether peer i was).
// They stay in the listen queue, which holds fifteen, so no connection has to retry.
// Returns the number of peers added; a failure names the peer that could not be added,
// or says that `most` peers were all accepted.
inline ::testing::AssertionResult fillUntilWaiting(PeerCrowd& crowd, std::uint16_t port,
                                                   const std::function<std::string(int)>& line,
                                                   const std::function<bool(int)>& accepted, int waiting, int most,
                                                   int* added) {
    int inARow = 0;
    for (*added = 0; inARow < waiting; ++*added) {
        const int peer = *added;
        if (peer == most) return ::testing::AssertionFailure() << "all " << most << " peers were accepted";
        if (!crowd.add(port, line(peer))) return ::testing::AssertionFailure() << "no descriptor for peer " << peer;
        if (!pumpUntil([&] { return crowd.sendWhereConnected() == crowd.size(); }))
            return ::testing::AssertionFailure() << "peer " << peer << " did not connect";
        inARow = pumpUntil([&] { return accepted(peer); }, std::chrono::milliseconds(300)) ? 0 : inARow + 1;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
