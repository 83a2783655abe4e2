#pragma once
// The video recorder linked to the capture's output: it writes the camera's frames, as
// captured and without the frame stamp, into an AVI file named FileName, one video
// stream compressed as motion JPEG (uncompressed when the JPEG encoder cannot be used),
// no audio.
//
// Rules:
//  1. Frames are written only while the capture runs, FileName is not empty and
//     Enabled is true.
//  2. When recording is on and no file is open, the next frame opens a new file under
//     FileName (replacing a file of that name) and is its first frame.
//  3. Enabled false pauses: nothing is written and the file stays open; true again
//     under the same FileName continues that file.
//  4. A FileName different from the open file's completes the open file at the next
//     frame, recording or paused; the next frame recorded opens the new file (rule 2).
//  5. When the stream ends (the capture stops or closes), the open file is completed.
//  6. Setting what is already set changes nothing.
// The file keeps the capture's timing, but a pause leaves no gap: the first frame after
// it follows directly on the last one before it.
//
// Threads: FileName and Enabled are set on the main thread and taken under the
// recorder's lock at the next frame. frameArrived runs on the capture's streaming
// thread and never waits: the files are opened, written and completed by the
// recorder's own worker thread (completing waits up to 10 s for the muxer to write the
// index). At most 100 frames wait to be written; a frame arriving while 100 wait is left
// out. A file that cannot be created or written (a full disk) is reported once: on the
// main thread, writeFailed is emitted and then the failure is raised as ECaptureError to
// the application's failure handler. What was written stays in the file; frames for
// that file are left out until it is completed.
//
// The capture must stop delivering frames before the recorder is destroyed.

#include "platform/capture/recorder/clock.h"
#include "platform/capture/video_frame.h"
#include "platform/gst/handles.h"
#include "platform/threads/mutex.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace capture {

namespace recorder {
class RecorderWorker;
}

class TVLDSVideoLogger : public QObject, public FrameSink {
    Q_OBJECT
public:
    static constexpr const char* kDefaultEncoder = "jpegenc";

    // Main thread. Created Enabled, with an empty FileName.
    explicit TVLDSVideoLogger(QObject* owner);
    // Main thread. Writes the frames still waiting and completes a file still open, so
    // it is a finished AVI; waits for that (bounded).
    ~TVLDSVideoLogger() override;

    // Main thread; applied at the next frame.
    void setFileName(const QString& fileName) EXCLUDES(mutex_);
    QString FileName() const EXCLUDES(mutex_);
    void setEnabled(bool enabled) EXCLUDES(mutex_);
    bool Enabled() const EXCLUDES(mutex_);

    // The GStreamer element factory that compresses the frames ("jpegenc"). A name that
    // cannot be made, or an encoder that will not take the frames, gives uncompressed
    // files. Any thread; applies to the next file opened.
    void setEncoderFactory(const QByteArray& factory) EXCLUDES(mutex_);

    // Waits until no frame handed over so far waits to be written any more and every
    // completion asked for is done (the file is finished). Any thread but the streaming
    // thread; false when `timeout` passed first.
    bool waitForIdle(std::chrono::milliseconds timeout);

    // FrameSink.
    void frameArrived(const VideoFrame& frame) EXCLUDES(mutex_) override;  // streaming thread
    void streamEnded() EXCLUDES(mutex_) override;                          // main thread

signals:
    // Main thread: the file could not be created or written; recording it has ended.
    void writeFailed(const QString& problem);

private:
    void completeOpenFile() REQUIRES(mutex_);

    mutable threads::Mutex mutex_;
    QString fileName_ GUARDED_BY(mutex_);
    bool enabled_ GUARDED_BY(mutex_) = true;
    QByteArray encoderFactory_ GUARDED_BY(mutex_){kDefaultEncoder};
    // The open file, if any.
    bool fileOpen_ GUARDED_BY(mutex_) = false;
    QString openName_ GUARDED_BY(mutex_);
    gst::CapsHandle openCaps_ GUARDED_BY(mutex_);
    std::optional<recorder::RecordingClock> clock_ GUARDED_BY(mutex_);
    bool framesLeftOutPaused_ GUARDED_BY(mutex_) = false;
    std::unique_ptr<recorder::RecorderWorker> worker_;  // thread-safe itself
};

}  // namespace capture
