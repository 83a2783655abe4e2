/*
 * Out-of-line definitions of the two event-pumping loops; each turn handles pending Qt events for
 * at most 5 ms, then sleeps 1 ms.
 */
#include "tests/support/pump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace testsupport {

bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        // One more check after the deadline, so a change made during the last pump still counts.
        if (clock.elapsed() > deadline.count()) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void pumpFor(std::chrono::milliseconds duration) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < duration.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

}  // namespace testsupport
