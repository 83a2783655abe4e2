// The thumbnail panel's layout and the viewer a click opens.
#include "platform/ui/image_control.h"
#include "platform/ui/panel.h"
#include "station/UMainCorvessa.h"
#include "station/imagen.h"
#include "station/thumbnail_layout.h"

void TFFoto::PanelFotosResize(QObject*) {
    // Each thumbnail gets its whole rectangle at once: nothing watches the thumbnails
    // between steps, so the end state is all that counts, and it never depends on
    // what the thumbnails show.
    const std::array<QRect, kRingSlots + 1> geometry = thumbnailGeometry(PanelFotos->width(), PanelFotos->height());
    for (std::size_t i = 1; i <= kRingSlots; ++i) Image[i]->setGeometry(geometry[i]);
}

void TFFoto::Image1Click(QObject* Sender) {
    auto* thumbnail = qobject_cast<ui::TImage*>(Sender);
    if (thumbnail == nullptr || Fimagen_ == nullptr) return;
    // The viewer's own copy: the next event replaces the thumbnails, not this.
    // An empty thumbnail leaves the viewer empty.
    Fimagen_->Image1->Picture().assign(thumbnail->Picture());
    Fimagen_->Image1->pictureChanged();
    // Not modal; a viewer already open keeps its size and position.
    Fimagen_->show();
    Fimagen_->raise();
    Fimagen_->activateWindow();
}
