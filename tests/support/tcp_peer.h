#pragma once
// A peer of a TCP listener (the station's, or the server under test): a blocking TCP
// client on the loopback address, and the small probes the listener tests share. Main
// thread of the test; every wait pumps the event loop, so hand-overs keep running.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QString>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/core/unique_fd.h"
#include "tests/support/jpeg_facts.h"
#include "tests/support/loopback_connect.h"
#include "tests/support/pump.h"

namespace testsupport {

class TcpPeer {
public:
    // Connects to 127.0.0.1 (AF_INET) or ::1 (AF_INET6) on `port`; check connected().
    explicit TcpPeer(std::uint16_t port, int family = AF_INET)
        : socket_(connectLoopback(port, family, &connectError_)) {}

    bool connected() const { return socket_.valid(); }
    // The errno of a failed connection; 0 once connected.
    int connectError() const { return connectError_; }

    std::uint16_t localPort() const {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        ::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &length);
        if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }

    // Sends every byte in one call where the system allows; false once the connection is gone.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // Tells the server that nothing more comes.
    void shutdownWrite() { ::shutdown(socket_.get(), SHUT_WR); }

    // Pumps until the server (the station, or the listener under test) has ended the
    // connection (end of stream or reset); what it sends meanwhile is read and dropped.
    bool waitClosedByServer(std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
        return pumpUntil(
            [this] {
                char discard[4096];
                const ssize_t received = ::recv(socket_.get(), discard, sizeof discard, MSG_DONTWAIT);
                return received == 0 || (received < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
            },
            deadline);
    }

    void close() { socket_.reset(); }

private:
    int connectError_ = 0;  // set by the constructor, before socket_
    core::UniqueFd socket_;
};

// Whether something accepts TCP connections on 127.0.0.1:port.
inline bool acceptsConnections(std::uint16_t port) { return TcpPeer(port).connected(); }

// A socket that holds a port as another program would: bound to every IPv4 address and
// listening, without address reuse.
class PortHolder {
public:
    explicit PortHolder(std::uint16_t port) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(port);
        held_ = ::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(socket_.get(), 1) == 0;
    }
    bool held() const { return held_; }

private:
    core::UniqueFd socket_;
    bool held_ = false;
};

// Whether Eventos/<code> holds ev1.jpg .. ev12.jpg, each a whole 768 x 1024 baseline JPEG.
inline bool holdsTwelvePhotographs(const QString& eventFolder) {
    for (int slot = 1; slot <= 12; ++slot) {
        const auto facts = inspectJpeg(QDir(eventFolder).filePath(QStringLiteral("ev%1.jpg").arg(slot)));
        if (!facts || facts->width != 768 || facts->height != 1024 || facts->progressive) return false;
    }
    return true;
}

// Threads of this process now.
inline int threadCount() { return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

// Ids of the threads that carry the process's own name: those started with std::thread,
// as the server's accepting and connection threads are. Qt, GLib and GStreamer name
// theirs, and start some of them lazily at any moment.
inline QSet<QString> unnamedThreadIds() {
    auto nameOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray processName = nameOf(QStringLiteral("/proc/self/comm"));
    QSet<QString> ids;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (nameOf(tasks.filePath(task) + QStringLiteral("/comm")) == processName) ids.insert(task);
    return ids;
}

}  // namespace testsupport
