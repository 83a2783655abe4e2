// Hand-overs that wait for the main thread: however many threads hand over at once, only
// a bounded number nest on the main thread's stack, every one of them runs in the end,
// and closing the gate from deep inside the nesting releases every thread.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/net/exceptions.h"
#include "platform/net/main_thread_gate.h"
#include "platform/core/application.h"
#include "tests/support/pump.h"

namespace {

constexpr std::size_t kLimit = 3;

// Dispatches the main thread's messages as an event's wait does, posted hand-overs
// included, until `condition` holds or a generous deadline passes.
void dispatchUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < deadline.count()) {
        core::Application::processMessages();
        QThread::msleep(1);
    }
}
constexpr int kCallers = 40;

// Callers on threads of their own, each handing one action to the main thread, which
// runs it nested inside whichever action is dispatching messages at the moment, as a
// line handed over during an event's wait runs its event inside that wait. Each action
// dispatches until the storm has peaked: every caller has entered and the action is at
// the limit's depth. The innermost action then runs `onPeak` once, and every action ends.
struct Storm {
    std::shared_ptr<net::MainThreadGate> gate = net::MainThreadGate::create(kLimit);
    std::atomic<int> entered{0};   // callers that have entered call()
    std::atomic<int> returned{0};  // callers whose call() returned normally
    std::atomic<int> closed{0};    // callers whose call() threw that the gate closed
    int depth = 0;                 // main thread: actions on the stack now
    int deepest = 0;               // main thread
    int ran = 0;                   // main thread
    bool peaked = false;           // main thread
    std::vector<std::thread> callers;

    void start(std::function<void()> onPeak) {
        for (int i = 0; i < kCallers; ++i)
            callers.emplace_back([this, onPeak] {
                ++entered;
                try {
                    gate->call([this, onPeak] {
                        ++ran;
                        const int level = ++depth;
                        deepest = std::max(deepest, level);
                        dispatchUntil(
                            [&] { return peaked || (level >= static_cast<int>(kLimit) && entered == kCallers); },
                            std::chrono::seconds(60));
                        if (!peaked) {
                            peaked = true;
                            onPeak();
                        }
                        --depth;
                    });
                    ++returned;
                } catch (const net::EIdConnClosedGracefully&) {
                    ++closed;
                }
            });
    }
    void join() {
        for (std::thread& caller : callers) caller.join();
        callers.clear();
    }
    ~Storm() {
        gate->close();
        join();
    }
};

TEST(MainThreadGate, NestedHandOversStayWithinTheLimitAndAllRun) {
    Storm storm;
    // Room for a call beyond the limit to be dispatched and nest deeper.
    storm.start([] { dispatchUntil([] { return false; }, std::chrono::milliseconds(200)); });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return storm.returned + storm.closed == kCallers; },
                                       std::chrono::seconds(60)));
    storm.join();
    EXPECT_EQ(storm.deepest, static_cast<int>(kLimit));
    EXPECT_EQ(storm.ran, kCallers);
    EXPECT_EQ(storm.returned, kCallers);
    EXPECT_EQ(storm.gate->callsOnMain(), 0u);
}

TEST(MainThreadGate, ClosingFromInsideTheNestingReleasesRunningAndWaitingCallers) {
    Storm storm;
    // On the main thread, below every running action: the callers must all end without
    // the main thread taking another hand-over.
    storm.start([&] {
        storm.gate->close();
        storm.join();
    });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return storm.peaked && storm.callers.empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(storm.closed, kCallers) << "running and waiting calls alike end as closed";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(storm.ran, static_cast<int>(kLimit)) << "no waiting call runs after the close";
    EXPECT_EQ(storm.gate->callsOnMain(), 0u);
}

}  // namespace
