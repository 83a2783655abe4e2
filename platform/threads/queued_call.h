#pragma once
// Runs a function on a QObject's thread through its event queue, in a way thread
// sanitizer builds can follow.

#include <QMetaObject>
#include <QObject>
#include <type_traits>
#include <utility>

#include "platform/threads/hand_over.h"

namespace threads {
namespace detail {

// A queued function as Qt keeps it. Qt's event queue synchronises through its own
// futex-based lock, which thread sanitizer builds (with an uninstrumented Qt) cannot
// see, so each call states its own hand-over: every move marks it on the address the
// function lands at, the last one inside the object Qt queues, and the call (or the
// destruction of one that never ran) takes it there before touching anything else.
// Each call is thus ordered after its own post and nothing more: posts to other
// targets, or from other threads, leave those threads as unordered as they are.
template <class F>
class QueuedCall {
public:
    explicit QueuedCall(F&& action) : action_(std::forward<F>(action)) { releaseAt(this); }
    QueuedCall(QueuedCall&& other) noexcept(std::is_nothrow_move_constructible_v<Action>)
        : action_(std::move(other.action_)) {
        releaseAt(this);
    }
    QueuedCall(const QueuedCall&) = delete;
    QueuedCall& operator=(const QueuedCall&) = delete;
    QueuedCall& operator=(QueuedCall&&) = delete;
    ~QueuedCall() { acquireAt(this); }

    void operator()() {
        acquireAt(this);
        action_();
    }

private:
    using Action = std::decay_t<F>;
    Action action_;
};

}  // namespace detail

// Queues `action` to run on `target`'s thread (dropped if `target` is destroyed first).
template <class F>
void postQueued(QObject* target, F&& action) {
    QMetaObject::invokeMethod(target, detail::QueuedCall<F>(std::forward<F>(action)), Qt::QueuedConnection);
}

}  // namespace threads
