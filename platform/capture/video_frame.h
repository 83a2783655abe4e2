#pragma once
// One camera frame as the capture hands it to its sinks: 24-bit RGB pixels that
// reference the GStreamer buffer they came in (no copy), plus the buffer itself for
// sinks that pass it on (the recorder) and its timing. Copies are cheap: they share
// the buffer through its reference count. Safe to copy and destroy on any thread.

#include <QImage>
#include <cstdint>
#include <utility>

typedef struct _GstSample GstSample;
typedef struct _GstBuffer GstBuffer;
typedef struct _GstCaps GstCaps;

namespace capture {

class VideoFrame {
public:
    VideoFrame() = default;
    VideoFrame(const VideoFrame&) = default;
    VideoFrame& operator=(const VideoFrame&) = default;
    // A moved-from frame is null, with no sample: the pointer is borrowed from the image,
    // which now lives in the target.
    VideoFrame(VideoFrame&& other) noexcept
        : image_(std::exchange(other.image_, QImage())), sample_(std::exchange(other.sample_, nullptr)) {}
    VideoFrame& operator=(VideoFrame&& other) noexcept {
        if (this != &other) {
            image_ = std::exchange(other.image_, QImage());
            sample_ = std::exchange(other.sample_, nullptr);
        }
        return *this;
    }
    // Takes a new reference to `sample`, whose caps must be video/x-raw,format=RGB.
    // A sample that cannot be mapped gives a null frame.
    static VideoFrame fromSample(GstSample* sample);

    bool isNull() const { return image_.isNull(); }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    // Format_RGB888, sharing the buffer's memory; read-only (copy() before drawing on it).
    const QImage& image() const { return image_; }
    // The sample the pixels come from (borrowed; valid while this frame lives).
    GstSample* sample() const;
    GstBuffer* buffer() const;
    GstCaps* caps() const;
    // Presentation time stamp in nanoseconds, or UINT64_MAX when the buffer has none.
    std::uint64_t pts() const;
    std::uint64_t duration() const;

private:
    QImage image_;  // its cleanup function keeps the sample mapped and referenced
    GstSample* sample_ = nullptr;  // borrowed from the image's shared holder
};

// A consumer linked to the capture's output pin. Called on the streaming thread:
// implementations take a reference, hand the frame on and return quickly.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void frameArrived(const VideoFrame& frame) = 0;
    // The capture is about to stop its pipeline: a streaming thread waiting inside
    // frameArrived must return at once, and no new wait may begin until streamEnded.
    // Called on the main thread before the pipeline is brought down.
    virtual void stopWaiting() {}
    // The stream stopped (a stop or a close of the capture). Called on the main thread
    // after the streaming thread has stopped delivering.
    virtual void streamEnded() = 0;
};

}  // namespace capture
