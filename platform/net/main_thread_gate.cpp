#include "platform/net/main_thread_gate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <stdexcept>

#include "platform/net/exceptions.h"
#include "platform/ui/application.h"

namespace net {
namespace {

QCoreApplication& application() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) throw std::logic_error("No application object to hand over to");
    return *app;
}

// Qt's event queue synchronises through its own futex-based lock, which thread sanitizer
// builds (with an uninstrumented Qt) cannot see. Posting under this lock and taking it
// before a hand-over runs makes the order of the two visible to them; uncontended but
// for the moment of posting.
std::mutex& handOverLock() {
    static std::mutex lock;
    return lock;
}

template <class F>
void postToMain(QCoreApplication& app, F&& action) {
    std::lock_guard guard(handOverLock());
    QMetaObject::invokeMethod(
        &app,
        [action = std::forward<F>(action)]() mutable {
            { std::lock_guard guard(handOverLock()); }
            action();
        },
        Qt::QueuedConnection);
}

}  // namespace

std::shared_ptr<MainThreadGate> MainThreadGate::create() {
    return std::shared_ptr<MainThreadGate>(new MainThreadGate());
}

bool MainThreadGate::isOpen() const {
    std::lock_guard guard(lock_);
    return open_;
}

void MainThreadGate::close() {
    {
        std::lock_guard guard(lock_);
        open_ = false;
        for (const auto& pending : waiting_) pending->cancelled = true;
    }
    changed_.notify_all();
}

void MainThreadGate::post(std::function<void()> action) {
    postToMain(application(), [self = shared_from_this(), action = std::move(action)] {
        if (!self->isOpen()) return;
        ui::Application::guard(action);
    });
}

void MainThreadGate::call(std::function<void()> action) {
    QCoreApplication& app = application();
    if (QThread::currentThread() == app.thread()) {
        if (!isOpen()) throw EIdConnClosedGracefully();
        action();
        return;
    }
    auto pending = std::make_shared<Pending>();
    {
        std::lock_guard guard(lock_);
        if (!open_) throw EIdConnClosedGracefully();
        waiting_.push_back(pending);
    }
    postToMain(app, [self = shared_from_this(), pending, action = std::move(action)] {
        {
            std::lock_guard guard(self->lock_);
            if (pending->cancelled) return;  // dropped: the gate closed before its turn
        }
        std::exception_ptr failure;
        try {
            action();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard guard(self->lock_);
            pending->failure = failure;
            pending->finished = true;
        }
        self->changed_.notify_all();
    });

    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return pending->finished || pending->cancelled; });
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), pending));
    if (!pending->finished) throw EIdConnClosedGracefully();
    if (pending->failure) std::rethrow_exception(pending->failure);
}

}  // namespace net
