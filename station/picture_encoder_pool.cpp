/*
 * Keeps a mutex-guarded deque of pictures to encode and a list of those taken, so submit can
 * refuse a picture that shares its graphic with either. Submit notifies one waiting worker, and
 * starts another when fewer workers wait than pictures are queued. Each worker, or encodeOneHere
 * on the caller's thread, moves the front picture into inFlight_, encodes it outside the lock, and
 * then removes it through finish.
 */
#include "station/picture_encoder_pool.h"

#include <algorithm>
#include <exception>

std::size_t PictureEncoderPool::defaultWorkerCount() {
    // hardware_concurrency may report 0 when the count is unknown: 8 cores give 7 workers, and 0
    // or 1 give 1.
    return std::max(2u, std::thread::hardware_concurrency()) - 1;
}

std::jthread PictureEncoderPool::startThread(WorkerBody body) { return std::jthread(std::move(body)); }

PictureEncoderPool::PictureEncoderPool(std::size_t maxWorkers, ThreadStarter start)
    : maxWorkers_(maxWorkers), start_(std::move(start)) {
    // A worker started is always kept: storing it never needs to grow the vector.
    workers_.reserve(maxWorkers_);
    while (workers_.size() < maxWorkers_ && startWorker()) {
    }
}

bool PictureEncoderPool::startWorker() {
    try {
        // The push_back stays within the capacity reserved in the constructor, because a worker is
        // only started while the pool is below maxWorkers_.
        workers_.push_back(start_([this](std::stop_token stop) { work(stop); }));
        return true;
    } catch (const std::exception&) {
        // Out of threads: pictures wait for a worker already running or for the owner's
        // thread (encodeOneHere, or the picture's own save).
        return false;
    }
}

void PictureEncoderPool::submit(const ui::TPicture& picture) {
    if (picture.isEmpty() || picture.isEncoded()) return;
    bool wantWorker = false;
    {
        threads::MutexLock lock(mutex_);
        const auto same = [&](const ui::TPicture& p) { return p.sharesGraphicWith(picture); };
        if (std::any_of(queue_.begin(), queue_.end(), same) || std::any_of(inFlight_.begin(), inFlight_.end(), same))
            return;
        queue_.push_back(picture);
        // For example, one idle worker and two queued pictures want a second worker, if the pool
        // is still below maxWorkers_.
        wantWorker = idle_ < queue_.size() && workers_.size() < maxWorkers_;
    }
    queued_.notify_one();
    if (wantWorker) startWorker();
}

bool PictureEncoderPool::encodeOneHere() {
    ui::TPicture picture;
    {
        threads::MutexLock lock(mutex_);
        if (queue_.empty()) return false;
        picture = takeLocked();
    }
    encodeQuietly(picture);
    finish(picture);
    return true;
}

void PictureEncoderPool::dropQueued() {
    std::deque<ui::TPicture> dropped;  // released outside the lock
    threads::MutexLock lock(mutex_);
    dropped.swap(queue_);
}

void PictureEncoderPool::work(const std::stop_token& stop) {
    for (;;) {
        ui::TPicture picture;
        {
            threads::MutexLock lock(mutex_);
            ++idle_;
            // idle_ counts the workers inside this wait. A stop ends the wait even with pictures
            // queued, and those pictures stay in the queue.
            queued_.wait(lock, stop, [this]() REQUIRES(mutex_) { return !queue_.empty(); });
            --idle_;
            if (stop.stop_requested()) return;
            picture = takeLocked();
        }
        encodeQuietly(picture);
        finish(picture);
    }
}

ui::TPicture PictureEncoderPool::takeLocked() {
    ui::TPicture picture = std::move(queue_.front());
    queue_.pop_front();
    inFlight_.push_back(picture);
    return picture;
}

void PictureEncoderPool::finish(const ui::TPicture& picture) {
    threads::MutexLock lock(mutex_);
    // Removes every entry that shares the graphic, so the picture can be submitted again.
    std::erase_if(inFlight_, [&](const ui::TPicture& p) { return p.sharesGraphicWith(picture); });
}

void PictureEncoderPool::encodeQuietly(const ui::TPicture& picture) {
    try {
        picture.encode();
    } catch (...) {
        // The picture's save encodes again and reports the failure itself.
    }
}
