#pragma once
// Splits a received byte stream into text lines:
// - a line ends at a line feed (0x0A), which is consumed;
// - one carriage return (0x0D) directly before the line feed is dropped, any other stays;
// - at most maxLineLength bytes before the line feed, counting a dropped carriage return,
//   checked when the line feed has arrived;
// - bytes 0x00-0x7F become the character of that code, bytes 0x80-0xFF become U+FFFD;
// - a peer that never sends a line feed cannot grow the buffer past maxPending() bytes
//   plus the chunk appended last.
// Bytes after the last line feed are simply never taken, which is what the end of a
// stream does with them.
//
// No sockets and no lock: one thread at a time feeds it. Defined inline so that the
// fuzz target compiles, and so instruments, the byte logic itself.

#include <QString>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/exceptions.h"

namespace net {

class LineReader {
public:
    static constexpr std::size_t kDefaultMaxLineLength = 16384;

    explicit LineReader(std::size_t maxLineLength = kDefaultMaxLineLength) : maxLineLength_(maxLineLength) {}

    std::size_t maxLineLength() const { return maxLineLength_; }
    // Bytes allowed to wait without a line feed: a full line and the carriage return
    // that the line feed to come would drop.
    std::size_t maxPending() const { return maxLineLength_ + 1; }
    // Bytes received and not yet taken as a line.
    std::size_t buffered() const { return buffer_.size() - start_; }

    // Adds received bytes. Append only after takeLine() has returned nothing: then the
    // buffer never holds more than maxPending() bytes plus the chunk just appended.
    void append(std::string_view bytes) {
        if (start_ > 0) {
            buffer_.erase(0, start_);
            start_ = 0;
        }
        buffer_.append(bytes);
    }

    // The next complete line, or nothing while no line feed is buffered. Throws
    // EIdReadLnMaxLineLengthExceeded for a line over the limit and when more than
    // maxPending() bytes wait without a line feed; every later call throws again.
    std::optional<QString> takeLine() {
        if (failed_) throw EIdReadLnMaxLineLengthExceeded();
        const char* begin = buffer_.data() + start_;
        const std::size_t available = buffer_.size() - start_;
        const void* feed = std::memchr(begin + scanned_, '\n', available - scanned_);
        if (feed == nullptr) {
            scanned_ = available;
            if (available > maxPending()) fail();
            return std::nullopt;
        }
        std::size_t length = static_cast<std::size_t>(static_cast<const char*>(feed) - begin);
        start_ += length + 1;
        scanned_ = 0;
        if (length > maxLineLength_) fail();
        if (length > 0 && begin[length - 1] == '\r') --length;
        return decodeAscii(begin, length);
    }

private:
    [[noreturn]] void fail() {
        failed_ = true;
        buffer_.clear();
        start_ = 0;
        scanned_ = 0;
        throw EIdReadLnMaxLineLengthExceeded();
    }

    static QString decodeAscii(const char* bytes, std::size_t length) {
        QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
        QChar* out = text.data();
        for (std::size_t i = 0; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            out[i] = byte < 0x80 ? QChar(char16_t(byte)) : QChar(char16_t(0xFFFD));
        }
        return text;
    }

    std::size_t maxLineLength_;
    std::string buffer_;
    std::size_t start_ = 0;    // first byte not yet taken as a line
    std::size_t scanned_ = 0;  // bytes from start_ on already known to hold no line feed
    bool failed_ = false;
};

}  // namespace net
