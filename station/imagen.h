#pragma once
// The viewer window `TFimagen`: one image filling the window, showing an enlarged
// photograph. Closing it only hides it. Main thread only.

#include <QWidget>

namespace ui {
class TImage;
}

class TFimagen : public QWidget {
    Q_OBJECT
public:
    TFimagen();

    ui::TImage* Image1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
