/*
 * Places and paints the live picture. frameArrived, on the streaming thread, stores the newest
 * frame and bumps the received count under the mutex. It posts at most one repaint until
 * paintEvent clears repaintAsked_. paintEvent, on the main thread, copies the frame under the
 * lock, fills black outside the placed picture and draws it. It counts a frame as shown once per
 * received number. livePicturePlacement picks the rectangle from the stretch and proportional
 * settings.
 */
#include "platform/capture/camera/image_display.h"

#include <QPainter>

#include "platform/core/application.h"
#include "platform/threads/queued_call.h"
#include "platform/ui/picture_placement.h"

namespace capture {

QRect livePicturePlacement(QSize picture, QSize display, bool stretch, bool proportional) {
    // An empty picture gives an empty rectangle, so paintEvent fills the whole widget black.
    if (picture.isEmpty()) return {};
    if (!stretch) return QRect(QPoint(0, 0), picture);
    if (!proportional) return QRect(QPoint(0, 0), display);
    QRect placed = ui::proportionalPlacement(picture.width(), picture.height(), display.width(), display.height());
    // Wherever the placement helper puts the rectangle, the picture is pinned to the top left
    // corner.
    placed.moveTopLeft({0, 0});
    return placed;
}

TVLDSImageDisplay::TVLDSImageDisplay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);  // paintEvent covers every pixel
}

void TVLDSImageDisplay::setStretch(bool stretch) {
    stretch_ = stretch;
    update();
}

void TVLDSImageDisplay::setProportional(bool proportional) {
    proportional_ = proportional;
    update();
}

quint64 TVLDSImageDisplay::framesReceived() const {
    threads::MutexLock lock(mutex_);
    return received_;
}

QSize TVLDSImageDisplay::latestFrameSize() const {
    threads::MutexLock lock(mutex_);
    return latest_.isNull() ? QSize() : QSize(latest_.width(), latest_.height());
}

QImage TVLDSImageDisplay::latestImage() const {
    threads::MutexLock lock(mutex_);
    return latest_.image();
}

void TVLDSImageDisplay::frameArrived(const VideoFrame& frame) {
    {
        threads::MutexLock lock(mutex_);
        latest_ = frame;
        ++received_;
        if (repaintAsked_) return;  // the repaint already asked for paints this frame
        repaintAsked_ = true;
    }
    // Queued to the main thread; dropped by Qt if the widget is gone by then.
    threads::postQueued(this, [this] { core::Application::guard([this] { update(); }); });
}

void TVLDSImageDisplay::paintEvent(QPaintEvent*) {
    core::Application::guard([this] {
        VideoFrame frame;
        quint64 sequence = 0;
        {
            threads::MutexLock lock(mutex_);
            frame = latest_;
            sequence = received_;
            // Cleared under the same lock frameArrived checks, so a frame stored after this copy
            // posts a new repaint instead of being missed.
            repaintAsked_ = false;
        }
        QPainter painter(this);
        const QRect target = frame.isNull() ? QRect()
                                            : livePicturePlacement(frame.image().size(), size(), stretch_, proportional_);
        // Black around the picture, and everywhere before the first frame.
        const QRegion around = QRegion(rect()).subtracted(target);
        for (const QRect& part : around) painter.fillRect(part, Qt::black);
        if (target.isEmpty()) return;
        painter.drawImage(target, frame.image());
        // Frame 7 repainted twice, say on a resize, counts once; if frames 8 and 9 both arrive
        // before one paint, framesShown_ rises by one.
        if (sequence != lastPainted_) {
            lastPainted_ = sequence;
            ++framesShown_;
        }
    });
}

}  // namespace capture
