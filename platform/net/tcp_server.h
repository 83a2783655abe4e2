#pragma once
// TCP server: listens on every local address on one port and serves each connection
// on a thread of its own, which hands its work to the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/net/context.h"
#include "platform/net/exceptions.h"

namespace net {

class Listener;

// Main thread only, but for the events that run on a connection's thread.
class TIdTCPServer {
public:
    static constexpr int kListenQueue = 15;

    TIdTCPServer();
    TIdTCPServer(const TIdTCPServer&) = delete;
    TIdTCPServer& operator=(const TIdTCPServer&) = delete;
    // Stops.
    ~TIdTCPServer();

    // The port every start binds; 6000 at creation. A change applies at the next start.
    std::uint16_t DefaultPort() const { return defaultPort_; }
    void setDefaultPort(std::uint16_t port) { defaultPort_ = port; }

    bool Active() const;
    // true starts: binds the IPv4 and, where the system has it, the IPv6 wildcard
    // address on DefaultPort (0: a free port the system chooses, the same for both),
    // runs OnAfterBind, then listens (queue of 15, no connection limit, Nagle off).
    // A socket that cannot be bound or listen fails the start with EIdCouldNotBindSocket
    // ("Could not bind socket. Address and port are already in use."); a failure of
    // OnAfterBind fails it too. A failed start leaves nothing bound and the server stopped.
    // false stops: the listening sockets close, every connection ends, hand-overs to
    // the main thread not yet started are dropped and the threads waiting for them
    // released, and every thread is joined. It never waits on the main thread, so it
    // may be called from inside a hand-over (a nested message loop) as well.
    // OnConnect and OnExecute are taken as they are at the start.
    void setActive(bool active);

    // The ports of the bound sockets, one per socket; empty while stopped.
    // Valid from OnAfterBind on.
    std::vector<std::uint16_t> boundPorts() const;

    // Main thread, once per start, after every socket is bound and before they listen.
    std::function<void()> OnAfterBind;
    // A connection's thread, once, before its first line.
    std::function<void(TIdContext&)> OnConnect;
    // A connection's thread, again and again while the connection lasts. Any exception
    // ends that connection silently.
    std::function<void(TIdContext&)> OnExecute;

private:
    void start();
    void stop();

    std::uint16_t defaultPort_ = 6000;
    std::unique_ptr<Listener> listener_;  // bound (and, once active_, listening) sockets
    bool active_ = false;
};

}  // namespace net
