#pragma once
// An image control: shows its picture with the toolkit's display options and raises
// OnClick when the left button is pressed and released over it.
// Main thread only.

#include <QImage>
#include <QWidget>
#include <functional>

#include "platform/ui/picture.h"

namespace ui {

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent);

    TPicture& Picture() { return picture_; }
    const TPicture& Picture() const { return picture_; }
    // Call after changing the picture so the control paints it.
    void pictureChanged() { update(); }

    bool Stretch = false;       // scale the picture to the control, enlarging as well as reducing
    bool Proportional = false;  // with Stretch: keep the aspect ratio (proportionalPlacement)
    bool Center = false;        // centre the picture in the control
    bool Transparent = false;   // paint only the picture; what lies beneath shows around it
    // Pictures are decoded whole before they are assigned, so a picture is never drawn
    // half decoded and there is nothing to draw again as decoding progresses.
    bool IncrementalDisplay = false;

    // Where the picture is drawn, in the control's coordinates; empty without a picture.
    QRect destinationRect() const;

    // Raised with the control as sender for a left press and release over the control.
    std::function<void(TImage* sender)> OnClick;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TPicture picture_;
    bool pressed_ = false;  // a left press began over the control
    // The picture scaled to the last destination size, so repaints (a splitter drag)
    // do not scale a full camera frame each time.
    QImage scaled_;
    qint64 scaledKey_ = 0;
};

}  // namespace ui
