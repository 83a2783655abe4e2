#pragma once
// Pumps the Qt event loop until a condition holds or a generous deadline passes.
// No fixed sleeps: tests wait for what they need and no longer.

#include <chrono>
#include <functional>

namespace testsupport {

// Returns the condition's last value.
bool pumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(20));

// Pumps for the given time (for checking that something does NOT happen).
void pumpFor(std::chrono::milliseconds duration);

}  // namespace testsupport
