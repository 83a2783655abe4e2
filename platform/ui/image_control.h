#pragma once
// An image control: shows its picture with the toolkit's display options.
// Main thread only.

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

    bool Stretch = false;       // scale the picture to the control
    bool Proportional = false;  // with Stretch: keep the aspect ratio
    bool Center = false;        // centre the picture in the control
    bool Transparent = false;   // paint only the picture; the parent shows around it
    bool IncrementalDisplay = false;  // pictures are decoded whole here; kept for completeness

    // Where the picture is drawn, in the control's coordinates; empty without a picture.
    QRect destinationRect() const;

    // Called on a left click with the control as sender.
    std::function<void(TImage* sender)> OnClick;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TPicture picture_;
};

}  // namespace ui
