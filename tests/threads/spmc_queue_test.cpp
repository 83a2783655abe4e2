/*
 * Tests a fixed-capacity ring queue that one thread fills and several threads drain. `put` takes
 * the item by reference and moves from it only when a cell is free. `take` returns an empty,
 * false-testing result when nothing is queued, and a dereferenceable one otherwise. The first test
 * checks order and refusal on one thread. The second drives four takers against one putter and
 * checks that nothing is lost or duplicated.
 */
#include "platform/threads/spmc_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(SpmcQueue, TakesInOrderAndAFullQueueRefusesLeavingTheItemAsItWas) {
    threads::SpmcQueue<std::unique_ptr<int>, 4> queue;
    for (int i = 1; i <= 4; ++i) {
        auto item = std::make_unique<int>(i);
        ASSERT_TRUE(queue.put(item));
        // A successful put leaves the caller's pointer null, so ownership has passed into the
        // queue.
        EXPECT_FALSE(item) << "moved in";
    }
    auto fifth = std::make_unique<int>(5);
    EXPECT_FALSE(queue.put(fifth));
    ASSERT_TRUE(fifth) << "a refused item stays with the caller";
    EXPECT_EQ(queue.size(), 4u);
    // take yields a wrapper around the unique_ptr, hence the double dereference.
    EXPECT_EQ(**queue.take(), 1);
    EXPECT_TRUE(queue.put(fifth)) << "the freed cell takes it";
    for (int i = 2; i <= 5; ++i) EXPECT_EQ(**queue.take(), i);
    EXPECT_FALSE(queue.take());
    EXPECT_EQ(queue.size(), 0u);
}

// Several threads take while one puts, round the ring many times: every item is taken
// once, and each taker sees the items it takes in the order they were put.
TEST(SpmcQueue, EveryItemGoesToOneTakerInTheOrderPut) {
    constexpr int kItems = 100000;
    // With 64 cells and 100000 items, the putter wraps round the ring about 1562 times.
    threads::SpmcQueue<int, 64> queue;
    std::atomic<bool> allPut{false};
    std::vector<std::vector<int>> taken(4);
    std::vector<std::jthread> takers;
    for (auto& mine : taken)
        takers.emplace_back([&] {
            for (;;) {
                // The flag is read before taking. If it was already true, every put finished
                // before this take, so an empty take means drained. Read after a failed take, it
                // could miss an item put in between.
                const bool last = allPut.load();
                if (auto item = queue.take()) mine.push_back(*item);
                else if (last) return;
                else std::this_thread::yield();
            }
        });
    for (int i = 0; i < kItems; ++i) {
        int item = i;
        while (!queue.put(item)) std::this_thread::yield();
    }
    allPut = true;
    // Clearing the vector joins each jthread, so every taker's list is complete before it is read.
    takers.clear();
    std::vector<int> all;
    for (const auto& mine : taken) {
        EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end()));
        all.insert(all.end(), mine.begin(), mine.end());
    }
    // Sorting the union and matching it against 0..kItems-1 proves each item was taken exactly
    // once.
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kItems));
    for (int i = 0; i < kItems; ++i) ASSERT_EQ(all[static_cast<std::size_t>(i)], i);
}

}  // namespace
