#include "platform/capture/camera/generic_filter.h"

#include "platform/core/application.h"
#include "platform/threads/queued_call.h"

namespace capture {

TVLGenericFilter::TVLGenericFilter(QObject* owner) : QObject(owner) {}

void TVLGenericFilter::setEnabled(bool enabled) {
    threads::MutexLock lock(mutex_);
    enabled_ = enabled;
}

bool TVLGenericFilter::Enabled() const {
    threads::MutexLock lock(mutex_);
    return enabled_;
}

std::size_t TVLGenericFilter::pendingCount() const {
    threads::MutexLock lock(mutex_);
    return pending_.size();
}

void TVLGenericFilter::frameArrived(const VideoFrame& frame) {
    bool post = false;
    {
        threads::MutexLock lock(mutex_);
        if (!enabled_) return;
        notFull_.wait(lock, [this]() REQUIRES(mutex_) { return pending_.size() < kCapacity || released_; });
        if (pending_.size() >= kCapacity) return;  // released while full: the stream is going down
        pending_.push_back(frame);
        post = claimDrainPost();
    }
    if (post) postDrain();
}

void TVLGenericFilter::stopWaiting() {
    {
        threads::MutexLock lock(mutex_);
        released_ = true;
    }
    notFull_.notify_all();
}

void TVLGenericFilter::streamEnded() {
    std::deque<VideoFrame> discarded;  // released outside the lock
    {
        threads::MutexLock lock(mutex_);
        discarded.swap(pending_);
        released_ = false;
    }
    notFull_.notify_all();
}

bool TVLGenericFilter::claimDrainPost() {
    if (drainPosted_) return false;
    drainPosted_ = true;
    return true;
}

void TVLGenericFilter::postDrain() {
    threads::postQueued(this, [this] { core::Application::guard([this] { drain(); }); });
}

void TVLGenericFilter::drain() {
    {
        // From here on a frame that arrives posts a drain of its own, so none is left behind.
        threads::MutexLock lock(mutex_);
        drainPosted_ = false;
    }
    for (;;) {
        VideoFrame frame;
        bool deliver = false;
        bool post = false;
        {
            threads::MutexLock lock(mutex_);
            if (pending_.empty()) return;
            frame = std::move(pending_.front());
            pending_.pop_front();
            deliver = enabled_;  // the gate is read as each frame is taken
            // The handler may pump messages: the frames behind this one must then be
            // reachable through a posted drain, or a pump waiting for them would never
            // see them. Taking frames under the lock keeps each delivered once, in order.
            post = deliver && !pending_.empty() && claimDrainPost();
        }
        notFull_.notify_one();
        if (post) postDrain();
        if (!deliver) continue;
        // A copy, so a handler that replaces OnProcessData does not destroy itself mid-call.
        const auto handler = OnProcessData;
        if (handler) core::Application::guard([&] { handler(frame); });
    }
}

}  // namespace capture
