#pragma once
// Writing a whole buffer at an offset of a file, going on after a write that an
// interruption or the file system cut short. Any thread.

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace core {

// The call that writes; tests put in one that fails.
using WriteAtCall = ssize_t (*)(int fd, const void* data, size_t size, off_t offset);

// Writes `size` bytes from `data` at `offset`; false with errno set, ENOSPC for a write
// that made no progress (a full disk).
inline bool writeAllAt(int fd, const void* data, std::size_t size, off_t offset, WriteAtCall writeAt = &::pwrite) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = writeAt(fd, bytes, size, offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
        offset += written;
    }
    return true;
}

}  // namespace core
