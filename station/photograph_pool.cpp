#include "station/photograph_pool.h"

#include <algorithm>
#include <exception>

#include "platform/threads/core_affinity.h"

namespace {

// The pace assumed before any encode has been timed: about twice what encodes were
// measured taking, so that a worker is given time enough until the pace is known.
constexpr std::int64_t kFirstNsPerMegapixel = 4'000'000;

double megapixels(const ui::TPicture& picture) { return static_cast<double>(picture.width()) * picture.height() / 1e6; }

}  // namespace

std::size_t PhotographPool::defaultWorkerCount() {
    // The cores this process may use (a cpuset or taskset may allow fewer than the machine has).
    return std::max<std::size_t>(2, threads::allowedCores().size()) - 1;
}

std::jthread PhotographPool::startThread(WorkerBody body) { return std::jthread(std::move(body)); }

PhotographPool::PhotographPool(std::size_t maxWorkers, ThreadStarter start)
    : maxWorkers_(maxWorkers), start_(std::move(start)), nsPerMegapixel_(kFirstNsPerMegapixel) {
    // A worker started is always kept: storing it never needs to grow the vector.
    workers_.reserve(maxWorkers_);
    while (workers_.size() < maxWorkers_ && startWorker()) {
    }
}

PhotographPool::~PhotographPool() {
    for (std::jthread& worker : workers_) worker.request_stop();
    queued_.bump();
    workers_.clear();  // joins them
}

bool PhotographPool::startWorker() {
    try {
        // Each worker on a core of its own, the first core left to the other threads:
        // woken together for an event's photographs, free to move they were measured
        // piling onto a few cores, and twelve encodes took 1.3 to 1.6 times as long.
        // A worker whose core a busier program takes cannot leave it, but nothing waits
        // for it (finish). Workers beyond the cores (a pool sized by hand) stay free to move.
        const std::size_t core = workers_.size() + 1;
        workers_.push_back(start_([this, core](std::stop_token stop) {
            threads::keepOnOneCore(core);
            work(stop);
        }));
        return true;
    } catch (const std::exception&) {
        // Out of threads: the work waits for a worker already running or for the owner's
        // thread (runOneHere, finish, or a picture's own save).
        return false;
    }
}

void PhotographPool::submit(std::span<const ui::TPicture> pictures) {
    // Those taken or encoded since need no guard against queueing them twice.
    std::erase_if(queuedPictures_, [](const ui::TPicture& p) { return p.isEncoded() || p.encodingSince(); });
    bool queued = false;
    for (const ui::TPicture& picture : pictures) {
        if (picture.isEmpty() || picture.isEncoded() || picture.encodingSince()) continue;
        if (std::any_of(queuedPictures_.begin(), queuedPictures_.end(),
                        [&](const ui::TPicture& p) { return p.sharesGraphicWith(picture); }))
            continue;
        Job job = picture;
        if (!queue(job)) break;
        queuedPictures_.push_back(picture);
        queued = true;
    }
    if (queued) wakeWorkers();
}

void PhotographPool::release(std::vector<core::UniqueFd> replacedFiles) {
    if (replacedFiles.empty()) return;
    Job job = std::move(replacedFiles);
    if (queue(job)) wakeWorkers();
}

bool PhotographPool::queue(Job& job) {
    // A full queue has only jobs that wait for a worker that does not run: a picture then
    // encodes itself when saved, and the files are let go of here (job's end of life).
    return queue_.put(job);
}

void PhotographPool::wakeWorkers() {
    // Every sleeping worker, even for one job; those that find nothing sleep again at once.
    // Woken one job at a time, the workers were measured slow to start when many jobs
    // came later at once: fewer of them started at once and the rest waited for cores.
    queued_.bump();
    const std::size_t waiting = queue_.size();
    const std::size_t sleeping = sleeping_.load();
    if (waiting <= sleeping) return;
    std::size_t toStart = std::min(waiting - sleeping, maxWorkers_ - workers_.size());
    while (toStart-- > 0 && startWorker()) {
    }
}

bool PhotographPool::runOneHere() {
    while (std::optional<Job> job = queue_.take())
        if (run(*job)) return true;
    return false;
}

void PhotographPool::finish(const ui::TPicture& picture) {
    while (!picture.isEmpty() && !picture.isEncoded()) {
        const auto since = picture.encodingSince();
        // Not taken by any worker, or taken by one that has fallen behind.
        if (!since || Clock::now() >= *since + 2 * expectedEncode(picture)) {
            encodeHere(picture);
            return;
        }
        if (runOneHere()) continue;
        const std::uint32_t seen = finished_.value();
        if (!picture.isEncoded()) finished_.waitWhile(seen, *since + 2 * expectedEncode(picture));
    }
}

void PhotographPool::dropQueuedEncodes() {
    // Takes what is queued now; files to let go of go back behind whatever came meanwhile.
    std::vector<Job> files;
    for (std::size_t queued = queue_.size(); queued > 0; --queued) {
        std::optional<Job> job = queue_.take();
        if (!job) break;
        if (std::holds_alternative<std::vector<core::UniqueFd>>(*job)) files.push_back(std::move(*job));
    }
    for (Job& job : files) queue(job);
    queuedPictures_.clear();
}

void PhotographPool::work(const std::stop_token& stop) {
    for (;;) {
        const std::uint32_t seen = queued_.value();
        if (stop.stop_requested()) return;
        if (std::optional<Job> job = queue_.take()) {
            const bool encode = std::holds_alternative<ui::TPicture>(*job);
            if (run(*job) && encode) finished_.bump();
            continue;
        }
        ++sleeping_;
        queued_.waitWhile(seen);
        --sleeping_;
    }
}

bool PhotographPool::run(Job& job) {
    if (const auto* picture = std::get_if<ui::TPicture>(&job)) return encodeUnlessUnderWay(*picture);
    std::get<std::vector<core::UniqueFd>>(job).clear();  // the file system frees the files here
    return true;
}

void PhotographPool::encodeHere(const ui::TPicture& picture) {
    const Clock::time_point start = Clock::now();
    try {
        picture.encode();
    } catch (...) {
        return;  // the picture's save encodes again and reports the failure itself
    }
    learnPace(picture, Clock::now() - start);
}

bool PhotographPool::encodeUnlessUnderWay(const ui::TPicture& picture) {
    const Clock::time_point start = Clock::now();
    try {
        if (!picture.encodeUnlessUnderWay()) return false;
    } catch (...) {
        return true;  // the picture's save encodes again and reports the failure itself
    }
    learnPace(picture, Clock::now() - start);
    return true;
}

void PhotographPool::learnPace(const ui::TPicture& picture, Clock::duration took) {
    const double size = megapixels(picture);
    if (size <= 0) return;
    // A moving average, each encode an eighth of it; one that took far longer (its thread
    // kept off its core) counts as twice the average, so it cannot swamp the rest.
    const std::int64_t pace = nsPerMegapixel_.load(std::memory_order_relaxed);
    const auto measured = static_cast<std::int64_t>(
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count()) / size);
    nsPerMegapixel_.store(pace + (std::min(measured, 2 * pace) - pace) / 8, std::memory_order_relaxed);
}

PhotographPool::Clock::duration PhotographPool::expectedEncode(const ui::TPicture& picture) const {
    return std::chrono::nanoseconds(
        static_cast<std::int64_t>(megapixels(picture) * static_cast<double>(nsPerMegapixel_.load(std::memory_order_relaxed))));
}
