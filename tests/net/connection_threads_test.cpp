// A stop of the connections' threads returns only once every thread has ended: their
// handlers reach into the window that owns the server, which may be destroyed next.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/net/connection_threads.h"
#include "platform/net/main_thread_gate.h"

namespace {

TEST(ConnectionThreads, StopWaitsForAnEventThatOutlastsItsPatience) {
    struct Window {
        int lastSeen = 0;
    };
    auto window = std::make_unique<Window>();
    std::atomic<bool> handlerStarted{false};
    std::atomic<bool> handlerReturned{false};
    net::ConnectionThreads threads(net::ConnectionHandlers{nullptr, [&](net::TIdContext& context) {
        // An event that goes on for a while after the stop has ended the connection,
        // then touches the window.
        handlerStarted = true;
        while (context.connected()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        window->lastSeen = 1;
        handlerReturned = true;
    }});
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    core::UniqueFd peer(pair[1]);
    threads.start(std::make_shared<net::TIdContext>(core::UniqueFd(pair[0]), "local", 0, net::MainThreadGate::create()));

    while (!handlerStarted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    threads.stopAll(std::chrono::milliseconds(0));
    EXPECT_TRUE(handlerReturned) << "a connection's thread outlived the stop";
    EXPECT_EQ(threads.count(), 0u);
    window.reset();  // with a thread still running, it would now write to freed memory
}

}  // namespace
