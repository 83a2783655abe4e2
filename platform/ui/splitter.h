#pragma once
// A splitter docked to the bottom edge of a panel, directly above the control it
// resizes: dragging it changes that control's height, and the client control of the
// panel takes the rest. Main thread only.

#include <QWidget>

namespace ui {

class TPanel;

class TSplitter : public QWidget {
    Q_OBJECT
public:
    // `resized` is the bottom-docked control below the splitter, `panel` their parent.
    TSplitter(TPanel* panel, QWidget* resized);

    int Top() const { return y(); }
    // Moves the splitter; the panel's docking puts it back directly above the resized control.
    void setTop(int top);

    // Neither side is made smaller than this, in pixels.
    int MinSize = 30;

    // Drags the splitter to `top` as the mouse would (used by the mouse handling).
    void dragTo(int top);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    TPanel* panel_;
    QWidget* resized_;
    int grabOffset_ = -1;
};

}  // namespace ui
