#include "station/photograph_pool.h"

#include <algorithm>
#include <exception>

#include "platform/threads/core_affinity.h"

std::size_t PhotographPool::defaultWorkerCount() {
    // The cores this process may use (a cpuset or taskset may allow fewer than the machine has).
    return std::max<std::size_t>(2, threads::allowedCores().size()) - 1;
}

std::jthread PhotographPool::startThread(WorkerBody body) { return std::jthread(std::move(body)); }

PhotographPool::PhotographPool(std::size_t maxWorkers, ThreadStarter start)
    : maxWorkers_(maxWorkers), start_(std::move(start)) {
    // A worker started is always kept: storing it never needs to grow the vector.
    workers_.reserve(maxWorkers_);
    while (workers_.size() < maxWorkers_ && startWorker()) {
    }
}

bool PhotographPool::startWorker() {
    try {
        // Each worker on a core of its own, the first core left to the other threads:
        // woken together for an event's photographs, free to move they were measured
        // piling onto a few cores, and twelve encodes took 1.6 times as long. Workers
        // beyond the cores (a pool sized by hand) stay free to move.
        const std::size_t core = workers_.size() + 1;
        workers_.push_back(start_([this, core](std::stop_token stop) {
            threads::keepOnOneCore(core);
            work(stop);
        }));
        return true;
    } catch (const std::exception&) {
        // Out of threads: the work waits for a worker already running or for the owner's
        // thread (runOneHere, or a picture's own save).
        return false;
    }
}

void PhotographPool::submit(std::span<const ui::TPicture> pictures) {
    bool queued = false;
    std::size_t toStart = 0;
    {
        threads::MutexLock lock(mutex_);
        for (const ui::TPicture& picture : pictures) {
            if (picture.isEmpty() || picture.isEncoded()) continue;
            const auto same = [&](const ui::TPicture& p) { return p.sharesGraphicWith(picture); };
            const auto queuedSame = [&](const Job& job) {
                const auto* waiting = std::get_if<ui::TPicture>(&job);
                return waiting && same(*waiting);
            };
            if (std::any_of(queue_.begin(), queue_.end(), queuedSame) ||
                std::any_of(inFlight_.begin(), inFlight_.end(), same))
                continue;
            queue_.push_back(picture);
            queued = true;
        }
        if (queued) toStart = workersWantedLocked();
    }
    if (queued) wakeWorkers(toStart);
}

void PhotographPool::release(std::vector<core::UniqueFd> replacedFiles) {
    if (replacedFiles.empty()) return;
    std::size_t toStart = 0;
    {
        threads::MutexLock lock(mutex_);
        queue_.push_back(std::move(replacedFiles));
        toStart = workersWantedLocked();
    }
    wakeWorkers(toStart);
}

std::size_t PhotographPool::workersWantedLocked() const {
    return idle_ < queue_.size() ? std::min(queue_.size() - idle_, maxWorkers_ - workers_.size()) : 0;
}

void PhotographPool::wakeWorkers(std::size_t toStart) {
    // Every idle worker, even for one job; those that find nothing sleep again at once.
    // Woken one job at a time, the workers were measured slow to start when many jobs
    // came later at once: fewer of them started at once and the rest waited for cores.
    queued_.notify_all();
    while (toStart-- > 0 && startWorker()) {
    }
}

bool PhotographPool::runOneHere() {
    Job job;
    {
        threads::MutexLock lock(mutex_);
        if (queue_.empty()) return false;
        job = takeLocked();
    }
    run(job);
    return true;
}

void PhotographPool::dropQueuedEncodes() {
    std::vector<ui::TPicture> dropped;  // released outside the lock
    threads::MutexLock lock(mutex_);
    for (auto it = queue_.begin(); it != queue_.end();) {
        if (auto* picture = std::get_if<ui::TPicture>(&*it)) {
            dropped.push_back(std::move(*picture));
            it = queue_.erase(it);
        } else {
            ++it;
        }
    }
}

void PhotographPool::work(const std::stop_token& stop) {
    for (;;) {
        Job job;
        {
            threads::MutexLock lock(mutex_);
            ++idle_;
            queued_.wait(lock, stop, [this]() REQUIRES(mutex_) { return !queue_.empty(); });
            --idle_;
            if (stop.stop_requested()) return;
            job = takeLocked();
        }
        run(job);
    }
}

PhotographPool::Job PhotographPool::takeLocked() {
    Job job = std::move(queue_.front());
    queue_.pop_front();
    if (const auto* picture = std::get_if<ui::TPicture>(&job)) inFlight_.push_back(*picture);
    return job;
}

void PhotographPool::run(Job& job) {
    if (const auto* picture = std::get_if<ui::TPicture>(&job)) {
        encodeQuietly(*picture);
        threads::MutexLock lock(mutex_);
        std::erase_if(inFlight_, [&](const ui::TPicture& p) { return p.sharesGraphicWith(*picture); });
    } else {
        std::get<std::vector<core::UniqueFd>>(job).clear();  // the file system frees the files here
    }
}

void PhotographPool::encodeQuietly(const ui::TPicture& picture) {
    try {
        picture.encode();
    } catch (...) {
        // The picture's save encodes again and reports the failure itself.
    }
}
