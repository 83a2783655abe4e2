#pragma once
// Failures of the TCP server, its connections and its line reader.
// Plain values: thrown and caught on any thread.

#include <stdexcept>
#include <string>

namespace net {

class EIdException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A socket call failed.
class EIdSocketError : public EIdException {
public:
    using EIdException::EIdException;
};

// A start could not bind or listen on one of its sockets, whatever the cause.
class EIdCouldNotBindSocket : public EIdSocketError {
public:
    EIdCouldNotBindSocket() : EIdSocketError("Could not bind socket. Address and port are already in use.") {}
};

// The peer closed the connection, or the server ended it.
class EIdConnClosedGracefully : public EIdException {
public:
    EIdConnClosedGracefully() : EIdException("Connection Closed Gracefully.") {}
};

// A line, or the bytes waiting without a line feed, went past the length limit.
class EIdReadLnMaxLineLengthExceeded : public EIdException {
public:
    EIdReadLnMaxLineLengthExceeded() : EIdException("Max line length exceeded.") {}
};

}  // namespace net
