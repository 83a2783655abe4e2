// The thumbnail panel's layout and the viewer a click opens.
#include "platform/ui/image_control.h"
#include "platform/ui/panel.h"
#include "station/UMainCorvessa.h"
#include "station/imagen.h"
#include "station/thumbnail_layout.h"

void TFFoto::PanelFotosResize(QObject*) {
    const std::array<QRect, 13> geometry = thumbnailGeometry(PanelFotos->width(), PanelFotos->height());
    for (int i = 1; i <= 12; ++i) Image[static_cast<std::size_t>(i)]->setGeometry(geometry[static_cast<std::size_t>(i)]);
}

void TFFoto::Image1Click(QObject* Sender) {
    auto* thumbnail = qobject_cast<ui::TImage*>(Sender);
    if (thumbnail == nullptr || Fimagen_ == nullptr) return;
    Fimagen_->Image1->Picture().assign(thumbnail->Picture());
    Fimagen_->Image1->pictureChanged();
    Fimagen_->show();
    Fimagen_->raise();
    Fimagen_->activateWindow();
}
