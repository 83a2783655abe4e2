#pragma once
// The application's failure handler and guard, and its message dispatch: what every
// layer needs of the application object, widgets or not. Main thread only.

#include <QString>
#include <chrono>
#include <exception>
#include <functional>

namespace core {

class Application {
public:
    using FailureHandler = std::function<void(const QString& message)>;

    // The handler a failure reaches when none is installed; a widget application
    // makes it a message box (ui::Application::setTitle). Without one, the failure
    // is written to the standard error.
    static void setDefaultFailureHandler(FailureHandler handler);
    // Tests install a recorder instead; an empty handler restores the default.
    static void setFailureHandler(FailureHandler handler);
    // Hands the failure to the handler, or keeps it while a FailureHold lives.
    static void showFailure(const QString& message);
    // Writes the failure to the standard error, one line.
    static void writeToStandardError(const QString& message);

    // While one lives, failures that reach showFailure are kept instead of shown; when
    // the last one ends they are shown from the event loop, in the order they came, each
    // once. The failure handler may be a message box, whose modal loop holds everything
    // below it until the operator closes it: work that dispatches messages and must not
    // wait for the operator (an event writing its photographs) holds the failures raised
    // inside it until it is done. While readings come back to back the failures wait
    // longer: their show, run from inside the next event's wait, is held again (a box
    // there would hold that wait), so they come out at the first pause between events.
    class FailureHold {
    public:
        FailureHold();
        ~FailureHold();
        FailureHold(const FailureHold&) = delete;
        FailureHold& operator=(const FailureHold&) = delete;
    };
    // Hands the failures kept by ended holds, which the event loop has not shown yet, to
    // `deliver` now, each once: for a program whose event loop has returned and will not
    // come round to them. The posted show then finds none. Call when no hold lives.
    static void deliverHeldFailures(const FailureHandler& deliver);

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

}  // namespace core
