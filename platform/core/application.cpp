#include "platform/core/application.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>
#include <QTimer>
#include <QtGlobal>
#include <stdexcept>

namespace core {
namespace {
Application::FailureHandler& defaultHandler() {
    static Application::FailureHandler handler;
    return handler;
}
Application::FailureHandler& failureHandler() {
    static Application::FailureHandler handler;
    return handler;
}

// Failures kept while holds live, and how many holds live.
struct HeldFailures {
    int holds = 0;
    QStringList failures;
};
HeldFailures& held() {
    static HeldFailures state;
    return state;
}

void showHeldFailures() {
    // A hold begun since (an event run from the event loop first) keeps them again.
    Application::deliverHeldFailures([](const QString& failure) {
        try {
            Application::showFailure(failure);
        } catch (...) {
            // A failing failure handler must not take the event loop down with it.
        }
    });
}
}  // namespace

void Application::setDefaultFailureHandler(FailureHandler handler) { defaultHandler() = std::move(handler); }

void Application::setFailureHandler(FailureHandler handler) { failureHandler() = std::move(handler); }

void Application::showFailure(const QString& message) {
    if (held().holds > 0) {
        held().failures.append(message);
    } else if (failureHandler()) {
        failureHandler()(message);
    } else if (defaultHandler()) {
        defaultHandler()(message);
    } else {
        writeToStandardError(message);
    }
}

void Application::writeToStandardError(const QString& message) { qCritical("%s", qUtf8Printable(message)); }

void Application::deliverHeldFailures(const FailureHandler& deliver) {
    QStringList failures;
    failures.swap(held().failures);
    for (const QString& failure : failures) deliver(failure);
}

Application::FailureHold::FailureHold() { ++held().holds; }

Application::FailureHold::~FailureHold() {
    if (--held().holds > 0 || held().failures.isEmpty()) return;
    // Posted, so the work that held them returns to the event loop first.
    if (QCoreApplication::instance() == nullptr ||
        !QMetaObject::invokeMethod(QCoreApplication::instance(), [] { showHeldFailures(); }, Qt::QueuedConnection))
        showHeldFailures();
}

QString exceptionText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}

void Application::handleCurrentException() {
    const QString text = exceptionText(std::current_exception());
    try {
        showFailure(text);
    } catch (...) {
        // A failing failure handler must not take the event loop down with it.
    }
}

void Application::processMessages() {
    // Both calls are needed: inside a nested wait, processEvents alone leaves hand-overs
    // posted from other threads undelivered for long stretches (the TCP load test stalls).
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Application::waitForMessages(std::chrono::milliseconds bound) {
    // The timer is a message of its own: the sleep ends by the bound at the latest.
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.start(bound);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace core
