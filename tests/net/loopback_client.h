#pragma once
// A peer of the server under test: a blocking TCP client on the loopback address.
// Main thread (its waits pump the event loop, so hand-overs keep running).

#include <sys/socket.h>

#include <cstdint>
#include <string_view>

#include "platform/net/unique_fd.h"

namespace nettest {

class LoopbackClient {
public:
    // Connects to 127.0.0.1 (AF_INET) or ::1 (AF_INET6) on `port`. Check connected().
    explicit LoopbackClient(std::uint16_t port, int family = AF_INET);

    bool connected() const { return socket_.valid(); }
    int connectError() const { return connectError_; }
    std::uint16_t localPort() const;

    // Sends every byte; false when the connection is gone.
    bool send(std::string_view bytes);
    // Tells the server that nothing more comes.
    void shutdownWrite();
    // Pumps the event loop until the server has ended the connection (end of stream or
    // reset), within the pump's generous deadline.
    bool waitClosedByServer();
    void close() { socket_.reset(); }

private:
    net::UniqueFd socket_;
    int connectError_ = 0;
};

}  // namespace nettest
