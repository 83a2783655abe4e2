#pragma once
// Test sinks and a pipeline-control fake for the capture tests.

#include <gst/gst.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/capture/camera/pipeline_control.h"
#include "platform/capture/video_frame.h"

namespace capturetest {

inline constexpr const char* kVcamName = "Lumbrano Virtual Camera";

// Sets an environment variable for the life of the object (the virtual camera reads
// its settings at every probe).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

// Counts frames and records what it was told, in order.
class RecordingSink : public capture::FrameSink {
public:
    void frameArrived(const capture::VideoFrame& frame) override {
        std::lock_guard lock(mutex_);
        ++frames_;
        last_ = frame;
        if (frame.image().format() != QImage::Format_RGB888) ++wrongFormat_;
    }
    void stopWaiting() override { note(QStringLiteral("stopWaiting")); }
    void streamEnded() override { note(QStringLiteral("streamEnded")); }

    int frames() const { std::lock_guard lock(mutex_); return frames_; }
    int wrongFormat() const { std::lock_guard lock(mutex_); return wrongFormat_; }
    capture::VideoFrame last() const { std::lock_guard lock(mutex_); return last_; }
    QStringList events() const { std::lock_guard lock(mutex_); return events_; }
    // Frames seen when each event came, e.g. "streamEnded@42".
    QStringList eventFrames() const { std::lock_guard lock(mutex_); return eventFrames_; }

private:
    void note(const QString& event) {
        std::lock_guard lock(mutex_);
        events_ << event;
        eventFrames_ << QStringLiteral("%1@%2").arg(event).arg(frames_);
    }
    mutable std::mutex mutex_;
    int frames_ = 0;
    int wrongFormat_ = 0;
    capture::VideoFrame last_;
    QStringList events_;
    QStringList eventFrames_;
};

// Waits inside frameArrived, like a consumer whose queue is full, until it is told
// to stop waiting.
class BlockingSink : public capture::FrameSink {
public:
    void frameArrived(const capture::VideoFrame&) override {
        std::unique_lock lock(mutex_);
        if (released_) return;
        blocked_ = true;
        wake_.wait(lock, [this] { return released_; });
        blocked_ = false;
    }
    void stopWaiting() override {
        std::lock_guard lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }
    void streamEnded() override {
        std::lock_guard lock(mutex_);
        ended_ = true;
        released_ = false;
    }
    bool blocked() const { std::lock_guard lock(mutex_); return blocked_; }
    bool ended() const { std::lock_guard lock(mutex_); return ended_; }

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool blocked_ = false;
    bool released_ = false;
    bool ended_ = false;
};

// Runs `rescue` on its own thread if it is still alive after a generous deadline.
class Watchdog {
public:
    explicit Watchdog(std::function<void()> rescue, std::chrono::seconds deadline = std::chrono::seconds(30))
        : thread_([this, rescue = std::move(rescue), deadline] {
              std::unique_lock lock(mutex_);
              if (!wake_.wait_for(lock, deadline, [this] { return done_; })) {
                  fired_ = true;
                  lock.unlock();
                  rescue();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    bool fired() const { std::lock_guard lock(mutex_); return fired_; }

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;   // guarded by mutex_
    bool fired_ = false;  // guarded by mutex_
    std::thread thread_;  // last: starts once the fields above exist
};

// GStreamer's state changes, except the one it is told to refuse.
class RefusingControl : public capture::PipelineControl {
public:
    GstStateChangeReturn setState(GstElement* pipeline, GstState state) override {
        if (refused.load() == state) return GST_STATE_CHANGE_FAILURE;
        return gst_element_set_state(pipeline, state);
    }
    std::atomic<GstState> refused{GST_STATE_VOID_PENDING};  // VOID_PENDING: refuse nothing
};

}  // namespace capturetest
