#pragma once
// Holds a running thread where it stands, as a core that a busier program keeps would:
// a signal whose handler sleeps until the thread is let go, after which it goes on from
// where it stood. One thread at a time; the signal's earlier handling (SIGUSR2) comes
// back when the thread has been let go.
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <stop_token>
#include <thread>

namespace testsupport {

class ParkedThread {
public:
    explicit ParkedThread(pthread_t thread) {
        held_ = false;
        letGo_ = false;
        left_ = false;
        struct sigaction action {};
        action.sa_handler = &ParkedThread::hold;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGUSR2, &action, &previous_);
        pthread_kill(thread, SIGUSR2);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!held_.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    }
    // Whether the thread is held (it was, unless it ignored the signal for half a minute).
    bool holding() const { return held_.load() && !released_.load(); }
    ~ParkedThread() { release(); }
    ParkedThread(const ParkedThread&) = delete;
    ParkedThread& operator=(const ParkedThread&) = delete;

    // Lets the thread go on and returns once it has left the handler; any thread may call it.
    void release() {
        if (released_.exchange(true)) return;
        letGo_ = true;
        if (!held_.load()) return;  // a signal still pending meets the handler, which lets it by
        while (!left_.load()) std::this_thread::yield();
        sigaction(SIGUSR2, &previous_, nullptr);
    }

private:
    // Only lock-free atomics and nanosleep: what a signal handler may use.
    static void hold(int) {
        held_ = true;
        const timespec step{0, 1'000'000};
        while (!letGo_.load()) nanosleep(&step, nullptr);
        left_ = true;
    }
    static inline std::atomic<bool> held_{false};
    static inline std::atomic<bool> letGo_{false};
    static inline std::atomic<bool> left_{false};

    struct sigaction previous_ {};
    std::atomic<bool> released_{false};
};

// Lets a held thread go after a generous while, and says whether it had to: a call that
// waits for the held thread returns only then.
class LetGoLate {
public:
    explicit LetGoLate(ParkedThread& held)
        : watch_([this, &held](const std::stop_token& stop) {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
              while (!stop.stop_requested() && std::chrono::steady_clock::now() < deadline)
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              if (stop.stop_requested()) return;
              fired_ = true;
              held.release();
          }) {}
    bool fired() const { return fired_.load(); }

private:
    std::atomic<bool> fired_{false};
    std::jthread watch_;  // last: stopped and joined before the flag goes
};

}  // namespace testsupport
