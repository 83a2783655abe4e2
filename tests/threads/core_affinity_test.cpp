#include "platform/threads/core_affinity.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

// The cores a new thread may run on after keepOnOneCore(index), the thread first kept to
// `restrictTo` when that is not empty; `kept` receives what keepOnOneCore returned.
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

TEST(CoreAffinity, EachIndexKeepsAThreadOnItsOwnCoreAndNonePastTheLast) {
    const std::vector<int> all = threads::allowedCores();
    if (all.size() < 2) GTEST_SKIP() << "needs two or more cores allowed to this thread";
    std::set<int> used;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::vector<int> kept = coresAfter(i, {});
        ASSERT_EQ(kept.size(), 1u) << "index " << i;
        EXPECT_EQ(kept.front(), all[i]);
        used.insert(kept.front());
    }
    EXPECT_EQ(used.size(), all.size());
    // Past the last core a thread would share one: it is left free to move.
    bool kept = true;
    EXPECT_EQ(coresAfter(all.size(), {}, &kept), all);
    EXPECT_FALSE(kept);
}

TEST(CoreAffinity, CountsOnlyTheThreadsOwnCoresAndLeavesASingleCoreAlone) {
    const std::vector<int> all = threads::allowedCores();
    if (all.size() < 3) GTEST_SKIP() << "needs three or more cores allowed to this thread";
    const std::vector<int> two{all[1], all[2]};
    EXPECT_EQ(coresAfter(0, two), std::vector<int>{all[1]});
    EXPECT_EQ(coresAfter(1, two), std::vector<int>{all[2]});
    bool kept = true;
    EXPECT_EQ(coresAfter(2, two, &kept), two);
    EXPECT_FALSE(kept);
    kept = true;
    EXPECT_EQ(coresAfter(0, {all[2]}, &kept), std::vector<int>{all[2]});
    EXPECT_FALSE(kept);
}

}  // namespace
