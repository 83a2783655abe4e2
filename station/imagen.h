#pragma once
// The viewer window `TFimagen`: a top-level window, captioned "Imagen", with one image
// control filling its client area and following its size, showing an enlarged
// photograph. The window manager places it; closing it only hides it (it lives until
// its owner destroys it). Main thread only.

#include <QWidget>

namespace ui {
class TImage;
}

class TFimagen : public QWidget {
    Q_OBJECT
public:
    // Created hidden, client area 554 x 289, without a picture.
    TFimagen();

    ui::TImage* Image1 = nullptr;  // owned by the window

protected:
    void resizeEvent(QResizeEvent* event) override;
};
