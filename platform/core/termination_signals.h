#pragma once
// SIGTERM and SIGINT reach the main thread as an ordinary message, so a program can
// end the ordinary way (settings written, files completed). Main thread only.

#include <functional>

namespace core {

// Installs the handlers once; later calls replace the action. The action runs on the
// main thread, through the failure guard, once per burst of signals.
void onTerminationSignals(std::function<void()> action);

}  // namespace core
