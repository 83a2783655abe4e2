#pragma once
// The capture's output pin: the sinks linked to it, and the hand-out of each frame
// to every one of them on the streaming thread.

#include <atomic>
#include <vector>

#include "platform/capture/video_frame.h"
#include "platform/threads/mutex.h"

namespace capture {

class FrameFanOut {
public:
    // Main thread. A sink is linked once; linking it again changes nothing.
    void link(FrameSink* sink) EXCLUDES(mutex_);
    // Main thread. Returns once no frame is being handed to `sink`; a sink that may
    // be waiting inside frameArrived must have been released (stopWaiting) first.
    void unlink(FrameSink* sink) EXCLUDES(mutex_);

    // Whether frames are handed out at all; off while the capture is not running.
    // Any thread.
    void setOpen(bool open) { open_.store(open); }
    bool isOpen() const { return open_.load(); }

    // Main thread, once the stream has stopped: returns when no frame is being handed
    // to a sink, so what the streaming thread did in the sinks is over for this thread
    // too, by this fan-out's own lock.
    void waitUntilIdle() EXCLUDES(mutex_);

    // Streaming thread: offers the frame to every linked sink, in link order.
    void deliver(const VideoFrame& frame) EXCLUDES(mutex_);

    // Main thread: tells every linked sink.
    void stopWaiting();
    void streamEnded();

private:
    std::vector<FrameSink*> snapshot() const EXCLUDES(mutex_);

    mutable threads::Mutex mutex_;
    threads::CondVar idle_;
    std::vector<FrameSink*> sinks_ GUARDED_BY(mutex_);
    FrameSink* inFlight_ GUARDED_BY(mutex_) = nullptr;  // the sink inside frameArrived
    std::atomic<bool> open_{false};
};

}  // namespace capture
