#pragma once
// One accepted connection: its peer, its line reader, and its hand-overs to the
// main thread.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/net/io_handler.h"
#include "platform/net/main_thread_gate.h"
#include "platform/core/unique_fd.h"
#include "platform/threads/mutex.h"

namespace net {

// Shared: the server's thread for it holds it, and so does each hand-over under way, so
// a main-thread function may use its context even after a stop has ended the connection.
class TIdContext : public std::enable_shared_from_this<TIdContext> {
public:
    // Made with std::make_shared. Takes over the accepted `socket`. `peerIP` is the
    // peer's address in numeric text form ("127.0.0.1", "::1").
    TIdContext(core::UniqueFd socket, QString peerIP, std::uint16_t peerPort, std::shared_ptr<MainThreadGate> gate);
    TIdContext(const TIdContext&) = delete;
    TIdContext& operator=(const TIdContext&) = delete;

    // Any thread.
    QString PeerIP() const { return peerIP_; }
    std::uint16_t PeerPort() const { return peerPort_; }

    // Connection thread only.
    TIdIOHandler& IOHandler() { return ioHandler_; }

    // Connection thread. Runs `onMain` later on the main thread without waiting for it;
    // dropped if the server stops first.
    void notify(std::function<void()> onMain);
    // Connection thread. Runs `onMain` on the main thread and waits until it has run;
    // rethrows here what it threw. A stop of the server cancels the wait with
    // EIdConnClosedGracefully (an `onMain` not yet started is then dropped).
    void synchronize(std::function<void()> onMain);

    // Any thread. Ends the connection: a read under way returns with the connection
    // closed, and connected() turns false. The socket stays open until close().
    void disconnect() EXCLUDES(socketLock_);
    bool connected() const EXCLUDES(socketLock_);

    // Connection thread, once it has stopped reading: releases the socket.
    void close() EXCLUDES(socketLock_);

private:
    const QString peerIP_;
    const std::uint16_t peerPort_;
    const std::shared_ptr<MainThreadGate> gate_;

    mutable threads::Mutex socketLock_;
    core::UniqueFd socket_ GUARDED_BY(socketLock_);  // its number is read by ioHandler_ on the connection thread
    bool disconnected_ GUARDED_BY(socketLock_) = false;
    TIdIOHandler ioHandler_;     // connection thread only
};

}  // namespace net
