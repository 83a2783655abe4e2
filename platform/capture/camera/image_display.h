#pragma once
// The live display: a widget linked to the capture's output that shows the frames
// as they come.
//
// The streaming thread keeps the latest frame (a counted reference, no copy) under
// a lock and asks the main thread, queued, to repaint; the main thread paints the
// latest frame it finds. When the main thread falls behind, the frames in between
// are skipped, never queued. At the end of a stream the last picture stays.
//
// Unlink the display from the capture (or close the capture) before destroying it.

#include <QWidget>

#include "platform/capture/video_frame.h"
#include "platform/threads/mutex.h"

namespace capture {

// Where a picture of `picture` size is drawn in a display of `display` size.
// Stretch on: scaled to the display; with Proportional on as well, as large as fits
// with its width-to-height ratio kept, from the top left corner. Stretch off: at its
// own size from the top left corner. Pure; any thread.
QRect livePicturePlacement(QSize picture, QSize display, bool stretch, bool proportional);

class TVLDSImageDisplay : public QWidget, public FrameSink {
    Q_OBJECT
public:
    explicit TVLDSImageDisplay(QWidget* parent = nullptr);

    // Main thread.
    bool Stretch() const { return stretch_; }
    void setStretch(bool stretch);
    bool Proportional() const { return proportional_; }
    void setProportional(bool proportional);

    // Frames painted so far; each counts once however often it is repainted. Main thread.
    quint64 framesShown() const { return framesShown_; }
    // Any thread.
    quint64 framesReceived() const EXCLUDES(mutex_);
    QSize latestFrameSize() const EXCLUDES(mutex_);
    QImage latestImage() const EXCLUDES(mutex_);  // shares the frame's pixels; null before the first frame

    // Streaming thread.
    void frameArrived(const VideoFrame& frame) EXCLUDES(mutex_) override;
    // Main thread: the last picture stays shown.
    void streamEnded() override {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    mutable threads::Mutex mutex_;
    VideoFrame latest_ GUARDED_BY(mutex_);
    quint64 received_ GUARDED_BY(mutex_) = 0;
    bool repaintAsked_ GUARDED_BY(mutex_) = false;
    bool stretch_ = true;         // main thread only
    bool proportional_ = false;   // main thread only
    quint64 framesShown_ = 0;     // main thread only
    quint64 lastPainted_ = 0;     // main thread only: `received_` of the frame painted last
};

}  // namespace capture
