#pragma once
// A round indicator lamp, lit or dark. Main thread only.

#include <QColor>
#include <QWidget>

namespace ui {

class TILLed : public QWidget {
    Q_OBJECT
public:
    explicit TILLed(QWidget* parent, QColor litColour = QColor(255, 40, 40));

    void setValue(bool lit);
    bool value() const { return lit_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor litColour_;
    bool lit_ = false;
};

}  // namespace ui
