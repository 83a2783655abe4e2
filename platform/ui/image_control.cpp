/*
 * Paints a TPicture at the rectangle destinationRect works out and forwards left clicks to
 * OnClick. A smoothly scaled copy is cached and rebuilt only when the source image or the
 * destination size changes.
 */
#include "platform/ui/image_control.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/application.h"
#include "platform/ui/picture_placement.h"

namespace ui {

TImage::TImage(QWidget* parent) : QWidget(parent) {}

QRect TImage::destinationRect() const {
    if (picture_.isEmpty()) return {};
    const int w = picture_.width();
    const int h = picture_.height();
    const int cw = width();
    const int ch = height();
    if (Stretch) {
        if (Proportional) {
            QRect r = proportionalPlacement(w, h, cw, ch);
            if (!Center) r.moveTopLeft({0, 0});
            return r;
        }
        return QRect(0, 0, cw, ch);
    }
    // Without Stretch, a picture larger than the control is cropped evenly on both sides: 200 by
    // 100 centred in 150 by 150 lands at (-25, 25).
    if (Center) return QRect((cw - w) / 2, (ch - h) / 2, w, h);
    return QRect(0, 0, w, h);
}

void TImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!Transparent) painter.fillRect(rect(), palette().window());
    const QRect target = destinationRect();
    if (target.isEmpty()) {
        scaled_ = QImage();
        return;
    }
    const QImage& source = picture_.image();
    // cacheKey changes when the image's data changes, so a new picture of the same size is still
    // scaled again.
    if (scaled_.isNull() || scaledKey_ != source.cacheKey() || scaled_.size() != target.size()) {
        scaled_ = source.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGB32);
        scaledKey_ = source.cacheKey();
    }
    painter.drawImage(target.topLeft(), scaled_);
}

void TImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressed_ = true;
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    // The flag is cleared before the position test, so a press released outside the control raises
    // nothing and does not count for the next release.
    pressed_ = false;
    if (rect().contains(event->position().toPoint()) && OnClick) Application::guard([this] { OnClick(this); });
}

}  // namespace ui
