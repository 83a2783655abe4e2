#pragma once
// Reads lines from one connection's socket.

#include <QString>
#include <cstddef>

#include "platform/net/line_reader.h"

namespace net {

class TIdIOHandler {
public:
    // `socket` stays owned by the connection; it must outlive this handler.
    explicit TIdIOHandler(int socket) : socket_(socket) {}
    TIdIOHandler(const TIdIOHandler&) = delete;
    TIdIOHandler& operator=(const TIdIOHandler&) = delete;

    // Connection thread only. Waits, without time-out, for the next line of the
    // connection (see LineReader for the wire format) and returns it.
    // Throws EIdConnClosedGracefully when the peer closes or the server ends the
    // connection (bytes after the last line feed are dropped),
    // EIdReadLnMaxLineLengthExceeded for a line over MaxLineLength() bytes or as many
    // bytes without a line feed, and EIdSocketError when reading fails.
    QString ReadLn();

    std::size_t MaxLineLength() const { return reader_.maxLineLength(); }

private:
    int socket_;
    LineReader reader_;  // connection thread only
};

}  // namespace net
