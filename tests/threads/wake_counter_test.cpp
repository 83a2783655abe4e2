#include "platform/threads/wake_counter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(WakeCounter, ASleeperWakesWhenMovedAndAWaitEndsAtItsDeadline) {
    threads::WakeCounter counter;
    const std::uint32_t seen = counter.value();
    // A deadline passed, and a counter moved since it was read: no sleep at all.
    counter.waitWhile(seen, threads::WakeCounter::Clock::now());
    counter.bump();
    EXPECT_NE(counter.value(), seen);
    counter.waitWhile(seen);

    std::atomic<bool> asleep{false};
    std::jthread sleeper([&] {
        const std::uint32_t before = counter.value();
        asleep = true;
        while (counter.value() == before) counter.waitWhile(before);
    });
    while (!asleep) std::this_thread::yield();
    counter.bump();  // the sleeper cannot have missed it: it sleeps only while the counter reads `before`
    sleeper.join();
}

}  // namespace
