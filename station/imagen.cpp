/*
 * Builds the viewer window: one image control that scales its picture proportionally and centred,
 * sized to the whole client area at creation and again on each resize.
 */
#include "station/imagen.h"

#include "platform/ui/fonts.h"
#include "platform/ui/image_control.h"

TFimagen::TFimagen() {
    setWindowTitle(QStringLiteral("Imagen"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setFont(ui::windowFont());
    setAutoFillBackground(true);  // the button-face colour of the palette
    resize(554, 289);
    Image1 = new ui::TImage(this);
    Image1->Stretch = true;
    Image1->Proportional = true;
    Image1->Center = true;
    Image1->Transparent = true;
    Image1->IncrementalDisplay = true;
    Image1->setGeometry(rect());
}

void TFimagen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the control, so without this it keeps its old size.
    Image1->setGeometry(rect());
}
