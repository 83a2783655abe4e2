#pragma once
// One video file being written: an AVI with one video stream, made by a pipeline of its
// own, appsrc ! jpegenc ! videorate ! avimux ! filesink. When the JPEG encoder cannot be
// made or will not take the frames, the frames go in uncompressed (videoconvert to BGR,
// which avimux stores as a plain DIB) and nothing is reported.
//
// An AVI stream has one fixed rate and keeps no time stamps, so the file keeps the
// frames' time by its number of frames: where the time between two frames exceeds the
// frame period, videorate repeats the earlier frame to fill it (after the encoder, so a
// repeat costs no encoding), and frames closer than the period share a slot.
//
// Threads: built, fed, finished and destroyed on the recorder's worker thread only.
// `queued` is read by other threads: it counts the frames waiting inside the source.

#include "platform/capture/recorder/clock.h"
#include "platform/gst/handles.h"
#include "platform/threads/hand_over.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>

namespace capture::recorder {

class AviFileWriter {
public:
    // Any thread (the pipeline's own, as it posts an error): checkForError() has
    // something to find. Must not call into the writer.
    using ErrorNotice = std::function<void()>;

    // Builds the pipeline for frames of `caps` (video/x-raw RGB) written at `rate` and
    // starts it, which creates the file (replacing one of that name). When it cannot
    // start, failed() is true and frames pushed are dropped.
    AviFileWriter(const QString& path, GstCaps* caps, FrameRate rate, const QByteArray& encoderFactory,
                  std::atomic<int>& queued, ErrorNotice onError = {});
    // Stops the pipeline; a file not finished first is left without its index.
    // Frames pushed after a failure are dropped.
    ~AviFileWriter();
    AviFileWriter(const AviFileWriter&) = delete;
    AviFileWriter& operator=(const AviFileWriter&) = delete;

    bool compressed() const { return compressed_; }
    bool failed() const { return failed_; }
    // Why the file could not be created or written, naming it; empty unless failed().
    QString problem() const { return problem_; }

    // Queues `buffer` for the file. `queued` counts it until it leaves the source.
    void push(gst::BufferHandle buffer);

    // Ends the stream and waits, at most `timeout`, until avimux has written the index and
    // the header's totals and the file sink has everything; then stops the pipeline.
    // Returns whether the file was finished. A file that failed while it was written (a
    // full disk) is finished as far as its frames were written whole (finishCutAvi);
    // where even that fails, problem() says so.
    bool finish(std::chrono::milliseconds timeout);

    // A failure the pipeline posted, taken off its bus: the file is given up and kept
    // as far as it was written (failed() true).
    void checkForError();

private:
    static GstPadProbeReturn onBufferLeaves(GstPad*, GstPadProbeInfo*, gpointer self);
    static GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer self);
    bool build(const QString& path, GstCaps* caps, FrameRate rate, const QByteArray& encoderFactory);
    void fail(const QString& why);
    void stop();

    QString path_;
    QString problem_;
    std::atomic<int>& queued_;
    const ErrorNotice onError_;
    gst::ElementHandle pipeline_;
    GstElement* source_ = nullptr;  // borrowed from pipeline_
    gst::BusHandle bus_;
    bool compressed_ = false;
    bool failed_ = false;
    bool stopped_ = false;
    bool started_ = false;  // the pipeline played, so the file was created
    int pushed_ = 0;                // worker thread
    std::atomic<int> leftSource_{0};  // written by the source's streaming thread
    threads::HandOver streaming_;     // between this thread and the pipeline's callbacks
};

}  // namespace capture::recorder
