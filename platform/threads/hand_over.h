#pragma once
// An order between threads that a library keeps with synchronisation thread sanitizer
// builds cannot see, stated again with a lock they can.

#include <mutex>

namespace threads {

// One lock for every hand-over, made before any thread runs, so that taking it never
// races with its own construction. Uncontended but for a moment at each mark.
inline std::mutex& handOverLock() {
    static std::mutex lock;
    return lock;
}

// GStreamer runs a pipeline's callbacks (appsink samples, pad probes, bus sync
// handlers) on its streaming threads only after the thread that built the pipeline
// started it, and they are over once the change to NULL (or READY) returns; it keeps
// that order with its own futex-based locks, invisible to an uninstrumented build of
// it. Each side marks the hand-over: the builder before starting and again after the
// stop, each callback as it starts and as it ends. A mark holds the lock only for a
// moment, so it never waits on a running callback.
inline void markHandOver() { std::lock_guard guard(handOverLock()); }

}  // namespace threads
