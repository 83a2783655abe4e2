#pragma once
// Other programs' load for benchmarks: child processes that spin, each kept on one core,
// either at a real-time priority (SCHED_FIFO 1, which no ordinary thread preempts) or at
// a high ordinary one (nice -10, in a session of its own, as a program started elsewhere
// on the desktop). They are killed and reaped when the object goes, die with the
// benchmark (PR_SET_PDEATHSIG), and stop by themselves after a time limit, so nothing
// can leave cores taken for long. Needs the privilege to raise priorities (root).
// Never for tests.
#include <signal.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace benchsupport {

enum class BusyPriority { realtime, niceMinus10 };

inline const char* nameOf(BusyPriority priority) {
    return priority == BusyPriority::realtime ? "real-time (FIFO 1)" : "nice -10";
}

class BusyLoops {
public:
    BusyLoops(const std::vector<int>& cores, BusyPriority priority, std::chrono::seconds limit) {
        // Where each child says whether it got its core and priority (0, or an errno value).
        void* shared = mmap(nullptr, sizeof(Report) * cores.size(), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED) {
            error_ = errno;
            return;
        }
        reports_ = static_cast<Report*>(shared);
        reportCount_ = cores.size();
        for (std::size_t i = 0; i < cores.size(); ++i) new (&reports_[i]) Report{};
        const pid_t parent = getpid();
        for (std::size_t i = 0; i < cores.size(); ++i) {
            const pid_t child = fork();
            if (child == 0) spin(cores[i], priority, limit, parent, reports_[i]);  // never returns
            if (child < 0) {
                error_ = errno;
                return;
            }
            children_.push_back(child);
        }
        for (std::size_t i = 0; i < cores.size(); ++i) {
            while (!reports_[i].done.load()) std::this_thread::yield();
            if (reports_[i].error != 0) error_ = reports_[i].error;
        }
    }
    ~BusyLoops() {
        for (const pid_t child : children_) kill(child, SIGKILL);
        for (const pid_t child : children_) waitpid(child, nullptr, 0);
        if (reports_) munmap(reports_, sizeof(Report) * reportCount_);
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

    // Empty when every loop spins at its priority on its own core; otherwise why not.
    std::string error() const {
        return error_ == 0 ? std::string() : std::string("no busy loop at that priority: ") + std::strerror(error_);
    }

private:
    struct Report {
        std::atomic<bool> done{false};
        int error = 0;
    };
    static_assert(std::atomic<bool>::is_always_lock_free);

    // In the child, after fork of a threaded process: system calls and the clock only.
    [[noreturn]] static void spin(int core, BusyPriority priority, std::chrono::seconds limit, pid_t parent, Report& report) {
        int error = 0;
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) error = errno;
        if (getppid() != parent) _exit(1);  // the benchmark is gone already
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        if (error == 0 && sched_setaffinity(0, sizeof one, &one) != 0) error = errno;
        if (error == 0 && priority == BusyPriority::realtime) {
            const sched_param realtime{.sched_priority = 1};
            if (sched_setscheduler(0, SCHED_FIFO, &realtime) != 0) error = errno;
        } else if (error == 0) {
            setsid();
            if (setpriority(PRIO_PROCESS, 0, -10) != 0) error = errno;
        }
        report.error = error;
        report.done.store(true);
        if (error != 0) _exit(1);
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (unsigned turn = 0;; ++turn) {
            if (turn % 65536 != 0) continue;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec - start.tv_sec > limit.count()) _exit(0);
        }
    }

    std::vector<pid_t> children_;
    Report* reports_ = nullptr;
    std::size_t reportCount_ = 0;
    int error_ = 0;
};

}  // namespace benchsupport
