// Feeds arbitrary bytes to the trigger line reader in chunks of arbitrary size, the way
// a connection does: it must never crash, every line it yields must obey the wire
// format, and its buffer must stay within its pending limit plus one chunk.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/net/line_reader.h"

namespace {

// Small enough that the fuzzer reaches the limits with short inputs; the byte logic does
// not depend on the value.
constexpr std::size_t kMaxLineLength = 64;

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    net::LineReader reader(kMaxLineLength);
    while (!input.empty()) {
        // The first byte of each step picks the chunk's size (1 to 256 bytes).
        const std::size_t chunkSize = 1 + static_cast<unsigned char>(input.front());
        input.remove_prefix(1);
        const std::string_view chunk = input.substr(0, chunkSize);
        input.remove_prefix(chunk.size());
        reader.append(chunk);
        check(reader.buffered() <= reader.maxPending() + chunk.size());
        try {
            while (auto line = reader.takeLine()) {
                check(static_cast<std::size_t>(line->size()) <= kMaxLineLength);
                for (const QChar c : *line) check(c.unicode() < 0x80 || c.unicode() == 0xFFFD);
            }
            check(reader.buffered() <= reader.maxPending());
        } catch (const net::EIdReadLnMaxLineLengthExceeded&) {
            reader = net::LineReader(kMaxLineLength);  // that connection ends; carry on with a fresh one
        }
    }
    return 0;
}
