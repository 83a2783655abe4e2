#pragma once
// The station's listening port from outside: whether the station could bind a port
// now, and holding a port the way the station itself would. Test thread only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QtGlobal>
#include <cstdint>

#include "platform/core/unique_fd.h"

namespace testsupport {

// The port on which a stored active listener starts: the window's own port setting.
inline constexpr std::uint16_t kStationStartUpPort = 6000;

// A socket listening on `port` on the IPv4 wildcard address, bound as the station
// binds (with address reuse, so connections of an earlier listener that linger in
// TIME_WAIT do not stand in the way); invalid when the port is held elsewhere.
inline core::UniqueFd listenAsStation(std::uint16_t port) {
    core::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.get(), 1) != 0)
        socket.reset();
    return socket;
}

// Whether the station could bind `port` now; other programs on the machine (other
// test programs among them) may hold the start-up port.
inline bool portFreeForStation(std::uint16_t port) { return listenAsStation(port).valid(); }

// Whether the tests run under the CI script, which runs those that need the station's
// port where no other program can hold it: a held port there is a fault, not a reason
// to skip.
inline bool stationPortMustBeFree() { return qEnvironmentVariableIsSet("LUMBRANO_CI"); }

// Whether CTest runs this test as one that needs the station's port: holding the lock
// on it, and under the CI script where no other program can hold it
// (tests/CMakeLists.txt lists these tests).
inline bool stationPortReservedForTest() { return qEnvironmentVariableIsSet("LUMBRANO_STATION_PORT_LOCKED"); }

}  // namespace testsupport

// Leaves the test when `held` is true: skipped with `why` on a shared machine, failed
// under the CI script. `why` may be a chain of `<<` operands. Under the CI script a test
// that needs the port but is not run as such fails at once: it would race the other
// tests for the port.
#define LEAVE_TEST_IF_STATION_PORT_HELD(held, why)                                                  \
    do {                                                                                            \
        if (::testsupport::stationPortMustBeFree() && !::testsupport::stationPortReservedForTest()) { \
            FAIL() << "this test needs the station's port: list it among the tests that hold "      \
                      "its lock in tests/CMakeLists.txt";                                           \
        }                                                                                           \
        if (held) {                                                                                 \
            if (::testsupport::stationPortMustBeFree()) {                                           \
                FAIL() << why << " (under the CI script nothing else should hold it)";              \
            } else {                                                                                \
                GTEST_SKIP() << why;                                                                \
            }                                                                                       \
        }                                                                                           \
    } while (0)
