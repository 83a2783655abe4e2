/*
 * A 3-pixel bar that resizes the control below it when dragged with the mouse. A press records
 * where in the bar it was grabbed, each move calls dragTo with the bar's new top in panel
 * coordinates, and a release ends the drag. The panel's realign then places both.
 */
#include "platform/ui/splitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/ui/panel.h"

namespace ui {

TSplitter::TSplitter(TPanel* panel, QWidget* resized) : QWidget(panel), panel_(panel), resized_(resized) {
    setCursor(Qt::SizeVerCursor);
    resize(width(), 3);
}

void TSplitter::setTop(int top) {
    move(x(), top);
    panel_->realign();
}

void TSplitter::dragTo(int top) {
    const QRect area = panel_->contentsRect();
    const int bottom = area.bottom() + 1;
    // The resized control spans from below the splitter to the bottom of the panel.
    const int highest = area.top() + MinSize;
    // Example: content rows 0..299 give bottom 300; with height 3 and MinSize 30 the top stays
    // within 30..267, and top 100 makes the resized control 197 high.
    const int lowest = bottom - height() - MinSize;
    if (lowest < highest) return;
    const int clamped = std::clamp(top, highest, lowest);
    resized_->resize(resized_->width(), bottom - clamped - height());
    panel_->realign();
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) grabOffset_ = event->position().toPoint().y();
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (grabOffset_ < 0) return;
    const int top = mapToParent(event->position().toPoint()).y() - grabOffset_;
    dragTo(top);
}

void TSplitter::mouseReleaseEvent(QMouseEvent*) { grabOffset_ = -1; }

void TSplitter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
}

}  // namespace ui
