#include "platform/net/main_thread_gate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <stdexcept>

#include "platform/net/exceptions.h"
#include "platform/core/application.h"
#include "platform/threads/queued_call.h"

namespace net {
namespace {

QCoreApplication& application() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) throw std::logic_error("No application object to hand over to");
    return *app;
}

template <class F>
void postToMain(QCoreApplication& app, F&& action) {
    threads::postQueued(&app, std::forward<F>(action));
}

}  // namespace

std::shared_ptr<MainThreadGate> MainThreadGate::create(std::size_t maxCallsOnMain) {
    return std::shared_ptr<MainThreadGate>(new MainThreadGate(std::max<std::size_t>(1, maxCallsOnMain)));
}

std::size_t MainThreadGate::callsOnMain() const {
    threads::MutexLock guard(lock_);
    return callsOnMain_;
}

bool MainThreadGate::isOpen() const {
    threads::MutexLock guard(lock_);
    return open_;
}

void MainThreadGate::close() {
    {
        threads::MutexLock guard(lock_);
        open_ = false;
        for (const auto& pending : waiting_) pending->cancelled = true;
    }
    changed_.notify_all();
    room_.notify_all();
}

void MainThreadGate::post(std::function<void()> action) {
    postToMain(application(), [self = shared_from_this(), action = std::move(action)] {
        if (!self->isOpen()) return;
        core::Application::guard(action);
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
        threads::MutexLock guard(lock_);
        if (!open_) throw EIdConnClosedGracefully();
        waiting_.push_back(pending);
        room_.wait(guard, [&]() REQUIRES(lock_) { return pending->cancelled || callsOnMain_ < maxCallsOnMain_; });
        if (pending->cancelled) {
            waiting_.erase(std::find(waiting_.begin(), waiting_.end(), pending));
            throw EIdConnClosedGracefully();
        }
        ++callsOnMain_;
    }
    // From here the call holds one place on the main thread until its action has run or
    // been dropped, whichever way this thread leaves. One waiter at a time is woken for a
    // freed place: with thousands waiting, waking them all would stampede for one place.
    auto release = [self = shared_from_this(), pending](std::exception_ptr failure, bool finished) {
        {
            threads::MutexLock guard(self->lock_);
            pending->failure = std::move(failure);
            pending->finished = finished;
            --self->callsOnMain_;
        }
        self->room_.notify_one();
        self->changed_.notify_all();
    };
    try {
        postToMain(app, [self = shared_from_this(), pending, release, action = std::move(action)] {
            bool cancelled = false;
            {
                threads::MutexLock guard(self->lock_);
                cancelled = pending->cancelled;
            }
            if (cancelled) {  // dropped: the gate closed before its turn
                release(nullptr, false);
                return;
            }
            std::exception_ptr failure;
            try {
                action();
            } catch (...) {
                failure = std::current_exception();
            }
            release(std::move(failure), true);
        });
    } catch (...) {
        release(std::current_exception(), false);
        threads::MutexLock guard(lock_);
        waiting_.erase(std::find(waiting_.begin(), waiting_.end(), pending));
        throw;
    }

    threads::MutexLock guard(lock_);
    changed_.wait(guard, [&]() REQUIRES(lock_) { return pending->finished || pending->cancelled; });
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), pending));
    if (!pending->finished) throw EIdConnClosedGracefully();
    // Taken out rather than copied: the exception then ends on this thread, which
    // handles it, and not on the main thread whenever it drops the posted call, where
    // only the standard library's own reference count would order the two.
    if (std::exception_ptr failure = std::move(pending->failure)) std::rethrow_exception(failure);
}

}  // namespace net
