#pragma once
// A counter that threads sleep on until it moves (a Linux futex). Moving it never
// blocks: a condition variable's notify can, since glibc's waits for woken waiters to
// leave their wait, and a waiter on a core that a real-time program keeps busy may not
// run for most of a second.
//
// Sleepers read the counter, look for their work, and sleep only while the counter still
// reads what they saw; whoever hands them work moves it afterwards, so no wake-up is lost.

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <ctime>
#include <optional>

namespace threads {

class WakeCounter {
public:
    using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC, as the futex's deadline

    std::uint32_t value() const { return count_.load(std::memory_order_acquire); }

    // Moves the counter and wakes every thread sleeping on it.
    void bump() {
        count_.fetch_add(1, std::memory_order_acq_rel);
        futex(FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
    }

    // Sleeps while the counter reads `seen`, until `deadline` when one is given. It may
    // return sooner (a signal); callers look again and sleep again.
    void waitWhile(std::uint32_t seen, std::optional<Clock::time_point> deadline = std::nullopt) const {
        if (!deadline) {
            futex(FUTEX_WAIT_BITSET_PRIVATE, seen, nullptr);
            return;
        }
        const auto since = deadline->time_since_epoch();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
        timespec at{};
        at.tv_sec = static_cast<time_t>(seconds.count());
        at.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
        if (at.tv_sec < 0) return;
        futex(FUTEX_WAIT_BITSET_PRIVATE, seen, &at);
    }

private:
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free);

    void futex(int op, std::uint32_t value, const timespec* deadline) const {
        // A wait with an absolute deadline needs the bitset form; every waiter matches.
        ::syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&count_), op, value, deadline, nullptr,
                  FUTEX_BITSET_MATCH_ANY);
    }

    std::atomic<std::uint32_t> count_{0};
};

}  // namespace threads
