#pragma once
// Runs a function on a QObject's thread through its event queue, in a way thread
// sanitizer builds can follow.

#include <QMetaObject>
#include <QObject>
#include <mutex>
#include <utility>

namespace threads {
namespace detail {

// Qt's event queue synchronises through its own futex-based lock, which thread
// sanitizer builds (with an uninstrumented Qt) cannot see. Posting under this lock and
// taking it before the call runs makes the order of the two visible to them;
// uncontended but for the moment of posting.
inline std::mutex& handOverLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace detail

// Queues `action` to run on `target`'s thread (dropped if `target` is destroyed first).
template <class F>
void postQueued(QObject* target, F&& action) {
    std::lock_guard guard(detail::handOverLock());
    QMetaObject::invokeMethod(
        target,
        [action = std::forward<F>(action)]() mutable {
            { std::lock_guard guard(detail::handOverLock()); }
            action();
        },
        Qt::QueuedConnection);
}

}  // namespace threads
