#include "platform/capture/camera/generic_filter.h"

#include <utility>

#include "platform/core/application.h"
#include "platform/threads/queued_call.h"

namespace capture {

TVLGenericFilter::TVLGenericFilter(QObject* owner) : QObject(owner) {}

void TVLGenericFilter::setEnabled(bool enabled) {
    std::optional<Offered> letGo;  // released outside the lock
    bool post = false;
    {
        threads::MutexLock lock(mutex_);
        enabled_ = enabled;
        if (enabled && kept_) {
            letGo = std::exchange(kept_, std::nullopt);
            // Behind a newer frame it would be handled out of order; on a full queue the
            // main thread is far behind, and newer frames come to it anyway.
            const bool newest = pending_.empty() || pending_.back().number < letGo->number;
            if (newest && pending_.size() < kCapacity) {
                pending_.push_back(*std::move(letGo));
                letGo.reset();
                post = claimDrainPost();
            }
        }
    }
    if (post) postDrain();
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
    std::optional<Offered> letGo;  // released outside the lock
    {
        threads::MutexLock lock(mutex_);
        const std::uint64_t number = ++offers_;
        if (!enabled_) {
            letGo = keep({frame, number});
            return;
        }
        notFull_.wait(lock, [this]() REQUIRES(mutex_) { return pending_.size() < kCapacity || released_; });
        if (pending_.size() >= kCapacity) return;  // released while full: the stream is going down
        pending_.push_back({frame, number});
        post = claimDrainPost();
    }
    if (post) postDrain();
}

std::optional<TVLGenericFilter::Offered> TVLGenericFilter::keep(Offered offered) {
    if (kept_ && kept_->number > offered.number) return offered;
    return std::exchange(kept_, std::move(offered));
}

void TVLGenericFilter::stopWaiting() {
    {
        threads::MutexLock lock(mutex_);
        released_ = true;
    }
    notFull_.notify_all();
}

void TVLGenericFilter::streamEnded() {
    std::deque<Offered> discarded;  // released outside the lock
    std::optional<Offered> kept;
    {
        threads::MutexLock lock(mutex_);
        discarded.swap(pending_);
        kept.swap(kept_);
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
        std::optional<Offered> letGo;  // released outside the lock
        {
            threads::MutexLock lock(mutex_);
            if (pending_.empty()) return;
            Offered next = std::move(pending_.front());
            pending_.pop_front();
            deliver = enabled_;  // the gate is read as each frame is taken
            if (deliver)
                frame = std::move(next.frame);
            else
                letGo = keep(std::move(next));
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
