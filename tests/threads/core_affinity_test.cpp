#include "platform/threads/core_affinity.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

// The cores a thread may run on after `prepare` and then keepOnOneCore(index).
std::vector<int> coresAfter(std::size_t index, const std::vector<int>& restrictTo, bool* kept = nullptr) {
    std::vector<int> after;
    std::jthread([&] {
        if (!restrictTo.empty()) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int core : restrictTo) CPU_SET(core, &set);
            ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof set, &set), 0);
        }
        const bool result = threads::keepOnOneCore(index);
        if (kept) *kept = result;
        after = threads::allowedCores();
    });
    return after;
}

TEST(CoreAffinity, EachIndexKeepsAThreadOnItsOwnCoreOfThoseAllowed) {
    const std::vector<int> all = threads::allowedCores();
    if (all.size() < 2) GTEST_SKIP() << "needs a machine with two cores or more";
    std::set<int> used;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::vector<int> kept = coresAfter(i, {});
        ASSERT_EQ(kept.size(), 1u) << "index " << i;
        EXPECT_EQ(kept.front(), all[i]);
        used.insert(kept.front());
    }
    EXPECT_EQ(used.size(), all.size());
    // Past the last core the count starts again from the first.
    EXPECT_EQ(coresAfter(all.size() + 1, {}), std::vector<int>{all[1]});
}

TEST(CoreAffinity, StaysWithinTheThreadsOwnCoresAndLeavesASingleCoreAlone) {
    const std::vector<int> all = threads::allowedCores();
    if (all.size() < 3) GTEST_SKIP() << "needs a machine with three cores or more";
    const std::vector<int> two{all[1], all[2]};
    EXPECT_EQ(coresAfter(0, two), std::vector<int>{all[1]});
    EXPECT_EQ(coresAfter(5, two), std::vector<int>{all[2]});
    bool kept = true;
    EXPECT_EQ(coresAfter(3, {all[2]}, &kept), std::vector<int>{all[2]});
    EXPECT_FALSE(kept);
}

}  // namespace
