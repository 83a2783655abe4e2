#pragma once
// The recorder's worker thread: it opens, writes and completes the video files in the
// order the commands were given, so the capture's streaming thread never waits on a
// file, an encoder or the wait for a file's completion. At most kMaxWaitingFrames
// frames wait to be written (queued here or inside the file's pipeline); a frame given
// while that many wait is left out.

#include "platform/capture/recorder/clock.h"
#include "platform/capture/video_frame.h"
#include "platform/threads/mutex.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

namespace capture::recorder {

class AviFileWriter;

inline constexpr int kMaxWaitingFrames = 100;
inline constexpr std::chrono::milliseconds kCompletionTimeout{10000};

// What a frame that opens a file needs to know about it.
struct FileSpec {
    QString fileName;
    FrameRate rate;
    QByteArray encoderFactory;
};

class RecorderWorker {
public:
    // Worker thread: a file could not be created or written (once per file), with the
    // writer's problem().
    using FailureCallback = std::function<void(const QString& problem)>;

    explicit RecorderWorker(FailureCallback onFailure = {});
    // Carries out what was given (a file still open is completed only when complete()
    // was given), then ends the thread. Any thread but the worker's.
    ~RecorderWorker();
    RecorderWorker(const RecorderWorker&) = delete;
    RecorderWorker& operator=(const RecorderWorker&) = delete;

    // Queues `frame` with its time in the file; with `opens`, the frame first opens that
    // file (the previous one must have been completed). Returns false, and queues
    // nothing, when kMaxWaitingFrames frames wait. Never blocks. Any thread.
    bool write(const VideoFrame& frame, RecordingClock::Stamp stamp, const FileSpec* opens) EXCLUDES(mutex_);
    // Queues the completion of the open file. Never blocks. Any thread.
    void complete() EXCLUDES(mutex_);
    // Waits until every command given so far has been carried out and no frame waits
    // inside the pipeline. Any thread but the worker's; false when `timeout` passed first.
    bool waitForIdle(std::chrono::milliseconds timeout) EXCLUDES(mutex_);

private:
    struct Command {
        enum class Kind { Write, Complete, CheckWriter, Quit };
        Kind kind = Kind::Quit;
        VideoFrame frame;
        RecordingClock::Stamp stamp{};
        std::unique_ptr<FileSpec> opens;
    };

    void run() EXCLUDES(mutex_);
    void carryOut(Command& command);
    void enqueue(Command command) REQUIRES(mutex_);
    void reportIfFailed();           // worker thread

    threads::Mutex mutex_;
    threads::CondVar wake_;                    // a command was queued
    threads::CondVar idle_;                    // the queue ran empty
    std::deque<Command> commands_ GUARDED_BY(mutex_);
    int queuedFrames_ GUARDED_BY(mutex_) = 0;  // Write commands not yet carried out
    bool busy_ GUARDED_BY(mutex_) = false;     // a command is being carried out
    std::atomic<int> framesInPipeline_{0};    // frames inside the open file's source element
    const FailureCallback onFailure_;
    std::unique_ptr<AviFileWriter> writer_;   // worker thread only
    bool failureReported_ = false;            // worker thread only: for writer_
    std::thread thread_;                      // last: starts once the fields above exist
};

}  // namespace capture::recorder
