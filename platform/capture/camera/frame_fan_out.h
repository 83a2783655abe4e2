#pragma once
// The capture's output pin: the sinks linked to it, and the hand-out of each frame
// to every one of them on the streaming thread.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/capture/video_frame.h"

namespace capture {

class FrameFanOut {
public:
    // Main thread. A sink is linked once; linking it again changes nothing.
    void link(FrameSink* sink);
    // Main thread. Returns once no frame is being handed to `sink`; a sink that may
    // be waiting inside frameArrived must have been released (stopWaiting) first.
    void unlink(FrameSink* sink);

    // Whether frames are handed out at all; off while the capture is not running.
    // Any thread.
    void setOpen(bool open) { open_.store(open); }
    bool isOpen() const { return open_.load(); }

    // Streaming thread: offers the frame to every linked sink, in link order.
    void deliver(const VideoFrame& frame);

    // Main thread: tells every linked sink.
    void stopWaiting();
    void streamEnded();

private:
    std::vector<FrameSink*> snapshot() const;

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<FrameSink*> sinks_;  // guarded by mutex_
    FrameSink* inFlight_ = nullptr;  // guarded by mutex_: the sink inside frameArrived
    std::atomic<bool> open_{false};
};

}  // namespace capture
