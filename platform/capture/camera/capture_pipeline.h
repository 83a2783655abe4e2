#pragma once
// The GStreamer pipeline behind one open capture:
//
//   <video device's own source> ! capsfilter (format asked) [! jpegdec] ! videoconvert ! appsink (video/x-raw,format=RGB)
//   <audio device's own source> ! fakesink                     (only when an audio device is named)
//
// Building it makes and links the elements and leaves the pipeline in NULL; the
// owner drives its states. The decoder is put in once the device's formats are known
// and the device delivers motion JPEG; it decodes on the streaming thread. Every
// decoded frame is handed to the frame callback on the streaming thread. Destroying it brings the pipeline to NULL first, so no
// callback runs once the destructor has returned.
//
// Main thread, except the frame callback.

#include <QString>
#include <functional>

#include "platform/gst/handles.h"
#include "platform/threads/hand_over.h"

typedef struct _GstAppSink GstAppSink;

namespace capture {

class CapturePipeline {
public:
    // Streaming thread. The sample is borrowed for the duration of the call.
    using FrameCallback = std::function<void(GstSample* sample)>;

    // `audio` may be null (no audio device). Throws ECaptureError when an element
    // cannot be made or linked.
    CapturePipeline(GstDevice* video, GstDevice* audio, FrameCallback onFrame);
    ~CapturePipeline();
    CapturePipeline(const CapturePipeline&) = delete;
    CapturePipeline& operator=(const CapturePipeline&) = delete;

    GstElement* pipeline() const { return pipeline_.get(); }
    GstBus* bus() const;

    // Once the devices are open (READY): asks the device for width x height when it
    // says it can deliver that size, and otherwise lets it deliver a size of its own
    // (a preference, never a failure), as chooseFormat says; motion JPEG gets the
    // decoder. `current` leaves the device its own size. Called once. Throws
    // ECaptureError when the filter cannot be linked on, or the decoder is needed and
    // cannot be made.
    void chooseFormat(int width, int height, bool current);
    // The caps the size filter holds (for tests and diagnostics).
    QString askedCaps() const;

    // The device node behind the video source (e.g. /dev/video0), or empty.
    QString devicePath() const;

    // The first error waiting on the bus, described; `fallback` when there is none.
    // For a state change that failed synchronously.
    QString takeError(const QString& fallback);
    // Drops every message waiting on the bus (once the stream has stopped).
    void dropPendingMessages();

private:
    static GstFlowReturn onNewSample(GstAppSink* appsink, gpointer self);

    gst::ElementHandle pipeline_;
    GstElement* source_ = nullptr;      // owned by pipeline_
    GstElement* sizeFilter_ = nullptr;  // owned by pipeline_
    GstElement* convert_ = nullptr;     // owned by pipeline_
    gst::DeviceHandle videoDevice_;
    FrameCallback onFrame_;
    threads::HandOver streaming_;  // between this thread and the frame callback's
};

}  // namespace capture
