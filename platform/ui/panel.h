#pragma once
// Panels with the toolkit's docking: children docked to an edge keep their size across
// that edge, a client child fills what is left. Docked children are placed in the
// order top, bottom, left, right, client, and within each edge in the order docked.
// Main thread only.

#include <QFrame>
#include <QString>
#include <functional>
#include <vector>

namespace ui {

enum class Align { Top, Bottom, Left, Right, Client };
enum class Bevel { None, Raised, Lowered };

class TPanel : public QFrame {
    Q_OBJECT
public:
    TPanel(QWidget* parent, Bevel bevel, const QString& caption = {});

    // Docks a child (already parented to this panel) to an edge or the client area.
    void dock(QWidget* child, Align align);
    // Places the docked children again from the panel's current size.
    void realign();

    std::function<void()> OnResize;

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    struct Docked {
        QWidget* widget;
        Align align;
    };
    std::vector<Docked> docked_;
    Bevel bevel_;
    QString caption_;
};

}  // namespace ui
