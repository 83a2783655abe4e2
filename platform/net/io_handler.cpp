#include "platform/net/io_handler.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace net {

QString TIdIOHandler::ReadLn() {
    // Receive only when no complete line is buffered, so the reader's buffer stays
    // bounded by its pending limit plus one chunk.
    char chunk[8192];
    for (;;) {
        if (auto line = reader_.takeLine()) return *std::move(line);
        const ssize_t received = ::recv(socket_, chunk, sizeof chunk, 0);
        if (received > 0) {
            reader_.append(std::string_view(chunk, static_cast<std::size_t>(received)));
        } else if (received == 0) {
            throw EIdConnClosedGracefully();
        } else if (errno != EINTR) {
            const int code = errno;
            throw EIdSocketError("Socket Error # " + std::to_string(code) + "\n" + std::strerror(code));
        }
    }
}

}  // namespace net
