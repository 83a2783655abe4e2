#pragma once
// Runs a function on a QObject's thread through its event queue, in a way thread
// sanitizer builds can follow.

#include <QMetaObject>
#include <QObject>
#include <mutex>
#include <utility>

#include "platform/threads/hand_over.h"

namespace threads {

// Queues `action` to run on `target`'s thread (dropped if `target` is destroyed first).
//
// Qt's event queue synchronises through its own futex-based lock, which thread
// sanitizer builds (with an uninstrumented Qt) cannot see. Posting under the hand-over
// lock and taking it before the call runs makes the order of the two visible to them.
template <class F>
void postQueued(QObject* target, F&& action) {
    std::lock_guard guard(handOverLock());
    QMetaObject::invokeMethod(
        target,
        [action = std::forward<F>(action)]() mutable {
            markHandOver();
            action();
        },
        Qt::QueuedConnection);
}

}  // namespace threads
