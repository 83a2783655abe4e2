#pragma once
// The per-frame filter: hands the frames that the capture's streaming thread offers
// to a handler on the main thread, through a first-in first-out queue.
//
// Streaming thread: a frame offered while Enabled is true joins the queue (a counted
// reference, no pixel copy); while kCapacity frames are pending the streaming thread
// waits until the main thread takes one, so frames are never dropped while the stream
// runs.
// Main thread: a drain takes the frames one at a time in queue order and calls the
// handler for each that finds Enabled still true as it is taken. One drain delivers
// every frame pending at that moment.
//
// A closed gate (Enabled false) keeps the newest frame it turned away, whether offered
// while closed or taken from the queue while closed, and queues it when Enabled is next
// set, unless a newer frame is queued by then; the older ones are dropped. A camera
// whose frames keep coming while the gate is closed (one slower than the gate's opening
// and closing, in step with it) thus still has each frame handled, at most one closed
// stretch late, and a kept frame is never handled after a newer one. The end of the
// stream drops the kept frame with the queue.
//
// The handler may pump messages (core::Application::processMessages): frames still pending
// are then delivered by the nested pump, each exactly once and in queue order, and the
// outer drain goes on with whatever is left afterwards.
//
// Destroy the filter on the main thread once the stream has ended (no streaming thread
// inside frameArrived any more).

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "platform/capture/video_frame.h"
#include "platform/threads/mutex.h"

namespace capture {

class TVLGenericFilter : public QObject, public FrameSink {
    Q_OBJECT
public:
    static constexpr std::size_t kCapacity = 600;

    // Main thread. Enabled starts true.
    explicit TVLGenericFilter(QObject* owner);

    // Any thread. Setting it queues the frame the closed gate kept.
    void setEnabled(bool enabled) EXCLUDES(mutex_);
    bool Enabled() const EXCLUDES(mutex_);

    // Called on the main thread for each frame delivered, through core::Application::guard:
    // a failure reaches the application's failure handler and later frames still arrive.
    // Set on the main thread.
    std::function<void(const VideoFrame& InBuffer)> OnProcessData;

    // Streaming thread.
    void frameArrived(const VideoFrame& frame) EXCLUDES(mutex_) override;
    // Main thread: a producer waiting on a full queue returns at once, and until
    // streamEnded no new wait begins (a frame that finds the queue full is then dropped;
    // the stream is being brought down and its pending frames go with it).
    void stopWaiting() EXCLUDES(mutex_) override;
    // Main thread: the pending frames and the kept one are discarded; a new stream may
    // wait again.
    void streamEnded() EXCLUDES(mutex_) override;

    // Any thread: frames queued and not yet taken.
    std::size_t pendingCount() const EXCLUDES(mutex_);

private:
    // A frame and its place in the order of offers.
    struct Offered {
        VideoFrame frame;
        std::uint64_t number = 0;
    };

    void drain() EXCLUDES(mutex_);
    // Keeps `offered` unless the frame kept already is newer; returns the frame let go,
    // to be released outside the lock.
    std::optional<Offered> keep(Offered offered) REQUIRES(mutex_);
    // Posts a drain unless one is already posted and not yet begun; returns whether the
    // caller must post (outside the lock).
    bool claimDrainPost() REQUIRES(mutex_);
    void postDrain() EXCLUDES(mutex_);

    mutable threads::Mutex mutex_;
    threads::CondVar notFull_;  // signalled when a frame is taken or waiting ends
    bool enabled_ GUARDED_BY(mutex_) = true;
    std::deque<Offered> pending_ GUARDED_BY(mutex_);
    std::optional<Offered> kept_ GUARDED_BY(mutex_);  // only while enabled_ is false
    std::uint64_t offers_ GUARDED_BY(mutex_) = 0;
    bool drainPosted_ GUARDED_BY(mutex_) = false;  // a drain is posted and has not begun
    bool released_ GUARDED_BY(mutex_) = false;     // stopWaiting until streamEnded
};

}  // namespace capture
