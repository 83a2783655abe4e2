#pragma once
// Encodes pictures' JPEG data on worker threads ahead of need, so that saving them later
// mostly writes files. Each picture is encoded once, by whoever reaches it first: a
// worker, the caller through encodeOneHere, or the picture's own save (TPicture::encode
// runs once per picture; a second caller waits for the first).
//
// The workers start with the pool and stay until it goes, so an event starts none.
// When one cannot be started (the process is out of threads) the pool runs with fewer,
// tries again when pictures wait and no worker is free, and meanwhile the caller's
// thread encodes what waits: nothing ever fails for want of a thread. Destroying the
// pool stops the workers through their stop tokens and joins them; pictures still
// queued are dropped.
//
// Threads: the constructor, destructor, submit, encodeOneHere, dropQueued and
// workerCount are for the owner's thread (the main thread); workers touch only the
// queue and the pictures they take.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/threads/mutex.h"
#include "platform/ui/picture.h"

class PictureEncoderPool {
public:
    using WorkerBody = std::function<void(std::stop_token)>;
    // Starts a thread running the body; throws (std::system_error) when none can start.
    using ThreadStarter = std::function<std::jthread(WorkerBody)>;

    // One fewer than the cores (the owner's thread encodes too), at least one.
    static std::size_t defaultWorkerCount();
    static std::jthread startThread(WorkerBody body);

    explicit PictureEncoderPool(std::size_t maxWorkers = defaultWorkerCount(), ThreadStarter start = startThread);
    PictureEncoderPool(const PictureEncoderPool&) = delete;
    PictureEncoderPool& operator=(const PictureEncoderPool&) = delete;

    // Queues the picture for encoding, unless it is empty, encoded, queued or being
    // encoded already, and starts a worker when fewer are free than pictures wait.
    void submit(const ui::TPicture& picture) EXCLUDES(mutex_);
    // Encodes on this thread the first picture no worker has taken yet; false when none
    // waits. A failing encode is left for the picture's save to meet and report.
    bool encodeOneHere() EXCLUDES(mutex_);
    // Forgets the pictures no worker has taken yet.
    void dropQueued() EXCLUDES(mutex_);

    std::size_t workerCount() const { return workers_.size(); }

private:
    // Starts one more worker; false when no thread could be started.
    bool startWorker();
    void work(const std::stop_token& stop) EXCLUDES(mutex_);
    // Takes the first queued picture into inFlight_; the queue must not be empty.
    ui::TPicture takeLocked() REQUIRES(mutex_);
    void finish(const ui::TPicture& picture) EXCLUDES(mutex_);
    static void encodeQuietly(const ui::TPicture& picture);

    const std::size_t maxWorkers_;
    const ThreadStarter start_;
    threads::Mutex mutex_;
    // Signalled when a picture is queued; the _any kind, for its wait that a stop ends.
    std::condition_variable_any queued_;
    std::deque<ui::TPicture> queue_ GUARDED_BY(mutex_);
    std::vector<ui::TPicture> inFlight_ GUARDED_BY(mutex_);  // taken and being encoded
    std::size_t idle_ GUARDED_BY(mutex_) = 0;                // workers waiting for a picture
    std::vector<std::jthread> workers_;   // owner's thread only; last, so joined before the fields above go
};
