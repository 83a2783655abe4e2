#include "platform/capture/recorder/video_logger.h"

#include "platform/capture/capture_error.h"
#include "platform/capture/recorder/worker.h"
#include "platform/core/application.h"
#include "platform/threads/queued_call.h"

#include <gst/gst.h>

namespace capture {

using recorder::RecordingClock;

TVLDSVideoLogger::TVLDSVideoLogger(QObject* owner) : QObject(owner) {
    // The worker reports on its own thread; the report is carried to the main thread,
    // and dropped there if the recorder is gone by then.
    worker_ = std::make_unique<recorder::RecorderWorker>([this](const QString& problem) {
        threads::postQueued(this, [this, problem] {
            emit writeFailed(problem);
            core::Application::guard([&] { throw ECaptureError(problem.toStdString()); });
        });
    });
}

TVLDSVideoLogger::~TVLDSVideoLogger() {
    {
        threads::MutexLock lock(mutex_);
        completeOpenFile();
    }
    worker_.reset();  // carries out what is queued, then joins
}

void TVLDSVideoLogger::setFileName(const QString& fileName) {
    threads::MutexLock lock(mutex_);
    fileName_ = fileName;
}

QString TVLDSVideoLogger::FileName() const {
    threads::MutexLock lock(mutex_);
    return fileName_;
}

void TVLDSVideoLogger::setEnabled(bool enabled) {
    threads::MutexLock lock(mutex_);
    enabled_ = enabled;
}

bool TVLDSVideoLogger::Enabled() const {
    threads::MutexLock lock(mutex_);
    return enabled_;
}

void TVLDSVideoLogger::setEncoderFactory(const QByteArray& factory) {
    threads::MutexLock lock(mutex_);
    encoderFactory_ = factory;
}

bool TVLDSVideoLogger::waitForIdle(std::chrono::milliseconds timeout) { return worker_->waitForIdle(timeout); }

void TVLDSVideoLogger::completeOpenFile() {
    if (!fileOpen_) return;
    worker_->complete();
    fileOpen_ = false;
    openName_.clear();
    openCaps_.reset();
    clock_.reset();
    framesLeftOutPaused_ = false;
}

void TVLDSVideoLogger::frameArrived(const VideoFrame& frame) {
    if (frame.isNull() || frame.caps() == nullptr) return;
    threads::MutexLock lock(mutex_);
    if (fileOpen_ && fileName_ != openName_) completeOpenFile();
    if (fileName_.isEmpty() || !enabled_) {
        if (fileOpen_) framesLeftOutPaused_ = true;
        return;
    }
    if (!fileOpen_) {
        const recorder::FileSpec spec{fileName_, recorder::fileFrameRate(frame.caps(), frame.duration()),
                                      encoderFactory_};
        RecordingClock clock(spec.rate.frameDuration());
        // Left out when 100 frames wait: the file then opens with a later frame.
        if (!worker_->write(frame, clock.next(frame.pts(), frame.duration(), false), &spec)) return;
        fileOpen_ = true;
        openName_ = fileName_;
        openCaps_ = gst::CapsHandle::addRef(frame.caps());
        clock_ = clock;
        framesLeftOutPaused_ = false;
        return;
    }
    // A file's stream has one format: frames of another one (a renegotiated capture) are
    // left out rather than break it.
    if (!gst_caps_is_equal(frame.caps(), openCaps_.get())) return;
    RecordingClock clock = *clock_;
    if (!worker_->write(frame, clock.next(frame.pts(), frame.duration(), framesLeftOutPaused_), nullptr)) return;
    clock_ = clock;
    framesLeftOutPaused_ = false;
}

void TVLDSVideoLogger::streamEnded() {
    threads::MutexLock lock(mutex_);
    completeOpenFile();
}

}  // namespace capture
