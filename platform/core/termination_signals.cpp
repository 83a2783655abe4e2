#include "platform/core/termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/core/application.h"

namespace core {
namespace {

int wakeFds[2] = {-1, -1};

// Only async-signal-safe work here: the main thread's notifier does the rest. The
// write fails once the pipe is full (a burst the loop has not read yet); errno is the
// interrupted code's and stays as it was.
void onSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFds[1], &byte, 1);
    errno = savedErrno;
}

std::function<void()>& terminationAction() {
    static std::function<void()> action;
    return action;
}

}  // namespace

void onTerminationSignals(std::function<void()> onSignals) {
    terminationAction() = std::move(onSignals);
    if (wakeFds[0] >= 0) return;
    if (::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // Owned by the application object; lives until the program ends.
    auto* notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buffer[16];
        while (::read(wakeFds[0], buffer, sizeof buffer) > 0) {
        }
        if (terminationAction()) Application::guard(terminationAction());
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace core
