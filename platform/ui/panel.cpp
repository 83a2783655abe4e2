/*
 * Lays out docked children inside a bevelled frame and draws an optional centred caption. dock
 * records a child, and realign places every docked child starting from the contents rectangle.
 * realign runs again on each resize, before OnResize is raised.
 */
#include "platform/ui/panel.h"

#include <QPainter>
#include <QResizeEvent>

#include "platform/ui/application.h"

namespace ui {

TPanel::TPanel(QWidget* parent, Bevel bevel, const QString& caption)
    : QFrame(parent), bevel_(bevel), caption_(caption) {
    setAutoFillBackground(true);
    if (bevel == Bevel::None) {
        setFrameStyle(QFrame::NoFrame);
    } else {
        setFrameStyle(QFrame::Panel | (bevel == Bevel::Raised ? QFrame::Raised : QFrame::Sunken));
        setLineWidth(1);
    }
}

void TPanel::dock(QWidget* child, Align align) {
    docked_.push_back({child, align});
    realign();
}

// Each edge child takes a strip off the free rectangle. Example, a 100 by 80 panel without a
// bevel: a top child 20 high gets (0,0,100,20), a bottom child 10 high gets y 70, a left child 30
// wide gets (0,20,30,50), and the client child gets (30,20,70,50).
void TPanel::realign() {
    // Docked children sit inside the bevel, as in the toolkit's client rectangle.
    QRect free = contentsRect();
    for (Align pass : {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client}) {
        for (const Docked& d : docked_) {
            // Hidden children are not placed and take no room.
            if (d.align != pass || d.widget->isHidden()) continue;
            QWidget* w = d.widget;
            switch (pass) {
                case Align::Top:
                    w->setGeometry(free.left(), free.top(), free.width(), w->height());
                    free.setTop(free.top() + w->height());
                    break;
                case Align::Bottom:
                    w->setGeometry(free.left(), free.bottom() + 1 - w->height(), free.width(), w->height());
                    free.setBottom(free.bottom() - w->height());
                    break;
                case Align::Left:
                    // The clamp at 0 covers earlier strips that have used up more height than the
                    // panel has.
                    w->setGeometry(free.left(), free.top(), w->width(), std::max(0, free.height()));
                    free.setLeft(free.left() + w->width());
                    break;
                case Align::Right:
                    w->setGeometry(free.right() + 1 - w->width(), free.top(), w->width(), std::max(0, free.height()));
                    free.setRight(free.right() - w->width());
                    break;
                case Align::Client:
                    w->setGeometry(free.left(), free.top(), std::max(0, free.width()), std::max(0, free.height()));
                    break;
            }
        }
    }
}

void TPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    realign();
    // Raised only when the size really changed, and after the children are placed.
    if (OnResize && event->size() != event->oldSize()) Application::guard(OnResize);
}

void TPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (caption_.trimmed().isEmpty()) return;
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
}

}  // namespace ui
