// The priority request reaches every thread of the process: the one that asks, one
// that was running before it asked, and one started afterwards.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/ui/process_priority.h"
#include "tests/support/nice_probe.h"

namespace {

pid_t currentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// A thread that reports its id and stays until released.
class WaitingThread {
public:
    WaitingThread()
        : thread_([this] {
              std::unique_lock lock(mutex_);
              id_ = currentThreadId();
              changed_.notify_all();
              changed_.wait(lock, [this] { return released_; });
          }) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return id_ != 0; });
    }
    ~WaitingThread() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    pid_t id() const { return id_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    pid_t id_ = 0;
    bool released_ = false;
    std::thread thread_;
};

TEST(ProcessPriority, ReachesThreadsRunningBeforeAndStartedAfter) {
    if (!testsupport::raisingPriorityPermitted())
        GTEST_SKIP() << "raising a thread's priority is not permitted here (no CAP_SYS_NICE privilege)";

    const int before = testsupport::niceOf(currentThreadId()).value_or(0);
    {
        WaitingThread earlier;
        ASSERT_EQ(testsupport::niceOf(earlier.id()), before);

        EXPECT_TRUE(ui::setProcessNice(-20));
        EXPECT_EQ(testsupport::niceOf(currentThreadId()), -20);
        EXPECT_EQ(testsupport::niceOf(earlier.id()), -20) << "a thread running before the request";
        WaitingThread later;
        EXPECT_EQ(testsupport::niceOf(later.id()), -20) << "a thread started after the request";
    }
    // The rest of the test program runs as it did.
    EXPECT_TRUE(ui::setProcessNice(before));
}

}  // namespace
