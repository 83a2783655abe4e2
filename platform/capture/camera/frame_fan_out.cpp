#include "platform/capture/camera/frame_fan_out.h"

#include <glib.h>

#include <algorithm>
#include <exception>

namespace capture {

void FrameFanOut::link(FrameSink* sink) {
    threads::MutexLock lock(mutex_);
    if (sink != nullptr && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
}

void FrameFanOut::unlink(FrameSink* sink) {
    threads::MutexLock lock(mutex_);
    sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
    idle_.wait(lock, [&]() REQUIRES(mutex_) { return inFlight_ != sink; });
}

std::vector<FrameSink*> FrameFanOut::snapshot() const {
    threads::MutexLock lock(mutex_);
    return sinks_;
}

void FrameFanOut::deliver(const VideoFrame& frame) {
    // The lock is never held while a sink runs: a sink may wait (the filter's full
    // queue) and the main thread must still be able to link, unlink and stop.
    for (FrameSink* sink : snapshot()) {
        {
            threads::MutexLock lock(mutex_);
            if (std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) continue;  // unlinked meanwhile
            inFlight_ = sink;
        }
        try {
            sink->frameArrived(frame);
        } catch (const std::exception& failure) {
            // Nothing may unwind into GStreamer: this sink misses the frame, the others still get it.
            g_warning("A frame sink failed: %s", failure.what());
        } catch (...) {
            g_warning("A frame sink failed");
        }
        threads::MutexLock lock(mutex_);
        inFlight_ = nullptr;
        // Under the lock: once a waiter holds it again, this call is done with idle_.
        idle_.notify_all();
    }
}

void FrameFanOut::waitUntilIdle() {
    threads::MutexLock lock(mutex_);
    idle_.wait(lock, [&]() REQUIRES(mutex_) { return inFlight_ == nullptr; });
}

void FrameFanOut::stopWaiting() {
    for (FrameSink* sink : snapshot()) sink->stopWaiting();
}

void FrameFanOut::streamEnded() {
    for (FrameSink* sink : snapshot()) sink->streamEnded();
}

}  // namespace capture
