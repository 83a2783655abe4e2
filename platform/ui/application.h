#pragma once
// The application object: title, default failure handler, message dispatch.
// Main thread only.

#include <QString>
#include <chrono>
#include <exception>
#include <functional>

namespace ui {

class Application {
public:
    using FailureHandler = std::function<void(const QString& message)>;

    static void setTitle(const QString& title);
    static QString title();

    // The default handler shows a message box captioned with the title.
    // Tests install a recorder instead; an empty handler restores the default.
    static void setFailureHandler(FailureHandler handler);
    static void showFailure(const QString& message);

    // Shows the exception being handled; call only inside a catch block.
    static void handleCurrentException();

    // Runs every handler Qt calls: a failure never crosses the event loop,
    // it reaches the failure handler instead.
    template <class F>
    static void guard(F&& action) noexcept {
        try {
            action();
        } catch (...) {
            handleCurrentException();
        }
    }

    // Dispatches every pending message and returns as soon as none is left; never sleeps.
    static void processMessages();
    // Sleeps until a message arrives or `bound` has passed, and dispatches what arrived.
    // A wait that must notice a state no message announces (a deadline) bounds its sleep.
    static void waitForMessages(std::chrono::milliseconds bound);
};

// Text of a caught exception, UTF-8 decoded.
QString exceptionText(const std::exception_ptr& failure);

}  // namespace ui
