// How long this machine takes to start threads that sleep on a condition variable once
// work is handed to them: the floor under anything the photograph pool does at the end
// of an event, when its workers have slept since the previous frame. One fewer thread
// than the cores the process may use sleep 20 ms (about a frame's gap), are woken
// together and each then works 1.5 ms (about one encode), so the next wake-up finds the
// cores as an event leaves them. Run with the threads free to move (/0) and kept each on
// a core of its own as the pool keeps its workers (/1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/threads/core_affinity.h"
#include "station/photograph_pool.h"

namespace {

using Clock = std::chrono::steady_clock;

void spinFor(std::chrono::microseconds time) {
    const auto end = Clock::now() + time;
    while (Clock::now() < end) {
    }
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

void BM_IdleWorkersWakeUp(benchmark::State& state) {
    const auto workers = static_cast<unsigned>(PhotographPool::defaultWorkerCount());
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    unsigned round = 0;
    unsigned finished = 0;
    bool stop = false;
    Clock::time_point woken;
    std::vector<double> delaysMs;   // each worker's start after the wake-up, every round
    std::vector<double> startedSoon;  // per round, the share started within 0.5 ms

    const bool ownCores = state.range(0) != 0;
    state.SetLabel(ownCores ? "one core each" : "free to move");
    std::vector<std::jthread> sleepers;
    for (unsigned i = 0; i < workers; ++i)
        sleepers.emplace_back([&, i] {
            if (ownCores) threads::keepOnOneCore(i + 1);
            unsigned seen = 0;
            std::unique_lock lock(mutex);
            for (;;) {
                wake.wait(lock, [&] { return stop || round != seen; });
                if (stop) return;
                seen = round;
                delaysMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - woken).count());
                lock.unlock();
                spinFor(std::chrono::microseconds(1500));
                lock.lock();
                if (++finished == workers) done.notify_one();
            }
        });

    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::unique_lock lock(mutex);
        const std::size_t before = delaysMs.size();
        finished = 0;
        ++round;
        woken = Clock::now();
        wake.notify_all();
        done.wait(lock, [&] { return finished == workers; });
        const auto soon = std::count_if(delaysMs.begin() + static_cast<std::ptrdiff_t>(before), delaysMs.end(),
                                        [](double ms) { return ms < 0.5; });
        startedSoon.push_back(static_cast<double>(soon) / workers);
    }
    {
        const std::lock_guard lock(mutex);
        stop = true;
    }
    wake.notify_all();
    sleepers.clear();
    state.counters["threads"] = workers;
    state.counters["wake_median_ms"] = percentile(delaysMs, 0.5);
    state.counters["wake_p90_ms"] = percentile(delaysMs, 0.9);
    state.counters["wake_max_ms"] = percentile(delaysMs, 1.0);
    state.counters["started_within_0_5ms_median"] = percentile(startedSoon, 0.5);
}
BENCHMARK(BM_IdleWorkersWakeUp)->Arg(0)->Arg(1)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
