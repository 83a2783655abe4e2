#pragma once
// A loopback TCP port that was free a moment ago, chosen by the system.
#include <cstdint>
namespace testsupport {
std::uint16_t freeLoopbackPort();
}
