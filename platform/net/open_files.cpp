#include "platform/net/open_files.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/core/folder_entries.h"

namespace net {

bool raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    if (limit.rlim_cur == limit.rlim_max) return true;
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

std::size_t descriptorReserve(std::size_t free, std::size_t connections) {
    const std::size_t withoutConnections =
        free > std::numeric_limits<std::size_t>::max() - connections ? std::numeric_limits<std::size_t>::max()
                                                                      : free + connections;
    // A quarter for connections, rounded up so that there is room for one.
    const std::size_t forConnections = withoutConnections / 4 + (withoutConnections % 4 != 0 ? 1 : 0);
    return std::min(kDescriptorReserve, withoutConnections - forConnections);
}

std::size_t freeDescriptors() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<std::size_t>::max();
    // The listing of /proc/self/fd holds one entry per open descriptor, the listing's
    // own among them.
    const auto entries = core::folderEntries("/proc/self/fd");
    if (!entries) {
        // No descriptor left for the listing, or no /proc to count in (then nothing is held back).
        return errno == EMFILE || errno == ENFILE ? 0 : std::numeric_limits<std::size_t>::max();
    }
    std::size_t open = entries->size();
    const auto soft = static_cast<std::size_t>(limit.rlim_cur);
    // The listing's descriptor is closed again: it does not count against what is free.
    open = open > 0 ? open - 1 : 0;
    return soft > open ? soft - open : 0;
}

}  // namespace net
