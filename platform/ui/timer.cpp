/*
 * Wraps a QTimer whose ticks run OnTimer through Application::guard; setEnabled starts or stops it
 * only when its state changes.
 */
#include "platform/ui/timer.h"

#include "platform/ui/application.h"

namespace ui {

TTimer::TTimer(QObject* owner, int intervalMs, bool enabled) : QObject(owner) {
    // Precise timing keeps ticks to millisecond accuracy instead of letting Qt coarsen them.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (OnTimer) Application::guard(OnTimer);
    });
    if (enabled) timer_.start();
}

void TTimer::setEnabled(bool enabled) {
    if (enabled == timer_.isActive()) return;  // a bare start() would restart the period
    if (enabled)
        timer_.start();
    else
        timer_.stop();
}

void TTimer::setInterval(int intervalMs) { timer_.setInterval(intervalMs); }

}  // namespace ui
