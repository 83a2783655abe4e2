// SIGTERM and SIGINT close the window through the main thread's event loop, and their
// handler leaves the interrupted code's errno as it found it.
#include <gtest/gtest.h>

#include <QWidget>
#include <cerrno>
#include <csignal>

#include "platform/ui/termination_signals.h"
#include "tests/support/pump.h"

namespace {

// More signals than the handler's pipe holds bytes (64 KiB unless the system was set
// otherwise): once it is full, the handler's write fails, which sets errno.
constexpr int kBurst = 2 * 65536;

TEST(TerminationSignals, ABurstLeavesErrnoAsItWasAndClosesTheWindow) {
    QWidget window;
    window.show();
    ui::closeOnTerminationSignals(&window);
    for (int i = 0; i < kBurst; ++i) {
        errno = EDOM;
        ASSERT_EQ(std::raise(i % 2 == 0 ? SIGTERM : SIGINT), 0);
        ASSERT_EQ(errno, EDOM) << "after signal " << i;
    }
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !window.isVisible(); }));
}

}  // namespace
