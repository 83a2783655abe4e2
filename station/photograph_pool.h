#pragma once
// Worker threads for writing an event's photographs: they encode pictures' JPEG data
// ahead of need, so that saving them later mostly writes files, and they let go of the
// files those saves replaced, so that the file system frees them there rather than on
// the saving thread.
//
// The owner's thread never waits on a worker that may not run: a worker can be kept off
// its core for most of a second by a busier program (a real-time one above all). So the
// queue has no lock a worker could hold, workers are woken without waiting for them to
// leave their sleep, and a picture a worker is encoding is waited for only while that
// worker keeps the pace encodes go at (finish); past that the owner's thread encodes a
// copy of its own and the first to finish is kept (TPicture::encode).
//
// The workers start with the pool and stay until it goes, so an event starts none;
// while there are cores enough, each is kept on a core of its own, not the first of
// those the process may use (threads::keepOnOneCore). When one cannot be started (the
// process is out of threads) the pool runs with fewer, tries again when work waits and
// no worker is free, and meanwhile the owner's thread does what waits: nothing ever
// fails for want of a thread. Destroying the pool stops and joins the workers; work
// still queued is dropped (replaced files are then let go of on the owner's thread).
//
// Threads: everything public is for the owner's thread (the main thread); workers
// touch only the queue, the counters and the work they take.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <thread>
#include <variant>
#include <vector>

#include "platform/core/unique_fd.h"
#include "platform/threads/spmc_queue.h"
#include "platform/threads/wake_counter.h"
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
    ~PhotographPool();
    PhotographPool(const PhotographPool&) = delete;
    PhotographPool& operator=(const PhotographPool&) = delete;

    // Queues the pictures for encoding in their order, but none that is empty, encoded,
    // being encoded, or queued already, and wakes the workers once for all of them.
    void submit(std::span<const ui::TPicture> pictures);
    void submit(const ui::TPicture& picture) { submit(std::span(&picture, 1)); }
    // Lets go of the files on a worker, behind what is queued already.
    void release(std::vector<core::UniqueFd> replacedFiles);
    // Does on this thread the first queued work nobody has taken or started yet; false
    // when none waits. A failing encode is left for the picture's save to meet and report.
    bool runOneHere();
    // Returns once the picture is encoded, or once an encode here has failed (its save then
    // reports it). Not taken yet, it is encoded here; taken by a worker, this thread does
    // queued work or sleeps while that worker could still finish at the pace encodes go,
    // twice an encode's time from its start, and after that encodes its own copy.
    void finish(const ui::TPicture& picture);
    // Forgets the pictures queued for encoding that no worker has taken yet.
    void dropQueuedEncodes();

    std::size_t workerCount() const { return workers_.size(); }

private:
    using Clock = std::chrono::steady_clock;
    using Job = std::variant<ui::TPicture,                  // encode it
                             std::vector<core::UniqueFd>>;  // let go of them

    // Beyond any event's needs; a put that finds it full is not needed (see queue()).
    static constexpr std::size_t kQueueCells = 256;

    // Queues the job and returns true; false when the queue is full.
    bool queue(Job& job);
    // Wakes the workers for jobs just queued, and starts more when more jobs wait than
    // workers sleep.
    void wakeWorkers();
    // Starts one more worker; false when no thread could be started.
    bool startWorker();
    void work(const std::stop_token& stop);
    // Runs a job; false when it was an encode nobody needs any more.
    bool run(Job& job);
    // Encodes the picture (here, or unless under way) and learns from how long it took.
    void encodeHere(const ui::TPicture& picture);
    bool encodeUnlessUnderWay(const ui::TPicture& picture);
    void learnPace(const ui::TPicture& picture, Clock::duration took);
    // How long an encode of the picture takes at the pace encodes have gone lately.
    Clock::duration expectedEncode(const ui::TPicture& picture) const;

    const std::size_t maxWorkers_;
    const ThreadStarter start_;
    threads::SpmcQueue<Job, kQueueCells> queue_;
    threads::WakeCounter queued_;    // moved when work is queued, and to stop the workers
    threads::WakeCounter finished_;  // moved when a worker has finished an encode
    std::atomic<std::size_t> sleeping_{0};
    // Nanoseconds a million pixels take to encode lately; every encode counts.
    std::atomic<std::int64_t> nsPerMegapixel_;
    // Owner's thread: pictures queued since the queue was last emptied, so none is queued twice.
    std::vector<ui::TPicture> queuedPictures_;
    std::vector<std::jthread> workers_;  // owner's thread only; last, so stopped before the fields above go
};
