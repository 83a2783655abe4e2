#pragma once
// A mutex, its scoped lock and a condition variable that the thread safety analysis
// understands (the standard library's carry no annotations).

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/threads/thread_annotations.h"

namespace threads {

class CAPABILITY("mutex") Mutex {
public:
    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }

private:
    friend class CondVar;
    std::mutex mutex_;
};

// Holds the mutex from construction to destruction, or until unlock().
class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~MutexLock() RELEASE() {
        if (locked_) mutex_.unlock();
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    // For a stretch without the lock; also lets std::condition_variable_any wait on it.
    void unlock() RELEASE() {
        mutex_.unlock();
        locked_ = false;
    }
    void lock() ACQUIRE() {
        mutex_.lock();
        locked_ = true;
    }

private:
    friend class CondVar;
    Mutex& mutex_;
    bool locked_ = true;
};

// Waits with a held MutexLock, which is held again when a wait returns. A predicate
// that reads guarded members says so: [this]() REQUIRES(mutex_) { ... }.
class CondVar {
public:
    void notify_one() noexcept { condition_.notify_one(); }
    void notify_all() noexcept { condition_.notify_all(); }

    template <class Predicate>
    void wait(MutexLock& lock, Predicate stopWaiting) {
        Adopted native(lock);
        condition_.wait(native.lock, std::move(stopWaiting));
    }
    template <class Rep, class Period>
    void wait_for(MutexLock& lock, std::chrono::duration<Rep, Period> time) {
        Adopted native(lock);
        condition_.wait_for(native.lock, time);
    }
    template <class Rep, class Period, class Predicate>
    bool wait_for(MutexLock& lock, std::chrono::duration<Rep, Period> time, Predicate stopWaiting) {
        Adopted native(lock);
        return condition_.wait_for(native.lock, time, std::move(stopWaiting));
    }
    template <class Clock, class Duration, class Predicate>
    bool wait_until(MutexLock& lock, std::chrono::time_point<Clock, Duration> deadline, Predicate stopWaiting) {
        Adopted native(lock);
        return condition_.wait_until(native.lock, deadline, std::move(stopWaiting));
    }

private:
    // The standard wait takes the native lock; the MutexLock keeps owning the mutex.
    struct Adopted {
        explicit Adopted(MutexLock& held) : lock(held.mutex_.mutex_, std::adopt_lock) {}
        ~Adopted() { lock.release(); }
        std::unique_lock<std::mutex> lock;
    };

    std::condition_variable condition_;
};

}  // namespace threads
