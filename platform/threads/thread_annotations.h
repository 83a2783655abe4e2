#pragma once
// Thread contracts the compiler checks: Clang's thread safety analysis reads these
// (-Wthread-safety); other compilers see nothing. A member GUARDED_BY(m) is read or
// written only with m held; a function REQUIRES(m) is called with m held, one that
// EXCLUDES(m) without it, since it takes m itself.

#if defined(__clang__)
#define LUMBRANO_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define LUMBRANO_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) LUMBRANO_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY LUMBRANO_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) LUMBRANO_THREAD_ATTRIBUTE(guarded_by(x))
#define PT_GUARDED_BY(x) LUMBRANO_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define REQUIRES(...) LUMBRANO_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) LUMBRANO_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) LUMBRANO_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) LUMBRANO_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS LUMBRANO_THREAD_ATTRIBUTE(no_thread_safety_analysis)
