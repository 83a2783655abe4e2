/*
 * Paints a round lamp shaded by a radial gradient, and repaints only when its lit state changes.
 */
#include "platform/ui/led.h"

#include <QPainter>
#include <QRadialGradient>

namespace ui {

TILLed::TILLed(QWidget* parent, QColor litColour) : QWidget(parent), litColour_(litColour) {
    resize(20, 20);
}

void TILLed::setValue(bool lit) {
    if (lit == lit_) return;
    lit_ = lit;
    update();
}

void TILLed::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset keeps the 1-pixel outline from being clipped at the widget's edge.
    const QRectF lamp = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const QColor face = lit_ ? litColour_ : litColour_.darker(400);
    // The highlight sits up and to the left of centre by a fifth of the lamp's size.
    QRadialGradient glow(lamp.center() - QPointF(lamp.width() / 5, lamp.height() / 5), lamp.width() / 1.5);
    glow.setColorAt(0, face.lighter(lit_ ? 170 : 130));
    glow.setColorAt(1, face);
    painter.setPen(QPen(QColor(60, 60, 60), 1));
    painter.setBrush(glow);
    painter.drawEllipse(lamp);
}

}  // namespace ui
