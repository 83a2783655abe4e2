#pragma once
// Pumps the Qt event loop until a condition holds or a generous deadline passes.
// No fixed sleeps: tests wait for what they need and no longer. Main thread only.
// Header-only and needing only Qt, so the benchmarks use it without test_support
// (which brings gtest and a main of its own).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <chrono>
#include <functional>

namespace testsupport {

// Returns the condition's last value.
inline bool pumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > deadline.count()) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Pumps for the given time (for checking that something does NOT happen, or, in the
// benchmarks, for letting frames, timers and repaints run).
inline void pumpFor(std::chrono::milliseconds duration) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < duration.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

}  // namespace testsupport
