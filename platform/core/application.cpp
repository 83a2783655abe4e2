#include "platform/core/application.h"

#include <QCoreApplication>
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
}  // namespace

void Application::setDefaultFailureHandler(FailureHandler handler) { defaultHandler() = std::move(handler); }

void Application::setFailureHandler(FailureHandler handler) { failureHandler() = std::move(handler); }

void Application::showFailure(const QString& message) {
    if (failureHandler()) {
        failureHandler()(message);
    } else if (defaultHandler()) {
        defaultHandler()(message);
    } else {
        qCritical("%s", qUtf8Printable(message));
    }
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
