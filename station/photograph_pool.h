#pragma once
// Worker threads for writing an event's photographs: they encode pictures' JPEG data
// ahead of need, so that saving them later mostly writes files, and they let go of the
// files those saves replaced, so that the file system frees them there rather than on
// the saving thread. Each picture is encoded once, by whoever reaches it first: a
// worker, the caller through runOneHere, or the picture's own save (TPicture::encode
// runs once per picture; a second caller waits for the first).
//
// The workers start with the pool and stay until it goes, so an event starts none;
// while there are cores enough, each is kept on a core of its own, not the first of
// those the process may use (threads::keepOnOneCore).
// When one cannot be started (the process is out of threads) the pool runs with fewer,
// tries again when work waits and no worker is free, and meanwhile the caller's
// thread does what waits: nothing ever fails for want of a thread. Destroying the
// pool stops the workers through their stop tokens and joins them; work still queued
// is dropped (replaced files are then let go of on the owner's thread).
//
// Threads: everything public is for the owner's thread (the main thread); workers
// touch only the queue and the work they take.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <span>
#include <stop_token>
#include <thread>
#include <variant>
#include <vector>

#include "platform/core/unique_fd.h"
#include "platform/threads/mutex.h"
#include "platform/ui/picture.h"

class PhotographPool {
public:
    using WorkerBody = std::function<void(std::stop_token)>;
    // Starts a thread running the body; throws (std::system_error) when none can start.
    using ThreadStarter = std::function<std::jthread(WorkerBody)>;

    // One fewer than the cores the process may use (the owner's thread encodes too), at least one.
    static std::size_t defaultWorkerCount();
    static std::jthread startThread(WorkerBody body);

    explicit PhotographPool(std::size_t maxWorkers = defaultWorkerCount(), ThreadStarter start = startThread);
    PhotographPool(const PhotographPool&) = delete;
    PhotographPool& operator=(const PhotographPool&) = delete;

    // Queues the pictures for encoding in their order, but none that is empty, encoded,
    // queued or being encoded already. One call takes the lock and wakes the workers once
    // for all of them: woken workers contend for the lock, and the caller would wait
    // behind them between pictures.
    void submit(std::span<const ui::TPicture> pictures) EXCLUDES(mutex_);
    void submit(const ui::TPicture& picture) EXCLUDES(mutex_) { submit(std::span(&picture, 1)); }
    // Lets go of the files on a worker, behind what is queued already.
    void release(std::vector<core::UniqueFd> replacedFiles) EXCLUDES(mutex_);
    // Does on this thread the first queued work no worker has taken yet; false when none
    // waits. A failing encode is left for the picture's save to meet and report.
    bool runOneHere() EXCLUDES(mutex_);
    // Forgets the pictures queued for encoding that no worker has taken yet.
    void dropQueuedEncodes() EXCLUDES(mutex_);

    std::size_t workerCount() const { return workers_.size(); }

private:
    using Job = std::variant<ui::TPicture,                  // encode it
                             std::vector<core::UniqueFd>>;  // let go of them

    // How many more workers to start for the jobs queued: as many as jobs wait beyond the
    // idle workers, within the limit.
    std::size_t workersWantedLocked() const REQUIRES(mutex_);
    // Wakes the workers for jobs just queued and starts `toStart` more.
    void wakeWorkers(std::size_t toStart) EXCLUDES(mutex_);
    // Starts one more worker; false when no thread could be started.
    bool startWorker();
    void work(const std::stop_token& stop) EXCLUDES(mutex_);
    // Takes the first queued job; a picture goes into inFlight_. The queue must not be empty.
    Job takeLocked() REQUIRES(mutex_);
    void run(Job& job) EXCLUDES(mutex_);
    static void encodeQuietly(const ui::TPicture& picture);

    const std::size_t maxWorkers_;
    const ThreadStarter start_;
    threads::Mutex mutex_;
    // Signalled when work is queued; the _any kind, for its wait that a stop ends.
    std::condition_variable_any queued_;
    std::deque<Job> queue_ GUARDED_BY(mutex_);
    std::vector<ui::TPicture> inFlight_ GUARDED_BY(mutex_);  // taken and being encoded
    std::size_t idle_ GUARDED_BY(mutex_) = 0;                // workers waiting for work
    std::vector<std::jthread> workers_;   // owner's thread only; last, so joined before the fields above go
};
