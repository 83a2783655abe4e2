#pragma once
// An order between threads that a library keeps with synchronisation thread sanitizer
// builds cannot see, stated for those builds.

#if defined(__SANITIZE_THREAD__)
#define LUMBRANO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LUMBRANO_THREAD_SANITIZER 1
#endif
#endif

#ifdef LUMBRANO_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace threads {

// An order between two threads, stated on an address both name: releaseAt() after what
// the other side will use, acquireAt() before using what the other side did. The
// sanitizer orders the acquiring thread after every release made on that address
// before, and nothing else. Other builds compile both to nothing.
inline void releaseAt([[maybe_unused]] const void* address) {
#ifdef LUMBRANO_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(address));
#endif
}
inline void acquireAt([[maybe_unused]] const void* address) {
#ifdef LUMBRANO_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(address));
#endif
}

// GStreamer runs a pipeline's callbacks (appsink samples, pad probes, bus sync
// handlers) on its streaming threads only after the thread that built the pipeline
// started it, and they are over once the pipeline's change to NULL returns. It keeps
// that order with its own futex-based locks and atomics, which an uninstrumented
// build of it hides from the thread sanitizer. The two sides state it here, on this
// object only.
class HandOver {
public:
    void release() { releaseAt(this); }
    void acquire() { acquireAt(this); }
};

}  // namespace threads
