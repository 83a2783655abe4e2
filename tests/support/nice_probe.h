#pragma once
// Whether this process may raise a thread's priority (CAP_SYS_NICE, or a nice limit
// that allows it), and a thread's nice value as the system reports it. Any thread.
#include <sys/resource.h>
#include <sys/types.h>

#include <cerrno>
#include <optional>
#include <thread>

namespace testsupport {

// Tries on a thread of its own, which ends with the changed value.
inline bool raisingPriorityPermitted() {
    bool permitted = false;
    std::thread probe([&] { permitted = ::setpriority(PRIO_PROCESS, 0, -20) == 0; });
    probe.join();
    return permitted;
}

// The nice value of thread `id`; none when the thread has ended.
inline std::optional<int> niceOf(pid_t id) {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(id));
    if (errno != 0) return std::nullopt;
    return nice;
}

}  // namespace testsupport
