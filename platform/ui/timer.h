#pragma once
// A timer with the toolkit meaning of Enabled: enabling a running timer keeps its
// period; enabling a stopped one begins a full period. Main thread only.

#include <QObject>
#include <QTimer>
#include <functional>

namespace ui {

class TTimer : public QObject {
    Q_OBJECT
public:
    TTimer(QObject* owner, int intervalMs, bool enabled);

    void setEnabled(bool enabled);
    bool enabled() const { return timer_.isActive(); }
    void setInterval(int intervalMs);
    int interval() const { return timer_.interval(); }
    int remainingTime() const { return timer_.remainingTime(); }

    // Called at each tick through Application::guard.
    std::function<void()> OnTimer;

private:
    QTimer timer_;
};

}  // namespace ui
