/*
 * Carries out the recorder's commands on one thread in the order given: write() and complete()
 * append under mutex_ and wake run(), which works on each without the lock. A frame counts in
 * queuedFrames_ until carried out, then in framesInPipeline_ while inside the writer's pipeline;
 * their sum bounds write(). Pipeline errors come back as CheckWriter commands, so writer_ stays on
 * this thread.
 */
#include "platform/capture/recorder/worker.h"

#include "platform/capture/recorder/writer.h"

#include <gst/gst.h>

namespace capture::recorder {

RecorderWorker::RecorderWorker(FailureCallback onFailure)
    : onFailure_(std::move(onFailure)), thread_([this] { run(); }) {}

RecorderWorker::~RecorderWorker() {
    {
        threads::MutexLock lock(mutex_);
        // Quit goes behind what is queued, so earlier writes and completions run before the thread
        // ends.
        enqueue(Command{Command::Kind::Quit, {}, {}, {}});
    }
    thread_.join();
}

bool RecorderWorker::write(const VideoFrame& frame, RecordingClock::Stamp stamp, const FileSpec* opens) {
    threads::MutexLock lock(mutex_);
    // For example, 60 queued plus 40 in the pipeline makes 100, so the frame is refused.
    if (queuedFrames_ + framesInPipeline_.load() >= kMaxWaitingFrames) return false;
    ++queuedFrames_;
    // The spec is copied, since `opens` may point at the caller's stack.
    enqueue(Command{Command::Kind::Write, frame, stamp, opens ? std::make_unique<FileSpec>(*opens) : nullptr});
    return true;
}

void RecorderWorker::complete() {
    threads::MutexLock lock(mutex_);
    enqueue(Command{Command::Kind::Complete, {}, {}, {}});
}

void RecorderWorker::enqueue(Command command) {
    commands_.push_back(std::move(command));
    wake_.notify_one();
}

bool RecorderWorker::waitForIdle(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    threads::MutexLock lock(mutex_);
    // busy_ covers a command already popped, which leaves the queue empty while it still runs.
    if (!idle_.wait_until(lock, deadline, [this]() REQUIRES(mutex_) { return commands_.empty() && !busy_; })) return false;
    // Frames inside the pipeline leave it on the pipeline's own thread, which does not
    // signal: look again every few milliseconds.
    while (framesInPipeline_.load() > 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        idle_.wait_for(lock, std::chrono::milliseconds(2));
    }
    return true;
}

void RecorderWorker::run() {
    for (;;) {
        Command command;
        {
            threads::MutexLock lock(mutex_);
            wake_.wait(lock, [this]() REQUIRES(mutex_) { return !commands_.empty(); });
            command = std::move(commands_.front());
            commands_.pop_front();
            busy_ = true;
        }
        const bool quit = command.kind == Command::Kind::Quit;
        if (!quit) carryOut(command);
        command.frame = {};  // the capture's buffer goes back as soon as it is written
        {
            threads::MutexLock lock(mutex_);
            // Counted as waiting until it is inside the pipeline, where the writer counts it.
            if (command.kind == Command::Kind::Write) --queuedFrames_;
            busy_ = false;
            if (commands_.empty()) idle_.notify_all();
        }
        if (quit) break;
    }
    // Destroyed on the worker thread, its only user.
    writer_.reset();
}

void RecorderWorker::carryOut(Command& command) {
    if (command.kind == Command::Kind::CheckWriter) {
        // Queued by the writer's bus callback, which runs on a pipeline thread and so only posts
        // here.
        if (writer_) writer_->checkForError();
        reportIfFailed();
        return;
    }
    if (command.kind == Command::Kind::Complete) {
        if (writer_) writer_->finish(kCompletionTimeout);
        reportIfFailed();
        // Reset even when finishing failed, so later frames without `opens` are dropped until a
        // new file opens.
        writer_.reset();
        return;
    }
    if (command.opens) {
        const FileSpec& spec = *command.opens;
        writer_ = std::make_unique<AviFileWriter>(spec.fileName, command.frame.caps(), spec.rate, spec.encoderFactory,
                                                  framesInPipeline_, [this] {
                                                      threads::MutexLock lock(mutex_);
                                                      enqueue(Command{Command::Kind::CheckWriter, {}, {}, {}});
                                                  });
        // A new file gets its own single failure report.
        failureReported_ = false;
    }
    // A failed open still leaves a writer, whose push drops the frame.
    if (!writer_ || command.frame.buffer() == nullptr) return;
    // A new buffer on the same memory: the capture's buffer is shared with its other sinks.
    gst::BufferHandle buffer = gst::BufferHandle::adopt(gst_buffer_copy(command.frame.buffer()));
    GST_BUFFER_PTS(buffer.get()) = command.stamp.pts;
    GST_BUFFER_DTS(buffer.get()) = command.stamp.pts;
    GST_BUFFER_DURATION(buffer.get()) = command.stamp.duration;
    writer_->push(std::move(buffer));
    reportIfFailed();
}

void RecorderWorker::reportIfFailed() {
    // Reported once per writer; with no callback the failure is only marked.
    if (!writer_ || !writer_->failed() || failureReported_) return;
    failureReported_ = true;
    if (onFailure_) onFailure_(writer_->problem());
}

}  // namespace capture::recorder
