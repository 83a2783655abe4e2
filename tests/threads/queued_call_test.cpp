// Queued calls as thread sanitizer builds see them: a post and the call it queues are
// ordered for them, two posts to different targets are not, so a race between the
// posting threads is still reported.
#include "platform/threads/queued_call.h"

#include <gtest/gtest.h>

#include <QObject>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/threads/hand_over.h"

namespace {

#ifdef LUMBRANO_THREAD_SANITIZER

// The sanitizer's exit status once it has reported something.
constexpr int kSanitizerReported = 66;

// Two threads write one variable, one after the other only by chance: a relaxed flag,
// which orders nothing for the sanitizer, lets the second write after the first
// thread's post. Between them lie only posts to two different targets.
[[noreturn]] void writeAroundPostsToTwoTargets() {
    QObject first;
    QObject second;
    int written = 0;
    std::atomic<bool> posted{false};
    std::thread one([&] {
        written = 1;
        threads::postQueued(&first, [] {});
        posted.store(true, std::memory_order_relaxed);
    });
    std::thread other([&] {
        while (!posted.load(std::memory_order_relaxed)) std::this_thread::yield();
        threads::postQueued(&second, [] {});
        written = 2;
    });
    one.join();
    other.join();
    std::exit(0);
}

TEST(QueuedCallDeathTest, PostsToDifferentTargetsLeaveARaceBetweenThePostersVisible) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(writeAroundPostsToTwoTargets(), ::testing::ExitedWithCode(kSanitizerReported),
                "ThreadSanitizer: data race");
}

#endif

}  // namespace
