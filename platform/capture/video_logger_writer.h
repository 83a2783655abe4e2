#pragma once
// One video file being written: an AVI with one video stream, made by a pipeline of its
// own, appsrc ! jpegenc ! avimux ! filesink. When the JPEG encoder cannot be made or
// will not take the frames, the frames go in uncompressed (videoconvert to BGR, which
// avimux stores as a plain DIB) and nothing is reported.
//
// Threads: built, fed, finished and destroyed on the recorder's worker thread only.
// `queued` is read by other threads: it counts the frames waiting inside the source.

#include "platform/capture/video_logger_clock.h"
#include "platform/capture/gst_handles.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>

namespace capture::recorder {

class AviFileWriter {
public:
    // Builds the pipeline for frames of `caps` (video/x-raw RGB) written at `rate` and
    // starts it, which creates the file (replacing one of that name). When it cannot
    // start, failed() is true and frames pushed are dropped.
    AviFileWriter(const QString& path, GstCaps* caps, FrameRate rate, const QByteArray& encoderFactory,
                  std::atomic<int>& queued);
    // Stops the pipeline; a file not finished first is left without its index.
    ~AviFileWriter();
    AviFileWriter(const AviFileWriter&) = delete;
    AviFileWriter& operator=(const AviFileWriter&) = delete;

    bool compressed() const { return compressed_; }
    bool failed() const { return failed_; }

    // Queues `buffer` for the file. `queued` counts it until it leaves the source.
    void push(BufferHandle buffer);

    // Ends the stream and waits, at most `timeout`, until avimux has written the index and
    // the header's totals and the file sink has everything; then stops the pipeline.
    // Returns whether the file was finished.
    bool finish(std::chrono::milliseconds timeout);

private:
    static GstPadProbeReturn onBufferLeaves(GstPad*, GstPadProbeInfo*, gpointer self);
    bool build(const QString& path, GstCaps* caps, FrameRate rate, const QByteArray& encoderFactory);
    void checkForError();
    void stop();

    std::atomic<int>& queued_;
    ElementHandle pipeline_;
    GstElement* source_ = nullptr;  // borrowed from pipeline_
    BusHandle bus_;
    bool compressed_ = false;
    bool failed_ = false;
    bool stopped_ = false;
    int pushed_ = 0;                // worker thread
    std::atomic<int> leftSource_{0};  // written by the source's streaming thread
};

}  // namespace capture::recorder
